// The collector on a heap of a million small structs, beside Lua 5.4's collector on the same
// heap (a million tables with the same field, in one array), built into this program as the
// same-run baseline. Reported: the first full collection after building the heap apart from the
// steady state, every step of an incremental cycle (the longest, not only the mean), and the
// memory the heap takes. A program of its own: it keeps one object table for the whole run.
#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "bench/Bench_Runtime.h"
#include "runner/script/Script.h"

namespace {

using namespace script;
using Clock = std::chrono::steady_clock;

constexpr int kStructs = 1000000;

int64_t HeapBytesInUse() {
  struct mallinfo2 info = mallinfo2();
  return int64_t(info.uordblks + info.hblkhd);
}

double MicrosecondsSince(Clock::time_point p_start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - p_start).count();
}

// This thread's processor time: a step's own cost, without the time other programs took the core.
double ThreadMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// --- The runner's heap ---------------------------------------------------------------------------

struct ScriptHeap {
  int64_t bytes_after_build = 0;
  int64_t bytes_after_collection = 0;  // with what the first collection keeps (grey list, bitmap)
  bool collected = false;
};

// An array of kStructs structs, each with one number member, in the global struct as p_name.
void BuildStructArray(const char* p_name) {
  VVObjectBase* global = bench::StartBenchRuntime();
  RValue array;
  RValueInitNewArray(&array, 0);
  global->SetMemberRValue(p_name, &array);
  RValue* kept = global->FindVariableByName(p_name);
  for (int i = 0; i < kStructs; ++i) {
    RValue value;
    CreateStructValue(&value);
    value.pObj->SetMemberReal("n", i);
    ArraySetElement(kept, &value, nullptr, i);
  }
}

ScriptHeap& BuildScriptHeap() {
  static ScriptHeap heap = [] {
    bench::StartBenchRuntime();
    int64_t before = HeapBytesInUse();
    BuildStructArray("structs");
    return ScriptHeap{HeapBytesInUse() - before};
  }();
  return heap;
}

void FirstScriptCollection(ScriptHeap& p_heap, int64_t p_before) {
  if (p_heap.collected) return;
  GCRunCollection(4);
  p_heap.collected = true;
  p_heap.bytes_after_collection = HeapBytesInUse() - p_before + p_heap.bytes_after_build;
}

using HeapBuilder = ScriptHeap& (*)();

// The first full collection of the heap p_build makes (built outside the timing).
void RunFirstFullCollection(benchmark::State& state, HeapBuilder p_build) {
  for (auto _ : state) {
    state.PauseTiming();
    ScriptHeap& heap = p_build();
    int64_t before = HeapBytesInUse();
    state.ResumeTiming();
    FirstScriptCollection(heap, before);
  }
}

// Full collections of that heap after its first.
void RunFullCollections(benchmark::State& state, HeapBuilder p_build) {
  ScriptHeap& heap = p_build();
  FirstScriptCollection(heap, HeapBytesInUse());
  for (auto _ : state) GCRunCollection(4);
}

void BM_Script_FirstFullCollection(benchmark::State& state) {
  RunFirstFullCollection(state, BuildScriptHeap);
}
void BM_Script_FullCollection(benchmark::State& state) {
  RunFullCollections(state, BuildScriptHeap);
}

// The steps of incremental cycles of the oldest generation under the budget in force, and the
// heap's peak over them.
struct CycleSteps {
  double longest = 0;
  double longest_cpu = 0;
  double last_cpu = 0;  // the step that ended the last cycle: sweeping, compaction
  double total = 0;
  int64_t steps = 0;
  int64_t peak_bytes = 0;  // the heap in use after a step, at most (read outside the timing)
};

void StepOneCycle(CycleSteps& r_steps) {
  do {
    Clock::time_point start = Clock::now();
    double start_cpu = ThreadMicroseconds();
    GCCollectGeneration(4, 0, false);
    r_steps.last_cpu = ThreadMicroseconds() - start_cpu;
    r_steps.longest_cpu = std::max(r_steps.longest_cpu, r_steps.last_cpu);
    double step = MicrosecondsSince(start);
    r_steps.longest = std::max(r_steps.longest, step);
    r_steps.total += step;
    ++r_steps.steps;
    r_steps.peak_bytes = std::max(r_steps.peak_bytes, HeapBytesInUse());
  } while (GCCollectionUnderWay());
}

