// 10,000 instances of a 16 x 16 object spread over a 4000 x 4000 room, each asking place_meeting
// for its own object once per step, one pixel to its right: the step's time through the lazy
// spatial index, the same after every instance has moved (the index keeps up), and the same-run
// baseline of testing each instance against all 10,000 without the index.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/Bench_World.h"
#include "runner/script/Script.h"
#include "runner/world/Collision_Query.h"
#include "runner/world/World.h"

namespace {

constexpr int kInstances = 10000;
constexpr float kRoomSize = 4000;
constexpr int32_t kSide = 16;

// One 16 x 16 object and its instances at random places.
struct Scene : bench::WorldScene {
  Scene() {
    object = AddBoxObject(kSide);
    Scatter(object, kInstances, kRoomSize, 1);
  }
  int32_t object = -1;
};

int64_t PlaceMeetingStep(const Scene& p_scene) {
  int64_t met = 0;
  for (world::CInstance* instance : p_scene.instances)
    met += world::PlaceMeeting(instance, p_scene.object, instance->x + 1, instance->y) ? 1 : 0;
  return met;
}

void BM_PlaceMeetingStep(benchmark::State& state) {
  const Scene scene;
  int64_t met = 0;
  for (auto _ : state) met = PlaceMeetingStep(scene);
  state.counters["met"] = double(met);
  state.SetItemsProcessed(state.iterations() * kInstances);
}

void BM_MoveThenPlaceMeetingStep(benchmark::State& state) {
  const Scene scene;
  float step = 1;
  for (auto _ : state) {
    for (world::CInstance* instance : scene.instances) instance->SetPosition(instance->x + step, instance->y);
    benchmark::DoNotOptimize(PlaceMeetingStep(scene));
    step = -step;
  }
  state.SetItemsProcessed(state.iterations() * kInstances);
}

// Every instance placed one pixel right and tested against every other: 10,000 x 10,000 tests.
void BM_BruteForceStep(benchmark::State& state) {
  const Scene scene;
  int64_t met = 0;
  for (auto _ : state) {
    met = 0;
    for (world::CInstance* instance : scene.instances) {
      const float x = instance->x;
      instance->SetPosition(x + 1, instance->y);
      instance->ComputeBoundingBox(false);
      for (world::CInstance* other : scene.instances)
        if (instance->CollidesWithInstance(other, false)) {
          ++met;
          break;
        }
      instance->SetPosition(x, instance->y);
      instance->ComputeBoundingBox(false);
    }
  }
  state.counters["met"] = double(met);
  state.SetItemsProcessed(state.iterations() * kInstances);
}

}  // namespace

BENCHMARK(BM_PlaceMeetingStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveThenPlaceMeetingStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteForceStep)->Unit(benchmark::kMillisecond)->Iterations(3);
