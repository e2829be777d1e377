#pragma once
// The bytecode side of the runner and its consoles: the release and debug consoles every log
// line goes through, and the debugger's breakpoint table.
//
// Invariants: a console line is cut to 4095 characters and never interleaves with another.
//
// Threads: any thread may print; the breakpoint table is the main thread's.

#include "runner/vm/Breakpoint_Table.h"
#include "runner/vm/Console.h"
