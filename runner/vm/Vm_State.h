#pragma once
// The bytecode side's state, held by its owner (Vm_Owner.h): the debugger's breakpoint table,
// the prepared forms of code bytes, the running frames, the stack-trace frames of their call
// levels, the line tables of source texts, the interpreter the script runtime calls, and the
// debugger link with the console text queued for it.
//
// Invariants: every prepared form in the table has at least one buffer using it; a level's
// stack-trace frame stays at one address while the level runs (LevelTraces); no frame runs when
// the owner goes.
//
// Threads: main thread only (the breakpoint table's own rule holds for it).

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

// The stack-trace frames of the running call levels, innermost last, in blocks that stay while
// the state lives: a frame keeps its address while its level runs, and a push allocates nothing
// once the deepest level so far has its block. Frames are linked into the script runtime's chain
// here, through its head (script::StackTraceInnermostSlot, which each run fetches once). Levels end in the
// reverse order of their start, so a push takes the next free frame of the current block and a pop gives back
// the last one; only crossing a block's edge leaves the inline path.
class LevelTraces {
 public:
  // Links the next free frame into the chain whose innermost pointer p_innermost holds
  // (script::StackTraceInnermostSlot), inline: a call level makes no call for its frame.
  [[gnu::always_inline]] StackTraceFrame* Push(StackTraceFrame** p_innermost, const char* p_name) {
    if (!HasRoom()) [[unlikely]]
      NextBlock();
    return PushInBlock(p_innermost, p_name);
  }
  [[gnu::always_inline]] void Pop(StackTraceFrame** p_innermost, StackTraceFrame* p_frame) {
    PopInBlock(p_innermost, p_frame);
    if (PopLeavesBlock(p_frame)) [[unlikely]]
      PreviousBlock();
  }
  // Whether the current block holds a free frame: then PushInBlock is Push.
  [[nodiscard]] bool HasRoom() const { return m_next != m_end; }
  // Whether popping p_frame (the last pushed) leaves its block: else PopInBlock is Pop.
  [[nodiscard]] bool PopLeavesBlock(const StackTraceFrame* p_frame) const {
    return p_frame == m_begin && m_block > 0;
  }
  [[gnu::always_inline]] StackTraceFrame* PushInBlock(StackTraceFrame** p_innermost, const char* p_name) {
    StackTraceFrame* frame = m_next++;
    frame->previous = *p_innermost;
    frame->name = p_name;
    frame->line = -1;
    *p_innermost = frame;
    return frame;
  }
  [[gnu::always_inline]] void PopInBlock(StackTraceFrame** p_innermost, StackTraceFrame* p_frame) {
    *p_innermost = p_frame->previous;
    m_next = p_frame;
  }

 private:
  static constexpr size_t kBlockFrames = 256;
  void NextBlock() {
    // The first push uses block 0; later ones the block after the current (made when new).
    const size_t block = m_begin ? m_block + 1 : 0;
    if (block == m_blocks.size()) m_blocks.push_back(std::make_unique<StackTraceFrame[]>(kBlockFrames));
    Enter(block);
    m_next = m_begin;
  }
  // The current block's first frame was popped: the block before is full, its end the next frame.
  void PreviousBlock() {
    Enter(m_block - 1);
    m_next = m_end;
  }
  void Enter(size_t p_block) {
    m_block = p_block;
    m_begin = m_blocks[p_block].get();
    m_end = m_begin + kBlockFrames;
  }

  std::vector<std::unique_ptr<StackTraceFrame[]>> m_blocks;
  size_t m_block = 0;
  StackTraceFrame* m_begin = nullptr;
  StackTraceFrame* m_next = nullptr;
  StackTraceFrame* m_end = nullptr;
};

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

// Branches between two message pumps.
inline constexpr uint64_t kMessagePumpInterval = 4096;

// The run-wide switches that want to see every call level, so that no level is a plain one
// (PlainLevel): one word, which a call reads with one test. Each run sets it as it starts, and
// RefreshLevelWatch wherever one of the switches of this library changes (the trace switch is set
// by the host's options, outside it).
inline constexpr uint8_t kWatchTrace = 1;        // the trace switch names each call
inline constexpr uint8_t kWatchBranchLimit = 2;  // a branch limit counts each call
inline constexpr uint8_t kWatchDebugger = 4;     // a debugger link checks each level's code
inline constexpr uint8_t kWatchProfiler = 8;     // the profiler measures each level

struct VmState {
  VmState();
  ~VmState();

  VMBreakpoint breakpoints[kBreakpointEntries];
  bool stepping = false;
  uint64_t breakpoint_epoch = 1;  // VMBreakpointsEpoch

  PreparedCodeTable prepared;
  LineTableCache line_tables;
  std::string line_text;  // the buffer SourceLineText answers in

