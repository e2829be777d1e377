// Pool allocation against the C heap for the small blocks the runtime makes most: batches of
// one size, and alloc+free pairs of 16 to 64 bytes on 1 and 8 threads at once.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "runner/script/Script.h"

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

// Each thread keeps 64 blocks alive; every iteration frees the oldest and makes a new one, the
// sizes cycling through 16 to 64 bytes. Items are alloc+free pairs, summed over the threads.
constexpr std::array<size_t, 5> kPairSizes = {16, 24, 32, 48, 64};
constexpr size_t kLive = 64;

template <typename Alloc, typename Free>
void RunPairs(benchmark::State& state, Alloc p_alloc, Free p_free) {
  std::array<void*, kLive> live{};
  for (size_t i = 0; i < kLive; ++i) live[i] = p_alloc(kPairSizes[i % kPairSizes.size()]);
  size_t at = 0;
  size_t size_at = 0;
  for (auto _ : state) {
    p_free(live[at]);
    live[at] = p_alloc(kPairSizes[size_at]);
    benchmark::DoNotOptimize(live[at]);
    at = (at + 1) % kLive;
    size_at = size_at + 1 == kPairSizes.size() ? 0 : size_at + 1;
  }
  for (void* block : live) p_free(block);
  state.SetItemsProcessed(state.iterations());
}

void BM_TrackedAllocPairs(benchmark::State& state) {
  script::TrackedAllocInit();
  RunPairs(
      state, [](size_t p_size) { return script::TrackedAlloc(p_size, __FILE__, __LINE__, false); },
      [](void* p_block) { script::TrackedFree(p_block); });
}

void BM_MallocPairs(benchmark::State& state) {
  RunPairs(
      state, [](size_t p_size) { return std::malloc(p_size); }, [](void* p_block) { std::free(p_block); });
}

BENCHMARK(BM_TrackedAllocPairs)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_MallocPairs)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
