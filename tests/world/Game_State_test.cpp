/*
 * Checks how requests to change room, end or restart the game are recorded, and how lives, health
 * and captions are kept. A request leaves its result in the run state's pending_room_change, as a
 * room index or a kRoomChange constant, and the tests read it there without a frame serving it.
 * Printed output is captured and compared whole, so an unexpected message fails as well as a
 * missing one. Events are seen through the room fixture's log, and the game-end script through its
 * run counter.
 */
#include "runner/world/Game_State.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/world/Room_Fixture.h"

namespace world {
namespace {

using Log = std::vector<std::string>;
using script::testing_support::CapturedOutput;
using script::testing_support::ErrorLine;

class GameStateTest : public testing_support::RoomTest {
 protected:
  static int32_t Pending() { return script::GetRunState().pending_room_change; }
};

TEST_F(GameStateTest, RoomGotoAsksForExistingRoomsOnly) {
  // Any non-zero value would do: it makes the reset to 0 by an accepted request visible.
  GetGameState().transition_kind = 5;
  RoomGoto(1);
  EXPECT_EQ(Pending(), 1);
  EXPECT_EQ(GetGameState().transition_kind, 0);

  // The failed request does not leave the earlier one standing: the pending 1 is replaced by the
  // error ending.
  std::string output = CapturedOutput([] { RoomGoto(7); });
  EXPECT_EQ(output, ErrorLine("Unexisting room number: 7"));
  EXPECT_EQ(Pending(), script::kRoomChangeEndGameError);

  // Room 1 exists, so only the pending end can be the reason for the refusal here.
  script::GetRunState().pending_room_change = script::kRoomChangeEndGame;
  output = CapturedOutput([] { RoomGoto(1); });
  EXPECT_EQ(output, "Unable to change room when exiting the game\n");
  EXPECT_EQ(Pending(), script::kRoomChangeEndGame);
}

TEST_F(GameStateTest, NextAndPreviousRoomStopAtTheEndsOfTheOrder) {
  struct Case {
    int32_t room;
    bool next;
    int32_t pending;
    const char* error;  // null: none
  };
  const Case cases[] = {
      {0, true, 1, nullptr},
      {0, false, script::kRoomChangeEndGameError, "Moving to previous room before the first room."},
      {2, true, script::kRoomChangeEndGameError, "Moving to next room after the last room."},
      {2, false, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "room " << c.room << (c.next ? " next" : " previous"));
    // Each row starts its room with no live rooms left over from the row before.
    FreeLiveRooms();
    ASSERT_EQ(StartRoom(c.room, false), StepStatus::Continue);
    std::string output = CapturedOutput([&] { c.next ? RoomGotoNext() : RoomGotoPrevious(); });
    EXPECT_EQ(Pending(), c.pending);
    EXPECT_EQ(output, c.error ? ErrorLine(c.error) : "");
    // Two rows leave an error ending pending, which must not carry over into the next row.
    script::GetRunState().pending_room_change = script::kNoRoomChange;
  }
}

TEST_F(GameStateTest, TheGameEndScriptsRunOnce) {
  const int32_t scripts[] = {testing_support::kSiteGameEnd};
  SetGameEndScripts(scripts);
  GameEndRequest();
  EXPECT_EQ(Pending(), script::kRoomChangeEndGame);
  GameEndRequest();
  EXPECT_EQ(testing_support::g_game_end_runs, 1);
}

// While the debugger's restart is under way, asking for the end changes nothing and runs no
// game-end script; once it is done the end goes ahead.
TEST_F(GameStateTest, TheEndWaitsForTheDebuggersRestart) {
  const int32_t scripts[] = {testing_support::kSiteGameEnd};
  SetGameEndScripts(scripts);
  script::GetRunState().pending_room_change = script::kRoomChangeRestart;
  script::GetRunState().game_end_held = true;
  GameEndRequest();
  // Only the hold is lifted; the restart is still pending, and the second request below replaces
  // it.
  script::GetRunState().game_end_held = false;
  EXPECT_EQ(Pending(), script::kRoomChangeRestart);
  EXPECT_EQ(testing_support::g_game_end_runs, 0);
  GameEndRequest();
  EXPECT_EQ(Pending(), script::kRoomChangeEndGame);
  EXPECT_EQ(testing_support::g_game_end_runs, 1);
}

TEST_F(GameStateTest, RestartIsRequested) {
  GameRestartRequest();
  EXPECT_EQ(Pending(), script::kRoomChangeRestart);
}

// The debugger's message log, on for a test, hears of a restart as a game event.
TEST_F(GameStateTest, ARestartIsToldToTheDebuggersMessageLog) {
  // The setting outlives this test, so it is put back before the first ASSERT, which would leave
  // the function on failure. The entries are taken into a local vector before the log is cleared.
  const bool was_on = platform::DebugMessageLogEnabled();
  platform::DebugMessageLogSetEnabled(true);
  platform::DebugMessageLogClear();
  GameRestartRequest();
  const std::vector<platform::MessageLogEntry> entries = platform::DebugMessageLogEntries();
  platform::DebugMessageLogClear();
  platform::DebugMessageLogSetEnabled(was_on);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].level, 2);
  EXPECT_EQ(entries[0].text, "Game restarted");
  EXPECT_EQ(Pending(), script::kRoomChangeRestart);
}

