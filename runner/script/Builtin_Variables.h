#pragma once
// The built-in variable table: the variables the runner implements natively.
//
// A fixed table of 500 entries; a variable's position is its slot id. Instance variables are
// registered first (slot ids 0 to the instance-variable count - 1), then the game-wide ones,
// so the registration order fixes every slot id. Filled at start-up, read-only while the game
// runs. Main thread only.

#include <cstdint>
#include <initializer_list>
#include <span>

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

// One variable as its owner offers it for registration.
struct BuiltinVariableRow {
  const char* name;
  BuiltinGetter getter;
  BuiltinSetter setter;  // null: read-only
};

// Clears the table and makes an empty name map (the groups register afterwards).
void ResetBuiltinVariableTable();
// Records the used count as the instance-variable count (after the instance group).
void MarkBuiltinInstanceVariablesEnd();
void RegisterBuiltinVariable(const char* p_name, BuiltinGetter p_getter, BuiltinSetter p_setter);
void RegisterBuiltinVariableRows(std::span<const BuiltinVariableRow> p_rows);
// Registers the names of p_order in that order, each from the first of p_sources that offers
// it; a name none offers is left out.
void RegisterBuiltinVariablesInOrder(std::span<const char* const> p_order,
                                     std::initializer_list<std::span<const BuiltinVariableRow>> p_sources);
// The variables the script runtime owns: the running script's arguments and the last error.
std::span<const BuiltinVariableRow> ScriptVariableRows();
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
