#pragma once
// The platform window: the runner's one top-level window and the queue of what happens to it,
// already put in the runner's terms.
//
// A backend owns one window. It reports events as `WindowEvent`s: keys carry the runner's
// virtual-key codes (the numbering `keyboard_*` built-ins use: letters 65-90, digits 48-57,
// F1 112, left arrow 37, Shift 16, Ctrl 17, Alt 18, ...) with a flag for the right-hand key of a
// pair; mouse buttons are 1 left, 2 right, 3 middle, 4 and 5 the extra buttons; the wheel
// counts 120 per notch, positive away from the user; positions are client pixels. The host's
// window procedure (runner/host/Window_Main.h) decides what each event does.
//
// The graphics device draws into this same window: the GL device makes its context on the
// native handle of a window that has `WindowFeature::GlSurface`, the headless device serves a
// window without a real display.
//
// Backends, listed in one table (`WindowBackends`, tried in order):
//   "sdl"  an SDL2 window (runner/platform/sdl/);
//   "null" a headless window of fixed size on a fixed 1024 x 768, 60 Hz display, whose event
//          queue is filled only through `PostEvent` (tests). On demand only: it is used when
//          asked for by name (-headless, RUNNER_WINDOW=null), never as a fallback.
//
// Threads: main thread only. `Init` and `PollEvent` must run on the same thread.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runner/platform/Config.h"
#include "runner/platform/Input_Codes.h"
#include "runner/platform/Service_Slot.h"
#include "runner/platform/Window_State.h"

namespace platform {

// Modifier bits of key events.
inline constexpr uint32_t kModifierShift = 1;
inline constexpr uint32_t kModifierAlt = 2;
inline constexpr uint32_t kModifierCtrl = 4;

// Wheel units per notch.
inline constexpr int32_t kWheelNotch = 120;

enum class WindowEventKind : uint8_t {
  None,
  Close,        // the user asked to close the window
  Resized,      // x, y: the new client size
  FocusGained,  // the window took the keyboard focus (the application became active)
  FocusLost,
  KeyDown,       // key, right_hand, repeat, modifiers
  KeyUp,         // key, right_hand, modifiers
  Char,          // character: one Unicode code point of typed text
  MouseDown,     // button, x, y
  MouseUp,       // button, x, y
  MouseMove,     // x, y
  Wheel,         // wheel (120 per notch), x, y
  TouchDown,     // pointer, x, y
  TouchMove,     // pointer, x, y
  TouchUp,       // pointer, x, y
  DeviceChange,  // a game controller or joystick came or went
};

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::None;
  int32_t key = 0;
  bool right_hand = false;  // the right-hand key of a Ctrl, Alt or Shift pair; keypad Enter
  bool repeat = false;
  uint32_t modifiers = 0;  // kModifier* held when the key event happened
  int32_t button = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t wheel = 0;
  uint32_t character = 0;
  int64_t pointer = 0;  // touch pointer id
};

// A rectangle on the desktop: the client area's position and size.
struct WindowRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct WindowDesc {
  std::string caption;
  int32_t width = kDefaultClientWidth;  // client size
  int32_t height = kDefaultClientHeight;
  bool resizable = false;
  bool borderless = false;
  bool fullscreen = false;
  bool hidden = false;
};

// The desktop rectangle of a display and its refresh rate.
struct DisplayInfo {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = kFallbackDisplayWidth;
  int32_t height = kFallbackDisplayHeight;
  float refresh_rate = float(kFallbackRateHz);  // hertz; 0 when it cannot be read
};

// Capabilities a caller may ask a backend about.
enum class WindowFeature : uint8_t {
  RealDisplay,  // the window is shown on a screen (false for the headless backend)
  MessageBox,   // ShowMessageBox can put a box on the screen
  GlSurface,    // the window was made for GL: NativeHandle is an SDL_Window* a GL context can use
};

// What draws into the window's GL surface (the GL device while it is made), told before the
// backend replaces that surface by another: what only the old surface holds must leave it then.
class GlSurfaceUser {
 public:
  virtual ~GlSurfaceUser() = default;
  // The surface goes next; the user's GL context is still current on it. Neutral: nothing.
  virtual void SurfaceGoing() = 0;
};

class NoGlSurfaceUser final : public GlSurfaceUser {
 public:
  void SurfaceGoing() override {}
};

using GlSurfaceUserSlot = ServiceSlot<GlSurfaceUser, NoGlSurfaceUser>;

class PlatformWindow {
 public:
  virtual ~PlatformWindow() = default;

  // Creates the window. Called once, on the main thread, before anything else but the display
  // queries. False when the window could not be made (the reason was logged); Shutdown is
  // still safe afterwards.
  [[nodiscard]] virtual bool Init(const WindowDesc& p_desc) = 0;
  // Destroys the window; safe after a failed Init and when called twice.
  virtual void Shutdown() = 0;

