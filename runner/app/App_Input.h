#pragma once
// What the runner gives the input subsystem: the window's size, focus and message pump, the
// clock, the platform's input source for synthesized keys, and the frame's keyboard and mouse
// phases.
//
// Threads: main thread only.

namespace app {

// InstallServices: fills the input services and the frame hooks of the input phases.
void InstallInput();

}  // namespace app
