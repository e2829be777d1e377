// Events run by hand, alarms and the game speed.
#include <string>
#include <utility>
#include <vector>

#include "runner/builtins/Builtins.h"
#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/script/Script.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Link_Record.h"
#include "tests/world/World_Fixture.h"

namespace builtins {
namespace {

using script::RValue;
using script::VVObjectBase;

// Checks which event handlers run, in which order and with which event numbers, and also covers
// alarms, the game speed and queued asynchronous events. Handlers written as compiled code add a
// line to this shared list when they run, and SetUp empties it before a test. The fixture ties
// those handlers to a chain of three objects, where the middle one has no events. Tests then fire
// events on a spawned instance through the built-ins and compare the list with the expected calls.
std::vector<std::string> g_calls;

// Calls a registered built-in as compiled code would, without arguments.
void RunBuiltin(const char* p_name, VVObjectBase* p_self, VVObjectBase* p_other) {
  int32_t index = -1;
  // ASSERT returns from this helper alone, so after an unknown name the calling handler carries
  // on, with a failure recorded.
  ASSERT_TRUE(script::FindFunctionIndexByName(p_name, &index));
  RValue result;
  // The result must be a valid value before the built-in writes to it, and it is freed below
  // because nobody reads it.
  script::RValueInitUndefined(&result);
  script::BuiltinFunctionAt(index)->function(result, p_self, p_other, 0, nullptr);
  script::RValueFree(&result);
}

// Writes the event as the running handler sees it, as in leaf_step:3/0 for type 3 and number 0.
void RecordEventCall(const char* p_name) {
  g_calls.push_back(std::string(p_name) + ":" + std::to_string(world::EventType()) + "/" +
                    std::to_string(world::EventNumber()));
}
void TopStep(VVObjectBase*, VVObjectBase*) {
  RecordEventCall("top_step");
}
// Records itself before passing the event on, so the child comes ahead of its parent in the list.
// Self and other are handed over unchanged, which keeps the inherited handler on the same
// instance.
void LeafStep(VVObjectBase* p_self, VVObjectBase* p_other) {
  RecordEventCall("leaf_step");
  RunBuiltin("event_inherited", p_self, p_other);
}
void User0(VVObjectBase*, VVObjectBase*) {
  RecordEventCall("user0");
}
void User15(VVObjectBase*, VVObjectBase*) {
  RecordEventCall("user15");
}

class EventBuiltinsTest : public testing_support::BuiltinCallTestOn<world::testing_support::WorldTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    RegisterMiscFunctions();
    g_calls.clear();
    // The position in this array is the last number of an event entry below: the leaf's Step names
    // 1 and so runs LeafStep.
    m_sites[0] = script::CallSite{"tsl_Object_o_top_Step_0", nullptr, TopStep, nullptr};
    m_sites[1] = script::CallSite{"tsl_Object_o_leaf_Step_0", nullptr, LeafStep, nullptr};
    m_sites[2] = script::CallSite{"tsl_Object_o_top_Other_10", nullptr, User0, nullptr};
    m_sites[3] = script::CallSite{"tsl_Object_o_top_Other_25", nullptr, User15, nullptr};
    m_link.Install(m_sites);
    wad::ObjectDesc top = Named("o_top");
    top.events = {
        {world::EventKind::Step, 0, 0}, {world::EventKind::Other, 10, 2}, {world::EventKind::Other, 25, 3}};
    // The parent is object 1, o_middle, whose own parent is object 0, so the leaf reaches o_top
    // through an object without handlers.
    wad::ObjectDesc leaf = Named("o_leaf", 1);
    leaf.events = {{world::EventKind::Step, 0, 1}};
    // The place in this list is the object's index, so the order must match the parent numbers and
    // the indices the tests spawn.
    ASSERT_TRUE(LoadObjects({top, Named("o_middle", 0), leaf}));
  }
  void TearDown() override {
    (void)host::GetFrameClock().SetFPS(0);
    BuiltinCallTestOn::TearDown();
  }
  script::CallSite m_sites[4];
  ::testing_support::TestLinkRecord m_link;
};

TEST_F(EventBuiltinsTest, Inherited_SkipsAParentWithoutTheHandler) {
  world::CInstance* leaf = Spawn(2);
  EXPECT_TRUE(Call("event_perform", {Num(3), Num(0)}).val == 0) << "no self: nothing runs";
  EXPECT_TRUE(CallAs(leaf, leaf, "event_perform", {Num(3), Num(0)}).val);
  // o_middle has no Step, so the inherited call goes on to o_top, still as event 3/0.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"leaf_step:3/0", "top_step:3/0"}));
  EXPECT_NE(
      LastError([&] { Call("event_inherited"); }).find("Attempt to dispatch event on non-instance object"),
      std::string::npos);
}

