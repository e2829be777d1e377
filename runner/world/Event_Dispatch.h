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

#include "runner/script/Script.h"
#include "runner/world/Event_Types.h"

namespace script {
class VVObjectBase;
struct ErrorContext;
struct ErrorState;
struct RunState;
}  // namespace script

namespace world {

class CEvent;
class CInstance;
class CRoom;

// The deepest event nesting; a deeper event is refused with an error.
inline constexpr int32_t kMaxEventNesting = 32;

// The current event context: the running handler's type, subtype and defining object.
int32_t& EventType();
int32_t& EventNumber();
int32_t& EventObject();
int32_t EventNestingDepth();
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

// Runs one event on a sequence of instances, each exactly as PerformEventSafe(instance, instance,
// type, subtype) would, with the work that does not depend on the instance done once: the handler
// is looked up again only when an instance's object differs from the previous one's, and the
// context, error and run state, the nesting depth and the relative flag are reached once. A
// dispatch off the common road (Clean Up, a pending room change, nesting at the limit, code that
// is not a compiled event) goes through PerformEventSafe. Object event maps and event code must
// not change while a run is alive.
//
// Made with EventRunContext::HeldBetweenHandlers, the event context (type, subtype, object), the
// nesting depth and the cleared relative flag that each handler runs in are set once for the
// run's handlers that follow one another, and the caller's are put back before a dispatch off the
// common road, before an uncaught exception is handled, and when the run ends: each handler still
// runs in its own context, and the caller's is seen again once the run is over. For walks in
// which nothing but the walk runs between two handlers. By default the caller's context is back
// after every Perform.
enum class EventRunContext : uint8_t {
  PutBackEachTime,
  HeldBetweenHandlers,
};

class EventRun {
 public:
  EventRun(EventKind p_type, int32_t p_subtype, EventRunContext p_context = EventRunContext::PutBackEachTime);
  ~EventRun() { Release(); }
  EventRun(const EventRun&) = delete;
  EventRun& operator=(const EventRun&) = delete;

  // PerformEventSafe(p_instance, p_instance, type, subtype).
  bool Perform(CInstance* p_instance);

 private:
  void Resolve(int32_t p_object);
  // Saves the caller's context and nesting depth, and counts the handlers' level in.
  void Hold();
  // Puts the caller's context back when the handlers' is held.
  void Release();

  EventKind m_type;
  int32_t m_subtype;
  bool m_general;  // every dispatch takes the general road
  bool m_hold;     // the handlers' context stays set between handlers
  bool m_resolved = false;
  bool m_held = false;  // the handlers' context is set
  int32_t m_object = -1;
  int32_t m_owner = -1;  // the object that defines the handler
  CEvent* m_event = nullptr;
  // The caller's context while the handlers' is held.
  int32_t m_saved_type = 0;
  int32_t m_saved_subtype = 0;
  int32_t m_saved_object = 0;
  bool m_saved_relative = false;
  script::CompiledEventFunction m_function = nullptr;
  script::ErrorContext& m_context;
  script::ErrorState& m_errors;
  const script::RunState& m_run;
  CRoom* const& m_room;  // the current room
  int32_t& m_nesting;    // the world's event nesting depth
  bool& m_relative;      // the world's relative flag
};

// Whether the current room is persistent (set by the room flow).
[[nodiscard]] bool CurrentRoomPersistent();
void SetCurrentRoomPersistent(bool p_persistent);

}  // namespace world
