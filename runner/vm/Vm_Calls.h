#pragma once
// The pieces the call handlers share with the rest of the interpreter (private to runner/vm):
// the arguments of a call as the runtime takes them, the calls of each kind of function, the
// switching of a frame to a code block's prepared form, and the plain call levels and returns
// (pushed and left with no call out, so that the fused steps make them too).
//
// Threads: main thread only.

#include <vector>

#include "runner/platform/Assert.h"
#include "runner/vm/Profiler.h"
#include "runner/vm/Vm_Debug.h"
#include "runner/vm/Vm_Frame.h"
#include "runner/vm/Vm_Prepare.h"
#include "runner/vm/Vm_State.h"

namespace vm {

class PreparedCode;

// The p_count values at the top of the stack as a contiguous, aligned array of arguments (the
// stack's bytes, or a copy when they do not lie aligned), released on every way out unless
// released before.
class StackArguments {
 public:
  StackArguments(uint8_t* p_sp, int32_t p_count);
  ~StackArguments();
  StackArguments(const StackArguments&) = delete;
  StackArguments& operator=(const StackArguments&) = delete;

  int32_t Count() const { return m_count; }
  RValue* Values() { return m_values; }
  RValue** Pointers();
  void Release();

 private:
  int32_t m_count;
  RValue* m_values;
  std::vector<RValue> m_copy;
  std::vector<RValue*> m_pointers;
};

// Names the frame as calling out (through a built-in's trace frame, or null for other code) for
// the scope, so that errors raised there report the bytecode's position.
class BuiltinTraceScope {
 public:
  BuiltinTraceScope(VMFrame* p_frame, const StackTraceFrame* p_trace)
      : m_frame(p_frame), m_saved(p_frame->builtin_trace) {
    p_frame->builtin_trace = p_trace;
  }
  ~BuiltinTraceScope() { m_frame->builtin_trace = m_saved; }
  BuiltinTraceScope(const BuiltinTraceScope&) = delete;
  BuiltinTraceScope& operator=(const BuiltinTraceScope&) = delete;