  // The display the window is (or will be) on: the desktop's, or, once SetDisplaySize has fixed
  // a size, that size at the desktop's corner. Callable before Init.
  [[nodiscard]] DisplayInfo Display() const {
    DisplayInfo display = DesktopDisplay();
    if (m_display_width > 0) {
      display.width = m_display_width;
      display.height = m_display_height;
    }
    return display;
  }
  // Takes the display as p_width x p_height whatever the desktop's size (the -displaysize
  // option), so that what is laid out at the display's size, and input recorded on it, come out
  // the same on any desktop; full screen is then a borderless window of that size at the
  // display's corner. Called before Init; a size below 1 x 1 is ignored.
  void SetDisplaySize(int32_t p_width, int32_t p_height) {
    if (p_width < 1 || p_height < 1) return;
    m_display_width = p_width;
    m_display_height = p_height;
  }
  [[nodiscard]] bool DisplaySizeFixed() const { return m_display_width > 0; }
  [[nodiscard]] virtual int32_t ClientWidth() const = 0;
  [[nodiscard]] virtual int32_t ClientHeight() const = 0;
  // Resizes the client area; a size below 1 x 1 becomes 1.
  virtual void SetClientSize(int32_t p_width, int32_t p_height) = 0;
  // The client area's position on the desktop and its size.
  [[nodiscard]] virtual WindowRect Frame() const = 0;
  // Moves the client area's top-left corner to a desktop position.
  virtual void SetPosition(int32_t p_x, int32_t p_y) = 0;
  virtual void SetCaption(std::string_view p_caption) = 0;
  virtual void SetBordered(bool p_bordered) = 0;
  // p_exclusive picks a mode switch; otherwise fullscreen is a borderless window the size of
  // the display.
  virtual void SetFullscreen(bool p_fullscreen, bool p_exclusive) = 0;
  // Shows an entry of the window's cursor table over the client area (none for None and Blank);
  // nothing where a backend has no cursor.
  virtual void SetCursor(CursorEntry p_entry) {}
  // The desktop's monitors in the platform's order, each the rectangle it covers: the display
  // alone once SetDisplaySize has fixed a size. Callable before Init.
  [[nodiscard]] std::vector<WindowRect> Monitors() const {
    if (DisplaySizeFixed()) {
      const DisplayInfo display = Display();
      return {WindowRect{display.x, display.y, display.width, display.height}};
    }
    return DesktopMonitors();
  }
  // Shows a hidden window.
  virtual void Show() = 0;
  // Shows the window and gives it the focus.
  virtual void BringToFront() = 0;
  // Iconifies the window, and brings it back to its size and place; nothing where a backend
  // has no such state.
  virtual void Minimise() {}
  virtual void Restore() {}
  // The client size limits the user's resizing keeps to; a limit not above 0 is none.
  virtual void SetSizeLimits(int32_t p_min_width, int32_t p_min_height, int32_t p_max_width,
                             int32_t p_max_height) {}
  // Whether the window has the keyboard focus.
  [[nodiscard]] virtual bool HasFocus() const = 0;
  // Whether the window is shown and not iconified; true where a backend cannot tell.
  [[nodiscard]] virtual bool IsVisible() const { return true; }
  // Moves the mouse cursor to a point of the client area (the mouse lock keeps it centred);
  // nothing where a backend has no cursor.
  virtual void SetCursorPosition(int32_t p_x, int32_t p_y) {}

  // Takes the next pending event; false when none is left. The host calls it until it answers
  // false whenever it pumps messages.
  virtual bool PollEvent(WindowEvent* out_event) = 0;

  // The clipboard's text (UTF-8): whether there is any, the text ("" when none), and setting it
  // (an empty text empties the clipboard; false when the clipboard could not be written).
  [[nodiscard]] virtual bool HasClipboardText() const { return false; }
  [[nodiscard]] virtual std::string ClipboardText() const { return {}; }
  virtual bool SetClipboardText(std::string_view p_text) { return false; }
  // The display's dots per inch; kDefaultDpi when it cannot be read.
  [[nodiscard]] virtual double DisplayDpi() const { return kDefaultDpi; }

  // A modal message box titled with the caption; false when it could not be shown.
  virtual bool ShowMessageBox(std::string_view p_text) { return false; }
  // The window's native handle for a graphics device of the same platform (SDL_Window* for
  // "sdl"); null for the headless backend.
  [[nodiscard]] virtual void* NativeHandle() const { return nullptr; }
  // Test and tool hook: queues an event as if the platform had reported it. Backends whose
  // events come from the platform itself ignore it.
  virtual void PostEvent(const WindowEvent& p_event) {}

  [[nodiscard]] virtual bool HasFeature(WindowFeature p_feature) const { return false; }

 protected:
  // The backend's own display: the desktop the window is (or will be) on.
  [[nodiscard]] virtual DisplayInfo DesktopDisplay() const = 0;
  // The backend's monitors; its one display where it knows no others.
  [[nodiscard]] virtual std::vector<WindowRect> DesktopMonitors() const {
    const DisplayInfo display = DesktopDisplay();
    return {WindowRect{display.x, display.y, display.width, display.height}};
  }

 public:
  // The runner's record of this window (Window_State.h), made with the window and gone with it.
  [[nodiscard]] WindowState& State() { return m_state; }
  [[nodiscard]] const WindowState& State() const { return m_state; }
  // The user of the window's GL surface; the GL device installs itself while it is made.
  [[nodiscard]] GlSurfaceUserSlot& SurfaceUser() { return m_surface_user; }

 private:
  WindowState m_state;
  GlSurfaceUserSlot m_surface_user;
  int32_t m_display_width = 0;  // fixed by SetDisplaySize; 0: the desktop's
  int32_t m_display_height = 0;
};

struct WindowBackend {
  std::string_view name;
  std::string_view description;
  bool on_demand;  // used only when asked for by name
  std::unique_ptr<PlatformWindow> (*create)();
};

// The backend table, in the order the backends are tried (defined by runner_platform_sdl).
[[nodiscard]] std::span<const WindowBackend> WindowBackends();
// A window of the named backend, or of the first backend that is not on demand when p_name is
// empty. Null when the name is unknown. The window is not yet initialised.
[[nodiscard]] std::unique_ptr<PlatformWindow> CreatePlatformWindow(std::string_view p_name);

// The headless backend (runner/platform/null/), usable without the table.
[[nodiscard]] std::unique_ptr<PlatformWindow> CreateNullWindow();

}  // namespace platform
