// The script built-ins of the resource group: script_exists, script_get_name, script_execute
// and script_execute_ext. A function is named by a number (a built-in below 100000, a script
// from 100000), a script reference or a method value.
//
// Calls through script_execute may run constructors: the pending-construction count is raised
// to 1 for the call and put back on every exit.
#include <optional>
#include <vector>

#include "runner/builtins/Builtins.h"
#include "runner/builtins/Builtins_Table.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace builtins {

namespace {

using script::RValue;
using script::ValueKind;
using script::VVObjectBase;

// Lets a constructor be called by number for the length of one call.
class ConstructorPermissionScope {
 public:
  ConstructorPermissionScope() : m_saved(script::PendingConstructions()) {
    script::PendingConstructions() = 1;
  }
  ~ConstructorPermissionScope() { script::PendingConstructions() = m_saved; }
  ConstructorPermissionScope(const ConstructorPermissionScope&) = delete;
  ConstructorPermissionScope& operator=(const ConstructorPermissionScope&) = delete;

 private:
  int32_t m_saved;
};

// Copies of values that hold their own references, released when the scope ends.
class ValueCopies {
 public:
  ValueCopies(const RValue* p_values, int32_t p_count) : m_values(size_t(p_count > 0 ? p_count : 0)) {
    for (size_t i = 0; i < m_values.size(); ++i) script::RValueCopyConstruct(&m_values[i], &p_values[i]);
  }
  ~ValueCopies() {
    for (RValue& value : m_values) script::RValueFree(&value);
  }
  ValueCopies(const ValueCopies&) = delete;
  ValueCopies& operator=(const ValueCopies&) = delete;
  RValue* Data() { return m_values.empty() ? nullptr : m_values.data(); }

 private:
  std::vector<RValue> m_values;
};

bool IsMethodObjectValue(const RValue& p_value) {
  return script::IsKind(p_value, ValueKind::Object) && p_value.pObj &&
         p_value.pObj->m_kind == script::ObjectKind::ScriptRef;
}

// The function number of argument 0: a method's function, else a script reference or a number.
int32_t FunctionArgument(const RValue* p_args, bool p_quiet) {
  if (IsMethodObjectValue(p_args[0])) return script::MethodFunctionIndex(p_args[0]);
  return script::ArgumentToRefIndexInRange(p_args, 0, script::kRefTagScript, script::GetScriptCount(),
                                           nullptr, true, p_quiet);
}

bool IsBuiltinNumber(int32_t p_function) {
  return p_function >= 0 && p_function < script::kFirstScriptFunction &&
         p_function < script::BuiltinFunctionCount();
}

// Calls function p_function with p_argc values; the values are the caller's and stay so.
void CallFunction(int32_t p_function, bool p_mark_running, RValue& r_result, VVObjectBase* p_self,
                  VVObjectBase* p_other, int32_t p_argc, RValue* p_values) {
  if (IsBuiltinNumber(p_function)) {
    const script::BuiltinFunction* entry = script::BuiltinFunctionAt(p_function);
    std::optional<script::CurrentBuiltinScope> running;
    if (p_mark_running) running.emplace(entry);
    script::CallBuiltinRoutine(entry->function, entry->argument_count, r_result, p_self, p_other, p_argc,
                               p_values);
    return;
  }
  if (!script::ScriptExists(p_function - script::kFirstScriptFunction)) {
    script::ReportRuntimeError("Trying to execute non-existing script.");
    return;
  }
  ValueCopies arguments(p_values, p_argc);
  RValue fresh;
  script::RValueInitUndefined(&fresh);
  (void)script::CallFunctionByIndex(p_function, p_self, p_other, p_argc > 0 ? p_argc : 0, &fresh,
                                    arguments.Data());
  script::RValueFree(&r_result);
  r_result = fresh;  // handed over with its reference
}

void ScriptExistsBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  bool exists = false;
  if (!IsMethodObjectValue(p_args[0])) {
    const int32_t index =
        script::ArgumentToRefIndexInRange(p_args, 0, script::kRefTagScript, 0, nullptr, true, true);
    exists = script::ScriptExists(index >= script::kFirstScriptFunction ? index - script::kFirstScriptFunction
                                                                        : index);
  }
  script::RValueSetReal(&r_result, exists ? 1 : 0);
}

