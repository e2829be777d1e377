// The biome jellyfish parents' swimming: the stroke cycle that all four share, and the shallows,
// glacial and swamp parents (the magma parent, with its charged explosion, is
// par_jellyfish_magma.cpp). Shallows jellyfish swim straight up; glacial ones turn toward
// straight up, or away from a player who came too near, and stroke three times as often while
// scared; swamp ones swim straight up, and a big one bursts into small forms of its species and
// rarity when its life is gone, which drift away from the burst and can be caught one by one.

#include "game/Game_Names.h"
#include "game/objects/ocean/Jellyfish_Swim.h"

namespace game::jellyfish::biomes {

constexpr SwimStyle kShallows{
    .hold_speed = 0.4, .turn_bubbles = false, .steers = false, .recycles_spawn = true};
constexpr SwimStyle kGlacial{.hold_speed = 1, .turn_bubbles = true, .steers = true, .recycles_spawn = true};
constexpr SwimStyle kSwamp{.hold_speed = 1.5, .turn_bubbles = true, .steers = false, .recycles_spawn = false};

constexpr double kUp = 90;
constexpr double kGlideHit = 0.08;
constexpr double kGlide = 0.02;
constexpr double kAnimationSlowed = 0.6;
// The stroke's bubbles behind the jellyfish, and its sound's throttle.
constexpr int32_t kBubblesBehind = 50;
constexpr int32_t kStrokeSoundSpacing = 2;
constexpr int32_t kSoundPriority = 2;
constexpr double kPitchSpread = 0.1;
constexpr double kStrokeVolume = 0.4;
// The fear: its length in steps and the rest a first approach takes away.
constexpr int32_t kFearSteps = 60;
constexpr int32_t kFirstApproachRest = 20;
// The glacial jellyfish: fear radii, the stroke's turn rates, the scared period, the tilt.
constexpr double kGlacialThreatIn = 100;
constexpr double kThreatOutFactor = 1.5;
constexpr double kScaredPeriod = 0.3333333333333333;
constexpr double kTurnStroke = 0.3;
constexpr double kTurnGlide = 0.02;
constexpr double kTurnEase = 0.2;
constexpr double kTiltRoot = 0.8;
constexpr double kTiltShader = 3;
constexpr double kTiltTime = 10;
// The swamp's burst: the release drift's speeds and decay, the pop, the bursts in front.
constexpr int32_t kSpawnDirections = 360;
constexpr double kSpawnSpeedLow = 2;
constexpr double kSpawnSpeedHigh = 2.6;
constexpr double kSpawnDriftDecay = 0.06;
constexpr double kSpawnLife = 0.75;
constexpr int32_t kSpawnFlash = 24;
constexpr double kSpawnSpring = 1.4;
constexpr int32_t kBurstInFront = 10;

// The stroke's bubbles behind the jellyfish and its sound, one sound for every jellyfish at a
// time (the throttle), a new one cutting off this jellyfish's last.
void StrokeEffects(tsl::Holder& self, const SwimStyle& p_style) {
  const Value bubbles =
      create_part_system(self[v_x], self[v_y], self[v_depth] + kBubblesBehind, ps_stroke_bubbles);
  if (p_style.turn_bubbles) f_part_system_angle(bubbles, self[v_dir] - 90);
  if (global[v_jellyfish_delay_sound] > 0) return;
  if (self[v_last_move_sound] != -1 && f_audio_is_playing(self[v_last_move_sound]))
    f_audio_stop_sound(self[v_last_move_sound]);
  const int32_t sound = self[v_jellyfish_type] >= 1 ? snd_jellyfish_stroke_rare : snd_jellyfish_stroke;
  self[v_last_move_sound] = play_sound_at(self[v_x], self[v_y], sound, kSoundPriority, undefined,
                                          kPitchSpread, undefined, kStrokeVolume);
  global[v_jellyfish_delay_sound] = kStrokeSoundSpacing;
}

// The stroke phase: the move animation, the push at its stroke frame, the hold while fast, and
// the rest counter restarted at its last frame.
void Stroke(tsl::Holder& self, const SwimStyle& p_style) {
  if (p_style.steers) {
    const Value goal =
        self[v_jellyfish_boost] ? Value(kTurnStroke) : kTurnGlide * (1 - self[v_vel] / self[v_vel_max]);
    self[v_vel_dir] = f_lerp(self[v_vel_dir], goal, kTurnEase);
  }
  self[v_sprite_index] = self[v_sprites][v_move];
  if (self[v_image_index] >= self[v_jellyfish_boost_frame] && self[v_jellyfish_boost]) {
    self[v_vel] = self[v_vel_max];
    if (self[v_entity_has_started]) StrokeEffects(self, p_style);
    self[v_jellyfish_boost] = false;
  }
  if (self[v_vel] > p_style.hold_speed) {
    self[v_image_index] = self[v_jellyfish_boost_frame];
  } else {
    self[v_imagespeed] *= kAnimationSlowed;
  }
  if (self[v_image_index] >= self[v_image_number] - 1) self[v_jellyfish_boost_delay] = 0;
}

// A jellyfish wholly above the room comes back at the bottom, at a new x of the level's areas,
// healed and ordinary.
void Recycle(tsl::Holder& self) {
  self[v_y] = global[v_room_height] - self[v_bbox_bottom] - self[v_sprite_height] / 2;
  self[v_life] = self[v_life_max];
  self[v_jellyfish_type] = f_int64(0);
  Value x = self[v_x];
  tsl::With(o_level_setup, [&] { x = self[v_get_random_area_position](self[v_jellyfish_areas])[0]; });
  self[v_x] = x;
}

// The small forms a big swamp jellyfish releases: at its place, of its rarity, arrived at once,
// drifting away, with three quarters of its life until their own first step.
void ReleaseSmallForms(tsl::Holder& self) {
  const int32_t count = f_floor(self[v_jellyfish_spawn_number]).Int();
  for (int32_t i = 0; i < count; ++i) {
    const Value direction = f_irandom(kSpawnDirections);
    const Value spawn = f_instance_create_depth(self[v_x], self[v_y], self[v_depth], self[v_jellyfish_spawn],
                                                tsl::NewStruct({{v_jellyfish_type, self[v_jellyfish_type]}}));
    spawn[v_real_depth] = self[v_depth];
    spawn[v_vel_spawn] = f_random_range(kSpawnSpeedLow, kSpawnSpeedHigh);
    spawn[v_dir_spawn] = direction;
    spawn[v_entity_start]();
    spawn[v_life] = self[v_life_max] * kSpawnLife;
    spawn[v_jellyfish_multiply_amount] = self[v_jellyfish_multiply_amount];
    tsl::With(spawn, [&] {
      self[v_delay_white] = kSpawnFlash;
      self[v_springxscale] = kSpawnSpring;
      self[v_springyscale] = 1 / self[v_springxscale];
    });
  }
}

// The pause and the parents' Step that every biome Step starts with; false while paused.
bool StepParents(tsl::Holder& self) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return false;
  }
  self[v_image_speed] = self[v_imagespeed];
  f_event_inherited();
  return true;
}

