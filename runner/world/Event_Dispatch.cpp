#include "runner/world/Event_Dispatch.h"

#include "runner/script/Error_Report.h"
#include "runner/script/Runtime_State.h"
#include "runner/world/Event_Class.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Room_Main.h"

namespace world {

namespace {

constexpr uint32_t TypeBit(EventKind p_type) { return 1u << EventTypeNumber(p_type); }

// Types that still run while a room change is pending.
constexpr uint32_t kTypesDuringRoomChange = TypeBit(EventKind::Create) | TypeBit(EventKind::Destroy) |
                                            TypeBit(EventKind::Alarm) | TypeBit(EventKind::Other) |
                                            TypeBit(EventKind::PreCreate);
static_assert(kEventTypeCount <= 32, "the type mask holds a bit for every event type");

int32_t g_nesting = 0;
bool g_room_persistent = false;

// Saves the event context and the nesting depth and puts them back on every exit.
class EventScope {
 public:
  EventScope(EventKind p_type, int32_t p_subtype, int32_t p_object)
      : m_type(EventType()), m_number(EventNumber()), m_object(EventObject()) {
    ++g_nesting;
    EventNumber() = p_subtype;
    EventObject() = p_object;
    EventType() = EventTypeNumber(p_type);
  }
  ~EventScope() {
    EventType() = m_type;
    EventNumber() = m_number;
    EventObject() = m_object;
    --g_nesting;
  }
  EventScope(const EventScope&) = delete;
  EventScope& operator=(const EventScope&) = delete;

 private:
  int32_t m_type;
  int32_t m_number;
  int32_t m_object;
};

// Steps 5 to 9: find the handler, bound the nesting, run it in its context.
void RunHandler(script::VVObjectBase* p_self, script::VVObjectBase* p_other, int32_t p_object, EventKind p_type,
                int32_t p_subtype) {
  CObjectDef* object = FindObjectByIndex(p_object);
  if (!object) return;
  CEvent* event = object->FindEvent(p_type, p_subtype);
  if (!event) return;
  if (g_nesting + 1 > kMaxEventNesting) {
    script::ReportRuntimeError(
        "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
    return;
  }
  EventScope scope(p_type, p_subtype, event->Owner());
  event->Execute(p_self, p_other);
}

}  // namespace

// The context lives in the error context, so that an error names the running event.
int32_t& EventType() { return script::GetErrorContext().event_type; }
int32_t& EventNumber() { return script::GetErrorContext().event_subtype; }
int32_t& EventObject() { return script::GetErrorContext().object_index; }
int32_t EventNestingDepth() { return g_nesting; }
bool& CurrentRoomPersistent() { return g_room_persistent; }

bool PerformEvent(script::VVObjectBase* p_self, script::VVObjectBase* p_other, int32_t p_object, EventKind p_type,
                  int32_t p_subtype, bool p_force) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) script::ReportRuntimeError("Attempt to dispatch event on non-instance object");
  if (!CurrentRoom()) return false;
  if (p_type == EventKind::CleanUp) {
    if (script::PendingError() || !instance || !(instance->flags & kInstanceCreateStarted)) return false;
  } else if (!p_force && script::GetRunState().pending_room_change != script::kNoRoomChange) {
    bool persistent = (instance && (instance->flags & kInstancePersistent)) || g_room_persistent;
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
    if (instance->IsLive()) PerformEvent(instance, instance, instance->object_index, p_type, p_subtype, false);
    instance = next;
  }
}

void PerformEventObject(script::VVObjectBase* p_self, script::VVObjectBase* p_other, int32_t p_object,
                        EventKind p_type, int32_t p_subtype) {
  RunHandler(p_self, p_other, p_object, p_type, p_subtype);
}

bool EventInherited(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  CObjectDef* current = FindObjectByIndex(EventObject());
  if (!current) {
    script::ReportRuntimeError("Attempt to dispatch event on non-instance object");
    return false;
  }
  if (current->parent_index < 0) return true;
  return PerformEvent(p_self, p_other, current->parent_index, static_cast<EventKind>(EventType()), EventNumber(),
                      false);
}

}  // namespace world
