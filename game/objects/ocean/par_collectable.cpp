// par_collectable: the coin pick-ups. A coin bursts out from where it was made, spins and slows
// down ("idle"), follows once the player is near (shells and flasks at any distance), brakes to a
// stop, then flies to the player faster and faster ("target"), squashes into the player
// ("collect"), credits its value to its currency and sounds. Slow idle coins of one currency that
// touch merge into the faster one; an idle coin left alone blinks and is removed.
//
// Invariants: a coin that left "idle" never returns to it, and only idle steps count toward its
// removal, so a coin in flight always reaches the player; `type` is 1 to 7 (a record of
// all_collectables_info) and `value` is credited unchanged. The player (par_player) exists while
// coins do. While paused nothing moves, no counter runs and the white flash holds.
//
// Threads: main thread only, like all game code.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"

namespace game::collectable {

// Currencies whose coins home in from any distance: shells and flasks.
constexpr int32_t kTypeShells = 1;
constexpr int32_t kTypeFlasks = 7;
// Below this currency (the placeholder and the shells) the pick-up range is doubled.
constexpr int32_t kTypeFirstResource = 3;

// Create: the aim point's spread, the pick-up range, the start delay, spin and speeds.
constexpr int32_t kAimSpread = 4;
constexpr int32_t kAimLift = 8;
constexpr double kRange = 64;
constexpr double kRangeShells = 2;
constexpr int32_t kStartDelayLeast = 7;
constexpr int32_t kStartDelayMost = 45;
constexpr double kSpinLow = 0.8;
constexpr double kSpinHigh = 1;
constexpr int32_t kAngles = 359;
constexpr double kSpeedLow = 2;
constexpr double kSpeedHigh = 3;
constexpr double kDroppedSpeedLow = 2.2;
constexpr double kDroppedSpeedHigh = 2.4;
constexpr double kFullTurn = 360;
constexpr double kSpringFactor = 1.1;
constexpr int32_t kTimerWhite = 12;
constexpr int32_t kNewFlash = 24;

// Step: relaxing bumps, braking curves, the spin, the idle life, the merge bump.
constexpr double kBumpRelax = 0.2;
constexpr double kBrakeTimedStart = 0.1;
constexpr double kBrakeTimedEnd = 0.003;
constexpr double kBrakeStart = 0.01;
constexpr double kBrakeEnd = 0.2;
constexpr double kMoving = 0.01;
constexpr double kSpinPerSpeed = 4;
constexpr int32_t kIdleSteps = 360;
constexpr int32_t kDroppedIdleSteps = 180;
constexpr int32_t kBlinkRun = 6;
constexpr double kBlinkAlpha = 0.4;
constexpr double kMergeSpeed = 0.2;
constexpr double kMergeBump = 1.4;
constexpr double kHomingSpeed = 0.75;
constexpr double kStopBrake = 0.2;
constexpr double kStopped = 0.1;

// Target: the trail, the flight sound, the spin-down, the pull, and the crowd rule.
constexpr double kTrailFill = 1;
constexpr int32_t kTrailBehind = 50;
constexpr double kTrailTurn = 90;
constexpr double kSoundFill = 8;
constexpr double kFlightPitch = 0.65;
constexpr double kFlightPitchSpread = 0.05;
constexpr double kFlightPitchRise = 0.025;
constexpr double kFlightPitchTop = 0.45;
constexpr int32_t kFlightSoundSpacing = 2;
constexpr int32_t kSoundPriority = 2;
constexpr double kSpinDownBase = 0.1;
constexpr double kSpinDownGrowth = 0.2;
constexpr double kTopSpeed = 64;
constexpr double kPullBase = 0.01;
constexpr double kPullGrowth = 0.8;
constexpr double kTurnShare = 0.3;
constexpr double kSpeedUp = 1.5;
constexpr double kTopTurnSpeed = 16;
constexpr double kPassSpeed = 6;
constexpr double kCrowdDistance = 200;
constexpr int32_t kCrowdCount = 20;

// CollectableCollect: the squash's depth and ease, the pick-up sound's spread and repeat guard.
constexpr int32_t kInFrontOfPlayer = 5;
constexpr double kSquashBase = 0.2;
constexpr double kSquashGrowth = 0.3;
constexpr double kPickUpPitchSpread = 0.1;
constexpr double kPickUpRepeat = 0.02;

// Drawing: the world matrix slot and the fog that whitens every pixel.

// Each currency's three pick-up sounds, by its index; 0 for none (the placeholder, the shells a
// shop may take from the chest: no coin of theirs is ever made).
constexpr int32_t kPickUpSounds[][3] = {
    {0, 0, 0},
    {snd_collect_shell_1, snd_collect_shell_2, snd_collect_shell_3},
    {0, 0, 0},
    {snd_collect_scrap_1, snd_collect_scrap_2, snd_collect_scrap_3},
    {snd_collect_crystal_1, snd_collect_crystal_2, snd_collect_crystal_3},
    {snd_collect_mushroom_1, snd_collect_mushroom_2, snd_collect_mushroom_3},
    {snd_collect_obsidian_1, snd_collect_obsidian_2, snd_collect_obsidian_3},
    {snd_collect_flask_1, snd_collect_flask_2, snd_collect_flask_3},
};
// The dive resources (scrap to obsidian) also count what the dive gathered.
constexpr int32_t kTypeLastResource = 6;

bool StateIs(tsl::Holder& self, const char* p_state) {
  return self[v_state] == Value(p_state);
}

// The player is gone from the dive: dead or leaving.
bool PlayerGone(const Value& p_player) {
  const Value state = p_player[v_state];
  return state == "dead"_s || state == "leave"_s;
}

// A slow idle coin touching another of its currency: the faster keeps both values, bumps and
// flashes; the other is destroyed (this coin's step still runs to its end).
void Merge(tsl::Holder& self) {
  const Value other = f_instance_place(self[v_x], self[v_y], par_collectable);
  if (other == noone || other[v_type] != self[v_type]) return;
  const bool other_faster = bool(other[v_vel] > self[v_vel]);
  const Value kept = other_faster ? other : self[v_id];
  const Value removed = other_faster ? self[v_id] : other;
  kept[v_value] += removed[v_value];
  kept[v_imagexscale] = kMergeBump;
  kept[v_imageyscale] = 1 / kMergeBump;
  kept[v_delay_white] = kNewFlash;
  f_instance_destroy(removed);
}

// The idle state: merging, starting to follow, and the blinking end of a coin left alone; false
// when the coin was removed and its step ends.
bool CollectableIdle(tsl::Holder& self, const Value& p_player, int32_t p_max_idle) {
  const bool fast = self[v_type] == kTypeShells || self[v_type] == kTypeFlasks;
  if (!fast && self[v_vel] <= kMergeSpeed) Merge(self);
  if (!PlayerGone(p_player) && (self[v_dis_to_player] < self[v_range] || fast)) self[v_state] = "follow"_s;
  const Value before = self[v_delay_standing];
  self[v_delay_standing] += 1;
  if (!(before >= p_max_idle)) return true;
  const Value n = self[v_delay_standing];
  self[v_image_alpha] = f_floor((n - p_max_idle) / kBlinkRun) % 2 == 0 ? Value(1) : Value(kBlinkAlpha);
  if (n >= p_max_idle + p_max_idle / 3.0) {
    f_instance_destroy();
    return false;
  }
  return true;
}

// A trail puff behind the coin, along its flight.
void TrailPuff(tsl::Holder& self) {
  const Value puff = create_part_system(self[v_x], self[v_y], self[v_depth] + kTrailBehind, ps_trail_puff);
  f_part_system_angle(puff, self[v_dir] + kTrailTurn);
}

// The flight sound: one at a time for every coin (the global throttle), each coin's rising in
// pitch every time it plays.
void FlightSound(tsl::Holder& self) {
  if (self[v_delay_trail_sound] < kSoundFill) {
    self[v_delay_trail_sound] += self[v_vel] / 2;
    return;
  }
  if (global[v_collectable_move_delay_sound] > 0) return;
  f_audio_stop_sound(snd_collectable_move);
  play_sound_at(self[v_x], self[v_y], snd_collectable_move, kSoundPriority,
                kFlightPitch + self[v_collectable_move_pitch_increase], kFlightPitchSpread);
  self[v_collectable_move_pitch_increase] =
      f_min(self[v_collectable_move_pitch_increase] + kFlightPitchRise, kFlightPitchTop);
  global[v_collectable_move_delay_sound] = kFlightSoundSpacing;
}

// The target state: the flight to the aim point (tx, ty), and the arrival on touching the
// player, on overshooting it at speed, when the player is gone, or at once for a far coin in a
// crowd.
void Target(tsl::Holder& self, const Value& p_player, const Value& p_tx, const Value& p_ty,
            const Value& p_d0) {
  const bool gone = PlayerGone(p_player);
  const Value aim = f_point_direction(self[v_x], self[v_y], p_tx, p_ty);
  if (self[v_delay_trail] < kTrailFill) {
    self[v_delay_trail] += self[v_vel] / 2;
  } else {
    TrailPuff(self);
    self[v_delay_trail] = 0;
  }
  FlightSound(self);
  self[v_imagespeed] =
      f_lerp(self[v_imagespeed], 0, kSpinDownBase + kSpinDownGrowth * (1 - self[v_imagespeed]));
  if (self[v_time_based_start]) {
    self[v_dir] = aim;
    self[v_vel] =
        f_lerp(self[v_vel], kTopSpeed, kPullBase + kPullGrowth * inverse_lerp(0, kTopSpeed, self[v_vel]));
  } else {
    self[v_dir] = lerp_dir(self[v_dir], aim, kTurnShare);
    self[v_vel] = f_min(self[v_vel] * kSpeedUp, kTopTurnSpeed);
  }
  self[v_speed_white] = 0;
  if (self[v_delay_white] < self[v_timer_white]) self[v_delay_white] += 1;
  const bool crowd =
      self[v_dis_to_player] > kCrowdDistance && f_instance_number(par_collectable) > kCrowdCount;
  if (!crowd && !gone) {
    const bool passed = self[v_vel] > kPassSpeed && self[v_dis_to_player] > p_d0;
    if (!f_place_meeting(self[v_x], self[v_y], self[v_target]) && !passed) return;
  }
  if (crowd) TrailPuff(self);
  self[v_delay_white] = self[v_timer_white];
  self[v_state] = "collect"_s;
  self[v_lerp_player] = 0;
  self[v_imagespeed] = 0;
  self[v_vel] = 0;
}

// The collect state: the coin squashes toward its centre line in front of the player; once it is
// one pixel high it is collected and gone.
void CollectableCollect(tsl::Holder& self, const Value& p_player) {
  self[v_depth] = p_player[v_depth] - kInFrontOfPlayer;
  self[v_lerp_player] = f_lerp(self[v_lerp_player], 1, kSquashBase + kSquashGrowth * self[v_lerp_player]);
  const Value one_pixel = 1 / self[v_sprite_height];
  self[v_imageyscale] = f_lerp(self[v_imageyscale], one_pixel, self[v_lerp_player]);
  if (self[v_imageyscale] <= one_pixel) {
    self[v_collect]();
    f_instance_destroy();
  }
}

// The states after idle: follow until the coin may home, stop, then the flight and the squash.
void ActOnState(tsl::Holder& self, const Value& p_player, const Value& p_tx, const Value& p_ty,
                const Value& p_d0) {
  if (StateIs(self, "follow")) {
    const bool timed = bool(self[v_time_based_start]);
    if ((timed && self[v_delay_start] <= 0) || (!timed && self[v_vel] <= kHomingSpeed))
      self[v_state] = timed ? "stop"_s : "target"_s;
  } else if (StateIs(self, "stop")) {
    self[v_deacceleration] = kStopBrake;
    if (self[v_vel] <= kStopped) {
      self[v_state] = "target"_s;
      self[v_vel] = 0;
    }
  } else if (StateIs(self, "target")) {
    Target(self, p_player, p_tx, p_ty, p_d0);
  } else if (StateIs(self, "collect")) {
    CollectableCollect(self, p_player);
  }
}

// self_draw(alpha = image_alpha): the coin, spun by imageangle; while it is collected, squashed
// toward its centre through the world matrix.
TSL_SCRIPT_IN(game::collectable, anon_40_1_40_tsl_Object_par_collectable_Create_0, alpha) {
  if (alpha.IsUndefined()) alpha = self[v_image_alpha];
  const Value sprite = self[v_sprite_index];
  if (self[v_state] != "collect"_s) {
    f_draw_sprite_ext(sprite, self[v_image_index], self[v_x], self[v_y], self[v_imagexscale],
                      self[v_imageyscale], self[v_imageangle], self[v_image_blend], alpha);
    return;
  }
  const Value hw = self[v_sprite_width] / 2;
  const Value hh = self[v_sprite_height] / 2;
  const Value ox = f_sprite_get_xoffset(sprite);
  const Value oy = f_sprite_get_yoffset(sprite);
  f_sprite_set_offset(sprite, hw, hh);
  const Value saved = f_matrix_get(kMatrixWorld);
  f_matrix_set(kMatrixWorld, f_matrix_build(self[v_x] + ox - hw, self[v_y] + oy - hh, 0, 0, 0, 0,
                                            self[v_imagexscale], self[v_imageyscale], 1));
  f_draw_sprite_ext(sprite, self[v_image_index], 0, 0, 1, 1, self[v_imageangle], self[v_image_blend], alpha);
  f_matrix_set(kMatrixWorld, saved);
  f_sprite_set_offset(sprite, ox, oy);
}

// add_value(): the coin's value into its currency, and for a dive resource into what the dive
// gathered too.
TSL_SCRIPT_IN(game::collectable, anon_40_2_40_tsl_Object_par_collectable_Create_0) {
  const Value record = global[v_all_collectables_info][Value(self[v_type]).Int()];
  f_variable_global_set(record[v_name], f_variable_global_get(record[v_name]) + self[v_value]);
  if (self[v_type] >= kTypeFirstResource && self[v_type] <= kTypeLastResource) {
    const Value counter = record[v_total_collected_name];
    f_variable_global_set(counter, f_variable_global_get(counter) + self[v_value]);
  }
}

// collect(): the credit, the player's squash, and the pick-up sound unless one started within the
// last 0.02 seconds.
TSL_SCRIPT_IN(game::collectable, anon_40_3_40_tsl_Object_par_collectable_Create_0) {
  const int32_t type = Value(self[v_type]).Int();
  const bool has_sound = type >= 0 && type < int32_t(std::size(kPickUpSounds)) && kPickUpSounds[type][0] != 0;
  const Value sound = has_sound
                          ? f_choose(kPickUpSounds[type][0], kPickUpSounds[type][1], kPickUpSounds[type][2])
                          : Value(noone);
  self[v_add_value]();
  const Value spring = self[v_spring_factor];
  tsl::With(self[v_target], [&] {
    self[v_springxscale] = spring;
    self[v_springyscale] = 1 / self[v_springxscale];
    const Value last = self[v_collect_sound];
    if (f_audio_is_playing(last) && f_audio_sound_get_track_position(last) <= kPickUpRepeat) return;
    if (!has_sound) return;
    self[v_collect_sound] = play_sound_at(self[v_x], self[v_y], sound, kSoundPriority, undefined,
                                          kPickUpPitchSpread, undefined, 1 - global[v_skill_tree_ui_lerp]);
  });
}

TSL_EVENT_IN(game::collectable, par_collectable, Create, 0) {
  f_event_inherited();
  const Value player = par_player[v_id];
  self[v_target] = player;
  self[v_player_xoffset] = f_irandom_range(-kAimSpread, kAimSpread);
  self[v_player_yoffset] = f_irandom_range(-kAimSpread, kAimSpread) - kAimLift;
  self[v_collectable_move_pitch_increase] = 0;
  self[v_state] = "idle"_s;
  self[v_range] = kRange;
  if (self[v_type] < kTypeFirstResource) {
    self[v_range] *= kRangeShells;
  } else {
    self[v_range] *= 1 + player[v_total_bonus_player_pickup_range];
  }
  self[v_delay_standing] = 0;
  self[v_lerp_player] = 0;
  self[v_time_based_start] = true;
  self[v_delay_start] = f_irandom_range(kStartDelayLeast, kStartDelayMost);
  self[v_imagespeed] = f_random_range(kSpinLow, kSpinHigh);
  self[v_imageangle] = f_irandom(kAngles);
  self[v_delay_trail] = 0;
  self[v_delay_trail_sound] = 0;
  self[v_vel] = self[v_non_collectable] ? f_random_range(kDroppedSpeedLow, kDroppedSpeedHigh)
                                        : f_random_range(kSpeedLow, kSpeedHigh);
  self[v_vel_start] = self[v_vel];
  self[v_angle_side] = f_choose(-1, 1);
  self[v_dir] = f_random(kFullTurn);
  self[v_spring_factor] = kSpringFactor;
  self[v_imagexscale] = 1;
  self[v_imageyscale] = 1;
  self[v_speed_white] = 1;
  self[v_timer_white] = kTimerWhite;
  self[v_delay_white] = kNewFlash;
  self[v_self_draw] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_par_collectable_Create_0, self);
  self[v_add_value] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_par_collectable_Create_0, self);
  self[v_collect] = tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_par_collectable_Create_0, self);
}

