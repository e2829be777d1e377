#pragma once
// Event dispatch: runs one event of an object on one instance.
//
// The handler is looked up in the object's event map (which already holds what it inherits), the
// nesting depth is bounded (32), and the current event context (`event_type`, `event_number`,
// `event_object`) names the running handler while it runs and is put back on every exit, a
// script exception included. While a room change is pending only Create, Destroy, Alarm, Other
// and Pre-Create events of persistent instances (or of any instance of a persistent room) run.
//
// EventRun (Event_Run.h) runs one event on a sequence of instances.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/script/Script.h"
#include "runner/world/Event_Types.h"

namespace script {
class VVObjectBase;
}  // namespace script

namespace world {

class CInstance;

// The deepest event nesting; a deeper event is refused with an error.
inline constexpr int32_t kMaxEventNesting = 32;

// The current event context: the running handler's type, subtype and defining object.
int32_t& EventType();
int32_t& EventNumber();
int32_t& EventObject();
int32_t EventNestingDepth();
// Names (p_type, p_number, p_object) as the running event in the error context r_context for a
// scope and puts the context before it back on every exit, a script exception included.
class EventContextScope {
 public:
  EventContextScope(int32_t p_type, int32_t p_number, int32_t p_object,
                    script::ErrorContext& r_context = script::GetErrorContext())
      : m_context(r_context),
        m_type(r_context.event_type),
        m_number(r_context.event_subtype),
        m_object(r_context.object_index) {
    r_context.event_type = p_type;
    r_context.event_subtype = p_number;
    r_context.object_index = p_object;
  }
  ~EventContextScope() {
    m_context.event_type = m_type;
    m_context.event_subtype = m_number;
    m_context.object_index = m_object;
  }
  EventContextScope(const EventContextScope&) = delete;
  EventContextScope& operator=(const EventContextScope&) = delete;

 private:
  script::ErrorContext& m_context;
  int32_t m_type;
  int32_t m_number;
  int32_t m_object;
};

// Whether the event code being run carries the relative flag (`argument_relative`); events run
// with it cleared and put it back afterwards.
bool& ArgumentRelative();

// Clears the relative flag (r_flag: ArgumentRelative()'s, which a caller may keep for many
// events) for an event's code and puts the caller's back on every exit.
class ArgumentRelativeCleared {
 public:
  explicit ArgumentRelativeCleared(bool& r_flag = ArgumentRelative()) : m_flag(r_flag), m_saved(r_flag) {
    r_flag = false;
  }
  ~ArgumentRelativeCleared() { m_flag = m_saved; }
  ArgumentRelativeCleared(const ArgumentRelativeCleared&) = delete;
  ArgumentRelativeCleared& operator=(const ArgumentRelativeCleared&) = delete;

 private:
  bool& m_flag;
  bool m_saved;
};

// Runs (type, subtype) of object p_object on p_self. False when refused (no room, a refused Clean
// Up, the pending-room-change filter); true otherwise, also when there is no such event.
bool PerformEvent(script::VVObjectBase* p_self, script::VVObjectBase* p_other, int32_t p_object,
                  EventKind p_type, int32_t p_subtype, bool p_force);
// As PerformEvent with self's object, catching a script exception (unhandled-exception path).
bool PerformEventSafe(CInstance* p_self, script::VVObjectBase* p_other, EventKind p_type, int32_t p_subtype);
// Runs the event on every live instance of the current room, in list order.
void PerformEventAllInstances(EventKind p_type, int32_t p_subtype);
// The unguarded form of the asynchronous dispatcher.
void PerformEventObject(script::VVObjectBase* p_self, script::VVObjectBase* p_other, int32_t p_object,
                        EventKind p_type, int32_t p_subtype);
// `event_inherited`: runs the parent's handler of the running event. False when refused.
bool EventInherited(script::VVObjectBase* p_self, script::VVObjectBase* p_other);

// Whether the current room is persistent (set by the room flow).
[[nodiscard]] bool CurrentRoomPersistent();
void SetCurrentRoomPersistent(bool p_persistent);

}  // namespace world
