// The main window: its size on a first start, and the window procedure's rules, driven through
// the headless window's event queue.

#include "runner/host/Window_Main.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runner/host/Error_Dialog.h"
#include "runner/host/Game_Header.h"
#include "runner/host/Host_State.h"
#include "runner/input/Input.h"
#include "runner/platform/Window_System.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace host {
namespace {

using platform::WindowEvent;
using platform::WindowEventKind;

TEST(WindowGeometry, FitsTheScreenKeepingTheAspectWhenAsked) {
  struct Row {
    const char* name;
    WindowGeometryInput input;
    int32_t width;
    int32_t height;
  };
  // Each input is width, height, flags, screen width and screen height. A window with a caption
  // may use 1049 of the 1080 lines, a borderless one all of them. Keeping the aspect scales by the
  // tighter side in whole numbers: 1920 * 1049 / 1080 = 1864, and for the tall window 800 * 1049 /
  // 1200 = 699. Without that flag each side is cut on its own.
  const Row rows[] = {
      {"fits", {1280, 720, 0, 1920, 1080}, 1280, 720},
      {"too big, keep aspect", {3840, 2160, kWindowKeepAspect, 1920, 1080}, 1920 * 1049 / 1080, 1049},
      {"too big, stretch", {3840, 2160, 0, 1920, 1080}, 1920, 1049},
      {"borderless has no caption",
       {3840, 2160, kWindowKeepAspect | kWindowBorderless, 1920, 1080},
       1920,
       1080},
      {"too tall only", {800, 1200, kWindowKeepAspect, 1920, 1080}, 800 * 1049 / 1200, 1049},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WindowGeometry geometry = ComputeWindowGeometry(row.input);
    EXPECT_EQ(geometry.width, row.width);
    EXPECT_EQ(geometry.height, row.height);
  }
  // The style flags are independent of each other: starting in full screen does not drop the
  // resizable or borderless setting.
  WindowGeometry styled = ComputeWindowGeometry(
      {640, 480, kWindowStartFullScreen | kWindowResizable | kWindowBorderless, 1920, 1080});
  EXPECT_TRUE(styled.fullscreen);
  EXPECT_TRUE(styled.resizable);
  EXPECT_TRUE(styled.borderless);
}

// Gives each test a new headless window and default global state. Events are queued with Post or
// PostAt and take effect in Pump, so a test can line up several before any is handled.
class WindowProcedureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script::SetMainThread();
    input::IOInit();
    GetHostState() = HostState{};
    // The run starts as running, so that a close shows as a change to false.
    GetHostState().running = true;
    ASSERT_TRUE(CreateMainWindow(platform::CreateNullWindow(), 640, 480));
    // The window state is reset after the window is made, so that nothing creation may have
    // recorded, such as a size, reaches the test.
    GetWindowState() = platform::WindowState{};
  }
  void TearDown() override {
    DestroyMainWindow();
    GetHostState() = HostState{};
  }

  static void Post(WindowEventKind p_kind, int32_t p_key = 0, bool p_right = false,
                   uint32_t p_modifiers = 0) {
    WindowEvent event;
    event.kind = p_kind;
    event.key = p_key;
    event.right_hand = p_right;
    event.modifiers = p_modifiers;
    MainWindow()->PostEvent(event);
  }
  static void PostAt(WindowEventKind p_kind, int32_t p_x, int32_t p_y, int64_t p_pointer = 0) {
    WindowEvent event;
    event.kind = p_kind;
    event.x = p_x;
    event.y = p_y;
    event.pointer = p_pointer;
    MainWindow()->PostEvent(event);
  }
  // The order matters: handling the queued events feeds the input module, and the update then
  // makes that input visible to the key, mouse and touch queries.
  static void Pump() {
    ProcessMessages();
    input::InputUpdate();
  }
};

TEST_F(WindowProcedureTest, CtrlAndAlt_ReportTheGenericKeyThenTheSidedOne) {
  Post(WindowEventKind::KeyDown, platform::kKeyControl, true);
  Post(WindowEventKind::KeyDown, platform::kKeyAlt, false);
  Pump();
  EXPECT_TRUE(input::KeyIsDown(17));
  EXPECT_TRUE(input::KeyIsDown(0xA3));
  EXPECT_TRUE(input::KeyIsDown(18));
  EXPECT_TRUE(input::KeyIsDown(0xA4));
  // The last key shows the order of the reports: had the generic code 18 come after the sided one,
  // it would stand here instead.
  EXPECT_EQ(input::GetKeyboardLastKey(), 0xA4);
  Post(WindowEventKind::KeyUp, platform::kKeyControl, true);
  Pump();
  EXPECT_FALSE(input::KeyIsDown(17));
  EXPECT_FALSE(input::KeyIsDown(0xA3));
}

