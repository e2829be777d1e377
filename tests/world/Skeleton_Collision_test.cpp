// Instances that collide by skeleton: a game-data skeleton sprite of collision kind 3 whose
// bounding-box attachment swings with its animation, met through the world's collision queries
// (points, rectangles, ellipses, lines, place_meeting and instance_place), as the sprite it shows
// and as a mask; the box follows the pose and the precise tests follow the polygon.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runner/host/Host.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/Collision_Query.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/Instance_Skeleton.h"
#include "tests/world/Collision_Fixture.h"
#include "tests/world/Shape_Query.h"
#include "tools/wad/Wad_Header.h"
#include "tools/wad/Wad_Sprites.h"

namespace world {
namespace {

// One bone "arm" (length 40) swung from 0 to 90 degrees over one second by "swing", carrying a
// bounding box 40 long and 8 wide along it.
constexpr const char* kArm = R"({
"skeleton": { "spine": "4.0.00" },
"bones": [ { "name": "root" }, { "name": "arm", "parent": "root", "length": 40 } ],
"slots": [ { "name": "hit", "bone": "arm", "attachment": "hit" } ],
"skins": [ { "name": "default", "attachments": {
  "hit": { "hit": { "type": "boundingbox", "vertexCount": 4, "vertices": [ 0, -4, 40, -4, 40, 4, 0, 4 ] } }
} } ],
"animations": { "swing": { "bones": { "arm": { "rotate": [ { "time": 0 }, { "time": 1, "value": 90 } ] } } } }
})";
// The same bone without any bounding box.
constexpr const char* kBare = R"({
"bones": [ { "name": "root" }, { "name": "arm", "parent": "root", "length": 40 } ],
"slots": [ { "name": "hit", "bone": "arm" } ],
"animations": { "swing": { "bones": { "arm": { "rotate": [ { "time": 0 }, { "time": 1, "value": 90 } ] } } } }
})";
constexpr const char* kArmAtlas = "arm.png\nsize: 8, 8\nr\n  bounds: 0, 0, 8, 8\n";

// Frame 15 of the 30 that "swing" has at 30 frames a second: the arm at 45 degrees.
constexpr float kHalfSwing = 15;

class SkeletonCollisionTest : public testing_support::CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    (void)host::GetFrameClock().SetFPS(60);
    LoadSkeletonSprites();
    ASSERT_TRUE(LoadObjects({Named("o_thing")}));
    box_sprite = AddSprite({.width = 8, .height = 8});
    precise_sprite = AddSprite({.width = 8, .height = 8, .kind = sprite::CollisionKind::Precise});
    FillMask(precise_sprite, 0, 0, 7, 7);
    arm = Spawn(0, 100, 100);
    arm->SetSpriteIndex(kArmSprite);
  }

  // The sprite chunk: 0 the arm (collision kind 3), 1 the bare arm (kind 3), 2 the arm colliding
  // by its box (kind 0).
  void LoadSkeletonSprites() {
    wad::WadWriter writer;
    wad::TexturePageEntryDesc entry;
    entry.width = entry.crop_width = entry.full_width = 8;
    entry.height = entry.crop_height = entry.full_height = 8;
    entry.at = writer.NewLabel();
    wad::AddTexturePageEntries(writer, {entry});
    auto skeleton = [&](const char* p_name, const char* p_json, int32_t p_kind) {
      wad::SpriteDesc desc;
      desc.name = p_name;
      desc.kind = 2;
      desc.collision_kind = p_kind;
      desc.width = desc.height = 8;
      desc.bbox_right = desc.bbox_bottom = 7;
      desc.speed = 30;  // frames a second
      desc.frames = {entry.at};
      desc.skeleton = wad::SkeletonDesc{2, p_json, kArmAtlas, {{8, 8}}};
      return desc;
    };
    wad::AddSprites(writer, {skeleton("spr_arm", kArm, 3), skeleton("spr_bare", kBare, 3),
                             skeleton("spr_arm_box", kArm, 0)});
    m_sprite_file = writer.Finish();
    ASSERT_TRUE(m_sprite_file.Ok()) << m_sprite_file.error;
    for (const wad::ChunkPlace& chunk : m_sprite_file.chunks) {
      if (chunk.tag != "SPRT") continue;
      std::string error;
      ASSERT_TRUE(sprite::Sprite_LoadChunk({m_sprite_file.bytes.data() + chunk.offset + 8, chunk.size},
                                           m_sprite_file.bytes, &error))
          << error;
    }
    ASSERT_NE(sprite::FindSpriteByIndex(kArmSprite)->skeleton, nullptr);
  }

  CInstance* Caller(int32_t p_sprite, float p_x, float p_y) {
    CInstance* caller = Spawn(0, p_x, p_y);
    caller->SetSpriteIndex(p_sprite);
    return caller;
  }

  static constexpr int32_t kArmSprite = 0, kBareSprite = 1, kArmBoxSprite = 2;
  wad::WadFile m_sprite_file;
  int32_t box_sprite = -1;
  int32_t precise_sprite = -1;
  CInstance* arm = nullptr;
};

