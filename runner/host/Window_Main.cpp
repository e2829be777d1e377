/*
 * Creates the main window, sized to fit the display, and turns its queued events into input
 * messages, changes to the window record and the end of the run. ProcessMessages polls on the main
 * thread and passes each event to HandleWindowEvent, which hands it to the helper for its kind or
 * straight to the input module. The window is held in the host state, and MainWindow lends out a
 * plain pointer to it. CreateMainWindow must have succeeded before mouse, focus or size events are
 * handled, because those go through GetWindowState, which asserts that a window exists.
 */
#include "runner/host/Window_Main.h"

#include <algorithm>

#include "runner/host/Game_Header.h"
#include "runner/host/Game_Options.h"
#include "runner/host/Host_Parts.h"
#include "runner/host/Host_Services.h"
#include "runner/host/Host_State.h"
#include "runner/host/Platform_Builtins.h"
#include "runner/host/Quit_Signals.h"
#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace host {

namespace {

using platform::WindowEvent;
using platform::WindowEventKind;

using detail::MainWindowState;

MainWindowState& HostWindow() {
  return HostSystem::State().window;
}

// --- Keys --------------------------------------------------------------------------------------------

void PostKeyDown(int32_t p_key, bool p_repeat, uint32_t p_modifiers) {
  input::KeyDownMessage(p_key, p_modifiers, p_repeat);
}
void PostKeyUp(int32_t p_key, uint32_t p_modifiers) {
  input::KeyUpMessage(p_key, p_modifiers);
}

// The system's own key state beside the messages: the generic code and, for Shift, Ctrl and
// Alt, the left or right one.
void SystemKeys(const WindowEvent& p_event, bool p_down) {
  input::SystemKeyChange(p_event.key, p_down);
  int32_t sided = 0;
  if (p_event.key == platform::kKeyShift)
    sided = p_event.right_hand ? input::kKeyRightShift : input::kKeyLeftShift;
  if (p_event.key == platform::kKeyControl)
    sided = p_event.right_hand ? platform::kKeyRightControl : platform::kKeyLeftControl;
  if (p_event.key == platform::kKeyAlt)
    sided = p_event.right_hand ? platform::kKeyRightAlt : platform::kKeyLeftAlt;
  // Zero means the key has no left and right form, so only the generic code changes.
  if (sided) input::SystemKeyChange(sided, p_down);
}

// Ctrl and Alt report the generic key first, then the left or right one.
int32_t SidedKey(const WindowEvent& p_event) {
  if (p_event.key == platform::kKeyControl)
    return p_event.right_hand ? platform::kKeyRightControl : platform::kKeyLeftControl;
  if (p_event.key == platform::kKeyAlt)
    return p_event.right_hand ? platform::kKeyRightAlt : platform::kKeyLeftAlt;
  // Zero tells KeyDown and KeyUp to post no second message. Shift ends here too: its sides go to
  // the system key state in SystemKeys, not out as messages.
  return 0;
}

void CloseRequested() {
  platform::ReleaseConsole().Output("###game_end###254\n");
  PostQuit();
}

void KeyDown(const WindowEvent& p_event) {
  // Comes before the early returns below, so the system key state also follows the keys that post
  // no message.
  SystemKeys(p_event, true);
  const bool alt = (p_event.modifiers & platform::kModifierAlt) != 0;
  // Alt+F4 takes the platform's default path: the window is asked to close.
  if (alt && p_event.key == platform::kKeyF4) {
    CloseRequested();
    return;
  }
  if (p_event.key == kKeyImeProcess || p_event.key == kKeyOemCopy) return;
  PostKeyDown(p_event.key, p_event.repeat, p_event.modifiers);
  if (int32_t sided = SidedKey(p_event)) PostKeyDown(sided, p_event.repeat, p_event.modifiers);
  constexpr int32_t kKeyReturn = 13;
  // Repeats are left out, or holding Alt+Enter would switch back and forth. The Enter press has
  // already been posted by now, so the input module gets it as well.
  if (alt && p_event.key == kKeyReturn && !p_event.repeat && GetGameOptions().alt_enter_switch) {
    Runner().ToggleFullscreen();
  }
}

void KeyUp(const WindowEvent& p_event) {
  SystemKeys(p_event, false);
  PostKeyUp(p_event.key, p_event.modifiers);
  if (int32_t sided = SidedKey(p_event)) PostKeyUp(sided, p_event.modifiers);
}

// --- Mouse -------------------------------------------------------------------------------------------

void MouseDown(const WindowEvent& p_event) {
  ++GetWindowState().capture_count;
  input::MouseButtonDownMessage(p_event.button, p_event.x, p_event.y);
}

void MouseUp(const WindowEvent& p_event) {
  int32_t& captures = GetWindowState().capture_count;
  // A release without a counted press leaves the count at 0 instead of taking it negative.
  captures = std::max(captures - 1, 0);
  input::MouseButtonUpMessage(p_event.button, p_event.x, p_event.y);
}

void Wheel(const WindowEvent& p_event) {
  if (p_event.wheel == 0) return;
  // The record takes this event's steps in place of the earlier ones, not added to them, while the
  // input module is given the raw amount.
  GetWindowState().wheel_steps = p_event.wheel / platform::kWheelNotch;
  input::MouseWheelMessage(p_event.wheel);
}

// --- Focus and size ------------------------------------------------------------------------------------

void FocusChanged(bool p_focus) {
  platform::WindowState& window = GetWindowState();
  window.focus = p_focus;
  if (!p_focus) window.pause_event_requested = true;
  input::ActivationChange(p_focus);
}

void Resized(const WindowEvent& p_event) {
  platform::WindowState& window = GetWindowState();
  // Stored ahead of the early returns, so the client size stays current even when no resize is
  // started.
  window.client_width = p_event.x;
  window.client_height = p_event.y;
  // One-shot: the flag swallows a single size event and is then lowered.
  if (window.ignore_next_size) {
    window.ignore_next_size = false;
    return;
  }
  // While a countdown runs, new_width and new_height keep the size from the event that started it.
  if (window.fullscreen || window.fullscreen_without_switch || window.reset_countdown > 0) return;
  // One zero side makes both values -1: 0 x 600 is passed on as -1 x -1.
  bool empty = p_event.x == 0 || p_event.y == 0;
  window.new_width = empty ? -1 : p_event.x;
  window.new_height = empty ? -1 : p_event.y;
  window.resize_pending = true;
  window.reset_countdown = platform::kDeviceResetFrames;
}

}  // namespace

