// The capture and delivery of a defeated jellyfish (the states "collect" and "collected" of
// par_jellyfish's Step), and the rainbow sparkles that a rainbow jellyfish throws while caught.

#include "game/Game_Names.h"
#include "game/objects/ocean/Jellyfish_Capture.h"

namespace game::jellyfish::capture {

constexpr int32_t kRare = 1, kRainbow = 3;
// The capture: the caught jellyfish comes this much nearer, shakes the screen, flashes twice the
// white timer, squashes and is kicked on by its knockback (at least one pixel a step).
constexpr int32_t kCaughtNearer = 50;
constexpr double kCaptureShake = 4;
constexpr double kCaptureShakeDecrease = 0.76;
constexpr double kCaptureSquash = 1.4;
constexpr double kKickLeast = 1;
constexpr double kKick = 7;
constexpr double kKickDecrease = 0.05;
constexpr int32_t kBubbleParticlesBehind = 5;
constexpr int32_t kCaptureSparkles = 24;
constexpr double kBurstSparkleSpeed = 1.5;
constexpr double kTrailSparkleSpeed = 0.85;
// The rise: speed, wobble amplitude, wobble phase per step, length in steps.
constexpr double kRiseSpeed = 0.2;
constexpr double kWobble = 0.2;
constexpr double kWobbleStep = 8;
constexpr int32_t kRiseSteps = 60;
// The capture sound's shared throttle.
constexpr int32_t kCaptureSoundSpacing = 3;
// The bubble's sounds: all at one priority, the capture a little raised, each slightly varied;
// the trail's pitch starts low and rises with each play.
constexpr int32_t kSoundPriority = 2;
constexpr double kCapturePitch = 1.05, kCapturePitchSpread = 0.01;
constexpr double kVanishPitchSpread = 0.1, kDeliverPitchSpread = 0.1, kShrinkPitchSpread = 0.05;
constexpr double kTrailPitch = 0.65, kTrailPitchSpread = 0.05;
// The bursts around the capture and the pop: counts, spreads in pixels, depths behind.
constexpr int32_t kBurstsLeast = 2;
constexpr int32_t kBurstsMost = 6;
constexpr double kBurstSpread = 30;
constexpr int32_t kBurstBehind = 40;
constexpr int32_t kPopBurstsMost = 3;
constexpr double kPopBurstSpread = 10;
constexpr int32_t kPopBehind = 50;
// The texture's drift inside the bubble.
constexpr double kTextureDrift = 0.4;
constexpr double kTextureTurn = 4;
// The fade of an undelivered catch, and the opacity at which it sounds its vanish.
constexpr double kFadeBase = 0.001;
constexpr double kFadeGrowth = 0.3;
constexpr double kVanishAlpha = 0.7;
// Below this opacity a fading catch no longer shows (under half a step of eight-bit alpha), and
// the fade ends: eased toward 0 in single precision it would stop at the least positive value and
// the bubble would never be removed.
constexpr double kFadedAlpha = 0.001;
// The shrink and the flight: the body's smallest scale, the shrink spring, the wait before the
// flight, the top speed, the steering, the arrival distances, the trail's periods and pitches.
constexpr double kShrunk = 0.75;
constexpr double kShrinkPull = 0.25;
constexpr double kShrinkEase = 0.2;
constexpr int32_t kFlightWait = 30;
constexpr double kTopSpeed = 16;
constexpr double kSpeedEaseBase = 0.001;
constexpr double kSpeedEaseGrowth = 0.3;
constexpr double kSteerBase = 0.08;
constexpr double kSteerGrowth = 0.2;
constexpr double kSteerLerpBase = 0.2;
constexpr double kSteerLerpGrowth = 0.02;
constexpr double kArrived = 4;
constexpr double kNear = 16;
constexpr double kTrailVfxPeriod = 10;
constexpr double kTrailSfxPeriod = 14;
constexpr double kTrailPitchStep = 0.025;
constexpr double kTrailPitchMost = 0.45;
constexpr int32_t kTrailSoundSpacing = 2;
constexpr int32_t kTrailBehind = 50;
constexpr double kPlayerPop = 1.15;
constexpr double kFullNoticeSquash = 1.4;
// The sparkles: spread, animation, speed, spin, squash and hue.
constexpr double kSparkleSpread = 4;
constexpr double kSparkleAnimLow = 0.25;
constexpr double kSparkleAnimHigh = 0.3;
constexpr double kSparkleSpeedLow = 2.5;
constexpr double kSparkleSpeedHigh = 3.8;
constexpr int32_t kSparkleDirections = 360;
constexpr double kSparkleBrake = 0.12;
constexpr double kSparkleSquash = 1.8;
constexpr int32_t kHueRange = 255;
constexpr double kHuePerMillisecond = 0.25;
constexpr int32_t kHues = 256;
constexpr double kSparkleSpringPull = 0.75;
constexpr double kSparkleSpringEase = 0.3;
constexpr int32_t kSparkleBehind = 50;

// The player is gone when dead, leaving, or not there at all.
bool IsPlayerGone() {
  if (!f_instance_exists(par_player)) return true;
  const Value state = par_player[v_state];
  return state == "dead"_s || state == "leave"_s;
}

// One rainbow sparkle around the jellyfish: an o_vfx flung out at a random angle, squashed, and
// stepped by p_step.
void ThrowSparkle(tsl::Holder& self, double p_speed_factor, script::CompiledFunction p_step) {
  const Value kx = f_choose(-1, 1);
  const Value sx = self[v_x] + kx * f_random_range(0, kSparkleSpread);
  const Value ky = f_choose(-1, 1);
  const Value sy = self[v_y] + ky * f_random_range(0, kSparkleSpread);
  const Value sparkle = f_instance_create_depth(sx, sy, self[v_depth] + kSparkleBehind, o_vfx);
  tsl::With(sparkle, [&] {
    self[v_sprite_index] = f_choose(s_menu_logo_particle_big, s_player_land_dust);
    self[v_imagespeed] = f_random_range(kSparkleAnimLow, kSparkleAnimHigh);
    self[v_speed] = f_random_range(kSparkleSpeedLow, kSparkleSpeedHigh) * p_speed_factor;
    self[v_direction] = f_irandom(kSparkleDirections);
    self[v_desacelec] = kSparkleBrake;
    self[v_image_xscale] = kSparkleSquash;
    self[v_image_yscale] = 1 / self[v_image_xscale];
    self[v_color_offset] = f_irandom(kHueRange);
    self[v_image_xscale_spd] = 0;
    self[v_image_yscale_spd] = 0;
    self[v_step] = tsl::Method(p_step, self);
  });
}

// A sparkle's step: its hue running round the colour wheel, its squash springing back.
void StepSparkle(tsl::Holder& self) {
  self[v_image_blend] = f_make_color_hsv(
      (global[v_current_time] * kHuePerMillisecond + self[v_color_offset]) % kHues, kHueRange, kHueRange);
  self[v_image_xscale_spd] =
      f_lerp(self[v_image_xscale_spd], (1 - self[v_image_xscale]) * kSparkleSpringPull, kSparkleSpringEase);
  self[v_image_xscale] += self[v_image_xscale_spd];
  self[v_image_yscale_spd] =
      f_lerp(self[v_image_yscale_spd], (1 - self[v_image_yscale]) * kSparkleSpringPull, kSparkleSpringEase);
  self[v_image_yscale] += self[v_image_yscale_spd];
}

// Capture bursts: p_count particle systems within p_spread of the jellyfish, behind it.
void Bursts(tsl::Holder& self, const Value& p_count, double p_spread) {
  for (int32_t i = 0; i < p_count.Int(); ++i) {
    // The draws in their order: x, y, then the system.
    const Value bx = self[v_x] + f_random_range(-p_spread, p_spread);
    const Value by = self[v_y] + f_random_range(-p_spread, p_spread);
    create_part_system(bx, by, self[v_depth] + kBurstBehind,
                       f_choose(ps_debris_burst_01, ps_debris_burst_02));
  }
}

// The kick: the knockback, at least kKickLeast long, grown kKick times and slowly decayed.
void Kick(tsl::Holder& self) {
  const Value length = f_point_distance(0, 0, self[v_knockvelh], self[v_knockvelv]);
  if (length < kKickLeast) {
    const Value angle = f_point_direction(0, 0, self[v_knockvelh], self[v_knockvelv]);
    self[v_knockvelh] = f_dcos(angle) * kKickLeast;
    self[v_knockvelv] = -f_dsin(angle) * kKickLeast;
  }
  self[v_knockvelh] *= kKick;
  self[v_knockvelv] *= kKick;
  self[v_knock_decrease] = kKickDecrease;
}

// The catch's count (one, the multiplier's whole part, and its fraction as a chance of one more)
// put into the player's inventory; the full notice when nothing went in.
void StoreCatch(tsl::Holder& self) {
  self[v_slots_added] = -1;
  Value extra = f_floor(self[v_jellyfish_multiply_amount]);
  if (get_chance((self[v_jellyfish_multiply_amount] - extra) * 100)) extra += 1;
  const Value quantity = 1 + extra;
  const Value state = par_player[v_state];
  if (state != "dead"_s && state != "leave"_s)
    self[v_slots_added] =
        inventory_add(par_player[v_inventory], self[v_jellyfish_id], self[v_jellyfish_type], quantity);
  const bool is_full = self[v_slots_added] == -1;
  tsl::With(par_player, [&] {
    self[v_is_inventory_full] = is_full;
    if (!is_full) return;
    self[v_new_fish_bubble_xscl] = kFullNoticeSquash;
    self[v_new_fish_bubble_yscl] = 1 / kFullNoticeSquash;
  });
}

// The capture: the aura stops, the jellyfish is wrapped in its bubble, flashes and is kicked on,
// its catch is stored, and the bubble starts to rise.
void Capture(tsl::Holder& self) {
  if (self[v_special_vfx] != -1 && f_part_system_exists(self[v_special_vfx]))
    f_part_emitter_clear(self[v_special_vfx], 0);
  self[v_depth] -= kCaughtNearer;
  self[v_invulnerable] = true;
  screen_shake(kCaptureShake, kCaptureShakeDecrease, undefined);
  self[v_delay_white] = self[v_timer_white] * 2;
  self[v_bubble_white] = self[v_timer_white];
  self[v_imagexscale] = kCaptureSquash;
  self[v_imageyscale] = 1 / kCaptureSquash;
  self[v_do_draw_bubble] = true;
  self[v_bubble_spring_xscl] = kCaptureSquash;
  self[v_bubble_spring_yscl] = 1 / kCaptureSquash;
  self[v_sprite_index] = self[v_sprites][v_dead];
  self[v_image_index] = 0;
  self[v_imagespeed] = 0;
  Kick(self);
  self[v_bubble_pvfx] = f_part_system_create(ps_capture_bubble);
  f_part_system_position(self[v_bubble_pvfx], self[v_x], self[v_y]);
  f_part_system_depth(self[v_bubble_pvfx], self[v_depth] + kBubbleParticlesBehind);
  f_part_system_automatic_update(self[v_bubble_pvfx], false);
  if (self[v_jellyfish_type] >= kRainbow)
    for (int32_t i = 0; i < kCaptureSparkles; ++i)
      ThrowSparkle(self, kBurstSparkleSpeed, tsl_Script_anon_40_6624_40_tsl_Object_par_jellyfish_Step_0);
  StoreCatch(self);
  self[v_state] = "collected"_s;
  if (self[v_jellyfish_type] == kRainbow) set_achievement("ACH_RAINBOW"_s);
  self[v_bubble_gravity] = kRiseSpeed;
  self[v_bubble_wobble] = kWobble;
  self[v_bubble_wobble_time] = f_random(360);
  self[v_capture_sound] = -1;
  if (global[v_jellyfish_capture_delay_sound] <= 0) {
    Value sound = snd_jellyfish_capture;
    if (self[v_jellyfish_type] >= kRare) sound = snd_jellyfish_capture_rare;
    if (self[v_jellyfish_type] >= kRainbow) sound = snd_jellyfish_capture_rainbow;
    self[v_capture_sound] = play_sound_at(self[v_x], self[v_y], sound, kSoundPriority,
                                          kCapturePitch + self[v_capture_extra_pitch], kCapturePitchSpread);
    global[v_jellyfish_capture_delay_sound] = kCaptureSoundSpacing;
  }
  Bursts(self, f_irandom_range(kBurstsLeast, kBurstsMost), kBurstSpread);
  self[v_do_play_shrink_sound] = true;
  self[v_collectable_move_pitch_increase] = 0;
}

void StopCaptureSound(tsl::Holder& self) {
  if (self[v_capture_sound] != -1) f_audio_stop_sound(self[v_capture_sound]);
}

// A catch that found no room fades where it is, slowly at first.
void JellyfishCaptureFade(tsl::Holder& self) {
  if (self[v_do_play_disappear_sound] && self[v_image_alpha] <= kVanishAlpha) {
    f_audio_stop_sound(snd_jellyfish_bubble_vanish);
    play_sound_at(self[v_x], self[v_y], snd_jellyfish_bubble_vanish, kSoundPriority, undefined,
                  kVanishPitchSpread);
    self[v_do_play_disappear_sound] = false;
  }
  self[v_image_alpha] = f_lerp(self[v_image_alpha], 0, kFadeBase + kFadeGrowth * (1 - self[v_image_alpha]));
  if (self[v_image_alpha] <= kFadedAlpha) self[v_image_alpha] = 0;
}

// The trail of the flight: puffs and a sound rising in pitch, each at its own period.
void JellyfishCaptureTrail(tsl::Holder& self, const Value& p_h, const Value& p_v) {
  self[v_timer_trail_vfx] = kTrailVfxPeriod / (self[v_vel_to_player] + 1);
  if (self[v_delay_trail_vfx] < self[v_timer_trail_vfx]) {
    self[v_delay_trail_vfx] += 1;
  } else {
    const Value puff = create_part_system(self[v_x], self[v_y], self[v_depth] + kTrailBehind, ps_trail_puff);
    f_part_system_angle(puff, f_point_direction(0, 0, p_h, p_v) + 90);
    self[v_delay_trail_vfx] = 0;
  }
  self[v_timer_trail_sfx] = kTrailSfxPeriod / (self[v_vel_to_player] + 1);
  if (self[v_delay_trail_sfx] < self[v_timer_trail_sfx]) {
    self[v_delay_trail_sfx] += 1;
    return;
  }
  if (global[v_collectable_move_delay_sound] <= 0) {
    f_audio_stop_sound(snd_collectable_move);
    play_sound_at(self[v_x], self[v_y], snd_collectable_move, kSoundPriority,
                  kTrailPitch + self[v_collectable_move_pitch_increase], kTrailPitchSpread);
    global[v_collectable_move_delay_sound] = kTrailSoundSpacing;
    self[v_collectable_move_pitch_increase] =
        f_min(self[v_collectable_move_pitch_increase] + kTrailPitchStep, kTrailPitchMost);
  }
  self[v_delay_trail_sfx] = 0;
}

// The delivery: the shown counters rise by what each slot received, the full notice pops when no
// stack has room left, and the bubble pops at the player (or where it is, the player gone).
void Deliver(tsl::Holder& self, bool p_gone, const Value& p_player_x, const Value& p_player_y) {
  const Value pairs = self[v_slots_added];
  for (int32_t i = 0; i < f_array_length(pairs).Int(); ++i) {
    const Value amount = pairs[i][1];
    tsl::With(pairs[i][0], [&] {
      if (global[v_player_inventory_open]) self[v_delay_update_quantity] = 0;
      self[v_text_quantity] += amount;
    });
    global[v_jellyfish_amount] += amount;
    global[v_jellyfishes_collected] += amount;
  }
  tsl::With(par_player, [&] {
    const Value inventory = self[v_inventory];
    bool has_room = false;
    for (int32_t i = 0; i < f_floor(inventory[v_slot_number]).Int() && !has_room; ++i)
      has_room = bool(inventory[v_slots][i][v_jellyfish][v_quantity] < inventory[v_slot_capacity]);
    if (has_room || self[v_is_inventory_full]) return;
    self[v_is_inventory_full] = true;
    self[v_new_fish_bubble_xscl] = kFullNoticeSquash;
    self[v_new_fish_bubble_yscl] = 1 / kFullNoticeSquash;
  });
  if (p_gone) {
    create_part_system(self[v_x], self[v_y], self[v_depth] + kPopBehind, ps_delivery_pop);
    Bursts(self, f_irandom_range(kBurstsLeast, kPopBurstsMost), kPopBurstSpread);
  } else {
    create_part_system(p_player_x, p_player_y, self[v_depth] + kPopBehind, ps_delivery_pop);
    f_audio_stop_sound(snd_jellyfish_deliver);
    play_sound(snd_jellyfish_deliver, kSoundPriority, undefined, kDeliverPitchSpread);
    tsl::With(par_player, [&] {
      self[v_springxscale] = kPlayerPop;
      self[v_springyscale] = 1 / kPlayerPop;
    });
  }
  StopCaptureSound(self);
  f_instance_destroy();
}

// The shrink, the wait turned to the player, then the flight and, on arrival, the delivery.
void FlyToPlayer(tsl::Holder& self, bool p_gone, const Value& p_player_x, const Value& p_player_y) {
  if (self[v_do_play_shrink_sound]) {
    play_sound_at(self[v_x], self[v_y], snd_jellyfish_bubble_shrink, kSoundPriority, undefined,
                  kShrinkPitchSpread);
    self[v_do_play_shrink_sound] = false;
  }
  self[v_imagexscale] =
      f_lerp(1, kShrunk, self[v_lerp_collect]) * f_lerp(1, kShrunk, self[v_dir_to_player_lerp]);
  self[v_imageyscale] = self[v_imagexscale];
  self[v_lerp_collect_spd] =
      f_lerp(self[v_lerp_collect_spd], (1 - self[v_lerp_collect]) * kShrinkPull, kShrinkEase);
  self[v_lerp_collect] += self[v_lerp_collect_spd];
  const Value waited = self[v_delay_to_player];
  self[v_delay_to_player] += 1;
  const Value to_player = f_point_direction(self[v_x], self[v_y], p_player_x, p_player_y);
  if (waited < kFlightWait) {
    self[v_dir_to_player] = to_player;
    self[v_do_draw_bubble_overlay] = false;
    return;
  }
  const Value t = self[v_delay_to_player] - kFlightWait;
  self[v_dir_to_player] =
      lerp_dir(self[v_dir_to_player], to_player, kSteerBase + self[v_dir_to_player_lerp] * kSteerGrowth);
  self[v_vel_to_player] =
      f_lerp(self[v_vel_to_player], kTopSpeed,
             kSpeedEaseBase + kSpeedEaseGrowth * inverse_lerp(0, kTopSpeed, self[v_vel_to_player]));
  self[v_dir_to_player_lerp] = f_lerp(self[v_dir_to_player_lerp], 1, kSteerLerpBase + kSteerLerpGrowth * t);
  const Value h = self[v_vel_to_player] * f_dcos(self[v_dir_to_player]);
  const Value v = self[v_vel_to_player] * -f_dsin(self[v_dir_to_player]);
  JellyfishCaptureTrail(self, h, v);
  const Value d0 = f_point_distance(self[v_x], self[v_y], p_player_x, p_player_y);
  const Value d1 = f_point_distance(self[v_x] + h, self[v_y] + v, p_player_x, p_player_y);
  if (p_gone || d0 <= kArrived || (d1 > d0 && d0 < kNear)) {
    Deliver(self, p_gone, p_player_x, p_player_y);
    return;
  }
  self[v_x] += h;
  self[v_y] += v;
}

}  // namespace game::jellyfish::capture

