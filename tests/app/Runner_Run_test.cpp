// The real runner on wad-built files: a missing file, a file whose container size is wrong, a
// valid one-room game run headless for a number of frames on the virtual clock, and a run ended
// by a quit signal.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/app/Runner_Process.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"
#include "tests/support/Wait_Limit.h"
#include "tools/sample/Sample_Game.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Placeholder.h"

namespace app {
namespace {

using testing_support::ExpectInOrder;
using testing_support::Occurrences;
using testing_support::RunRunner;

// How long a run may take to reach its main loop on a loaded machine.
constexpr double kSignalledRunStartSeconds = 120;

class RunnerRunTest : public ::testing::Test {
 protected:
  std::string WriteGame(std::vector<uint8_t> p_bytes) {
    std::string path = m_folder + "/data.win";
    EXPECT_TRUE(wad::WriteFileBytes(path, p_bytes));
    return path;
  }
  std::string SampleGame() {
    wad::WadFile file = sample::BuildSampleGame();
    EXPECT_TRUE(file.Ok()) << file.error;
    return WriteGame(file.bytes);
  }
  testing_support::RunnerRun Run(const std::vector<std::string>& p_arguments,
                                 const std::vector<std::string>& p_environment = {}) {
    return RunRunner(p_arguments, m_folder + "/output.txt", p_environment);
  }

  ::testing_support::TempFolder m_temp;
  std::string m_folder = m_temp.Root();
};

TEST_F(RunnerRunTest, MissingGameFile_ReportsItAndExitsWithOne) {
  std::string missing = m_folder + "/missing.win";
  testing_support::RunnerRun run = Run({"-game", missing});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("Unable to find game!!: " + missing), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Create Window"), std::string::npos) << "no window for a game that is not there";
}

TEST_F(RunnerRunTest, WrongContainerSize_ReportsBothSizesAndExitsWithOne) {
  wad::WadFile file = sample::BuildSampleGame();
  ASSERT_TRUE(file.Ok()) << file.error;
  std::vector<uint8_t> bytes = file.bytes;
  const uint32_t wrong = uint32_t(bytes.size()) + 4;
  for (int i = 0; i < 4; ++i) bytes[4 + i] = uint8_t(wrong >> (8 * i));
  std::string path = WriteGame(bytes);
  testing_support::RunnerRun run = Run({"-game", path, "-headless"});
  EXPECT_EQ(run.exit_code, 1);
  std::string expected = "Error attempting to load wad file with unexpected size " +
                         std::to_string(bytes.size()) + " szFORM " + std::to_string(wrong);
  EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("ERROR!!! :: ERROR in action number 1\nof "), std::string::npos)
      << "shown as a runtime error: " << run.output;
  EXPECT_EQ(run.output.find("Entering main loop."), std::string::npos);
}

TEST_F(RunnerRunTest, ValidGame_LogsTheStagesRunsTheFramesOnTheVirtualClockAndExitsWithZero) {
  std::string path = SampleGame();
  // Headless, and with the SDL window (SDL's dummy video driver in this test's environment).
  for (bool headless : {true, false}) {
    SCOPED_TRACE(headless ? "headless" : "SDL window");
    std::vector<std::string> arguments{
        "-game", path, "-frames", "5", "-virtualclock", "-debugoutput", m_folder + "/debug.txt"};
    if (headless) arguments.push_back("-headless");
    testing_support::RunnerRun run = Run(arguments);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // The dummy driver's window cannot take a GL context: the run goes on without drawing.
    EXPECT_EQ(run.output.find("Graphics device: the window cannot take a GL context") != std::string::npos,
              !headless)
        << run.output;
    ExpectInOrder(run.output, {"Create Error Form", "Get Resolution", "Create Window", "Init Graphics",
                               "IO Init", "Process Messages", "Splash!", "Start Frame", "VM Init",
                               "Do The Work", "Process Chunk: ROOM", "Variable_Global_Init()",
                               "PrepareGame()", "Run_Start", "About to startroom", "Entering main loop."});
    // 60 frames per second: five whole periods of 16,666 microseconds, exactly.
    EXPECT_NE(run.output.find("Frame limit reached after 5 frames; the clock reads 83330 us"),
              std::string::npos)
        << run.output;
  }
}

// SIGTERM and SIGINT ask the runner to quit: the run ends as a window close ends it, through the
// shut-down, which removes the run's temporary folder, and exits with the run's own code. Killed by
// them, the runner left its temporary folder behind.
TEST_F(RunnerRunTest, QuitSignals_EndTheRunThroughItsShutDownWhichRemovesTheTemporaryFolder) {
  const std::string path = SampleGame();
  const std::string temp_root = m_folder + "/tmp";
  const std::string output = m_folder + "/output.txt";
  const struct {
    int signal;
    bool headless;
  } cases[] = {{SIGTERM, true}, {SIGINT, true}, {SIGTERM, false}, {SIGINT, false}};
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(strsignal(row.signal)) + (row.headless ? ", headless" : ", SDL window"));
    std::filesystem::create_directories(temp_root);
    std::vector<std::string> arguments{"-game", path, "-frames", "100000000", "-virtualclock"};
    if (row.headless) arguments.push_back("-headless");
    const pid_t child =
        testing_support::StartProgram(test_paths::kRunner, arguments, output, {"TMPDIR=" + temp_root});
    ASSERT_GT(child, 0);
    // Signalled once the game runs: its temporary folder is made by then.
    ::testing_support::WaitLimit limit(kSignalledRunStartSeconds);
    bool running = false;
    while (!(running =
                 testing_support::ReadWholeFile(output).find("Entering main loop.") != std::string::npos) &&
           limit.Left())
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(running) << testing_support::ReadWholeFile(output);
    EXPECT_FALSE(std::filesystem::is_empty(temp_root)) << "the run has a temporary folder";
    ASSERT_EQ(kill(child, row.signal), 0);
    testing_support::RunnerRun run;
    testing_support::WaitForChild(child, run);
    run.output = testing_support::ReadWholeFile(output);
    EXPECT_FALSE(run.hung);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(std::filesystem::is_empty(temp_root)) << "the temporary folder is left behind\n"
                                                      << run.output;
  }
}

