// The SDL window's GL surface under the offscreen driver, which keeps the size it was made with:
// a size limit that makes SDL resize the window gives the window a surface of its new size at
// once, the limits stay with the window when it is made again at another size, and new limits
// replace old ones whatever the old ones were.
#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Window_System.h"
#include "tests/gal/Gal_Fixture.h"

namespace {

using gal_test::kHeight;
using gal_test::kWidth;

constexpr uint32_t kSurfaceFill = 0xFF302010;
constexpr uint32_t kNoSurfacePixel = 0x12345678;  // left where the surface has no pixel to read

struct SurfaceLimits {
  int32_t min_width = 0;  // 0: none
  int32_t min_height = 0;
  int32_t max_width = 0;
  int32_t max_height = 0;
};

// The pixels of the current GL surface's p_width x p_height corner, as the last frame left them;
// kNoSurfacePixel where the surface is smaller.
std::vector<uint32_t> SurfacePixels(int32_t p_width, int32_t p_height) {
  const auto bind_framebuffer =
      reinterpret_cast<void (*)(GLenum, GLuint)>(SDL_GL_GetProcAddress("glBindFramebuffer"));
  const auto bind_buffer = reinterpret_cast<void (*)(GLenum, GLuint)>(SDL_GL_GetProcAddress("glBindBuffer"));
  const auto get_integer = reinterpret_cast<void (*)(GLenum, GLint*)>(SDL_GL_GetProcAddress("glGetIntegerv"));
  const auto read_buffer = reinterpret_cast<void (*)(GLenum)>(SDL_GL_GetProcAddress("glReadBuffer"));
  const auto read_pixels = reinterpret_cast<void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)>(
      SDL_GL_GetProcAddress("glReadPixels"));
  std::vector<uint32_t> pixels(size_t(p_width) * size_t(p_height), kNoSurfacePixel);
  if (!bind_framebuffer || !bind_buffer || !get_integer || !read_buffer || !read_pixels) {
    ADD_FAILURE() << "no GL entry points";
    return pixels;
  }
  bind_framebuffer(GL_FRAMEBUFFER, 0);
  bind_buffer(GL_PIXEL_PACK_BUFFER, 0);
  GLint drawn = GL_BACK;  // the buffer the frame went to (an offscreen surface reads another)
  get_integer(GL_DRAW_BUFFER, &drawn);
  read_buffer(GLenum(drawn));
  read_pixels(0, 0, p_width, p_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// Sets p_limits on p_window.
void SetLimits(platform::PlatformWindow& p_window, const SurfaceLimits& p_limits) {
  p_window.SetSizeLimits(p_limits.min_width, p_limits.min_height, p_limits.max_width, p_limits.max_height);
}

// A hidden SDL window of kWidth x kHeight with a GL surface; null (with a failure) if there is none.
std::unique_ptr<platform::PlatformWindow> LimitsWindow() {
  std::unique_ptr<platform::PlatformWindow> window = platform::CreatePlatformWindow("sdl");
  if (!window->Init({.caption = "limits", .width = kWidth, .height = kHeight, .hidden = true}) ||
      !window->HasFeature(platform::WindowFeature::GlSurface)) {
    ADD_FAILURE() << "no SDL window with a GL surface";
    return nullptr;
  }
  return window;
}

// Checks that p_window's client area is p_width x p_height (p_when names the moment).
void ExpectSize(const platform::PlatformWindow& p_window, int32_t p_width, int32_t p_height,
                const char* p_when) {
  SCOPED_TRACE(p_when);
  EXPECT_EQ(p_window.ClientWidth(), p_width);
  EXPECT_EQ(p_window.ClientHeight(), p_height);
}

// Limits that make SDL resize the window: the window reports its new size, and the frame presented
// next covers the whole window, up to its new edges (it is presented before the display is reset
// at the new size: the frame is stretched over the window).
TEST(SdlWindowSurface, ALimitThatResizesTheWindowGivesItASurfaceOfItsNewSize) {
  struct Case {
    const char* name;
    SurfaceLimits limits;
    int32_t width;  // the window's size after the limits
    int32_t height;
  };
  const Case cases[] = {
      {"minimum width raised", {.min_width = kWidth + 16}, kWidth + 16, kHeight},
      {"minimum height raised", {.min_height = kHeight + 8}, kWidth, kHeight + 8},
      {"both minimums raised",
       {.min_width = kWidth + 4, .min_height = kHeight + 12},
       kWidth + 4,
       kHeight + 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gal_test::Renderer r("sdl");
    ASSERT_TRUE(r.Ready());
    ASSERT_TRUE(r.window->HasFeature(platform::WindowFeature::GlSurface));
    SetLimits(*r.window, c.limits);
    ASSERT_EQ(r.window->ClientWidth(), c.width);
    ASSERT_EQ(r.window->ClientHeight(), c.height);
    // The resize is reported, once, as SDL reports it.
    std::vector<platform::WindowEvent> resizes;
    platform::WindowEvent event;
    while (r.window->PollEvent(&event))
      if (event.kind == platform::WindowEventKind::Resized) resizes.push_back(event);
    ASSERT_EQ(resizes.size(), 1u);
    EXPECT_EQ(resizes[0].x, c.width);
    EXPECT_EQ(resizes[0].y, c.height);
    ASSERT_TRUE(r.graphics->BeginFrame());
    r.graphics->targets.Clear(kSurfaceFill, 1.0f, 0, graphics::kClearColour);
    ASSERT_TRUE(r.graphics->PresentFrame(true));
    const std::vector<uint32_t> pixels = SurfacePixels(c.width, c.height);
    EXPECT_EQ(pixels.front(), kSurfaceFill);  // bottom left
    EXPECT_EQ(pixels.back(), kSurfaceFill);   // top right
    size_t unfilled = 0;
    for (const uint32_t pixel : pixels) unfilled += pixel != kSurfaceFill ? 1 : 0;
    EXPECT_EQ(unfilled, 0u);
  }
}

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
      {"maximum width",
       {.max_width = kWidth - 16},
       kWidth - 24,
       kHeight,
       kWidth + 40,
       kHeight,
       kWidth - 16,
       kHeight},
      {"maximum height",
       {.max_height = kHeight - 8},
       kWidth,
       kHeight - 12,
       kWidth,
       kHeight + 40,
       kWidth,
       kHeight - 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<platform::PlatformWindow> window = LimitsWindow();
    ASSERT_NE(window, nullptr);
    SetLimits(*window, c.limits);
    window->SetClientSize(c.within_width, c.within_height);
    ExpectSize(*window, c.within_width, c.within_height, "a size within the limits");
    window->SetClientSize(c.asked_width, c.asked_height);
    ExpectSize(*window, c.width, c.height, "a size past the limits");
    window->Shutdown();
  }
}

// New limits whose minimum is above the old maximum replace the old limits whole: the window
// grows to the new minimum and keeps clamping sizes to it.
TEST(SdlWindowSurface, SizeLimitsAboveTheOldMaximumReplaceTheOldLimits) {
  struct Case {
    const char* name;
    SurfaceLimits before;  // limits that shrink the window
    SurfaceLimits limits;  // a minimum above the old maximum
    int32_t asked_width;   // a size below the new minimum
    int32_t asked_height;
    int32_t width;  // the size the window takes, after the limits and for the asked size
    int32_t height;
  };
  const Case cases[] = {
      {"width",
       {.max_width = kWidth - 16},
       {.min_width = kWidth + 16, .max_width = kWidth + 40},
       8,
       kHeight,
       kWidth + 16,
       kHeight},
      {"height",
       {.max_height = kHeight - 8},
       {.min_height = kHeight + 8, .max_height = kHeight + 24},
       kWidth,
       4,
       kWidth,
       kHeight + 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<platform::PlatformWindow> window = LimitsWindow();
    ASSERT_NE(window, nullptr);
    SetLimits(*window, c.before);
    SetLimits(*window, c.limits);
    ExpectSize(*window, c.width, c.height, "the new limits");
    window->SetClientSize(c.asked_width, c.asked_height);
    ExpectSize(*window, c.width, c.height, "a size below the new minimum");
    window->Shutdown();
  }
}

}  // namespace
