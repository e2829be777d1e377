// Time sources: the tree's timing over many steps, state changes on subtrees, destruction from
// callbacks, call_later, and the built-ins' conversions and refusals.
#include "runner/world/Time_Source.h"

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>

#include "runner/script/Script_Host.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/World_Fixture.h"

namespace world {
namespace {

using script::RValue;
using script::VVObjectBase;

constexpr int64_t kFrameUs = 16667;  // one step at 60 steps a second

// Firings per source, keyed by the callback's first argument.
std::map<int, int>& Firings() {
  static std::map<int, int> firings;
  return firings;
}
// The source the "destroy_me" callback destroys, and what it saw right after.
int32_t g_victim_source = -1;
bool g_exists_after_destroy = true;

void CountFiring(RValue&, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  ++Firings()[p_argc > 0 ? int(p_args[0].val) : -1];
}
void DestroyVictimSource(RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) {
  ++Firings()[g_victim_source];
  TimeSourceDestroy(g_victim_source);
  g_exists_after_destroy = TimeSourceExists(g_victim_source);
}
void CancelVictim(RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) {
  ++Firings()[g_victim_source];
  TimeSourceCallCancel(g_victim_source);
}

class TimeSourceTest : public ::testing_support::BuiltinCallTestOn<testing_support::WorldTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    RegisterTimeSourceBuiltins();
    script::RegisterBuiltinFunction("count_firing", CountFiring, -1);
    script::RegisterBuiltinFunction("destroy_victim", DestroyVictimSource, 0);
    script::RegisterBuiltinFunction("cancel_victim", CancelVictim, 0);
    Firings().clear();
  }
  void TearDown() override {
    TimeSourceShutdown();
    BuiltinCallTestOn::TearDown();
  }

  RValue Function(const char* p_name) {
    int32_t index = -1;
    EXPECT_TRUE(script::FindFunctionIndexByName(p_name, &index)) << p_name;
    return Num(index);
  }
  static RValue Handle(int32_t p_id) {
    RValue handle;
    script::RValueInitRef(&handle, kTagTimeSource, p_id);
    return handle;
  }
  static int32_t IdOf(const RValue& p_handle) { return int32_t(p_handle.v64 & 0xFFFFFFFF); }

  // A source under p_parent counting its firings under p_tag.
  int32_t Counter(int32_t p_parent, double p_period, TimeSourceUnits p_units, int p_tag,
                  int64_t p_repetitions = -1, TimeSourceExpiry p_expiry = TimeSourceExpiry::After) {
    RValue callback = Function("count_firing");
    RValue arguments = Numbers({double(p_tag)});
    return TimeSourceCreate(
        p_parent, {p_period, int32_t(p_units), &callback, &arguments, p_repetitions, int32_t(p_expiry)});
  }
  // One frame: real time to the global roots, then the step's phase with the same game time.
  static void Frames(int p_count, int64_t p_us = kFrameUs) {
    for (int i = 0; i < p_count; ++i) {
      TimeSourcesAdvanceRealTime(p_us);
      TimeSourcesTick(p_us);
    }
  }
};

