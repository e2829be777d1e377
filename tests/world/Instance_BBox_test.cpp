#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "runner/script/Script.h"
#include "runner/world/Instance_Class.h"
#include "tests/world/Collision_Fixture.h"

namespace world {
namespace {

class BBoxTest : public testing_support::CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    ASSERT_TRUE(LoadObjects({Named("o_thing")}));
  }

  // An instance of the sprite at (x, y), its box up to date.
  CInstance* At(int32_t p_sprite, float p_x, float p_y) {
    CInstance* instance = Spawn(0, p_x, p_y);
    instance->SetSpriteIndex(p_sprite);
    instance->RefreshBoundingBox(true);
    return instance;
  }

  static void ExpectBox(const CInstance* p_instance, BBox p_box) {
    EXPECT_FLOAT_EQ(p_instance->bbox_left, p_box.left);
    EXPECT_FLOAT_EQ(p_instance->bbox_top, p_box.top);
    EXPECT_FLOAT_EQ(p_instance->bbox_right, p_box.right);
    EXPECT_FLOAT_EQ(p_instance->bbox_bottom, p_box.bottom);
  }
};

TEST_F(BBoxTest, TheBoxOfAnUnrotatedSprite) {
  const int32_t plain = AddSprite({});
  const int32_t centred = AddSprite({.x_origin = 8, .y_origin = 8});
  const int32_t masked =
      AddSprite({.x_origin = 4, .y_origin = 4, .left = 2, .top = 3, .right = 5, .bottom = 7});
  struct Case {
    bool inclusive;
    int32_t sprite;
    float xscale, yscale;
    BBox box;
  };
  const Case cases[] = {
      {false, plain, 1, 1, {10, 20, 26, 36}},
      {true, plain, 1, 1, {10, 20, 25, 35}},
      {false, plain, -1, 1, {-6, 20, 10, 36}},  // a mirrored box is put back in order
      {false, centred, 2, 0.5f, {-6, 16, 26, 24}},
      {false, masked, 1, 1, {8, 19, 12, 24}},
      {true, masked, 1, 1, {8, 19, 11, 23}},
      {true, plain, 1.3f, 1, {10, 20, 30, 35}},  // 10 + 20.8 rounds to 31, less 1
  };
  for (const Case& c : cases) {
    SetInclusive(c.inclusive);
    CInstance* instance = At(c.sprite, 10, 20);
    instance->SetImageXScale(c.xscale);
    instance->SetImageYScale(c.yscale);
    instance->RefreshBoundingBox(true);
    SCOPED_TRACE(testing::Message() << "sprite " << c.sprite << " scale " << c.xscale << " inclusive "
                                    << c.inclusive);
    ExpectBox(instance, c.box);
    EXPECT_FALSE(instance->flags & kInstanceBBoxDirty);
  }
}

TEST_F(BBoxTest, TheMaskSpriteGivesTheShapeAndNoSpriteGivesAPoint) {
  const int32_t body = AddSprite({});
  const int32_t mask = AddSprite({.width = 4, .height = 4});
  CInstance* instance = At(body, 10, 20);
  instance->SetMaskIndex(mask);
  instance->RefreshBoundingBox(true);
  ExpectBox(instance, {10, 20, 14, 24});

  CInstance* bare = At(-1, 30, 40);
  ExpectBox(bare, {30, 40, 30, 40});
  EXPECT_FALSE(bare->CollisionPoint(30, 40, false));
  EXPECT_FALSE(bare->CollisionRectangle(0, 0, 100, 100, false));
  EXPECT_FALSE(bare->CollidesWithInstance(At(body, 25, 35), true));
  instance->SetMaskIndex(99);  // a mask that names no sprite: no shape, no fallback to the sprite
  instance->RefreshBoundingBox(true);
  ExpectBox(instance, {10, 20, 10, 20});
}

