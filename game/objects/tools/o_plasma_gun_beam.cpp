// The plasma gun's End Step: the totals from the player's skills; the charge (the trigger held for
// the fire rate's steps before the beam fires, a straight drain over 24 steps after release, which
// a new press resumes); the charge feedback and its sounds; the charge particles streaming into the
// muzzle; the beam's length, opacity and heat; the nearest resource block the beam touches, to
// which it is trimmed; then the chain lasers and the tool parent's End Step, whose uses put bolts
// into that block.

#include "game/Game_Names.h"
#include "game/objects/tools/Plasma_Gun.h"

namespace game::plasma_gun_beam {

// The drain after release, in steps, and the charge display's jump and climb.
constexpr int32_t kDrainSteps = 24;
constexpr double kProgressStart = 0.6, kProgressClimb = 0.3;
constexpr double kProgressMost = 1;
// The muzzle's jitter while charging.
constexpr int32_t kJitter = 2;
// The gun's sounds (hum, shot, beam loop) share one priority; the shot varies a little.
constexpr int32_t kSoundPriority = 2;
constexpr double kShotPitchSpread = 0.1;
// The charge hum's volume easing up while able to fire and down otherwise, and the volume below
// which it stops.
constexpr double kHumRise = 0.2, kHumFall = 0.01, kHumSilent = 0.01;
constexpr double kHumPitchLow = 0.5, kHumPitchRise = 0.6;
// The beam loop's pitch from cold to full heat.
constexpr double kLoopPitchCold = -0.08, kLoopPitchHot = 0.08;
// The charge particles: their pace, spawn ring, easing and the frames they run through.
constexpr int32_t kParticlePace = 60;
constexpr int32_t kParticleSpawnAt = 40;
constexpr int32_t kFullTurn = 360;
constexpr int32_t kSpawnNear = 20, kSpawnFar = 24;
constexpr double kParticleSlow = 0.5, kParticleFast = 4;
constexpr int32_t kNoFrame = -1;
// The beam: its shortest length, its easing on and off, the heat's cooling, the trim's step and
// how far into the block it reaches, and how far short of its end the bolts land.
constexpr int32_t kMinRange = 4;
constexpr double kGrow = 0.6, kShine = 0.3, kShrink = 0.35, kFadeStart = 0.4, kFadeSlow = 0.2;
constexpr double kFadedEnough = 0.2;
constexpr double kCool = 0.2;
constexpr int32_t kTrimStep = 4;
constexpr int32_t kIntoBlock = 16;
constexpr int32_t kImpactShort = 8;
constexpr int32_t kFarAway = 10000;

// Whether the gun may fire this step; when it may not, the charge counter restarts (and an
// unselected gun drops its drain).
bool CanFire(tsl::Holder& self, const Value& p_player) {
  const bool empty =
      f_variable_struct_get(p_player, self[v_resource]) < 1 && self[v_current_ammo_number] <= 0;
  const bool can = self[v_use_tool] && self[v_is_selected] && self[v_state] != "reload"_s && !empty &&
                   bool(p_player[v_can_use_tool]);
  if (!can) {
    self[v_delay_fire_rate] = 0;
    if (!self[v_is_selected]) self[v_firing_laser_extra_frames] = 0;
  }
  return can;
}

// The totals of this step, from the player's skills.
void Totals(tsl::Holder& self, const Value& p_player) {
  self[v_plasma_start_speed_increase] = p_player[v_total_bonus_plasma_start_speed];
  self[v_fire_rate_increase] = p_player[v_total_bonus_plasma_fire_rate];
  self[v_reload_increase] = p_player[v_total_bonus_plasma_reload_speed];
  self[v_ammo_number_increase] = p_player[v_total_bonus_plasma_ammo];
  self[v_range_increase] = p_player[v_total_bonus_plasma_range];
  self[v_total_fire_rate] =
      f_max(f_ceil(self[v_base_fire_rate] / (self[v_plasma_start_speed_increase] + 1)), 1);
  self[v_total_reload_time] = self[v_base_reload_time];
  self[v_total_ammo_number] = f_ceil(self[v_ammo_number_increase]);
  self[v_current_ammo_number] = f_min(self[v_current_ammo_number], self[v_total_ammo_number]);
}

// Firing and the charge: returns this step's charge in steps.
Value PlasmaGunBeamCharge(tsl::Holder& self, const Value& p_player, bool p_can_fire) {
  self[v_is_firing_laser] = self[v_use_tool] && self[v_state] != "reload"_s &&
                            self[v_delay_fire_rate] >= self[v_total_fire_rate] &&
                            bool(p_player[v_can_use_tool]);
  const Value charge = f_max(self[v_delay_fire_rate], f_floor(self[v_firing_laser_extra_frames] *
                                                              (self[v_total_fire_rate] / kDrainSteps)));
  if (self[v_is_firing_laser]) {
    self[v_firing_laser_extra_frames] = kDrainSteps;
  } else {
    self[v_firing_laser_extra_frames] = f_max(self[v_firing_laser_extra_frames] - 1, 0);
    if (!p_can_fire) self[v_delay_fire_rate] = charge;
  }
  if (charge <= 0) {
    self[v_firing_laser_progress] = 0;
  } else if (charge >= self[v_total_fire_rate]) {
    self[v_firing_laser_progress] = 1;
  } else {
    self[v_firing_laser_progress] =
        f_min(kProgressStart + kProgressClimb * charge / self[v_total_fire_rate], kProgressMost);
  }
  return charge;
}

bool IsPlaying(const Value& p_sound) {
  return p_sound != -1 && bool(f_audio_is_playing(p_sound));
}

// The feedback while charging: the muzzle's jitter, the shot sound made due, the hum eased.
void WhileCharging(tsl::Holder& self, bool p_can_fire) {
  const Value s = kJitter * (1 - f_power(self[v_firing_laser_progress], 2));
  const Value side_x = f_choose(-1, 1);
  self[v_firing_laser_shake_x] = side_x * f_random(s);
  const Value side_y = f_choose(-1, 1);
  self[v_firing_laser_shake_y] = side_y * f_random(s);
  self[v_do_play_shooting_sound] = true;
  if (self[v_firing_laser_progress] > 0) {
    if (!IsPlaying(self[v_ready_sound]))
      self[v_ready_sound] =
          play_sound_at(self[v_x], self[v_y], snd_plasma_charge, kSoundPriority, undefined, 0, undefined, 0);
    self[v_ready_sound_volume] = p_can_fire ? f_lerp(self[v_ready_sound_volume], 1, kHumRise)
                                            : f_lerp(self[v_ready_sound_volume], 0, kHumFall);
  } else {
    self[v_ready_sound_volume] = 0;
  }
  if (IsPlaying(self[v_loop_sound])) {
    f_audio_stop_sound(self[v_loop_sound]);
    self[v_loop_sound] = -1;
  }
}

// The feedback at full charge: steady muzzle, the shot sound once, the beam loop kept going with
// its pitch following the heat, the hum stopped.
void AtFullCharge(tsl::Holder& self) {
  self[v_delay_firing_particles] = 0;
  self[v_firing_laser_shake_x] = 0;
  self[v_firing_laser_shake_y] = 0;
  if (self[v_do_play_shooting_sound]) {
    play_sound_at(self[v_x], self[v_y], snd_plasma_shot, kSoundPriority, undefined, kShotPitchSpread);
    self[v_do_play_shooting_sound] = false;
  }
  if (!IsPlaying(self[v_loop_sound]))
    self[v_loop_sound] = play_sound(snd_plasma_beam_loop, kSoundPriority, 1);
  if (IsPlaying(self[v_loop_sound]) && self[v_overheat_amount] > 0)
    f_audio_sound_pitch(self[v_loop_sound],
                        1 + f_lerp(kLoopPitchCold, kLoopPitchHot, self[v_overheat_amount]));
  if (IsPlaying(self[v_ready_sound])) {
    f_audio_stop_sound(self[v_ready_sound]);
    self[v_ready_sound] = -1;
  }
}

// The hum's mix every step: its gain and its pitch rising with the charge; silent, it stops.
void MixHum(tsl::Holder& self) {
  if (!IsPlaying(self[v_ready_sound])) return;
  f_audio_sound_gain(self[v_ready_sound], sound_get_volume(self[v_ready_sound_volume]), 0);
  f_audio_sound_pitch(self[v_ready_sound], kHumPitchLow + kHumPitchRise * self[v_firing_laser_progress]);
  if (self[v_ready_sound_volume] <= kHumSilent) {
    f_audio_stop_sound(self[v_ready_sound]);
    self[v_ready_sound] = -1;
    self[v_ready_sound_volume] = 0;
  }
}

// A charge particle's step: it speeds toward the muzzle (its origin), its frames running down as
// it closes in; past the muzzle it snaps onto it, and on the next call it is gone.
TSL_SCRIPT_IN(game::plasma_gun_beam, anon_40_1_40_tsl_Object_o_plasma_gun_Step_2) {
  const Value d = f_point_distance(self[v_x], self[v_y], 0, 0);
  if (self[v_last_dis] == -1) {
    self[v_last_dis] = d;
    self[v_dis_max] = d;
  }
  if (self[v_progress_dis] >= 1) {
    f_instance_destroy();
    return;
  }
  self[v_progress_dis] = 1 - d / self[v_dis_max];
  if (self[v_last_dis] < d) {
    self[v_x] = 0;
    self[v_y] = 0;
    self[v_progress_dis] = 1;
  } else {
    self[v_vel] = f_lerp(kParticleSlow, kParticleFast, self[v_progress_dis]);
    self[v_x] += f_dcos(self[v_direction]) * self[v_vel];
    self[v_y] -= f_dsin(self[v_direction]) * self[v_vel];
  }
  self[v_image_index] = f_max(f_floor((1 - self[v_progress_dis]) * (self[v_image_number] - 1)), 1);
  self[v_last_dis] = d;
}

void SpawnParticle(tsl::Holder& self) {
  const Value d = f_irandom(kFullTurn);
  const Value r = f_random_range(kSpawnNear, kSpawnFar);
  const Value px = f_dcos(d) * r;
  const Value py = -f_dsin(d) * r;
  const Value p = f_instance_create_depth(px, py, 0, o_vfx);
  p[v_sprite_index] = s_player_land_dust;
  p[v_imagespeed] = 0;
  p[v_image_index] = kNoFrame;
  p[v_animation_kills] = false;
  p[v_do_draw_self] = false;
  p[v_direction] = f_point_direction(px, py, 0, 0);
  p[v_last_dis] = -1;
  p[v_desacelec] = 0;
  p[v_progress_dis] = 0;
  p[v_step] = f_method(p, tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_plasma_gun_Step_2, nullptr));
  f_array_push(self[v_firing_particles], p);
  self[v_firing_particles_n] += 1;
}

