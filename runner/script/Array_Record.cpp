/*
 * Gives script arrays their storage and their element reads and writes, and lets property objects
 * stand in for plain values. A script value points to a record, and the record's holder is the
 * object the collector sees, so barriers and context scopes name the holder. Element writes refuse
 * a negative index, turn a non-array into an array or split off a copy where the value may be
 * replaced, then grow the record and store through the property functions. Owner stamps, the
 * copy-on-write switch and the last index error live in the shared script state.
 */
#include "runner/script/Array_Record.h"

#include <algorithm>
#include <cstring>

#include "runner/script/Error_Report.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/Memory_Manager.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"

namespace script {

namespace {

ArrayRuntime& Runtime() {
  return ScriptSystem::State().arrays;
}

// The container a new array is reported against: the top of the context stack, or the global
// struct when the stack is empty and p_global_fallback is set.
VVObjectBase* BarrierContainer(bool p_global_fallback) {
  VVObjectBase* top = GCContextStackTop();
  return top || !p_global_fallback ? top : GCGlobalStruct();
}

// Makes p_value (any kind) an array with a new empty record.
void MakeNewArray(RValue* p_value, bool p_global_fallback) {
  // The record is stamped with the current owner at once, so that a later write by the same owner
  // does not copy it. The old value is released before the init, which overwrites without
  // releasing.
  ArrayRecord* record = ArrayCreate();
  record->m_owner = Runtime().current_owner;
  RValueFree(p_value);
  RValueInitArray(p_value, record);
  GCWriteBarrier(BarrierContainer(p_global_fallback), record->m_holder);
}

// Only records the failure for LastArrayIndexError; nothing is reported to the script here.
void FillIndexError(int32_t p_index, int32_t p_length) {
  ScriptSystem::State().index_error = ArrayIndexError{true, p_index, 0, p_length, -1};
}

// Grows the record to hold index p_index; the new tail is zeroed (reads as the number 0).
bool GrowTo(ArrayRecord* p_record, int32_t p_index) {
  // A negative index also passes here as already held, so callers must refuse negatives before or
  // after the call.
  if (p_index < p_record->m_length) return true;
  if (p_index >= kMaxArrayLength) {
    ReportRuntimeError("Array index %d is too large", p_index);
    return false;
  }
  uint64_t length = uint64_t(p_index) + 1;
  // Within the capacity only the length changes and the elements stay where they are. Nothing is
  // cleared on that path: it relies on ArraySetLength having zeroed the slots it gave up.
  if (length > uint64_t(p_record->m_capacity)) {
    // Half again the room held, so that a run of appends reallocates a logarithmic number of
    // times; a write far past the end takes only the room it needs.
    const uint64_t held = uint64_t(p_record->m_capacity);
    // With 8 held, index 8 needs 9 and gets 12, while index 100 needs 101 and gets 101.
    const uint64_t capacity = std::min(std::max(length, held + held / 2), uint64_t(kMaxArrayLength));
    // A block the memory manager cannot give was reported there (the script's error); the
    // array keeps its elements and its length.
    auto* elements = static_cast<RValue*>(MemRealloc(p_record->m_elements, capacity * sizeof(RValue)));
    if (!elements) return false;
    p_record->m_elements = elements;
    p_record->m_capacity = static_cast<int32_t>(capacity);
  }
  p_record->m_length = static_cast<int32_t>(length);
  return true;
}

// Gives p_value its own copy of a shared record stamped by another owner.
void CopyOnWrite(RValue* p_value) {
  ArrayRecord* old = p_value->pArray;
  // A record stamped by this owner, or with a count of 1, is written in place. With owner 7, count
  // 2 and current owner 9, the value gets a copy.
  if (!Runtime().copy_on_write || old->m_owner == Runtime().current_owner || old->m_count == 1) return;
  // ArrayCopyRange takes this value's count off the old record, so the pointer is simply replaced
  // below and the old record must not be released again.
  ArrayRecord* copy = ArrayCopyRange(old, Runtime().current_owner, 0, 0x7FFFFFFF);
  p_value->pArray = copy;
  GCWriteBarrier(BarrierContainer(true), copy->m_holder);
}

bool CheckWritable(const ArrayRecord* p_record) {
  if ((p_record->m_flags & kArrayImmutable) == 0) return true;
  ReportRuntimeError("Unable to write to immutable array");
  return true;  // the write continues when the report returns
}

VVObjectBase* PropertyObject(const RValue& p_value) {
  // Null for everything but a property, so the result serves as both the test and the object.
  return IsPropertyValue(p_value) ? p_value.pObj : nullptr;
}

}  // namespace

ArrayRuntime& GetArrayRuntime() {
  return Runtime();
}
ArrayIndexError& LastArrayIndexError() {
  return ScriptSystem::State().index_error;
}

ArrayRecord* NewArrayRecord(GCArrayThing* p_holder) {
  auto* record = static_cast<ArrayRecord*>(MemAlloc(sizeof(ArrayRecord), true));
  record->m_holder = p_holder;
  record->m_count = 1;
  return record;
}

void DeleteArrayRecord(ArrayRecord* p_record) {
  // Elements are released only up to the length; slots past it were released when the array
  // shrank.
  for (int32_t i = 0; i < p_record->m_length; ++i) RValueFree(&p_record->m_elements[i]);
  MemFree(p_record->m_elements);
  MemFree(p_record);
}

ArrayRecord* ArrayCreate() {
  auto* holder = new GCArrayThing();
  return holder->m_array;
}

// Overwrites the value without releasing what it held, and leaves the record's count alone: the
// value takes over the count the record was made with.
void RValueInitArray(RValue* p_value, ArrayRecord* p_record) {
  p_value->v64 = 0;
  p_value->pArray = p_record;
  p_value->flags = 0;
  p_value->kind = static_cast<uint32_t>(ValueKind::Array);
}

void RValueInitNewArray(RValue* p_value, int32_t p_length) {
  ArrayRecord* record = ArrayCreate();
  record->m_owner = Runtime().current_owner;
  RValueInitArray(p_value, record);
  // GrowTo takes an index, so a length of 3 asks for index 2. If the growth fails the value is
  // still an array, of length 0.
  if (p_length > 0) GrowTo(record, p_length - 1);
}

ArrayRecord* ArrayCopyRange(ArrayRecord* p_record, int64_t p_owner, int32_t p_start, int32_t p_count) {
  if (!p_record) return nullptr;
  // The largest count means everything from p_start on: length 5 and start 2 give 3 elements.
  int32_t count = p_count == 0x7FFFFFFF ? p_record->m_length - p_start : p_count;
  // A range that does not fit gives an empty copy, not a shortened one: start 4 and count 3 in a
  // length of 5 copies nothing. The sum is made in 64 bits so that it cannot overflow.
  if (p_start < 0 || count < 0 || int64_t(p_start) + count > p_record->m_length) count = 0;
  ArrayRecord* copy = ArrayCreate();
  copy->m_owner = p_owner;
  copy->m_count = 1;
  if (count > 0 && GrowTo(copy, count - 1)) {
    // The copy's holder is the context while elements are copied, so barriers taken against the
    // top of the context stack name the copy and not the source.
    GcContextScope context(copy->m_holder);
    for (int32_t i = 0; i < count; ++i)
      RValueCopyConstruct(&copy->m_elements[i], &p_record->m_elements[p_start + i]);
  }
  // With copy-on-write on, the source loses one count even when the copy is empty: the caller must
  // be giving up its reference to the source, as CopyOnWrite does.
  if (Runtime().copy_on_write) --p_record->m_count;
  return copy;
}

RValue* ArrayGetElementForWrite(RValue* p_value, int32_t p_index) {
  // Tested before anything is changed, so a bad index does not turn a plain value into an array.
  if (p_index < 0) {
    FillIndexError(p_index, ArrayLength(*p_value));
    return nullptr;
  }
  if (!IsKind(*p_value, ValueKind::Array) || !p_value->pArray)
    MakeNewArray(p_value, true);
  else
    CopyOnWrite(p_value);
  // Read again from the value, since either branch above may have given it another record. The
  // pointer returned below holds only until the elements move.
  ArrayRecord* record = p_value->pArray;
  StampIfUnowned(record);
  CheckWritable(record);
  if (!GrowTo(record, p_index)) return nullptr;
  return &record->m_elements[p_index];
}

RValue* ArrayElementForStore(RValue* p_value, int32_t p_index) {
  RValue* element = ArrayGetElementForWrite(p_value, p_index);
  // The holder stays on the context stack after a successful call, for the store that follows, and
  // the caller has to pop it. When null is returned nothing was pushed.
  if (element) GCContextStackPush(p_value->pArray->m_holder);
  return element;
}

void ArraySetElement(RValue* p_array_value, const RValue* p_new, VVObjectBase* p_self, int32_t p_index) {
  // Comes before the negative test, so a property's setter receives the index as given, negative
  // ones included.
  if (p_index == kArrayWholeValue || PropertyObject(*p_array_value)) {
    RValueStoreThroughProperty(p_array_value, p_new, p_self, p_index);
    return;
  }
  if (p_index < 0) {
    FillIndexError(p_index, ArrayLength(*p_array_value));
    return;
  }
  // The new value may be an element of this very array: keep its position across a move.
  const RValue* old_block = IsKind(*p_array_value, ValueKind::Array) && p_array_value->pArray
                                ? p_array_value->pArray->m_elements
                                : nullptr;
  ptrdiff_t inside = -1;
  if (old_block && p_new >= old_block && p_new < old_block + p_array_value->pArray->m_length)
    inside = p_new - old_block;
  RValue* element = ArrayGetElementForWrite(p_array_value, p_index);
  if (!element) return;
  ArrayRecord* record = p_array_value->pArray;
  // Growth or a copy on write may have moved the block. For a[10] = a[2], p_new is pointed at
  // element 2 of the block now in use.
  if (inside >= 0 && record->m_elements != old_block) p_new = &record->m_elements[inside];
  GcContextScope context(record->m_holder);
  RValueStoreThroughProperty(element, p_new, p_self, p_index);
}

// Writes into the record as it is, even when it is shared, so every value pointing to it sees the
// change. The value must already be of kind Array, because its record pointer is read without a
// test of the kind.
void ArraySetElementNoCopy(RValue* p_array_value, const RValue* p_new, VVObjectBase* p_self,
                           int32_t p_index) {
  ArrayRecord* record = p_array_value->pArray;
  if (!record) return;
  CheckWritable(record);
  if (p_index < 0) {
    FillIndexError(p_index, record->m_length);
    return;
  }
  RValue* old_block = record->m_elements;
  ptrdiff_t inside = p_new >= old_block && p_new < old_block + record->m_length ? p_new - old_block : -1;
  if (!GrowTo(record, p_index)) return;
  if (inside >= 0) p_new = &record->m_elements[inside];
  GcContextScope context(record->m_holder);
  RValueStoreThroughProperty(&record->m_elements[p_index], p_new, p_self, p_index);
}

void ArraySetLength(ArrayRecord* p_record, int32_t p_length) {
  if (!p_record) return;
  if (p_length < 0) p_length = 0;
  if (p_length > p_record->m_length) {
    (void)GrowTo(p_record, p_length - 1);
    return;
  }
  for (int32_t i = p_length; i < p_record->m_length; ++i) {
    RValueFree(&p_record->m_elements[i]);
    // Zeroed because the capacity is kept: growing from 2 back to 5 reuses these slots without
    // clearing them, and they must read as the number 0, not as released values.
    std::memset(static_cast<void*>(&p_record->m_elements[i]), 0, sizeof(RValue));
  }
  p_record->m_length = p_length;
}

// A read puts the element's value into r_result. A write serves the outer steps of a nested store:
// for a[1][2] = v it is called with index 1, makes that element an array if it is not one, and
// gives a pointer to it for the next step. False means no element was reached.
bool ArrayIndexAccess(RValue* r_result, RValue* p_value, VVObjectBase* p_self, int32_t p_index, bool p_write,
                      bool p_grow) {
  if (p_index == kArrayWholeValue) {
    if (!PropertyObject(*p_value) && IsKind(*p_value, ValueKind::Array) && p_value->pArray)
      StampIfUnowned(p_value->pArray);
    RValueReadThroughProperty(r_result, p_value, p_self, p_index);
    return true;
  }
  if (!IsKind(*p_value, ValueKind::Array)) {
    if (!p_write) {
      if (PropertyObject(*p_value)) {
        RValueReadThroughProperty(r_result, p_value, p_self, p_index);
        return true;
      }
      ReportRuntimeError("trying to index a variable which is not an array");
      return false;
    }
    MakeNewArray(p_value, false);
  } else if (!p_value->pArray) {
    if (!p_write) {
      FillIndexError(p_index, 0);
      RValueFree(r_result);
      RValueInitReal(r_result, 0.0);
      return false;
    }
    MakeNewArray(p_value, false);
  }
  ArrayRecord* record = p_value->pArray;
  StampIfUnowned(record);
  if (p_write) {
    if (Runtime().copy_on_write && record->m_owner != Runtime().current_owner) {
      record = ArrayCopyRange(record, Runtime().current_owner, 0, 0x7FFFFFFF);
      p_value->pArray = record;
      GCWriteBarrier(GCContextStackTop(), record->m_holder);
    }
    // Without p_grow an index past the end falls through to the range test below, as a negative
    // one does in either case.
    if (p_grow && p_index >= record->m_length && !GrowTo(record, p_index)) return false;
  }
  if (p_index < 0 || p_index >= record->m_length) {
    FillIndexError(p_index, record->m_length);
    // A failed access leaves the number 0 in r_result, so a caller that goes on has a defined
    // value.
    RValueFree(r_result);
    RValueInitReal(r_result, 0.0);
    return false;
  }
  RValue* element = &record->m_elements[p_index];
  if (!p_write) {
    RValueReadThroughProperty(r_result, element, p_self, p_index);
    return true;
  }
  if (!IsKind(*element, ValueKind::Array)) {
    // The new inner array is reported against the outer array's holder, which is the object that
    // will contain it.
    GcContextScope context(record->m_holder);
    MakeNewArray(element, false);
  }
  RValueFree(r_result);
  // A raw pointer into the element block, good only until the record grows, shrinks or is
  // released.
  RValueInitPtr(r_result, element);
  return true;
}

// Gives the element in place, without a copy. Only an unset value is reported; a non-array or an
// index out of range quietly gives null.
RValue* ArrayElementAt(RValue* p_value, int32_t p_index) {
  if (IsUnset(*p_value)) {
    ReportRuntimeError("ARRAY argument is unset");
    return nullptr;
  }
  if (!IsKind(*p_value, ValueKind::Array) || !p_value->pArray) return nullptr;
  ArrayRecord* record = p_value->pArray;
  if (p_index < 0 || p_index >= record->m_length) return nullptr;
  return &record->m_elements[p_index];
}

RValue* RValueArrayElement(RValue* p_value, int32_t p_index) {
  if (!IsKind(*p_value, ValueKind::Array)) {
    ReportRuntimeError("trying to index variable that is not an array");
    // A value that is not an array comes back itself after the report, whereas a bad index gives
    // null, so a result that is not null need not be an element.
    return p_value;
  }
  int32_t length = ArrayLength(*p_value);
  if (p_index < 0 || p_index >= length) {
    ReportRuntimeError("index out of bounds request %d maximum size is %d", p_index, length);
    return nullptr;
  }
  return &p_value->pArray->m_elements[p_index];
}

// ---------------------------------------------------------------------------------------------
// Property objects
// ---------------------------------------------------------------------------------------------

VVObjectBase* CreatePropertyObject(void* p_store, BuiltinRoutine p_getter, BuiltinRoutine p_setter) {
  VVObjectBase* object =
      VVObjectBase::AllocFromPool(3, uint32_t(ValueKind::Undefined), ObjectKind::NativeProperty, true);
  object->m_flags |= kObjectExtensible;
  const DefaultMemberHooks& hooks = GetDefaultMemberHooks();
  object->SetClass("Property", hooks.get, hooks.remove, hooks.define);
  // Slot 0 is the bound object, slot 1 the getter and slot 2 the setter. A null p_store makes the
  // property act on the self of each access.
  RValueInitPtr(&object->m_slots[0], p_store);
  RValueInitPtr(&object->m_slots[1], reinterpret_cast<void*>(p_getter));
  RValueInitPtr(&object->m_slots[2], reinterpret_cast<void*>(p_setter));
  return object;
}

bool IsPropertyValue(const RValue& p_value) {
  return IsKind(p_value, ValueKind::Object) && p_value.pObj &&
         p_value.pObj->m_kind == ObjectKind::NativeProperty && p_value.pObj->m_slots;
}

namespace {

// The object a property acts on: its bound object, or the current self.
VVObjectBase* PropertyTarget(VVObjectBase* p_property, VVObjectBase* p_self) {
  auto* bound = static_cast<VVObjectBase*>(p_property->m_slots[0].ptr);
  if (bound) return bound;
  if (!p_self) ReportRuntimeError("Dynamically bound property called with NULL self");
  return p_self;
}

}  // namespace

void RValueReadThroughProperty(RValue* r_result, const RValue* p_source, VVObjectBase* p_self,
                               int32_t p_index) {
  VVObjectBase* property = PropertyObject(*p_source);
  if (!property) {
    RValueAssign(r_result, p_source);
    return;
  }
  auto getter = reinterpret_cast<BuiltinRoutine>(property->m_slots[1].ptr);
  if (!getter) {
    ReportRuntimeError("Unable to get property");
    return;
  }
  VVObjectBase* target = PropertyTarget(property, p_self);
  // With no target, or a shared prototype as target, the getter is not called and r_result keeps
  // its value.
  if (!target || target->m_kind == ObjectKind::SharedPrototype) return;
  RValue index;
  RValueInitInt64(&index, p_index);
  RValueFree(r_result);
  // The getter starts from undefined, so one that sets nothing reads as undefined.
  RValueInitUndefined(r_result);
  getter(*r_result, target, target, 1, &index);
  if (KindIn(r_result->kind, kCollectorNotifyKinds)) {
    // The collector tracks an array through its holder, so the barrier gets the holder and not the
    // record.
    VVObjectBase* stored = IsKind(*r_result, ValueKind::Array)
                               ? static_cast<VVObjectBase*>(r_result->pArray->m_holder)
                               : r_result->pObj;
    GCWriteBarrier(GCContextStackTop(), stored);
  }
}

void RValueStoreThroughProperty(RValue* p_target, const RValue* p_new, VVObjectBase* p_self,
                                int32_t p_index) {
  VVObjectBase* property = PropertyObject(*p_target);
  if (!property) {
    // Storing a value onto itself is skipped, so the assignment never has the same cell as source
    // and target.
    if (p_target != p_new) RValueAssign(p_target, p_new);
    return;
  }
  auto setter = reinterpret_cast<BuiltinRoutine>(property->m_slots[2].ptr);
  if (!setter) {
    ReportRuntimeError("Unable to set property");
    return;
  }
  VVObjectBase* target = PropertyTarget(property, p_self);
  if (!target) return;
  RValue arguments[2];
  // The setter gets its own copy of the value, which stays valid even if the setter changes the
  // cell p_new points to. The copy is released below; the index is a plain integer and needs no
  // release.
  RValueCopyConstruct(&arguments[0], p_new);
  RValueInitInt64(&arguments[1], p_index);
  RValue ignored;
  RValueInitUndefined(&ignored);
  setter(ignored, target, target, 2, arguments);
  RValueFree(&ignored);
  RValueFree(&arguments[0]);
}

}  // namespace script
