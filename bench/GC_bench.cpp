// Collection cost on a heap of a million small structs: a full collection (throughput) and one
// incremental step under the default time budget (the pause a frame sees).
#include <benchmark/benchmark.h>

#include "bench/Bench_Runtime.h"
#include "runner/script/Array_Record.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/Object_Kinds.h"

namespace {

using namespace script;

constexpr int kStructs = 1000000;

// A global struct holding one array of kStructs structs, each with one number member.
void BuildHeap() {
  static bool built = false;
  if (built) return;
  built = true;
  VVObjectBase* global = bench::StartBenchRuntime();
  RValue array;
  RValueInitNewArray(&array, 0);
  global->SetMemberRValue("structs", &array);
  RValue* kept = global->FindVariableByName("structs");
  for (int i = 0; i < kStructs; ++i) {
    RValue value;
    CreateStructValue(&value);
    value.pObj->SetMemberReal("n", i);
    ArraySetElement(kept, &value, nullptr, i);
  }
}

void BM_FullCollection(benchmark::State& state) {
  BuildHeap();
  for (auto _ : state) GCRunCollection(4);
  state.SetItemsProcessed(state.iterations() * kStructs);
}

void BM_IncrementalStep(benchmark::State& state) {
  BuildHeap();
  GetGCSettings().time_budget_us = state.range(0);
  for (auto _ : state) {
    if (!GCCollectionUnderWay()) {
      state.PauseTiming();
      GCCollectGeneration(4, 0, false);  // start a collection outside the measured pause
      state.ResumeTiming();
    }
    GCCollectGeneration(4, 0, false);
  }
}

BENCHMARK(BM_FullCollection)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_IncrementalStep)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
