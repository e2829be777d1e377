#pragma once
// The object side of script exceptions: error objects ("ReferenceError" and the like), the
// reference error the runtime raises itself, and the exception built-ins.
//
// The unhandled-exception handler (Script_Exception.h) is a global value the collector does not
// see: `exception_unhandled_handler` keeps the handler's object in the global object container
// while it is installed and takes it out when it is replaced.
//
// The try and finish built-ins serve only the bytecode interpreter (Script_Interpreter.h); with
// no interpreter frame running they do nothing.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/script/Value.h"

namespace script {

// r_result (initialised) becomes an "Error" object: a plain object (its prototype p_prototype
// when given), members "message" (the first argument's text, else ""), "name" and "callstack"
// (""), and in fixed slot 0 a hidden struct whose hidden "constructor" is the error object.
void CreateErrorObject(const char* p_error_name, VVObjectBase* p_prototype, RValue* r_result, int32_t p_argc,
                       const RValue* p_args);
// Throws a new "ReferenceError" with p_message the way interpreted code throws.
void ThrowReferenceError(const char* p_message);

// "exception_unhandled_handler" (handler or undefined): installs the handler, returns the old one.
void BuiltinExceptionUnhandledHandler(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other,
                                      int p_argc, RValue* p_args);
// "$FAIL", "$ERROR", "ERROR", "testFailed" (value): reports the value's text as a runtime error.
void BuiltinFail(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args);
// "@@throw@@" (value): throws the value.
void BuiltinThrow(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args);
// "@@try_hook@@" (catch address, finally address), "@@try_unhook@@", "@@finish_catch@@",
// "@@finish_finally@@": interpreter only.
void BuiltinTryHook(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                    RValue* p_args);
void BuiltinTryUnhook(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                      RValue* p_args);
void BuiltinFinishCatch(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                        RValue* p_args);
void BuiltinFinishFinally(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                          RValue* p_args);

}  // namespace script
