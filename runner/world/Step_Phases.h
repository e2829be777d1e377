#pragma once
// The phases of the step that turn the per-event object lists into event dispatches: Begin
// Step, Step and End Step; alarms; outside-room, boundary and view events; the asynchronous
// events.
//
// Every phase reads the step stamp and raises it; it dispatches only to instances created before
// it began (an instance made during the phase waits for the next one) that are neither deleted,
// deactivated nor waiting for a managed destroy. Instances of a listed object come from the
// object's own instance list (a descendant with the event is listed itself).
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>
#include <span>

#include "runner/world/Event_Types.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Object_Lists.h"

namespace world {

inline constexpr size_t kListLoadAhead = 8;  // listed instances fetched ahead of the visit

// Whether a phase that began at p_stamp dispatches to the instance: live, and made no later.
[[nodiscard]] inline bool TakesPhase(const CInstance& p_instance, int64_t p_stamp) {
  return p_instance.IsLive() && p_instance.creation_stamp <= p_stamp;
}

// The walk along the nodes from p_from, for the rest of a list that changed during a walk.
template <typename Visit>
void WalkListedNodes(InstanceList::Node* p_from, int64_t p_stamp, Visit& p_visit) {
  for (InstanceList::Node* node = p_from; node && node->instance;) {
    InstanceList::Node* next = node->next;
    CInstance* instance = node->instance;
    if (TakesPhase(*instance, p_stamp)) p_visit(instance);
    node = next;
  }
}

// Calls p_visit(instance) for each live instance of r_list made no later than p_stamp, in list
// order. The next node is read before the visit (a visit may destroy the instance), and the walk
// stops at a node without an instance.
template <typename Visit>
void ForEachInstanceOfList(InstanceList& r_list, int64_t p_stamp, Visit& p_visit) {
  const uint64_t walk_version = r_list.version;
  const std::span<const InstanceList::Entry> order = r_list.Order();
  for (size_t k = 0; k < order.size(); ++k) {
    // The array lets later instances load while one is visited.
    if (k + kListLoadAhead < order.size())
      __builtin_prefetch(order[k + kListLoadAhead].instance->HotFields());
    CInstance* instance = order[k].instance;
    InstanceList::Node* next = order[k].next;  // the node's link, until a visit changes the list
    if (TakesPhase(*instance, p_stamp)) p_visit(instance);
    // The array may have been made again during the visit: it is not read after a change.
    if (r_list.version != walk_version) {
      WalkListedNodes(next, p_stamp, p_visit);
      return;
    }
  }
}

// Calls p_visit(object) for each existing object listed for (type, subtype), in list order.
template <typename Visit>
void ForEachListedObject(EventKind p_type, int32_t p_subtype, Visit&& p_visit) {
  int32_t count = 0;
  const int32_t* objects = EventObjectList(p_type, p_subtype, &count);
  for (int32_t i = 0; i < count; ++i)
    if (CObjectDef* object = FindObjectByIndex(objects[i])) p_visit(*object);
}

// Calls p_visit(instance) for each live instance made no later than p_stamp of each object
// listed for (type, subtype), in list order (each object's as ForEachInstanceOfList walks it).
template <typename Visit>
void ForEachListedInstance(EventKind p_type, int32_t p_subtype, int64_t p_stamp, Visit&& p_visit) {
  ForEachListedObject(p_type, p_subtype, [&](CObjectDef& r_object) {
    ForEachInstanceOfList(r_object.own_instances, p_stamp, p_visit);
  });
}

// Begin Step (1), Step (0) and End Step (2).
void StepEvents(int32_t p_subtype);
void AlarmEvents();
void OutsideAndBoundaryEvents();
// Dispatches asynchronous event (7, p_subtype) to every listening instance; subtypes outside
// 60 to 64, 66 to 75 and 80 do nothing.
void AsyncEvents(int32_t p_subtype);
// The broadcast-message event (7, 76) of every listening instance made before it began.
void BroadcastMessageEvent();
// The motion phase: every live instance of the room takes one step of friction and gravity,
// one step along its path (with the end-of-path event when it reaches an end) and then moves by
// its speed components, in list order.
void MoveInstances();

}  // namespace world
