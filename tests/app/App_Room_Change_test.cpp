// The frame's carrying out of a pending room change: the change a game asked for in place of the
// debugger's restart.

#include <gtest/gtest.h>

#include "runner/app/App_Frame.h"
#include "runner/app/App_State.h"
#include "runner/script/Script.h"
#include "runner/world/Game_State.h"
#include "runner/world/World.h"
#include "tests/world/World_Fixture.h"

namespace app {
namespace {

class RoomChangeTest : public world::testing_support::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Runner::Create();
  }
  void TearDown() override {
    Runner::Destroy();
    WorldTest::TearDown();
  }
};

// The debugger's restart holds game_end back until it is carried out; a game_load asked for in the
// same frame takes the restart's place, and then the game can end again.
TEST_F(RoomChangeTest, ALoadInPlaceOfTheDebuggersRestartEndsItsHold) {
  script::RunState& run = script::GetRunState();
  run.game_end_held = true;
  run.pending_room_change = script::kRoomChangeLoadGame;
  EXPECT_FALSE(ProcessPendingRoomChange()) << "a load does not end the game";
  EXPECT_EQ(run.pending_room_change, script::kNoRoomChange);
  EXPECT_FALSE(run.game_end_held) << "no restart is pending any more";
  world::GameEndRequest();
  EXPECT_EQ(run.pending_room_change, script::kRoomChangeEndGame) << "game_end ends the game again";
  run.pending_room_change = script::kNoRoomChange;
}

}  // namespace
}  // namespace app
