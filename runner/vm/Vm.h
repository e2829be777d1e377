#pragma once
// The bytecode side of the runner as other subsystems call it: its owner (which installs the
// interpreter into the script runtime), its built-ins, the debugger's breakpoint table, the code
// listing and the profiler.
//
// Code blocks of bytecode run through the script runtime's code executor, which calls the
// interpreter the owner installed; nothing else here is needed to run them.
//
// Threads: main thread only.

#include "runner/vm/Breakpoint_Table.h"
#include "runner/vm/Profiler.h"
#include "runner/vm/Vm_Listing.h"
#include "runner/vm/Vm_Owner.h"

namespace vm {

// Registers the interpreter's built-ins (debug_get_callstack), in the misc group.
void RegisterVmBuiltins();

}  // namespace vm
