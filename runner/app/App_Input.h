#pragma once
// What the runner gives the input subsystem: the window's size, focus and message pump, the
// clock, the platform's input source for synthesized keys, and the frame's keyboard and mouse
// phases.
//
// Threads: main thread only.

namespace app {

// InstallServices: fills the input services and the frame hooks of the input phases; dialogs
// are shown unless the runner is headless.
void InstallInput();
// Start-up, before IO Init: the input file the command line named, and the gamepads (none when
// headless).
void StartInputDevices();
// ShutdownRunner, before the rooms go: the gestures with their maps, the dialog requests, and
// the keys synthesized through the system.
void ShutdownInput();

}  // namespace app
