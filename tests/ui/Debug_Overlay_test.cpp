// The debug overlay: its switches, the log text's cap, the command console, the timing spans and
// whole overlay frames drawn on llvmpipe.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runner/audio/Audio.h"
#include "runner/builtins/Builtins.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/script/Script_Exception.h"
#include "runner/sprite/Sprite.h"
#include "runner/ui/Overlay_Host.h"
#include "runner/ui/Overlay_Log.h"
#include "tests/sprite/Sprite_Draw_Fixture.h"
#include "tests/ui/Ui_Fixture.h"
#include "tests/world/World_Fixture.h"

namespace ui {
namespace {

using script::RValue;

// Quiet NaN marks an argument the caller left out. It compares unequal to everything, itself
// included, so code receiving it must test with isnan and never with ==.
constexpr float kNotGiven = std::numeric_limits<float>::quiet_NaN();
constexpr uint32_t kShownFps = kOverlayShown | kOverlayFpsWindow;
// Where the window tests put a window, in GUI units at half scale: under the menu bar.
constexpr float kWindowTop = 20.0f;
// At half scale the window covers 64 pixels across and 22 down. With its top at 20 / 2 = 10 it
// ends at row 32, the frame's bottom edge, so changing one of the three numbers moves the rows
// sampled below.
constexpr float kWindowWidth = 128.0f;
constexpr float kWindowHeight = 44.0f;

class OverlaySwitchesTest : public testing_support::UiTest {};

// The steps build on each other: each starts from the masks the one before it left, so they cannot
// be reordered or run alone.
TEST_F(OverlaySwitchesTest, ShowDebugOverlayAndShowDebugLogWriteBothMasks) {
  struct Step {
    const char* what;
    std::function<void()> call;
    uint32_t window;
    uint32_t collapsed;
  };
  // The collapsed mask has its own history. Step 1 collapses the frame-time window, step 2 takes
  // its bit out again while the window mask stays the same, and hiding with -1 leaves the
  // collapsed mask untouched.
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
    // Open follows the shown bit alone: after the hide step the frame-time and log bits are still
    // set, yet the overlay counts as closed.
    EXPECT_EQ(IsDebugOverlayOpen(), (step.window & kOverlayShown) != 0) << step.what;
  }
  // Out-of-range values are clamped rather than refused: 10 drops to the largest scale and -3
  // rises to alpha 0. In the second call 0.1 rises to the smallest scale, while 0.5 is in range
  // and kept as given.
  ShowDebugOverlay(true, -1, 10.0f, -3.0f);
  EXPECT_EQ(DebugOverlaySwitches().scale, kOverlayMaxScale);
  EXPECT_EQ(DebugOverlaySwitches().alpha, 0.0f);
  ShowDebugOverlay(true, -1, 0.1f, 0.5f);
  EXPECT_EQ(DebugOverlaySwitches().scale, kOverlayMinScale);
  EXPECT_EQ(DebugOverlaySwitches().alpha, 0.5f);
}

// audio_debug and texturegroup_set_mode stand beneath the UI and reach the masks through the
// slots their owners keep, as the start-up installs the UI's provider into them.
class LowerSwitchesTest : public testing_support::UiTestOn<world::testing_support::WorldTest> {
 protected:
  // Both slots receive the same overlay_masks object, so the two built-ins change one shared
  // window mask, the one the test reads back through DebugOverlaySwitches. The registrations let
  // CallWith find the built-ins by name.
  void SetUp() override {
    UiTestOn::SetUp();
    audio::RegisterSoundBuiltins();
    sprite::RegisterTextureGroupBuiltins();
    audio::OverlayMasksService().Install(UiSystem::State().overlay_masks);
    sprite::OverlayMasksService().Install(UiSystem::State().overlay_masks);
  }
};

TEST_F(LowerSwitchesTest, AudioDebugAndTheTextureGroupModeWriteTheWindowMask) {
  constexpr uint32_t kShownAudio = kOverlayShown | kOverlayAudioWindow;
  struct Step {
    const char* built_in;
    std::vector<RValue> arguments;
    uint32_t window;
  };
  // The order matters, as the mask carries over. texturegroup_set_mode changes its own bit beside
  // the audio bit, and a missing second argument leaves that bit alone. audio_debug replaces the
  // whole mask, so the last step loses the texture group bit that the step before it set.
  const std::vector<Step> steps = {
      {"audio_debug", {Num(1)}, kShownAudio},
      {"texturegroup_set_mode", {Num(0), Num(1)}, kShownAudio | kOverlayTextureGroupInfo},
      {"texturegroup_set_mode", {Num(0)}, kShownAudio | kOverlayTextureGroupInfo},  // no debug argument
      {"texturegroup_set_mode", {Num(0), Num(0)}, kShownAudio},
      {"audio_debug", {Num(0)}, 0},  // the whole overlay goes
      {"texturegroup_set_mode", {Num(0), Num(1)}, kOverlayShown | kOverlayTextureGroupInfo},
      {"audio_debug", {Num(1)}, kShownAudio},  // set, not ored: the display goes
  };
  // Puts the log's bit in the mask beforehand. The first expected value lacks it, which shows that
  // audio_debug(1) overwrites the mask instead of adding to it.
  ShowDebugLog(true);
  for (const Step& step : steps) {
    CallWith(nullptr, nullptr, step.built_in, step.arguments);
    EXPECT_EQ(DebugOverlaySwitches().window_mask, step.window) << step.built_in;
  }
  // The flag was set by the last texturegroup_set_mode call. The audio_debug after it removed the
  // display's bit from the mask but must not touch this flag.
  EXPECT_TRUE(sprite::GetTextureDebugSettings().group_debug) << "the load manager's flag as well";
}

// Lines of exactly 100 bytes make the trimming countable: 103 lines are 10,300 bytes, and dropping
// one leaves 10,200. The figures hold for a cap from 10,200 to 10,299, so a different kLogTextCap
// needs new counts here.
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
  // 98 letters and two line-end characters again make 100 bytes. A cut between "\r" and "\n" would
  // leave a text starting with "\n" and a size one over a multiple of 100, and both checks below
  // would notice.
  std::string crlf_line(98, 'b');
  crlf_line += "\r\n";
  for (int i = 0; i < 103; ++i) log.Append(crlf_line.c_str());
  text = log.Text();
  EXPECT_EQ(text.substr(0, 2), "bb");
  EXPECT_EQ(text.size() % 100, 0u);
  // One line without a line end is never cut.
  log.Clear();
  // With no line end there is no place to cut, so the text may exceed the cap by any amount, here
  // 500 bytes.
  log.Append(std::string(kLogTextCap + 500, 'c').c_str());
  EXPECT_EQ(log.Text().size(), kLogTextCap + 500);
}

