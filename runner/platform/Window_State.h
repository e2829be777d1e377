#pragma once
// The window record: what the runner keeps about its window beside what the backend knows, one
// record a window, owned by the window (`PlatformWindow::State`). The host's window procedure
// writes what the window's events report (size, focus, captures, the wheel, a resize to carry
// out); the renderer and the window built-ins read and write the mode, caption, colour, cursor,
// border and limits, and the frame reads the focus and the reset countdown.
//
// Invariants: client_width and client_height are the client size the window last reported (or
// was given); new_width and new_height hold the size of the resize the countdown carries out,
// -1 for an empty client area. reset_countdown is the one display-reset countdown: the window
// functions' size and mode changes and a resize the window reports all run it, so a resize
// reported while it counts is carried out by the reset already coming.
//
// Threads: main thread only.

#include <cstdint>
#include <string>

#include "runner/platform/Config.h"

namespace platform {

// The window's cursor table, made with the window: the desktop's standard cursors in this order.
// None and Blank show no cursor.
enum class CursorEntry : uint8_t {
  Arrow,
  None,
  Cross,
  IBeam,
  SizeNeSw,
  SizeNS,
  SizeNwSe,
  SizeWE,
  UpArrow,
  Wait,
  Hand,
  No,
  AppStarting,
  Help,
  SizeAll,
  Blank,
};
inline constexpr int kCursorEntries = 16;

struct WindowState {
  static constexpr uint32_t kOpaqueColour = 0xFF000000u;  // the alpha byte of an opaque colour

  // --- Size and mode ----------------------------------------------------------------------------
  int32_t client_width = kDefaultClientWidth;
  int32_t client_height = kDefaultClientHeight;
  // The client size limits of the window built-ins; 0 is no limit.
  int32_t min_width = 0;
  int32_t max_width = 0;
  int32_t min_height = 0;
  int32_t max_height = 0;
  bool fullscreen = false;                 // the wanted mode
  bool exclusive_active = false;           // the device shows the window in exclusive fullscreen
  bool borderless = false;                 // fullscreen is a borderless window rather than exclusive
  bool fullscreen_without_switch = false;  // fullscreen kept without a display mode switch
  bool show_border = true;
  uint32_t windows_shown = 0;  // times the window was first shown by a present

  // --- Caption, colour and cursor -----------------------------------------------------------------
  std::string caption;
  uint32_t colour = kOpaqueColour;  // the colour a cleared window shows, opaque
  int32_t cursor = 0;               // the cursor kind: 0 the arrow, -1 none
  bool mouse_locked = false;
  // The colour kept opaque whatever alpha p_colour (BGR) carries.
  void SetColour(uint32_t p_colour) { colour = p_colour | kOpaqueColour; }

  // --- What the window's events report ------------------------------------------------------------
  bool focus = true;
  int32_t capture_count = 0;  // mouse buttons held down in the window
  int32_t wheel_steps = 0;    // the last wheel report, in notches
  bool pause_event_requested = false;

  // --- A resize and the display reset that carries it out -----------------------------------------
  bool ignore_next_size = false;
  bool resize_pending = false;
  int32_t new_width = 0;
  int32_t new_height = 0;
  int32_t reset_countdown = 0;  // frames until the display reset (1: the reset is at the next frame)
};

}  // namespace platform
