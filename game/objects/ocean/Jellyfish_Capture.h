#pragma once
// The second half of par_jellyfish's Step (par_jellyfish_capture.cpp): a defeated jellyfish is
// wrapped in a bubble, its catch goes into the player's inventory at once, and the bubble rises,
// shrinks and flies to the player, where the shown counters rise and the bubble pops; a catch
// that found no room fades in place.
//
// Invariant: both run with the jellyfish as self, only inside its unpaused Step, after the common
// work of the Step; the capture happens once, on the first "collect" step whose delay has run
// out, and moves the state to "collected"; the bubble destroys itself at its delivery or when it
// has faded out.
//
// Threads: main thread only, like all game code.

#include "game/tsl/Tsl.h"

namespace game::jellyfish {

// The state "collect": the wait of delay_collect, then the capture.
void StepCollect(tsl::Holder& p_self);
// The state "collected": the rise, the wait, the flight to the player's position of this step
// (p_player_x, p_player_y) and the delivery; or the fade of a catch that found no room.
void StepCollected(tsl::Holder& p_self, const tsl::Value& p_player_x, const tsl::Value& p_player_y);

}  // namespace game::jellyfish
