#pragma once
// The gesture recogniser: turns button 1 of the ten pointer devices into Gesture events (tap,
// double tap, drag start, dragging, drag end, flick, pinch start/in/out/end, rotate
// start/rotating/end), raised on the instances under the gesture's point (subtype = kind) and
// on every instance with the global variant (kind + 64). Each event carries a ds_map that
// scripts read through `event_data` while it runs; the maps live until the next update.
//
// Every pointer device holding button 1 has a tracker (a ring of its recent samples); a
// single-finger recogniser starts unrecognised and hands over to tap or drag, tap to double tap
// and drag; two trackers moving towards or away from each other start a pinch, turning together
// a rotation. Distances are inches (pixels over the screen's dots per inch), times microseconds.
//
// Threads: main thread only, in the step's mouse phase.

#include <cstdint>

namespace input {

enum class GestureKind : int32_t {
  Tap = 0,
  DoubleTap = 1,
  DragStart = 2,
  Dragging = 3,
  DragEnd = 4,
  Flick = 5,
  PinchStart = 6,
  PinchIn = 7,
  PinchOut = 8,
  PinchEnd = 9,
  RotateStart = 10,
  Rotating = 11,
  RotateEnd = 12,
};
inline constexpr int32_t kGestureKindCount = 13;
inline constexpr int32_t kGestureGlobalOffset = 64;

struct GestureSettings {
  int64_t drag_time_us = 160000;
  float drag_distance = 0.1f;  // inches
  float flick_speed = 2.0f;    // inches per second
  int64_t double_tap_time_us = 100000;
  float double_tap_distance = 0.1f;
  float pinch_distance = 0.1f;
  float pinch_angle_towards = 45.0f;  // degrees
  float pinch_angle_away = 45.0f;
  float pinch_opposite_tolerance = 45.0f;
  float rotate_angle = 5.0f;  // degrees
  int64_t rotate_time_us = 160000;
  bool tap_count = true;
};
[[nodiscard]] GestureSettings& GetGestureSettings();

// The step's update: trackers, recognisers, then the events they raised.
void GestureUpdate();

}  // namespace input
