/*
 * Builds the error objects that scripts see and carries out the built-ins that throw, catch and
 * report. A throw takes one of two roads: with an interpreter frame running, the value becomes the
 * interpreter's pending exception and the frames are unwound; otherwise it leaves as a native C++
 * exception. The try and finish built-ins act on that same pending state, so they have to run in
 * the order hook, unhook or catch, finish. Installing the unhandled-exception handler also moves
 * its object in and out of the collector's container.
 */
#include "runner/script/Script_Exception_Builtins.h"

#include "runner/script/Builtin_Arguments.h"
#include "runner/script/Code_Calls.h"
#include "runner/script/Error_Report.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/Object_Builtins.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Object_Runtime.h"
#include "runner/script/Script_Exception.h"
#include "runner/script/Script_Interpreter.h"
#include "runner/script/String_Record.h"
#include "runner/script/Value_Convert.h"
#include "runner/script/Value_Temp.h"
#include "runner/script/Value_Text.h"
#include "runner/script/Variable_Names.h"

namespace script {

namespace {

constexpr int32_t kErrorConstructorSlot = 0;

void SetTextMember(VVObjectBase* p_object, const char* p_name, const RValue& p_text) {
  StoreOwnMember(p_object, VariableSlotFromName(p_name), &p_text, kMemberDefault);
}

// The handler value an argument stands for: a function number becomes an unbound method.
// Reports (and keeps the argument as it is) when it names nothing callable.
void HandlerFromArgument(const RValue& p_argument, RValue* r_handler) {
  // Copied first, so that the early return below leaves the argument itself as the handler if
  // reporting comes back.
  RValueAssign(r_handler, &p_argument);
  if (IsNumberKind(p_argument) || IsKind(p_argument, ValueKind::Ref)) {
    int32_t function = RValueToInt32(p_argument);
    if (!RValueIsMethodOrFunction(p_argument)) {
      ReportRuntimeError("attempting to call invalid function with script index %d", function);
      return;
    }
    // The copied number is released before a method value is built in its place.
    RValueFree(r_handler);
    RValueInitFunctionMethod(r_handler, function, nullptr);
    return;
  }
  // Undefined passes without a report, since that is how a script removes its handler.
  if (!IsUndefined(p_argument) && !JS_IsCallable(p_argument))
    ReportRuntimeError("argument needs to be callable");
}

}  // namespace

void CreateErrorObject(const char* p_error_name, VVObjectBase* p_prototype, RValue* r_result, int32_t p_argc,
                       const RValue* p_args) {
  ScopedRValue message;
  // The count is tested first, so p_args is not read when there are no arguments. A failed
  // conversion also ends as the empty text.
  if (p_argc < 1 || JS_ToString(message.Get(), p_args[0]) != ObjectCallStatus::Done ||
      !IsKind(message.Value(), ValueKind::String))
    RValueSetStringCopy(message.Get(), "");
  ScopedRValue made;
  CreatePlainObject(made.Get());
  VVObjectBase* error = made.Value().pObj;
  // Without a prototype of its own the error keeps the root's, so that it still has a text.
  if (p_prototype) {
    error->m_prototype = p_prototype;
    // The prototype was stored directly in the object, so the collector has to be told of the new
    // reference.
    GCWriteBarrier(error, p_prototype);
  }
  error->m_flags |= kObjectExtensible;
  error->SetClassName("Error");
  ScopedRValue text;
  SetTextMember(error, "message", message.Value());
  RValueSetStringCopy(text.Get(), p_error_name ? p_error_name : "");
  SetTextMember(error, "name", text.Value());
  RValueSetStringCopy(text.Get(), "");
  SetTextMember(error, "callstack", text.Value());

  // The holder and the error refer to each other: the error's slot 0 leads to the holder, whose
  // "constructor" leads back to the error.
  ScopedRValue holder;
  CreatePlainObject(holder.Get());
  StoreOwnMember(holder.Value().pObj, VariableSlotFromName("constructor"), &made.Value(), kMemberHidden);
  error->SetSlotGrowing(kErrorConstructorSlot, &holder.Value());
  // Everything is built in scoped values, and r_result is touched only here, after the arguments
  // have been read. Its old value is dropped first because the assignment then takes over the
  // finished object's reference.
  RValueFree(r_result);
  *r_result = made.Release();
}

// There is no frame check here, unlike in BuiltinThrow. If no handler takes the error, its class
// "Error" sends it to the reporting branch of UnwindToHandler, not to a native throw.
void ThrowReferenceError(const char* p_message) {
  ScopedRValue text;
  RValueSetStringCopy(text.Get(), p_message ? p_message : "");
  ScopedRValue error;
  CreateErrorObject("ReferenceError", nullptr, error.Get(), 1, &text.Value());
  InterpreterThrow(error.Value());
}

// ---------------------------------------------------------------------------------------------
// Built-ins
// ---------------------------------------------------------------------------------------------

void BuiltinExceptionUnhandledHandler(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc,
                                      RValue* p_args) {
  ScopedRValue handler;
  HandlerFromArgument(ArgumentOrUnset(p_argc, p_args, 0), handler.Get());
  // The handler is a global the collector does not see: the container keeps its object.
  RValue& current = UnhandledExceptionHandler();
  // The old object leaves before the new one enters. When the same handler is installed again, it
  // therefore still ends up in the container; the other order could take it out.
  if (IsKind(current, ValueKind::Object) && current.pObj) RemoveFromObjectContainer(current.pObj);
  if (IsKind(handler.Value(), ValueKind::Object) && handler.Value().pObj)
    AddToObjectContainer(handler.Value().pObj);
  // The old handler must reach the result before the next line overwrites it.
  RValueAssign(&r_result, &current);
  RValueAssign(&current, handler.Get());
}

void BuiltinFail(RValue&, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  ReportErrorText(p_argc > 0 ? ArgumentToString(p_args, 0) : "");
}

void BuiltinThrow(RValue&, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  RValue undefined;
  RValueInitUndefined(&undefined);
  const RValue& value = p_argc > 0 ? p_args[0] : undefined;
  // InterpreterThrow can return normally once a handler has been chosen, so the return keeps the
  // same value from being thrown a second time natively.
  if (InterpreterFrameRunning()) {
    InterpreterThrow(value);
    return;
  }
  ThrowValue(value);
}

void BuiltinTryHook(RValue&, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  if (!InterpreterFrameRunning()) return;
  // A missing address becomes -1, meaning no such block: a single argument of 120 pushes the pair
  // (120, -1).
  int32_t catch_address = p_argc > 0 ? ArgumentToInt32(p_args, 0) : -1;
  int32_t finally_address = p_argc > 1 ? ArgumentToInt32(p_args, 1) : -1;
  Interpreter().PushTryHandler(catch_address, finally_address);
}

void BuiltinTryUnhook(RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) {
  if (InterpreterFrameRunning()) Interpreter().PopTryHandler();
}

// Once the state is cleared the exception counts as handled, so a finish-finally that follows
// finds nothing pending and returns.
void BuiltinFinishCatch(RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) {
  if (InterpreterFrameRunning()) ClearInterpreterException();
}

// An exception still pending after the finally block was not finished by a catch, so it travels on
// outwards. The value is copied to r_result first because UnwindToHandler may clear the state or
// leave by a native throw.
void BuiltinFinishFinally(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  if (!InterpreterFrameRunning() || !GetInterpreterExceptionState().pending) return;
  RValueAssign(&r_result, &GetInterpreterExceptionState().pending_value);
  UnwindToHandler();
}

}  // namespace script
