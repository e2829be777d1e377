// The command line: tokens and quotes, the parameter list, the options and their values, what
// each parse resets, and what the options hand to the other modules.

#include "runner/host/Host_Options.h"
#include "runner/platform/Platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/host/Game_Load.h"
#include "runner/host/Game_Options.h"
#include "runner/script/Script.h"

namespace host {
namespace {

class HostOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetHostOptions() = HostOptions{};
    m_consoles = platform::GetConsoleSettings();
    m_collector = script::GetGCSettings();
  }
  void TearDown() override {
    GetHostOptions() = HostOptions{};
    platform::GetConsoleSettings() = m_consoles;
    script::GetGCSettings() = m_collector;
    GetGameLoadSwitches() = GameLoadSwitches{};
    GetRunnerOptions() = RunnerOptions{};
  }

  static void Parse(std::vector<std::string> p_tokens) { EXPECT_TRUE(ParseCommandTokens(p_tokens)); }

  platform::ConsoleSettings m_consoles;
  script::GCSettings m_collector;
};

TEST_F(HostOptionsTest, TextLine_SplitsAtBlanksOutsideQuotesAndKeepsEveryToken) {
  struct Row {
    const char* line;
    std::vector<std::string> tokens;
  };
  const Row rows[] = {
      {"a  b\tc", {"a", "b", "c"}},
      {"-game \"my game.win\" -debug", {"-game", "my game.win", "-debug"}},
      {"x\"\"y \"\"", {"xy", ""}},
      {" \t ", {}},
      {"caf\xC3\xA9 ok", {"caf\xC3\xA9", "ok"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_TRUE(ParseCommandLine(row.line));
    EXPECT_EQ(ParameterList(), row.tokens);
  }
}

// A token is never cut: cut short, a file name could name another file. One byte too many refuses
// the command line in either form, and nothing after the token acts.
TEST_F(HostOptionsTest, ATokenOverTheLimit_RefusesTheCommandLineAndIsNeverCut) {
  const std::string longest(kTokenCapacity - 1, 'g');
  const std::string over(kTokenCapacity, 'g');
  Parse({"runner", "-game", longest});
  EXPECT_EQ(GetHostOptions().game_file, longest);
  EXPECT_TRUE(CommandLineRefusal().empty());
  for (bool as_text : {false, true}) {
    SCOPED_TRACE(as_text ? "one text" : "argument vector");
    GetHostOptions() = HostOptions{};
    const bool taken = as_text ? ParseCommandLine(("-game " + over + " -headless").c_str())
                               : ParseCommandTokens(std::vector<std::string>{"runner", "-game", over, "-headless"});
    EXPECT_FALSE(taken);
    EXPECT_EQ(GetHostOptions().game_file, "");
    EXPECT_FALSE(GetHostOptions().headless) << "nothing after the refused token acts";
    EXPECT_NE(CommandLineRefusal().find("is 4096 bytes long, more than the 4095 allowed"), std::string::npos)
        << CommandLineRefusal();
  }
  EXPECT_TRUE(ParseCommandLine("-headless"));
  EXPECT_TRUE(CommandLineRefusal().empty()) << "each parse starts without a refusal";
}

TEST_F(HostOptionsTest, QuotedGamePath_KeepsItsBlankWithoutTheQuotes) {
  EXPECT_TRUE(ParseCommandLine("-game \"/games/deep sea/data.win\""));
  EXPECT_EQ(GetHostOptions().game_file, "/games/deep sea/data.win");
}

TEST_F(HostOptionsTest, Debug_OnlyWhileNoGameFileIsKnown) {
  struct Row {
    const char* name;
    std::string found_beside;
    std::vector<std::string> tokens;
    bool shown;
  };
  const Row rows[] = {
      {"before -game", "", {"-debug", "-game", "a.win"}, true},
      {"after -game", "", {"-game", "a.win", "-debug"}, false},
      {"data.win beside the executable", "/bin/data.win", {"-debug"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GetHostOptions() = HostOptions{};
    GetHostOptions().game_file = row.found_beside;
    Parse(row.tokens);
    EXPECT_EQ(GetHostOptions().debug, row.shown);
    EXPECT_EQ(GetHostOptions().debug_overlay[0], row.shown ? kOverlayShown : 0u);
    EXPECT_EQ(GetHostOptions().debug_overlay[1], row.shown ? kOverlayShown : 0u);
  }
}

TEST_F(HostOptionsTest, OptionsReadTheirValues) {
  Parse(
      {"runner",        "-sleepmargin", "4",       "-profiledump", "prof.txt", "30", "-monitor",      "7",
       "-record",       "in.rec",       "-frames", "12",           "-seed",    "9",  "-virtualclock", "-novb",
       "-fullminidump", "-minidumpdir", "dumps",   "stray"});
  const HostOptions& options = GetHostOptions();
  EXPECT_EQ(options.sleep_margin_ms, 4);
  EXPECT_EQ(options.profile_dump_file, "prof.txt");
  EXPECT_EQ(options.profile_dump_frames, 30);
  EXPECT_EQ(options.monitor, "7");
  EXPECT_TRUE(options.recording);
  EXPECT_EQ(options.record_file, "in.rec");
  EXPECT_EQ(options.frame_limit, 12);
  EXPECT_EQ(options.seed, 9u);
  EXPECT_TRUE(options.virtual_clock);
  EXPECT_EQ(options.vertex_buffer_method, 2);
  EXPECT_TRUE(options.minidump);
  EXPECT_TRUE(options.full_minidump);
  EXPECT_EQ(options.minidump_dir, "dumps");
  EXPECT_EQ(ParameterList().size(), 20u) << "every token, the program's name and the stray one included";
  EXPECT_EQ(ParameterList().back(), "stray");
}

TEST_F(HostOptionsTest, MissingOrNonNumericValues_ReadAsEmptyOrZero) {
  Parse({"-sleepmargin"});
  EXPECT_EQ(GetHostOptions().sleep_margin_ms, 0);
  Parse({"-frames", "many", "-game"});
  EXPECT_EQ(GetHostOptions().frame_limit, 0);
  EXPECT_EQ(GetHostOptions().game_file, "");
}

TEST_F(HostOptionsTest, ParameterList_KeepsTheFirstHundredTokensButEveryOptionActs) {
  std::vector<std::string> tokens(kParameterCapacity, "filler");
  tokens.push_back("-trace");
  Parse(tokens);
  EXPECT_EQ(ParameterList().size(), kParameterCapacity);
  EXPECT_TRUE(GetHostOptions().trace);
}

TEST_F(HostOptionsTest, EachParse_ResetsOnlyItsOwnSwitches) {
  Parse({"-noaudio", "-oldexec", "-ext", "-inawindow", "-headless", "-noerrors"});
  EXPECT_TRUE(ParseCommandLine(""));
  const HostOptions& options = GetHostOptions();
  EXPECT_FALSE(options.no_audio);
  EXPECT_FALSE(options.old_exec);
  EXPECT_FALSE(options.extension_calls_off);
  EXPECT_FALSE(options.in_a_window);
  EXPECT_TRUE(options.headless) << "kept between cycles";
  EXPECT_TRUE(options.no_errors) << "kept between cycles";
  EXPECT_TRUE(MinidumpsWanted()) << "-headless asks for them";
}

TEST_F(HostOptionsTest, Apply_HandsTheOptionsToTheModulesThatReadThem) {
  Parse({"-game", "/g/data.win", "-headless", "-inawindow", "-sleepmargin", "3", "-noerrors", "-manualvsync",
         "-debugoutput", "/tmp/never-written.txt"});
  ApplyCommandLineOptions();
  platform::GetConsoleSettings().debug_output_file.clear();  // nothing below prints
  const GameLoadSwitches& switches = GetGameLoadSwitches();
  EXPECT_EQ(switches.game_file, "/g/data.win");
  EXPECT_TRUE(switches.headless);
  EXPECT_TRUE(switches.in_a_window);
  EXPECT_TRUE(switches.sleep_margin_given);
  EXPECT_TRUE(switches.manual_vsync_given);
  EXPECT_EQ(GetRunnerOptions().sleep_margin_ms, 3);
  EXPECT_TRUE(script::GetErrorState().headless);
  EXPECT_FALSE(script::GetErrorState().show_errors);
  EXPECT_TRUE(script::GetGCSettings().headless);
  EXPECT_FALSE(script::GetGCSettings().automatic) << "headless runs collect only when asked";
}

}  // namespace
}  // namespace host
