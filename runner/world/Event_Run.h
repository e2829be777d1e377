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
// instances then has few stores in flight besides the moves. A walk compiled with its handler
// (Event_Walk.h) asks ReadyWith<handler>() whether there is nothing to set at all, and then runs
// the handler by name (RunReady), so that the tests and the handler's body share one loop.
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
struct InstanceList;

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
    if (OnHeldRoad(p_instance)) return RunHeld(p_instance);
    return PerformOutOfLine(p_instance);
  }
  // Whether Handler would run on the held road of an instance of ReadyObject() with nothing to
  // set first: Handler is that object's handler, and the handlers' context, the cleared relative
  // flag and the cleared error are in place. Every test is a load made whatever the others give,
  // so that in a loop around a handler whose body stores nothing the world reads the compiler
  // can keep them all out of the loop (Event_Walk.h).
  template <script::CompiledEventFunction Handler>
  [[nodiscard]] bool ReadyWith() const {
    return (m_function == Handler) & (m_run.pending_room_change == script::kNoRoomChange) &
           (m_room != nullptr) & (m_nesting <= kMaxEventNesting) &
           (m_context.event_type == EventTypeNumber(m_type)) & (m_context.event_subtype == m_subtype) &
           (m_context.object_index == m_owner) & (m_ready_object != kNoReadyObject) & !m_relative &
           !m_errors.pending;
  }
  // The object of the instances the held road takes while ReadyWith<Handler>() holds.
  [[nodiscard]] int32_t ReadyObject() const { return m_object; }
  // Perform(p_instance) for an instance of ReadyObject() where ReadyWith<Handler>() holds, with
  // Handler called by name.
  template <script::CompiledEventFunction Handler>
  bool RunReady(CInstance* p_instance) {
    try {
      Handler(p_instance, p_instance);
    } catch (...) {
      return Uncaught();
    }
    return true;
  }

 private:
  // No object index equals it.
  static constexpr int64_t kNoReadyObject = INT64_MIN;

  bool OnHeldRoad(const CInstance* p_instance) const {
    return p_instance && p_instance->object_index == m_ready_object &&
           m_run.pending_room_change == script::kNoRoomChange && m_room && m_nesting <= kMaxEventNesting;
  }
  // The context's type and subtype, side by side, read and written as one word.
  static_assert(offsetof(script::ErrorContext, event_subtype) ==
                offsetof(script::ErrorContext, event_type) + sizeof(int32_t));
  [[nodiscard]] uint64_t HeldTypeAndSubtype() const {
    uint64_t held;
    std::memcpy(
        &held,
        reinterpret_cast<const unsigned char*>(&m_context) + offsetof(script::ErrorContext, event_type),
        sizeof held);
    return held;
  }
  // The held road: the handler's level is counted in already (m_nesting is the handlers').
  bool RunHeld(CInstance* p_instance) {
    if (HeldTypeAndSubtype() != m_type_and_subtype)
      std::memcpy(reinterpret_cast<unsigned char*>(&m_context) + offsetof(script::ErrorContext, event_type),
                  &m_type_and_subtype, sizeof m_type_and_subtype);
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

// Runs a run on every live instance of a list made no later than a stamp, its handler compiled
// into the walk (Event_Walk.h).
using ListedWalk = void (*)(EventRun& r_run, InstanceList& r_list, int64_t p_stamp);

}  // namespace world
