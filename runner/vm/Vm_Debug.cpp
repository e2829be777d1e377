#include "runner/vm/Vm_Debug.h"

#include "runner/platform/Platform.h"
#include "runner/vm/Bytecode_Instructions.h"
#include "runner/vm/Debug_Link.h"
#include "runner/vm/Profiler.h"
#include "runner/vm/Vm.h"
#include "runner/vm/Vm_Lines.h"
#include "runner/vm/Vm_Prepare.h"
#include "runner/vm/Vm_State.h"

namespace vm {

namespace {

constexpr int32_t kInstructionsBetweenPolls = 20000;
constexpr int64_t kPollIntervalUs = 500000;

DebugState& Debug() {
  return VmSystem::State().debug;
}

int32_t LineAt(const VMFrame* p_frame, int32_t p_offset) {
  const CCode* code = p_frame->Level().code;
  LinePair pair;
  if (!FindLineEntry(code->m_line_table, code->m_line_table_size, p_offset, &pair)) return -1;
  return LineOfPosition(&pair, code->m_source);
}

// The step rule: whether the running instruction is where a step in progress stops.
bool StepStops(const VMFrame* p_frame, const DebugState& p_debug) {
  const char* source = p_frame->Level().code->m_source;
  if (!source) return false;
  const int32_t line = LineAt(p_frame, p_frame->pc);
  const bool same_place = source == p_debug.last_source && p_frame->Level().self == p_debug.last_self;
  if (same_place && line == p_debug.last_line) return false;
  if (p_debug.step_mode == kStepOver || p_debug.step_mode == kStepOut) {
    if (DebugStackDepth(p_frame) > p_debug.last_depth) return false;
  }
  if (p_debug.step_mode == kStepOut && same_place) return false;
  return true;
}

// The link's poll while bytecode runs long, when half a second has passed since the last.
void PollWhenDue(DebugState& r_debug) {
  const int64_t now = platform::NowMicroseconds();
  if (now - r_debug.last_poll_us <= kPollIntervalUs) return;
  r_debug.last_poll_us = now;
  if (DebugLink* link = Link()) link->Poll();
}

// Whether the frame's running code holds an armed breakpoint; kept in its prepared form until
// the table changes.
bool CodeHoldsBreakpoints(VMFrame* p_frame) {
  PreparedCode* prepared = p_frame->prepared;
  const uint64_t epoch = VMBreakpointsEpoch();
  if (prepared->breakpoint_epoch != epoch) {
    prepared->holds_breakpoints = VMBreakpointsWithin(p_frame->code_bytes, p_frame->code_size);
    prepared->breakpoint_epoch = epoch;
  }
  return prepared->holds_breakpoints;
}

// The link's paused loop; the code holds its own instructions again when it returns (the loop's
// polls put the breakpoint words back).
void DebuggerPausedLoop() {
  if (DebugLink* link = Link()) (void)link->PausedLoop();
  VMBreakpointsDisarm();
}

// A condition breaks when it evaluates above 0.5 or cannot be evaluated.
bool ConditionHolds(const VMBreakpoint& p_entry) {
  return ConditionBreaks(p_entry.condition, p_entry.condition_length);
}

}  // namespace

bool DebugServerExists() {
  return VmSystem::Exists() && Debug().server;
}

bool NeedsDebugLoop(VMFrame* p_frame) {
  if (InstructionBudgetSet()) return true;
  if (!DebugServerExists()) return false;
  const DebugState& debug = Debug();
  return debug.step_mode != kStepNone || debug.pause_requested || CodeHoldsBreakpoints(p_frame);
}

void VMRecheckRunningFrames() {
  if (!VmSystem::Exists()) return;
  for (VMFrame* frame = CurrentFrame(); frame; frame = frame->parent)
    if (!frame->debug && NeedsDebugLoop(frame)) frame->interrupts |= kInterruptDebug;
}

void VMCheckCodeBreakpoints(VMFrame* p_frame) {
  if (CodeHoldsBreakpoints(p_frame)) p_frame->interrupts |= kInterruptDebug;
}

void VMPollDuringRun() {
  DebugState& debug = Debug();
  if (debug.server && debug.game_running) PollWhenDue(debug);
}

bool InstructionBudgetSet() {
  return VmSystem::Exists() && Debug().budget >= 0;
}

bool InstructionBudgetSpent() {
  DebugState& debug = Debug();
  if (debug.budget < 0) return false;
  if (debug.budget == 0) return true;
  --debug.budget;
  return false;
}

void LimitInstructions(int64_t p_count) {
  Debug().budget = p_count < 0 ? -1 : p_count;
}

int32_t DebugStackDepth(const VMFrame* p_frame) {
  int32_t depth = 0;
  for (const VMFrame* frame = p_frame; frame; frame = frame->parent) depth += 1 + frame->call_depth;
  return depth;
}

uint32_t DebuggerCheck(VMFrame* p_frame, uint32_t p_word) {
  DebugState& debug = Debug();
  if (!debug.server) return p_word;
  if (debug.game_running && ++debug.instructions > kInstructionsBetweenPolls) {
    debug.instructions = 0;
    PollWhenDue(debug);
  }
  bool stop = debug.pause_requested;
  if (!stop && debug.step_mode != kStepNone) stop = StepStops(p_frame, debug);
  if (!stop) return p_word;
  debug.pause_requested = false;
  debug.step_mode = kStepNone;
  debug.last_source = p_frame->Level().code->m_source;
  debug.last_line = LineAt(p_frame, p_frame->pc);
  debug.last_self = p_frame->Level().self;
  debug.last_depth = DebugStackDepth(p_frame);
  return kStepBreakWord;
}

uint8_t* ExecuteBreakpoint(uint8_t* p_sp, VMFrame* p_frame) {
  const int32_t offset = p_frame->current_offset;
  const auto* address = reinterpret_cast<const uint32_t*>(p_frame->code_bytes + offset);
  // Step back over the word; a condition runs code of its own, which the collector and the
  // debugger see this frame's stack beside.
  p_frame->pc = offset;
  SaveStack(p_frame, p_sp);
  const VMBreakpoint* entry = VMBreakpointFind(address);
  const bool pause = !entry || !entry->condition || ConditionHolds(*entry);
  // Time spent paused is not the game's: the debugger's resume starts the profiler again.
  if (pause && ProfilerSystem::Exists()) Profiling().SetPaused(true);
  // The code holds its own instructions while paused.
  VMBreakpointsDisarm();
  if (pause && DebugServerExists()) DebuggerPausedLoop();
  const uint32_t word = ReadWord(p_frame->code_bytes + offset);
  const int32_t number = p_frame->index_map[offset / 4];
  p_frame->pc = offset + InstructionLength(word);
  p_frame->next = p_frame->decoded + number + 1;
  uint8_t* sp = p_frame->handlers[number](word, p_sp, p_frame->code_bytes + offset + 4, p_frame);
  VMBreakpointsArm();
  return sp;
}

const char* WatchString(int32_t p_index) {
  const std::vector<std::string>& strings = Debug().watch_strings;
  return p_index >= 0 && size_t(p_index) < strings.size() ? strings[size_t(p_index)].c_str() : nullptr;
}

}  // namespace vm
