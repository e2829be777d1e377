// The least a step with one indirect call an instance must do, measured apart from the runner's
// dispatch: the walk over the list's entries (with the same load-ahead), the live and
// creation-stamp tests, the call of the compiled handler through a pointer the compiler cannot
// see through, and one test after the call of a word the world would keep, whose change sends the
// walk off its road. Nothing else: no event context, no error state, no nesting.
//
// It runs on the scene's instances as they lie (their walked fields in the record pool's records,
// two instances' a line), and on records of the walked line as instances had it before (the
// fields within the instance) laid out at a stride of 512 bytes (size-aligned, as the pools lay
// blocks out) or 576 bytes (nine lines, so that the walked lines fall in every cache set), in
// memory order or in the order the pools gave the instances; and on dense records of only the
// walked fields (flags, object, creation stamp, x, y: 24 bytes, packed at a stride of 24 or 32
// bytes), in the same two orders, and a table of such records beside the instances, each found
// from its instance's address by arithmetic, walked over the instances' list. Beside each
// one-call walk, the same walk with the handler's body compiled into it (as a registered walk has
// it), and the plain loop over the records (no tests, no call): the memory's own cost in each
// layout.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "bench/step/Step_Scene.h"
#include "runner/world/Step_Phases.h"
#include "runner/world/World.h"

namespace {

using step_bench::kInstances;
using step_bench::StepScene;

// An instance's walked line as instances had it when they held their walked fields: the base
// object's line, then the live flags, the id, the object, the sprite, the creation stamp and the
// position.
struct alignas(64) WalkedRecord {
  unsigned char base_object[64];
  uint32_t flags;
  int32_t id;
  int32_t object_index;
  int32_t sprite_index;
  int64_t creation_stamp;
  float x;
  float y;
};

// Only the fields the walk and the handler read, flags first and y last.
struct DenseRecord {
  uint32_t flags;
  int32_t object_index;
  int64_t creation_stamp;
  float x;
  float y;
};
static_assert(sizeof(DenseRecord) == 24);

template <typename Record>
struct RecordEntry {
  Record* instance;
  void* next;
};

template <typename Record>
using RecordHandler = void (*)(Record* p_self, Record* p_other);

template <typename Record>
[[gnu::noinline]] void MoveRecordRight(Record* p_self, Record*) {
  p_self->x += 1;
}

// The word the world would raise on anything that ends the walk's road (a change of the list, a
// room change, an error): read after every call.
uint64_t g_world_word = 0;

// An entry's instance as the walk reads it: the instance itself.
struct AtInstance {
  template <typename Instance>
  Instance* operator()(Instance* p_instance) const {
    return p_instance;
  }
};

// Walks p_order calling p_handler(instance, instance) on each live instance made no later than
// p_stamp, and stops at the first visit after which p_word no longer reads what it read at the
// start (the world's slow road would take over there): the count of instances walked. p_locate
// gives the fields the walk reads from an entry's instance.
template <typename Entry, typename Handler, typename Locate>
[[gnu::noinline]] size_t WalkWithOneCall(std::span<const Entry> p_order, int64_t p_stamp, Handler p_handler,
                                         const uint64_t* p_word, Locate p_locate) {
  const uint64_t word = *p_word;
  const size_t count = p_order.size();
  for (size_t k = 0; k < count; ++k) {
    if (k + world::kListLoadAhead < count)
      __builtin_prefetch(step_bench::WalkedFieldsOf(p_locate(p_order[k + world::kListLoadAhead].instance)));
    auto* instance = p_locate(p_order[k].instance);
    if ((instance->flags & world::kInstanceNotLive) == 0 && instance->creation_stamp <= p_stamp)
      p_handler(instance, instance);
    if (*p_word != word) [[unlikely]]
      return k + 1;
  }
  return count;
}

// Runs the walk; false when it left its road (the benchmark then stops with an error).
template <typename Entry, typename Handler, typename Locate = AtInstance>
bool RunWalk(benchmark::State& p_state, std::span<const Entry> p_order, int64_t p_stamp, Handler p_handler,
             Locate p_locate = {}) {
  const uint64_t* word = &g_world_word;
  for (auto _ : p_state) {
    benchmark::DoNotOptimize(p_handler);
    benchmark::DoNotOptimize(word);
    size_t walked = WalkWithOneCall(p_order, p_stamp, p_handler, word, p_locate);
    benchmark::DoNotOptimize(walked);
    if (walked != p_order.size()) {
      p_state.SkipWithError("the walk left its road");
      return false;
    }
  }
  p_state.SetItemsProcessed(p_state.iterations() * int64_t(p_order.size()));
  return true;
}

template <typename Entry, typename Handler>
void RunFloor(benchmark::State& p_state, std::span<const Entry> p_order, int64_t p_stamp, Handler p_handler) {
  if (RunWalk(p_state, p_order, p_stamp, p_handler)) step_bench::CountWalkMemory(p_state, p_order);
}

// An instance's walked fields copied into p_record (a walked record's id and sprite too).
template <typename Record>
void Fill(Record* p_record, const world::CInstance& p_instance) {
  p_record->flags = p_instance.flags;
  p_record->object_index = p_instance.object_index;
  p_record->creation_stamp = p_instance.creation_stamp;
  p_record->x = p_instance.x;
  p_record->y = p_instance.y;
  if constexpr (std::is_same_v<Record, WalkedRecord>) {
    p_record->id = p_instance.id;
    p_record->sprite_index = p_instance.sprite_index;
  }
}

// The scene's instances copied into records at p_stride bytes apart, in memory order or, with
// p_pool_order, each at the rank of its instance's address among the instances', listed in the
// walk's order. Aborts when the stride cannot hold or align a record.
template <typename Record>
class RecordLayout {
 public:
  RecordLayout(size_t p_stride, bool p_pool_order) {
    const std::span<const world::InstanceList::Entry> order = StepScene::Order();
    if (p_stride < sizeof(Record) || p_stride % alignof(Record) != 0) std::abort();
    const size_t count = order.size();
    m_memory.reset(
        static_cast<unsigned char*>(std::aligned_alloc(4096, (count * p_stride + 4095) / 4096 * 4096)));
    if (!m_memory) std::abort();
    std::vector<size_t> slot(count);
    for (size_t k = 0; k < count; ++k) slot[k] = k;
    if (p_pool_order) {
      std::vector<size_t> by_address(count);
      for (size_t k = 0; k < count; ++k) by_address[k] = k;
      std::sort(by_address.begin(), by_address.end(),
                [&](size_t p_a, size_t p_b) { return order[p_a].instance < order[p_b].instance; });
      for (size_t rank = 0; rank < count; ++rank) slot[by_address[rank]] = rank;
    }
    m_entries.resize(count);
    for (size_t k = 0; k < count; ++k) {
      const world::CInstance& instance = *order[k].instance;
      auto* record = new (m_memory.get() + slot[k] * p_stride) Record{};
      Fill(record, instance);
      m_entries[k] = {record, nullptr};
    }
  }

