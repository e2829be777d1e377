#pragma once
// The bytecode side of the runner: the debugger's breakpoint table, held by the side's owner, and
// the profiler.
//
// Threads: the breakpoint table is the main thread's.

#include "runner/vm/Breakpoint_Table.h"
#include "runner/vm/Profiler.h"
#include "runner/vm/Vm_Owner.h"
