#pragma once
// The whole counts and periods the player takes from products of fractional stats: the
// jellyfish and the resource a death loses, and the oxygen drain and regeneration periods.
//
// Invariant: a product within the runtime's tolerance (0.00001) of a whole number counts as that
// number before it is rounded up. A share or factor that binary cannot hold exactly (1 - 0.7 is
// 0.30000000000000004, 50 x 1.1 is 55.00000000000001) then never rounds a whole result one up.
//
// Threads: main thread only, like all game code.

#include "game/tsl/Tsl.h"

namespace game::player {

// p_amount rounded up, an amount within the tolerance of a whole number taken as that number.
tsl::Value CeilWithinTolerance(const tsl::Value& p_amount);

}  // namespace game::player
