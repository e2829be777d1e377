#pragma once
// The interpreter's frames, stack records and instruction handlers (private to runner/vm).
//
// A `VMFrame` is one run of `VMExecuteCode` (it lives on the machine stack of its caller): a
// stack block of its own, growing downwards, on which the run's values lie packed by type (4, 8
// or 16 bytes, Bytecode_Instructions.h). A call from bytecode into a script of bytecode does not
// start a new frame: it pushes a `VMCallRecord` below the callee's arguments and points the
// frame at it (a call level); returning points the frame at the caller's record again. Each
// level's record holds its own self, other, locals object, code, try records and stack-trace
// frame, its arguments lie above it, and the frame keeps only the running code's arrays.
//
// Invariants:
//   - Positions saved across a stack growth are distances from the block's end, so that moving
//     the block keeps them; the frame's pointers into the block are moved with it.
//   - Values on the stack are read and written with byte copies: the packing leaves them at any
//     4-byte boundary. What the interpreter hands to the runtime as an `RValue*` is aligned.
//   - A level's arguments lie 16-byte aligned directly above its record.
//   - The records of `with` loops form a chain through the stack (`with_top`), so that leaving a
//     level or unwinding to a handler frees the lists of the loops it leaves.
//   - Before a handler calls anything that can throw or run script code, the frame holds the
//     stack pointer and the instruction position (`SaveStack`), which error reports, try hooks
//     and the debugger read.
//
// Threads: main thread only.

#include <cstdint>
#include <cstring>
#include <new>

#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace vm {

using script::CCode;
using script::RValue;
using script::StackTraceFrame;
using script::VMBuffer;
using script::VVObjectBase;

struct VMFrame;
struct VmState;
struct FusedStep;
struct DecodedInstruction;
class PreparedCode;

// A handler: the instruction word, the stack pointer, the first byte behind the word (the
// operand) and the frame; returns the new stack pointer.
using VMInstructionHandler = uint8_t* (*)(uint32_t p_word, uint8_t* p_sp, const uint8_t* p_operand,
                                          VMFrame* p_frame);

inline constexpr uint32_t kCallRecordMarker = 0xAABBCCDDu;
inline constexpr int32_t kStackBlockSize = 32768;
inline constexpr int32_t kStackGrowth = 16384;
// The size past which the stack does not grow without a runtime error.
inline constexpr int32_t kStackLimit = 64 << 20;
inline constexpr int32_t kValueSize = 16;
inline constexpr int32_t kNoPosition = -1;

// A try block of a level: where its handlers are and the state to restore for them.
struct VMTryRecord {
  VMTryRecord* previous;   // the enclosing try block of the same level
  int32_t stack_position;  // distance from the block's end of the stack below the handler's value
  int32_t catch_offset;    // -1: none (or already entered)
  int32_t finally_offset;  // -1: none
  int32_t with_top;        // the innermost with record at the hook
  VVObjectBase* self;
  VVObjectBase* other;
};

// The record of a call level, below its arguments: the level's own state, which the handlers read
// through the frame's pointer to the running level's record (`VMFrame::Level`), and what its
// return needs to find its caller. The bottom record of a frame is its first level's. A level's
// arguments lie directly above its record. Places in the stack are kept as distances up from the
// record itself, which a stack growth keeps (the block's bytes move whole) and a return reads with
// one addition.
inline constexpr int32_t kLevelProfiled = 1;    // the level's code block opened a profiler block
inline constexpr int32_t kLevelOwnsLocals = 2;  // the level frees its locals object as it ends
struct VMCallRecord {
  uint32_t marker;
  int32_t holds;                   // kLevelProfiled, kLevelOwnsLocals: what its end gives back
  int32_t caller_record_distance;  // bytes up to the caller's record; 0 for the bottom
  int32_t caller_top_distance;     // bytes up to where the caller's stack stood before its arguments
  int32_t caller_with_top;
  int32_t argument_count;
  const DecodedInstruction* return_next;  // the caller's next instruction (ReturnOffset); none for the bottom
  VVObjectBase* self;
  VVObjectBase* other;
  VVObjectBase* locals;  // null: none
  CCode* code;
  VMTryRecord* try_record;
  StackTraceFrame* trace;  // the level's stack-trace frame
  // The caller's cell epoch, for a plain return (Vm_State.h's EndLevelEpoch), and the level's own;
  // both 0 where the level keeps none. Written only where the code's steps keep what they find
  // (PreparedCode::steps_keep), the one case a return reads them.
  uint64_t caller_epoch;
  uint64_t own_epoch;
};