TEST_F(WindowProcedureTest, ImeKeys_AreDroppedOnKeyDownButReportedOnKeyUp) {
  // The key down reaches the system key state but not the game's key state. The key up is passed
  // on as usual, yet causes no release because the game never saw the key held.
  Post(WindowEventKind::KeyDown, kKeyImeProcess);
  Pump();
  EXPECT_FALSE(input::KeyWasPressed(kKeyImeProcess));
  EXPECT_TRUE(input::SystemKeyDown(kKeyImeProcess)) << "the system still sees the key";
  Post(WindowEventKind::KeyUp, kKeyImeProcess);
  Pump();
  EXPECT_FALSE(input::SystemKeyDown(kKeyImeProcess));
  EXPECT_FALSE(input::KeyWasReleased(kKeyImeProcess)) << "a key never held is not released";
}

TEST_F(WindowProcedureTest, AltF4_ClosesAndTheQuitStopsThePump) {
  Post(WindowEventKind::KeyDown, platform::kKeyF4, false, platform::kModifierAlt);
  // This event is queued behind the close before anything is pumped, so it shows where the pump
  // stops. It stays in the queue and is handled by the second pump, although the run has ended by
  // then.
  Post(WindowEventKind::KeyDown, 'A');
  Pump();
  EXPECT_FALSE(GetHostState().running);
  EXPECT_TRUE(GetHostState().quit_received);
  EXPECT_FALSE(input::KeyIsDown(0x73)) << "Alt+F4 is a close, not a key";
  EXPECT_FALSE(input::KeyIsDown('A')) << "events after the quit wait for the next pump";
  Pump();
  EXPECT_TRUE(input::KeyIsDown('A'));
}

// The quit ends the run for the script runtime as well, whose collections then call no dispose
// method.
TEST_F(WindowProcedureTest, AQuitEndsTheRunForTheScriptRuntimeToo) {
  // Without a script system there would be no run state to compare, so the test stops here.
  ASSERT_TRUE(script::ScriptSystem::Exists());
  // Sets the flag on the script side too, so that the false after the quit is a real change and
  // not the starting value.
  SetGameRunning(true);
  EXPECT_TRUE(script::GetRunState().game_running);
  Post(WindowEventKind::KeyDown, platform::kKeyF4, false, platform::kModifierAlt);
  Pump();
  EXPECT_FALSE(GetHostState().running);
  EXPECT_FALSE(script::GetRunState().game_running);
}

TEST_F(WindowProcedureTest, Resize_StartsTheResetCountdownOnceAndIgnoresResizesWhileItRuns) {
  PostAt(WindowEventKind::Resized, 800, 600);
  Pump();
  // This is a reference to the global state, so the checks after later pumps see the new values.
  platform::WindowState& window = GetWindowState();
  EXPECT_TRUE(window.resize_pending);
  EXPECT_EQ(window.reset_countdown, platform::kDeviceResetFrames);
  EXPECT_EQ(window.new_width, 800);
  // While the countdown runs, a further resize updates the client size but not the size chosen for
  // the reset: client_width becomes 1024 and new_width stays 800.
  PostAt(WindowEventKind::Resized, 1024, 768);
  Pump();
  EXPECT_EQ(window.new_width, 800) << "a reset already counts down";
  EXPECT_EQ(window.client_width, 1024);

  // Ends the countdown by hand, so that the next resize is taken up again.
  window.reset_countdown = 0;
  // A width of 0 makes the whole size unusable: both new sides become -1, even though the height
  // of 768 is a valid one.
  PostAt(WindowEventKind::Resized, 0, 768);
  Pump();
  EXPECT_EQ(window.new_width, -1);
  EXPECT_EQ(window.new_height, -1);
}

TEST_F(WindowProcedureTest, TypedCharacters_BuildTheKeyboardStringAndBackspaceRemovesWholeCharacters) {
  // Types h, a character of two UTF-8 bytes, one of four bytes, and a backspace (8). The backspace
  // must take away all four bytes of the last character; removing one byte would leave a broken
  // sequence. It is still recorded as the last character, though it adds nothing to the string.
  for (uint32_t character : {uint32_t('h'), 0xE9u, 0x1F600u, 8u}) {
    WindowEvent event;
    event.kind = WindowEventKind::Char;
    event.character = character;
    MainWindow()->PostEvent(event);
  }
  Pump();
  EXPECT_EQ(input::GetKeyboardString(), "h\xC3\xA9");
  EXPECT_EQ(input::GetKeyboardLastChar(), 8u);
}

