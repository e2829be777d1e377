// An object's instance lists as instances leave them (destroyed, changed to another object, moved
// to another room): every instance of one object taken out of its lists and put back, oldest
// first (each at the lists' head when it leaves) beside newest first (each at their far end).
#include <benchmark/benchmark.h>

#include "bench/Bench_World.h"
#include "runner/world/World.h"

namespace {

void RemoveAll(benchmark::State& state, bool p_newest_first) {
  bench::WorldScene scene;
  const int32_t object_index = scene.AddBoxObject(8);
  const auto count = int32_t(state.range(0));
  scene.Scatter(object_index, count, 1000, 1);
  world::CObjectDef* object = world::FindObjectByIndex(object_index);
  for (auto _ : state) {
    for (int32_t i = 0; i < count; ++i)
      object->RemoveInstance(scene.instances[size_t(p_newest_first ? count - 1 - i : i)]);
    state.PauseTiming();
    for (world::CInstance* instance : scene.instances) object->AddInstance(instance);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_ObjectListRemoveOldestFirst(benchmark::State& state) {
  RemoveAll(state, false);
}
void BM_ObjectListRemoveNewestFirst(benchmark::State& state) {
  RemoveAll(state, true);
}

BENCHMARK(BM_ObjectListRemoveOldestFirst)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ObjectListRemoveNewestFirst)->Arg(1000)->Arg(10000);

}  // namespace
