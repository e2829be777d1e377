// Drawing the placeholder art.
#include "tools/demo/Demo_Art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/assets/Asset_Manifest.h"
#include "tools/wad/Wad_Textures.h"

namespace demo {

namespace {

// A hue (0..1) at full saturation, as red, green and blue bytes.
void HueToRgb(float p_hue, uint32_t* out_rgb) {
  const float h = p_hue * 6.0f;
  const float x = 1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f);
  float r = 0, g = 0, b = 0;
  switch (int(h) % 6) {
    case 0: r = 1, g = x; break;
    case 1: r = x, g = 1; break;
    case 2: g = 1, b = x; break;
    case 3: g = x, b = 1; break;
    case 4: r = x, b = 1; break;
    default: r = 1, b = x; break;
  }
  out_rgb[0] = uint32_t(r * 255), out_rgb[1] = uint32_t(g * 255), out_rgb[2] = uint32_t(b * 255);
}

uint32_t Word(uint32_t p_r, uint32_t p_g, uint32_t p_b, uint32_t p_a) {
  return std::min(p_r, 255u) | std::min(p_g, 255u) << 8 | std::min(p_b, 255u) << 16 | p_a << 24;
}

// Pixel (x, y) of a named sprite's disc: shaded by distance, outlined, with a highlight.
uint32_t DiscPixel(int32_t p_x, int32_t p_y, const uint32_t p_rgb[3]) {
  const float centre = (kArtCell - 1) / 2.0f;
  const float radius = kArtCell / 2.0f - 1.0f;
  const float d = std::hypot(float(p_x) - centre, float(p_y) - centre) / radius;
  if (d > 1.0f) return 0;
  if (d > 0.85f) return Word(p_rgb[0] / 3, p_rgb[1] / 3, p_rgb[2] / 3, 255);
  const float highlight = std::hypot(float(p_x) - centre * 0.6f, float(p_y) - centre * 0.6f) / radius;
  const float shade = 1.0f - 0.4f * d + (highlight < 0.25f ? 0.5f : 0.0f);
  return Word(uint32_t(float(p_rgb[0]) * shade), uint32_t(float(p_rgb[1]) * shade), uint32_t(float(p_rgb[2]) * shade),
              255);
}

uint32_t CheckerPixel(int32_t p_x, int32_t p_y) {
  return ((p_x / 8 + p_y / 8) % 2) != 0 ? 0xFF909090u : 0xFF606060u;
}

}  // namespace

PlaceholderArt DrawPlaceholderArt(std::string* out_error) {
  PlaceholderArt art;
  const auto sprites = game::assets::Sprites();
  const auto count = int32_t(sprites.size());
  int32_t columns = 1;
  while (columns * columns < count) columns *= 2;
  const int32_t side = columns * kArtCell;
  std::vector<uint32_t> pixels(size_t(side) * size_t(side), 0);
  for (int32_t index = 0; index < count; ++index) {
    const int32_t left = (index % columns) * kArtCell;
    const int32_t top = (index / columns) * kArtCell;
    uint32_t rgb[3];
    HueToRgb(std::fmod(float(index) * 0.618034f, 1.0f), rgb);
    for (int32_t y = 0; y < kArtCell; ++y) {
      for (int32_t x = 0; x < kArtCell; ++x) {
        pixels[size_t(top + y) * size_t(side) + size_t(left + x)] =
            sprites[size_t(index)].placeholder ? CheckerPixel(x, y) : DiscPixel(x, y, rgb);
      }
    }
    wad::TexturePageEntryDesc entry;
    entry.x = int16_t(left);
    entry.y = int16_t(top);
    entry.width = entry.height = entry.crop_width = entry.crop_height = entry.full_width = entry.full_height =
        int16_t(kArtCell);
    art.entries.push_back(entry);
  }
  std::optional<wad::TexturePageDesc> page = wad::TexturePageFromPixels(pixels, uint32_t(side), uint32_t(side), out_error);
  if (!page) return {};
  art.page = std::move(*page);
  return art;
}

}  // namespace demo
