#pragma once
// The calls of an argument block (ArgumentBlock, Tsl_Context.h): an argument read from a
// variable, the block's values freed, and a call through a function name (a built-in's number
// form among them), a compiled script or a method value with the block's values.
//
// Where they are compiled: without TSL_REF_CALLS this header is included at the end of
// Tsl_Context.h and they are inlined, always, into every call of the game's code, where the
// block's size is known and their loops unroll (the release build). With it (the sanitizer build,
// game/CMakeLists.txt) only Tsl_Context.cpp includes it, and every call calls their one optimised
// copy, as a reference's read and write do (Tsl_Ref_Fast_Path.h). It reads the declarations of
// Tsl_Context.h, which its two includers have included before it.
//
// Threads: main thread only.

#include <cstddef>
#include <cstring>

#include "runner/script/Script.h"

#if TSL_REF_CALLS
#define TSL_CALL_PATH
#else
#define TSL_CALL_PATH [[gnu::always_inline]] inline
#endif

namespace tsl {

TSL_CALL_PATH void PutArgumentValue(RValue* r_slot, Value&& p_value) {
  *r_slot = p_value;
  script::RValueInitUndefined(&p_value);
}

// Through the reference's conversion, which the release build keeps as one function with the
// fast path's search inlined in it, rather than the fast path inlined into every call.
TSL_CALL_PATH void PutArgument(RValue* r_slot, const VariableRef& p_variable) {
  PutArgumentValue(r_slot, Value(p_variable));
}

TSL_CALL_PATH void FreeArguments(RValue* p_values, int p_count) noexcept {
  for (int i = 0; i < p_count; ++i) script::RValueFree(&p_values[i]);
}

TSL_CALL_PATH RValue** PointAtArguments(int p_argc, RValue* p_values, RValue** r_pointers) {
  for (int i = 0; i < p_argc; ++i) r_pointers[i] = &p_values[i];
  return r_pointers;
}

TSL_CALL_PATH Value CallBuiltin(script::BuiltinRoutine p_routine, const script::BuiltinFunction* p_entry,
                                int p_argc, const RValue* p_values, RValue* r_borrowed) {
  if (p_argc > 0) std::memcpy(r_borrowed, p_values, sizeof(RValue) * std::size_t(p_argc));
  Value result;
  script::CurrentBuiltinScope running(p_entry);
  p_routine(result, Context::InnermostSelf(), Context::InnermostOther(), p_argc, r_borrowed);
  return result;
}

TSL_CALL_PATH bool CallNumbers(const script::BuiltinFunction& p_entry, int p_argc, const RValue* p_values,
                               double* r_reals, double* r_result) {
  if (!p_entry.numbers || (p_entry.argument_count != -1 && p_entry.argument_count != p_argc)) return false;
  for (int i = 0; i < p_argc; ++i) {
    if (!script::IsKind(p_values[i], script::ValueKind::Real)) return false;
    r_reals[i] = p_values[i].val;
  }
  *r_result = p_entry.numbers(p_argc, r_reals);
  return true;
}

TSL_CALL_PATH Value CallFunction(const Function& p_function, int p_argc, RValue* p_values, RValue* r_borrowed,
                                 RValue** r_pointers, double* r_reals) {
  if (const script::BuiltinFunction* entry = p_function.Builtin()) {
    if (double number; CallNumbers(*entry, p_argc, p_values, r_reals, &number)) return Value(number);
    return CallBuiltin(entry->function, entry, p_argc, p_values, r_borrowed);
  }
  return CallFunction(p_function, p_argc, PointAtArguments(p_argc, p_values, r_pointers));
}

TSL_CALL_PATH Value CallScript(script::CompiledFunction p_script, int p_argc, RValue* p_values,
                               RValue** r_pointers) {
  return CallScript(p_script, p_argc, PointAtArguments(p_argc, p_values, r_pointers));
}

TSL_CALL_PATH Value CallMethod(const Value& p_callable, int p_argc, RValue* p_values, RValue** r_pointers) {
  return CallMethod(p_callable, p_argc, PointAtArguments(p_argc, p_values, r_pointers));
}

}  // namespace tsl

#undef TSL_CALL_PATH
