// Nine-slice drawing read back on llvmpipe: a 6 x 6 frame with borders of 2 (corners red, edges
// green, a centre of a blue and a white column) drawn at several sizes, mirrored, and with the
// centre repeated or mirrored instead of stretched.
#include <gtest/gtest.h>

#include "tests/sprite/Sprite_Draw_Fixture.h"

namespace {

using namespace sprite_test;

// The sprites' owner whose collision settings the boxes read.
class SpriteNineSlice : public ::testing::Test {
 protected:
  sprite::SpriteSystem m_sprites;
};

struct NineSliceFixture : DrawFixture {
  NineSliceFixture() {
    if (!r.Ready()) return;
    std::vector<uint32_t> texels(36);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 6; ++x) {
        const bool edge_x = x < 2 || x > 3;
        const bool edge_y = y < 2 || y > 3;
        texels[size_t(y * 6 + x)] =
            edge_x && edge_y ? kRed : (edge_x || edge_y ? kGreen : (x == 2 ? kBlue : kWhite));
      }
    }
    const int32_t grid_page = r.graphics->texture_pages.CreateFromPixels(
        6, 6, texels.data(), texels.size() * 4, graphics::kFormatRgba8);
    grid = {0, 0, 6, 6, 0, 0, 6, 6, 6, 6, int16_t(grid_page)};
  }
  sprite::CSprite& Grid(sprite::NineSliceTileMode p_centre = sprite::NineSliceTileMode::Stretch) {
    sprite::CSprite& made = Sprite(0, 0, {&grid});
    made.width = made.height = 6;
    made.nine_slice = {2, 2, 2, 2, true, {}};
    made.nine_slice.tile_modes[4] = p_centre;
    return made;
  }
  graphics::TPageEntry grid{};
};

TEST_F(SpriteNineSlice, BordersKeepTheirSizeAtEverySize) {
  NineSliceFixture f;
  ASSERT_TRUE(f.r.Ready());
  sprite::CSprite& grid = f.Grid();
  grid.DrawStretched(0, 0, 0, 12, 6, 0xFFFFFF, 1);  // wider: the centre stretches 4 times
  grid.DrawStretched(0, 20, 0, 5, 6, 0xFFFFFF, 1);  // narrower: the centre shrinks to 1 column
  grid.DrawStretched(0, 30, 0, 3, 6, 0xFFFFFF, 1);  // under both borders: the right one is cut
  grid.DrawExt(0, 50, 8, -1, 1, 0, 0xFFFFFF, 1);    // mirrored: covers 44..50
  const struct {
    int32_t x, y;
    uint32_t expected;
  } cases[] = {{1, 1, kRed},    {5, 1, kGreen},   {11, 1, kRed},   {3, 3, kBlue},   {9, 3, kWhite},
               {11, 3, kGreen}, {21, 0, kRed},    {23, 0, kRed},   {24, 3, kGreen}, {25, 3, kClear},
               {31, 0, kRed},   {32, 0, kRed},    {32, 3, kGreen}, {33, 0, kClear}, {49, 9, kRed},
               {47, 11, kBlue}, {46, 11, kWhite}, {43, 9, kClear}};
  for (const auto& c : cases) EXPECT_EQ(f.Pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(SpriteNineSlice, TiledCentresRepeatOrMirror) {
  NineSliceFixture f;
  ASSERT_TRUE(f.r.Ready());
  f.Grid(sprite::NineSliceTileMode::Repeat).DrawStretched(0, 0, 0, 11, 6, 0xFFFFFF, 1);
  f.Grid(sprite::NineSliceTileMode::Mirror).DrawStretched(0, 0, 16, 11, 6, 0xFFFFFF, 1);
  f.Grid(sprite::NineSliceTileMode::Hide).DrawStretched(0, 20, 0, 8, 6, 0xFFFFFF, 1);
  // The centre spans 2..9: tiles at 2, 4, 6 and a last one cut to 8..9.
  const struct {
    int32_t x, y;
    uint32_t expected;
  } cases[] = {{2, 3, kBlue},  {3, 3, kWhite},  {4, 3, kBlue},   {5, 3, kWhite},  {8, 3, kBlue},
               {9, 3, kGreen}, {2, 19, kBlue},  {3, 19, kWhite}, {4, 19, kWhite}, {5, 19, kBlue},
               {6, 19, kBlue}, {23, 3, kClear}, {21, 3, kGreen}, {23, 1, kGreen}};
  for (const auto& c : cases) EXPECT_EQ(f.Pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
}

// Borders that take the whole frame leave the centre no source columns: drawn wider, the right
// border follows the left one at its own size, whether the grid is stretched or tiled.
TEST_F(SpriteNineSlice, BordersWithoutACentreKeepTheRightBorder) {
  NineSliceFixture f;
  ASSERT_TRUE(f.r.Ready());
  const struct {
    sprite::NineSliceTileMode centre;
    int32_t y;
  } draws[] = {{sprite::NineSliceTileMode::Stretch, 0}, {sprite::NineSliceTileMode::Repeat, 10}};
  for (const auto& d : draws) {
    sprite::CSprite& grid = f.Grid(d.centre);
    grid.nine_slice.left = grid.nine_slice.right = 3;
    grid.DrawStretched(0, 0, float(d.y), 12, 6, 0xFFFFFF, 1);
  }
  for (const auto& d : draws) {
    const struct {
      int32_t x, y;
      uint32_t expected;
    } cases[] = {{0, 0, kRed}, {4, 0, kRed}, {5, 3, kGreen}, {5, 5, kRed}, {7, 0, kClear}};
    for (const auto& c : cases)
      EXPECT_EQ(f.Pixel(c.x, d.y + c.y), c.expected) << int(d.centre) << ": " << c.x << "," << c.y;
  }
}

}  // namespace
