#pragma once
// The step's keyboard and mouse phases: Keyboard, Key Press and Key Release events from the key
// flags, then (after the joystick events) the gestures and the Mouse events: buttons under the
// mouse and global, enter and leave, and the wheel. Both phases read only the state InputUpdate
// built for the step, so every instance sees the same input; an instance made by an event of a
// phase receives nothing more of that phase.
//
// The phases raise their events through `IEventWorld`, the instances as the world shows them to
// input: the world installs its own in `EventWorldService()` with its services and withdraws it
// when it goes. Without one, the neutral world answers: no instances, so the phases raise nothing.
//
// Threads: main thread only, inside the step.

#include <cstdint>
#include <functional>
#include <span>

#include "runner/platform/Service_Slot.h"

namespace input {

// The events the phases raise, each numbered as the world's event type of its name.
enum class InputEventKind : int32_t {
  Keyboard = 5,
  Mouse = 6,
  KeyPress = 9,
  KeyRelease = 10,
  Gesture = 13,
};

// Where an instance meets the pointer.
enum class PointerSpace : uint8_t {
  Room,    // room coordinates, through the views
  Gui,     // GUI coordinates, through the window-to-GUI transform
  Window,  // window pixels
};

// An instance as the phases see it during one visit; valid only inside the visit.
class IEventInstance {
 public:
  [[nodiscard]] virtual int32_t Id() const = 0;
  [[nodiscard]] virtual PointerSpace Space() const = 0;
  // The instance's precise collision test at a point of its space.
  [[nodiscard]] virtual bool ContainsPoint(float p_x, float p_y) = 0;
  // The mouse-over state the instance keeps for the enter and leave events (kMouseOver* bits).
  [[nodiscard]] virtual uint16_t& MouseOver() = 0;

 protected:
  ~IEventInstance() = default;
};

// The world's instances as the phases reach them. The object has no state of its own: every
// call goes to the world it stands for.
class IEventWorld {
 public:
  using Visit = std::function<void(IEventInstance&)>;
  // Whether the event is raised on an instance; an empty filter takes every instance.
  using Filter = std::function<bool(IEventInstance&)>;

  // A new event-phase stamp: an instance made after it receives nothing raised with it.
  [[nodiscard]] virtual int64_t TakePhaseStamp() const = 0;
  // The number of objects with a handler for the event.
  [[nodiscard]] virtual int32_t ListenerCount(InputEventKind p_kind, int32_t p_subtype) const = 0;
  // Visits every live instance of the objects listed for the event made no later than p_stamp,
  // in the world's order, raising nothing.
  virtual void ForEachListed(InputEventKind p_kind, int32_t p_subtype, int64_t p_stamp,
                             const Visit& p_visit) const = 0;
  // Raises the event on each of those instances that p_filter accepts, when the visit reaches it.
  virtual void RaiseOnListed(InputEventKind p_kind, int32_t p_subtype, int64_t p_stamp,
                             const Filter& p_filter) const = 0;
  // Raises the event on the instances of p_ids, in order, that are live and made no later than
  // p_stamp.
  virtual void RaiseOnIds(InputEventKind p_kind, int32_t p_subtype, int64_t p_stamp,
                          std::span<const int32_t> p_ids) const = 0;
  // Runs the asynchronous event p_subtype on every listening instance.
  virtual void RaiseAsyncEvent(int32_t p_subtype) const = 0;

 protected:
  ~IEventWorld() = default;
};

// The answers while no world is installed: no objects listen and no instance is there to visit.
class NoEventWorld final : public IEventWorld {
 public:
  [[nodiscard]] int64_t TakePhaseStamp() const override { return 0; }
  [[nodiscard]] int32_t ListenerCount(InputEventKind, int32_t) const override { return 0; }
  void ForEachListed(InputEventKind, int32_t, int64_t, const Visit&) const override {}
  void RaiseOnListed(InputEventKind, int32_t, int64_t, const Filter&) const override {}
  void RaiseOnIds(InputEventKind, int32_t, int64_t, std::span<const int32_t>) const override {}
  void RaiseAsyncEvent(int32_t) const override {}
};

using EventWorldSlot = platform::ServiceSlot<const IEventWorld, NoEventWorld>;
// The input owner's slot for the world the phases raise events on (there must be an owner).
[[nodiscard]] EventWorldSlot& EventWorldService();

// Mouse event subtypes.
inline constexpr int32_t kMouseButtonHeldBase = 0;  // + button - 1 (left, right, middle)
inline constexpr int32_t kMouseNoButton = 3;
inline constexpr int32_t kMouseButtonPressedBase = 4;   // + button - 1
inline constexpr int32_t kMouseButtonReleasedBase = 7;  // + button - 1
inline constexpr int32_t kMouseEnter = 10;
inline constexpr int32_t kMouseLeave = 11;
inline constexpr int32_t kMouseGlobalHeldBase = 50;
inline constexpr int32_t kMouseGlobalPressedBase = 53;
inline constexpr int32_t kMouseGlobalReleasedBase = 56;
inline constexpr int32_t kMouseWheelUp = 60;
inline constexpr int32_t kMouseWheelDown = 61;
// Mouse-over states.
inline constexpr uint16_t kMouseOverInside = 1;
inline constexpr uint16_t kMouseOverOutside = 2;
inline constexpr uint16_t kMouseOverBecameInside = 4;
inline constexpr uint16_t kMouseOverBecameOutside = 8;

void KeyboardEventsPhase();
void MouseEventsPhase();
// Raises (type, subtype) on every live instance of every object listed for it.
void DispatchEventToAll(InputEventKind p_type, int32_t p_subtype);
// Raises Mouse event p_subtype on the listed instances under the mouse.
void DispatchMouseEventUnderMouse(int32_t p_subtype);
void DispatchMouseEnterLeave();
// Device 0's window position as the last mouse phase recorded it.
[[nodiscard]] int32_t PhaseMouseWindowX();
[[nodiscard]] int32_t PhaseMouseWindowY();

}  // namespace input
