#pragma once
// What the two companions share (o_robot_friend.cpp, o_starfish_friend.cpp): the squash springs
// and the hover bob of every step, the fly-in to a goal as a white silhouette and the landing
// bump, the small wander around the hover point, the search for the nearest target among the
// ocean entities, the charge's draw-back and the recoil of a shot, the fly-in's bubble trail, the
// drawn transform, and the white flash drawn over the body. A companion is a row of the few
// values in which the two differ.
//
// Invariant: every function runs with the companion as self inside its unpaused Step (or its
// Draw, for the flash); a companion has no parent and is destroyed only from outside.
//
// Threads: main thread only, like all game code.

#include "game/tsl/Tsl.h"

namespace game::companion {

struct Style {
  double arrival_speed_divisor;  // the fly-in's speed goal is the distance over this
  double arrival_speed_top;      // and at most this
  bool spins_in_flight;          // the body turns as it flies in
  bool restarts_landing_sound;   // the landing sound stops the last one first
  int32_t landing_sound;
  double wander_length;  // the longest wander offset
};

// The Create values both share, in their order after each one's own first values: the charge,
// the attack counter (a random start within one period, staggering the companions), the fly-in,
// the wander, the bob, the trail, the drawn transform, the springs, the flash and the glow.
void CreateBody(tsl::Holder& p_self, double p_timer_attack);

// The step's springs: the squash relaxes, the spring scales and angle swing back, the white
// flash counts down, and the body bobs.
void StepSprings(tsl::Holder& p_self);

// A counter read then lowered by 1 (it goes on below 0): whether the value read was above 0.
[[nodiscard]] bool CountDown(tsl::Holder& p_self, const tsl::Variable& p_counter);

// The fly-in after the wait: white, glowing, turning toward the goal along the shorter way with
// a speed eased toward the distance's share; it lands (snaps onto the goal, bumps, bursts,
// shakes, flashes and sounds, then rests 200 steps in "idle") within 4 pixels of the goal, or at
// once when p_immediately.
void FlyIn(tsl::Holder& p_self, const Style& p_style, bool p_immediately);

// A new wander goal, when the wander counter has run out: up to the style's length in a random
// direction, eased toward from slowly, for 60 to 320 steps.
void PickWander(tsl::Holder& p_self, const Style& p_style);

// The lunge after a shot and the wander offset, eased each idle step.
void EaseLungeAndWander(tsl::Holder& p_self);

// The target search from the drawn body: the nearest ocean entity of kind p_type (friendly ones
// left out when p_skip_friendly) that is neither being collected nor invulnerable, the first of
// equals kept and the search stopped at one within 20 pixels. Within 200 pixels the charge
// starts (the attack sprite from its first frame, the shot's direction fixed, the cooldown
// before the next search); otherwise the next search comes after half the wait.
void Search(tsl::Holder& p_self, int32_t p_type, bool p_skip_friendly, const tsl::Value& p_attack_sprite);

// One charge step: the body trembles more and draws back along the shot by up to p_recoil as the
// charge p_level (0 to 1) grows.
void Charge(tsl::Holder& p_self, const tsl::Value& p_level, const tsl::Value& p_recoil);

// The muzzle flash of a shot at (p_x, p_y): a burst in the companion's colour and a bubble burst,
// both turned across the shot.
void MuzzleFlash(tsl::Holder& p_self, const tsl::Value& p_x, const tsl::Value& p_y);

// The recoil after a shot (speed factor p_k): a flash, a stretch, a kick of the angle away from
// the shot, a small shake, the lunge p_lunge along the shot; back to "idle" with the attack
// sprite from its first frame.
void Recoil(tsl::Holder& p_self, const tsl::Value& p_k, const tsl::Value& p_lunge,
            const tsl::Value& p_attack_sprite);

// The fly-in's bubble trail, a puff every 8 / vel steps while the companion moves at 1 or more;
// p_side_first draws the puff's side before its distance.
void Trail(tsl::Holder& p_self, bool p_side_first);

// The drawn transform: scales (x flipped by p_side), angle, and the offsets of the wander, bob,
// trembling and lunge.
void Compose(tsl::Holder& p_self, const tsl::Value& p_side);

// The white flash over the body, by delay_white out of 12 and the flashing setting.
void DrawFlash(tsl::Holder& p_self);

// self_draw(alpha = image_alpha) of both: the body at its drawn place and transform.
void DrawBody(tsl::Holder& p_self, tsl::Value p_alpha);

}  // namespace game::companion
