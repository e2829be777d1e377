// Calls, returns and branches: call levels of scripts of bytecode, calls of built-ins, compiled
// scripts, extension functions and callable values, `ret`, `exit` and the branches.

#include "runner/vm/Vm_Calls.h"

#include <algorithm>
#include <new>
#include <vector>

#include "runner/host/Host.h"
#include "runner/vm/Bytecode_Instructions.h"
#include "runner/vm/Profiler.h"
#include "runner/vm/Vm.h"
#include "runner/vm/Vm_Fused.h"
#include "runner/vm/Vm_Prepare.h"
#include "runner/vm/Vm_State.h"

namespace vm {

namespace {

// Clears the low bits of the address, so p_alignment must be a power of two: 0x100C aligned to 8
// gives 0x1008. Rounding goes down because the stack grows towards lower addresses, so the result
// cannot run into the values above p_at.
uint8_t* AlignDown(uint8_t* p_at, uintptr_t p_alignment) {
  return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p_at) & ~(p_alignment - 1));
}

}  // namespace

// --- Arguments on the stack ------------------------------------------------------------------------

StackArguments::StackArguments(uint8_t* p_sp, int32_t p_count) : m_count(std::max(p_count, 0)) {
  // The stack also holds 4-byte items such as Int32 and Bool, so p_sp may not be aligned for
  // RValue. Aligned arguments are used in place; others are moved byte by byte into m_copy, which
  // then stands for them. No reference is added, so the bytes left on the stack must not be
  // released as well.
  if ((reinterpret_cast<uintptr_t>(p_sp) & (alignof(RValue) - 1)) == 0) {
    m_values = reinterpret_cast<RValue*>(p_sp);
  } else {
    m_copy.resize(size_t(m_count));
    if (m_count > 0) std::memcpy(static_cast<void*>(m_copy.data()), p_sp, size_t(m_count) * kValueSize);
    m_values = m_copy.data();
  }
}

StackArguments::~StackArguments() {
  Release();
}

// Zeroing the count makes a second call harmless: PushResult releases early and the destructor
// runs later on the same object.
void StackArguments::Release() {
  for (int32_t i = 0; i < m_count; ++i) script::RValueFree(&m_values[i]);
  m_count = 0;
}

// The list has at least one entry, so data() gives a usable pointer even for a call without
// arguments. The pointers lead into m_values and are good only while this object lives and its
// arguments are not yet released.
RValue** StackArguments::Pointers() {
  m_pointers.resize(size_t(std::max(m_count, 1)));
  for (int32_t i = 0; i < m_count; ++i) m_pointers[size_t(i)] = &m_values[i];
  return m_pointers.data();
}

// --- Levels ------------------------------------------------------------------------------------------

VVObjectBase* CreateLocalsObject(int32_t p_count) {
  // Null stands for "no locals object", and the level code accepts it as such. Callers that need
  // an object for another reason must ask for at least one slot.
  if (p_count <= 0) return nullptr;
  VVObjectBase* locals = VVObjectBase::AllocFromPool(uint32_t(p_count), uint32_t(script::ValueKind::Unset),
                                                     script::ObjectKind::Struct, false);
  locals->SetClassName("Locals");
  locals->m_prototype = nullptr;
  return locals;
}

void FreeLocalsObject(VVObjectBase* p_locals) {
  VVObjectBase::FreeAndRecycle(p_locals, true);
}

// Walks the chain from the innermost record and stops at the first one not above p_position, so
// records of outer levels stay. Each record is copied off the stack first, since its link to the
// previous one is needed after its list is freed.
void FreeWithRecordsAbove(VMFrame* p_frame, int32_t p_position) {
  while (p_frame->with_top != kNoPosition && p_frame->with_top > p_position) {
    const VMWithRecord record = Peek<VMWithRecord>(p_frame->AtPosition(p_frame->with_top));
    script::MemFree(record.list);
    p_frame->with_top = record.previous;
  }
}

// The link is read before the delete, as the record is gone afterwards. A null p_record is an
// empty chain.
void DeleteTryRecords(VMTryRecord* p_record) {
  while (p_record) {
    VMTryRecord* previous = p_record->previous;
    delete p_record;
    p_record = previous;
  }
}