TEST_F(GameStateTest, LivesAndHealthRaiseTheirEventsWhenTheyRunOut) {
  ASSERT_EQ(StartRoom(1, false), StepStatus::Continue);
  // Drops what starting the room logged, so that the first row sees only its own events.
  TakeLog();
  struct Case {
    bool lives;
    double value;
    bool raises;
  };
  // Rows depend on their order, since an event needs a fall from above zero to zero or below.
  // Lives 1 to 0 raises it, 0 to -1 does not; 2.5 is kept as 2, and 0.4 then rounds to 0 and
  // raises it again. Health is not rounded: 0.5 raises nothing, and going on to -0.1 does.
  const Case cases[] = {
      {true, 1, false},   {true, 0, true},  {true, -1, false},  {true, 2.5, false},  {true, 0.4, true},
      {false, 10, false}, {false, 0, true}, {false, -5, false}, {false, 0.5, false}, {false, -0.1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.lives ? "lives " : "health ") << c.value);
    if (c.lives)
      SetLives(c.value);
    else
      SetHealth(c.value);
    // The log writes an event as type.subtype#instance id: subtype 6 for lives, 9 for health.
    const std::string event = c.lives ? "E7.6#100003" : "E7.9#100003";
    EXPECT_EQ(TakeLog(), c.raises ? Log{event} : Log{});
  }
  EXPECT_EQ(GetGameState().health, -0.1);
  SetLives(2.5);
  EXPECT_EQ(GetGameState().lives, 2) << "rounded half to even";
}

TEST_F(GameStateTest, CaptionsShareStringsAndIgnoreOtherKinds) {
  script::RValue caption;
  // The value is initialised before its first use as an output, reused for each caption and freed
  // once at the end.
  script::RValueInitUndefined(&caption);
  GetCaption(Caption::Score, &caption);
  EXPECT_STREQ(script::StringText(caption), "Score: '");
  script::testing_support::OwnedValue lives = script::testing_support::OwnedValue::Text("Men: ");
  SetCaption(Caption::Lives, lives);
  // A number is not taken as a caption, so Health still reads back its default text below.
  SetCaption(Caption::Health, script::testing_support::Real(3));
  GetCaption(Caption::Lives, &caption);
  // Compares the pointers, as equal text alone would also pass for a copy.
  EXPECT_EQ(caption.pString, (*lives).pString) << "the record is shared";
  GetCaption(Caption::Health, &caption);
  EXPECT_STREQ(script::StringText(caption), "Health: ");
  script::RValueFree(&caption);
  // Nothing in this test sets these, so they are the values a game starts with.
  EXPECT_EQ(GetGameState().score, 0);
  EXPECT_EQ(GetGameState().lives, -1);
  EXPECT_EQ(GetGameState().health, 100.0);
  EXPECT_EQ(GetGameState().draw.application_surface, kNoApplicationSurface);
}

}  // namespace
}  // namespace world
