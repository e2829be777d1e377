// `options.ini` and the options chunk: their values land in the runner's options and in the
// script runtime's switches; nothing in them loads a library or turns the sandbox off.

#include "runner/host/Game_Options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runner/data/Data.h"
#include "runner/host/Window_Main.h"
#include "runner/platform/Window_System.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "tests/host/Game_Load_Fixture.h"
#include "tests/host/Log_Capture.h"
#include "tools/wad/Wad_Header.h"

namespace host {
namespace {

using testing_support::GameLoadTest;
using testing_support::LogCapture;

// Takes bit positions, not masks: Bits({0, 3}) gives 9. The shift starts from a 64-bit one, so
// positions above 31 work too; a position must lie between 0 and 63, and one listed twice changes
// nothing.
uint64_t Bits(std::initializer_list<int> p_bits) {
  uint64_t flags = 0;
  for (int bit : p_bits) flags |= uint64_t{1} << bit;
  return flags;
}

// Builds a game holding general settings and an options chunk and no other content, so whatever a
// test sees change comes from the chunk or from options.ini.
wad::WadWriter GameWithOptions(const wad::OptionsDesc& p_options) {
  wad::WadWriter writer;
  wad::AddGeneralSettings(writer, wad::Gen8Desc{});
  wad::AddOptions(writer, p_options);
  return writer;
}

// A non-zero "Trace" turns the interpreter's trace on; 0 turns it off, also after -trace.
TEST_F(GameLoadTest, TraceKey_TurnsTheInterpretersTraceOnWhenNotZero) {
  script::InterpreterSwitches& interpreter = script::GetInterpreterSwitches();
  // Each row wipes these shared switches, so the state found here is copied first and put back
  // after the loop.
  const script::InterpreterSwitches saved = interpreter;
  const struct {
    const char* value;
    bool on_before;  // as -trace leaves it
    // The third row is the telling one: the trace is already on, so only a written 0, not a
    // skipped key, can turn it off.
    bool on;
  } rows[] = {{"0", false, false}, {"2", false, true}, {"0", true, false}, {"1", true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.value) + (row.on_before ? " after -trace" : ""));
    // Without this reset the second row would leave the trace on for the next one.
    interpreter = {};
    interpreter.option_trace = row.on_before;
    WriteText("options.ini", std::string("[DEFAULT]\nTrace=") + row.value + "\n");
    GetGameLoadSwitches().game_file = Write(GameWithOptions(wad::OptionsDesc{}));
    ASSERT_TRUE(RunnerLoadGame().loaded);
    // The optional holds false for "Trace=0", which is different from holding nothing because the
    // key is absent.
    EXPECT_EQ(GetRunnerOptions().trace, std::optional<bool>(row.on));
    EXPECT_EQ(interpreter.option_trace, row.on);
    EXPECT_FALSE(interpreter.trace) << "the -vmtrace switch is its own";
  }
  interpreter = saved;
  GetRunnerOptions() = RunnerOptions{};
}

TEST_F(GameLoadTest, OptionsIniAndTheOptionsChunkLandInTheRuntimeSwitches) {
  // Each orientation key tries another spelling: "True" gives true, "TRUE" gives false and the
  // number 2 gives true. OrientLandscapeFlipped is left out on purpose and must stay unset.
  WriteText(
      "options.ini",
      "[DEFAULT]\nDebug=1\nTrace=0\nOrientLandscape=True\nOrientPortrait=TRUE\nOrientPortraitFlipped=2\n"
      "[Windows]\nSleepMargin=-5\nVertexBufferMethod=2\nAlternateSyncMethod=1\n"
      "[Boot]\nPreGraphicsInitFile=early.so|other.so\nPreGraphicsInitArg=go\n");
  wad::OptionsDesc options;
  options.flags = Bits({wad::kOptnErrorsFatal, wad::kOptnCopyOnWriteArrays, wad::kOptnLenientNumbers,
                        wad::kOptnMethodOtherNotSelf, wad::kOptnSandboxOff, wad::kOptnAudioErrorsSilent,
                        wad::kOptnFreezeWhenInactive});
  options.window_colour = 0x123456;
  // The names starting with "@@" here end up in fields of their own, while "custom" has no such
  // meaning and stays in the list of constants.
  options.constants = {{"@@DrawColour", "0x00FF00"},
                       {"@@VersionMajor", "3"},
                       {"@@VersionBuild", "41"},
                       {"custom", "value"},
                       {"@@SleepMargin", "7"}};
  GetGameLoadSwitches().game_file = Write(GameWithOptions(options));
  // Must be set before the load: it is what makes the load ignore VertexBufferMethod=2 from
  // options.ini.
  GetGameLoadSwitches().vertex_buffer_method_given = true;
  LogCapture log;

  ASSERT_TRUE(RunnerLoadGame().loaded);
  // A reference, not a copy: the sleep margin is read through it again after the chunk has loaded,
  // and a copy would still show 0 instead of 7.
  const RunnerOptions& runner = GetRunnerOptions();
  EXPECT_EQ(runner.sleep_margin_ms, 0) << "a negative margin reads as 0";
  EXPECT_TRUE(runner.debug);
  EXPECT_EQ(runner.debug_overlay_flags, 0x40000002u);
  EXPECT_EQ(runner.trace, std::optional<bool>(false));
  EXPECT_EQ(runner.orient_landscape, std::optional<bool>(true));
  EXPECT_EQ(runner.orient_portrait, std::optional<bool>(false)) << "only \"True\" exactly is true";
  EXPECT_EQ(runner.orient_portrait_flipped, std::optional<bool>(true));
  EXPECT_EQ(runner.orient_landscape_flipped, std::nullopt);
  EXPECT_EQ(runner.vertex_buffer_method, std::nullopt) << "the command line's method wins";
  EXPECT_TRUE(runner.manual_sync);
  // The '|' does not separate names, so the whole text is one entry.
  ASSERT_EQ(runner.pre_graphics.size(), 1u);
  EXPECT_EQ(runner.pre_graphics[0].file, "early.so|other.so");
  EXPECT_EQ(runner.pre_graphics[0].argument, "go");
  EXPECT_NE(log.Captured().find(
                "options.ini asks for the library early.so|other.so before graphics start; it is not "
                "loaded\n"),
            std::string::npos);

  // RunnerLoadGame has applied options.ini by now, and the options chunk takes effect in this
  // second stage. That order lets the chunk's margin replace the one from the file.
  ASSERT_TRUE(PreloadGameChunks(GameData()));
  ASSERT_TRUE(LoadGameData()) << log.Captured();
  EXPECT_TRUE(script::GetErrorState().always_fatal);
  EXPECT_TRUE(script::GetErrorState().show_errors);
  EXPECT_TRUE(script::GetArrayRuntime().copy_on_write);
  EXPECT_FALSE(script::GetConversionSettings().strict_number_text);
  EXPECT_FALSE(script::GetRunState().method_call_other_is_self);
  const GameOptions& game = GetGameOptions();
  EXPECT_TRUE(game.freeze_when_inactive);
  // No flag set above asks for a cursor, so a chunk that is taken switches it off; the default,
  // seen in the next test, is true.
  EXPECT_FALSE(game.show_cursor);
  EXPECT_FALSE(game.audio_errors_as_runtime_errors);
  EXPECT_TRUE(game.strict_json);
  EXPECT_EQ(game.window_colour, 0x123456u);
  EXPECT_EQ(game.draw_colour, std::optional<uint32_t>(0x00FF00));
  EXPECT_EQ(game.version.major, 3);
  EXPECT_EQ(game.version.build, 41);
  EXPECT_EQ(game.constants, (std::vector<std::pair<std::string, std::string>>{{"custom", "value"}}));
  EXPECT_EQ(runner.sleep_margin_ms, 7) << "the chunk's margin wins over options.ini";
  EXPECT_TRUE(game.sandbox_off_requested);
  EXPECT_NE(log.Captured().find("The game options ask for the file sandbox to be off; it stays on\n"),
            std::string::npos);
}

// The flags and the constant are chosen to leave visible traces if the chunk were taken. The load
// must still succeed, with the settings at their defaults.
TEST_F(GameLoadTest, AnOptionsChunkOfAnotherLayoutOrTheOldOneChangesNothing) {
  struct Case {
    const char* name;
    int32_t marker;
    int32_t layout_version;
  } cases[] = {{"layout version 3", INT32_MIN, 3}, {"the old layout", 5, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wad::OptionsDesc options;
    options.marker = c.marker;
    options.layout_version = c.layout_version;
    options.flags = Bits({wad::kOptnCopyOnWriteArrays, wad::kOptnErrorsFatal});
    options.constants = {{"custom", "value"}};
    LogCapture log;
    EXPECT_TRUE(LoadGame(Write(GameWithOptions(options)))) << "loading goes on";
    EXPECT_FALSE(script::GetArrayRuntime().copy_on_write);
    EXPECT_FALSE(script::GetErrorState().always_fatal);
    EXPECT_TRUE(GetGameOptions().show_cursor);
    EXPECT_TRUE(GetGameOptions().constants.empty());
    // Unloads this row's game before the next row loads its own.
    ReleaseGameData();
  }
}

// The chunk's window colour reaches the main window as an opaque colour: the top byte the file
// gives is not kept.
TEST_F(GameLoadTest, TheOptionsChunksWindowColourIsHandedToTheWindowOpaque) {
  // The second row shows the top byte being replaced, not merged: 0xAB654321 becomes 0xFF654321.
  const struct {
    uint32_t in_file;
    uint32_t window;
  } cases[] = {{0x123456, 0xFF123456u}, {0xAB654321u, 0xFF654321u}, {0xFFFFFF, 0xFFFFFFFFu}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in_file);
    // The window has to exist before the load, since the load is what hands it the colour.
    ASSERT_TRUE(CreateMainWindow(platform::CreateNullWindow(), 320, 240));
    ASSERT_EQ(MainWindow()->State().colour, 0xFF000000u) << "a new window starts black";
    wad::OptionsDesc options;
    options.window_colour = c.in_file;
    EXPECT_TRUE(LoadGame(Write(GameWithOptions(options))));
    EXPECT_EQ(MainWindow()->State().colour, c.window);
    ReleaseGameData();
    // A fresh window for each row starts black again, so a colour left by the previous row cannot
    // satisfy the check.
    DestroyMainWindow();
  }
}

TEST(IniBoolean, TrueExactlyOrANonZeroNumberOfAtMostFiveCharacters) {
  // The limit counts characters, not the value: "00001" has five and is true, "000001" has six and
  // is false although both read as 1. "true" is neither the exact word nor a number, so it is
  // false.
  struct Case {
    const char* text;
    bool value;
  } cases[] = {{"True", true}, {"TRUE", false}, {"true", false},   {"1", true},      {"0", false},
               {"-3", true},   {"00001", true}, {"000001", false}, {"False", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(IniBoolean(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace host
