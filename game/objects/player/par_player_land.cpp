// The player on land: walking with an eased speed (a little faster in the air), falling under
// gravity, jumping with a press buffer, coyote time and air jumps, crouching, and the landing
// with its squash and dust. Both axes move through move_with_collision in whole pixels; the
// fractions are carried to the next step so that slow speeds still move the player.

#include "game/Game_Names.h"
#include "game/objects/player/Player_Step.h"

namespace game::player::land {

// A tired player walks at this share of its walking speed; the top speed eases at kSpeedEase.
constexpr double kTiredShare = 0.4;
constexpr double kSpeedEase = 0.2;
// The air bonus: its most, and how fast it builds in the air and fades on the ground.
constexpr double kAirBonus = 0.4;
constexpr double kAirBonusGain = 0.2;
constexpr double kAirBonusLoss = 0.1;
// The gamepad's dead zone on the stick's horizontal part.
constexpr double kDeadZone = 0.1;
// The walking animation between a light and a full push.
constexpr double kWalkAnimSlow = 0.6;
// The landing: how soon the next footstep comes, the squash, and the dust.
constexpr double kLandStepSoon = 1.05;
constexpr double kLandSquash = 1.2;
constexpr int32_t kDustDepth = 5;
constexpr double kDustSlowing = 0.2;
constexpr double kDustSpread = 80;
constexpr double kDustJitter = 10;
constexpr double kDustLean = 50;
// The landing sound's priority and pitch spread.
constexpr int32_t kSoundPriority = 2;
constexpr double kPitchSpread = 0.1;
constexpr double kDustNarrowing = 0.6666666666666666;

// The whole part of a speed with the carried fraction, the new fraction kept in p_frac.
Value WholeStep(tsl::Holder& self, const Value& p_speed, const tsl::Variable& p_frac) {
  const Value w = p_speed + self[p_frac];
  self[p_frac] = f_frac(w);
  return w - self[p_frac];
}

// The horizontal target speed from the keys, or from the stick's side and push.
Value TargetSpeed(tsl::Holder& self) {
  const Value input = self[v_input];
  if (self[v_is_on_keyboard]) return (input[v_right] - input[v_left]) * self[v_vel];
  const Value c = f_dcos(input[v_dir_move]);
  const int32_t k = f_abs(c) - kDeadZone > 0 ? 1 : 0;
  return f_sign(c) * k * input[v_move_force] * self[v_vel];
}

// The landing: the next footstep soon, the vertical speed stopped, a squash, and dust fanning up,
// narrower and leaning away from the run the faster the player runs.
TSL_SCRIPT_IN(game::player::land, anon_40_1_40_tsl_Object_par_player_Step_0) {
  self[v_delay_step_sound] = self[v_timer_step_sound] / kLandStepSoon;
  self[v_delay_step_vfx] = self[v_timer_step_vfx] / kLandStepSoon;
  self[v_yspeed] = 0;
  self[v_yspeed_frac] = 0;
  self[v_is_on_floor] = true;
  self[v_spring_squish](kLandSquash, 1 / kLandSquash);
  play_sound_at(self[v_x], self[v_y], snd_player_land, kSoundPriority, 1, kPitchSpread);
  const Value n = f_irandom_range(6, 7);
  const Value r = self[v_velh] / self[v_walk_speed];
  const Value f = 1 - f_abs(r) * kDustNarrowing;
  for (int32_t i = 0; n > i; ++i) {
    const Value dust = f_instance_create_depth(self[v_x], self[v_y], self[v_depth] + kDustDepth, o_vfx);
    dust[v_image_index] = f_choose(0, 1, 1, 2);
    dust[v_sprite_index] = s_player_land_dust;
    dust[v_imagespeed] = f_random_range(0.6, 1);
    dust[v_speed] = f_random_range(2, 3.5);
    dust[v_desacelec] = kDustSlowing;
    const Value side = f_choose(-1, 1);
    dust[v_direction] = 90 + kDustSpread * f * map_value(0, n - 1, -1, 1, i) +
                        side * f_random(kDustJitter) * f + kDustLean * r;
  }
  self[v_state] = "idle"_s;
}

}  // namespace game::player::land