  [[nodiscard]] std::span<const RecordEntry<Record>> Order() const { return m_entries; }

 private:
  struct Free {
    void operator()(unsigned char* p_memory) const { std::free(p_memory); }
  };
  std::unique_ptr<unsigned char[], Free> m_memory;
  std::vector<RecordEntry<Record>> m_entries;
};

// Dense records of the scene's instances' walked fields in a table beside them, each found from
// its instance's address by arithmetic (the distance from the lowest instance in blocks of the
// instances' size, times the record's size), as an instance pool whose pages keep their instances'
// walked fields apart would find them; the walk reads the records and never the instances.
// Aborts when the instances do not lie a whole number of blocks apart.
class SideTable {
 public:
  static constexpr uintptr_t kBlockShift = 9;  // the pools' 512-byte blocks

  SideTable() {
    const std::span<const world::InstanceList::Entry> order = StepScene::Order();
    uintptr_t lowest = UINTPTR_MAX;
    uintptr_t highest = 0;
    for (const world::InstanceList::Entry& entry : order) {
      lowest = std::min(lowest, reinterpret_cast<uintptr_t>(entry.instance));
      highest = std::max(highest, reinterpret_cast<uintptr_t>(entry.instance));
    }
    m_base = lowest;
    m_records.resize(((highest - lowest) >> kBlockShift) + 1);
    for (const world::InstanceList::Entry& entry : order) {
      if ((reinterpret_cast<uintptr_t>(entry.instance) - m_base) % (uintptr_t{1} << kBlockShift) != 0)
        std::abort();
      DenseRecord* record = (*this)(entry.instance);
      Fill(record, *entry.instance);
      m_entries.push_back({record, nullptr});
    }
  }

  DenseRecord* operator()(const world::CInstance* p_instance) {
    return m_records.data() + ((reinterpret_cast<uintptr_t>(p_instance) - m_base) >> kBlockShift);
  }
  // The records in the walk's order (for the memory counters).
  [[nodiscard]] std::span<const RecordEntry<DenseRecord>> Order() const { return m_entries; }

