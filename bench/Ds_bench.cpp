// The data structures against a well-kept C++ hash map and vector: ds_map set and get of
// 1,000,000 string keys, and ds_list append of 1,000,000 numbers, through the built-ins.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "bench/Bench_Runtime.h"
#include "runner/data/Data.h"
#include "runner/script/Script.h"

namespace {

using script::RValue;

// Shared by the built-ins and their standard library counterparts, so that their items per second
// can be compared directly.
constexpr int kCount = 1000000;
// Maps never rehash: the benchmark gives its map a bucket per key, as ds_map_create allows.
constexpr int kBuckets = 1 << 20;

// Registers the data structure functions on the first call only, after the runtime is up; later
// calls just look up. The name must be a registered one, since the index is used without checking
// that it was found.
script::BuiltinRoutine Builtin(const char* p_name) {
  static bool registered = [] {
    bench::StartBenchRuntime();
    data::RegisterDsFunctions();
    return true;
  }();
  (void)registered;
  int32_t index = -1;
  (void)script::FindFunctionIndexByName(p_name, &index);
  return script::BuiltinFunctionAt(index)->function;
}

// The key strings are made on the first call and kept for the rest of the program. Callers fetch
// them before their timed loop, so building them is not measured.
const std::vector<RValue>& Keys() {
  static std::vector<RValue> keys = [] {
    std::vector<RValue> made(kCount);
    for (int i = 0; i < kCount; ++i)
      script::RValueInitStringCopy(&made[size_t(i)], ("key" + std::to_string(i)).c_str());
    return made;
  }();
  return keys;
}

void BM_DsMapSetGet(benchmark::State& state) {
  script::BuiltinRoutine create = Builtin("ds_map_create");
  script::BuiltinRoutine set = Builtin("ds_map_set");
  script::BuiltinRoutine get = Builtin("ds_map_find_value");
  script::BuiltinRoutine destroy = Builtin("ds_map_destroy");
  const std::vector<RValue>& keys = Keys();
  for (auto _ : state) {
    RValue map, args[3], result;
    // The bucket count is 1,048,576, so the million keys average about 0.95 per bucket.
    script::RValueInitReal(&args[0], kBuckets);
    script::RValueInitUndefined(&result);
    create(map, nullptr, nullptr, 1, args);
    // The first argument held the bucket count for create; from here it is the new map's handle,
    // which set, get and destroy all take first.
    args[0] = map;
    for (int i = 0; i < kCount; ++i) {
      args[1] = keys[size_t(i)];
      script::RValueInitReal(&args[2], i);
      set(result, nullptr, nullptr, 3, args);
    }
    double sum = 0;
    for (int i = 0; i < kCount; ++i) {
      args[1] = keys[size_t(i)];
      get(result, nullptr, nullptr, 2, args);
      // Reading val directly relies on every stored value being a real. The sum of 0 to 999,999 is
      // 499,999,500,000, which a double holds exactly.
      sum += result.val;
    }
    benchmark::DoNotOptimize(sum);
    // Destroying the map in each iteration keeps maps from piling up and makes every set of the
    // next one an insertion. The time includes it, as it includes the destructor in the standard
    // map's loop.
    destroy(result, nullptr, nullptr, 1, args);
  }
  // Each key is set once and found once, hence two items per key.
  state.SetItemsProcessed(state.iterations() * 2 * kCount);
}

// The map reserves nothing, so its time includes the rehashing that the built-in map avoids with
// its bucket count. The find needs no end check because the loop before it inserted every key.
void BM_StdUnorderedMapSetGet(benchmark::State& state) {
  std::vector<std::string> keys(kCount);
  for (int i = 0; i < kCount; ++i) keys[size_t(i)] = "key" + std::to_string(i);
  for (auto _ : state) {
    std::unordered_map<std::string, double> map;
    for (int i = 0; i < kCount; ++i) map[keys[size_t(i)]] = i;
    double sum = 0;
    for (int i = 0; i < kCount; ++i) sum += map.find(keys[size_t(i)])->second;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 2 * kCount);
}

void BM_DsListAppend(benchmark::State& state) {
  script::BuiltinRoutine create = Builtin("ds_list_create");
  script::BuiltinRoutine add = Builtin("ds_list_add");
  script::BuiltinRoutine destroy = Builtin("ds_list_destroy");
  for (auto _ : state) {
    RValue list, args[2], result;
    script::RValueInitUndefined(&result);
    create(list, nullptr, nullptr, 0, args);
    args[0] = list;
    for (int i = 0; i < kCount; ++i) {
      script::RValueInitReal(&args[1], i);
      add(result, nullptr, nullptr, 2, args);
    }
    destroy(result, nullptr, nullptr, 1, args);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

// Stores RValue rather than double, so the elements match what scripts handle, and reserves
// nothing, so reallocation while growing is timed.
void BM_StdVectorAppend(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<RValue> list;
    for (int i = 0; i < kCount; ++i) {
      RValue value;
      script::RValueInitReal(&value, i);
      list.push_back(value);
    }
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

BENCHMARK(BM_DsMapSetGet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdUnorderedMapSetGet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DsListAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdVectorAppend)->Unit(benchmark::kMillisecond);

}  // namespace
