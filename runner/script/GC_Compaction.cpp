// Compaction of a finished collection's range: live objects move down to close the gaps, a run
// of slots per step, so that the step that ends a collection over a large heap stays short.
// While it runs the range stays reserved (no new object takes a slot in it) and the ranges of
// the collected generations are rebuilt from what it placed.
#include <algorithm>
#include <cstring>

#include "runner/platform/Platform.h"
#include "runner/script/GC_State.h"

namespace script {

namespace {

// Compaction asks for the object this many slots ahead when it will promote it.
constexpr int32_t kPromoteAhead = 16;
// Compaction looks at the slots' generations a block at a time.
constexpr int32_t kCompactionBlock = 64;

// Whether the kCompactionBlock generation bytes at p_bytes are all the same, compared eight at a
// time.
bool UniformBlock(const uint8_t* p_bytes) {
  constexpr uint64_t kEveryByte = 0x0101010101010101ull;
  const uint64_t wanted = uint64_t(p_bytes[0]) * kEveryByte;
  uint64_t differs = 0;
  for (int32_t i = 0; i < kCompactionBlock; i += int32_t(sizeof(uint64_t))) {
    uint64_t word = 0;
    std::memcpy(&word, p_bytes + i, sizeof(word));
    differs |= word ^ wanted;
  }
  return differs == 0;
}

// Places the objects of slots [p_from, p_to); only moved or promoted objects are touched, the
// rest is read from the table's side arrays.
void CompactSlots(Collector& p_gc, int32_t p_from, int32_t p_to) {
  CompactionProgress& c = p_gc.compaction;
  VVObjectBase** slots = p_gc.table.slots;
  uint8_t* generations = p_gc.table.generations;
  const int32_t end = c.end;
  for (int32_t slot = p_from; slot < p_to; ++slot) {
    if (c.next_place == slot && (slot % kCompactionBlock) == 0 && slot + kCompactionBlock <= end) {
      // A full block of one generation with no gap below it and nothing to promote stays put.
      const uint8_t generation = generations[slot];
      if (generation != kEmptySlot && generation >= c.promote_below && UniformBlock(generations + slot)) {
        c.lowest[generation] = std::min(c.lowest[generation], slot);
        c.highest[generation] = slot + kCompactionBlock - 1;
        c.next_place = slot + kCompactionBlock;
        c.last_placed = c.next_place - 1;
        slot = c.last_placed;
        continue;
      }
    }
    if (generations[slot] == kEmptySlot) continue;
    // A promoted object is written to: its line is asked for a few slots ahead, so that the
    // writes of a run of young objects overlap instead of waiting one after another.
    if (slot + kPromoteAhead < end && generations[slot + kPromoteAhead] < c.promote_below)
      __builtin_prefetch(slots[slot + kPromoteAhead], 1);
    VVObjectBase* object = slots[slot];
    int32_t generation = generations[slot];
    if (generation < c.promote_below) object->m_generation = int8_t(++generation);
    int32_t place = c.next_place;
    while (place < slot && generations[place] != kEmptySlot) ++place;
    if (place < slot) {
      slots[place] = object;
      slots[slot] = nullptr;
      generations[slot] = kEmptySlot;
      object->m_table_slot = place;
    } else {
      place = slot;
    }
    generations[place] = uint8_t(generation);
    c.next_place = place + 1;
    c.last_placed = place;
    c.lowest[generation] = std::min(c.lowest[generation], place);
    c.highest[generation] = place;
  }
}

}  // namespace

void GCBeginCompaction(Collector& p_gc, int32_t p_generation) {
  CompactionProgress& c = p_gc.compaction;
  int32_t low = INT32_MAX;
  int32_t high = -1;
  for (int32_t g = 0; g <= p_generation; ++g) {
    Generation& generation = p_gc.generations[g];
    if (generation.lowest_slot < low) low = generation.lowest_slot;
    if (generation.highest_slot > high) high = generation.highest_slot;
    generation.lowest_slot = INT32_MAX;
    generation.highest_slot = -1;
  }
  c.active = true;
  c.slot = high >= 0 ? low : 0;
  c.end = std::min(high + 1, p_gc.table.capacity);
  c.next_place = 0;
  c.last_placed = -1;
  // Objects that marking promoted already are left as they are.
  c.promote_below = p_gc.mark.promote_below > 0 ? 0 : p_generation - 1;
  std::fill(std::begin(c.lowest), std::end(c.lowest), INT32_MAX);
  std::fill(std::begin(c.highest), std::end(c.highest), -1);
  // The slots stay out of new objects' reach until compaction ends.
  p_gc.mark.range_low = std::min(c.slot, p_gc.mark.range_low);
  p_gc.mark.range_high = std::max(c.end, p_gc.mark.range_high);
}

bool GCCompactSome(Collector& p_gc, int64_t p_deadline_ns, bool p_run_first) {
  CompactionProgress& c = p_gc.compaction;
  const int32_t first = c.slot;
  bool done = true;
  if (!p_run_first && c.slot < c.end && platform::NowNanoseconds() >= p_deadline_ns) return false;
  while (c.slot < c.end) {
    const int32_t to = std::min(c.end, c.slot + kCompactionClockSlots);
    CompactSlots(p_gc, c.slot, to);
    c.slot = std::max(to, c.next_place);  // a block passed over may end past `to`
    if (c.slot < c.end && platform::NowNanoseconds() >= p_deadline_ns) {
      done = false;
      break;
    }
  }
  p_gc.longest_compaction_slice = std::max(p_gc.longest_compaction_slice, c.slot - first);
  return done;
}

void GCEndCompaction(Collector& p_gc) {
  CompactionProgress& c = p_gc.compaction;
  for (int32_t g = 0; g < kGenerationCount; ++g)
    if (c.highest[g] >= 0) {
      GCGenerationExtendSlotRange(g, c.lowest[g]);
      GCGenerationExtendSlotRange(g, c.highest[g]);
    }
  ObjectTable& table = p_gc.table;
  table.free_count = 0;
  // The slots above the range were open to new objects meanwhile: the single free range starts
  // at the range's last placed slot as before, and the scan finds any taken slot above it taken.
  GCPushFreeRange(table, c.last_placed >= 0 ? c.last_placed : 0, table.capacity - 1);
  if (table.cursor > c.next_place) table.cursor = c.next_place;
  c.active = false;
}

}  // namespace script