// Text heard before Start is dropped, not held back: "early" is still missing after Start, when
// "late" arrives.
TEST_F(OverlaySwitchesTest, TheLogHearsNothingBeforeTheOverlayStarts) {
  OverlayLog log;
  log.Hear("early\n");
  EXPECT_EQ(log.Text(), "");
  log.Start();
  log.Hear("late\n");
  EXPECT_EQ(log.Text(), "late\n");
}

// --- Flex-panel tester -------------------------------------------------------------------------------

// The tester's text, as the user edits it: what it shows in place of "ok" for each kind of text,
// and a text whose values the flex panels refuse shows their error instead of raising it in the
// middle of the overlay's frame.
TEST_F(OverlaySwitchesTest, TheFlexPanelTesterShowsWhatIsWrongWithItsText) {
  script::ErrorState& errors = script::GetErrorState();
  const bool loaded = errors.game_code_loaded;
  // With this set, a refused value raises a C++ exception, so EXPECT_NO_THROW below really tests
  // that FlexPanelTesterParse catches it. The former value is put back at the end.
  errors.game_code_loaded = true;  // as in the game: an error is thrown, not shown
  struct Case {
    const char* source;
    const char* shown;  // "" for none
    size_t children;
  };
  // The last three texts are valid JSON with values the flex panels refuse. They still produce a
  // root, one without children, beside the error text.
  const Case cases[] = {
      {R"({"width": 20, "nodes": [{"height": 5}, {"flex": 1}]})", "", 2},
      {R"({"width": 20, "bogus": 1})", "unknown flexpanel style key bogus", 0},
      {R"({"nodes": 5})", "'nodes' property in flexpanel data must be an array", 0},
      {R"({"data": 3})", "flexpanel data must be a struct", 0},
  };
  // One pointer goes through every call, so each case also tests replacing what the previous one
  // left: the second case must show 0 children after the first showed 2.
  FlexNodeInfo* root = nullptr;
  for (const Case& c : cases) {
    std::string shown;
    EXPECT_NO_THROW(shown = FlexPanelTesterParse(c.source, &root)) << c.source;
    EXPECT_EQ(shown, c.shown) << c.source;
    // An ASSERT, because the next line dereferences root.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->node.ChildCount(), c.children) << c.source;
  }
  // Here the JSON itself is broken, unlike the refused values above, and the parse must leave the
  // caller's pointer as it was. A user halfway through typing thus keeps the last panel.
  FlexNodeInfo* const kept = root;
  EXPECT_FALSE(FlexPanelTesterParse("{\"width\": ", &root).empty()) << "the JSON error";
  EXPECT_EQ(root, kept) << "a text that does not parse leaves the root";
  errors.game_code_loaded = loaded;
  // The test owns the root left by the last successful parse and frees it with its tree.
  FlexNodeDestroy(root, true);
}