// The glacial heading: toward straight up, or straight away from the player while scared.
void SteerGlacial(tsl::Holder& self, const Value& p_distance, bool p_scared) {
  const Value target = p_scared ? self[v_current_dir] + 180 : Value(kUp);
  if (self[v_entity_has_started]) game::jellyfish::FeelThreat(self, p_distance);
  self[v_dir] = lerp_dir(self[v_dir], target, self[v_vel_dir]);
}

// The glacial tilt: the turn of this step strengthens and speeds the body shader.
void TiltGlacial(tsl::Holder& self) {
  const Value before = self[v_imageangle];
  self[v_imageangle] = self[v_dir] - 90;
  const Value tilt = f_sqrt(f_abs(before - self[v_imageangle])) / kTiltRoot;
  self[v_dir_shader_amount_goal] += tilt * kTiltShader;
  self[v_dir_shader_time] += tilt * kTiltTime;
}

}  // namespace game::jellyfish::biomes

namespace game::jellyfish {

void Swim(tsl::Holder& self, const SwimStyle& p_style, const Value& p_period) {
  using namespace biomes;
  const Value sprite = self[v_sprite_index];
  const Value hit = self[v_delay_hit];
  self[v_delay_hit] -= 1;
  self[v_vel] = f_lerp(self[v_vel], 0, hit > 0 ? kGlideHit : kGlide);
  if (self[v_jellyfish_boost_delay] >= p_period) Stroke(self, p_style);
  if (self[v_jellyfish_boost_delay] < p_period) {
    self[v_sprite_index] = self[v_sprites][v_idle];
    self[v_jellyfish_boost_delay] += 1;
    self[v_jellyfish_boost] = true;
    if (p_style.steers) self[v_vel_dir] = 0;
  }
  if (self[v_sprite_index] != sprite) self[v_image_index] = 0;
  const Value speed = self[v_vel] * self[v_lerp_in] * self[v_vel_variance] * self[v_vel_outside_factor];
  self[v_velh] = f_dcos(self[v_dir]) * speed;
  self[v_velv] = -f_dsin(self[v_dir]) * speed;
  self[v_x] += self[v_velh];
  self[v_y] += self[v_velv];
  if (self[v_bbox_bottom] < 0 && (p_style.recycles_spawn || !self[v_is_spawn])) Recycle(self);
}

std::array<Value, 2> PlayerPlace(tsl::Holder& self) {
  if (!f_instance_exists(par_player)) return {self[v_x], self[v_y]};
  return {par_player[v_x], par_player[v_y]};
}

void FeelThreat(tsl::Holder& self, const Value& p_distance) {
  using namespace biomes;
  const bool inner = p_distance <= self[v_threat_range_in];
  const bool outer = p_distance <= self[v_threat_range_out];
  if (self[v_first_approach]) {
    if (inner) {
      self[v_jellyfish_boost_delay] += kFirstApproachRest;
      self[v_first_approach] = false;
    }
  } else if (p_distance > self[v_threat_range_out]) {
    self[v_first_approach] = true;
  }
  if (inner || (self[v_delay_threat] > 0 && outer)) self[v_delay_threat] = kFearSteps;
}

}  // namespace game::jellyfish

