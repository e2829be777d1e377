#pragma once
// Variable cells and variable maps.
//
// Every variable of a struct or instance lives in its own 16-byte cell (one RValue) that never
// moves while the variable exists, so a pointer to a variable stays valid for its whole life.
// An object's `VariableMap` maps slot ids (see Variable_Names.h) to cells.
//
// Cells come from the cell pool (16-byte blocks, 1 MB pages) through an unlocked main-thread
// free list; cells freed on the collector thread go to the collector's own list (see
// GC_Collector.h) and are spliced back by the main thread. Cells are never returned to the pool.

#include <cstdint>

#include "runner/script/Hash_Map.h"
#include "runner/script/Value.h"

namespace script {

using VariableMap = RobinHoodMap<int32_t, RValue*, SlotIdKeyTraits>;

// A list of free cells linked through their payload.
struct CellList {
  RValue* head = nullptr;
  RValue* tail = nullptr;
  int64_t count = 0;
};

// A cell for a new variable; the caller sets its kind and payload. Main thread.
[[nodiscard]] RValue* AllocVariableCell();
// Gives a cell back: to p_collector_list when given (collector thread), else the main list.
void FreeVariableCell(RValue* p_cell, CellList* p_collector_list = nullptr);
// Puts every cell of p_list on the head of the main list and empties p_list. Main thread.
void SpliceVariableCells(CellList* p_list);
// (cells free in the pool + cells on the main list) x 16: counted as free memory.
[[nodiscard]] uint64_t GetVariableCellMemoryInUse();

}  // namespace script