void ReportSteps(benchmark::State& state, const CycleSteps& p_steps) {
  state.counters["longest_step_us"] = p_steps.longest;
  state.counters["longest_step_cpu_us"] = p_steps.longest_cpu;
  state.counters["last_step_cpu_us"] = p_steps.last_cpu;
  state.counters["mean_step_us"] = p_steps.steps ? p_steps.total / double(p_steps.steps) : 0;
  state.counters["steps_per_cycle"] = double(p_steps.steps) / double(state.iterations());
  state.counters["heap_peak_mb"] = double(p_steps.peak_bytes) / 1e6;
}

// Whole incremental cycles of the oldest generation, one step at a time under the budget.
void BM_Script_IncrementalCycle(benchmark::State& state) {
  ScriptHeap& heap = BuildScriptHeap();
  FirstScriptCollection(heap, HeapBytesInUse());
  while (GCCollectionUnderWay()) GCCollectGeneration(4, 0, false);
  GetGCSettings().time_budget_us = state.range(0);
  CycleSteps steps;
  for (auto _ : state) StepOneCycle(steps);
  GetGCSettings().time_budget_us = 100;
  ReportSteps(state, steps);
}

// One incremental cycle right after a million structs named p_name were built: each new struct
// moves up a generation in it, and no step may take that work on at once.
void RunYoungIncrementalCycle(benchmark::State& state, const char* p_name) {
  while (GCCollectionUnderWay()) GCCollectGeneration(4, 0, false);
  BuildStructArray(p_name);
  GetGCSettings().time_budget_us = state.range(0);
  CycleSteps steps;
  for (auto _ : state) StepOneCycle(steps);
  GetGCSettings().time_budget_us = 100;
  ReportSteps(state, steps);
}

// The young cycle with a second million structs beside the first.
void BM_Script_YoungIncrementalCycle(benchmark::State& state) {
  ScriptHeap& heap = BuildScriptHeap();
  FirstScriptCollection(heap, HeapBytesInUse());
  RunYoungIncrementalCycle(state, "young");
}

// Full collections that each find a million new structs unreachable (built and dropped outside
// the timing) beside the heaps built before. Last of all: building them raises the marking quota
// of the incremental steps that would follow.
void RunGarbageCollections(benchmark::State& state) {
  VVObjectBase* global = bench::StartBenchRuntime();
  for (auto _ : state) {
    state.PauseTiming();
    BuildStructArray("garbage");
    global->SetMemberReal("garbage", 0);
    state.ResumeTiming();
    GCRunCollection(4);
  }
}

// --- A game that named a dispose method ---------------------------------------------------------
// A game with one dispose method anywhere (a script effect's, say): the earlier heaps go, one
// kept struct holds the method, and a new million structs are built. Naming it lasts for the
// program, so these run last.

void DoNothing(RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) {}

ScriptHeap& BuildDisposeNamedHeap() {
  static ScriptHeap heap = [] {
    VVObjectBase* global = bench::StartBenchRuntime();
    global->SetMemberReal("structs", 0);
    global->SetMemberReal("young", 0);
    RValue keeper;
    CreateStructValue(&keeper);
    global->SetMemberRValue("keeper", &keeper);
    {
      GcContextScope holder(keeper.pObj);
      keeper.pObj->SetMemberObject("@@Dispose@@", CreateNativeFunctionObject(DoNothing, 0, false));
    }
    GCRunCollection(4);
    int64_t before = HeapBytesInUse();
    BuildStructArray("disposing");
    return ScriptHeap{HeapBytesInUse() - before};
  }();
  return heap;
}

void BM_Script_FirstFullCollectionDisposeNamed(benchmark::State& state) {
  RunFirstFullCollection(state, BuildDisposeNamedHeap);
}
void BM_Script_FullCollectionDisposeNamed(benchmark::State& state) {
  RunFullCollections(state, BuildDisposeNamedHeap);
}

void BM_Script_YoungIncrementalCycleDisposeNamed(benchmark::State& state) {
  ScriptHeap& heap = BuildDisposeNamedHeap();
  FirstScriptCollection(heap, HeapBytesInUse());
  RunYoungIncrementalCycle(state, "young_disposing");
}

void BM_Script_GarbageCollectionDisposeNamed(benchmark::State& state) {
  BuildDisposeNamedHeap();
  RunGarbageCollections(state);
}

// --- Lua's heap ------------------------------------------------------------------------------------