// Kinds the method test refuses with an error: nothing is named after it.
bool IsUncallableKind(const RValue& p_value) {
  const ValueKind kind = script::KindOf(p_value);
  return kind == ValueKind::Array || kind == ValueKind::Ptr || kind == ValueKind::Vec3 ||
         kind == ValueKind::Vec4 || kind == ValueKind::Vec44 || kind == ValueKind::Accessor ||
         kind == ValueKind::Iterator;
}

void ScriptGetNameBuiltin(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  const bool callable = script::JS_IsCallable(p_args[0]);
  if (IsUncallableKind(p_args[0])) return;
  if (callable && IsMethodObjectValue(p_args[0])) {
    auto* method = static_cast<script::CScriptRef*>(p_args[0].pObj);
    if (!method->m_name && method->m_compiled)
      if (const script::CScript* owner = script::FindScriptByFunction(method->m_compiled))
        method->m_name = owner->m_name;
    if (method->m_name) script::RValueSetStringCopy(&r_result, method->m_name);
    return;
  }
  const int32_t index = FunctionArgument(p_args, false);
  const char* name = "<undefined>";
  if (index >= script::kFirstScriptFunction) {
    const char* script_name = script::GetScriptName(index - script::kFirstScriptFunction);
    if (script_name) name = script_name;
  } else if (index >= 0) {
    name = IsBuiltinNumber(index) ? script::BuiltinFunctionAt(index)->name : "<unknown>";
  }
  script::RValueSetStringCopy(&r_result, name);
}

void ScriptExecuteBuiltin(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                          RValue* p_args) {
  const int32_t function = FunctionArgument(p_args, false);
  ConstructorPermissionScope permission;
  CallFunction(function, true, r_result, p_self, p_other, p_argc > 0 ? p_argc - 1 : 0, p_args + 1);
}

// (function, [argument array], [offset], [count]): the array's elements from the offset on.
void ScriptExecuteExtBuiltin(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                             RValue* p_args) {
  const bool has_array = p_argc >= 2 && script::IsKind(p_args[1], ValueKind::Array);
  const RValue* values = nullptr;
  int32_t count = 0;
  if (has_array && p_args[1].pArray) {
    values = p_args[1].pArray->m_elements;
    count = p_args[1].pArray->m_length;
  }
  if (p_argc >= 3) {
    const int32_t offset = script::ArgumentToInt32(p_args, 2);
    if (offset < 0 || offset > count) {
      script::ReportRuntimeError("array base offset %d is out of range 0..%d", offset, count);
      return;
    }
    if (values) values += offset;
    count -= offset;
  }
  if (p_argc >= 4) {
    const int32_t wanted = script::ArgumentToInt32(p_args, 3);
    if (wanted < count) count = wanted;
  }
  if (p_argc >= 2 && !has_array) {
    script::ReportRuntimeError("script_execute_ext : argument 2 is not an array");
    return;
  }
  const int32_t function = FunctionArgument(p_args, false);
  ConstructorPermissionScope permission;
  // A negative count passes no values.
  ValueCopies copies(values, count);
  CallFunction(function, false, r_result, p_self, p_other, count > 0 ? count : 0, copies.Data());
}

constexpr BuiltinRow kScriptBuiltins[] = {
    {"script_exists", 1, ScriptExistsBuiltin},
    {"script_get_name", 1, ScriptGetNameBuiltin},
    {"script_execute", -1, ScriptExecuteBuiltin},
    {"script_execute_ext", -1, ScriptExecuteExtBuiltin},
};

}  // namespace

std::span<const BuiltinRow> ScriptBuiltins() {
  return kScriptBuiltins;
}

}  // namespace builtins
