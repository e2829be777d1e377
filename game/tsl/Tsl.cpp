/*
 * Connects game code to the script runtime: names become variable slots and function indices kept
 * in their links, and small helpers build structs and arrays, fill a caller's result or throw a
 * script value. The cached function lookup reads the index in its link, so names must be resolved
 * first.
 */
#include "game/tsl/Tsl.h"

#include "runner/script/Script.h"
#include "runner/script/Script_Exception.h"
#include "runner/script/Script_Host.h"

namespace tsl {

// --- Names ----------------------------------------------------------------------------------------------

int32_t Variable::ResolveSlot() const {
  m_link.id = script::VariableSlotFromName(m_link.name);
  return m_link.id;
}

const script::BuiltinFunction* Function::CacheBuiltin() const {
  m_cached_index = m_link.id;
  // The generation is stored beside the pointer so that a cached entry can be matched to the
  // builtin table it came from.
  m_cached_generation = script::BuiltinTableGeneration();
  // Indices from kFirstScriptFunction up are not in the builtin table, so they cache null.
  m_cached = m_link.id < script::kFirstScriptFunction ? script::BuiltinFunctionAt(m_link.id) : nullptr;
  return m_cached;
}

std::vector<std::string> ResolveNames(std::initializer_list<Variable*> p_variables,
                                      std::initializer_list<Function*> p_functions) {
  std::vector<std::string> missing;
  for (Variable* name : p_variables) name->Link()->id = script::VariableSlotFromName(name->Name());
  for (Function* name : p_functions) {
    // Only functions can be reported missing; variables get their slot above without a check.
    if (!script::FindFunctionIndexByName(name->Name(), &name->Link()->id)) missing.emplace_back(name->Name());
  }
  return missing;
}

std::vector<std::string> UnresolvedNames(script::LinkName* const* p_function_table) {
  std::vector<std::string> missing;
  // The table ends at a null entry; a null table yields an empty list.
  for (; p_function_table && *p_function_table; ++p_function_table)
    if ((*p_function_table)->id < 0) missing.emplace_back((*p_function_table)->name);
  return missing;
}

// --- Creation, results and throws -----------------------------------------------------------------------

Value NewStruct() {
  Value value;
  script::RValueInitNewStruct(&value);
  return value;
}

Value NewStruct(std::initializer_list<std::pair<const Variable&, Value>> p_members) {
  Value value = NewStruct();
  Holder members(value.Object());
  for (const auto& [name, member] : p_members) members[name] = member;
  return value;
}

Value NewArray(std::initializer_list<Value> p_elements) {
  Value value;
  script::RValueInitNewArray(&value, 0);
  int32_t index = 0;
  // The array starts at length 0, so three elements are stored at indices 0, 1 and 2.
  for (const Value& element : p_elements) value.Set(index++, element);
  return value;
}

RValue& Return(RValue& r_result, const Value& p_value) {
  script::RValueAssign(&r_result, &p_value);
  return r_result;
}

void Throw(const Value& p_value) {
  script::ThrowValue(p_value);
}

}  // namespace tsl
