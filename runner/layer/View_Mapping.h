#pragma once
// Window points through the room's views: the table of the views the last frame drew into the
// window, and the mapping of a window point to a view's or the room's coordinates with it (the
// mouse's room position, gestures, the debugger's pick).
//
// Invariants: the room's drawing rewrites entries 0..7 every frame from its visible views
// (`UpdateViewsForDraw`); between rooms the table keeps the last entries; `count` is the number
// of active entries.
//
// Threads: main thread only.

#include <array>
#include <cstdint>

#include "runner/layer/Layer.h"

namespace layer {

inline constexpr int32_t kWindowViewCount = 32;  // entries 0..31; the room fills 0..7

// One view as the window shows it.
struct WindowViewEntry {
  bool active = false;
  float view_x = 0, view_y = 0, view_width = 0, view_height = 0;
  float port_x = 0, port_y = 0, port_width = 0, port_height = 0;
  float angle = 0;
  int32_t surface_id = -1;
  int32_t camera_id = -1;
};

struct WindowViewTable {
  std::array<WindowViewEntry, kWindowViewCount> entries{};
  int32_t count = 0;
};

// Fills entry p_view (0..31) and marks it active; out of range: nothing.
void SetWindowViewEntry(int32_t p_view, const WindowViewEntry& p_entry);
// Marks entry p_view inactive.
void ClearWindowViewEntry(int32_t p_view);
// Clears every entry and the count.
void InitWindowViews();
[[nodiscard]] const WindowViewTable& WindowViews();

}  // namespace layer
