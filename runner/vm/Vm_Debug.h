#pragma once
// The interpreter's side of the debugger (private to runner/vm): which loop a frame needs, the
// step and pause checks before each instruction, the execution of a breakpoint word, and the
// watch-expression strings.
//
// With a debug server, a frame runs the debug-aware loop while a step is in progress, a pause is
// requested or its running code holds an armed breakpoint (and every frame while an instruction
// budget is set); otherwise the fast loop, which polls the server from its branches as the
// debug-aware loop does from its instructions. A frame of the fast loop leaves for the
// debug-aware one at its next instruction when that changes: its code changes (a call or a
// return) to code that holds a breakpoint, a breakpoint is armed in its code, a step starts or
// a pause is requested. Once in the debug-aware loop, a frame stays there until it ends.
//
// The debugger link itself (its server, packets and paused loop) is built on top of this state:
// until it runs, no debug server exists, no step is in progress and the paused loop returns at
// once.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/vm/Vm_Frame.h"

namespace vm {

// The step modes the debugger sets: -1 none, 0 in, 1 over, 2 out.
inline constexpr int32_t kStepNone = -1;
inline constexpr int32_t kStepInto = 0;
inline constexpr int32_t kStepOver = 1;
inline constexpr int32_t kStepOut = 2;

[[nodiscard]] bool DebugServerExists();
// Whether the frame (its code, prepared form and bytes set) needs the debug-aware loop now.
[[nodiscard]] bool NeedsDebugLoop(VMFrame* p_frame);
// Every running frame of the fast loop that needs the debug-aware loop now switches to it at
// its next instruction.
void VMRecheckRunningFrames();
// The frame's running code has changed: a frame of the fast loop whose new code holds a
// breakpoint switches at its next instruction.
void VMCheckCodeBreakpoints(VMFrame* p_frame);
// From the fast loop's branches: polls the server when the game runs and half a second has
// passed since the last poll (the stack saved first).
void VMPollDuringRun();
// Whether a limit on the instructions runs may take is set; the debug-aware loop counts them.
[[nodiscard]] bool InstructionBudgetSet();
// Before each instruction of the debug-aware loop: takes one from the budget, true when none is
// left (the run then stops).
[[nodiscard]] bool InstructionBudgetSpent();
// Before each instruction of the debug-aware loop: polls the server now and then, and returns
// the step-break word in place of p_word where a step or a pause request stops.
[[nodiscard]] uint32_t DebuggerCheck(VMFrame* p_frame, uint32_t p_word);
// A breakpoint word (or the step-break word) at the frame's current offset: pauses when its
// condition holds, then runs the instruction the word stands for.
[[nodiscard]] uint8_t* ExecuteBreakpoint(uint8_t* p_sp, VMFrame* p_frame);
// A watch-expression string by index, or null.
[[nodiscard]] const char* WatchString(int32_t p_index);
// The stack depth the step rule compares: the sum over the frame chain of 1 + its call depth.
[[nodiscard]] int32_t DebugStackDepth(const VMFrame* p_frame);

}  // namespace vm
