#pragma once
// The script runtime as the runner's start-up, loader, frame and object built-ins drive it,
// beside Script.h (which every subsystem and the game's code use): the subsystem's owner, the
// main-thread record, the collector's controls (collections, settings and figures, its thread),
// the run-wide state (the pending room change), the per-frame scratch arena, the variable name
// and global tables the loader fills, the code and script tables with the code executor, the
// stack trace's head and the comparison epsilon's place for the interpreter's hot paths, handle checks that
// owners register, the internal object built-ins and the object runtime's property access by name.
//
// What stands here changes with the runtime's inner workings: an edit recompiles the script
// subsystem and the few files that include this header, not every user of values.
//
// Invariants and threads: as each header below says; all of it is main-thread only except the
// scratch arena.

#include "runner/script/Code_Bytecode.h"
#include "runner/script/Code_Main.h"
#include "runner/script/Code_StackTrace_Head.h"
#include "runner/script/GC_Control.h"
#include "runner/script/Handle_Checks.h"
#include "runner/script/Memory_Nursery.h"
#include "runner/script/Memory_Pool.h"
#include "runner/script/Object_Builtins.h"
#include "runner/script/Object_Runtime.h"
#include "runner/script/Runtime_State.h"
#include "runner/script/Runtime_Thread.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Exception_Builtins.h"
#include "runner/script/Script_Interpreter.h"
#include "runner/script/Script_Main.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Value_Compare_Slot.h"
#include "runner/script/Variable_Global.h"
#include "runner/script/Variable_Names.h"
