/*
 * Turns variable names into numeric slot ids and back, using name lists indexed by position and a
 * map from name to id. A position in the script list plus 100000 is the id, so a new name is first
 * appended to script_names and then entered in the map under that id. Loading can also resolve
 * names through the global list or load_time_names, while VariableSlotFromName asks the map first.
 * The lookups share the one table set in ScriptSystem::State(). Sizing has to come before names
 * are added, because VariableNamesResize discards the global and script names and the map.
 */
#include "runner/script/Variable_Names.h"

#include <cstring>

#include "runner/platform/Platform.h"
#include "runner/script/Hash_Map.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/String_Record.h"

namespace script {

namespace detail {

// Frees the strings as well as the array, since each entry is a duplicate made by Append or
// PlaceAt. The new array is not cleared, so entries at or beyond used must not be read.
void NameList::Reset(int32_t p_capacity) {
  for (int32_t i = 0; i < used; ++i) RuntimeFree(names[i]);
  RuntimeFree(names);
  names = p_capacity > 0 ? static_cast<char**>(MemAlloc(sizeof(char*) * size_t(p_capacity))) : nullptr;
  used = 0;
  capacity = names ? p_capacity : 0;
}

int32_t NameList::Append(const char* p_name) {
  if (used == capacity) {
    // Grows by about half: 8 becomes 13. The + 2 gets small lists moving, as capacity 0 becomes 1
    // and 1 becomes 2, where a plain 3/2 would leave both unchanged.
    int32_t grown = (capacity * 3 + 2) / 2;
    auto* moved = static_cast<char**>(MemRealloc(names, sizeof(char*) * size_t(grown)));
    RUNNER_ASSERT(moved != nullptr, "the variable name list can grow");
    names = moved;
    capacity = grown;
  }
  names[used] = DuplicateCString(p_name);
  return used++;
}

void NameList::PlaceAt(int32_t p_position, const char* p_name) {
  if (p_position >= capacity) {
    int32_t grown = p_position + 1;
    names = static_cast<char**>(MemRealloc(names, sizeof(char*) * size_t(grown)));
    for (int32_t i = capacity; i < grown; ++i) names[i] = nullptr;
    capacity = grown;
  }
  // Append grows the array without clearing it, so the skipped entries may hold garbage. Nulling
  // them lets VariableIndexAtLoad recognise and skip the gaps.
  for (int32_t i = used; i < p_position; ++i) names[i] = nullptr;
  if (p_position < used) RuntimeFree(names[p_position]);
  names[p_position] = DuplicateCString(p_name);
  if (p_position >= used) used = p_position + 1;
}

VariableNameTables::VariableNameTables() {
  script_names.Reset(8);
  global_names.Reset(8);
  name_map = new NameIndexMap();
}

// Frees every list and the name map.
void ReleaseVariableNames(VariableNameTables& p_tables) {
  p_tables.script_names.Reset(0);
  p_tables.global_names.Reset(0);
  p_tables.load_time_names.Reset(0);
  delete p_tables.name_map;
  p_tables.name_map = nullptr;
  p_tables.map_keys.Reset(0);
  p_tables.dispose_slot = -1;
}

}  // namespace detail

namespace {

using detail::NameList;
using detail::VariableNameTables;

VariableNameTables& ScriptNames() {
  return ScriptSystem::State().names;
}

void MapInsert(VariableNameTables& p_tables, const char* p_name, int32_t p_slot) {
  int32_t at = p_tables.map_keys.Append(p_name);
  // The map gets the duplicate held by map_keys, not the caller's pointer, which may be
  // short-lived. Growing map_keys later moves only the pointer array, so the key string stays
  // where it is.
  p_tables.name_map->Insert(p_tables.map_keys.names[at], p_slot);
  if (std::strcmp(p_name, kDisposeMemberName) == 0) p_tables.dispose_slot = p_slot;
}

int32_t NewScriptSlot(VariableNameTables& p_tables, const char* p_name) {
  // The first name after a reset gets 100000, the next 100001.
  int32_t slot = kFirstScriptVariableSlot + p_tables.script_names.Append(p_name);
  MapInsert(p_tables, p_name, slot);
  return slot;
}

}  // namespace

void VariableNamesResize(int32_t p_global_count, int32_t p_script_name_capacity) {
  VariableNameTables& tables = ScriptNames();
  tables.global_names.Reset(p_global_count);
  tables.script_names.Reset(p_script_name_capacity);
  // The map goes before map_keys frees the strings it was given as keys.
  delete tables.name_map;
  tables.map_keys.Reset(8);
  tables.name_map = new NameIndexMap();
  tables.dispose_slot = -1;
}

int32_t VariableNamesBuildIndex(const char* p_name) {
  VariableNameTables& tables = ScriptNames();
  // Globals take precedence and return their bare list position, without the 100000 offset.
  for (int32_t i = 0; i < tables.global_names.used; ++i)
    if (std::strcmp(tables.global_names.names[i], p_name) == 0) return i;
  if (const int32_t* slot = tables.name_map->Find(p_name); slot && *slot >= 0) return *slot;
  if (int32_t builtin = FindBuiltinVariable(p_name); builtin >= 0) return builtin;
  return NewScriptSlot(tables, p_name);
}

void VariableNamesAddGlobal(const char* p_name) {
  ScriptNames().global_names.Append(p_name);
}

int32_t VariableIndexAtLoad(const char* p_name) {
  if (int32_t builtin = FindBuiltinVariable(p_name); builtin >= 0) return builtin;
  NameList& list = ScriptNames().load_time_names;
  // This search stays within load_time_names: the third name appended to an empty list gets
  // 100002, and the name map is not told.
  for (int32_t i = 0; i < list.used; ++i)
    if (list.names[i] && std::strcmp(list.names[i], p_name) == 0) return kFirstScriptVariableSlot + i;
  return kFirstScriptVariableSlot + list.Append(p_name);
}

int32_t VariableSlotFromName(const char* p_name) {
  VariableNameTables& tables = ScriptNames();
  // A name present in the map wins over a built-in of the same name; VariableSlotByKind checks in
  // the opposite order.
  if (const int32_t* slot = tables.name_map->Find(p_name)) return *slot;
  if (int32_t builtin = FindBuiltinVariable(p_name); builtin >= 0) return builtin;
  return NewScriptSlot(tables, p_name);
}

int32_t VariableSlotLookup(const char* p_name) {
  const int32_t* slot = ScriptNames().name_map->Find(p_name);
  return slot ? *slot : -1;
}

int32_t VariableDisposeSlot() {
  return ScriptNames().dispose_slot;
}

int32_t VariableSlotFromNameOrBuiltin(const char* p_name) {
  int32_t slot = VariableSlotLookup(p_name);
  return slot >= 0 ? slot : FindBuiltinVariable(p_name);
}

int32_t VariableSlotByKind(const char* p_name, int32_t p_kind) {
  if (int32_t builtin = FindBuiltinVariable(p_name); builtin >= 0) return builtin;
  if (p_kind == 0 || p_kind == 1 || p_kind == 2 || p_kind == 4) return VariableSlotLookup(p_name);
  return -1;
}

void VariableNameRegister(const char* p_name, int32_t p_slot) {
  MapInsert(ScriptNames(), p_name, p_slot);
}

void VariableNamesPlaceAt(int32_t p_position, const char* p_name) {
  if (p_position < 0) return;
  VariableNameTables& tables = ScriptNames();
  // Both lists get the name at the same position, so VariableNameFromSlot answers alike under
  // either layout.
  tables.script_names.PlaceAt(p_position, p_name);
  tables.load_time_names.PlaceAt(p_position, p_name);
  MapInsert(tables, p_name, kFirstScriptVariableSlot + p_position);
}

const char* VariableNameFromSlot(int32_t p_slot) {
  if (p_slot < kFirstScriptVariableSlot) return GetBuiltinVariableName(p_slot);
  int32_t p = p_slot - kFirstScriptVariableSlot;
  const VariableNameTables& tables = ScriptNames();
  const NameList& list = tables.old_layout ? tables.load_time_names : tables.script_names;
  // A gap left by PlaceAt is below used, so it returns null, not the placeholder text.
  return p < list.used ? list.names[p] : "<unknown variable>";
}

void VariableNamesUseLoadTimeLayout(bool p_old_layout) {
  ScriptNames().old_layout = p_old_layout;
}
int32_t VariableNamesScriptCount() {
  return ScriptNames().script_names.used;
}
int32_t VariableNamesScriptCapacity() {
  return ScriptNames().script_names.capacity;
}

}  // namespace script