TEST_F(EventBuiltinsTest, UserEventsAndEventsOfOtherObjects) {
  world::CInstance* leaf = Spawn(2);
  CallAs(leaf, leaf, "event_user", {Num(0)});
  // User events start at subtype 10, so number 15 becomes 25. The leaf has neither handler itself
  // and takes both from o_top.
  CallAs(leaf, leaf, "event_user", {Num(15)});
  // Naming object 0 runs o_top's Step on the leaf directly, so leaf_step is not in the list.
  EXPECT_TRUE(CallAs(leaf, leaf, "event_perform_object", {Num(0), Num(3), Num(0)}).val);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"user0:7/10", "user15:7/25", "top_step:3/0"}));
}

// A user event number whose subtype lies past the 32-bit range runs nothing; the next call
// still runs its event.
TEST_F(EventBuiltinsTest, UserEventsPastTheSubtypeRange_RunNothing) {
  world::CInstance* leaf = Spawn(2);
  EXPECT_TRUE(script::IsUndefined(CallAs(leaf, leaf, "event_user", {Num(2147483647)})));
  // This number still fits in 32 bits, but adding 10 gives 2147483650, which is 3 too many.
  CallAs(leaf, leaf, "event_user", {Num(2147483640)});
  CallAs(leaf, leaf, "event_user", {Num(0)});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"user0:7/10"}));
}

TEST_F(EventBuiltinsTest, AlarmsOfSelf_OnlyTwelve) {
  world::CInstance* instance = Spawn(0);
  CallAs(instance, instance, "alarm_set", {Num(3), Num(9)});
  // Alarms are numbered 0 to 11. Setting number 12 is ignored without an error, and reading it
  // gives -1.
  CallAs(instance, instance, "alarm_set", {Num(12), Num(5)});
  EXPECT_EQ(Real(CallAs(instance, instance, "alarm_get", {Num(3)})), 9);
  EXPECT_EQ(Real(CallAs(instance, instance, "alarm_get", {Num(12)})), -1);
  EXPECT_EQ(Real(CallAs(instance, instance, "alarm_get", {Num(-1)})), -1);
}

TEST_F(EventBuiltinsTest, GameSpeed_InFramesOrMicroseconds) {
  Call("game_set_speed", {Num(60), Num(0)});
  EXPECT_EQ(Real(Call("game_get_speed", {Num(0)})), 60);
  // Type 1 is the length of a frame in microseconds: 1000000 / 60 is about 16666.67.
  EXPECT_NEAR(Real(Call("game_get_speed", {Num(1)})), 16666.666, 0.001);
  Call("game_set_speed", {Num(30), Num(2)});
  EXPECT_EQ(Real(Call("game_get_speed", {Num(0)})), 60) << "an unknown type changes nothing";
  EXPECT_NE(LastError([&] {
              Call("game_set_speed", {Num(-1), Num(0)});
            }).find("game time can't run backwards"),
            std::string::npos);
  // The refused speed raised an error and left the former one in place.
  EXPECT_EQ(Real(Call("game_get_speed", {Num(0)})), 60);
  Call("game_set_speed", {Num(16666), Num(1)});
  // 1000000 / 16666 is about 60.002, hence the tolerance.
  EXPECT_NEAR(Real(Call("game_get_speed", {Num(0)})), 60, 0.01);
  // A frame length of 0 gives speed 0 instead of a division by zero.
  Call("game_set_speed", {Num(0), Num(1)});
  EXPECT_EQ(Real(Call("game_get_speed", {Num(0)})), 0);
}

TEST_F(EventBuiltinsTest, PerformAsync_RunsLaterWithTheMapThenDestroysIt) {
  const char* keys[] = {"id"};
  double reals[] = {7};
  const char* texts[] = {nullptr};
  int32_t map = data::CreateDsMapFromPairs(1, keys, reals, texts);
  ASSERT_GE(map, 0);
  Call("event_perform_async", {Num(75), Num(map)});
  EXPECT_NE(data::FindDsMapByIndex(map), nullptr) << "queued, not run yet";
  // Static so that the lambda can use it without a capture; it is emptied first in case the test
  // is repeated in one process.
  static std::vector<std::pair<int32_t, int32_t>> runs;
  runs.clear();
  // The map is read inside the handler, while its event is being run, because it is destroyed
  // afterwards.
  data::DispatchAsyncEvents([](int32_t p_subtype) { runs.emplace_back(p_subtype, data::AsyncLoadMap()); });
  EXPECT_EQ(runs, (std::vector<std::pair<int32_t, int32_t>>{{75, map}}));
  EXPECT_EQ(data::FindDsMapByIndex(map), nullptr) << "the map goes with its event";
}

}  // namespace
}  // namespace builtins
