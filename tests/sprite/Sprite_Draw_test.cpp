// Sprites drawn through the drawing entries at known positions, scales, angles and frames, read
// back from the frame on llvmpipe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite_Shapes.h"
#include "tests/sprite/Sprite_Draw_Fixture.h"
#include "tests/support/Show_Every_Error.h"

namespace {

using namespace sprite_test;

// The sprites' owner whose collision settings the boxes read.
class SpriteDraw : public ::testing::Test {
 protected:
  sprite::SpriteSystem m_sprites;
};

// True when p_draw put vertices into the batch (the batch is flushed first, so a cull shows as none).
template <class Draw>
bool AddsToBatch(graphics::Graphics& p_graphics, Draw&& p_draw) {
  p_graphics.FlushBatch();
  const uint32_t before = p_graphics.batch.Count();
  p_draw();
  return p_graphics.batch.Count() != before;
}

TEST_F(SpriteDraw, EntriesPlaceFramesWhereAsked) {
  DrawFixture f;
  ASSERT_TRUE(f.r.Ready());
  sprite::CSprite& plain = f.Sprite();
  sprite::CSprite& centred = f.Sprite(2, 2);
  // Sub-image 1.7 is frame 1, scaled 2 at (10, 2): quadrants of 4 x 4 pixels.
  plain.DrawExt(1.7f, 10, 2, 2, 2, 0, 0xFFFFFF, 1);
  // Sub-image -0.5 floors to -1, frame 1 of 2; a quarter turn anticlockwise about origin (2, 2)
  // at (40, 16) takes offset (px, py) to (40 + py, 16 - px).
  centred.DrawExt(-0.5f, 40, 16, 1, 1, 90, 0xFFFFFF, 1);
  // The plain instance entry truncates: -0.5 is frame 0; drawn with its origin at (52, 4).
  centred.DrawForInstanceSimple(-0.5f, 52, 4);
  // Stretched to 8 x 4 at (20, 24): the origin never applies.
  centred.DrawStretched(1, 20, 24, 8, 4, 0xFFFFFF, 1);
  // Tinted blue at half alpha over the clear colour.
  plain.DrawForInstance(1, 30, 2, 1, 1, 0, 0xFF0000, 0.5f);
  const struct {
    int32_t x, y;
    uint32_t expected;
  } cases[] = {{11, 3, kRed},    {15, 3, kGreen},  {11, 7, kBlue},  {16, 8, kWhite},  {18, 3, kClear},
               {39, 17, kRed},   {39, 15, kGreen}, {41, 17, kBlue}, {41, 15, kWhite}, {43, 15, kClear},
               {50, 2, kYellow}, {53, 5, kYellow}, {54, 2, kClear}, {21, 24, kRed},   {26, 24, kGreen},
               {21, 27, kBlue},  {27, 27, kWhite}, {28, 24, kClear}};
  for (const auto& c : cases) EXPECT_EQ(f.Pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
  // Red texel tinted by blue is black; half of it over the clear grey (colour channels only).
  EXPECT_TRUE(gal_test::Near(f.Pixel(30, 2) & 0xFFFFFF, 0x101010, 2)) << std::hex << f.Pixel(30, 2);
}

TEST_F(SpriteDraw, MissingPagesAndEmptySpritesDrawNothing) {
  DrawFixture f;
  ASSERT_TRUE(f.r.Ready());
  sprite::CSprite& missing = f.Sprite(0, 0, {nullptr});
  missing.DrawExt(0, 2, 2, 1, 1, 0, 0xFFFFFF, 1);
  missing.Draw(0, 2, 2);
  sprite::CSprite& empty = f.Sprite();
  empty.frame_count = 0;
  empty.DrawExt(0, 2, 2, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(f.Pixel(3, 3), kClear);
}

TEST_F(SpriteDraw, CullingSkipsSpritesOutsideTheViewUnlessSwitchedOff) {
  DrawFixture f;
  ASSERT_TRUE(f.r.Ready());
  sprite::CSprite& plain = f.Sprite();
  const auto drawn = [&](float p_x) {
    return AddsToBatch(*f.r.graphics, [&] { plain.DrawExt(0, p_x, 0, 1, 1, 0, 0xFFFFFF, 1); });
  };
  EXPECT_TRUE(drawn(60));
  EXPECT_FALSE(drawn(-100));
  sprite::GetDrawSettings().cull = false;
  EXPECT_TRUE(drawn(-100));
  sprite::GetDrawSettings().cull = true;
  // gpu_set_sprite_cull(false) switches the test off as well, until it is switched on again.
  f.r.graphics->surfaces.sprite_cull_off = true;
  EXPECT_TRUE(drawn(-100));
  f.r.graphics->surfaces.sprite_cull_off = false;
  EXPECT_FALSE(drawn(-100));
  // A world matrix set within the frame scales the sprite's sphere by its longest axis: at x -20
  // the sprite is culled, then drawn once y is stretched 4 times (its sphere then reaches the view).
  EXPECT_FALSE(drawn(-20));
  graphics::Matrix44 stretched = graphics::Matrix44::Identity();
  stretched.m[0] = 0.5f;
  stretched.m[5] = 4.0f;
  f.r.graphics->targets.SetMatrix(graphics::kMatrixWorld, stretched);
  EXPECT_TRUE(drawn(-20));
  f.r.graphics->targets.SetMatrix(graphics::kMatrixWorld, graphics::Matrix44::Identity());
  EXPECT_FALSE(drawn(-20));
}

// The cull test keeps its planes while sprites draw: they must follow every change of the view
// (also one whose frustum something else asked for first) and of the draw depth.
TEST_F(SpriteDraw, CullingFollowsTheViewAndTheDrawDepth) {
  DrawFixture f;
  ASSERT_TRUE(f.r.Ready());
  sprite::CSprite& plain = f.Sprite();  // 4 x 4 from its top-left corner: cull radius 6
  graphics::Graphics& g = *f.r.graphics;
  const auto drawn = [&](float p_x) {
    return AddsToBatch(g, [&] { plain.DrawForInstanceSimple(0, p_x, 8); });
  };
  g.SetViewRectangle(0, 0, 64, 32, 0);
  EXPECT_TRUE(drawn(60));
  EXPECT_FALSE(drawn(80));
  EXPECT_TRUE(drawn(20));
  g.SetViewRectangle(40, 0, 64, 32, 0);
  EXPECT_TRUE(drawn(80));
  EXPECT_FALSE(drawn(20));
  g.SetViewRectangle(0, 0, 64, 32, 0);
  (void)g.GetFrustumPlanes();
  EXPECT_FALSE(drawn(80));
  EXPECT_TRUE(drawn(20));
  // A far plane 100 past the near one: depth 0 lies beyond it, the depth 50 past the eye within.
  g.targets.SetMatrix(graphics::kMatrixProjection, graphics::BuildOrtho(64, -32, 1, 100));
  EXPECT_FALSE(drawn(20));
  g.SetCurrentDrawDepth(50 - platform::kOrthoEyeDistance);
  EXPECT_TRUE(drawn(20));
  EXPECT_FALSE(drawn(80));
  g.SetCurrentDrawDepth(0);
  EXPECT_FALSE(drawn(20));
  sprite::GetDrawSettings().cull = false;
  EXPECT_TRUE(drawn(20));
  sprite::GetDrawSettings().cull = true;
}

// A surface set as the target brings its own view, and resetting the target brings the old one
// back: the kept planes follow both, so a sprite is culled by the view it is drawn into.
TEST_F(SpriteDraw, CullingFollowsTheSurfaceTargetAndItsReset) {
  DrawFixture f;
  ASSERT_TRUE(f.r.Ready());
  sprite::CSprite& plain = f.Sprite();  // cull radius 6
  graphics::Graphics& g = *f.r.graphics;
  const auto drawn = [&](float p_x) {
    return AddsToBatch(g, [&] { plain.DrawForInstanceSimple(0, p_x, 4); });
  };
  const int32_t surface = g.surfaces.Create(16, 16, -1, graphics::kSurfaceRgba8);
  ASSERT_GE(surface, 0);
  g.SetViewRectangle(0, 0, 64, 32, 0);
  EXPECT_TRUE(drawn(40));
  ASSERT_TRUE(g.surfaces.SetTargetStage(0, surface, -1));
  EXPECT_FALSE(drawn(40));
  EXPECT_TRUE(drawn(10));
  ASSERT_TRUE(g.surfaces.ResetTarget());
  EXPECT_TRUE(drawn(40));
  EXPECT_FALSE(drawn(80));
  g.FlushBatch();
  g.surfaces.Free(surface, false);
}

}  // namespace

namespace {

// A trimmed frame reads back at its full size with the image at its offset; a frame packed at
// half size reads back with each page pixel repeated.
TEST_F(SpriteDraw, FramesReadBackAtTheirFullSize) {
  DrawFixture f;
  ASSERT_TRUE(f.r.Ready());
  graphics::TPageEntry trimmed{4, 0, 4, 4, 1, 2, 4, 4, 8, 8, int16_t(f.page)};
  graphics::TPageEntry halved{4, 0, 4, 4, 0, 0, 8, 8, 4, 4, int16_t(f.page)};
  sprite::CSprite& s = f.Sprite(0, 0, {&trimmed, &halved});
  const graphics::CBitmap32 first = sprite::GenerateBitmapDataForFrame(s, 0);
  ASSERT_TRUE(first.IsValid());
  ASSERT_EQ(first.GetWidth(), 8);
  ASSERT_EQ(first.GetHeight(), 8);
  const graphics::CBitmap32 second = sprite::GenerateBitmapDataForFrame(s, 1);
  ASSERT_TRUE(second.IsValid());
  const struct {
    const graphics::CBitmap32* bitmap;
    int32_t x, y;
    uint32_t expected;
  } cases[] = {{&first, 1, 2, kRed},    {&first, 4, 2, kGreen}, {&first, 1, 5, kBlue},
               {&first, 0, 0, 0},       {&first, 5, 6, 0},      {&second, 3, 3, kRed},
               {&second, 4, 3, kGreen}, {&second, 7, 7, kWhite}};
  for (const auto& c : cases)
    EXPECT_EQ(c.bitmap->GetPixels()[size_t(c.y * c.bitmap->GetWidth() + c.x)], c.expected)
        << c.x << "," << c.y;
  EXPECT_FALSE(sprite::GenerateBitmapDataForFrame(s, 2).IsValid());
}

// A frame whose offset in its untrimmed image is negative (a damaged or hostile entry) is read
// back inside its bitmap, at the left or top edge, as one at offset 0 is.
TEST_F(SpriteDraw, NegativeFrameOffsetsStayInsideTheBitmap) {
  DrawFixture f;
  ASSERT_TRUE(f.r.Ready());
  const auto page = int16_t(f.page);
  graphics::TPageEntry entries[] = {
      {4, 0, 4, 4, -3, -2, 4, 4, 8, 8, page}, {4, 0, 4, 4, 0, 0, 4, 4, 8, 8, page},
      {4, 0, 4, 4, -3, 0, 8, 8, 4, 4, page},  {4, 0, 4, 4, 0, 0, 8, 8, 4, 4, page},
      {4, 0, 4, 4, 2, -7, 4, 4, 8, 8, page},  {4, 0, 4, 4, 2, 0, 4, 4, 8, 8, page},
  };
  sprite::CSprite& s =
      f.Sprite(0, 0, {&entries[0], &entries[1], &entries[2], &entries[3], &entries[4], &entries[5]});
  for (int32_t frame = 0; frame < 6; frame += 2) {
    const graphics::CBitmap32 negative = sprite::GenerateBitmapDataForFrame(s, frame);
    const graphics::CBitmap32 placed = sprite::GenerateBitmapDataForFrame(s, frame + 1);
    ASSERT_TRUE(negative.IsValid()) << frame;
    ASSERT_TRUE(placed.IsValid()) << frame;
    EXPECT_EQ(negative.GetWidth(), placed.GetWidth()) << frame;
    EXPECT_EQ(negative.GetPixels(), placed.GetPixels()) << frame;
  }
}

// A frame on a page of another format than 8-bit RGBA is not read back, and the error names the
// page's format.
TEST_F(SpriteDraw, FramesOnPagesOfOtherFormatsNameTheFormat) {
  DrawFixture f;
  ASSERT_TRUE(f.r.Ready());
  const struct {
    uint32_t format;
    const char* name;
  } cases[] = {{graphics::kSurfaceRgba16Float, "surface_rgba16float"},
               {graphics::kSurfaceR8, "surface_r8unorm"},
               {graphics::kSurfaceRg8, "surface_rg8unorm"}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> texels(size_t(4 * 4) * graphics::SurfaceFormatBytesPerPixel(c.format), 0x3C);
    const int32_t page =
        f.r.graphics->texture_pages.CreateFromPixels(4, 4, texels.data(), texels.size(), c.format);
    ASSERT_GE(page, 0) << c.name;
    graphics::TPageEntry entry{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(page)};
    sprite::CSprite& s = f.Sprite(0, 0, {&entry});
    testing_support::ShowEveryError show;
    script::SetLastErrorText("");
    EXPECT_FALSE(sprite::GenerateBitmapDataForFrame(s, 0).IsValid()) << c.name;
    const std::string expected =
        std::string("GenerateBitmapDataForFrame() - can't use texture with format ") + c.name +
        ", must be surface_rgba8unorm";
    EXPECT_NE(std::string(script::LastErrorText()).find(expected), std::string::npos)
        << script::LastErrorText();
  }
}

// A frame whose untrimmed size, scaled as its page region is, exceeds the largest image is
// refused instead of allocated; one just inside the largest side is read back.
TEST_F(SpriteDraw, OversizedUntrimmedFramesAreRefused) {
  DrawFixture f;
  ASSERT_TRUE(f.r.Ready());
  const auto page = int16_t(f.page);
  graphics::TPageEntry entries[] = {
      {4, 0, 1, 1, 0, 0, 32767, 32767, 32767, 32767, page},
      {4, 0, 4, 4, 0, 0, 4, 4, 16385, 1, page},
      {4, 0, 4, 4, 0, 0, 4, 4, 64, 4, page},
  };
  sprite::CSprite& s = f.Sprite(0, 0, {&entries[0], &entries[1], &entries[2]});
  EXPECT_FALSE(sprite::GenerateBitmapDataForFrame(s, 0).IsValid());
  EXPECT_FALSE(sprite::GenerateBitmapDataForFrame(s, 1).IsValid());
  const graphics::CBitmap32 wide = sprite::GenerateBitmapDataForFrame(s, 2);
  ASSERT_TRUE(wide.IsValid());
  EXPECT_EQ(wide.GetWidth(), 64);
}

// The automatic box is the union of every frame's opaque pixels read back from the page: frame
// 0 sits at (1, 2) and frame 1 at (3, 1) in 8 x 8 frames, each 4 x 4 and opaque. A frame with
// nothing opaque pulls left and top to 0.
TEST_F(SpriteDraw, AutomaticBoxWidensByEachFramesOpaquePixels) {
  DrawFixture f;
  ASSERT_TRUE(f.r.Ready());
  graphics::TPageEntry low{0, 0, 4, 4, 1, 2, 4, 4, 8, 8, int16_t(f.page)};
  graphics::TPageEntry high{4, 0, 4, 4, 3, 1, 4, 4, 8, 8, int16_t(f.page)};
  sprite::CSprite& s = f.Sprite(0, 0, {&low, &high});
  s.width = s.height = 8;
  const auto box = [&] { return std::vector<float>{s.bbox_left, s.bbox_top, s.bbox_right, s.bbox_bottom}; };
  s.SetBBoxMode(int32_t(sprite::BBoxMode::FullImage));
  EXPECT_EQ(box(), (std::vector<float>{0, 0, 7, 7}));
  s.SetBBoxMode(int32_t(sprite::BBoxMode::Automatic));
  EXPECT_EQ(box(), (std::vector<float>{1, 1, 6, 5}));
  // Not transparent: automatic still takes the pixels.
  s.transparent = false;
  s.SetBBoxMode(int32_t(sprite::BBoxMode::Manual));
  s.SetBBoxMode(int32_t(sprite::BBoxMode::Automatic));
  EXPECT_EQ(box(), (std::vector<float>{1, 1, 6, 5}));

  const std::vector<uint32_t> clear(16, 0x00FFFFFF);
  const int32_t empty_page = f.r.graphics->texture_pages.CreateFromPixels(
      4, 4, clear.data(), clear.size() * 4, graphics::kFormatRgba8);
  graphics::TPageEntry empty{0, 0, 4, 4, 0, 0, 4, 4, 8, 8, int16_t(empty_page)};
  s.frames = {&high, &empty};
  s.SetBBoxMode(int32_t(sprite::BBoxMode::Manual));
  s.SetBBoxMode(int32_t(sprite::BBoxMode::Automatic));
  EXPECT_EQ(box(), (std::vector<float>{0, 0, 6, 4}));
  s.frames = {&empty, &empty};
  s.SetBBoxMode(int32_t(sprite::BBoxMode::Manual));
  s.SetBBoxMode(int32_t(sprite::BBoxMode::Automatic));
  EXPECT_EQ(box(), (std::vector<float>{0, 0, 0, 0}));
}

}  // namespace
