// Tilemaps and single tiles drawn on llvmpipe and read back: every transform of the tile word,
// animated tiles over several frames, culling, and a tile set trimmed on its page drawn tile by
// tile to the same pixels.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "runner/layer/Layer_Host.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World_Host.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/sprite/Sprite_Draw_Fixture.h"
#include "tests/world/World_Fixture.h"

namespace layer {
namespace {

using sprite_test::kBlue;
using sprite_test::kClear;
using sprite_test::kGreen;
using sprite_test::kRed;
using sprite_test::kWhite;
using sprite_test::kYellow;

constexpr uint32_t kMagenta = 0xFFFF00FF, kCyan = 0xFFFFFF00, kOrange = 0xFF0080FF;
constexpr int32_t kTile = 8, kBorder = 1, kColumns = 4, kTiles = 8, kFrames = 3;
constexpr int32_t kImageWidth = kColumns * (kTile + 2 * kBorder);              // 40
constexpr int32_t kImageHeight = (kTiles / kColumns) * (kTile + 2 * kBorder);  // 20

// The colour of tile image t at (x, y) within the tile: 1 has four quadrants (red, green, blue,
// white from the top-left, row by row); 2 to 5 are solid.
uint32_t TileTexel(int32_t p_image, int32_t p_x, int32_t p_y) {
  switch (p_image) {
    case 1:
      return p_y < kTile / 2 ? (p_x < kTile / 2 ? kRed : kGreen) : (p_x < kTile / 2 ? kBlue : kWhite);
    case 2:
      return kYellow;
    case 3:
      return kMagenta;
    case 4:
      return kCyan;
    case 5:
      return kOrange;
    default:
      return 0;
  }
}

// A 64 x 32 frame, the tile set "ts" (8 x 8 tiles, border 1, 4 columns, 8 tiles of 3 frames:
// tile 3 animates through images 3, 4, 5, the others show themselves) on its own page.
struct TileDrawFixture {
  TileDrawFixture() {
    if (!r.Ready()) return;
    r.graphics->render_states.SetStagePreset(false);
    EXPECT_TRUE(r.graphics->BeginFrame());
    r.graphics->targets.Clear(kClear, 1.0f, 0, graphics::kClearColour);
    std::vector<uint32_t> texels(size_t(kImageWidth) * kImageHeight, 0xFF000000);
    for (int32_t image = 1; image < kTiles; ++image)
      for (int32_t y = 0; y < kTile; ++y)
        for (int32_t x = 0; x < kTile; ++x)
          texels[size_t((image / kColumns) * (kTile + 2) + kBorder + y) * kImageWidth +
                 size_t((image % kColumns) * (kTile + 2) + kBorder + x)] = TileTexel(image, x, y);
    page = r.graphics->texture_pages.CreateFromPixels(kImageWidth, kImageHeight, texels.data(),
                                                      texels.size() * 4, graphics::kFormatRgba8);
    whole = {0,
             0,
             kImageWidth,
             kImageHeight,
             0,
             0,
             kImageWidth,
             kImageHeight,
             kImageWidth,
             kImageHeight,
             int16_t(page)};
    // The same image with its first column and row (border only) trimmed away.
    trimmed = {1,
               1,
               kImageWidth - 1,
               kImageHeight - 1,
               1,
               1,
               kImageWidth - 1,
               kImageHeight - 1,
               kImageWidth,
               kImageHeight,
               int16_t(page)};
    for (int32_t tile = 0; tile < kTiles; ++tile)
      for (int32_t frame = 0; frame < kFrames; ++frame) frame_table.push_back(tile == 3 ? 3 + frame : tile);
    auto tileset = std::make_unique<world::CBackground>();
    tileset->width = kImageWidth;
    tileset->height = kImageHeight;
    tileset->entry = &whole;
    tileset->tile_width = tileset->tile_height = kTile;
    tileset->border_x = tileset->border_y = kBorder;
    tileset->columns = kColumns;
    tileset->tile_count = kTiles;
    tileset->frames_per_tile = kFrames;
    tileset->frame_table = reinterpret_cast<const uint8_t*>(frame_table.data());
    tileset_index = world::BackgroundAdd(std::move(tileset), "ts");
    tilemap.tileset_index = tileset_index;
  }
  ~TileDrawFixture() {
    world::BackgroundModuleFree();
    world::SetGlobalTilemapMask(world::kTilemapDefaultMask);
  }

