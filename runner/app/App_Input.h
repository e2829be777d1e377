#pragma once
// The input devices the runner starts and stops: the input file of -record or -playback, the
// gamepads, and at shut-down the gestures, dialogs and synthesized keys.
//
// Threads: main thread only.

namespace app {

// Start-up, before IO Init: the input file the command line named, and the gamepads (none when
// headless).
void StartInputDevices();
// ShutdownRunner, before the rooms go: the gestures with their maps, the dialog requests, and
// the keys synthesized through the system.
void ShutdownInput();

}  // namespace app
