#pragma once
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
//
// The held road (context held, the same object as the instance before, a compiled handler, no
// room change pending, nesting below the limit) is inline, so that a walk runs it without a call
// into the dispatcher; its first three conditions are kept as one object index to compare. Before
// each handler it writes only the context fields and flags that differ from the handler's, so that
// a handler that leaves them alone costs loads and no stores: a walk whose handlers move their
// instances then has few stores in flight besides the moves.
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Event_Types.h"
#include "runner/world/Instance_Class.h"

namespace world {

class CEvent;
class CRoom;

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
  bool Perform(CInstance* p_instance) {
    if (p_instance && p_instance->object_index == m_ready_object &&
        m_run.pending_room_change == script::kNoRoomChange && m_room && m_nesting <= kMaxEventNesting)
      return RunHeld(p_instance);
    return PerformOutOfLine(p_instance);
  }

 private:
  // No object index equals it.
  static constexpr int64_t kNoReadyObject = INT64_MIN;

  // The held road: the handler's level is counted in already (m_nesting is the handlers').
  bool RunHeld(CInstance* p_instance) {
    // The context's type and subtype, side by side, read and written as one word.
    static_assert(offsetof(script::ErrorContext, event_subtype) ==
                  offsetof(script::ErrorContext, event_type) + sizeof(int32_t));
    unsigned char* type_and_subtype =
        reinterpret_cast<unsigned char*>(&m_context) + offsetof(script::ErrorContext, event_type);
    uint64_t held_type_and_subtype;
    std::memcpy(&held_type_and_subtype, type_and_subtype, sizeof held_type_and_subtype);
    if (held_type_and_subtype != m_type_and_subtype)
      std::memcpy(type_and_subtype, &m_type_and_subtype, sizeof m_type_and_subtype);
    if (m_context.object_index != m_owner) m_context.object_index = m_owner;
    if (m_relative) m_relative = false;  // as the event's Execute does
    try {
      if (m_errors.pending) m_errors.pending = false;  // as every code run starts
      m_function(p_instance, p_instance);
    } catch (...) {
      return Uncaught();
    }
    return true;
  }
  // Every other dispatch, out of line: resolves the handler, holds the context and runs the held
  // road, or goes through PerformEventSafe.
  bool PerformOutOfLine(CInstance* p_instance);
  // Puts the caller's context back and handles the exception in flight; false.
  bool Uncaught();
  void Resolve(int32_t p_object);
  // Saves the caller's context and nesting depth, and counts the handlers' level in.
  void Hold();
  // Puts the caller's context back when the handlers' is held.
  void Release();
  // Renews m_ready_object after m_held, m_function or m_object changed.
  void RenewReadyObject() { m_ready_object = m_held && m_function ? m_object : kNoReadyObject; }

  EventKind m_type;
  int32_t m_subtype;
  bool m_general;  // every dispatch takes the general road
  bool m_hold;     // the handlers' context stays set between handlers
  bool m_resolved = false;
  bool m_held = false;  // the handlers' context is set
  int32_t m_object = -1;
  int32_t m_owner = -1;  // the object that defines the handler
  // m_object while the context is held and its handler is compiled, else kNoReadyObject: the held
  // road's first test, one compare with the instance's object.
  int64_t m_ready_object = kNoReadyObject;
  uint64_t m_type_and_subtype = 0;  // the handlers' event type and subtype as the context lays them out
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

}  // namespace world
