// The interpreter's entry, its two dispatch loops, stack growth and the catching of script
// exceptions by the try handlers of a frame.

#include <algorithm>

#include "runner/host/Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script_Exception.h"
#include "runner/vm/Bytecode_Instructions.h"
#include "runner/vm/Vm_Calls.h"
#include "runner/vm/Vm_Debug.h"
#include "runner/vm/Vm_Fused.h"
#include "runner/vm/Vm_Listing.h"
#include "runner/vm/Vm_Prepare.h"
#include "runner/vm/Vm_State.h"
#include "runner/vm/Vm_Variables.h"

// Whether the fast loop checks before each instruction the room a level's start made for it
// (DecodedInstruction): in the builds that hunt memory faults (the sanitizer and fuzz builds).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RUNNER_VM_ADDRESS_SANITIZED 1
#endif
#endif
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(RUNNER_VM_ADDRESS_SANITIZED)
constexpr bool kCheckLevelRoom = true;
#else
constexpr bool kCheckLevelRoom = false;
#endif

namespace vm {

const VMInstructionHandler kHandlerTable[32] = {
    DoPush, DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushImmediate, DoPop,     DoDup,
    DoConv, DoMul,       DoDiv,        DoRem,         DoMod,           DoAdd,     DoSub,
    DoAnd,  DoOr,        DoXor,        DoNeg,         DoNot,           DoShl,     DoShr,
    DoSet,  DoBranch,    DoBranchTrue, DoBranchFalse, DoCall,          DoPushEnv, DoPopEnv,
    DoRet,  DoExit,      DoPopNull,    DoBreakFamily,
};

VMFrame* CurrentFrame() {
  return VmSystem::State().current_frame;
}
void SetCurrentFrame(VMFrame* p_frame) {
  VmSystem::State().current_frame = p_frame;
}

// Also the sentinel after a code's last instruction, which the fast loop reaches by running on.
uint8_t* DoEnd(uint32_t, uint8_t* p_sp, const uint8_t*, VMFrame* p_frame) {
  p_frame->EndLevel();
  return p_sp;
}

namespace {

// Gives a stack block back to the pool it came from, or to the memory manager.
void ReleaseBlock(uint8_t* p_block) {
  if (!script::ReleaseStackBlock(p_block)) script::MemFree(p_block);
}

}  // namespace

uint8_t* VMStackEnsure(uint8_t* p_sp, VMFrame* p_frame, int32_t p_needed) {
  if (p_sp - p_frame->stack_block >= p_needed) return p_sp;
  // Doubling, so that a deep recursion copies the stack a logarithmic number of times; at the
  // limit only by what is needed.
  const int32_t needed = (p_needed + kStackGrowth - 1) / kStackGrowth * kStackGrowth;
  int32_t growth = std::max({kStackGrowth, p_frame->stack_size, needed});
  if (p_frame->stack_size + growth > kStackLimit)
    growth = std::max(needed, std::min(growth, kStackLimit - p_frame->stack_size));
  const int32_t size = p_frame->stack_size + growth;
  auto* block = static_cast<uint8_t*>(script::MemAlloc(uint64_t(size), false));
  RUNNER_ASSERT(block, "the interpreter's stack cannot grow");
  std::memcpy(block + growth, p_frame->stack_block, size_t(p_frame->stack_size));
  const ptrdiff_t moved = (block + growth) - p_frame->stack_block;
  auto move = [moved](auto* p_pointer) {
    return p_pointer ? reinterpret_cast<decltype(p_pointer)>(reinterpret_cast<uint8_t*>(p_pointer) + moved)
                     : p_pointer;
  };
  p_frame->call_record = move(p_frame->call_record);
  p_frame->sp = move(p_frame->sp);
  VMNewCellEpoch();  // the levels' arguments moved with the block
  ReleaseBlock(p_frame->stack_block);
  p_frame->stack_block = block;
  p_frame->stack_size = size;
  // Recursion without end: an error once the stack has grown past its limit (after growing, so
  // that what the caller pushes next still has its room when the error is shown, not thrown).
  if (size > kStackLimit && !p_frame->Stopping())
    VMError(p_frame, "Stack overflow: the interpreter's stack has grown past %d bytes", kStackLimit);
  return p_sp + moved;
}

PreparedCode* PrepareEntryOrReport(CCode* p_code, int32_t p_start) {
  std::string error;
  int32_t offset = 0;
  // The verifier reads the block's own instructions: breakpoint words go out of the code for it.
  const bool first_use = !p_code->m_bytecode->m_prepared;
  if (first_use) VMBreakpointsDisarm();
  PreparedCode* prepared = PrepareBuffer(p_code->m_bytecode, p_start, &error, &offset);
  if (first_use) VMBreakpointsArm();
  if (!prepared)
    script::ReportRuntimeError("Bytecode of code entry %s refused at offset %d: %s", p_code->m_name, offset,
                               error.c_str());
  return prepared;
}

namespace {

// --- Catching ------------------------------------------------------------------------------------

// The innermost try record of a level that still has a handler.
VMTryRecord* LiveTryRecord(VMTryRecord* p_record) {
  for (; p_record; p_record = p_record->previous)
    if (p_record->catch_offset != -1 || p_record->finally_offset != -1) return p_record;
  return nullptr;
}

// How many levels up from the running one the nearest live try record lies; -1 when none.
int32_t LevelsToHandler(const VMFrame* p_frame) {
  const uint8_t* at = p_frame->call_record;
  for (int32_t levels = 0; at; ++levels) {
    const VMCallRecord record = Peek<VMCallRecord>(at);
    if (LiveTryRecord(record.try_record)) return levels;
    at = CallerRecordAt(at, record);
  }
  return -1;
}

// Moves the frame to its nearest handler for the thrown p_value: the levels above it are left,
// the stack is cut back to the try block's position with the value on top, and the catch (else
// the finally) block runs next. False, with nothing changed, when the frame has no handler.
bool EnterHandler(VMFrame* p_frame, const RValue& p_value) {
  int32_t levels = LevelsToHandler(p_frame);
  if (levels < 0) return false;
  uint8_t* sp = p_frame->sp;
  for (; levels > 0; --levels) sp = VMPopCallRecord(sp, p_frame);
  VMCallRecord& record = p_frame->Level();
  VMTryRecord* handler = LiveTryRecord(record.try_record);
  while (record.try_record != handler) {  // inner records that only wait for their unhook
    VMTryRecord* dead = record.try_record;
    record.try_record = dead->previous;
    delete dead;
  }
  const int32_t position = handler->stack_position;
  FreeWithRecordsAbove(p_frame, position);
  p_frame->with_top = handler->with_top;
  p_frame->Level().self = handler->self;
  p_frame->Level().other = handler->other;
  if (handler->catch_offset != -1) {
    GoToOffset(p_frame, handler->catch_offset);
    handler->catch_offset = -1;  // the unhook at the end of the catch block removes it
  } else {
    GoToOffset(p_frame, handler->finally_offset);
    record.try_record = handler->previous;
    delete handler;
  }
  RValue copy;
  script::RValueCopyConstruct(&copy, &p_value);
  p_frame->sp = PushValue(p_frame->AtPosition(position), copy);
  script::InterpreterExceptionState& pending = script::GetInterpreterExceptionState();
  script::RValueAssign(&pending.pending_value, &p_value);
  pending.pending = true;
  pending.handling_frame = p_frame;
  return true;
}

// --- The loops -----------------------------------------------------------------------------------

// The end of the running level's code: a called level returns the number 0 to its caller; true
// when the frame's own code has ended.
bool EndOfCode(VMFrame* p_frame, uint8_t** r_sp) {
  if (p_frame->call_depth == 0) return true;
  VMNewCellEpoch();
  if (p_frame->Stopping()) {
    while (p_frame->call_depth > 0) *r_sp = VMPopCallRecord(*r_sp, p_frame);
    return true;
  }
  uint8_t* sp = VMPopCallRecord(*r_sp, p_frame);
  RValue zero;
  script::RValueInitReal(&zero, 0.0);
  *r_sp = PushValue(sp, zero);
  return false;
}

// The dispatch loop, the one long function of the interpreter. The fast form runs the decoded
// instructions (handler, word and next offset read in one entry), takes the fused steps where
// their case holds and does nothing for the debugger; the debug-aware form reads every word
// afresh (so that a breakpoint word the debugger patched in reaches the break family) and lets
// the debugger check each instruction first. The fast form leaves the frame, as it
// stands before its next instruction, to the debug-aware one when the debugger asks for it.
template <bool kDebug>
void Dispatch(VMFrame* p_frame) {
  uint8_t* sp = p_frame->sp;
  for (;;) {
    // The fast loop reaches its code's end only through the handlers that end a level (the
    // sentinel entry after the last instruction among them), so its one test is the flags; the
    // debug-aware loop, which reads the code's words, also tests the position.
    if constexpr (kDebug) {
      if (p_frame->pc >= p_frame->code_size) p_frame->interrupts |= kInterruptEnd;
    }
    if (p_frame->interrupts) [[unlikely]] {
      // A stopped run ends here even when the instruction that stopped it went on to jump.
      if (p_frame->interrupts & (kInterruptEnd | kInterruptStop)) {
        p_frame->interrupts &= uint8_t(~kInterruptEnd);
        uint8_t* end_sp = sp;  // a copy, so that sp itself can stay in a register
        const bool ended = EndOfCode(p_frame, &end_sp);
        sp = end_sp;
        if (ended) break;
        continue;
      }
      if constexpr (!kDebug) break;  // the debugger's switch: RunLoop goes on in the other loop
      p_frame->interrupts &= uint8_t(~kInterruptDebug);
    }
    if constexpr (kDebug) {
      // The fast loop's room is made where each level starts (DecodedInstruction).
      if (sp - p_frame->stack_block < kStackHeadroom) {
        sp = VMStackEnsure(sp, p_frame, kStackHeadroom);
        if (p_frame->Stopping()) continue;
      }
      if (InstructionBudgetSpent()) {
        VMStopRun(p_frame);
        continue;
      }
    }
    const DecodedInstruction* at = p_frame->next;
    if constexpr (!kDebug) {
      if constexpr (kCheckLevelRoom)
        RUNNER_ASSERT(sp - p_frame->stack_block >= kStackHeadroom,
                      "a level's stack outgrew the room made for it");
      // Chains of fused steps run with the position kept in them; the frame gets it where a chain
      // ends. A step whose case does not hold leaves its instructions to the handlers.
      if (const FusedStep* step = at->step) {
        const FusedExit* exit = nullptr;
        do {
          exit = step->run(*step, p_frame, sp, kFusedChainDepth);
          sp = p_frame->sp;
          step = exit->step;
        } while (step);
        at = exit->to;
        if (!exit->handlers) {
          p_frame->pc = exit->offset;
          p_frame->next = at;
          continue;
        }
      }
    }
    uint32_t word = 0;
    VMInstructionHandler handler = nullptr;
    const int32_t offset = at->offset;
    p_frame->current_offset = offset;
    if constexpr (kDebug) {
      word = DebuggerCheck(p_frame, ReadWord(p_frame->code_bytes + offset));
      p_frame->pc = offset + InstructionLength(word);
      handler = IsBreakFamily(word) ? DoBreakFamily : p_frame->handlers[at - p_frame->decoded];
    } else {
      word = at->word;
      p_frame->pc = at->next_offset;
      handler = at->handler;
    }
    p_frame->next = at + 1;
    SaveStack(p_frame, sp);
    // The debug-aware loop takes no steps: a new epoch before each of its instructions costs little.
    if (kDebug || !at->keeps_cells) BeginCellEpoch(*p_frame->state);
    sp = handler(word, sp, p_frame->code_bytes + offset + 4, p_frame);
  }
  p_frame->sp = sp;
}

// Runs the frame's loop until its code ends; a script exception that one of the frame's try
// blocks takes resumes the loop there, any other leaves the frame. A frame the debugger needs
// goes on in the debug-aware loop from where the fast one left it.
void RunLoop(VMFrame* p_frame) {
  for (;;) {
    try {
      if (p_frame->debug) {
        Dispatch<true>(p_frame);
      } else {
        Dispatch<false>(p_frame);
        if (!p_frame->Stopping() && (p_frame->interrupts & kInterruptDebug) != 0) {
          p_frame->interrupts &= uint8_t(~kInterruptDebug);
          p_frame->debug = true;
          continue;
        }
      }
      return;
    } catch (const script::VVTSLException& p_exception) {
      SetCurrentFrame(p_frame);
      VMNewCellEpoch();
      if (!EnterHandler(p_frame, p_exception.Value())) {
        script::ClearInterpreterException();
        throw;
      }
    }
  }
}

// --- Entry ---------------------------------------------------------------------------------------

// One run of VMExecuteCode: the stack block, the bottom level and the frame's place in the chain,
// from the start of the run to its end on every way out.
class FrameRun {
 public:
  FrameRun(VMFrame& p_frame, CCode* p_code, VVObjectBase* p_self, VVObjectBase* p_other, int32_t p_argc,
           RValue* p_args);
  ~FrameRun();
  FrameRun(const FrameRun&) = delete;
  FrameRun& operator=(const FrameRun&) = delete;

