// Skeleton instances: image index to animation time (wrap, backward steps, half jumps), frame
// counts at the game's speed, animation events, slot colours, and the bounding polygons turned by
// the angle with the collision tests over them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "runner/host/Host.h"
#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"
#include "runner/sprite/Sprite_Skeleton_Instance.h"
#include "tests/support/Skeleton_Fixture.h"

namespace {

using namespace sprite;

// The fixture as game data (no page textures needed): the texts scrambled as the chunk holds them.
class SkeletonInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)host::GetFrameClock().SetFPS(60);
    std::vector<uint8_t> json(skeleton_fixture::kSkeleton,
                              skeleton_fixture::kSkeleton + std::strlen(skeleton_fixture::kSkeleton));
    std::vector<uint8_t> atlas(skeleton_fixture::kAtlas,
                               skeleton_fixture::kAtlas + std::strlen(skeleton_fixture::kAtlas));
    ScrambleSkeletonText(json);
    ScrambleSkeletonText(atlas);
    const SkeletonPageRecord page{64, 64};
    ASSERT_TRUE(m_data.LoadFromGameData(json, atlas, {&page, 1}, nullptr)) << m_data.LastError();
  }
  void TearDown() override { (void)host::GetFrameClock().SetFPS(0); }
  float UpperRotation(const CSkeletonInstance& p_instance) {
    return p_instance.Skeleton()->bones[1].rotation;
  }
  host::HostSystem m_host;  // the frame clock the game's speed is read from
  SpriteSystem m_sprites;   // the users' slot the events go through
  SkeletonSpriteData m_data;
};

TEST_F(SkeletonInstance, ImageIndexMapsOntoAnimationTime) {
  CSkeletonInstance instance(m_data);
  ASSERT_TRUE(instance.Skeleton());
  EXPECT_EQ(instance.GetAnimationName(0), "wave");  // the first animation, looping
  EXPECT_FLOAT_EQ(instance.GetTrackLength(nullptr, 0), 60);
  // "wave" turns the upper arm 90 degrees a second; 60 frames a second.
  const struct {
    float frame;
    float rotation;     // degrees after the update
    int32_t direction;  // the step's direction as kept
    const char* what;
  } steps[] = {
      {0, 0, 0, "first pose"},
      {30, 45, 0, "a jump of half the animation has no direction"},
      {45, 67.5f, 1, "forward"},
      {65, 7.5f, 1, "past the frame count with the wrap offset: the real step"},
      {10, 15, 1, "a forward step landing below the last frame counts as a wrap"},
      {2, 3, -1, "a backward step after a forward one is read as a wrap forward"},
      {0, 0, -1, "backward: the track turns back"},
      {58, 87, 0, "a backward wrap: the last frame counts one animation on"},
  };
  for (const auto& step : steps) {
    EXPECT_TRUE(instance.Update(step.frame, 10, 20, 1, 1, 0, nullptr, nullptr)) << step.what;
    EXPECT_NEAR(UpperRotation(instance), step.rotation, 1e-3) << step.what;
    EXPECT_EQ(instance.last_direction, step.direction) << step.what;
    EXPECT_GE(instance.last_frame, 0) << step.what;
    EXPECT_LT(instance.last_frame, 60) << step.what;
  }
  // Nothing changed: no new pose.
  EXPECT_FALSE(instance.Update(58, 10, 20, 1, 1, 0, nullptr, nullptr));
  EXPECT_TRUE(instance.Update(58, 11, 20, 1, 1, 0, nullptr, nullptr));
  EXPECT_FLOAT_EQ(instance.Skeleton()->x, 11);

  // A step back below 0 wraps a looping track to its end and holds a non-looping one at 0.
  for (bool loop : {true, false}) {
    CSkeletonInstance back(m_data);
    (void)back.SetAnimation("wave", loop, nullptr);
    (void)back.Update(0, 0, 0, 1, 1, 0, nullptr, nullptr);
    (void)back.Update(-3, 0, 0, 1, 1, 0, nullptr, nullptr);
    EXPECT_NEAR(UpperRotation(back), loop ? 85.5f : 0.0f, 1e-3) << loop;
    EXPECT_NEAR(back.State()->Current(0)->track_time, loop ? 0.95f : 0.0f, 1e-5) << loop;
  }
}