namespace game::player {

Value MoveOnLand(tsl::Holder& self, const Gates& p_gates) {
  using namespace land;
  const Value input = self[v_input];
  const Value m = input[v_move_force];
  self[v_vel] = self[v_is_tired] ? self[v_walk_speed] * kTiredShare
                                 : f_lerp(self[v_vel], self[v_walk_speed], kSpeedEase);
  self[v_vel_bonus] = self[v_is_on_floor] ? f_lerp(self[v_vel_bonus], 0, kAirBonusLoss)
                                          : f_lerp(self[v_vel_bonus], kAirBonus, kAirBonusGain);
  const Value t = TargetSpeed(self);
  const Value ease = self[v_is_on_floor] ? Value(kSpeedEase) : kSpeedEase * self[v_air_friction];
  self[v_velh] = f_lerp(self[v_velh], t, ease) * (self[v_is_moving] ? 1 : 0);
  if (self[v_state] == "move"_s) self[v_imagespeed] = f_lerp(kWalkAnimSlow, 1, m);
  if (f_sign(t) != 0 && p_gates.may_move) self[v_sidex] = f_sign(t);
  self[v_xspeed] = self[v_velh] * (1 + self[v_vel_bonus]);
  const Value w = WholeStep(self, self[v_xspeed], v_xspeed_frac);
  if (self[v_velh] != 0) move_with_collision(w, 0, self[v_collisions]);
  self[v_is_on_floor] = f_place_meeting(self[v_x], self[v_y] + 1, self[v_collisions]);
  const Value land = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_par_player_Step_0, self);
  if (self[v_is_affected_by_gravity]) {
    if (self[v_yspeed] != 0 || !self[v_is_on_floor]) {
      self[v_state] = "jump"_s;
      const Value v = WholeStep(self, self[v_yspeed], v_yspeed_frac);
      if (move_with_collision(0, v, self[v_collisions])) {
        land();
      } else {
        self[v_yspeed] = f_min(self[v_yspeed] + self[v_ygravity], self[v_yspeed_max]);
        if (self[v_can_jump_be_cut_short] && !input[v_jump] && self[v_yspeed] < 0) {
          self[v_yspeed] = self[v_yspeed] / 2;
          self[v_can_jump_be_cut_short] = false;
        }
        self[v_is_on_floor] = false;
      }
    } else if (self[v_state] == "jump"_s) {
      land();
    }
  }
  const Value state = self[v_state];
  if (self[v_is_on_floor] && p_gates.may_crouch && !self[v_is_moving] && input[v_crouch] &&
      (state == "idle"_s || state == "move"_s))
    self[v_state] = "crouch"_s;
  if (self[v_jump_buffer] > 0) self[v_jump_buffer] -= 1;
  if (self[v_jump_coyote] > 0) {
    self[v_jump_coyote] -= 1;
    if (self[v_jump_coyote] == 0 && self[v_current_jumps_available] > 0) self[v_current_jumps_available] -= 1;
  }
  if (self[v_is_on_floor]) {
    self[v_jump_coyote] = self[v_jump_coyote_timer];
    self[v_current_jumps_available] = self[v_jumps_available];
  }
  if (input[v_jump_pressed] && p_gates.may_jump) self[v_jump_buffer] = self[v_jump_buffer_timer];
  if (self[v_current_jumps_available] > 0 && self[v_jump_buffer] > 0) {
    self[v_jump_action]();
    self[v_current_jumps_available] -= 1;
    self[v_jump_buffer] = 0;
    self[v_jump_coyote] = 0;
  }
  return t;
}

}  // namespace game::player
