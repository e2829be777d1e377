#pragma once
// Variable cells and variable maps.
//
// Every variable of a struct or instance lives in its own 16-byte cell (one RValue) that never
// moves while the variable exists, so a pointer to a variable stays valid for its whole life.
// An object's `VariableMap` maps slot ids (see Variable_Names.h) to cells.
//
// A `VariableMap` is one memory-manager block sized to its members: up to kSmallMembers members
// sit in two short arrays (slot ids, then cell pointers) searched in order behind a 4-byte
// header, and each small capacity fills its pool block (1 member in 16 bytes, 2 in 32, 5 in 64,
// 10 in 128); a larger map holds a `VariableHashMap` in its block. Small maps keep insertion
// order; large ones the hash map's order. Inserting may move the block (never a cell), so the
// owner passes its pointer to `Insert`.
//
// A `VariableMapRoom` is 24 bytes inside the owner: a header and one slot id, and one cell. While
// the owner has at most one member the map is held there, its member's cell being the room's
// own (`TakeInPlace`); a second member moves the map to a block whose first cell stays the
// room's. The owner never moves, so neither does that cell; the owner tells it apart from pool
// cells (`IsCellInPlace`) when it lets a variable go, since it goes to no free list.
//
// Cells come from the cell pool (16-byte blocks, 1 MB pages) through an unlocked main-thread
// free list; cells freed on the collector thread go to the collector's own list (see
// GC_Collector.h) and are spliced back by the main thread. Cells are never returned to the pool.

#include <bit>
#include <cstdint>
#include <cstring>

#include "runner/script/Hash_Map.h"
#include "runner/script/Value.h"

namespace script {

using VariableHashMap = RobinHoodMap<int32_t, RValue*, SlotIdKeyTraits>;

class VariableMap {
 public:
  // Members held in the small arrays; one more turns the map into a hash map.
  static constexpr uint32_t kSmallMembers = 16;
  // The small arrays' first capacity (a 16-byte block).
  static constexpr uint32_t kInitialCapacity = 1;

  // An empty small map; null when memory ran out (already reported).
  [[nodiscard]] static VariableMap* Make();
  // Frees the block (the cells are the caller's).
  static void Destroy(VariableMap* p_map);
  // Inserts or replaces p_slot's cell. The map may move to a new block (a map held in its owner
  // always does, since only its own cell fits there): r_map then names it, and a block it left is
  // freed.
  static void Insert(VariableMap*& r_map, int32_t p_slot, RValue* p_cell);

  VariableMap(const VariableMap&) = delete;
  VariableMap& operator=(const VariableMap&) = delete;

  // The cell of p_slot, or null. The small arrays' search is inline (compiled code's variable
  // reads take it), and so is the hash map's test of the slot's home entry, where most members
  // sit; the rest of its search is not.
  [[nodiscard]] RValue* Find(int32_t p_slot) {
    if (IsInPlace()) [[unlikely]]
      return m_used && Keys()[0] == p_slot ? InPlaceCell() : nullptr;
    return FindInBlock(p_slot);
  }
  // Removes p_slot (the cell stays the caller's); false when it was absent.
  bool Remove(int32_t p_slot);
  // Forgets every member; keeps the block.
  void Clear();
  [[nodiscard]] uint32_t Used() const { return IsLarge() ? LargeConst()->Used() : m_used; }
  // Positions EntryAt walks: the small arrays' capacity or the hash map's size.
  [[nodiscard]] uint32_t Size() const {
    return IsLarge() ? LargeConst()->Size() : IsInPlace() ? 1 : m_capacity;
  }
  // The member at position p_index; false for an empty or past-the-end position. For walks that
  // must see insertions and removals made while they run.
  bool EntryAt(uint32_t p_index, int32_t* r_slot, RValue** r_cell) const;

  // Bytes of the map's block (0 for a map held in its owner).
  [[nodiscard]] size_t BlockBytes() const {
    if (IsInPlace()) return 0;
    return IsLarge() ? kLargeOffset + sizeof(VariableHashMap) : SmallBytes(m_capacity);
  }

  // Asks for the cache lines of the first few cells (marking reads them next).
  void PrefetchCells() const {
    if (IsLarge() || IsInPlace()) return;
    RValue* const* cells = Cells();
    for (uint32_t i = 0; i < m_used && i < kPrefetchedCells; ++i) __builtin_prefetch(cells[i]);
  }

  // Calls p_visit(slot, cell&) for every member.
  template <typename Visit>
  void ForEach(Visit&& p_visit) {
    if (IsLarge()) {
      Large()->ForEach(p_visit);
      return;
    }
    if (IsInPlace()) {
      RValue* cell = InPlaceCell();
      if (m_used) p_visit(Keys()[0], cell);
      return;
    }
    int32_t* keys = Keys();
    RValue** cells = Cells();
    for (uint32_t i = 0; i < m_used; ++i) p_visit(keys[i], cells[i]);
  }

