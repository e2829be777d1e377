#pragma once
// The travel screen's quantities of one Draw GUI pass, shared by the grid (o_submarine_travel_draw.cpp)
// and the confirm panel beside it (o_submarine_travel_info.cpp): the eases, the panels' places and
// sizes, the world matrix and font the pass began with, and the state the grid left.
//
// Threads: main thread only, like all game code.

#include "game/objects/Draw_Constants.h"
#include "game/tsl/Tsl.h"

namespace game::submarine {

struct TravelFrame {
  tsl::Value ui_ease;       // lerp_ui squared: the screen's general opacity
  tsl::Value state_ease;    // lerp_state squared
  tsl::Value confirm_ease;  // lerp_confirm squared
  tsl::Value info_alpha;    // the confirm panel's opacity
  tsl::Value saved_world;   // the world matrix when the pass began
  tsl::Value previous_font;
  tsl::Value panel_x, panel_y, panel_h;
  tsl::Value info_x, info_y;
  tsl::Value remembered_state;  // the submarine's state after the grid's input
};

inline constexpr double kInfoWidth = 200;
inline constexpr double kInfoHeight = 320;
using game::kMatrixWorld;

// The confirm panel of the slot in biome_slot_desc_confirmed, when there is one.
void DrawConfirmPanel(tsl::Holder& self, const TravelFrame& p_frame);

// The heading font, unless the language keeps its own.
void UseHeadingFont();

}  // namespace game::submarine
