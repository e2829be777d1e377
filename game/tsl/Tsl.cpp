#include "game/tsl/Tsl.h"

#include "runner/script/Array_Record.h"
#include "runner/script/Builtin_Functions.h"
#include "runner/script/Code_Calls.h"
#include "runner/script/Error_Report.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Script_Exception.h"
#include "runner/script/String_Record.h"
#include "runner/script/Value_Compare.h"
#include "runner/script/Value_Convert.h"
#include "runner/script/Value_Operators.h"
#include "runner/script/Value_Text.h"
#include "runner/script/Variable_Access.h"
#include "runner/script/Variable_Names.h"

namespace tsl {

namespace {

// The declared names, in declaration order. Function-local so that names declared during static
// initialisation in any source file find the lists made.
std::vector<script::LinkName*>& VariableNames() {
  static std::vector<script::LinkName*> names;
  return names;
}
std::vector<script::LinkName*>& FunctionNames() {
  static std::vector<script::LinkName*> names;
  return names;
}

script::LinkName** Terminated(std::vector<script::LinkName*>& p_names) {
  static std::vector<script::LinkName*> variable_table, function_table;
  std::vector<script::LinkName*>& table = &p_names == &VariableNames() ? variable_table : function_table;
  table = p_names;
  table.push_back(nullptr);
  return table.data();
}

// Arguments as the runtime takes them: one array of pointers.
std::vector<RValue*> Pointers(std::initializer_list<Value> p_args) {
  std::vector<RValue*> pointers;
  for (const Value& arg : p_args) pointers.push_back(const_cast<Value*>(&arg));
  return pointers;
}

}  // namespace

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

Variable::Variable(const char* p_name) : m_link{p_name, -1} { VariableNames().push_back(&m_link); }

int32_t Variable::Slot() const {
  // Linked names carry their slot; before a link a name resolves on first use.
  if (m_link.id < 0) const_cast<script::LinkName&>(m_link).id = script::VariableSlotFromName(m_link.name);
  return m_link.id;
}

Builtin::Builtin(const char* p_name) : m_link{p_name, -1} { FunctionNames().push_back(&m_link); }

int32_t Builtin::Index() const { return m_link.id; }

script::LinkName** VariableTable() { return Terminated(VariableNames()); }
script::LinkName** FunctionTable() { return Terminated(FunctionNames()); }

std::vector<std::string> ResolveNames() {
  for (script::LinkName* name : VariableNames()) name->id = script::VariableSlotFromName(name->name);
  for (script::LinkName* name : FunctionNames()) {
    int32_t index = -1;
    script::FindFunctionIndexByName(name->name, &index);
    name->id = index;
  }
  return UnresolvedNames();
}

std::vector<std::string> UnresolvedNames() {
  std::vector<std::string> missing;
  for (const script::LinkName* name : FunctionNames())
    if (name->id < 0) missing.emplace_back(name->name);
  return missing;
}

// --- Variables ------------------------------------------------------------------------------------------

VariableRef::operator Value() const {
  Value value;
  script::GetObjectVariable(m_holder, m_slot, m_index, &value, false, false);
  if (script::IsUnset(value)) script::RValueInitUndefined(&value);
  return value;
}

VariableRef& VariableRef::operator=(const Value& p_value) {
  script::SetObjectVariable(m_holder, m_slot, m_index, &p_value);
  return *this;
}

VariableRef& VariableRef::operator+=(const Value& p_value) { return *this = Value(*this) + p_value; }
VariableRef& VariableRef::operator-=(const Value& p_value) { return *this = Value(*this) - p_value; }

Holder Global() { return Holder(script::GCGlobalStruct()); }

Value GetAt(const Value& p_target, const Variable& p_variable) {
  Value value;
  script::GetTargetVariable(p_target, p_variable.Slot(), script::kNoElementIndex, &value, false, false);
  if (script::IsUnset(value)) script::RValueInitUndefined(&value);
  return value;
}

void SetAt(const Value& p_target, const Variable& p_variable, const Value& p_value) {
  script::SetTargetVariable(p_target, p_variable.Slot(), script::kNoElementIndex, &p_value);
}

// --- Calls ----------------------------------------------------------------------------------------------

Value CallArgs(const Builtin& p_builtin, VVObjectBase* p_self, VVObjectBase* p_other, std::initializer_list<Value> p_args) {
  Value result;
  if (p_builtin.Index() < 0) {
    script::ReportRuntimeError("%s is not a built-in function", p_builtin.Name());
    return result;
  }
  std::vector<RValue*> pointers = Pointers(p_args);
  script::CallBuiltinByIndex(p_self, p_other, result, int(pointers.size()), p_builtin.Index(), pointers.data());
  return result;
}

Value CallMethodArgs(const Value& p_callable, VVObjectBase* p_self, VVObjectBase* p_other,
                     std::initializer_list<Value> p_args) {
  Value result;
  std::vector<RValue*> pointers = Pointers(p_args);
  script::CallMethodOrFunction(p_self, p_other, result, int(pointers.size()), p_callable, pointers.data());
  return result;
}

Value CallScriptArgs(script::CompiledFunction p_script, VVObjectBase* p_self, VVObjectBase* p_other,
                     std::initializer_list<Value> p_args) {
  Value result;
  std::vector<RValue*> pointers = Pointers(p_args);
  p_script(p_self, p_other, result, int(pointers.size()), pointers.data());
  return result;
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

// --- Arguments ------------------------------------------------------------------------------------------

Arguments::Arguments(int p_argc, RValue** p_args, int p_declared)
    : m_count(p_argc > p_declared ? p_argc : p_declared), m_passed(p_argc), m_args(p_args) {}

Value Arguments::operator[](int p_index) const {
  if (p_index < 0 || p_index >= m_passed) return Value();
  return Value::Copy(*m_args[p_index]);
}

}  // namespace tsl