 private:
  uintptr_t m_base = 0;
  std::vector<DenseRecord> m_records;
  std::vector<RecordEntry<DenseRecord>> m_entries;
};

// The walk's stamp: every instance of the scene was made no later.
int64_t SceneStamp() {
  int64_t stamp = 0;
  for (const world::InstanceList::Entry& entry : StepScene::Order())
    stamp = std::max(stamp, int64_t(entry.instance->creation_stamp));
  return stamp;
}

// The scene's instances as they are, the handler the object's compiled Step event.
void BM_OneCallFloorOfInstances(benchmark::State& state) {
  StepScene scene;
  RunFloor(state, StepScene::Order(), SceneStamp(), &step_bench::MoveRight);
}

// The same walk with the handler's body compiled into it.
void BM_CompiledWalkFloorOfInstances(benchmark::State& state) {
  StepScene scene;
  RunFloor(state, StepScene::Order(), SceneStamp(),
           [](world::CInstance* p_self, world::CInstance*) { p_self->x += 1; });
}

// The records at a stride of range(0) bytes; range(1): in the pools' order.
template <typename Record>
void RunFloorOfRecords(benchmark::State& state) {
  StepScene scene;
  const RecordLayout<Record> layout(size_t(state.range(0)), state.range(1) != 0);
  RunFloor(state, layout.Order(), SceneStamp(), RecordHandler<Record>{&MoveRecordRight<Record>});
}

template <typename Record>
void RunCompiledWalkFloorOfRecords(benchmark::State& state) {
  StepScene scene;
  const RecordLayout<Record> layout(size_t(state.range(0)), state.range(1) != 0);
  RunFloor(state, layout.Order(), SceneStamp(), [](Record* p_self, Record*) { p_self->x += 1; });
}

// The records' x moved by a plain loop, with no tests and no call.
template <typename Record>
void RunPlainLoopOfRecords(benchmark::State& state) {
  StepScene scene;
  const RecordLayout<Record> layout(size_t(state.range(0)), state.range(1) != 0);
  for (auto _ : state) step_bench::MoveEachRight(layout.Order());
  state.SetItemsProcessed(state.iterations() * kInstances);
  step_bench::CountWalkMemory(state, layout.Order());
}

// The compiled walk over the instances' list reading their walked fields from the side table.
void BM_CompiledWalkFloorOfSideTable(benchmark::State& state) {
  StepScene scene;
  SideTable table;
  const auto locate = [&table](const world::CInstance* p_instance) { return table(p_instance); };
  if (RunWalk(
          state, StepScene::Order(), SceneStamp(), [](DenseRecord* p_self, DenseRecord*) { p_self->x += 1; },
          locate))
    step_bench::CountWalkMemory(state, table.Order());
}

void BM_OneCallFloorOfRecords(benchmark::State& state) {
  RunFloorOfRecords<WalkedRecord>(state);
}
void BM_PlainLoopOfRecords(benchmark::State& state) {
  RunPlainLoopOfRecords<WalkedRecord>(state);
}
void BM_OneCallFloorOfDense(benchmark::State& state) {
  RunFloorOfRecords<DenseRecord>(state);
}
void BM_CompiledWalkFloorOfDense(benchmark::State& state) {
  RunCompiledWalkFloorOfRecords<DenseRecord>(state);
}
void BM_PlainLoopOfDense(benchmark::State& state) {
  RunPlainLoopOfRecords<DenseRecord>(state);
}

void LayoutsOf(benchmark::internal::Benchmark* p_benchmark, std::initializer_list<int64_t> p_strides) {
  p_benchmark->ArgNames({"stride", "pool_order"});
  for (int64_t stride : p_strides)
    for (int64_t pool_order : {0, 1}) p_benchmark->Args({stride, pool_order});
}
void Layouts(benchmark::internal::Benchmark* p_benchmark) {
  LayoutsOf(p_benchmark, {512, 576});
}
void DenseLayouts(benchmark::internal::Benchmark* p_benchmark) {
  LayoutsOf(p_benchmark, {24, 32});
}

}  // namespace

BENCHMARK(BM_OneCallFloorOfInstances)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompiledWalkFloorOfInstances)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneCallFloorOfRecords)->Apply(Layouts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoopOfRecords)->Apply(Layouts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneCallFloorOfDense)->Apply(DenseLayouts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompiledWalkFloorOfSideTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompiledWalkFloorOfDense)->Apply(DenseLayouts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoopOfDense)->Apply(DenseLayouts)->Unit(benchmark::kMicrosecond);