namespace {

// The locals object a level of p_code runs with and whether its end frees it: p_locals (made for
// the call, owned when p_locals_owned), else one of its own when the code has locals.
LevelState LevelLocals(const CCode* p_code, VVObjectBase* p_locals, bool p_locals_owned) {
  // The flag is tested first: code marked as having no locals gets none, even when p_locals is
  // given. self and other are left null here for PushCallLevel to fill in.
  if (p_code->m_code_flags & script::kCodeWithoutLocals) return {nullptr, nullptr, nullptr, 0};
  if (p_locals) return {nullptr, nullptr, p_locals, p_locals_owned ? kLevelOwnsLocals : 0};
  if (p_code->m_locals > 0) return {nullptr, nullptr, CreateLocalsObject(p_code->m_locals), kLevelOwnsLocals};
  return {nullptr, nullptr, nullptr, 0};
}

// The body of VMCallScript: inline in the direct call and the method call. p_self, p_other: the
// level's.
[[gnu::always_inline]] inline uint8_t* PushCallLevel(CCode* p_code, int32_t p_argc, uint8_t* p_sp,
                                                     VMFrame* p_frame, VVObjectBase* p_self,
                                                     VVObjectBase* p_other, VVObjectBase* p_locals,
                                                     bool p_locals_owned) {
  // The call handlers keep the steps' cells only on their plain ways (HandlerKeepsCells).
  BeginCellEpoch(*p_frame->state);
  if (p_frame->switches->option_trace) platform::DebugConsole().Output("script call = %s\n", p_code->m_name);
  SaveStack(p_frame, p_sp);
  // Under a branch limit a call counts as a branch, so that recursion without a branch ends too.
  if (p_frame->state->branch_limit >= 0) [[unlikely]] {
    // Counting may stop the run. In that case no level is pushed and the arguments stay on the
    // stack where they were.
    VMCountBranch(p_frame, p_sp);
    if (p_frame->Stopping()) return p_sp;
  }
  if ((p_code->m_code_flags & script::kCodeConstructor) && script::PendingConstructions() <= 0)
    script::ReportRuntimeError(
        "calling a constructor directly - constructors should only be called using new");
  // A level of the code the frame runs (a recursive call) keeps the frame's prepared form.
  PreparedCode* prepared =
      p_code == p_frame->Level().code ? p_frame->prepared : PrepareOrReport(p_code, p_code->m_start_offset);
  if (!prepared) {
    // Refused, and the report shown rather than thrown: the run stops as after a fatal error.
    VMStopRun(p_frame);
    return p_sp;
  }
  // The level gets the larger of the passed and the declared count. With 1 passed and 3 declared,
  // count is 3 and two are filled with undefined; with 5 passed and 2 declared, the level keeps
  // all 5.
  const int32_t argc = std::max(p_argc, 0);
  const int32_t count = std::max(argc, int32_t(p_code->m_arguments));
  // The level's own room for its whole run (DecodedInstruction) is made here.
  const int32_t needed = LevelBytes(count, prepared->EntryRoom(p_code->m_start_offset));
  // The stack grows down towards stack_block, so the difference is the room left. VMStackEnsure
  // returns the stack pointer to use from then on, which is why caller_top and the argument
  // addresses are worked out only after it.
  if (p_sp - p_frame->stack_block < needed) p_sp = VMStackEnsure(p_sp, p_frame, needed);
  // The caller's stack top once the passed arguments are gone; a return pushes its result from
  // here.
  uint8_t* caller_top = p_sp + argc * kValueSize;
  // The arguments must start low enough for the missing ones and be aligned for RValue. With 1
  // passed and 3 declared, argument 0 moves down by two values, plus any alignment gap, and
  // undefined goes into places 1 and 2. Old and new places can overlap, hence memmove.
  uint8_t* arguments = AlignDown(caller_top - count * kValueSize, alignof(RValue));
  if (arguments != p_sp) std::memmove(arguments, p_sp, size_t(argc) * kValueSize);
  for (int32_t i = argc; i < count; ++i) {
    RValue undefined;
    script::RValueInitUndefined(&undefined);
    Poke(arguments + size_t(i) * kValueSize, undefined);
  }
  // Read once, so that the level's flag and the BeginBlock below agree. PopCallLevel looks at the
  // flag too, so a level entered before profiling began does not end a block it never opened.
  const bool profiled = ProfilingActive();
  LevelState level = LevelLocals(p_code, p_locals, p_locals_owned);
  level.self = p_self;
  level.other = p_other;
  if (profiled) level.holds |= kLevelProfiled;
  uint8_t* record_at = EnterLevel<false>(p_code, count, arguments, caller_top, p_frame, level, prepared);
  if (profiled) Profiling().BeginBlock(ProfileKind::kCode, uint32_t(p_code->m_code_index));
  return record_at;
}

// The body of VMPopCallRecord, inline in the returns.
[[gnu::always_inline]] inline uint8_t* PopCallLevel(VMFrame* p_frame) {
  const VMCallRecord& record = RunningRecord(p_frame);
  // A distance of 0 marks the outermost record, which has no caller to go back to: nothing is
  // released and call_depth stays as it is.
  if (record.caller_record_distance == 0) return p_frame->call_record + sizeof(VMCallRecord);
  if ((record.holds & kLevelProfiled) && ProfilingActive()) Profiling().EndBlock();
  --p_frame->call_depth;
  // A return from inside a `with` leaves its records behind, so the lists they hold are freed
  // here.
  if (p_frame->with_top != kNoPosition)
    FreeWithRecordsAbove(p_frame, p_frame->PositionOf(p_frame->call_record));
  // Locals go only when this level owns them and its code does not ask to keep them; a locals
  // object lent by the caller is left alone.
  if ((record.holds & kLevelOwnsLocals) && record.locals &&
      !(record.code->m_code_flags & script::kCodeKeepsLocals))
    FreeLocalsObject(record.locals);
  if (record.try_record) DeleteTryRecords(record.try_record);
  RValue* arguments = p_frame->Arguments();
  // The level owns its arguments, the undefined ones filled in at the call included. This comes
  // before LeaveLevel because both the arguments and the record are still read here.
  for (int32_t i = 0, count = record.argument_count; i < count; ++i) script::RValueFree(&arguments[i]);
  return LeaveLevel<false>(p_frame, record);
}

}  // namespace