// --- Console ---------------------------------------------------------------------------------------

std::vector<std::string>& EchoedArguments() {
  // EchoBuiltin is a plain function pointer and can capture nothing, so it hands its record to the
  // tests through this static. The record outlives a test; one that checks for no call must clear
  // it first.
  static std::vector<std::string> arguments;
  return arguments;
}

// Records the kind of each argument, adding the text for strings and reals only, and returns the
// argument count. The console prints that count, so a test learns from Run's result how many
// tokens became arguments.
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

// Throws what a failing script would: a struct with a message and a stacktrace array of two texts,
// which the console must print in that order.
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
  // The exception is built while error still holds the struct. The local value is then freed
  // before the throw, since nothing after a throw runs.
  const script::VVTSLException thrown(error);
  script::RValueFree(&error);
  throw thrown;
}

class ConsoleTest : public testing_support::UiTest {
 protected:
  // console_echo is registered with -1 so that it takes differing argument counts. The draw-like
  // names share its function because the completion test needs their names alone and never calls
  // them.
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
    // SplitCommandLine takes a mutable char pointer, so the literal is copied, the + 1 bringing
    // its terminator along. The buffer lives until the command has run, which keeps tokens
    // pointing into it valid.
    std::vector<char> text(p_line, p_line + std::strlen(p_line) + 1);
    return RunConsoleCommand(SplitCommandLine(text.data()), true);
  }
};

TEST_F(ConsoleTest, TokensBecomeValuesByTheirForm) {
  // Five tokens follow the command, hence "5". Quotes give a string without them, true a bool, 2.5
  // a real, global a struct, and anything else a string as typed.
  EXPECT_EQ(Run("console_echo \"quoted\" true 2.5 global plain"), "5");
  const std::vector<std::string> expected = {"string:quoted", "bool", "number:2.50", "struct",
                                             "string:plain"};
  EXPECT_EQ(EchoedArguments(), expected);
  // No quoting: a quoted text with a space in it is two tokens.
  EXPECT_EQ(Run("console_echo \"two words\""), "2");
  // The space splits the text into "two and words" with one quote each. Stripping the first and
  // last characters of the first token removes its quote and the letter o, leaving tw.
  EXPECT_EQ(EchoedArguments()[0], "string:tw") << "the token's first and last characters go";
}

