/*
 * Lets input's event phases reach the world's instances through an interface that does not mention
 * CInstance. A call turns input's event kind into the world's, walks the instances listed for that
 * kind and subtype, or a given run of ids, and either shows them to a callback or performs the
 * event on them. The phase stamp the caller passes in goes with each walk and bars instances that
 * do not take that phase.
 */
#include "runner/world/Instance_Input_Events.h"

#include "runner/input/Input.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Event_Run.h"
#include "runner/world/Event_Types.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Object_Lists.h"
#include "runner/world/Step_Phases.h"
#include "runner/world/World.h"

namespace world {

namespace {

using input::InputEventKind;

// Input numbers its events as the world numbers their types.
static_assert(int32_t(InputEventKind::Keyboard) == EventTypeNumber(EventKind::Keyboard));
static_assert(int32_t(InputEventKind::Mouse) == EventTypeNumber(EventKind::Mouse));
static_assert(int32_t(InputEventKind::KeyPress) == EventTypeNumber(EventKind::KeyPress));
static_assert(int32_t(InputEventKind::KeyRelease) == EventTypeNumber(EventKind::KeyRelease));
static_assert(int32_t(InputEventKind::Gesture) == EventTypeNumber(EventKind::Gesture));

// The plain cast holds only because the assertions above tie both numberings together; a further
// kind needs an assertion of its own.
EventKind KindOf(InputEventKind p_kind) {
  return EventKind(int32_t(p_kind));
}

// Borrows the instance for one callback, as the view lives on the walk's stack; a callback must
// not keep it.
class InstanceView final : public input::IEventInstance {
 public:
  explicit InstanceView(CInstance* p_instance) : m_instance(p_instance) {}
  int32_t Id() const override { return m_instance->id; }
  // The GUI flag is tested first, so an instance with both flags counts as Gui.
  input::PointerSpace Space() const override {
    if (m_instance->flags & kInstanceOnGuiLayer) return input::PointerSpace::Gui;
    if (m_instance->flags & kInstanceOnNonRoomLayer) return input::PointerSpace::Window;
    return input::PointerSpace::Room;
  }
  bool ContainsPoint(float p_x, float p_y) override { return m_instance->CollisionPoint(p_x, p_y, true); }
  uint16_t& MouseOver() override { return m_instance->mouse_over; }

 private:
  CInstance* m_instance;
};

class EventWorld final : public input::IEventWorld {
 public:
  int64_t TakePhaseStamp() const override { return TakeEventPhaseStamp(); }

  int32_t ListenerCount(InputEventKind p_kind, int32_t p_subtype) const override {
    int32_t count = 0;
    (void)EventObjectList(KindOf(p_kind), p_subtype, &count);
    return count;
  }

  void ForEachListed(InputEventKind p_kind, int32_t p_subtype, int64_t p_stamp,
                     const Visit& p_visit) const override {
    ForEachListedInstance(KindOf(p_kind), p_subtype, p_stamp, [&](CInstance* p_instance) {
      InstanceView view(p_instance);
      p_visit(view);
    });
  }

  void RaiseOnListed(InputEventKind p_kind, int32_t p_subtype, int64_t p_stamp,
                     const Filter& p_filter) const override {
    EventRun run(KindOf(p_kind), p_subtype);
    ForEachListedInstance(KindOf(p_kind), p_subtype, p_stamp, [&](CInstance* p_instance) {
      InstanceView view(p_instance);
      // An empty filter lets each visited instance through.
      if (!p_filter || p_filter(view)) run.Perform(p_instance);
    });
  }

  void RaiseOnIds(InputEventKind p_kind, int32_t p_subtype, int64_t p_stamp,
                  std::span<const int32_t> p_ids) const override {
    EventRun run(KindOf(p_kind), p_subtype);
    for (int32_t id : p_ids) {
      // Looked up one at a time, just before its event, because an earlier event in this loop may
      // have removed a later instance. An id that finds nothing is skipped.
      CInstance* instance = FindInstanceById(id);
      if (instance && TakesPhase(*instance, p_stamp)) run.Perform(instance);
    }
  }

  void RaiseAsyncEvent(int32_t p_subtype) const override { AsyncEvents(p_subtype); }
};

const EventWorld kEventWorld;

}  // namespace

const input::IEventWorld& InstanceInputEvents() {
  return kEventWorld;
}

}  // namespace world
