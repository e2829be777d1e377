// The splash image keeps its aspect inside the window: bars at the sides of a wider window,
// above and below in a taller one.

#include <gtest/gtest.h>

#include "runner/app/App_Startup.h"

namespace app {
namespace {

TEST(Splash, FitKeepsTheImageAspect) {
  struct Row {
    const char* name;
    int32_t window_width, window_height, image_width, image_height;
    SplashRect expected;
  };
  const Row rows[] = {
      {"same aspect", 640, 480, 320, 240, {0, 0, 1, 1}},
      {"image wider: bars above and below", 400, 400, 400, 200, {0, 0.25, 1, 0.75}},
      {"window wider: bars left and right", 800, 400, 200, 200, {0.25, 0, 0.75, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SplashRect rect = FitSplash(row.window_width, row.window_height, row.image_width, row.image_height);
    EXPECT_DOUBLE_EQ(rect.left, row.expected.left);
    EXPECT_DOUBLE_EQ(rect.top, row.expected.top);
    EXPECT_DOUBLE_EQ(rect.right, row.expected.right);
    EXPECT_DOUBLE_EQ(rect.bottom, row.expected.bottom);
  }
}

}  // namespace
}  // namespace app
