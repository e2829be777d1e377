#pragma once
// The main window and its message handling: the window record, the creation of the one
// top-level window from the game's requested size, the message pump, and the window procedure
// that turns the platform window's events into input reports and window events.
//
// Window events are changes of the window's record (platform::WindowState) that the frame acts
// on: the focus flag, a resize (the resize-pending flag, the new client size and the
// device-reset countdown), and a close (logged as "###game_end###254\n" and posted as a quit).
//
// Touch pointers go to the input subsystem's touch table (client coordinates); a pointer that
// finds no slot is left to the platform.
//
// Threads: main thread only; the pump runs nowhere else.

#include <cstdint>
#include <memory>

#include "runner/host/Host_Services.h"
#include "runner/platform/Config.h"

namespace platform {
class PlatformWindow;
struct WindowEvent;
struct WindowState;
}  // namespace platform

namespace host {

// Keys the window procedure drops on key-down (input method processing and a Japanese mode key).
inline constexpr int32_t kKeyImeProcess = 229;
inline constexpr int32_t kKeyOemCopy = 242;
// The height a window's caption and frame take on the screen.
inline constexpr int32_t kCaptionAllowance = 31;

// The main window's record (platform::WindowState, owned by the window). There must be a main
// window.
[[nodiscard]] platform::WindowState& GetWindowState();

// A message in the main window's message box; nothing when headless or without a window.
void ShowMessageBox(const char* p_text);

// --- Creation ------------------------------------------------------------------------------------

struct WindowGeometryInput {
  int32_t width = platform::kDefaultClientWidth;  // requested client size
  int32_t height = platform::kDefaultClientHeight;
  uint32_t flags = 0;  // the general settings' window flags
  int32_t screen_width = platform::kFallbackDisplayWidth;
  int32_t screen_height = platform::kFallbackDisplayHeight;
};
struct WindowGeometry {
  int32_t width = platform::kDefaultClientWidth;
  int32_t height = platform::kDefaultClientHeight;
  bool fullscreen = false;
  bool resizable = false;
  bool borderless = false;
};
// The client size and style of a first start: a size wider than the screen becomes the screen
// width (the height scaled with it when keeping the aspect); then a height taller than the screen
// less the caption allowance (none when borderless) becomes that (the width scaled likewise).
[[nodiscard]] WindowGeometry ComputeWindowGeometry(const WindowGeometryInput& p_input);

// Makes p_window (a backend's window, not yet initialised) the main window at the size and
// style ComputeWindowGeometry gives for the requested client size, the general settings' flags
// and the window's display; the caption is the game's display name. Logs "Failed to create
// mainwindow\n" and returns false (no main window) when it cannot be made.
[[nodiscard]] bool CreateMainWindow(std::unique_ptr<platform::PlatformWindow> p_window, int32_t p_width,
                                    int32_t p_height);
void DestroyMainWindow();
// The cursor a game starts with: the arrow when p_show, else none (the kinds 0 and -1).
void SetStartCursor(platform::PlatformWindow& p_window, bool p_show);
// The main window, or null.
[[nodiscard]] platform::PlatformWindow* MainWindow();
// The display's refresh rate, 0 when it cannot be read (no window).
[[nodiscard]] float GetRefreshRate();
void BringWindowToFront();

// --- Messages --------------------------------------------------------------------------------------

// Pumps every pending event through the window procedure; stops at a posted quit, which clears
// the running flag and sets the quit-received flag. After SIGTERM or SIGINT (Quit_Signals.h) it
// pumps nothing and clears and sets them so, with a window or without. Main thread only; nothing
// else without a window.
void ProcessMessages();
// The window procedure: what one event does.
void HandleWindowEvent(const platform::WindowEvent& p_event);

}  // namespace host
