#pragma once
// The collector's records, shared by its files (object table, generations, grey list, marking debt,
// compaction under way, context stack, thread hand-over). Main thread only, except the hand-over
// counters.

#include <cstdint>

#include "runner/script/GC_Collector.h"
#include "runner/script/GC_Control.h"
#include "runner/script/GC_Internal.h"
#include "runner/script/Object_Kinds.h"

namespace script {

enum class GCPhase : int32_t {
  Idle = 0,      // no collection under way
  Marking = 1,   // marking (or waiting to sweep) across steps
  Disposed = 2,  // ended early by dispose calls
};

inline constexpr uint8_t kEmptySlot = 0xFF;

struct ObjectTable {
  VVObjectBase** slots = nullptr;
  // The generation of each slot's object (kEmptySlot for an empty slot), beside the slots so
  // that compaction reads neither the objects nor the slots in the common case.
  uint8_t* generations = nullptr;
  int32_t capacity = 0;
  int32_t used = 0;
  int32_t cursor = 0;
  int32_t* free_ranges = nullptr;  // pairs {first, last}
  int32_t free_count = 0;          // entries, two per pair
  int32_t free_capacity = 0;
};

// A generation's freed ratio before one is measured: so large that only kFreedRatioHigh decides.
inline constexpr float kFreedRatioUnknown = 4096.0f;

struct Generation {
  ObjectHashSet* remembered = nullptr;
  int32_t number = 0;
  int32_t lowest_slot = INT32_MAX;
  int32_t highest_slot = -1;
  int32_t last_collected = -1;
  int32_t baseline_touched = 0;
  int32_t baseline_freed = 0;
  int32_t objects_touched = 0;
  int32_t objects_collected = 0;
  float freed_ratio = kFreedRatioUnknown;
  int32_t reference_generation = 0;
  int64_t traversal_time_us = 0;
};

struct GreyEntry {
  VVObjectBase* object;
  uint8_t entry_kind;  // always 0: an object
  uint8_t forced;
};

// A large array whose elements are queued a chunk at a time, so that one step never queues a
// whole large array (and the grey list stays short).
struct PendingArray {
  GCArrayThing* holder;
  int32_t next;  // first element not yet queued
};

// Compaction of a finished collection's range, carried across steps (GC_Compaction.cpp).
struct CompactionProgress {
  bool active = false;
  int32_t slot = 0;        // next slot to look at
  int32_t end = 0;         // one past the range's last slot
  int32_t next_place = 0;  // the lowest slot the next live object may move to
  int32_t last_placed = -1;
  int32_t promote_below = 0;              // objects of younger generations move up one
  int32_t lowest[kGenerationCount] = {};  // the slots placed, by generation
  int32_t highest[kGenerationCount] = {};
  // The collection's figures, recorded when compaction ends.
  int32_t marked = 0;
  int32_t freed = 0;
};

struct Collector {
  ObjectTable table;
  uint32_t* bitmap = nullptr;
  int32_t bitmap_words = 0;
  Generation generations[kGenerationCount];
  GreyEntry* grey = nullptr;
  int32_t grey_count = 0;
  int32_t grey_capacity = 0;
  int32_t grey_cursor = 0;
  PendingArray* pending_arrays = nullptr;
  int32_t pending_count = 0;
  int32_t pending_capacity = 0;
  GCMarkState mark;
  GCPhase phase = GCPhase::Idle;
  int32_t target_generation = 0;
  int32_t last_completed_generation = 0;
  int32_t collection_count = 0;
  int32_t dirty_generation = -1;
  bool step_finished = false;
  bool loading_game = false;
  bool batch_multithreaded = true;  // the multithreaded setting taken at the end of marking
  float smoothed_growth = 0.0f;
  // Grey entries a step's quota asked for that its budget left unmarked: new objects pay them
  // off a small slice at a time while marking runs (GCPayMarkingDebt).
  int32_t marking_debt = 0;
  bool paying_debt = false;
  bool sweep_waited = false;  // the sweep was put off to a step of its own once
  // The most work one pause did in the running or last collection: grey entries marked by a step
  // or by one allocation's slice, and slots looked at by one step's compaction.
  int32_t longest_mark_slice = 0;
  int32_t longest_compaction_slice = 0;
  CompactionProgress compaction;
  int32_t last_live_count = -1;
  VVObjectBase* global_struct = nullptr;
  GCSettings settings;
  // Context stack.
  VVObjectBase** context = nullptr;
  int32_t context_depth = 0;
  int32_t context_capacity = 0;
  // Work handed to the collector thread.
  VVObjectBase** work = nullptr;
  int32_t work_count = 0;
  int32_t work_capacity = 0;
  GCFreeList deferred;
  RecycledLists thread_recycled;
};

Collector& GC();

// Grows a doubling array (1 entry at first); false when memory ran out.
template <typename T>
bool GrowDoubling(T*& r_array, int32_t& r_capacity, int32_t p_needed) {
  if (p_needed <= r_capacity) return true;
  int32_t capacity = r_capacity ? r_capacity : 1;
  while (capacity < p_needed) capacity *= 2;
  void* grown = MemRealloc(r_array, sizeof(T) * size_t(capacity));
  if (!grown) return false;
  r_array = static_cast<T*>(grown);
  r_capacity = capacity;
  return true;
}

// The object table's free ranges (GC_Collector.cpp): pushes the pair {p_first, p_last}.
void GCPushFreeRange(ObjectTable& p_table, int32_t p_first, int32_t p_last);

// The end of marking (GC_Sweep.cpp): calls the dispose method of every unreachable object of
// generations up to p_generation that has one (the count); after such calls ended a collection
// that promoted as it marked, moves up the young objects it did not reach; frees every unmarked
// object of generations up to p_generation in the collected range, having seen at most
// p_occupied occupied slots.
int32_t GCRunDisposeCalls(Collector& p_gc, int32_t p_generation);
void GCPromoteUnreached(Collector& p_gc);
struct GCSweepResult {
  int32_t freed = 0;
  int32_t live = 0;  // objects left in the collected range
};
GCSweepResult GCSweep(Collector& p_gc, int32_t p_generation, bool p_to_thread, int32_t p_occupied);

// Compaction (GC_Compaction.cpp): starts over the slots of generations 0 to p_generation and
// reserves them; compacts until done (true) or the deadline passed (one run of slots first
// whatever the clock says when p_run_first, else none past the deadline); ends it (the
// generations' ranges and the free ranges made anew).
void GCBeginCompaction(Collector& p_gc, int32_t p_generation);
bool GCCompactSome(Collector& p_gc, int64_t p_deadline_ns, bool p_run_first);
void GCEndCompaction(Collector& p_gc);

// Grey list (GC_Barrier.cpp): makes room for p_more entries, moving the unprocessed ones to the
// front; grows without clearing.
void GCReserveGrey(Collector& p_gc, int32_t p_more);
// Queues the next chunk of the newest pending array's elements; the entries it stands for.
int32_t GCScanPendingArray(Collector& p_gc);
// Drops every pending array (a collection starts or is abandoned).
void GCClearPendingArrays(Collector& p_gc);

// Thread hand-over (GC_Thread.cpp).
bool GCThreadBusy();
void GCHandOverWork();
void GCFlushDeferredFrees();
int64_t GCThreadWorkTime();
void GCSetThreadWorkTime(int64_t p_us);

// Calls an object's dispose method with the object as self (GC_Collector.cpp).
void GCCallDispose(VVObjectBase* p_object, RValue* p_method);

}  // namespace script
