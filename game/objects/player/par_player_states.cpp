// The behaviour of each player state, run once a step by the player's Step (par_player_step.cpp):
// the sprite and frame each state shows, its gesture sounds, the swimming bubbles, and the
// transitions that belong to the state (the gestures back to "idle", "idle" and "move" into each
// other, the end of a hurt, the death in a bubble and the trip back to the submarine); and the
// triggers of the island's two gestures, waving to a turtle and taking out the shellphone; and
// the snore of the sleeping sprites.
//
// A frame restart sets image_index to 0 when a state's sprite changed during its behaviour.

#include "game/Game_Names.h"
#include "game/objects/player/Player_Step.h"

namespace game::player::states {

// The squash of leaving a crouch or waking up, and the pop of the rescue bubble.
constexpr double kRiseSquash = 1.2;
constexpr double kBubblePop = 1.6;
// Invulnerable steps after a cutscene.
constexpr int32_t kAfterCutscene = 120;
// The swimming bubbles: their period at rest, the stroke frame, and how far behind they rise.
constexpr double kSwimVfxPeriod = 10;
constexpr double kSwimIdleProgress = 0.8;
constexpr int32_t kSwimBehind = 12;
constexpr int32_t kBehind = 50;
// The trip to the submarine: the wait in the bubble, the top speed and its trail.
constexpr int32_t kBubbleWait = 30;
constexpr double kTripSpeed = 16;
constexpr double kTripTrailStart = 5;
constexpr double kTripTrailEnd = -2;
constexpr int32_t kTripTrailSpread = 12;
constexpr int32_t kTripTrailAbove = 8;
constexpr double kTripPopPeriod = 20;
// The diver's sounds: one priority; the strokes quiet; the travel bubbling's pitch from slow to
// fast, its growth a step, and the pops rising with it.
constexpr int32_t kSoundPriority = 2;
constexpr double kStrokePitchSpread = 0.05, kStrokeVolume = 0.075;
constexpr double kCrouchPitchSpread = 0.05;
// The snore: heard once an animation cycle of a sleeping sprite, from this frame on (the ground's
// sprite snores earlier than the hammock's).
constexpr int32_t kGroundSnoreFrame = 4, kHammockSnoreFrame = 6;
constexpr double kSnorePitchSpread = 0.1, kSnoreVolume = 0.7;
constexpr double kGesturePitchSpread = 0.05;
// A turtle waved at answers after this many steps; the shellphone opens the skill tree from this
// frame of its take-out animation on.
constexpr int32_t kWaveAnswerDelay = 30;
constexpr int32_t kShellphoneOpensAt = 7;
constexpr double kBubblingPitchSlow = 0.25, kBubblingPitchFast = 1.2, kBubblingPitchMost = 1.5;
constexpr double kBubblingRiseStep = 0.001, kBubblingRise = -0.15, kBubblingMost = 2;
constexpr double kPopPitchRise = 0.2, kPopPitchSpread = 0.1;

Value PlayerStatesSprite(tsl::Holder& self, const tsl::Variable& p_name) {
  return self[v_sprites][p_name];
}

bool AtLastFrame(tsl::Holder& self) {
  return self[v_image_index] >= self[v_image_number] - 1;
}

// image_index back to 0 when the sprite is no longer the one the behaviour started from.
void RestartIfChanged(tsl::Holder& self, const Value& p_previous) {
  if (self[v_sprite_index] != p_previous) self[v_image_index] = 0;
}

void RiseSquash(tsl::Holder& self) {
  self[v_springyscale] = kRiseSquash;
  self[v_springxscale] = 1 / self[v_springyscale];
}

void Swim(tsl::Holder& self) {
  const Value previous = self[v_sprite_index];
  const bool was_swimming = previous == PlayerStatesSprite(self, v_swim_front_water) ||
                            previous == PlayerStatesSprite(self, v_swim_back_water);
  if (!self[v_is_moving] && self[v_vel_progress] <= kSwimIdleProgress) {
    self[v_sprite_index] = PlayerStatesSprite(self, v_idle_water);
  } else {
    self[v_sprite_index] = PlayerStatesSprite(self, v_swim_front_water);
    const Value tool = self[v_current_tool];
    if (tool != noone && tool[v_imageyscale] != self[v_sidex])
      self[v_sprite_index] = PlayerStatesSprite(self, v_swim_back_water);
  }
  self[v_timer_swim_vfx] = kSwimVfxPeriod / (self[v_vel] * self[v_vel_progress] + 1);
  if (!global[v_dbg_hide_player] && self[v_is_moving]) {
    if (self[v_image_index] > 3 && self[v_image_index] < 4) {
      if (self[v_play_swim_sound])
        play_sound_at(self[v_x], self[v_y],
                      f_choose(snd_swim_stroke_1, snd_swim_stroke_2, snd_swim_stroke_3, snd_swim_stroke_4),
                      kSoundPriority, 1, kStrokePitchSpread, false, kStrokeVolume);
      self[v_play_swim_sound] = false;
    } else {
      self[v_play_swim_sound] = true;
    }
    if (self[v_delay_swim_vfx] < self[v_timer_swim_vfx]) {
      self[v_delay_swim_vfx] += 1;
    } else {
      const Value side = f_choose(-1, 1);
      const Value px = self[v_x] - kSwimBehind * self[v_sidex] + self[v_velh] + side * f_random(4);
      const Value py = self[v_y] + 1 + self[v_velv] - f_random(4);
      const Value system = create_part_system(px, py, self[v_depth] + kBehind, ps_swim_bubbles);
      f_part_system_angle(system, f_point_direction(0, 0, self[v_velh], self[v_velv]) + 180 - 90);
      self[v_delay_swim_vfx] = 0;
    }
  }
  if (!was_swimming) RestartIfChanged(self, previous);
}

void Sleep(tsl::Holder& self) {
  const Value previous = self[v_sprite_index];
  const Value previous_state = self[v_state];
  const bool hammock = global[v_hammock_available] && global[v_has_played_hammock_cutscene];
  const Value sleeping =
      hammock ? PlayerStatesSprite(self, v_sleep_02) : PlayerStatesSprite(self, v_ground_sleep);
  if (self[v_sprite_index] != sleeping) self[v_sprite_index] = sleeping;
  if (self[v_is_moving]) {
    self[v_sprite_index] = PlayerStatesSprite(self, v_move_ground);
    self[v_state] = "move"_s;
    f_audio_stop_sound(snd_player_snore);
  }
  RestartIfChanged(self, previous);
  if (self[v_state] != previous_state) RiseSquash(self);
}

void PlayerStatesMove(tsl::Holder& self) {
  Value moving = PlayerStatesSprite(self, v_move_ground);
  if (self[v_is_tired]) {
    moving = PlayerStatesSprite(self, v_move_tired);
    const Value tired = self[v_timer_tired];
    self[v_timer_tired] = tired - 1;
    if (tired <= 0) self[v_is_tired] = false;
  }
  if (self[v_sprite_index] != moving) {
    self[v_sprite_index] = moving;
    self[v_image_index] = 0;
  }
  self[v_step_action]();
  if (!self[v_is_moving]) self[v_state] = "idle"_s;
}

void PlayerStatesIdle(tsl::Holder& self) {
  const Value previous = self[v_sprite_index];
  const Value idle =
      self[v_is_tired] ? PlayerStatesSprite(self, v_idle_tired) : PlayerStatesSprite(self, v_idle_ground);
  const Value jump = PlayerStatesSprite(self, v_jump_ground);
  const Value landing = PlayerStatesSprite(self, v_jump_ground_out);
  if (self[v_sprite_index] != idle) {
    if (self[v_sprite_index] == jump) {
      self[v_sprite_index] = landing;
    } else if (self[v_sprite_index] != landing || AtLastFrame(self)) {
      self[v_sprite_index] = idle;
    }
  }
  RestartIfChanged(self, previous);
  if (self[v_is_moving]) {
    self[v_state] = "move"_s;
    PlayerStatesMove(self);
  }
}

void Crouch(tsl::Holder& self) {
  const Value previous = self[v_sprite_index];
  const Value previous_state = self[v_state];
  if (self[v_sprite_index] != PlayerStatesSprite(self, v_crouch_ground)) {
    self[v_sprite_index] = PlayerStatesSprite(self, v_crouch_ground);
    f_audio_stop_sound(snd_player_hurt);
    play_sound_at(self[v_x], self[v_y], snd_player_crouch, kSoundPriority, 1, kCrouchPitchSpread);
  }
  if (self[v_sprite_index] != previous) {
    self[v_image_index] = 0;
  } else if (AtLastFrame(self)) {
    self[v_image_index] = self[v_image_number] - 1;
  }
  if (self[v_is_moving]) {
    self[v_state] = "move"_s;
  } else if (!self[v_input][v_crouch]) {
    self[v_state] = "idle"_s;
  }
  if (self[v_state] == previous_state) return;
  RiseSquash(self);
  PlayerStatesIdle(self);
}

void Jump(tsl::Holder& self) {
  const Value previous = self[v_sprite_index];
  if (self[v_yspeed] < 0 && self[v_sprite_index] != PlayerStatesSprite(self, v_jump_ground_in))
    self[v_sprite_index] = PlayerStatesSprite(self, v_jump_ground_in);
  if (self[v_yspeed] >= 0) {
    if (self[v_sprite_index] != PlayerStatesSprite(self, v_jump_ground)) {
      self[v_sprite_index] = PlayerStatesSprite(self, v_jump_ground);
    } else if (AtLastFrame(self)) {
      self[v_image_index] = self[v_image_number] - 1;
    }
  }
  RestartIfChanged(self, previous);
}

// A gesture's sound, started afresh.
void GestureSound(tsl::Holder& self, const Value& p_sound) {
  f_audio_stop_sound(p_sound);
  play_sound_at(self[v_x], self[v_y], p_sound, kSoundPriority, 1, kGesturePitchSpread);
}

// Waving to the turtles: played to its end, then every turtle close by answers.
void Wave(tsl::Holder& self) {
  const Value previous = self[v_sprite_index];
  if (self[v_sprite_index] != PlayerStatesSprite(self, v_wave_ground)) {
    self[v_sprite_index] = PlayerStatesSprite(self, v_wave_ground);
    GestureSound(self, snd_player_wave);
  }
  if (self[v_sprite_index] != previous) {
    self[v_image_index] = 0;
    return;
  }
  if (!AtLastFrame(self)) return;
  tsl::With(par_npc, [&] {
    if (self[v_player_is_close_by]) self[v_player_response_delay] = kWaveAnswerDelay;
  });
  set_achievement("ACH_WAVE"_s);
  self[v_state] = "idle"_s;
}

// The shellphone: taken out (opening the skill tree once, late in the animation), then put away,
// which waits on its first frame while the skill tree is shown.
void Shellphone(tsl::Holder& self) {
  self[v_velh] = 0;
  self[v_velv] = 0;
  const Value taking_out = PlayerStatesSprite(self, v_shellphone_in);
  const Value putting_away = PlayerStatesSprite(self, v_shellphone_out);
  if (self[v_sprite_index] != taking_out && self[v_sprite_index] != putting_away) {
    self[v_sprite_index] = taking_out;
    self[v_image_index] = 0;
    GestureSound(self, snd_shellphone_in);
    self[v_play_shellphone_out_sound] = true;
  }
  if (self[v_sprite_index] == taking_out) {
    if (self[v_open_skilltree] && self[v_image_index] >= kShellphoneOpensAt) {
      tsl::With(o_upgrade_area, [&] { self[v_when_interact](); });
      self[v_open_skilltree] = false;
    }
    if (AtLastFrame(self)) {
      self[v_sprite_index] = putting_away;
      self[v_image_index] = 0;
    }
  }
  if (self[v_sprite_index] != putting_away) return;
  if (global[v_skill_tree_ui]) {
    self[v_image_index] = 0;
    return;
  }
  if (self[v_play_shellphone_out_sound]) {
    GestureSound(self, snd_shellphone_out);
    self[v_play_shellphone_out_sound] = false;
  }
  if (AtLastFrame(self)) {
    self[v_state] = "idle"_s;
    self[v_sprite_index] = PlayerStatesSprite(self, v_idle_ground);
  }
}

void Hurt(tsl::Holder& self) {
  self[v_velh] = 0;
  self[v_velv] = 0;
  self[v_sprite_index] = PlayerStatesSprite(self, v_hurt_water);
  if (AtLastFrame(self)) self[v_state] = "swim"_s;
}

// The bubbling of the trip, kept going: as loud as the trip is fast, its pitch climbing faster
// and faster up to a cap.
void TravelBubbling(tsl::Holder& self) {
  if (!f_audio_is_playing(self[v_bubble_move_sound]))
    self[v_bubble_move_sound] = play_sound(snd_bubble_move, kSoundPriority);
  if (!f_audio_is_playing(self[v_bubble_move_sound])) return;
  f_audio_sound_gain(self[v_bubble_move_sound], sound_get_volume(self[v_lerp_submarine]), 0);
  f_audio_sound_pitch(self[v_bubble_move_sound],
                      f_min(f_lerp(kBubblingPitchSlow, kBubblingPitchFast, self[v_bubble_move_sound_lerp]),
                            kBubblingPitchMost));
  self[v_bubble_move_sound_lerp] =
      f_lerp(self[v_bubble_move_sound_lerp] + kBubblingRiseStep, 0, kBubblingRise);
  self[v_bubble_move_sound_lerp] = f_min(self[v_bubble_move_sound_lerp], kBubblingMost);
}

// The trip to the submarine: accelerating along the line to it, through solids, with a trail of
// bubbles; touching it ends the dive and takes the player inside.
void TravelToSubmarine(tsl::Holder& self) {
  const Value submarine = f_instance_find(o_submarine_leave, 0);
  if (submarine == noone) return;  // no submarine in the room: the player waits in its bubble
  self[v_lerp_submarine] = f_lerp(self[v_lerp_submarine], 1, 0.01 + 0.3 * self[v_lerp_submarine]);
  const Value px = self[v_x];
  const Value py = self[v_y] - 1;
  const Value speed = f_lerp(0, kTripSpeed, self[v_lerp_submarine]);
  const Value a = f_point_direction(px, py, submarine[v_x], submarine[v_y]);
  self[v_velh] = f_dcos(a) * speed;
  self[v_velv] = -f_dsin(a) * speed;
  self[v_x] += self[v_velh];
  self[v_y] += self[v_velv];
  TravelBubbling(self);
  self[v_timer_swim_vfx] = f_lerp(kTripTrailStart, kTripTrailEnd, self[v_lerp_submarine]);
  if (self[v_delay_swim_vfx] < self[v_timer_swim_vfx]) {
    self[v_delay_swim_vfx] += 1;
  } else {
    const Value side_x = f_choose(-1, 1);
    const Value tx = px + side_x * f_random(kTripTrailSpread);
    const Value side_y = f_choose(-1, 1);
    const Value ty = py + side_y * f_random(kTripTrailSpread) - kTripTrailAbove;
    const Value system = create_part_system(tx, ty, self[v_depth] + kBehind, ps_travel_bubbles);
    f_part_system_angle(system, f_point_direction(0, 0, self[v_velh], self[v_velv]) + 180 - 90);
    self[v_delay_swim_vfx] = 0;
  }
  self[v_timer_step_sound] = kTripPopPeriod / speed;
  if (self[v_delay_step_sound] < self[v_timer_step_sound]) {
    self[v_delay_step_sound] += 1;
  } else {
    play_sound_at(self[v_x], self[v_y], snd_player_bubble_pop, kSoundPriority,
                  1 + kPopPitchRise * self[v_bubble_move_sound_lerp], kPopPitchSpread);
    self[v_delay_step_sound] = 0;
  }
  const Value reached = f_instance_place(self[v_x], self[v_y], o_submarine_leave);
  if (reached == noone) return;
  tsl::With(reached, [&] {
    f_audio_stop_sound(snd_bubble_move);
    // A room without a dive-level controller has no expedition to end; the player still enters.
    const Value level = f_instance_find(o_level_setup, 0);
    if (level != noone) level[v_end_expedition]();
    self[v_submarine_enter]();
  });
  self[v_state] = "leave"_s;
}

// Dead: the catch lost once, the death animation held on its last frame, the rescue bubble, a
// wait in it, then the trip to the submarine.
void Dead(tsl::Holder& self) {
  self[v_invulnerable] = true;
  self[v_knockvelh] = f_lerp(self[v_knockvelh], 0, 0.2);
  self[v_knockvelv] = f_lerp(self[v_knockvelv], 0, 0.2);
  if (!self[v_did_lose_jellyfish]) {
    if (self[v_total_bonus_player_jellyfish_kept] > 0) {
      self[v_jellyfish_lose](self[v_total_bonus_player_jellyfish_kept]);
      self[v_resource_lose](self[v_total_bonus_player_jellyfish_kept]);
    }
    self[v_did_lose_jellyfish] = true;
  }
  self[v_sprite_index] = PlayerStatesSprite(self, v_dead_water);
  if (AtLastFrame(self)) {
    self[v_image_index] = self[v_image_number] - 1;
    if (!self[v_do_draw_bubble]) {
      self[v_do_draw_bubble] = true;
      play_sound(snd_player_bubble, kSoundPriority);
      self[v_springxscale] = kBubblePop;
      self[v_springyscale] = 1 / self[v_springxscale];
    }
  }
  if (self[v_delay_to_submarine] < kBubbleWait) {
    if (self[v_do_draw_bubble]) self[v_delay_to_submarine] += 1;
    self[v_velh] = 0;
    self[v_velv] = 0;
    return;
  }
  TravelToSubmarine(self);
}

void Leave(tsl::Holder& self) {
  self[v_do_draw_self] = false;
  self[v_invulnerable] = true;
  self[v_knockvelh] = 0;
  self[v_knockvelv] = 0;
}

void Carry(tsl::Holder& self) {
  self[v_x] = global[v_mouse_x];
  self[v_y] = global[v_mouse_y];
  self[v_invulnerable] = true;
}

void Cutscene(tsl::Holder& self) {
  self[v_invulnerable] = true;
  self[v_delay_extra_invulnerability] = kAfterCutscene;
  self[v_cutscene_function]();
}

// The behaviours by state name.
struct Behaviour {
  const char* state;
  void (*run)(tsl::Holder&);
};
constexpr Behaviour kBehaviours[] = {{"carry", Carry},
                                     {"cutscene", Cutscene},
                                     {"swim", Swim},
                                     {"sleep", Sleep},
                                     {"wave", Wave},
                                     {"shellphone", Shellphone},
                                     {"crouch", Crouch},
                                     {"idle", PlayerStatesIdle},
                                     {"move", PlayerStatesMove},
                                     {"jump", Jump},
                                     {"hurt", Hurt},
                                     {"dead", Dead},
                                     {"leave", Leave}};

}  // namespace game::player::states