// The new level takes over the self and other of the level running now. Method calls choose their
// own pair and go to PushCallLevel directly.
uint8_t* VMCallScript(CCode* p_code, int32_t p_argc, uint8_t* p_sp, VMFrame* p_frame, VVObjectBase* p_locals,
                      bool p_locals_owned) {
  const VMCallRecord& caller = p_frame->Level();
  return PushCallLevel(p_code, p_argc, p_sp, p_frame, caller.self, caller.other, p_locals, p_locals_owned);
}

// The stack pointer passed in is not used: the caller's top comes from the call record, whatever
// the level has left on its own stack.
uint8_t* VMPopCallRecord(uint8_t*, VMFrame* p_frame) {
  return PopCallLevel(p_frame);
}

// --- Calls of functions ---------------------------------------------------------------------------------

uint8_t* PushResult(uint8_t* p_sp, StackArguments& r_arguments, int32_t p_popped, RValue& r_result) {
  // The arguments must be released before the push, because the result lands on their memory:
  // after a call with 2 arguments it takes the place of the second. Setting r_result to undefined
  // hands the value over to the stack, so the caller's guard does not release it again.
  r_arguments.Release();
  const RValue result = r_result;
  script::RValueInitUndefined(&r_result);
  return PushValue(p_sp + size_t(p_popped) * kValueSize, result);
}

uint8_t* CallBuiltinOnStack(VMFrame* p_frame, const script::BuiltinFunction* p_entry, int32_t p_index,
                            int32_t p_argc, uint8_t* p_sp) {
  SaveStack(p_frame, p_sp);
  p_frame->call_argc = p_argc;
  // Declared outside the inner block, so the arguments and the result outlive the scopes below and
  // are still released if the routine throws.
  StackArguments arguments(p_sp, p_argc);
  script::ScopedRValue result;
  {
    const ProfileScope profiled(ProfileKind::kBuiltin, uint32_t(p_index));
    script::CurrentBuiltinScope running(p_entry);
    // Line -1 means the frame has no line, so debug_get_callstack shows a built-in by its bare
    // name.
    script::FrameScope trace(p_entry->name, -1);
    BuiltinTraceScope calling(p_frame, &trace.Frame());
    script::GcContextScope context(nullptr);
    script::CallBuiltinRoutine(p_entry->function, p_entry->argument_count, *result.Get(),
                               p_frame->Level().self, p_frame->Level().other, arguments.Count(),
                               arguments.Values());
  }
  // The routine may have run script in another frame, so this one is made the current frame again
  // before the run goes on.
  SetCurrentFrame(p_frame);
  return PushResult(p_sp, arguments, p_argc, *result.Get());
}

