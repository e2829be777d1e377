#include "runner/world/Room_Flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Room_Main.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/sequence/Frame_Sequence_Builder.h"
#include "tests/world/Room_Fixture.h"

namespace world {
namespace {

using Log = std::vector<std::string>;

class RoomFlowTest : public testing_support::RoomTest {};

TEST_F(RoomFlowTest, ANewRoomRunsCreationInOrderThenGameStartTheRoomCodeAndRoomStart) {
  ASSERT_EQ(StartRoom(0, true), StepStatus::Continue);
  EXPECT_EQ(TakeLog(),
            (Log{"E14.0#100002", "E0.0#100002", "E14.0#100001", "pre#100001", "E0.0#100001", "code#100001",
                 "E7.2#100001", "E7.2#100002", "room:-2", "E7.4#100001", "E7.4#100002"}));
  EXPECT_TRUE(RoomStarted());
  EXPECT_EQ(CurrentRoomIndex(), 0);
  EXPECT_EQ(CurrentRoom(), LiveRoom(0));
  EXPECT_NE(CurrentRoom(), RoomGet(0)) << "the live room is a copy of the definition";
  CInstance* coded = FindInstanceById(100001);
  ASSERT_NE(coded, nullptr);
  EXPECT_EQ(coded->x, 10.0f);
  EXPECT_EQ(coded->y, 20.0f);
  EXPECT_TRUE(CurrentRoom()->creation_order.empty()) << "freed once the instances are created";
}

TEST_F(RoomFlowTest, PersistentInstancesTravelAndTheRoomLeftBehindIsCleared) {
  ASSERT_EQ(StartRoom(0, true), StepStatus::Continue);
  CInstance* keeper = FindInstanceById(100002);
  TakeLog();
  ASSERT_EQ(SwitchRoom(1), StepStatus::Continue);
  EXPECT_EQ(TakeLog(), (Log{"E7.5#100001", "E7.5#100002", "E12.0#100001", "E14.0#100003", "E0.0#100003",
                            "E7.4#100002", "E7.4#100003"}))
      << "Room End, Clean Up of what stays, then only the new instance is created";
  EXPECT_EQ(FindInstanceById(100002), keeper);
  EXPECT_EQ(FindInstanceById(100001), nullptr);
  EXPECT_EQ(LiveRoom(0), nullptr);
  EXPECT_EQ(CurrentRoom()->active.first, keeper);
  EXPECT_EQ(CurrentRoom()->active.count, 2);
  EXPECT_TRUE(TravellingInstances().empty());
}

// A managed destroy queued in the frame the room ends in runs its Destroy event as the room ends,
// before Room End; without a session nothing is queued.
TEST_F(RoomFlowTest, LeavingARoomCarriesOutItsQueuedManagedDestroys) {
  ASSERT_EQ(StartRoom(0, true), StepStatus::Continue);
  host::RollbackFrames& frames = host::GetHostState().rollback;
  frames.session_active = true;
  frames.frame = 10;
  frames.confirmed = 9;
  CInstance* ship = FindInstanceById(100001);
  ship->flags |= kInstanceManaged;
  QueueManagedDestroy(ship, true);
  TakeLog();
  const StepStatus status = SwitchRoom(1);
  host::GetHostState().rollback = host::RollbackFrames{};
  ASSERT_EQ(status, StepStatus::Continue);
  const Log log = TakeLog();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(Log(log.begin(), log.begin() + 3), (Log{"E1.0#100001", "E12.0#100001", "E7.5#100002"}))
      << "Destroy and Clean Up, then Room End of what is left";
}

TEST_F(RoomFlowTest, ATravellerTakesTheCollisionsOfAnAncestor) {
  ASSERT_EQ(StartRoom(0, true), StepStatus::Continue);
  // The keeper's object gets a parent with collision events while the keeper travels.
  CObjectDef* keeper = FindObjectByIndex(testing_support::kKeeper);
  CObjectDef* plain = FindObjectByIndex(testing_support::kPlain);
  keeper->parent = plain;
  plain->flags |= kObjectCollides;
  ASSERT_FALSE(keeper->flags & kObjectKeptInSpatialIndex);
  ASSERT_EQ(SwitchRoom(1), StepStatus::Continue);
  EXPECT_TRUE(keeper->flags & kObjectKeptInSpatialIndex);
  keeper->parent = nullptr;
}

TEST_F(RoomFlowTest, APersistentRoomKeepsItsInstancesAndRunsOnlyRoomStartWhenEnteredAgain) {
  ASSERT_EQ(StartRoom(2, true), StepStatus::Continue);
  CInstance* kept = FindInstanceById(100004);
  ASSERT_NE(kept, nullptr);
  kept->x = 77;
  ASSERT_EQ(SwitchRoom(1), StepStatus::Continue);
  EXPECT_NE(LiveRoom(2), nullptr) << "asleep";
  EXPECT_EQ(FindInstanceById(100004), nullptr) << "out of the id map while asleep";
  EXPECT_EQ(InstanceNumber(testing_support::kPlain), 1);
  TakeLog();
  ASSERT_EQ(SwitchRoom(2), StepStatus::Continue);
  EXPECT_EQ(TakeLog(), (Log{"E7.5#100003", "E12.0#100003", "E7.4#100004"}));
  EXPECT_EQ(FindInstanceById(100004), kept);
  EXPECT_EQ(kept->x, 77.0f);
  EXPECT_EQ(InstanceNumber(testing_support::kPlain), 1);
}

TEST_F(RoomFlowTest, ARoomChangeAskedForInCreateLeavesOutTheRestButNotTheRoomCode) {
  testing_support::g_goto_target = 1;
  EXPECT_EQ(StartRoom(3, true), StepStatus::RoomChangePending);
  EXPECT_EQ(TakeLog(), (Log{"goto#100005", "room:-2"}))
      << "the plain instance's events, Game Start and Room Start are refused while the change is pending";
  EXPECT_EQ(script::GetRunState().pending_room_change, 1);
}

TEST_F(RoomFlowTest, AnInstanceDestroyedBeforeItsTurnGetsNoCreationEvents) {
  testing_support::g_victim = 100008;
  ASSERT_EQ(StartRoom(4, false), StepStatus::Continue);
  EXPECT_EQ(TakeLog(), (Log{"kill#100007", "E1.0#100008"})) << "Destroy runs; Clean Up needs Create";
  EXPECT_EQ(FindInstanceById(100008), nullptr) << "purged after the creation events";
  EXPECT_EQ(CurrentRoom()->active.count, 1);
}

TEST_F(RoomFlowTest, InstancesDestroyedDuringAStepArePurgedAtItsEnd) {
  ASSERT_EQ(StartRoom(1, false), StepStatus::Continue);
  CInstance* doomed = InstanceCreateDepth(testing_support::kPlain, 5, 5, 0, nullptr, nullptr);
  ASSERT_NE(doomed, nullptr);
  const int32_t id = doomed->id;
  DestroyWithEvents(doomed);
  EXPECT_TRUE(CurrentRoom()->active.Contains(doomed)) << "kept until the end of the step";
  EXPECT_EQ(InstanceNumber(testing_support::kPlain), 1) << "but no longer counted";
  EXPECT_EQ(FinishStep(), StepStatus::Continue);
  EXPECT_EQ(FindInstanceById(id), nullptr);
  EXPECT_EQ(CurrentRoom()->active.count, 1);
  EXPECT_EQ(DeletedInstanceCount(), 0);
}

TEST_F(RoomFlowTest, TheImageAdvanceWrapsWithAnimationEndAndReportsAPendingChange) {
  ASSERT_EQ(StartRoom(1, false), StepStatus::Continue);
  CInstance* plain = FindInstanceById(100003);
  plain->x = 4;
  TakeLog();
  EXPECT_EQ(StepInstanceImages(), StepStatus::Continue);
  EXPECT_EQ(TakeLog(), (Log{"E7.7#100003"})) << "no sprite: every step ends the animation";
  EXPECT_EQ(plain->xprevious, 4.0f);

  auto four = std::make_unique<sprite::CSprite>();
  four->frame_count = 4;
  four->playback_speed = 1;
  four->playback_speed_type = 1;
  plain->sprite_index = sprite::SpriteAdd(std::move(four), "spr_four");
  plain->image_index = 0;
  plain->image_wrap = 0;
  plain->image_speed = -1;
  EXPECT_EQ(StepInstanceImages(), StepStatus::Continue);
  EXPECT_EQ(plain->image_index, 3.0f);
  EXPECT_EQ(plain->image_wrap, -4.0f);
  EXPECT_EQ(TakeLog(), (Log{"E7.7#100003"}));
  plain->image_speed = 0.5f;
  EXPECT_EQ(StepInstanceImages(), StepStatus::Continue);
  EXPECT_EQ(plain->image_index, 3.5f);
  EXPECT_TRUE(TakeLog().empty()) << "no wrap, no event";

  testing_support::g_goto_target = 0;
  ASSERT_NE(InstanceCreateDepth(testing_support::kGoto, 0, 0, 0, nullptr, nullptr), nullptr);
  script::GetRunState().pending_room_change = script::kNoRoomChange;  // asked for by its Create
  EXPECT_EQ(StepInstanceImages(), StepStatus::RoomChangePending);
  EXPECT_EQ(script::GetRunState().pending_room_change, 0);
}

// The image pass keeps the sprite it found for the next instance of the same sprite index only:
// instances of two sprites visited in turn each wrap at their own sprite's frame count.
TEST_F(RoomFlowTest, TheImagePassFindsEachInstancesOwnSprite) {
  ASSERT_EQ(StartRoom(1, false), StepStatus::Continue);
  const auto add = [](int32_t p_frames, const char* p_name) {
    auto made = std::make_unique<sprite::CSprite>();
    made->frame_count = p_frames;
    made->playback_speed = 1;
    made->playback_speed_type = 1;  // frames a step
    return sprite::SpriteAdd(std::move(made), p_name);
  };
  const int32_t four = add(4, "spr_pass_four");
  const int32_t two = add(2, "spr_pass_two");
  std::vector<CInstance*> instances{FindInstanceById(100003)};
  for (int i = 0; i < 3; ++i)
    instances.push_back(InstanceCreateDepth(testing_support::kPlain, 0, 0, 0, nullptr, nullptr));
  for (size_t i = 0; i < instances.size(); ++i) {
    ASSERT_NE(instances[i], nullptr);
    instances[i]->sprite_index = i % 2 == 0 ? four : two;
    instances[i]->image_index = 1.5f;
    instances[i]->image_speed = 1;
    instances[i]->image_wrap = 0;
  }
  TakeLog();
  EXPECT_EQ(StepInstanceImages(), StepStatus::Continue);
  for (size_t i = 0; i < instances.size(); ++i) {
    EXPECT_EQ(instances[i]->image_index, i % 2 == 0 ? 2.5f : 0.5f) << i;
    EXPECT_EQ(instances[i]->image_wrap, i % 2 == 0 ? 0.0f : 2.0f) << i;
  }
  EXPECT_EQ(TakeLog().size(), 2u) << "the two-frame ones wrapped";
}

// The image pass asks for the frame rate once, and again after an Animation End ran: here the
// Animation End doubles the game speed, so the second instance to wrap advances by half.
TEST_F(RoomFlowTest, TheImagePassTakesTheFrameRateAgainAfterAnAnimationEnd) {
  ASSERT_EQ(StartRoom(1, false), StepStatus::Continue);
  auto four = std::make_unique<sprite::CSprite>();
  four->frame_count = 4;
  four->playback_speed = 30;
  four->playback_speed_type = 0;  // frames a second
  const int32_t sprite_index = sprite::SpriteAdd(std::move(four), "spr_four_per_second");
  CInstance* first = FindInstanceById(100003);
  CInstance* second = InstanceCreateDepth(testing_support::kPlain, 0, 0, 0, nullptr, nullptr);
  ASSERT_NE(second, nullptr);
  for (CInstance* instance : {first, second}) {
    instance->sprite_index = sprite_index;
    instance->image_index = 3.5f;
    instance->image_speed = 1;
  }
  TakeLog();
  host::GetFrameClock().SetFPS(30);
  m_sites[testing_support::kSiteEvent].event_function = [](script::VVObjectBase* p_self,
                                                           script::VVObjectBase* p_other) {
    testing_support::RecordEvent(p_self, p_other);
    host::GetFrameClock().SetFPS(60);
  };
  const StepStatus status = StepInstanceImages();
  EXPECT_EQ(status, StepStatus::Continue);
  EXPECT_EQ(TakeLog().size(), 2u) << "both wrapped";
  // The first visited moved by 30 / 30 to 4.5 and wrapped to 0.5; the other by 30 / 60 to 4.0
  // and wrapped to 0.
  const float low = std::min(first->image_index, second->image_index);
  const float high = std::max(first->image_index, second->image_index);
  EXPECT_EQ(low, 0.0f);
  EXPECT_EQ(high, 0.5f);
}

// A sprite whose frames are a two-key sequence of length 2 played one frame a step: the loop mode
// acting on the head (a loop wrapping, a play-once sequence held at its end while it plays
// outwards) ends the animation; a head that stays inside does not.
TEST_F(RoomFlowTest, ASequenceSpriteEndsItsAnimationWhenTheLoopModeActs) {
  struct Case {
    sequence::LoopMode mode;
    float position;
    bool ends;
  };
  ASSERT_EQ(StartRoom(1, false), StepStatus::Continue);
  sequence::SequenceSystem sequences;
  CInstance* plain = FindInstanceById(100003);
  for (const Case& c :
       {Case{sequence::LoopMode::Loop, 1.5f, true}, Case{sequence::LoopMode::Loop, 0.5f, false},
        Case{sequence::LoopMode::Once, 1.5f, true}, Case{sequence::LoopMode::Once, 2.0f, true},
        Case{sequence::LoopMode::PingPong, 1.5f, true}}) {
    sequence::CSequence* frames = sequence::testing_support::BuildFrameSequence({{0, 1}, {1, 1}});
    frames->length = 2;
    frames->loopmode = int32_t(c.mode);
    frames->playbackSpeed = 1;
    frames->playbackSpeedType = 1;  // frames a step
    auto made = std::make_unique<sprite::CSprite>();
    made->frame_count = 2;
    made->sequence = frames;
    plain->sprite_index = sprite::SpriteAdd(std::move(made), "spr_sequenced");
    plain->sprite_sequence_speed = 1;
    plain->sprite_sequence_position = c.position;
    plain->image_index = sequence::SpriteFrameAt(frames, c.position);
    plain->image_speed = 1;
    TakeLog();
    EXPECT_EQ(StepInstanceImages(), StepStatus::Continue);
    EXPECT_EQ(TakeLog(), c.ends ? Log{"E7.7#100003"} : Log{}) << int32_t(c.mode) << " from " << c.position;
  }
}

// A script that moves image_index off the frame shown puts the head on that image's key first
// (three keys at 0, 2 and 4, two frames long each, showing images 0, 1 and 2, so that a head at p
// shows p / 2; the head stands at 1 and then advances by one): the index's fraction places it
// within the key, an index past the image count
// wraps (4 reads as 1, its fraction within a hair of the next key), a negative one wraps upwards;
// one that is not finite leaves the head where it was.
TEST_F(RoomFlowTest, AMovedImageIndexPutsTheSequenceHeadOnItsKey) {
  struct Case {
    float image_index;
    float position;  // after the step
    float shown;
  };
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  ASSERT_EQ(StartRoom(1, false), StepStatus::Continue);
  sequence::SequenceSystem sequences;
  sequence::CSequence* frames = sequence::testing_support::BuildFrameSequence({{0, 2}, {2, 2}, {4, 2}});
  frames->length = 6;
  frames->loopmode = int32_t(sequence::LoopMode::Loop);
  frames->playbackSpeed = 1;
  frames->playbackSpeedType = 1;  // frames a step
  auto made = std::make_unique<sprite::CSprite>();
  made->frame_count = 3;
  made->sequence = frames;
  CInstance* plain = FindInstanceById(100003);
  plain->sprite_index = sprite::SpriteAdd(std::move(made), "spr_three_keys");
  plain->image_speed = 1;
  plain->sprite_sequence_speed = 1;
  for (const Case& c : {Case{0.5f, 2, 1}, Case{2, 5, 2.5f}, Case{1.5f, 4, 2}, Case{4, 3, 1.5f},
                        Case{-1, 5, 2.5f}, Case{kNaN, 2, 1}, Case{kInf, 2, 1}, Case{-kInf, 2, 1}}) {
    plain->sprite_sequence_position = 1;  // showing 0.5
    plain->image_index = c.image_index;
    EXPECT_EQ(StepInstanceImages(), StepStatus::Continue);
    EXPECT_FLOAT_EQ(plain->sprite_sequence_position, c.position) << "image_index " << c.image_index;
    EXPECT_EQ(plain->image_index, c.shown) << "image_index " << c.image_index;
    plain->image_index = 0;  // and back to the first key
    EXPECT_EQ(StepInstanceImages(), StepStatus::Continue);
    EXPECT_FLOAT_EQ(plain->sprite_sequence_position, 1) << "after image_index " << c.image_index;
    EXPECT_EQ(plain->image_index, 0.5f) << "after image_index " << c.image_index;
  }
}

// A restart starts the first room again: keys and buttons held before it are not carried in.
TEST_F(RoomFlowTest, StartingTheFirstRoomClearsTheInputState) {
  constexpr int32_t kKey = 65;
  input::KeyDownMessage(kKey, 0, false);
  input::MouseButtonDownMessage(1, 5, 5);
  input::InputUpdate();
  ASSERT_EQ(StartRoom(1, false), StepStatus::Continue);
  EXPECT_TRUE(input::KeyIsDown(kKey)) << "another room keeps what is held";
  EXPECT_TRUE(input::MouseButtonIsDown(1, 0));
  EndRoom(true);
  FreeLiveRooms();
  ASSERT_EQ(StartRoom(0, true), StepStatus::Continue);
  EXPECT_FALSE(input::KeyIsDown(kKey));
  EXPECT_FALSE(input::KeyWasPressed(kKey));
  EXPECT_FALSE(input::MouseButtonIsDown(1, 0));
  EXPECT_EQ(input::GetKeyboardLastKey(), 0u);
}

TEST_F(RoomFlowTest, AStartedRoomThatDoesNotExistEndsTheGame) {
  std::string output = script::testing_support::CapturedOutput(
      [] { EXPECT_EQ(StartRoom(9, false), StepStatus::RoomChangePending); });
  EXPECT_EQ(output, script::testing_support::ErrorLine("Unexisting room number: 9"));
  EXPECT_EQ(script::GetRunState().pending_room_change, script::kRoomChangeEndGameError);
  EXPECT_EQ(LiveRoom(9), nullptr);
}

TEST_F(RoomFlowTest, TheGameEndRunsGameEndAndCleanUpForPersistentInstances) {
  ASSERT_EQ(StartRoom(0, true), StepStatus::Continue);
  TakeLog();
  EndRoom(true);
  EXPECT_EQ(TakeLog(), (Log{"E7.5#100001", "E7.5#100002", "E7.3#100001", "E7.3#100002", "E12.0#100002",
                            "E12.0#100001"}));
  EXPECT_EQ(CurrentRoom(), nullptr);
  FreeLiveRooms();
  EXPECT_EQ(FindInstanceById(100002), nullptr) << "the traveller is dropped with the live rooms";
}

// The game's end keeps its travellers for the next start: a first start drops every one; a
// restart drops those still flagged persistent and carries the others (as an interface layer's
// instance is) into the first room.
TEST_F(RoomFlowTest, TheNextStartOfTheGameDecidesWhichTravellersGoOn) {
  const struct {
    bool restart;
    bool still_persistent;
    bool carried;
  } cases[] = {{false, true, false}, {false, false, false}, {true, true, false}, {true, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.restart ? "restart" : "first start") +
                 (c.still_persistent ? ", persistent" : ", no longer persistent"));
    ASSERT_EQ(StartRoom(0, true), StepStatus::Continue);
    CInstance* keeper = FindInstanceById(100002);
    ASSERT_NE(keeper, nullptr);
    EndRoom(true);
    FreeLiveRooms(Travellers::Kept);
    ASSERT_EQ(TravellingInstances().size(), 1u);
    if (!c.still_persistent) keeper->flags &= ~kInstancePersistent;
    PreparePersistentInstances(c.restart);
    EXPECT_EQ(TravellingInstances().size(), c.carried ? 1u : 0u);
    TakeLog();
    ASSERT_EQ(StartRoom(0, true), StepStatus::Continue);
    EXPECT_EQ(FindInstanceById(100002) == keeper, c.carried) << "the same instance, not a new one";
    const Log log = TakeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "E0.0#100002"), c.carried ? 0 : 1)
        << "the first room makes what did not go on";
    EndRoom(true);
    FreeLiveRooms();
  }
}

