#pragma once
// The jellyfish rarities' colour ramps (silver and golden): each on a texture page of its own, so
// that the jellyfish shader, which is handed the ramp sprite's whole page, reads the ramp itself.
// A ramp runs from the rarity's shadow at its left edge to its highlight at its right edge, the
// same down every column, and the shader looks a body pixel's brightness up along it.
//
// Threads: the demo writer's only.

#include <string>
#include <string_view>
#include <vector>

#include "tools/wad/Wad_Header.h"

namespace demo {

struct RampPage {
  std::string_view sprite;    // the ramp sprite whose only frame the page is
  wad::TexturePageDesc page;  // kArtCell square
};

// Every rarity ramp of the asset manifest; empty, with the reason, when a page cannot be encoded.
[[nodiscard]] std::vector<RampPage> DrawRampPages(std::string* out_error);

}  // namespace demo
