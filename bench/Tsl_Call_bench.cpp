// One call of a built-in from game code through the facade (`f_add(a, b)`: arguments made into
// values on the stack, self and other from the innermost context, the built-in's table entry that
// the name keeps) against the same built-in called directly with values the caller already
// holds, against the call-by-index entry alone, and against the facade going through the
// call-by-index entry (as it did before names kept their entries).
#include <benchmark/benchmark.h>

#include "bench/Bench_Runtime.h"
#include "game/tsl/Tsl.h"
#include "runner/script/Script.h"

namespace {

using script::RValue;

constinit tsl::Function f_bench_add{"bench_add"};

// Out of line, as a built-in of another unit is to its callers.
__attribute__((noinline)) void BenchAdd(RValue& r_result, script::VVObjectBase*, script::VVObjectBase*,
                                        int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, p_argc == 2 ? p_args[0].val + p_args[1].val : 0.0);
}

// The runtime with the built-in registered and the facade's name resolved.
script::VVObjectBase* Prepare() {
  static script::VVObjectBase* self = [] {
    script::VVObjectBase* global = bench::StartBenchRuntime();
    int32_t index = -1;
    if (!script::FindFunctionIndexByName("bench_add", &index))
      script::RegisterBuiltinFunction("bench_add", BenchAdd, 2);
    (void)tsl::ResolveNames({}, {&f_bench_add});
    return global;
  }();
  return self;
}

void BM_BuiltinDirect(benchmark::State& state) {
  script::VVObjectBase* self = Prepare();
  RValue args[2];
  script::RValueInitReal(&args[0], 1.5);
  double x = 0;
  RValue result;
  script::RValueInitReal(&result, 0);
  for (auto _ : state) {
    script::RValueInitReal(&args[1], x);
    BenchAdd(result, self, self, 2, args);
    x = result.val;
    benchmark::DoNotOptimize(result);
  }
}

void BM_BuiltinByIndex(benchmark::State& state) {
  script::VVObjectBase* self = Prepare();
  RValue args[2];
  RValue* pointers[2] = {&args[0], &args[1]};
  script::RValueInitReal(&args[0], 1.5);
  double x = 0;
  RValue result;
  script::RValueInitReal(&result, 0);
  for (auto _ : state) {
    script::RValueInitReal(&args[1], x);
    script::CallBuiltinByIndex(self, self, result, 2, f_bench_add.Index(), pointers);
    x = result.val;
    benchmark::DoNotOptimize(result);
  }
}

void BM_FacadeCall(benchmark::State& state) {
  script::VVObjectBase* self = Prepare();
  tsl::Context context("BM_FacadeCall", self, self);
  double x = 0;
  for (auto _ : state) {
    tsl::Value result = f_bench_add(1.5, x);
    x = result.Real();
    benchmark::DoNotOptimize(result);
  }
}

void BM_FacadeCallByIndex(benchmark::State& state) {
  script::VVObjectBase* self = Prepare();
  tsl::Context context("BM_FacadeCallByIndex", self, self);
  double x = 0;
  for (auto _ : state) {
    tsl::ArgumentBlock<2> block(1.5, x);
    RValue* pointers[2] = {&block.Values()[0], &block.Values()[1]};
    tsl::Value result = tsl::CallFunction(f_bench_add, block.Count(), pointers);
    x = result.Real();
    benchmark::DoNotOptimize(result);
  }
}

BENCHMARK(BM_BuiltinDirect);
BENCHMARK(BM_BuiltinByIndex);
BENCHMARK(BM_FacadeCall);
BENCHMARK(BM_FacadeCallByIndex);

}  // namespace
