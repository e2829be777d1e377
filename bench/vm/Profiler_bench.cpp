// The profiler's costs. One block pair (open and close, measured, its bookkeeping subtracted)
// beside the floor of any timed block, two reads of the host clock, and the floor of the pair
// itself, its three counter reads; and a frame of the shape
// the runner's frame has (a dozen phase blocks, each holding 100 short blocks, as built-in calls
// would be) with profiling on beside the same frame with it off. The argument is the loop turns
// of each short block's work: 200 is about 0.3 us, 800 about 1 us; the share the profiler adds
// falls as the blocks it measures grow.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "runner/host/Host.h"
#include "runner/vm/Vm.h"

namespace {

constexpr int32_t kPhases = 12;
constexpr int32_t kInnerBlocks = 100;  // short blocks in each phase

// The runner's owners that the profiler needs: the clock's and its own.
struct ProfilerScene {
  ProfilerScene(bool p_enabled) {
    host::ClockStart(false);
    vm::Profiling().Init({});
    vm::Profiling().SetEnabled(p_enabled);
  }
  host::HostSystem host;
  vm::ProfilerSystem profiler;
};

uint64_t Work(uint64_t p_seed, int32_t p_turns) {
  uint64_t value = p_seed;
  for (int32_t i = 0; i < p_turns; ++i) value = value * 6364136223846793005ull + 1442695040888963407ull;
  return value;
}

void BM_ProfilerBlockPair(benchmark::State& state) {
  ProfilerScene scene(true);
  vm::Profiling().StartFrame();
  uint32_t index = 0;
  for (auto _ : state) {
    const vm::ProfileScope block(vm::ProfileKind::kBuiltin, index++ & 15);
    benchmark::ClobberMemory();
  }
  vm::Profiling().EndFrame();
  state.SetLabel("one open and close, inside a frame");
}
BENCHMARK(BM_ProfilerBlockPair);

// Three reads of the processor's time-stamp counter, as a measured block pair takes (two at the
// open, around its bookkeeping, and one at the close): the floor of the pair's time.
void BM_ThreeCounterReads(benchmark::State& state) {
  for (auto _ : state) {
#if defined(__x86_64__) || defined(__i386__)
    benchmark::DoNotOptimize(__builtin_ia32_rdtsc());
    benchmark::DoNotOptimize(__builtin_ia32_rdtsc());
    benchmark::DoNotOptimize(__builtin_ia32_rdtsc());
#else
    state.SkipWithError("no time-stamp counter");
    break;
#endif
  }
  state.SetLabel("the floor of a block pair");
}
BENCHMARK(BM_ThreeCounterReads);

void BM_TwoClockReads(benchmark::State& state) {
  ProfilerScene scene(false);
  for (auto _ : state) {
    benchmark::DoNotOptimize(host::GetTimeMicroseconds());
    benchmark::DoNotOptimize(host::GetTimeMicroseconds());
  }
  state.SetLabel("the floor of a timed block");
}
BENCHMARK(BM_TwoClockReads);

void RunFrame(benchmark::State& state, bool p_enabled) {
  ProfilerScene scene(p_enabled);
  uint64_t seed = 1;
  for (auto _ : state) {
    vm::Profiling().StartFrame();
    for (int32_t phase = 0; phase < kPhases; ++phase) {
      const vm::ProfileScope block(vm::ProfileKind::kInternal, uint32_t(phase));
      for (int32_t call = 0; call < kInnerBlocks; ++call) {
        const vm::ProfileScope inner(vm::ProfileKind::kBuiltin, uint32_t(call & 31));
        seed = Work(seed, int32_t(state.range(0)));
      }
    }
    vm::Profiling().EndFrame();
    benchmark::DoNotOptimize(seed);
  }
  state.SetLabel(p_enabled ? "profiling on" : "profiling off (the peer)");
}

void BM_ProfiledFrameOff(benchmark::State& state) {
  RunFrame(state, false);
}
BENCHMARK(BM_ProfiledFrameOff)->Unit(benchmark::kMicrosecond)->Arg(200)->Arg(800);

void BM_ProfiledFrameOn(benchmark::State& state) {
  RunFrame(state, true);
}
BENCHMARK(BM_ProfiledFrameOn)->Unit(benchmark::kMicrosecond)->Arg(200)->Arg(800);

}  // namespace
