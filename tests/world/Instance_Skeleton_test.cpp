// Instances' own skeletons: made on first use and kept while their sprite stays, the image index
// kept at the same point when the frame count changes, animation events reaching the current
// owner as Other 59 with event_data, the Animation Update event, the copy an instance copy gets,
// and the built-ins that work on the calling instance's skeleton.
#include "runner/world/Instance_Skeleton.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"
#include "runner/sprite/Sprite_Skeleton_Instance.h"
#include "runner/sprite/Sprite_Skeleton_Skin.h"
#include "runner/world/World.h"
#include "runner/world/World_Builtins.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Link_Record.h"
#include "tests/support/Skeleton_Sprite_Fixture.h"
#include "tests/world/World_Fixture.h"

namespace world {
namespace {

using script::RValue;

// What the instances' events saw: per Animation Update the instance's tag, per animation event
// the map event_data named.
std::vector<std::string> g_seen;
// Run by the Animation Update event when set.
void (*g_on_update)(CInstance*) = nullptr;

// Gives a map entry as text so that tests can compare strings and numbers alike. Numbers lose
// their fraction (50.7 would read "50"), and a map that does not exist reads the same as an absent
// key, "<missing>". The key is a string made for this look-up and is freed on both outcomes; the
// entry found is still read afterwards, as it belongs to the map.
std::string MapText(int32_t p_map, const char* p_key) {
  data::CDS_Map* map = data::FindDsMapByIndex(p_map);
  RValue key;
  script::RValueInitStringCopy(&key, p_key);
  const data::DsMapEntry* entry = map ? map->Find(key) : nullptr;
  script::RValueFree(&key);
  if (!entry) return "<missing>";
  const RValue* value = &entry->value;
  if (script::IsKind(*value, script::ValueKind::String)) return value->pString->Text();
  return std::to_string(int(value->val));
}

// Loads one object, o_dancer, whose two events are the lambdas in m_sites, and two sprites: a
// skeleton sprite and a plain one with 4 frames. The lambdas capture nothing, so what they see
// goes into g_seen and the static m_last_map, and a test steps into the update event through
// g_on_update.
class InstanceSkeletonTest : public ::testing_support::BuiltinCallTestOn<testing_support::WorldTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    (void)host::GetFrameClock().SetFPS(60);
    RegisterInstanceSkeletonBuiltins();
    // Both are globals and would otherwise bring the previous test's entries and hook into this
    // one.
    g_seen.clear();
    g_on_update = nullptr;
    m_sites[0] = {"update", nullptr,
                  [](script::VVObjectBase* p_self, script::VVObjectBase*) {
                    g_seen.push_back("update");
                    if (g_on_update) g_on_update(static_cast<CInstance*>(p_self));
                  },
                  nullptr};
    m_sites[1] = {"event", nullptr,
                  [](script::VVObjectBase*, script::VVObjectBase*) {
                    // The map has to be read here, inside the event, as it is destroyed once the
                    // event returns. Only its index is kept, so that a test can check that it is
                    // gone.
                    const int32_t map = input::CurrentEventData();
                    g_seen.push_back(MapText(map, "name") + " " + MapText(map, "track") + " " +
                                     MapText(map, "integer") + " " + MapText(map, "string"));
                    m_last_map = map;
                  },
                  nullptr};
    m_link.Install(m_sites);
    wad::ObjectDesc dancer = Named("o_dancer");
    // The last number of each event is its place in m_sites: 0 runs the update lambda, 1 the
    // animation event lambda. Reordering the sites means changing these too.
    dancer.events = {{EventKind::Other, kOtherAnimationUpdate, 0},
                     {EventKind::Other, kOtherAnimationEvent, 1}};
    ASSERT_TRUE(LoadObjects({dancer}));
    ObjectListsBuild();
    m_arm = AddArm();
    auto plain = std::make_unique<sprite::CSprite>();
    plain->frame_count = 4;
    m_plain = sprite::SpriteAdd(std::move(plain), "spr_plain");
  }
  void TearDown() override {
    ObjectListsFree();
    BuiltinCallTestOn::TearDown();
  }

