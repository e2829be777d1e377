// The SDL window's GL surface under the offscreen driver, which keeps the size it was made with:
// the window's size limits stay with it when it is made again at another size.
#include <cstdint>
#include <memory>

#include "runner/platform/Window_System.h"
#include "tests/gal/Gal_Fixture.h"

namespace {

using gal_test::kHeight;
using gal_test::kWidth;

struct SurfaceLimits {
  int32_t min_width = 0;  // 0: none
  int32_t min_height = 0;
  int32_t max_width = 0;
  int32_t max_height = 0;
};

// A window made again at another size (its surface follows) keeps clamping sizes to its limits.
TEST(SdlWindowSurface, SizeLimitsStayWithAWindowMadeAgainAtAnotherSize) {
  struct Case {
    const char* name;
    SurfaceLimits limits;
    int32_t within_width;  // a size the limits allow, other than the window's
    int32_t within_height;
    int32_t asked_width;  // a size past the limits
    int32_t asked_height;
    int32_t width;  // the size the window takes for it
    int32_t height;
  };
  const Case cases[] = {
      {"minimum width", {.min_width = kWidth + 16}, kWidth + 32, kHeight, 8, kHeight, kWidth + 16, kHeight},
      {"minimum height", {.min_height = kHeight + 8}, kWidth, kHeight + 16, kWidth, 4, kWidth, kHeight + 8},
      {"maximum width", {.max_width = kWidth - 16}, kWidth - 24, kHeight, kWidth + 40, kHeight, kWidth - 16, kHeight},
      {"maximum height", {.max_height = kHeight - 8}, kWidth, kHeight - 12, kWidth, kHeight + 40, kWidth, kHeight - 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<platform::PlatformWindow> window = platform::CreatePlatformWindow("sdl");
    ASSERT_TRUE(window->Init({.caption = "limits", .width = kWidth, .height = kHeight, .hidden = true}));
    ASSERT_TRUE(window->HasFeature(platform::WindowFeature::GlSurface));
    const SurfaceLimits& limits = c.limits;
    window->SetSizeLimits(limits.min_width, limits.min_height, limits.max_width, limits.max_height);
    window->SetClientSize(c.within_width, c.within_height);
    EXPECT_EQ(window->ClientWidth(), c.within_width);
    EXPECT_EQ(window->ClientHeight(), c.within_height);
    window->SetClientSize(c.asked_width, c.asked_height);
    EXPECT_EQ(window->ClientWidth(), c.width);
    EXPECT_EQ(window->ClientHeight(), c.height);
    window->Shutdown();
  }
}

}  // namespace