TEST_F(SkeletonInstance, FramesAtTheGameSpeed) {
  CSkeletonInstance instance(m_data);
  const struct {
    double speed;
    int32_t frames;
    float frame_at_half;  // GetAnimationFrame with track 0 half way
  } cases[] = {{60, 60, 30}, {30.5, 30, 15}, {0, 0, 0}};
  for (const auto& c : cases) {
    (void)host::GetFrameClock().SetFPS(c.speed);
    if (c.speed == 0) continue;  // an unset speed reads the measured one
    EXPECT_EQ(instance.GetAnimationFrameCount("wave"), c.frames) << c.speed;
    instance.SetAnimationFrame(0, c.frame_at_half);
    EXPECT_NEAR(instance.State()->Current(0)->track_time, 0.5f, 1e-5) << c.speed;
    EXPECT_NEAR(instance.GetAnimationFrame(0), c.frame_at_half, 1e-3) << c.speed;
  }
  (void)host::GetFrameClock().SetFPS(60);
  // Frames past either end wrap: 1.25 and -0.25 of the animation.
  instance.SetAnimationFrame(0, 75);
  EXPECT_NEAR(instance.State()->Current(0)->track_time, 0.25f, 1e-5);
  instance.SetAnimationFrame(0, -15);
  EXPECT_NEAR(instance.State()->Current(0)->track_time, 0.75f, 1e-5);
  EXPECT_TRUE(instance.dirty);
  // A sprite playing at 15 frames a second sees 15 frames; one counted per game frame, 60.
  CSprite slow;
  slow.playback_speed = 15;
  EXPECT_FLOAT_EQ(instance.GetTrackLength(&slow, 0), 15);
  slow.playback_speed_type = 1;
  EXPECT_FLOAT_EQ(instance.GetTrackLength(&slow, 0), 60);
  EXPECT_FLOAT_EQ(instance.GetTrackLength(nullptr, 3), 0);  // no such track
  EXPECT_EQ(instance.GetAnimationFrameCount("missing"), 0);
  EXPECT_EQ(instance.GetAnimationDuration("bend"), 1.0);
  EXPECT_FALSE(instance.SetAnimation("missing", true, nullptr));
  EXPECT_EQ(instance.GetAnimationName(0), "wave");

  const std::optional<std::vector<float>> frames = instance.GetEventFrames("wave", "step");
  ASSERT_TRUE(frames.has_value());
  EXPECT_EQ(*frames, std::vector<float>{30});
  EXPECT_FALSE(instance.GetEventFrames("wave", "missing").has_value());
  EXPECT_FALSE(instance.GetEventFrames("bend", "step").has_value());  // no event keys
}

// Records the events that reach the skeleton owner's side.
class Sink : public NoSpriteUsers {
 public:
  void SkeletonEvent(int32_t p_track, const sprite::skel::EventData& p_data,
                     const sprite::skel::Event& p_event) override {
    seen.push_back(std::to_string(p_track) + " " + p_data.name + " " + std::to_string(p_event.int_value) +
                   " " + p_event.string_value);
  }
  std::vector<std::string> seen;
};

// An instance that counts its Animation Update events.
class Host : public SkeletonInstanceHost {
 public:
  float ImageSpeed() const override { return speed; }
  const CSprite* Sprite() const override { return nullptr; }
  void AnimationUpdate() override { ++updates; }
  float TakeFrame() override { return 0; }
  Placement Transform() const override { return {}; }
  script::VVObjectBase* Owner() override { return nullptr; }
  int updates = 0;
  float speed = 1;
};