// p_argc is the number of arguments the function receives, p_popped the number of values the
// result replaces on the stack. Unlike built-ins, compiled functions take an array of pointers to
// their arguments, and no trace frame is made for them here.
uint8_t* CallCompiledOnStack(VMFrame* p_frame, script::CompiledFunction p_function, VVObjectBase* p_self,
                             VVObjectBase* p_other, int32_t p_argc, uint8_t* p_sp, int32_t p_popped) {
  SaveStack(p_frame, p_sp);
  StackArguments arguments(p_sp, p_argc);
  script::ScopedRValue result;
  {
    BuiltinTraceScope calling(p_frame, nullptr);
    p_function(p_self, p_other, *result.Get(), arguments.Count(), arguments.Pointers());
  }
  SetCurrentFrame(p_frame);
  return PushResult(p_sp, arguments, p_popped, *result.Get());
}

namespace {

// The extension is given the whole function number; the start of its range is not subtracted, as
// it is for scripts.
uint8_t* CallExtensionOnStack(VMFrame* p_frame, int32_t p_function, int32_t p_argc, uint8_t* p_sp) {
  SaveStack(p_frame, p_sp);
  StackArguments arguments(p_sp, p_argc);
  script::ScopedRValue result;
  {
    BuiltinTraceScope calling(p_frame, nullptr);
    script::CallExtensionFunction(p_frame->Level().self, p_frame->Level().other, *result.Get(),
                                  arguments.Count(), p_function, arguments.Pointers());
  }
  SetCurrentFrame(p_frame);
  return PushResult(p_sp, arguments, p_argc, *result.Get());
}

// Drops p_count values (releasing them) and pushes undefined.
uint8_t* DropAndPushUndefined(uint8_t* p_sp, int32_t p_count) {
  // A call that cannot run must still leave exactly one value in place of its arguments, or the
  // code after it would find the stack shifted. Dropping 3 arguments moves the top up by two
  // values in all; dropping none moves it down by one.
  StackArguments dropped(p_sp, p_count);
  dropped.Release();
  RValue undefined;
  script::RValueInitUndefined(&undefined);
  return PushValue(p_sp + size_t(std::max(p_count, 0)) * kValueSize, undefined);
}

}  // namespace

uint8_t* CallScriptOnStack(VMFrame* p_frame, script::CScript* p_script, int32_t p_argc, uint8_t* p_sp) {
  if (!p_script) {
    VMError(p_frame, "call to non-existent script\n");
    return DropAndPushUndefined(p_sp, p_argc);
  }
  // Bytecode wins over a compiled function when a script has both. A script with neither gives
  // undefined without an error, unlike a null script.
  CCode* code = p_script->m_code;
  if (code && code->m_bytecode) return VMCallScript(code, p_argc, p_sp, p_frame, nullptr, false);
  if (p_script->m_compiled && p_script->m_compiled->function)
    return CallCompiledOnStack(p_frame, p_script->m_compiled->function, p_frame->Level().self,
                               p_frame->Level().other, p_argc, p_sp, p_argc);
  return DropAndPushUndefined(p_sp, p_argc);
}

