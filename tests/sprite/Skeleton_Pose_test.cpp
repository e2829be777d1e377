// Posed skeletons: world transforms by inherit mode on the y-down screen, IK, weighted vertices,
// bounds, and animations applied through the state with mixes and events.
#include "runner/sprite/Skeleton_Pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runner/sprite/Skeleton_Animation.h"
#include "tests/support/Skeleton_Fixture.h"

namespace {

using namespace sprite::skel;

struct Fixture {
  Fixture() {
    std::string error;
    EXPECT_TRUE(ReadAtlas(skeleton_fixture::kAtlas, atlas, &error)) << error;
    EXPECT_TRUE(ReadSkeletonJson(skeleton_fixture::kSkeleton, atlas, data, &error)) << error;
  }
  Atlas atlas;
  SkeletonData data;
};

TEST(SkeletonPose, ArmTurnsAnticlockwiseOnTheScreen) {
  Fixture f;
  Skeleton skeleton(f.data);
  skeleton.x = 100;
  skeleton.y = 200;
  const struct {
    float rotation;
    float lower_x, lower_y, hand_x, hand_y;
  } cases[] = {
      {0, 150, 200, 190, 200},
      {90, 100, 150, 100, 110},  // a quarter turn puts the arm above the root
      {180, 50, 200, 10, 200},
      {-90, 100, 250, 100, 290},
  };
  for (const auto& c : cases) {
    skeleton.bones[1].rotation = c.rotation;
    skeleton.UpdateWorldTransform();
    EXPECT_NEAR(skeleton.bones[2].world_x, c.lower_x, 1e-3) << c.rotation;
    EXPECT_NEAR(skeleton.bones[2].world_y, c.lower_y, 1e-3) << c.rotation;
    EXPECT_NEAR(skeleton.bones[3].world_x, c.hand_x, 1e-3) << c.rotation;
    EXPECT_NEAR(skeleton.bones[3].world_y, c.hand_y, 1e-3) << c.rotation;
    // The hand takes no rotation from its parents.
    EXPECT_NEAR(skeleton.bones[3].WorldRotationX(), 0, 1e-3) << c.rotation;
  }
  // The upper slot's region: 0..50 along the bone, 4 either side.
  skeleton.bones[1].rotation = 0;
  skeleton.UpdateWorldTransform();
  float corners[8];
  RegionWorldVertices(static_cast<const RegionAttachment&>(*skeleton.slots[0].attachment), skeleton.bones[1],
                      corners);
  const float expected[8] = {100, 204, 100, 196, 150, 196, 150, 204};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(corners[i], expected[i], 1e-3) << i;
}

TEST(SkeletonPose, InheritModes) {
  const char* text = R"({"bones": [ { "name": "root" },
    { "name": "parent", "parent": "root", "rotation": 90, "scaleX": 2, "scaleY": 2 },
    { "name": "normal", "parent": "parent", "x": 10 },
    { "name": "onlyTranslation", "parent": "parent", "x": 10, "transform": "onlyTranslation" },
    { "name": "noRotationOrReflection", "parent": "parent", "x": 10, "transform": "noRotationOrReflection" },
    { "name": "noScale", "parent": "parent", "x": 10, "transform": "noScale" },
    { "name": "noScaleOrReflection", "parent": "parent", "x": 10, "transform": "noScaleOrReflection" } ]})";
  Atlas atlas;
  SkeletonData data;
  std::string error;
  ASSERT_TRUE(ReadSkeletonJson(text, atlas, data, &error)) << error;
  Skeleton skeleton(data);
  skeleton.UpdateWorldTransform();
  const struct {
    const char* bone;
    float scale, rotation;
  } cases[] = {
      {"normal", 2, -90},  // screen angles: y grows downwards, so anticlockwise is negative
      {"onlyTranslation", 1, 0}, {"noRotationOrReflection", 2, 0},
      {"noScale", 1, -90},       {"noScaleOrReflection", 1, -90},
  };
  for (const auto& c : cases) {
    const Bone* bone = skeleton.FindBone(c.bone);
    ASSERT_NE(bone, nullptr);
    EXPECT_NEAR(bone->world_x, 0, 1e-3) << c.bone;
    EXPECT_NEAR(bone->world_y, -20, 1e-3) << c.bone;  // 10 along the turned, doubled parent
    EXPECT_NEAR(bone->WorldScaleX(), c.scale, 1e-3) << c.bone;
    EXPECT_NEAR(bone->WorldRotationX(), c.rotation, 1e-3) << c.bone;
  }
}