TEST_F(BBoxTest, ARotatedBoxBoundsTheOrientedBox) {
  const int32_t sprite = AddSprite({.width = 20, .height = 6, .x_origin = 5, .y_origin = 3});
  for (bool inclusive : {false, true}) {
    SetInclusive(inclusive);
    for (float angle : {30.0f, 90.0f, 135.0f, -45.0f, 200.0f}) {
      CInstance* instance = At(sprite, 50, 60);
      instance->SetImageXScale(1.5f);
      instance->SetImageYScale(-2);
      instance->SetImageAngle(angle);
      instance->RefreshBoundingBox(true);
      OrientedBox oriented = instance->GetOrientedBoundingBox();
      float left = oriented.corners[0].x, right = left, top = oriented.corners[0].y, bottom = top;
      for (const Point2& corner : oriented.corners) {
        left = std::min(left, corner.x);
        right = std::max(right, corner.x);
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
      }
      if (inclusive) {
        left = std::nearbyint(left);
        top = std::nearbyint(top);
        right = std::nearbyint(right) - 1;
        bottom = std::nearbyint(bottom) - 1;
      }
      SCOPED_TRACE(testing::Message() << "angle " << angle << " inclusive " << inclusive);
      EXPECT_NEAR(instance->bbox_left, left, 0.001f);
      EXPECT_NEAR(instance->bbox_top, top, 0.001f);
      EXPECT_NEAR(instance->bbox_right, right, 0.001f);
      EXPECT_NEAR(instance->bbox_bottom, bottom, 0.001f);
    }
  }
  // A quarter turn anticlockwise lifts the sprite above its origin (y grows downwards).
  SetInclusive(false);
  CInstance* turned = At(AddSprite({}), 10, 20);
  turned->SetImageAngle(90);
  turned->RefreshBoundingBox(true);
  EXPECT_NEAR(turned->bbox_left, 10, 0.001f);
  EXPECT_NEAR(turned->bbox_top, 4, 0.001f);
  EXPECT_NEAR(turned->bbox_right, 26, 0.001f);
  EXPECT_NEAR(turned->bbox_bottom, 20, 0.001f);
}

TEST_F(BBoxTest, NineSliceRemapsTheMaskBoxThroughTheBorders) {
  const int32_t index =
      AddSprite({.width = 32, .height = 32, .left = 4, .top = 4, .right = 27, .bottom = 27});
  sprite::FindSpriteByIndex(index)->nine_slice = {8, 8, 8, 8, true};
  CInstance* instance = At(index, 0, 0);
  instance->SetImageXScale(2);
  instance->RefreshBoundingBox(true);
  // x: the borders keep their size, the centre stretches from 16 to 48 pixels.
  ExpectBox(instance, {4, 4, 60, 28});
}

TEST_F(BBoxTest, ABoxThatIsNotFiniteIsARuntimeError) {
  CInstance* instance = At(AddSprite({}), 10, 20);
  instance->image_xscale = std::numeric_limits<float>::infinity();
  instance->InvalidateBBox();
  instance->RefreshBoundingBox(true);
  EXPECT_NE(std::strstr(script::LastErrorText(),
                        "Attempting to set Instance id 100001 with Object Index 0 "
                        "(o_thing) with invalid bound top 20.000000 bottom 36.000000"),
            nullptr)
      << script::LastErrorText();
  EXPECT_FALSE(instance->flags & kInstanceBBoxDirty);
}

TEST_F(BBoxTest, PointAndRectangleTestsAgainstTheBox) {
  const int32_t sprite = AddSprite({});
  struct Case {
    bool inclusive;
    float x, y;
    bool inside;
  };
  const Case points[] = {
      {false, 26, 25, false}, {false, 25.9f, 25, true}, {false, 10, 20, true},      {false, 9.99f, 25, false},
      {true, 25, 25, true},   {true, 26, 25, false},    {true, 25.5f, 35.5f, true},
  };
  for (const Case& c : points) {
    SetInclusive(c.inclusive);
    CInstance* instance = At(sprite, 10, 20);
    EXPECT_EQ(instance->CollisionPoint(c.x, c.y, false), c.inside)
        << c.x << ", " << c.y << " " << c.inclusive;
  }
  SetInclusive(false);
  CInstance* instance = At(sprite, 10, 20);
  // The overlap must cover a pixel centre on both axes.
  EXPECT_FALSE(instance->CollisionRectangle(25.7f, 0, 40, 100, false));
  EXPECT_TRUE(instance->CollisionRectangle(40, 100, 25.4f, 0, false)) << "corners in any order";
  EXPECT_FALSE(instance->CollisionRectangle(0, 0, 10, 19.99f, false));
  instance->flags |= kInstanceDeleted;
  EXPECT_FALSE(instance->CollisionPoint(15, 25, false));
  EXPECT_FALSE(instance->CollisionRectangle(0, 0, 100, 100, false));
  instance->flags &= ~kInstanceDeleted;
  instance->Deactivate();
  EXPECT_TRUE(instance->CollisionPoint(15, 25, false)) << "deactivated instances are still found";
}

