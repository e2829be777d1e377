// Textured quads drawn through the texture-page routines (a page made from a PNG, decoded on
// first use) on Mesa's software rasteriser: quads a second at several counts a frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"

namespace {

// Measures quads drawn from one small texture page, from filling the batch to a finished frame.
// The initialiser here sets the driver variables during static initialisation, ahead of the window
// and device made in the benchmark. Setup and teardown stay outside the timed loop, while
// presenting and the pixel read are inside it.
const bool g_headless = [] {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  return true;
}();

constexpr int32_t kSide = 256;

void BM_PageQuadsDrawnOnLlvmpipe(benchmark::State& p_state) {
  const graphics::GraphicsSystem owner;
  graphics::Graphics& graphics = graphics::Graphics::Create();
  std::unique_ptr<platform::PlatformWindow> window = platform::CreatePlatformWindow("sdl");
  // The tests run in this order because each needs the one before it; a failure at any of them
  // shares one teardown.
  if (!window || !window->Init({.caption = "bench", .width = kSide, .height = kSide, .hidden = true}) ||
      !graphics.Init(window.get(), kSide, kSide, 0) || graphics.Device() == nullptr) {
    graphics.Shutdown();
    graphics::Graphics::Destroy();
    p_state.SkipWithError("no device");
    return;
  }
  graphics.display.pacing.timing_method = 2;  // present without pacing waits
  std::vector<uint32_t> texels(16 * 16, 0xFF80C0FF);
  const std::vector<uint8_t> png = *graphics::EncodePng(texels.data(), 16, 16).value;
  const int32_t page = graphics.texture_pages.CreateFromImage(png.data(), png.size());
  graphics::TPageEntry entry{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(page)};
  const int64_t quads = p_state.range(0);
  uint32_t pixel = 0;
  for (auto _ : p_state) {
    graphics.BeginFrame();
    for (int64_t i = 0; i < quads; ++i) {
      const auto x = float((i * 8) % kSide);
      // Integer division picks the row: quad 40 gives 320 / 256 = 1, so y is 8 and x is 64. At
      // half scale each image covers 8 x 8 pixels, so 1024 quads fill the window and later ones
      // start again from the top.
      const auto y = float((i * 8 / kSide * 8) % kSide);
      graphics.texture_pages.EntryDraw(&entry, 0, 0, x, y, 0.5f, 0.5f, 0, 0xFFFFFF, 1);
    }
    graphics.PresentFrame(true);
    graphics.ReadPixel(0, 0, &pixel);  // waits until the frame is drawn
    benchmark::DoNotOptimize(pixel);
  }
  // Without UseRealTime the rate is taken over the calling thread's CPU time.
  p_state.counters["quads/s"] =
      benchmark::Counter(double(p_state.iterations() * quads), benchmark::Counter::kIsRate);
  graphics.Shutdown();
  graphics::Graphics::Destroy();
}

BENCHMARK(BM_PageQuadsDrawnOnLlvmpipe)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