struct LuaHeap {
  lua_State* state = nullptr;
  int64_t bytes = 0;
  bool collected = false;
};

int64_t LuaBytes(lua_State* p_state) {
  return int64_t(lua_gc(p_state, LUA_GCCOUNT)) * 1024 + lua_gc(p_state, LUA_GCCOUNTB);
}

LuaHeap& BuildLuaHeap() {
  static LuaHeap heap = [] {
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    lua_gc(state, LUA_GCCOLLECT);
    int64_t before = LuaBytes(state);
    const char* build = "local t = {} for i = 1, 1000000 do t[i] = {n = i} end structs = t";
    if (luaL_dostring(state, build) != LUA_OK) std::abort();
    return LuaHeap{state, LuaBytes(state) - before};
  }();
  return heap;
}

void BM_Lua_FirstFullCollection(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    LuaHeap& heap = BuildLuaHeap();
    state.ResumeTiming();
    if (!heap.collected) lua_gc(heap.state, LUA_GCCOLLECT);
    heap.collected = true;
  }
}

void BM_Lua_FullCollection(benchmark::State& state) {
  LuaHeap& heap = BuildLuaHeap();
  heap.collected = true;
  for (auto _ : state) lua_gc(heap.state, LUA_GCCOLLECT);
}

// --- Memory --------------------------------------------------------------------------------------------

// Where a struct's bytes go, from the blocks its parts take: the object, its variable map's block, the
// variable's cell, its element of the array and its share of the object table (a slot pointer
// and a generation byte for each slot the table holds); what the pools' pages and the rest of
// the heap add is the measured figure less these.
void CountStructParts(benchmark::State& state) {
  RValue* array = bench::StartBenchRuntime()->FindVariableByName("structs");
  if (!array || !array->pArray || array->pArray->m_length != kStructs) std::abort();
  VVObjectBase* first = array->pArray->m_elements[0].pObj;
  if (!first || !first->Variables()) std::abort();
  state.counters["part_object"] = PoolClassFor(sizeof(VVObjectBase));
  // A one-member map is held in the object: no block of its own.
  state.counters["part_map"] = first->VariablesInPlace() ? 0 : PoolClassFor(first->Variables()->BlockBytes());
  // The member's cell lies in the object too while the map is held there.
  int32_t slot = 0;
  RValue* cell = nullptr;
  if (!first->Variables()->EntryAt(0, &slot, &cell)) std::abort();
  const bool cell_inside = static_cast<void*>(cell) >= static_cast<void*>(first) &&
                           static_cast<void*>(cell) < static_cast<void*>(first + 1);
  state.counters["part_cell"] = cell_inside ? 0 : double(sizeof(RValue));
  state.counters["part_array"] = double(array->pArray->m_capacity) * double(sizeof(RValue)) / kStructs;
  constexpr double kTableBytesPerSlot = sizeof(VVObjectBase*) + sizeof(uint8_t);
  state.counters["part_table"] = double(GCObjectTableCapacity()) * kTableBytesPerSlot / kStructs;
}

void BM_MemoryPerStruct(benchmark::State& state) {
  ScriptHeap& script_heap = BuildScriptHeap();
  FirstScriptCollection(script_heap, HeapBytesInUse());
  LuaHeap& lua_heap = BuildLuaHeap();
  for (auto _ : state) benchmark::DoNotOptimize(script_heap.bytes_after_build);
  state.counters["script_bytes"] = double(script_heap.bytes_after_build) / kStructs;
  state.counters["script_bytes_collected"] = double(script_heap.bytes_after_collection) / kStructs;
  state.counters["lua_bytes"] = double(lua_heap.bytes) / kStructs;
  state.counters["ratio"] = double(script_heap.bytes_after_collection) / double(lua_heap.bytes);
  CountStructParts(state);
}

// The first collections come first: they run once, on the freshly built heaps.
BENCHMARK(BM_Script_FirstFullCollection)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Lua_FirstFullCollection)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Script_FullCollection)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Lua_FullCollection)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Script_IncrementalCycle)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MemoryPerStruct)->Iterations(1);
// Then: it adds a second heap.
BENCHMARK(BM_Script_YoungIncrementalCycle)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);
// Last: a dispose method named, for the rest of the program.
BENCHMARK(BM_Script_FirstFullCollectionDisposeNamed)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Script_FullCollectionDisposeNamed)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Script_YoungIncrementalCycleDisposeNamed)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Script_GarbageCollectionDisposeNamed)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
