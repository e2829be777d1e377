#pragma once
// Event dispatch: runs one event of an object on one instance.
//
// The handler is looked up in the object's event map (which already holds what it inherits), the
// nesting depth is bounded (32), and the current event context (`event_type`, `event_number`,
// `event_object`) names the running handler while it runs and is put back on every exit, a
// script exception included. While a room change is pending only Create, Destroy, Alarm, Other
// and Pre-Create events of persistent instances (or of any instance of a persistent room) run.
//
// Threads: main thread only.

#include <cstdint>

namespace script {
class VVObjectBase;
}

namespace world {

class CInstance;

// Event types.
inline constexpr int32_t kEventCreate = 0;
inline constexpr int32_t kEventDestroy = 1;
inline constexpr int32_t kEventAlarm = 2;
inline constexpr int32_t kEventStep = 3;
inline constexpr int32_t kEventCollision = 4;
inline constexpr int32_t kEventKeyboard = 5;
inline constexpr int32_t kEventMouse = 6;
inline constexpr int32_t kEventOther = 7;
inline constexpr int32_t kEventDraw = 8;
inline constexpr int32_t kEventKeyPress = 9;
inline constexpr int32_t kEventKeyRelease = 10;
inline constexpr int32_t kEventCleanUp = 12;
inline constexpr int32_t kEventGesture = 13;
inline constexpr int32_t kEventPreCreate = 14;
inline constexpr int32_t kEventTypeCount = 15;
inline constexpr int32_t kMaxEventNesting = 32;

// The current event context: the running handler's type, subtype and defining object.
int32_t& EventType();
int32_t& EventNumber();
int32_t& EventObject();
int32_t EventNestingDepth();

// Runs (type, subtype) of object p_object on p_self. False when refused (no room, a refused Clean
// Up, the pending-room-change filter); true otherwise, also when there is no such event.
bool PerformEvent(script::VVObjectBase* p_self, script::VVObjectBase* p_other, int32_t p_object, int32_t p_type,
                  int32_t p_subtype, bool p_force);
// As PerformEvent with self's object, catching a script exception (unhandled-exception path).
bool PerformEventSafe(CInstance* p_self, script::VVObjectBase* p_other, int32_t p_type, int32_t p_subtype);
// Runs the event on every live instance of the current room, in list order.
void PerformEventAllInstances(int32_t p_type, int32_t p_subtype);
// The unguarded form of the asynchronous dispatcher.
void PerformEventObject(script::VVObjectBase* p_self, script::VVObjectBase* p_other, int32_t p_object,
                        int32_t p_type, int32_t p_subtype);
// `event_inherited`: runs the parent's handler of the running event. False when refused.
bool EventInherited(script::VVObjectBase* p_self, script::VVObjectBase* p_other);

// Whether the current room is persistent (set by the room flow).
bool& CurrentRoomPersistent();

}  // namespace world