 private:
  static constexpr uint16_t kLargeMark = 0xFFFF;    // m_capacity of a hash map
  static constexpr uint16_t kInPlaceMark = 0xFFFD;  // m_capacity of a map held in its owner (odd)
  static constexpr uint32_t kPrefetchedCells = 2;
  static constexpr size_t kHeaderBytes = sizeof(uint16_t) * 2;
  static constexpr size_t kLargeOffset = 8;        // the hash map's place, aligned for its pointers
  static constexpr size_t kInPlaceCellOffset = 8;  // the owner's cell, after the header and key

  friend class VariableMapRoom;

  VariableMap() = default;
  // The cell pointers' place: after the header and the slot ids, aligned for a pointer.
  [[nodiscard]] static constexpr size_t CellsOffset(uint32_t p_capacity) {
    return (kHeaderBytes + sizeof(int32_t) * p_capacity + 7) & ~size_t(7);
  }
  [[nodiscard]] static constexpr size_t SmallBytes(uint32_t p_capacity) {
    return CellsOffset(p_capacity) + sizeof(RValue*) * p_capacity;
  }
  // The next small capacity: the most members a block of twice the bytes holds (past
  // kSmallMembers: the hash map).
  [[nodiscard]] static constexpr uint32_t GrownCapacity(uint32_t p_capacity) {
    uint32_t capacity = p_capacity + 1;
    while (SmallBytes(capacity + 1) <= 2 * SmallBytes(p_capacity)) ++capacity;
    return capacity > kSmallMembers && p_capacity < kSmallMembers ? kSmallMembers : capacity;
  }
  [[nodiscard]] bool IsLarge() const { return m_capacity == kLargeMark; }
  [[nodiscard]] bool IsInPlace() const { return m_capacity == kInPlaceMark; }
  // Find for a map in a block of its own.
  [[nodiscard]] RValue* FindInBlock(int32_t p_slot) {
    if (IsLarge()) [[unlikely]] {
      if (RValue** home = Large()->FindAtHome(p_slot)) return *home;
      return FindLarge(p_slot);
    }
    const int32_t* keys = Keys();
    for (uint32_t i = 0; i < m_used; ++i)
      if (keys[i] == p_slot) return Cells()[i];
    return nullptr;
  }
  [[nodiscard]] int32_t* Keys() {
    return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(this) + kHeaderBytes);
  }
  [[nodiscard]] const int32_t* Keys() const {
    return reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(this) + kHeaderBytes);
  }
  [[nodiscard]] RValue** Cells() {
    return reinterpret_cast<RValue**>(reinterpret_cast<char*>(this) + CellsOffset(m_capacity));
  }
  [[nodiscard]] RValue* const* Cells() const { return const_cast<VariableMap*>(this)->Cells(); }
  // The one cell of a map held in its owner.
  [[nodiscard]] RValue* InPlaceCell() const {
    return reinterpret_cast<RValue*>(reinterpret_cast<char*>(const_cast<VariableMap*>(this)) +
                                     kInPlaceCellOffset);
  }
  [[nodiscard]] VariableHashMap* Large() {
    return reinterpret_cast<VariableHashMap*>(reinterpret_cast<char*>(this) + kLargeOffset);
  }
  [[nodiscard]] const VariableHashMap* LargeConst() const { return const_cast<VariableMap*>(this)->Large(); }
  // The hash map's search past the home entry Find tested.
  [[nodiscard]] RValue* FindLarge(int32_t p_slot);
  // A copy of this map in a block with room for p_capacity members (a hash map past
  // kSmallMembers, which a map held in place, of one member at most, never asks for).
  [[nodiscard]] VariableMap* Regrown(uint32_t p_capacity);

  // Capacity first: a map held in a room is told from a block pointer by its odd first byte.
  uint16_t m_capacity = 0;  // room in the small arrays, kLargeMark or kInPlaceMark
  uint16_t m_used = 0;      // members of the small arrays, or of the map in place
};
static_assert(VariableMap::kSmallMembers < 0xFFFD, "small capacities fit the 16-bit header");

// An owner's variable map in 24 bytes of the owner: a first word, then a cell. The first word is
// the pointer to a map block (even, never null) or the header and slot id of a map held in
// place (capacity kInPlaceMark, so the first byte is odd). "No map" is an empty map in place
// whose key is kNoMapKey, and an empty map in place has key kEmptyKey, so that a look-up in place
// is one compare of the member count and key. The cell is the member's of a map in place; once the map is in
// a block it stays the cell of the member it held (the block points at it) until that member goes, and serves
// again only when the map comes back into the room.
class VariableMapRoom {
 public:
  VariableMapRoom() { Reset(nullptr); }
  VariableMapRoom(const VariableMapRoom&) = delete;
  VariableMapRoom& operator=(const VariableMapRoom&) = delete;

