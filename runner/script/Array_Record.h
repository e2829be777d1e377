#pragma once
// Script arrays: growable vectors of RValue shared by reference.
//
// An `ArrayRecord` belongs to a collected holder (`GCArrayThing`), so arrays are freed by the
// collector. While copy-on-write is on (a game option), the record also carries a count of the
// values holding it and an owner stamp: a write through a shared record (count not 1) stamped
// with an owner other than the current owner stamp first gives the writer its own copy. The
// current owner stamp is 0 in compiled code; the interpreter and a few array built-ins change it.
// A record stamped 0 takes the current stamp at its next copy, release or access.
//
// Writes grow the array to index + 1; the new tail reads as the number 0 (zeroed memory).
// The element block has room beyond the length (kept zeroed) so appends do not copy each time.
// Element index kArrayWholeValue means the value itself rather than an element.
// Main thread only.

#include <cstdint>

#include "runner/script/Builtin_Types.h"
#include "runner/script/Value.h"

namespace script {

class GCArrayThing;

inline constexpr int32_t kArrayWholeValue = INT32_MIN;
inline constexpr uint32_t kArrayImmutable = 0x1;
// The longest array a write may grow: element blocks are sized in 64 bits and refused above.
inline constexpr int32_t kMaxArrayLength = 0x7FFFFFF0;

struct ArrayRecord {
  GCArrayThing* m_holder;
  RValue* m_elements;  // m_length values, null while empty
  int64_t m_owner;
  int32_t m_count;
  uint32_t m_flags;
  int32_t m_length;
  // Elements allocated; [m_length, m_capacity) stay zeroed, so growth within it needs no
  // reallocation and a run of appends costs amortised constant time.
  int32_t m_capacity;
};

// The copy-on-write option and the current owner stamp.
struct ArrayRuntime {
  bool copy_on_write = false;
  int64_t current_owner = 0;
};
ArrayRuntime& GetArrayRuntime();
// Gives a record stamped 0 the current owner stamp while copy-on-write is on (at its copies,
// releases and accesses).
inline void StampIfUnowned(ArrayRecord* p_record) {
  const ArrayRuntime& arrays = GetArrayRuntime();
  if (arrays.copy_on_write && p_record->m_owner == 0) p_record->m_owner = arrays.current_owner;
}

// Filled by element operations when an index is out of range; read to word errors.
struct ArrayIndexError {
  bool set;
  int32_t index;
  int32_t second_index;
  int32_t length;
  int32_t second_length;
};
ArrayIndexError& LastArrayIndexError();

// Record storage for GCArrayThing.
ArrayRecord* NewArrayRecord(GCArrayThing* p_holder);
void DeleteArrayRecord(ArrayRecord* p_record);

// A new empty array (a new holder; count 1 and stamp 0 with copy-on-write on).
ArrayRecord* ArrayCreate();
// p_value (uninitialised) becomes an array value holding p_record.
void RValueInitArray(RValue* p_value, ArrayRecord* p_record);
// A new array value of p_length elements, each the number 0.
void RValueInitNewArray(RValue* p_value, int32_t p_length);

// Element [p_index] of p_value's array for writing: creates, copies and grows as needed.
// Null for a negative index.
[[nodiscard]] RValue* ArrayGetElementForWrite(RValue* p_value, int32_t p_index);
// As above, then pushes the holder on the context stack; the caller stores and pops.
[[nodiscard]] RValue* ArrayElementForStore(RValue* p_value, int32_t p_index);
// Stores a copy of p_new at [p_index] of p_array_value.
void ArraySetElement(RValue* p_array_value, const RValue* p_new, VVObjectBase* p_self, int32_t p_index);
// The store without creation and without copy-on-write, for an array known to have a record.
void ArraySetElementNoCopy(RValue* p_array_value, const RValue* p_new, VVObjectBase* p_self, int32_t p_index);
// Chained indexing: read mode copies [p_index] into r_result; write mode makes r_result a ptr
// value to the element (made an array when it is not one). False when the index is out of range.
bool ArrayIndexAccess(RValue* r_result, RValue* p_value, VVObjectBase* p_self, int32_t p_index, bool p_write,
                      bool p_grow);
// Sets the length: growing adds elements that read as the number 0; shrinking releases the
// removed elements (the block past the length stays zeroed). A negative length counts as 0.
void ArraySetLength(ArrayRecord* p_record, int32_t p_length);
// A new array of copies of p_count elements from p_start (0x7FFFFFFF: the whole length).
ArrayRecord* ArrayCopyRange(ArrayRecord* p_record, int64_t p_owner, int32_t p_start, int32_t p_count);
// Element [p_index] for reading, or null (no array, null record, out of range).
[[nodiscard]] RValue* ArrayElementAt(RValue* p_value, int32_t p_index);
// Element [p_index] for reading with errors reported.
[[nodiscard]] RValue* RValueArrayElement(RValue* p_value, int32_t p_index);
[[nodiscard]] inline int32_t ArrayLength(const RValue& p_value) {
  return IsKind(p_value, ValueKind::Array) && p_value.pArray ? p_value.pArray->m_length : 0;
}

// A native property object (kind 4): store pointer, getter and setter in slots 0 to 2.
VVObjectBase* CreatePropertyObject(void* p_store, BuiltinRoutine p_getter, BuiltinRoutine p_setter);
[[nodiscard]] bool IsPropertyValue(const RValue& p_value);
// r_result = copy of p_source, or the getter's result for p_index when p_source is a property.
void RValueReadThroughProperty(RValue* r_result, const RValue* p_source, VVObjectBase* p_self,
                               int32_t p_index);
// p_target = copy of p_new, or a call of p_target's setter when it is a property.
void RValueStoreThroughProperty(RValue* p_target, const RValue* p_new, VVObjectBase* p_self, int32_t p_index);

}  // namespace script
