// The command line: tokens and quotes, the parameter list, the options and their values, what
// each parse resets, and what the options hand to the other modules.

#include "runner/host/Host_Options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/host/Game_Load.h"
#include "runner/host/Game_Options.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace host {
namespace {

// Parsing writes to options shared by the whole process, and applying them writes on into other
// modules. The fixture gives each test default host options and afterwards undoes what the tests
// changed in the console, collector, load and runner settings. The interpreter's switches are not
// covered, so a test that changes them saves them itself.
class HostOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Needed because a parse keeps some earlier options, such as -headless, which would otherwise
    // leak in from another test.
    GetHostOptions() = HostOptions{};
    // Console and collector settings are copied, not assumed to be at their defaults, so TearDown
    // can give back exactly what was there.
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

  // For command lines that must be accepted. Tests that expect a refusal call ParseCommandTokens
  // themselves and look at its result.
  static void Parse(std::vector<std::string> p_tokens) { EXPECT_TRUE(ParseCommandTokens(p_tokens)); }

  platform::ConsoleSettings m_consoles;
  script::GCSettings m_collector;
};

TEST_F(HostOptionsTest, TextLine_SplitsAtBlanksOutsideQuotesAndKeepsEveryToken) {
  struct Row {
    const char* line;
    std::vector<std::string> tokens;
  };
  // Quotes group text but are not part of it: a pair inside a token vanishes, so x""y reads as xy,
  // while a pair standing alone makes an empty token. A line of blanks gives no tokens and is
  // still accepted. The bytes above 0x7F in the last row must pass through unchanged and not count
  // as blanks.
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
    // Compares the whole list, so this also shows that each parse replaces the tokens of the one
    // before.
    EXPECT_EQ(ParameterList(), row.tokens);
  }
}