TEST_F(SkeletonInstance, EventsAndAnimationUpdates) {
  CSkeletonInstance instance(m_data);
  Sink sink;
  SpriteUsersService().Install(sink);
  Host host;
  (void)instance.Update(0, 0, 0, 1, 1, 0, &host, nullptr);
  (void)instance.Update(20, 0, 0, 1, 1, 0, &host, nullptr);
  EXPECT_TRUE(sink.seen.empty());
  (void)instance.Update(40, 0, 0, 1, 1, 0, &host, nullptr);  // passes 0.5 s
  EXPECT_EQ(sink.seen, std::vector<std::string>{"0 step 3 left"});
  (void)instance.Update(40, 0, 0, 1, 1, 0, &host, nullptr);  // unchanged: still told
  EXPECT_EQ(host.updates, 4);
  sink.seen.clear();
  // After a forward step, a lower frame is a wrap forward: past "quiet" at 0.9 s.
  (void)instance.Update(5, 0, 0, 1, 1, 0, &host, nullptr);
  EXPECT_EQ(sink.seen, std::vector<std::string>{"0 quiet 0 "});
  sink.seen.clear();
  // Then truly backward: the track turns back over keys without firing them.
  (void)instance.Update(3, 0, 0, 1, 1, 0, &host, nullptr);
  EXPECT_EQ(instance.last_direction, -1);
  (void)instance.Update(1, 0, 0, 1, 1, 0, &host, nullptr);
  EXPECT_TRUE(sink.seen.empty());
  EXPECT_NEAR(instance.State()->Current(0)->AnimationTime(), 1.0f / 60, 1e-4);
  SpriteUsersService().Remove();
}

// Track 1's time shows what the state was advanced by.
TEST_F(SkeletonInstance, StepsThatNoFrameGives) {
  // Dirty with nothing on track 0: one second.
  CSkeletonInstance empty(m_data);
  (void)empty.SetAnimationExt("bend", 1, true, nullptr);
  empty.ClearTrack(0, false, 0);
  empty.dirty = true;
  EXPECT_TRUE(empty.Update(0, 0, 0, 1, 1, 0, nullptr, nullptr));
  EXPECT_FLOAT_EQ(empty.State()->Current(1)->track_time, 1.0f);
  // A new track-0 animation without a mix, on an instance that does not animate its image: the
  // track emptied, then a thousandth of a second; on one that animates, nothing.
  // The same from a track 0 that shows the empty animation; none from one cleared.
  const struct {
    float speed;
    int32_t track0;  // 0: "wave", 1: emptied, 2: cleared
    float advance;
  } cases[] = {{0, 0, 0.001f}, {1, 0, 0}, {0, 1, 0.001f}, {0, 2, 0}};
  for (const auto& c : cases) {
    CSkeletonInstance instance(m_data);
    (void)instance.SetAnimationExt("bend", 1, true, nullptr);
    if (c.track0 != 0) instance.ClearTrack(0, c.track0 == 1, 0);
    Host host;
    host.speed = c.speed;
    EXPECT_FALSE(instance.SetAnimation("bend", true, &host)) << c.speed << " " << c.track0;
    EXPECT_FLOAT_EQ(instance.State()->Current(1)->track_time, c.advance) << c.speed << " " << c.track0;
    EXPECT_EQ(instance.GetAnimationName(0), "bend") << c.speed << " " << c.track0;
  }
}

// A track number past the limit is no track: setting it changes nothing, nor sizes the table.
TEST_F(SkeletonInstance, TracksPastTheLimitAreRefused) {
  CSkeletonInstance instance(m_data);
  (void)instance.SetAnimationExt("bend", skel::kMaxTracks - 1, true, nullptr);
  EXPECT_EQ(instance.GetAnimationName(skel::kMaxTracks - 1), "bend");
  for (const int32_t track : {skel::kMaxTracks, 1 << 20}) {
    (void)instance.SetAnimationExt("bend", track, true, nullptr);
    EXPECT_EQ(instance.State()->Current(track), nullptr) << track;
    EXPECT_EQ(instance.GetAnimationName(track), "") << track;
    EXPECT_EQ(instance.State()->TrackCount(), skel::kMaxTracks) << track;
  }
}

TEST_F(SkeletonInstance, SlotColoursAreClamped) {
  CSkeletonInstance instance(m_data);
  EXPECT_EQ(instance.GetSlotColour("lower"), int64_t(0xFF4080FF));  // ff8040 as b, g, r bytes
  EXPECT_NEAR(instance.GetSlotAlpha("lower"), 192 / 255.0f, 1e-6);
  instance.Skeleton()->FindSlot("upper")->colour.r = 1.2f;
  EXPECT_EQ(instance.GetSlotColour("upper") & 0xFF, 255);
  instance.SetSlotColour("upper", 0x00336699);
  instance.SetSlotAlpha("upper", 2);
  EXPECT_EQ(instance.GetSlotColour("upper"), int64_t(0xFF336699));
  EXPECT_FLOAT_EQ(instance.GetSlotAlpha("upper"), 1);
  EXPECT_EQ(instance.GetSlotColour("missing"), -1);
  EXPECT_FLOAT_EQ(instance.GetSlotAlpha("missing"), 1);
}

