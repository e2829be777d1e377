// The window and display built-ins on SDL's offscreen driver: size and mode changes reported back
// by the queries, and the small state the built-ins keep.
#include <gtest/gtest.h>

#include <vector>

#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/platform/Window_System.h"
#include "tests/graphics/Graphics_Builtin_Fixture.h"
#include "tests/support/Input_Runner.h"

namespace graphics_test {
namespace {

// The window built-ins reach the input subsystem (the mouse, the lock, the dialogs' caption).
class WindowTest : public GraphicsBuiltinTest {
 protected:
  host::HostSystem m_host;  // the game's options the cursor follows
  input::InputSystem m_input;
};

TEST_F(WindowTest, SizeChangesAreReportedAndZeroSizesIgnored) {
  EXPECT_EQ(Real(Call("window_get_width")), gal_test::kWidth);
  Call("window_set_size", {Num(100), Num(50)});
  EXPECT_EQ(Real(Call("window_get_width")), 100);
  EXPECT_EQ(Real(Call("window_get_height")), 50);
  // One zero side refuses the whole call: the height of 100 is not taken either.
  Call("window_set_size", {Num(0), Num(100)});
  EXPECT_EQ(Real(Call("window_get_width")), 100);
  EXPECT_EQ(Real(Call("window_get_height")), 50);
  Call("window_set_rectangle", {Num(10), Num(20), Num(120), Num(60)});
  EXPECT_EQ(Real(Call("window_get_width")), 120);
  EXPECT_EQ(Real(Call("window_get_height")), 60);
}

// The limits reach the window: a size past them is held to them; 0 takes a limit off.
TEST_F(WindowTest, SizeLimitsHoldTheWindowsSize) {
  Call("window_set_max_width", {Num(90)});
  Call("window_set_min_height", {Num(40)});
  // Each side is held to its own limit: the width drops from 120 to 90 and the height rises from
  // 20 to 40.
  Call("window_set_size", {Num(120), Num(20)});
  EXPECT_EQ(Real(Call("window_get_width")), 90);
  EXPECT_EQ(Real(Call("window_get_height")), 40);
  Call("window_set_max_width", {Num(0)});
  // A negative limit is stored as 0, as the window record shows at the end, and so means no limit.
  // The same 120 x 20 request then passes unchanged.
  Call("window_set_min_height", {Num(-5)});
  Call("window_set_size", {Num(120), Num(20)});
  EXPECT_EQ(Real(Call("window_get_width")), 120);
  EXPECT_EQ(Real(Call("window_get_height")), 20);
  EXPECT_EQ(G().WindowRecord().min_height, 0);
}

TEST_F(WindowTest, FullscreenIsReportedAtOnceAndTakesTheDisplayAtTheReset) {
  EXPECT_EQ(Real(Call("window_get_fullscreen")), 0);
  Call("window_enable_borderless_fullscreen", {Num(1)});
  Call("window_set_fullscreen", {Num(1)});
  // Read before any reset step: the query answers with the mode asked for, while the size follows
  // only once the reset has run.
  EXPECT_EQ(Real(Call("window_get_fullscreen")), 1);
  // Ten steps are more than enough for the reset to finish; the test doesn't pin down at which
  // step it happens.
  for (int frame = 0; frame < 10; ++frame) G().StepDisplayReset();
  EXPECT_EQ(Real(Call("window_get_width")), Real(Call("display_get_width")));
  EXPECT_EQ(Real(Call("window_get_height")), Real(Call("display_get_height")));
  Call("window_set_fullscreen", {Num(0)});
  for (int frame = 0; frame < 10; ++frame) G().StepDisplayReset();
  EXPECT_EQ(Real(Call("window_get_fullscreen")), 0);
  // Leaving fullscreen brings back the width the window had before, not the display's.
  EXPECT_EQ(Real(Call("window_get_width")), gal_test::kWidth);
}

TEST_F(WindowTest, SettersAndTheirQueries) {
  // The rows run in order and share one state. Timing method 3 is refused, so the query still
  // gives the 0 set by the row before it. Hiding the window is the row where the query does not
  // follow the setter: it still answers 1.
  const struct {
    const char* setter;
    double value;
    const char* getter;
    double expected;
  } cases[] = {
      {"window_set_cursor", -1, "window_get_cursor", -1},
      {"window_set_colour", 0x123456, "window_get_colour", 0x123456},
      {"window_set_showborder", 0, "window_get_showborder", 0},
      {"display_set_timing_method", 0, "display_get_timing_method", 0},
      {"display_set_timing_method", 3, "display_get_timing_method", 0},
      {"display_set_sleep_margin", 4, "display_get_sleep_margin", 4},
      {"window_set_visible", 0, "window_get_visible", 1},
  };
  for (const auto& c : cases) {
    Call(c.setter, {Num(c.value)});
    EXPECT_EQ(Real(Call(c.getter)), c.expected) << c.setter << " " << c.value;
  }
  Call("window_set_caption", {Str("a caption")});
  EXPECT_EQ(Text(Call("window_get_caption")), "a caption");
  Call("window_mouse_set_locked", {Num(1)});
  // The kind is checked apart from the value, because a plain number 1 would pass the check below
  // as well.
  EXPECT_TRUE(script::IsKind(Call("window_mouse_get_locked"), script::ValueKind::Bool));
  EXPECT_EQ(Real(Call("window_mouse_get_locked")), 1);
}

TEST_F(WindowTest, VisibleRectsGiveEightValuesPerMonitor) {
  const double width = Real(Call("display_get_width")), height = Real(Call("display_get_height"));
  // The visible part comes first (left, top, right, bottom), then the monitor's own rectangle in
  // the same order at 4 to 7. A rectangle off the monitor gives zeros for the first four.
  const std::vector<double> outside =
      Contents(Call("window_get_visible_rects", {Num(-500), Num(-500), Num(-400), Num(-400)}));
  // Stops the test before the indexing below; eight values also mean that there is one monitor.
  ASSERT_EQ(outside.size(), 8u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(outside[size_t(i)], 0) << i;
  EXPECT_EQ(outside[6] - outside[4], width);
  // Only the left side sticks out, so -10 is cut to the monitor's left edge while the right side
  // stays at 20.
  const std::vector<double> partly =
      Contents(Call("window_get_visible_rects", {Num(-10), Num(5), Num(20), Num(30)}));
  EXPECT_EQ(partly[0], outside[4]);
  EXPECT_EQ(partly[2], 20);
  EXPECT_EQ(partly[7] - partly[5], height);
}

// The display reset after a resize brings a window that is off every monitor (here the offscreen
// driver's one) back to the monitor's nearest edge, and leaves one that is on it where it is.
TEST_F(WindowTest, AResizedWindowOffTheMonitorComesBackToItsEdge) {
  const std::vector<platform::WindowRect> monitors = G().Window()->Monitors();
  ASSERT_EQ(monitors.size(), 1u);
  const platform::WindowRect monitor = monitors[0];
  // Right and bottom are the first pixels past the monitor, so a 100 x 50 window against that
  // corner stands at right - 100, bottom - 50.
  const int32_t right = monitor.x + monitor.width, bottom = monitor.y + monitor.height;
  // An axis already within the monitor keeps its value: the window to the left moves only in x and
  // the one above only in y.
  const struct {
    const char* name;
    int32_t x, y;
    int32_t expected_x, expected_y;
  } cases[] = {
      {"left of it", monitor.x - 5000, monitor.y + 100, monitor.x, monitor.y + 100},
      {"past its corner", right + 3000, bottom + 2000, right - 100, bottom - 50},
      {"above it", monitor.x + 30, monitor.y - 900, monitor.x + 30, monitor.y},
      {"on it", monitor.x + 10, monitor.y + 20, monitor.x + 10, monitor.y + 20},
  };
  for (const auto& c : cases) {
    // Each case begins at 80 x 40 with that reset finished, so the later 100 x 50 is a real change
    // of size and starts a new reset.
    Call("window_set_size", {Num(80), Num(40)});
    for (int frame = 0; frame < 10; ++frame) G().StepDisplayReset();
    // The move must come before the resize and with no step between them: it is the reset after
    // the resize that finds the window off the monitor.
    Call("window_set_position", {Num(c.x), Num(c.y)});
    Call("window_set_size", {Num(100), Num(50)});
    for (int frame = 0; frame < 10; ++frame) G().StepDisplayReset();
    EXPECT_EQ(Real(Call("window_get_x")), c.expected_x) << c.name;
    EXPECT_EQ(Real(Call("window_get_y")), c.expected_y) << c.name;
  }
}

// Device 0's mouse as the input state holds it: client pixels, the frame's movement, the screen
// point, and room points through whatever maps window points (here a stand-in that doubles them
// and adds the view).
TEST_F(WindowTest, MouseQueriesReadTheInputState) {
  input::IOInit();
  ::testing_support::InputRunnerStandIn runner;
  runner.to_room = [](int32_t p_view, float p_x, float p_y, float* out_x, float* out_y) {
    *out_x = p_x * 2 + float(p_view);
    *out_y = p_y * 2;
  };
  // Each message is followed by an update, so the movement is the difference between the two
  // updates: 15 - 12 = 3 and 9 - 7 = 2.
  input::MouseMoveMessage(12, 7);
  input::InputUpdate();
  input::MouseMoveMessage(15, 9);
  input::InputUpdate();
  const struct {
    const char* name;
    std::vector<double> args;
    double expected;
  } cases[] = {
      {"window_mouse_get_x", {}, 15},       {"window_mouse_get_y", {}, 9},
      {"window_mouse_get_delta_x", {}, 3},  {"window_mouse_get_delta_y", {}, 2},
      {"window_view_mouse_get_x", {3}, 33}, {"window_view_mouse_get_y", {3}, 18},
      {"window_views_mouse_get_x", {}, 29}, {"window_views_mouse_get_y", {}, 18},
  };
  for (const auto& c : cases) {
    const RValue& result = c.args.empty() ? Call(c.name) : Call(c.name, {Num(c.args[0])});
    EXPECT_EQ(Real(result), c.expected) << c.name;
  }
  // The screen point is the window's position plus the client point, so the expected value is
  // built from the window's own queries.
  EXPECT_EQ(Real(Call("display_mouse_get_x")), Real(Call("window_get_x")) + 15);
  EXPECT_EQ(Real(Call("display_mouse_get_y")), Real(Call("window_get_y")) + 9);
  Call("window_mouse_set_locked", {Num(1)});
  EXPECT_TRUE(input::MouseLocked()) << "the lock reaches the input layer";
  // The lock is released again before the input layer shuts down.
  Call("window_mouse_set_locked", {Num(0)});
  EXPECT_FALSE(input::MouseLocked());
  input::IOShutdown();
}

TEST_F(WindowTest, TheCaptionIsTheDialogsTitleToo) {
  Call("window_set_caption", {Str("Deep Dive")});
  EXPECT_EQ(Text(Call("window_get_caption")), "Deep Dive");
  // The dialogs' caption is read from the input layer directly, to show that the built-in passes
  // the text on besides keeping it for its own query.
  EXPECT_EQ(input::DialogCaption(), "Deep Dive");
}

}  // namespace
}  // namespace graphics_test
