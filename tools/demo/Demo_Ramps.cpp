/*
 * Blends each entry of kRamps from shadow to highlight across a kArtCell square, encodes the
 * pixels as a texture page and pairs it with its sprite name. Pages come back in table order, and
 * one failed encoding empties the whole result.
 */
#include "tools/demo/Demo_Ramps.h"

#include <cstdint>
#include <optional>

#include "tools/demo/Demo_Art.h"
#include "tools/wad/Wad_Textures.h"

namespace demo {

namespace {

struct Ramp {
  std::string_view sprite;
  uint32_t shadow[3], highlight[3];  // red, green, blue at the dark and the light end
};
// Silver: a cool grey to near white; golden: a deep amber to a pale gold.
constexpr Ramp kRamps[] = {
    {"s_jellyfish_ramp_silver", {70, 78, 92}, {238, 242, 250}},
    {"s_jellyfish_ramp_golden", {120, 64, 8}, {255, 236, 120}},
};

// Multiplying before dividing keeps both ends exact: in a 32-pixel cell, 70 to 238 gives 70 at
// step 0, 151 at 15 and 238 at 31. A step outside the cell would wrap an unsigned weight.
uint32_t Channel(uint32_t p_from, uint32_t p_to, int32_t p_step) {
  return (p_from * uint32_t(kArtCell - 1 - p_step) + p_to * uint32_t(p_step)) / uint32_t(kArtCell - 1);
}

}  // namespace

std::vector<RampPage> DrawRampPages(std::string* out_error) {
  std::vector<RampPage> pages;
  for (const Ramp& ramp : kRamps) {
    std::vector<uint32_t> pixels(size_t(kArtCell) * size_t(kArtCell));
    for (int32_t y = 0; y < kArtCell; ++y) {
      for (int32_t x = 0; x < kArtCell; ++x) {
        const uint32_t red = Channel(ramp.shadow[0], ramp.highlight[0], x);
        const uint32_t green = Channel(ramp.shadow[1], ramp.highlight[1], x);
        const uint32_t blue = Channel(ramp.shadow[2], ramp.highlight[2], x);
        // A blend never exceeds its larger end, here at most 255, so no channel spills into the
        // next byte.
        pixels[size_t(y) * size_t(kArtCell) + size_t(x)] = red | green << 8 | blue << 16 | 0xFFu << 24;
      }
    }
    std::optional<wad::TexturePageDesc> page =
        wad::TexturePageFromPixels(pixels, uint32_t(kArtCell), uint32_t(kArtCell), out_error);
    if (!page) return {};
    pages.push_back({ramp.sprite, std::move(*page)});
  }
  return pages;
}

}  // namespace demo