TEST_F(WindowProcedureTest, Touches_AreTrackedInTheTableAndTheFirstTenReachTheInputDevices) {
  // Eleven touches go down with ids 70 to 80 and y from 0 to 10, so each slot can be told by its
  // id and its height. Slots 0 to 9 also drive the input devices of the same number.
  for (int64_t pointer = 0; pointer < 11; ++pointer)
    PostAt(WindowEventKind::TouchDown, 5, int32_t(pointer), 70 + pointer);
  Pump();
  EXPECT_EQ(input::GetTouchSlot(10).pointer_id, 80) << "the eleventh touch is tracked";
  EXPECT_EQ(input::GetTouchSlot(10).state, input::kTouchPressed);
  EXPECT_TRUE(input::MouseButtonIsDown(1, 9));
  EXPECT_EQ(input::GetDeviceMouseRawY(9), 9);

  // Id 79 sits in slot 9 and id 70 in slot 0. The move therefore shows on device 9, while lifting
  // the other frees slot 0, marked by the id -1, and releases the button of device 0.
  PostAt(WindowEventKind::TouchMove, 40, 41, 79);
  PostAt(WindowEventKind::TouchUp, 6, 7, 70);
  Pump();
  EXPECT_EQ(input::GetTouchSlot(9).state, input::kTouchMoved);
  EXPECT_EQ(input::GetDeviceMouseRawX(9), 40);
  EXPECT_EQ(input::GetTouchSlot(0).pointer_id, -1);
  EXPECT_FALSE(input::MouseButtonIsDown(1, 0));

  // The snapshot is taken before the focus goes. It is a separate copy, so it still holds id 80
  // after the live table has been emptied.
  input::CopyTouchTableToSnapshot();
  Post(WindowEventKind::FocusLost);
  Pump();
  EXPECT_EQ(input::GetTouchSlot(10).pointer_id, -1) << "losing the focus lets every touch go";
  EXPECT_EQ(input::GetTouchSnapshot(10).pointer_id, 80);
  EXPECT_TRUE(GetWindowState().pause_event_requested);
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// What the scripted box was shown, and the buttons it presses in turn (none: no box).
struct ScriptedBox {
  // One entry is used up each time the box is shown, so a script needs as many entries as the
  // dialog will have showings. A number is the position of the button pressed.
  std::vector<std::optional<int32_t>> presses;
  std::vector<std::string> texts;
  std::vector<std::vector<std::string>> buttons;
};
// The box function is passed without any state of its own, so its script and its records live in
// this one static object. Each test assigns it anew before use.
ScriptedBox& Box() {
  static ScriptedBox box;
  return box;
}
std::optional<int32_t> PressScripted(std::string_view p_title, std::string_view p_text,
                                     std::span<const std::string_view> p_buttons) {
  EXPECT_EQ(p_title, "Code Error");
  // The arguments are views that need not outlive the call, so texts and button names are stored
  // as strings.
  Box().texts.emplace_back(p_text);
  Box().buttons.emplace_back(p_buttons.begin(), p_buttons.end());
  // The list must not be empty here, since front on an empty vector is undefined.
  const std::optional<int32_t> press = Box().presses.front();
  Box().presses.erase(Box().presses.begin());
  return press;
}

// Reuses the window fixture because Copy writes to the main window's clipboard.
class ErrorDialogTest : public WindowProcedureTest {};

// Copy and Clear keep the dialog open; Abort and Ignore close it; Ignore is offered only for an
// error that may be ignored; without a box a fatal error aborts and another is ignored.
TEST_F(ErrorDialogTest, CopyAndClearKeepTheDialogUntilAbortOrIgnore) {
  std::string text = "ERROR in action number 1";
  Box() = {{2, 3, 0}, {}, {}};  // Copy, Clear, Abort
  EXPECT_EQ(ShowErrorCodeDialog(text, true, PressScripted), kErrorDialogAbort);
  // One text is recorded per showing. Copy leaves the text alone, so the second showing repeats
  // it; Clear replaces it with a single space, which the third showing displays. The caller's
  // string is changed as well, while the clipboard keeps what was copied before.
  EXPECT_EQ(Box().texts,
            (std::vector<std::string>{"ERROR in action number 1", "ERROR in action number 1", " "}));
  EXPECT_EQ(Box().buttons[0], (std::vector<std::string>{"Abort", "Ignore", "Copy", "Clear"}));
  EXPECT_EQ(MainWindow()->ClipboardText(), "ERROR in action number 1");
  EXPECT_EQ(text, " ");

  const struct {
    bool show_ignore;
    std::optional<int32_t> press;
    int32_t answer;
  } cases[] = {{true, 1, kErrorDialogIgnore},
               {false, 0, kErrorDialogAbort},
               {false, std::nullopt, kErrorDialogAbort},
               {true, std::nullopt, kErrorDialogIgnore}};
  for (const auto& c : cases) {
    Box() = {{c.press}, {}, {}};
    EXPECT_EQ(ShowErrorCodeDialog(text, c.show_ignore, PressScripted), c.answer) << c.show_ignore;
  }
  Box() = {{1}, {}, {}};  // without Ignore, button 1 is Copy: the dialog stays, then no box
  Box().presses.push_back(std::nullopt);
  EXPECT_EQ(ShowErrorCodeDialog(text, false, PressScripted), kErrorDialogAbort);
  // The buttons close up when Ignore is missing, so a position has to be read against the list
  // that was offered: 1 is Ignore in the longer list and Copy in this one.
  EXPECT_EQ(Box().buttons[0], (std::vector<std::string>{"Abort", "Copy", "Clear"}));
}

}  // namespace
}  // namespace host