using testing_support::Shape;
using testing_support::ShapeCase;

// The arm at 45 degrees from (100, 100), turned anticlockwise on the screen: its band runs along
// x + y = 200, from (100, 100) to about (128, 72), 8 wide; its box is about (97, 69) - (131, 103).

TEST_F(SkeletonCollisionTest, TheBoxFollowsThePoseAndPreciseShapesMeetThePolygon) {
  // Frame 0: the arm lies along +x.
  arm->RefreshBoundingBox(true);
  EXPECT_NEAR(arm->bbox_left, 100, 0.01);
  EXPECT_NEAR(arm->bbox_right, 140, 0.01);
  EXPECT_NEAR(arm->bbox_top, 96, 0.01);
  EXPECT_NEAR(arm->bbox_bottom, 104, 0.01);
  EXPECT_TRUE(arm->flags & kInstancePreciseBBox);
  EXPECT_EQ(CollisionPointQuery(nullptr, 130, 100, kTargetAllInstances, true, false, nullptr), arm);
  // Half way through the swing: the box grows to the turned polygon without any setter.
  arm->image_index = kHalfSwing;
  arm->RefreshBoundingBox(true);
  EXPECT_NEAR(arm->bbox_left, 100 - 4 * std::sqrt(0.5f), 0.05);
  EXPECT_NEAR(arm->bbox_right, 100 + 44 * std::sqrt(0.5f), 0.05);
  EXPECT_NEAR(arm->bbox_top, 100 - 44 * std::sqrt(0.5f), 0.05);
  const ShapeCase cases[] = {
      {"point on the band", Shape::Point, 120, 80, 0, 0, true, 1},
      {"point in the box, off the band, precise", Shape::Point, 125, 98, 0, 0, true, 0},
      {"point in the box, off the band, imprecise", Shape::Point, 125, 98, 0, 0, false, 1},
      {"point where the arm lay at frame 0", Shape::Point, 138, 100, 0, 0, false, 0},
      {"rectangle across the band", Shape::Rectangle, 110, 96, 130, 92, true, 1},
      {"rectangle in the box's corner, precise", Shape::Rectangle, 122, 102, 129, 97, true, 0},
      {"rectangle in the box's corner, imprecise", Shape::Rectangle, 122, 102, 129, 97, false, 1},
      {"ellipse over the band", Shape::Ellipse, 110, 90, 120, 80, true, 1},
      {"ellipse in the box's corner, precise", Shape::Ellipse, 121, 103, 129, 96, true, 0},
      {"line across the band", Shape::Line, 100, 70, 130, 100, true, 1},
      {"line through the box's corner, precise", Shape::Line, 118, 102, 130, 90, true, 0},
      {"line through the box's corner, imprecise", Shape::Line, 118, 102, 130, 90, false, 1},
  };
  const CInstance* instances[] = {nullptr, arm};
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(testing_support::QueryShape(c, kTargetAllInstances), instances[c.expected]);
  }
}

TEST_F(SkeletonCollisionTest, PlaceMeetingAndInstancePlaceMeetTheBandByShape) {
  arm->image_index = kHalfSwing;
  // The caller's own sprite decides: a precise mask and a skeleton meet the band only; a plain
  // box meets the skeleton's box.
  CInstance* precise = Caller(precise_sprite, 0, 0);
  CInstance* plain = Caller(box_sprite, 0, 0);
  CInstance* other_arm = Caller(kArmSprite, 0, 0);  // at frame 0: along +x from its position
  const struct {
    const char* what;
    CInstance* caller;
    float x, y;
    bool met;
  } cases[] = {
      {"mask on the band", precise, 116, 76, true},
      {"mask in the box's corner", precise, 122, 95, false},
      {"box in the box's corner", plain, 122, 95, true},
      {"box beside the box", plain, 134, 95, false},
      {"skeleton crossing the band", other_arm, 100, 80, true},
      {"skeleton through the box's corner only", other_arm, 118, 101, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlaceMeeting(c.caller, kTargetAllInstances, c.x, c.y), c.met);
    EXPECT_EQ(InstancePlaceQuery(c.caller, c.x, c.y, kTargetAllInstances, nullptr), c.met ? arm : nullptr);
    EXPECT_EQ(c.caller->x, 0) << "the caller is put back";
  }
  // The skeleton asking: its band against the callers, both ways round.
  precise->SetPosition(116, 76);
  plain->SetPosition(300, 300);
  other_arm->SetPosition(300, 300);
  EXPECT_TRUE(PlaceMeeting(arm, kTargetAllInstances, 100, 100));
  precise->SetPosition(122, 95);
  EXPECT_FALSE(PlaceMeeting(arm, kTargetAllInstances, 100, 100));
}

