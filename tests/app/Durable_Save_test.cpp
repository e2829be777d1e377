// Saves survive a runner killed at any moment: the saving test game (tests/app/saving/) saves a
// record in every step, directly and through the asynchronous group; the runner is killed
// (SIGKILL) at random moments of its saving, again and again, and after each kill every save
// file holds one whole record, the old one or a new one, and at most the kill's own temporary
// file lies beside them. A runner asked to quit by SIGTERM or SIGINT ends through the game's end
// instead: exit code 0, its saves whole and its temporary folder gone; one started with SIGINT
// ignored runs on after it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "tests/app/One_Object_Game.h"
#include "tests/app/Runner_Process.h"
#include "tests/app/Save_Record.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"
#include "tests/support/Wait_Limit.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"

namespace app {
namespace {

constexpr int kKills = 200;
constexpr int kLongestWaitBeforeKillUs = 8000;
// The processor time a runner may spend before its first save, far more than a start takes. The
// wait is counted in the runner's own processor time, so that a loaded machine, which stretches
// the clock time of a start many times over, does not end it early; a runner that waits on
// something that never comes is given kWallTimesProcessor times as long on the clock.
constexpr double kStartProcessorSeconds = 30;
// The steps a runner that ignores SIGINT saves after one, to show that it ran on.
constexpr int64_t kStepsAfterIgnoredSignal = 10;

// The file the saving runner expects: its two code names in code-index order and one room
// holding one o_saver.
wad::WadFile SavingGame() {
  return testing_support::OneObjectGame("Saver", "o_saver", "rm_saver");
}

// The file's bytes, or none when it does not exist yet.
std::optional<std::string> Contents(const std::string& p_path) {
  if (!std::filesystem::exists(p_path)) return std::nullopt;
  return testing_support::ReadWholeFile(p_path);
}

// The record in the file, when the file exists and holds one whole record.
std::optional<save_record::Record> RecordIn(const std::string& p_path) {
  std::optional<std::string> text = Contents(p_path);
  return text ? save_record::Read(*text) : std::nullopt;
}

// Waits until the child's own saves have begun (the save holds a record of its process), or have
// reached p_least_step. False when it ended on its own, or used its start's processor time (or
// clock time) without.
bool WaitUntilSaving(const std::string& p_slot, pid_t p_child, int64_t p_least_step = 0) {
  ::testing_support::WaitLimit wall(kStartProcessorSeconds * testing_support::kWallTimesProcessor);
  auto next_look = std::chrono::steady_clock::now();
  while (wall.Left()) {
    std::optional<save_record::Record> record = RecordIn(p_slot);
    if (record && record->process == p_child && record->step >= p_least_step) return true;
    int status = 0;
    if (waitpid(p_child, &status, WNOHANG) == p_child) return false;  // it ended on its own
    if (std::chrono::steady_clock::now() >= next_look) {
      next_look = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
      if (testing_support::ProcessorSeconds(p_child) >= kStartProcessorSeconds) return false;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return false;
}

// Each test's own folder with the saving game written into it.
class DurableSaves : public ::testing::Test {
 protected:
  void SetUp() override {
    const wad::WadFile file = SavingGame();
    ASSERT_TRUE(file.Ok()) << file.error;
    ASSERT_TRUE(wad::WriteFileBytes(game, file.bytes));
  }

  ::testing_support::TempFolder temp;
  const std::string folder = temp.Root();
  const std::string game = folder + "/data.win";
};

TEST_F(DurableSaves, ARunnerKilledWhileItSavesLeavesEverySaveWhole) {
  const std::string area = folder + "/Saver";
  const std::string files[] = {area + "/slot.dat", area + "/save/Game.json"};
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> wait_us(0, kLongestWaitBeforeKillUs);
  int newer_after_kill = 0;
  bool queued_seen = false;  // the asynchronous save reached the disk once: from then on it is never missing
  for (int kill_number = 0; kill_number < kKills; ++kill_number) {
    SCOPED_TRACE("kill " + std::to_string(kill_number));
    const pid_t child = testing_support::StartProgram(
        test_paths::kSavingGame, {"-game", game, "-headless", "-frames", "100000000", "-virtualclock"},
        "/dev/null", {"XDG_DATA_HOME=" + folder, "TMPDIR=" + folder, "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_GT(child, 0);
    const bool saving = WaitUntilSaving(files[0], child);
    if (saving) std::this_thread::sleep_for(std::chrono::microseconds(wait_us(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(saving) << "the runner did not start saving";
    for (const std::string& path : files) {
      std::optional<std::string> text = Contents(path);
      // The queued save may not have reached the disk before the first kills.
      if (!text && path == files[1] && !queued_seen) continue;
      ASSERT_TRUE(text.has_value()) << path << " is missing";
      queued_seen |= path == files[1];
      std::optional<save_record::Record> record = save_record::Read(*text);
      ASSERT_TRUE(record.has_value())
          << path << " is not one whole record (" << text->size() << " bytes): " << text->substr(0, 40);
      newer_after_kill += record->process == child;
    }
    // A kill between a written file's naming and its rename leaves its temporary file; the next
    // start takes the earlier ones away, so that they never pile up.
    int temporary = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(area))
      temporary += entry.path().filename().string().find(".tmp-") != std::string::npos;
    EXPECT_LE(temporary, 1) << "temporary files pile up in the save area";
  }
  // The kills fell among the saves: the files kept changing under them, both ways of saving.
  EXPECT_GE(newer_after_kill, kKills);
  EXPECT_TRUE(queued_seen) << "the asynchronous save never reached the disk";
}

// Killed by these signals, the runner ended with no exit code, mid-frame, its temporary folder
// left behind; now each is the quit a window close makes.
TEST_F(DurableSaves, AQuitSignalEndsTheRunThroughTheGamesEndWithItsSavesWritten) {
  const std::string area = folder + "/Saver";
  const std::string slot = area + "/slot.dat", queued = area + "/save/Game.json";
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string temp_root = folder + "/tmp-" + std::to_string(signal);
    std::filesystem::create_directories(temp_root);
    const std::string output = folder + "/output-" + std::to_string(signal) + ".txt";
    const pid_t child = testing_support::StartProgram(
        test_paths::kSavingGame, {"-game", game, "-headless", "-frames", "100000000", "-virtualclock"},
        output, {"XDG_DATA_HOME=" + folder, "TMPDIR=" + temp_root});
    ASSERT_GT(child, 0);
    // Both ways have saved for this run once, so that what the files hold after the quit is its own.
    const bool saving = WaitUntilSaving(slot, child) && WaitUntilSaving(queued, child);
    if (saving) {
      EXPECT_FALSE(std::filesystem::is_empty(temp_root)) << "the run has a temporary folder";
    }
    ASSERT_EQ(kill(child, signal), 0);
    testing_support::RunnerRun run;
    testing_support::WaitForChild(child, run);
    run.output = testing_support::ReadWholeFile(output);
    ASSERT_TRUE(saving) << "the runner did not start saving\n" << run.output;
    EXPECT_FALSE(run.hung);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const std::optional<save_record::Record> direct = RecordIn(slot);
    const std::optional<save_record::Record> grouped = RecordIn(queued);
    ASSERT_TRUE(direct.has_value()) << slot << " is not one whole record";
    ASSERT_TRUE(grouped.has_value()) << queued << " is not one whole record";
    EXPECT_EQ(direct->process, child);
    EXPECT_EQ(grouped->process, child);
    // The queued save is written in the frame after its step's: at most one step behind.
    EXPECT_LE(direct->step - grouped->step, 1) << "direct " << direct->step << ", queued " << grouped->step;
    EXPECT_GE(direct->step - grouped->step, 0) << "direct " << direct->step << ", queued " << grouped->step;
    EXPECT_TRUE(std::filesystem::is_empty(temp_root)) << "the temporary folder is left behind";
  }
}

// A runner started with SIGINT ignored (a shell's background job) leaves it ignored: it saves on
// after one, and SIGTERM still ends it through the game's end.
TEST_F(DurableSaves, ARunnerStartedWithSigintIgnoredRunsOnAfterItAndQuitsOnSigterm) {
  const std::string slot = folder + "/Saver/slot.dat";
  const std::string temp_root = folder + "/tmp";
  std::filesystem::create_directories(temp_root);
  const std::string output = folder + "/output.txt";
  // The shell ignores SIGINT and becomes the runner: the process and the ignored signal stay.
  const pid_t child =
      testing_support::StartProgram("/bin/sh",
                                    {"-c", "trap '' INT; exec \"$0\" \"$@\"", test_paths::kSavingGame,
                                     "-game", game, "-headless", "-frames", "100000000", "-virtualclock"},
                                    output, {"XDG_DATA_HOME=" + folder, "TMPDIR=" + temp_root});
  ASSERT_GT(child, 0);
  bool ran_on = false;
  std::optional<save_record::Record> at_signal;
  if (WaitUntilSaving(slot, child)) {
    EXPECT_EQ(kill(child, SIGINT), 0);
    at_signal = RecordIn(slot);  // renamed into place whole: never read half written
    ran_on = at_signal && WaitUntilSaving(slot, child, at_signal->step + kStepsAfterIgnoredSignal);
  }
  kill(child, ran_on ? SIGTERM : SIGKILL);
  testing_support::RunnerRun run;
  testing_support::WaitForChild(child, run);
  run.output = testing_support::ReadWholeFile(output);
  ASSERT_TRUE(at_signal.has_value()) << "the runner did not start saving\n" << run.output;
  ASSERT_TRUE(ran_on) << "the runner did not save on after SIGINT (step " << at_signal->step << ")\n"
                      << run.output;
  EXPECT_FALSE(run.hung);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const std::optional<save_record::Record> last = RecordIn(slot);
  ASSERT_TRUE(last.has_value()) << slot << " is not one whole record";
  EXPECT_EQ(last->process, child);
  EXPECT_GE(last->step, at_signal->step + kStepsAfterIgnoredSignal);
  EXPECT_TRUE(std::filesystem::is_empty(temp_root)) << "the temporary folder is left behind";
}

}  // namespace
}  // namespace app
