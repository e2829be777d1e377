// Textured quads through the vertex batch: how many a second the batch takes (headless device,
// nothing rasterised) and how many a second reach pixels on Mesa's software rasteriser.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"

namespace {

// Initialising this constant runs the lambda before main, so both variables are in place before a
// Scene opens a window or a device. The last argument of setenv replaces values already present in
// the environment.
const bool g_headless = [] {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  return true;
}();

// A multiple of the 8-pixel quad side, so quads tile the window as 32 columns by 32 rows, 1024 to
// a full layer.
constexpr int32_t kSide = 256;

struct Scene {
  // When the window cannot be made or initialised, it is left null and Graphics::Init is not
  // reached; RunQuads tests for that before touching the device.
  explicit Scene(const char* p_window_backend) {
    graphics = &graphics::Graphics::Create();
    window = platform::CreatePlatformWindow(p_window_backend);
    if (!window || !window->Init({.caption = "bench", .width = kSide, .height = kSide, .hidden = true})) {
      window.reset();
      return;
    }
    graphics->Init(window.get(), kSide, kSide, 0);
    graphics->display.pacing.timing_method = 2;  // present without pacing waits
    std::vector<uint32_t> texels(16 * 16, 0xFF80C0FF);
    graphics::TextureInfo info;
    texture = graphics->textures.CreateTextureFromPixels(texels.data(), texels.size() * 4, 16, 16, &info,
                                                         graphics::kFormatRgba8);
  }
  // The destructor body runs before the members are destroyed, so the renderer shuts down while
  // its window still exists.
  ~Scene() {
    graphics->Shutdown();
    graphics::Graphics::Destroy();
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // One frame of p_quads 8 x 8 quads over the window, presented.
  void Frame(int64_t p_quads) {
    graphics->BeginFrame();
    const uint32_t colours[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    for (int64_t i = 0; i < p_quads; ++i) {
      // Quads fill the window row by row and start again at the top after 1024. For i = 33, i * 8
      // is 264, so x is 8, and 264 / 256 * 8 puts y at 8; the integer division must come before
      // the second multiplication. 20000 quads therefore cover the window about 19.5 times.
      const float x = static_cast<float>((i * 8) % kSide);
      const float y = static_cast<float>((i * 8 / kSide * 8) % kSide);
      const float corners[8] = {x, y, x + 8, y, x + 8, y + 8, x, y + 8};
      graphics->AddTexturedQuad(texture, corners, 0, 0, 1, 1, colours);
    }
    graphics->PresentFrame(true);
  }

  graphics::GraphicsSystem owner;                    // holds the renderer
  std::unique_ptr<platform::PlatformWindow> window;  // outlives the renderer
  graphics::Graphics* graphics = nullptr;
  graphics::GPUTexture* texture = nullptr;
};

void RunQuads(benchmark::State& p_state, const char* p_backend) {
  Scene scene(p_backend);
  if (!scene.window || scene.graphics->Device() == nullptr) {
    p_state.SkipWithError("no device");
    return;
  }
  const int64_t quads = p_state.range(0);
  // Held by value, so the frames drawn below cannot change it and the subtraction after the loop
  // counts just their batches.
  const graphics::BatchStatistics before = scene.graphics->batch.Statistics();
  uint32_t pixel = 0;
  for (auto _ : p_state) {
    scene.Frame(quads);
    scene.graphics->ReadPixel(0, 0, &pixel);  // waits until the frame is drawn
    benchmark::DoNotOptimize(pixel);
  }
  p_state.SetItemsProcessed(p_state.iterations() * quads);
  const graphics::BatchStatistics& after = scene.graphics->batch.Statistics();
  p_state.counters["draws/frame"] =
      static_cast<double>(after.batches - before.batches) / static_cast<double>(p_state.iterations());
  // Unlike the draws, this is the value at the end of the run, not a difference.
  p_state.counters["ring"] = after.ring_buffers;
  p_state.counters["quads/s"] =
      benchmark::Counter(static_cast<double>(p_state.iterations() * quads), benchmark::Counter::kIsRate);
}

void BM_QuadsSubmittedHeadless(benchmark::State& p_state) {
  RunQuads(p_state, "null");
}
void BM_QuadsDrawnOnLlvmpipe(benchmark::State& p_state) {
  RunQuads(p_state, "sdl");
}

// The cost per quad should stay flat across these counts.
BENCHMARK(BM_QuadsSubmittedHeadless)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
// 1000 quads stay just short of one full layer, so the larger counts add overdraw rather than
// covered area.
BENCHMARK(BM_QuadsDrawnOnLlvmpipe)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(3000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(10000)
    ->Arg(16000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