  // Each call loads skeleton data of its own, so two sprites made here look alike but do not share
  // skins or bones. The image number comes from the animation's length and the playback speed: 1 s
  // at 30 a second gives 30.
  static int32_t AddArm() {
    auto arm = std::make_unique<sprite::CSprite>();
    arm->kind = sprite::SpriteKind::Skeleton;
    arm->frame_count = sprite::kSkeletonFrameCount;
    arm->playback_speed = 30;  // frames a second: "wave" (1 s) has 30 frames
    arm->skeleton = skeleton_fixture::LoadSpriteData();
    return sprite::SpriteAdd(std::move(arm), "spr_arm");
  }

  // Only sets the sprite; the skeleton is not made until something asks for it. The place (100,
  // 50) is the origin of the world coordinates expected in the tests below.
  CInstance* Dancer() {
    CInstance* instance = Spawn(0, 100, 50);
    instance->SetSpriteIndex(m_arm);
    return instance;
  }

  static inline int32_t m_last_map = -1;
  // Declared before m_link, which is given these sites, so that m_link is destroyed first.
  script::CallSite m_sites[2];
  ::testing_support::TestLinkRecord m_link;
  int32_t m_arm = -1;
  int32_t m_plain = -1;
};

TEST_F(InstanceSkeletonTest, MadeOnFirstUseAndDroppedWithItsSprite) {
  CInstance* instance = Dancer();
  sprite::CSkeletonInstance* own = instance->GetSkeletonInstance();
  ASSERT_NE(own, nullptr);
  // Asking again must give the same object, since a new one would lose the pose and settings.
  EXPECT_EQ(instance->GetSkeletonInstance(), own);
  EXPECT_EQ(own->GetAnimationName(0), "wave");
  EXPECT_FLOAT_EQ(instance->GetImageNumber(), 30);
  instance->SetSpriteIndex(m_plain);
  EXPECT_EQ(instance->GetSkeletonInstance(), nullptr);
  EXPECT_EQ(instance->skeleton_draw, nullptr);
  EXPECT_FLOAT_EQ(instance->GetImageNumber(), 4);
  // Going back to the skeleton sprite makes a skeleton again. Only its presence is checked: the
  // new one may happen to lie at the old address, so comparing the pointers would prove nothing.
  instance->SetSpriteIndex(m_arm);
  EXPECT_NE(instance->GetSkeletonInstance(), nullptr);
}

// The index is rescaled by the ratio of the frame counts: 15 of 30 becomes 15 * 60 / 30 = 30 of
// 60. The first GetSkeletonInstance call settles the count of 30 before the playback speed
// changes.
TEST_F(InstanceSkeletonTest, ANewFrameCountKeepsThePointOfTheAnimation) {
  CInstance* instance = Dancer();
  ASSERT_NE(instance->GetSkeletonInstance(), nullptr);
  instance->image_index = 15;  // half way through 30 frames
  sprite::FindSpriteByIndex(m_arm)->playback_speed = 60;
  // The speed was written straight into the sprite, which tells no instance; it is this call that
  // notices the new count, so it has to come before image_index is read.
  sprite::CSkeletonInstance* own = instance->GetSkeletonInstance();
  EXPECT_FLOAT_EQ(instance->image_index, 30);
  EXPECT_FLOAT_EQ(instance->GetImageNumber(), 60);
  (void)own;
}

TEST_F(InstanceSkeletonTest, AnimationEventsReachTheOwnerWithTheirMap) {
  CInstance* instance = Dancer();
  // Poses the skeleton at the start of "wave", so that the next sync has an interval to cross. An
  // event is raised for the time passed between two poses.
  ASSERT_NE(instance->SyncSkeleton(), nullptr);
  g_seen.clear();
  instance->image_index = 20;  // 0.67 s of "wave": past "step" at 0.5 s
  (void)instance->SyncSkeleton();
  // The event first, from inside the pose; the sync runs no Animation Update.
  EXPECT_EQ(g_seen, std::vector<std::string>{"step 0 3 left"});
  EXPECT_EQ(data::FindDsMapByIndex(m_last_map), nullptr);  // destroyed after the event
  // Outside an animation event there is no current map, and the pose's owner is cleared too, so a
  // later pose cannot be credited to this instance by mistake.
  EXPECT_EQ(input::CurrentEventData(), -1);
  EXPECT_EQ(SkeletonOwner(), nullptr);
  // A skeleton posed while no instance owns the pose raises nothing.
  g_seen.clear();
  // Makes the same move from frame 0 to 20 over the event at 0.5 s, but with no owner set, so
  // there is no instance to receive it.
  sprite::CSkeletonInstance loose(*sprite::FindSpriteByIndex(m_arm)->skeleton);
  (void)loose.Update(0, 0, 0, 1, 1, 0, nullptr, nullptr);
  (void)loose.Update(20, 0, 0, 1, 1, 0, nullptr, nullptr);
  EXPECT_TRUE(g_seen.empty());
}

