// The hot operator paths on numbers: addition, comparison and conversion to a real, against the
// bare double arithmetic they stand for.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runner/script/Script.h"
#include "runner/script/Value_Operators.h"

namespace {

using script::RValue;

// Loops over neighbouring pairs start at index 1, so a batch of 1024 values gives 1023 operations,
// the count they report as items.
constexpr int kBatch = 1024;

std::vector<RValue> Numbers(bool p_int32) {
  std::vector<RValue> values(kBatch);
  for (int i = 0; i < kBatch; ++i) {
    if (p_int32)
      script::RValueInitInt32(&values[size_t(i)], i * 7 - 300);
    else
      script::RValueInitReal(&values[size_t(i)], i * 0.37 - 100.0);
  }
  return values;
}

void BM_RValuePlus(benchmark::State& state) {
  std::vector<RValue> values = Numbers(state.range(0) != 0);
  RValue sum;
  script::RValueInitReal(&sum, 0.0);
  for (auto _ : state) {
    for (int i = 1; i < kBatch; ++i) script::RValuePlus(&sum, values[size_t(i - 1)], values[size_t(i)]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * (kBatch - 1));
}

void BM_RValueAddAssign(benchmark::State& state) {
  std::vector<RValue> values = Numbers(state.range(0) != 0);
  for (auto _ : state) {
    // Starting again from the first value keeps the sum from growing across iterations: the int32
    // batch adds up to 3359232, well within int32 range. This copy is part of the timed work.
    RValue total = values[0];
    for (int i = 1; i < kBatch; ++i) script::RValueAddAssign(&total, values[size_t(i)]);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * (kBatch - 1));
}

void BM_RValueLessThan(benchmark::State& state) {
  std::vector<RValue> values = Numbers(state.range(0) != 0);
  for (auto _ : state) {
    int less = 0;
    // Each left value is the smaller one (-300 against -293), so only the true outcome is timed.
    for (int i = 1; i < kBatch; ++i) less += script::RValueLessThan(values[size_t(i - 1)], values[size_t(i)]);
    benchmark::DoNotOptimize(less);
  }
  state.SetItemsProcessed(state.iterations() * (kBatch - 1));
}

void BM_RValueEquals(benchmark::State& state) {
  std::vector<RValue> values = Numbers(state.range(0) != 0);
  for (auto _ : state) {
    int equal = 0;
    // Neighbours differ by 7 or 0.37, so only the unequal outcome is timed.
    for (int i = 1; i < kBatch; ++i) equal += script::RValueEquals(values[size_t(i - 1)], values[size_t(i)]);
    benchmark::DoNotOptimize(equal);
  }
  state.SetItemsProcessed(state.iterations() * (kBatch - 1));
}

void BM_RValueAsReal(benchmark::State& state) {
  std::vector<RValue> values = Numbers(state.range(0) != 0);
  for (auto _ : state) {
    double total = 0;
    for (const RValue& value : values) total += script::RValueAsReal(value);
    benchmark::DoNotOptimize(total);
  }
  // Every value is converted, the first included, so the count is the full batch here.
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_DoublePlusBaseline(benchmark::State& state) {
  std::vector<double> values(kBatch);
  // Same formula as the reals in Numbers, so both sides add the same inputs.
  for (int i = 0; i < kBatch; ++i) values[size_t(i)] = i * 0.37 - 100.0;
  for (auto _ : state) {
    double total = 0;
    for (int i = 1; i < kBatch; ++i) {
      total += values[size_t(i - 1)] + values[size_t(i)];
      // Inside the inner loop, this makes each running total observable, so the compiler cannot
      // vectorise or fold the additions.
      benchmark::DoNotOptimize(total);
    }
  }
  state.SetItemsProcessed(state.iterations() * (kBatch - 1));
}

// Argument 0: numbers (doubles); 1: int32 values.
BENCHMARK(BM_RValuePlus)->Arg(0)->Arg(1);
BENCHMARK(BM_RValueAddAssign)->Arg(0)->Arg(1);
BENCHMARK(BM_RValueLessThan)->Arg(0)->Arg(1);
BENCHMARK(BM_RValueEquals)->Arg(0)->Arg(1);
BENCHMARK(BM_RValueAsReal)->Arg(0)->Arg(1);
BENCHMARK(BM_DoublePlusBaseline);

}  // namespace
