// Changing games: a new runner process started on a game of the game's folder, which tells its
// starter that it has taken over; the launch parameters it refuses; and a runner that inherits
// a hand-over it cannot use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Process_Spawn.h"
#include "tests/app/Runner_Process.h"
#include "tests/host/Log_Capture.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"
#include "tools/sample/Sample_Game.h"
#include "tools/wad/Wad_File.h"

namespace app {
namespace {

// Runs two copies of one sample game through the runner's launch path, with the first copy
// registered as the current game. SetUp puts the child's settings into the shared host options,
// since the launch parameters under test carry only the game. Two tests call
// host::LaunchRunnerProcess and judge it by the hand-over, the log and child.txt; the last starts
// a runner directly with a hand-over variable of its own.
class GameChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wad::WadFile game = sample::BuildSampleGame();
    ASSERT_TRUE(game.Ok()) << game.error;
    for (const char* name : {"first.win", "second.win"})
      ASSERT_TRUE(wad::WriteFileBytes(m_folder + "/" + name, game.bytes));
    data::SetGameFileName((m_folder + "/first.win").c_str());
    // Copied before the reference below changes the shared options, so that TearDown can put back
    // every field at once.
    m_saved = host::GetHostOptions();
    host::HostOptions& options = host::GetHostOptions();
    options.headless = true;
    // The limit lets the child end by itself, which the wait for its exit relies on.
    options.frame_limit = 2;
    options.virtual_clock = true;
    options.output_file = m_folder + "/child.txt";
  }
  void TearDown() override { host::GetHostOptions() = m_saved; }
  // A file that does not exist gives an empty string, so failure messages can call this at any
  // time.
  std::string ChildOutput() {
    std::ifstream file(m_folder + "/child.txt");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  data::DataSystem m_data;  // the game file's name lives in it
  ::testing_support::TempFolder m_temp;
  // Must stay declared after m_temp, whose root it reads while the members are initialized in
  // order.
  std::string m_folder = m_temp.Root();
  host::HostOptions m_saved;
};

TEST_F(GameChangeTest, TheNewRunnerStartsOnTheNamedGameAndSignalsItsTakeOver) {
  std::optional<host::LaunchedRunner> launched =
      host::LaunchRunnerProcess(test_paths::kRunner, "-game \"second.win\"", "");
  ASSERT_TRUE(launched);
  EXPECT_TRUE(platform::WaitForHandOver(launched->hand_over)) << "the new runner's game started";
  platform::CloseDescriptor(launched->hand_over);
  // The output is read only after the process has ended, when the child can write no more to it.
  EXPECT_EQ(platform::WaitForProcess(launched->process), 0) << ChildOutput();
  const std::string output = ChildOutput();
  const std::string second = std::filesystem::canonical(m_folder + "/second.win").string();
  EXPECT_NE(output.find("RunnerLoadGame: " + second), std::string::npos) << output;
  EXPECT_NE(output.find("Frame limit reached after 2 frames"), std::string::npos) << output;
}

TEST_F(GameChangeTest, GamesThatAreNotPlainFilesOfTheGameFolderAreRefused) {
  std::filesystem::create_directories(m_folder + "/sub");
  // The file really exists in the subfolder, so its refusal, and that of the link to it, is not
  // for a missing file.
  std::filesystem::copy_file(m_folder + "/second.win", m_folder + "/sub/third.win");
  std::filesystem::create_symlink(m_folder + "/sub/third.win", m_folder + "/linked.win");
  // Some entries name a bad place or file; "-game second.win -debug" names a good game and is
  // refused for what follows it.
  const char* refused[] = {
      "-game ../second.win",
      "-game sub/third.win",
      "-game missing.win",
      "-game linked.win",
      "-game second.win -debug",
      "second.win",
      "-game",
      "-game \"a b.win\"; touch x",
  };
  for (const char* parameters : refused) {
    // A fresh capture for each entry, so the count of one belongs to that entry alone.
    host::testing_support::LogCapture log;
    EXPECT_FALSE(host::LaunchRunnerProcess(test_paths::kRunner, parameters, "")) << parameters;
    EXPECT_EQ(log.CountOf("game_change() refused"), 1u) << parameters << "\n" << log.Captured();
  }
  EXPECT_FALSE(std::filesystem::exists(m_folder + "/child.txt")) << "no runner was started";
}

TEST_F(GameChangeTest, ARunnerWhoseInheritedHandOverIsNoPipeEndsWithExitCodeOne) {
  std::string hand_over = host::kHandOverVariable;
  hand_over += "=7F";
  testing_support::RunnerRun run = testing_support::RunRunner(
      {"-game", m_folder + "/second.win", "-headless"}, m_folder + "/run.txt", {hand_over});
  // The game itself is a valid copy, so the exit code comes from the hand-over.
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("Unable to map inherited SharedRunnerBlock"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace app
