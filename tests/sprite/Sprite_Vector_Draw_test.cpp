// Vector sprites drawn on llvmpipe: solid, per-vertex coloured and ramp gradient fills, bitmap fills
// (embedded and from frame entries, repeated or clipped, smoothed or hard), the draw colour and the
// objects' colour transforms, fringes with anti-aliasing on and off, a timeline's frames, a clip
// layer, and the tiled form.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Vector.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/sprite/Sprite_Draw_Fixture.h"

namespace sprite_test {
namespace {

constexpr uint32_t kVectorRed = 0xFF0000FF, kVectorWhite = 0xFFFFFFFF, kVectorBlack = 0xFF000000;
// The colour arithmetic scales by 255 / 256 twice (an opaque 255 arrives as 253) and the alpha of
// 253 lets the clear colour through a little.
constexpr int kVectorTolerance = 6;

// A square of p_size from (0, 0) as two triangles; with p_fringe its right edge has a fringe that
// reaches p_fringe further out.
sprite::VectorSubshape Square(float p_size, float p_fringe = 0) {
  sprite::VectorSubshape shape;
  shape.fill_style = 0;
  shape.fill.points = {0, 0, p_size, 0, p_size, p_size, 0, p_size};
  shape.fill.triangles = {0, 1, 2, 0, 2, 3};
  if (p_fringe > 0) {
    shape.fill.fringe_edges = {1, 0, 2, 1};
    shape.fill.fringe_points = {p_size + p_fringe, 0, p_size + p_fringe, p_size};
  }
  return shape;
}

sprite::VectorStyleGroup Solid(uint32_t p_colour, sprite::VectorSubshape p_shape) {
  sprite::VectorStyleGroup group;
  group.fills.push_back({});
  group.fills[0].colour = p_colour;
  group.subshapes.push_back(std::move(p_shape));
  return group;
}

class VectorDraw : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(f.r.Ready()); }

  // A kind-3 sprite of the groups, p_width x p_height, origin (0, 0).
  sprite::CSprite& Svg(std::vector<sprite::VectorStyleGroup> p_groups, int32_t p_width = 8,
                       int32_t p_height = 8) {
    auto made = std::make_unique<sprite::CSprite>();
    made->kind = sprite::SpriteKind::Svg;
    made->width = p_width, made->height = p_height;
    made->bbox_right = float(p_width - 1), made->bbox_bottom = float(p_height - 1);
    made->frame_count = 1;
    made->cull_radius = p_width + p_height;
    made->vector = std::make_unique<sprite::VectorData>();
    made->vector->groups = std::move(p_groups);
    sprite::CSprite& result = *made;
    (void)sprite::SpriteAdd(std::move(made), "vector");
    return result;
  }
  uint32_t Pixel(int32_t p_x, int32_t p_y) { return f.r.Pixel(p_x, p_y); }

  // A kind-1 sprite of one frame showing a shape item with a square of p_side pixels filled by
  // p_fill, after the given bitmap item.
  sprite::CSprite& SwfFilled(const sprite::VectorItem& p_bitmap, const sprite::VectorFill& p_fill,
                             float p_side) {
    auto made = std::make_unique<sprite::CSprite>();
    made->kind = sprite::SpriteKind::Swf;
    made->width = made->height = int32_t(p_side);
    made->frame_count = 1;
    made->cull_radius = 64;
    made->vector = std::make_unique<sprite::VectorData>();
    made->vector->items.push_back(p_bitmap);
    sprite::VectorItem shape;
    shape.type = sprite::kVectorItemShape;
    shape.groups.push_back(Solid(0, Square(p_side * 20)));
    shape.groups[0].fills[0] = p_fill;
    made->vector->items.push_back(std::move(shape));
    made->vector->frames.resize(1);
    sprite::VectorObject object;
    object.visible = true;
    object.item = 1;
    for (int32_t& m : object.multiplier) m = 255;
    made->vector->frames[0].objects.push_back(object);
    sprite::CSprite& result = *made;
    (void)sprite::SpriteAdd(std::move(made), "filled");
    return result;
  }

