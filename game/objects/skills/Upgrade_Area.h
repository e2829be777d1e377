#pragma once
// What the upgrade station's sources share: a node's pop effect, and the parts of the skill-tree
// screen that its Draw GUI runs for each node it draws. The screen's drawing itself (view, lines,
// nodes, panels) is not built yet; the buy action runs with the station as self and a drawn holder.
//
// Threads: main thread only, like all game code.

#include "game/tsl/Tsl.h"

namespace game::skills {

// A node's pop effect (a particle system the screen draws over the node itself).
tsl::Value NewOverlayParticle();

// The debug refund of one level (right mouse button, with debug_cheats.downgrade_skills), then
// the purchase of the next level with the confirm input: refused with a wobble when the currency
// does not allow it, otherwise skill_upgrade and the price paid (shells the player lacks come out
// of the store's chest). The confirm press is used up either way; a node at its maximum ignores it.
void BuyOrRefund(tsl::Holder& p_station, const tsl::Value& p_holder);

}  // namespace game::skills
