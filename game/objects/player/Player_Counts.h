#pragma once
// The whole counts and periods the player takes from products of fractional stats: the
// jellyfish and the resource a death loses, the oxygen drain and regeneration periods, and the
// meter maxima.
//
// Invariant: a product within the runtime's tolerance (0.00001) of a whole number counts as that
// number before it is rounded up or down. A share or factor that binary cannot hold exactly (1 -
// 0.7 is 0.30000000000000004, 50 x 1.1 is 55.00000000000001, 120 x (1 + 0.1 x 3 + 0.75) is
// 245.99999999999997) then never rounds a whole result one up or one down.
//
// Threads: main thread only, like all game code.

#include "game/tsl/Tsl.h"

namespace game::player {

// p_amount rounded up, an amount within the tolerance of a whole number taken as that number.
tsl::Value CeilWithinTolerance(const tsl::Value& p_amount);

// p_amount rounded down, an amount within the tolerance of a whole number taken as that number.
tsl::Value FloorWithinTolerance(const tsl::Value& p_amount);

}  // namespace game::player
