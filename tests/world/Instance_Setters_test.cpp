/*
 * Calls an instance's setters directly and checks what each must keep in step: speed and direction
 * with their components, the bounding box's out-of-date flag and refresh queue, the simple-draw
 * flag, the image index and the path record. Fields can also be written directly; some tests do so
 * and then call the update that brings the derived value into line. New box edges are read only
 * after FlushBBoxRefreshList, which works off the queue. Each test gets a fresh solid instance at
 * (10, 20), and its checks build on one another in order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "runner/script/Script.h"
#include "runner/sequence/Sequence.h"
#include "runner/world/Instance_Class.h"
#include "tests/sequence/Frame_Sequence_Builder.h"
#include "tests/world/Collision_Fixture.h"

namespace world {
namespace {

class SetterTest : public testing_support::CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    wad::ObjectDesc object = Named("o_thing");
    object.solid = true;  // solid instances are kept in the index and queue box refreshes
    ASSERT_TRUE(LoadObjects({object}));
    m_instance = Spawn(0, 10, 20);
  }
  CInstance* m_instance = nullptr;
};

TEST_F(SetterTest, SpeedComponentsGiveSpeedAndDirection) {
  struct Case {
    float hspeed, vspeed, speed, direction;
  };
  const Case cases[] = {
      {3, -4, 5, 53.130100f},  // up and right: anticlockwise from the x axis
      {0, 2, 2, 270},          {0, -2, 2, 90},
      {-1, 0, 1, 180},         {1.00005f, 0, 1, 0},  // within 0.0001 of a whole number: snapped
      {1, -1, 1.4142135f, 45},
  };
  for (const Case& c : cases) {
    // Between these two calls the speed comes from the new hspeed and the previous case's vspeed,
    // so only the finished pair is checked.
    m_instance->SetHSpeed(c.hspeed);
    m_instance->SetVSpeed(c.vspeed);
    EXPECT_FLOAT_EQ(m_instance->speed, c.speed) << c.hspeed << ", " << c.vspeed;
    EXPECT_NEAR(m_instance->direction, c.direction, 0.0001f) << c.hspeed << ", " << c.vspeed;
  }
  m_instance->SetDirection(123);
  // Written past the setters, so that SetSpeedFromComponents meets both zeros at once. A zero
  // vector has no angle of its own, hence the old 123 must survive.
  m_instance->hspeed = m_instance->vspeed = 0;
  m_instance->SetSpeedFromComponents();
  EXPECT_EQ(m_instance->speed, 0.0f);
  EXPECT_NEAR(m_instance->direction, 123.0f, 0.0001f) << "no motion keeps the direction";
}

TEST_F(SetterTest, DirectionWrapsAndComponentsSnap) {
  m_instance->SetSpeed(1);
  struct Case {
    float set, stored, hspeed, vspeed;
  };
  // Directions are brought into 0 up to but not including 360: -90 + 360 = 270, 725 - 720 = 5, and
  // 360 becomes 0. At speed 1 the components are the cosine and the negated sine, compared
  // exactly, so the expected values use the same single-precision formula.
  const Case cases[] = {
      {90, 90, 0, -1},  // cos(90) is not exactly 0 in single precision: snapped
      {-90, 270, 0, 1},  {725, 5, std::cos(5 * 3.1415927f / 180), -std::sin(5 * 3.1415927f / 180)},
      {180, 180, -1, 0}, {360, 0, 1, 0},
  };
  for (const Case& c : cases) {
    m_instance->SetDirection(c.set);
    EXPECT_FLOAT_EQ(m_instance->direction, c.stored) << c.set;
    EXPECT_EQ(m_instance->hspeed, c.hspeed) << c.set;
    EXPECT_EQ(m_instance->vspeed, c.vspeed) << c.set;
  }
  m_instance->SetDirection(0);
  // The new speed is split along the direction already held: 2.5 towards 0 is all hspeed.
  m_instance->SetSpeed(2.5f);
  EXPECT_EQ(m_instance->hspeed, 2.5f);
  EXPECT_EQ(m_instance->vspeed, 0.0f);
}

TEST_F(SetterTest, GeometryWritesMarkTheBoxOutOfDateOnlyWhenTheyChangeIt) {
  m_instance->SetSpriteIndex(AddSprite({}));
  // Setting the sprite may leave the box out of date; flushing first gives a clean flag and an
  // empty queue to measure the next writes against.
  FlushBBoxRefreshList();
  ASSERT_FALSE(m_instance->flags & kInstanceBBoxDirty);
  m_instance->SetPosition(10, 20);
  m_instance->SetImageXScale(1);
  m_instance->SetMaskIndex(-1);
  EXPECT_FALSE(m_instance->flags & kInstanceBBoxDirty) << "unchanged values leave the box alone";
  EXPECT_EQ(BBoxRefreshCount(), 0);

  // One changed coordinate is enough to set the flag and queue the instance once. The box itself
  // follows at the flush, when its left edge moves to the new x.
  m_instance->SetPosition(11, 20);
  EXPECT_TRUE(m_instance->flags & kInstanceBBoxDirty);
  EXPECT_EQ(BBoxRefreshCount(), 1);
  EXPECT_EQ(m_instance->x, 11.0f);
  FlushBBoxRefreshList();
  EXPECT_EQ(m_instance->bbox_left, 11.0f);

  // Doubling the height puts the bottom edge 32 below y: 20 + 32 = 52.
  m_instance->SetImageYScale(2);
  EXPECT_TRUE(m_instance->flags & kInstanceBBoxDirty);
  FlushBBoxRefreshList();
  EXPECT_EQ(m_instance->bbox_bottom, 52.0f);
}

TEST_F(SetterTest, TheSimpleDrawFlagFollowsScaleAngleBlendAndAlpha) {
  EXPECT_TRUE(m_instance->flags & kInstanceSimpleDraw) << "an instance made at run time starts untransformed";
  m_instance->SetImageAngle(30);
  EXPECT_FALSE(m_instance->flags & kInstanceSimpleDraw);
  m_instance->SetImageAngle(0);
  EXPECT_TRUE(m_instance->flags & kInstanceSimpleDraw);
  m_instance->SetImageXScale(-1);
  EXPECT_FALSE(m_instance->flags & kInstanceSimpleDraw);
  m_instance->SetImageXScale(1);
  // Alpha and blend are plain fields here, so the flag follows them only once UpdateSimpleDrawFlag
  // is called; the scale and angle setters see to it themselves. Each property is put back before
  // the next is changed, so one alone clears the flag each time.
  m_instance->image_alpha = 0.5f;
  m_instance->UpdateSimpleDrawFlag();
  EXPECT_FALSE(m_instance->flags & kInstanceSimpleDraw);
  m_instance->image_alpha = 1;
  m_instance->image_blend = 0xFF;
  m_instance->UpdateSimpleDrawFlag();
  EXPECT_FALSE(m_instance->flags & kInstanceSimpleDraw);
}

TEST_F(SetterTest, ANaNAngleIsARuntimeError) {
  m_instance->SetImageAngle(std::numeric_limits<float>::quiet_NaN());
  // Looks for the message anywhere in the text, so wording around it may change.
  EXPECT_NE(std::strstr(script::LastErrorText(), "Attempting to set image angle to NaN"), nullptr)
      << script::LastErrorText();
}

TEST_F(SetterTest, ANewSpriteRewindsAnImageIndexPastItsFrames) {
  int32_t three = AddSprite({.frames = 3});
  int32_t eight = AddSprite({.frames = 8});
  sequence::SequenceSystem sequences;
  int32_t sequenced = AddSprite({.frames = 2});
  sprite::FindSpriteByIndex(sequenced)->sequence =
      sequence::testing_support::BuildFrameSequence({{4, 1}, {5, 1}});

  m_instance->SetSpriteIndex(eight);
  m_instance->image_index = 5.5f;
  m_instance->image_wrap = 2;
  m_instance->last_frame_count = 8;
  // 5.5 lies past the 3 frames of the new sprite, so the index and the wrap go to 0 and the
  // remembered frame count to -1.
  m_instance->SetSpriteIndex(three);
  EXPECT_EQ(m_instance->image_index, 0.0f);
  EXPECT_EQ(m_instance->image_wrap, 0.0f);
  EXPECT_EQ(m_instance->last_frame_count, -1.0f);
  EXPECT_EQ(m_instance->GetImageNumber(), 3.0f);

  m_instance->image_index = 2.9f;
  m_instance->SetSpriteIndex(eight);
  EXPECT_EQ(m_instance->image_index, 2.9f) << "more frames keep the index";

  // Now 2.9 is past 2 frames, so the index rewinds. The sequence position goes to 4 and not 0,
  // because the first frame key stands at 4.
  m_instance->SetSpriteIndex(sequenced);
  EXPECT_EQ(m_instance->image_index, 0.0f);
  EXPECT_EQ(m_instance->sprite_sequence_position, 4.0f) << "the first key of the sprite's frame track";

  m_instance->image_index = 1;
  m_instance->SetSpriteIndex(-1);
  EXPECT_EQ(m_instance->image_index, 0.0f) << "no sprite has no frames";
  EXPECT_EQ(m_instance->GetImageNumber(), 0.0f);
  EXPECT_EQ(CInstance::GetImageIndex(m_global), 0.0f) << "a struct has no image";
  m_instance->image_index = 1.5f;
  EXPECT_EQ(CInstance::GetImageIndex(m_instance), 1.5f);
}

// The valid slots are 0 to 11. The loop at the end checks that the two refused writes did not land
// in slots 0 to 10.
TEST_F(SetterTest, AlarmsOutsideZeroToElevenReadMinusOneAndIgnoreWrites) {
  m_instance->SetAlarm(11, 30);
  m_instance->SetAlarm(12, 30);
  m_instance->SetAlarm(-1, 30);
  EXPECT_EQ(m_instance->GetAlarm(11), 30);
  EXPECT_EQ(m_instance->GetAlarm(12), -1);
  EXPECT_EQ(m_instance->GetAlarm(-1), -1);
  for (int32_t i = 0; i < 11; ++i) EXPECT_EQ(m_instance->alarm[i], -1);
}

TEST_F(SetterTest, PathSettersMakeTheRecordAndClampPositions) {
  ASSERT_EQ(m_instance->path_state, nullptr);
  m_instance->SetTimelineSpeed(3);
  ASSERT_NE(m_instance->path_state, nullptr);
  // Held as a reference through the rest of the test, so the later setters must write into this
  // same record and not replace it.
  const PathState& path = *m_instance->path_state;
  EXPECT_EQ(path.path_index, -1);
  EXPECT_EQ(path.timeline_speed, 3.0f);
  struct Case {
    float set, stored;
  };
  // Both positions are held within 0 to 1: 1.5 is stored as 1 and -2 as 0, while 0.25 passes
  // unchanged.
  for (Case c : {Case{1.5f, 1}, Case{-2, 0}, Case{0.25f, 0.25f}}) {
    m_instance->SetPathPosition(c.set);
    m_instance->SetPathPositionPrevious(c.set);
    EXPECT_EQ(path.path_position, c.stored);
    EXPECT_EQ(path.path_positionprevious, c.stored);
  }
  m_instance->SetPathSpeed(-4);
  m_instance->SetPathEndAction(3);
  m_instance->SetPathOriginX(7);
  m_instance->SetTimelinePreviousPosition(9);
  EXPECT_EQ(path.path_speed, -4.0f) << "speeds are not clamped";
  EXPECT_EQ(path.path_endaction, 3);
  EXPECT_EQ(path.path_origin_x, 7.0f);
  EXPECT_EQ(path.timeline_previous, 9.0f);
}

}  // namespace
}  // namespace world
