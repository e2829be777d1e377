#pragma once
// The world as its start-up, the frame and the sources that reach into instances drive it, beside
// World.h: the instance's fields and flags (`CInstance`), the phases of the step that dispatch the
// per-event lists, and the world's owner that holds every table.
//
// What stands here changes with the instance's layout and the step's inner workings: an edit
// recompiles the world and the files that include this header, not every user of the world.
//
// Invariants and threads: as World.h and each header below say; main thread only.

#include "runner/world/Instance_Class.h"
#include "runner/world/Step_Phases.h"
#include "runner/world/World.h"
#include "runner/world/World_Owner.h"
