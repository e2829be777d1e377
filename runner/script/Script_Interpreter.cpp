/*
 * Keeps the interpreter's exception state and decides where a thrown value goes. InterpreterThrow
 * stores the value as pending, and UnwindToHandler offers it to the installed interpreter. If no
 * frame takes it, the state is cleared and the value is either raised natively or reported as
 * text. The state, the switches and the service slot all live in the script system's shared
 * records.
 */
#include "runner/script/Script_Interpreter.h"

#include "runner/platform/Platform.h"
#include "runner/script/Error_Report.h"
#include "runner/script/Object_Runtime.h"
#include "runner/script/Script_Exception.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/String_Record.h"
#include "runner/script/Value_Temp.h"

namespace script {

namespace {

detail::ExceptionRecords& InterpreterRecords() {
  return ScriptSystem::State().exceptions;
}
InterpreterExceptionState& InterpreterExceptions() {
  return InterpreterRecords().interpreter;
}
InterpreterSlot& Link() {
  return InterpreterRecords().link;
}

bool IsThrownExceptionStruct(const RValue& p_value) {
  return IsKind(p_value, ValueKind::Object) && HasClassName(p_value.pObj, "VVTSLException");
}

// The text of a value's "callstack" member, when it is a struct that has one.
bool CallstackText(const RValue& p_value, RValue* r_text) {
  // A struct without the member leaves the value unset, which is told apart here from a member
  // that holds an empty text.
  if (!IsKind(p_value, ValueKind::Object) || !p_value.pObj) return false;
  ScopedRValue member;
  RValueInitUnset(member.Get());
  GetPropertyByName(p_value.pObj, member.Get(), "callstack");
  if (IsUnset(member.Value())) return false;
  return JS_ToString(r_text, member.Value()) == ObjectCallStatus::Done && IsKind(*r_text, ValueKind::String);
}

}  // namespace

ObjectCallStatus NoBytecodeInterpreter::CallScriptMethod(VVObjectBase*, VVObjectBase*, RValue&, CScriptRef*,
                                                         int32_t, RValue*, int32_t) {
  // Nothing runs, but an unwind in progress must still be visible to the caller, so it is not
  // answered with Done.
  return InterpreterExceptions().unwinding ? ObjectCallStatus::Exception : ObjectCallStatus::Done;
}

InterpreterSlot& InterpreterService() {
  return Link();
}

InterpreterSwitches& GetInterpreterSwitches() {
  return InterpreterRecords().switches;
}

InterpreterExceptionState& GetInterpreterExceptionState() {
  return InterpreterExceptions();
}

void ClearInterpreterException() {
  InterpreterExceptionState& state = InterpreterExceptions();
  RValueFree(&state.pending_value);
  // The freed value is set to undefined so that a later free or throw finds a valid value there.
  RValueInitUndefined(&state.pending_value);
  state.pending = false;
  state.handling_frame = nullptr;
  state.unwinding = false;
}

void InterpreterThrow(const RValue& p_value) {
  InterpreterExceptionState& state = InterpreterExceptions();
  // The copy is taken before the old pending value is freed, because p_value may be that very
  // value or be kept alive only by it.
  RValue copy;
  RValueCopyConstruct(&copy, &p_value);
  RValueFree(&state.pending_value);
  state.pending_value = copy;
  state.pending = true;
  UnwindToHandler();
}

void UnwindToHandler() {
  if (InterpreterFrameRunning() && Interpreter().UnwindToHandler()) return;
  // No handler takes it: the value leaves the interpreter's state before it goes on.
  InterpreterExceptionState& state = InterpreterExceptions();
  // Ownership moves to the scoped value without a new reference. The pending value is then only
  // reset, not freed, since freeing it would drop the same reference twice.
  ScopedRValue value;
  *value.Get() = state.pending_value;
  RValueInitUndefined(&state.pending_value);
  state.pending = false;
  state.handling_frame = nullptr;
  state.unwinding = false;
  // ThrowValue does not return, so the state had to be cleared above. The native exception holds
  // its own copy, and the scoped one is released as the stack unwinds.
  if (IsThrownExceptionStruct(value.Value())) ThrowValue(value.Value());
  ScopedRValue text;
  if (JS_ToString(text.Get(), value.Value()) != ObjectCallStatus::Done ||
      !IsKind(text.Value(), ValueKind::String))
    return;
  ScopedRValue callstack;
  if (CallstackText(value.Value(), callstack.Get()))
    ReportRuntimeError("Unable to find a handler for exception %s\n%s\n", StringText(text.Value()),
                       StringText(callstack.Value()));
  else
    ReportRuntimeError("Unable to find a handler for exception %s\n", StringText(text.Value()));
}

}  // namespace script
