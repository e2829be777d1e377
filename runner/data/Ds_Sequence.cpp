// Stacks, queues and priority queues.
#include "runner/data/Ds_Sequence.h"

#include <cstring>

#include "runner/script/Script.h"

namespace data {

using script::RValueCopyConstruct;
using script::RValueFree;

namespace {

constexpr int32_t kGrowth = 16;
// The queue compacts once its head passes this many dequeued slots and half of the used ones.
constexpr int32_t kCompactAfter = 16;

// Overwrites p_slot with a copy of p_value under the container's proxy.
void StoreSlot(RValue* p_slot, const RValue& p_value, const ProxyHolder& p_proxy) {
  StoreScope scope(p_proxy, p_value);
  // The copy is made before the old content is freed, since p_value may be this very slot or
  // something held through it.
  RValue copy;
  RValueCopyConstruct(&copy, &p_value);
  RValueFree(p_slot);
  *p_slot = copy;
}

bool Equal(const RValue& p_left, const RValue& p_right) {
  return script::RValueCompare(p_left, p_right, DsPrecision(), false) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Slots
// ---------------------------------------------------------------------------------------------

bool ValueSlots::Reserve(int32_t p_count) {
  if (p_count <= allocated) return true;
  auto* grown = static_cast<RValue*>(script::MemRealloc(slots, uint64_t(p_count) * sizeof(RValue)));
  if (!grown) return false;  // reported by the memory manager; the slots stay as they were
  // StoreSlot frees a slot before writing it, so new slots must not hold stray bytes. Growing from
  // 16 to 32 clears slots 16 to 31.
  std::memset(static_cast<void*>(grown + allocated), 0, size_t(p_count - allocated) * sizeof(RValue));
  slots = grown;
  allocated = p_count;
  return true;
}

bool ValueSlots::Resize(int32_t p_capacity) {
  if (p_capacity < 0) p_capacity = 0;
  if (!Reserve(p_capacity)) return false;
  capacity = p_capacity;
  return true;
}

void ValueSlots::ReleaseAll() {
  for (int32_t i = 0; i < allocated; ++i) RValueFree(&slots[i]);
  script::MemFree(slots);
  slots = nullptr;
  capacity = 0;
  allocated = 0;
}

void ValueSlots::ReleaseKeep() {
  for (int32_t i = 0; i < capacity; ++i) {
    RValueFree(&slots[i]);
    script::RValueInitUndefined(&slots[i]);
  }
  capacity = 0;
}

// p_source must not be this object, whose slots are freed before they are read. The whole capacity
// is copied, dead slots included, so the source's indexes hold here too.
bool ValueSlots::CopyFrom(const ValueSlots& p_source) {
  if (!Reserve(p_source.capacity)) return false;
  // Nothing past the capacity may hold a reference. With 48 slots here and 16 there, 16 to 47 are
  // freed and zeroed, and the storage stays.
  for (int32_t i = p_source.capacity; i < capacity; ++i) {
    RValueFree(&slots[i]);
    std::memset(static_cast<void*>(&slots[i]), 0, sizeof(RValue));
  }
  capacity = p_source.capacity;
  for (int32_t i = 0; i < capacity; ++i) {
    RValueFree(&slots[i]);
    RValueCopyConstruct(&slots[i], &p_source.slots[i]);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Stack
// ---------------------------------------------------------------------------------------------

CDS_Stack::~CDS_Stack() {
  Clear();
}

// Depth counts down from the top: with 5 entries, depth 0 is slot 4. NoteValue comes first because
// StoreSlot opens its scope on the proxy, which this value may be the first to need.
void CDS_Stack::ReplaceAt(int32_t p_depth, const RValue& p_value) {
  if (p_depth < 0 || p_depth >= m_count) return;
  NoteValue(p_value);
  StoreSlot(&m_slots.slots[m_count - 1 - p_depth], p_value, m_proxy);
}

void CDS_Queue::ReplaceAt(int32_t p_place, const RValue& p_value) {
  if (p_place < 0 || p_place >= GetSize()) return;
  NoteValue(p_value);
  StoreSlot(&m_slots.slots[m_head + p_place], p_value, m_proxy);
}

void CDS_Priority::ReplaceValueAt(int32_t p_index, const RValue& p_value) {
  if (p_index < 0 || p_index >= m_count) return;
  NoteValue(p_value);
  StoreSlot(&m_values.slots[p_index], p_value, m_proxy);
}

void CDS_Stack::Push(const RValue& p_value) {
  if (m_count >= m_slots.capacity && !m_slots.Resize(m_count + kGrowth)) return;
  NoteValue(p_value);
  StoreSlot(&m_slots.slots[m_count], p_value, m_proxy);
  ++m_count;
}

// The value is still in the slot, now just past the top, where the next Push writes over it; take
// it before changing the stack again.
RValue* CDS_Stack::Pop() {
  if (m_count == 0) return nullptr;
  return &m_slots.slots[--m_count];
}

RValue* CDS_Stack::Top() {
  return m_count == 0 ? nullptr : &m_slots.slots[m_count - 1];
}

void CDS_Stack::Clear() {
  m_slots.ReleaseAll();
  m_count = 0;
  m_proxy.Release();
}

void CDS_Stack::Assign(const CDS_Stack* p_source) {
  if (!p_source) {
    Clear();
    return;
  }
  if (p_source == this) return;
  m_proxy.Follow(p_source->m_proxy, DsKind::Stack, this);
  StoreScope scope(m_proxy);
  if (m_slots.CopyFrom(p_source->m_slots)) m_count = p_source->m_count;
}

// Clear has freed the storage, so these slots are zeroed. A p_count of 0 or below makes no
// storage, leaves the count at 0 and returns null too.
RValue* CDS_Stack::ResetForRead(int32_t p_count) {
  Clear();
  if (!m_slots.Resize(p_count)) return nullptr;
  m_count = m_slots.capacity;
  return m_slots.slots;
}

// ---------------------------------------------------------------------------------------------
// Queue
// ---------------------------------------------------------------------------------------------

CDS_Queue::~CDS_Queue() {
  Clear();
  m_slots.ReleaseAll();
}

// Room is judged by the tail, not the size: with head 10 and tail 16 the queue holds 6 values, yet
// a capacity of 16 grows to 32. Dequeue wins back the slots before the head.
void CDS_Queue::Enqueue(const RValue& p_value) {
  if (m_tail >= m_slots.capacity && !m_slots.Resize(m_tail + kGrowth)) return;
  NoteValue(p_value);
  StoreSlot(&m_slots.slots[m_tail], p_value, m_proxy);
  ++m_tail;
}

RValue* CDS_Queue::Dequeue() {
  if (m_head == m_tail) return nullptr;
  int32_t taken = m_head++;
  // Example: tail 20, and the 17th dequeue takes slot 16 and sets the head to 17. Slots 17 to 19
  // move to 0 to 2, the tail becomes 3 and the head 0. As the head is past half the tail, at most
  // `taken` values are left, so the moves end below the taken slot.
  if (m_head > kCompactAfter && m_head > m_tail / 2) {
    int32_t live = m_tail - m_head;
    for (int32_t i = 0; i < live; ++i) {
      RValueFree(&m_slots.slots[i]);
      m_slots.slots[i] = m_slots.slots[m_head + i];
      script::RValueInitReal(&m_slots.slots[m_head + i], 0);
    }
    m_tail = live;
    m_head = 0;
  }
  return &m_slots.slots[taken];
}

RValue* CDS_Queue::Head() {
  return m_head == m_tail ? nullptr : &m_slots.slots[m_head];
}
RValue* CDS_Queue::Tail() {
  return m_head == m_tail ? nullptr : &m_slots.slots[m_tail - 1];
}

void CDS_Queue::Clear() {
  m_head = 0;
  m_tail = 0;
  // The storage stays for the next enqueue; its slots read undefined until reused.
  m_slots.ReleaseKeep();
  m_proxy.Release();
}

void CDS_Queue::Assign(const CDS_Queue* p_source) {
  if (!p_source) {
    Clear();
    return;
  }
  if (p_source == this) return;
  m_proxy.Follow(p_source->m_proxy, DsKind::Queue, this);
  StoreScope scope(m_proxy);
  if (!m_slots.CopyFrom(p_source->m_slots)) return;
  // Head and tail carry over unchanged because CopyFrom keeps each slot at its index.
  m_tail = p_source->m_tail;
  m_head = p_source->m_head;
}

RValue* CDS_Queue::ResetForRead(int32_t p_tail, int32_t p_head, int32_t p_slot_count) {
  Clear();
  m_slots.ReleaseAll();
  if (!m_slots.Resize(p_slot_count)) return nullptr;
  // Tail 5 and head 2 in 16 slots give 3 values; a tail of 20 fails the test and both stay 0,
  // though the slots are still returned.
  if (p_head >= 0 && p_head <= p_tail && p_tail <= m_slots.capacity) {
    m_tail = p_tail;
    m_head = p_head;
  }
  return m_slots.slots;
}

// ---------------------------------------------------------------------------------------------
// Priority queue
// ---------------------------------------------------------------------------------------------

CDS_Priority::~CDS_Priority() {
  Clear();
}

void CDS_Priority::Add(const RValue& p_value, const RValue& p_priority) {
  // Both capacities are tested because a refusal can leave the values grown and the priorities
  // not; the next Add then tries again.
  if (m_count >= m_values.capacity || m_count >= m_priorities.capacity) {
    // Both arrays grow, or the pair is not added (the refusal is reported).
    if (!m_values.Resize(m_count + kGrowth) || !m_priorities.Resize(m_count + kGrowth)) return;
  }
  NoteValue(p_value);
  NoteValue(p_priority);
  StoreSlot(&m_values.slots[m_count], p_value, m_proxy);
  StoreSlot(&m_priorities.slots[m_count], p_priority, m_proxy);
  ++m_count;
}

// Finds the first match in storage order, which a removal can change. With values A, B, C, B,
// deleting A puts the last B in slot 0, and that one is found next.
int32_t CDS_Priority::FindValueIndex(const RValue& p_value) const {
  for (int32_t i = 0; i < m_count; ++i)
    if (Equal(m_values.slots[i], p_value)) return i;
  return -1;
}

void CDS_Priority::ChangePriority(const RValue& p_value, const RValue& p_priority) {
  int32_t index = FindValueIndex(p_value);
  if (index < 0) return;
  NoteValue(p_priority);
  StoreSlot(&m_priorities.slots[index], p_priority, m_proxy);
}

// p_index must be a live pair; it is not checked. Removing 1 of 4 moves pair 3 into slot 1 and
// zeroes slot 3, so each moved reference is held once. Removing the last pair just leaves its slot
// zeroed.
void CDS_Priority::RemovePair(int32_t p_index) {
  RValueFree(&m_values.slots[p_index]);
  RValueFree(&m_priorities.slots[p_index]);
  --m_count;
  m_values.slots[p_index] = m_values.slots[m_count];
  m_priorities.slots[p_index] = m_priorities.slots[m_count];
  std::memset(static_cast<void*>(&m_values.slots[m_count]), 0, sizeof(RValue));
  std::memset(static_cast<void*>(&m_priorities.slots[m_count]), 0, sizeof(RValue));
}

void CDS_Priority::DeleteValue(const RValue& p_value) {
  int32_t index = FindValueIndex(p_value);
  if (index >= 0) RemovePair(index);
}

int32_t CDS_Priority::ExtremeIndex(bool p_maximum) const {
  if (m_count == 0) return -1;
  int32_t best = 0;
  // The strict comparison keeps the earlier pair on a tie: priorities 3, 7, 7 give index 1 for the
  // maximum.
  for (int32_t i = 1; i < m_count; ++i) {
    int32_t order =
        script::RValueCompare(m_priorities.slots[i], m_priorities.slots[best], DsPrecision(), false);
    if (p_maximum ? order > 0 : order < 0) best = i;
  }
  return best;
}

void CDS_Priority::DeleteExtreme(RValue* r_result, bool p_maximum) {
  script::RValueSetReal(r_result, 0);
  int32_t index = ExtremeIndex(p_maximum);
  if (index < 0) return;
  // The value is taken before RemovePair, which frees the stored one.
  script::RValueAssign(r_result, &m_values.slots[index]);
  RemovePair(index);
}

RValue* CDS_Priority::FindPriority(const RValue& p_value) {
  int32_t index = FindValueIndex(p_value);
  return index < 0 ? nullptr : &m_priorities.slots[index];
}

void CDS_Priority::Clear() {
  m_count = 0;
  m_values.ReleaseAll();
  m_priorities.ReleaseAll();
  m_proxy.Release();
}

void CDS_Priority::Assign(const CDS_Priority* p_source) {
  if (!p_source) {
    Clear();
    return;
  }
  if (p_source == this) return;
  m_proxy.Follow(p_source->m_proxy, DsKind::Priority, this);
  StoreScope scope(m_proxy);
  // Room for both arrays first, so that a refusal leaves the queue as it was.
  if (!m_values.Reserve(p_source->m_values.capacity) ||
      !m_priorities.Reserve(p_source->m_priorities.capacity))
    return;
  // After the two reservations neither CopyFrom can be refused, so the count is set at once and
  // the results are dropped.
  m_count = p_source->m_count;
  (void)m_values.CopyFrom(p_source->m_values);
  (void)m_priorities.CopyFrom(p_source->m_priorities);
}

RValue* CDS_Priority::ResetForRead(int32_t p_count, RValue** out_priorities) {
  Clear();
  if (!m_values.Resize(p_count) || !m_priorities.Resize(p_count)) return nullptr;
  m_count = m_values.capacity;
  *out_priorities = m_priorities.slots;
  return m_values.slots;
}

}  // namespace data
