#pragma once
// The facade compiled game code is written against.
//
// Game functions are hand-written C++ that reads close to the script it stands for, while every
// operation goes through the runtime's own entry points: values are `tsl::Value` (an RValue that
// keeps its references itself), variables and built-ins are named once as static records that
// the game data's link resolves to slots and indices, and each function opens a `tsl::Scope`
// that keeps its stack-trace frame and puts the collector's context stack back on every exit.
//
// A worked example, the script
//
//     function scr_heal(amount) { hp = min(hp + amount, max_hp); return hp; }
//
// becomes
//
//     static tsl::Variable v_hp{"hp"}, v_max_hp{"max_hp"};
//     static tsl::Builtin b_min{"min"};
//
//     RValue& tsl_Script_scr_heal(VVObjectBase* self, VVObjectBase* other, RValue& result, int argc,
//                                 RValue** args) {
//       tsl::Scope scope("tsl_Script_scr_heal", 1);
//       tsl::Arguments arguments(argc, args, 1);
//       tsl::Self me(self);
//       scope.Line(2);
//       me[v_hp] = tsl::Call(b_min, self, other, me[v_hp] + arguments[0], me[v_max_hp]);
//       return tsl::Return(result, me[v_hp]);
//     }
//
// Threads: main thread only, like all script code.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "runner/script/Builtin_Variables.h"
#include "runner/script/Code_Link.h"
#include "runner/script/Code_StackTrace.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/Value.h"

namespace tsl {

using script::RValue;
using script::VVObjectBase;

// A script value that owns its references: copies add one, destruction drops it.
class Value : public RValue {
 public:
  Value() { script::RValueInitUndefined(this); }
  Value(double p_number) { script::RValueInitReal(this, p_number); }  // NOLINT: scripts mix freely
  Value(int p_number) { script::RValueInitReal(this, double(p_number)); }  // NOLINT
  Value(bool p_flag) { script::RValueInitBool(this, p_flag); }  // NOLINT
  Value(const char* p_text);  // NOLINT: a string copy
  Value(const std::string& p_text) : Value(p_text.c_str()) {}  // NOLINT
  explicit Value(VVObjectBase* p_object) { script::RValueInitObject(this, p_object); }
  // Takes a counted copy of a plain value.
  static Value Copy(const RValue& p_value);
  // Takes over a plain value's reference (the plain value must not be freed afterwards).
  static Value Adopt(const RValue& p_value);
  Value(const Value& p_other) { script::RValueCopyConstruct(this, &p_other); }
  Value(Value&& p_other) noexcept;
  Value& operator=(const Value& p_other);
  Value& operator=(Value&& p_other) noexcept;
  ~Value() { script::RValueFree(this); }

  // The script truth rule.
  explicit operator bool() const;
  [[nodiscard]] double Real() const;
  [[nodiscard]] int32_t Int() const;
  [[nodiscard]] int64_t Int64() const;
  [[nodiscard]] std::string Text() const;
  [[nodiscard]] VVObjectBase* Object() const { return script::IsKind(*this, script::ValueKind::Object) ? pObj : nullptr; }
  [[nodiscard]] bool IsUndefined() const { return script::IsUndefined(*this); }

  // Array elements: a read gives a copy (undefined out of range, with the runtime's error); a
  // write grows and copies on write as the runtime does.
  [[nodiscard]] Value At(int32_t p_index) const;
  void Set(int32_t p_index, const Value& p_value);
  [[nodiscard]] int32_t Length() const;

  Value& operator+=(const Value& p_right);
  Value& operator-=(const Value& p_right);
  Value& operator*=(const Value& p_right);
  Value& operator/=(const Value& p_right);
  Value& operator++();
  Value& operator--();
};

Value operator+(const Value& p_left, const Value& p_right);
Value operator-(const Value& p_left, const Value& p_right);
Value operator*(const Value& p_left, const Value& p_right);
Value operator/(const Value& p_left, const Value& p_right);
Value operator%(const Value& p_left, const Value& p_right);
bool operator==(const Value& p_left, const Value& p_right);
bool operator!=(const Value& p_left, const Value& p_right);
bool operator<(const Value& p_left, const Value& p_right);
bool operator<=(const Value& p_left, const Value& p_right);
bool operator>(const Value& p_left, const Value& p_right);
bool operator>=(const Value& p_left, const Value& p_right);

// --- Names, declared once and resolved by the game data's link ----------------------------------
// A variable name: its id becomes the slot id when the game data is linked.
class Variable {
 public:
  explicit Variable(const char* p_name);
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;
  [[nodiscard]] int32_t Slot() const;
  [[nodiscard]] const char* Name() const { return m_link.name; }
  script::LinkName* Link() { return &m_link; }

 private:
  script::LinkName m_link;
};

// A built-in function name: its id becomes the built-in's index when the game data is linked.
class Builtin {
 public:
  explicit Builtin(const char* p_name);
  Builtin(const Builtin&) = delete;
  Builtin& operator=(const Builtin&) = delete;
  [[nodiscard]] int32_t Index() const;
  [[nodiscard]] const char* Name() const { return m_link.name; }
  script::LinkName* Link() { return &m_link; }

