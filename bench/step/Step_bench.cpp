// One step of 10,000 instances of an object with a Step event: the Step phase's walk over the
// per-event object list, the event dispatch and a compiled event that moves its instance.
// A program of its own, since it keeps its own object table and room.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>

#include "bench/Bench_Runtime.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_Writer.h"

namespace {

constexpr int kInstances = 10000;

void MoveRight(script::VVObjectBase* p_self, script::VVObjectBase*) {
  auto* instance = static_cast<world::CInstance*>(p_self);
  instance->x += 1;
}

script::CallSite g_sites[1] = {{"move_right", nullptr, MoveRight, nullptr}};
script::CompiledCodeLinkRecord g_link{};

struct Scene {
  world::CRoom room;
  std::optional<world::World> world_owner;  // made after the runtime; the scene lasts the program
};

// The runtime, one object whose Step event is MoveRight, and the instances, made once.
world::CRoom& BuildWorld() {
  static Scene* scene = nullptr;
  if (scene) return scene->room;
  scene = new Scene();
  world::CRoom* room = &scene->room;
  bench::StartBenchRuntime();
  scene->world_owner.emplace();

  g_link.code_count = 1;
  g_link.call_sites = g_sites;
  script::SetLinkRecord(&g_link);
  world::ObjectTableCreate();
  wad::ObjectDesc walker;
  walker.name = "o_walker";
  walker.events = {{world::EventKind::Step, 0, 0}};
  wad::WadWriter writer(17);
  wad::AddObjects(writer, {walker});
  static wad::WadFile file = writer.Finish();
  const wad::ChunkPlace& chunk = file.chunks.front();
  platform::ByteReader whole(file.bytes.data(), file.bytes.size());
  platform::ByteReader payload(file.bytes.data() + chunk.offset + 8, chunk.size);
  if (!file.Ok() || !world::ObjectChunkLoad(payload, whole, 17)) std::abort();
  world::ObjectListsBuild();
  world::SetCurrentRoom(room);
  room->width = room->height = 4000;
  for (int i = 0; i < kInstances; ++i) {
    auto* instance = new world::CInstance(float(i % 100) * 40, float(i / 100) * 40, 100001 + i, 0, true);
    room->AddInstance(instance);
    script::AddGCRoot(instance->m_generation, instance);
  }
  return *room;
}

void BM_StepOfTenThousand(benchmark::State& state) {
  BuildWorld();
  for (auto _ : state) world::StepEvents(0);
  state.SetItemsProcessed(state.iterations() * kInstances);
}

}  // namespace

BENCHMARK(BM_StepOfTenThousand)->Unit(benchmark::kMicrosecond);
