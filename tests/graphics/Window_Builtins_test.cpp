// The window and display built-ins on SDL's offscreen driver: size and mode changes reported back
// by the queries, and the small state the built-ins keep.
#include <gtest/gtest.h>

#include <vector>

#include "tests/graphics/Graphics_Builtin_Fixture.h"

namespace graphics_test {
namespace {

class WindowTest : public GraphicsBuiltinTest {};

TEST_F(WindowTest, SizeChangesAreReportedAndZeroSizesIgnored) {
  EXPECT_EQ(Real(Call("window_get_width")), gal_test::kWidth);
  Call("window_set_size", {Num(100), Num(50)});
  EXPECT_EQ(Real(Call("window_get_width")), 100);
  EXPECT_EQ(Real(Call("window_get_height")), 50);
  Call("window_set_size", {Num(0), Num(100)});
  EXPECT_EQ(Real(Call("window_get_width")), 100);
  EXPECT_EQ(Real(Call("window_get_height")), 50);
  Call("window_set_rectangle", {Num(10), Num(20), Num(120), Num(60)});
  EXPECT_EQ(Real(Call("window_get_width")), 120);
  EXPECT_EQ(Real(Call("window_get_height")), 60);
}

TEST_F(WindowTest, FullscreenIsReportedAtOnceAndTakesTheDisplayAtTheReset) {
  EXPECT_EQ(Real(Call("window_get_fullscreen")), 0);
  Call("window_enable_borderless_fullscreen", {Num(1)});
  Call("window_set_fullscreen", {Num(1)});
  EXPECT_EQ(Real(Call("window_get_fullscreen")), 1);
  for (int frame = 0; frame < 10; ++frame) G().StepDisplayReset();
  EXPECT_EQ(Real(Call("window_get_width")), Real(Call("display_get_width")));
  EXPECT_EQ(Real(Call("window_get_height")), Real(Call("display_get_height")));
  Call("window_set_fullscreen", {Num(0)});
  for (int frame = 0; frame < 10; ++frame) G().StepDisplayReset();
  EXPECT_EQ(Real(Call("window_get_fullscreen")), 0);
  EXPECT_EQ(Real(Call("window_get_width")), gal_test::kWidth);
}

TEST_F(WindowTest, SettersAndTheirQueries) {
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
  EXPECT_TRUE(script::IsKind(Call("window_mouse_get_locked"), script::ValueKind::Bool));
  EXPECT_EQ(Real(Call("window_mouse_get_locked")), 1);
}

TEST_F(WindowTest, VisibleRectsGiveEightValuesPerMonitor) {
  const double width = Real(Call("display_get_width")), height = Real(Call("display_get_height"));
  const std::vector<double> outside =
      Contents(Call("window_get_visible_rects", {Num(-500), Num(-500), Num(-400), Num(-400)}));
  ASSERT_EQ(outside.size(), 8u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(outside[size_t(i)], 0) << i;
  EXPECT_EQ(outside[6] - outside[4], width);
  const std::vector<double> partly = Contents(Call("window_get_visible_rects", {Num(-10), Num(5), Num(20), Num(30)}));
  EXPECT_EQ(partly[0], outside[4]);
  EXPECT_EQ(partly[2], 20);
  EXPECT_EQ(partly[7] - partly[5], height);
}

}  // namespace
}  // namespace graphics_test