// The particles gone from the list; with p_destroy every one is destroyed first.
void DropParticles(tsl::Holder& self, bool p_destroy) {
  for (int32_t i = 0; self[v_firing_particles_n] > i; ++i) {
    const Value p = self[v_firing_particles][i];
    if (p_destroy && f_instance_exists(p)) f_instance_destroy(p);
    if (f_instance_exists(p)) continue;
    f_array_delete(self[v_firing_particles], i, 1);
    --i;
    self[v_firing_particles_n] -= 1;
  }
}

void Particles(tsl::Holder& self, const Value& p_player, const Value& p_charge) {
  if (self[v_use_tool] && self[v_state] != "reload"_s && p_player[v_can_use_tool]) {
    self[v_delay_firing_particles] += kParticlePace * p_charge / self[v_total_fire_rate];
    if (self[v_delay_firing_particles] >= kParticleSpawnAt) {
      SpawnParticle(self);
      self[v_delay_firing_particles] = 0;
    }
  } else {
    self[v_delay_firing_particles] = 0;
  }
  DropParticles(self, false);
}

// The beam's length, opacity and heat.
void BeamLength(tsl::Holder& self) {
  self[v_min_laser_range] = kMinRange;
  self[v_max_laser_range] = self[v_base_laser_range] * (1 + self[v_range_increase]);
  if (self[v_is_firing_laser]) {
    self[v_current_laser_range] = f_lerp(self[v_current_laser_range], self[v_max_laser_range], kGrow);
    self[v_laser_alpha] = f_lerp(self[v_laser_alpha], 1, kShine);
    if (self[v_overheat_multiplier] > 0)
      self[v_overheat_amount] =
          f_min(self[v_overheat_amount] + (1 + self[v_overheat_speed]) / self[v_overheat_base_time], 1);
    return;
  }
  if (self[v_laser_alpha] <= kFadedEnough)
    self[v_current_laser_range] = f_lerp(self[v_current_laser_range], self[v_min_laser_range], kShrink);
  self[v_laser_alpha] = f_lerp(self[v_laser_alpha], 0, kFadeStart - kFadeSlow * self[v_laser_alpha]);
  self[v_overheat_amount] = f_lerp(self[v_overheat_amount], 0, kCool);
}