namespace game::jellyfish::biomes {

TSL_EVENT_IN(game::jellyfish::biomes, par_jellyfish_shallows, Step, 0) {
  if (!StepParents(self)) return;
  self[v_imagespeed] = 1;
  if (self[v_state] != "move"_s) return;
  self[v_dir] = kUp;
  game::jellyfish::Swim(self, kShallows, self[v_jellyfish_boost_timer]);
}

TSL_EVENT_IN(game::jellyfish::biomes, par_jellyfish_glacial, Create, 0) {
  f_event_inherited();
  self[v_threat_range_in] = kGlacialThreatIn;
  self[v_threat_range_out] = self[v_threat_range_in] * kThreatOutFactor;
  self[v_delay_threat] = 0;
  self[v_first_approach] = true;
  self[v_dir] = kUp;
  self[v_vel_dir] = 0;
  self[v_current_dir] = 0;
}

TSL_EVENT_IN(game::jellyfish::biomes, par_jellyfish_glacial, Step, 0) {
  if (!StepParents(self)) return;
  const auto [px, py] = game::jellyfish::PlayerPlace(self);
  const Value distance = f_point_distance(self[v_x], self[v_y], px, py);
  self[v_imagespeed] = 1;
  self[v_current_dir] = f_point_direction(self[v_x], self[v_y], px, py);
  if (self[v_state] == "move"_s) {
    const bool scared = bool(self[v_delay_threat] > 0);
    self[v_delay_threat] -= 1;
    SteerGlacial(self, distance, scared);
    const Value period =
        scared ? self[v_jellyfish_boost_timer] * kScaredPeriod : self[v_jellyfish_boost_timer];
    game::jellyfish::Swim(self, kGlacial, period);
    TiltGlacial(self);
  }
  self[v_image_angle] = self[v_dir] - 90;
}

// when_collect() of a swamp jellyfish: a small form rewards the player and is caught; a big one
// bursts into its small forms and is gone without being caught.
TSL_SCRIPT_IN(game::jellyfish::biomes, anon_40_1_40_tsl_Object_par_jellyfish_swamp_Create_0) {
  if (!(self[v_life] <= 0)) return;
  if (self[v_is_spawn]) {
    // A small form's reward is every jellyfish's: par_jellyfish's when_collect.
    tsl::Call(tsl_Script_anon_40_6802_40_tsl_Object_par_jellyfish_Create_0);
    return;
  }
  f_audio_stop_sound(snd_jellyfish_swamp_burst);
  play_sound_at(self[v_x], self[v_y], snd_jellyfish_swamp_burst, kSoundPriority, undefined, kPitchSpread);
  ReleaseSmallForms(self);
  f_instance_destroy();
  self[v_state] = "move"_s;
  create_part_system(self[v_x], self[v_y], self[v_depth] - kBurstInFront, ps_delivery_pop);
  create_part_system(self[v_x], self[v_y], self[v_depth] - kBurstInFront, ps_swamp_burst);
}

TSL_EVENT_IN(game::jellyfish::biomes, par_jellyfish_swamp, Create, 0) {
  f_event_inherited();
  if (self[v_is_spawn]) {
    self[v_do_destroy_inside_block] = false;
  } else {
    self[v_do_play_bubble_layer] = false;
  }
  self[v_dir] = kUp;
  self[v_vel_spawn] = 0;
  self[v_dir_spawn] = 0;
  self[v_when_collect] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_par_jellyfish_swamp_Create_0, self);
}

TSL_EVENT_IN(game::jellyfish::biomes, par_jellyfish_swamp, Step, 0) {
  if (!StepParents(self)) return;
  self[v_imagespeed] = 1;
  if (self[v_state] == "move"_s) {
    game::jellyfish::Swim(self, kSwamp, self[v_jellyfish_boost_timer]);
    if (self[v_entity_has_started] && self[v_is_spawn]) {
      self[v_x] += f_dcos(self[v_dir_spawn]) * self[v_vel_spawn];
      self[v_y] += -f_dsin(self[v_dir_spawn]) * self[v_vel_spawn];
      self[v_vel_spawn] = f_lerp(self[v_vel_spawn], 0, kSpawnDriftDecay);
    }
  }
  self[v_image_angle] = self[v_dir] - 90;
}

}  // namespace game::jellyfish::biomes