// A call of function number p_function with p_argc arguments at p_sp.
uint8_t* CallFunctionNumber(VMFrame* p_frame, int32_t p_function, int32_t p_argc, uint8_t* p_sp) {
  // The number's range tells the kind of function: built-ins from 0 up to kFirstScriptFunction,
  // then scripts, then extension functions. A number in the built-in range without an entry is
  // reported here; a negative one ends as a null script, which CallScriptOnStack reports.
  if (p_function >= 0 && p_function < script::kFirstScriptFunction) {
    if (const script::BuiltinFunction* entry = script::BuiltinFunctionAt(p_function))
      return CallBuiltinOnStack(p_frame, entry, p_function, p_argc, p_sp);
    SaveStack(p_frame, p_sp);
    script::ReportRuntimeError("attempting to call invalid function with script index %d", p_function);
    return DropAndPushUndefined(p_sp, p_argc);
  }
  if (p_function > script::kFirstExtensionFunction)
    return CallExtensionOnStack(p_frame, p_function, p_argc, p_sp);
  script::CScript* script =
      p_function >= script::kFirstScriptFunction && p_function < script::kFirstExtensionFunction
          ? script::GetScriptByIndex(p_function - script::kFirstScriptFunction)
          : nullptr;
  return CallScriptOnStack(p_frame, script, p_argc, p_sp);
}

namespace {

// A method level of p_code with self and other chosen, in the general way: its locals object made
// (the method's captured scope outside it) when its code has locals or a scope.
[[gnu::noinline]] uint8_t* PushMethodLevelWithLocals(VMFrame* p_frame, script::CScriptRef* p_method,
                                                     VVObjectBase* p_self, VVObjectBase* p_other,
                                                     int32_t p_argc, uint8_t* p_arguments) {
  CCode* code = p_method->m_script;
  VVObjectBase* locals = nullptr;
  // A captured scope needs a locals object to hang from, even when the code has no locals of its
  // own; it then gets one slot, since a count of 0 would give null. If no object is made here,
  // LevelLocals makes none either.
  const bool scoped = script::IsKind(p_method->m_value, script::ValueKind::Object) && p_method->m_value.pObj;
  if (!(code->m_code_flags & script::kCodeWithoutLocals) && (code->m_locals > 0 || scoped)) {
    locals = CreateLocalsObject(code->m_locals > 0 ? code->m_locals : 1);
    if (scoped) {
      // The method's captured scope is the locals' outer scope.
      locals->m_prototype = p_method->m_value.pObj;
      // The locals object now refers to the scope, and the garbage collector has to be told of a
      // reference stored into an object.
      script::GCWriteBarrier(locals, locals->m_prototype);
    }
  }
  // Code that keeps its locals gets a level that does not own them, so the return leaves the
  // object alive.
  const bool owned = !(code->m_code_flags & script::kCodeKeepsLocals);
  return PushCallLevel(code, p_argc, p_arguments, p_frame, p_self, p_other, locals, owned);
}

// The body of VMCallMethod, inline in the call handler: a level that needs no locals object and
// that PlainLevel allows is pushed here, any other by PushMethodLevelWithLocals.
[[gnu::always_inline]] inline uint8_t* PushMethodLevel(VMFrame* p_frame, script::CScriptRef* p_method,
                                                       const RValue& p_chooser, int32_t p_argc,
                                                       uint8_t* p_arguments) {
  VVObjectBase* self = nullptr;
  VVObjectBase* other = nullptr;
  // Self and other are chosen before either way is taken, so the plain and the general level start
  // with the same pair.
  ChooseMethodSelf(p_frame, p_method, p_chooser, &self, &other);
  CCode* code = p_method->m_script;
  if (MethodRunsWithoutLocals(p_method)) {
    if (const PlainStart plain = PlainLevel(code, p_argc, p_arguments, p_frame))
      return PushPlainLevel<false>(code, p_argc, p_arguments, p_frame, self, other, plain);
  }
  return PushMethodLevelWithLocals(p_frame, p_method, self, other, p_argc, p_arguments);
}

}  // namespace

uint8_t* VMCallMethod(VMFrame* p_frame, script::CScriptRef* p_method, const RValue& p_chooser, int32_t p_argc,
                      uint8_t* p_arguments) {
  return PushMethodLevel(p_frame, p_method, p_chooser, p_argc, p_arguments);
}