TSL_EVENT_IN(game::collectable, par_collectable, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  if (!StateIs(self, "collect")) {
    self[v_imagexscale] = f_lerp(self[v_imagexscale], 1, kBumpRelax);
    self[v_imageyscale] = f_lerp(self[v_imageyscale], 1, kBumpRelax);
  }
  const Value player = self[v_target];
  const Value tx = player[v_x] + self[v_player_xoffset];
  const Value ty = player[v_y] + self[v_player_yoffset];
  const Value d0 = f_point_distance(self[v_x], self[v_y], tx, ty);
  if (!StateIs(self, "stop")) {
    const Value t = inverse_lerp(self[v_vel_start], 0, self[v_vel]);
    self[v_deacceleration] = self[v_time_based_start] ? f_lerp(kBrakeTimedStart, kBrakeTimedEnd, t)
                                                      : f_lerp(kBrakeStart, kBrakeEnd, t);
  }
  if (self[v_vel] > kMoving) {
    self[v_x] += self[v_vel] * f_dcos(self[v_dir]);
    self[v_y] -= self[v_vel] * f_dsin(self[v_dir]);
    self[v_imageangle] += self[v_vel] * kSpinPerSpeed * self[v_angle_side];
    self[v_vel] = f_lerp(self[v_vel], 0, self[v_deacceleration]);
  }
  self[v_dis_to_player] = f_point_distance(self[v_x], self[v_y], tx, ty);
  if (self[v_delay_start] > 0) self[v_delay_start] -= 1;
  const int32_t max_idle = self[v_non_collectable] ? kDroppedIdleSteps : kIdleSteps;
  if (StateIs(self, "idle") && !CollectableIdle(self, player, max_idle)) return;
  ActOnState(self, player, tx, ty, d0);
}

// Draw: the coin, then its white flash, which fades on every unpaused drawn frame.
TSL_EVENT_IN(game::collectable, par_collectable, Draw, 0) {
  self[v_self_draw](self[v_image_alpha]);
  if (!(self[v_delay_white] > 0)) return;
  const Value alpha =
      self[v_delay_white] / self[v_timer_white] * self[v_image_alpha] * global[v_flashing_effects_amount];
  f_gpu_set_fog(true, kWhite, 0, 1);
  self[v_self_draw](alpha);
  f_gpu_set_fog(false, kWhite, 0, 1);
  if (!global[v_pause]) self[v_delay_white] -= self[v_speed_white];
}

}  // namespace game::collectable