TEST_F(ConsoleTest, UnknownCommandsAndThrownErrorsPrintAnError) {
  // Clears what an earlier test may have left, so that the empty check below proves the unknown
  // command called nothing.
  EchoedArguments().clear();
  EXPECT_EQ(Run("no_such_thing 1"), "ERROR : unknown command \"no_such_thing\"");
  EXPECT_TRUE(EchoedArguments().empty());
  // The message comes first, then each stacktrace entry on a line of its own, the last one ended
  // too. The unknown-command text above has no line end.
  EXPECT_EQ(Run("console_throw"), "ERROR : it broke\ninner (line 3)\nouter (line 9)\n");
  EXPECT_EQ(Run("   "), "") << "no token runs nothing";
}

TEST_F(ConsoleTest, CompletionPutsNamesStartingWithTheWordFirstAndShorterFirst) {
  // The game data's strings join the names: one-word texts only, and a name already listed once.
  const char* const strings[] = {"dragon", "draw", "dra wn", "dra\nft", "@dram", "hydra_key", "drab"};
  script::SetStringConstants(strings);
  const std::vector<const char*> names = BuildCompletionList("dra");
  // Emptied straight away, so that these strings do not turn up in later completions.
  script::SetStringConstants({});
  // Keeps just this test's names, in the list's own order, because other built-ins may match "dra"
  // too. The filter also knows the three unwanted texts, so one that slipped in would show up in
  // ours, as would a second "draw".
  std::vector<std::string> ours;
  for (const char* name : names)
    for (const char* mine : {"draw", "dradle", "draw_rectangle", "undraw", "dragon", "drab", "hydra_key",
                             "dra wn", "dra\nft", "@dram"})
      if (std::strcmp(name, mine) == 0) ours.push_back(name);
  // Names starting with "dra" come first, by length: 4, 4, 6, 6 and 14 characters, equal lengths
  // in alphabetical order. Names merely containing it follow by the same rule: undraw with 6,
  // hydra_key with 9.
  const std::vector<std::string> expected = {"drab",           "draw",   "dradle",   "dragon",
                                             "draw_rectangle", "undraw", "hydra_key"};
  EXPECT_EQ(ours, expected);
}

TEST_F(ConsoleTest, TabRebuildsOnlyWhenTheWordsLengthChanged) {
  ConsoleInput input;
  std::snprintf(input.line, sizeof input.line, "dr");
  input.UpdateCompletion(2);
  ASSERT_TRUE(input.popup_open);
  EXPECT_EQ(input.selected, 0);
  const size_t first = input.completions.size();
  // Emptying the list by hand makes a rebuild visible: if the next call with the same length
  // rebuilt it, names would be back.
  input.completions.clear();
  input.UpdateCompletion(2);
  EXPECT_TRUE(input.completions.empty()) << "same length: not rebuilt";
  std::snprintf(input.line, sizeof input.line, "dra");
  input.UpdateCompletion(3);
  EXPECT_GT(input.completions.size(), 0u);
  // Every name containing "dra" also contains "dr", so the longer word cannot match more names.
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
    // Submit runs the line, adds it to the history and empties the input.
    input.Submit();
  }
  EXPECT_STREQ(input.line, "") << "the line empties after Enter";
  std::vector<std::string> recalled;
  // Three steps over two entries: the third wraps round to the newest. Both entries exist by now,
  // so no step returns the null of an empty history, from which a std::string must not be built.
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
  // Takes down in the reverse of the order of creation: the UI, then the drawing fixture, then the
  // base's world.
  void TearDown() override {
    m_ui.reset();  // the overlay's font texture goes while the renderer is there
    m_draw.reset();
    UiTestOn::TearDown();
  }
  void OverlayFrame() {
    DebugOverlayBeginFrame();
    DebugOverlayEndFrame();
  }
  // Optional, so that it can be made after the base's SetUp and destroyed before its TearDown,
  // which a plain member could not do.
  std::optional<sprite_test::DrawFixture> m_draw;
};

