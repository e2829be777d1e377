// The debug overlay: its switches, the log text's cap, the command console, the timing spans and
// whole overlay frames drawn on llvmpipe.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "runner/builtins/Builtins.h"
#include "runner/host/Host.h"
#include "runner/ui/Overlay_Host.h"
#include "runner/ui/Overlay_Log.h"
#include "tests/sprite/Sprite_Draw_Fixture.h"
#include "tests/ui/Ui_Fixture.h"
#include "tests/world/World_Fixture.h"

namespace ui {
namespace {

using script::RValue;

constexpr float kNotGiven = std::numeric_limits<float>::quiet_NaN();
constexpr uint32_t kShownFps = kOverlayShown | kOverlayFpsWindow;

class OverlaySwitchesTest : public testing_support::UiTest {};

TEST_F(OverlaySwitchesTest, ShowDebugOverlayAndShowDebugLogWriteBothMasks) {
  struct Step {
    const char* what;
    std::function<void()> call;
    uint32_t window;
    uint32_t collapsed;
  };
  const std::vector<Step> steps = {
      {"show: the frame-time window, collapsed", [] { ShowDebugOverlay(true, -1, kNotGiven, kNotGiven); },
       kShownFps, kShownFps},
      {"show, not minimised: expanded", [] { ShowDebugOverlay(true, 0, kNotGiven, kNotGiven); }, kShownFps,
       kOverlayShown},
      {"the log joins", [] { ShowDebugLog(true); }, kShownFps | kOverlayLogWindow, kOverlayShown},
      {"hide: bit 30 only", [] { ShowDebugOverlay(false, -1, kNotGiven, kNotGiven); },
       kOverlayFpsWindow | kOverlayLogWindow, kOverlayShown},
      {"hiding the log hides the overlay", [] { ShowDebugLog(false); }, kOverlayFpsWindow, kOverlayShown},
      {"minimised true", [] { ShowDebugOverlay(true, 1, kNotGiven, kNotGiven); }, kShownFps, kShownFps},
  };
  for (const Step& step : steps) {
    step.call();
    EXPECT_EQ(DebugOverlaySwitches().window_mask, step.window) << step.what;
    EXPECT_EQ(DebugOverlaySwitches().collapsed_mask, step.collapsed) << step.what;
    EXPECT_EQ(IsDebugOverlayOpen(), (step.window & kOverlayShown) != 0) << step.what;
  }
  ShowDebugOverlay(true, -1, 10.0f, -3.0f);
  EXPECT_EQ(DebugOverlaySwitches().scale, kOverlayMaxScale);
  EXPECT_EQ(DebugOverlaySwitches().alpha, 0.0f);
  ShowDebugOverlay(true, -1, 0.1f, 0.5f);
  EXPECT_EQ(DebugOverlaySwitches().scale, kOverlayMinScale);
  EXPECT_EQ(DebugOverlaySwitches().alpha, 0.5f);
}

TEST_F(OverlaySwitchesTest, TheLogKeepsTheNewestWholeLinesUnderItsCap) {
  OverlayLog log;
  log.Start();
  const std::string line(99, 'a');
  for (int i = 0; i < 103; ++i) log.Append((line + "\n").c_str());  // 10,300 bytes
  std::string text = log.Text();
  EXPECT_LE(text.size(), kLogTextCap);
  EXPECT_EQ(text.size() % 100, 0u) << "only whole lines go";
  EXPECT_EQ(text.size(), 10200u) << "just enough lines go";
  // "\r\n" is one line end: no line is cut between its two characters.
  log.Clear();
  for (int i = 0; i < 103; ++i) log.Append((std::string(98, 'b') + "\r\n").c_str());
  text = log.Text();
  EXPECT_EQ(text.substr(0, 2), "bb");
  EXPECT_EQ(text.size() % 100, 0u);
  // One line without a line end is never cut.
  log.Clear();
  log.Append(std::string(kLogTextCap + 500, 'c').c_str());
  EXPECT_EQ(log.Text().size(), kLogTextCap + 500);
}

TEST_F(OverlaySwitchesTest, TheLogHearsNothingBeforeTheOverlayStarts) {
  OverlayLog log;
  log.Hear("early\n");
  EXPECT_EQ(log.Text(), "");
  log.Start();
  log.Hear("late\n");
  EXPECT_EQ(log.Text(), "late\n");
}

// --- Console ---------------------------------------------------------------------------------------

std::vector<std::string>& EchoedArguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

void EchoBuiltin(RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int p_argc, RValue* p_args) {
  EchoedArguments().clear();
  for (int i = 0; i < p_argc; ++i) {
    std::string text = script::KindName(p_args[i]);
    if (script::IsKind(p_args[i], script::ValueKind::String) ||
        script::IsKind(p_args[i], script::ValueKind::Real))
      text += std::string(":") + script::ArgumentToString(p_args, i);
    EchoedArguments().push_back(text);
  }
  script::RValueSetReal(&r_result, p_argc);
}

void ThrowBuiltin(RValue&, script::VVObjectBase*, script::VVObjectBase*, int, RValue*) {
  RValue error;
  script::CreateStructValue(&error);
  error.pObj->SetMemberString("message", "it broke");
  RValue stack;
  script::RValueInitNewArray(&stack, 2);
  script::RValueSetStringCopy(&stack.pArray->m_elements[0], "inner (line 3)");
  script::RValueSetStringCopy(&stack.pArray->m_elements[1], "outer (line 9)");
  error.pObj->SetMemberRValue("stacktrace", &stack);
  script::RValueFree(&stack);
  const script::VVTSLException thrown(error);
  script::RValueFree(&error);
  throw thrown;
}

class ConsoleTest : public testing_support::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    builtins::RegisterScriptBuiltins();
    script::RegisterBuiltinFunction("console_echo", EchoBuiltin, -1);
    script::RegisterBuiltinFunction("console_throw", ThrowBuiltin, 0);
    script::RegisterBuiltinFunction("draw_rectangle", EchoBuiltin, -1);
    script::RegisterBuiltinFunction("dradle", EchoBuiltin, -1);
    script::RegisterBuiltinFunction("draw", EchoBuiltin, -1);
    script::RegisterBuiltinFunction("undraw", EchoBuiltin, -1);
  }
  std::string Run(const char* p_line) {
    std::vector<char> text(p_line, p_line + std::strlen(p_line) + 1);
    return RunConsoleCommand(SplitCommandLine(text.data()), true);
  }
};