 private:
  script::LinkName m_link;
};

// The null-terminated tables of every declared name, for the link record.
script::LinkName** VariableTable();
script::LinkName** FunctionTable();
// Resolves every declared name now (without a game data link: tests and tools). Returns the
// names that name nothing (built-ins not registered).
std::vector<std::string> ResolveNames();
// The built-in names the link left unresolved.
std::vector<std::string> UnresolvedNames();

// --- Variables by slot -----------------------------------------------------------------------------
// A variable of a holder (an instance, a struct, the global struct) or of a target number.
class VariableRef {
 public:
  VariableRef(VVObjectBase* p_holder, int32_t p_slot, int32_t p_index = script::kNoElementIndex)
      : m_holder(p_holder), m_slot(p_slot), m_index(p_index) {}
  operator Value() const;  // NOLINT: reads as the script reads
  VariableRef& operator=(const Value& p_value);
  VariableRef& operator=(const VariableRef& p_other) { return *this = Value(p_other); }
  // Element p_index of an array variable.
  [[nodiscard]] VariableRef operator[](int32_t p_index) const { return VariableRef(m_holder, m_slot, p_index); }
  VariableRef& operator+=(const Value& p_value);
  VariableRef& operator-=(const Value& p_value);

 private:
  VVObjectBase* m_holder;
  int32_t m_slot;
  int32_t m_index;
};

// `self`, `other` or a struct: `holder[v_hp]`.
class Holder {
 public:
  explicit Holder(VVObjectBase* p_holder) : m_holder(p_holder) {}
  [[nodiscard]] VariableRef operator[](const Variable& p_variable) const {
    return VariableRef(m_holder, p_variable.Slot());
  }
  [[nodiscard]] VVObjectBase* Get() const { return m_holder; }

 private:
  VVObjectBase* m_holder;
};
using Self = Holder;
// `global.name`.
Holder Global();
// `target.name` for a target value (an instance id, an object index, a struct).
Value GetAt(const Value& p_target, const Variable& p_variable);
void SetAt(const Value& p_target, const Variable& p_variable, const Value& p_value);

// --- Calls -------------------------------------------------------------------------------------------
Value CallArgs(const Builtin& p_builtin, VVObjectBase* p_self, VVObjectBase* p_other, std::initializer_list<Value> p_args);
template <typename... Args>
Value Call(const Builtin& p_builtin, VVObjectBase* p_self, VVObjectBase* p_other, const Args&... p_args) {
  return CallArgs(p_builtin, p_self, p_other, {Value(p_args)...});
}
// Calls a method value, or a function given by number.
Value CallMethodArgs(const Value& p_callable, VVObjectBase* p_self, VVObjectBase* p_other,
                     std::initializer_list<Value> p_args);
template <typename... Args>
Value CallMethod(const Value& p_callable, VVObjectBase* p_self, VVObjectBase* p_other, const Args&... p_args) {
  return CallMethodArgs(p_callable, p_self, p_other, {Value(p_args)...});
}
// Calls a compiled script function directly.
Value CallScriptArgs(script::CompiledFunction p_script, VVObjectBase* p_self, VVObjectBase* p_other,
                     std::initializer_list<Value> p_args);
template <typename... Args>
Value CallScript(script::CompiledFunction p_script, VVObjectBase* p_self, VVObjectBase* p_other,
                 const Args&... p_args) {
  return CallScriptArgs(p_script, p_self, p_other, {Value(p_args)...});
}
// Stores p_value as a function's result and returns the result.
RValue& Return(RValue& r_result, const Value& p_value);
// `throw value`.
[[noreturn]] void Throw(const Value& p_value);

// --- Creation ------------------------------------------------------------------------------------------
Value NewStruct();
Value NewArray(std::initializer_list<Value> p_elements = {});
Value Method(script::CompiledFunction p_function, VVObjectBase* p_self);

// --- Function scope and arguments ----------------------------------------------------------------------
// Pushes the function's stack-trace frame; on every exit pops it and puts the collector's
// context stack back to its depth at entry.
class Scope {
 public:
  Scope(const char* p_name, int32_t p_line) : m_frame(p_name, p_line), m_depth(script::GCContextStackDepth()) {}
  ~Scope() { script::GCContextStackRestore(m_depth); }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  void Line(int32_t p_line) { m_frame.SetLine(p_line); }

 private:
  script::FrameScope m_frame;
  int32_t m_depth;
};

// The arguments of a compiled script function: at least p_declared, the missing ones undefined.
class Arguments {
 public:
  Arguments(int p_argc, RValue** p_args, int p_declared);
  [[nodiscard]] Value operator[](int p_index) const;
  [[nodiscard]] int Count() const { return m_count; }

 private:
  int m_count;
  int m_passed;
  RValue** m_args;
};

// --- with -------------------------------------------------------------------------------------------------
// Runs p_body(self) for each instance or struct p_target names, with self and other set as the
// with statement sets them, and puts them back afterwards (also when the body throws).
template <typename Body>
void With(const Value& p_target, VVObjectBase*& r_self, VVObjectBase*& r_other, Body&& p_body);

}  // namespace tsl

#include "game/tsl/Tsl_With.h"
