#pragma once
// The gamepad built-ins: scripts read pads by slot (buttons, axes and hats by raw index or
// standard code), set thresholds, dead zones and vibration, and read and change mappings.
// A slot outside the table gives the built-in's default result without effect.
//
// Threads: main thread only.

namespace input {

// Registers the group, then loads the mapping database (built-in text, "gamecontrollerdb.txt",
// the environment's mapping).
void RegisterGamepadBuiltins();

}  // namespace input
