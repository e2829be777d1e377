#pragma once
// A native debugger (gdb, lldb) attached to the runner's process: whether one traces it, and a
// stop in it, for the error dialog's break-on-error switch.
//
// Threads: any.

namespace platform {

// True when another process traces this one.
[[nodiscard]] bool NativeDebuggerAttached();
// Stops in the native debugger that traces the process (a breakpoint trap); nothing when none
// does, since the trap would otherwise end the process.
void BreakIntoNativeDebugger();

}  // namespace platform
