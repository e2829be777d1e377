#include "runner/world/Step_Phases.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runner/script/Script.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Event_Walk.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/Object_Lists.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Link_Record.h"
#include "tests/world/World_Fixture.h"

namespace world {
namespace {

std::vector<std::string> g_events;
CRoom* g_room = nullptr;
int32_t g_spawn_object = -1;

std::string Tag(script::VVObjectBase* p_self) {
  return std::to_string(static_cast<CInstance*>(p_self)->id - 100000);
}

class StepTest : public testing_support::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    g_events.clear();
    g_room = &m_room;
    m_room.width = 100;
    m_room.height = 100;
    m_sites[0] = {"step", nullptr,
                  [](script::VVObjectBase* p_self, script::VVObjectBase*) {
                    g_events.push_back("step" + Tag(p_self));
                    if (g_spawn_object >= 0) {
                      auto* made = new CInstance(0, 0, 100050, g_spawn_object, true);
                      made->flags |= kInstanceCreateStarted;
                      g_room->AddInstance(made);
                      script::AddGCRoot(made->m_generation, made);
                      g_spawn_object = -1;
                    }
                  },
                  nullptr};
    m_sites[1] = {
        "end_step", nullptr,
        [](script::VVObjectBase* p_self, script::VVObjectBase*) { g_events.push_back("end" + Tag(p_self)); },
        nullptr};
    m_sites[2] = {"alarm", nullptr,
                  [](script::VVObjectBase* p_self, script::VVObjectBase*) {
                    g_events.push_back("alarm" + Tag(p_self));
                  },
                  nullptr};
    m_sites[3] = {"outside", nullptr,
                  [](script::VVObjectBase* p_self, script::VVObjectBase*) {
                    g_events.push_back("outside" + Tag(p_self));
                  },
                  nullptr};
    m_sites[4] = {"boundary", nullptr,
                  [](script::VVObjectBase* p_self, script::VVObjectBase*) {
                    g_events.push_back("boundary" + Tag(p_self));
                  },
                  nullptr};
    m_sites[5] = {"async", nullptr,
                  [](script::VVObjectBase* p_self, script::VVObjectBase*) {
                    g_events.push_back("async" + Tag(p_self));
                  },
                  nullptr};
    m_sites[6] = {
        "draw", nullptr,
        [](script::VVObjectBase* p_self, script::VVObjectBase*) { g_events.push_back("draw" + Tag(p_self)); },
        nullptr};
    m_link.Install(m_sites);
    wad::ObjectDesc walker = Named("o_walker");
    walker.events = {{EventKind::Step, 0, 0},  {EventKind::Step, 2, 1},  {EventKind::Alarm, 0, 2},
                     {EventKind::Other, 0, 3}, {EventKind::Other, 1, 4}, {EventKind::Other, 62, 5},
                     {EventKind::Other, 65, 5}};
    wad::ObjectDesc painter = Named("o_painter");
    painter.events = {{EventKind::Draw, 0, 6}};
    ASSERT_TRUE(LoadObjects({walker, painter}));
    ObjectListsBuild();
  }
  void TearDown() override {
    ObjectListsFree();
    WorldTest::TearDown();
  }
  script::CallSite m_sites[7];
  ::testing_support::TestLinkRecord m_link;
};

TEST_F(StepTest, AnInstanceMadeDuringStepWaitsForTheNextPhase) {
  Spawn(0);
  g_spawn_object = 0;
  StepEvents(0);
  StepEvents(2);
  EXPECT_EQ(g_events, (std::vector<std::string>{"step1", "end1", "end50"}));
}

TEST_F(StepTest, AlarmsFireWhenTheyCountDownToZero) {
  CInstance* one = Spawn(0);
  CInstance* zero = Spawn(0);
  one->alarm[0] = 1;
  zero->alarm[0] = 0;
  AlarmEvents();
  AlarmEvents();
  EXPECT_EQ(g_events, (std::vector<std::string>{"alarm1"}));
  EXPECT_EQ(one->alarm[0], -1);
  EXPECT_EQ(zero->alarm[0], -1) << "an alarm set to 0 becomes -1 without firing";
}

TEST_F(StepTest, OutsideRoomFiresOnceAndBoundaryEveryStep) {
  CInstance* instance = Spawn(0, -1, 50);
  OutsideAndBoundaryEvents();
  OutsideAndBoundaryEvents();
  EXPECT_EQ(g_events, (std::vector<std::string>{"outside1", "boundary1", "boundary1"}));
  instance->x = 50;
  OutsideAndBoundaryEvents();
  instance->x = 150;
  OutsideAndBoundaryEvents();
  EXPECT_EQ(g_events.back(), "boundary1");
  EXPECT_EQ(g_events[g_events.size() - 2], "outside1") << "fires again after coming back inside";
}

