#include "game/tsl/Tsl_Ref.h"

#if TSL_REF_CALLS
#include "game/tsl/Tsl_Ref_Fast_Path.h"

namespace tsl {
template VariableRef& VariableRef::operator=<int>(int);
template VariableRef& VariableRef::operator=<double>(double);
template VariableRef& VariableRef::operator=<bool>(bool);
}  // namespace tsl
#endif

#include <utility>

#include "game/tsl/Tsl.h"
#include "game/tsl/Tsl_Element.h"
#include "runner/script/Script.h"
#include "runner/script/Value_Operators.h"

namespace tsl {

namespace {

// A value read from the runtime: unset (a variable never written) reads as undefined.
void MakeDefined(Value* r_value) {
  if (script::IsUnset(*r_value)) script::RValueInitUndefined(r_value);
}

// A game-wide built-in variable (async_load, ...) reads the same whatever holds it.
bool IsGameWideBuiltin(int32_t p_slot) {
  return p_slot >= script::BuiltinInstanceVariableCount() && p_slot < script::kBuiltinSlotBound &&
         script::BuiltinVariableAt(p_slot);
}

// A copy of p_holder's own cell that holds no property, as the object variable entry reads it
// (r_value holds undefined on entry): the text's, array's or struct's reference taken, an array
// stamped for copy-on-write and its count raised, and a struct or array reported to the write
// barrier against the holder, the context that entry pushes; unset reads as undefined. Without
// the context stack, the entry's property tests and a value's move.
void CopyOwnCell(Value* r_value, const RValue& p_cell, VVObjectBase* p_holder) {
  if (!script::IsUnset(p_cell)) script::RValueCopyConstructHeldBy(r_value, &p_cell, p_holder);
}

// The target entry clears its error flags before it reads; the element and built-in-named reads
// below clear them too. The own-cell reads (Get's number, CopyOwnCell) leave them, which no reader
// sees: each clears them before reading.
void ClearTargetErrors() {
  script::LastArrayIndexError().set = false;
  script::InstanceNotFound() = false;
}

// Element p_index of p_holder's own array variable p_slot (a script variable) when it is no
// property, read as the object variable entry reads it: with the holder on the context stack, so
// the holder is the write barrier's container, and unset read as undefined. False, with nothing
// done, for anything else.
bool ReadOwnElement(Value* r_value, VVObjectBase* p_holder, int32_t p_slot, int32_t p_index) {
  if (!p_holder || p_index == script::kNoElementIndex || p_slot < script::kBuiltinSlotBound) return false;
  const RValue* variable = p_holder->FindVariable(p_slot);
  const RValue* element = variable ? PlainElement(*variable, p_index) : nullptr;
  if (!element) return false;
  script::RValueCopyConstructHeldBy(r_value, element, p_holder);
  MakeDefined(r_value);
  return true;
}

// The cell of a struct's own variable whose name is also a built-in's (x, sprite_index, ...):
// to anything but an instance such a name is an ordinary variable, which the object variable
// entry finds in the struct's map. For a holder (not a target) a game-wide built-in's name
// reads the built-in instead. Null when it is not so.
RValue* OwnBuiltinNamedCell(VVObjectBase* p_holder, int32_t p_slot, int32_t p_index, bool p_of_target) {
  if (!p_holder || p_index != script::kNoElementIndex || p_slot < 0 || p_slot >= script::kBuiltinSlotBound ||
      p_holder->m_kind == script::ObjectKind::Instance || (!p_of_target && IsGameWideBuiltin(p_slot)))
    return nullptr;
  return p_holder->FindVariable(p_slot);
}

// A built-in instance variable of an instance holder, read as the object variable entry reads
// it: through the built-in's getter. False, with nothing done, when it is not so.
bool ReadInstanceBuiltin(Value* r_value, VVObjectBase* p_holder, int32_t p_slot, int32_t p_index) {
  if (!p_holder || uint32_t(p_slot) >= uint32_t(script::kBuiltinSlotBound) ||
      p_slot >= script::BuiltinInstanceVariableCount() || p_holder->m_kind != script::ObjectKind::Instance)
    return false;
  script::GetBuiltinVariable(p_holder, p_slot, p_index, r_value);
  MakeDefined(r_value);
  return true;
}

// A text stored over p_holder's own cell p_slot (a script variable, no property), as the object
// variable entry stores it: the new text's reference taken and the old value's released; a text
// tells the collector of nothing, so the entry's context push changes nothing. Not with the
// rollback checks on (they may refuse the store) nor into a fixed slot array. False, with nothing
// done, when it is not so.
bool StoreOwnText(VVObjectBase* p_holder, int32_t p_slot, int32_t p_index, const Value& p_value) {
  if (!script::IsKind(p_value, script::ValueKind::String) || (p_holder && p_holder->m_slots) ||
      script::GetRollbackChecks().enabled)
    return false;
  RValue* cell = OwnVariableCell(p_holder, p_slot, p_index);
  if (!cell || script::IsPropertyValue(*cell)) return false;
  script::RValueAssign(cell, &p_value);
  return true;
}

}  // namespace

VariableRef VariableRef::OfTarget(const Value& p_target, int32_t p_slot) {
  // Only read: the target entries take the target by constant reference.
  return VariableRef(Way::Target, const_cast<Value*>(&p_target), p_slot, script::kNoElementIndex);
}

VariableRef VariableRef::OfTarget(Value&& p_target, int32_t p_slot) {
  VariableRef ref(Way::Target, nullptr, p_slot, script::kNoElementIndex);
  ref.m_owned = std::move(p_target);
  ref.m_value = &ref.m_owned;
  return ref;
}

VariableRef VariableRef::OfElement(Value& p_array, int32_t p_index) {
  return VariableRef(Way::Element, &p_array, -1, p_index);
}

VariableRef VariableRef::OfElement(Value&& p_array, int32_t p_index) {
  VariableRef ref(Way::Element, nullptr, -1, p_index);
  ref.m_owned = std::move(p_array);
  ref.m_value = &ref.m_owned;
  return ref;
}

VariableRef::VariableRef(const VariableRef& p_other)
    : m_way(p_other.m_way),
      m_holder(p_other.m_holder),
      m_value(p_other.m_value),
      m_owned(p_other.m_owned),
      m_slot(p_other.m_slot),
      m_index(p_other.m_index) {
  if (p_other.m_value == &p_other.m_owned) m_value = &m_owned;
}

void VariableRef::GetThrough(Value* r_value, VVObjectBase* p_holder, RValue* p_cell) const {
  if (!p_cell) {
    const bool of_target = m_way == Way::Target;
    if (ReadOwnElement(r_value, p_holder, m_slot, m_index)) {
      if (of_target) ClearTargetErrors();
      return;
    }
    if (m_way == Way::Object && ReadInstanceBuiltin(r_value, m_holder, m_slot, m_index)) return;
    p_cell = OwnBuiltinNamedCell(p_holder, m_slot, m_index, of_target);
    if (!p_cell) {
      GetFromEntries(r_value);
      return;
    }
    if (of_target) ClearTargetErrors();
    if (script::IsNumberKind(*p_cell)) {
      static_cast<RValue&>(*r_value) = *p_cell;
      return;
    }
  }
  if (!script::IsPropertyValue(*p_cell)) {
    CopyOwnCell(r_value, *p_cell, p_holder);
    return;
  }
  {
    // The holder on the collector's context stack while a struct or array is copied out; a
    // property answers through its getter.
    script::GcContextScope context(p_holder);
    script::ArrayIndexAccess(r_value, p_cell, p_holder, script::kArrayWholeValue, false, false);
  }
  MakeDefined(r_value);
}

void VariableRef::GetFromEntries(Value* r_value) const {
  Value& value = *r_value;
  switch (m_way) {
    case Way::Object:
      if (IsGameWideBuiltin(m_slot))
        script::GetBuiltinVariable(m_holder, m_slot, m_index, &value);
      else
        script::GetObjectVariable(m_holder, m_slot, m_index, &value, false, false);
      break;
    case Way::Target:
      script::GetTargetVariable(*m_value, m_slot, m_index, &value, false, false);
      break;
    case Way::Element:
      value = m_value->At(m_index);
      return;
  }
  MakeDefined(r_value);
}

void VariableRef::SetThrough(const Value& p_value) const {
  switch (m_way) {
    case Way::Object:
      if (StoreOwnText(m_holder, m_slot, m_index, p_value)) return;
      script::SetObjectVariable(m_holder, m_slot, m_index, &p_value);
      return;
    case Way::Target:
      script::SetTargetVariable(*m_value, m_slot, m_index, &p_value);
      return;
    case Way::Element:
      m_value->Set(m_index, p_value);
      return;
  }
}

VariableRef VariableRef::operator[](int32_t p_index) const {
  // An array variable's element is written through the variable, so that the runtime makes and
  // grows the array in place; an element of an element, through the array read here.
  if (m_way != Way::Element && m_index == script::kNoElementIndex) {
    VariableRef element(*this);
    element.m_index = p_index;
    return element;
  }
  return OfElement(Get(), p_index);
}

template <typename Operation>
VariableRef& VariableRef::Combine(Operation p_operation) {
  Value value = Get();
  p_operation(&value);
  Set(value);
  return *this;
}

VariableRef& VariableRef::operator+=(const Value& p_value) {
  return Combine([&](RValue* p_place) { script::RValueAddAssign(p_place, p_value); });
}
VariableRef& VariableRef::operator-=(const Value& p_value) {
  return Combine([&](RValue* p_place) { script::RValueSubAssign(p_place, p_value); });
}
VariableRef& VariableRef::operator*=(const Value& p_value) {
  return Combine([&](RValue* p_place) { script::RValueMulAssign(p_place, p_value); });
}
VariableRef& VariableRef::operator/=(const Value& p_value) {
  return Combine([&](RValue* p_place) { script::RValueDivAssign(p_place, p_value); });
}
VariableRef& VariableRef::operator%=(const Value& p_value) {
  return Combine([&](RValue* p_place) { script::RValueModAssign(p_place, p_value); });
}
VariableRef& VariableRef::operator++() {
  return Combine([](RValue* p_place) { script::RValuePreIncrement(p_place); });
}
VariableRef& VariableRef::operator--() {
  return Combine([](RValue* p_place) { script::RValuePreDecrement(p_place); });
}
Value VariableRef::operator++(int) {
  Value before;
  Combine([&](RValue* p_place) { script::RValuePostIncrement(&before, p_place); });
  return before;
}
Value VariableRef::operator--(int) {
  Value before;
  Combine([&](RValue* p_place) { script::RValuePostDecrement(&before, p_place); });
  return before;
}

VariableRef GlobalHolder::operator[](const Variable& p_variable) const {
  return VariableRef(script::GCGlobalStruct(), p_variable.Slot());
}

VariableRef ObjectIndex::operator[](const Variable& p_variable) const {
  // The object as a number, resolved by the target entries like any object index.
  return VariableRef::OfTarget(Value(*this), p_variable.Slot());
}

}  // namespace tsl
