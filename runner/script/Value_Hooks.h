#pragma once
// Services that the value operations (conversions, text forms, argument converters) ask of
// subsystems built on top of them: the object runtime (a struct's primitive value, the number
// form of a text or struct, calling a method value) and the asset tables (asset names).
//
// Each service is a hook that its owner installs at start-up. Until then the wrappers below give
// a neutral result that keeps callers on their normal path, stated per wrapper. Hooks may run
// script code, so every caller treats them as able to report errors and throw.
//
// Threads: main thread only; hooks are installed before the game's code runs.

#include <cstdint>

#include "runner/script/Value.h"

namespace script {

// The answer of an object-runtime conversion.
enum class ObjectCallStatus : int32_t {
  Done = 0,       // the result holds the answer
  Failed = 1,     // no answer; the result is left as it stood
  Exception = 2,  // an interpreter exception is unwinding; the result is left as it stood
};

// The conversion hint of a primitive value.
enum class PrimitiveHint : int32_t {
  Number = 0,
  Text = 1,
};

struct ValueHooks {
  // The primitive value of p_value into r_result (an initialised value the call overwrites).
  ObjectCallStatus (*to_primitive)(RValue* r_result, const RValue& p_value, PrimitiveHint p_hint) = nullptr;
  // The number form of p_value into r_result (initialised): a real, or an int64 when
  // p_keep_int64 asks for it and the text spells a 64-bit integer.
  ObjectCallStatus (*to_number)(RValue* r_result, const RValue& p_value, bool p_keep_int64) = nullptr;
  // Calls a method value with self and other; r_result (initialised) receives its result.
  void (*invoke_method)(VVObjectBase* p_self, VVObjectBase* p_other, RValue* r_result, const RValue& p_method,
                        int32_t p_argc, RValue* p_args) = nullptr;
};
ValueHooks& GetValueHooks();

// The primitive value of a struct. Without a hook a struct has no "valueOf" to call, so its
// number primitive is NaN (as for a struct without that member) and its text primitive fails.
// Primitive kinds are copied.
[[nodiscard]] ObjectCallStatus ValueToPrimitive(RValue* r_result, const RValue& p_value,
                                                PrimitiveHint p_hint);
// The number form of a value. Without a hook: reals, bools, integers, refs, null and undefined
// by their value, texts read as the object runtime reads them (white space around a decimal or
// "0x" number, "Infinity"; anything else NaN) and structs through ValueToPrimitive.
[[nodiscard]] ObjectCallStatus ValueToNumber(RValue* r_result, const RValue& p_value, bool p_keep_int64);
// The number form without the hook: the rules above. The object runtime's conversion uses it
// for every value but structs.
[[nodiscard]] ObjectCallStatus DefaultValueToNumber(RValue* r_result, const RValue& p_value,
                                                    bool p_keep_int64);
// Calls a method value. Without a hook: the native or compiled function of a method object is
// called (a bound method with its bound self as self and p_self as other); bytecode is not run.
void InvokeMethodValue(VVObjectBase* p_self, VVObjectBase* p_other, RValue* r_result, const RValue& p_method,
                       int32_t p_argc, RValue* p_args);

}  // namespace script