TEST_F(BBoxTest, EllipseAndLineTestsAgainstTheBox) {
  CInstance* instance = At(AddSprite({}), 10, 20);  // box (10, 20) - (26, 36)
  // The centre lies off both axes: a corner of the box must be inside the ellipse.
  EXPECT_FALSE(instance->CollisionEllipse(0, 0, 12, 22, false));
  EXPECT_TRUE(instance->CollisionEllipse(0, 0, 14, 24, false));
  EXPECT_TRUE(instance->CollisionEllipse(5, 25, 40, 30, false)) << "centre level with the box";

  EXPECT_FALSE(instance->CollisionLine(0, 30, 20, 0, false)) << "passes above the box's top-left corner";
  EXPECT_TRUE(instance->CollisionLine(20, 10, 0, 40, false)) << "crosses it, ends in any order";
  EXPECT_TRUE(instance->CollisionLine(12, 0, 12, 50, false)) << "vertical";
  EXPECT_FALSE(instance->CollisionLine(30, 0, 30, 50, false));
  EXPECT_FALSE(instance->CollisionLine(0, 36, 50, 36, false)) << "the bottom edge is open";
  SetInclusive(true);
  instance->InvalidateBBox();
  EXPECT_TRUE(instance->CollisionLine(0, 35, 50, 35, false));
  EXPECT_FALSE(instance->CollisionLine(0, 36, 50, 36, false));
  // A flat ellipse (both y round to 20) is tested as its rectangle, which meets the inclusive box;
  // as an ellipse of height 0 it would meet nothing.
  EXPECT_TRUE(instance->CollisionEllipse(0, 19.5f, 10.4f, 20.45f, false));
  EXPECT_FALSE(instance->CollisionEllipse(0, 18.5f, 10.4f, 20.45f, false)) << "not flat: no corner in it";
}

TEST_F(BBoxTest, RotatedRectanglesUseTheOrientedBox) {
  const int32_t bar = AddSprite({.width = 40,
                                 .height = 4,
                                 .x_origin = 20,
                                 .y_origin = 2,
                                 .kind = sprite::CollisionKind::RotatedRectangle});
  CInstance* instance = At(bar, 100, 100);
  instance->SetImageAngle(45);
  instance->RefreshBoundingBox(true);
  const float corner_x = instance->bbox_left + 1, corner_y = instance->bbox_top + 1;
  EXPECT_FALSE(instance->CollisionPoint(corner_x, corner_y, false)) << "in the box, off the bar";
  EXPECT_TRUE(instance->CollisionPoint(100, 100, false));
  EXPECT_TRUE(instance->CollisionPoint(110, 90, false)) << "along the bar, up and right";
  EXPECT_FALSE(instance->CollisionRectangle(corner_x - 1, corner_y - 1, corner_x + 1, corner_y + 1, false));
  EXPECT_TRUE(instance->CollisionRectangle(95, 95, 105, 105, false));
  EXPECT_FALSE(instance->CollisionLine(corner_x, corner_y + 3, corner_x + 3, corner_y, false));
  EXPECT_TRUE(instance->CollisionLine(90, 90, 110, 110, false)) << "across the bar";
  EXPECT_FALSE(instance->CollisionEllipse(corner_x - 1, corner_y - 1, corner_x + 2, corner_y + 2, false));
  EXPECT_TRUE(instance->CollisionEllipse(96, 96, 104, 104, false));

  CInstance* near_corner = At(AddSprite({.width = 2, .height = 2}), corner_x - 1, corner_y - 1);
  EXPECT_FALSE(instance->CollidesWithInstance(near_corner, true));
  EXPECT_TRUE(instance->CollidesWithInstance(At(AddSprite({.width = 2, .height = 2}), 109, 89), true));
}