// A token is never cut: cut short, a file name could name another file. One byte too many refuses
// the command line in either form, and nothing after the token acts.
TEST_F(HostOptionsTest, ATokenOverTheLimit_RefusesTheCommandLineAndIsNeverCut) {
  // The capacity is one more than the longest token allowed: with 4096, a token of 4095 bytes is
  // taken and one of 4096 is refused.
  const std::string longest(kTokenCapacity - 1, 'g');
  const std::string over(kTokenCapacity, 'g');
  Parse({"runner", "-game", longest});
  EXPECT_EQ(GetHostOptions().game_file, longest);
  EXPECT_TRUE(CommandLineRefusal().empty());
  for (bool as_text : {false, true}) {
    SCOPED_TRACE(as_text ? "one text" : "argument vector");
    // Clears the file name taken by the accepted parse above; otherwise the check for an empty
    // name would see that one.
    GetHostOptions() = HostOptions{};
    const bool taken =
        as_text ? ParseCommandLine(("-game " + over + " -headless").c_str())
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

// Options act from left to right, and -debug looks at whether a game file is known at that moment.
// So "-debug -game a.win" shows the overlay and "-game a.win -debug" does not.
TEST_F(HostOptionsTest, Debug_OnlyWhileNoGameFileIsKnown) {
  struct Row {
    const char* name;
    // Placed in game_file before the parse, standing for a file found without -game. The last row
    // relies on the parse not clearing it.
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
    // Entry 0 is the mask of windows shown and entry 1 the mask of those collapsed; -debug sets
    // its bit in both.
    EXPECT_EQ(GetHostOptions().debug_overlay[0], row.shown ? kOverlayShown : 0u);
    EXPECT_EQ(GetHostOptions().debug_overlay[1], row.shown ? kOverlayShown : 0u);
  }
}

TEST_F(HostOptionsTest, AudioDebug_ShowsTheAudioWindowExpanded) {
  struct Row {
    std::vector<std::string> tokens;
    uint32_t window_mask;
    uint32_t collapsed_mask;
  };
  // -audiodebug sets its bit only in the first mask, which is why its window opens expanded. In
  // the second row the collapsed mask holds just the bit that came from -debug.
  const Row rows[] = {
      {{"-audiodebug"}, kOverlayAudioView, 0},
      {{"-debug", "-audiodebug"}, kOverlayShown | kOverlayAudioView, kOverlayShown},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tokens.size());
    GetHostOptions() = HostOptions{};
    Parse(row.tokens);
    EXPECT_EQ(GetHostOptions().debug_overlay[0], row.window_mask);
    EXPECT_EQ(GetHostOptions().debug_overlay[1], row.collapsed_mask);
  }
}

TEST_F(HostOptionsTest, OptionsReadTheirValues) {
  // One line mixes the kinds of option: -profiledump takes two values, a file and a number of
  // seconds, most others take one, and switches such as -novb take none. A token taken by no
  // option, "stray", is no error.
  Parse(
      {"runner",        "-sleepmargin", "4",       "-profiledump", "prof.txt", "30", "-monitor",      "7",
       "-record",       "in.rec",       "-frames", "12",           "-seed",    "9",  "-virtualclock", "-novb",
       "-fullminidump", "-minidumpdir", "dumps",   "-drawwatched", "stray"});
  const HostOptions& options = GetHostOptions();
  EXPECT_EQ(options.sleep_margin_ms, 4);
  EXPECT_EQ(options.profile_dump_file, "prof.txt");
  EXPECT_EQ(options.profile_dump_seconds, 30);
  // The monitor is kept as text, unlike the numbers around it.
  EXPECT_EQ(options.monitor, "7");
  EXPECT_TRUE(options.recording);
  EXPECT_EQ(options.record_file, "in.rec");
  EXPECT_EQ(options.frame_limit, 12);
  EXPECT_EQ(options.seed, 9u);
  EXPECT_TRUE(options.virtual_clock);
  // -novb has no value of its own; it selects method 2.
  EXPECT_EQ(options.vertex_buffer_method, 2);
  // No -minidump was given: -fullminidump turns this on as well.
  EXPECT_TRUE(options.minidump);
  EXPECT_TRUE(options.full_minidump);
  EXPECT_EQ(options.minidump_dir, "dumps");
  EXPECT_TRUE(options.draw_watched);
  EXPECT_EQ(ParameterList().size(), 21u) << "every token, the program's name and the stray one included";
  EXPECT_EQ(ParameterList().back(), "stray");
}

TEST_F(HostOptionsTest, MissingOrNonNumericValues_ReadAsEmptyOrZero) {
  // These options are lenient: a missing or unreadable number counts as 0 and the line is still
  // accepted, since Parse expects success. Compare -frames and -seed in the next test, which
  // refuse such values.
  Parse({"-sleepmargin"});
  EXPECT_EQ(GetHostOptions().sleep_margin_ms, 0);
  // Here -game is the last token, so it has no value and the game file stays empty.
  Parse({"-profiledump", "dump.txt", "many", "-game"});
  EXPECT_EQ(GetHostOptions().profile_dump_seconds, 0);
  EXPECT_EQ(GetHostOptions().game_file, "");
}

// Our own numeric options take whole numbers in their range and nothing else: any other value
// refuses the command line, naming the option and the value, and no later token acts.
TEST_F(HostOptionsTest, OwnNumericOptions_TakeWholeNumbersInRangeOrRefuseTheLine) {
  struct Row {
    std::vector<std::string> tokens;
    std::optional<int64_t> frames;  // the frame limit taken; unset: refused
    std::optional<uint32_t> seed;   // the seed taken
    const char* refusal;            // part of the refusal
  };
  // Accepted seeds wrap into 32 unsigned bits: -1 becomes 4294967295 and -2147483648 becomes
  // 2147483648. Values one past a limit are refused, not clipped. Text after the digits, a leading
  // blank and a lone sign are refused too, and an empty value is answered like a missing one, with
  // "needs" instead of "takes".
  const Row rows[] = {
      {{"-frames", "0"}, 0, {}, nullptr},
      {{"-frames", "+12"}, 12, {}, nullptr},
      {{"-frames", "9223372036854775807"}, INT64_MAX, {}, nullptr},
      {{"-seed", "-1"}, {}, 4294967295u, nullptr},
      {{"-seed", "4294967295"}, {}, 4294967295u, nullptr},
      {{"-seed", "-2147483648"}, {}, 2147483648u, nullptr},
      {{"-frames", "many", "-trace"},
       {},
       {},
       "-frames takes a whole number from 0 to 9223372036854775807, not \"many\""},
      {{"-frames", "12abc"}, {}, {}, "not \"12abc\""},
      {{"-frames", "-1"}, {}, {}, "-frames takes"},
      {{"-frames", "9223372036854775808"}, {}, {}, "-frames takes"},
      {{"-frames", " 3"}, {}, {}, "-frames takes"},
      {{"-frames", "-"}, {}, {}, "not \"-\""},
      {{"-frames"}, {}, {}, "-frames needs a whole number from 0 to 9223372036854775807 after it"},
      {{"-seed", "4294967296"}, {}, {}, "-seed takes a whole number from -2147483648 to 4294967295"},
      {{"-seed", "-2147483649"}, {}, {}, "-seed takes"},
      {{"-seed", "0x10"}, {}, {}, "not \"0x10\""},
      {{"-seed", ""}, {}, {}, "-seed needs"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.tokens));
    GetHostOptions() = HostOptions{};
    const bool taken = ParseCommandTokens(row.tokens);
    EXPECT_EQ(taken, row.refusal == nullptr);
    if (row.refusal) {
      EXPECT_NE(CommandLineRefusal().find(row.refusal), std::string::npos) << CommandLineRefusal();
      EXPECT_FALSE(GetHostOptions().trace) << "nothing after the refused value acts";
      // -1 is the frame limit's unset value. It has to differ from 0, which is a limit that can be
      // given.
      EXPECT_EQ(GetHostOptions().frame_limit, -1);
      EXPECT_FALSE(GetHostOptions().seed.has_value());
      continue;
    }
    // A row that gives only a seed leaves its frames unset, so value_or(-1) expects the default
    // here; the seed is compared as an optional, unset matching unset.
    EXPECT_EQ(GetHostOptions().frame_limit, row.frames.value_or(-1));
    EXPECT_EQ(GetHostOptions().seed, row.seed);
  }
}