TEST(SkeletonPose, TwoBoneIkReachesItsTargetOnItsBendSide) {
  Fixture f;
  for (int bend : {-1, 1}) {
    Skeleton skeleton(f.data);
    skeleton.iks[0].bend = bend;
    skeleton.UpdateWorldTransform();
    const Bone& shin = *skeleton.FindBone("shin");
    const Bone& target = *skeleton.FindBone("foot_target");
    float tip_x, tip_y;
    shin.LocalToWorld(30, 0, &tip_x, &tip_y);
    EXPECT_NEAR(tip_x, target.world_x, 0.01) << bend;
    EXPECT_NEAR(tip_y, target.world_y, 0.01) << bend;
    // The knee leaves the straight line towards the target by the bend's side: sqrt(30^2 - 20^2).
    EXPECT_NEAR(shin.world_y - target.world_y, float(bend) * std::sqrt(500.0f), 0.01) << bend;
  }
  // Out of reach: the chain points straight at the target.
  Skeleton skeleton(f.data);
  skeleton.FindBone("foot_target")->x = 100;
  skeleton.UpdateWorldTransform();
  EXPECT_NEAR(skeleton.FindBone("shin")->world_x, 30, 0.01);
  EXPECT_NEAR(skeleton.FindBone("shin")->world_y, -100, 0.01);
}

TEST(SkeletonPose, WeightedVerticesAndBounds) {
  Fixture f;
  Skeleton skeleton(f.data);
  skeleton.bones[2].rotation = 90;  // only the lower bone turns
  skeleton.UpdateWorldTransform();
  const Slot& body = skeleton.slots[4];
  const auto& mesh = static_cast<const MeshAttachment&>(*body.attachment);
  float world[8];
  VertexWorldVertices(mesh, body, 0, mesh.world_length, world);
  // Vertex 2 is half on upper at (10, 10) and half on lower at (-40, 10), which the turn moves to
  // (40, -40): the mean is (25, -15), shown y-down.
  const float expected[8] = {0, 0, 10, 0, 25, 15, 0, -10};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(world[i], expected[i], 1e-3) << i;
  float part[2];
  VertexWorldVertices(mesh, body, 4, 2, part);
  EXPECT_NEAR(part[0], 25, 1e-3);

  SkeletonBounds bounds;
  bounds.Update(skeleton, true);
  ASSERT_EQ(bounds.Count(), 1);
  EXPECT_NEAR(bounds.min_x, 0, 1e-4);
  EXPECT_NEAR(bounds.max_x, 90, 1e-4);
  EXPECT_NEAR(bounds.min_y, -5, 1e-4);
  const struct {
    float x, y;
    bool inside;
  } points[] = {{45, 0, true}, {89, 4, true}, {45, 6, false}, {-1, 0, false}, {91, 0, false}};
  for (const auto& p : points) EXPECT_EQ(bounds.ContainsPoint(p.x, p.y), p.inside) << p.x << "," << p.y;
  EXPECT_TRUE(bounds.IntersectsSegment(45, -10, 45, 10));  // crosses both long edges
  EXPECT_TRUE(bounds.IntersectsSegment(80, 0, 100, 0));    // leaves through the right edge
  EXPECT_FALSE(bounds.IntersectsSegment(10, 0, 80, 0));    // wholly inside
  EXPECT_FALSE(bounds.IntersectsSegment(0, 20, 90, 20));
}

// Records the events a state fires.
class Recorder : public StateListener {
 public:
  void EventFired(int32_t p_track, const Event& p_event) override {
    names.push_back(std::to_string(p_track) + ":" + std::to_string(p_event.data) + "@" +
                    std::to_string(p_event.time));
  }
  std::vector<std::string> names;
};