TEST_F(ConsoleTest, TokensBecomeValuesByTheirForm) {
  EXPECT_EQ(Run("console_echo \"quoted\" true 2.5 global plain"), "5");
  const std::vector<std::string> expected = {"string:quoted", "bool", "number:2.50", "struct",
                                             "string:plain"};
  EXPECT_EQ(EchoedArguments(), expected);
  // No quoting: a quoted text with a space in it is two tokens.
  EXPECT_EQ(Run("console_echo \"two words\""), "2");
  EXPECT_EQ(EchoedArguments()[0], "string:tw") << "the token's first and last characters go";
}

TEST_F(ConsoleTest, UnknownCommandsAndThrownErrorsPrintAnError) {
  EchoedArguments().clear();
  EXPECT_EQ(Run("no_such_thing 1"), "ERROR : unknown command \"no_such_thing\"");
  EXPECT_TRUE(EchoedArguments().empty());
  EXPECT_EQ(Run("console_throw"), "ERROR : it broke\ninner (line 3)\nouter (line 9)\n");
  EXPECT_EQ(Run("   "), "") << "no token runs nothing";
}

TEST_F(ConsoleTest, CompletionPutsNamesStartingWithTheWordFirstAndShorterFirst) {
  const std::vector<const char*> names = BuildCompletionList("dra");
  std::vector<std::string> ours;
  for (const char* name : names)
    for (const char* mine : {"draw", "dradle", "draw_rectangle", "undraw"})
      if (std::strcmp(name, mine) == 0) ours.push_back(name);
  const std::vector<std::string> expected = {"draw", "dradle", "draw_rectangle", "undraw"};
  EXPECT_EQ(ours, expected);
}

TEST_F(ConsoleTest, TabRebuildsOnlyWhenTheWordsLengthChanged) {
  ConsoleInput input;
  std::snprintf(input.line, sizeof input.line, "dr");
  input.UpdateCompletion(2);
  ASSERT_TRUE(input.popup_open);
  EXPECT_EQ(input.selected, 0);
  const size_t first = input.completions.size();
  input.completions.clear();
  input.UpdateCompletion(2);
  EXPECT_TRUE(input.completions.empty()) << "same length: not rebuilt";
  std::snprintf(input.line, sizeof input.line, "dra");
  input.UpdateCompletion(3);
  EXPECT_GT(input.completions.size(), 0u);
  EXPECT_LE(input.completions.size(), first);
  input.Escape();
  EXPECT_FALSE(input.popup_open);
  EXPECT_STREQ(input.line, "");
}

TEST_F(ConsoleTest, HistoryRecallsNewestFirstAndWraps) {
  ConsoleInput input;
  EXPECT_EQ(input.HistoryStep(true), nullptr) << "an empty history recalls nothing";
  for (const char* line : {"console_echo 1", "console_echo 2"}) {
    std::snprintf(input.line, sizeof input.line, "%s", line);
    input.Submit();
  }
  EXPECT_STREQ(input.line, "") << "the line empties after Enter";
  std::vector<std::string> recalled;
  for (int i = 0; i < 3; ++i) recalled.push_back(input.HistoryStep(true));
  const std::vector<std::string> expected = {"console_echo 2", "console_echo 1", "console_echo 2"};
  EXPECT_EQ(recalled, expected);
  std::snprintf(input.line, sizeof input.line, "   ");
  input.Submit();
  EXPECT_EQ(input.history.size(), 2u) << "a line without a token joins no history";
}

// --- Frames ----------------------------------------------------------------------------------------

