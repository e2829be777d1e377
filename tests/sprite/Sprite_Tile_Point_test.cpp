// The point test against one tile of a tile set sprite: a tile narrower or lower than a pixel, or
// a place across the cell that is not a finite fraction, meets nothing.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "runner/sprite/Sprite_Main.h"

namespace {

TEST(SpriteTilePoint, ATileUnderAPixelOrAPlaceNotFiniteMeetsNothing) {
  // A 4 x 4 tile set sprite whose mask is set everywhere, so any pixel the test reaches is a hit.
  sprite::CSprite tiles;
  tiles.width = 4;
  tiles.height = 4;
  tiles.bbox_right = 3;
  tiles.bbox_bottom = 3;
  const std::vector<uint8_t> mask(tiles.MaskSize(), 0xFF);
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  const sprite::TileQuad whole{{0, 4, 4, 0}, {0, 0, 4, 4}};
  const struct {
    const char* name;
    sprite::TileQuad source;
    float fu, fv;
    bool hit;
  } cases[] = {
      {"a whole tile", whole, 0.5f, 0.5f, true},
      {"a whole tile at its far corner", whole, 0.99f, 0.99f, true},
      {"no width", {{2, 2, 2, 2}, {0, 0, 4, 4}}, 0.5f, 0.5f, false},
      {"half a pixel high", {{0, 4, 4, 0}, {1, 1, 1.5f, 1.5f}}, 0.5f, 0.5f, false},
      {"a fraction across that is not a number", whole, kNaN, 0.5f, false},
      {"a fraction down that is infinite", whole, 0.5f, kInfinity, false},
  };
  for (const auto& c : cases) EXPECT_EQ(tiles.TileCollidePoint(mask, c.source, c.fu, c.fv), c.hit) << c.name;
}

}  // namespace