uint8_t* DoCall(uint32_t p_word, uint8_t* p_sp, const uint8_t* p_operand, VMFrame* p_frame) {
  int32_t argc = Immediate16(p_word);
  // For the Variable type the callee is the value on top of the stack, the chooser lies below it
  // and the arguments after that. The ways are tried from cheapest to most general, and
  // CallValueOnStack handles what the first two turn down.
  if (FirstType(p_word) == DataType::Variable) {
    if (uint8_t* sp = CallMethodPlainly(p_frame, PeekValue(p_sp), argc, p_sp + kValueSize)) [[likely]]
      return sp;
    SaveStack(p_frame, p_sp);
    if (const RValue callee = PeekValue(p_sp), chooser = PeekValue(p_sp + kValueSize);
        IsPlainMethodCall(callee, chooser)) {
      uint8_t* arguments = p_sp + 2 * kValueSize;  // past the callee and the chooser
      SaveStack(p_frame, arguments);
      return PushMethodLevel(p_frame, static_cast<script::CScriptRef*>(callee.pObj), chooser, argc,
                             arguments);
    }
    BeginCellEpoch(*p_frame->state);  // HandlerKeepsCells: any callee
    return CallValueOnStack(p_frame, argc, p_sp);
  }
  if (FirstType(p_word) != DataType::Int32) {
    VMError(p_frame, "DoCall :: Execution Engine type error");
    return p_sp;
  }
  int32_t function = Peek<int32_t>(p_operand);
  // The function number is itself a value on the stack and is counted in argc: an argc of 3 means
  // one number and two arguments. The guard owns the number once it is popped, so the stack is
  // saved again without it before the conversion.
  if (function == kFunctionFromStack) {
    SaveStack(p_frame, p_sp);
    script::ScopedRValue index;
    *index.Get() = PeekValue(p_sp);
    p_sp += kValueSize;
    SaveStack(p_frame, p_sp);
    function = script::RValueToInt32(index.Value());
    --argc;
    // The marker itself is no valid number to find on the stack. The number is already popped, so
    // only the remaining arguments are dropped.
    if (function == kFunctionFromStack) {
      VMError(p_frame, "call to non-existent script\n");
      return DropAndPushUndefined(p_sp, argc);
    }
  }
  return CallFunctionNumber(p_frame, function, argc, p_sp);
}

namespace {

// A direct call whose script is not resolved under the table's generation: resolved again, a
// script of bytecode kept for the calls after it.
[[gnu::noinline]] uint8_t* CallScriptResolving(ScriptCallCache* r_resolved, int32_t p_function,
                                               int32_t p_argc, uint8_t* p_sp, VMFrame* p_frame) {
  BeginCellEpoch(*p_frame->state);  // HandlerKeepsCells: any callee
  // When this succeeds, the cache holds the code and later calls can skip the lookup. Otherwise
  // the script is looked up by its index, and CallScriptOnStack deals with a compiled or absent
  // one.
  if (ResolveScriptCall(p_function, p_argc, r_resolved))
    return VMCallScript(r_resolved->code, p_argc, p_sp, p_frame, nullptr, false);
  return CallScriptOnStack(p_frame, script::GetScriptByIndex(p_function - script::kFirstScriptFunction),
                           p_argc, p_sp);
}

}  // namespace

uint8_t* VMCallScriptDirect(uint32_t p_word, uint8_t* p_sp, const uint8_t* p_operand, VMFrame* p_frame) {
  // A script of bytecode resolved under the table's generation, the common case, pushes its level
  // here (a plain level with no call out); the others as any call.
  ScriptCallCache* resolved = (p_frame->next - 1)->call;
  const int32_t argc = Immediate16(p_word);
  if (uint8_t* sp = CallPlainly(p_frame, *resolved, argc, p_sp)) [[likely]]
    return sp;
  // The cached code may be used only while its generation equals the table's; after a change it
  // has to be resolved again.
  if (resolved->generation == *p_frame->script_generation)
    return VMCallScript(resolved->code, argc, p_sp, p_frame, nullptr, false);
  return CallScriptResolving(resolved, Peek<int32_t>(p_operand), Immediate16(p_word), p_sp, p_frame);
}

// Takes the general way by number, so range checks and the error for an empty entry are those of
// CallFunctionNumber.
uint8_t* VMCallBuiltinDirect(uint32_t p_word, uint8_t* p_sp, const uint8_t* p_operand, VMFrame* p_frame) {
  return CallFunctionNumber(p_frame, Peek<int32_t>(p_operand), Immediate16(p_word), p_sp);
}

// --- Returns and branches -------------------------------------------------------------------------------