// The instances the collector's table still holds.
int32_t InstancesHeld() {
  int32_t held = 0;
  for (int32_t slot = 0; slot < script::GCObjectTableCapacity(); ++slot) {
    const script::VVObjectBase* object = script::GCObjectAt(slot);
    if (object && object->m_kind == script::ObjectKind::Instance) ++held;
  }
  return held;
}

// The game's end leaves a traveller holding an instance destroyed in the last room (the end's
// collection keeps both); a headless shut-down drops the traveller with the live rooms and makes
// no final collection; then no instance is left for the script owner to free unfinalised.
TEST_F(RoomFlowTest, TheShutDownLeavesNoInstanceForTheScriptOwner) {
  const int32_t held_before = InstancesHeld();
  const int64_t used_before = script::GetRecordPoolCounts().used;
  ASSERT_EQ(StartRoom(0, true), StepStatus::Continue);
  CInstance* plain = FindInstanceById(100001);
  CInstance* keeper = FindInstanceById(100002);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(keeper, nullptr);
  {
    script::GcContextScope context(keeper);
    script::RValue held;
    script::RValueInitObject(&held, plain);
    script::RValueAssign(keeper->GetOrCreateMapVariable(script::VariableSlotFromName("held")), &held);
  }
  DestroyWithEvents(plain);
  CurrentRoom()->RemoveDeletedInstances(false);
  ASSERT_EQ(FindInstanceById(100001), nullptr);
  EndRoom(true);
  FreeLiveRooms(Travellers::Kept);
  script::GCCollectAll();
  ASSERT_EQ(InstancesHeld(), held_before + 2) << "the traveller keeps the destroyed instance";

  const bool was_headless = script::GetGCSettings().headless;
  script::GetGCSettings().headless = true;
  RoomModuleFree();
  script::GCCollectAll();
  DeleteAllInstances();
  script::GetGCSettings().headless = was_headless;
  EXPECT_EQ(InstancesHeld(), held_before);
  EXPECT_EQ(script::GetRecordPoolCounts().used, used_before);

  RoomModuleInit();
  ASSERT_TRUE(LoadRooms(Rooms()));
  const int32_t order[] = {0, 1, 2};
  RoomOrderSet(order);
}

}  // namespace
}  // namespace world