 private:
  VMFrame& m_frame;
  VMFrame* m_parent;
  int64_t m_saved_owner;
  int32_t m_argument_count;
  StackTraceFrame* m_trace = nullptr;
};

FrameRun::FrameRun(VMFrame& p_frame, CCode* p_code, VVObjectBase* p_self, VVObjectBase* p_other,
                   int32_t p_argc, RValue* p_args)
    : m_frame(p_frame), m_parent(CurrentFrame()), m_saved_owner(script::GetArrayRuntime().current_owner) {
  const int32_t argc = std::max(p_argc, 0);
  m_argument_count = std::max(argc, int32_t(p_code->m_arguments));
  VMFrame& frame = m_frame;
  // The arguments and the bottom record must fit in the first block; more of them than a pool
  // block holds get a block of their own (given back as grown blocks are).
  const uint64_t needed = uint64_t(m_argument_count) * kValueSize + sizeof(VMCallRecord);
  if (needed <= uint64_t(kStackBlockSize)) {
    frame.stack_block = static_cast<uint8_t*>(script::AcquireStackBlock(false));
    frame.stack_size = kStackBlockSize;
  } else {
    const uint64_t size = (needed + kStackGrowth - 1) / kStackGrowth * kStackGrowth + kStackGrowth;
    RUNNER_ASSERT(size <= uint64_t(INT32_MAX), "too many arguments for the interpreter's stack");
    frame.stack_block = static_cast<uint8_t*>(script::MemAlloc(size, false));
    frame.stack_size = int32_t(size);
  }
  RUNNER_ASSERT(frame.stack_block, "no stack block for the interpreter");
  // Arguments: counted copies at the top, the declared ones not passed undefined; the bottom
  // level's record below them.
  auto* arguments = reinterpret_cast<RValue*>(frame.StackEnd() - size_t(m_argument_count) * kValueSize);
  for (int32_t i = 0; i < m_argument_count; ++i) {
    if (i < argc)
      script::RValueCopyConstruct(&arguments[i], &p_args[i]);
    else
      script::RValueInitUndefined(&arguments[i]);
  }
  uint8_t* record_at = reinterpret_cast<uint8_t*>(arguments) - sizeof(VMCallRecord);
  VMCallRecord& bottom = *new (record_at) VMCallRecord{};
  bottom.marker = kCallRecordMarker;
  bottom.caller_record_distance = 0;
  bottom.caller_with_top = kNoPosition;
  bottom.argument_count = m_argument_count;
  bottom.self = p_self;
  bottom.other = p_other;
  bottom.code = p_code;
  frame.call_record = record_at;
  frame.sp = record_at;
  frame.pc = p_code->m_start_offset;
  frame.call_depth = 0;
  script::GetArrayRuntime().current_owner = int64_t(uintptr_t(p_self));
  frame.parent = m_parent;
  if (m_parent) m_parent->child = &frame;
  SetCurrentFrame(&frame);
  m_trace = VmSystem::State().level_traces.Push(frame.innermost_trace, p_code->m_name);
  bottom.trace = m_trace;
  VMNewCellEpoch();
}

FrameRun::~FrameRun() {
  VMFrame& frame = m_frame;
  // Levels still running (an exception leaves them) go as their returns would take them.
  uint8_t* sp = frame.sp;
  while (frame.call_depth > 0) sp = VMPopCallRecord(sp, &frame);
  VMCallRecord& bottom = frame.Level();
  DeleteTryRecords(bottom.try_record);
  bottom.try_record = nullptr;
  FreeWithRecordsAbove(&frame, 0);
  RValue* arguments = frame.Arguments();
  for (int32_t i = 0; i < m_argument_count; ++i) script::RValueFree(&arguments[i]);
  if ((bottom.holds & kLevelOwnsLocals) && bottom.locals &&
      !(bottom.code->m_code_flags & script::kCodeKeepsLocals))
    FreeLocalsObject(bottom.locals);
  bottom.locals = nullptr;
  ReleaseBlock(frame.stack_block);
  frame.stack_block = nullptr;
  VmSystem::State().level_traces.Pop(frame.innermost_trace, m_trace);
  VMNewCellEpoch();
  if (m_parent) m_parent->child = nullptr;
  SetCurrentFrame(m_parent);
  script::GetArrayRuntime().current_owner = m_saved_owner;
}

}  // namespace

void VMExecuteCode(CCode* p_code, VVObjectBase* p_self, VVObjectBase* p_other, RValue* r_result,
                   VVObjectBase* p_locals, int32_t p_argc, RValue* p_args) {
  const script::InterpreterSwitches& switches = script::GetInterpreterSwitches();
  if (switches.option_trace) platform::DebugConsole().Output("script = %s\n", p_code->m_name);
  if (switches.listing) ListBytecodeBuffer(p_code->m_bytecode, platform::DebugConsole());
  if (!p_code->m_bytecode) return;
  // Verified before anything of the run exists: a refused block runs nothing.
  PreparedCode* prepared = PrepareOrReport(p_code, p_code->m_start_offset);
  if (!prepared) return;
  RefreshArgumentSlots();
  VmState& state = VmSystem::State();
  state.level_watch = switches.option_trace ? kWatchTrace : 0;
  RefreshLevelWatch(state);
  VMFrame frame;
  frame.first_numbered_argument_slot = KnownArgumentSlots().first_numbered;
  frame.state = &state;
  frame.switches = &switches;
  frame.arrays = &script::GetArrayRuntime();
  frame.run_state = &script::GetRunState();
  frame.innermost_trace = script::StackTraceInnermostSlot();
  frame.epsilon = script::CompareEpsilonSlot();
  frame.script_generation = &script::ScriptTableGeneration();
  UseBuffer(&frame, p_code, prepared);
  FrameRun run(frame, p_code, p_self, p_other, p_argc, p_args);
  GoToOffset(&frame, frame.pc);
  if (p_locals) {
    frame.Level().locals = p_locals;
  } else if (!(p_code->m_code_flags & script::kCodeWithoutLocals) && p_code->m_locals > 0) {
    frame.Level().locals = CreateLocalsObject(p_code->m_locals);
    frame.Level().holds = kLevelOwnsLocals;
  }
  // The bottom level's room for its whole run (DecodedInstruction), as a call makes its level's.
  frame.sp = VMStackEnsure(frame.sp, &frame, prepared->EntryRoom(frame.pc));
  frame.debug = NeedsDebugLoop(&frame);
  frame.interrupts = 0;  // the switch a code change asks for is taken here
  RunLoop(&frame);
  if (r_result && frame.has_result) {
    script::RValueFree(r_result);
    *r_result = frame.result;
    frame.has_result = false;
  }
}

}  // namespace vm