TEST_F(StepTest, OnlyAcceptedAsynchronousSubtypesDispatch) {
  Spawn(0);
  AsyncEvents(65);
  EXPECT_TRUE(g_events.empty());
  AsyncEvents(62);
  EXPECT_EQ(g_events, (std::vector<std::string>{"async1"}));
}

TEST_F(StepTest, ListsHoldInheritedEventsAndCodelessAlarmsOnly) {
  int32_t count = 0;
  const int32_t* list = EventObjectList(EventKind::Step, 0, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list[0], 0);
  EventObjectList(EventKind::Keyboard, 200, &count);
  EXPECT_EQ(count, 0);
}

// Two objects with a Step each; o_mover's Step runs the test's action after recording.
std::function<void(CInstance*)> g_on_step;
int32_t g_exit_code = 0;
std::string g_context_at_exit;

std::string Context() {
  return std::to_string(EventType()) + "/" + std::to_string(EventNumber()) + "/" +
         std::to_string(EventObject()) + "/" + std::to_string(EventNestingDepth());
}

void MoverStep(script::VVObjectBase* p_self, script::VVObjectBase*) {
  g_events.push_back("mover" + Tag(p_self) + ":" + Context());
  if (g_on_step) g_on_step(static_cast<CInstance*>(p_self));
}

void OtherStep(script::VVObjectBase* p_self, script::VVObjectBase*) {
  g_events.push_back("other" + Tag(p_self) + ":" + Context());
}

// Every case runs twice: through the general road, and with both handlers' walks compiled with
// them (registered as a compiled game registers them), which must give the same results.
class StepDispatchTest : public testing_support::WorldTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    g_events.clear();
    g_on_step = nullptr;
    m_sites[0] = {"mover", nullptr, MoverStep, nullptr};
    m_sites[1] = {"other", nullptr, OtherStep, nullptr};
    m_link.Install(m_sites);
    ClearListedWalks();
    if (GetParam()) {
      RegisterCompiledWalk<MoverStep>();
      RegisterCompiledWalk<OtherStep>();
      ASSERT_EQ(FindListedWalk(MoverStep), &WalkListWith<MoverStep>);
    }
    wad::ObjectDesc mover = Named("o_mover");
    mover.events = {{EventKind::Step, 0, 0}};
    wad::ObjectDesc other = Named("o_other");
    other.events = {{EventKind::Step, 0, 1}};
    ASSERT_TRUE(LoadObjects({mover, other, Named("o_still")}));
    ObjectListsBuild();
  }
  void TearDown() override {
    g_on_step = nullptr;
    ClearListedWalks();
    script::GetRunState().pending_room_change = script::kNoRoomChange;
    ObjectListsFree();
    WorldTest::TearDown();
  }
  script::CallSite m_sites[2];
  ::testing_support::TestLinkRecord m_link;
};

INSTANTIATE_TEST_SUITE_P(Roads, StepDispatchTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p_info) {
                           return p_info.param ? "CompiledWalk" : "GeneralRoad";
                         });

TEST_P(StepDispatchTest, InstancesChangedOrDestroyedByAnEarlierStepAreTakenAsTheyNowAre) {
  CInstance* first = Spawn(0);
  CInstance* changed = Spawn(0);
  CInstance* destroyed = Spawn(0);
  Spawn(0);
  g_on_step = [&](CInstance* p_self) {
    if (p_self != first) return;
    changed->ChangeObjectDeferred(1);
    DestroyWithEvents(destroyed);
  };
  StepEvents(0);
  EXPECT_EQ(g_events, (std::vector<std::string>{"mover1:3/0/0/1", "other2:3/0/1/1", "mover4:3/0/0/1"}));
  EXPECT_EQ(Context(), "0/0/-1/0");
}

// A handler that makes instances and then walks the same list again (a nested phase) has the
// list's array made again under the outer walk: the outer walk goes on along the list's nodes,
// with the instances it began with.
TEST_P(StepDispatchTest, AWalkOfTheSameListInsideAHandlerSendsTheOuterWalkAlongTheNodes) {
  for (int i = 0; i < 4; ++i) Spawn(0);
  bool nested = false;
  g_on_step = [&](CInstance* p_self) {
    if (nested || p_self->id != 100000 + 2) return;
    nested = true;
    for (int k = 0; k < 8; ++k) Spawn(0);  // more than the array holds, so that it moves
    StepEvents(0);
  };
  StepEvents(0);
  std::vector<std::string> expected = {"mover1:3/0/0/1", "mover2:3/0/0/1"};
  for (int tag = 1; tag <= 12; ++tag) expected.push_back("mover" + std::to_string(tag) + ":3/0/0/2");
  expected.push_back("mover3:3/0/0/1");
  expected.push_back("mover4:3/0/0/1");
  EXPECT_EQ(g_events, expected);
}

