// CDS_List: a growable array of script values with nesting marks.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "runner/data/Ds_Containers.h"
#include "runner/data/Ds_Table.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

using script::RValueCopyConstruct;
using script::RValueFree;

namespace {

// Sorting compares with the containers' precision; errors are not reported while sorting.
int CompareAscending(const void* p_left, const void* p_right, void* p_direction) {
  int32_t order = script::RValueCompare(*static_cast<const RValue*>(p_left),
                                        *static_cast<const RValue*>(p_right), DsPrecision(), false);
  // A direction of -1 flips the sign: for 1 and 2 the comparison is negative, the product
  // positive, and 2 sorts first. Equal values stay 0 either way.
  return order * *static_cast<int32_t*>(p_direction);
}

}  // namespace

CDS_List::~CDS_List() {
  // Clear must come before the free, because it walks the elements to release what they hold.
  Clear();
  script::MemFree(m_elements);
  m_elements = nullptr;
  m_capacity = 0;
  m_proxy.Release();
}

// Grows the storage to at least p_capacity and never shrinks it. On false the elements, count and
// capacity are unchanged, so callers can simply return.
bool CDS_List::Reserve(int64_t p_capacity) {
  if (p_capacity <= m_capacity) return true;
  const uint64_t bytes = uint64_t(p_capacity) * sizeof(RValue);
  // A count past the 32-bit range cannot be held: the allocator's failure, reported as such.
  if (p_capacity > INT32_MAX) {
    script::ReportExhaustion(bytes);
    return false;
  }
  auto* grown = static_cast<RValue*>(script::MemRealloc(m_elements, bytes));
  if (!grown) return false;  // reported by the allocator; the list stays as it was
  // Zeroes just the new tail. Delete and Clear zero the slots they give up as well, so Set can
  // stretch the count over spare slots without meeting stale bits.
  std::memset(static_cast<void*>(grown + m_capacity), 0, size_t(p_capacity - m_capacity) * sizeof(RValue));
  m_elements = grown;
  m_capacity = int32_t(p_capacity);
  return true;
}

void CDS_List::Add(const RValue& p_value) {
  // Grows by 16 below a capacity of 128 and by an eighth from there on: 112 becomes 128, 800
  // becomes 900. Long lists are thus moved less often per element added.
  if (m_count == m_capacity &&
      !Reserve(int64_t(m_capacity) + (m_capacity < 128 ? 16 : std::max(m_capacity / 8, 16))))
    return;
  NoteValue(p_value);
  StoreScope scope(m_proxy, p_value);
  RValueCopyConstruct(&m_elements[m_count], &p_value);
  ++m_count;
}

void CDS_List::Insert(int32_t p_index, const RValue& p_value) {
  // An index equal to the count is allowed and appends; anything further is ignored without a
  // message.
  if (p_index < 0 || p_index > m_count) return;
  if (m_count == m_capacity && !Reserve(int64_t(m_count) + 16)) return;
  std::memmove(static_cast<void*>(&m_elements[p_index + 1]), &m_elements[p_index],
               size_t(m_count - p_index) * sizeof(RValue));
  // After the shift this slot still holds the bits of the element now one place up. They are wiped
  // without a free, since the moved copy owns what they refer to.
  script::RValueInitUnset(&m_elements[p_index]);
  NoteValue(p_value);
  StoreScope scope(m_proxy, p_value);
  RValueCopyConstruct(&m_elements[p_index], &p_value);
  ++m_count;
}

// Writes an element and stretches the list when the index lies past the end. The replaced value is
// copied to out_previous, if given, before the slot is released.
void CDS_List::Set(int32_t p_index, const RValue& p_value, RValue* out_previous) {
  if (p_index < 0) {
    script::ReportRuntimeError("DS_LIST index is negative (%d)\n", p_index);
    return;
  }
  if (p_index >= m_count) {
    // The sum is done in 64 bits, so the largest index cannot overflow. With a capacity of 16,
    // index 14 fits as it is, index 15 already grows the list to 32, and index 20 grows it to 37.
    if (int64_t(p_index) + 1 >= m_capacity && !Reserve(int64_t(p_index) + 1 + 16)) return;
    m_count = p_index + 1;
  } else if (m_count >= m_capacity) {
    (void)Reserve(int64_t(m_count) + 16);  // room to spare only: the slot exists already
  }
  RValue* slot = &m_elements[p_index];
  if (out_previous) script::RValueAssign(out_previous, slot);
  NoteValue(p_value);
  StoreScope scope(m_proxy, p_value);
  RValue copy;
  RValueCopyConstruct(&copy, &p_value);  // p_value may be the slot itself
  RValueFree(slot);
  *slot = copy;
}

// Unlike Set, this never lengthens the list: an index at or past the count is a runtime error.
void CDS_List::Replace(int32_t p_index, const RValue& p_value) {
  if (p_index < 0 || p_index >= m_count) {
    script::ReportRuntimeError("ds_list_replace :: Trying to access an out-of-bounds index [| %d]", p_index);
    return;
  }
  Set(p_index, p_value);
}

