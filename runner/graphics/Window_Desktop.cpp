/*
 * Looks up cursor entries in a fixed table and does the rectangle arithmetic for monitors.
 * Rectangles are first turned into edges held as doubles, which the overlap and distance tests
 * then compare. KeepOnMonitor builds on FindMonitorForRect, calling it once to learn whether the
 * client area is on a monitor and again for the nearest one. Nothing is kept between calls;
 * results depend only on the arguments and the constant table.
 */
#include "runner/graphics/Window_Desktop.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace graphics {

namespace {

using platform::CursorEntry;
using platform::WindowRect;

// The cursor kinds and their entries; a range of kinds from first down to last.
struct CursorKindRow {
  // Kinds run downward, so first is the larger number: the row {-13, -18} covers -13, -14 and so
  // on to -18.
  int32_t first;
  int32_t last;
  CursorEntry entry;
};
constexpr CursorKindRow kCursorKinds[] = {
    {0, 0, CursorEntry::Arrow},           {-2, -2, CursorEntry::Arrow},     {-1, -1, CursorEntry::None},
    {-5, -5, CursorEntry::None},          {-3, -3, CursorEntry::Cross},     {-4, -4, CursorEntry::IBeam},
    {-6, -6, CursorEntry::SizeNeSw},      {-7, -7, CursorEntry::SizeNS},    {-8, -8, CursorEntry::SizeNwSe},
    {-9, -9, CursorEntry::SizeWE},        {-10, -10, CursorEntry::UpArrow}, {-11, -11, CursorEntry::Wait},
    {-12, -12, CursorEntry::Hand},        {-21, -21, CursorEntry::Hand},    {-13, -18, CursorEntry::No},
    {-19, -19, CursorEntry::AppStarting}, {-22, -22, CursorEntry::SizeAll},
};

// A monitor's edges; right and bottom are one past its last pixel.
struct RectEdges {
  double left, top, right, bottom;
};
// Each term is a double before the addition, so a position near the int32_t limit plus a width
// cannot overflow.
RectEdges RectEdgesOf(const WindowRect& p_rect) {
  return {double(p_rect.x), double(p_rect.y), double(p_rect.x) + p_rect.width,
          double(p_rect.y) + p_rect.height};
}

// The distance on one axis from the span [near, far] to the monitor's [low, high]; 0 when they meet.
double AxisGap(double p_near, double p_far, double p_low, double p_high) {
  // For a span of 0 to 100, a monitor at 300 to 500 gives 200, and one at -500 to -100 gives 100.
  // The result is never negative.
  if (p_low > p_far) return p_low - p_far;
  if (p_near > p_high) return p_near - p_high;
  return 0;
}

}  // namespace

std::optional<CursorEntry> CursorEntryForKind(int32_t p_kind, bool p_mouse_locked) {
  // Tested before the table, so a locked mouse answers None even for a kind the table lacks.
  if (p_mouse_locked) return CursorEntry::None;
  for (const CursorKindRow& row : kCursorKinds) {
    if (p_kind <= row.first && p_kind >= row.last) return row.entry;
  }
  // Reached by kinds in no row, such as -20 or any positive number.
  return std::nullopt;
}

std::vector<double> VisibleMonitorRects(std::span<const WindowRect> p_monitors, double p_x1, double p_y1,
                                        double p_x2, double p_y2) {
  std::vector<double> values(p_monitors.size() * 8, 0.0);
  for (size_t index = 0; index < p_monitors.size(); ++index) {
    const RectEdges monitor = RectEdgesOf(p_monitors[index]);
    double* out = values.data() + index * 8;
    out[4] = monitor.left;
    out[5] = monitor.top;
    out[6] = monitor.right;
    out[7] = monitor.bottom;
    // For (1800, 100)-(2000, 300) over monitors spanning 0 to 1920 and 1920 to 3840 across, both
    // tall enough, the parts are (1800, 100, 1920, 300) and (1920, 100, 2000, 300).
    if (p_x2 > monitor.left && p_x1 < monitor.right && p_y2 > monitor.top && p_y1 < monitor.bottom) {
      out[0] = std::max(p_x1, monitor.left);
      out[1] = std::max(p_y1, monitor.top);
      out[2] = std::min(p_x2, monitor.right);
      out[3] = std::min(p_y2, monitor.bottom);
    }
  }
  return values;
}

int32_t FindMonitorForRect(const WindowRect& p_rect, std::span<const WindowRect> p_monitors, bool p_nearest) {
  const RectEdges rect = RectEdgesOf(p_rect);
  int32_t overlapping = -1, nearest = -1;
  // Starting at -1 lets a rectangle that only touches an edge, with a shared area of 0, still
  // count as overlapping.
  double largest_area = -1, smallest_distance = std::numeric_limits<double>::infinity();
  for (size_t index = 0; index < p_monitors.size(); ++index) {
    const RectEdges monitor = RectEdgesOf(p_monitors[index]);
    const bool separate = monitor.left > rect.right || rect.left > monitor.right ||
                          monitor.top > rect.bottom || rect.top > monitor.bottom;
    if (separate) {
      const double distance = std::hypot(AxisGap(rect.left, rect.right, monitor.left, monitor.right),
                                         AxisGap(rect.top, rect.bottom, monitor.top, monitor.bottom));
      // The strict comparison keeps the first monitor on ties, as does the one for the area below.
      if (distance < smallest_distance) {
        smallest_distance = distance;
        nearest = int32_t(index);
      }
      continue;
    }
    const double area = (std::min(rect.right, monitor.right) - std::max(rect.left, monitor.left)) *
                        (std::min(rect.bottom, monitor.bottom) - std::max(rect.top, monitor.top));
    if (area > largest_area) {
      largest_area = area;
      overlapping = int32_t(index);
    }
  }
  if (overlapping >= 0) return overlapping;
  return p_nearest ? nearest : -1;
}

std::optional<WindowRect> KeepOnMonitor(const WindowRect& p_client, std::span<const WindowRect> p_monitors) {
  if (p_monitors.empty() || FindMonitorForRect(p_client, p_monitors, false) >= 0) return std::nullopt;
  // The index is valid here: the list is not empty and no monitor overlaps, so one of them was
  // recorded as nearest.
  const WindowRect& monitor = p_monitors[size_t(FindMonitorForRect(p_client, p_monitors, true))];
  WindowRect placed = p_client;
  // Summed in 64 bits for the same overflow reason as in RectEdgesOf.
  const int64_t right = int64_t(p_client.x) + p_client.width, bottom = int64_t(p_client.y) + p_client.height;
  const int64_t monitor_right = int64_t(monitor.x) + monitor.width;
  const int64_t monitor_bottom = int64_t(monitor.y) + monitor.height;
  // Each axis moves only if it is off the monitor, and the size is kept. On a monitor 0 to 1920
  // across, a client area 800 wide at x 2500 moves to 1120, and one ending at -100 moves to 0.
  if (right < monitor.x)
    placed.x = monitor.x;
  else if (p_client.x > monitor_right)
    placed.x = int32_t(monitor_right - p_client.width);
  if (bottom < monitor.y)
    placed.y = monitor.y;
  else if (p_client.y > monitor_bottom)
    placed.y = int32_t(monitor_bottom - p_client.height);
  return placed;
}

}  // namespace graphics
