#include "runner/world/Event_Dispatch.h"

#include <cstring>

#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Event_Class.h"
#include "runner/world/Event_Run.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Room_Main.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

constexpr uint32_t TypeBit(EventKind p_type) {
  return 1u << EventTypeNumber(p_type);
}

// Types that still run while a room change is pending.
constexpr uint32_t kTypesDuringRoomChange = TypeBit(EventKind::Create) | TypeBit(EventKind::Destroy) |
                                            TypeBit(EventKind::Alarm) | TypeBit(EventKind::Other) |
                                            TypeBit(EventKind::PreCreate);
static_assert(kEventTypeCount <= 32, "the type mask holds a bit for every event type");

int32_t& Nesting() {
  return World::State().event_nesting;
}

// Saves the event context and the nesting depth (r_nesting, the world's) and puts them back on
// every exit.
class EventScope {
 public:
  EventScope(script::ErrorContext& p_context, EventKind p_type, int32_t p_subtype, int32_t p_object,
             int32_t& r_nesting = Nesting())
      : m_nesting(r_nesting), m_event(EventTypeNumber(p_type), p_subtype, p_object, p_context) {
    ++m_nesting;
  }
  ~EventScope() { --m_nesting; }
  EventScope(const EventScope&) = delete;
  EventScope& operator=(const EventScope&) = delete;

 private:
  int32_t& m_nesting;
  EventContextScope m_event;
};

void ReportNestingFailure() {
  script::ReportRuntimeError(
      "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
}

// Steps 5 to 9: find the handler, bound the nesting, run it in its context.
void RunHandler(script::VVObjectBase* p_self, script::VVObjectBase* p_other, int32_t p_object,
                EventKind p_type, int32_t p_subtype) {
  CObjectDef* object = FindObjectByIndex(p_object);
  if (!object) return;
  CEvent* event = object->FindEvent(p_type, p_subtype);
  if (!event) return;
  if (Nesting() + 1 > kMaxEventNesting) {
    ReportNestingFailure();
    return;
  }
  EventScope scope(script::GetErrorContext(), p_type, p_subtype, event->Owner());
  event->Execute(p_self, p_other);
}

}  // namespace

// The context lives in the error context, so that an error names the running event.
int32_t& EventType() {
  return script::GetErrorContext().event_type;
}
int32_t& EventNumber() {
  return script::GetErrorContext().event_subtype;
}
int32_t& EventObject() {
  return script::GetErrorContext().object_index;
}
int32_t EventNestingDepth() {
  return Nesting();
}
bool& ArgumentRelative() {
  return World::State().argument_relative;
}
bool CurrentRoomPersistent() {
  return World::State().current.persistent;
}
void SetCurrentRoomPersistent(bool p_persistent) {
  World::State().current.persistent = p_persistent;
}

bool PerformEvent(script::VVObjectBase* p_self, script::VVObjectBase* p_other, int32_t p_object,
                  EventKind p_type, int32_t p_subtype, bool p_force) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) script::ReportRuntimeError("Attempt to dispatch event on non-instance object");
  if (!CurrentRoom()) return false;
  if (p_type == EventKind::CleanUp) {
    if (script::PendingError() || !instance || !(instance->flags & kInstanceCreateStarted)) return false;
  } else if (!p_force && script::GetRunState().pending_room_change != script::kNoRoomChange) {
    bool persistent = (instance && (instance->flags & kInstancePersistent)) || CurrentRoomPersistent();
    const int32_t number = EventTypeNumber(p_type);
    bool allowed = number >= 0 && number < kEventTypeCount && (kTypesDuringRoomChange & TypeBit(p_type));
    if (!persistent || !allowed) return false;
  }
  RunHandler(p_self, p_other, p_object, p_type, p_subtype);
  return true;
}

bool PerformEventSafe(CInstance* p_self, script::VVObjectBase* p_other, EventKind p_type, int32_t p_subtype) {
  if (!p_self) return false;
  try {
    return PerformEvent(p_self, p_other, p_self->object_index, p_type, p_subtype, false);
  } catch (...) {
    script::HandleUncaughtException();
    return false;
  }
}

