// Frame masks by shape and the convex outline of a frame's opaque pixels, on bitmaps made here.
#include "runner/sprite/Sprite_Shapes.h"

#include <gtest/gtest.h>

#include "runner/graphics/Graphics.h"

namespace {

using sprite::HullPoint;
using sprite::MaskShape;

// A w x h sprite whose box is the whole frame.
void Box(sprite::CSprite& r_sprite, int32_t p_width, int32_t p_height) {
  r_sprite.width = p_width;
  r_sprite.height = p_height;
  r_sprite.bbox_right = float(p_width - 1);
  r_sprite.bbox_bottom = float(p_height - 1);
}

bool Bit(const sprite::CSprite& p_sprite, const std::vector<uint8_t>& p_mask, int64_t p_x, int64_t p_y) {
  return p_sprite.MaskPixelSet(p_x, p_y, p_mask);
}

TEST(SpriteShapes, InscribedShapesKeepInsideTheBox) {
  sprite::CSprite s;
  Box(s, 10, 10);
  std::vector<uint8_t> ellipse(s.MaskSize(), 0xFF);
  std::vector<uint8_t> diamond(s.MaskSize(), 0xFF);
  sprite::FillFrameMask(s, {}, ellipse, nullptr, MaskShape::Ellipse, 0);
  sprite::FillFrameMask(s, {}, diamond, nullptr, MaskShape::Diamond, 0);
  const struct {
    int64_t x, y;
    bool in_ellipse, in_diamond;
  } cases[] = {{0, 0, false, false}, {9, 9, false, false}, {4, 4, true, true},   {5, 5, true, true},
               {0, 4, true, false},  {1, 4, true, true},   {0, 1, false, false}, {1, 1, true, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(Bit(s, ellipse, c.x, c.y), c.in_ellipse) << "ellipse " << c.x << "," << c.y;
    EXPECT_EQ(Bit(s, diamond, c.x, c.y), c.in_diamond) << "diamond " << c.x << "," << c.y;
  }
  std::vector<uint8_t> rectangle(s.MaskSize(), 0xFF);
  sprite::FillFrameMask(s, {}, rectangle, nullptr, MaskShape::Rectangle, 0);
  EXPECT_EQ(rectangle, std::vector<uint8_t>(s.MaskSize(), 0));
}

TEST(SpriteShapes, PreciseMasksCompareAlphaWithTheTolerance) {
  // Alphas 0, 1, 0x80 and 0xFF along one row; the last pixel also set in the other mask.
  sprite::CSprite s;
  Box(s, 4, 1);
  const graphics::CBitmap32 bitmap =
      graphics::CBitmap32::FromPixels({0x00FFFFFF, 0x01000000, 0x80000000, 0xFF000000}, 4, 1);
  const std::vector<uint8_t> other = {0x10};
  const struct {
    uint32_t tolerance;
    bool with_other;
    uint8_t expected;
  } cases[] = {
      {0, false, 0x70}, {0x80u << 24, false, 0x10}, {0xFFu << 24, false, 0x00}, {0xFFu << 24, true, 0x10}};
  for (const auto& c : cases) {
    std::vector<uint8_t> mask(s.MaskSize());
    sprite::FillFrameMask(s, c.with_other ? std::span<const uint8_t>(other) : std::span<const uint8_t>(),
                          mask, &bitmap, MaskShape::Precise, c.tolerance);
    EXPECT_EQ(mask[0], c.expected) << std::hex << c.tolerance;
  }
}

// A manual box reaching past the frame: a precise or rectangle mask keeps to the frame's pixels
// (the box is cut to the frame), an inscribed shape keeps the box as given. The 2 x 2 frame has
// one opaque pixel, at 0, 1.
TEST(SpriteShapes, ManualBoxesPastTheFrameTakeNoPixelsFromOtherRows) {
  const struct {
    sprite::RectF box;
    MaskShape shape;
    sprite::RectF expected_box;
  } cases[] = {{{0, 0, 3, 1}, MaskShape::Precise, {0, 0, 1, 1}},
               {{-2, 0, 1, 1}, MaskShape::Precise, {0, 0, 1, 1}},
               {{0, -1, 1, 5}, MaskShape::Precise, {0, 0, 1, 1}},
               {{-2, -1, 3, 5}, MaskShape::Rectangle, {0, 0, 1, 1}},
               {{-2, -1, 3, 5}, MaskShape::Ellipse, {-2, -1, 3, 5}}};
  for (const auto& c : cases) {
    sprite::CSprite s;
    s.width = s.height = 2;
    s.frame_count = 1;
    s.bitmaps = {graphics::CBitmap32::FromPixels({0, 0, 0xFF000000, 0}, 2, 2)};
    s.SetCollisionMask(false, int32_t(sprite::BBoxMode::Manual), c.box, int32_t(c.shape), 0);
    EXPECT_EQ(s.bbox_left, c.expected_box.left) << int(c.shape) << " " << c.box.left;
    EXPECT_EQ(s.bbox_top, c.expected_box.top) << int(c.shape) << " " << c.box.left;
    EXPECT_EQ(s.bbox_right, c.expected_box.right) << int(c.shape) << " " << c.box.left;
    EXPECT_EQ(s.bbox_bottom, c.expected_box.bottom) << int(c.shape) << " " << c.box.left;
    if (c.shape != MaskShape::Precise) continue;
    const std::span<const uint8_t> mask = s.GetMaskData(0);
    for (int64_t y = -1; y <= 5; ++y) {
      for (int64_t x = -2; x <= 3; ++x)
        EXPECT_EQ(s.MaskPixelSet(x, y, mask), x == 0 && y == 1) << c.box.left << ": " << x << "," << y;
    }
  }
}

// An inscribed shape in a box far larger than any image gets no masks (the box alone collides);
// a box past the frame but of a sensible size still gets its mask. Two frames of 2 x 2.
TEST(SpriteShapes, InscribedShapesInHugeBoxesBuildNoMasks) {
  const struct {
    sprite::RectF box;
    MaskShape shape;
    bool separate;
    bool masks;
  } cases[] = {{{-1e7f, -1e7f, 1e7f, 1e7f}, MaskShape::Ellipse, false, false},
               {{-1e7f, -1e7f, 1e7f, 1e7f}, MaskShape::Diamond, true, false},
               {{0, 0, 2e6f, 2e6f}, MaskShape::Ellipse, false, false},
               {{-50, -50, 50, 50}, MaskShape::Ellipse, true, true}};
  for (const auto& c : cases) {
    sprite::CSprite s;
    s.width = s.height = 2;
    s.frame_count = 2;
    const graphics::CBitmap32 frame = graphics::CBitmap32::FromPixels({0, 0, 0xFF000000, 0}, 2, 2);
    s.bitmaps = {frame, frame};
    s.SetCollisionMask(c.separate, int32_t(sprite::BBoxMode::Manual), c.box, int32_t(c.shape), 0);
    EXPECT_EQ(s.bbox_right, c.box.right) << c.box.right;
    EXPECT_EQ(!s.runtime_masks.empty(), c.masks) << c.box.right;
    EXPECT_EQ(s.IsPrecise(), c.masks) << c.box.right;
    if (c.masks) {
      EXPECT_TRUE(s.MaskPixelSet(0, 0, s.GetMaskData(0)));
    }
  }
}

// A manual box set on its own, far larger than any image, makes no masks when the precise masks
// are rebuilt from the frames.
TEST(SpriteShapes, RebuiltMasksOfAHugeManualBoxAreNotMade) {
  sprite::CSprite s;
  s.width = s.height = 2;
  s.frame_count = 1;
  s.bitmaps = {graphics::CBitmap32::FromPixels({0, 0, 0xFF000000, 0}, 2, 2)};
  s.bbox_mode = sprite::BBoxMode::Manual;
  s.SetManualBBox({-1e7f, -1e7f, 1e7f, 1e7f});
  s.BuildMasksFromBitmaps();
  EXPECT_TRUE(s.runtime_masks.empty());
  EXPECT_EQ(s.bbox_left, -1e7f);
}

// A manual box past the frame set on its own stays as given, and the precise masks rebuilt from
// the frames take no pixels from other rows. The 2 x 2 frame has one opaque pixel, at 0, 1.
TEST(SpriteShapes, RebuiltMasksOfAManualBoxPastTheFrameKeepToTheFrame) {
  const sprite::RectF boxes[] = {{0, 0, 3, 1}, {-2, 0, 1, 1}, {0, -1, 1, 5}, {-2, -1, 3, 5}, {1, 1, 3, 2}};
  for (const sprite::RectF& box : boxes) {
    sprite::CSprite s;
    s.width = s.height = 2;
    s.frame_count = 1;
    s.bitmaps = {graphics::CBitmap32::FromPixels({0, 0, 0xFF000000, 0}, 2, 2)};
    s.bbox_mode = sprite::BBoxMode::Manual;
    s.SetManualBBox(box);
    s.BuildMasksFromBitmaps();
    EXPECT_EQ(s.bbox_left, box.left);
    EXPECT_EQ(s.bbox_bottom, box.bottom);
    ASSERT_EQ(s.runtime_masks.size(), 1u);
    const std::span<const uint8_t> mask = s.GetMaskData(0);
    for (int64_t y = -1; y <= 5; ++y) {
      for (int64_t x = -2; x <= 3; ++x) {
        const bool inside = x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
        EXPECT_EQ(s.MaskPixelSet(x, y, mask), inside && x == 0 && y == 1)
            << box.left << ": " << x << "," << y;
      }
    }
  }
}

// The automatic box of a mask takes the pixels whose alpha is above the tolerance: two frames of
// 4 x 2 with faint pixels (alpha 0x10) around opaque ones.
TEST(SpriteShapes, AutomaticBoxesKeepToPixelsAboveTheTolerance) {
  const struct {
    uint32_t tolerance;
    MaskShape shape;
    sprite::RectF expected_box;
  } cases[] = {{0, MaskShape::Rectangle, {0, 0, 3, 1}},
               {0x20, MaskShape::Rectangle, {1, 0, 2, 1}},
               {0x20, MaskShape::Precise, {1, 0, 2, 1}},
               {0xFF, MaskShape::Ellipse, {0, 0, 0, 0}}};
  for (const auto& c : cases) {
    sprite::CSprite s;
    s.width = 4;
    s.height = 2;
    s.frame_count = 2;
    s.bitmaps = {graphics::CBitmap32::FromPixels(
                     {0x10000000, 0xFF000000, 0x10000000, 0x10000000, 0, 0, 0, 0x10000000}, 4, 2),
                 graphics::CBitmap32::FromPixels({0, 0, 0, 0, 0, 0x10000000, 0xFF000000, 0}, 4, 2)};
    s.SetCollisionMask(true, int32_t(sprite::BBoxMode::Automatic), {}, int32_t(c.shape), c.tolerance << 24);
    EXPECT_EQ(s.bbox_left, c.expected_box.left) << c.tolerance << " " << int(c.shape);
    EXPECT_EQ(s.bbox_top, c.expected_box.top) << c.tolerance << " " << int(c.shape);
    EXPECT_EQ(s.bbox_right, c.expected_box.right) << c.tolerance << " " << int(c.shape);
    EXPECT_EQ(s.bbox_bottom, c.expected_box.bottom) << c.tolerance << " " << int(c.shape);
  }
}

std::vector<std::pair<float, float>> Points(const std::vector<HullPoint>& p_hull) {
  std::vector<std::pair<float, float>> points;
  for (const HullPoint& p : p_hull) points.emplace_back(p.x, p.y);
  return points;
}

TEST(SpriteShapes, ConvexHullOfOpaquePixels) {
  // An opaque square over columns 2..5 and rows 3..6 of an 8 x 8 frame, plus a lone pixel.
  std::vector<uint32_t> pixels(64, 0x00FFFFFF);
  for (int y = 3; y <= 6; ++y)
    for (int x = 2; x <= 5; ++x) pixels[size_t(y * 8 + x)] = 0xFF000000;
  const graphics::CBitmap32 square = graphics::CBitmap32::FromPixels(pixels, 8, 8);
  const sprite::RectF box{0, 0, 7, 7};
  using P = std::vector<std::pair<float, float>>;
  EXPECT_EQ(Points(sprite::ConvexHullOfBitmap(square, box, -1)), (P{{5, 6}, {5, 3}, {2, 3}, {2, 6}}));
  EXPECT_EQ(Points(sprite::ConvexHullOfBitmap(square, box, 9)), (P{{5, 6}, {5, 3}, {2, 3}, {2, 6}}));
  // Four equal edges: the first merges into its mid-point.
  EXPECT_EQ(Points(sprite::ConvexHullOfBitmap(square, box, 3)), (P{{5, 4.5f}, {2, 3}, {2, 6}}));
  std::vector<uint32_t> lone(64, 0);
  lone[size_t(2 * 8 + 6)] = 0x01000000;
  EXPECT_EQ(Points(sprite::ConvexHullOfBitmap(graphics::CBitmap32::FromPixels(lone, 8, 8), box, -1)),
            (P{{6, 2}}));
  EXPECT_TRUE(
      sprite::ConvexHullOfBitmap(graphics::CBitmap32::FromPixels(std::vector<uint32_t>(64, 0), 8, 8), box, -1)
          .empty());
}

// A box that reaches past the frame, up to the ends of the 32-bit range (a manual box or one
// from the game data), is scanned only where the frame has pixels.
TEST(SpriteShapes, ConvexHullOfABoxBeyondTheFrame) {
  std::vector<uint32_t> lone(64, 0);
  lone[size_t(2 * 8 + 6)] = 0xFF000000;
  const graphics::CBitmap32 frame = graphics::CBitmap32::FromPixels(lone, 8, 8);
  using P = std::vector<std::pair<float, float>>;
  const struct {
    sprite::RectF box;
    P hull;
  } kCases[] = {
      {{-5, -5, 100, 100}, P{{6, 2}}},
      {{2147483520.0f, 0, 2147483648.0f, 7}, P{}},
      {{0, -2147483648.0f, 7, -2147483520.0f}, P{}},
      {{0, 2147483520.0f, 7, 2147483648.0f}, P{}},
      {{-2147483648.0f, 2, 2147483648.0f, 2}, P{{6, 2}}},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(Points(sprite::ConvexHullOfBitmap(frame, c.box, -1)), c.hull) << c.box.left << " " << c.box.top;
}

}  // namespace