namespace game::jellyfish {

void StepCollect(tsl::Holder& self) {
  using namespace capture;
  const Value waited = self[v_delay_collect];
  self[v_delay_collect] -= 1;
  if (waited > 0) return;
  Capture(self);
}

void StepCollected(tsl::Holder& self, const Value& p_player_x, const Value& p_player_y) {
  using namespace capture;
  const bool gone = IsPlayerGone();
  self[v_vel] = 0;
  self[v_invulnerable] = true;
  if (f_part_system_exists(self[v_bubble_pvfx]))
    f_part_system_position(self[v_bubble_pvfx], self[v_x], self[v_y]);
  self[v_bubble_texture_xoffset] += f_dcos(self[v_bubble_texture_time]) * kTextureDrift;
  self[v_bubble_texture_yoffset] += -f_dsin(self[v_bubble_texture_time]) * kTextureDrift;
  self[v_bubble_texture_time] +=
      kTextureTurn * self[v_bubble_texture_time_side] * self[v_bubble_texture_time_vel];
  const Value risen = self[v_delay_death];
  self[v_delay_death] += 1;
  if (risen < kRiseSteps && !gone) {
    self[v_y] -= self[v_bubble_gravity];
    self[v_x] += self[v_bubble_wobble] * f_dcos(self[v_bubble_wobble_time]);
    self[v_bubble_wobble_time] += kWobbleStep;
    if (self[v_jellyfish_type] >= kRainbow)
      ThrowSparkle(self, kTrailSparkleSpeed, tsl_Script_anon_40_15420_40_tsl_Object_par_jellyfish_Step_0);
    return;
  }
  if (self[v_image_alpha] <= 0) {
    self[v_image_alpha] = 0;
    StopCaptureSound(self);
    f_instance_destroy();
  }
  if (self[v_slots_added] == -1) {
    JellyfishCaptureFade(self);
  } else {
    FlyToPlayer(self, gone, p_player_x, p_player_y);
  }
}

}  // namespace game::jellyfish

namespace game::jellyfish::capture {

// The capture burst's sparkles and the rising trail's share one step.
TSL_SCRIPT_IN(game::jellyfish::capture, anon_40_6624_40_tsl_Object_par_jellyfish_Step_0) {
  StepSparkle(self);
}
TSL_SCRIPT_IN(game::jellyfish::capture, anon_40_15420_40_tsl_Object_par_jellyfish_Step_0) {
  StepSparkle(self);
}

}  // namespace game::jellyfish::capture