// The value `ret` returns, as a full value: typed values become values of their kind.
RValue ReturnedValue(uint32_t p_word, uint8_t** r_sp) {
  // Moves the value off the stack and advances r_sp by the size of its type: 4 bytes for Float,
  // Int32 and Bool, 8 for Double, Int64 and String, kValueSize for Variable. Strings and variables
  // are taken over without a new reference, so the caller must release the value or pass it on.
  RValue value;
  uint8_t* sp = *r_sp;
  switch (FirstType(p_word)) {
    case DataType::Double:
      script::RValueInitReal(&value, Peek<double>(sp));
      sp += 8;
      break;
    case DataType::Float:
      script::RValueInitReal(&value, double(Peek<float>(sp)));
      sp += 4;
      break;
    case DataType::Int32:
      script::RValueInitInt32(&value, Peek<int32_t>(sp));
      sp += 4;
      break;
    case DataType::Int64:
      script::RValueInitInt64(&value, Peek<int64_t>(sp));
      sp += 8;
      break;
    case DataType::Bool:
      script::RValueInitBool(&value, Peek<int32_t>(sp) != 0);
      sp += 4;
      break;
    case DataType::Variable:
      value = PeekValue(sp);
      sp += kValueSize;
      break;
    case DataType::String:
      value.kind = uint32_t(script::ValueKind::String);
      value.flags = 0;
      value.v64 = 0;
      value.pString = Peek<script::StringRecord*>(sp);
      if (!value.pString) script::RValueInitStringCopy(&value, "");
      sp += 8;
      break;
    default:
      // For other types nothing is popped and the value is undefined.
      script::RValueInitUndefined(&value);
      break;
  }
  *r_sp = sp;
  return value;
}

uint8_t* DoRet(uint32_t p_word, uint8_t* p_sp, const uint8_t*, VMFrame* p_frame) {
  RValue value = ReturnedValue(p_word, &p_sp);
  // At depth 0 there is no caller's stack to push to, so the value is kept in the frame. A result
  // already there is released first, or it would be lost.
  if (p_frame->call_depth == 0) {
    if (p_frame->has_result) script::RValueFree(&p_frame->result);
    p_frame->result = value;
    p_frame->has_result = true;
    p_frame->EndLevel();
    return p_sp;
  }
  // The guard owns the value while the level is torn down, so it is released if that throws.
  // Release() then hands it to the caller's stack.
  script::ScopedRValue held;
  *held.Get() = value;
  uint8_t* caller_top = VMPopCallRecord(p_sp, p_frame);
  return PushValue(caller_top, held.Release());
}

uint8_t* VMReturnVariable(uint32_t p_word, uint8_t* p_sp, const uint8_t* p_operand, VMFrame* p_frame) {
  // The outermost level has no caller record, and DoRet stores the result in the frame instead.
  if (p_frame->call_depth == 0) [[unlikely]]
    return DoRet(p_word, p_sp, p_operand, p_frame);
  const RValue value = PeekValue(p_sp);
  // A value without a count needs no holder while the level goes: nothing can be lost.
  if (!script::IsCounted(value)) [[likely]] {
    // Gives null when the level needs the full clean-up, and VMPopCallRecord then does it.
    if (uint8_t* sp = ReturnPlainly(p_frame, value)) [[likely]]
      return sp;
    return PushValue(VMPopCallRecord(p_sp + kValueSize, p_frame), value);
  }
  script::ScopedRValue held;
  *held.Get() = value;
  uint8_t* caller_top = VMPopCallRecord(p_sp + kValueSize, p_frame);
  return PushValue(caller_top, held.Release());
}

uint8_t* DoExit(uint32_t, uint8_t* p_sp, const uint8_t*, VMFrame* p_frame) {
  // Leaving the outermost level this way stores no result, so has_result stays as it was. In a
  // called script, undefined is pushed instead, because the caller expects one value from each
  // call.
  if (p_frame->call_depth == 0) {
    p_frame->EndLevel();
    return p_sp;
  }
  uint8_t* caller_top = VMPopCallRecord(p_sp, p_frame);
  RValue undefined;
  script::RValueInitUndefined(&undefined);
  return PushValue(caller_top, undefined);
}

void VMPumpMessages(VMFrame* p_frame, uint8_t* p_sp) {
  SaveStack(p_frame, p_sp);
  if (host::HostSystem::Exists()) host::ProcessMessages();
  // Done even without a host, so cells kept from before the pump are not relied on after it.
  VMNewCellEpoch();
}

