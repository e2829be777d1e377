// The general built-ins on large inputs: array_sort of 1,000,000 numbers and of 100,000 strings
// with a compiled comparison function, and string_replace_all over a 10 MB string. Each size is
// also run at a tenth, so the growth (n log n, linear) shows in one run.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/Bench_Runtime.h"
#include "bench/Bench_World.h"
#include "runner/builtins/Builtins.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"

namespace {

using script::RValue;

// Finds a built-in by its script name and returns the routine to call directly, so the timed calls
// skip the name lookup. The static initialiser registers the functions once, before the first
// lookup, and starts the runtime ahead of them. p_name must be a registered name, because the
// lookup's result is not checked.
script::BuiltinRoutine Builtin(const char* p_name) {
  static bool registered = [] {
    bench::StartBenchRuntime();
    builtins::RegisterMathFunctions();
    return true;
  }();
  (void)registered;
  int32_t index = -1;
  (void)script::FindFunctionIndexByName(p_name, &index);
  return script::BuiltinFunctionAt(index)->function;
}

// A compiled comparison: a - b as strings compare.
RValue& CompareStrings(script::VVObjectBase*, script::VVObjectBase*, RValue& r_result, int, RValue** p_args) {
  script::RValueSetReal(&r_result,
                        script::RValueCompare(*p_args[0], *p_args[1], script::CompareEpsilon(), false));
  return r_result;
}

void BM_ArraySortNumbers(benchmark::State& state) {
  const bench::WorldScene scene;  // the world's random generator
  script::BuiltinRoutine sort = Builtin("array_sort");
  int32_t count = int32_t(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // Seeding anew in each iteration gives every sort the same unsorted numbers, so the iterations
    // measure equal work.
    world::RandomSetSeed(1);
    RValue args[2], result;
    script::RValueInitNewArray(&args[0], count);
    for (int32_t i = 0; i < count; ++i)
      script::RValueInitReal(&args[0].pArray->m_elements[i], world::RandomReal(1e6));
    // As array_sort's second argument, true asks for ascending order; the strings benchmark passes
    // a function here instead.
    script::RValueInitBool(&args[1], true);
    script::RValueInitUndefined(&result);
    state.ResumeTiming();
    sort(result, nullptr, nullptr, 2, args);
    state.PauseTiming();
    script::RValueFree(&args[0]);
    // The clock must be running again here, because the next iteration begins by pausing it.
    state.ResumeTiming();
  }
  state.SetComplexityN(count);
}

void BM_ArraySortStringsCompiled(benchmark::State& state) {
  const bench::WorldScene scene;  // the world's random generator
  script::BuiltinRoutine sort = Builtin("array_sort");
  int32_t count = int32_t(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    world::RandomSetSeed(2);
    RValue args[2], result;
    script::RValueInitNewArray(&args[0], count);
    for (int32_t i = 0; i < count; ++i)
      script::RValueInitStringCopy(&args[0].pArray->m_elements[i],
                                   std::to_string(world::RandomNext()).c_str());
    // Wrapping the C++ function as a method makes the sort call back into CompareStrings for its
    // comparisons, so that call's cost is part of the time.
    script::RValueInitMethod(&args[1], CompareStrings, nullptr);
    script::RValueInitUndefined(&result);
    state.ResumeTiming();
    sort(result, nullptr, nullptr, 2, args);
    state.PauseTiming();
    script::RValueFree(&args[0]);
    state.ResumeTiming();
  }
  state.SetComplexityN(count);
}

void BM_StringReplaceAll(benchmark::State& state) {
  script::BuiltinRoutine replace = Builtin("string_replace_all");
  std::string text(size_t(state.range(0)), 'a');
  // An 'x' at every tenth place gives one "xa" match per ten characters. With 1,000,000 characters
  // that is 100,000 matches, each growing from two characters to three, so the output has
  // 1,100,000.
  for (size_t i = 0; i < text.size(); i += 10) text[i] = 'x';
  RValue args[3], result;
  script::RValueInitStringCopy(&args[0], text.c_str());
  script::RValueInitStringCopy(&args[1], "xa");
  script::RValueInitStringCopy(&args[2], "yyy");
  script::RValueInitUndefined(&result);
  // The arguments can serve every iteration because the replaced text goes to result, leaving the
  // input as it was.
  for (auto _ : state) replace(result, nullptr, nullptr, 3, args);
  for (RValue& arg : args) script::RValueFree(&arg);
  script::RValueFree(&result);
  // Throughput counts the input's characters, not the longer output's.
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

// The fit needs more than one size. From 100,000 to 1,000,000 elements, n log n predicts about 12
// times the time, where linear growth would give 10.
BENCHMARK(BM_ArraySortNumbers)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_ArraySortStringsCompiled)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_StringReplaceAll)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
