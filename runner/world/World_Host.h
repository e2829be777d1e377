#pragma once
// The world as its start-up, the frame and the sources that reach into instances drive it, beside
// World.h: the instance's fields and flags (`CInstance`), the phases of the step that dispatch the
// per-event lists, and the world's owner that holds every table.
//
// What stands here changes with the instance's layout and the step's inner workings: an edit
// recompiles the world and the files that include this header, not every user of the world. Its
// users outside the world are those that read many of an instance's fields per instance, most of
// them each frame: the frame's phases and the world's start and end (app), the layers' drawing,
// cameras and the built-ins that move instances between layers (Layer_Render.h), the bodies'
// write-back and contacts of physics (Physics_Instance.h), rollback's capture and restore of
// whole instances (Rollback_State.h), and the UI layers' instance elements. Code that only names
// instances, or reads a few fields off the frame's per-instance paths, takes World.h and its
// instance calls.
//
// Invariants and threads: as World.h and each header below say; main thread only.

#include "runner/world/Instance_Class.h"
#include "runner/world/Step_Phases.h"
#include "runner/world/World.h"
#include "runner/world/World_Owner.h"