  sprite::SpriteSystem m_sprites;  // made before the fixture, freed after it
  DrawFixture f;
};

TEST_F(VectorDraw, ASolidFillCoversItsTrianglesInTheDrawColour) {
  sprite::CSprite& square = Svg({Solid(kVectorWhite, Square(8))});
  square.DrawExt(0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
  square.DrawExt(0, 30, 10, 2, 1, 0, 0xFF0000, 1);  // blue only, twice as wide
  EXPECT_TRUE(gal_test::Near(Pixel(14, 14), kVectorWhite, kVectorTolerance));
  EXPECT_TRUE(gal_test::Near(Pixel(45, 14), 0xFFFF0000, kVectorTolerance)) << std::hex << Pixel(45, 14);
  for (auto [x, y] : {std::pair{9, 14}, {19, 14}, {14, 19}, {47, 14}})
    EXPECT_EQ(Pixel(x, y), kClear) << x << ", " << y;
}

TEST_F(VectorDraw, PerVertexColoursShadeAGradientFill) {
  sprite::VectorStyleGroup group = Solid(0, Square(32));
  group.fills[0].type = sprite::kVectorFillGradient;
  group.subshapes[0].colours = {kVectorBlack, kVectorWhite, kVectorWhite, kVectorBlack};
  Svg({group}, 32, 32).DrawExt(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  const uint32_t left = Pixel(2, 10) & 0xFF, middle = Pixel(16, 10) & 0xFF, right = Pixel(29, 10) & 0xFF;
  EXPECT_LT(left, 30u);
  EXPECT_NEAR(double(middle), 127.0, 12.0);
  EXPECT_GT(right, 220u);
  // A solid fill has its one colour, whatever colours its vertices carry.
  group.fills[0].type = sprite::kVectorFillSolid;
  group.fills[0].colour = kVectorRed;
  Svg({group}, 32, 32).DrawExt(0, 32, 0, 1, 1, 0, 0xFFFFFF, 1);
  for (int32_t x : {34, 48, 61})
    EXPECT_TRUE(gal_test::Near(Pixel(x, 10), kVectorRed, kVectorTolerance))
        << x << ": " << std::hex << Pixel(x, 10);
}

TEST_F(VectorDraw, AGradientWithoutVertexColoursDrawsItsRampThroughTheFillMatrix) {
  sprite::VectorStyleGroup group = Solid(0, Square(32));
  sprite::VectorFill& fill = group.fills[0];
  fill.type = sprite::kVectorFillGradient;
  fill.stops = {{0, kVectorBlack}, {255, kVectorWhite}};
  // The gradient's square (-16384 .. 16384) onto the shape's x from 0 to 32.
  const float matrix[6] = {32.0f / 32768.0f, 0, 16, 0, 32.0f / 32768.0f, 16};
  std::copy(matrix, matrix + 6, fill.matrix);
  sprite::CSprite& ramp = Svg({group}, 32, 32);
  ramp.DrawExt(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  const uint32_t left = Pixel(2, 10) & 0xFF, middle = Pixel(16, 10) & 0xFF, right = Pixel(29, 10) & 0xFF;
  EXPECT_LT(left, 40u);
  EXPECT_NEAR(double(middle), 127.0, 16.0);
  EXPECT_GT(right, 210u);
  EXPECT_EQ(Pixel(16, 10), Pixel(16, 25)) << "a linear gradient does not change down the shape";
  ASSERT_GE(ramp.vector->groups[0].fills[0].ramp_page, 0) << "the ramp is made at the first draw";
  EXPECT_EQ(ramp.vector->made_pages.size(), 1u);
  EXPECT_EQ(f.r.graphics->render_states.GetSamplerState(0, graphics::kSsAddressU),
            f.r.graphics->render_states.GetSamplerState(0, graphics::kSsAddressV))
      << "addressing put back";
  sprite::FreeVectorTextures(*ramp.vector);
  EXPECT_TRUE(ramp.vector->made_pages.empty());
}

TEST_F(VectorDraw, FringesAreDrawnOnlyWithAntiAliasingOn) {
  sprite::CSprite& square = Svg({Solid(kVectorRed, Square(8, 2))});
  graphics::DrawState& draw = f.r.graphics->draw;
  for (bool on : {false, true}) {
    draw.svg_aa = on;
    const float x = on ? 30.0f : 10.0f;
    square.DrawExt(0, x, 10, 1, 1, 0, 0xFFFFFF, 1);
    const uint32_t beside = Pixel(int32_t(x) + 9, 14);  // one pixel right of the edge, in the fringe
    if (on) {
      EXPECT_NE(beside, kClear) << "a fringe fading out beside the edge";
      EXPECT_LT(beside & 0xFF, 0xF0u) << "partly covered";
    } else {
      EXPECT_EQ(beside, kClear);
    }
    EXPECT_TRUE(gal_test::Near(Pixel(int32_t(x) + 4, 14), kVectorRed, kVectorTolerance));
  }
  draw.svg_aa = false;
}

TEST_F(VectorDraw, FringesKeepTheirScreenWidthThroughAZoomedView) {
  sprite::CSprite& square = Svg({Solid(kVectorRed, Square(8, 2))});
  graphics::Graphics& g = *f.r.graphics;
  g.draw.svg_aa = true;
  // Half the room onto the whole viewport: every room pixel two on the screen.
  g.SetViewRectangle(0, 0, float(gal_test::kWidth) / 2, float(gal_test::kHeight) / 2, 0);
  square.DrawExt(0, 4, 4, 1, 1, 0, 0xFFFFFF, 1);
  g.FlushBatch();
  g.draw.svg_aa = false;
  g.SetViewRectangle(0, 0, float(gal_test::kWidth), float(gal_test::kHeight), 0);
  // The square's right edge lies at screen x 24; its fringe reaches as far on the screen as
  // unzoomed (4 pixels), not twice that.
  EXPECT_TRUE(gal_test::Near(Pixel(20, 16), kVectorRed, kVectorTolerance)) << std::hex << Pixel(20, 16);
  EXPECT_NE(Pixel(25, 16), kClear) << "the fringe";
  EXPECT_EQ(Pixel(30, 16), kClear) << std::hex << Pixel(30, 16);
}

TEST_F(VectorDraw, ATimelineFrameShowsItsObjectsThroughTheirMatricesAndTransforms) {
  auto made = std::make_unique<sprite::CSprite>();
  made->kind = sprite::SpriteKind::Swf;
  made->width = made->height = 8;
  made->frame_count = 2;
  made->cull_radius = 64;
  made->vector = std::make_unique<sprite::VectorData>();
  sprite::VectorItem item;
  item.type = sprite::kVectorItemShape;
  item.groups.push_back(Solid(kVectorWhite, Square(8 * 20)));  // in twips
  made->vector->items.push_back(std::move(item));
  made->vector->frames.resize(2);
  sprite::VectorObject object;
  object.visible = true;
  object.multiplier[0] = object.multiplier[1] = object.multiplier[2] = object.multiplier[3] = 255;
  made->vector->frames[0].objects.push_back(object);
  object.matrix[2] = 20 * 20;                       // 20 pixels right
  object.multiplier[1] = object.multiplier[2] = 0;  // red only
  made->vector->frames[1].objects.push_back(object);
  sprite::CSprite& swf = *made;
  (void)sprite::SpriteAdd(std::move(made), "timeline");
  swf.DrawExt(0, 4, 4, 1, 1, 0, 0xFFFFFF, 1);
  swf.DrawExt(1, 4, 4, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_TRUE(gal_test::Near(Pixel(8, 8), kVectorWhite, kVectorTolerance)) << "frame 0 at the position";
  EXPECT_TRUE(gal_test::Near(Pixel(28, 8), kVectorRed, kVectorTolerance))
      << "frame 1 moved by its matrix, red only";
  EXPECT_EQ(Pixel(18, 8), kClear);
}

// A display object of an item at (p_x, p_y) pixels, white (or red only), clipping up to p_clip_depth.

sprite::VectorObject Placed(int32_t p_item, int32_t p_depth, float p_x, float p_y, int32_t p_clip_depth = 0,
                            bool p_red = false) {
  sprite::VectorObject object;
  object.visible = true;
  object.item = p_item;
  object.depth = p_depth;
  object.clip_depth = p_clip_depth;
  for (int32_t& m : object.multiplier) m = 255;
  if (p_red) object.multiplier[1] = object.multiplier[2] = 0;
  object.matrix[2] = p_x * 20, object.matrix[5] = p_y * 20;
  return object;
}

TEST_F(VectorDraw, AClipLayerShowsTheObjectsUpToItsDepthOnlyInsideItsShape) {
  auto made = std::make_unique<sprite::CSprite>();
  made->kind = sprite::SpriteKind::Swf;
  made->width = made->height = 24;
  made->frame_count = 1;
  made->cull_radius = 64;
  made->vector = std::make_unique<sprite::VectorData>();
  for (float width : {8.0f, 16.0f}) {
    sprite::VectorItem item;
    item.type = sprite::kVectorItemShape;
    sprite::VectorSubshape rect = Square(8 * 20);
    rect.fill.points = {0, 0, width * 20, 0, width * 20, 160, 0, 160};
    item.groups.push_back(Solid(kVectorWhite, rect));
    made->vector->items.push_back(std::move(item));
  }
  made->vector->frames.resize(1);
  made->vector->frames[0].objects = {Placed(0, 1, 0, 0, 3), Placed(1, 2, 0, 0, 0, true), Placed(1, 4, 0, 10)};
  sprite::CSprite& swf = *made;
  (void)sprite::SpriteAdd(std::move(made), "clipped");
  swf.DrawExt(0, 4, 4, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_TRUE(gal_test::Near(Pixel(8, 8), kVectorRed, kVectorTolerance)) << "inside the clip shape";
  EXPECT_EQ(Pixel(16, 8), kClear) << "outside it the clipped object does not show";
  EXPECT_TRUE(gal_test::Near(Pixel(16, 18), kVectorWhite, kVectorTolerance))
      << "below the clip depth: unclipped";
  EXPECT_EQ(f.r.graphics->render_states.GetRenderState(graphics::kRsStencilEnable), 0u)
      << "the states come back";
  swf.DrawExt(0, 30, 4, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(Pixel(42, 8), kClear) << "the closed layer left no stencil behind";
  EXPECT_TRUE(gal_test::Near(Pixel(34, 8), kVectorRed, kVectorTolerance));
}

// Stretched, a vector sprite is scaled to the size asked for and its origin never applies: the
// image's top-left corner lands on the position, as a bitmap sprite's does.
TEST_F(VectorDraw, StretchedDrawingScalesToTheSizeFromTheTopLeftCorner) {
  sprite::CSprite& square = Svg({Solid(kVectorRed, Square(4))}, 8, 8);
  square.x_origin = square.y_origin = 4;
  square.DrawStretched(0, 10, 10, 16, 16, 0xFFFFFF, 1);
  const struct {
    int32_t x, y;
    bool red;
  } cases[] = {{11, 11, true},  {16, 16, true}, {19, 12, false},
               {12, 19, false}, {4, 4, false},  {7, 12, false}};
  for (const auto& c : cases) {
    if (c.red)
      EXPECT_TRUE(gal_test::Near(Pixel(c.x, c.y), kVectorRed, kVectorTolerance))
          << c.x << ", " << c.y << ": " << std::hex << Pixel(c.x, c.y);
    else
      EXPECT_EQ(Pixel(c.x, c.y), kClear) << c.x << ", " << c.y;
  }
}

TEST_F(VectorDraw, TilingAlongOneAxisRepeatsAcrossTheRegionAndDrawsOnceDown) {
  sprite::CSprite& square = Svg({Solid(kVectorRed, Square(4))}, 8, 8);
  const float region[4] = {0, 0, 64, 32};
  square.DrawTiled(0, 3, 10, 1, 1, true, false, region, 0xFFFFFF, 1);
  for (int32_t x : {5, 13, 21, 61})
    EXPECT_TRUE(gal_test::Near(Pixel(x, 12), kVectorRed, kVectorTolerance)) << x;
  for (int32_t x : {1, 9, 17}) EXPECT_EQ(Pixel(x, 12), kClear) << "the tiles' empty halves at " << x;
  EXPECT_EQ(Pixel(5, 4), kClear) << "not tiled down";
  EXPECT_EQ(Pixel(5, 20), kClear);
}

// A bitmap fill of p_kind naming item (kind 1) or frame entry (kind 3) p_bitmap, each bitmap pixel
// p_scale shape units.
sprite::VectorFill BitmapFill(int32_t p_kind, int32_t p_bitmap, float p_scale) {
  sprite::VectorFill fill;
  fill.type = sprite::kVectorFillBitmap;
  fill.bitmap_kind = p_kind;
  fill.bitmap_id = p_bitmap;
  fill.bitmap_item = p_bitmap;
  const float matrix[6] = {p_scale, 0, 0, 0, p_scale, 0};
  std::copy(matrix, matrix + 6, fill.matrix);
  return fill;
}

TEST_F(VectorDraw, AnEmbeddedBitmapFillRepeatsOrClipsAndIsSmoothedOrHard) {
  // 2 x 2 texels stored blue first: red, green / blue, white; each 4 pixels (80 twips) on screen.
  sprite::VectorItem bitmap;
  bitmap.type = sprite::kVectorItemBitmap;
  bitmap.bitmap_kind = 6;
  bitmap.width = bitmap.height = 2;
  bitmap.image = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
  const struct {
    int32_t kind;
    float x;
    std::vector<std::pair<std::pair<int32_t, int32_t>, uint32_t>> pixels;  // inside the square
  } cases[] = {
      {sprite::kVectorBitmapHard,
       0,
       {{{2, 2}, kVectorRed},
        {{6, 2}, 0xFF00FF00},
        {{2, 6}, 0xFFFF0000},
        {{6, 6}, kVectorWhite},
        {{10, 2}, kVectorRed},
        {{14, 14}, kVectorWhite}}},
      {sprite::kVectorBitmapHard | sprite::kVectorBitmapClipped,
       20,
       {{{2, 2}, kVectorRed}, {{10, 2}, 0xFF00FF00}, {{2, 10}, 0xFFFF0000}, {{10, 10}, kVectorWhite}}},
  };
  graphics::RenderStateManager& states = f.r.graphics->render_states;
  const int sampling[] = {graphics::kSsAddressU, graphics::kSsAddressV, graphics::kSsMagFilter,
                          graphics::kSsMinFilter};
  uint32_t before[std::size(sampling)];
  for (size_t i = 0; i < std::size(sampling); ++i) before[i] = states.GetSamplerState(0, sampling[i]);
  for (const auto& c : cases) {
    SwfFilled(bitmap, BitmapFill(c.kind, 0, 80), 16).DrawExt(0, c.x, 0, 1, 1, 0, 0xFFFFFF, 1);
    for (const auto& [at, colour] : c.pixels)
      EXPECT_TRUE(gal_test::Near(Pixel(int32_t(c.x) + at.first, at.second), colour, kVectorTolerance))
          << "kind " << c.kind << " at " << at.first << ", " << at.second << ": " << std::hex
          << Pixel(int32_t(c.x) + at.first, at.second);
  }
  // Smoothed, the texels blend where they meet: red and green at once half a texel across.
  sprite::CSprite& smooth = SwfFilled(bitmap, BitmapFill(0, 0, 80), 16);
  smooth.DrawExt(0, 40, 0, 1, 1, 0, 0xFFFFFF, 1);
  const uint32_t blend = Pixel(44, 2);
  EXPECT_GT(blend & 0xFF, 40u) << std::hex << blend;
  EXPECT_GT(blend >> 8 & 0xFF, 40u) << std::hex << blend;
  EXPECT_LT(blend & 0xFF, 215u) << std::hex << blend;
  ASSERT_GE(smooth.vector->items[0].page, 0) << "decoded at its first draw";
  EXPECT_EQ(smooth.vector->made_pages.size(), 1u);
  for (size_t i = 0; i < std::size(sampling); ++i)
    EXPECT_EQ(states.GetSamplerState(0, sampling[i]), before[i]) << "put back: " << sampling[i];
}

TEST_F(VectorDraw, AFrameEntryFillFoldsTheEntrysRegionIn) {
  // The fixture's frame 1 (quadrants red, green / blue, white on the right half of its page),
  // each entry pixel 2 screen pixels; a fill naming an entry past the list draws nothing.
  std::vector<sprite::VectorStyleGroup> groups = {Solid(0, Square(8)), Solid(0, Square(8))};
  groups[0].fills[0] = BitmapFill(sprite::kVectorBitmapHard | sprite::kVectorBitmapClipped, 0, 2);
  groups[1].fills[0] = BitmapFill(sprite::kVectorBitmapHard, 3, 2);
  sprite::CSprite& svg = Svg(groups);
  svg.frames = {&f.entries[1]};
  svg.DrawExt(0, 0, 20, 1, 1, 0, 0xFFFFFF, 1);
  const struct {
    int32_t x, y;
    uint32_t colour;
  } cases[] = {{1, 21, kVectorRed}, {6, 21, 0xFF00FF00}, {1, 26, 0xFFFF0000}, {6, 26, kVectorWhite}};
  for (const auto& c : cases)
    EXPECT_TRUE(gal_test::Near(Pixel(c.x, c.y), c.colour, kVectorTolerance))
        << c.x << ", " << c.y << ": " << std::hex << Pixel(c.x, c.y);
  EXPECT_EQ(Pixel(10, 21), kClear);

  // A kind-1 bitmap item naming the entry by its texture reference.
  sprite::VectorItem referenced;
  referenced.type = sprite::kVectorItemBitmap;
  referenced.texture_reference = 0;
  sprite::CSprite& swf = SwfFilled(referenced, BitmapFill(sprite::kVectorBitmapHard, 0, 40), 8);
  swf.frames = {&f.entries[1]};
  swf.DrawExt(0, 20, 20, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_TRUE(gal_test::Near(Pixel(21, 21), kVectorRed, kVectorTolerance)) << std::hex << Pixel(21, 21);
  EXPECT_TRUE(gal_test::Near(Pixel(26, 26), kVectorWhite, kVectorTolerance)) << std::hex << Pixel(26, 26);
}

TEST_F(VectorDraw, AFrameEntrySharingItsPageRepeatsAndClipsWithinItself) {
  // Each entry pixel 2 screen pixels, on a square of 24 on a cleared frame: the fixture's quadrants
  // repeated every 8 pixels; the same region trimmed into a 6 x 6 image at (1, 1), repeated every
  // 12 with its transparent margins; the yellow entry clipped, its edge (not the quadrants beside
  // it on the page) reaching past it.
  graphics::TPageEntry trimmed = f.entries[1];
  trimmed.x_offset = trimmed.y_offset = 1;
  trimmed.full_width = trimmed.full_height = 6;
  const struct {
    graphics::TPageEntry* entry;
    int32_t kind;
    std::vector<std::pair<std::pair<int32_t, int32_t>, uint32_t>> pixels;  // inside the square
  } cases[] = {
      {&f.entries[1],
       sprite::kVectorBitmapHard,
       {{{1, 1}, kVectorRed},
        {{9, 1}, kVectorRed},
        {{14, 1}, kGreen},
        {{9, 6}, kBlue},
        {{22, 22}, kVectorWhite},
        {{17, 9}, kVectorRed}}},
      {&trimmed,
       sprite::kVectorBitmapHard,
       {{{1, 1}, kClear},
        {{3, 3}, kVectorRed},
        {{13, 3}, kClear},
        {{15, 15}, kVectorRed},
        {{21, 21}, kWhite}}},
      {&f.entries[0],
       sprite::kVectorBitmapHard | sprite::kVectorBitmapClipped,
       {{{1, 1}, kYellow}, {{12, 1}, kYellow}, {{22, 22}, kYellow}}},
  };
  for (const auto& c : cases) {
    f.r.graphics->targets.Clear(kClear, 1.0f, 0, graphics::kClearColour);
    std::vector<sprite::VectorStyleGroup> groups = {Solid(0, Square(24))};
    groups[0].fills[0] = BitmapFill(c.kind, 0, 2);
    sprite::CSprite& svg = Svg(groups, 24, 24);
    svg.frames = {c.entry};
    for (int draw = 0; draw < 2; ++draw) svg.DrawExt(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(svg.vector->made_pages.size(), 1u) << "the entry's own page, made once";
    for (const auto& [at, colour] : c.pixels)
      EXPECT_TRUE(gal_test::Near(Pixel(at.first, at.second), colour, kVectorTolerance))
          << "kind " << c.kind << " at " << at.first << ", " << at.second << ": " << std::hex
          << Pixel(at.first, at.second);
  }
}

TEST_F(VectorDraw, ALargeMeshDrawsThroughItsIndicesAndTheBatchGoesOnAfterIt) {
  // 16 x 16 cells of two triangles (1,536 indices), 2 pixels each, red on the left half and white
  // on the right by their points' colours.
  sprite::VectorSubshape grid;
  grid.fill_style = 0;
  for (int32_t j = 0; j <= 16; ++j)
    for (int32_t i = 0; i <= 16; ++i) {
      grid.fill.points.push_back(float(2 * i));
      grid.fill.points.push_back(float(2 * j));
      grid.colours.push_back(i <= 8 ? kVectorRed : kVectorWhite);
    }
  for (uint16_t j = 0; j < 16; ++j)
    for (uint16_t i = 0; i < 16; ++i) {
      const uint16_t a = uint16_t(j * 17 + i), b = uint16_t(a + 1), c = uint16_t(a + 18),
                     d = uint16_t(a + 17);
      for (uint16_t index : {a, b, c, a, c, d}) grid.fill.triangles.push_back(index);
    }
  sprite::VectorStyleGroup group = Solid(0, grid);
  group.fills[0].type = sprite::kVectorFillGradient;
  const uint64_t before = f.r.graphics->batch.Statistics().batches;
  Svg({group}, 32, 32).DrawExt(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_GT(f.r.graphics->batch.Statistics().batches, before) << "drawn at once, not held in the batch";
  Svg({Solid(kVectorWhite, Square(4))}, 4, 4).DrawExt(0, 40, 4, 1, 1, 0, 0xFFFFFF, 1);
  for (auto [x, y] : {std::pair{3, 3}, {13, 28}})
    EXPECT_TRUE(gal_test::Near(Pixel(x, y), kVectorRed, kVectorTolerance)) << x << ", " << y;
  for (auto [x, y] : {std::pair{20, 3}, {30, 30}, {42, 6}})
    EXPECT_TRUE(gal_test::Near(Pixel(x, y), kVectorWhite, kVectorTolerance)) << x << ", " << y;
  EXPECT_EQ(Pixel(34, 20), kClear);
}

}  // namespace
}  // namespace sprite_test