// SDL's offscreen driver has GL (Mesa's software rasteriser): the SDL window gets the renderer's
// device, which starts on the driver's renderer and presents every frame.
// wadtool writes one placeholder chunk of every kind the loader lists; the runner reads or skips
// each of them and runs the game.
TEST_F(RunnerRunTest, EveryListedChunkKind_LoadsAndRunsTenFramesHeadless) {
  const std::string path = m_folder + "/data.win";
  testing_support::RunnerRun written =
      testing_support::RunProgram(test_paths::kWadtool, {"placeholders", path}, m_folder + "/wadtool.txt");
  ASSERT_EQ(written.exit_code, 0) << written.output;
  testing_support::RunnerRun run = Run({"-game", path, "-headless", "-frames", "10", "-virtualclock",
                                        "-debugoutput", m_folder + "/debug.txt"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  for (std::string_view kind : wad::ListedChunkKinds())
    EXPECT_NE(run.output.find("Process Chunk: " + std::string(kind)), std::string::npos) << kind;
  EXPECT_EQ(run.output.find("unknown Chunk"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("refused"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Frame limit reached after 10 frames"), std::string::npos) << run.output;
}

TEST_F(RunnerRunTest, GlWindow_PresentsEveryFrameThroughTheGraphicsDevice) {
  std::string path = SampleGame();
  const std::vector<std::string> offscreen{"SDL_VIDEODRIVER=offscreen", "GALLIUM_DRIVER=llvmpipe"};
  for (int frames : {3, 7}) {
    SCOPED_TRACE(frames);
    testing_support::RunnerRun run = Run({"-game", path, "-frames", std::to_string(frames), "-virtualclock",
                                          "-debugoutput", m_folder + "/debug.txt"},
                                         offscreen);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    ExpectInOrder(run.output, {"Init Graphics", "Graphics device: OpenGL on llvmpipe", "Entering main loop.",
                               "Frame limit reached after " + std::to_string(frames) + " frames",
                               "Graphics device: " + std::to_string(frames) + " frames presented\n"});
  }
}

// The headless window takes the device layer's headless device even where GL is at hand, and
// every frame goes through it; it has no pixels for a screenshot.
TEST_F(RunnerRunTest, HeadlessWindow_DrawsEveryFrameThroughTheHeadlessDevice) {
  std::string path = SampleGame();
  const std::string shot = m_folder + "/shot.png";
  testing_support::RunnerRun run = Run({"-game", path, "-headless", "-frames", "2", "-virtualclock",
                                        "-screenshot", shot, "-debugoutput", m_folder + "/debug.txt"},
                                       {"SDL_VIDEODRIVER=offscreen", "GALLIUM_DRIVER=llvmpipe"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  ExpectInOrder(run.output, {"Init Graphics", "Graphics device: headless",
                             "Frame limit reached after 2 frames", "Graphics device: 2 frames presented\n"});
  EXPECT_EQ(run.output.find("OpenGL"), std::string::npos) << run.output;
  EXPECT_FALSE(std::filesystem::exists(shot));
  EXPECT_NE(run.output.find("The screenshot " + shot + " was not written"), std::string::npos) << run.output;
}

TEST_F(RunnerRunTest, HeadlessWithoutFrames_StartsTheGameButRunsNoFrame) {
  std::string path = SampleGame();
  testing_support::RunnerRun run = Run({"-game", path, "-headless", "-virtualclock"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Entering main loop."), std::string::npos);
  EXPECT_EQ(run.output.find("Frame limit reached"), std::string::npos);
}

TEST_F(RunnerRunTest, ExitOption_RunsASecondCycleOnTheNamedGame) {
  std::string path = SampleGame();
  testing_support::RunnerRun run =
      Run({"-game", path, "-headless", "-frames", "2", "-virtualclock", "-exit", path});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  ExpectInOrder(run.output,
                {"Entering main loop.", "Frame limit reached after 2 frames", "RunnerLoadGame() - " + path,
                 "Entering main loop.", "Frame limit reached after 2 frames"});
  EXPECT_EQ(Occurrences(run.output, "Entering main loop."), 2u) << "one cycle more, not two";
}

// The log never writes into the game's own files: -debugoutput naming the game file leaves it as
// it was (and the game runs), -output naming an options.ini not there yet does not make one; a
// log file that cannot be written is reported once.
TEST_F(RunnerRunTest, LogFiles_NeverWriteIntoTheGamesOwnFilesAndAFailingOneIsReportedOnce) {
  std::string path = SampleGame();
  const std::string before = m_temp.Read("data.win");
  testing_support::RunnerRun run = Run({"-game", path, "-headless", "-frames", "1", "-virtualclock",
                                        "-debugoutput", path, "-output", m_folder + "/options.ini"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(m_temp.Read("data.win"), before) << "the game file is unchanged";
  EXPECT_FALSE(std::filesystem::exists(m_folder + "/options.ini"));
  EXPECT_NE(run.output.find("-debugoutput " + path + " names the game's own file"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Create Window"), std::string::npos) << "the start-up stages still print";

  testing_support::RunnerRun folder = Run({"-game", path, "-headless", "-debugoutput", m_folder});
  EXPECT_EQ(folder.exit_code, 0) << folder.output;
  EXPECT_EQ(Occurrences(folder.output, "The log file " + m_folder + " cannot be written"), 1u)
      << folder.output;
}

// No output option writes into the game's own files, however the path names them (itself, a
// link to it, a path through "." or an options.ini not made yet): each is refused with its
// warning, and the game runs.
TEST_F(RunnerRunTest, OutputOptions_NeverWriteIntoTheGamesOwnFiles) {
  const std::string path = SampleGame();
  const std::string before = m_temp.Read("data.win");
  std::filesystem::create_symlink(path, m_folder + "/link.win");
  const struct {
    const char* option;
    std::string file;
  } cases[] = {{"-record", m_folder + "/link.win"},
               {"-statedump", path},
               {"-builtins", m_folder + "/options.ini"},
               {"-screenshot", m_folder + "/./data.win"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    testing_support::RunnerRun run =
        Run({"-game", path, "-headless", "-frames", "2", "-virtualclock", c.option, c.file});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find(std::string(c.option) + " " + c.file + " names the game's own file"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(m_temp.Read("data.win"), before) << "the game file is unchanged";
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/options.ini"));
  }
}

// A word of the command line is never cut: cut to 4,095 bytes this one would name the game.
TEST_F(RunnerRunTest, AnOverlongArgument_IsRefusedRatherThanCut) {
  std::string path = SampleGame();
  std::string overlong = std::string(4095 - path.size(), '/') + path + "-but-longer";
  testing_support::RunnerRun run = Run({"-game", overlong, "-headless"});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("Command-line argument 2 is 4106 bytes long, more than the 4095 allowed"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("RunnerLoadGame"), std::string::npos) << run.output;
}

// A named pipe with no writer would hold an open for reading forever: pipes in the place of the
// game file, `options.ini` or the debug file are never opened as them.
TEST_F(RunnerRunTest, NamedPipes_AreNeitherWaitedOnNorReadAsGameOptionsOrDebugFiles) {
  std::filesystem::create_directory(m_folder + "/piped");
  const std::string piped_game = m_folder + "/piped/data.win";
  ASSERT_EQ(mkfifo(piped_game.c_str(), 0600), 0);
  testing_support::RunnerRun refused = Run({"-game", piped_game, "-headless"});
  EXPECT_FALSE(refused.hung);
  EXPECT_EQ(refused.exit_code, 1) << refused.output;
  EXPECT_NE(refused.output.find("The game file " + piped_game + " is not a regular file"), std::string::npos)
      << refused.output;

  std::string path = SampleGame();
  for (const char* beside : {"/options.ini", "/data.vvdebug"})
    ASSERT_EQ(mkfifo((m_folder + beside).c_str(), 0600), 0) << beside;
  testing_support::RunnerRun run = Run({"-game", path, "-headless", "-frames", "1", "-virtualclock"});
  EXPECT_FALSE(run.hung);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("INIFile " + m_folder + "/options.ini Exists"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// The hang guard counts the child's processor time, so a slow clock on a loaded machine is no
// hang, while a busy loop is killed.
TEST(RunnerHangGuard, ABusyChildIsKilledAndASleepingOneLeftToFinish) {
  ::testing_support::TempFolder folder;
  const struct {
    const char* script;
    bool hung;
  } cases[] = {{"while :; do :; done", true}, {"sleep 2", false}};
  for (const auto& row : cases) {
    testing_support::RunnerRun run;
    const pid_t child =
        testing_support::StartProgram("/bin/sh", {"-c", row.script}, folder.Path("output.txt"), {});
    ASSERT_GT(child, 0);
    testing_support::WaitForChild(child, run, 1);
    EXPECT_EQ(run.hung, row.hung) << row.script;
    EXPECT_EQ(run.exit_code, row.hung ? -1 : 0) << row.script;
  }
}

}  // namespace
}  // namespace app
