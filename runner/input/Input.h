#pragma once
// The input subsystem as the runner's start-up, frame, window procedure, loader and saved games
// call it. Declared here: the owner (`InputSystem`); the built-ins' and variables' registration;
// the gamepads' start, device changes, polling gate and legacy joystick events; the dialogs'
// switch, caption, per-step delivery, shut-down and file dialogs; the gestures' release and the
// current event's map; the input file's options, the debug recorder's start, save and load, and
// the saved game's virtual-key block. Included, as the state other subsystems read: the
// keyboard, mouse, touch and virtual-key state with the window procedure's messages and the
// step's update (Input_Main.h); the step's keyboard and mouse event phases and the world they
// raise events on (Input_Events.h); the gamepad slots and the standard codes (Gamepad_Class.h).
//
// Public beside this header, for the tools that write recordings (the tests' input scripts, the
// fuzz seeds): the recorded file's frames and header (Input_Record.h) and the pad block they
// carry (Gamepad_Drivers.h). The rest of runner/input/ is the subsystem's own: the state's holder
// and its stand-ins (Input_State.h), the owner's tables (Input_Parts.h), the gesture recognisers
// (Input_Gestures.h, Gesture_Types.h), the dialogs' requests (Input_Dialogs.h), the mapping
// database (Gamepad_Mapping.h), the recorded file's byte order (Input_Bytes.h).
//
// Of other subsystems it reaches only platform's service slot and owner shape: the platform's
// gamepad host, the script runtime's rows and data's buffers are declared.
//
// Threads: main thread only (dialog completion: any thread).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runner/input/Gamepad_Class.h"
#include "runner/input/Input_Events.h"
#include "runner/input/Input_Main.h"
#include "runner/platform/Subsystem_Owner.h"

namespace platform {
class GamepadHost;
}
namespace script {
struct BuiltinVariableRow;
}
namespace data {
class IBuffer;
}

