#pragma once
// The sections of the player's heads-up display, one source per role: the frame, the dials and the
// new-catch bubble (par_player_hud.cpp), the tools bar and the biome title banner
// (par_player_hud_bar.cpp), the currency counters (par_player_counters.cpp), and the drawing in
// the room around the player (par_player_draw.cpp).
//
// Invariant: every section draws in the pass its event runs in and leaves the text alignment,
// font, shader, matrix, blending and fog as it found them (alignment reset to left and top).
//
// Threads: main thread only, like all game code.

#include "game/objects/Draw_Constants.h"
#include "game/tsl/Tsl.h"

namespace game::player {

using game::kBlack;
using game::kWhite;
inline constexpr int32_t kAlignCentre = 1;
inline constexpr int32_t kAlignReset = -1;
using game::kMatrixWorld;

// The Create event's counters: one per currency, shown at all times or not as the biome and the
// stations say, their amounts taken as already seen.
void CreateCounters(tsl::Holder& p_self);

// The tools bar in the GUI's bottom right corner (under water only).
void DrawToolsBar(tsl::Holder& p_self);
// The biome title banner at the GUI's top centre, with its animation.
void DrawTitleBanner(tsl::Holder& p_self);

}  // namespace game::player