TEST_F(OverlayFrameTest, TheFirstFrameMakesTheWindowsAndHiddenOverlaysCaptureNothing) {
  ASSERT_TRUE(m_draw->r.Ready());
  // The windows are made by the first frame, so looking one up before it gives null.
  EXPECT_EQ(OverlayWindow(kOverlayFpsWindow), nullptr);
  OverlayFrame();
  std::vector<std::string> names;
  for (const auto& window : Overlay().windows) names.push_back(window->name);
  // These are the overlay's own names in creation order. The GUI's window names differ: the log's
  // window is "console" there and the texture window "Textures".
  const std::vector<std::string> expected = {"FPS",     "Log",       "Audio",    "Memory",
                                             "Texture", "FlexPanel", "DebugView"};
  EXPECT_EQ(names, expected);
  EXPECT_FALSE(DebugOverlayUsesKeyboard());
  EXPECT_FALSE(DebugOverlayIsMouseOver());
  // Timing spans are recorded although the overlay was never shown.
  EXPECT_GT(host::DebugTimingSpans().size(), 0u);
  EXPECT_STREQ(host::DebugTimingSpans()[0].name, "Total");
}

TEST_F(OverlayFrameTest, AShownOverlayDrawsItsMenuBarOverTheFrame) {
  ASSERT_TRUE(m_draw->r.Ready());
  const uint32_t before = m_draw->Pixel(20, 4);
  ShowDebugOverlay(true, -1, kNotGiven, kNotGiven);
  OverlayFrame();
  // Drawing is batched; without the flush the pixels read back could lack the menu bar.
  m_draw->r.graphics->FlushBatch();
  EXPECT_NE(m_draw->Pixel(20, 4), before) << "the menu bar covers the top rows";
  // Compares row 30 with the colour taken from row 4, which works because the untouched frame has
  // one colour throughout.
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
  // The debug view's bit is masked out on both sides, so this check says nothing about it.
  EXPECT_EQ(DebugOverlaySwitches().collapsed_mask & kAllWindows & ~kOverlayDebugViewWindow,
            kAllWindows & ~kOverlayDebugViewWindow)
      << "collapsed windows keep their bits";
}