TEST_F(InstanceSkeletonTest, TheOwnersDrawRunsItsAnimationUpdate) {
  CInstance* instance = Dancer();
  const sprite::CSprite& arm = *sprite::FindSpriteByIndex(m_arm);
  {
    // Names the instance as owner for the length of this block. While it stands, DrawExt poses the
    // instance's own skeleton and runs its update event; the block closes before the second draw,
    // which must do neither.
    const sprite::SkeletonOwnerScope owner(instance);
    arm.DrawExt(instance->TakeImageFrame(), instance->x, instance->y, 1, 1, 0, 0xFFFFFF, 1);
  }
  EXPECT_EQ(g_seen, std::vector<std::string>{"update"});
  EXPECT_EQ(instance->GetSkeletonInstance()->Skeleton()->x, 100);  // the owner's own skeleton posed
  // Drawn by another, the sprite poses a skeleton of its own.
  g_seen.clear();
  arm.DrawExt(0, 5, 5, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_TRUE(g_seen.empty());
  // Still 100 and not 5: the draw without an owner left the instance's skeleton alone.
  EXPECT_EQ(instance->GetSkeletonInstance()->Skeleton()->x, 100);
}

// An Animation Update that changes the sprite must not free the skeleton being posed.
TEST_F(InstanceSkeletonTest, ASpriteChangedWhilePosingKeepsTheSkeletonUntilThePoseEnds) {
  // Static because the hook is a plain function pointer and its lambda cannot capture. It is
  // assigned on a line of its own, as a static's initialiser runs only once even if the test is
  // repeated.
  static int32_t plain = -1;
  plain = m_plain;
  CInstance* instance = Dancer();
  g_on_update = [](CInstance* p_instance) {
    // Runs in the middle of DrawExt. The instance already answers that it has no skeleton, yet
    // skeleton_draw must stay set, because the draw goes on using that object after the event
    // returns.
    p_instance->SetSpriteIndex(plain);
    EXPECT_EQ(p_instance->GetSkeletonInstance(), nullptr);
    EXPECT_NE(p_instance->skeleton_draw, nullptr);  // kept: its pose is still running
  };
  {
    const sprite::SkeletonOwnerScope owner(instance);
    sprite::FindSpriteByIndex(m_arm)->DrawExt(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  }
  EXPECT_EQ(g_seen, std::vector<std::string>{"update"});
  EXPECT_EQ(instance->GetSkeletonInstance(), nullptr);
  // With the pose over, the kept skeleton must be let go; a pointer left here would belong to a
  // sprite the instance no longer shows.
  EXPECT_EQ(instance->skeleton_draw, nullptr);
}

// Each setting given to the source differs from what a new skeleton starts with, such as "bend" in
// place of "wave", so a copy that missed one would show it.
TEST_F(InstanceSkeletonTest, AnInstanceCopyShowsWhatTheSourceShows) {
  CInstance* source = Dancer();
  sprite::CSkeletonInstance* from = source->GetSkeletonInstance();
  (void)from->SetAnimation("bend", true, nullptr);
  from->SetSkinByName("red");
  from->SetSlotAttachment("hand", nullptr, false);
  from->SetMix("bend", "wave", 0.25f);
  CInstance* copy = Spawn(0);
  // The copy gets the same sprite first, so that the state taken over next belongs to the same
  // skeleton data.
  copy->SetSpriteIndex(m_arm);
  copy->CopySkeletonFrom(*source);
  sprite::CSkeletonInstance* own = copy->GetSkeletonInstance();
  ASSERT_NE(own, nullptr);
  // The state is copied but the object is not shared; otherwise posing one instance would move the
  // other.
  EXPECT_NE(own, from);
  EXPECT_EQ(own->GetAnimationName(0), "bend");
  EXPECT_EQ(own->GetSkinName(), "red");
  EXPECT_EQ(own->GetSlotAttachmentName("hand"), "");
  EXPECT_EQ(own->GetSlotAttachmentName("upper"), "red");  // the red skin's attachment of the upper slot
  // The mix came along: setting "wave" mixes in (true) instead of starting at once.
  EXPECT_TRUE(own->SetAnimation("wave", true, nullptr));
}

// Only the fraction within one pass counts: 1.25 gives 0.25 * 60 = 15, -0.25 counts back from the
// end to 0.75 * 60 = 45, and 1.0 is the start again. 0.999 gives 59.94, which is cut down to frame
// 59.
TEST_F(InstanceSkeletonTest, PositionsSelectFramesWithinOnePass) {
  CInstance* instance = Dancer();
  ASSERT_NE(instance->GetSkeletonInstance(), nullptr);
  // "wave" at the game's 60 frames a second: 60 frames.
  const struct {
    double position;
    double frame;
  } cases[] = {{1.25, 15}, {-0.25, 45}, {1.0, 0}, {0.999, 59}};
  for (const auto& c : cases) {
    (void)CallAs(instance, instance, "skeleton_animation_set_position", {Num(0), Num(c.position)});
    EXPECT_NEAR(Real(CallAs(instance, instance, "skeleton_animation_get_frame", {Num(0)})), c.frame, 1e-4)
        << c.position;
  }
  // Follows from the last case above: the position is answered from the whole frame 59, so it is
  // 59 / 60 and not the 0.999 that was set.
  EXPECT_NEAR(Real(CallAs(instance, instance, "skeleton_animation_get_position", {Num(0)})), 59.0 / 60, 1e-6);
  // An unknown animation starts the image again.
  instance->image_index = 7;
  // The answer is 1 although the name is unknown: it tells that there was a skeleton to work on,
  // not that the animation was found. Compare the 0 for a plain sprite in the next test.
  EXPECT_EQ(Real(CallAs(instance, instance, "skeleton_animation_set", {Str("missing")})), 1);
  EXPECT_EQ(instance->image_index, 0);
  // An empty track has no frames.
  EXPECT_EQ(Real(CallAs(instance, instance, "skeleton_animation_get_position", {Num(3)})), -1);
}

// The defaults differ by built-in, so scripts can depend on each one: skeleton_animation_set and
// skeleton_get_num_bounds answer 0, the others in the table -1. None of them raises an error, as
// long as there is a calling instance.
TEST_F(InstanceSkeletonTest, SelfBuiltinsAnswerTheirDefaultsWithoutASkeleton) {
  CInstance* plain = Spawn(0);
  plain->SetSpriteIndex(m_plain);
  const struct {
    const char* name;
    std::vector<RValue> args;
    double answer;
  } cases[] = {
      {"skeleton_animation_set", {Str("wave")}, 0},
      {"skeleton_animation_set_ext", {Str("wave"), Num(1)}, -1},
      {"skeleton_animation_mix", {Str("wave"), Str("bend"), Num(1)}, -1},
      {"skeleton_animation_get_frame", {Num(0)}, -1},
      {"skeleton_animation_get_position", {Num(0)}, -1},
      {"skeleton_slot_colour_get", {Str("upper")}, -1},
      {"skeleton_slot_colour_set", {Str("upper"), Num(0), Num(1)}, -1},
      {"skeleton_attachment_set", {Str("upper"), Num(-1)}, -1},
      {"skeleton_skin_set", {Str("red")}, -1},
      {"skeleton_collision_draw_set", {Num(1)}, -1},
      {"skeleton_get_num_bounds", {}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Real(CallWith(plain, plain, c.name, c.args)), c.answer) << c.name;
  // The track queries answer false itself, not the number 0.
  for (const char* name : {"skeleton_animation_is_finished", "skeleton_animation_is_looping"}) {
    const RValue& answer = CallAs(plain, plain, name, {Num(0)});
    // The kind is checked by itself because false also reads as 0 through Real, which would hide a
    // plain number.
    EXPECT_TRUE(script::IsKind(answer, script::ValueKind::Bool)) << name << " " << script::KindName(answer);
    EXPECT_EQ(Real(answer), 0) << name;
  }
  EXPECT_EQ(Text(CallAs(plain, plain, "skeleton_animation_get")), "");
  // Without any instance as self there is nothing to give a default for, so this is an error and
  // not an empty string.
  EXPECT_EQ(Raised([&] { (void)Call("skeleton_animation_get"); }),
            "skeleton_animation_get() must be called in an instance context");
}

TEST_F(InstanceSkeletonTest, SlotsSkinsAndBoundsThroughTheBuiltins) {
  CInstance* instance = Dancer();
  EXPECT_EQ(
      Real(CallAs(instance, instance, "skeleton_slot_colour_set", {Str("upper"), Num(0x0000FF), Num(0.5)})),
      1);
  // The colour comes back with 0xFF in its top byte although the alpha was set to 0.5; the alpha
  // is read through its own built-in. The value is unsigned, so it is a positive number.
  EXPECT_EQ(Real(CallAs(instance, instance, "skeleton_slot_colour_get", {Str("upper")})),
            double(0xFF0000FFu));
  EXPECT_DOUBLE_EQ(Real(CallAs(instance, instance, "skeleton_slot_alpha_get", {Str("upper")})), 0.5);
  EXPECT_EQ(Real(CallAs(instance, instance, "skeleton_skin_set", {Str("red")})), 1);
  EXPECT_EQ(Text(CallAs(instance, instance, "skeleton_skin_get", {Num(0), Num(0)})), "red");
  // -1 empties the slot, which then answers an empty name, while a string picks an attachment by
  // its name.
  EXPECT_EQ(Real(CallAs(instance, instance, "skeleton_attachment_set", {Str("upper"), Num(-1)})), 1);
  EXPECT_EQ(Text(CallAs(instance, instance, "skeleton_attachment_get", {Str("upper"), Num(0)})), "");
  EXPECT_EQ(Real(CallAs(instance, instance, "skeleton_attachment_set", {Str("upper"), Str("red")})), 1);
  EXPECT_EQ(Text(CallAs(instance, instance, "skeleton_attachment_get", {Str("upper"), Num(0)})), "red");
  // The box attachment: four points, turned with nothing (angle 0) at the skeleton's place.
  (void)instance->SyncSkeleton();
  EXPECT_EQ(Real(CallAs(instance, instance, "skeleton_get_num_bounds")), 1);
  const RValue& bounds = CallAs(instance, instance, "skeleton_get_bounds", {Num(0)});
  // One number for the point count, one string for the name, then x and y for each of the 4
  // points: 2 + 4 * 2 = 10.
  ASSERT_EQ(script::ArrayLength(bounds), 10);
  EXPECT_EQ(bounds.pArray->m_elements[0].val, 4);
  EXPECT_EQ(std::string(bounds.pArray->m_elements[1].pString->Text()), "box");
  // Smallest x and y, then largest x and y, in room coordinates: the box starts at the skeleton's
  // x of 100 and reaches 5 to either side of its y of 50.
  EXPECT_EQ(Contents(CallAs(instance, instance, "skeleton_get_minmax")),
            (std::vector<double>{100, 45, 190, 55}));
  const int32_t list = data::DsListCreate();
  // The caller owns the list and the built-in fills it, so the result is found through the same
  // index.
  EXPECT_EQ(Real(CallAs(instance, instance, "skeleton_slot_data_instance", {Num(list)})), 1);
  EXPECT_EQ(data::FindDsListByIndex(list)->GetSize(), 6);
}

// Covers both ways an image can be absent: sprite 999 does not exist, and frame -1 is asked of a
// sprite that does.
TEST_F(InstanceSkeletonTest, AttachmentsOfAMissingSpriteOrFrameAnswerMinusOneSilently) {
  CInstance* instance = Dancer();
  const double missing = 999;
  const struct {
    const char* name;
    std::vector<RValue> args;
  } cases[] = {
      {"skeleton_attachment_create",
       {Str("a"), Num(missing), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0)}},
      {"skeleton_attachment_replace",
       {Str("a"), Num(m_plain), Num(-1), Num(0), Num(0), Num(1), Num(1), Num(0)}},
      {"skeleton_attachment_create_colour",
       {Str("a"), Num(missing), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0), Num(0xFFFFFF), Num(1)}},
      {"skeleton_attachment_set", {Str("upper"), Num(missing)}},
  };
  for (const auto& c : cases) {
    // Starts at 0 so that a call which raised before answering could not pass for the expected -1.
    double answer = 0;
    EXPECT_EQ(Raised([&] { answer = Real(CallWith(instance, instance, c.name, c.args)); }), "") << c.name;
    EXPECT_EQ(answer, -1) << c.name;
  }
  EXPECT_EQ(Text(CallAs(instance, instance, "skeleton_attachment_get", {Str("upper"), Num(0)})), "upper")
      << "the slot keeps what it showed";
}

TEST_F(InstanceSkeletonTest, BonesReadAndMovedThroughMaps) {
  CInstance* instance = Dancer();
  (void)instance->SyncSkeleton();  // frame 0: the arm straight along x from (100, 50)
  // One map serves the whole test, both to receive values and to supply them. It is cleared before
  // each write, since the setters look at the keys present and one left by an earlier read would
  // be taken as input.
  const int32_t map = data::CreateDsMapFromPairs(0, nullptr, nullptr, nullptr);
  // Passes a bone's name and the map to any of the bone built-ins, the setters included, and gives
  // their answer: 1 for a known bone, 0 for an unknown one.
  const auto get = [&](const char* p_builtin, const char* p_bone) {
    return Real(CallAs(instance, instance, p_builtin, {Str(p_bone), Num(map)}));
  };
  EXPECT_EQ(get("skeleton_bone_data_get", "lower"), 1);
  EXPECT_EQ(MapText(map, "x"), "50");
  EXPECT_EQ(MapText(map, "parent"), "upper");
  EXPECT_EQ(get("skeleton_bone_data_get", "root"), 1);
  EXPECT_EQ(MapText(map, "parent"), "");
  EXPECT_EQ(get("skeleton_bone_data_get", "tail"), 0);
  // Set-up values written: "parent" is not read, and every instance of the sprite sees them.
  data::DsMapClear(map);
  (void)data::DsMapAddReal(map, "x", 60);
  (void)data::DsMapAddString(map, "parent", "hand");
  EXPECT_EQ(get("skeleton_bone_data_set", "lower"), 1);
  // A second instance, made after the write, reads 60 as well: the set-up values belong to the
  // sprite's data and not to one instance. The parent given as "hand" had no effect.
  CInstance* other = Dancer();
  EXPECT_EQ(Real(CallAs(other, other, "skeleton_bone_data_get", {Str("lower"), Num(map)})), 1);
  EXPECT_EQ(MapText(map, "x"), "60");
  EXPECT_EQ(MapText(map, "parent"), "upper");
  data::DsMapClear(map);
  (void)data::DsMapAddReal(map, "x", 50);
  // Puts the x of 50 back, as the world positions checked next are built on it: 100 + 50 = 150.
  EXPECT_EQ(get("skeleton_bone_data_set", "lower"), 1);
  EXPECT_EQ(get("skeleton_bone_state_get", "root"), 1);
  // The map held only "x" before this read, so the missing key shows that a root's state writes no
  // parent at all, unlike the set-up data, which gives an empty one.
  EXPECT_EQ(MapText(map, "parent"), "<missing>");
  EXPECT_EQ(get("skeleton_bone_state_get", "lower"), 1);
  EXPECT_EQ(MapText(map, "worldX"), "150");
  EXPECT_EQ(MapText(map, "worldY"), "50");
  // Where it stands: "x" and "y" are taken; elsewhere the world point becomes the local one.
  data::DsMapClear(map);
  (void)data::DsMapAddReal(map, "worldX", 150.005);
  (void)data::DsMapAddReal(map, "worldY", 50);
  (void)data::DsMapAddReal(map, "x", 55);
  // The world point asked for is 0.005 from where the bone stands, close enough to count as
  // unmoved, so the local x of 55 in the map is used.
  EXPECT_EQ(get("skeleton_bone_state_set", "lower"), 1);
  sprite::skel::Bone* lower = instance->GetSkeletonInstance()->Skeleton()->FindBone("lower");
  EXPECT_FLOAT_EQ(lower->x, 55);
  data::DsMapClear(map);
  (void)data::DsMapAddReal(map, "worldX", 170);
  (void)data::DsMapAddReal(map, "worldY", 50);
  // 170 is well away from the bone, so the world point wins and is turned into the parent's space:
  // 170 - 100 = 70 along x, and 0 across it.
  EXPECT_EQ(get("skeleton_bone_state_set", "lower"), 1);
  EXPECT_NEAR(lower->x, 70, 1e-3);
  EXPECT_NEAR(lower->y, 0, 1e-3);
  data::DsMapDestroyIfExists(map);
}

TEST_F(InstanceSkeletonTest, SlotsUnderAPointTopmostFirst) {
  CInstance* instance = Dancer();
  const int32_t list = data::DsListCreate();
  // Looks the list up after each call and joins the names with a space after each. Nothing here
  // empties the list, so the results below also show that the built-in does so: a hit left from an
  // earlier search would appear in the later ones.
  const auto find = [&](float p_x, float p_y) {
    (void)CallAs(instance, instance, "skeleton_find_slot", {Num(p_x), Num(p_y), Num(list)});
    std::string names;
    data::CDS_List* found = data::FindDsListByIndex(list);
    for (int32_t i = 0; i < found->GetSize(); ++i)
      names += std::string(found->GetItem(i)->pString->Text()) + " ";
    return names;
  };
  EXPECT_EQ(find(120, 51), "box upper ");  // the upper arm's region under the bounding box
  // x = 170 is past the joint at 150, so the lower arm answers in place of the upper one. The next
  // point, 20 below the arm, misses everything.
  EXPECT_EQ(find(170, 51), "box lower ");
  EXPECT_EQ(find(120, 70), "");
  // Each search poses the skeleton first and so runs the update event once, even when no slot is
  // hit.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"update", "update", "update"}));
}

TEST_F(InstanceSkeletonTest, SkinsMadeAtRunTimeAreShownOnlyBySkeletonsOfTheirData) {
  CInstance* instance = Dancer();
  RValue skin;
  const std::string text = script::testing_support::CapturedOutput([&] {
    // "red" exists and "blue" does not: the unknown name is reported in the output, and the skin
    // is still made from the rest.
    skin = CallAs(instance, instance, "skeleton_skin_create", {Str("mine"), Strings({"red", "blue"})});
  });
  EXPECT_NE(text.find("Skin blue not found in skeleton\n"), std::string::npos);
  ASSERT_NE(sprite::SkeletonSkinOfValue(skin), nullptr);
  // Given a skin object, the built-in answers -1 even though the skin takes effect, as the next
  // two reads show; given a name, it answers 1.
  EXPECT_EQ(Real(CallAs(instance, instance, "skeleton_skin_set", {skin})), -1);
  EXPECT_EQ(Text(CallAs(instance, instance, "skeleton_skin_get", {Num(0), Num(0)})), "mine");
  EXPECT_EQ(Text(CallAs(instance, instance, "skeleton_attachment_get", {Str("upper"), Num(0)})), "red");
  // Another skeleton sprite's instance keeps its skin.
  CInstance* other = Spawn(0);
  // A sprite from a second AddArm call has skeleton data of its own, so a skin built from the
  // first sprite's data does not fit it.
  other->SetSpriteIndex(AddArm());
  (void)CallAs(other, other, "skeleton_skin_set", {skin});
  EXPECT_EQ(Text(CallAs(other, other, "skeleton_skin_get", {Num(0), Num(0)})), "default");
  // Set by name, the object is let go.
  EXPECT_EQ(Real(CallAs(instance, instance, "skeleton_skin_set", {Str("default")})), 1);
  EXPECT_EQ(Text(CallAs(instance, instance, "skeleton_skin_get", {Num(0), Num(0)})), "default");
  // The message counts arguments from 1, so the number standing in place of the array is argument
  // 2.
  EXPECT_EQ(Raised([&] {
              (void)CallAs(instance, instance, "skeleton_skin_create", {Str("x"), Num(3)});
            }),
            "skeleton_skin_create argument 2 incorrect type (number) expecting an Array");
}

TEST_F(InstanceSkeletonTest, DrawingAnInstanceThatIsNotThereSaysSo) {
  CInstance* plain = Spawn(0);
  plain->SetSpriteIndex(m_plain);
  // Both failures are printed and not raised, so one capture holds both texts: the first id
  // belongs to no instance, the second to one whose sprite has no skeleton.
  const std::string text = script::testing_support::CapturedOutput([&] {
    (void)Call("draw_skeleton_instance", {Num(12345)});
    (void)Call("draw_skeleton_instance", {Num(plain->id), Str("wave"), Str("default"), Num(0)});
  });
  EXPECT_NE(text.find("skeleton_draw_instance: could not find specified instance 12345\n"),
            std::string::npos);
  EXPECT_NE(text.find("skeleton_draw_instance: specified instance " + std::to_string(plain->id) +
                      " does not have skeleton data\n"),
            std::string::npos);
}

}  // namespace
}  // namespace world