// A shape that no edge of the band crosses still meets it when one lies wholly inside the other.
TEST_F(SkeletonCollisionTest, ShapesInsideOrAroundTheBandMeetIt) {
  // Frame 0: the band runs from (100, 96) to (140, 104).
  const ShapeCase rectangles[] = {
      {"rectangle inside", Shape::Rectangle, 110, 98, 120, 102, true, 1},
      {"rectangle inside, corners the other way", Shape::Rectangle, 120, 98, 110, 102, true, 1},
      {"rectangle around, its diagonal past the band", Shape::Rectangle, 90, 110, 150, 20, true, 1},
      {"rectangle crossing", Shape::Rectangle, 110, 90, 120, 110, true, 1},
      {"rectangle apart", Shape::Rectangle, 150, 90, 160, 110, true, 0},
      {"rectangle just above the band's end", Shape::Rectangle, 138, 90, 150, 95, true, 0},
  };
  const CInstance* instances[] = {nullptr, arm};
  for (const ShapeCase& c : rectangles) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(testing_support::QueryShape(c, kTargetAllInstances), instances[c.expected]);
  }
  // Another arm at frame 0, scaled: half size lies inside the band, twice the size around it.
  CInstance* other_arm = Caller(kArmSprite, 0, 0);
  const struct {
    const char* what;
    float scale, x, y;
    bool met;
  } arms[] = {
      {"skeleton inside", 0.5f, 110, 100, true},
      {"skeleton around", 2.0f, 90, 100, true},
      {"skeleton crossing", 1.0f, 120, 98, true},
      {"skeleton apart", 0.5f, 150, 100, false},
  };
  for (const auto& c : arms) {
    SCOPED_TRACE(c.what);
    other_arm->SetImageXScale(c.scale);
    other_arm->SetImageYScale(c.scale);
    EXPECT_EQ(PlaceMeeting(other_arm, kTargetAllInstances, c.x, c.y), c.met);
    // And the band asking about the other arm, put there.
    other_arm->SetPosition(c.x, c.y);
    EXPECT_EQ(PlaceMeeting(arm, kTargetAllInstances, 100, 100), c.met);
    other_arm->SetPosition(0, 0);
  }
}

TEST_F(SkeletonCollisionTest, AMaskSpriteOfKindThreePosesItsOwnSkeletonAtFrameZero) {
  CInstance* masked = Caller(box_sprite, 300, 100);
  masked->image_index = kHalfSwing;  // the mask's skeleton stays at frame 0
  masked->SetMaskIndex(kArmSprite);
  EXPECT_EQ(CollisionPointQuery(nullptr, 330, 100, kTargetAllInstances, true, false, nullptr), masked);
  EXPECT_EQ(CollisionPointQuery(nullptr, 320, 120, kTargetAllInstances, true, false, nullptr), nullptr);
  ASSERT_NE(masked->skeleton_collision, nullptr);
  EXPECT_EQ(masked->GetCollisionSkeleton(), masked->skeleton_collision.get());
  EXPECT_EQ(masked->skeleton_draw, nullptr) << "its own sprite is no skeleton";
  // A copy has a skeleton of its own for the mask.
  CInstance* copy = Spawn(0, 0, 0);
  copy->CopySkeletonFrom(*masked);
  ASSERT_NE(copy->skeleton_collision, nullptr);
  EXPECT_NE(copy->skeleton_collision, masked->skeleton_collision);
  // Another mask lets the skeleton go, and the box is the box sprite's again.
  masked->SetMaskIndex(box_sprite);
  masked->RefreshBoundingBox(true);
  EXPECT_EQ(masked->skeleton_collision, nullptr);
  EXPECT_FLOAT_EQ(masked->bbox_right, 308);
  EXPECT_FALSE(masked->UsesSkeletonCollision());
}

TEST_F(SkeletonCollisionTest, WithoutPolygonsTheBoxIsThePositionAndOtherKindsUseTheSpriteBox) {
  arm->SetSpriteIndex(kBareSprite);
  arm->RefreshBoundingBox(true);
  EXPECT_FLOAT_EQ(arm->bbox_left, 100);
  EXPECT_FLOAT_EQ(arm->bbox_right, 100);
  EXPECT_FLOAT_EQ(arm->bbox_bottom, 100);
  EXPECT_FALSE(arm->flags & kInstancePreciseBBox);
  EXPECT_EQ(CollisionRectangleQuery(nullptr, 90, 90, 140, 110, 0, kTargetAllInstances, false, false, nullptr),
            nullptr);
  // A skeleton sprite of collision kind 0 collides by its sprite's box.
  arm->SetSpriteIndex(kArmBoxSprite);
  arm->image_index = kHalfSwing;
  arm->RefreshBoundingBox(true);
  EXPECT_FALSE(arm->UsesSkeletonCollision());
  EXPECT_FLOAT_EQ(arm->bbox_right, 108);
  EXPECT_EQ(CollisionPointQuery(nullptr, 104, 104, kTargetAllInstances, true, false, nullptr), arm);
}

}  // namespace
}  // namespace world