TEST(SkeletonAnimation, KeysPoseTheSkeleton) {
  Fixture f;
  Skeleton skeleton(f.data);
  StateData mixes(f.data);
  AnimationState state(mixes);
  ASSERT_NE(state.SetAnimation(0, f.data.FindAnimation("wave"), true), nullptr);
  const struct {
    float seconds;  // advanced from the last row
    float rotation;
    const char* upper_attachment;
  } steps[] = {
      {0, 0, "upper"},
      {0.5f, 45, "upper"},
      {0.3f, 72, "red"},
      {0.3f, 9, "upper"},  // wrapped: 0.1 s into the loop
  };
  for (const auto& step : steps) {
    state.Update(step.seconds);
    state.Apply(skeleton);
    EXPECT_NEAR(skeleton.bones[1].rotation, step.rotation, 1e-3) << step.seconds;
    ASSERT_NE(skeleton.slots[0].attachment, nullptr);
    EXPECT_EQ(skeleton.slots[0].attachment->name, step.upper_attachment) << step.seconds;
  }

  Skeleton bent(f.data);
  AnimationState bend(mixes);
  bend.SetAnimation(0, f.data.FindAnimation("bend"), false);
  bend.Update(0.5f);
  bend.Apply(bent);
  EXPECT_NEAR(bent.bones[2].rotation, 45, 1e-4);
  EXPECT_NEAR(bent.slots[1].colour.g, 0.5f, 1e-4);
  EXPECT_EQ(bent.SlotIndex(bent.draw_order[2]), 0);  // upper drawn third from 0.5 s
  bend.Update(0.5f);
  bend.Apply(bent);
  bent.UpdateWorldTransform();
  // The deform key moves vertex 1 (one weight on upper) 5 along the bone.
  const auto& mesh = static_cast<const MeshAttachment&>(*bent.slots[4].attachment);
  float world[8];
  VertexWorldVertices(mesh, bent.slots[4], 0, mesh.world_length, world);
  EXPECT_NEAR(world[2], 15, 1e-3);
  bend.Update(5);  // a non-looping entry holds its end
  bend.Apply(bent);
  EXPECT_NEAR(bent.bones[2].x, 60, 1e-3);
}

TEST(SkeletonAnimation, EventsFireOncePerPassThroughTheWrap) {
  Fixture f;
  Skeleton skeleton(f.data);
  StateData mixes(f.data);
  AnimationState state(mixes);
  Recorder recorder;
  state.listener = &recorder;
  state.SetAnimation(0, f.data.FindAnimation("wave"), true);
  const float steps[] = {0, 0.4f, 0.2f, 0.2f, 0.4f, 0.6f};
  std::vector<std::string> expected_after[] = {
      {}, {}, {"0:0@0.500000"}, {}, {"0:1@0.900000"}, {"0:0@0.500000"}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    recorder.names.clear();
    state.Update(steps[i]);
    state.Apply(skeleton);
    EXPECT_EQ(recorder.names, expected_after[i]) << "step " << i;
  }
}

TEST(SkeletonAnimation, MixesCrossFadeAndFadeToSetup) {
  Fixture f;
  Skeleton skeleton(f.data);
  StateData mixes(f.data);
  mixes.SetMix(f.data.FindAnimation("wave"), f.data.FindAnimation("bend"), 1.0f);
  EXPECT_FLOAT_EQ(mixes.GetMix(f.data.FindAnimation("bend"), f.data.FindAnimation("wave")), 0);
  AnimationState state(mixes);
  state.SetAnimation(0, f.data.FindAnimation("wave"), true);
  state.Update(0.5f);
  state.Apply(skeleton);  // upper at 45
  TrackEntry* entry = state.SetAnimation(0, f.data.FindAnimation("bend"), false);
  ASSERT_NE(entry->mixing_from, nullptr);
  state.Update(0.25f);  // the mix is a quarter through, wave at 0.75 s (67.5 degrees)
  state.Apply(skeleton);
  // Only wave keys upper: it fades to the setup 0 by the mix.
  EXPECT_NEAR(skeleton.bones[1].rotation, 67.5f * 0.75f, 1e-3);
  // Only bend keys lower's rotation (stepped 0, 45 from 0.5 s): at 0.25 s it is 0 either way.
  EXPECT_NEAR(skeleton.bones[2].rotation, 0, 1e-3);
  state.Update(0.75f);
  state.Apply(skeleton);  // mix done
  EXPECT_NEAR(skeleton.bones[1].rotation, 0, 1e-3);
  EXPECT_NEAR(skeleton.bones[2].rotation, 45, 1e-3);
  state.Update(0.1f);
  EXPECT_EQ(state.Current(0)->mixing_from, nullptr);

  // Mixing out to nothing clears the track once the mix is done.
  state.SetEmptyAnimation(0, 0.5f);
  for (int i = 0; i < 4; ++i) {
    state.Update(0.25f);
    state.Apply(skeleton);
  }
  EXPECT_EQ(state.Current(0), nullptr);
  EXPECT_NEAR(skeleton.bones[2].rotation, 0, 1e-3);
}

}  // namespace
