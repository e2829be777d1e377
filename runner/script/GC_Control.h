#pragma once
// The garbage collector's controls, as the runner's start-up, loader, frame and the gc_* built-ins
// drive it (GC_Collector.h holds what every user of values needs: the write barrier, the context
// stack, the roots and the marking): collections and their steps, the settings and figures, the
// loading of the game data, the global struct, the collector thread and the heap check.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/script/GC_Collector.h"

namespace script {

// The loading of the game data (its objects are allocated in the oldest generation), the slot
// range of a generation, and the object table's figures.
void GCSetLoadingGame(bool p_loading);
void GCGenerationExtendSlotRange(int32_t p_generation, int32_t p_slot);
uint32_t GCCollectionNumber();
int32_t GCObjectTableUsed();
int32_t GCObjectTableCapacity();

// --- Collections -----------------------------------------------------------------------------
// One step of a collection of p_generation.
void GCCollectGeneration(int32_t p_generation, int32_t p_collection_count, bool p_force);
// The per-frame driver: -1 lets the collector choose; 0 to 4 forces a full collection.
void GCRunCollection(int32_t p_generation);
// Collects everything (not when headless).
void GCCollectAll();
void GCReleaseRoots();
void GCClearGenerations();

// Settings and figures of the gc_* built-ins.
struct GCSettings {
  bool automatic = true;
  bool collection_requested = false;
  bool use_dirty_generation = true;
  bool multithreaded = true;
  bool headless = false;
  // Stress mode: every step runs a full collection, and freed objects are poisoned rather
  // than recycled (RUNNER_GC_STRESS=1 in the environment turns it on at start).
  bool stress = false;
  int64_t time_budget_us = 100;
};
GCSettings& GetGCSettings();
void GCSetStressMode(bool p_on);

struct GCGenerationStats {
  int32_t objects_touched;
  int32_t objects_collected;
  int64_t traversal_time_us;
  int32_t last_collected;
  int32_t lowest_slot;
  int32_t highest_slot;
  int32_t remembered_count;
};
GCGenerationStats GCGetGenerationStats(int32_t p_generation);
struct GCStats {
  int32_t collection_count;
  int32_t last_completed_generation;
  int32_t target_generation;
  bool step_finished;
  int64_t thread_work_time_us;
  // The most work one pause did in the running or last collection: grey entries marked by one
  // step or one allocation's slice (a chunk of a large array counts as its elements), and slots
  // looked at by one step's compaction.
  int32_t longest_mark_slice;
  int32_t longest_compaction_slice;
};
GCStats GCGetStats();

// The loader's global struct, which the collector keeps as a root.
void GCSetGlobalStruct(VVObjectBase* p_global);

// Collector thread.
void GCThreadStart();
void GCThreadStop();
// Waits until the collector thread finished its batch, then releases what it deferred.
void GCWaitForThread();

// Test builds: walks every object and checks the table, generation and colour invariants.
// Returns the number of objects checked; a broken invariant stops the process.
int32_t CheckHeap();

}  // namespace script
