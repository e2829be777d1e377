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
// Whether standard-layout pads can be read at all (`gamepad_is_supported`).
[[nodiscard]] bool IsXInputLoaded();
// Logs once a run that standard-layout pads cannot be read.
void GamepadSupportWarning();

// The standard layout's thumb value -32768..32767 as an axis value -1..1.
[[nodiscard]] float ThumbToAxis(int16_t p_thumb);

}  // namespace input