// The reference points into the main window, so it must not be kept across DestroyMainWindow or
// CreateMainWindow.
platform::WindowState& GetWindowState() {
  platform::PlatformWindow* window = MainWindow();
  RUNNER_ASSERT(window != nullptr, "the window record is asked for without a main window");
  return window->State();
}
// --- Creation ------------------------------------------------------------------------------------

WindowGeometry ComputeWindowGeometry(const WindowGeometryInput& p_input) {
  const bool keep_aspect = (p_input.flags & kWindowKeepAspect) != 0;
  // 64 bits keep the products below from overflowing, and the minimum of 1 keeps the divisions
  // away from zero.
  int64_t width = std::max(p_input.width, 1);
  int64_t height = std::max(p_input.height, 1);
  if (p_input.screen_width > 0 && p_input.screen_width < width) {
    // Must run before width is replaced, as it needs the old ratio: 1920 x 1080 on a screen 1280
    // wide gives 1080 * 1280 / 1920 = 720.
    if (keep_aspect) height = height * p_input.screen_width / width;
    width = p_input.screen_width;
  }
  WindowGeometry geometry;
  geometry.borderless = (p_input.flags & kWindowBorderless) != 0;
  geometry.fullscreen = (p_input.flags & kWindowStartFullScreen) != 0;
  geometry.resizable = (p_input.flags & kWindowResizable) != 0;
  int64_t usable_height = p_input.screen_height - (geometry.borderless ? 0 : kCaptionAllowance);
  // Works on the result of the width step, so a window may shrink twice: borderless, 1280 x 720 on
  // a screen 600 high becomes 1066 x 600. A screen size of 0 skips the limit.
  if (usable_height > 0 && usable_height < height) {
    if (keep_aspect) width = width * usable_height / height;
    height = usable_height;
  }
  // Scaling can round a side down to 0: 4000 x 1 on a screen 1000 wide gives a height of 0, raised
  // here to 1.
  geometry.width = static_cast<int32_t>(std::max<int64_t>(width, 1));
  geometry.height = static_cast<int32_t>(std::max<int64_t>(height, 1));
  return geometry;
}

