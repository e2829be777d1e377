// The motion, search, charge and drawing that the robot and the starfish companions share
// (Companion.h).

#include "game/objects/entities/Companion.h"

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"

namespace game::companion::companion {

// The springs: the squash's relax, the scales' pull and ease, the angle's pull and ease; the bob.
constexpr double kSquashRelax = 0.2;
constexpr double kSpringPull = 0.5;
constexpr double kSpringEase = 0.2;
constexpr double kAnglePull = 0.8;
constexpr double kAngleEase = 0.1;
constexpr double kBobStep = 1.5;
constexpr double kBobHeight = 5;
constexpr int32_t kBobPhases = 360;
// The fly-in: the silhouette's flash, the glow, the speed's floor and ease, the turn rate.
constexpr int32_t kFlashFull = 12;
constexpr double kFlyGlow = 0.6;
constexpr double kGlowEase = 0.2;
constexpr double kArrivalSpeedLeast = 3;
constexpr double kSpeedEase = 0.2;
constexpr double kTurnLeast = 0.12;
constexpr double kTurnGoal = 0.5;
constexpr double kTurnEase = 0.06;
// Keeps the sign of a cosine from being 0 on a vertical heading, which would cancel the kick.
// FlyIn adds it to the angle, Recoil to the cosine, so at 90 degrees they get -1 and 1.
constexpr double kSideNudge = 0.001;
constexpr double kSpinPerSpeed = 3;
// The landing: the snap distances, the rest, the bump, the burst, the shake, flash and note.
constexpr double kLandNear = 4;
constexpr double kLandOn = 0.1;
constexpr int32_t kRestAfterLanding = 200;
constexpr double kLandStretch = 1.4;
constexpr double kLandKick = 40;
// Added to the depth it puts particles behind the companion, subtracted from it in front, since a
// lower depth is drawn later.
constexpr int32_t kBehind = 1;
constexpr double kLandShake = 4;
constexpr double kLandShakeDecrease = 0.7;
constexpr int32_t kLandFlash = 24;
constexpr int32_t kSoundPriority = 2;
constexpr double kLandPitch = 0.95;
constexpr double kLandPitchStep = 0.05;
constexpr double kLandPitchSpread = 0.025;
// The wander: its directions, its wait, and the ease it starts from.
constexpr int32_t kWanderDirections = 360;
constexpr int32_t kWanderWaitLeast = 60;
constexpr int32_t kWanderWaitMost = 320;
constexpr double kWanderEaseStart = 0.001;
constexpr double kWanderEaseTop = 0.1;
constexpr double kWanderEaseGrowth = 0.01;
constexpr double kLungeEase = 0.2;
constexpr double kLungeFade = 0.1;
// The search: the reach, the distance that ends it early, the cooldown and the retry.
constexpr double kReach = 200;
constexpr double kNearEnough = 20;
constexpr double kCooldown = 12;
constexpr double kRetryShare = 0.5;
// The charge's trembling directions and its draw-back ease.
constexpr int32_t kShakeDirections = 359;
constexpr double kDrawBackEase = 0.2;
// A shot's flash, stretch, kick and shake; its bursts turned across the shot.
constexpr double kShotFlash = 24;
constexpr double kShotStretch = 1.2;
constexpr double kShotKick = -40;
constexpr double kShotShake = 1;
constexpr double kShotShakeDecrease = 0.6;
constexpr double kAcross = 90;
// The trail: its spacing at speed 1, the spread of its puffs, the turn behind the flight.
constexpr double kTrailSpacing = 8;
constexpr double kTrailSpread = 4;
constexpr double kBehindFlight = 180 - 90;

}  // namespace game::companion::companion