void SetBeamLength(tsl::Holder& self, const Value& p_length) {
  self[v_current_laser_range] = p_length;
  self[v_image_xscale] = self[v_current_laser_range] / self[v_laserw];
}

// The nearest block (by its place) that the beam's mask overlaps and that is not invulnerable.
Value NearestBlock(tsl::Holder& self) {
  const Value gun = self[v_id];
  const Value lx = self[v_laser_x], ly = self[v_laser_y];
  Value best = noone;
  Value nearest = kFarAway;
  tsl::With(par_resource_block, [&] {
    const Value d = f_point_distance(self[v_x], self[v_y], lx, ly);
    if (!self[v_invulnerable] && d < nearest && f_place_meeting(self[v_x], self[v_y], gun)) {
      best = self[v_id];
      nearest = d;
    }
  });
  return best;
}

// The block under a firing beam: a new one ends the use wait at once; the beam is trimmed in
// short steps to the first length that touches it, and reaches a little into it.
void FindBlock(tsl::Holder& self) {
  self[v_tool_use_index] = self[v_tool_use_index] % 2;
  game::plasma::Flicker(self[v_id], v_laser_flick_delay, v_laser_flick_amount, v_laser_flick_dir);
  const Value reach = self[v_current_laser_range];
  self[v_resource_collision] = NearestBlock(self);
  if (self[v_resource_collision] != noone) {
    if (self[v_resource_collision] != self[v_last_resource_collision]) {
      self[v_tool_use_delay] = self[v_tool_use_timer];
      self[v_delay_fire_rate] = self[v_total_fire_rate];
    }
    self[v_is_hitting_resource] = true;
    SetBeamLength(self, self[v_min_laser_range]);
    while (!f_place_meeting(self[v_laser_x], self[v_laser_y], self[v_resource_collision])) {
      SetBeamLength(self, f_min(self[v_current_laser_range] + kTrimStep, reach));
      if (self[v_current_laser_range] >= reach) break;
    }
    SetBeamLength(self, self[v_current_laser_range] + kIntoBlock);
  }
  const Value e = self[v_current_laser_range] - kImpactShort;
  self[v_laser_projec_x] = self[v_laser_x] + f_dcos(self[v_imageangle]) * e;
  self[v_laser_projec_y] = self[v_laser_y] - f_dsin(self[v_imageangle]) * e;
}

