// How the runner greets a person: the usage text for --help and when no game is found, a refused
// value of our own numeric options, a file that is no game data file at all, and errors on
// standard error as well as in the log on standard output.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/Runner_Process.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"

namespace app {
namespace {

constexpr const char kUsageStart[] = "Usage: runner [-game FILE]";

class RunnerUsageTest : public ::testing::Test {
 protected:
  // The runner with standard output and standard error in files of their own.
  testing_support::RunnerRun Run(const std::vector<std::string>& p_arguments) {
    return testing_support::RunProgram(test_paths::kRunner, p_arguments, m_temp.Path("output.txt"),
                                       {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"},
                                       m_temp.Path("errors.txt"));
  }

  ::testing_support::TempFolder m_temp;
};

TEST_F(RunnerUsageTest, Help_PrintsTheUsageAloneAndExitsWithZero) {
  testing_support::RunnerRun run = Run({"--help"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output.rfind(kUsageStart, 0), 0u) << run.output;
  for (const char* option :
       {"-game FILE", "-headless", "-frames N", "-record FILE", "-playback FILE", "--help"})
    EXPECT_NE(run.output.find(option), std::string::npos) << option;
  EXPECT_EQ(run.output.find("RunnerLoadGame"), std::string::npos) << "nothing starts";
  EXPECT_EQ(run.errors, "");
}

// Neither data.win beside the executable nor a named file that is there: the usage follows the
// loader's own message on standard error, and the exit code stays 1.
TEST_F(RunnerUsageTest, NoGameFound_ShowsTheUsageAfterTheLoadersMessage) {
  const std::string missing = m_temp.Path("missing.win");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string message;  // the loader's message before the usage; empty: none
  };
  const Case cases[] = {
      {"no arguments", {}, ""},
      {"a named file that is not there", {"-game", missing}, "Unable to find game!!: " + missing},
      {"the same, headless", {"-game", missing, "-headless"}, "Unable to find game!!: " + missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::RunnerRun run = Run(c.arguments);
    EXPECT_EQ(run.exit_code, 1);
    size_t usage = run.errors.find(kUsageStart);
    ASSERT_NE(usage, std::string::npos) << run.errors;
    if (!c.message.empty()) {
      EXPECT_LT(run.errors.find(c.message), usage) << run.errors;
      EXPECT_NE(run.output.find(c.message), std::string::npos) << "the log keeps it too";
    }
    EXPECT_EQ(run.output.find(kUsageStart), std::string::npos)
        << "the usage of a failure goes to standard error";
  }
}

// Headless with no game named ends silently, as before.
TEST_F(RunnerUsageTest, HeadlessWithoutAGame_EndsSilently) {
  testing_support::RunnerRun run = Run({"-headless"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.errors, "");
}

TEST_F(RunnerUsageTest, ANonNumericFrameCountOrSeed_IsRefusedNamingTheOption) {
  const std::string game = m_temp.Write("data.win", "");
  struct Case {
    std::vector<std::string> arguments;
    const char* refusal;
  };
  const Case cases[] = {
      {{"-game", game, "-headless", "-frames", "abc"}, "-frames takes a whole number from 0 to"},
      {{"-game", game, "-headless", "-frames", "-3"}, "-frames takes a whole number from 0 to"},
      {{"-game", game, "-headless", "-seed", "12monkeys"},
       "-seed takes a whole number from -2147483648 to 4294967295"},
      {{"-game", game, "-headless", "-frames"}, "-frames needs a whole number from 0 to"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    testing_support::RunnerRun run = Run(c.arguments);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.errors.find(c.refusal), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("--help lists the options"), std::string::npos) << run.errors;
    EXPECT_EQ(run.output.find("RunnerLoadGame"), std::string::npos) << "the game is not loaded";
  }
  testing_support::RunnerRun quoted = Run({"-game", game, "-headless", "-frames", "abc"});
  EXPECT_NE(quoted.errors.find("not \"abc\""), std::string::npos) << quoted.errors;
}

// A text file given as the game: the loader's size message, and beside it what the file is not.
// A game data file whose size field is merely wrong is not called "not a game data file".
TEST_F(RunnerUsageTest, AFileWithoutTheContainerTag_IsRefusedAsNoGameDataFile) {
  const std::string text = m_temp.Write("notes.txt", "These are my notes, not a game.\n");
  testing_support::RunnerRun run = Run({"-game", text, "-headless"});
  EXPECT_EQ(run.exit_code, 1);
  const std::string size_message = "Error attempting to load wad file with unexpected size 32 szFORM ";
  const std::string not_game = text + " is not a game data file: no FORM header";
  for (const std::string* stream : {&run.output, &run.errors}) {
    EXPECT_NE(stream->find(size_message), std::string::npos) << *stream;
    EXPECT_NE(stream->find(not_game), std::string::npos) << *stream;
  }
  EXPECT_EQ(run.errors.find(kUsageStart), std::string::npos) << "a game file was found";

  const std::string damaged = m_temp.Write("damaged.win", std::string("FORM\x01\x00\x00\x00", 8) + "abc");
  testing_support::RunnerRun damaged_run = Run({"-game", damaged, "-headless"});
  EXPECT_EQ(damaged_run.exit_code, 1);
  EXPECT_NE(damaged_run.errors.find("unexpected size 11 szFORM 1"), std::string::npos) << damaged_run.errors;
  EXPECT_EQ(damaged_run.errors.find("not a game data file"), std::string::npos) << damaged_run.errors;

  const std::string tiny = m_temp.Write("tiny.win", "FO");
  testing_support::RunnerRun tiny_run = Run({"-game", tiny, "-headless"});
  EXPECT_EQ(tiny_run.exit_code, 1);
  EXPECT_NE(tiny_run.errors.find(tiny + " is not a game data file"), std::string::npos) << tiny_run.errors;
}

// A warning the runner gives while the game runs (here that a headless run has no gamepad support,
// said once the game first asks for its pads) reaches standard error as well as the log.
TEST_F(RunnerUsageTest, AWarningWhileTheGameRuns_GoesToStandardErrorAsWellAsTheLog) {
  constexpr int kPastThePadsFirstPoll = 400;
  testing_support::RunnerRun run = testing_support::RunProgram(
      test_paths::kRunner,
      {"-game", test_paths::kDemoData, "-headless", "-virtualclock", "-frames",
       std::to_string(kPastThePadsFirstPoll)},
      m_temp.Path("output.txt"),
      {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "XDG_DATA_HOME=" + m_temp.Path("home")},
      m_temp.Path("errors.txt"));
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const std::string warning = "!!!!! SDL game controller support not found. Gamepad support disabled\n";
  EXPECT_NE(run.output.find(warning), std::string::npos) << run.output;
  EXPECT_NE(run.errors.find(warning), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find("Process Chunk"), std::string::npos)
      << "the rest of the log stays on standard output";
}

}  // namespace
}  // namespace app