  VMFrame* current_frame = nullptr;
  VVObjectBase* current_array_ref = nullptr;  // the array a nested store goes through
  VVObjectBase* saved_array_ref = nullptr;
  DebugState debug;
  LevelTraces level_traces;  // one for each running call level
  uint64_t branch_count = 0;
  uint64_t next_branch_check = kMessagePumpInterval;  // the count at which VMBranchCheck runs next
  int64_t branch_limit = -1;  // the count past which every run stops (LimitBranches); -1: none
  uint8_t level_watch = 0;    // kWatchTrace, kWatchBranchLimit, kWatchDebugger, kWatchProfiler
  // The fused steps' cell epoch (Vm_Fused.h): what a step found in another one is not read.
  uint64_t cell_epoch = 1;
  // The last epoch begun. Each is begun once (BeginCellEpoch), so that a plain return can go back
  // to its caller's epoch (EndLevelEpoch) while its level's own still runs.
  uint64_t epochs_begun = 1;
  // The built-in variable slots of `argument` and `argument0` (-1 where none is registered),
  // looked up as each run starts (RefreshArgumentSlots) rather than by name at every access.
  int32_t argument_slot = -1;
  int32_t first_numbered_argument_slot = -1;
  std::unique_ptr<script::BytecodeInterpreter> interpreter;
  std::unique_ptr<DebugLink> link;  // the debugger link, when started
  DebuggerConsoleQueue console;     // what the consoles print for the debugger
};

// Sets r_state.level_watch from the branch limit, the debugger link and the profiler as they
// stand, its trace bit kept (Vm_Calls.cpp). The second form does it for the live owner, if any.
void RefreshLevelWatch(VmState& r_state);
void RefreshLevelWatch();

// Processes the window's messages from inside a run, the stack saved first (Vm_Calls.cpp).
void VMPumpMessages(VMFrame* p_frame, uint8_t* p_sp);
// At the branch count `next_branch_check`: stops the run past the branch limit, processes the
// window's messages at every kMessagePumpInterval-th branch, and sets the next count (Vm_Calls.cpp).
void VMBranchCheck(VMFrame* p_frame, uint8_t* p_sp);

// Every branch counts (and every call of a bytecode script while a branch limit is set); every
// 4096th processes the window's messages, so that a long loop in bytecode keeps the window
// responsive.
inline void VMCountBranch(VMFrame* p_frame, uint8_t* p_sp) {
  if (++p_frame->state->branch_count >= p_frame->state->next_branch_check) [[unlikely]]
    VMBranchCheck(p_frame, p_sp);
}

// Begins a new cell epoch: whatever a fused step found before is looked up again.
inline void BeginCellEpoch(VmState& r_state) {
  r_state.cell_epoch = ++r_state.epochs_begun;
}
inline void VMNewCellEpoch() {
  BeginCellEpoch(VmSystem::State());
}

// The epochs a call level's record keeps: its caller's, and its own (0 for both where the level
// keeps none of its caller's).
struct LevelEpochs {
  uint64_t caller = 0;
  uint64_t own = 0;
};

// The epoch of a plain call level (Vm_Calls.cpp) of code whose steps keep what they find
// (PreparedCode::steps_keep), begun as it starts: its steps find their own cells in it. A plain
// level of code whose steps keep nothing begins none and its plain return does nothing: its
// caller's epoch goes on under it, since what the caller's steps keep is not read until the level
// returns, every level it calls whose steps keep anything begins an epoch of its own, and its
// handlers begin one wherever anything kept may change (HandlerKeepsCells).
[[gnu::always_inline]] inline LevelEpochs BeginLevelEpoch(VmState& r_state) {
  const uint64_t caller = r_state.cell_epoch;
  BeginCellEpoch(r_state);
  return LevelEpochs{caller, r_state.cell_epoch};
}

// A plain return of a level of code whose steps keep what they find, whose record kept p_epochs.
// While the level's own epoch still runs, nothing a step keeps can have changed since the level
// started: no handler that begins one ran, the stack did not move, no run started or ended and no
// exception was caught (a level it called that returned plainly gave it back its epoch under the
// same rule); and the return gives the caller back its locals, self and arguments. So the
// caller's steps keep what they found, in its epoch again. Otherwise a new epoch begins.
[[gnu::always_inline]] inline void EndLevelEpoch(VmState& r_state, const LevelEpochs& p_epochs) {
  // An epoch is never 0 (the first is 1), so a record that keeps none never matches.
  if (r_state.cell_epoch == p_epochs.own)
    r_state.cell_epoch = p_epochs.caller;
  else
    BeginCellEpoch(r_state);
}

// The comparison epsilon as it stands: read through its place in the script runtime, so that a
// change made by anything a run calls is seen with no epoch of its own.
inline double CompareEpsilonNow(const VMFrame* p_frame) {
  return *p_frame->epsilon;
}

// The interpreter the owner installs into the script runtime (Vm_Interpreter.cpp).
std::unique_ptr<script::BytecodeInterpreter> MakeInterpreter();

}  // namespace vm
