#pragma once
// The parts of the hub submarine's Create that live beside the code they install: its two dialog
// buttons with button_step and button_draw (o_submarine_travel_buttons.cpp), and the selection
// methods set_biomes, select_biome_slot and confirm_biome_slot (o_submarine_travel_biomes.cpp).
//
// Threads: main thread only, like all game code.

#include "game/tsl/Tsl.h"

namespace game::submarine {

// confirm_button and cancel_button, deep copies of one template, and the owner's button_step and
// button_draw.
void MakeTravelButtons(tsl::Holder& self);

// The selection methods and the selection's starting values.
void InstallSelection(tsl::Holder& self);

}  // namespace game::submarine
