#pragma once
// Global variables: the variables of the global struct, reached by slot id, the table of
// global-slot flags, and the saved form of the globals inside a saved game.
// Main thread only.

#include <cstdint>

#include "runner/script/Value.h"

namespace script {

// Makes the flag table 10000 zero bytes.
void ResetGlobalSlotFlags();
bool IsGlobalVariableSlot(int32_t p_slot);
// The number of globals the game data declares.
void SetGlobalVariableCount(int32_t p_count);
int32_t GlobalVariableCount();

bool GetGlobalVariable(int32_t p_slot, int32_t p_index, RValue* out_value, bool p_for_write, bool p_grow);
void SetGlobalVariable(int32_t p_slot, int32_t p_index, const RValue* p_value);
// A store into a global as the game's code makes it: by SetGlobalVariable when the global struct
// has kObjectGlobalTables, else as an object variable of the struct (a game that declares none
// keeps its globals in the map all the same); nothing without a global struct.
void StoreGlobalVariable(int32_t p_slot, int32_t p_index, const RValue* p_value);

void WriteGlobalsToBuffer(ValueStream* p_buffer);
// False (nothing changed) when the saved form declares another number of globals.
bool ReadGlobalsFromBuffer(ValueStream* p_buffer);
// Reads the saved form as ReadGlobalsFromBuffer would and drops it: whether that would take it.
// Nothing is reported and nothing of the game changes.
[[nodiscard]] bool CheckGlobalsInBuffer(ValueStream* p_buffer);

}  // namespace script
