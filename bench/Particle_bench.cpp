// 50,000 live particles stepped and drawn each frame on Mesa's software rasteriser, beside the
// same number of sprites of the same size moved and drawn through the sprite path in the same run
// (the baseline). Each frame is presented and read back. CPU time is the runner's thread (the
// rasteriser's threads are not counted, but llvmpipe's vertex work on the calling thread is); the
// "Headless" forms draw on the headless device, so they time the step and the filling of the
// vertex batch alone: the runner's own work per particle or sprite.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

#include "bench/Bench_Renderer.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/layer/Layer_Host.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World_Host.h"

namespace {

constexpr int32_t kWidth = 640, kHeight = 360;
constexpr int32_t kCount = 50000;
constexpr int32_t kSide = 8;  // pixels of a particle or sprite
constexpr int32_t kLongLife = 1000000;

struct ParticleScene : bench::RendererScene {
  std::optional<world::World> world_owner;
  std::optional<layer::Particles> particle_owner;

  explicit ParticleScene(const char* p_window_backend) : RendererScene(kWidth, kHeight, p_window_backend) {
    world_owner.emplace();
    particle_owner.emplace();
    world::RandomSetSeed(1);
    if (!Ready()) return;
    graphics->view_bounds = {0, 0, float(kWidth), float(kHeight)};
    // The particles: small disks moving slowly in every direction, living for the whole run.
    system = layer::ParticleSystemCreate(-1, true);
    const int32_t emitter = layer::ParticleEmitterCreate(system);
    const int32_t type = layer::ParticleTypeCreate();
    layer::ParticleTypeSetShape(type, int32_t(layer::ParticleShape::kDisk));
    const float size = float(kSide) / float(layer::kParticleShapeSize);
    layer::ParticleTypeSetSize(type, layer::ParticleAxes::kBoth, {size, size, 0, 0});
    layer::ParticleTypeSetSpeed(type, {0.1f, 0.5f, 0, 0});
    layer::ParticleTypeSetDirection(type, {0, 360, 0, 0});
    layer::ParticleTypeSetLife(type, kLongLife, kLongLife);
    layer::ParticleEmitterSetRegion(system, emitter, 0, float(kWidth), 0, float(kHeight), 0, 0);
    layer::ParticleEmitterBurst(system, emitter, type, float(kCount));
    // The baseline: a sprite of the same size on a page of its own.
    std::vector<uint32_t> texels(size_t(kSide) * kSide, 0xFFFFFFFFu);
    const int32_t page = graphics->texture_pages.CreateFromPixels(kSide, kSide, texels.data(),
                                                                  texels.size() * 4, graphics::kFormatRgba8);
    entry = {0, 0, kSide, kSide, 0, 0, kSide, kSide, kSide, kSide, int16_t(page)};
    sprite.frames = {&entry};
    sprite.frame_count = 1;
    sprite.width = sprite.height = kSide;
    sprite.x_origin = sprite.y_origin = kSide / 2;
    sprite.ComputeCullRadius();
    for (int32_t i = 0; i < kCount; ++i)
      movers.push_back({float(world::RandomReal(kWidth)), float(world::RandomReal(kHeight)),
                        float(world::RandomReal(1) - 0.5), float(world::RandomReal(1) - 0.5)});
  }
  ~ParticleScene() {
    particle_owner.reset();
    world_owner.reset();
  }

  struct Mover {
    float x, y, dx, dy;
  };
  int32_t system = -1;
  graphics::TPageEntry entry{};
  sprite::CSprite sprite;
  std::vector<Mover> movers;
};

// Each frame: p_frame steps and fills the batch, then the frame is presented and read back.
template <typename Frame>
void RunFrames(benchmark::State& p_state, const char* p_window_backend, Frame&& p_frame) {
  ParticleScene scene(p_window_backend);
  if (!scene.Ready()) return p_state.SkipWithError("no device");
  const graphics::BatchStatistics before = scene.graphics->batch.Statistics();
  for (auto _ : p_state) {
    scene.graphics->BeginFrame();
    p_frame(scene);
    scene.EndFrame();
  }
  const graphics::BatchStatistics& after = scene.graphics->batch.Statistics();
  p_state.counters["draws/frame"] = double(after.batches - before.batches) / double(p_state.iterations());
  p_state.counters["ring"] = after.ring_buffers;
  p_state.SetItemsProcessed(int64_t(p_state.iterations()) * kCount);
}

void StepAndDrawParticles(ParticleScene& p_scene) {
  layer::ParticleSystemUpdate(p_scene.system);
  layer::ParticleSystemDraw(p_scene.system, 0xFFFFFF, 1);
  p_scene.graphics->FlushBatch();
}
// The baseline: each sprite moves like a particle and is drawn with its scale, angle, colour and
// alpha, as a particle's sprite would be.
void MoveAndDrawSprites(ParticleScene& p_scene) {
  for (ParticleScene::Mover& mover : p_scene.movers) {
    mover.x += mover.dx;
    mover.y += mover.dy;
    p_scene.sprite.DrawExt(0, mover.x, mover.y, 1, 1, 0, 0xFFFFFF, 1);
  }
  p_scene.graphics->FlushBatch();
}

constexpr char kLlvmpipe[] = "sdl", kHeadless[] = "null";
void BM_Particles50k(benchmark::State& p_state) {
  RunFrames(p_state, kLlvmpipe, StepAndDrawParticles);
}
void BM_ParticleSprites50k(benchmark::State& p_state) {
  RunFrames(p_state, kLlvmpipe, MoveAndDrawSprites);
}
void BM_Particles50kHeadless(benchmark::State& p_state) {
  RunFrames(p_state, kHeadless, StepAndDrawParticles);
}
void BM_ParticleSprites50kHeadless(benchmark::State& p_state) {
  RunFrames(p_state, kHeadless, MoveAndDrawSprites);
}
BENCHMARK(BM_Particles50k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticleSprites50k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Particles50kHeadless)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticleSprites50kHeadless)->Unit(benchmark::kMillisecond);

}  // namespace