TEST_F(BBoxTest, InstancesMeetWhenTheirOverlapCoversAPixelCentre) {
  const int32_t sprite = AddSprite({});
  struct Case {
    bool inclusive;
    float other_x;
    bool meet;
  };
  const Case cases[] = {
      {false, 26, false},     // boxes share an edge
      {false, 25.7f, false},  // 0.3 pixels, no pixel centre
      {false, 25.4f, true},   // 0.6 pixels
      {true, 26, false},      // inclusive boxes 10..25 and 26..41
      {true, 25, true},
  };
  for (const Case& c : cases) {
    SetInclusive(c.inclusive);
    CInstance* a = At(sprite, 10, 20);
    CInstance* b = At(sprite, c.other_x, 20);
    EXPECT_EQ(a->CollidesWithInstance(b, true), c.meet) << c.other_x << " inclusive " << c.inclusive;
    EXPECT_EQ(b->CollidesWithInstance(a, true), c.meet) << c.other_x << " inclusive " << c.inclusive;
    EXPECT_FALSE(a->CollidesWithInstance(a, true));
  }
}

// A 16 x 16 precise sprite whose mask is set only in the square (4, 4) - (7, 7).
class PreciseTest : public BBoxTest {
 protected:
  void SetUp() override {
    BBoxTest::SetUp();
    m_sprite = AddSprite({.kind = sprite::CollisionKind::Precise});
    FillMask(m_sprite, 4, 4, 7, 7);
  }
  int32_t m_sprite = -1;
};

TEST_F(PreciseTest, ShapesMeetOnlySetPixels) {
  for (bool inclusive : {false, true}) {
    SetInclusive(inclusive);
    SCOPED_TRACE(inclusive ? "inclusive" : "exclusive");
    CInstance* instance = At(m_sprite, 10, 20);
    EXPECT_TRUE(instance->flags & kInstancePreciseBBox);
    EXPECT_TRUE(instance->CollisionPoint(15.5f, 25.5f, true));
    EXPECT_FALSE(instance->CollisionPoint(11.5f, 21.5f, true));
    EXPECT_TRUE(instance->CollisionPoint(11.5f, 21.5f, false)) << "imprecise: the box decides";
    EXPECT_FALSE(instance->CollisionRectangle(11, 21, 13.4f, 23.4f, true));
    EXPECT_TRUE(instance->CollisionRectangle(11, 21, 15, 25, true));
    EXPECT_FALSE(instance->CollisionLine(10, 35, 25, 35, true)) << "below the set square";
    EXPECT_TRUE(instance->CollisionLine(10, 20, 25, 35, true)) << "through it diagonally";
    EXPECT_FALSE(instance->CollisionEllipse(9, 19, 13, 23, true));
    EXPECT_TRUE(instance->CollisionEllipse(13, 23, 18, 28, true));
  }
}

TEST_F(PreciseTest, MasksMeetOnlyWhereBothAreSet) {
  for (bool inclusive : {false, true}) {
    SetInclusive(inclusive);
    SCOPED_TRACE(inclusive ? "inclusive" : "exclusive");
    CInstance* a = At(m_sprite, 10, 20);
    CInstance* apart = At(m_sprite, 20, 20);  // boxes overlap, squares 14..17 and 24..27 do not
    CInstance* touching = At(m_sprite, 13, 23);
    EXPECT_FALSE(a->CollidesWithInstance(apart, true));
    EXPECT_TRUE(a->CollidesWithInstance(touching, true));
    EXPECT_TRUE(touching->CollidesWithInstance(a, true));
    // Doubling the scale doubles the square: (18, 28) - (25, 35) meets the other at 20.
    a->SetImageXScale(2);
    a->SetImageYScale(2);
    EXPECT_TRUE(a->CollidesWithInstance(At(m_sprite, 16, 26), true));
    EXPECT_FALSE(a->CollidesWithInstance(At(m_sprite, 4, 20), true));
    // A half turn about the origin moves the square to (2, 12) - (5, 15) of the room.
    CInstance* turned = At(m_sprite, 10, 20);
    turned->SetImageAngle(180);
    EXPECT_TRUE(turned->CollidesWithInstance(At(m_sprite, -1, 9), true));
    EXPECT_FALSE(turned->CollidesWithInstance(At(m_sprite, 10, 20), true));
  }
}

TEST_F(PreciseTest, AFrameWithoutAMaskCountsAsSolid) {
  sprite::FindSpriteByIndex(m_sprite)->runtime_masks.clear();
  CInstance* instance = At(m_sprite, 10, 20);
  EXPECT_TRUE(instance->CollisionPoint(11.5f, 21.5f, true));
  EXPECT_TRUE(instance->CollisionRectangle(11, 21, 12, 22, true));
  EXPECT_TRUE(instance->CollidesWithInstance(At(m_sprite, 24, 34), true));
}

}  // namespace
}  // namespace world
