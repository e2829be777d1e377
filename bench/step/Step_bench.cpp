// One step of 10,000 instances of an object with a Step event: the Step phase's walk over the
// per-event object list, the event dispatch and a compiled event that moves its instance, its walk
// compiled with it (as a compiled game registers it) and, beside it, called through the run an
// instance. Beside each figure, the memory the walk reads, counted from the instances' addresses.
#include <benchmark/benchmark.h>

#include "bench/step/Step_Scene.h"
#include "runner/world/Event_Walk.h"
#include "runner/world/World.h"

namespace {

using step_bench::kInstances;
using step_bench::StepScene;

void BM_StepOfTenThousand(benchmark::State& state) {
  StepScene scene;
  for (auto _ : state) world::StepEvents(0);
  state.SetItemsProcessed(state.iterations() * kInstances);
  step_bench::CountWalkMemory(state, StepScene::Order());
}

// The same step with no walk compiled with the handler: the run calls it for each instance.
void BM_StepOfTenThousandCalled(benchmark::State& state) {
  StepScene scene;
  world::ClearListedWalks();
  for (auto _ : state) world::StepEvents(0);
  state.SetItemsProcessed(state.iterations() * kInstances);
  step_bench::CountWalkMemory(state, StepScene::Order());
}

// The floor: the same instances' x moved by a plain loop over the object's instance array, with
// no dispatch (what the memory of 10,000 instances costs here).
void BM_PlainLoopOfTenThousand(benchmark::State& state) {
  StepScene scene;
  for (auto _ : state) step_bench::MoveEachRight(StepScene::Order());
  state.SetItemsProcessed(state.iterations() * kInstances);
  step_bench::CountWalkMemory(state, StepScene::Order());
}

}  // namespace

BENCHMARK(BM_PlainLoopOfTenThousand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepOfTenThousand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepOfTenThousandCalled)->Unit(benchmark::kMicrosecond);
