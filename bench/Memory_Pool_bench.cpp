// Pool allocation against the C heap for the small blocks the runtime makes most.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "runner/script/Memory_Manager.h"

namespace {

constexpr int kBatch = 256;

void BM_TrackedAllocSmall(benchmark::State& state) {
  script::TrackedAllocInit();
  const auto size = static_cast<uint64_t>(state.range(0));
  std::vector<void*> blocks(kBatch);
  for (auto _ : state) {
    for (void*& block : blocks) block = script::TrackedAlloc(size, __FILE__, __LINE__, false);
    benchmark::DoNotOptimize(blocks.data());
    for (void* block : blocks) script::TrackedFree(block);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MallocSmall(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  std::vector<void*> blocks(kBatch);
  for (auto _ : state) {
    for (void*& block : blocks) block = std::malloc(size);
    benchmark::DoNotOptimize(blocks.data());
    for (void* block : blocks) std::free(block);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(BM_TrackedAllocSmall)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_MallocSmall)->Arg(16)->Arg(64)->Arg(256);

}  // namespace