// Each window alone at half scale, moved under the menu bar and sized to the rest of the 64 x 32
// frame: its title bar in the focused title's blue, its text, and colours of its own.
TEST_F(OverlayFrameTest, EachWindowDrawsItsTitleBarAndContentOnTheFrame) {
  ASSERT_TRUE(m_draw->r.Ready());
  struct Case {
    uint32_t bit;
    const char* window;  // the GUI window's name
    size_t least_colours;
  };
  // These names must match the GUI's, as the position, size and focus calls below find windows by
  // them. In Dear ImGui the part from ### on alone makes the window's identity, so "###FPS" finds
  // the window whatever title is shown before it.
  const Case cases[] = {
      {kOverlayFpsWindow, "###FPS", 4},       {kOverlayLogWindow, "console", 4},
      {kOverlayAudioWindow, "Audio", 4},      {kOverlayMemoryWindow, "Memory", 4},
      {kOverlayTextureWindow, "Textures", 4}, {kOverlayFlexPanelWindow, "FlexPanel", 4},
      {kOverlayDebugViewWindow, "tuning", 4},
  };
  RegisterDebugViewBuiltins();
  // dbg_view takes its place and size as arguments, which is why the loop below does not move this
  // window.
  Call("dbg_view", {Str("tuning"), Num(1), Num(0), Num(kWindowTop), Num(kWindowWidth), Num(kWindowHeight)});
  Call("dbg_section", {Str("values")});
  const char* const shots = std::getenv("RUNNER_OVERLAY_SHOTS");  // a folder: each frame as PNG
  for (const Case& c : cases) {
    DebugOverlaySetMasks(kOverlayShown | c.bit, 0);
    DebugOverlaySwitches().scale = 0.5f;
    // Wipes the previous case's window, so that the colours counted below belong to this one. The
    // menu bar check also relies on this known background.
    m_draw->r.graphics->targets.Clear(sprite_test::kClear, 1.0f, 0, graphics::kClearColour);
    for (int frame = 0; frame < 8; ++frame) {  // the frame-time window skips its first five
      DebugOverlayBeginFrame();
      // Dear ImGui ignores these calls for a name it does not know, and a window shown for the
      // first time exists only once frame 0 has run.
      if (c.bit != kOverlayDebugViewWindow && frame > 0) {
        ImGui::SetWindowPos(c.window, ImVec2(0, kWindowTop));
        ImGui::SetWindowSize(c.window, ImVec2(kWindowWidth, kWindowHeight));
        // The focused window gets the blue title colour that the test counts.
        ImGui::SetWindowFocus(c.window);
      }
      DebugOverlayEndFrame();
    }
    const std::vector<uint32_t> frame = m_draw->r.Frame();
    ASSERT_EQ(frame.size(), size_t(gal_test::kWidth) * gal_test::kHeight);
    if (shots != nullptr) {
      std::string error;
      EXPECT_TRUE(graphics::WritePngFile((std::string(shots) + "/" + c.window + ".png").c_str(), frame.data(),
                                         gal_test::kWidth, gal_test::kHeight, &error))
          << error;
    }
    // The title bar's row, from the left edge to the right: the focused title's blue.
    int32_t blue = 0;
    // The window's top is at pixel row 20 / 2 = 10, and three rows further down, row 13, lies
    // inside the title bar.
    const int32_t title_row = int32_t(kWindowTop / 2 + 3);
    // Twelve pixels are skipped at each end to keep clear of the title bar's buttons, leaving 40
    // columns, x from 12 to 51.
    for (int32_t x = 12; x < gal_test::kWidth - 12; ++x) {
      const uint32_t pixel = frame[size_t(title_row) * gal_test::kWidth + size_t(x)];
      // Red is the lowest byte and blue the third. A pixel counts as blue when blue exceeds red by
      // more than 40.
      const int r = pixel & 0xFF, b = (pixel >> 16) & 0xFF;
      blue += b > r + 40;
    }
    // More than 20 of the 40 pixels must be blue; the rest may be title text.
    EXPECT_GT(blue, (gal_test::kWidth - 24) / 2) << c.window << ": the title bar";
    // The window's content below its title bar: its own colours and its text.
    std::set<uint32_t> colours;
    int32_t light = 0;
    for (int32_t y = title_row + 6; y < gal_test::kHeight; ++y) {
      for (int32_t x = 0; x < gal_test::kWidth; ++x) {
        const uint32_t pixel = frame[size_t(y) * gal_test::kWidth + size_t(x)];
        colours.insert(pixel & 0xFFFFFF);
        // Counts pixels whose three channels sum to more than 330, an average above 110 each. The
        // comparison binds last, so its result adds 0 or 1.
        light += (pixel & 0xFF) + ((pixel >> 8) & 0xFF) + ((pixel >> 16) & 0xFF) > 3 * 110;
      }
    }
    EXPECT_GE(colours.size(), c.least_colours) << c.window;
    EXPECT_GT(light, 0) << c.window << ": text or a lit widget";
    // The menu bar still above it.
    EXPECT_NE(frame[2 * gal_test::kWidth + 40], sprite_test::kClear) << c.window;
  }
}

