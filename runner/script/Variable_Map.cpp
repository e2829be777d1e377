/*
 * Supplies the cells that hold variables and keeps each owner's map from slot id to cell in one of
 * three forms: inside the owner's room, in small arrays in a block, or in a hash map. Insert moves
 * a map to a bigger form by having Regrown build a copy and then changing the caller's pointer.
 * Remove and Clear never shrink the form; only the room's Destroy returns to in place. Maps drop
 * cell pointers without releasing them, so a caller that removes or replaces a member still has to
 * give its cell back.
 */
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

// A free cell's payload pointer doubles as the list link, so a cell's value must be released
// before the cell is put on a list.
RValue*& NextCell(RValue* p_cell) {
  return *reinterpret_cast<RValue**>(&p_cell->ptr);
}

}  // namespace

RValue* AllocVariableCell() {
  CellList& cells = g_main_cells;
  if (RValue* cell = cells.head) {
    cells.head = NextCell(cell);
    // A stale tail would name a cell now in use, and the next FreeVariableCell, seeing a tail
    // already set, would not replace it.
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

void GiveBackCellInPlace(CellList* p_collector_list) {
  if (p_collector_list)
    ++p_collector_list->in_place;
  else
    ++g_main_cells.given_back;
}

// Joins the lists through the tail link, without walking the cells. With 3 listed cells and 2 in
// place, given_back rises by 5 but count by only 3, since in-place cells stay with their owners.
void SpliceVariableCells(CellList* p_list) {
  CellList& cells = g_main_cells;
  cells.given_back += uint64_t(p_list->in_place);
  p_list->in_place = 0;
  // The in-place count is taken over before this exit because it can be nonzero while the list
  // itself is empty.
  if (!p_list->head) return;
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

// Builds the copy and leaves this map as it was, also when memory runs out. Freeing the old block
// is up to Insert, which must not do so for a map held in place.
VariableMap* VariableMap::Regrown(uint32_t p_capacity) {
  if (p_capacity > kSmallMembers) {
    // A map held in place has at most its one member, so it only ever grows into small arrays.
    RUNNER_ASSERT(!IsInPlace(), "a variable map held in its owner grown straight into a hash map");
    void* block = MemAlloc(kLargeOffset + sizeof(VariableHashMap), false);
    if (!block) return nullptr;
    auto* map = new (block) VariableMap();
    map->m_capacity = kLargeMark;
    VariableHashMap* large = new (map->Large()) VariableHashMap();
    // Sized for 32 entries before the 16 members go in, which leaves room for the one that caused
    // the growth.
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
  // In place, the bytes at the cell offset are the RValue itself, not a pointer to it, so the new
  // block gets the cell's address instead of a copy of those bytes.
  if (IsInPlace()) {
    if (m_used) map->Cells()[0] = InPlaceCell();  // the owner's cell stays the member's
  } else {
    std::memcpy(map->Cells(), Cells(), sizeof(RValue*) * m_used);
  }
  return map;
}

// Small capacities run 1, 2, 5, 10, 16, so the seventeenth distinct slot makes the hash map. A
// replaced cell is simply overwritten in the array, so a caller that needs it must look it up
// first.
void VariableMap::Insert(VariableMap*& r_map, int32_t p_slot, RValue* p_cell) {
  VariableMap* map = r_map;
  if (map->IsLarge()) {
    map->Large()->Insert(p_slot, p_cell);
    return;
  }
  if (map->IsInPlace()) {
    // Only the owner's own cell fits in place: a cell from the pool needs a block.
    VariableMap* block = map->Regrown(map->m_used ? GrownCapacity(kInitialCapacity) : kInitialCapacity);
    RUNNER_ASSERT(block, "variable map could not grow");
    r_map = map = block;
  }
  // The search comes before the capacity test, so replacing a member of a full map does not grow
  // it.
  for (uint32_t i = 0; i < map->m_used; ++i) {
    if (map->Keys()[i] != p_slot) continue;
    map->Cells()[i] = p_cell;
    return;
  }
  if (map->m_used == map->m_capacity) {
    VariableMap* grown = map->Regrown(GrownCapacity(map->m_capacity));
    RUNNER_ASSERT(grown, "variable map could not grow");
    MemFree(map);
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

RValue* VariableMap::FindLarge(int32_t p_slot) {
  RValue** found = Large()->FindPastHome(p_slot);
  return found ? *found : nullptr;
}

bool VariableMap::Remove(int32_t p_slot) {
  if (IsLarge()) return Large()->Remove(p_slot);
  if (IsInPlace()) {
    if (!m_used || Keys()[0] != p_slot) return false;
    m_used = 0;
    Keys()[0] = VariableMapRoom::kEmptyKey;
    return true;
  }
  int32_t* keys = Keys();
  RValue** cells = Cells();
  for (uint32_t i = 0; i < m_used; ++i) {
    // A walk by position that removes the member at i finds the next one at i again.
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
  if (IsLarge()) {
    Large()->Clear();
    return;
  }
  m_used = 0;
  if (IsInPlace()) Keys()[0] = VariableMapRoom::kEmptyKey;
}

// On false the outputs are left untouched. Small maps fill positions from 0 without gaps, while a
// false from a hash map may just be an empty position, so a walk goes on up to Size.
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
  *r_cell = IsInPlace() ? InPlaceCell() : Cells()[p_index];
  return true;
}

// ---------------------------------------------------------------------------------------------
// Rooms
// ---------------------------------------------------------------------------------------------

void VariableMapRoom::Reset(VariableMap* p_block) {
  // The room tells its forms apart by the lowest bit of its first word, which relies on this
  // layout. Slot 5 held in place gives 0x000000050001FFFD: mark FFFD, count 1, key 5.
  static_assert(offsetof(VariableMap, m_capacity) == 0 && offsetof(VariableMap, m_used) == 2 &&
                    std::endian::native == std::endian::little,
                "the capacity's low byte is the room's first byte, the member count the next two");
  static_assert(VariableMap::kHeaderBytes == 4 && sizeof(uintptr_t) == 8,
                "the first key is the word's top half");
  static_assert(kCellOffset + sizeof(RValue) == sizeof(m_bytes) && kCellOffset % alignof(RValue) == 0,
                "the cell fills the room after the first word");
  static_assert(alignof(VariableMap*) >= 2, "a block pointer is even");
  // Only the first word is written: a block named there before is not freed, and the room's cell
  // keeps its contents.
  SetFirstWord(p_block ? reinterpret_cast<uintptr_t>(p_block) : NoMapWord());
}

VariableMap* VariableMapRoom::Make() {
  if (VariableMap* map = Get()) return map;
  SetFirstWord(InPlaceWord(0, kEmptyKey));
  return InPlace();
}

RValue* VariableMapRoom::TakeInPlace(int32_t p_slot) {
  uintptr_t word = FirstWord();
  // An odd word also covers "no map", whose member count reads as 0. A map in a block gets null
  // even when empty, since a member it still has may be using the room's cell.
  if (!(word & 1) || InPlace()->m_used) return nullptr;
  SetFirstWord(InPlaceWord(1, p_slot));
  return CellInPlace();
}

void VariableMapRoom::Insert(int32_t p_slot, RValue* p_cell) {
  VariableMap* map = Make();
  VariableMap* before = map;
  VariableMap::Insert(map, p_slot, p_cell);
  // The old block, if there was one, is already freed here, so the room must take the new address
  // at once.
  if (map != before) Reset(map);
}

void VariableMapRoom::Destroy() {
  // A map held in place is part of the owner and must not reach MemFree. A second call finds the
  // odd "no map" word and frees nothing.
  if (!(FirstWord() & 1)) VariableMap::Destroy(Get());
  Reset(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Cell counts
// ---------------------------------------------------------------------------------------------

uint64_t VariableCellsGivenBack() {
  return g_main_cells.given_back;
}

uint64_t GetVariableCellMemoryInUse() {
  // Cells waiting on a collector list are left out until they are spliced.
  return g_cell_pool.Get().FreeBytes() + uint64_t(g_main_cells.count) * sizeof(RValue);
}

}  // namespace script