// Two neighbours changed to an object without a Step event between instances of the walk's
// objects with one: they run nothing (the second one after the first's empty lookup), and the
// instances after them run their own object's handler in its context.
TEST_P(StepDispatchTest, AnInstanceChangedToAnObjectWithoutTheEventRunsNothing) {
  CInstance* first = Spawn(0);
  CInstance* stilled = Spawn(0);
  CInstance* also_stilled = Spawn(0);
  Spawn(0);
  Spawn(0);
  CInstance* changed = Spawn(0);
  g_on_step = [&](CInstance* p_self) {
    if (p_self != first) return;
    stilled->ChangeObjectDeferred(2);
    also_stilled->ChangeObjectDeferred(2);
    changed->ChangeObjectDeferred(1);
  };
  StepEvents(0);
  EXPECT_EQ(g_events, (std::vector<std::string>{"mover1:3/0/0/1", "mover4:3/0/0/1", "mover5:3/0/0/1",
                                                "other6:3/0/1/1"}));
  EXPECT_EQ(Context(), "0/0/-1/0");
}

// A handler that leaves the relative flag set does not hand it to the next one, and the caller's
// flag is back after the phase.
TEST_P(StepDispatchTest, EveryHandlerStartsWithTheRelativeFlagClear) {
  Spawn(0);
  Spawn(0);
  Spawn(0);
  std::vector<bool> seen;
  g_on_step = [&](CInstance*) {
    seen.push_back(ArgumentRelative());
    ArgumentRelative() = true;
  };
  ArgumentRelative() = true;
  StepEvents(0);
  EXPECT_EQ(seen, (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(ArgumentRelative()) << "the caller's flag";
  ArgumentRelative() = false;
  EXPECT_EQ(Context(), "0/0/-1/0");
}

// What a handler leaves behind it, for the cases of the two tests below.
struct LeftCase {
  const char* left;
  std::function<void()> leave;
};

// Whatever a handler leaves in the event context or the error flag, the next handler of the walk
// starts in its own context with no error pending, and the caller's context is back afterwards.
TEST_P(StepDispatchTest, EveryHandlerStartsInItsOwnContextWhateverTheOneBeforeLeft) {
  const LeftCase cases[] = {
      {"event type", [] { EventType() = 9; }},
      {"event number", [] { EventNumber() = 5; }},
      {"event object", [] { EventObject() = 1; }},
      {"the whole context", [] { EventType() = 7, EventNumber() = 5, EventObject() = 1; }},
      {"an error pending", [] { script::GetErrorState().pending = true; }},
  };
  for (const LeftCase& each : cases) {
    SCOPED_TRACE(each.left);
    g_events.clear();
    CInstance* first = Spawn(0);
    CInstance* second = Spawn(0);
    std::vector<bool> pending_at_start;
    g_on_step = [&](CInstance*) {
      pending_at_start.push_back(script::GetErrorState().pending);
      each.leave();
    };
    StepEvents(0);
    ASSERT_EQ(g_events.size(), 2u);
    for (const std::string& event : g_events) EXPECT_NE(event.find(":3/0/0/1"), std::string::npos) << event;
    EXPECT_EQ(pending_at_start, (std::vector<bool>{false, false}));
    script::GetErrorState().pending = false;
    EXPECT_EQ(Context(), "0/0/-1/0");
    g_on_step = nullptr;
    DestroyAndFree(first);
    DestroyAndFree(second);
  }
}

// One handler in the middle of a run of ready instances that leaves its context changed: the
// instances after it still start in their own context, with the relative flag clear and no error
// pending (the compiled walk asks again after each handler).
TEST_P(StepDispatchTest, AHandlerAmongOthersThatLeavesItsContextChangedChangesNoneAfterIt) {
  const LeftCase cases[] = {
      {"event type", [] { EventType() = 9; }},
      {"event object", [] { EventObject() = 1; }},
      {"the relative flag", [] { ArgumentRelative() = true; }},
      {"an error pending", [] { script::GetErrorState().pending = true; }},
  };
  for (const LeftCase& each : cases) {
    SCOPED_TRACE(each.left);
    g_events.clear();
    std::vector<CInstance*> instances;
    for (int i = 0; i < 5; ++i) instances.push_back(Spawn(0));
    std::vector<std::string> starts;
    g_on_step = [&](CInstance* p_self) {
      starts.push_back(std::to_string(ArgumentRelative()) + std::to_string(script::GetErrorState().pending));
      if (p_self == instances[2]) each.leave();
    };
    StepEvents(0);
    ASSERT_EQ(g_events.size(), 5u);
    for (const std::string& event : g_events) EXPECT_NE(event.find(":3/0/0/1"), std::string::npos) << event;
    EXPECT_EQ(starts, std::vector<std::string>(5, "00"));
    script::GetErrorState().pending = false;
    ArgumentRelative() = false;
    EXPECT_EQ(Context(), "0/0/-1/0");
    g_on_step = nullptr;
    for (CInstance* instance : instances) DestroyAndFree(instance);
  }
}

TEST_P(StepDispatchTest, AStepThatChangesRoomStopsTheRestOfThePhase) {
  Spawn(0);
  CInstance* kept = Spawn(0);
  kept->flags |= kInstancePersistent;
  Spawn(1);
  g_on_step = [](CInstance*) { script::GetRunState().pending_room_change = 2; };
  StepEvents(0);
  EXPECT_EQ(g_events, (std::vector<std::string>{"mover1:3/0/0/1"}));
}

TEST_P(StepDispatchTest, NestedPhasesStopAtTheNestingLimit) {
  Spawn(0);
  g_on_step = [](CInstance*) { StepEvents(0); };
  std::string output = script::testing_support::CapturedOutput([] { StepEvents(0); });
  EXPECT_EQ(g_events.size(), size_t(kMaxEventNesting));
  EXPECT_EQ(g_events.back(), "mover1:3/0/0/" + std::to_string(kMaxEventNesting));
  EXPECT_NE(output.find("PerformEvent recursion depth failure"), std::string::npos);
  EXPECT_EQ(Context(), "0/0/-1/0");
}

// Thrown by the first of an object's instances (the general road) or by a later one (the road a
// compiled walk takes itself): reported, the context put back, the game's steps ended.
TEST_P(StepDispatchTest, AnUncaughtExceptionIsReportedWithTheContextPutBack) {
  for (const int32_t thrower : {1, 2}) {
    SCOPED_TRACE(thrower);
    g_events.clear();
    std::vector<CInstance*> made = {Spawn(0), Spawn(0), Spawn(1)};
    const int32_t thrower_id = made[size_t(thrower - 1)]->id;
    g_exit_code = -1;
    g_context_at_exit.clear();
    // The runner's end of the process, seen instead of exiting.
    class ObservedEnd final : public script::NoErrorOutlet {
     public:
      void EndProcess(int32_t p_code) override {
        g_exit_code = p_code;
        g_context_at_exit = Context();
      }
    } end;
    script::ErrorOutletService().Install(end);
    g_on_step = [thrower_id](CInstance* p_self) {
      if (p_self->id != thrower_id) return;
      script::RValue thrown;
      script::RValueInitReal(&thrown, 4321);
      script::ThrowValue(thrown);
    };
    std::string output = script::testing_support::CapturedOutput([] { StepEvents(0); });
    script::ErrorOutletService().Remove();
    EXPECT_EQ(g_exit_code, 1);
    EXPECT_EQ(g_context_at_exit, "0/0/-1/0") << "the handler's context is gone when the report is made";
    EXPECT_NE(output.find("4321"), std::string::npos) << output;
    std::vector<std::string> expected;
    for (int32_t k = 0; k < thrower; ++k) expected.push_back("mover" + Tag(made[size_t(k)]) + ":3/0/0/1");
    EXPECT_EQ(g_events, expected) << "the fatal report ends the game's steps";
    EXPECT_EQ(Context(), "0/0/-1/0");
    g_on_step = nullptr;
    script::GetRunState().pending_room_change = script::kNoRoomChange;
    for (CInstance* instance : made) DestroyAndFree(instance);
  }
}

// A phase takes an object's registered walk, once for the object, and the instances the walk
// runs are the object's.
TEST_P(StepDispatchTest, APhaseTakesTheObjectsRegisteredWalk) {
  static int s_walks = 0;
  s_walks = 0;
  RegisterListedWalk(MoverStep, [](EventRun& r_run, InstanceList& r_list, int64_t p_stamp) {
    ++s_walks;
    WalkListWith<MoverStep>(r_run, r_list, p_stamp);
  });
  Spawn(0);
  Spawn(1);
  Spawn(0);
  StepEvents(0);
  EXPECT_EQ(s_walks, 1);
  EXPECT_EQ(g_events, (std::vector<std::string>{"mover1:3/0/0/1", "mover3:3/0/0/1", "other2:3/0/1/1"}));
}

}  // namespace
}  // namespace world