  void SetCells(int32_t p_width, int32_t p_height, std::vector<uint32_t> p_cells) {
    tilemap.width = p_width;
    tilemap.height = p_height;
    tilemap.cells = std::move(p_cells);
  }
  void Draw(float p_x, float p_y) {
    const graphics::ViewBounds all{0, 0, float(gal_test::kWidth), float(gal_test::kHeight)};
    DrawTilemapElement(all, nullptr, tilemap, p_x, p_y, 0);
  }
  void Clear() { r.graphics->targets.Clear(kClear, 1.0f, 0, graphics::kClearColour); }
  // The colours at the centres of the four quadrants of the cell at (p_x, p_y): top-left,
  // top-right, bottom-left, bottom-right.
  std::vector<uint32_t> Quadrants(int32_t p_x, int32_t p_y) {
    return {r.Pixel(p_x + 2, p_y + 2), r.Pixel(p_x + 6, p_y + 2), r.Pixel(p_x + 2, p_y + 6),
            r.Pixel(p_x + 6, p_y + 6)};
  }

  gal_test::Renderer r{"sdl"};
  int32_t page = -1;
  graphics::TPageEntry whole{}, trimmed{};
  std::vector<int32_t> frame_table;
  int32_t tileset_index = -1;
  world::CTilemapElement tilemap;
};

// The drawing reads the run-wide tilemap mask, which the world holds.
class TilemapDraw : public world::testing_support::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    world::InitLayerPools();
    m_draw = std::make_unique<TileDrawFixture>();
  }
  void TearDown() override {
    m_draw.reset();
    WorldTest::TearDown();
  }
  layer::CameraSystem m_cameras;  // the forced draw depth the drawing reads
  std::unique_ptr<TileDrawFixture> m_draw;
};

constexpr uint32_t kMirror = 0x10000000u, kFlip = 0x20000000u, kRotate = 0x40000000u;

// The tile word of each column of one row, and what its quadrants show.
struct TransformCase {
  uint32_t word;
  std::vector<uint32_t> quadrants;
};
const std::vector<TransformCase> kTransforms = {
    {1, {kRed, kGreen, kBlue, kWhite}},
    {1 | kMirror, {kGreen, kRed, kWhite, kBlue}},
    {1 | kFlip, {kBlue, kWhite, kRed, kGreen}},
    {1 | kRotate, {kBlue, kRed, kWhite, kGreen}},  // a quarter turn clockwise
    {1 | kMirror | kRotate, {kWhite, kGreen, kBlue, kRed}},
    {1 | kFlip | kRotate, {kRed, kBlue, kGreen, kWhite}},
    {1 | kMirror | kFlip, {kWhite, kBlue, kGreen, kRed}},
    {kMirror | kFlip | kRotate | 0x80000000u, {kClear, kClear, kClear, kClear}},  // index 0: nothing
};

void ExpectTransforms(TileDrawFixture& p_fixture, int32_t p_y, const char* p_mode) {
  for (size_t column = 0; column < kTransforms.size(); ++column)
    EXPECT_EQ(p_fixture.Quadrants(int32_t(column) * kTile, p_y), kTransforms[column].quadrants)
        << p_mode << ": word " << std::hex << kTransforms[column].word;
}

TEST_F(TilemapDraw, EveryTransformOfTheTileWordDirectAndTileByTile) {
  TileDrawFixture& f = *m_draw;
  ASSERT_TRUE(f.r.Ready());
  std::vector<uint32_t> cells;
  for (const TransformCase& c : kTransforms) cells.push_back(c.word);
  f.SetCells(8, 1, cells);
  f.Draw(0, 0);
  ExpectTransforms(f, 0, "direct");
  // Trimmed on its page, the tile set is drawn tile by tile, to the same pixels.
  world::FindBackgroundByIndex(f.tileset_index)->entry = &f.trimmed;
  f.Draw(0, 16);
  ExpectTransforms(f, 16, "tile by tile");
}