// -global keeps its assignments in order, split at the first '='; one without a name or without
// '=' refuses the command line.
TEST_F(HostOptionsTest, Global_KeepsNameValuePairsInOrderOrRefusesTheLine) {
  // Only the first '=' splits, so "title=a=b" gives the name "title" and the value "a=b". An empty
  // value is allowed, an empty name is not.
  Parse({"-global", "ocean_biome=1", "-global", "title=a=b", "-global", "empty="});
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(GetHostOptions().first_room_globals,
            (Pairs{{"ocean_biome", "1"}, {"title", "a=b"}, {"empty", ""}}));
  // The three ways to fail: no '=' at all, nothing before it, and an empty token.
  for (const char* bad : {"ocean_biome", "=1", ""}) {
    GetHostOptions() = HostOptions{};
    const std::vector<std::string> tokens{"-global", bad, "-trace"};
    EXPECT_FALSE(ParseCommandTokens(tokens)) << bad;
    EXPECT_NE(CommandLineRefusal().find("-global takes NAME=VALUE"), std::string::npos)
        << CommandLineRefusal();
    EXPECT_FALSE(GetHostOptions().trace) << "nothing after the refused value acts";
    EXPECT_TRUE(GetHostOptions().first_room_globals.empty());
  }
}

// -displaysize takes WIDTHxHEIGHT, each side from 1 to 16384; anything else refuses the command
// line and leaves the desktop's size.
TEST_F(HostOptionsTest, DisplaySize_TakesWidthByHeightOrRefusesTheLine) {
  struct Row {
    const char* value;
    int32_t width;  // 0: refused
    int32_t height;
  };
  // The accepted rows touch both ends of the range, 1 and 16384, and the refused ones step just
  // outside it with 0 and 16385. The others break the form: another separator, a missing side, a
  // third part, a sign, a blank or no text.
  const Row rows[] = {
      {"1024x768", 1024, 768},
      {"1x16384", 1, 16384},
      {"1920x1080", 1920, 1080},
      {"0x768", 0, 0},
      {"1024x0", 0, 0},
      {"16385x10", 0, 0},
      {"1024*768", 0, 0},
      {"1024x", 0, 0},
      {"x768", 0, 0},
      {"1024x768x2", 0, 0},
      {"-1024x768", 0, 0},
      {"1024x 768", 0, 0},
      {"", 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    GetHostOptions() = HostOptions{};
    const std::vector<std::string> tokens{"-displaysize", row.value, "-trace"};
    // A width of 0 does double duty in the table: it marks a refused row and is also the value the
    // options must still hold after the refusal.
    EXPECT_EQ(ParseCommandTokens(tokens), row.width > 0);
    EXPECT_EQ(GetHostOptions().display_width, row.width);
    EXPECT_EQ(GetHostOptions().display_height, row.height);
    if (row.width == 0) {
      EXPECT_NE(CommandLineRefusal().find("-displaysize takes WIDTHxHEIGHT"), std::string::npos)
          << CommandLineRefusal();
      EXPECT_FALSE(GetHostOptions().trace) << "nothing after the refused value acts";
    }
  }
}

// --help is asked for wherever it stands and still joins the parameter list; the usage text
// names every option the command line knows.
TEST_F(HostOptionsTest, Help_IsAskedForAndTheUsageNamesEveryOption) {
  Parse({"runner", "-game", "x.win", "--help"});
  EXPECT_TRUE(GetHostOptions().help);
  EXPECT_EQ(ParameterList().back(), "--help");
  const std::string usage(UsageText());
  // Guards the loop below, which would pass without checking anything if the list of names were
  // empty.
  ASSERT_GT(OptionNames().size(), 40u);
  for (std::string_view name : OptionNames()) {
    const std::string option(name);
    // As a word of its own: followed by a blank, a comma, a full stop or a line end.
    bool found = false;
    // A plain search is not enough, because one option can begin another: "-debug" also occurs in
    // "-debugoutput", where the next character is 'o'. Each such hit is passed over and the search
    // goes on one character further, until a hit stands as a word or the text ends.
    for (size_t at = usage.find(option); at != std::string::npos && !found; at = usage.find(option, at + 1)) {
      // The start of the text counts as a blank and its end as a line break, so an option at
      // either edge is found without reading outside the string.
      const char before = at == 0 ? ' ' : usage[at - 1];
      const char after = at + option.size() < usage.size() ? usage[at + option.size()] : '\n';
      found = (before == ' ' || before == '\n') &&
              std::string_view(" ,.\n").find(after) != std::string_view::npos;
    }
    EXPECT_TRUE(found) << option << " is not in the usage text";
  }
}

TEST_F(HostOptionsTest, ParameterList_KeepsTheFirstHundredTokensButEveryOptionActs) {
  // The fillers use up the whole parameter list, so -trace is the first token that no longer fits.
  // It must still act: the list limits what is remembered, not what is parsed.
  std::vector<std::string> tokens(kParameterCapacity, "filler");
  tokens.push_back("-trace");
  Parse(tokens);
  EXPECT_EQ(ParameterList().size(), kParameterCapacity);
  EXPECT_TRUE(GetHostOptions().trace);
}

TEST_F(HostOptionsTest, EachParse_ResetsOnlyItsOwnSwitches) {
  // The first four options belong to a single parse and the last two outlast it; the empty line
  // that follows shows which is which.
  Parse({"-noaudio", "-oldexec", "-ext", "-inawindow", "-headless", "-noerrors"});
  EXPECT_TRUE(ParseCommandLine(""));
  const HostOptions& options = GetHostOptions();
  EXPECT_FALSE(options.no_audio);
  EXPECT_FALSE(options.old_exec);
  EXPECT_FALSE(options.extension_calls_off);
  EXPECT_FALSE(options.in_a_window);
  EXPECT_TRUE(options.headless) << "kept between cycles";
  EXPECT_TRUE(options.no_errors) << "kept between cycles";
  // No minidump option was given, so the answer must come from -headless, which is still set.
  EXPECT_TRUE(MinidumpsWanted()) << "-headless asks for them";
}

TEST_F(HostOptionsTest, Apply_HandsTheOptionsToTheModulesThatReadThem) {
  Parse({"-game", "/g/data.win", "-headless", "-inawindow", "-sleepmargin", "3", "-noerrors", "-manualvsync",
         "-debugoutput", "/tmp/never-written.txt"});
  // Parsing only fills the host options. Nothing reaches the load switches, the runner options or
  // the script settings until this call.
  ApplyCommandLineOptions();
  platform::GetConsoleSettings().debug_output_file.clear();  // nothing below prints
  const GameLoadSwitches& switches = GetGameLoadSwitches();
  EXPECT_EQ(switches.game_file, "/g/data.win");
  EXPECT_TRUE(switches.headless);
  EXPECT_TRUE(switches.in_a_window);
  // Whether a margin was given is recorded apart from its value, so that a given 0 can be told
  // from none at all.
  EXPECT_TRUE(switches.sleep_margin_given);
  EXPECT_TRUE(switches.manual_vsync_given);
  EXPECT_EQ(GetRunnerOptions().sleep_margin_ms, 3);
  EXPECT_TRUE(script::GetErrorState().headless);
  EXPECT_FALSE(script::GetErrorState().show_errors);
  EXPECT_TRUE(script::GetGCSettings().headless);
  // A consequence of -headless alone, as no collector option is on the line.
  EXPECT_FALSE(script::GetGCSettings().automatic) << "headless runs collect only when asked";
}

// Each switch of the interpreter and of the consoles is set by its own option, and only by it.
TEST_F(HostOptionsTest, Apply_SetsTheInterpretersAndTheConsolesSwitchesFromTheirOptions) {
  script::InterpreterSwitches& interpreter = script::GetInterpreterSwitches();
  // The loop resets these switches for each row and the fixture does not restore them, so the test
  // keeps its own copy.
  const script::InterpreterSwitches saved = interpreter;
  const struct {
    std::vector<std::string> tokens;
    // The expected states, in the order the checks below read them. The first row shows that all
    // four are off without an option; each later row turns on exactly one.
    bool trace, option_trace, listing, output_debug_string;
  } rows[] = {
      {{}, false, false, false, false},
      {{"-vmtrace"}, true, false, false, false},
      {{"-trace"}, false, true, false, false},
      {{"-vmlisting"}, false, false, true, false},
      {{"-outputdebugstring"}, false, false, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.tokens.empty() ? "no option" : row.tokens[0]);
    // Both the options and the interpreter's switches start clean, so a switch set by an earlier
    // row cannot pass for the work of this one.
    GetHostOptions() = HostOptions{};
    interpreter = {};
    Parse(row.tokens);
    ApplyCommandLineOptions();
    const platform::ConsoleSettings& consoles = platform::GetConsoleSettings();
    EXPECT_EQ(interpreter.trace, row.trace);
    EXPECT_EQ(interpreter.option_trace, row.option_trace);
    EXPECT_EQ(interpreter.listing, row.listing);
    EXPECT_FALSE(interpreter.ignore_bad_references) << "only a debug command sets it";
    EXPECT_EQ(consoles.output_debug_string, row.output_debug_string);
    EXPECT_EQ(consoles.output_file, "") << "no file without -output";
    EXPECT_EQ(consoles.debug_output_file, "") << "no file without -debugoutput";
  }
  GetHostOptions() = HostOptions{};
  Parse({"-output", "/nowhere/release.txt", "-debugoutput", "/nowhere/debug.txt"});
  ApplyCommandLineOptions();
  platform::ConsoleSettings& consoles = platform::GetConsoleSettings();
  EXPECT_EQ(consoles.output_file, "/nowhere/release.txt");
  EXPECT_EQ(consoles.debug_output_file, "/nowhere/debug.txt");
  // Cleared straight after the checks, so that later output does not go to these made-up paths.
  consoles.output_file.clear();
  consoles.debug_output_file.clear();
  interpreter = saved;
}

}  // namespace
}  // namespace host
