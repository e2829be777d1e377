#pragma once
// The frame's phases whose subsystem, or whose part of a subsystem, is not built yet:
// the load a room change of "load the saved game" asks for, the persistent instances carried into
// a started game and the run's globals reset after each cycle. The frame, the game's
// start and end and the services call each of them by name in its place, so nothing is missing from the
// order; each does nothing (or answers as if the part were absent) until its subsystem lands, and then its
// call moves to that subsystem.
//
// Threads: main thread only.

#include <cstdint>

namespace app::pending {

// --- The frame ---------------------------------------------------------------------------------
// Saved games: the load a pending room change of "load the saved game" asks for.
void LoadSavedGame();

// --- The game's start and end ---------------------------------------------------------------------
// The persistent instances carried into a (re)started game ("Doing Persistent Instances").
void PreparePersistentInstances(bool p_restart);
// After each cycle of the restart loop: the run's captions, counters and drawing defaults.
void ResetRunGlobals();

}  // namespace app::pending
