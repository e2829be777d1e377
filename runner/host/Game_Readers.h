#pragma once
// Inside the game loader: the readers of the chunks the host reads itself, and the steps of the
// main pass that live in their own files. Not for other subsystems (they use Game_Chunks.h,
// Game_Header.h and Game_Load.h).
//
// Every reader follows the contract of Game_Chunks.h: bounds-checked reads, staging, commit on
// success, Refuse with a reason otherwise.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/host/Game_Chunks.h"

namespace host {

// --- Header chunks (Game_Header.cpp) --------------------------------------------------------------
ChunkStatus ReadGeneralSettingsFirst(ChunkInput& p_chunk);
ChunkStatus ReadGeneralSettingsMain(ChunkInput& p_chunk);
ChunkStatus ReadStringTable(ChunkInput& p_chunk);
ChunkStatus NoteCodeChunk(ChunkInput& p_chunk);
ChunkStatus ReadGlobalScripts(ChunkInput& p_chunk);
ChunkStatus ReadGameEndScripts(ChunkInput& p_chunk);
ChunkStatus ReadFeatures(ChunkInput& p_chunk);
ChunkStatus ReadTexturePages(ChunkInput& p_chunk);
ChunkStatus ReadTexturePageEntries(ChunkInput& p_chunk);
ChunkStatus ReadScripts(ChunkInput& p_chunk);
ChunkStatus LogNineSlice(ChunkInput& p_chunk);
// Chunks handled in the first pass or not read at all.
ChunkStatus ReadNothing(ChunkInput& p_chunk);
struct VariableTableInfo;
void SetVariableTableInfo(const VariableTableInfo& p_info);
// Forgets the records of the first pass (a new file is about to be walked).
void ForgetFirstPassRecords();
// Forgets every header record (the game data is released).
void ForgetHeaderRecords();

// --- Bytecode references (Game_Bytecode.cpp) -----------------------------------------------------
ChunkStatus ReadVariableRefs(ChunkInput& p_chunk);
ChunkStatus ReadFunctionRefs(ChunkInput& p_chunk);
ChunkStatus RenumberOldBytecode(ChunkInput& p_chunk);
// The code entries that carry bytecode (the new layouts), for the code table.
ChunkStatus ReadBytecodeEntries(ChunkInput& p_chunk);

// --- Options (Game_Options.cpp) ---------------------------------------------------------------------
ChunkStatus ReadOptionsChunk(ChunkInput& p_chunk);

// --- Link (Game_Link.cpp) ---------------------------------------------------------------------------
// The game's variable slot counts: set by the variable table, then by the link record.
struct SlotCounts {
  int32_t global = 0;
  int32_t instance = 0;
};
SlotCounts& GetSlotCounts();
// Main pass, before the walk: the slot counts and the global names of the link record. The
// link's names take their slots first; the file's bytecode is then bound again among them.
void PrepareVariableSlots();
// Binds the variable uses of the file's bytecode again, by name, to the slots the names have now.
void RebindBytecodeVariables();
// Main pass, before the walk: the root prototype, the global struct with its object container,
// made a collector root; starts the collector thread.
void CreateGlobalStruct();
// Main pass, after the walk: binds the link record's variables, functions and call-site targets.
void LinkCompiledCode();

// --- Loader (Game_Load.cpp) -------------------------------------------------------------------------
// A fatal load error: the walk stops and the entry is asked to end the process with p_code.
void RequestLoadExit(int p_code);

}  // namespace host
