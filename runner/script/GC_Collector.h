#pragma once
// The garbage collector: generational (five generations, 0 the youngest) and incremental.
//
// Every collected object has a slot in the object table; its mark bit is that slot's bit in the
// mark bitmap. A collection of generation g marks from g's remembered set (objects of other
// generations that refer into g, and the roots) through a grey list, one time-boxed step per
// frame; what a step's budget leaves of its quota (which follows the allocation rate) is marked
// by the objects made next, a small slice each, so marking keeps pace with allocation without a
// long step. Objects of generations above g are not traversed unless queued as forced roots. When
// marking is complete, unmarked objects of generations up to g with a "@@Dispose@@" method get
// it called once (and survive that collection); the rest are swept: freed at once, or handed to
// the collector thread in multithreaded mode. A collection of generation 2 or above promotes
// each young survivor by one as marking reaches it, so the step that ends a collection writes no
// survivor (one that dispose calls end moves the objects marking did not reach up as well);
// survivors are then compacted, a run of slots per step, so that each generation keeps a
// contiguous slot range. Dispose methods are called only while the game runs.
//
// Invariant kept by the write barrier (GCWriteBarrier): while marking, a reachable object of the
// collected range is never left unmarked because a script stored it into an already-marked or
// outside object between steps; and an object referred to from an older generation is in its
// own generation's remembered set.
//
// The collections, their settings and figures, the collector thread and the heap check are
// driven by the runner's start-up, frame and the gc_* built-ins: they are in GC_Control.h.
//
// Threads: everything here is main-thread only except the collector thread's batch (ThreadFree
// of swept objects), which shares only the hand-over records.

#include <cstdint>

#include "runner/script/Value.h"
#include "runner/script/Variable_Map.h"

namespace script {

class VVObjectBase;
class GCArrayThing;

inline constexpr int kGenerationCount = 5;

// --- Object table --------------------------------------------------------------------------
// A free table slot for p_object (never inside the range being collected or compacted).
int32_t AllocObjectSlot(VVObjectBase* p_object);
// A new object pays a slice of the marking that steps' budgets left undone (made objects call
// it once registered): marking keeps pace with allocation without one long step.
void GCPayMarkingDebt();
// Gives a slot back.
void FreeObjectSlot(int32_t p_slot);
// 4 while the game data loads, else 0.
int32_t GCGetAllocationGeneration();
// True while a collection is under way (marking, waiting to sweep, or compacting).
bool GCCollectionUnderWay();
// The object in a table slot (null when empty or out of range).
VVObjectBase* GCObjectAt(int32_t p_slot);

// --- Remembered sets and roots -------------------------------------------------------------
// Sets kObjectRemembered and puts p_object in generation p_generation's remembered set.
void AddGCRoot(int32_t p_generation, VVObjectBase* p_object);
void GCRemoveRemembered(int32_t p_generation, VVObjectBase* p_object);
// Removes p_object from the sets of generations 0 up to its own.
void GCRemoveFromRememberedSets(VVObjectBase* p_object);
bool GCIsRemembered(int32_t p_generation, VVObjectBase* p_object);

// --- Marking -------------------------------------------------------------------------------
void RValueQueueForMark(const RValue& p_value);
// Dirty generation = max(dirty generation, the object's generation).
void GCMarkGenerationDirty(VVObjectBase* p_object);
bool GCIsMarking();

// --- Context stack and write barrier ---------------------------------------------------------
void GCContextStackPush(VVObjectBase* p_object);
void GCContextStackPop();
void GCContextStackPopN(int32_t p_count);
VVObjectBase* GCContextStackTop();
int32_t GCContextStackDepth();
// Restores a depth saved earlier (unwinding).
void GCContextStackRestore(int32_t p_depth);

// Reports that p_container now refers to p_stored. Moves the collector forward: while marking,
// an unmarked p_stored of the collected range is greyed when p_container is already marked or
// outside the range; and a p_stored younger than p_container enters its generation's remembered
// set (p_container enters those of the generations in between).
void GCWriteBarrier(VVObjectBase* p_container, VVObjectBase* p_stored);

// Pushes an object on the context stack for the scope; restores the depth on every exit.
class GcContextScope {
 public:
  explicit GcContextScope(VVObjectBase* p_object) : m_depth(GCContextStackDepth()) {
    GCContextStackPush(p_object);
  }
  ~GcContextScope() { GCContextStackRestore(m_depth); }
  GcContextScope(const GcContextScope&) = delete;
  GcContextScope& operator=(const GcContextScope&) = delete;

 private:
  int32_t m_depth;
};

// --- The deferred release list of the collector thread ---------------------------------------
struct GCFreeList {
  struct Deferred {
    RValue* value;
    uint8_t return_cell;  // 1: the value sits in a cell to give back after the release
  };
  CellList cells;
  Deferred* values = nullptr;
  int32_t value_count = 0;
  int32_t value_capacity = 0;
  GCArrayThing** arrays = nullptr;
  int32_t array_count = 0;
  int32_t array_capacity = 0;
  // Strings and arrays moved out of objects' own cells (VariableMapRoom::CellInPlace): the
  // object may be gone before the release.
  RValue* held = nullptr;
  int32_t held_count = 0;
  int32_t held_capacity = 0;

  void Push(RValue* p_value, bool p_return_cell);
  void PushHeld(const RValue& p_value);
  void PushArray(GCArrayThing* p_holder);
};

// The root struct the collector and the loader keep (the global struct). Null until made.
VVObjectBase* GCGlobalStruct();

}  // namespace script
