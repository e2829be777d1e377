#pragma once
// Collector state shared by the collector's own files and the mark operations of the collected
// objects. Not for other subsystems: they use GC_Collector.h.

#include <cstdint>

namespace script {

class VVObjectBase;
class GCArrayThing;

struct GCMarkState {
  uint32_t collection_number = 1;  // compared with mark stamps
  int32_t mark_limit = 5;          // objects of a higher generation are not marked unless forced
  bool force = true;               // one-shot: the next Mark ignores the limit
  int32_t marked_count = 0;
  bool marking = false;   // a collection's marking phase is under way
  int32_t range_low = 0;  // the collected range [low, high)
  int32_t range_high = 0;
  int32_t generation = 0;  // being collected
  // Objects of the collected range below this generation move up one as they are marked, in the
  // table's generation bytes as well (0: none), so that no step has to promote them all at once.
  // Set for a collection of generation 2 or above; such a collection always runs to its end
  // (see GC_Collector.cpp).
  int32_t promote_below = 0;
  uint8_t* slot_generations = nullptr;  // the object table's generation bytes
};

GCMarkState& GCMarking();

// Appends p_object to the grey list unless it is queued, marked, or (unforced) above the limit.
void GCQueueObject(VVObjectBase* p_object, bool p_forced);

// Removes a queued object from the grey list, and an array holder from the pending arrays (it
// is being freed outside a collection).
void GCForgetQueued(VVObjectBase* p_object);

// Asks for both cache lines of a collected object (its header and its collector fields).
inline void PrefetchObject(const void* p_object) {
  __builtin_prefetch(p_object);
  __builtin_prefetch(static_cast<const char*>(p_object) + 64);
}

// Marking of a large array: its elements are queued in chunks as the grey list drains.
inline constexpr int32_t kArrayScanChunk = 256;

// The most work one pause takes on besides one such chunk: a step reads the clock every
// kMarkClockInterval grey entries; an allocation pays at most kMarkingDebtSlice of the marking
// that steps' budgets left; a step's compaction reads the clock every kCompactionClockSlots slots
// (a block of one generation passed over whole may end up to 64 slots past them).
inline constexpr int32_t kMarkClockInterval = 32;
inline constexpr int32_t kMarkingDebtSlice = 64;
inline constexpr int32_t kCompactionClockSlots = 1024;
void GCScanArrayLater(GCArrayThing* p_holder);

// Debug builds check on copy that a collected object is alive.
bool GCLooksAlive(const VVObjectBase* p_object);

}  // namespace script