class OverlayFrameTest : public testing_support::UiTestOn<world::testing_support::WorldTest> {
 protected:
  void SetUp() override {
    UiTestOn::SetUp();
    m_draw.emplace();
  }
  void TearDown() override {
    m_ui.reset();  // the overlay's font texture goes while the renderer is there
    m_draw.reset();
    UiTestOn::TearDown();
  }
  void OverlayFrame() {
    DebugOverlayBeginFrame();
    DebugOverlayEndFrame();
  }
  std::optional<sprite_test::DrawFixture> m_draw;
};

TEST_F(OverlayFrameTest, TheFirstFrameMakesTheWindowsAndHiddenOverlaysCaptureNothing) {
  ASSERT_TRUE(m_draw->r.Ready());
  EXPECT_EQ(OverlayWindow(kOverlayFpsWindow), nullptr);
  OverlayFrame();
  std::vector<std::string> names;
  for (const auto& window : Overlay().windows) names.push_back(window->name);
  const std::vector<std::string> expected = {"FPS",     "Log",       "Audio",    "Memory",
                                             "Texture", "FlexPanel", "DebugView"};
  EXPECT_EQ(names, expected);
  EXPECT_FALSE(DebugOverlayUsesKeyboard());
  EXPECT_FALSE(DebugOverlayIsMouseOver());
  EXPECT_GT(host::DebugTimingSpans().size(), 0u);
  EXPECT_STREQ(host::DebugTimingSpans()[0].name, "Total");
}

TEST_F(OverlayFrameTest, AShownOverlayDrawsItsMenuBarOverTheFrame) {
  ASSERT_TRUE(m_draw->r.Ready());
  const uint32_t before = m_draw->Pixel(20, 4);
  ShowDebugOverlay(true, -1, kNotGiven, kNotGiven);
  OverlayFrame();
  m_draw->r.graphics->FlushBatch();
  EXPECT_NE(m_draw->Pixel(20, 4), before) << "the menu bar covers the top rows";
  EXPECT_EQ(m_draw->Pixel(20, 30), before) << "below it the frame is as it was";
}

TEST_F(OverlayFrameTest, EveryToolWindowDrawsOpenAndCollapsed) {
  ASSERT_TRUE(m_draw->r.Ready());
  constexpr uint32_t kAllWindows = kOverlayFpsWindow | kOverlayLogWindow | kOverlayAudioWindow |
                                   kOverlayMemoryWindow | kOverlayTextureWindow | kOverlayFlexPanelWindow |
                                   kOverlayDebugViewWindow;
  DebugOverlaySetMasks(kOverlayShown | kAllWindows, 0);
  for (int frame = 0; frame < 8; ++frame) OverlayFrame();  // the frame-time window skips its first five
  EXPECT_EQ(DebugOverlaySwitches().window_mask, kOverlayShown | kAllWindows) << "each stays open";
  EXPECT_EQ(DebugOverlaySwitches().collapsed_mask, 0u);
  DebugOverlaySetMasks(kOverlayShown | kAllWindows, kAllWindows);
  OverlayFrame();
  OverlayFrame();
  EXPECT_EQ(DebugOverlaySwitches().collapsed_mask & kAllWindows & ~kOverlayDebugViewWindow,
            kAllWindows & ~kOverlayDebugViewWindow)
      << "collapsed windows keep their bits";
}

TEST_F(OverlayFrameTest, AClosedWindowClearsItsBitAtTheFrameEnd) {
  ASSERT_TRUE(m_draw->r.Ready());
  ShowDebugOverlay(true, 0, kNotGiven, kNotGiven);
  ShowDebugLog(true);
  OverlayFrame();
  OverlayWindow(kOverlayLogWindow)->open = false;  // as its close box or the Debug menu does
  OverlayWindow(kOverlayLogWindow)->WriteOpenToMask();
  EXPECT_EQ(DebugOverlaySwitches().window_mask, kShownFps) << "the shown bit stays";
}

TEST_F(OverlayFrameTest, SpansPastTheFramesTableAreDropped) {
  DebugOverlayBeginFrame();
  for (int32_t i = 0; i < host::kMaxTimingSpans; ++i) host::DebugTimingBegin(0xFF00FF00, "inner");
  EXPECT_EQ(int32_t(host::DebugTimingSpans().size()), host::kMaxTimingSpans) << "\"Total\" and 1,023 more";
  for (int32_t i = 0; i < host::kMaxTimingSpans; ++i) host::DebugTimingEnd();
  host::DebugTimingEnd();  // none open: nothing
  EXPECT_EQ(host::DebugTimingOpenDepth(), 0);
  DebugOverlayEndFrame();
}

TEST_F(OverlayFrameTest, AnEndWithoutABeginBeginsTheFrameItself) {
  DebugOverlayEndFrame();
  EXPECT_NE(Overlay().context, nullptr);
  ASSERT_EQ(host::DebugTimingSpans().size(), 1u);
  EXPECT_GE(host::DebugTimingSpans()[0].end_us, host::DebugTimingSpans()[0].start_us);
}

}  // namespace
}  // namespace ui
