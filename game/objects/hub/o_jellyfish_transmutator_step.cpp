// o_jellyfish_transmutator's Step and Draw. The Step copies the target type, keeps the station
// broken while it is not available, runs the station panel of par_store_interactable, exchanges
// one jellyfish with the player each time the held interact's delay is up (10 / (1 + bonus) steps
// at first, 0.3 less an exchange down to its floor), sizes and steps both inventories from the
// skills, rocks and shakes the jellyfish shown in the machine as the work advances, animates the
// attendant with its lever sound, and keeps the working sound going while it works. The Draw
// draws the input and output panels with an arrow between them, the jellyfish in the machine
// recoloured as it advances, the body outlined, its flash and broken version, and the attendant.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/hub/Interactable.h"

namespace game::jellyfish_transmutator_step {

constexpr int32_t kSoundPriority = 2;
constexpr double kLeverPitchSpread = 0.02;
// The machine's animation: its pace, the rocking, the shake past three quarters, the fade-in.
constexpr double kPaceLow = 0.2, kRock = 20, kSpringAngle = 0.5, kSpringAngleRate = 0.1, kShakeFrom = 0.75;
constexpr double kTimeBase = 3, kTimeByPace = 9, kFadeBase = 0.1, kFadeGrowth = 0.2, kFrameBase = 0.2;
constexpr double kJellyfishPop = 1.4, kAttendantPop = 1.2;
constexpr double kLeverFrame = 3, kLeverPitch = 0.05, kWorkerX = 60;
constexpr double kWorkPitch = 0.8, kWorkPitchByPace = 0.4;
// The drawing: the jellyfish above the machine, its size, its flash, the glow's frame rate, the
// attendant's place.
constexpr double kJellyfishX = 1, kJellyfishY = 45, kJellyfishScale = 0.95, kFlashFade = 12,
                 kGlowFrameTime = 30;
constexpr double kAttendantX = 84, kAttendantY = 1;
constexpr int32_t kWhiteFog = kWhite, kWhiteAllBits = -1, kGoldType = 2;
// The panels: 10 pixels either side of the machine, two columns each, their bottom edges 82 above
// it, rising 16 as they fade in; the station style with its pie.
constexpr double kPanelGap = 10, kPanelAbove = 82, kPanelRise = 16;
constexpr int32_t kPanelColumns = 2, kRowsFollow = -1, kStationStyle = 1;
constexpr int32_t kAnchorRightOrBottom = 1, kAnchorLeftOrTop = -1;

bool ShowsJellyfish(const Value& p_inventory) {
  const Value first = p_inventory[v_slots][0];
  return first[v_jellyfish][v_quantity] > 0 && first[v_show_quantity] > 0;
}

// The jellyfish in the machine rocks harder, shakes and fades in as the work advances; the
// attendant's pace follows.
void Machine(tsl::Holder& self, const Value& p_pace) {
  if (self[v_jellyfish_transmutating_sprite] == -1) {
    self[v_npc_frame] += kFrameBase;
    return;
  }
  game::hub::StepSpring(self, v_jt_spring_xscl, v_jt_spring_xscl_spd);
  game::hub::StepSpring(self, v_jt_spring_yscl, v_jt_spring_yscl_spd);
  self[v_jt_angle] = f_dsin(self[v_jt_time]) * kRock * p_pace;
  self[v_jt_spring_angle_spd] =
      f_lerp(self[v_jt_spring_angle_spd], -self[v_jt_spring_angle] * kSpringAngle, kSpringAngleRate);
  self[v_jt_spring_angle] += self[v_jt_spring_angle_spd];
  if (p_pace > kShakeFrom) {
    const Value shake = p_pace / 2;
    const Value sx = f_random(shake);
    self[v_jt_shake_x] = sx * f_choose(-1, 1);
    const Value sy = f_random(shake);
    self[v_jt_shake_y] = sy * f_choose(-1, 1);
  }
  self[v_jt_time] += kTimeBase + kTimeByPace * p_pace;
  self[v_jt_alpha] = f_lerp(self[v_jt_alpha], 1, kFadeBase + kFadeGrowth * self[v_jt_alpha]);
  self[v_npc_frame] += kFrameBase + kFrameBase * p_pace;
}

// In service: the machine takes in the jellyfish in work, the attendant works the lever while
// there is one. Returns whether the station works.
bool JellyfishTransmutatorStepIdle(tsl::Holder& self, const Value& p_pace) {
  self[v_can_be_used] = true;
  self[v_show_inventory] = true;
  self[v_sprite_index] = self[v_sprites][v_idle];
  if (self[v_jellyfish_transmutating_sprite] != self[v_jellyfish_transmutating_new_sprite]) {
    self[v_jt_spring_xscl] = kJellyfishPop;
    self[v_jt_spring_yscl] = 1 / self[v_jt_spring_xscl];
    self[v_jt_angle] = 0;
    self[v_jt_time] = 0;
    if (self[v_jellyfish_transmutating_sprite] == -1) self[v_jt_alpha] = 0;
    self[v_jellyfish_transmutating_sprite] = self[v_jellyfish_transmutating_new_sprite];
  }
  Value look = s_transmutator_worker_idle;
  const bool working = self[v_jellyfish_transmutating_sprite] != -1;
  if (working) {
    look = s_transmutator_worker_lever;
    self[v_sprite_index] = self[v_sprites][v_on];
  }
  if (self[v_npc_sprite] == s_transmutator_worker_lever && self[v_npc_frame] >= kLeverFrame) {
    if (self[v_play_lever_sound]) {
      f_audio_stop_sound(snd_transmutator_lever);
      play_sound_at(self[v_x] - kWorkerX, self[v_y], snd_transmutator_lever, kSoundPriority,
                    1 + kLeverPitch * p_pace, kLeverPitchSpread, undefined, 1 - global[v_skill_tree_ui_lerp]);
      self[v_play_lever_sound] = false;
    }
  } else {
    self[v_play_lever_sound] = true;
  }
  if (self[v_npc_sprite] != look) {
    self[v_npc_sprite] = look;
    self[v_npc_xscl] = kAttendantPop;
    self[v_npc_yscl] = 1 / self[v_npc_xscl];
  }
  return working;
}

void JellyfishTransmutatorStepWorkingSound(tsl::Holder& self, bool p_working, const Value& p_pace) {
  if (p_working) {
    if (self[v_working_sound] == -1 || !f_audio_is_playing(self[v_working_sound]))
      self[v_working_sound] = play_sound_at(self[v_x], self[v_y], snd_transmutator_working, kSoundPriority);
    if (!f_audio_is_playing(self[v_working_sound])) return;
    f_audio_sound_pitch(self[v_working_sound], kWorkPitch + p_pace * kWorkPitchByPace);
    f_audio_sound_gain(self[v_working_sound], sound_get_volume(1 - global[v_skill_tree_ui_lerp]), 0);
    return;
  }
  if (self[v_working_sound] != -1 && f_audio_is_playing(self[v_working_sound])) {
    f_audio_stop_sound(self[v_working_sound]);
    self[v_working_sound] = -1;
  }
}

// The jellyfish in the machine: its old colouring, the new one covering it as the work advances,
// its white flash (counted down here), and the glow behind it.
void DrawJellyfish(tsl::Holder& self, const Value& p_sx, const Value& p_sy) {
  const Value jx = self[v_x] - kJellyfishX + self[v_jt_shake_x];
  const Value jy = self[v_y] - kJellyfishY + self[v_jt_shake_y];
  const Value k = kJellyfishScale * self[v_jt_alpha];
  const Value jsx = self[v_jt_spring_xscl] * k * p_sx, jsy = self[v_jt_spring_yscl] * k * p_sy;
  const Value ja = self[v_jt_angle] + self[v_jt_spring_angle];
  const Value sprite = self[v_jellyfish_transmutating_sprite];
  jellyfish_set_shader(self[v_jellyfish_transmutating_type]);
  f_draw_sprite_ext(sprite, 0, jx, jy, jsx, jsy, ja, kWhiteAllBits, self[v_jt_alpha]);
  f_shader_reset();
  jellyfish_set_shader(self[v_jellyfish_transmutation_type]);
  f_draw_sprite_ext(sprite, 0, jx, jy, jsx, jsy, ja, kWhiteAllBits,
                    self[v_jt_alpha] * self[v_progress_transmute_jellyfish]);
  f_shader_reset();
  if (self[v_jt_delay_white] > 0) {
    f_gpu_set_fog(true, kWhiteFog, 0, 1);
    f_draw_sprite_ext(sprite, self[v_image_index], jx, jy, jsx, jsy, ja, kWhiteAllBits,
                      self[v_jt_alpha] * self[v_jt_delay_white] / kFlashFade);
    f_gpu_set_fog(false, kWhiteFog, 0, 1);
    self[v_jt_delay_white] -= 1;
  }
  f_gpu_set_blendmode(kBlendAdd);
  const int32_t glow = self[v_jellyfish_transmutation_type] == kGoldType ? s_jellyfish_magma_yellow_shock
                                                                         : s_jellyfish_magma_blue_shock;
  f_draw_sprite_ext(glow, f_floor(global[v_time] / kGlowFrameTime), jx, jy, p_sx, p_sy, 0, kWhiteAllBits, 1);
  f_gpu_set_blendmode(kBlendNormal);
}

// The input panel left of the machine with the work's pie, an arrow at its middle, and the output
// panel on the right, their bottom edges on one line that rises into place as they fade in.
void DrawPanels(tsl::Holder& self) {
  const Value a = f_power(self[v_lerp_inventory], 2);
  const Value line = self[v_y] - kPanelAbove + kPanelRise * (1 - a);
  inventory_draw(self[v_inventory_in], self[v_x] - kPanelGap, line, kPanelColumns, kRowsFollow,
                 kAnchorRightOrBottom, kAnchorRightOrBottom, 1, a, kStationStyle,
                 f_min(self[v_progress_transmute_jellyfish], 1));
  f_draw_sprite_ext(s_transmutator_arrow, 0, self[v_x], line - self[v_inventory_total_h] / 2, 1, 1, 0,
                    kWhiteAllBits, a);
  inventory_draw(self[v_inventory_out], self[v_x] + kPanelGap, line, kPanelColumns, kRowsFollow,
                 kAnchorLeftOrTop, kAnchorRightOrBottom, 1, a, kStationStyle, 0);
}

TSL_EVENT_IN(game::jellyfish_transmutator_step, o_jellyfish_transmutator, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  self[v_jellyfish_transmutation_type] = par_player[v_jellyfish_transmutation_type];
  self[v_store_has_jellyfish] = ShowsJellyfish(self[v_inventory_in]) || ShowsJellyfish(self[v_inventory_out]);
  game::hub::StepSprings(self);
  if (!global[v_jellyfish_transmutator_available]) self[v_state] = "destroy"_s;
  game::hub::StepStation(self, game::hub::SelectToStore);
  self[v_inventory_slot_number] = f_round(par_player[v_total_bonus_transmutator_inventory_slot_number]);
  self[v_inventory_slot_capacity] = f_round(global[v_total_all_inventory_slot_capacity]);
  for (const tsl::Variable* inventory : {&v_inventory_in, &v_inventory_out})
    inventory_step(self[*inventory], self[v_inventory_slot_number], self[v_inventory_slot_capacity], false);
  const Value pace = f_lerp(kPaceLow, 1, self[v_progress_transmute_jellyfish]);
  Machine(self, pace);
  self[v_npc_frame] = self[v_npc_frame] % f_sprite_get_number(self[v_npc_sprite]);
  self[v_image_index] = self[v_npc_frame];
  game::hub::StepSpring(self, v_npc_xscl, v_npc_xscl_spd);
  game::hub::StepSpring(self, v_npc_yscl, v_npc_yscl_spd);
  bool working = false;
  if (self[v_state] == "idle"_s) {
    working = JellyfishTransmutatorStepIdle(self, pace);
  } else if (self[v_state] == "destroy"_s) {
    self[v_show_inventory] = false;
    self[v_can_be_used] = false;
    self[v_sprite_index] = self[v_sprites][v_destroy];
  }
  JellyfishTransmutatorStepWorkingSound(self, working, pace);
}

TSL_EVENT_IN(game::jellyfish_transmutator_step, o_jellyfish_transmutator, Draw, 0) {
  if (global[v_skill_tree_disable_draw]) return;
  if (!global[v_dbg_hide_game_ui]) DrawPanels(self);
  const Value sx = self[v_imagexscale] * self[v_springxscale];
  const Value sy = self[v_imageyscale] * self[v_springyscale];
  if (self[v_jellyfish_transmutating_sprite] != -1) DrawJellyfish(self, sx, sy);
  const game::hub::SpriteDraw body{.sprite = self[v_sprite_index],
                                   .frame = self[v_npc_frame],
                                   .x = self[v_x],
                                   .y = self[v_y],
                                   .xscale = sx,
                                   .yscale = sy,
                                   .angle = self[v_image_angle],
                                   .colour = self[v_image_blend],
                                   .alpha = self[v_image_alpha]};
  // The outline's texel size is taken from the frame image_index, the body drawn at npc_frame.
  game::hub::SetOutlineShader(sh_outline, self[v_sprite_index], self[v_image_index], self[v_lerp_selected]);
  game::hub::Draw(body);
  f_shader_reset();
  if (self[v_delay_white] > 0)
    game::hub::DrawWhite(body, self[v_image_alpha] * self[v_delay_white] / self[v_timer_white]);
  game::hub::DrawBroken(self, self[v_npc_frame]);
  if (self[v_state] == "idle"_s && self[v_do_draw_npc])
    f_draw_sprite_ext(self[v_npc_sprite], self[v_npc_frame], self[v_x] - kAttendantX, self[v_y] - kAttendantY,
                      self[v_npc_xscl], self[v_npc_yscl], 0, kWhiteAllBits, self[v_image_alpha]);
}

}  // namespace game::jellyfish_transmutator_step
