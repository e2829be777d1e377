#pragma once
// The game window: what the game and the window built-ins do to the one window besides
// presenting into it. Size and mode changes are recorded here and carried out by the display
// layer at the next display reset (a countdown of 10 frames); a windowed size change also
// resizes the window at once.
//
// The host makes the window before graphics start (`GameWindow::Create`), hands `Native()` to
// `Graphics::Init`, and once per frame drains the window's events with `PollEvent` until it
// answers false.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runner/gal/Gal_Window.h"

namespace graphics {

class Graphics;

class GameWindow {
 public:
  // Null when no backend can make the window. p_backend: "" for the default order.
  [[nodiscard]] static std::unique_ptr<GameWindow> Create(Graphics& p_graphics, const gal::WindowDesc& p_desc,
                                                          std::string_view p_backend = {});
  GameWindow(Graphics& p_graphics, std::unique_ptr<gal::Window> p_window);

  [[nodiscard]] gal::Window* Native() const { return m_window.get(); }
  [[nodiscard]] int32_t WindowGetClientWidth() const { return m_window->ClientWidth(); }
  [[nodiscard]] int32_t WindowGetClientHeight() const { return m_window->ClientHeight(); }
  [[nodiscard]] bool WindowIsFullscreen() const;
  void WindowSetFullscreen(bool p_fullscreen);
  void WindowSetSize(int32_t p_width, int32_t p_height);
  void WindowSetPosition(int32_t p_x, int32_t p_y);
  void WindowCenter();
  void WindowSetCaption(std::string_view p_caption);
  [[nodiscard]] const std::string& WindowGetCaption() const { return m_caption; }
  void WindowSetColour(uint32_t p_colour) { m_colour = p_colour | 0xFF000000u; }
  [[nodiscard]] uint32_t WindowGetColour() const { return m_colour & 0xFFFFFFu; }

  // Takes the next event of the window, keeping the focus flag; false when none is left.
  bool PollEvent(gal::WindowEvent* out_event);

 private:
  Graphics& m_graphics;
  std::unique_ptr<gal::Window> m_window;
  std::string m_caption;
  uint32_t m_colour = 0xFF000000u;
};

}  // namespace graphics
