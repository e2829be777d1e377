// The runner's renderer on the main window (App_Renderer.h).
//
// The host keeps the window and its event queue; the renderer makes its device on that window
// and only draws into it. The host paces frames, so the renderer never waits for vertical syncs
// itself.

#include "runner/app/App_Renderer.h"

#include <cstdio>
#include <vector>

#include "runner/app/App_Services.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"
#include "runner/world/World.h"

namespace app {

namespace {

constexpr int32_t kPresentPaces = 2;  // graphics::FramePacing::timing_method: the host paces

// Says which device the renderer got, or why it has none.
void LogDevice(const graphics::Graphics& p_graphics, const platform::PlatformWindow& p_window) {
  platform::tagIConsole& log = platform::DebugConsole();
  const gal::Device* device = p_graphics.Device();
  if (device == nullptr) {
    log.OutputError(p_window.HasFeature(platform::WindowFeature::GlSurface)
                        ? "Graphics device: no GL device could be made\n"
                        : "Graphics device: the window cannot take a GL context\n");
    return;
  }
  const int32_t width = p_graphics.display.FrameWidth();
  const int32_t height = p_graphics.display.FrameHeight();
  if (device->GetDriverType() == gal::DriverType::Null)
    log.Output("Graphics device: headless, %d x %d\n", width, height);
  else
    log.Output("Graphics device: OpenGL on %s, %d x %d\n", device->Description(), width, height);
}

}  // namespace

void StartRenderer(platform::PlatformWindow& r_window, uint32_t p_window_flags) {
  graphics::Graphics& graphics = graphics::Graphics::Create();
  graphics.display.pacing.timing_method = kPresentPaces;
  InstallRendererServices(graphics);
  graphics.Init(&r_window, r_window.ClientWidth(), r_window.ClientHeight(), p_window_flags);
  LogDevice(graphics, r_window);
}

void StopRenderer() {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (graphics == nullptr) return;
  if (graphics->Device() != nullptr)
    platform::DebugConsole().Output("Graphics device: %llu frames presented\n",
                                    static_cast<unsigned long long>(graphics->display.PresentCount()));
  if (graphics->Device() != nullptr) {
    const gal::FrameSkipCounts skipped = graphics->Device()->GetFrameSkipCounts();
    if (skipped.draws_skipped + skipped.copies_skipped > 0)
      platform::DebugConsole().Output(
          "Graphics device: %llu draws left out (and %llu copies), as no screenshot shows them\n",
          static_cast<unsigned long long>(skipped.draws_skipped),
          static_cast<unsigned long long>(skipped.copies_skipped));
  }
  graphics->Shutdown();
  graphics::Graphics::Destroy();
}

graphics::Graphics& Renderer() {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  RUNNER_ASSERT(graphics != nullptr, "the renderer is used outside Init Graphics ... shut-down");
  return *graphics;
}

bool RendererDraws() {
  const graphics::Graphics* graphics = graphics::Graphics::Get();
  const gal::Device* device = graphics != nullptr ? graphics->Device() : nullptr;
  return device != nullptr && device->GetDriverType() != gal::DriverType::Null;
}

void SaveScreenshot(const std::string& p_path) {
  std::string error = "no frame to read";
  if (RendererDraws()) {
    graphics::Graphics& graphics = Renderer();
    const int32_t width = graphics.display.FrameWidth();
    const int32_t height = graphics.display.FrameHeight();
    uint32_t format = 0;
    const std::vector<uint8_t> bytes = graphics.GrabScreenRect(0, 0, width, height, &format);
    // The window shows no transparency: the picture is written without its alpha, as a whole
    // file (a device or pipe in its place is written, not replaced).
    const graphics::ImageResult<std::vector<uint8_t>> png =
        bytes.empty() ? graphics::ImageResult<std::vector<uint8_t>>{.value = std::nullopt, .error = error}
                      : graphics::EncodeOpaquePng(bytes, width, height);
    if (!png.Ok()) {
      error = png.error;
    } else if (data::WriteWholeFileUtf8(p_path.c_str(), png.value->data(), int32_t(png.value->size()))) {
      return;
    } else {
      error = "the file cannot be written";
    }
  }
  std::fprintf(stderr, "The screenshot %s was not written: %s\n", p_path.c_str(), error.c_str());
}

void BeginWatchedFrame(bool p_watched) {
  if (gal::Device* device = Renderer().Device()) device->BeginFrame(p_watched);
}

bool LeftOutDrawingReadBack() {
  const gal::Device* device = Renderer().Device();
  return device != nullptr && device->GetFrameSkipCounts().stale_read_backs > 0;
}

}  // namespace app