// The arguments of the level whose record lies at p_record.
inline RValue* ArgumentsAbove(uint8_t* p_record) {
  return reinterpret_cast<RValue*>(p_record + sizeof(VMCallRecord));
}
inline const RValue* ArgumentsAbove(const uint8_t* p_record) {
  return reinterpret_cast<const RValue*>(p_record + sizeof(VMCallRecord));
}

// The place of the caller's record for p_record, read from p_at; null for a frame's bottom.
inline const uint8_t* CallerRecordAt(const uint8_t* p_at, const VMCallRecord& p_record) {
  return p_record.caller_record_distance != 0 ? p_at + p_record.caller_record_distance : nullptr;
}

// The record of a `with` loop on the stack: the members still to visit in a block of the memory
// manager (slot 0 null, visited downwards from cursor), and what to restore.
struct VMWithRecord {
  VVObjectBase* saved_self;
  VVObjectBase* saved_other;
  VVObjectBase** list;    // null: no more passes
  VVObjectBase** cursor;  // one past the next member
  int32_t previous;       // distance from the end of the enclosing record, or kNoPosition
  int32_t padding[3];
};

// What the dispatch loop looks at before each instruction (VMFrame::interrupts).
inline constexpr uint8_t kInterruptStop = 1;   // a fatal error ends the run: every level returns
inline constexpr uint8_t kInterruptDebug = 2;  // the debugger needs the debug-aware loop from here on
inline constexpr uint8_t kInterruptEnd = 4;    // the running level's code has ended (EndLevel)

struct VMFrame {
  VMFrame* child = nullptr;
  VMFrame* parent = nullptr;
  uint8_t* stack_block = nullptr;
  uint8_t* code_bytes = nullptr;   // the running level's code's (SwitchBuffer)
  uint8_t* call_record = nullptr;  // the running level's record
  int32_t stack_size = 0;
  int32_t pc = 0;  // the next instruction's offset
  int32_t call_depth = 0;
  int32_t code_size = 0;
  int32_t current_offset = 0;
  VMInstructionHandler* handlers = nullptr;
  const int32_t* index_map = nullptr;
  const DecodedInstruction* decoded = nullptr;  // the fast loop's instructions (Vm_Prepare.h)
  const DecodedInstruction* next = nullptr;     // the entry of the instruction at pc
  PreparedCode* prepared = nullptr;

  uint8_t* sp = nullptr;  // saved by SaveStack
  int32_t with_top = kNoPosition;
  const StackTraceFrame* builtin_trace = nullptr;  // the frame of a built-in this frame is calling
  StackTraceFrame** innermost_trace = nullptr;  // the trace chain's head (LevelTraces), set as the run starts
  RValue result{};                              // what `ret` returned at the outermost level
  bool has_result = false;
  bool debug = false;                                     // the debug-aware loop runs it
  uint8_t interrupts = 0;                                 // kInterruptStop, kInterruptDebug, kInterruptEnd
  int32_t call_argc = 0;                                  // the arguments of the built-in being called
  int32_t first_numbered_argument_slot = -1;              // `argument0`'s variable slot for this run, or -1
  bool watch = false;                                     // a debugger evaluation: fatal errors stop it
  const double* epsilon = nullptr;                        // script::CompareEpsilonSlot, set as the run starts
  VmState* state = nullptr;                               // the owner's state, for the hot paths (Vm_State.h)
  const script::InterpreterSwitches* switches = nullptr;  // the script runtime's, for calls
  script::ArrayRuntime* arrays = nullptr;                 // the script runtime's, for calls
  const uint64_t* script_generation = nullptr;            // script::ScriptTableGeneration, for calls
  const script::RunState* run_state = nullptr;            // the script runtime's, for method calls

  // The running level: its self, other, locals object, code and arguments.
  [[nodiscard]] VMCallRecord& Level() const {
    return *std::launder(reinterpret_cast<VMCallRecord*>(call_record));
  }
  [[nodiscard]] RValue* Arguments() const { return ArgumentsAbove(call_record); }

  [[nodiscard]] bool Stopping() const { return (interrupts & kInterruptStop) != 0; }
  // Ends the running level's code: the loop's one test before each instruction sees it.
  void EndLevel() {
    pc = code_size;
    interrupts |= kInterruptEnd;
  }
  uint8_t* StackEnd() const { return stack_block + stack_size; }
  int32_t PositionOf(const uint8_t* p_at) const { return int32_t(StackEnd() - p_at); }
  uint8_t* AtPosition(int32_t p_position) const { return StackEnd() - p_position; }
};

// --- Byte copies on the stack ------------------------------------------------------------------

