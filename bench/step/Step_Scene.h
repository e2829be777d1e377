#pragma once
// The scene the step benchmarks share: one object whose Step event is a compiled event that moves
// its instance one pixel right (its walk compiled with it and registered, as a compiled game
// may register its walks), and 10,000 instances of it in a room; and the memory a walk over a
// list of instances reads, as benchmark counters.
//
// Threads: main thread only.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <unordered_set>
#include <vector>

#include "bench/Bench_World.h"
#include "runner/script/Script.h"
#include "runner/world/Event_Walk.h"
#include "runner/world/World.h"
#include "tools/wad/Wad_Assets.h"

namespace step_bench {

inline constexpr int kInstances = 10000;

inline void MoveRight(script::VVObjectBase* p_self, script::VVObjectBase*) {
  auto* instance = static_cast<world::CInstance*>(p_self);
  instance->x += 1;
}

inline script::CallSite g_sites[1] = {{"move_right", nullptr, MoveRight, nullptr}};
inline script::CompiledCodeLinkRecord g_link{};

// One object whose Step event is MoveRight, and the instances.
struct StepScene : bench::WorldScene {
  StepScene() {
    g_link.code_count = 1;
    g_link.call_sites = g_sites;
    script::SetLinkRecord(&g_link);
    world::RegisterCompiledWalk<MoveRight>();
    wad::ObjectDesc walker;
    walker.name = "o_walker";
    walker.events = {{world::EventKind::Step, 0, 0}};
    if (!LoadObjects({walker})) std::abort();
    room.width = room.height = 4000;
    for (int i = 0; i < kInstances; ++i) Add(0, float(i % 100) * 40, float(i / 100) * 40);
  }

  // The object's instances in the Step walk's order.
  static std::span<const world::InstanceList::Entry> Order() {
    world::CObjectDef* object = world::FindObjectByIndex(0);
    if (!object) std::abort();
    return object->own_instances.Order();
  }
};

// The plain loop: every listed instance's x moved, with no tests and no dispatch; out of line, so
// that a profile can count it alone.
template <typename Entry>
[[gnu::noinline]] void MoveEachRight(std::span<const Entry> p_order) {
  for (const Entry& entry : p_order) entry.instance->x += 1;
}

inline constexpr uintptr_t kLineBytes = 64;
inline constexpr uintptr_t kPageBytes = 4096;

// The first level data cache's sets (32 KB of 8 ways when the system does not say).
inline uintptr_t FirstLevelSets() {
  const long size = sysconf(_SC_LEVEL1_DCACHE_SIZE);
  const long ways = sysconf(_SC_LEVEL1_DCACHE_ASSOC);
  const long line = sysconf(_SC_LEVEL1_DCACHE_LINESIZE);
  if (size <= 0 || ways <= 0 || line <= 0) return 32768 / 8 / kLineBytes;
  return uintptr_t(size / ways / line);
}

// Where a walk finds an entry's walked fields: an instance's record, or a record of the floors'
// (bench/step/Step_Floor_bench.cpp), whose fields run from the flags to y.
inline const void* WalkedFieldsOf(const world::CInstance* p_instance) {
  return p_instance->HotFields();
}
inline const void* WalkedFieldsEnd(const world::CInstance* p_instance) {
  return p_instance->HotFields() + 1;
}
template <typename Record>
const void* WalkedFieldsOf(const Record* p_record) {
  return &p_record->flags;
}
template <typename Record>
const void* WalkedFieldsEnd(const Record* p_record) {
  return &p_record->y + 1;
}

// What a walk over p_order reads, as counters: the cache lines and pages of each instance's
// walked fields (flags to y) and of the entries, a share an instance; the median
// distance between one instance and the next in the walk's order; and how many of the first level
// cache's sets the instances' walked lines fall in (that cache is indexed below the page, so
// the virtual address gives its set).
template <typename Entry>
void CountWalkMemory(benchmark::State& p_state, std::span<const Entry> p_order) {
  std::unordered_set<uintptr_t> lines;
  std::unordered_set<uintptr_t> pages;
  std::unordered_set<uintptr_t> sets;
  std::vector<uintptr_t> gaps;
  const uintptr_t set_count = FirstLevelSets();
  const auto touch = [&](const void* p_first, const void* p_end) {
    const auto first = reinterpret_cast<uintptr_t>(p_first);
    const auto last = reinterpret_cast<uintptr_t>(p_end) - 1;
    for (uintptr_t line = first / kLineBytes; line <= last / kLineBytes; ++line) lines.insert(line);
    for (uintptr_t page = first / kPageBytes; page <= last / kPageBytes; ++page) pages.insert(page);
  };
  const void* previous = nullptr;
  for (const Entry& entry : p_order) {
    const auto* instance = entry.instance;
    touch(&entry, &entry + 1);
    touch(WalkedFieldsOf(instance), WalkedFieldsEnd(instance));
    sets.insert(reinterpret_cast<uintptr_t>(WalkedFieldsOf(instance)) / kLineBytes % set_count);
    if (previous != nullptr)
      gaps.push_back(
          uintptr_t(std::abs(reinterpret_cast<intptr_t>(instance) - reinterpret_cast<intptr_t>(previous))));
    previous = instance;
  }
  const auto count = double(p_order.size());
  p_state.counters["lines_an_instance"] = double(lines.size()) / count;
  p_state.counters["pages_an_instance"] = double(pages.size()) / count;
  p_state.counters["l1_sets"] = double(sets.size());
  std::nth_element(gaps.begin(), gaps.begin() + std::ptrdiff_t(gaps.size() / 2), gaps.end());
  p_state.counters["median_gap_bytes"] = gaps.empty() ? 0.0 : double(gaps[gaps.size() / 2]);
}

}  // namespace step_bench