namespace input {

struct InputParts;

// The subsystem's owner: one object holding every table of the subsystem (the keyboard, mouse,
// touch and virtual-key state with the services the runner installs, the gestures, the dialog
// requests, the recorded input file, the gamepad mappings, drivers and slots). Nothing of it
// lives outside the owner, so the next owner starts from the defaults.
//
// Order: the data subsystem's owner first. RunnerMain makes this one next, before the host's
// owner, and frees it after the host's; each cycle's start-up and shut-down (IOInit, IOShutdown)
// clear the state within it. A world must not outlive it (the world uninstalls its input events
// when it goes). Tests make one for each test that reaches the subsystem. Made and freed on the
// main thread while no dialog completes.
class InputSystem : public platform::SubsystemOwner<InputSystem, InputParts> {
 public:
  static constexpr const char kOwnerName[] = "the input subsystem";
  // Makes the subsystem's tables and makes them the current ones. There must be no other owner.
  InputSystem();
  // Shuts the gamepad drivers down, then frees every part (closing the input file and the open
  // dialog).
  ~InputSystem();
};

// ---- Built-ins ----
// The interaction built-ins: keyboard and mouse checks and clears, the keyboard map, synthesized
// keys, the virtual keys and the on-screen keyboard flag, and the dialogs. The checks take 0 as
// "no key / no button" and 1 as "any key" (-1 "any button"); codes outside their range answer
// false. Every blocking dialog, every file dialog and the asynchronous message and question clear
// the input state afterwards, so keys used in the dialog do not reach the game.

// The interaction group, in its fixed order, then the device built-ins of the input state.
void RegisterInteractionFunctions();
// The game-wide built-in variables of the input state (`keyboard_key`, `keyboard_lastkey`,
// `keyboard_lastchar`, `keyboard_string`, `mouse_button`, `mouse_lastbutton`, and the mouse of
// device 0 in room coordinates, as the mouse events see it).
void RegisterInputVariables();
std::span<const script::BuiltinVariableRow> InputVariableRows();
// keyboard_check for compiled code.
[[nodiscard]] bool KeyboardCheckKey(int32_t p_key);
// mouse_check_button and its device forms; also the two siblings.
[[nodiscard]] bool DeviceMouseCheckButton(int32_t p_button, int32_t p_device);
[[nodiscard]] bool DeviceMouseCheckButtonPressed(int32_t p_button, int32_t p_device);
[[nodiscard]] bool DeviceMouseCheckButtonReleased(int32_t p_button, int32_t p_device);
// The gamepad built-ins (pads by slot, thresholds, dead zones, vibration, mappings; a slot
// outside the table gives the built-in's default result without effect). Registers the group,
// then loads the mapping database (built-in text, "gamecontrollerdb.txt", the environment's
// mapping).
void RegisterGamepadBuiltins();
// Registers the gesture built-ins.
void RegisterGestureFunctions();

// ---- Gamepads ----
// Creates the slots and binds the devices already attached (their pads post "gamepad
// discovered"). A host whose Init fails leaves every pad disconnected and the standard pads
// unsupported.
void InitGamepads(std::unique_ptr<platform::GamepadHost> p_host, bool p_raw_pads);
// A device came or went: standard pads are enumerated again, raw devices re-listed.
void GamepadDeviceChange();
// The game's feature flags: with the gate shut (bit 2 clear) standard pads are neither
// enumerated nor read, and those connected are let go. Open until set.
void SetGamepadPollingGate(bool p_open);
// The legacy joystick events, from the step between the keyboard and the mouse events: while
// the first two joysticks of the system are pushed past a quarter of their travel or hold
// buttons 1-8, Mouse events 16-19 and 21-28 (joystick 1) and 31-34 and 36-43 (joystick 2) run
// on every listening instance. Whether any object listens is decided once, at the first step;
// none does with raw pads off.
void UpdateLegacyJoysticks();

// ---- Dialogs ----
// Whether dialogs may be put on the screen: off until the runner turns it on (never headless).
void SetDialogsShown(bool p_shown);
// The caption text every dialog but the login dialog shows as its title.
[[nodiscard]] const std::string& DialogCaption();
void SetDialogCaption(std::string_view p_caption);
// Once a step, in the asynchronous-event phase: takes the open dialog's answer when it has
// closed, then delivers every finished request as a Dialog event and opens the next dialog.
void DialogAsyncEvents();
// Drops every request and closes the open dialog (end of run, tests).
void DialogsShutdown();
// The chosen path, none when cancelled.
[[nodiscard]] std::optional<std::string> OpenFileDialog(std::string_view p_filter, std::string_view p_name,
                                                        std::string_view p_directory,
                                                        std::string_view p_title);
[[nodiscard]] std::optional<std::string> SaveFileDialog(std::string_view p_filter, std::string_view p_name,
                                                        std::string_view p_directory,
                                                        std::string_view p_title);

// ---- Gestures ----
// Deletes every recogniser, tracker and pending event with its map; the next update counts the
// listening objects again.
void GestureFreeAll();
// The map of the gesture event running now, -1 outside one (event_data).
[[nodiscard]] int32_t CurrentEventData();
// Sets it for another event that hands a map to its handlers (a sequence's broadcast message).
void SetCurrentEventData(int32_t p_map);

// ---- Recorded input and saved games ----
// The files the command line named (empty: none); opened by IOInit. Playback wins over recording.
void SetInputFileOptions(std::string_view p_record_file, std::string_view p_playback_file);
// The debug input recorder (debug_input_record, debug_input_save, debug_input_playback). Flags:
// bit 0 records pointer device 0, bit 1 all ten (bit 1 wins), bit 2 the keyboard. Every refusal
// is a line on the debug console and changes nothing.
void InputRecorderStart(int32_t p_flags);
// Ends the recording and writes it, zlib-compressed, as the save-area file p_name.
void InputRecorderSave(const char* p_name);
// Reads a recording (the read path, else the save area) as the play buffer and puts the random
// generator in the state it recorded.
void InputRecorderLoad(const char* p_name);
void InputRecorderStartPlayback();
// The saved-game block of the virtual keys.
void WriteIOStateToBuffer(data::IBuffer& r_buffer);
// False (and nothing changed) for another tag, a count above the table's 128 records, a record
// whose index is not its position, or a block cut short.
[[nodiscard]] bool ReadIOStateFromBuffer(data::IBuffer& r_buffer);
// Reads the block as ReadIOStateFromBuffer would, changing nothing: whether that would take it.
[[nodiscard]] bool CheckIOStateInBuffer(data::IBuffer& r_buffer);

}  // namespace input
