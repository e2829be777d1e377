/*
 * Keeps pairs of compiled handler and walk in the world's state and, for one event, visits the
 * instances of each listed object through the walk paired with its handler. An object without such
 * a pair is visited through EventRun::Perform, one instance at a time. Registration fills the
 * table the run searches, and clearing it sends every object down that second road.
 */
#include "runner/world/Event_Walk.h"

#include <utility>
#include <vector>

#include "runner/script/Script_Host.h"
#include "runner/world/Event_Class.h"
#include "runner/world/Object_Class.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

std::vector<std::pair<script::CompiledEventFunction, ListedWalk>>& Walks() {
  return World::State().compiled_walks;
}

// p_handler's entry, or null.
std::pair<script::CompiledEventFunction, ListedWalk>* Entry(script::CompiledEventFunction p_handler) {
  for (auto& entry : Walks())
    if (entry.first == p_handler) return &entry;
  return nullptr;
}

}  // namespace

void RegisterListedWalk(script::CompiledEventFunction p_handler, ListedWalk p_walk) {
  if (auto* entered = Entry(p_handler))
    entered->second = p_walk;
  else
    Walks().emplace_back(p_handler, p_walk);
}

void ClearListedWalks() {
  Walks().clear();
}

ListedWalk FindListedWalk(script::CompiledEventFunction p_handler) {
  const auto* entered = p_handler ? Entry(p_handler) : nullptr;
  return entered ? entered->second : nullptr;
}

void RunOnListedInstances(EventRun& r_run, EventKind p_type, int32_t p_subtype, int64_t p_stamp) {
  // Asked once, so that with an empty table no object pays for the event lookup.
  const bool any_walks = !Walks().empty();
  ForEachListedObject(p_type, p_subtype, [&](CObjectDef& r_object) {
    ListedWalk walk = nullptr;
    if (any_walks) {
      const CEvent* event = r_object.FindEvent(p_type, p_subtype);
      // FindListedWalk accepts a null handler and returns null for it, which leaves the object to
      // Perform.
      if (event) walk = FindListedWalk(script::DirectEventFunction(event->Code()));
    }
    if (walk) {
      walk(r_run, r_object.own_instances, p_stamp);
      return;
    }
    auto visit = [&r_run](CInstance* p_instance) { r_run.Perform(p_instance); };
    ForEachInstanceOfList(r_object.own_instances, p_stamp, visit);
  });
}

}  // namespace world