void PerformEventAllInstances(EventKind p_type, int32_t p_subtype) {
  CRoom* room = CurrentRoom();
  if (!room || script::GetRunState().pending_room_change != script::kNoRoomChange) return;
  for (CInstance* instance = room->active.first; instance;) {
    CInstance* next = instance->room_list_next;
    if (instance->IsLive())
      PerformEvent(instance, instance, instance->object_index, p_type, p_subtype, false);
    instance = next;
  }
}

void PerformEventObject(script::VVObjectBase* p_self, script::VVObjectBase* p_other, int32_t p_object,
                        EventKind p_type, int32_t p_subtype) {
  RunHandler(p_self, p_other, p_object, p_type, p_subtype);
}

EventRun::EventRun(EventKind p_type, int32_t p_subtype, EventRunContext p_context)
    : m_type(p_type),
      m_subtype(p_subtype),
      m_general(p_type == EventKind::CleanUp),
      m_hold(p_context == EventRunContext::HeldBetweenHandlers),
      m_context(script::GetErrorContext()),
      m_errors(script::GetErrorState()),
      m_run(script::GetRunState()),
      m_room(World::State().current.room),
      m_nesting(Nesting()),
      m_relative(ArgumentRelative()) {
  const int32_t type_and_subtype[2] = {EventTypeNumber(p_type), p_subtype};
  std::memcpy(&m_type_and_subtype, type_and_subtype, sizeof m_type_and_subtype);
}

void EventRun::Resolve(int32_t p_object) {
  m_resolved = true;
  m_object = p_object;
  m_event = nullptr;
  m_function = nullptr;
  CObjectDef* object = FindObjectByIndex(p_object);
  if (object) m_event = object->FindEvent(m_type, m_subtype);
  if (m_event) {
    m_owner = m_event->Owner();
    m_function = script::DirectEventFunction(m_event->Code());
  }
  RenewReadyObject();
}

void EventRun::Hold() {
  m_saved_type = m_context.event_type;
  m_saved_subtype = m_context.event_subtype;
  m_saved_object = m_context.object_index;
  m_saved_relative = m_relative;
  ++m_nesting;
  m_held = true;
  RenewReadyObject();
}

void EventRun::Release() {
  if (!m_held) return;
  m_context.event_type = m_saved_type;
  m_context.event_subtype = m_saved_subtype;
  m_context.object_index = m_saved_object;
  m_relative = m_saved_relative;
  --m_nesting;
  m_held = false;
  RenewReadyObject();
}

bool EventRun::PerformOutOfLine(CInstance* p_instance) {
  if (!p_instance) return false;
  if (m_general || m_run.pending_room_change != script::kNoRoomChange) {
    Release();
    return PerformEventSafe(p_instance, p_instance, m_type, m_subtype);
  }
  if (!m_room) return false;
  if (!m_resolved || p_instance->object_index != m_object) Resolve(p_instance->object_index);
  if (!m_event) return true;
  const int32_t outer_nesting = m_held ? m_nesting - 1 : m_nesting;
  if (!m_function || outer_nesting + 1 > kMaxEventNesting) {
    Release();
    return PerformEventSafe(p_instance, p_instance, m_type, m_subtype);
  }
  if (!m_held) Hold();
  if (!RunHeld(p_instance)) return false;
  if (!m_hold) Release();
  return true;
}

bool EventRun::Uncaught() {
  Release();
  script::HandleUncaughtException();
  return false;
}

bool EventInherited(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  CObjectDef* current = FindObjectByIndex(EventObject());
  if (!current) {
    script::ReportRuntimeError("Attempt to dispatch event on non-instance object");
    return false;
  }
  if (current->parent_index < 0) return true;
  return PerformEvent(p_self, p_other, current->parent_index, static_cast<EventKind>(EventType()),
                      EventNumber(), false);
}

}  // namespace world
