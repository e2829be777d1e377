#pragma once
// What the value operations (conversions, text forms, argument converters) ask of the object
// runtime: a struct's primitive value, the number form of a text or struct, calling a method
// value. The runner starts the object runtime once at start-up (InitScriptObjectRuntime), before
// the game's code runs; until then, and after ResetScriptObjectRuntime, the calls below give the
// neutral results stated per call, which keep callers on their normal path. Started, they may
// run script code, so every caller treats them as able to report errors and throw.
//
// Threads: main thread only.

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

// Whether the object runtime is started (the calls below go through it).
[[nodiscard]] bool ObjectRuntimeStarted();
void SetObjectRuntimeStarted(bool p_started);

// The primitive value of a struct. Before the object runtime starts, a struct has no "valueOf" to call, so
// its number primitive is NaN (as for a struct without that member) and its text primitive fails. Primitive
// kinds are copied.
[[nodiscard]] ObjectCallStatus ValueToPrimitive(RValue* r_result, const RValue& p_value,
                                                PrimitiveHint p_hint);
// The number form of a value. Before the object runtime starts: reals, bools, integers, refs, null and
// undefined by their value, texts read as the object runtime reads them (white space around a decimal or "0x"
// number, "Infinity"; anything else NaN) and structs through ValueToPrimitive.
[[nodiscard]] ObjectCallStatus ValueToNumber(RValue* r_result, const RValue& p_value, bool p_keep_int64);
// The number form without the object runtime: the rules above. The object runtime's conversion uses it
// for every value but structs.
[[nodiscard]] ObjectCallStatus DefaultValueToNumber(RValue* r_result, const RValue& p_value,
                                                    bool p_keep_int64);
// Calls a method value. Before the object runtime starts: the native or compiled function of a method object
// is called (a bound method with its bound self as self and p_self as other); bytecode is not run.
void InvokeMethodValue(VVObjectBase* p_self, VVObjectBase* p_other, RValue* r_result, const RValue& p_method,
                       int32_t p_argc, RValue* p_args);

}  // namespace script
