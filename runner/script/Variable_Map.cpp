#include "runner/script/Variable_Map.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <new>

#include "runner/script/Memory_NoDestroy.h"
#include "runner/script/Memory_Pool.h"

namespace script {

namespace {

// The variable cells' pool and the main thread's list of cells given back. Like the memory
// manager's pools they serve from before the first script owner to after the last: a cell that
// still holds a value when an owner goes (one its last collection could not reach) stays
// reachable, and the next owner takes up the same free cells.
using CellPool = CBucket<16, 1024 * 1024, false>;
constinit NoDestroy<CellPool> g_cell_pool;
constinit CellList g_main_cells;

RValue*& NextCell(RValue* p_cell) {
  return *reinterpret_cast<RValue**>(&p_cell->ptr);
}

}  // namespace

RValue* AllocVariableCell() {
  CellList& cells = g_main_cells;
  if (RValue* cell = cells.head) {
    cells.head = NextCell(cell);
    if (!cells.head) cells.tail = nullptr;
    --cells.count;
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
  ++list.given_back;
}

void SpliceVariableCells(CellList* p_list) {
  if (!p_list->head) return;
  CellList& cells = g_main_cells;
  NextCell(p_list->tail) = cells.head;
  if (!cells.head) cells.tail = p_list->tail;
  cells.head = p_list->head;
  cells.count += p_list->count;
  cells.given_back += uint64_t(p_list->count);
  *p_list = CellList{};
}

// ---------------------------------------------------------------------------------------------
// Variable maps
// ---------------------------------------------------------------------------------------------

VariableMap* VariableMap::Make() {
  void* block = MemAlloc(SmallBytes(kInitialCapacity), false);
  if (!block) return nullptr;
  auto* map = new (block) VariableMap();
  map->m_capacity = uint16_t(kInitialCapacity);
  return map;
}

void VariableMap::Destroy(VariableMap* p_map) {
  if (!p_map) return;
  if (p_map->IsLarge()) p_map->Large()->~VariableHashMap();
  MemFree(p_map);
}

VariableMap* VariableMap::Regrown(uint32_t p_capacity) {
  if (p_capacity > kSmallMembers) {
    void* block = MemAlloc(kLargeOffset + sizeof(VariableHashMap), false);
    if (!block) return nullptr;
    auto* map = new (block) VariableMap();
    map->m_capacity = kLargeMark;
    VariableHashMap* large = new (map->Large()) VariableHashMap();
    large->Resize(kSmallMembers * 2);
    for (uint32_t i = 0; i < m_used; ++i) large->Insert(Keys()[i], Cells()[i]);
    return map;
  }
  void* block = MemAlloc(SmallBytes(p_capacity), false);
  if (!block) return nullptr;
  auto* map = new (block) VariableMap();
  map->m_capacity = uint16_t(p_capacity);
  map->m_used = m_used;
  std::memcpy(map->Keys(), Keys(), sizeof(int32_t) * m_used);
  std::memcpy(map->Cells(), Cells(), sizeof(RValue*) * m_used);
  return map;
}

void VariableMap::Insert(VariableMap*& r_map, int32_t p_slot, RValue* p_cell, const void* p_in_place) {
  VariableMap* map = r_map;
  if (map->IsLarge()) {
    map->Large()->Insert(p_slot, p_cell);
    return;
  }
  if (RValue** found = map->Find(p_slot)) {
    *found = p_cell;
    return;
  }
  if (map->m_used == map->m_capacity) {
    VariableMap* grown = map->Regrown(GrownCapacity(map->m_capacity));
    RUNNER_ASSERT(grown, "variable map could not grow");
    if (map != p_in_place) MemFree(map);
    r_map = map = grown;
    if (map->IsLarge()) {
      map->Large()->Insert(p_slot, p_cell);
      return;
    }
  }
  map->Keys()[map->m_used] = p_slot;
  map->Cells()[map->m_used] = p_cell;
  ++map->m_used;
}

RValue** VariableMap::FindLarge(int32_t p_slot) {
  return Large()->FindPastHome(p_slot);
}

bool VariableMap::Remove(int32_t p_slot) {
  if (IsLarge()) return Large()->Remove(p_slot);
  int32_t* keys = Keys();
  RValue** cells = Cells();
  for (uint32_t i = 0; i < m_used; ++i) {
    if (keys[i] != p_slot) continue;
    // The rest moves down one place, so the members keep their order.
    std::memmove(keys + i, keys + i + 1, sizeof(int32_t) * (m_used - i - 1));
    std::memmove(cells + i, cells + i + 1, sizeof(RValue*) * (m_used - i - 1));
    --m_used;
    return true;
  }
  return false;
}

void VariableMap::Clear() {
  if (IsLarge())
    Large()->Clear();
  else
    m_used = 0;
}

bool VariableMap::EntryAt(uint32_t p_index, int32_t* r_slot, RValue** r_cell) const {
  if (IsLarge()) {
    const VariableHashMap::Entry* entry = LargeConst()->EntryAt(p_index);
    if (!entry) return false;
    *r_slot = entry->key;
    *r_cell = entry->value;
    return true;
  }
  if (p_index >= m_used) return false;
  *r_slot = Keys()[p_index];
  *r_cell = Cells()[p_index];
  return true;
}

// ---------------------------------------------------------------------------------------------
// Rooms
// ---------------------------------------------------------------------------------------------

void VariableMapRoom::Reset(VariableMap* p_block) {
  static_assert(VariableMap::SmallBytes(1) == sizeof(VariableMapRoom), "a one-member map fills a room");
  static_assert(offsetof(VariableMap, m_capacity) == 0 && std::endian::native == std::endian::little,
                "the capacity's low byte is the room's first byte");
  static_assert(VariableMap::kHeaderBytes == 4 && sizeof(uintptr_t) == 8,
                "the first key is the word's top half");
  static_assert(alignof(VariableMap*) >= 2, "a block pointer is even");
  if (p_block) {
    auto word = reinterpret_cast<uintptr_t>(p_block);
    std::memcpy(m_bytes, &word, sizeof(word));
    return;
  }
  VariableMap* map = new (m_bytes) VariableMap();
  map->m_capacity = 1;
  map->Keys()[0] = kNoMapKey;
}

VariableMap* VariableMapRoom::Make() {
  if (VariableMap* map = Get()) return map;
  InPlace()->Keys()[0] = 0;  // an empty map in place, told from no map by its key
  return InPlace();
}

void VariableMapRoom::Insert(int32_t p_slot, RValue* p_cell) {
  VariableMap* map = Make();
  VariableMap* before = map;
  VariableMap::Insert(map, p_slot, p_cell, m_bytes);
  if (map != before) Reset(map);
}

void VariableMapRoom::Destroy() {
  if (!HoldsMap()) VariableMap::Destroy(Get());
  Reset(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Cell counts
// ---------------------------------------------------------------------------------------------

uint64_t VariableCellsGivenBack() {
  return g_main_cells.given_back;
}

uint64_t GetVariableCellMemoryInUse() {
  return g_cell_pool.Get().FreeBytes() + uint64_t(g_main_cells.count) * sizeof(RValue);
}

}  // namespace script
