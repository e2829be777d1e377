#include "runner/script/Variable_Map.h"

#include "runner/script/Memory_NoDestroy.h"
#include "runner/script/Memory_Pool.h"

namespace script {

namespace {

using CellPool = CBucket<16, 1024 * 1024, false>;
constinit NoDestroy<CellPool> g_cell_pool;
constinit CellList g_main_cells;

RValue*& NextCell(RValue* p_cell) { return *reinterpret_cast<RValue**>(&p_cell->ptr); }

}  // namespace

RValue* AllocVariableCell() {
  if (RValue* cell = g_main_cells.head) {
    g_main_cells.head = NextCell(cell);
    if (!g_main_cells.head) g_main_cells.tail = nullptr;
    --g_main_cells.count;
    return cell;
  }
  return static_cast<RValue*>(g_cell_pool.Get().Allocate(false));
}

void FreeVariableCell(RValue* p_cell, CellList* p_collector_list) {
  CellList& list = p_collector_list ? *p_collector_list : g_main_cells;
  NextCell(p_cell) = list.head;
  list.head = p_cell;
  if (!list.tail) list.tail = p_cell;
  ++list.count;
}

void SpliceVariableCells(CellList* p_list) {
  if (!p_list->head) return;
  NextCell(p_list->tail) = g_main_cells.head;
  if (!g_main_cells.head) g_main_cells.tail = p_list->tail;
  g_main_cells.head = p_list->head;
  g_main_cells.count += p_list->count;
  *p_list = CellList{};
}

uint64_t GetVariableCellMemoryInUse() {
  return g_cell_pool.Get().FreeBytes() + uint64_t(g_main_cells.count) * sizeof(RValue);
}

}  // namespace script