// A click on the log window's close box, through the runner's own mouse state at half scale.
TEST_F(OverlayFrameTest, AClickOnACloseBoxClearsItsBitAtTheFrameEnd) {
  ASSERT_TRUE(m_draw->r.Ready());
  ShowDebugOverlay(true, 0, kNotGiven, kNotGiven);
  ShowDebugLog(true);
  DebugOverlaySwitches().scale = 0.5f;
  // The first frame makes the GUI context and the windows; the style and font size read below need
  // that context.
  OverlayFrame();
  // The close box sits at the right end of the title bar, one font size wide, inside the padding.
  const ImGuiStyle& style = ImGui::GetStyle();
  const float box = ImGui::GetFontSize();
  const float gui_x = kWindowWidth - style.FramePadding.x - box / 2;
  const float gui_y = kWindowTop + style.FramePadding.y + box / 2;
  // Turns GUI units into the frame's pixels. With a padding of 4 by 3 and a font size of 13, say,
  // the box's centre is at (117.5, 29.5), and the pointer goes to (58, 14).
  const int32_t x = int32_t(gui_x * 0.5f), y = int32_t(gui_y * 0.5f);
  // The message must come before InputUpdate, and that before the overlay's frame, for the frame
  // to see it. The window is placed again each time so that it stays under the computed point.
  auto frame = [&](const std::function<void()>& p_input) {
    p_input();
    input::InputUpdate();
    DebugOverlayBeginFrame();
    ImGui::SetWindowPos("console", ImVec2(0, kWindowTop));
    ImGui::SetWindowSize("console", ImVec2(kWindowWidth, kWindowHeight));
    DebugOverlayEndFrame();
  };
  // Puts the window in place before the pointer arrives, as hovering is judged against a window
  // already laid out.
  frame([] {});
  frame([&] { input::MouseMoveMessage(x, y); });
  EXPECT_TRUE(DebugOverlayIsMouseOver()) << "the pointer is over the log window";
  EXPECT_EQ(DebugOverlaySwitches().window_mask & kOverlayLogWindow, kOverlayLogWindow);
  frame([&] { input::MouseButtonDownMessage(1, x, y); });
  EXPECT_EQ(DebugOverlaySwitches().window_mask & kOverlayLogWindow, kOverlayLogWindow)
      << "open until released";
  // The click completes on release, and by the end of this same frame the bit is gone.
  frame([&] { input::MouseButtonUpMessage(1, x, y); });
  EXPECT_EQ(DebugOverlaySwitches().window_mask, kShownFps) << "the log's bit goes, the shown bit stays";
  EXPECT_FALSE(OverlayWindow(kOverlayLogWindow)->open) << "the Debug menu's item reads it cleared";
  // Moves the pointer off the close box, so that later input does not start from there.
  input::MouseMoveMessage(0, gal_test::kHeight - 1);
  input::InputUpdate();
}

TEST_F(OverlayFrameTest, SpansPastTheFramesTableAreDropped) {
  DebugOverlayBeginFrame();
  // "Total" is already open, so the last of these begins finds the table full and must be dropped
  // without writing past it.
  for (int32_t i = 0; i < host::kMaxTimingSpans; ++i) host::DebugTimingBegin(0xFF00FF00, "inner");
  EXPECT_EQ(int32_t(host::DebugTimingSpans().size()), host::kMaxTimingSpans) << "\"Total\" and 1,023 more";
  // With the extra end below there is one end for each begin, "Total" included. The depth must
  // arrive at 0 and not go below it, and the frame's own end must then cope with no open span.
  for (int32_t i = 0; i < host::kMaxTimingSpans; ++i) host::DebugTimingEnd();
  host::DebugTimingEnd();  // none open: nothing
  EXPECT_EQ(host::DebugTimingOpenDepth(), 0);
  DebugOverlayEndFrame();
}

TEST_F(OverlayFrameTest, AnEndWithoutABeginBeginsTheFrameItself) {
  DebugOverlayEndFrame();
  EXPECT_NE(Overlay().context, nullptr);
  // The single span must also be closed, its end not before its start. The ASSERT guards the
  // indexing.
  ASSERT_EQ(host::DebugTimingSpans().size(), 1u);
  EXPECT_GE(host::DebugTimingSpans()[0].end_us, host::DebugTimingSpans()[0].start_us);
}

}  // namespace
}  // namespace ui
