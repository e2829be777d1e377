#pragma once
// The gamepad drivers and their life cycle over the platform's controllers.
//
// Slots 0-3 hold four standard-layout pads (16 buttons, 4 axes) that the platform reads in its
// standard layout; a newly seen such device takes the first free one. Slots 4-11 show a pool of
// eight raw pads (128 buttons, 40 axes, in pool order) that other joysticks take while attached;
// a raw device with a database mapping for its GUID reports the mapped layout (28 standard
// buttons and 4 axes, then the raw inputs the mapping leaves out), one without reports its raw
// buttons, axes and hats. With raw pads switched off (-nodirectinput) there are 4 slots.
//
// `UpdateGamepads` runs once a frame from the input update: it polls the raw pads, looks for
// devices that came or went (hot-plugging), then reads the standard pads, which are read and
// sent their vibration only while the game window has the focus.
//
// Threads: main thread only.

#include <memory>

#include "runner/platform/Platform.h"

namespace input {

// Creates the slots and binds the devices already attached (their pads post "gamepad
// discovered"). A host whose Init fails leaves every pad disconnected and the standard pads
// unsupported.
void InitGamepads(std::unique_ptr<platform::GamepadHost> p_host, bool p_raw_pads);
void UpdateGamepads();
// A device came or went: standard pads are enumerated again, raw devices re-listed.
void GamepadDeviceChange();
// Deletes every pad and empties the slot table.
void FreeGamepads();
// The game's feature flags: with the gate shut (bit 2 clear) standard pads are neither
// enumerated nor read, and those connected are let go. Open until set.
void SetGamepadPollingGate(bool p_open);
// The legacy joystick events, from the step between the keyboard and the mouse events: while
// the first two joysticks of the system are pushed past a quarter of their travel or hold
// buttons 1-8, Mouse events 16-19 and 21-28 (joystick 1) and 31-34 and 36-43 (joystick 2) run
// on every listening instance. Whether any object listens is decided once, at the first step;
// none does with raw pads off.
void UpdateLegacyJoysticks();
// Finds the two joysticks again (a device change, while legacy events are listened to).
void DetectLegacyJoysticks();
// Whether standard-layout pads can be read at all (`gamepad_is_supported`).
[[nodiscard]] bool IsXInputLoaded();
// Logs once a run that standard-layout pads cannot be read.
void GamepadSupportWarning();

// The standard layout's thumb value -32768..32767 as an axis value -1..1.
[[nodiscard]] float ThumbToAxis(int16_t p_thumb);

}  // namespace input