template <typename T>
[[nodiscard]] inline T Peek(const uint8_t* p_at) {
  T value;
  std::memcpy(&value, p_at, sizeof value);
  return value;
}
template <typename T>
inline void Poke(uint8_t* p_at, const T& p_value) {
  std::memcpy(p_at, &p_value, sizeof p_value);
}
template <typename T>
[[nodiscard]] inline uint8_t* PushValue(uint8_t* p_sp, const T& p_value) {
  p_sp -= sizeof(T);
  Poke(p_sp, p_value);
  return p_sp;
}
[[nodiscard]] inline RValue PeekValue(const uint8_t* p_at) {
  return Peek<RValue>(p_at);
}

// Saves what a call out of a handler may need to find: the stack pointer (the instruction's
// position is already in the frame). Every handler calls it before anything that can throw,
// run script code or read the interpreter's state.
inline void SaveStack(VMFrame* p_frame, uint8_t* p_sp) {
  p_frame->sp = p_sp;
}

// --- The interpreter-wide state (Vm_Execute.cpp) ------------------------------------------------

// The innermost running frame, or null.
VMFrame* CurrentFrame();
void SetCurrentFrame(VMFrame* p_frame);

// --- Entry and loops (Vm_Execute.cpp) ------------------------------------------------------------

void VMExecuteCode(CCode* p_code, VVObjectBase* p_self, VVObjectBase* p_other, RValue* r_result,
                   VVObjectBase* p_locals, int32_t p_argc, RValue* p_args);
// Grows the stack when fewer than p_needed bytes lie below p_sp; returns the (moved) stack pointer.
[[nodiscard]] uint8_t* VMStackEnsure(uint8_t* p_sp, VMFrame* p_frame, int32_t p_needed);

// --- Levels (Vm_Calls.cpp) ---------------------------------------------------------------------

// Pushes a call level of p_code with the p_argc arguments at p_sp; returns the new stack
// pointer. p_locals: a locals object made for the call, or null.
[[nodiscard]] uint8_t* VMCallScript(CCode* p_code, int32_t p_argc, uint8_t* p_sp, VMFrame* p_frame,
                                    VVObjectBase* p_locals, bool p_locals_owned);
// Leaves the running level without a value; returns where the caller's stack stood before its
// arguments (the caller pushes the result).
[[nodiscard]] uint8_t* VMPopCallRecord(uint8_t* p_sp, VMFrame* p_frame);
// The locals object of a new level, or null for a count of 0 or less.
VVObjectBase* CreateLocalsObject(int32_t p_count);
void FreeLocalsObject(VVObjectBase* p_locals);
// Frees the lists of the `with` records deeper than p_position.
void FreeWithRecordsAbove(VMFrame* p_frame, int32_t p_position);
// Deletes a level's try records.
void DeleteTryRecords(VMTryRecord* p_record);

// --- Errors (Vm_Error.cpp) ----------------------------------------------------------------------

// A fatal instruction error: raised as a runtime error (a script exception), or during a
// debugger evaluation, the evaluation stops. Returns only in the second case.
void VMError(VMFrame* p_frame, const char* p_format, ...) __attribute__((format(printf, 2, 3)));
// Ends the frame's run where it stands: every level returns and the frame finishes.
void VMStopRun(VMFrame* p_frame);

// --- The handlers, by family ---------------------------------------------------------------------

uint8_t* DoPush(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPushLocal(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPushGlobal(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPushBuiltin(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPushImmediate(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPop(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoDup(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPopNull(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* VMStoreLocalFast(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* VMPushArgumentFast(uint32_t, uint8_t*, const uint8_t*, VMFrame*);

uint8_t* DoConv(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* VMConvIntToVar(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* VMConvVarToInt(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoMul(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoDiv(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoRem(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoMod(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoAdd(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoSub(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* VMAddVariables(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* VMSubVariables(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* VMMulVariables(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoAnd(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoOr(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoXor(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoShl(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoShr(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoNeg(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoNot(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoSet(uint32_t, uint8_t*, const uint8_t*, VMFrame*);

uint8_t* DoBranch(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoBranchTrue(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoBranchFalse(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoCall(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* VMCallScriptDirect(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* VMCallBuiltinDirect(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoRet(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* VMReturnVariable(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoExit(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoEnd(uint32_t, uint8_t*, const uint8_t*, VMFrame*);

uint8_t* DoPushEnv(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPushEnvValue(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPopEnv(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoBreakFamily(uint32_t, uint8_t*, const uint8_t*, VMFrame*);

// The 32 handler slots, by the opcode byte's low 5 bits.
extern const VMInstructionHandler kHandlerTable[32];

}  // namespace vm
