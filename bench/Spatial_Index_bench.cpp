// The spatial index with 10,000 solid instances of a 16 x 16 sprite spread over a 4000 x 4000
// room: entering them all (a rebuild), moving them all a little (the box refresh), and 1,000
// searches of a 64 x 64 area.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/Bench_World.h"
#include "runner/script/Script.h"
#include "runner/world/Spatial_Index.h"
#include "runner/world/Spatial_Tree.h"
#include "runner/world/World.h"

namespace {

constexpr int kInstances = 10000;
constexpr float kRoomSize = 4000;
constexpr int32_t kSide = 16;

// One solid 16 x 16 object and its instances at random places, entered into the index once.
struct Scene : bench::WorldScene {
  Scene() {
    const int32_t object = AddBoxObject(kSide, world::kObjectSolid);
    Scatter(object, kInstances, kRoomSize, 1);
    world::FlushBBoxRefreshList();
  }
};

void BM_EnterAll(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) world::RebuildSpatialIndex(false);
  state.SetItemsProcessed(state.iterations() * int64_t(scene.instances.size()));
}

void BM_MoveAll(benchmark::State& state) {
  Scene scene;
  world::RebuildSpatialIndex(false);
  world::FlushBBoxRefreshList();
  float step = 1;
  for (auto _ : state) {
    for (world::CInstance* instance : scene.instances) instance->SetPosition(instance->x + step, instance->y);
    world::FlushBBoxRefreshList();
    step = -step;
  }
  state.SetItemsProcessed(state.iterations() * int64_t(scene.instances.size()));
}

void BM_Search(benchmark::State& state) {
  Scene scene;
  world::RebuildSpatialIndex(false);
  world::FlushBBoxRefreshList();
  world::RTree* tree = world::SpatialTreeGet(0);
  std::mt19937 random(2);
  std::uniform_real_distribution<float> position(0, kRoomSize);
  std::vector<world::SpatialRect> queries;
  for (int i = 0; i < 1000; ++i) {
    float x = position(random), y = position(random);
    queries.push_back({x, y, x + 64, y + 64});
  }
  int64_t found = 0;
  for (auto _ : state)
    for (const world::SpatialRect& query : queries) found += tree->Search(query, nullptr, nullptr);
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * int64_t(queries.size()));
}

BENCHMARK(BM_EnterAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search)->Unit(benchmark::kMicrosecond);

}  // namespace
