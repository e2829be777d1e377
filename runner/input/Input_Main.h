#pragma once
// The input state of keyboard and mice: what the window procedure reports, read by the step's
// input events and the input built-ins.
//
// Reports arrive between frames (the window's events are pumped by the main loop and during
// sleeps) into an accumulating "since the last update" record; `InputUpdate`, once a frame
// before the step, turns it into the frame's pressed, released and wheel state, so that a press
// and release inside one frame still counts as a press. Held state changes at once.
//
// Keys are virtual-key codes 0-255; mouse devices 0-9 (device 0 is the mouse, 1-9 further touch
// pointers); buttons 1 left, 2 right, 3 middle, 4 and 5 extra.
//
// Threads: main thread only.

#include <cstdint>
#include <string>

namespace input {

inline constexpr int32_t kKeyCount = 256;
inline constexpr int32_t kMouseDevices = 10;
inline constexpr int32_t kMouseButtons = 5;
inline constexpr size_t kKeyboardStringLimit = 1024;  // characters

// --- Reports (the window procedure) -------------------------------------------------------------
void Input_KeyDown(int32_t p_key, uint32_t p_modifiers, bool p_repeat);
void Input_KeyUp(int32_t p_key, uint32_t p_modifiers);
// A typed character: appended to the keyboard string (8 removes its last character).
void Input_Char(uint32_t p_character);
void Input_MouseDown(int32_t p_button, int32_t p_x, int32_t p_y);
void Input_MouseUp(int32_t p_button, int32_t p_x, int32_t p_y);
void Input_MouseMove(int32_t p_x, int32_t p_y);
void Input_WheelUp(int32_t p_x, int32_t p_y);
void Input_WheelDown(int32_t p_x, int32_t p_y);
// Touches of touch-table entries 0-9, as device p_device's left button.
void Input_TouchDown(int32_t p_device, int32_t p_x, int32_t p_y);
void Input_TouchMove(int32_t p_device, int32_t p_x, int32_t p_y);
void Input_TouchUp(int32_t p_device, int32_t p_x, int32_t p_y);

// --- Life -----------------------------------------------------------------------------------------
// Once a frame, before the step: the reports since the last update become the frame's state.
void InputUpdate();
// After the application was activated or deactivated: every held key and button is released.
void IO_FocusChange(int32_t p_unused);
void IO_ResetKeys();
// Forgets everything: keys, last key and character, typed text, buttons and wheel.
void ClearIOState();

// --- Queries ----------------------------------------------------------------------------------------
[[nodiscard]] bool KeyHeld(int32_t p_key);
[[nodiscard]] bool KeyPressed(int32_t p_key);   // this frame
[[nodiscard]] bool KeyReleased(int32_t p_key);  // this frame
[[nodiscard]] int32_t GetKeyboardKey();         // the key held (the last pressed), 0 for none
[[nodiscard]] int32_t GetKeyboardLastKey();
[[nodiscard]] uint32_t GetKeyboardLastChar();
[[nodiscard]] uint32_t GetKeyboardModifiers();         // of the last key report
[[nodiscard]] const std::string& GetKeyboardString();  // UTF-8
void SetKeyboardString(const std::string& p_text);

[[nodiscard]] int32_t MouseX(int32_t p_device);
[[nodiscard]] int32_t MouseY(int32_t p_device);
[[nodiscard]] bool MouseButtonHeld(int32_t p_device, int32_t p_button);
[[nodiscard]] bool MouseButtonPressed(int32_t p_device, int32_t p_button);   // this frame
[[nodiscard]] bool MouseButtonReleased(int32_t p_device, int32_t p_button);  // this frame
// The button held (the last pressed that is still down), 0 for none; and the last one pressed.
[[nodiscard]] int32_t GetMouseButton(int32_t p_device);
[[nodiscard]] int32_t GetMouseLastButton(int32_t p_device);
[[nodiscard]] bool MouseWheelUp();    // this frame
[[nodiscard]] bool MouseWheelDown();  // this frame

}  // namespace input
