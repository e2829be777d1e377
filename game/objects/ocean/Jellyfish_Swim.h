#pragma once
// What the four biome jellyfish parents share (par_jellyfish_biomes.cpp): the stroke cycle of
// the state "move" (rest, a stroke that sets the speed to the maximum at the move animation's
// stroke frame, a glide that slows it), the motion along `dir`, the recycling of a jellyfish that
// left the room through the top, and the fear of the player that the glacial and magma jellyfish
// feel. A biome is a row of the few values in which the four differ.
//
// Invariant: every function runs with the jellyfish as self inside its unpaused Step, after
// par_jellyfish's Step; the stroke fires at most once per rest-and-stroke cycle.
//
// Threads: main thread only, like all game code.

#include <array>

#include "game/tsl/Tsl.h"

namespace game::jellyfish {

struct SwimStyle {
  double hold_speed;    // above it the move animation holds on its stroke frame
  bool turn_bubbles;    // the stroke's bubbles point along the heading
  bool steers;          // the turn rate vel_dir follows the stroke (glacial)
  bool recycles_spawn;  // a released small form is recycled too (all but the swamp)
};

// One step of swimming in "move": glide, stroke or rest with the period p_period, the animation
// restarted when its sprite changed, the motion along dir, and the recycling at the top.
void Swim(tsl::Holder& p_self, const SwimStyle& p_style, const tsl::Value& p_period);

// The player's approach: inside threat_range_in (or still scared and inside threat_range_out) the
// fear timer delay_threat is refreshed to 60; a first approach shortens the rest by 20 steps once,
// until the player has left threat_range_out again.
void FeelThreat(tsl::Holder& p_self, const tsl::Value& p_distance);

// The player's position, or the jellyfish's own when there is no player (outside a dive).
std::array<tsl::Value, 2> PlayerPlace(tsl::Holder& p_self);

}  // namespace game::jellyfish