TEST_F(SkeletonInstance, BoundsTurnWithTheAngleAndCollide) {
  CSkeletonInstance instance(m_data);
  RectF box;
  ASSERT_TRUE(instance.GetBoundsRect(&box, 0, 100, 100, 1, 1, 0, nullptr));
  EXPECT_NEAR(box.left, 100, 1e-3);
  EXPECT_NEAR(box.right, 190, 1e-3);
  Placement level;
  level.x = level.y = 100;
  // The 90 x 10 box lies inside this rectangle, crossing only its diagonal.
  EXPECT_TRUE(instance.CollisionRectangle(0, level, 90, 90, 200, 110));
  EXPECT_FALSE(instance.CollisionRectangle(0, level, 90, 120, 200, 140));
  EXPECT_TRUE(instance.CollisionPoint(0, level, 150, 102));
  EXPECT_FALSE(instance.CollisionLine(0, level, 150, 120, 150, 140));
  // A quarter turn stands the box up above the skeleton's position.
  Placement turned = level;
  turned.angle = 90;
  EXPECT_TRUE(instance.CollisionPoint(0, turned, 100, 50));
  EXPECT_FALSE(instance.CollisionPoint(0, turned, 150, 100));
  // An ellipse over the box's middle meets it; one beside it does not.
  EXPECT_TRUE(instance.CollisionEllipse(0, level, {140, 90, 160, 110}));
  EXPECT_FALSE(instance.CollisionEllipse(0, level, {140, 112, 160, 130}));
  EXPECT_TRUE(instance.CollisionEllipse(0, turned, {90, 40, 110, 60}));
  std::string name;
  std::vector<float> points;
  ASSERT_TRUE(instance.GetBoundsPolygon(0, &name, &points));
  EXPECT_EQ(name, "box");
  EXPECT_EQ(points.size(), 8u);
  EXPECT_FALSE(instance.GetBoundsPolygon(1, &name, &points));
  ASSERT_TRUE(instance.GetMinMax(&box));
  EXPECT_NEAR(box.top, 10, 1e-3);
  EXPECT_NEAR(box.bottom, 100, 1e-3);
  EXPECT_EQ(instance.GetBoundsCount(), 1);
}

TEST_F(SkeletonInstance, SkeletonsMeetSkeletonsAndMaskPixels) {
  CSkeletonInstance lying(m_data), standing(m_data);
  Placement level;
  level.x = level.y = 100;
  // Stood up at x 150 the other's box crosses this one's; far below it does not.
  Placement across;
  across.x = 150;
  across.y = 140;
  across.angle = 90;
  EXPECT_TRUE(lying.CollisionSkeleton(0, level, standing, 0, across));
  across.y = 300;
  EXPECT_FALSE(lying.CollisionSkeleton(0, level, standing, 0, across));
  // A 16 x 16 mask placed at (142, 92): only its set pixels count.
  CSprite sprite;
  sprite.width = sprite.height = 16;
  sprite.frame_count = 1;
  sprite.bbox_right = sprite.bbox_bottom = 15;
  sprite.AllocateRuntimeMasks();
  Placement mask;
  mask.x = 142;
  mask.y = 92;
  mask.box = {142, 92, 157, 107};
  sprite.SetMaskPixel(0, 8, 0, true);  // (150, 92): above the skeleton's box
  EXPECT_FALSE(lying.CollisionSpriteMask(0, level, sprite, mask));
  sprite.SetMaskPixel(0, 8, 8, true);  // (150, 100): inside it
  EXPECT_TRUE(lying.CollisionSpriteMask(0, level, sprite, mask));
  mask.xscale = 0;
  EXPECT_FALSE(lying.CollisionSpriteMask(0, level, sprite, mask));
}

}  // namespace
