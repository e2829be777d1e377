// par_player's methods, made by its Create and bound to the player: the hurt and death reactions
// (when_hurt, when_die), the oxygen change, the footsteps and the jump (step_action,
// jump_action), the player's own drawing (self_draw), the empty cutscene slot, the losses of a
// death (jellyfish_lose, resource_lose) and the staggered refresh of the inventory's numbers
// (refresh_inventory).
//
// A hurt restarts the invulnerability in full and abandons the current tool's firing sequence; a
// death runs once (the entity step calls it only outside "dead" and "leave") and leaves the
// oxygen at 0. oxygen_change keeps the oxygen within 0 and oxygen_max. The shares a death loses
// are rounded up within the runtime's tolerance (CeilWithinTolerance, Player_Counts.h).

#include <algorithm>

#include "game/Game_Names.h"
#include "game/objects/player/Player_Counts.h"

namespace game::player_methods {

using game::player::CeilWithinTolerance;

// The screen shakes of a hurt and of a death: offset and decrease.
constexpr double kHurtShake = 2;
constexpr double kHurtShakeDecrease = 0.4;
constexpr double kDeathShake = 6;
constexpr double kDeathShakeDecrease = 0.8;
// The colour-fringe strength both set, and the oxygen meter's and the body's flash lengths.
constexpr double kAberration = 6;
constexpr int32_t kOxygenFlash = 24;
constexpr int32_t kDeathFlash = 24;
// The meter's display delays an oxygen change starts: after a loss, after a gain.
constexpr int32_t kLossDelay = 12;
constexpr int32_t kGainDelay = 24;
// The death burst draws this much behind the player.
constexpr int32_t kBehind = 50;
// Footsteps: a sound every 60 and a puff every 30 steps at rest, shorter as the player speeds up.
constexpr double kStepSoundPeriod = 60;
constexpr double kStepVfxPeriod = 30;
constexpr int32_t kDustDepth = 5;
constexpr double kDustImageSpeed = 0.9;
// The jump's stretch.
constexpr double kJumpStretch = 1.3;
// The coins a death scatters draw this much behind the player.
constexpr int32_t kCoinsBehind = 50;
// The jellyfish a death loses drift off in bubbles: behind the player, at a random speed, slowing
// harder and harder, and fading once nearly still. More than kShownLossPlain of one species are
// shown damped (the inventory loses them all).
constexpr int32_t kLossBehind = 50;
constexpr int32_t kShownLossPlain = 6;
constexpr int32_t kLossBubbleMargin = 3;
constexpr double kLossScale = 0.5;
constexpr double kLossSpeedLeast = 1.5, kLossSpeedMost = 2.5;
constexpr double kLossSlowing = 0.01, kLossSlowingMost = 0.05, kLossSlowingGrowth = 0.01;
constexpr double kLossSpin = 3;
constexpr double kLossStill = 0.05;
constexpr double kLossFade = 0.01, kLossFadeGrowth = 0.2;
// The inventory refresh: the first changed slot waits 16 steps, each next one 4 more, its tick
// 0.02 higher.
constexpr int32_t kRefreshDelay = 16, kRefreshStagger = 4;
constexpr double kRefreshPitchStep = 0.02, kRefreshPitchMost = 25;
// The player's sounds: their priority, and the pitch spread of the hurt, step and jump sounds.
constexpr int32_t kSoundPriority = 2;
constexpr double kPitchSpread = 0.1;

// The lost jellyfish taken one at a time from random slots that still hold some; returns the
// list of lost species (sprite and count), in species order.
Value TakeLosses(const Value& p_inventory, const Value& p_fraction) {
  Value total = 0;
  const Value candidates = tsl::NewArray();
  int32_t count = 0;
  for (int32_t i = 0; tsl::Value(i) < p_inventory[v_slot_number]; ++i) {
    const Value slot = p_inventory[v_slots][i];
    if (!(slot[v_jellyfish][v_quantity] > 0)) continue;
    total += slot[v_jellyfish][v_quantity];
    f_array_push(candidates, slot);
    ++count;
  }
  Value lose = CeilWithinTolerance(total * p_fraction);
  global[v_jellyfishes_collected] -= lose;
  // Indexed by species id, 0 where a species lost nothing.
  const Value lost = tsl::NewArray();
  int32_t lost_n = 0;
  while (lose > 0) {
    const int32_t k = f_irandom(count - 1).Int();
    const Value slot = candidates[k];
    const Value jellyfish = slot[v_jellyfish];
    inventory_slot_id_remove(slot, 1);
    const int32_t id = Value(jellyfish[v_id]).Int();
    if (id < f_array_length(lost).Int() && bool(f_is_struct(lost[id])))
      lost[id][v_quantity] += 1;
    else
      f_array_set(lost, id, tsl::NewStruct({{v_sprite, jellyfish[v_sprite]}, {v_quantity, 1}}));
    lost_n = std::max(lost_n, id + 1);
    lose -= 1;
    if (slot[v_jellyfish][v_quantity] <= 0) {
      f_array_delete(candidates, k, 1);
      --count;
    }
  }
  for (int32_t i = 0; i < lost_n; ++i) {
    if (!f_is_numeric(lost[i])) continue;
    f_array_delete(lost, i, 1);
    --i;
    --lost_n;
  }
  return lost;
}

// jellyfish_lose(fraction): that share of the carried jellyfish (rounded up) taken from the
// player's inventory and from the catch count, each lost species drifting off from the player in
// bubbles (many of one species shown as fewer).
TSL_SCRIPT_IN(game::player_methods, anon_40_21_40_tsl_Object_par_player_Create_0, fraction) {
  const Value lost = TakeLosses(self[v_inventory], fraction);
  const int32_t species = f_array_length(lost).Int();
  for (int32_t i = 0; i < species; ++i) {
    const Value record = lost[i];
    if (record[v_quantity] > kShownLossPlain)
      record[v_quantity] = kShownLossPlain + f_floor(f_sqrt(record[v_quantity] - kShownLossPlain));
  }
  for (int32_t i = 0; i < species; ++i) {
    const Value sprite = lost[i][v_sprite];
    const Value size = f_max(f_sprite_get_width(sprite), f_sprite_get_height(sprite)) + kLossBubbleMargin;
    for (int32_t n = 0; tsl::Value(n) < lost[i][v_quantity]; ++n) {
      const Value vfx = f_instance_create_depth(self[v_x], self[v_y], self[v_depth] + kLossBehind, o_vfx);
      vfx[v_sprite_index] = sprite;
      vfx[v_bubble_size] = size;
      vfx[v_image_xscale] = kLossScale;
      vfx[v_image_yscale] = kLossScale;
      vfx[v_direction] = f_irandom(360);
      vfx[v_speed] = f_random_range(kLossSpeedLeast, kLossSpeedMost);
      vfx[v_desacelec] = kLossSlowing;
      vfx[v_angle_side] = f_choose(-1, 1);
      vfx[v_step] = tsl::Method(tsl_Script_anon_40_23_40_tsl_Object_par_player_Create_0, vfx.Object());
      vfx[v_end_draw] = tsl::Method(tsl_Script_anon_40_24_40_tsl_Object_par_player_Create_0, vfx.Object());
    }
  }
}

// A lost jellyfish's step: it spins with its drift, slows harder and harder, and fades once
// nearly still (the effect ends itself when faded out).
TSL_SCRIPT_IN(game::player_methods, anon_40_23_40_tsl_Object_par_player_Create_0) {
  self[v_image_angle] += self[v_speed] * self[v_angle_side] * kLossSpin;
  self[v_desacelec] = f_lerp(self[v_desacelec], kLossSlowingMost, kLossSlowingGrowth);
  if (self[v_speed] <= kLossStill)
    self[v_image_alpha] = f_lerp(self[v_image_alpha], 0, kLossFade + kLossFadeGrowth * self[v_image_alpha]);
}

// A lost jellyfish's bubble, drawn over it with its spin, colour and fade.
TSL_SCRIPT_IN(game::player_methods, anon_40_24_40_tsl_Object_par_player_Create_0) {
  f_draw_sprite_ext(s_player_bubble, 0, self[v_x], self[v_y],
                    self[v_image_xscale] * (self[v_bubble_size] / f_sprite_get_width(s_player_bubble)),
                    self[v_image_yscale] * (self[v_bubble_size] / f_sprite_get_height(s_player_bubble)),
                    self[v_image_angle], self[v_image_blend], self[v_image_alpha]);
}

// refresh_inventory(): the slots whose number is behind take it one after another, 4 steps apart
// from 16 steps on, each with a tick a little higher than the one before.
TSL_SCRIPT_IN(game::player_methods, anon_40_22_40_tsl_Object_par_player_Create_0) {
  const Value slots = self[v_inventory][v_slots];
  const int32_t n = f_array_length(slots).Int();
  int32_t delay = kRefreshDelay;
  Value pitch = 0;
  for (int32_t i = 0; i < n; ++i) {
    const Value slot = slots[i];
    if (slot[v_show_quantity] == slot[v_text_quantity]) continue;
    slot[v_delay_update_quantity] = delay;
    slot[v_pitch_update_quantity] = pitch;
    delay += kRefreshStagger;
    pitch = f_min(pitch + kRefreshPitchStep, kRefreshPitchMost);
  }
}

// when_hurt(damage, is_critical): the hurt state with a full spell of invulnerability, a shake,
// the screen's hurt flash and fringe, the meter's flash, and the current tool's sequence
// abandoned. The arguments are not used.
TSL_SCRIPT_IN(game::player_methods, anon_40_3_40_tsl_Object_par_player_Create_0) {
  global[v_on_hurt_lerp] = 1;
  self[v_state] = "hurt"_s;
  self[v_image_index] = 0;
  self[v_invulnerable] = true;
  self[v_delay_invulnerable] = self[v_total_timer_invulnerable];
  screen_shake(kHurtShake, kHurtShakeDecrease);
  global[v_aberration] = kAberration;
  self[v_delay_oxygen_white] = kOxygenFlash;
  tsl::With(self[v_current_tool], [&] {
    self[v_delay_fire_rate] = 0;
    self[v_tool_use_delay] = 0;
    self[v_tool_use_order] = f_variable_clone(self[v_base_tool_use_order]);
    self[v_tool_use_index] = 0;
    self[v_tool_consecutive_use] = 0;
  });
  play_sound_at(self[v_x], self[v_y], snd_player_hurt, kSoundPriority, 1, kPitchSpread);
}

// when_die(): the dead state with a burst, a white flash, a strong shake, and no oxygen left.
TSL_SCRIPT_IN(game::player_methods, anon_40_4_40_tsl_Object_par_player_Create_0) {
  self[v_state] = "dead"_s;
  self[v_delay_swim_vfx] = 0;
  self[v_invulnerable] = true;
  self[v_image_index] = 0;
  create_part_system(self[v_x], self[v_y], self[v_depth] + kBehind, ps_player_death);
  self[v_delay_white] = kDeathFlash;
  self[v_oxygen] = 0;
  screen_shake(kDeathShake, kDeathShakeDecrease);
  global[v_aberration] = kAberration;
  play_sound(snd_player_death, kSoundPriority);
}

// oxygen_change(amount): the oxygen moved by amount within 0 and oxygen_max, and the meter's
// flash started; true when the oxygen changed.
TSL_SCRIPT_IN(game::player_methods, anon_40_5_40_tsl_Object_par_player_Create_0, amount) {
  const Value before = self[v_oxygen];
  self[v_oxygen] = f_clamp(before + amount, 0, self[v_oxygen_max]);
  if (amount < 0) self[v_delay_oxygen_white] = kLossDelay;
  if (amount > 0) self[v_delay_oxygen_real] = kGainDelay;
  return self[v_oxygen] != before;
}

// step_action(): the footstep sound of the ground's material and the dust puffs of walking, at
// periods that shorten as the player speeds up.
TSL_SCRIPT_IN(game::player_methods, anon_40_6_40_tsl_Object_par_player_Create_0) {
  if (global[v_dbg_hide_player]) return;
  const Value pace = self[v_vel] * self[v_vel_progress] + 1;
  self[v_timer_step_sound] = kStepSoundPeriod / pace;
  self[v_timer_step_vfx] = kStepVfxPeriod / pace;
  if (self[v_delay_step_sound] < self[v_timer_step_sound]) {
    self[v_delay_step_sound] += 1;
  } else {
    const Value step = get_step_sound();
    if (step != -1) play_sound_at(self[v_x], self[v_y], step, kSoundPriority, 1, kPitchSpread);
    self[v_delay_step_sound] = 0;
  }
  if (self[v_delay_step_vfx] < self[v_timer_step_vfx]) {
    self[v_delay_step_vfx] += 1;
    return;
  }
  const Value side = f_choose(-1, 1);
  const Value d = side * f_random(4);
  const Value r = f_random(2);
  const Value puff =
      f_instance_create_depth(self[v_x] + d, self[v_y] - 2 - r, self[v_depth] + kDustDepth, o_vfx);
  // Sprite 820 serves the logo's small particles and the footstep dust alike.
  puff[v_sprite_index] = s_menu_logo_particle_small;
  puff[v_image_index] = f_choose(3, 4, 4);
  puff[v_imagespeed] = kDustImageSpeed;
  self[v_delay_step_vfx] = 0;
}

// jump_action(): the jump's upward speed with a stretch of the sprite; the jump may now be cut.
TSL_SCRIPT_IN(game::player_methods, anon_40_7_40_tsl_Object_par_player_Create_0) {
  self[v_imagexscale] *= 1 / kJumpStretch;
  self[v_imageyscale] *= kJumpStretch;
  self[v_yspeed] = self[v_yjump_speed];
  play_sound_at(self[v_x], self[v_y], snd_player_jump, kSoundPriority, 1, kPitchSpread);
  self[v_can_jump_be_cut_short] = true;
}

// self_draw(alpha = image_alpha): the player's sprite at its drawing offset and spring scales.
TSL_SCRIPT_IN(game::player_methods, anon_40_8_40_tsl_Object_par_player_Create_0, alpha) {
  if (alpha.IsUndefined()) alpha = self[v_image_alpha];
  f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], self[v_x] + self[v_player_xoffset],
                    self[v_y] + self[v_player_yoffset], self[v_imagexscale] * self[v_springxscale],
                    self[v_imageyscale] * self[v_springyscale], self[v_imageangle], self[v_image_blend],
                    alpha);
}

// cutscene_function(): nothing; cutscenes store their own function here.
TSL_SCRIPT_IN(game::player_methods, anon_40_9_40_tsl_Object_par_player_Create_0) {}

// resource_lose(fraction): the fraction of the dive's resource lost (the amount kept rounded up,
// the gathered count lowered by the loss), scattered from the player as coins that fly no more.
TSL_SCRIPT_IN(game::player_methods, anon_40_10_40_tsl_Object_par_player_Create_0, fraction) {
  const Value info = global[v_all_collectables_info][Value(global[v_resource_type]).Int()];
  const Value name = info[v_name];
  const Value before = f_variable_global_get(name);
  f_variable_global_set(name, CeilWithinTolerance(before * (1 - fraction)));
  const Value lost = before - f_variable_global_get(name);
  const Value counter = info[v_total_collected_name];
  f_variable_global_set(counter, f_variable_global_get(counter) - lost);
  collectables_create(self[v_x], self[v_y], self[v_depth] + kCoinsBehind, 0, 0, global[v_resource_type], lost,
                      true);
}

}  // namespace game::player_methods
