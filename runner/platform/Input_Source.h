#pragma once
// The input source: puts keys, typed text, mouse buttons, moves, the wheel and touches into the
// platform's own event queue, as a user would, so that the window backend, the window procedure
// and the input state all take their real path. Tests drive the runner through it (under SDL's
// dummy or offscreen video driver), and `keyboard_key_press` synthesizes keys with it.
//
// Positions are client pixels of the window the event will be read by; touch positions are
// fractions (0..1) of that window. Every function answers false when the event could not be
// queued (no video subsystem, a key without a platform code).
//
// Threads: main thread only (the queue is read there).

#include <cstdint>
#include <string_view>

namespace platform {

enum class TouchPhase : uint8_t { Down, Move, Up };

[[nodiscard]] bool InjectKey(int32_t p_key, bool p_down, bool p_right_hand = false, bool p_repeat = false);
[[nodiscard]] bool InjectText(std::string_view p_utf8);
[[nodiscard]] bool InjectMouseButton(int32_t p_button, bool p_down, int32_t p_x, int32_t p_y);
[[nodiscard]] bool InjectMouseMove(int32_t p_x, int32_t p_y);
// Notches, positive away from the user.
[[nodiscard]] bool InjectWheel(int32_t p_notches);
[[nodiscard]] bool InjectTouch(TouchPhase p_phase, int64_t p_finger, float p_x, float p_y);
// Whether the system's Num Lock is on.
[[nodiscard]] bool SystemNumLockOn();

}  // namespace platform
