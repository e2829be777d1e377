#pragma once
// SIGTERM and SIGINT taken as a request to quit. The handler only raises a flag; the message pump
// (ProcessMessages) reads it on the main thread and ends the run as a window close does: the
// game's end, the shut-down (which removes the run's temporary folder) and the owners freed, with
// the exit code the run has. The flag stays raised once a signal came, so that a signal that lands
// during start-up is not lost when the game starts running, and no relaunch follows it. The first
// signal puts the default handling back, so a second one ends a runner that never reaches the pump
// again (a script in an endless loop).
//
// Threads: installed and removed from the main thread; the signal may land on any thread.

namespace host {

// Lowers the flag and installs the handler for each signal that has its default handling (one
// ignored, as a background job's SIGINT is, stays ignored); RemoveQuitSignalHandlers gives the
// default handling back to the signals that still have the handler.
void InstallQuitSignalHandlers();
void RemoveQuitSignalHandlers();
// True once SIGTERM or SIGINT came after InstallQuitSignalHandlers.
[[nodiscard]] bool QuitSignalled();

}  // namespace host
