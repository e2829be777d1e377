// The cursor table entry of each cursor kind, and the monitor arithmetic: the visible parts of a
// rectangle, the monitor a rectangle is on or nearest to, and where a window off every monitor
// goes back to. Two monitors side by side, the second lower: 0..800 x 0..600 and 800..1824 x
// 100..868.
#include "runner/graphics/Window_Desktop.h"

#include <gtest/gtest.h>

#include <vector>

namespace graphics_test {
namespace {

using platform::CursorEntry;
using platform::WindowRect;

// WindowRect holds a corner and a size, so the second monitor's right edge is 800 + 1024 = 1824
// and its bottom 100 + 768 = 868. VisibleMonitorRects takes and returns corners instead.
const std::vector<WindowRect> kMonitors{{0, 0, 800, 600}, {800, 100, 1024, 768}};

TEST(CursorEntryTest, EachKindShowsItsEntryAndOtherKindsNone) {
  // An empty optional means that the kind has no entry, which is not the same as
  // CursorEntry::None, the entry of kinds -1 and -5. INT32_MIN is listed because it can't be
  // negated in 32 bits, so a lookup that flips the sign has to refuse it first.
  const struct {
    int32_t kind;
    std::optional<CursorEntry> entry;
  } cases[] = {
      {0, CursorEntry::Arrow},     {-2, CursorEntry::Arrow},    {-1, CursorEntry::None},
      {-5, CursorEntry::None},     {-3, CursorEntry::Cross},    {-4, CursorEntry::IBeam},
      {-6, CursorEntry::SizeNeSw}, {-7, CursorEntry::SizeNS},   {-8, CursorEntry::SizeNwSe},
      {-9, CursorEntry::SizeWE},   {-10, CursorEntry::UpArrow}, {-11, CursorEntry::Wait},
      {-12, CursorEntry::Hand},    {-21, CursorEntry::Hand},    {-13, CursorEntry::No},
      {-15, CursorEntry::No},      {-18, CursorEntry::No},      {-19, CursorEntry::AppStarting},
      {-22, CursorEntry::SizeAll}, {-20, std::nullopt},         {-23, std::nullopt},
      {1, std::nullopt},           {7, std::nullopt},           {INT32_MIN, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(graphics::CursorEntryForKind(c.kind, false), c.entry) << c.kind;
    // The lock goes before the kind: even kinds without an entry, such as 7, give None while it is
    // on.
    EXPECT_EQ(graphics::CursorEntryForKind(c.kind, true), CursorEntry::None) << c.kind << " while locked";
  }
}

TEST(MonitorRectsTest, EachMonitorGivesTheVisiblePartThenItsOwnRectangle) {
  // Across both, 700..900 x 50..200 is cut at x = 800 for the first monitor; for the second it
  // starts at x = 800 and y = 100. The last case only meets the first monitor's right edge and the
  // second's top edge, an overlap without area, so it counts as not visible and gives zeros, not
  // an empty rectangle at the edge.
  const struct {
    const char* name;
    double x1, y1, x2, y2;
    std::vector<double> expected;
  } cases[] = {
      {"across both",
       700,
       50,
       900,
       200,
       {700, 50, 800, 200, 0, 0, 800, 600, 800, 100, 900, 200, 800, 100, 1824, 868}},
      {"on the second",
       1000,
       700,
       1100,
       800,
       {0, 0, 0, 0, 0, 0, 800, 600, 1000, 700, 1100, 800, 800, 100, 1824, 868}},
      {"outside both", -50, -50, -10, -10, {0, 0, 0, 0, 0, 0, 800, 600, 0, 0, 0, 0, 800, 100, 1824, 868}},
      {"touching an edge", 800, 0, 850, 100, {0, 0, 0, 0, 0, 0, 800, 600, 0, 0, 0, 0, 800, 100, 1824, 868}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(graphics::VisibleMonitorRects(kMonitors, c.x1, c.y1, c.x2, c.y2), c.expected) << c.name;
  EXPECT_TRUE(graphics::VisibleMonitorRects({}, 0, 0, 10, 10).empty());
}

TEST(MonitorRectsTest, TheMostOverlappedMonitorElseTheNearest) {
  // The overlap is compared by area: {700, 150, 300, 100} covers 100 x 100 of the first monitor
  // and 200 x 100 of the second. Equal areas go to the earlier monitor. For {700, 900, 50, 50} the
  // first is 300 pixels away straight up, while the second is only 50 across and 32 up.
  const struct {
    const char* name;
    WindowRect rect;
    std::vector<WindowRect> monitors;
    int32_t overlapped, nearest;
  } cases[] = {
      {"mostly on the second", {700, 150, 300, 100}, kMonitors, 1, 1},
      {"mostly on the first", {650, 150, 200, 100}, kMonitors, 0, 0},
      {"on both alike: the first", {750, 150, 100, 100}, kMonitors, 0, 0},
      {"left of both", {-300, 700, 100, 50}, kMonitors, -1, 0},
      {"below the first, nearer the second's corner", {700, 900, 50, 50}, kMonitors, -1, 1},
      {"below the first", {300, 700, 50, 50}, kMonitors, -1, 0},
      {"far right", {3000, 0, 10, 10}, kMonitors, -1, 1},
      {"no monitors", {0, 0, 10, 10}, {}, -1, -1},
  };
  for (const auto& c : cases) {
    // Without the nearest search, no overlap gives -1; with it, -1 is left for an empty monitor
    // list.
    EXPECT_EQ(graphics::FindMonitorForRect(c.rect, c.monitors, false), c.overlapped) << c.name;
    EXPECT_EQ(graphics::FindMonitorForRect(c.rect, c.monitors, true), c.nearest) << c.name << " (nearest)";
  }
}

TEST(MonitorRectsTest, AWindowOffEveryMonitorGoesBackToTheNearestEdge) {
  // An empty result means that the window stays where it is, and a partial overlap is enough for
  // that. Past the second's corner, the window ends flush with it: 1824 - 100 = 1724 and 868 - 50
  // = 818. Below the first, x stays 300 and y becomes 600 - 50 = 550.
  const struct {
    const char* name;
    WindowRect client;
    std::vector<WindowRect> monitors;
    std::optional<WindowRect> placed;
  } cases[] = {
      {"left of the first", {-500, 200, 100, 50}, kMonitors, WindowRect{0, 200, 100, 50}},
      {"above the first", {300, -400, 100, 50}, kMonitors, WindowRect{300, 0, 100, 50}},
      {"past the second's corner", {3000, 2000, 100, 50}, kMonitors, WindowRect{1724, 818, 100, 50}},
      {"below the first", {300, 900, 100, 50}, kMonitors, WindowRect{300, 550, 100, 50}},
      {"on a monitor", {10, 10, 100, 50}, kMonitors, std::nullopt},
      {"partly on one", {-50, -20, 100, 50}, kMonitors, std::nullopt},
      {"no monitors", {-500, 200, 100, 50}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<WindowRect> placed = graphics::KeepOnMonitor(c.client, c.monitors);
    // The assertion makes both sides agree, so after the skip below both optionals hold a
    // rectangle and can be read.
    ASSERT_EQ(placed.has_value(), c.placed.has_value()) << c.name;
    if (!placed) continue;
    EXPECT_EQ(placed->x, c.placed->x) << c.name;
    EXPECT_EQ(placed->y, c.placed->y) << c.name;
    EXPECT_EQ(placed->width, c.placed->width) << c.name;
    EXPECT_EQ(placed->height, c.placed->height) << c.name;
  }
}

}  // namespace
}  // namespace graphics_test
