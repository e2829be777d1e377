/*
 * Checks the built-ins that change rooms, end or restart the game, sleep and set the scheduler's
 * resolution. A room or game call does not act at once but leaves a request in the run state's
 * pending_room_change, which the tests read after each call. Since no game step runs here to
 * consume it, a test resets the request itself between calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/host/Host.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Game_State.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/World_Builtins.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/Room_Fixture.h"

namespace world {
namespace {

using script::RValue;
using script::testing_support::CapturedOutput;
using script::testing_support::ErrorLine;
using script::testing_support::Ref;

using testing_support::kRoomTag;

class RoomBuiltinsTest : public ::testing_support::BuiltinCallTestOn<testing_support::RoomTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    RegisterGameFunctions();
  }
  static int32_t Pending() { return script::GetRunState().pending_room_change; }
  // Without this reset a call that did nothing could pass on the request left by the call before
  // it.
  static void NoChange() { script::GetRunState().pending_room_change = script::kNoRoomChange; }
  // The tag is checked here as well, so even the answer -1 at the ends of the order must be a room
  // reference.
  static int32_t RoomOf(const RValue& p_value) {
    EXPECT_EQ(script::RefTag(p_value), kRoomTag);
    return script::RefIndex(p_value);
  }
};

TEST_F(RoomBuiltinsTest, RoomChangesTakeIndicesAndReferences) {
  // Room 0 has to be running first: room_goto_next and room_restart work from the current room and
  // give 1 and 0.
  ASSERT_EQ(StartRoom(0, true), StepStatus::Continue);
  Call("room_goto", {Num(2)});
  EXPECT_EQ(Pending(), 2);
  NoChange();
  Call("room_goto", {Ref(kRoomTag, 1)});
  EXPECT_EQ(Pending(), 1);
  NoChange();
  Call("room_goto_next");
  EXPECT_EQ(Pending(), 1);
  NoChange();
  Call("room_restart");
  EXPECT_EQ(Pending(), 0);
  NoChange();
  const std::string output = CapturedOutput([&] { Call("room_goto", {Num(7)}); });
  EXPECT_EQ(output, ErrorLine("Unexisting room number: 7"));
  // The bad index 7 does not become the request; a value for ending with an error takes its place.
  EXPECT_EQ(Pending(), script::kRoomChangeEndGameError) << "the game ends after the error";
}

TEST_F(RoomBuiltinsTest, NeighboursInTheOrderStopAtItsEnds) {
  struct Case {
    const char* name;
    int32_t room;
    int32_t expected;
  };
  const Case cases[] = {
      {"room_next", 0, 1},
      {"room_next", 1, 2},
      {"room_next", 2, -1} /* the last */,
      {"room_next", 9, -1},
      {"room_previous", 2, 1},
      {"room_previous", 0, -1} /* the first */,
      {"room_previous", 3, -1} /* not in the order */,
  };
  for (const Case& c : cases)
    EXPECT_EQ(RoomOf(Call(c.name, {Num(c.room)})), c.expected) << c.name << " " << c.room;
  EXPECT_EQ(RoomOf(Call("room_next", {Ref(kRoomTag, 0)})), 1);
}

TEST_F(RoomBuiltinsTest, GameEndKeepsTheExitCodeAndRunsTheEndScriptsOnce) {
  // The game-end script itself calls game_end(9): that only records the code.
  m_sites[testing_support::kSiteGameEnd].function = [](script::VVObjectBase*, script::VVObjectBase*,
                                                       RValue& r_result, int, RValue**) -> RValue& {
    // The function captures nothing, so its runs are counted in a global.
    ++testing_support::g_game_end_runs;
    const int32_t code = 9;
    // The inner call comes while the outer game_end(3) is still running its end scripts. It
    // replaces the stored 3 with 9 but must not request the end, which is left to the outer call.
    GameEnd(&code);
    EXPECT_NE(script::GetRunState().pending_room_change, script::kRoomChangeEndGame)
        << "not ended from inside";
    return r_result;
  };
  const int32_t scripts[] = {testing_support::kSiteGameEnd};
  SetGameEndScripts(scripts);

  std::string output = CapturedOutput([&] { Call("game_end", {Num(3)}); });
  EXPECT_EQ(output, "###game_end###9\n") << "the script's code was the last one given";
  EXPECT_EQ(host::GetHostState().exit_code, 9) << "the process's exit code";
  // The request is there once the end scripts have returned.
  EXPECT_EQ(Pending(), script::kRoomChangeEndGame);
  EXPECT_EQ(testing_support::g_game_end_runs, 1);

  // A second call without a code prints the stored 9 again and must leave the run count at 1.
  output = CapturedOutput([&] { Call("game_end"); });
  EXPECT_EQ(output, "###game_end###9\n") << "without a code the stored one stands";
  EXPECT_EQ(testing_support::g_game_end_runs, 1) << "the end scripts run once";
  Call("game_restart");
  EXPECT_EQ(Pending(), script::kRoomChangeRestart);
}

TEST_F(RoomBuiltinsTest, SleepWaitsOnceAtMostThreeSecondsAndTheSchedulerIsTheHosts) {
  host::ClockStart(true);  // a sleep advances the virtual clock by exactly its time
  std::vector<int64_t> slept;
  for (double ms : {5.0, 5000.0, 0.0, -3.0}) {
    const int64_t before = host::GetTimeMicroseconds();
    Call("sleep", {Num(ms)});
    slept.push_back(host::GetTimeMicroseconds() - before);
  }
  // 5 ms are 5000 microseconds, 5000 ms are cut to 3000 ms, and zero or a negative time does not
  // wait at all.
  EXPECT_EQ(slept, (std::vector<int64_t>{5000, 3000000, 0, 0}));
  // Before a value is set the getter answers -1; afterwards it gives back the 4 that was stored.
  EXPECT_EQ(Real(Call("scheduler_resolution_get")), -1);
  Call("scheduler_resolution_set", {Num(4)});
  EXPECT_EQ(Real(Call("scheduler_resolution_get")), 4);
}

}  // namespace
}  // namespace world
