#pragma once
// The game window as the platform layer gives it: one top-level window with a client area of a
// given size, a caption, a position, windowed or fullscreen, and its queue of events. The
// renderer's window module (graphics::GameWindow) carries out the game's window rules on top.
//
// Backends: the SDL2 window that the OpenGL device draws into (`gl/`), and a headless window
// with a fixed 1024 x 768 display (`null/`).
//
// Threads: the main thread only; `PollEvent` must run on the thread that made the window.

#include <cstdint>
#include <string_view>

namespace gal {

struct WindowDesc {
  std::string_view caption;
  int32_t width = 640;  // client size
  int32_t height = 480;
  bool hidden = true;  // shown later, at the first present
  bool resizable = false;
  bool borderless = false;
};

// What the event pump reports. The host turns these into the runner's window events.
enum class WindowEventKind : uint8_t {
  None,
  Quit,     // the user asked to close the window
  Resized,  // a, b: the new client size
  Moved,    // a, b: the new position
  FocusGained,
  FocusLost,
  Shown,
  Hidden,
  Other,  // any other event of the platform, left to the input layer
};

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::None;
  int32_t a = 0;
  int32_t b = 0;
};

struct IntRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

class Window {
 public:
  virtual ~Window() = default;

  // The backend that made the window (its device must come from the same backend).
  [[nodiscard]] virtual std::string_view BackendName() const = 0;

  [[nodiscard]] virtual int32_t ClientWidth() const = 0;
  [[nodiscard]] virtual int32_t ClientHeight() const = 0;
  // Resizes the client area; the size is clamped to at least 1 x 1.
  virtual void SetClientSize(int32_t p_width, int32_t p_height) = 0;
  [[nodiscard]] virtual IntRect Frame() const = 0;  // position and client size on the desktop
  virtual void SetPosition(int32_t p_x, int32_t p_y) = 0;
  virtual void SetCaption(std::string_view p_caption) = 0;
  virtual void SetBordered(bool p_bordered) = 0;
  // p_exclusive picks a mode switch; otherwise fullscreen is a borderless desktop-sized window.
  virtual void SetFullscreen(bool p_fullscreen, bool p_exclusive) = 0;
  virtual void Show() = 0;
  [[nodiscard]] virtual bool HasFocus() const = 0;
  // The desktop rectangle of the display the window is on.
  [[nodiscard]] virtual IntRect DisplayBounds() const = 0;
  // The refresh rate of that display in hertz; 60 when unknown.
  [[nodiscard]] virtual float DisplayRefreshRate() const = 0;

  // Takes the next pending event; false when none is left. The host calls it once per frame
  // until it answers false.
  virtual bool PollEvent(WindowEvent* out_event) = 0;

  // A modal message box with the window's caption. Answers false when it could not be shown.
  virtual bool ShowMessageBox(std::string_view p_text) = 0;
};

}  // namespace gal