  // The map, or null when there is none.
  [[nodiscard]] VariableMap* Get() {
    uintptr_t word = FirstWord();
    if (word & 1) return word == NoMapWord() ? nullptr : InPlace();
    return reinterpret_cast<VariableMap*>(word);
  }
  [[nodiscard]] const VariableMap* Get() const { return const_cast<VariableMapRoom*>(this)->Get(); }
  // The cell of p_slot, or null (also when there is no map).
  [[nodiscard]] RValue* Find(int32_t p_slot) {
    uintptr_t word = FirstWord();
    // In place: the member count 1 and the key match (the header's capacity shifted out).
    const uintptr_t member = uintptr_t(uint32_t(p_slot)) << 16 | 1;
    if (word & 1) return (word >> 16) == member ? CellInPlace() : nullptr;
    return reinterpret_cast<VariableMap*>(word)->FindInBlock(p_slot);
  }
  // True when the map (one member at most) is held here rather than in a block.
  [[nodiscard]] bool HoldsMap() const {
    uintptr_t word = FirstWord();
    return (word & 1) && word != NoMapWord();
  }
  // The room's own cell (a member's only while the map names it).
  [[nodiscard]] RValue* CellInPlace() { return reinterpret_cast<RValue*>(m_bytes + kCellOffset); }
  [[nodiscard]] bool IsCellInPlace(const RValue* p_cell) const {
    return p_cell == reinterpret_cast<const RValue*>(m_bytes + kCellOffset);
  }
  // The map; an empty one in place when there was none.
  VariableMap* Make();
  // Gives p_slot the room's own cell when the map is held here without a member (or there is no
  // map); else null. The caller sets the cell's kind and payload.
  [[nodiscard]] RValue* TakeInPlace(int32_t p_slot);
  // Inserts or replaces p_slot's cell p_cell, from the pool (making the map first); the map moves
  // to a block of its own.
  void Insert(int32_t p_slot, RValue* p_cell);
  // Frees the map's block if it has one; no map afterwards (the cells are the caller's).
  void Destroy();

 private:
  // The keys of the empty maps in place that stand for no map and for an empty map (slot ids
  // are never negative).
  static constexpr int32_t kNoMapKey = -1;
  static constexpr int32_t kEmptyKey = -2;
  static constexpr size_t kCellOffset = VariableMap::kInPlaceCellOffset;
  friend class VariableMap;
  // The first word of a map in place: its member count and key.
  [[nodiscard]] static constexpr uintptr_t InPlaceWord(uint16_t p_used, int32_t p_key) {
    return VariableMap::kInPlaceMark | uintptr_t(p_used) << 16 | uintptr_t(uint32_t(p_key)) << 32;
  }
  [[nodiscard]] static constexpr uintptr_t NoMapWord() { return InPlaceWord(0, kNoMapKey); }
  [[nodiscard]] VariableMap* InPlace() { return reinterpret_cast<VariableMap*>(m_bytes); }
  [[nodiscard]] uintptr_t FirstWord() const {
    uintptr_t word;
    std::memcpy(&word, m_bytes, sizeof(word));
    return word;
  }
  void SetFirstWord(uintptr_t p_word) { std::memcpy(m_bytes, &p_word, sizeof(p_word)); }
  // The block p_block, or no map for null.
  void Reset(VariableMap* p_block);

  alignas(8) unsigned char m_bytes[24];
};
static_assert(sizeof(VariableMapRoom) == 24, "a room is 24 bytes");

// A list of free cells linked through their payload.
struct CellList {
  RValue* head = nullptr;
  RValue* tail = nullptr;
  int64_t count = 0;
  uint64_t given_back = 0;  // cells ever put on the list (spliced ones included)
  int64_t in_place = 0;     // owners' own cells let go (listed nowhere; given back at the splice)
};

// A cell for a new variable; the caller sets its kind and payload. Main thread.
[[nodiscard]] RValue* AllocVariableCell();
// Gives a cell back: to p_collector_list when given (collector thread), else the main list.
void FreeVariableCell(RValue* p_cell, CellList* p_collector_list = nullptr);
// Counts an owner's own cell (VariableMapRoom::CellInPlace) as given back: it goes on no list, but
// a new variable may take it. To p_collector_list when given (collector thread), else at once.
void GiveBackCellInPlace(CellList* p_collector_list = nullptr);
// Puts every cell of p_list on the head of the main list and empties p_list. Main thread.
void SpliceVariableCells(CellList* p_list);
// How many cells have been given back to the main list (owners' own cells included), ever. While it stays the
// same, a cell found for a live object's variable is still that variable's (cells never move). Main thread.
[[nodiscard]] uint64_t VariableCellsGivenBack();
// (cells free in the pool + cells on the main list) x 16: counted as free memory.
[[nodiscard]] uint64_t GetVariableCellMemoryInUse();

}  // namespace script
