#pragma once
// The game window: what the game and the window built-ins do to the one window besides
// presenting into it, kept in the window's own record (platform::WindowState). Size and mode
// changes are recorded there and carried out by the display layer at the next display reset (a
// countdown of platform::kDeviceResetFrames); a windowed size change also resizes the window at
// once.
//
// It acts on the platform window the renderer draws into and does not own it: the window is made
// before graphics start, handed to `Graphics::Init`, and outlives this object. Once per frame the
// window's events are drained with `PollEvent` until it answers false.
//
// Threads: main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "runner/platform/Platform.h"

namespace platform {
class PlatformWindow;
struct WindowEvent;
}  // namespace platform

namespace graphics {

class Graphics;

class GameWindow {
 public:
  // Takes the window's client size into the window's record.
  GameWindow(Graphics& p_graphics, platform::PlatformWindow& p_window);
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  [[nodiscard]] int32_t WindowGetClientWidth() const;
  [[nodiscard]] int32_t WindowGetClientHeight() const;
  [[nodiscard]] bool WindowIsFullscreen() const;
  void WindowSetFullscreen(bool p_fullscreen);
  void WindowSetSize(int32_t p_width, int32_t p_height);
  void WindowSetPosition(int32_t p_x, int32_t p_y);
  void WindowCenter();
  void WindowSetCaption(std::string_view p_caption);
  [[nodiscard]] const std::string& WindowGetCaption() const;
  void WindowSetColour(uint32_t p_colour);
  [[nodiscard]] uint32_t WindowGetColour() const;
  // Keeps the kind and shows its cursor table entry (none while the mouse is locked) when the
  // game's options show the cursor; a kind that is no cursor changes nothing more.
  void WindowSetCursor(int32_t p_kind);

  // Takes the next event of the window, keeping the focus flag; false when none is left.
  bool PollEvent(platform::WindowEvent* out_event);

 private:
  Graphics& m_graphics;
  platform::PlatformWindow& m_window;
};

}  // namespace graphics
