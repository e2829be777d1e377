#pragma once
// The step's keyboard and mouse phases: Keyboard, Key Press and Key Release events from the key
// flags, then (after the joystick events) the gestures and the Mouse events: buttons under the
// mouse and global, enter and leave, and the wheel. Both phases read only the state InputUpdate
// built for the step, so every instance sees the same input; an instance made by an event of a
// phase receives nothing more of that phase.
//
// Threads: main thread only, inside the step.

#include <cstdint>

#include "runner/world/World.h"

namespace input {

// Mouse event subtypes.
inline constexpr int32_t kMouseButtonHeldBase = 0;      // + button - 1 (left, right, middle)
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
void DispatchEventToAll(world::EventKind p_type, int32_t p_subtype);
// Raises Mouse event p_subtype on the listed instances under the mouse.
void DispatchMouseEventUnderMouse(int32_t p_subtype);
void DispatchMouseEnterLeave();
// Device 0's window position as the last mouse phase recorded it.
[[nodiscard]] int32_t PhaseMouseWindowX();
[[nodiscard]] int32_t PhaseMouseWindowY();

}  // namespace input
