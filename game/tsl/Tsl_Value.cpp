/*
 * Carries out the out-of-line part of the script value by handing each operation to the runtime's
 * entry points, so arithmetic, comparison and conversion follow the script's rules. Results are
 * built in a local that starts undefined, which the runtime then fills and the caller receives by
 * move or elision. Subscripts on a named, non-const value give a reference that can write back,
 * while constant ones read a copy through At.
 */
#include "game/tsl/Tsl_Value.h"

#include "game/tsl/Tsl_Element.h"
#include "game/tsl/Tsl_Ref.h"
#include "runner/script/Script.h"
#include "runner/script/Value_Operators.h"

namespace tsl {

Value::Value(const char* p_text) {
  script::RValueInitStringCopy(this, p_text);
}

Value Value::Copy(const RValue& p_value) {
  Value value;  // undefined, so it holds nothing to release: constructing over it is what assigning does
  script::RValueCopyConstruct(&value, &p_value);
  return value;
}

// Copies the raw fields without adding a reference, so the count p_value held now belongs to the
// result and is dropped by its destructor.
Value Value::Adopt(const RValue& p_value) {
  Value value;
  static_cast<RValue&>(value) = p_value;
  return value;
}

Value& Value::operator=(const Value& p_other) {
  script::RValueAssign(this, &p_other);
  return *this;
}

Value& Value::operator=(Value&& p_other) noexcept {
  // Moving a value onto itself would otherwise free its contents and leave it undefined.
  if (this == &p_other) return *this;
  // The old reference must go before the fields are overwritten, since afterwards nothing here
  // names it.
  script::RValueFree(this);
  static_cast<RValue&>(*this) = p_other;
  // Both values now name the same string, array or struct; resetting the source keeps its
  // destructor from releasing it a second time.
  script::RValueInitUndefined(&p_other);
  return *this;
}

int64_t Value::Int64() const {
  return script::RValueAsInt64(*this);
}

std::string Value::Text() const {
  script::TextBuffer text;
  text.AppendValue(*this);
  return text.Text();
}

VariableRef Value::operator[](const Variable& p_variable) const& {
  return VariableRef::OfTarget(*this, p_variable.Slot());
}
VariableRef Value::operator[](const Variable& p_variable) && {
  // Inside a member function *this is an lvalue, so without std::move the borrowing overload would
  // be picked and the reference would outlive the temporary.
  return VariableRef::OfTarget(std::move(*this), p_variable.Slot());
}
VariableRef Value::operator[](int32_t p_index) & {
  return VariableRef::OfElement(*this, p_index);
}
Value Value::operator[](int32_t p_index) const& {
  return At(p_index);
}
VariableRef Value::operator[](const Value& p_index) & {
  return VariableRef::OfElement(*this, p_index.Int());
}

Value Value::At(int32_t p_index) const {
  Value element;
  script::ArrayIndexError& error = script::LastArrayIndexError();
  // The error record is shared between calls, so a flag left by an earlier access must be cleared
  // or a later failure here could report it.
  error.set = false;
  if (const RValue* plain = PlainElement(*this, p_index)) {
    // A counted copy, so the result stays valid if the array later changes.
    script::RValueCopyConstruct(&element, plain);
    return element;
  }
  // An index outside the array is the runtime's error, as compiled reads report it.
  if (!script::ArrayIndexAccess(&element, const_cast<Value*>(this), nullptr, p_index, false, false) &&
      error.set)
    script::ReportRuntimeError("index out of bounds request %d maximum size is %d", p_index, error.length);
  return element;
}

void Value::Set(int32_t p_index, const Value& p_value) {
  script::ArraySetElement(this, &p_value, nullptr, p_index);
}

Value& Value::operator+=(const Value& p_right) {
  script::RValueAddAssign(this, p_right);
  return *this;
}
Value& Value::operator-=(const Value& p_right) {
  script::RValueSubAssign(this, p_right);
  return *this;
}
Value& Value::operator*=(const Value& p_right) {
  script::RValueMulAssign(this, p_right);
  return *this;
}
Value& Value::operator/=(const Value& p_right) {
  script::RValueDivAssign(this, p_right);
  return *this;
}
Value& Value::operator%=(const Value& p_right) {
  script::RValueModAssign(this, p_right);
  return *this;
}
Value& Value::operator++() {
  script::RValuePreIncrement(this);
  return *this;
}
Value& Value::operator--() {
  script::RValuePreDecrement(this);
  return *this;
}

// Unlike the compound forms, the binary operators leave both operands alone and write to a fresh
// result.
Value operator+(const Value& p_left, const Value& p_right) {
  Value result;
  script::RValuePlus(&result, p_left, p_right);
  return result;
}
Value operator-(const Value& p_left, const Value& p_right) {
  Value result;
  script::RValueMinus(&result, p_left, p_right);
  return result;
}
Value operator*(const Value& p_left, const Value& p_right) {
  Value result;
  script::RValueTimes(&result, p_left, p_right);
  return result;
}
Value operator/(const Value& p_left, const Value& p_right) {
  Value result;
  script::RValueDivide(&result, p_left, p_right);
  return result;
}
Value operator%(const Value& p_left, const Value& p_right) {
  Value result;
  script::RValueModulo(&result, p_left, p_right);
  return result;
}
Value operator-(const Value& p_value) {
  Value result;
  script::RValueIntMinus(&result, 0, p_value);
  return result;
}
bool operator==(const Value& p_left, const Value& p_right) {
  return script::RValueEquals(p_left, p_right);
}
// Each comparison asks its own runtime entry instead of negating another, so unordered operands
// get the runtime's answer.
bool operator!=(const Value& p_left, const Value& p_right) {
  return script::RValueNotEquals(p_left, p_right);
}
bool operator<(const Value& p_left, const Value& p_right) {
  return script::RValueLessThan(p_left, p_right);
}
bool operator<=(const Value& p_left, const Value& p_right) {
  return script::RValueLessOrEqual(p_left, p_right);
}
bool operator>(const Value& p_left, const Value& p_right) {
  return script::RValueGreaterThan(p_left, p_right);
}
bool operator>=(const Value& p_left, const Value& p_right) {
  return script::RValueGreaterOrEqual(p_left, p_right);
}

}  // namespace tsl