TSL_EVENT_IN(game::plasma_gun_beam, o_plasma_gun, Step, 2) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  const Value player = self[v_player];
  Totals(self, player);
  const bool can_fire = CanFire(self, player);
  const Value charge = PlasmaGunBeamCharge(self, player, can_fire);
  if (self[v_firing_laser_progress] < 1) {
    WhileCharging(self, can_fire);
  } else {
    AtFullCharge(self);
  }
  MixHum(self);
  Particles(self, player, charge);
  BeamLength(self);
  if (self[v_state] != "reload"_s) {
    self[v_image_angle] = self[v_imageangle];
    self[v_mask_index] = self[v_laser];
    self[v_image_xscale] = self[v_current_laser_range] / self[v_laserw];
    self[v_laser_x] = self[v_x];
    self[v_laser_y] = self[v_y];
  } else {
    DropParticles(self, true);
  }
  self[v_resource_collision] = noone;
  self[v_is_hitting_resource] = false;
  if (self[v_is_firing_laser]) {
    FindBlock(self);
  } else {
    self[v_laser_flick_delay] = 0;
  }
  self[v_laser_xscl] = self[v_image_xscale];
  self[v_laser_yscl] = self[v_image_yscale];
  self[v_last_resource_collision] =
      f_instance_exists(self[v_resource_collision]) ? Value(self[v_resource_collision]) : Value(noone);
  game::plasma::UpdateChainLasers(self);
  f_event_inherited();
}

}  // namespace game::plasma_gun_beam