TEST_F(TimeSourceTest, TreeWithPausedParentOver120Frames) {
  const int32_t parent = Counter(kGameTimeSource, 10, TimeSourceUnits::Steps, 1);
  const int32_t child = Counter(parent, 5, TimeSourceUnits::Steps, 2);
  const int32_t real = Counter(kGlobalTimeSource, 0.5, TimeSourceUnits::Seconds, 3);
  // A child started under a parent that is paused still counts: the parent passes time on.
  const int32_t idle_parent = Counter(kGameTimeSource, 1000, TimeSourceUnits::Steps, 4);
  TimeSourceStart(idle_parent);
  TimeSourcePause(idle_parent);
  const int32_t limited = Counter(idle_parent, 7, TimeSourceUnits::Steps, 5, 3);
  for (int32_t id : {parent, child, real, limited}) TimeSourceStart(id);

  Frames(40);
  TimeSourcePause(parent);  // the child pauses with it
  EXPECT_EQ(TimeSourceGetState(child), int32_t(TimeSourceState::Paused));
  Frames(40);
  TimeSourceResume(parent);
  Frames(40);

  // Steps 1-40 and 81-120 count: every 10th and every 5th of those 80 steps; 0.5 s of real time
  // is reached at frames 30, 60, 90 and 120 (each firing carries the 10 us over); 3 repetitions.
  EXPECT_EQ(Firings(), (std::map<int, int>{{1, 8}, {2, 16}, {3, 4}, {5, 3}}));
  EXPECT_EQ(TimeSourceGetState(limited), int32_t(TimeSourceState::Stopped));
  EXPECT_EQ(TimeSourceGetRepsRemaining(limited), 0);
  EXPECT_EQ(TimeSourceGetRepsCompleted(limited), 3);
  EXPECT_EQ(TimeSourceGetTimeRemaining(limited), 0.0);

  // Pausing the game source pauses every source under it, but not those of real time.
  TimeSourcePause(kGameTimeSource);
  Frames(30);
  EXPECT_EQ(Firings(), (std::map<int, int>{{1, 8}, {2, 16}, {3, 5}, {5, 3}}));
  TimeSourceResume(kGameTimeSource);
  Frames(10);
  EXPECT_EQ(Firings()[1], 9);

  // Starting a finished source begins its repetitions again.
  TimeSourceStart(limited);
  Frames(7);
  EXPECT_EQ(Firings()[5], 4);
}

TEST_F(TimeSourceTest, PeriodsAreClippedAndFireAsTheirUnitsSay) {
  std::string output = script::testing_support::CapturedOutput([&] {
    TimeSourceStart(Counter(kGameTimeSource, 0, TimeSourceUnits::Seconds, 1));
    TimeSourceStart(Counter(kGameTimeSource, 2.5, TimeSourceUnits::Steps, 2));
    TimeSourceStart(Counter(kGameTimeSource, std::nan(""), TimeSourceUnits::Steps, 3));
  });
  EXPECT_NE(output.find("Second-based time source period was too low and will be clipped (min: 1e-6)"),
            std::string::npos);
  EXPECT_NE(output.find("Non-integral period for a frame-based time source will be converted to an integer"),
            std::string::npos);
  Frames(10);
  // Every step; every second step; a NaN period is the one-step minimum.
  EXPECT_EQ(Firings(), (std::map<int, int>{{1, 10}, {2, 5}, {3, 10}}));
}

TEST_F(TimeSourceTest, NearestExpiryFiresWhenNowIsCloserThanTheNextStep) {
  // 100 ms with 30 ms steps: after 3 steps 10 ms remain, nearer now than 20 ms late at step 4.
  const int32_t nearest =
      Counter(kGameTimeSource, 0.1, TimeSourceUnits::Seconds, 1, -1, TimeSourceExpiry::Nearest);
  const int32_t after =
      Counter(kGameTimeSource, 0.1, TimeSourceUnits::Seconds, 2, -1, TimeSourceExpiry::After);
  TimeSourceStart(nearest);
  TimeSourceStart(after);
  Frames(3, 30000);
  EXPECT_EQ(Firings(), (std::map<int, int>{{1, 1}}));
  // The early firing is carried: the next period is counted from its due time.
  EXPECT_NEAR(TimeSourceGetTimeRemaining(nearest), 0.11, 1e-9);
  Frames(1, 30000);
  EXPECT_EQ(Firings(), (std::map<int, int>{{1, 1}, {2, 1}}));
}

