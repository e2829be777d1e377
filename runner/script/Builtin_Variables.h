#pragma once
// The built-in variable table: the variables the runner implements natively.
//
// A fixed table of 500 entries; a variable's position is its slot id. Instance variables are
// registered first (slot ids 0 to the instance-variable count - 1), then the game-wide ones,
// so the registration order fixes every slot id. Filled at start-up, read-only while the game
// runs. Main thread only.

#include <cstdint>

namespace script {

struct RValue;
class VVObjectBase;

inline constexpr int32_t kBuiltinVariableCapacity = 500;
// Slot ids below this bound are treated as built-in by the access routines.
inline constexpr int32_t kBuiltinSlotBound = 10000;
// The element index of an access without index.
inline constexpr int32_t kNoElementIndex = INT32_MIN;

using BuiltinGetter = bool (*)(VVObjectBase* p_self, int32_t p_index, RValue* r_out);
using BuiltinSetter = bool (*)(VVObjectBase* p_self, int32_t p_index, const RValue* p_value);

struct BuiltinVariable {
  char* name;
  BuiltinGetter getter;
  BuiltinSetter setter;
  bool settable;
};

// Clears the table and makes an empty name map (the groups register afterwards).
void ResetBuiltinVariableTable();
// Records the used count as the instance-variable count (after the instance group).
void MarkBuiltinInstanceVariablesEnd();
void RegisterBuiltinVariable(const char* p_name, BuiltinGetter p_getter, BuiltinSetter p_setter);
// The slot id of a built-in variable, or -1.
int32_t FindBuiltinVariable(const char* p_name);
// The name of a slot id; "<unknown built-in variable>" outside the table.
const char* GetBuiltinVariableName(int32_t p_slot);
// Sets r_out unset, then calls the getter; false for an id outside the table.
bool GetBuiltinVariable(VVObjectBase* p_self, int32_t p_slot, int32_t p_index, RValue* r_out);
const BuiltinVariable* BuiltinVariableAt(int32_t p_slot);
int32_t BuiltinVariableCount();
int32_t BuiltinInstanceVariableCount();
void ClearBuiltinVariables();

}  // namespace script
