// The context stack, the write barrier and the grey list.
#include "runner/script/Array_Record.h"
#include "runner/script/GC_State.h"
#include "runner/script/Runtime_Thread.h"

namespace script {

namespace {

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

void Remember(int32_t p_generation, VVObjectBase* p_object) {
  p_object->m_flags |= kObjectRemembered;
  GC().generations[p_generation].remembered->Insert(p_object, p_object);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Context stack
// ---------------------------------------------------------------------------------------------

void GCContextStackPush(VVObjectBase* p_object) {
  Collector& gc = GC();
  bool grown = GrowDoubling(gc.context, gc.context_capacity, gc.context_depth + 1);
  RUNNER_ASSERT(grown, "context stack could not grow");
  gc.context[gc.context_depth++] = p_object;
}

void GCContextStackPop() { GCContextStackPopN(1); }

void GCContextStackPopN(int32_t p_count) {
  Collector& gc = GC();
  gc.context_depth = p_count >= gc.context_depth ? 0 : gc.context_depth - p_count;
}

VVObjectBase* GCContextStackTop() {
  const Collector& gc = GC();
  return gc.context_depth > 0 ? gc.context[gc.context_depth - 1] : nullptr;
}

int32_t GCContextStackDepth() { return GC().context_depth; }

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
  if (NeedsGreying(mark, p_stored) && (IsMarkedNow(mark, p_container) || !InCollectedRange(mark, p_container))) {
    p_stored->QueueForMark(false);
    greyed = true;
  }
  if (p_stored->m_generation >= p_container->m_generation) return;
  // An older object now refers to a younger one: the younger is a root of its generation, and
  // the older one of every generation in between.
  Remember(p_stored->m_generation, p_stored);
  if (mark.marking && !greyed && NeedsGreying(mark, p_stored)) p_stored->QueueForMark(false);
  for (int32_t g = p_stored->m_generation + 1; g < p_container->m_generation; ++g) Remember(g, p_container);
}

// ---------------------------------------------------------------------------------------------
// Grey list
// ---------------------------------------------------------------------------------------------

void GCQueueObject(VVObjectBase* p_object, bool p_forced) {
  Collector& gc = GC();
  if (p_object->m_flags & kObjectQueued) return;
  if (p_object->m_mark_stamp == gc.mark.collection_number) return;
  if (!p_forced && p_object->m_generation > gc.mark.mark_limit) return;
  bool grown = GrowDoubling(gc.grey, gc.grey_capacity, gc.grey_count + 1);
  RUNNER_ASSERT(grown, "grey list could not grow");
  p_object->m_flags |= kObjectQueued;
  gc.grey[gc.grey_count++] = GreyEntry{p_object, 0, uint8_t(p_forced ? 1 : 0)};
}

void GCForgetQueued(VVObjectBase* p_object) {
  Collector& gc = GC();
  for (int32_t i = gc.grey_cursor; i < gc.grey_count; ++i)
    if (gc.grey[i].object == p_object) gc.grey[i].object = nullptr;
  p_object->m_flags &= ~kObjectQueued;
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

void AddGCRoot(int32_t p_generation, VVObjectBase* p_object) { Remember(p_generation, p_object); }

void GCRemoveRemembered(int32_t p_generation, VVObjectBase* p_object) {
  GC().generations[p_generation].remembered->Remove(p_object);
}

void GCRemoveFromRememberedSets(VVObjectBase* p_object) {
  int32_t top = p_object->m_generation < kGenerationCount ? p_object->m_generation : kGenerationCount - 1;
  for (int32_t g = 0; g <= top; ++g) GCRemoveRemembered(g, p_object);
}

bool GCIsRemembered(int32_t p_generation, VVObjectBase* p_object) {
  return GC().generations[p_generation].remembered->Contains(p_object);
}

}  // namespace script