TEST_F(TimeSourceTest, DestroyFromOwnCallbackAndRefusals) {
  RValue destroy = Function("destroy_victim");
  g_victim_source =
      TimeSourceCreate(kGameTimeSource, {1, int32_t(TimeSourceUnits::Steps), &destroy, nullptr, -1, 1});
  TimeSourceStart(g_victim_source);
  Frames(3);
  EXPECT_EQ(Firings()[g_victim_source], 1) << "gone after the callback that destroyed it";
  EXPECT_FALSE(g_exists_after_destroy);
  EXPECT_EQ(TimeSourceUserCount(), 0);

  const int32_t parent = Counter(kGameTimeSource, 5, TimeSourceUnits::Steps, 1);
  const int32_t child = Counter(parent, 5, TimeSourceUnits::Steps, 2);
  std::string output = script::testing_support::CapturedOutput([&] {
    TimeSourceDestroy(parent);
    TimeSourceDestroy(kGameTimeSource);
    TimeSourceStop(kGlobalTimeSource);
    TimeSourcePause(kGlobalTimeSource);
    TimeSourceStart(12345);
  });
  EXPECT_EQ(output, "Error: Cannot destroy the time source (index " + std::to_string(parent) +
                        ") until its children have been destroyed\n"
                        "Error: Cannot destroy a built-in time source\n"
                        "Error: Cannot stop a built-in time source\n"
                        "Error: Cannot change the state of a stateless built-in time source\n"
                        "Error: Index 12345 does not correspond to an existing time source\n");
  EXPECT_TRUE(TimeSourceExists(parent));

  TimeSourceDestroyTree(parent);
  EXPECT_FALSE(TimeSourceExists(parent));
  EXPECT_FALSE(TimeSourceExists(child));
  // Ids keep growing after sources are destroyed.
  EXPECT_GT(Counter(kGameTimeSource, 1, TimeSourceUnits::Steps, 3), child);
}

TEST_F(TimeSourceTest, CallLaterRunsOnceOrLoopsUntilCancelled) {
  const int32_t once =
      TimeSourceCallLater(2, int32_t(TimeSourceUnits::Steps), Function("count_firing"), false);
  EXPECT_FALSE(TimeSourceExists(once)) << "call_later sources are not in the index";
  EXPECT_EQ(TimeSourceUserCount(), 1);
  Frames(10);
  EXPECT_EQ(Firings()[-1], 1);
  EXPECT_EQ(TimeSourceUserCount(), 0);

  g_victim_source = TimeSourceCallLater(3, int32_t(TimeSourceUnits::Steps), Function("cancel_victim"), true);
  Frames(12);
  EXPECT_EQ(Firings()[g_victim_source], 1) << "cancelled from its own callback";
  EXPECT_EQ(TimeSourceUserCount(), 0);

  // Ending the game takes the pending ones.
  (void)TimeSourceCallLater(100, int32_t(TimeSourceUnits::Steps), Function("count_firing"), false);
  TimeSourcesEndGame();
  EXPECT_EQ(TimeSourceUserCount(), 0);
}

