#pragma once
// Where the game window meets the desktop, apart from any window: the cursor table entry each
// cursor kind shows, and the arithmetic on monitor rectangles behind window_get_visible_rects
// and keeping a resized window on a monitor. The game window (Game_Window.h) and the display
// layer's window modes (Graphics_Display.h) feed them the platform window's record and monitors.
//
// Monitors are the platform's rectangles in its order. FindMonitorForRect, and so KeepOnMonitor,
// counts a rectangle that only touches a monitor's edge as on it; VisibleMonitorRects counts only
// a shared area, so such a rectangle shows no part on that monitor.
//
// Threads: pure functions, any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "runner/platform/Window_System.h"

namespace graphics {

// The entry a cursor kind shows: none while the mouse is locked; empty for a kind that is no
// cursor, which changes nothing.
[[nodiscard]] std::optional<platform::CursorEntry> CursorEntryForKind(int32_t p_kind, bool p_mouse_locked);

// Eight values a monitor: the part of (x1, y1)-(x2, y2) on it (left, top, right, bottom; all 0
// when the rectangle is not on it), then the monitor's own left, top, right and bottom.
[[nodiscard]] std::vector<double> VisibleMonitorRects(std::span<const platform::WindowRect> p_monitors,
                                                      double p_x1, double p_y1, double p_x2, double p_y2);

// The monitor p_rect overlaps most (the first on ties); when it is on none, the nearest one when
// p_nearest is set (the first on ties), else -1. -1 without monitors.
[[nodiscard]] int32_t FindMonitorForRect(const platform::WindowRect& p_rect,
                                         std::span<const platform::WindowRect> p_monitors, bool p_nearest);

// Where a client area off every monitor goes: its near edge against the nearest monitor's edge
// on each axis it is off that monitor. Empty when it is on a monitor or there are none.
[[nodiscard]] std::optional<platform::WindowRect> KeepOnMonitor(
    const platform::WindowRect& p_client, std::span<const platform::WindowRect> p_monitors);

}  // namespace graphics