namespace game::player {

bool StartGestures(tsl::Holder& self) {
  bool wave_ready = false;
  Value wave_side = 1;
  if (!self[v_is_underwater] && self[v_state] == "idle"_s) {
    tsl::With(par_npc, [&] {
      if (self[v_player_is_close_by] && self[v_delay_bubble] <= 0) {
        wave_ready = true;
        wave_side = -self[v_sidex];
      }
    });
    tsl::With(par_npc, [&] {
      if (self[v_player_response_delay] != -1) wave_ready = false;
    });
    tsl::With(par_interactable, [&] {
      if (self[v_is_selected]) wave_ready = false;
    });
    if (wave_ready && self[v_input][v_interact] && self[v_state] == "idle"_s) {
      self[v_sidex] = wave_side;
      self[v_state] = "wave"_s;
    }
  }
  const Value state = self[v_state];
  if (!global[v_interactable_ui] && global[v_shellphone_unlocked] && !global[v_skill_tree_ui] &&
      !self[v_is_underwater] && (state == "idle"_s || state == "move"_s) && self[v_input][v_open_skilltree]) {
    self[v_state] = "shellphone"_s;
    self[v_open_skilltree] = true;
  }
  return wave_ready;
}

void Snore(tsl::Holder& self) {
  using namespace states;
  const Value sprite = self[v_sprite_index];
  const bool on_ground = sprite == PlayerStatesSprite(self, v_ground_sleep);
  // The hammock's two sleeping sprites join the set only once a hammock has handed them over: a
  // set without them has nothing to match (rather than an error every step on land).
  const Value sprites = self[v_sprites];
  const bool in_hammock = sprite == f_variable_struct_get(sprites, "sleep_01"_s) ||
                          sprite == f_variable_struct_get(sprites, "sleep_02"_s);
  if (!on_ground && !in_hammock) return;
  if (self[v_image_index] < (on_ground ? kGroundSnoreFrame : kHammockSnoreFrame)) {
    self[v_play_sleep_sound] = true;
    return;
  }
  if (!self[v_play_sleep_sound]) return;
  play_sound_at(self[v_x], self[v_y], snd_player_snore, kSoundPriority, undefined, kSnorePitchSpread,
                undefined, kSnoreVolume);
  self[v_play_sleep_sound] = false;
}

void RunState(tsl::Holder& p_self) {
  using namespace states;
  const Value state = p_self[v_state];
  for (const Behaviour& behaviour : kBehaviours)
    if (state == Value(behaviour.state)) {
      behaviour.run(p_self);
      return;
    }
}

}  // namespace game::player
