// One step of 10,000 instances of an object with a Step event: the Step phase's walk over the
// per-event object list, the event dispatch and a compiled event that moves its instance.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/Bench_World.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"
#include "tools/wad/Wad_Assets.h"

namespace {

constexpr int kInstances = 10000;

void MoveRight(script::VVObjectBase* p_self, script::VVObjectBase*) {
  auto* instance = static_cast<world::CInstance*>(p_self);
  instance->x += 1;
}

script::CallSite g_sites[1] = {{"move_right", nullptr, MoveRight, nullptr}};
script::CompiledCodeLinkRecord g_link{};

// One object whose Step event is MoveRight, and the instances.
struct StepScene : bench::WorldScene {
  StepScene() {
    g_link.code_count = 1;
    g_link.call_sites = g_sites;
    script::SetLinkRecord(&g_link);
    wad::ObjectDesc walker;
    walker.name = "o_walker";
    walker.events = {{world::EventKind::Step, 0, 0}};
    if (!LoadObjects({walker})) std::abort();
    room.width = room.height = 4000;
    for (int i = 0; i < kInstances; ++i) Add(0, float(i % 100) * 40, float(i / 100) * 40);
  }
};

void BM_StepOfTenThousand(benchmark::State& state) {
  StepScene scene;
  for (auto _ : state) world::StepEvents(0);
  state.SetItemsProcessed(state.iterations() * kInstances);
}

// The floor: the same instances' x moved by a plain loop over the object's instance array, with
// no dispatch (what the memory of 10,000 instances costs here).
void BM_PlainLoopOfTenThousand(benchmark::State& state) {
  StepScene scene;
  world::CObjectDef* object = world::FindObjectByIndex(0);
  if (!object) std::abort();
  for (auto _ : state)
    for (const world::InstanceList::Entry& entry : object->own_instances.Order()) entry.instance->x += 1;
  state.SetItemsProcessed(state.iterations() * kInstances);
}

}  // namespace

BENCHMARK(BM_PlainLoopOfTenThousand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepOfTenThousand)->Unit(benchmark::kMicrosecond);
