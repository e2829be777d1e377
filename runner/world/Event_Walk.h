#pragma once
// Compiled walks: the walk over one object's listed instances compiled together with a compiled
// event's handler, so that a handler whose body the compiler sees runs in the walk's loop instead
// of behind a call an instance (for a handler that moves its instance, the loop then reads the
// world's state once rather than after every call).
//
// A compiled game may register the walk of a handler with RegisterCompiledWalk<handler>() once
// the world is made (the world's owner keeps them; the demo game registers none, as its handlers
// call into the runtime, where the call an instance costs little beside them);
// the phases that run one event on every listed instance (Begin Step, Step, End Step, the
// broadcast message) take an object's registered walk when its handler has one. A walk does for
// each instance exactly what EventRun::Perform does, and leaves the handler's road for the general
// one wherever Perform would (another handler, a room change pending, the nesting limit, an
// exception): its instances see no difference but the time.
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>
#include <span>

#include "runner/script/Script.h"
#include "runner/world/Event_Run.h"
#include "runner/world/Object_Lists.h"
#include "runner/world/Step_Phases.h"

namespace world {

class CObjectDef;

namespace detail {

// The ready road of WalkListWith from p_entry: tests that only load, and the handler, up to the
// first instance whose run has something to set first. Returns where it stopped, or null when a
// handler changed the list and the rest of it was walked along its nodes (p_entry at once if the
// list changed before, which the walk never asks). Out of line, so that the loop has the
// registers to itself. The readiness and the list's version are read before the loop and again
// after each handler, which lets the compiler see that a handler that stores nothing they hold
// leaves them as they were, and keep both tests out of the loop.
template <script::CompiledEventFunction Handler>
[[gnu::noinline]] const InstanceList::Entry* RunReadyRoad(EventRun& r_run, InstanceList& r_list,
                                                          const uint64_t p_walk_version,
                                                          const InstanceList::Entry* p_entry,
                                                          const InstanceList::Entry* const p_end,
                                                          const int64_t p_stamp) {
  if (!r_run.ReadyWith<Handler>() || r_list.version != p_walk_version) return p_entry;
  const int32_t ready_object = r_run.ReadyObject();
#pragma GCC unroll 2
  for (; p_entry != p_end; ++p_entry) {
    CInstance* instance = p_entry->instance;
    if (!TakesPhase(*instance, p_stamp)) continue;
    if (instance->object_index != ready_object) break;
    InstanceList::Node* next = p_entry->next;  // read before the visit, as ForEachInstanceOfList does
    r_run.RunReady<Handler>(instance);
    if (r_list.version != p_walk_version) [[unlikely]] {
      auto visit = [&r_run](CInstance* p_instance) { r_run.Perform(p_instance); };
      WalkListedNodes(next, p_stamp, visit);
      return nullptr;
    }
    if (!r_run.ReadyWith<Handler>() || r_run.ReadyObject() != ready_object) [[unlikely]]
      return p_entry + 1;
  }
  return p_entry;
}

}  // namespace detail

// A ListedWalk (Event_Run.h) with Handler compiled into it: as ForEachInstanceOfList walking
// r_list with r_run.Perform. Nothing is fetched ahead: the walked fields of a list's instances lie
// side by side in their records (Instance_Hot.h), where the processor's own fetching ahead serves
// the walk, and asking for them cost more than it gave.
template <script::CompiledEventFunction Handler>
void WalkListWith(EventRun& r_run, InstanceList& r_list, int64_t p_stamp) {
  auto visit = [&r_run](CInstance* p_instance) { r_run.Perform(p_instance); };
  const uint64_t walk_version = r_list.version;
  const std::span<const InstanceList::Entry> order = r_list.Order();
  const InstanceList::Entry* entry = order.data();
  const InstanceList::Entry* const end = entry + order.size();
  if (entry == end) return;  // an empty array's data may be null, which the ready road returns on a change
  for (;;) {
    entry = detail::RunReadyRoad<Handler>(r_run, r_list, walk_version, entry, end, p_stamp);
    if (!entry) return;
    // The general road, for the next instance the phase takes.
    while (entry != end && !TakesPhase(*entry->instance, p_stamp)) ++entry;
    if (entry == end) return;
    InstanceList::Node* next = entry->next;
    visit(entry->instance);
    if (r_list.version != walk_version) {
      WalkListedNodes(next, p_stamp, visit);
      return;
    }
    ++entry;
  }
}

// Enters p_walk as p_handler's walk (a handler entered again takes the new walk).
void RegisterListedWalk(script::CompiledEventFunction p_handler, ListedWalk p_walk);
template <script::CompiledEventFunction Handler>
void RegisterCompiledWalk() {
  RegisterListedWalk(Handler, &WalkListWith<Handler>);
}
// Forgets every registered walk (a new link, tests).
void ClearListedWalks();
// The registered walk of p_handler, or null.
[[nodiscard]] ListedWalk FindListedWalk(script::CompiledEventFunction p_handler);

// Runs r_run on every live instance made no later than p_stamp of each object listed for the
// run's event, through each object's registered walk when its handler has one.
void RunOnListedInstances(EventRun& r_run, EventKind p_type, int32_t p_subtype, int64_t p_stamp);

}  // namespace world
