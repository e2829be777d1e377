// 10,000 instances of a 16 x 16 object spread over a 4000 x 4000 room, each asking place_meeting
// for its own object once per step, one pixel to its right: the step's time through the lazy
// spatial index, the same after every instance has moved (the index keeps up), and the same-run
// baseline of testing each instance against all 10,000 without the index.
// A program of its own, since it keeps its own object table and room.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "bench/Bench_Runtime.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/Collision_Query.h"
#include "runner/world/World.h"

namespace {

constexpr int kInstances = 10000;
constexpr float kRoomSize = 4000;
constexpr int32_t kObject = 0;

struct Scene {
  world::CRoom room;
  std::vector<world::CInstance*> instances;
  std::optional<world::World> world_owner;  // made after the runtime; the scene lasts the program
};

Scene& BuildScene() {
  static Scene* built = nullptr;
  if (built) return *built;
  built = new Scene();
  bench::StartBenchRuntime();
  built->world_owner.emplace();
  sprite::Sprite_Init();
  auto sprite = std::make_unique<sprite::CSprite>();
  sprite->width = sprite->height = 16;
  sprite->bbox_right = sprite->bbox_bottom = 15;
  sprite->frame_count = 1;
  sprite->collision_kind = sprite::CollisionKind::BoundingBox;
  const int32_t sprite_index = sprite::SpriteAdd(std::move(sprite), "spr_block");
  world::ObjectTableCreate();
  auto* object = new world::CObjectDef(kObject);
  object->sprite_index = sprite_index;
  world::ObjectTableInsert(object);
  world::SetCurrentRoom(&built->room);
  std::mt19937 random(1);
  std::uniform_real_distribution<float> position(0, kRoomSize);
  for (int i = 0; i < kInstances; ++i) {
    auto* instance = new world::CInstance(position(random), position(random), 100001 + i, kObject, true);
    built->room.AddInstance(instance);
    script::AddGCRoot(instance->m_generation, instance);
    built->instances.push_back(instance);
  }
  return *built;
}

int64_t PlaceMeetingStep(const Scene& p_scene) {
  int64_t met = 0;
  for (world::CInstance* instance : p_scene.instances)
    met += world::PlaceMeeting(instance, kObject, instance->x + 1, instance->y) ? 1 : 0;
  return met;
}

void BM_PlaceMeetingStep(benchmark::State& state) {
  const Scene& scene = BuildScene();
  int64_t met = 0;
  for (auto _ : state) met = PlaceMeetingStep(scene);
  state.counters["met"] = double(met);
  state.SetItemsProcessed(state.iterations() * kInstances);
}

void BM_MoveThenPlaceMeetingStep(benchmark::State& state) {
  const Scene& scene = BuildScene();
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
  const Scene& scene = BuildScene();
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
