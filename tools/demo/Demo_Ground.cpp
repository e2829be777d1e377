// The demo's ground tile set: sand over rock, and a swaying weed.
#include "tools/demo/Demo_Ground.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace demo {

namespace {

// The still tiles: the sand's surface and body, then rock, then deep rock, five variants each
// (the sand's ten in autotile set 0, the rock's ten in set 1).
constexpr int32_t kSandSurface = 2;
constexpr int32_t kSandBody = 7;
constexpr int32_t kRock = 12;
constexpr int32_t kDeepRock = 17;
constexpr int32_t kVariants = 5;
// Rows of sand under the surface row, then rows of rock before the deep rock.
constexpr int32_t kSandRows = 3;
constexpr int32_t kRockRows = 8;

uint32_t GroundWord(uint32_t p_r, uint32_t p_g, uint32_t p_b, uint32_t p_a = 255) {
  return std::min(p_r, 255u) | std::min(p_g, 255u) << 8 | std::min(p_b, 255u) << 16 | p_a << 24;
}

// A small hash of a tile's pixel, for grain and pebbles that differ from tile to tile.
uint32_t Grain(int32_t p_tile, int32_t p_x, int32_t p_y) {
  uint32_t h = uint32_t(p_tile) * 73856093u ^ uint32_t(p_x) * 19349663u ^ uint32_t(p_y) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h ^ (h >> 15);
}

// Sand: warm and speckled; the surface tile has a pale crest on its top rows.
uint32_t SandPixel(int32_t p_tile, int32_t p_x, int32_t p_y, bool p_surface) {
  const uint32_t grain = Grain(p_tile, p_x, p_y) % 16;
  if (p_surface && p_y < 2) return GroundWord(238, 222, 170);
  if (p_surface && p_y == 2) return GroundWord(205, 178, 118);
  const uint32_t speck = grain == 0 ? 30 : 0;
  return GroundWord(214 - speck - grain, 186 - speck - grain, 128 - speck);
}

// Rock: grey-brown stone with darker cracks and pale pebbles; the deep rock darker.
uint32_t RockPixel(int32_t p_tile, int32_t p_x, int32_t p_y, bool p_deep) {
  const uint32_t grain = Grain(p_tile, p_x, p_y) % 12;
  const int32_t crack_x = int32_t(Grain(p_tile, 0, 0) % 12) + 2;
  const bool crack = std::abs(p_x - crack_x - p_y / 4) == 0 && p_y > 3 && p_y < 13;
  const uint32_t base = p_deep ? 70 : 112;
  if (crack) return GroundWord(base / 2, base / 2 - 4, base / 2 - 8);
  if (Grain(p_tile, p_x / 3, p_y / 3) % 23 == 0) return GroundWord(base + 50, base + 44, base + 36);
  return GroundWord(base + grain, base - 8 + grain, base - 16 + grain);
}

// A weed: a green blade from the tile's bottom, its tip swaying by frame.
uint32_t WeedPixel(int32_t p_frame, int32_t p_x, int32_t p_y, int32_t p_size) {
  const float height = float(p_size - 1 - p_y) / float(p_size - 1);  // 0 at the bottom, 1 at the top
  const float sway = std::sin(float(p_frame) * 1.5708f) * 3.0f * height * height;
  const float centre = float(p_size) / 2.0f + sway;
  const float half = 2.0f * (1.0f - height) + 0.5f;
  if (std::fabs(float(p_x) - centre) > half || height > 0.9f) return 0;
  return std::fabs(float(p_x) - centre) > half - 1.0f ? GroundWord(30, 110, 50) : GroundWord(60, 170, 80);
}

}  // namespace

uint32_t GroundTilePixel(int32_t p_tile, int32_t p_x, int32_t p_y, int32_t p_size, int32_t p_count,
                         int32_t p_animated) {
  if (p_tile >= p_count - p_animated) return WeedPixel(p_tile - (p_count - p_animated), p_x, p_y, p_size);
  if (p_tile >= kSandSurface && p_tile < kSandBody) return SandPixel(p_tile, p_x, p_y, true);
  if (p_tile >= kSandBody && p_tile < kRock) return SandPixel(p_tile, p_x, p_y, false);
  return RockPixel(p_tile, p_x, p_y, p_tile >= kDeepRock);
}

uint32_t GroundCell(int32_t p_column, int32_t p_depth, GroundSurface p_surface) {
  const int32_t variant = int32_t(Grain(p_column, p_depth, 1) % kVariants);
  if (p_surface == GroundSurface::kJetty && p_depth < kJettyRows) return 0;
  if (p_surface == GroundSurface::kRock && p_depth <= kSandRows) return uint32_t(kRock + variant);
  if (p_depth == 0) return uint32_t(kSandSurface + variant);
  if (p_depth <= kSandRows) return uint32_t(kSandBody + variant);
  if (p_depth <= kSandRows + kRockRows) return uint32_t(kRock + variant);
  return uint32_t(kDeepRock + variant);
}

}  // namespace demo
