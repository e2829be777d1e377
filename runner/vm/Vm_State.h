#pragma once
// The bytecode side's state, held by its owner (Vm_Owner.h): the debugger's breakpoint table,
// the prepared forms of code bytes, the running frames, the stack-trace frames of their call
// levels, the line tables of source texts, the interpreter the script runtime calls, and the
// debugger link with the console text queued for it.
//
// Invariants: every prepared form in the table has at least one buffer using it; a level's
// stack-trace frame stays at one address while the level runs (a deque only grows and shrinks at
// its end); no frame runs when the owner goes.
//
// Threads: main thread only (the breakpoint table's own rule holds for it).

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/vm/Breakpoint_Table.h"
#include "runner/vm/Debug_Console.h"
#include "runner/vm/Vm_Frame.h"
#include "runner/vm/Vm_Owner.h"

namespace vm {

class PreparedCode;
class DebugLink;
struct LineTable;

struct AddressKeyTraits {
  // The low 32 bits plus one.
  static uint32_t Hash(const void* p_key) { return uint32_t(uintptr_t(p_key)) + 1u; }
  static bool Equal(const void* p_a, const void* p_b) { return p_a == p_b; }
};
struct SourceKeyTraits {
  // The address shifted right by 8, plus one.
  static uint32_t Hash(const void* p_key) { return uint32_t(uintptr_t(p_key) >> 8) + 1u; }
  static bool Equal(const void* p_a, const void* p_b) { return p_a == p_b; }
};
using PreparedCodeTable = script::RobinHoodMap<const void*, PreparedCode*, AddressKeyTraits>;
using LineTableCache = script::RobinHoodMap<const void*, LineTable*, SourceKeyTraits>;

// What the debugger sets and the debug-aware loop reads.
struct DebugState {
  bool server = false;  // a debug server exists
  bool game_running = true;
  int32_t step_mode = -1;  // kStepNone, kStepInto, kStepOver, kStepOut
  bool pause_requested = false;
  const char* last_source = nullptr;  // where the last stop was
  int32_t last_line = -1;
  VVObjectBase* last_self = nullptr;
  int32_t last_depth = 0;
  int32_t instructions = 0;  // since the last poll check
  int64_t budget = -1;       // instructions left before every run stops (LimitInstructions); -1 none
  int64_t last_poll_us = 0;
  std::vector<std::string> watch_strings;
};

struct VmState {
  VmState();
  ~VmState();

  VMBreakpoint breakpoints[kBreakpointEntries];
  bool stepping = false;

  PreparedCodeTable prepared;
  LineTableCache line_tables;
  std::string line_text;  // the buffer SourceLineText answers in

  VMFrame* current_frame = nullptr;
  VVObjectBase* current_array_ref = nullptr;  // the array a nested store goes through
  VVObjectBase* saved_array_ref = nullptr;
  DebugState debug;
  std::deque<StackTraceFrame> level_traces;  // one for each running call level, innermost last
  uint32_t branch_count = 0;
  // The fused steps' cell epoch (Vm_Fused.h): what a step found in an older one is not read.
  uint64_t cell_epoch = 1;
  // The built-in variable slots of `argument` and `argument0` (-1 where none is registered),
  // looked up as each run starts (RefreshArgumentSlots) rather than by name at every access.
  int32_t argument_slot = -1;
  int32_t first_numbered_argument_slot = -1;
  std::unique_ptr<script::BytecodeInterpreter> interpreter;
  std::unique_ptr<DebugLink> link;  // the debugger link, when started
  DebuggerConsoleQueue console;     // what the consoles print for the debugger
};

// Processes the window's messages from inside a run, the stack saved first (Vm_Calls.cpp).
void VMPumpMessages(VMFrame* p_frame, uint8_t* p_sp);

// Every branch counts; every 4096th processes the window's messages, so that a long loop in
// bytecode keeps the window responsive.
inline constexpr uint32_t kMessagePumpInterval = 4096;
inline void VMCountBranch(VMFrame* p_frame, uint8_t* p_sp) {
  if (++VmSystem::State().branch_count % kMessagePumpInterval == 0) VMPumpMessages(p_frame, p_sp);
}

// Begins a new cell epoch: whatever a fused step found before is looked up again.
inline void VMNewCellEpoch() {
  ++VmSystem::State().cell_epoch;
}

// The interpreter the owner installs into the script runtime (Vm_Interpreter.cpp).
std::unique_ptr<script::BytecodeInterpreter> MakeInterpreter();

}  // namespace vm