bool CreateMainWindow(std::unique_ptr<platform::PlatformWindow> p_window, int32_t p_width, int32_t p_height) {
  MainWindowState& state = HostWindow();
  // The old window goes first, even when p_window is null, so after any failure there is no main
  // window.
  DestroyMainWindow();
  if (!p_window) {
    platform::ReleaseConsole().OutputError("Failed to create mainwindow\n");
    return false;
  }
  const GeneralSettings& general = GetGeneralSettings();
  platform::DisplayInfo display = p_window->Display();
  WindowGeometry geometry =
      ComputeWindowGeometry({p_width, p_height, general.window_flags, display.width, display.height});
  platform::WindowDesc desc;
  desc.caption = general.display_name;
  desc.width = geometry.width;
  desc.height = geometry.height;
  desc.resizable = geometry.resizable;
  desc.borderless = geometry.borderless;
  desc.fullscreen = geometry.fullscreen;
  if (!p_window->Init(desc)) {
    p_window->Shutdown();
    platform::ReleaseConsole().OutputError("Failed to create mainwindow\n");
    return false;
  }
  platform::WindowState& record = p_window->State();
  record.client_width = geometry.width;
  record.client_height = geometry.height;
  record.fullscreen = geometry.fullscreen;
  record.show_border = !geometry.borderless;
  record.caption = general.display_name;
  SetStartCursor(*p_window, (general.window_flags & kWindowShowCursor) != 0 && GetGameOptions().show_cursor);
  // Handed over last, so MainWindow returns null until Init has succeeded. This is why
  // SetStartCursor takes the window as a parameter.
  state.platform_window = std::move(p_window);
  return true;
}

void SetStartCursor(platform::PlatformWindow& p_window, bool p_show) {
  p_window.State().cursor = p_show ? 0 : -1;
  p_window.SetCursor(p_show ? platform::CursorEntry::Arrow : platform::CursorEntry::None);
}

void DestroyMainWindow() {
  MainWindowState& state = HostWindow();
  // Does nothing without a window, so it may be called repeatedly.
  if (state.platform_window) state.platform_window->Shutdown();
  state.platform_window.reset();
}

platform::PlatformWindow* MainWindow() {
  return HostWindow().platform_window.get();
}

void ShowMessageBox(const char* p_text) {
  if (GetHostOptions().headless) return;
  if (platform::PlatformWindow* window = MainWindow()) window->ShowMessageBox(p_text);
}

float GetRefreshRate() {
  platform::PlatformWindow* window = MainWindow();
  return window ? window->Display().refresh_rate : 0.0f;
}

void BringWindowToFront() {
  if (platform::PlatformWindow* window = MainWindow()) window->BringToFront();
}

// --- Messages --------------------------------------------------------------------------------------

void ProcessMessages() {
  if (!script::IsMainThread()) return;
  HostState& host = GetHostState();
  // SIGTERM or SIGINT: a quit, headless too.
  if (QuitSignalled()) {
    // Stands ahead of the window check, so a signal ends the run without a window too. Events
    // still queued are not polled.
    SetGameRunning(false);
    host.quit_received = true;
    return;
  }
  platform::PlatformWindow* window = MainWindow();
  if (!window) return;
  // The loop tests quit_posted before each poll, so events queued behind a close are left
  // unhandled.
  platform::WindowEvent event;
  while (!host.quit_posted && window->PollEvent(&event)) HandleWindowEvent(event);
  if (host.quit_posted) {
    // Lowered so that one posted quit is acted on once.
    host.quit_posted = false;
    SetGameRunning(false);
    host.quit_received = true;
  }
}

void HandleWindowEvent(const platform::WindowEvent& p_event) {
  switch (p_event.kind) {
    case WindowEventKind::None:
      break;
    case WindowEventKind::Close:
      CloseRequested();
      break;
    case WindowEventKind::Resized:
      Resized(p_event);
      break;
    case WindowEventKind::FocusGained:
      FocusChanged(true);
      break;
    case WindowEventKind::FocusLost:
      FocusChanged(false);
      RequestPauseEvent();
      break;
    case WindowEventKind::KeyDown:
      KeyDown(p_event);
      break;
    case WindowEventKind::KeyUp:
      KeyUp(p_event);
      break;
    case WindowEventKind::Char:
      input::CharMessage(p_event.character);
      break;
    case WindowEventKind::MouseDown:
      MouseDown(p_event);
      break;
    case WindowEventKind::MouseUp:
      MouseUp(p_event);
      break;
    case WindowEventKind::MouseMove:
      input::MouseMoveMessage(p_event.x, p_event.y);
      break;
    case WindowEventKind::Wheel:
      Wheel(p_event);
      break;
    case WindowEventKind::TouchDown:
      (void)input::TouchPointerDown(p_event.pointer, p_event.x, p_event.y);
      break;
    case WindowEventKind::TouchMove:
      (void)input::TouchPointerMove(p_event.pointer, p_event.x, p_event.y);
      break;
    case WindowEventKind::TouchUp:
      (void)input::TouchPointerUp(p_event.pointer, p_event.x, p_event.y);
      break;
    case WindowEventKind::DeviceChange:
      input::GamepadDeviceChange();
      break;
  }
}

}  // namespace host