TEST_F(TilemapDraw, AnimatedTilesFollowTheFrameAndWrap) {
  TileDrawFixture& f = *m_draw;
  ASSERT_TRUE(f.r.Ready());
  f.SetCells(2, 1, {3, 2});
  const struct {
    float frame;
    uint32_t animated;
  } frames[] = {{0, kMagenta}, {1.9f, kCyan}, {2, kOrange}, {3, kMagenta}, {7, kCyan}, {-1, kOrange}};
  for (const auto& step : frames) {
    f.Clear();
    f.tilemap.frame = step.frame;
    f.Draw(4, 4);
    EXPECT_EQ(f.r.Pixel(8, 8), step.animated) << "frame " << step.frame;
    EXPECT_EQ(f.r.Pixel(16, 8), kYellow) << "frame " << step.frame;
  }
  // draw_tile's frame wraps the same way: frames per tile + 1 is frame 1.
  f.Clear();
  f.r.graphics->draw.SetColourWord(0xFFFFFFFF);
  const world::CBackground* tileset = world::FindBackgroundByIndex(f.tileset_index);
  DrawTilesetTile(tileset, f.tileset_index, 3, kFrames + 1, 40, 8, 0);
  DrawTilesetTile(tileset, f.tileset_index, 3 | kMirror, -1, 50, 8, 0);
  DrawTilesetTile(tileset, f.tileset_index, 0, 0, 30, 8, 0);
  DrawTilesetTile(nullptr, f.tileset_index, 2, 0, 20, 8, 0);
  EXPECT_EQ(f.r.Pixel(44, 12), kCyan);
  EXPECT_EQ(f.r.Pixel(54, 12), kOrange);
  EXPECT_EQ(f.r.Pixel(34, 12), kClear);
  EXPECT_EQ(f.r.Pixel(24, 12), kClear);
}

// The masks are applied before the index is read: with the run-wide mask 0x3, tile 6 is tile 2.
TEST_F(TilemapDraw, MasksLayersAndMissingPartsDecideWhatIsDrawn) {
  TileDrawFixture& f = *m_draw;
  ASSERT_TRUE(f.r.Ready());
  f.SetCells(3, 1, {6, 9, 1});  // 9 lies outside the tile set
  world::SetGlobalTilemapMask(0x3);
  f.Draw(0, 0);
  EXPECT_EQ(f.r.Pixel(4, 4), kYellow);
  EXPECT_EQ(f.r.Pixel(10, 2), kRed) << "9 & 3 is tile 1";
  world::SetGlobalTilemapMask(world::kTilemapDefaultMask);
  f.SetCells(3, 1, {2, 9, 1});
  // On a layer the tilemap stands at the layer's offset plus its own position.
  f.Clear();
  world::CLayer layer;
  layer.x_offset = 20;
  layer.y_offset = 10;
  f.tilemap.x = 4;
  f.tilemap.y = 2;
  const graphics::ViewBounds all{0, 0, 64, 32};
  DrawTilemapElement(all, &layer, f.tilemap, 0, 0, 0);
  EXPECT_EQ(f.r.Pixel(24 + 4, 12 + 4), kYellow);
  EXPECT_EQ(f.r.Pixel(24 + 12, 12 + 4), kClear) << "tile 9 is not drawn";
  EXPECT_EQ(f.r.Pixel(24 + 16 + 2, 12 + 2), kRed);
  EXPECT_EQ(f.r.Pixel(23, 13), kClear);
  // No tile set, or no cells: nothing.
  f.Clear();
  f.tilemap.tileset_index = 7;
  f.Draw(0, 0);
  f.tilemap.tileset_index = f.tileset_index;
  f.tilemap.cells.resize(2);
  f.Draw(0, 0);
  EXPECT_EQ(f.r.Pixel(4, 4), kClear);
}

TEST_F(TilemapDraw, CullingVisitsOnlyTheCellsInTheRectangleUnlessSwitchedOff) {
  TileDrawFixture& f = *m_draw;
  ASSERT_TRUE(f.r.Ready());
  f.SetCells(100, 2, std::vector<uint32_t>(200, 2));
  graphics::VertexBatch& batch = f.r.graphics->batch;
  const auto drawn = [&](const graphics::ViewBounds& p_cull) {
    f.r.graphics->FlushBatch();
    DrawTilemapElement(p_cull, nullptr, f.tilemap, 0, 0, 0);
    const uint32_t vertices = batch.Count();
    f.r.graphics->FlushBatch();
    return vertices;
  };
  // Columns 1 to 3 (the far edge gets one more) of both rows.
  EXPECT_EQ(drawn({8, 0, 24, 8}), 2u * 3u * 6u);
  EXPECT_EQ(drawn({-100, -100, -50, -50}), 0u);
  sprite::GetDrawSettings().cull = false;
  EXPECT_EQ(drawn({8, 0, 24, 8}), 200u * 6u);
  sprite::GetDrawSettings().cull = true;
  // gpu_set_sprite_cull(false) visits every cell too.
  f.r.graphics->surfaces.sprite_cull_off = true;
  EXPECT_EQ(drawn({8, 0, 24, 8}), 200u * 6u);
  f.r.graphics->surfaces.sprite_cull_off = false;
  EXPECT_EQ(drawn({8, 0, 24, 8}), 2u * 3u * 6u);
}

}  // namespace
}  // namespace layer
