#pragma once
// The tools' area explosions, children of the projectile parent that never move: the bubble
// explosion and the plasma explosion (one behaviour, two sets of constants: `Kind`), and the
// delayed bubble explosion, which shares their hit-stop, particle ring, hit search and drawing.
//
// An explosion is dark for its first steps, then bursts (`when_start`: its tint, additive blending,
// a screen shake, the aberration kick, its ring of particle systems); while active it hits at most
// one entity of its `resource_type` per step and each entity at most once; when its time is up it
// hides its sprite, fades its light and destroys itself. The bodies live in o_bubble_explosion.cpp.
//
// Threads: main thread only, like all game code.

#include "game/tsl/Tsl.h"

namespace game::explosion {

// What sets the bubble and the plasma explosion apart.
struct Kind {
  int32_t type;                      // the projectile kind handed to the damage callbacks
  int32_t resource_type;             // the entity kind it hits
  int32_t damage;                    // one hit, before the creator's bonus
  int32_t measured_sprite;           // drawn explosion_range wide
  int32_t overlay_measure;           // the sprite whose width sizes the overlay
  int32_t overlay_margin;            // pixels the overlay reaches beyond the range
  int32_t overlay_sprite;            // drawn as shadow and highlight
  int32_t burst_sound;               // the sound of its burst
  const tsl::Variable* sound_delay;  // the global cooldown of its burst sound
  int32_t ring_radius_offset;        // the ring's radius beyond half the range
  bool ring_in_quarters;             // the ring's systems at whole quarter turns, unjittered
  int32_t ring_system;               // the ring's particle system
};

inline constexpr int32_t kDarkSteps = 4;

// The hit-stop of a new explosion: one frame after a step, when none is pending and the
// explosion is in view.
void RequestHitStop(tsl::Holder& p_self);

// The area explosion's own variables, after the parent's Create and the hit-stop; p_nothing and
// p_when_start are the methods bound to it for `when_destroied_vfx` and `when_start`.
void SetUp(tsl::Holder& p_self, const Kind& p_kind, const tsl::Value& p_nothing,
           const tsl::Value& p_when_start);

// The ring of particle systems thrown at the burst, tinted with `image_blend`.
void Ring(tsl::Holder& p_self, int32_t p_radius_offset, bool p_in_quarters, int32_t p_system);

// The burst's shared part: additive blending and the tint, the shake and the aberration kick.
void Kindle(tsl::Holder& p_self);

// The burst of an area explosion (its `when_start`).
void Burst(tsl::Holder& p_self, const Kind& p_kind);

// A dark step: the sprite held black on its first frame, the burst (`when_start`) at the end of
// the last one. Returns whether this step was dark (and so is over).
bool StayDark(tsl::Holder& p_self);

// The area explosion's Step.
void Step(tsl::Holder& p_self);

// The hit search: the first entity of the explosion's kind it overlaps and has not hit is hit
// (with the direction from the explosion to it), and the visit stops. With p_raise_pitch the
// entity's `extra_pitch` rises above the explosion's, so a chain of explosions rises in pitch.
void HitOne(tsl::Holder& p_self, bool p_raise_pitch);

// How the body is drawn: the size factor on top of the scales, the drawing angle, and whether the
// reduced-flashing setting hides the main sprite and tints a dark highlight with `base_color`.
struct BodyLook {
  tsl::Value scale;
  tsl::Value angle;
  bool honours_reduced_flashing;
};

// The Draw: the light, then (while `can_draw`) shadow, main sprite and highlight in the
// explosion's spring-squashed frame, then its draw hook.
void Draw(tsl::Holder& p_self, int32_t p_overlay_sprite, const BodyLook& p_look);

}  // namespace game::explosion
