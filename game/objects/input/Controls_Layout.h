#pragma once
// The remapping panel's column (o_controls_draw.cpp): its layout values start afresh every Begin
// Step of the panel, after any rebuild, and, unless the panel is going, every button is measured
// into the column's height and given the panel's placement rule for its Step.
//
// Threads: main thread only, like all game code.

#include "game/tsl/Tsl.h"

namespace game::controls {

// With the panel as p_self: the layout values reset and the buttons measured and given the rule.
void ResetLayout(tsl::Holder& p_self);

}  // namespace game::controls
