// One full-screen filter a frame on Mesa's software rasteriser, 1280 x 720: the frame draws a
// full-screen quad into a surface standing for the application surface, the placeholder blur
// (nine taps a pixel) filters the whole surface in place, and the surface is drawn to the window.
// The baseline of the same run draws the same frame without the filter. Each frame is presented
// and read back, so the time per frame includes the rasterising.
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "bench/Bench_Renderer.h"
#include "bench/Bench_Runtime.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/layer/Layer_Host.h"
#include "runner/world/World_Host.h"
#include "tests/support/Room_Drawing.h"
#include "tools/wad/Wad_Effects.h"

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr uint32_t kSurfaceFormatRgba8 = 6;

struct FilterScene : bench::RendererScene {
  layer::CameraSystem cameras;  // the layer effects' drawing state
  std::optional<world::World> world_owner;

  FilterScene() : RendererScene(kWidth, kHeight) {
    bench::StartBenchRuntime();
    world_owner.emplace();
    world::InitLayerPools();
    if (!Ready()) return;
    wad::WadWriter writer;
    std::vector<std::optional<wad::ShaderSpec>> shaders;
    for (wad::ShaderSpec& spec : wad::PlaceholderEffectShaders()) shaders.emplace_back(std::move(spec));
    writer.AddChunk("SHDR", wad::BuildShaderChunk(writer, shaders));
    wad::AddEffects(writer, wad::PlaceholderEffects());
    file = writer.Finish();
    platform::ByteReader all(file.bytes);
    (void)graphics->shaders.LoadChunk(all.SubView(file.chunks[0].offset + 8, file.chunks[0].size), all);
    std::string error;
    (void)graphics->effects.LoadChunk(all.SubView(file.chunks[1].offset + 8, file.chunks[1].size), all,
                                      &error);
    // The filter's passes are the room drawing's, as the runner's start-up installs them.
    room_drawing.emplace(*graphics);
    room_drawing->filter_begin = layer::FilterLayerBegin;
    room_drawing->filter_end = layer::FilterLayerEnd;
    surface = graphics->surfaces.Create(kWidth, kHeight, -1, kSurfaceFormatRgba8);
    script::RValueInitUndefined(&fx);
    (void)graphics::CreateEffectInstance(*graphics, "filter_blur", &fx);
    filtered.SetEffect(fx);
  }
  ~FilterScene() {
    filtered.Release();
    script::RValueFree(&fx);
    if (Ready()) {
      graphics->effects.ClearPool();
      graphics->shaders.Clear();
    }
    room_drawing.reset();
    world_owner.reset();
  }

  // The frame's picture in the surface, the filter when asked, the surface in the window.
  void Frame(bool p_filter) {
    graphics->BeginFrame();
    graphics->surfaces.SetTargetStage(0, surface, -1);
    graphics->draw.SetColour(0x3366CC);
    graphics->draw.SetAlpha(1);
    graphics->draw.Rectangle(0, 0, kWidth, kHeight, false);
    if (p_filter) layer::RunLayerEffect(filtered, "layer_end");
    graphics->surfaces.ResetTarget();
    graphics->surfaces.Draw(surface, 0, 0);
    EndFrame();
  }

  wad::WadFile file;
  int32_t surface = -1;
  script::RValue fx;
  world::CLayer filtered;
  std::optional<::testing_support::RoomDrawingStandIn> room_drawing;
};

void BM_FullScreenFilter(benchmark::State& p_state) {
  FilterScene scene;
  if (!scene.Ready() || !graphics::IsFxStruct(scene.fx))
    return p_state.SkipWithError("no device or no filter");
  for (auto _ : p_state) scene.Frame(true);
}
void BM_FullScreenQuadBaseline(benchmark::State& p_state) {
  FilterScene scene;
  if (!scene.Ready()) return p_state.SkipWithError("no device");
  for (auto _ : p_state) scene.Frame(false);
}
BENCHMARK(BM_FullScreenFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullScreenQuadBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
