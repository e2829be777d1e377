// Dispose methods in the real runner (a runner carrying the frame test game, Frame_Game_Main.cpp):
// a collection while the game runs calls the dispose method of a struct nothing refers to, and
// none is called once the game is ending, whether it ends as asked or on an uncaught error. The
// runs have a window (SDL's dummy one): a headless run makes no collection at the end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/Frame_Game_Code.h"
#include "tests/app/Runner_Process.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"

namespace app {
namespace {

using testing_support::kFramesPerSecond;
using testing_support::RunnerRun;

// One instance of o_disposer (codes 8 and 9 of the frame test game), or of o_failer (code 10).
wad::WadFile DisposeGame(bool p_fails) {
  wad::WadWriter writer;
  wad::Gen8Desc general;
  general.project_name = "Dispose";
  general.display_name = "Dispose";
  general.room_order = {0};
  general.game_speed = kFramesPerSecond;
  wad::AddGeneralSettings(writer, general);
  wad::AddOptions(writer, wad::OptionsDesc{});
  wad::AddCode(writer, ::testing_support::FrameGameCode(11));
  wad::ObjectDesc disposer;
  disposer.name = "o_disposer";
  disposer.events = {{world::EventKind::Step, 0, 8}, {world::EventKind::Other, 3, 9}};
  wad::ObjectDesc failer;
  failer.name = "o_failer";
  failer.events = {{world::EventKind::Step, 0, 10}};
  wad::AddObjects(writer, {disposer, failer});
  wad::RoomDesc room;
  room.name = "rm_dispose";
  room.speed = kFramesPerSecond;
  room.instances = {{.x = 0, .y = 0, .object = p_fails ? 1 : 0, .id = 100001}};
  room.creation_order = {100001};
  wad::AddRooms(writer, {room});
  writer.AddStringTable();
  return writer.Finish();
}

RunnerRun RunDisposeGame(const std::string& p_folder, bool p_fails) {
  wad::WadFile file = DisposeGame(p_fails);
  EXPECT_TRUE(file.Ok()) << file.error;
  const std::string path = p_folder + "/data.win";
  EXPECT_TRUE(wad::WriteFileBytes(path, file.bytes));
  return testing_support::RunProgram(
      test_paths::kFrameGame, {"-game", path, "-virtualclock", "-frames", "10"}, p_folder + "/output.txt",
      {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
}

// Struct 1, left on the first step, is disposed by the collection asked for; struct 2, left by
// the Game End event of a game that game_end ended, goes with the end's collection uncalled.
TEST(DisposeRunTest, ACollectionWhileTheGameRunsDisposesAndTheGameEndsCollectionDoesNot) {
  ::testing_support::TempFolder temp;
  RunnerRun run = RunDisposeGame(temp.Root(), false);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const size_t left_1 = run.output.find("left 1\n");
  const size_t disposed_1 = run.output.find("disposed 1\n");
  const size_t left_2 = run.output.find("left 2\n");
  ASSERT_NE(left_1, std::string::npos) << run.output;
  ASSERT_NE(left_2, std::string::npos) << "the Game End event ran:\n" << run.output;
  EXPECT_NE(disposed_1, std::string::npos) << run.output;
  EXPECT_LT(disposed_1, left_2) << "disposed while the game ran:\n" << run.output;
  EXPECT_EQ(run.output.find("disposed 2"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Frame limit reached"), std::string::npos) << "game_end ended it:\n"
                                                                       << run.output;
}

// The shut-down after an uncaught error frees struct 3 without calling its dispose method.
TEST(DisposeRunTest, TheShutDownAfterAnUncaughtErrorCallsNoDisposeMethod) {
  ::testing_support::TempFolder temp;
  RunnerRun run = RunDisposeGame(temp.Root(), true);
  EXPECT_EQ(run.exit_code, 1) << run.output;
  ASSERT_NE(run.output.find("left 3\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("o_failer fails on purpose"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("disposed 3"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace app
