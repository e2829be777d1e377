#pragma once
// Variable names and their slot ids.
//
// Compiled code and collected objects name variables by slot id: ids below 100000 are built-in
// variables (the built-in variable table, instance variables first); every other name used
// anywhere in the game gets one id of 100000 + p, shared by all instances, structs and the
// global struct. The tables fill while the game data is linked and grow when scripts create
// variables by name; names are never removed, so a slot id stays valid for the whole run.
//
// Threads: main thread only.

#include <cstdint>

namespace script {

inline constexpr int32_t kFirstScriptVariableSlot = 100000;

// Empties and re-sizes the global and script name tables (before the variable table is read).
void VariableNamesResize(int32_t p_global_count, int32_t p_script_name_capacity);
// Registers a name while the game data is read (globals by position, then the map, built-ins,
// else a new slot).
int32_t VariableNamesBuildIndex(const char* p_name);
// Registers a global variable name at the next global position.
void VariableNamesAddGlobal(const char* p_name);
// The load-time resolution of the old variable-table layout and the link step.
int32_t VariableIndexAtLoad(const char* p_name);
// The run-time resolution: the existing slot, the built-in's id, or a new slot.
int32_t VariableSlotFromName(const char* p_name);
// The name map's slot, or -1; never creates.
int32_t VariableSlotLookup(const char* p_name);
// The name of the member the collector calls on an unreachable object before freeing it.
inline constexpr const char* kDisposeMemberName = "@@Dispose@@";
// VariableSlotLookup(kDisposeMemberName), kept as the map changes: -1 while no script named it.
int32_t VariableDisposeSlot();
// The name map's slot when present, else the built-in variable's id, else -1; never creates.
int32_t VariableSlotFromNameOrBuiltin(const char* p_name);
// For the debugger link: a built-in first; else, for kinds 0, 1, 2 and 4, the name map's slot.
int32_t VariableSlotByKind(const char* p_name, int32_t p_kind);
void VariableNameRegister(const char* p_name, int32_t p_slot);
// The link step's instance variables: names slot 100000 + p_position in both the script and the
// load-time name lists (growing them to cover it; positions in between stay empty) and in the
// name map. A negative position does nothing.
void VariableNamesPlaceAt(int32_t p_position, const char* p_name);
// The name of a slot; "<unknown variable>" for an id past the known names.
const char* VariableNameFromSlot(int32_t p_slot);
// Selects the old variable-table layout for VariableNameFromSlot.
void VariableNamesUseLoadTimeLayout(bool p_old_layout);
int32_t VariableNamesScriptCount();
int32_t VariableNamesScriptCapacity();

}  // namespace script