TEST_F(TimeSourceTest, BuiltinsConvertArgumentsAndAnswerUndefinedForRoots) {
  const RValue& made = Call("time_source_create", {Handle(kGameTimeSource), Num(3), Num(1),
                                                   Function("count_firing"), Numbers({7}), Num(2)});
  ASSERT_TRUE(script::IsKind(made, script::ValueKind::Ref));
  const int32_t id = IdOf(made);
  EXPECT_EQ(Real(Call("time_source_get_parent", {made})), kGameTimeSource);
  EXPECT_EQ(Real(Call("time_source_get_period", {made})), 3);
  EXPECT_EQ(Real(Call("time_source_get_reps_remaining", {made})), 2);
  EXPECT_TRUE(script::IsKind(Call("time_source_get_period", {Handle(kGameTimeSource)}),
                             script::ValueKind::Undefined));
  EXPECT_TRUE(script::IsKind(Call("time_source_get_state", {Handle(kGlobalTimeSource)}),
                             script::ValueKind::Undefined));
  EXPECT_EQ(Contents(Call("time_source_get_children", {Handle(kGameTimeSource)})),
            std::vector<double>{double(id)});

  Call("time_source_start", {made});
  Frames(6);
  EXPECT_EQ(Firings()[7], 2);
  EXPECT_EQ(Real(Call("time_source_get_state", {made})), int32_t(TimeSourceState::Stopped));

  const RValue& later = Call("call_later", {Num(1), Num(1), Function("count_firing")});
  EXPECT_FALSE(Call("time_source_exists", {later}).val);
  EXPECT_FALSE(Call("time_source_exists", {Str("not a handle")}).val);
  EXPECT_TRUE(Call("time_source_exists", {made}).val);
  Call("time_source_destroy", {made});
  EXPECT_FALSE(Call("time_source_exists", {made}).val);

  EXPECT_EQ(Real(Call("time_bpm_to_seconds", {Num(120)})), 0.5);
  EXPECT_EQ(Real(Call("time_bpm_to_seconds", {Num(0)})), std::numeric_limits<double>::infinity());
  EXPECT_EQ(Real(Call("time_seconds_to_bpm", {Num(0.25)})), 240);
}

// A time source reference is live while the source exists (handle_parse and the handle texts of
// JSON ask): a destroyed source, or an id no source ever had, names nothing.
TEST_F(TimeSourceTest, HandleChecksFollowTheSourcesThatExist) {
  const int32_t kept = Counter(kGameTimeSource, 1, TimeSourceUnits::Steps, 1);
  const int32_t destroyed = Counter(kGameTimeSource, 1, TimeSourceUnits::Steps, 2);
  TimeSourceDestroy(destroyed);
  const struct {
    int32_t id;
    bool live;
  } cases[] = {{kGameTimeSource, true}, {kept, true}, {destroyed, false}, {kept + 1000, false}, {-1, false}};
  for (const auto& test : cases)
    EXPECT_EQ(script::IsHandleValid(kTagTimeSource, test.id), test.live) << test.id;
}

TEST_F(TimeSourceTest, ConfigurationErrors) {
  const RValue game = Handle(kGameTimeSource);
  const RValue callback = Function("count_firing");
  const RValue none = Numbers({});
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] {
         EXPECT_EQ(Real(Call("time_source_create", {game, Num(1), Num(1)})), -1);
       },
       "time_source_create: 4-7 arguments are required"},
      {[&] {
         Call("time_source_create", {game, Num(1), Num(1), callback, none, Num(1), Num(1), Num(0)});
       },
       "time_source_create: 4-7 arguments are required"},
      {[&] {
         Call("time_source_create", {game, Num(1), Num(3), callback});
       },
       "Illegal time source unit type: 3"},
      {[&] {
         Call("time_source_create", {game, Num(1), Num(1), Str("no function")});
       },
       "Time source callback must be a method or function"},
      {[&] {
         Call("time_source_create", {game, Num(1), Num(1), callback, Num(4)});
       },
       "Time source callback arguments must be an array"},
      {[&] {
         Call("time_source_create", {game, Num(1), Num(1), callback, none, Num(0)});
       },
       "Illegal time source repetition value: 0"},
      {[&] {
         Call("time_source_create", {game, Num(1), Num(1), callback, none, Num(-2)});
       },
       "Illegal time source repetition value: -2"},
      {[&] {
         Call("time_source_create", {game, Num(1), Num(1), callback, none, Num(1), Num(2)});
       },
       "Illegal time source expiry type: 2"},
      {[&] {
         Call("time_source_reconfigure", {game, Num(1), Num(1)});
       },
       "time_source_reconfigure: 4-7 arguments are required"},
  };
  for (const auto& [work, expected] : cases) {
    const std::string error = LastError(work);
    EXPECT_NE(error.find(expected), std::string::npos) << expected << " / " << error;
  }
}

}  // namespace
}  // namespace world
