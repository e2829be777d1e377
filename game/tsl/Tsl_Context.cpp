/*
 * Carries calls from game code to the runtime's entry points, lending them the innermost context's
 * self and other. The block calls of Tsl_Call_Path.h end here once their arguments are pointed at,
 * except function names with a kept built-in entry. Arguments stay the caller's to free.
 */
#include "game/tsl/Tsl_Context.h"

#if TSL_REF_CALLS
#include "game/tsl/Tsl_Call_Path.h"
#endif

#include "game/tsl/Tsl_Function.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace tsl {

Value Arguments::operator[](int p_index) const {
  // With one argument passed and three declared, Count() is 3 but the array holds one pointer, so
  // indices 1 and 2 must return before reading it.
  if (p_index < 0 || p_index >= m_passed) return Value();
  return Value::Copy(*m_args[p_index]);
}

Value CallFunction(const Function& p_function, int p_argc, RValue** p_args) {
  Value result;
  const int32_t index = p_function.Index();
  if (index < 0) {
    script::ReportRuntimeError("%s is not a function", p_function.Name());
    return result;
  }
  VVObjectBase* self = Context::InnermostSelf();
  VVObjectBase* other = Context::InnermostOther();
  // The tests run in ascending order, so each branch relies on the earlier ones having taken the
  // lower indices.
  if (index < script::kFirstScriptFunction) {
    script::CallBuiltinByIndex(self, other, result, p_argc, index, p_args);
  } else if (index < script::kFirstExtensionFunction) {
    // This entry takes a callable value, so the index travels as a real.
    script::CallMethodOrFunction(self, other, result, p_argc, Value(double(index)), p_args);
  } else {
    script::CallExtensionFunction(self, other, result, p_argc, index, p_args);
  }
  return result;
}

Value CallMethod(const Value& p_callable, int p_argc, RValue** p_args) {
  Value result;
  script::CallMethodOrFunction(Context::InnermostSelf(), Context::InnermostOther(), result, p_argc,
                               p_callable, p_args);
  return result;
}

Value CallScript(script::CompiledFunction p_script, int p_argc, RValue** p_args) {
  Value result;
  p_script(Context::InnermostSelf(), Context::InnermostOther(), result, p_argc, p_args);
  return result;
}

void ConstructorStart(VVObjectBase* p_new_struct) {
  // A null struct is passed on with a null prototype, not dereferenced.
  script::ConstructorPrologue(p_new_struct, p_new_struct ? p_new_struct->m_prototype : nullptr);
}

Value Method(script::CompiledFunction p_function, VVObjectBase* p_self) {
  Value value;
  script::RValueInitMethod(&value, p_function, p_self);
  return value;
}

script::BuiltinRoutine NewRoutine() {
  return script::BuiltinNewTSLObject;
}

}  // namespace tsl
