// The context stack, the write barrier and the grey list.
#include <algorithm>
#include <cstring>

#include "runner/script/Array_Record.h"
#include "runner/script/GC_State.h"
#include "runner/script/Runtime_Thread.h"

namespace script {

namespace {

constexpr int32_t kGreyMinimum = 1024;

bool InCollectedRange(const GCMarkState& p_mark, const VVObjectBase* p_object) {
  return p_object->m_table_slot >= p_mark.range_low && p_object->m_table_slot < p_mark.range_high;
}

bool IsMarkedNow(const GCMarkState& p_mark, const VVObjectBase* p_object) {
  return p_object->m_mark_stamp == p_mark.collection_number;
}

// Step 3 of the barrier: greys p_stored when marking could otherwise miss it.
bool NeedsGreying(const GCMarkState& p_mark, const VVObjectBase* p_stored) {
  return p_mark.marking && InCollectedRange(p_mark, p_stored) && !IsMarkedNow(p_mark, p_stored) &&
         p_stored->m_generation <= p_mark.generation;
}

// GCQueueObject on a collector at hand.
inline void QueueObjectIn(Collector& p_gc, VVObjectBase* p_object, bool p_forced) {
  if (p_object->m_flags & kObjectQueued) return;
  if (p_object->m_mark_stamp == p_gc.mark.collection_number) return;
  if (!p_forced && p_object->m_generation > p_gc.mark.mark_limit) return;
  if (p_gc.grey_count == p_gc.grey_capacity) GCReserveGrey(p_gc, 1);
  p_object->m_flags |= kObjectQueued;
  p_gc.grey[p_gc.grey_count++] = GreyEntry{p_object, 0, uint8_t(p_forced ? 1 : 0)};
  // Marking will read the variable map: ask for its block while the object is at hand.
  if (!p_object->VariablesInPlace())
    if (const VariableMap* map = p_object->Variables()) __builtin_prefetch(map);
}

// RValueQueueForMark on a collector at hand.
inline void QueueValueIn(Collector& p_gc, const RValue& p_value) {
  if (!KindIn(p_value.kind, kCollectorNotifyKinds)) return;
  if (IsKind(p_value, ValueKind::Array)) {
    if (p_value.pArray) p_value.pArray->m_holder->QueueForMark(false);
  } else if (p_value.pObj) {
    QueueObjectIn(p_gc, p_value.pObj, false);
  }
}

// The generation p_object has when the collection under way ends. One that promotes as it marks
// moves up each young object of its range as it reaches it; one not reached yet moves up too (or
// is garbage), so it counts as moved up already, as the remembered sets do from the start.
int32_t SettledGeneration(const GCMarkState& p_mark, const VVObjectBase* p_object) {
  int32_t generation = p_object->m_generation;
  if (generation < p_mark.promote_below && InCollectedRange(p_mark, p_object) &&
      !IsMarkedNow(p_mark, p_object))
    ++generation;
  return generation;
}

void Remember(int32_t p_generation, VVObjectBase* p_object) {
  p_object->m_flags |= kObjectRemembered;
  GC().generations[p_generation].remembered->Insert(p_object, p_object);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Context stack
// ---------------------------------------------------------------------------------------------

void GCContextStackPush(VVObjectBase* p_object) {
  // The stack is the main thread's: a push from another thread races its growth and its pops.
  RUNNER_ASSERT(IsMainThread(), "the collector's context stack was pushed on another thread");
  Collector& gc = GC();
  bool grown = GrowDoubling(gc.context, gc.context_capacity, gc.context_depth + 1);
  RUNNER_ASSERT(grown, "context stack could not grow");
  gc.context[gc.context_depth++] = p_object;
}

void GCContextStackPop() {
  GCContextStackPopN(1);
}

void GCContextStackPopN(int32_t p_count) {
  Collector& gc = GC();
  gc.context_depth = p_count >= gc.context_depth ? 0 : gc.context_depth - p_count;
}

VVObjectBase* GCContextStackTop() {
  const Collector& gc = GC();
  return gc.context_depth > 0 ? gc.context[gc.context_depth - 1] : nullptr;
}

int32_t GCContextStackDepth() {
  return GC().context_depth;
}

void GCContextStackRestore(int32_t p_depth) {
  Collector& gc = GC();
  if (p_depth >= 0 && p_depth <= gc.context_depth) gc.context_depth = p_depth;
}

// ---------------------------------------------------------------------------------------------
// Write barrier
// ---------------------------------------------------------------------------------------------

void GCWriteBarrier(VVObjectBase* p_container, VVObjectBase* p_stored) {
  CheckMainThread("You are copying a struct/array to another struct/array or a data structure on a thread");
  if (!p_container || !p_stored) return;
  const GCMarkState& mark = GC().mark;
  bool greyed = false;
  if (NeedsGreying(mark, p_stored) &&
      (IsMarkedNow(mark, p_container) || !InCollectedRange(mark, p_container))) {
    p_stored->QueueForMark(false);
    greyed = true;
  }
  const int32_t stored_generation = SettledGeneration(mark, p_stored);
  const int32_t container_generation = SettledGeneration(mark, p_container);
  if (stored_generation >= container_generation) return;
  // An older object now refers to a younger one: the younger is a root of its generation, and
  // the older one of every generation in between.
  Remember(stored_generation, p_stored);
  if (mark.marking && !greyed && NeedsGreying(mark, p_stored)) p_stored->QueueForMark(false);
  for (int32_t g = stored_generation + 1; g < container_generation; ++g) Remember(g, p_container);
}

// ---------------------------------------------------------------------------------------------
// Grey list
// ---------------------------------------------------------------------------------------------

void GCReserveGrey(Collector& p_gc, int32_t p_more) {
  int32_t waiting = p_gc.grey_count - p_gc.grey_cursor;
  if (p_gc.grey_count + p_more <= p_gc.grey_capacity) return;
  if (p_gc.grey_cursor > 0 && waiting + p_more <= p_gc.grey_capacity) {
    // Room at the front: the processed entries are not needed any more.
    std::memmove(p_gc.grey, p_gc.grey + p_gc.grey_cursor, sizeof(GreyEntry) * size_t(waiting));
  } else {
    int32_t capacity = std::max({p_gc.grey_capacity * 2, waiting + p_more, kGreyMinimum});
    auto* grey = static_cast<GreyEntry*>(MemAlloc(sizeof(GreyEntry) * size_t(capacity), false));
    RUNNER_ASSERT(grey, "grey list could not grow");
    if (waiting > 0) std::memcpy(grey, p_gc.grey + p_gc.grey_cursor, sizeof(GreyEntry) * size_t(waiting));
    MemFree(p_gc.grey);
    p_gc.grey = grey;
    p_gc.grey_capacity = capacity;
  }
  p_gc.grey_cursor = 0;
  p_gc.grey_count = waiting;
}

void GCQueueObject(VVObjectBase* p_object, bool p_forced) {
  QueueObjectIn(GC(), p_object, p_forced);
}

void GCForgetQueued(VVObjectBase* p_object) {
  Collector& gc = GC();
  if (p_object->m_flags & kObjectQueued)
    for (int32_t i = gc.grey_cursor; i < gc.grey_count; ++i)
      if (gc.grey[i].object == p_object) gc.grey[i].object = nullptr;
  if (p_object->m_flags & kObjectScanPending)
    for (int32_t i = 0; i < gc.pending_count; ++i)
      if (gc.pending_arrays[i].holder == p_object) gc.pending_arrays[i].holder = nullptr;
  p_object->m_flags &= ~(kObjectQueued | kObjectScanPending);
}

// ---------------------------------------------------------------------------------------------
// Large arrays
// ---------------------------------------------------------------------------------------------

void GCScanArrayLater(GCArrayThing* p_holder) {
  Collector& gc = GC();
  bool grown = GrowDoubling(gc.pending_arrays, gc.pending_capacity, gc.pending_count + 1);
  RUNNER_ASSERT(grown, "pending array list could not grow");
  p_holder->m_flags |= kObjectScanPending;
  gc.pending_arrays[gc.pending_count++] = PendingArray{p_holder, 0};
}

int32_t GCScanPendingArray(Collector& p_gc) {
  PendingArray& pending = p_gc.pending_arrays[p_gc.pending_count - 1];
  GCArrayThing* holder = pending.holder;
  // The record is read afresh each time: scripts may have resized the array between steps, and
  // what they stored into it meanwhile went through the barrier of a marked holder.
  const ArrayRecord* record = holder ? holder->m_array : nullptr;
  int32_t end = record ? std::min(record->m_length, pending.next + kArrayScanChunk) : 0;
  int32_t begin = pending.next;
  if (begin < end) {
    GCReserveGrey(p_gc, end - begin);
    // The queue reads each element's object: fetch a few elements ahead.
    constexpr int32_t kAhead = 32;
    for (int32_t i = begin; i < end; ++i) {
      if (i + kAhead < record->m_length) {
        const RValue& ahead = record->m_elements[i + kAhead];
        if (IsKind(ahead, ValueKind::Object) || IsKind(ahead, ValueKind::Accessor))
          PrefetchObject(ahead.pObj);
      }
      QueueValueIn(p_gc, record->m_elements[i]);
    }
  }
  pending.next = end;
  if (!record || end >= record->m_length) {
    if (holder) holder->m_flags &= ~kObjectScanPending;
    --p_gc.pending_count;
  }
  return std::max(end - begin, 1);
}

void GCClearPendingArrays(Collector& p_gc) {
  for (int32_t i = 0; i < p_gc.pending_count; ++i)
    if (GCArrayThing* holder = p_gc.pending_arrays[i].holder) holder->m_flags &= ~kObjectScanPending;
  p_gc.pending_count = 0;
}

void RValueQueueForMark(const RValue& p_value) {
  switch (KindOf(p_value)) {
    case ValueKind::Array:
      if (p_value.pArray) p_value.pArray->m_holder->QueueForMark(false);
      break;
    case ValueKind::Object:
    case ValueKind::Accessor:
      if (p_value.pObj) p_value.pObj->QueueForMark(false);
      break;
    default:
      break;
  }
}

void GCMarkGenerationDirty(VVObjectBase* p_object) {
  Collector& gc = GC();
  if (p_object->m_generation > gc.dirty_generation) gc.dirty_generation = p_object->m_generation;
}

// ---------------------------------------------------------------------------------------------
// Remembered sets
// ---------------------------------------------------------------------------------------------

void AddGCRoot(int32_t p_generation, VVObjectBase* p_object) {
  Remember(p_generation, p_object);
}

void GCRemoveRemembered(int32_t p_generation, VVObjectBase* p_object) {
  GC().generations[p_generation].remembered->Remove(p_object);
}

void GCRemoveFromRememberedSets(VVObjectBase* p_object) {
  // Up to one above its own: a collection that promotes as it marks moves the sets up first.
  int32_t top = std::min(int32_t(p_object->m_generation) + 1, kGenerationCount - 1);
  for (int32_t g = 0; g <= top; ++g) GCRemoveRemembered(g, p_object);
}

bool GCIsRemembered(int32_t p_generation, VVObjectBase* p_object) {
  return GC().generations[p_generation].remembered->Contains(p_object);
}

}  // namespace script