namespace {

// The branch count of the next check: the next message pump, or the limit's end when nearer.
uint64_t NextBranchCheck(const VmState& p_state) {
  // Gives the next multiple of the interval strictly after the count. If the interval were 1000, a
  // count of 2500 would give 3000 and a count of 3000 would give 4000. With a limit of 2600 the
  // first case gives 2601, the first count beyond the limit.
  const uint64_t pump = (p_state.branch_count / kMessagePumpInterval + 1) * kMessagePumpInterval;
  return p_state.branch_limit >= 0 ? std::min(pump, uint64_t(p_state.branch_limit) + 1) : pump;
}

}  // namespace

void VMBranchCheck(VMFrame* p_frame, uint8_t* p_sp) {
  VmState& state = *p_frame->state;
  // The comparison is strict, so the branch that reaches the limit still runs and the one after it
  // stops the run.
  if (state.branch_limit >= 0 && state.branch_count > uint64_t(state.branch_limit)) {
    state.next_branch_check = state.branch_count + 1;  // every later branch stops its run too
    VMStopRun(p_frame);
    return;
  }
  if (state.branch_count % kMessagePumpInterval == 0) {
    VMPumpMessages(p_frame, p_sp);
    // The debug-aware loop polls the debugger's server from its instructions, the fast one here.
    if (!p_frame->debug) VMPollDuringRun();
  }
  // Worked out last, from the count and the limit as they stand after the pump.
  state.next_branch_check = NextBranchCheck(state);
}

// The limit counts from now: with 500 branches done, a p_count of 100 sets it to 600 and branch
// 601 stops the run; 0 stops at the very next branch. A negative p_count removes the limit. The
// next check must be recomputed, as the old one may lie beyond the new limit.
void LimitBranches(int64_t p_count) {
  VmState& state = VmSystem::State();
  state.branch_limit = p_count < 0 ? -1 : int64_t(state.branch_count) + p_count;
  state.next_branch_check = NextBranchCheck(state);
  RefreshLevelWatch(state);
}

void RefreshLevelWatch(VmState& r_state) {
  // Only the trace bit is carried over; the others are rebuilt from the present state. So this has
  // to run again after the limit, the debugger's server or profiling changes.
  r_state.level_watch =
      uint8_t((r_state.level_watch & kWatchTrace) | (r_state.branch_limit >= 0 ? kWatchBranchLimit : 0) |
              (r_state.debug.server ? kWatchDebugger : 0) | (ProfilingActive() ? kWatchProfiler : 0));
}

void RefreshLevelWatch() {
  if (VmSystem::Exists()) RefreshLevelWatch(VmSystem::State());
}

namespace {

void Jump(VMFrame* p_frame, uint32_t p_word) {
  // The distance counts from current_offset, not from p_frame->next.
  GoToOffset(p_frame, p_frame->current_offset + BranchDistance(p_word));
}

}  // namespace

uint8_t* DoBranch(uint32_t p_word, uint8_t* p_sp, const uint8_t*, VMFrame* p_frame) {
  VMCountBranch(p_frame, p_sp);
  Jump(p_frame, p_word);
  return p_sp;
}

uint8_t* DoBranchTrue(uint32_t p_word, uint8_t* p_sp, const uint8_t*, VMFrame* p_frame) {
  // Counted before the condition is read, so a branch that is not taken counts towards the limit
  // and the message pump as well.
  VMCountBranch(p_frame, p_sp);
  const int32_t condition = Peek<int32_t>(p_sp);
  if (condition != 0) Jump(p_frame, p_word);
  // The 4-byte condition leaves the stack whether or not the jump is made, so both paths go on
  // with the same stack depth.
  return p_sp + 4;
}

uint8_t* DoBranchFalse(uint32_t p_word, uint8_t* p_sp, const uint8_t*, VMFrame* p_frame) {
  VMCountBranch(p_frame, p_sp);
  const int32_t condition = Peek<int32_t>(p_sp);
  // Only an exact 0 jumps; any other value, 2 or -1 for instance, counts as true and falls
  // through.
  if (condition == 0) Jump(p_frame, p_word);
  return p_sp + 4;
}

}  // namespace vm
