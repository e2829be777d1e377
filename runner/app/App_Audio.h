#pragma once
// What the runner gives the audio engine: the engine's owner made for each cycle (with -noaudio,
// the silent output for headless runs, and the runner's clock under the virtual clock), the
// runner's services the library runs on (its memory manager, debug console, locks and named
// threads), the engine's start when the game is prepared, and its stop at shut-down.
//
// Threads: main thread only; the services themselves serve the library's threads too.

namespace app {

// InitRunner: the engine's owner, not started.
void CreateAudio();
// PrepareGame ("Audio_Init()"): the runner's services, then the engine's start.
void StartAudio();
// ShutdownRunner: the engine stops (when it runs).
void StopAudio();
// After the collector's last pass: the owner goes.
void DestroyAudio();

}  // namespace app
