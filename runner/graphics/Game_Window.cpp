/*
 * Carries the game's window requests to the one platform window and keeps the window's record in
 * step with them. Size and mode requests go into the record and the display's reset countdown,
 * while position, caption and cursor requests go on to the platform window directly. The record is
 * reached both as m_window.State() and through m_graphics.WindowRecord(), and its fullscreen flag
 * decides whether moves and resizes touch the window. PollEvent sets the record's focus flag from
 * the window's own events.
 */
#include "runner/graphics/Game_Window.h"

#include <optional>

#include "runner/graphics/Graphics_Host.h"
#include "runner/graphics/Window_Desktop.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/platform/Window_System.h"

namespace graphics {

GameWindow::GameWindow(Graphics& p_graphics, platform::PlatformWindow& p_window)
    : m_graphics(p_graphics), m_window(p_window) {
  m_graphics.WindowRecord().client_width = m_window.ClientWidth();
  m_graphics.WindowRecord().client_height = m_window.ClientHeight();
}

int32_t GameWindow::WindowGetClientWidth() const {
  return m_window.ClientWidth();
}

int32_t GameWindow::WindowGetClientHeight() const {
  return m_window.ClientHeight();
}

// The reference is to the record's own string, so a later WindowSetCaption changes the text seen
// through it.
const std::string& GameWindow::WindowGetCaption() const {
  return m_window.State().caption;
}

void GameWindow::WindowSetColour(uint32_t p_colour) {
  m_window.State().SetColour(p_colour);
}

uint32_t GameWindow::WindowGetColour() const {
  return m_window.State().colour & 0xFFFFFFu;
}

void GameWindow::WindowSetCursor(int32_t p_kind) {
  platform::WindowState& state = m_graphics.WindowRecord();
  state.cursor = p_kind;
  const std::optional<platform::CursorEntry> entry = CursorEntryForKind(p_kind, state.mouse_locked);
  if (entry.has_value() && host::GetGameOptions().show_cursor) m_window.SetCursor(*entry);
}

bool GameWindow::WindowIsFullscreen() const {
  return m_graphics.WindowRecord().fullscreen;
}

void GameWindow::WindowSetFullscreen(bool p_fullscreen) {
  platform::WindowState& state = m_graphics.WindowRecord();
  if (p_fullscreen == state.fullscreen) return;
  Display& display = m_graphics.display;
  // Saved on the way in only, before the flag flips, so leaving fullscreen does not overwrite it.
  if (p_fullscreen) display.fullscreen_restore_size = Size{display.FrameWidth(), display.FrameHeight()};
  state.fullscreen = p_fullscreen;
  display.ResetCountdown() = platform::kDeviceResetFrames;
  if (!state.borderless) display.keep_window_position = true;
}

// Records the size for the reset; a windowed window is resized at once.
void GameWindow::WindowSetSize(int32_t p_width, int32_t p_height) {
  if (p_width <= 0 || p_height <= 0) return;
  Display& display = m_graphics.display;
  // Recorded ahead of the early returns, so a size asked for in fullscreen is kept although the
  // window is left alone.
  display.pending_size = Size{p_width, p_height};
  if (m_window.ClientWidth() == p_width && m_window.ClientHeight() == p_height) return;
  if (m_graphics.WindowRecord().fullscreen) return;
  int32_t& countdown = display.ResetCountdown();
  // A countdown at 1, or one longer than kDeviceResetFrames, is left to run; any other starts
  // again.
  if (countdown != 1 && countdown <= platform::kDeviceResetFrames) countdown = platform::kDeviceResetFrames;
  display.keep_window_position = true;
  m_graphics.RestoreWindowSize();
}

void GameWindow::WindowSetPosition(int32_t p_x, int32_t p_y) {
  if (!m_graphics.WindowRecord().fullscreen) m_window.SetPosition(p_x, p_y);
}

void GameWindow::WindowCenter() {
  if (m_graphics.WindowRecord().fullscreen) return;
  const platform::DisplayInfo display = m_window.Display();
  // A 1280 wide client on a 1920 wide display at x 1920 goes to 1920 + 640 / 2 = 2240. A client
  // wider than the display gets a negative offset and overhangs both sides equally.
  m_window.SetPosition(display.x + (display.width - m_window.ClientWidth()) / 2,
                       display.y + (display.height - m_window.ClientHeight()) / 2);
}

void GameWindow::WindowSetCaption(std::string_view p_caption) {
  std::string& caption = m_window.State().caption;
  caption.assign(p_caption);
  m_window.SetCaption(caption);
  input::SetDialogCaption(caption);  // the dialogs take the window's caption as their title
}

bool GameWindow::PollEvent(platform::WindowEvent* out_event) {
  if (!m_window.PollEvent(out_event)) return false;
  // Updated before the event is handed out, so the caller handling it already reads the new focus.
  if (out_event->kind == platform::WindowEventKind::FocusGained) m_graphics.WindowRecord().focus = true;
  if (out_event->kind == platform::WindowEventKind::FocusLost) m_graphics.WindowRecord().focus = false;
  return true;
}

}  // namespace graphics