void CDS_List::Delete(int32_t p_index) {
  if (p_index < 0 || p_index >= m_count) return;
  RValueFree(&m_elements[p_index]);
  // Closes the gap by moving raw bits: deleting index 1 of 4 moves two elements down. The last
  // slot is then a second copy of a moved element and must be zeroed, not freed, or its contents
  // would be released twice.
  std::memmove(static_cast<void*>(&m_elements[p_index]), &m_elements[p_index + 1],
               size_t(m_count - p_index - 1) * sizeof(RValue));
  --m_count;
  std::memset(static_cast<void*>(&m_elements[m_count]), 0, sizeof(RValue));
}

// Linear search from the front, so with duplicates the lowest index is returned. Equality is
// judged with the containers' precision, not bit by bit.
int32_t CDS_List::FindIndex(const RValue& p_value) const {
  for (int32_t i = 0; i < m_count; ++i)
    if (script::RValueCompare(m_elements[i], p_value, DsPrecision(), false) == 0) return i;
  return -1;
}

RValue* CDS_List::GetItem(int32_t p_index) {
  return p_index >= 0 && p_index < m_count ? &m_elements[p_index] : nullptr;
}

void CDS_List::Clear() {
  platform::MutexLock lock(DsMutex());
  m_busy = true;
  for (int32_t i = 0; i < m_count; ++i) {
    RValue* element = &m_elements[i];
    if (element->kind & kMarkBits) DestroyMarkedNested(*element);
    // The marks go only after DestroyMarkedNested has had the element with its marks still on.
    element->kind &= 0x0000FFFFu;
    RValueFree(element);
    // The count still covers this element until the loop ends, so it must not be left pointing at
    // released contents.
    script::RValueInitUndefined(element);
  }
  if (m_elements) std::memset(static_cast<void*>(m_elements), 0, size_t(m_capacity) * sizeof(RValue));
  m_count = 0;
  m_proxy.Release();
  m_busy = false;
}

// Makes this list match the source in capacity as well as in count. A null source empties the
// list, and copying onto itself returns early, since the loop below would free each element before
// copying it.
void CDS_List::Assign(const CDS_List* p_source) {
  if (!p_source) {
    Clear();
    return;
  }
  if (p_source == this) return;
  const int32_t capacity = p_source->m_capacity;
  if (capacity > m_capacity) {
    if (!Reserve(capacity)) return;  // refused (and reported): the list stays as it was
  } else if (capacity < m_capacity) {
    for (int32_t i = capacity; i < m_capacity; ++i) RValueFree(&m_elements[i]);
    // The tail is zeroed before the realloc, so if shrinking is refused the old, larger block can
    // stay in use with the smaller capacity.
    std::memset(static_cast<void*>(m_elements + capacity), 0, size_t(m_capacity - capacity) * sizeof(RValue));
    if (capacity == 0) {
      script::MemFree(m_elements);
      m_elements = nullptr;
    } else if (auto* shrunk = static_cast<RValue*>(
                   script::MemRealloc(m_elements, uint64_t(capacity) * sizeof(RValue)))) {
      m_elements = shrunk;
    }
    m_capacity = capacity;
  }
  m_count = p_source->m_count;
  m_proxy.Follow(p_source->m_proxy, DsKind::List, this);
  StoreScope scope(m_proxy);
  // Runs over the whole capacity, spare slots included; both lists have the same capacity by now.
  for (int32_t i = 0; i < m_capacity; ++i) {
    RValueFree(&m_elements[i]);
    RValueCopyConstruct(&m_elements[i], &p_source->m_elements[i]);
  }
}

void CDS_List::Sort(bool p_ascending) {
  if (m_count < 2) return;
  int32_t direction = p_ascending ? 1 : -1;
  // This is the qsort_r form that passes the context as the comparison's last argument. It
  // promises no particular order among elements that compare equal.
  qsort_r(m_elements, size_t(m_count), sizeof(RValue), CompareAscending, &direction);
}

void CDS_List::Shuffle() {
  // Eight random swaps per element, so 80 rounds for 10 elements. The round count is 64-bit
  // because count * 8 could pass the 32-bit range. Both indices are drawn before either is tested,
  // so each round uses two random numbers.
  for (int64_t round = 0; round < int64_t(m_count) * 8; ++round) {
    int32_t first = DsRandom(m_count);
    int32_t second = DsRandom(m_count);
    if (first < 0 || first >= m_count) {
      platform::DebugConsole().Output("ind1=%d", first);
      continue;
    }
    if (second < 0 || second >= m_count) {
      platform::DebugConsole().Output("ind2=%d", second);
      continue;
    }
    std::swap(m_elements[first], m_elements[second]);
  }
}

// Drops the old contents and storage and allocates room for exactly p_count elements, which the
// caller fills through the returned pointer. The count is already p_count at that point. Null
// means p_count was 0 or less, or the memory was refused.
RValue* CDS_List::ResetForRead(int32_t p_count) {
  Clear();
  script::MemFree(m_elements);
  m_elements = p_count > 0 ? static_cast<RValue*>(script::MemAlloc(uint64_t(p_count) * sizeof(RValue), true))
                           : nullptr;
  const int32_t held = m_elements ? p_count : 0;  // refused storage (reported) leaves the list empty
  m_capacity = held;
  m_count = held;
  return m_elements;
}

}  // namespace data
