#pragma once
// The hub's part of o_level_setup's Step (o_level_setup_hub.cpp): the island dressed once by the
// prestige level, and the four stations' work every frame, with the catch-up of the frames spent
// away in one frame.
//
// Invariant: both run with the manager as self, only in the hub room (global.game_mode 0), in its
// unpaused Step after the save requests; the dressing runs once a visit (it clears
// set_island_prestige).
//
// Threads: main thread only, like all game code.

#include "game/tsl/Tsl.h"

namespace game::level {

// Removes and changes the hub's plants, trees, houses and trash by global.prestige_level, shows
// the ground layers it asks for, records the trash removed, and creates the island's inhabitants.
void DressHub(tsl::Holder& p_self);
// One frame of the stations' work; after a dive, every frame spent away, jumping from one station
// event to the next.
void WorkStations();

}  // namespace game::level
