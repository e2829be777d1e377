#pragma once
// The interpreter's side of the debugger (private to runner/vm): whether a debug server exists
// (the debug-aware loop then runs every frame), the step and pause checks before each
// instruction, the execution of a breakpoint word, and the watch-expression strings.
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
