/*
 * Keeps the runner's native variables in a fixed table where a variable's position is its slot id.
 * Registration fills the next free entry and enters its name in a map, so a lookup by name gives a
 * slot and reads then go by slot to the getter. The order at start-up matters: reset, register the
 * instance group, mark its end, then register the rest.
 */
#include <cstring>

#include "runner/platform/Platform.h"
#include "runner/script/Hash_Map.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/String_Record.h"
#include "runner/script/Value.h"

namespace script {

namespace {

detail::BuiltinVariableTable& ScriptBuiltinVariables() {
  return ScriptSystem::State().builtin_variables;
}

}  // namespace

void ResetBuiltinVariableTable() {
  ClearBuiltinVariables();
  detail::BuiltinVariableTable& table = ScriptBuiltinVariables();
  delete table.names;
  table.names = new NameIndexMap();
}

// With 120 variables registered so far, slots 0 to 119 count as instance variables; a later
// registration does not change that.
void MarkBuiltinInstanceVariablesEnd() {
  ScriptBuiltinVariables().instance_count = ScriptBuiltinVariables().used;
}

void RegisterBuiltinVariable(const char* p_name, BuiltinGetter p_getter, BuiltinSetter p_setter) {
  detail::BuiltinVariableTable& table = ScriptBuiltinVariables();
  if (!table.names) table.names = new NameIndexMap();
  if (table.used == kBuiltinVariableCapacity) {
    platform::ReleaseConsole().OutputError("INTERNAL ERROR: Adding too many variables\n");
    return;
  }
  BuiltinVariable& entry = table.entries[table.used];
  RuntimeFree(entry.name);
  entry = BuiltinVariable{DuplicateCString(p_name), p_getter, p_setter, p_setter != nullptr};
  // The map is given the entry's own copy of the name, so the caller's text need not outlive the
  // call.
  table.names->Insert(entry.name, table.used);
  ++table.used;
}

void RegisterBuiltinVariableRows(std::span<const BuiltinVariableRow> p_rows) {
  for (const BuiltinVariableRow& row : p_rows) RegisterBuiltinVariable(row.name, row.getter, row.setter);
}

void RegisterBuiltinVariablesInOrder(std::span<const char* const> p_order,
                                     std::initializer_list<std::span<const BuiltinVariableRow>> p_sources) {
  // A name that no source offers takes no slot: for the order a, x, b with x offered nowhere, an
  // empty table gets a in slot 0 and b in slot 1.
  for (const char* name : p_order) {
    const BuiltinVariableRow* found = nullptr;
    for (std::span<const BuiltinVariableRow> source : p_sources) {
      for (const BuiltinVariableRow& row : source)
        if (std::strcmp(row.name, name) == 0) {
          found = &row;
          break;
        }
      if (found) break;
    }
    if (found) RegisterBuiltinVariable(found->name, found->getter, found->setter);
  }
}

int32_t FindBuiltinVariable(const char* p_name) {
  detail::BuiltinVariableTable& table = ScriptBuiltinVariables();
  if (!table.names || !p_name) return -1;
  const int32_t* slot = table.names->Find(p_name);
  return slot ? *slot : -1;
}

const char* GetBuiltinVariableName(int32_t p_slot) {
  const BuiltinVariable* entry = BuiltinVariableAt(p_slot);
  return entry ? entry->name : "<unknown built-in variable>";
}

bool GetBuiltinVariable(VVObjectBase* p_self, int32_t p_slot, int32_t p_index, RValue* r_out) {
  // The output is set up before the slot is checked, so it is initialised even when the slot is
  // unknown or has no getter.
  RValueInitUnset(r_out);
  const BuiltinVariable* entry = BuiltinVariableAt(p_slot);
  return entry && entry->getter ? entry->getter(p_self, p_index, r_out) : false;
}

const BuiltinVariable* BuiltinVariableAt(int32_t p_slot) {
  const detail::BuiltinVariableTable& table = ScriptBuiltinVariables();
  return p_slot >= 0 && p_slot < table.used ? &table.entries[p_slot] : nullptr;
}

int32_t BuiltinVariableCount() {
  return ScriptBuiltinVariables().used;
}
int32_t BuiltinInstanceVariableCount() {
  return ScriptBuiltinVariables().instance_count;
}

void ClearBuiltinVariables() {
  detail::BuiltinVariableTable& table = ScriptBuiltinVariables();
  // The whole array is walked, not just the used part; the emptied map is kept for the next
  // registrations.
  for (BuiltinVariable& entry : table.entries) {
    RuntimeFree(entry.name);
    entry = BuiltinVariable{};
  }
  table.used = 0;
  table.instance_count = 0;
  if (table.names) table.names->Clear();
}

}  // namespace script
