#include "runner/input/Input_Events.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

#include "runner/input/Input_Gestures.h"
#include "runner/input/Input_Main.h"
#include "runner/input/Input_State.h"

namespace input {

namespace {

using Kind = InputEventKind;

constexpr int32_t kFirstEventKey = 8;  // codes 0..7 raise no key events
constexpr int32_t kEventButtons = 3;   // left, right and middle raise mouse events

const IEventWorld& EventWorld() {
  return EventWorldService().Get();
}

// The point an instance is tested at: GUI-space instances through the window transform,
// raw-window ones at the window position, the rest in the room.
bool UnderMouse(IEventInstance& p_instance) {
  const detail::PhasePoint& point = detail::Module().phase_point;
  float x = float(point.room_x), y = float(point.room_y);
  switch (p_instance.Space()) {
    case PointerSpace::Gui:
      detail::WindowToGui(float(point.window_x), float(point.window_y), &x, &y);
      break;
    case PointerSpace::Window:
      x = float(point.window_x);
      y = float(point.window_y);
      break;
    case PointerSpace::Room:
      break;
  }
  return p_instance.ContainsPoint(x, y);
}

// p_value as the nearest 32-bit position: a pointer read from a played-back file may lie at either
// end of the 32-bit range, where the room transform (or a float's rounding) carries it past it.
int32_t NearestPosition(float p_value) {
  if (!(p_value == p_value)) return 0;  // not a number
  const double value = double(p_value);
  if (value >= double(INT32_MAX)) return INT32_MAX;
  if (value <= double(INT32_MIN)) return INT32_MIN;
  return int32_t(value);
}

void RecordPhasePoint() {
  detail::PhasePoint& point = detail::Module().phase_point;
  const MouseDeviceState& mouse = GetInputState().devices[0];
  point.window_x = mouse.x;
  point.window_y = mouse.y;
  float room_x = 0, room_y = 0;
  detail::WindowToRoom(-1, float(mouse.x), float(mouse.y), &room_x, &room_y);
  point.room_x = NearestPosition(room_x);
  point.room_y = NearestPosition(room_y);
}

// Each dispatch advances the stamp; the phases pass the stamp they began with, so an instance
// made by one of their events receives nothing more of the phase.
void DispatchToAll(Kind p_type, int32_t p_subtype, int64_t p_phase_stamp) {
  const IEventWorld& world = EventWorld();
  const int64_t stamp = std::min(world.TakePhaseStamp(), p_phase_stamp);
  world.RaiseOnListed(p_type, p_subtype, stamp, nullptr);
}

void DispatchUnderMouse(int32_t p_subtype, int64_t p_phase_stamp) {
  const IEventWorld& world = EventWorld();
  const int64_t stamp = std::min(world.TakePhaseStamp(), p_phase_stamp);
  world.RaiseOnListed(Kind::Mouse, p_subtype, stamp, UnderMouse);
}

void DispatchEnterLeave(int64_t p_phase_stamp) {
  const IEventWorld& world = EventWorld();
  int64_t stamp = std::min(world.TakePhaseStamp(), p_phase_stamp);
  std::unordered_set<int32_t> evaluated;
  for (int32_t subtype : {kMouseEnter, kMouseLeave}) {
    world.ForEachListed(Kind::Mouse, subtype, stamp, [&](IEventInstance& p_instance) {
      if (!evaluated.insert(p_instance.Id()).second) return;
      uint16_t& over = p_instance.MouseOver();
      const uint16_t now = UnderMouse(p_instance) ? kMouseOverInside : kMouseOverOutside;
      const uint16_t changed = uint16_t((over & 3) ^ now);
      over = uint16_t(changed << 2 | now);
    });
  }
  struct Edge {
    int32_t subtype;
    uint16_t changed_bit;
    uint16_t state;
  };
  for (const Edge& edge : {Edge{kMouseEnter, kMouseOverBecameInside, kMouseOverInside},
                           Edge{kMouseLeave, kMouseOverBecameOutside, kMouseOverOutside}}) {
    stamp = std::min(world.TakePhaseStamp(), p_phase_stamp);
    world.RaiseOnListed(Kind::Mouse, edge.subtype, stamp, [&](IEventInstance& p_instance) {
      const uint16_t over = p_instance.MouseOver();
      return (over & edge.changed_bit) && (over & 3) == edge.state;
    });
  }
}

}  // namespace

void DispatchEventToAll(InputEventKind p_type, int32_t p_subtype) {
  DispatchToAll(p_type, p_subtype, INT64_MAX);
}

void DispatchMouseEventUnderMouse(int32_t p_subtype) {
  DispatchUnderMouse(p_subtype, INT64_MAX);
}

void DispatchMouseEnterLeave() {
  DispatchEnterLeave(INT64_MAX);
}

void KeyboardEventsPhase() {
  if (InputRunnerService().Get().OverlayTakesKeyboard()) return;
  const IEventWorld& world = EventWorld();
  const int64_t phase = world.TakePhaseStamp();
  const InputState& state = GetInputState();
  bool any_held = state.any_key_c || state.any_key_a;
  bool any_pressed = state.any_key_a != 0;
  bool any_released = state.any_key_b != 0;
  for (int32_t key = kFirstEventKey; key < kKeyCount; ++key) {
    // Events may clear keys: each flag is read when its event is due.
    if (GetInputState().held[key] || GetInputState().pressed[key]) {
      DispatchToAll(Kind::Keyboard, key, phase);
      any_held = true;
      if (GetInputState().pressed[key]) {
        DispatchToAll(Kind::KeyPress, key, phase);
        any_pressed = true;
      }
    }
    if (GetInputState().released[key]) {
      DispatchToAll(Kind::KeyRelease, key, phase);
      any_released = true;
    }
  }
  DispatchToAll(Kind::Keyboard, any_held ? kKeyAny : kKeyNone, phase);
  DispatchToAll(Kind::KeyPress, any_pressed ? kKeyAny : kKeyNone, phase);
  DispatchToAll(Kind::KeyRelease, any_released ? kKeyAny : kKeyNone, phase);
}

void MouseEventsPhase() {
  if (!detail::WindowVisible()) return;
  if (InputRunnerService().Get().OverlayHoldsMouse()) return;
  GestureUpdate();
  RecordPhasePoint();
  const IEventWorld& world = EventWorld();
  const int64_t phase = world.TakePhaseStamp();
  for (int32_t button = 1; button <= kEventButtons; ++button) {
    if (!MouseButtonWasPressed(button, 0)) continue;
    DispatchUnderMouse(kMouseButtonPressedBase + button - 1, phase);
    DispatchToAll(Kind::Mouse, kMouseGlobalPressedBase + button - 1, phase);
  }
  bool any = false;
  for (int32_t button = 1; button <= kEventButtons; ++button) {
    if (!MouseButtonIsDown(button, 0) && !MouseButtonWasPressed(button, 0)) continue;
    any = true;
    DispatchUnderMouse(kMouseButtonHeldBase + button - 1, phase);
    DispatchToAll(Kind::Mouse, kMouseGlobalHeldBase + button - 1, phase);
  }
  if (!any) DispatchUnderMouse(kMouseNoButton, phase);
  for (int32_t button = 1; button <= kEventButtons; ++button) {
    if (!MouseButtonWasReleased(button, 0)) continue;
    DispatchUnderMouse(kMouseButtonReleasedBase + button - 1, phase);
    DispatchToAll(Kind::Mouse, kMouseGlobalReleasedBase + button - 1, phase);
  }
  DispatchEnterLeave(phase);
  if (MouseWheelWentUp(0)) DispatchToAll(Kind::Mouse, kMouseWheelUp, phase);
  if (MouseWheelWentDown(0)) DispatchToAll(Kind::Mouse, kMouseWheelDown, phase);
}

int32_t PhaseMouseWindowX() {
  return detail::Module().phase_point.window_x;
}
int32_t PhaseMouseWindowY() {
  return detail::Module().phase_point.window_y;
}

}  // namespace input
