// One step of 10,000 instances of an object with a Step event: the Step phase's walk over the
// per-event object list, the event dispatch and a compiled event that moves its instance. Beside
// each figure, the memory the walk reads, counted from the instances' addresses.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "bench/Bench_World.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"
#include "tools/wad/Wad_Assets.h"

namespace {

constexpr int kInstances = 10000;

void MoveRight(script::VVObjectBase* p_self, script::VVObjectBase*) {
  auto* instance = static_cast<world::CInstance*>(p_self);
  instance->x += 1;
}

script::CallSite g_sites[1] = {{"move_right", nullptr, MoveRight, nullptr}};
script::CompiledCodeLinkRecord g_link{};

// One object whose Step event is MoveRight, and the instances.
struct StepScene : bench::WorldScene {
  StepScene() {
    g_link.code_count = 1;
    g_link.call_sites = g_sites;
    script::SetLinkRecord(&g_link);
    wad::ObjectDesc walker;
    walker.name = "o_walker";
    walker.events = {{world::EventKind::Step, 0, 0}};
    if (!LoadObjects({walker})) std::abort();
    room.width = room.height = 4000;
    for (int i = 0; i < kInstances; ++i) Add(0, float(i % 100) * 40, float(i / 100) * 40);
  }
};

constexpr uintptr_t kLineBytes = 64;
constexpr uintptr_t kPageBytes = 4096;

// What a walk over the object's instances reads, as counters: the cache lines and pages of each
// instance's walked fields and position (flags to y) and of the list's entries, a share an
// instance, and the median distance between one instance and the next in the walk's order.
void CountMemory(benchmark::State& state) {
  world::CObjectDef* object = world::FindObjectByIndex(0);
  if (!object) std::abort();
  std::unordered_set<uintptr_t> lines;
  std::unordered_set<uintptr_t> pages;
  std::vector<uintptr_t> gaps;
  const auto touch = [&](const void* p_first, const void* p_end) {
    const auto first = reinterpret_cast<uintptr_t>(p_first);
    const auto last = reinterpret_cast<uintptr_t>(p_end) - 1;
    for (uintptr_t line = first / kLineBytes; line <= last / kLineBytes; ++line) lines.insert(line);
    for (uintptr_t page = first / kPageBytes; page <= last / kPageBytes; ++page) pages.insert(page);
  };
  const world::CInstance* previous = nullptr;
  const auto& order = object->own_instances.Order();
  for (const world::InstanceList::Entry& entry : order) {
    const world::CInstance* instance = entry.instance;
    touch(&entry, &entry + 1);
    touch(&instance->flags, &instance->y + 1);
    if (previous != nullptr)
      gaps.push_back(
          uintptr_t(std::abs(reinterpret_cast<intptr_t>(instance) - reinterpret_cast<intptr_t>(previous))));
    previous = instance;
  }
  const auto count = double(order.size());
  state.counters["lines_an_instance"] = double(lines.size()) / count;
  state.counters["pages_an_instance"] = double(pages.size()) / count;
  std::nth_element(gaps.begin(), gaps.begin() + std::ptrdiff_t(gaps.size() / 2), gaps.end());
  state.counters["median_gap_bytes"] = gaps.empty() ? 0.0 : double(gaps[gaps.size() / 2]);
}

void BM_StepOfTenThousand(benchmark::State& state) {
  StepScene scene;
  for (auto _ : state) world::StepEvents(0);
  state.SetItemsProcessed(state.iterations() * kInstances);
  CountMemory(state);
}

// The floor: the same instances' x moved by a plain loop over the object's instance array, with
// no dispatch (what the memory of 10,000 instances costs here).
void BM_PlainLoopOfTenThousand(benchmark::State& state) {
  StepScene scene;
  world::CObjectDef* object = world::FindObjectByIndex(0);
  if (!object) std::abort();
  for (auto _ : state)
    for (const world::InstanceList::Entry& entry : object->own_instances.Order()) entry.instance->x += 1;
  state.SetItemsProcessed(state.iterations() * kInstances);
  CountMemory(state);
}

}  // namespace

BENCHMARK(BM_PlainLoopOfTenThousand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepOfTenThousand)->Unit(benchmark::kMicrosecond);
