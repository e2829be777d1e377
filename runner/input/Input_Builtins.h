#pragma once
// The interaction built-ins: keyboard and mouse checks and clears, the keyboard map, synthesized
// keys, the virtual keys and the on-screen keyboard flag, and the dialogs; and the input state's
// built-in variables (`keyboard_key`, `keyboard_lastkey`, `keyboard_lastchar`,
// `keyboard_string`, `mouse_button`, `mouse_lastbutton`).
//
// The checks take 0 as "no key / no button" and 1 as "any key" (-1 "any button"); codes outside
// their range answer false. Every blocking dialog, every file dialog and the asynchronous
// message and question clear the input state afterwards, so keys used in the dialog do not
// reach the game.
//
// Threads: main thread only.

#include <cstdint>
#include <span>

namespace script {
struct BuiltinVariableRow;
}

namespace input {

// The interaction group, in its fixed order, then the device built-ins of the input state.
void RegisterInteractionFunctions();
// The game-wide built-in variables of the input state: the mouse of device 0 (in room
// coordinates, as the mouse events see it) and the keyboard.
void RegisterInputVariables();
std::span<const script::BuiltinVariableRow> InputVariableRows();

// keyboard_check for compiled code.
[[nodiscard]] bool KeyboardCheckKey(int32_t p_key);
// mouse_check_button and its device forms; also the two siblings.
[[nodiscard]] bool DeviceMouseCheckButton(int32_t p_button, int32_t p_device);
[[nodiscard]] bool DeviceMouseCheckButtonPressed(int32_t p_button, int32_t p_device);
[[nodiscard]] bool DeviceMouseCheckButtonReleased(int32_t p_button, int32_t p_device);

}  // namespace input
