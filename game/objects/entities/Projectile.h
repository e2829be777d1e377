#pragma once
// The pieces every projectile's Step is built from, shared by the projectile parent's default
// Step (par_projectile.cpp) and the Steps of its children (the bubble, the explosions, the plasma
// bolt): which entity a shot may damage, the hit particles, the straight flight, the fade-out and
// the end of a flying shot.
//
// Invariant: each entity is damaged at most once per projectile (its id is kept in the
// projectile's `damaged_entities`); a projectile hits only while it is not `destroy`, and once
// `destroy` it only fades (`lerp_out` to 1) and then destroys itself.
//
// Threads: main thread only, like all game code.

#include "game/tsl/Tsl.h"

namespace game::projectile {

// Whether the entity (p_entity, usually the visited self) may be hit by a shot that hits entities
// of kind p_resource_type and has already hit the ids in p_damaged: not invulnerable, of that
// kind, not being collected, and not yet in the list; the cheap tests come first.
[[nodiscard]] bool CanDamage(tsl::Holder& p_entity, const tsl::Value& p_resource_type,
                             const tsl::Value& p_damaged);

// The hit particles on a struck entity: the impact system a little toward the hit's direction
// from the entity's place, just in front of it, turned across the direction.
void HitParticles(tsl::Holder& p_entity, const tsl::Value& p_dir);

// The start of a flying shot's step: false while the game is paused (its animation stopped);
// otherwise its animation speed, an ending shot's sprite hidden, and its `step` hook.
[[nodiscard]] bool BeginStep(tsl::Holder& p_self);

// The light a shot carries into the scene's light pass: the glow sprite in p_colour at p_alpha
// and p_scale, scaled with the shot, unturned and centred on it.
void SetLight(tsl::Holder& p_self, const tsl::Value& p_colour, const tsl::Value& p_alpha,
              const tsl::Value& p_scale);

// Whether the shot's box lies wholly outside the room.
[[nodiscard]] bool IsOutsideRoom(tsl::Holder& p_self);

// The flight of one step along `dir` at `vel`: unless the shot ignores collisions and already
// sits in a wall (then it stays and the result is true), it moves; `base_x`, `base_y` move either
// way, the speed eases down by `deacceleration` and the knockback follows the direction.
bool Fly(tsl::Holder& p_self);

// The moving part of a shot's step: its `position_step` hook, the test for being wholly outside
// the room, the flight (unless it is ending), then its `position_end_step` and `end_step` hooks;
// returns whether it counts as out (outside, or blocked by a wall).
bool MoveStep(tsl::Holder& p_self);

// The fade of an ended shot: `lerp_out` eases toward a little past 1; at 1 the shot is destroyed.
void FadeOut(tsl::Holder& p_self);

// The end of a flying shot's step: a fractional penetration becomes one more hit by chance, then
// the shot ends when its penetration is spent, or its age (counted down only while it has
// penetration) has run out, or p_end_now; ending sets `destroy` and runs `when_destroied` and
// `when_destroied_vfx` once.
void EndIfSpent(tsl::Holder& p_self, bool p_end_now);

}  // namespace game::projectile
