// The frame's carrying out of a pending room change: the change a game asked for in place of the
// debugger's restart.

#include <gtest/gtest.h>

#include "runner/app/App_Frame.h"
#include "runner/app/App_State.h"
#include "runner/data/Data.h"
#include "runner/script/Script.h"
#include "runner/world/Game_Save.h"
#include "runner/world/Game_State.h"
#include "runner/world/World.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/world/Room_Fixture.h"

namespace app {
namespace {

class RoomChangeTest : public world::testing_support::RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    Runner::Create();
  }
  void TearDown() override {
    Runner::Destroy();
    RoomTest::TearDown();
  }
};

// The debugger's restart holds game_end back until it is carried out. A game_load served in the
// frame after it takes its place (the saved game's pending change, none, replaces the restart's),
// and then the game can end again.
TEST_F(RoomChangeTest, ALoadInPlaceOfTheDebuggersRestartEndsItsHold) {
  ASSERT_EQ(world::StartRoom(0, true), world::StepStatus::Continue);
  const int32_t buffer = data::CreateBuffer(256, int32_t(data::BufferKind::Grow), 1);
  ASSERT_GE(buffer, 0);
  ASSERT_TRUE(world::GameSaveToBuffer(buffer));
  script::RunState& run = script::GetRunState();
  run.game_end_held = true;
  run.pending_room_change = script::kRoomChangeRestart;
  ASSERT_TRUE(world::GameLoadFromBuffer(buffer));
  bool served = false;
  (void)script::testing_support::CapturedOutput([&] { served = world::ServeQueuedGameLoad(); });
  ASSERT_TRUE(served);
  EXPECT_EQ(run.pending_room_change, script::kNoRoomChange) << "the saved game asked for no change";
  EXPECT_FALSE(ProcessPendingRoomChange()) << "a load does not end the game";
  EXPECT_FALSE(run.game_end_held) << "no restart is pending any more";
  world::GameEndRequest();
  EXPECT_EQ(run.pending_room_change, script::kRoomChangeEndGame) << "game_end ends the game again";
  run.pending_room_change = script::kNoRoomChange;
  data::FreeBufferByIndex(buffer);
}

}  // namespace
}  // namespace app
