#include "game/tsl/Tsl.h"

#include "runner/script/Script.h"

namespace tsl {

// --- Value ----------------------------------------------------------------------------------------------

Value::Value(const char* p_text) { script::RValueInitStringCopy(this, p_text); }

Value Value::Copy(const RValue& p_value) {
  Value value;
  script::RValueAssign(&value, &p_value);
  return value;
}

Value Value::Adopt(const RValue& p_value) {
  Value value;
  static_cast<RValue&>(value) = p_value;
  return value;
}

Value::Value(Value&& p_other) noexcept : RValue(p_other) { script::RValueInitUndefined(&p_other); }

Value& Value::operator=(const Value& p_other) {
  script::RValueAssign(this, &p_other);
  return *this;
}

Value& Value::operator=(Value&& p_other) noexcept {
  if (this == &p_other) return *this;
  script::RValueFree(this);
  static_cast<RValue&>(*this) = p_other;
  script::RValueInitUndefined(&p_other);
  return *this;
}

Value::operator bool() const { return script::RValueAsBool(*this); }
double Value::Real() const { return script::RValueAsReal(*this); }
int32_t Value::Int() const { return script::RValueAsInt32(*this); }
int64_t Value::Int64() const { return script::RValueAsInt64(*this); }

std::string Value::Text() const {
  script::TextBuffer text;
  text.AppendValue(*this);
  return text.Text();
}

Value Value::At(int32_t p_index) const {
  Value element;
  script::ArrayIndexAccess(&element, const_cast<Value*>(this), nullptr, p_index, false, false);
  return element;
}

void Value::Set(int32_t p_index, const Value& p_value) { script::ArraySetElement(this, &p_value, nullptr, p_index); }
int32_t Value::Length() const { return script::ArrayLength(*this); }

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
Value& Value::operator++() {
  script::RValuePreIncrement(this);
  return *this;
}
Value& Value::operator--() {
  script::RValuePreDecrement(this);
  return *this;
}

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
bool operator==(const Value& p_left, const Value& p_right) { return script::RValueEquals(p_left, p_right); }
bool operator!=(const Value& p_left, const Value& p_right) { return script::RValueNotEquals(p_left, p_right); }
bool operator<(const Value& p_left, const Value& p_right) { return script::RValueLessThan(p_left, p_right); }
bool operator<=(const Value& p_left, const Value& p_right) { return script::RValueLessOrEqual(p_left, p_right); }
bool operator>(const Value& p_left, const Value& p_right) { return script::RValueGreaterThan(p_left, p_right); }
bool operator>=(const Value& p_left, const Value& p_right) { return script::RValueGreaterOrEqual(p_left, p_right); }

// --- Names ----------------------------------------------------------------------------------------------

int32_t Variable::ResolveSlot() const {
  m_link.id = script::VariableSlotFromName(m_link.name);
  return m_link.id;
}

std::vector<std::string> ResolveNames(std::initializer_list<Variable*> p_variables,
                                      std::initializer_list<Function*> p_functions) {
  std::vector<std::string> missing;
  for (Variable* name : p_variables) name->Link()->id = script::VariableSlotFromName(name->Name());
  for (Function* name : p_functions) {
    if (!script::FindFunctionIndexByName(name->Name(), &name->Link()->id)) missing.emplace_back(name->Name());
  }
  return missing;
}

std::vector<std::string> UnresolvedNames(script::LinkName* const* p_function_table) {
  std::vector<std::string> missing;
  for (; p_function_table && *p_function_table; ++p_function_table)
    if ((*p_function_table)->id < 0) missing.emplace_back((*p_function_table)->name);
  return missing;
}

// --- Variables ------------------------------------------------------------------------------------------

VariableRef::operator Value() const {
  Value value;
  // A game-wide built-in variable (async_load, ...) reads the same whatever holds it.
  if (m_slot >= script::BuiltinInstanceVariableCount() && m_slot < script::kBuiltinSlotBound &&
      script::BuiltinVariableAt(m_slot)) {
    script::GetBuiltinVariable(m_holder, m_slot, m_index, &value);
  } else {
    script::GetObjectVariable(m_holder, m_slot, m_index, &value, false, false);
  }
  if (script::IsUnset(value)) script::RValueInitUndefined(&value);
  return value;
}

VariableRef::operator bool() const { return bool(Value(*this)); }

VariableRef& VariableRef::operator=(const Value& p_value) {
  script::SetObjectVariable(m_holder, m_slot, m_index, &p_value);
  return *this;
}

VariableRef& VariableRef::operator+=(const Value& p_value) {
  Value value = *this;
  script::RValueAddAssign(&value, p_value);
  return *this = value;
}
VariableRef& VariableRef::operator-=(const Value& p_value) {
  Value value = *this;
  script::RValueSubAssign(&value, p_value);
  return *this = value;
}
VariableRef& VariableRef::operator*=(const Value& p_value) {
  Value value = *this;
  script::RValueMulAssign(&value, p_value);
  return *this = value;
}
VariableRef& VariableRef::operator/=(const Value& p_value) {
  Value value = *this;
  script::RValueDivAssign(&value, p_value);
  return *this = value;
}
VariableRef& VariableRef::operator%=(const Value& p_value) {
  Value value = *this;
  script::RValueModAssign(&value, p_value);
  return *this = value;
}
VariableRef& VariableRef::operator++() {
  Value value = *this;
  script::RValuePreIncrement(&value);
  return *this = value;
}
VariableRef& VariableRef::operator--() {
  Value value = *this;
  script::RValuePreDecrement(&value);
  return *this = value;
}
Value VariableRef::operator++(int) {
  Value value = *this;
  Value before;
  script::RValuePostIncrement(&before, &value);
  *this = value;
  return before;
}
Value VariableRef::operator--(int) {
  Value value = *this;
  Value before;
  script::RValuePostDecrement(&before, &value);
  *this = value;
  return before;
}

VariableRef GlobalHolder::operator[](const Variable& p_variable) const {
  return VariableRef(script::GCGlobalStruct(), p_variable.Slot());
}

Value GetAt(const Value& p_target, const Variable& p_variable) {
  Value value;
  script::GetTargetVariable(p_target, p_variable.Slot(), script::kNoElementIndex, &value, false, false);
  if (script::IsUnset(value)) script::RValueInitUndefined(&value);
  return value;
}

void SetAt(const Value& p_target, const Variable& p_variable, const Value& p_value) {
  script::SetTargetVariable(p_target, p_variable.Slot(), script::kNoElementIndex, &p_value);
}

RValue& Return(RValue& r_result, const Value& p_value) {
  script::RValueAssign(&r_result, &p_value);
  return r_result;
}

void Throw(const Value& p_value) { script::ThrowValue(p_value); }

// --- Creation -------------------------------------------------------------------------------------------

Value NewStruct() {
  Value value;
  script::RValueInitNewStruct(&value);
  return value;
}

Value NewArray(std::initializer_list<Value> p_elements) {
  Value value;
  script::RValueInitNewArray(&value, 0);
  int32_t index = 0;
  for (const Value& element : p_elements) value.Set(index++, element);
  return value;
}

Value Method(script::CompiledFunction p_function, VVObjectBase* p_self) {
  Value value;
  script::RValueInitMethod(&value, p_function, p_self);
  return value;
}

}  // namespace tsl