 private:
  VMFrame* m_frame;
  const StackTraceFrame* m_saved;
};

// The prepared form of a code block from p_start, verified; a refused block is reported as a
// runtime error (which throws; null when errors are suppressed). The common case of every call,
// the block's first verified entry, is taken inline.
PreparedCode* PrepareEntryOrReport(CCode* p_code, int32_t p_start);
inline PreparedCode* PrepareOrReport(CCode* p_code, int32_t p_start) {
  if (auto* prepared = static_cast<PreparedCode*>(p_code->m_bytecode->m_prepared);
      prepared && prepared->first_entry == p_start) [[likely]]
    return prepared;
  return PrepareEntryOrReport(p_code, p_start);
}
// Under the debugger a frame of the fast loop leaves it for code that holds a breakpoint: checked
// each time the frame enters a level of code.
inline void CheckEnteredCode(VMFrame* p_frame) {
  if (p_frame->state->debug.server && !p_frame->debug) [[unlikely]]
    VMCheckCodeBreakpoints(p_frame);
}
// Makes the frame run from p_prepared (the arrays and bytes of p_code's buffer). Inline: every
// call and return does it. A buffer's prepared form stays from its first use to the buffer's
// end, so a frame running p_code already runs from these.
inline void SwitchBuffer(VMFrame* p_frame, CCode* p_code, PreparedCode* p_prepared) {
  VMBuffer* buffer = p_code->m_bytecode;
  p_frame->prepared = p_prepared;
  p_frame->code_bytes = buffer->m_code;
  p_frame->code_size = buffer->m_size;
  p_frame->handlers = p_prepared->handlers.data();
  p_frame->index_map = p_prepared->index_map.data();
  p_frame->decoded = p_prepared->decoded.data();
}
// SwitchBuffer, then the code checked for breakpoints.
inline void UseBuffer(VMFrame* p_frame, CCode* p_code, PreparedCode* p_prepared) {
  SwitchBuffer(p_frame, p_code, p_prepared);
  CheckEnteredCode(p_frame);
}

// --- Returns ------------------------------------------------------------------------------------

// The plain calls and returns made by a fused step (kInChain) leave the frame's position and saved
// stack pointer to the end of the step's chain, which sets both (Vm_Fused.h); the handlers' set them.

// What every return of a level does once the level's own values are gone: the frame switched
// back to the caller's record, at the instruction after the call. Returns where the caller's
// stack stood before its arguments. kPlain: a return PlainReturn allows (its `with` top is the
// caller's already).
template <bool kPlain, bool kInChain = false>
[[gnu::always_inline]] inline uint8_t* LeaveLevel(VMFrame* p_frame, const VMCallRecord& p_record) {
  LevelTraces& traces = p_frame->state->level_traces;
  if (kPlain) {
    traces.PopInBlock(p_frame->innermost_trace, p_record.trace);
    if (p_frame->prepared->steps_keep)  // the returning level's (BeginLevelEpoch)
      EndLevelEpoch(*p_frame->state, LevelEpochs{p_record.caller_epoch, p_record.own_epoch});
  } else {
    // The level's own values went, and what the steps found with them.
    traces.Pop(p_frame->innermost_trace, p_record.trace);
    BeginCellEpoch(*p_frame->state);
  }
  if (!kPlain) p_frame->with_top = p_record.caller_with_top;
  uint8_t* record_at = p_frame->call_record;
  p_frame->call_record = record_at + p_record.caller_record_distance;
  const VMCallRecord& caller = p_frame->Level();
  if (caller.code != p_record.code)
    SwitchBuffer(p_frame, caller.code, static_cast<PreparedCode*>(caller.code->m_bytecode->m_prepared));
  if (!kPlain) CheckEnteredCode(p_frame);
  // The caller's next entry, kept from its call: no look-up of its offset.
  p_frame->next = p_record.return_next;
  if (!kInChain) p_frame->pc = p_record.return_next->offset;
  p_frame->arrays->current_owner = int64_t(uintptr_t(caller.self));
  uint8_t* caller_top = record_at + p_record.caller_top_distance;
  if (!kInChain) p_frame->sp = caller_top;
  return caller_top;
}

inline const VMCallRecord& RunningRecord(const VMFrame* p_frame) {
  const VMCallRecord& record = p_frame->Level();
  RUNNER_ASSERT(record.marker == kCallRecordMarker, "a call record of the interpreter lost its marker");
  return record;
}

// A called level (not a frame's bottom) whose return gives nothing back but its record: no profiler block,
// `with` loop, owned locals object or try record of its own, arguments that hold no count, no debugger. Such
// a return makes no call out of the handler.
[[gnu::always_inline]] inline bool PlainReturn(const VMFrame* p_frame, const VMCallRecord& p_record) {
  if (p_record.holds != 0 || p_frame->with_top != p_record.caller_with_top || p_record.try_record ||
      p_frame->state->debug.server || p_frame->state->level_traces.PopLeavesBlock(p_record.trace))
    return false;
  // The first argument apart: most levels take one or two.
  const RValue* arguments = ArgumentsAbove(p_frame->call_record);
  const int32_t count = p_record.argument_count;
  if (count <= 0) return true;
  if (script::IsCounted(arguments[0])) return false;
  for (int32_t i = 1; i < count; ++i)
    if (script::IsCounted(arguments[i])) return false;
  return true;
}

// The return of p_value, a value that holds no count, from the running level where the return is
// plain (PlainReturn): the frame at the caller's next instruction, the value pushed where the
// caller's stack stood before its arguments (the frame's saved stack pointer is left below the
// value). Returns the new stack pointer; null, with nothing
// changed, at the frame's own level or where the return is not plain. It calls nothing out, so the
// fused steps make it too (Vm_Fused.h).
template <bool kInChain = false>
[[gnu::always_inline]] inline uint8_t* ReturnPlainly(VMFrame* p_frame, const RValue& p_value) {
  if (p_frame->call_depth == 0) [[unlikely]]
    return nullptr;
  const VMCallRecord& record = RunningRecord(p_frame);
  if (!PlainReturn(p_frame, record)) [[unlikely]]
    return nullptr;
  --p_frame->call_depth;
  return PushValue(LeaveLevel<true, kInChain>(p_frame, record), p_value);
}

// --- Levels -------------------------------------------------------------------------------------

// The bytes a level's push needs below the stack pointer: its record, its arguments and the room
// p_room its code needs for its whole run from its entry (PreparedCode::EntryRoom).
inline int32_t LevelBytes(int32_t p_count, int32_t p_room) {
  return int32_t(sizeof(VMCallRecord)) + p_count * kValueSize + 2 * kValueSize + p_room;
}

// What a new level runs with besides its code and arguments.
struct LevelState {
  VVObjectBase* self;
  VVObjectBase* other;
  VVObjectBase* locals;  // null: none
  int32_t holds;         // kLevelProfiled, kLevelOwnsLocals
};

// What every push of a level does once its arguments lie in place at p_arguments (p_count of
// them, 16-byte aligned, the caller's stack at p_caller_top above them): the level's record
// below them, and the frame switched to it, at p_code's first instruction. p_prepared: the
// code's prepared form. Returns the record's place, the new stack pointer. kPlain: a level
// PlainLevel allows, whose trace frame fits its block and whose code needs no breakpoint check
// (no debugger), so that nothing here calls out; p_entry its first instruction's entry (PlainStart).
template <bool kPlain, bool kInChain = false>
[[gnu::always_inline]] inline uint8_t* EnterLevel(CCode* p_code, int32_t p_count, uint8_t* p_arguments,
                                                  uint8_t* p_caller_top, VMFrame* p_frame,
                                                  const LevelState& p_level, PreparedCode* p_prepared,
                                                  const DecodedInstruction* p_entry = nullptr) {
  LevelTraces& traces = p_frame->state->level_traces;
  const VMCallRecord& caller = p_frame->Level();
  const bool same_code = p_code == caller.code;
  // The array owner stays the caller's self: a method level's own self does not own its arrays.
  p_frame->arrays->current_owner = int64_t(uintptr_t(caller.self));
  // Written where it lies (a 16-byte boundary, below the aligned arguments).
  uint8_t* record_at = p_arguments - sizeof(VMCallRecord);
  // Written field by field: the epochs only where the level's plain return reads them (its code's
  // steps keep what they find). A plain level of such code runs in an epoch of its own; any other
  // level began a new one as its push started (PushCallLevel) and keeps none of its caller's.
  auto* record = new (record_at) VMCallRecord;
  record->marker = kCallRecordMarker;
  record->holds = p_level.holds;
  record->caller_record_distance = int32_t(p_frame->call_record - record_at);
  record->caller_top_distance = int32_t(p_caller_top - record_at);
  record->caller_with_top = p_frame->with_top;
  record->argument_count = p_count;
  record->return_next = p_frame->next;
  record->self = p_level.self;
  record->other = p_level.other;
  record->locals = p_level.locals;
  record->code = p_code;
  record->try_record = nullptr;
  record->trace = kPlain ? traces.PushInBlock(p_frame->innermost_trace, p_code->m_name)
                         : traces.Push(p_frame->innermost_trace, p_code->m_name);
  if (p_prepared->steps_keep) [[unlikely]] {
    const LevelEpochs epochs = kPlain ? BeginLevelEpoch(*p_frame->state) : LevelEpochs{};
    record->caller_epoch = epochs.caller;
    record->own_epoch = epochs.own;
  }
  p_frame->call_record = record_at;
  if (!same_code) SwitchBuffer(p_frame, p_code, p_prepared);
  if constexpr (kPlain) {
    if (!kInChain) p_frame->pc = p_code->m_start_offset;
    p_frame->next = p_entry;
  } else {
    CheckEnteredCode(p_frame);
    GoToEntry(p_frame, *p_prepared, p_code->m_start_offset);
  }
  ++p_frame->call_depth;
  if (!kInChain) p_frame->sp = record_at;
  return record_at;
}

// A level that needs nothing beyond its record: no trace output, branch limit, debugger or
// profiler; no constructor; code prepared already; its arguments as many as it takes and
// aligned where they lie; no locals object; the room its whole run needs on the stack. Such a
// level is pushed with no call out of the handler. Answers the level's prepared form and entry,
// or nothing for any other level. kCodeChecked: the caller knows CodeTakesPlainLevel holds.
struct PlainStart {
  PreparedCode* prepared = nullptr;  // null: not a plain level
  const DecodedInstruction* entry = nullptr;
  explicit operator bool() const { return prepared != nullptr; }
};
template <bool kCodeChecked = false>
[[gnu::always_inline]] inline PlainStart PlainLevel(const CCode* p_code, int32_t p_argc, const uint8_t* p_sp,
                                                    const VMFrame* p_frame) {
  const VmState& state = *p_frame->state;
  if (state.level_watch != 0 || (!kCodeChecked && !CodeTakesPlainLevel(p_code, p_argc)) ||
      (reinterpret_cast<uintptr_t>(p_sp) & (alignof(RValue) - 1)) != 0 || !state.level_traces.HasRoom())
    return {};
  const int32_t start = p_code->m_start_offset;
  PlainStart plain{p_frame->prepared, nullptr};
  if (p_code != p_frame->Level().code) {
    // Another code's level: at its prepared form's first entry, verified as it was prepared.
    plain.prepared = static_cast<PreparedCode*>(p_code->m_bytecode->m_prepared);
    if (!plain.prepared || plain.prepared->first_entry != start) return {};
    plain.entry = plain.prepared->first_entry_at;
  } else {
    // The running code's: its entry was verified as its running level started there.
    plain.entry = start == plain.prepared->first_entry
                      ? plain.prepared->first_entry_at
                      : p_frame->decoded + p_frame->index_map[uint32_t(start) / 4];
  }
  return p_sp - p_frame->stack_block >= LevelBytes(p_argc, plain.entry->entry_room) ? plain : PlainStart{};
}

// A call level of p_code pushed as PlainLevel allows, from its answer p_plain.
template <bool kInChain>
[[gnu::always_inline]] inline uint8_t* PushPlainLevel(CCode* p_code, int32_t p_argc, uint8_t* p_sp,
                                                      VMFrame* p_frame, VVObjectBase* p_self,
                                                      VVObjectBase* p_other, const PlainStart& p_plain) {
  return EnterLevel<true, kInChain>(p_code, p_argc, p_sp, p_sp + size_t(p_argc) * kValueSize, p_frame,
                                    {p_self, p_other, nullptr, 0}, p_plain.prepared, p_plain.entry);
}

// A direct call of the script p_resolved holds, with the p_argc arguments at p_sp, pushed as a
// plain level (the script resolved under the table's generation, a level PlainLevel allows, the
// caller's self and other): the frame at the callee's first instruction, the record keeping the
// frame's next entry as the caller's. Returns the new stack pointer; null, with nothing changed,
// for any other call. It calls nothing out, so the fused steps make it too (Vm_Fused.h).
template <bool kInChain = false>
[[gnu::always_inline]] inline uint8_t* CallPlainly(VMFrame* p_frame, const ScriptCallCache& p_resolved,
                                                   int32_t p_argc, uint8_t* p_sp) {
  if (p_resolved.generation != *p_frame->script_generation || !p_resolved.plain) [[unlikely]]
    return nullptr;
  const PlainStart plain = PlainLevel<true>(p_resolved.code, p_argc, p_sp, p_frame);
  if (!plain) [[unlikely]]
    return nullptr;
  const VMCallRecord& caller = p_frame->Level();
  return PushPlainLevel<kInChain>(p_resolved.code, p_argc, p_sp, p_frame, caller.self, caller.other, plain);
}

// Calls on the stack: each pops the call's values and pushes the result, or pushes a call level.
// p_index: the entry's number in the built-in table (the profiler's key).
uint8_t* CallBuiltinOnStack(VMFrame* p_frame, const script::BuiltinFunction* p_entry, int32_t p_index,
                            int32_t p_argc, uint8_t* p_sp);
uint8_t* CallCompiledOnStack(VMFrame* p_frame, script::CompiledFunction p_function, VVObjectBase* p_self,
                             VVObjectBase* p_other, int32_t p_argc, uint8_t* p_sp, int32_t p_popped);
uint8_t* CallScriptOnStack(VMFrame* p_frame, script::CScript* p_script, int32_t p_argc, uint8_t* p_sp);
uint8_t* CallFunctionNumber(VMFrame* p_frame, int32_t p_function, int32_t p_argc, uint8_t* p_sp);
// `callv`: the callee on top, the value that chooses self below it, then the arguments.
uint8_t* CallValueOnStack(VMFrame* p_frame, int32_t p_argc, uint8_t* p_sp);
// Pushes a call level of method p_method, whose code is bytecode, with the p_argc arguments at
// p_arguments: self and other as the method's binding and p_chooser choose them, the method's
// captured scope outside its locals.
uint8_t* VMCallMethod(VMFrame* p_frame, script::CScriptRef* p_method, const RValue& p_chooser, int32_t p_argc,
                      uint8_t* p_arguments);

// Whether p_callee is a method value whose code is bytecode.
inline bool IsMethodOfBytecode(const RValue& p_callee) {
  if (!script::IsKind(p_callee, script::ValueKind::Object) || !p_callee.pObj ||
      p_callee.pObj->m_kind != script::ObjectKind::ScriptRef)
    return false;
  const CCode* code = static_cast<const script::CScriptRef*>(p_callee.pObj)->m_script;
  return code && code->m_bytecode;
}
// A callv of a method of bytecode without members of its own (which may add arguments) with a
// chooser that holds nothing to give back (a number, a reference, a struct): the commonest call of
// a value. The callee, a method value, holds no count either, so both leave the stack with no guard.
inline bool IsPlainMethodCall(const RValue& p_callee, const RValue& p_chooser) {
  return IsMethodOfBytecode(p_callee) && !p_callee.pObj->Variables() &&
         (!script::IsCounted(p_chooser) || script::IsKind(p_chooser, script::ValueKind::Object));
}

// Self as the value below a callv's callee chooses it: a number keeps the caller's self, a struct
// is self, a reference names an instance (an error when none is found). False for any other kind
// (self stays).
bool ChooseSelfByReference(VMFrame* p_frame, const RValue& p_chooser, VVObjectBase** r_self);
inline bool ChooseCallSelf(VMFrame* p_frame, const RValue& p_chooser, VVObjectBase** r_self) {
  if (script::IsNumberKind(p_chooser)) {
    *r_self = p_frame->Level().self;
    return true;
  }
  if (script::IsKind(p_chooser, script::ValueKind::Object)) {
    *r_self = p_chooser.pObj;
    return true;
  }
  return ChooseSelfByReference(p_frame, p_chooser, r_self);
}
// Pops the arguments (released) and p_popped - argument count more values' worth of bytes, then
// pushes r_result (which is left undefined).
uint8_t* PushResult(uint8_t* p_sp, StackArguments& r_arguments, int32_t p_popped, RValue& r_result);

// The self and other of a level of method p_method that p_chooser calls (ChooseCallSelf): a bound
// method's own self, else the one the chooser names; other the caller's self where the runtime
// asks for it, else the caller's other.
[[gnu::always_inline]] inline void ChooseMethodSelf(VMFrame* p_frame, const script::CScriptRef* p_method,
                                                    const RValue& p_chooser, VVObjectBase** out_self,
                                                    VVObjectBase** out_other) {
  const bool bound =
      script::IsKind(p_method->m_bound_self, script::ValueKind::Object) && p_method->m_bound_self.pObj;
  const bool other_is_self = p_frame->run_state->method_call_other_is_self;
  const VMCallRecord& caller = p_frame->Level();
  *out_self = caller.self;
  *out_other = caller.other;
  if (bound) {
    *out_self = p_method->m_bound_self.pObj;
    VVObjectBase* chosen = caller.self;
    if (other_is_self && ChooseCallSelf(p_frame, p_chooser, &chosen)) *out_other = chosen;
  } else {
    (void)ChooseCallSelf(p_frame, p_chooser, out_self);
    if (other_is_self) *out_other = caller.self;
  }
}

// Whether a level of p_method's code runs without a locals object: its code has none, or none of
// its own and no captured scope to hang one on.
inline bool MethodRunsWithoutLocals(const script::CScriptRef* p_method) {
  const CCode* code = p_method->m_script;
  const bool scoped = script::IsKind(p_method->m_value, script::ValueKind::Object) && p_method->m_value.pObj;
  return (code->m_code_flags & script::kCodeWithoutLocals) || (code->m_locals <= 0 && !scoped);
}
// Whether a call of p_method with p_argc arguments can take a plain level as far as the method
// alone decides: CodeTakesPlainLevel of its code, which running without locals implies in part.
inline bool MethodTakesPlainLevel(const script::CScriptRef* p_method, int32_t p_argc) {
  const CCode* code = p_method->m_script;
  return MethodRunsWithoutLocals(p_method) && !(code->m_code_flags & script::kCodeConstructor) &&
         p_argc >= int32_t(code->m_arguments);
}

// A `callv` of p_callee with p_argc arguments (the chooser at p_chooser_at, the arguments above
// it; the callee, where it was pushed, below it) pushed as a plain level: a method of bytecode
// (IsMethodOfBytecode) chosen by a number or a struct, which needs no look-up that can fail, with
// no members of its own (which may add arguments), whose level needs no locals object and is one
// PlainLevel allows. Returns the new stack pointer; null,
// with nothing changed, for any other call. It calls nothing out, so the fused steps make it too
// (Vm_Fused.h).
template <bool kInChain = false>
[[gnu::always_inline]] inline uint8_t* CallMethodPlainly(VMFrame* p_frame, const RValue& p_callee,
                                                         int32_t p_argc, uint8_t* p_chooser_at) {
  const RValue& callee = p_callee;
  const RValue chooser = PeekValue(p_chooser_at);
  if (!IsMethodOfBytecode(callee) ||
      !(script::IsNumberKind(chooser) || script::IsKind(chooser, script::ValueKind::Object))) [[unlikely]]
    return nullptr;
  const auto* method = static_cast<const script::CScriptRef*>(callee.pObj);
  if (!MethodTakesPlainLevel(method, p_argc) || method->Variables()) [[unlikely]]
    return nullptr;
  CCode* code = method->m_script;
  uint8_t* arguments = p_chooser_at + kValueSize;
  const PlainStart plain = PlainLevel<true>(code, p_argc, arguments, p_frame);
  if (!plain) [[unlikely]]
    return nullptr;
  VVObjectBase* self = nullptr;
  VVObjectBase* other = nullptr;
  ChooseMethodSelf(p_frame, method, chooser, &self, &other);
  return PushPlainLevel<kInChain>(code, p_argc, arguments, p_frame, self, other, plain);
}

}  // namespace vm