namespace game::companion {

// Sets the shared fields to rest, so it has to run before the other functions here. attack_speed
// must already be set and not zero, because it divides below; state, goal_x and goal_y are left to
// the caller.
void CreateBody(tsl::Holder& self, double p_timer_attack) {
  using namespace companion;
  self[v_shake_x] = 0;
  self[v_shake_y] = 0;
  self[v_delay_shoot] = 0;
  self[v_shoot_len] = 0;
  self[v_shoot_len_goal] = 0;
  self[v_shoot_dir] = 0;
  self[v_timer_attack] = p_timer_attack;
  // Starts at a random point at or below zero, so companions made together do not count in step:
  // with a timer of 60 and a speed of 2 it lies between -30 and 0.
  self[v_delay_attack] = -f_irandom_range(0, self[v_timer_attack]) / self[v_attack_speed];
  self[v_vel] = 0;
  self[v_dir] = 0;
  self[v_dir_vel] = 0;
  self[v_delay_offset] = 0;
  self[v_xoffset] = 0;
  self[v_yoffset] = 0;
  self[v__xoffset] = 0;
  self[v__yoffset] = 0;
  self[v_offset_vel] = 0;
  self[v_xoffset_goal] = 0;
  self[v_yoffset_goal] = 0;
  // -1 means no flight distance recorded yet; FlyIn replaces it on its first call.
  self[v_dis] = -1;
  self[v_floating_time] = f_irandom(kBobPhases);
  self[v_floating_yoffset] = 0;
  self[v_delay_move_trail] = 0;
  self[v_xscl] = 1;
  self[v_yscl] = 1;
  self[v_imagexscale] = 1;
  self[v_imageyscale] = 1;
  self[v_spring_xscl] = 1;
  self[v_spring_yscl] = 1;
  self[v_spring_xscl_spd] = 0;
  self[v_spring_yscl_spd] = 0;
  self[v_delay_white] = 0;
  self[v_imageangle] = 0;
  self[v_angle] = 0;
  self[v_spring_angle] = 0;
  self[v_spring_angle_spd] = 0;
  self[v_lerp_light] = 0;
  self[v_light_sprite] = s_light;
}

// Each spring keeps a speed that is eased towards a pull proportional to the distance from rest,
// so it overshoots and settles instead of stopping dead. A scale of 1.4 at speed 0 gets speed
// -0.04 and becomes 1.36; an angle of 40 gets -3.2 and becomes 36.8.
void StepSprings(tsl::Holder& self) {
  using namespace companion;
  self[v_imagexscale] = f_lerp(self[v_imagexscale], 1, kSquashRelax);
  self[v_imageyscale] = f_lerp(self[v_imageyscale], 1, kSquashRelax);
  self[v_spring_xscl_spd] =
      f_lerp(self[v_spring_xscl_spd], (1 - self[v_spring_xscl]) * kSpringPull, kSpringEase);
  self[v_spring_yscl_spd] =
      f_lerp(self[v_spring_yscl_spd], (1 - self[v_spring_yscl]) * kSpringPull, kSpringEase);
  self[v_spring_xscl] += self[v_spring_xscl_spd];
  self[v_spring_yscl] += self[v_spring_yscl_spd];
  if (self[v_delay_white] > 0) self[v_delay_white] -= 1;
  self[v_spring_angle_spd] = f_lerp(self[v_spring_angle_spd], -self[v_spring_angle] * kAnglePull, kAngleEase);
  self[v_spring_angle] += self[v_spring_angle_spd];
  self[v_floating_time] += kBobStep;
  self[v_floating_yoffset] = f_dcos(self[v_floating_time]) * kBobHeight;
}

// Tests the value from before the decrement, so a counter of n returns true for n calls. At 1 it
// returns true and stores 0; the next call returns false and stores -1. It keeps falling below
// zero until the caller sets it again.
bool CountDown(tsl::Holder& self, const tsl::Variable& p_counter) {
  const Value before = self[p_counter];
  self[p_counter] = before - 1;
  return bool(before > 0);
}

// One step of the flight to the goal, or the landing when close enough or when p_immediately is
// set. The landing changes the state to idle and starts the bump that StepSprings then lets ring
// out.
void FlyIn(tsl::Holder& self, const Style& p_style, bool p_immediately) {
  using namespace companion;
  self[v_delay_white] = kFlashFull;
  self[v_lerp_light] = f_lerp(self[v_lerp_light], kFlyGlow, kGlowEase);
  const Value heading = f_point_direction(self[v_x], self[v_y], self[v_goal_x], self[v_goal_y]);
  const Value d = f_point_distance(self[v_x], self[v_y], self[v_goal_x], self[v_goal_y]);
  if (self[v_dis] == -1) self[v_dis] = d;
  self[v_vel] = f_lerp(
      self[v_vel], f_clamp(d / p_style.arrival_speed_divisor, kArrivalSpeedLeast, p_style.arrival_speed_top),
      kSpeedEase);
  // The turn share starts at 0.12 and eases towards 0.5, the first step giving 0.1428. The path
  // begins as a wide curve and tightens, so the companion does not circle its goal.
  self[v_dir_vel] = f_max(kTurnLeast, self[v_dir_vel]);
  self[v_dir_vel] = f_lerp(self[v_dir_vel], kTurnGoal, kTurnEase);
  self[v_dir] = lerp_dir(self[v_dir], heading, self[v_dir_vel]);
  const Value side = f_sign(f_dcos(self[v_dir] + kSideNudge));
  // Within 4 of the goal it lands, provided it is now nearer than at the start of the flight. One
  // that starts 3 away still flies, as 3 is not less than 3, and lands once it has come closer;
  // within 0.1 it lands regardless.
  if (!p_immediately && (d > kLandNear || (d > kLandOn && self[v_dis] <= d))) {
    self[v_x] += f_dcos(self[v_dir]) * self[v_vel];
    self[v_y] -= f_dsin(self[v_dir]) * self[v_vel];
    if (p_style.spins_in_flight) self[v_imageangle] += -self[v_vel] * side * kSpinPerSpeed;
    return;
  }
  self[v_state] = "idle"_s;
  self[v_delay_start] = kRestAfterLanding;
  self[v_x] = self[v_goal_x];
  self[v_y] = self[v_goal_y];
  self[v_vel] = 0;
  self[v_spring_xscl] = kLandStretch;
  // The inverse keeps the area unchanged: 1.4 wide goes with about 0.71 high.
  self[v_spring_yscl] = 1 / self[v_spring_xscl];
  self[v_spring_angle] = kLandKick * side;
  self[v_imageangle] = 0;
  create_part_system(self[v_x], self[v_y], self[v_depth] + kBehind, ps_demo_bubbles);
  screen_shake(kLandShake, kLandShakeDecrease, undefined);
  self[v_delay_white] = kLandFlash;
  // During a transition the landing is silent, but the burst, shake and flash above have already
  // happened.
  if (global[v_transitioning]) return;
  if (p_style.restarts_landing_sound) f_audio_stop_sound(p_style.landing_sound);
  play_sound_at(self[v_x], self[v_y], p_style.landing_sound, kSoundPriority,
                kLandPitch + kLandPitchStep * self[v_index], kLandPitchSpread);
}

// Picks a new point to drift to whenever the wait has run out; the wait is 0 at creation, so the
// first call picks at once.
void PickWander(tsl::Holder& self, const Style& p_style) {
  using namespace companion;
  if (CountDown(self, v_delay_offset)) return;
  const Value length = f_irandom(p_style.wander_length);
  const Value angle = f_irandom(kWanderDirections);
  self[v_xoffset_goal] = f_dcos(angle) * length;
  // Negated because y grows downwards while angles turn counterclockwise; the other offsets built
  // from an angle do the same.
  self[v_yoffset_goal] = -f_dsin(angle) * length;
  // Restarting the ease near zero lets the drift change direction without a jerk;
  // EaseLungeAndWander raises it again towards 0.1.
  self[v_offset_vel] = kWanderEaseStart;
  self[v_delay_offset] = f_irandom_range(kWanderWaitLeast, kWanderWaitMost);
}

// The lunge chases a goal that itself fades to 0, so it shoots out and returns unaided. With a
// goal of 10 the length goes 0, 2, 3.4 while the goal goes 10, 9, 8.1.
void EaseLungeAndWander(tsl::Holder& self) {
  using namespace companion;
  self[v_shoot_len] = f_lerp(self[v_shoot_len], self[v_shoot_len_goal], kLungeEase);
  self[v_shoot_len_goal] = f_lerp(self[v_shoot_len_goal], 0, kLungeFade);
  self[v_xoffset] = f_lerp(self[v_xoffset], self[v_xoffset_goal], self[v_offset_vel]);
  self[v_yoffset] = f_lerp(self[v_yoffset], self[v_yoffset_goal], self[v_offset_vel]);
  self[v_offset_vel] = f_lerp(self[v_offset_vel], kWanderEaseTop, kWanderEaseGrowth);
}

// Finds a target of the given type and turns the companion to attack it. Distances are measured
// from the drawn position, using the offsets of the last Compose, and are read before the visit
// because self changes inside it.
void Search(tsl::Holder& self, int32_t p_type, bool p_skip_friendly, const Value& p_attack_sprite) {
  using namespace companion;
  const Value cx = self[v_x] + self[v__xoffset];
  const Value cy = self[v_y] + self[v__yoffset];
  Value best = noone;
  Value best_distance = -1;
  // Inside the visit self is the entity.
  tsl::With(par_ocean_entity, [&] {
    if (self[v_type] != p_type || (p_skip_friendly && self[v_is_friendly_item])) return true;
    const Value state = self[v_state];
    if (state == "collect"_s || state == "collected"_s || self[v_invulnerable]) return true;
    const Value distance = f_point_distance(self[v_x], self[v_y], cx, cy);
    if (best_distance == -1 || distance < best_distance) {
      best_distance = distance;
      best = self[v_id];
      // Returning false ends the visit. The first entity within 20 is therefore taken even if a
      // later one would be nearer.
      if (best_distance <= kNearEnough) return false;
    }
    return true;
  });
  // The noone test is needed as well, since the initial distance of -1 would pass the reach test.
  // A target exactly 200 away still counts.
  if (best == noone || !(best_distance <= kReach)) {
    self[v_delay_attack] *= kRetryShare;
    return;
  }
  self[v_sprite_index] = p_attack_sprite;
  self[v_image_index] = 0;
  self[v_state] = "attack"_s;
  // The direction is fixed here, at the moment the target is found; Charge, MuzzleFlash and Recoil
  // work from this angle.
  self[v_shoot_dir] = f_point_direction(cx, cy, best[v_x], best[v_y]);
  self[v_delay_attack] = -kCooldown / self[v_attack_speed];
}

// Squaring keeps both effects small at low levels. At level 0.5 and recoil 20 the draw-back aims
// for -5, reaching -1 on the first step from 0; the negative length moves the body away from the
// shot.
void Charge(tsl::Holder& self, const Value& p_level, const Value& p_recoil) {
  using namespace companion;
  const Value trembling = f_power(f_random(p_level), 2);
  const Value direction = f_irandom(kShakeDirections);
  self[v_shake_x] = f_dcos(direction) * trembling;
  self[v_shake_y] = -f_dsin(direction) * trembling;
  self[v_shoot_len] = f_lerp(self[v_shoot_len], -p_recoil * f_power(p_level, 2), kDrawBackEase);
}

void MuzzleFlash(tsl::Holder& self, const Value& p_x, const Value& p_y) {
  using namespace companion;
  const Value burst = create_part_system(p_x, p_y, self[v_depth] - kBehind, ps_chain_burst);
  // The quarter turn means that a shot straight up, at 90 degrees, leaves the burst at angle 0.
  f_part_system_angle(burst, self[v_shoot_dir] - kAcross);
  f_part_system_color(burst, self[v_light_color], 1);
  const Value bubbles = create_part_system(p_x, p_y, self[v_depth] - kBehind, ps_bubble_burst);
  f_part_system_angle(bubbles, self[v_shoot_dir] - kAcross);
}

// Ends the charge and starts the lunge. p_k must not be zero; a larger one shortens the flash, 2
// giving 12 steps.
void Recoil(tsl::Holder& self, const Value& p_k, const Value& p_lunge, const Value& p_attack_sprite) {
  using namespace companion;
  self[v_delay_white] = kShotFlash / p_k;
  self[v_spring_xscl] *= kShotStretch;
  // Uses the width just stretched, so the order matters: from rest the scales become 1.2 and about
  // 0.83.
  self[v_spring_yscl] *= 1 / self[v_spring_xscl];
  self[v_shake_x] = 0;
  self[v_shake_y] = 0;
  self[v_spring_angle] += f_sign(f_dcos(self[v_shoot_dir]) + kSideNudge) * kShotKick;
  screen_shake(kShotShake, kShotShakeDecrease, undefined);
  self[v_shoot_len_goal] = p_lunge;
  self[v_shoot_len] = 0;
  self[v_sprite_index] = p_attack_sprite;
  self[v_image_index] = 0;
  self[v_state] = "idle"_s;
  self[v_delay_shoot] = 0;
}

// Leaves a puff at intervals that shrink with speed, keeping them roughly evenly spaced along the
// path. At speed 3 the limit is about 2.67, so three calls count and the fourth emits. Speeds
// under 1 return first, which also avoids dividing by zero at rest.
void Trail(tsl::Holder& self, bool p_side_first) {
  using namespace companion;
  if (!(self[v_vel] >= 1)) return;
  self[v_timer_move_trail] = kTrailSpacing / self[v_vel];
  if (self[v_delay_move_trail] < self[v_timer_move_trail]) {
    self[v_delay_move_trail] += 1;
    return;
  }
  Value dx;
  // Both branches give an offset between -4 and 4; they differ in the order of the two random
  // draws, and so in what a given random sequence produces.
  if (p_side_first) {
    const Value side = f_choose(-1, 1);
    dx = side * f_random(kTrailSpread);
  } else {
    const Value spread = f_random(kTrailSpread);
    dx = spread * f_choose(-1, 1);
  }
  const Value puff = create_part_system(self[v_x] + dx, self[v_y] - f_random(kTrailSpread),
                                        self[v_depth] + kBehind, ps_swim_bubbles);
  f_part_system_angle(puff, self[v_dir] + kBehindFlight);
  self[v_delay_move_trail] = 0;
}

// Combines the separate motions into the values DrawBody uses, so it belongs after the steps that
// change them and before drawing. p_side multiplies the width, so -1 mirrors the sprite.
void Compose(tsl::Holder& self, const Value& p_side) {
  self[v_xscl] = self[v_imagexscale] * self[v_spring_xscl] * p_side;
  self[v_yscl] = self[v_imageyscale] * self[v_spring_yscl];
  self[v_angle] = self[v_imageangle] + self[v_spring_angle];
  self[v__xoffset] = self[v_xoffset] + self[v_shake_x] + self[v_shoot_len] * f_dcos(self[v_shoot_dir]);
  self[v__yoffset] = self[v_yoffset] + self[v_floating_yoffset] + self[v_shake_y] -
                     self[v_shoot_len] * f_dsin(self[v_shoot_dir]);
}

void DrawFlash(tsl::Holder& self) {
  using namespace companion;
  if (!(self[v_delay_white] > 0)) return;
  // A landing flash of 24 gives 2 before the effects setting is applied, so at a setting of 1 it
  // stays at full strength for its first half and fades over the last 12 steps.
  const Value strength = self[v_delay_white] / kFlashFull * global[v_flashing_effects_amount];
  f_gpu_set_fog(true, kWhite, 0, 1);
  self[v_self_draw](self[v_image_alpha] * strength);
  // Fog is global drawing state; left on, it would turn whatever is drawn next white too.
  f_gpu_set_fog(false, kWhite, 0, 1);
}

// The offsets shift the picture alone; x and y remain the position that flight and landing work
// with. An undefined alpha falls back to the instance's own.
void DrawBody(tsl::Holder& self, Value p_alpha) {
  if (p_alpha.IsUndefined()) p_alpha = self[v_image_alpha];
  f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], self[v_x] + self[v__xoffset],
                    self[v_y] + self[v__yoffset], self[v_xscl], self[v_yscl], self[v_angle],
                    self[v_image_blend], p_alpha);
}

}  // namespace game::companion
