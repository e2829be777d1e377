#pragma once
// The bytecode side of the runner: the debugger's breakpoint table.
//
// Threads: the breakpoint table is the main thread's.

#include "runner/vm/Breakpoint_Table.h"
