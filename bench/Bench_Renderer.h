#pragma once
// The renderer the drawing benchmarks run on: a hidden window of the given size under SDL's
// offscreen driver with Mesa's software rasteriser (or, with the "null" backend, the headless
// device that rasterises nothing), and a renderer on it that presents without pacing waits.
// `EndFrame` presents and reads a pixel back, so a frame's time includes drawing.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"
#include "runner/sprite/Sprite.h"

namespace bench {

struct RendererScene {
  RendererScene(int32_t p_width, int32_t p_height, const char* p_window_backend = "sdl") {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    graphics = &graphics::Graphics::Create();
    window = platform::CreatePlatformWindow(p_window_backend);
    if (!window ||
        !window->Init({.caption = "bench", .width = p_width, .height = p_height, .hidden = true})) {
      window.reset();
      return;
    }
    graphics->Init(window.get(), p_width, p_height, 0);
    graphics->display.pacing.timing_method = 2;  // present without pacing waits
  }
  ~RendererScene() {
    graphics->Shutdown();
    graphics::Graphics::Destroy();
  }
  RendererScene(const RendererScene&) = delete;
  RendererScene& operator=(const RendererScene&) = delete;

  [[nodiscard]] bool Ready() const { return window && graphics->Device() != nullptr; }
  // Presents and waits until the frame is drawn.
  void EndFrame() {
    graphics->PresentFrame(true);
    uint32_t pixel = 0;
    graphics->ReadPixel(0, 0, &pixel);
    benchmark::DoNotOptimize(pixel);
  }

  graphics::GraphicsSystem owner;  // holds the renderer
  sprite::SpriteSystem sprites;    // the sprites' tables and drawing settings that drawing reads
  std::unique_ptr<platform::PlatformWindow> window;  // outlives the renderer
  graphics::Graphics* graphics = nullptr;
};

// Frames of p_scene: p_draw(p_scene) fills the batch, then the frame is presented and read back.
// With p_fill_only the clock stops for the present, so the time is that of filling the batch alone.
template <class Scene, class Draw>
void RunDrawFrames(benchmark::State& p_state, Scene& p_scene, bool p_fill_only, Draw&& p_draw) {
  for (auto _ : p_state) {
    p_scene.graphics->BeginFrame();
    p_draw(p_scene);
    if (p_fill_only) p_state.PauseTiming();
    p_scene.EndFrame();
    if (p_fill_only) p_state.ResumeTiming();
  }
}

}  // namespace bench
