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

#include <cstdint>

#include "runner/world/Event_Types.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Object_Lists.h"

namespace world {

// Calls p_visit(instance) for each live instance made no later than p_stamp of each object
// listed for (type, subtype), in list order. The next node is read before the visit (a visit
// may destroy the instance), and an object's walk stops at a node without an instance.
template <typename Visit>
void ForEachListedInstance(EventKind p_type, int32_t p_subtype, int64_t p_stamp, Visit&& p_visit) {
  int32_t count = 0;
  const int32_t* objects = EventObjectList(p_type, p_subtype, &count);
  for (int32_t i = 0; i < count; ++i) {
    CObjectDef* object = FindObjectByIndex(objects[i]);
    if (!object) continue;
    for (InstanceList::Node* node = object->own_instances.head; node && node->instance;) {
      InstanceList::Node* next = node->next;
      CInstance* instance = node->instance;
      if (instance->IsLive() && instance->creation_stamp <= p_stamp) p_visit(instance);
      node = next;
    }
  }
}

// Begin Step (1), Step (0) and End Step (2).
void StepEvents(int32_t p_subtype);
void AlarmEvents();
void OutsideAndBoundaryEvents();
// Dispatches asynchronous event (7, p_subtype) to every listening instance; subtypes outside
// 60 to 64, 66 to 75 and 80 do nothing.
void AsyncEvents(int32_t p_subtype);
// The motion phase: every live instance of the room takes one step of friction and gravity,
// one step along its path (with the end-of-path event when it reaches an end) and then moves by
// its speed components, in list order.
void MoveInstances();

}  // namespace world
