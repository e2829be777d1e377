// The spatial index with 10,000 solid instances of a 16 x 16 sprite spread over a 4000 x 4000
// room: entering them all (a rebuild), moving them all a little (the box refresh), and 1,000
// searches of a 64 x 64 area.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "bench/Bench_Runtime.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/Spatial_Tree.h"
#include "runner/world/World.h"

namespace {

constexpr int kInstances = 10000;
constexpr float kRoomSize = 4000;

struct World {
  world::CRoom room;
  std::vector<world::CInstance*> instances;
  std::optional<world::World> owner;  // made after the runtime; the scene lasts the program
};

// A runtime, one solid object, one sprite and the instances, made once.
World& BuildWorld() {
  static World* built = nullptr;
  if (built) return *built;
  built = new World();
  bench::StartBenchRuntime();
  built->owner.emplace();

  auto sprite = std::make_unique<sprite::CSprite>();
  sprite->width = sprite->height = 16;
  sprite->bbox_right = sprite->bbox_bottom = 15;
  sprite->frame_count = 1;
  sprite->collision_kind = sprite::CollisionKind::BoundingBox;
  int32_t sprite_index = sprite::SpriteAdd(std::move(sprite), "spr_block");

  world::ObjectTableCreate();
  auto* object = new world::CObjectDef(0);
  object->flags |= world::kObjectSolid;
  object->sprite_index = sprite_index;
  world::ObjectTableInsert(object);
  world::SetCurrentRoom(&built->room);

  std::mt19937 random(1);
  std::uniform_real_distribution<float> position(0, kRoomSize);
  for (int i = 0; i < kInstances; ++i) {
    auto* instance = new world::CInstance(position(random), position(random), 100001 + i, 0, true);
    built->room.AddInstance(instance);
    script::AddGCRoot(instance->m_generation, instance);
    built->instances.push_back(instance);
  }
  world::FlushBBoxRefreshList();
  return *built;
}

void BM_EnterAll(benchmark::State& state) {
  World& world = BuildWorld();
  for (auto _ : state) world::RebuildSpatialIndex(false);
  state.SetItemsProcessed(state.iterations() * int64_t(world.instances.size()));
}

void BM_MoveAll(benchmark::State& state) {
  World& world = BuildWorld();
  world::RebuildSpatialIndex(false);
  world::FlushBBoxRefreshList();
  float step = 1;
  for (auto _ : state) {
    for (world::CInstance* instance : world.instances) instance->SetPosition(instance->x + step, instance->y);
    world::FlushBBoxRefreshList();
    step = -step;
  }
  state.SetItemsProcessed(state.iterations() * int64_t(world.instances.size()));
}

void BM_Search(benchmark::State& state) {
  BuildWorld();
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
