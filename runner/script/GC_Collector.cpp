// The object table, the generations, and one collection step.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runner/platform/Platform.h"
#include "runner/script/Error_Report.h"
#include "runner/script/GC_Control.h"
#include "runner/script/GC_State.h"
#include "runner/script/Object_Runtime.h"
#include "runner/script/Runtime_Thread.h"
#include "runner/script/Script_Main.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/Variable_Names.h"

namespace script {

namespace {

// Tuning of the step and of the choice of the next generation.
// The step's marking quota is the smoothed growth of the table times this. What the budget
// leaves of it is paid by the objects made next, a slice each (GC_Internal.h).
constexpr float kGrowthFactor = 3.0f;
// Weight of the latest step's growth in the smoothed growth; the rest is the previous value's.
constexpr float kGrowthSmoothing = 0.02f;
constexpr float kGrowthKept = 1.0f - kGrowthSmoothing;
// A collection that touched at most this many objects in at most this time stays at generation 0.
constexpr int32_t kSmallCollectionObjects = 200;
constexpr int64_t kSmallCollectionTimeUs = 500;
// Survivors grown beyond this multiple of the reference collection's promote the target.
constexpr float kPromotingGrowth = 2.0f;
// A collection whose ratio of freed to surviving objects is below kFreedRatioHigh and below
// kFreedRatioLow times the generation's remembered ratio promotes the target.
constexpr float kFreedRatioHigh = 4.0f;
constexpr float kFreedRatioLow = 0.5f;
// Each collection raises the remembered freed ratio by this factor, so promotion gets easier.
constexpr float kFreedRatioDecay = 1.1f;
// Generations 1 and 2 promote when their marking took this multiple of the younger one's time.
constexpr float kPromotingTimeRatio = 2.0f;
// The oldest generation the collector picks by itself (the last one is only collected on request).
constexpr int32_t kHighestAutomaticTarget = 3;
// A collected range this many times larger than its live objects is compacted.
constexpr float kCompactionSparsity = 2.0f;
// The object table's first size.
constexpr int32_t kInitialTableSlots = 128;
// A remembered set's first and smallest size.
constexpr uint32_t kRememberedSetMinSize = 16;
// A remembered set less than 1/16 used is shrunk to the power of two above 5/3 of its entries.
constexpr uint32_t kRememberedSetSparseness = 16;
constexpr float kRememberedSetSlack = 1.6666666f;

void SetGCStressMode(GCSettings& p_settings, bool p_on) {
  p_settings.stress = p_on;
  SetPoisonFreedBlocks(p_on);
}

// New objects take no slot of the range being collected, nor of the one being compacted.
bool RangeReserved(const Collector& p_gc) {
  return p_gc.mark.marking || p_gc.compaction.active;
}
bool InRange(const Collector& p_gc, int32_t p_slot) {
  return RangeReserved(p_gc) && p_slot >= p_gc.mark.range_low && p_slot < p_gc.mark.range_high;
}

// The table's generation bytes move when the table grows; the marking state reads them through
// its own pointer (it is handed only the mark state), so both change here and nowhere else.
void SetGenerationBytes(Collector& p_gc, uint8_t* p_bytes) {
  p_gc.table.generations = p_bytes;
  p_gc.mark.slot_generations = p_bytes;
}

}  // namespace

void GCPushFreeRange(ObjectTable& p_table, int32_t p_first, int32_t p_last) {
  bool grown = GrowDoubling(p_table.free_ranges, p_table.free_capacity, p_table.free_count + 2);
  RUNNER_ASSERT(grown, "free-range stack could not grow");
  p_table.free_ranges[p_table.free_count++] = p_first;
  p_table.free_ranges[p_table.free_count++] = p_last;
}

namespace {

void SizeBitmap(Collector& p_gc);

// The table grows by a quarter of its capacity and the collected range: a large heap's table holds
// fewer empty slots, for about four copies of each slot over its growth rather than two. It still
// gains more slots than the range holds, so one outside it is always free.
void GrowTable(Collector& p_gc, int32_t p_active) {
  ObjectTable& table = p_gc.table;
  int32_t old_capacity = table.capacity;
  int32_t capacity = int32_t((int64_t(old_capacity) + p_active) * 5 / 4);
  auto* slots =
      static_cast<VVObjectBase**>(MemRealloc(table.slots, sizeof(VVObjectBase*) * size_t(capacity)));
  RUNNER_ASSERT(slots, "object table could not grow");
  std::memset(slots + old_capacity, 0, sizeof(VVObjectBase*) * size_t(capacity - old_capacity));
  table.slots = slots;
  auto* generations = static_cast<uint8_t*>(MemRealloc(table.generations, size_t(capacity)));
  RUNNER_ASSERT(generations, "object table could not grow");
  std::memset(generations + old_capacity, kEmptySlot, size_t(capacity - old_capacity));
  SetGenerationBytes(p_gc, generations);
  table.capacity = capacity;
  GCPushFreeRange(table, old_capacity, capacity - 1);
  SizeBitmap(p_gc);
}

// Pops candidates from the free ranges; -1 when none is usable.
int32_t PopFreeRange(Collector& p_gc) {
  ObjectTable& table = p_gc.table;
  while (table.free_count >= 2) {
    int32_t& first = table.free_ranges[table.free_count - 2];
    int32_t last = table.free_ranges[table.free_count - 1];
    int32_t candidate = first++;
    if (first > last) table.free_count -= 2;
    if (candidate < table.capacity && !InRange(p_gc, candidate) && !table.slots[candidate]) return candidate;
  }
  return -1;
}

int32_t ScanForFreeSlot(Collector& p_gc) {
  ObjectTable& table = p_gc.table;
  int32_t low = RangeReserved(p_gc) ? p_gc.mark.range_low : table.capacity;
  int32_t high = RangeReserved(p_gc) ? p_gc.mark.range_high : table.capacity;
  auto scan = [&](int32_t p_from, int32_t p_to) {
    for (int32_t i = p_from; i < p_to; ++i)
      if (!table.slots[i]) return i;
    return -1;
  };
  int32_t found = scan(table.cursor, low);
  if (found < 0) found = scan(high > table.cursor ? high : table.cursor, table.capacity);
  if (found < 0) found = scan(0, low < table.capacity ? low : table.capacity);
  return found;
}

void ResetGeneration(Generation& p_generation) {
  p_generation.remembered->Clear();
  p_generation.lowest_slot = INT32_MAX;
  p_generation.highest_slot = -1;
  p_generation.baseline_touched = 0;
  p_generation.objects_touched = 0;
  p_generation.freed_ratio = kFreedRatioUnknown;
  p_generation.reference_generation = 0;
}

// The mark bitmap covers the table: grown with it (the words added are clear), never cleared
// here. Only the bits of a collected range are ever read, and a collection clears those when it
// starts (ClearRangeBits), so a large table's growth costs the allocation that grew it, not a
// collection step.
void SizeBitmap(Collector& p_gc) {
  int32_t words = (p_gc.table.capacity + 31) / 32;
  if (words <= p_gc.bitmap_words) return;
  auto* bitmap = static_cast<uint32_t*>(MemRealloc(p_gc.bitmap, sizeof(uint32_t) * size_t(words)));
  RUNNER_ASSERT(bitmap, "mark bitmap could not grow");
  std::memset(bitmap + p_gc.bitmap_words, 0, sizeof(uint32_t) * size_t(words - p_gc.bitmap_words));
  p_gc.bitmap = bitmap;
  p_gc.bitmap_words = words;
}

void ClearRangeBits(Collector& p_gc) {
  if (p_gc.mark.range_high <= p_gc.mark.range_low) return;
  const int32_t first = p_gc.mark.range_low >> 5;
  const int32_t end = std::min(p_gc.bitmap_words, ((p_gc.mark.range_high - 1) >> 5) + 1);
  if (end > first) std::memset(p_gc.bitmap + first, 0, sizeof(uint32_t) * size_t(end - first));
}

// The remembered sets of the generations a collection of p_generation promotes move up one.
void PromoteRememberedSets(Collector& p_gc, int32_t p_generation) {
  for (int32_t g = p_generation - 2; g >= 0; --g) {
    ObjectHashSet* set = p_gc.generations[g].remembered;
    set->ForEach([&](const VVObjectBase*, VVObjectBase*& p_member) { AddGCRoot(g + 1, p_member); });
    set->Clear();
  }
}

// Marking is about to move each young object of the range up one as it reaches it: each such
// generation's slots join the next one's range now (compaction makes the ranges exact), and the
// remembered sets move up now, so that what the write barrier records from here on is in the
// generations the collection leaves (GC_Barrier.cpp).
void PrepareMarkingPromotion(Collector& p_gc) {
  for (int32_t g = p_gc.mark.promote_below - 1; g >= 0; --g) {
    const Generation& young = p_gc.generations[g];
    if (young.highest_slot < 0) continue;
    GCGenerationExtendSlotRange(g + 1, young.lowest_slot);
    GCGenerationExtendSlotRange(g + 1, young.highest_slot);
  }
  PromoteRememberedSets(p_gc, p_gc.mark.generation);
}

// Empties the grey list of an abandoned or ended collection, clearing the queued flag of what it
// still holds.
void DropGreyList(Collector& p_gc) {
  for (int32_t i = p_gc.grey_cursor; i < p_gc.grey_count; ++i)
    if (p_gc.grey[i].object) p_gc.grey[i].object->m_flags &= ~kObjectQueued;
  p_gc.grey_count = 0;
  p_gc.grey_cursor = 0;
}

// Starts a collection of p_generation; false when the generation is out of range. When it will
// compact (above generation 1), marking promotes the young objects it reaches, so the step that
// ends it writes no surviving object; should dispose calls end it instead, the objects marking
// did not reach move up then (PromoteUnreached).
bool StartCollection(Collector& p_gc, int32_t p_generation) {
  if (p_generation < 0 || p_generation >= kGenerationCount) return false;
  GCMarkState& mark = p_gc.mark;
  ++mark.collection_number;
  mark.generation = p_generation;
  p_gc.generations[p_generation].traversal_time_us = 0;
  int32_t low = INT32_MAX;
  int32_t high = -1;
  for (int32_t g = 0; g <= p_generation; ++g) {
    if (p_gc.generations[g].lowest_slot < low) low = p_gc.generations[g].lowest_slot;
    if (p_gc.generations[g].highest_slot > high) high = p_gc.generations[g].highest_slot;
  }
  mark.range_low = high >= 0 ? low : 0;
  mark.range_high = high >= 0 ? high + 1 : 0;
  ClearRangeBits(p_gc);
  DropGreyList(p_gc);
  GCClearPendingArrays(p_gc);
  // Room ahead for the roots and a first chunk of a large array, so that a collection does not
  // start by growing the list one doubling at a time.
  GCReserveGrey(p_gc, int32_t(p_gc.generations[p_generation].remembered->Used()) + kArrayScanChunk);
  p_gc.phase = GCPhase::Marking;
  mark.marking = true;
  mark.marked_count = 0;
  p_gc.marking_debt = 0;
  p_gc.sweep_waited = false;
  p_gc.longest_mark_slice = 0;
  p_gc.longest_compaction_slice = 0;
  mark.mark_limit = p_generation;
  mark.promote_below = p_generation > 1 ? p_generation - 1 : 0;
  if (mark.promote_below > 0) PrepareMarkingPromotion(p_gc);
  p_gc.generations[p_generation].remembered->ForEach(
      [&](const VVObjectBase*, VVObjectBase*& p_member) { p_member->QueueForMark(true); });
  return true;
}

// Marking reads an object, then its variable map, then the map's cells. Queueing asked for the
// map already (GCQueueObject); the cells are asked for a few entries ahead, when the map is in.
void PrefetchGreyAhead(const Collector& p_gc) {
  constexpr int32_t kObjectAhead = 16;
  constexpr int32_t kCellsAhead = 8;
  const int32_t cursor = p_gc.grey_cursor;
  if (cursor + kObjectAhead < p_gc.grey_count) PrefetchObject(p_gc.grey[cursor + kObjectAhead].object);
  if (cursor + kCellsAhead < p_gc.grey_count)
    if (const VVObjectBase* object = p_gc.grey[cursor + kCellsAhead].object)
      if (const VariableMap* map = object->Variables()) map->PrefetchCells();
}

// Marks the next grey entry, or queues the next chunk of a pending array; the entries that
// stands for (a chunk counts as its elements), 0 when nothing is left to mark.
int32_t MarkNext(Collector& p_gc) {
  if (p_gc.grey_cursor == p_gc.grey_count) {
    p_gc.grey_cursor = p_gc.grey_count = 0;
    return p_gc.pending_count ? GCScanPendingArray(p_gc) : 0;
  }
  GreyEntry entry = p_gc.grey[p_gc.grey_cursor++];
  PrefetchGreyAhead(p_gc);
  if (entry.object) {
    if (entry.forced) p_gc.mark.force = true;
    entry.object->Mark(p_gc.bitmap, p_gc.table.capacity);
    entry.object->m_flags &= ~kObjectQueued;
  }
  return 1;
}

void NoteMarkSlice(Collector& p_gc, int32_t p_entries) {
  p_gc.longest_mark_slice = std::max(p_gc.longest_mark_slice, p_entries);
}

// Drains the grey list, reading the clock every 32 entries; false when the deadline passed
// first (marking goes on next step). r_processed: the entries marked.
bool DrainGreyList(Collector& p_gc, bool p_force, int64_t p_deadline_ns, int64_t p_start_ns,
                   int32_t& r_processed) {
  int32_t processed = 0;
  int32_t next_check = kMarkClockInterval;
  bool done = false;
  for (;;) {
    int32_t marked = MarkNext(p_gc);
    if (marked == 0) {
      done = true;
      break;
    }
    processed += marked;
    if (p_force || processed < next_check) continue;
    next_check = (processed / kMarkClockInterval + 1) * kMarkClockInterval;
    int64_t now = platform::NowNanoseconds();
    if (now >= p_deadline_ns) {
      p_gc.generations[p_gc.mark.generation].traversal_time_us += (now - p_start_ns) / 1000;
      break;
    }
  }
  r_processed = processed;
  if (!p_force) NoteMarkSlice(p_gc, processed);
  return done;
}

// Marking a new object's allocation may do: objects whose marking reads only their members and
// elements, never state that the code making an object may be changing around the allocation.
bool MarkableWhileAllocating(const Collector& p_gc) {
  if (p_gc.grey_cursor == p_gc.grey_count) return true;  // a pending array's chunk, or nothing
  const VVObjectBase* object = p_gc.grey[p_gc.grey_cursor].object;
  if (!object) return true;
  const ObjectKind kind = object->m_kind;
  return kind == ObjectKind::Struct || kind == ObjectKind::ArrayHolder || kind == ObjectKind::ScriptRef;
}

void RecordStatistics(Collector& p_gc, int32_t p_generation, int32_t p_marked, int32_t p_freed,
                      int64_t p_elapsed_us) {
  Generation& generation = p_gc.generations[p_generation];
  if (generation.last_collected < 0) {
    generation.baseline_freed = p_freed;
    generation.baseline_touched = p_marked;
    generation.reference_generation = p_generation;
  } else if (generation.last_collected != p_gc.collection_count - 1) {
    generation.reference_generation = p_generation;
    for (int32_t g = p_generation + 1; g < kGenerationCount; ++g) {
      Generation& older = p_gc.generations[g];
      if (older.last_collected <= generation.last_collected) continue;
      older.baseline_touched = p_marked;
      older.freed_ratio = p_marked ? float(p_freed) / float(p_marked) : kFreedRatioUnknown;
      older.reference_generation = g;
    }
  }
  generation.last_collected = p_gc.collection_count;
  generation.objects_touched = p_marked;
  generation.objects_collected = p_freed;
  generation.traversal_time_us += p_elapsed_us;
}

void EndCollection(Collector& p_gc, GCPhase p_phase) {
  GCClearPendingArrays(p_gc);
  p_gc.phase = p_phase;
  p_gc.mark.marking = false;
  p_gc.mark.mark_limit = kGenerationCount;
  p_gc.mark.promote_below = 0;
  p_gc.mark.range_low = p_gc.mark.range_high = 0;
}

// Chooses the generation of the next collection from what collection of p_target found.
int32_t ChooseNextTarget(Collector& p_gc, int32_t p_target) {
  Generation& t = p_gc.generations[p_target];
  if (t.objects_touched <= kSmallCollectionObjects && t.traversal_time_us <= kSmallCollectionTimeUs) return 0;
  bool promote = false;
  int32_t divisor = t.baseline_touched - t.baseline_freed;
  float growth = divisor > 0 ? float(t.objects_touched - t.objects_collected) / float(divisor) : 0.0f;
  if (growth > kPromotingGrowth) promote = true;
  if (!promote && p_target < kHighestAutomaticTarget && t.objects_touched > 0) {
    float ratio = t.freed_ratio;
    float freed = float(t.objects_collected) / float(t.objects_touched);
    if (ratio == 0.0f) {
      promote = true;
    } else if (ratio > 0.0f) {
      promote = freed < kFreedRatioHigh && freed / ratio < kFreedRatioLow;
      t.freed_ratio = ratio * kFreedRatioDecay;
    }
  }
  if (!promote && (p_target == 1 || p_target == 2)) {
    int64_t younger = p_gc.generations[p_target - 1].traversal_time_us;
    promote = younger > 0 && float(t.traversal_time_us) / float(younger) > kPromotingTimeRatio;
  }
  if (!promote) return 0;
  int32_t next = p_target + 1;
  if (next > kHighestAutomaticTarget) {
    next = kHighestAutomaticTarget;
    p_gc.generations[next].baseline_touched = p_gc.generations[next].objects_touched;
  }
  return next;
}

void ShrinkRememberedSets(Collector& p_gc, int32_t p_below) {
  for (int32_t g = 0; g < p_below; ++g) {
    ObjectHashSet* set = p_gc.generations[g].remembered;
    if (set->Size() <= kRememberedSetMinSize || set->Used() * kRememberedSetSparseness >= set->Size())
      continue;
    uint32_t wanted = uint32_t(float(set->Used()) * kRememberedSetSlack);
    uint32_t size = kRememberedSetMinSize;
    while (size < wanted) size *= 2;
    set->Resize(size);
  }
}

}  // namespace

namespace detail {

void InitCollector(Collector& p_gc) {
  Collector* gc = &p_gc;
  for (int32_t g = 0; g < kGenerationCount; ++g) {
    gc->generations[g].number = g;
    gc->generations[g].remembered = new ObjectHashSet();
    gc->generations[g].remembered->Resize(kRememberedSetMinSize);
  }
  if (const char* stress = std::getenv("RUNNER_GC_STRESS"); stress && *stress && *stress != '0')
    SetGCStressMode(gc->settings, true);
  ObjectTable& table = gc->table;
  table.slots = static_cast<VVObjectBase**>(MemAlloc(sizeof(VVObjectBase*) * kInitialTableSlots, true));
  SetGenerationBytes(*gc, static_cast<uint8_t*>(MemAlloc(kInitialTableSlots, false)));
  std::memset(table.generations, kEmptySlot, kInitialTableSlots);
  table.capacity = kInitialTableSlots;
  GrowDoubling(table.free_ranges, table.free_capacity, 2);
  table.free_ranges[0] = 0;
  table.free_ranges[1] = kInitialTableSlots - 1;
  table.free_count = 2;
}

// Frees the collector's own tables; the objects still in the table are left alone.
void ReleaseCollector(Collector& p_gc) {
  for (Generation& generation : p_gc.generations) {
    delete generation.remembered;
    generation.remembered = nullptr;
  }
  MemFree(p_gc.table.slots);
  MemFree(p_gc.table.generations);
  MemFree(p_gc.table.free_ranges);
  MemFree(p_gc.bitmap);
  MemFree(p_gc.grey);
  MemFree(p_gc.pending_arrays);
  MemFree(p_gc.context);
  MemFree(p_gc.work);
  MemFree(p_gc.deferred.values);
  MemFree(p_gc.deferred.arrays);
  MemFree(p_gc.deferred.held);
  p_gc = Collector{};
}

}  // namespace detail

Collector& GC() {
  return ScriptSystem::State().gc;
}

GCMarkState& GCMarking() {
  return GC().mark;
}
void GCSetStressMode(bool p_on) {
  SetGCStressMode(GC().settings, p_on);
}
GCSettings& GetGCSettings() {
  return GC().settings;
}
uint32_t GCCollectionNumber() {
  return GC().mark.collection_number;
}
int32_t GCObjectTableUsed() {
  return GC().table.used;
}
int32_t GCObjectTableCapacity() {
  return GC().table.capacity;
}
bool GCCollectionUnderWay() {
  return GC().phase == GCPhase::Marking;
}
bool GCIsMarking() {
  return GC().mark.marking;
}
VVObjectBase* GCGlobalStruct() {
  return GC().global_struct;
}
void GCSetGlobalStruct(VVObjectBase* p_global) {
  GC().global_struct = p_global;
}
int32_t GCGetAllocationGeneration() {
  return GC().loading_game ? 4 : 0;
}
void GCSetLoadingGame(bool p_loading) {
  GC().loading_game = p_loading;
}

VVObjectBase* GCObjectAt(int32_t p_slot) {
  const ObjectTable& table = GC().table;
  return p_slot >= 0 && p_slot < table.capacity ? table.slots[p_slot] : nullptr;
}

bool GCLooksAlive(const VVObjectBase* p_object) {
  return p_object->m_table_slot >= 0 && GCObjectAt(p_object->m_table_slot) == p_object;
}

int32_t AllocObjectSlot(VVObjectBase* p_object) {
  CheckMainThread(
      "You are allocating a struct/array on a thread - this can also be caused by putting an object/array "
      "into a "
      "data structure (i.e. a ds_map) on a thread");
  Collector& gc = GC();
  ObjectTable& table = gc.table;
  int32_t active = RangeReserved(gc) ? gc.mark.range_high - gc.mark.range_low : 0;
  if (table.used >= table.capacity - active) GrowTable(gc, active);
  int32_t slot = PopFreeRange(gc);
  if (slot < 0) slot = ScanForFreeSlot(gc);
  RUNNER_ASSERT(slot >= 0, "no free object-table slot");
  table.slots[slot] = p_object;
  table.generations[slot] = uint8_t(p_object->m_generation);
  ++table.used;
  table.cursor = slot;
  return slot;
}

void FreeObjectSlot(int32_t p_slot) {
  ObjectTable& table = GC().table;
  if (p_slot < 0 || p_slot >= table.capacity || !table.slots[p_slot]) return;
  table.slots[p_slot] = nullptr;
  table.generations[p_slot] = kEmptySlot;
  GCPushFreeRange(table, p_slot, p_slot);
  --table.used;
  if (p_slot < table.cursor) table.cursor = p_slot;
}

void GCGenerationExtendSlotRange(int32_t p_generation, int32_t p_slot) {
  Generation& generation = GC().generations[p_generation];
  if (p_slot < generation.lowest_slot) generation.lowest_slot = p_slot;
  if (p_slot > generation.highest_slot) generation.highest_slot = p_slot;
}

namespace {

// The collection's figures once nothing of it is left to do.
void FinishCollection(Collector& p_gc, int32_t p_generation, int32_t p_marked, int32_t p_freed,
                      int64_t p_start_ns) {
  RecordStatistics(p_gc, p_generation, p_marked, p_freed, (platform::NowNanoseconds() - p_start_ns) / 1000);
  EndCollection(p_gc, GCPhase::Idle);
  p_gc.last_completed_generation = p_generation;
  p_gc.step_finished = true;
}

// Compacts until done or past the deadline (a forced step has none); true when done. A step
// that began with compaction does a run of slots whatever its budget; the step of the sweep
// starts none past its deadline.
bool CompactUntil(Collector& p_gc, int32_t p_generation, bool p_force, int64_t p_deadline_ns,
                  int64_t p_start_ns, bool p_step_began_with_it) {
  if (GCCompactSome(p_gc, p_force ? INT64_MAX : p_deadline_ns, p_step_began_with_it)) {
    GCEndCompaction(p_gc);
    return true;
  }
  p_gc.generations[p_generation].traversal_time_us += (platform::NowNanoseconds() - p_start_ns) / 1000;
  return false;
}

}  // namespace

void GCCollectGeneration(int32_t p_generation, int32_t p_collection_count, bool p_force) {
  (void)p_collection_count;
  Collector& gc = GC();
  int64_t start_ns = platform::NowNanoseconds();
  SizeBitmap(gc);
  if (gc.phase != GCPhase::Marking && !StartCollection(gc, p_generation)) return;
  int32_t g = gc.mark.generation;

  // Step quota: the smoothed growth of the table since the last step.
  int32_t quota = 0;
  if (gc.last_live_count >= 0) {
    int32_t growth = gc.table.used > gc.last_live_count ? gc.table.used - gc.last_live_count : 0;
    gc.smoothed_growth = float(growth) * kGrowthFactor * kGrowthSmoothing + kGrowthKept * gc.smoothed_growth;
    quota = int32_t(gc.smoothed_growth);
  }
  gc.last_live_count = gc.table.used;
  const int64_t budget_ns = gc.settings.time_budget_us * 1000;
  const int64_t deadline_ns = start_ns + budget_ns;
  if (gc.compaction.active) {
    if (CompactUntil(gc, g, p_force, deadline_ns, start_ns, true))
      FinishCollection(gc, g, gc.compaction.marked, gc.compaction.freed, start_ns);
    return;
  }
  // The quota is marked under the clock like the rest; what the budget leaves of it is paid by
  // the objects made before the next step, a slice at a time.
  int32_t processed = 0;
  if (!DrainGreyList(gc, p_force, deadline_ns, start_ns, processed)) {
    if (quota > processed) gc.marking_debt += quota - processed;
    return;
  }
  gc.marking_debt = 0;
  // Marking ended late in the step: the sweep and compaction start with a budget of their own
  // (once: what the barrier greys meanwhile must not put the sweep off for ever).
  if (!p_force && !gc.sweep_waited && processed > 0 &&
      platform::NowNanoseconds() - start_ns > budget_ns / 2) {
    gc.sweep_waited = true;
    return;
  }

  // Marking is complete.
  if (gc.batch_multithreaded) {
    if (!p_force && GCThreadBusy()) return;
    GCWaitForThread();
  }
  gc.batch_multithreaded = gc.settings.multithreaded;
  gc.mark.mark_limit = kGenerationCount;

  if (GCRunDisposeCalls(gc, g) > 0) {
    if (gc.mark.promote_below > 0) GCPromoteUnreached(gc);
    EndCollection(gc, GCPhase::Disposed);
    return;
  }
  int32_t marked = gc.mark.marked_count;
  bool to_thread = gc.batch_multithreaded && !p_force;
  GCSweepResult swept = GCSweep(gc, g, to_thread, gc.table.used);
  int32_t freed = swept.freed;
  if (to_thread) GCHandOverWork();

  if (gc.mark.promote_below == 0) PromoteRememberedSets(gc, g);
  // Sparsity of the collected range alone: the rest of the table says nothing about it.
  int32_t range = gc.mark.range_high - gc.mark.range_low;
  if ((swept.live > 0 && float(range) / float(swept.live) > kCompactionSparsity) || g > 1) {
    GCBeginCompaction(gc, g);
    // Marking is over: from here the range is only kept out of new objects' reach.
    GCClearPendingArrays(gc);
    gc.mark.marking = false;
    gc.mark.promote_below = 0;
    gc.compaction.marked = marked;
    gc.compaction.freed = freed;
    if (!CompactUntil(gc, g, p_force, deadline_ns, start_ns, false)) return;
  }
  FinishCollection(gc, g, marked, freed, start_ns);
}

void GCPayMarkingDebt() {
  Collector& gc = GC();
  if (gc.marking_debt <= 0 || !gc.mark.marking || gc.paying_debt || !IsMainThread()) return;
  gc.paying_debt = true;
  int32_t paid = 0;
  while (paid < kMarkingDebtSlice && MarkableWhileAllocating(gc)) {
    int32_t marked = MarkNext(gc);
    if (marked == 0) break;
    paid += marked;
  }
  NoteMarkSlice(gc, paid);
  // A short slice found nothing more an allocation may mark: the step does the rest.
  gc.marking_debt = paid < kMarkingDebtSlice || paid >= gc.marking_debt ? 0 : gc.marking_debt - paid;
  gc.paying_debt = false;
}

namespace {

// A forced collection does not wait for the one under way: one that promotes as it marks has
// moved objects up already, and one that compacts has moved some down: they run to their end
// now; any other is dropped.
void EndCollectionUnderWay(Collector& p_gc) {
  if (p_gc.mark.promote_below > 0 || p_gc.compaction.active) {
    GCCollectGeneration(p_gc.mark.generation, p_gc.collection_count, true);
    ++p_gc.collection_count;
  }
  if (p_gc.phase == GCPhase::Marking) EndCollection(p_gc, GCPhase::Idle);
}

}  // namespace

void GCRunCollection(int32_t p_generation) {
  Collector& gc = GC();
  gc.step_finished = false;
  GCSettings& settings = gc.settings;
  if (!settings.automatic && !settings.collection_requested && p_generation < 0) return;
  bool force = false;
  bool requested = settings.collection_requested;
  if (requested || p_generation >= 0 || settings.stress) {
    if (gc.phase == GCPhase::Marking) EndCollectionUnderWay(gc);
    gc.phase = GCPhase::Idle;
    force = true;
    settings.collection_requested = false;
  }
  if (gc.phase != GCPhase::Marking) {
    if (p_generation >= 0) {
      gc.target_generation = p_generation;
    } else if (settings.stress) {
      gc.target_generation = kGenerationCount - 1;
    } else {
      // A script's request collects the highest automatic generation.
      if (requested) gc.target_generation = kHighestAutomaticTarget;
      if (settings.use_dirty_generation) {
        int32_t dirty = std::min(gc.dirty_generation + 1, kHighestAutomaticTarget);
        if (dirty > gc.target_generation) gc.target_generation = dirty;
        gc.dirty_generation = -1;
      }
    }
    ShrinkRememberedSets(gc, gc.target_generation);
  }
  int32_t target = gc.phase == GCPhase::Marking ? gc.mark.generation : gc.target_generation;
  GCCollectGeneration(target, gc.collection_count, force);
  if (gc.phase == GCPhase::Marking) return;
  gc.last_completed_generation = target;
  if (gc.phase == GCPhase::Disposed) {
    gc.phase = GCPhase::Idle;
  } else {
    gc.target_generation = ChooseNextTarget(gc, target);
  }
  ++gc.collection_count;
}

void GCCollectAll() {
  Collector& gc = GC();
  if (gc.settings.headless) return;
  bool automatic = gc.settings.automatic;
  gc.settings.automatic = true;
  GCRunCollection(kGenerationCount - 1);
  gc.settings.automatic = automatic;
  GCWaitForThread();
}

void GCReleaseRoots() {
  GCWaitForThread();
  Collector& gc = GC();
  if (gc.global_struct) GCRemoveFromRememberedSets(gc.global_struct);
  gc.global_struct = nullptr;
  SetGlobalObjectContainer(nullptr);
  // The shared prototypes live in the container: the next run makes new ones.
  ForgetStructPrototype();
  ForgetObjectPrototype();
  ForgetMethodPrototype();
}

void GCClearGenerations() {
  GCWaitForThread();
  Collector& gc = GC();
  if (gc.compaction.active) {
    GCCompactSome(gc, INT64_MAX, true);
    GCEndCompaction(gc);
    EndCollection(gc, GCPhase::Idle);
  }
  // A collection still under way (a headless run collects nothing at the end), and what dispose
  // calls queued, refer to the ending run's objects, which the shut-down then deletes outside the
  // collector: none of it may reach the next run.
  if (gc.phase != GCPhase::Idle) EndCollection(gc, GCPhase::Idle);
  DropGreyList(gc);
  gc.marking_debt = 0;
  gc.target_generation = 0;
  gc.collection_count = 0;
  for (Generation& generation : gc.generations) ResetGeneration(generation);
}

GCGenerationStats GCGetGenerationStats(int32_t p_generation) {
  const Generation& generation = GC().generations[p_generation];
  return {generation.objects_touched,
          generation.objects_collected,
          generation.traversal_time_us,
          generation.last_collected,
          generation.lowest_slot,
          generation.highest_slot,
          int32_t(generation.remembered->Used())};
}

GCStats GCGetStats() {
  const Collector& gc = GC();
  return {gc.collection_count, gc.last_completed_generation, gc.target_generation,       gc.step_finished,
          GCThreadWorkTime(),  gc.longest_mark_slice,        gc.longest_compaction_slice};
}

void GCCallDispose(VVObjectBase* p_object, RValue* p_method) {
  auto* method = p_method->pObj;
  if (!method || method->m_kind != ObjectKind::ScriptRef) return;
  auto* ref = static_cast<CScriptRef*>(method);
  RValue result;
  RValueInitUndefined(&result);
  try {
    // Bytecode, native or compiled, as the object runtime calls any method.
    static_cast<void>(CallMethodObject(p_object, p_object, result, ref, 0, nullptr));
  } catch (...) {
    HandleUncaughtException();
  }
  RValueFree(&result);
}

int32_t CheckHeap() {
  const Collector& gc = GC();
  const ObjectTable& table = gc.table;
  int32_t objects = 0;
  for (int32_t slot = 0; slot < table.capacity; ++slot) {
    const VVObjectBase* object = table.slots[slot];
    RUNNER_ASSERT((object == nullptr) == (table.generations[slot] == kEmptySlot),
                  "the table's empty mark is stale");
    if (!object) continue;
    ++objects;
    RUNNER_ASSERT(object->m_table_slot == slot, "object does not name its own table slot");
    RUNNER_ASSERT(table.generations[slot] == object->m_generation,
                  "the table's generation of a slot is stale");
    RUNNER_ASSERT(object->m_generation >= 0 && object->m_generation < kGenerationCount,
                  "generation out of range");
    const Generation& generation = gc.generations[object->m_generation];
    // Compaction under way rebuilds the ranges of the slots it reserves.
    if (gc.compaction.active && slot >= gc.mark.range_low && slot < gc.mark.range_high) continue;
    RUNNER_ASSERT(slot >= generation.lowest_slot && slot <= generation.highest_slot,
                  "object outside its generation's slot range");
    if (!gc.mark.marking)
      RUNNER_ASSERT((object->m_flags & (kObjectQueued | kObjectScanPending)) == 0,
                    "queued object while not marking");
  }
  RUNNER_ASSERT(objects == table.used, "object table count is wrong");
  for (int32_t i = gc.grey_cursor; i < gc.grey_count; ++i)
    if (const VVObjectBase* object = gc.grey[i].object)
      RUNNER_ASSERT(object->m_flags & kObjectQueued, "grey entry without its queued flag");
  for (int32_t i = 0; i < gc.pending_count; ++i)
    if (const VVObjectBase* holder = gc.pending_arrays[i].holder)
      RUNNER_ASSERT(gc.mark.marking && (holder->m_flags & kObjectScanPending),
                    "pending array without its flag");
  return objects;
}

}  // namespace script
