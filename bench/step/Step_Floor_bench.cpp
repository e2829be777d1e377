// The least a step with one indirect call an instance must do, measured apart from the runner's
// dispatch: the walk over the list's entries (with the same load-ahead), the live and
// creation-stamp tests, the call of the compiled handler through a pointer the compiler cannot
// see through, and one test after the call of a word the world would keep, whose change sends the
// walk off its road. Nothing else: no event context, no error state, no nesting.
//
// It runs on the scene's instances as the pools lay them out, and on records of the walked line
// (the same fields at the same offsets) laid out at a stride of 512 bytes (size-aligned, as the
// pools lay them out) or 576 bytes (nine lines, so that the walked lines fall in every cache set),
// in memory order or in the order the pools gave the instances. The plain loop over the records
// (no tests, no call) is the memory's own cost in each layout.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "bench/step/Step_Scene.h"
#include "runner/world/Step_Phases.h"
#include "runner/world/World.h"

namespace {

using step_bench::kInstances;
using step_bench::StepScene;

// An instance's walked line at the offsets it has in an instance: the base object's line, then
// the live flags, the id, the object, the sprite, the creation stamp and the position.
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

struct RecordEntry {
  WalkedRecord* instance;
  void* next;
};

using RecordHandler = void (*)(WalkedRecord* p_self, WalkedRecord* p_other);

[[gnu::noinline]] void MoveRecordRight(WalkedRecord* p_self, WalkedRecord*) {
  p_self->x += 1;
}

// The word the world would raise on anything that ends the walk's road (a change of the list, a
// room change, an error): read after every call.
uint64_t g_world_word = 0;

// Walks p_order calling p_handler(instance, instance) on each live instance made no later than
// p_stamp, and stops at the first visit after which p_word no longer reads what it read at the
// start (the world's slow road would take over there): the count of instances walked.
template <typename Entry, typename Handler>
[[gnu::noinline]] size_t WalkWithOneCall(std::span<const Entry> p_order, int64_t p_stamp, Handler p_handler,
                                         const uint64_t* p_word) {
  const uint64_t word = *p_word;
  const size_t count = p_order.size();
  for (size_t k = 0; k < count; ++k) {
    if (k + world::kListLoadAhead < count)
      __builtin_prefetch(&p_order[k + world::kListLoadAhead].instance->flags);
    auto* instance = p_order[k].instance;
    if ((instance->flags & world::kInstanceNotLive) == 0 && instance->creation_stamp <= p_stamp)
      p_handler(instance, instance);
    if (*p_word != word) [[unlikely]]
      return k + 1;
  }
  return count;
}

template <typename Entry, typename Handler>
void RunFloor(benchmark::State& p_state, std::span<const Entry> p_order, int64_t p_stamp, Handler p_handler) {
  const uint64_t* word = &g_world_word;
  for (auto _ : p_state) {
    benchmark::DoNotOptimize(p_handler);
    benchmark::DoNotOptimize(word);
    size_t walked = WalkWithOneCall(p_order, p_stamp, p_handler, word);
    benchmark::DoNotOptimize(walked);
    if (walked != p_order.size()) {
      p_state.SkipWithError("the walk left its road");
      return;
    }
  }
  p_state.SetItemsProcessed(p_state.iterations() * int64_t(p_order.size()));
  step_bench::CountWalkMemory(p_state, p_order);
}

// The records must put the walked fields where an instance has them.
bool SameOffsets(const world::CInstance& p_instance) {
  const auto at = [&](const void* p_field) {
    return size_t(static_cast<const unsigned char*>(p_field) -
                  reinterpret_cast<const unsigned char*>(&p_instance));
  };
  return at(&p_instance.flags) == offsetof(WalkedRecord, flags) &&
         at(&p_instance.creation_stamp) == offsetof(WalkedRecord, creation_stamp) &&
         at(&p_instance.x) == offsetof(WalkedRecord, x) && at(&p_instance.y) == offsetof(WalkedRecord, y);
}

// The scene's instances copied into walked records at p_stride bytes apart, in memory order or,
// with p_pool_order, each at the rank of its instance's address among the instances', listed in
// the walk's order. Aborts when the records would not put the walked fields where an instance has
// them.
class RecordLayout {
 public:
  RecordLayout(size_t p_stride, bool p_pool_order) {
    const std::span<const world::InstanceList::Entry> order = StepScene::Order();
    if (!SameOffsets(*order.front().instance)) std::abort();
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
      auto* record = new (m_memory.get() + slot[k] * p_stride) WalkedRecord{};
      record->flags = instance.flags;
      record->id = instance.id;
      record->object_index = instance.object_index;
      record->sprite_index = instance.sprite_index;
      record->creation_stamp = instance.creation_stamp;
      record->x = instance.x;
      record->y = instance.y;
      m_entries[k] = {record, nullptr};
    }
  }

  [[nodiscard]] std::span<const RecordEntry> Order() const { return m_entries; }

 private:
  struct Free {
    void operator()(unsigned char* p_memory) const { std::free(p_memory); }
  };
  std::unique_ptr<unsigned char[], Free> m_memory;
  std::vector<RecordEntry> m_entries;
};

// The walk's stamp: every instance of the scene was made no later.
int64_t SceneStamp() {
  int64_t stamp = 0;
  for (const world::InstanceList::Entry& entry : StepScene::Order())
    stamp = std::max(stamp, entry.instance->creation_stamp);
  return stamp;
}

// The scene's instances as they are, the handler the object's compiled Step event.
void BM_OneCallFloorOfInstances(benchmark::State& state) {
  StepScene scene;
  RunFloor(state, StepScene::Order(), SceneStamp(), &step_bench::MoveRight);
}

// The records at a stride of range(0) bytes; range(1): in the pools' order.
void BM_OneCallFloorOfRecords(benchmark::State& state) {
  StepScene scene;
  const RecordLayout layout(size_t(state.range(0)), state.range(1) != 0);
  RunFloor(state, layout.Order(), SceneStamp(), RecordHandler{&MoveRecordRight});
}

// The records' x moved by a plain loop, with no tests and no call.
void BM_PlainLoopOfRecords(benchmark::State& state) {
  StepScene scene;
  const RecordLayout layout(size_t(state.range(0)), state.range(1) != 0);
  for (auto _ : state) step_bench::MoveEachRight(layout.Order());
  state.SetItemsProcessed(state.iterations() * kInstances);
  step_bench::CountWalkMemory(state, layout.Order());
}

void Layouts(benchmark::internal::Benchmark* p_benchmark) {
  p_benchmark->ArgNames({"stride", "pool_order"});
  for (int64_t stride : {512, 576})
    for (int64_t pool_order : {0, 1}) p_benchmark->Args({stride, pool_order});
}

}  // namespace

BENCHMARK(BM_OneCallFloorOfInstances)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneCallFloorOfRecords)->Apply(Layouts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoopOfRecords)->Apply(Layouts)->Unit(benchmark::kMicrosecond);
