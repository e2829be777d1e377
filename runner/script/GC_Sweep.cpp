// The end of a collection's marking: the dispose calls of unreachable objects, and the sweep
// that frees them (at once, or on the collector thread). Both pass over whole words of marked
// slots at a time.
#include "runner/platform/Platform.h"
#include "runner/script/GC_Control.h"
#include "runner/script/GC_State.h"
#include "runner/script/Object_Runtime.h"
#include "runner/script/Runtime_State.h"
#include "runner/script/Variable_Names.h"

namespace script {

namespace {

bool IsMarkedBit(const Collector& p_gc, int32_t p_slot) {
  return (p_gc.bitmap[p_slot >> 5] >> (p_slot & 31)) & 1u;
}

constexpr uint32_t kFullMarkWord = 0xFFFFFFFFu;

// From a word-aligned p_slot: the slots of the whole words of marked bits that follow, up to
// p_end (0 when the first word has an unmarked bit). A scan of a collection that kept most of its
// range passes over them in one tight loop.
int32_t MarkedSlotsFrom(const Collector& p_gc, int32_t p_slot, int32_t p_end) {
  int32_t word = p_slot >> 5;
  const int32_t end_word = p_end >> 5;  // words wholly below p_end
  const int32_t first = word;
  while (word < end_word && p_gc.bitmap[word] == kFullMarkWord) ++word;
  return (word - first) * 32;
}

// True when no dispose method can be called: the game never named "@@Dispose@@", or it does not
// run (it has not started, or it is ending).
bool NoDisposeMethods() {
  return VariableDisposeSlot() < 0 || !GetRunState().game_running;
}

// Calls the dispose method of every unreachable object that has one; returns the count.
}  // namespace

int32_t GCRunDisposeCalls(Collector& p_gc, int32_t p_generation) {
  if (NoDisposeMethods()) return 0;
  int32_t calls = 0;
  const int32_t end = p_gc.mark.range_high;
  for (int32_t slot = p_gc.mark.range_low; slot < end; ++slot) {
    if ((slot & 31) == 0)
      if (int32_t marked = MarkedSlotsFrom(p_gc, slot, end); marked > 0) {
        slot += marked - 1;  // whole words of marked objects
        continue;
      }
    VVObjectBase* object = p_gc.table.slots[slot];
    if (!object || IsMarkedBit(p_gc, slot) || object->m_generation > p_generation) continue;
    if (object->m_flags & kObjectDisposeCalled) continue;
    RValue* method = object->GetDisposeMember();
    if (!method || IsUnset(*method)) continue;
    object->m_flags |= kObjectDisposeCalled;
    GCCallDispose(object, method);
    ++calls;
  }
  return calls;
}

// Dispose calls ended a collection that promoted as it marked: it frees nothing, and the objects
// it did not reach move up as well, to the generations the remembered sets already name.
void GCPromoteUnreached(Collector& p_gc) {
  const GCMarkState& mark = p_gc.mark;
  for (int32_t slot = mark.range_low; slot < mark.range_high; ++slot) {
    VVObjectBase* object = p_gc.table.slots[slot];
    if (!object || IsMarkedBit(p_gc, slot) || object->m_generation >= mark.promote_below) continue;
    p_gc.table.generations[slot] = uint8_t(++object->m_generation);
  }
}

// Frees every unmarked object of generations up to p_generation in the collected range.
GCSweepResult GCSweep(Collector& p_gc, int32_t p_generation, bool p_to_thread, int32_t p_occupied) {
  int32_t freed = 0;
  int32_t visited = 0;
  const int32_t end = p_gc.mark.range_high;
  for (int32_t slot = p_gc.mark.range_low; slot < end && visited < p_occupied; ++slot) {
    if ((slot & 31) == 0)
      if (int32_t marked = MarkedSlotsFrom(p_gc, slot, end); marked > 0) {
        slot += marked - 1;  // whole words of marked objects
        visited += marked;
        continue;
      }
    VVObjectBase* object = p_gc.table.slots[slot];
    if (!object) continue;
    ++visited;
    if (IsMarkedBit(p_gc, slot) || object->m_generation > p_generation) continue;
    if (object->m_table_slot != slot)
      platform::DebugConsole().Output("Entry in wrong slot - entry = %d, actual = %d\n", object->m_table_slot,
                                      slot);
    if (object->m_flags & kObjectRemembered)
      for (int32_t g = 0; g < p_generation; ++g) GCRemoveRemembered(g, object);
    if (p_to_thread && object->m_kind != ObjectKind::Instance) {
      object->PreFree();
      FreeObjectSlot(slot);
      object->m_table_slot = -1;
      bool grown = GrowDoubling(p_gc.work, p_gc.work_capacity, p_gc.work_count + 1);
      RUNNER_ASSERT(grown, "collector work list could not grow");
      p_gc.work[p_gc.work_count++] = object;
    } else {
      if (object->m_table_slot != slot) {
        FreeObjectSlot(slot);
        object->m_table_slot = -1;
      }
      VVObjectBase::FreeAndRecycle(object, false);
    }
    ++freed;
  }
  return {freed, visited - freed};
}

}  // namespace script
