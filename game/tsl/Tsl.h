#pragma once
// The facade compiled game code is written against.
//
// Game functions are hand-written C++ that reads close to the script it stands for, while every
// operation goes through the runtime's own entry points: values are `tsl::Value` (an RValue that
// keeps its references itself); variables and functions are names (`v_hp`, `f_min`) declared
// once for the whole game in a header generated from its sources (game/Game_Names.h) and resolved
// to slots and indices by the game data's link; each function opens its context with one line,
// `TSL_SCOPE(its own name)`, which pushes its stack-trace frame, holds self and other for the
// calls it makes, and puts the frame, the collector's context stack and the innermost context
// back on every exit, exceptions included.
//
// A worked example, the script
//
//     function scr_heal(amount) { hp = min(hp + amount, max_hp); if (hp > 50) ++healthy; return hp; }
//
// becomes
//
//     RValue& tsl_Script_scr_heal(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result,
//                                 int p_argc, RValue** p_args) {
//       TSL_SCRIPT_SCOPE(tsl_Script_scr_heal, 1);
//       self[v_hp] = f_min(self[v_hp] + arguments[0], self[v_max_hp]);
//       if (self[v_hp] > 50) ++self[v_healthy];
//       return tsl::Return(r_result, self[v_hp]);
//     }
//
// Calls take their arguments in a block on the caller's stack: no call allocates.
//
// Threads: main thread only, like all script code.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "runner/script/Script.h"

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
// The game's names are constant-initialised records in the generated names unit, listed in its
// link tables; the link writes each one's slot or index into it. A name used before any link
// resolves itself on first use (variables) or is reported when called (functions).

// A variable name: its id becomes the slot id when the game data is linked.
class Variable {
 public:
  constexpr explicit Variable(const char* p_name) : m_link{p_name, -1} {}
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;
  [[nodiscard]] int32_t Slot() const { return m_link.id >= 0 ? m_link.id : ResolveSlot(); }
  [[nodiscard]] const char* Name() const { return m_link.name; }
  [[nodiscard]] constexpr script::LinkName* Link() { return &m_link; }

 private:
  int32_t ResolveSlot() const;
  mutable script::LinkName m_link;
};

// A function name (a built-in, or a script or extension function called by number): its id
// becomes the function's index when the game data is linked. Calling it runs the function with
// the innermost context's self and other: `f_min(a, b)`.
class Function {
 public:
  constexpr explicit Function(const char* p_name) : m_link{p_name, -1} {}
  Function(const Function&) = delete;
  Function& operator=(const Function&) = delete;
  [[nodiscard]] int32_t Index() const { return m_link.id; }
  [[nodiscard]] const char* Name() const { return m_link.name; }
  [[nodiscard]] constexpr script::LinkName* Link() { return &m_link; }
  template <typename... Args>
  Value operator()(const Args&... p_args) const;

 private:
  script::LinkName m_link;
};

// Resolves the given names now, as the link would (tests and tools). Returns the function names
// that name nothing.
std::vector<std::string> ResolveNames(std::initializer_list<Variable*> p_variables,
                                      std::initializer_list<Function*> p_functions);
// The names of a null-terminated function table that the link left unresolved, in table order.
std::vector<std::string> UnresolvedNames(script::LinkName* const* p_function_table);

// --- Variables by slot -----------------------------------------------------------------------------
// A variable of a holder (an instance, a struct, the global struct), or an element of an array
// variable. It reads as a value, takes assignments and compound assignments, increments, and
// tests true or false by the script truth rule: `if (self[v_alive]) ++self[v_count];`.
class VariableRef {
 public:
  VariableRef(VVObjectBase* p_holder, int32_t p_slot, int32_t p_index = script::kNoElementIndex)
      : m_holder(p_holder), m_slot(p_slot), m_index(p_index) {}
  operator Value() const;  // NOLINT: reads as the script reads
  explicit operator bool() const;
  VariableRef& operator=(const Value& p_value);
  VariableRef& operator=(const VariableRef& p_other) { return *this = Value(p_other); }
  // Element p_index of an array variable.
  [[nodiscard]] VariableRef operator[](int32_t p_index) const { return VariableRef(m_holder, m_slot, p_index); }

  // Read, combine through the runtime's operator, write back.
  VariableRef& operator+=(const Value& p_value);
  VariableRef& operator-=(const Value& p_value);
  VariableRef& operator*=(const Value& p_value);
  VariableRef& operator/=(const Value& p_value);
  VariableRef& operator%=(const Value& p_value);
  VariableRef& operator++();
  VariableRef& operator--();
  // The value before the change.
  Value operator++(int);
  Value operator--(int);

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
  friend class Context;
  VVObjectBase* m_holder;
};

// `global.name`: the global struct of the moment.
class GlobalHolder {
 public:
  [[nodiscard]] VariableRef operator[](const Variable& p_variable) const;
};
inline constexpr GlobalHolder global{};

// `target.name` for a target value (an instance id, an object index, a struct).
Value GetAt(const Value& p_target, const Variable& p_variable);
void SetAt(const Value& p_target, const Variable& p_variable, const Value& p_value);

// --- Creation ------------------------------------------------------------------------------------------
Value NewStruct();
Value NewArray(std::initializer_list<Value> p_elements = {});
Value Method(script::CompiledFunction p_function, VVObjectBase* p_self);

// Stores p_value as a function's result and returns the result.
RValue& Return(RValue& r_result, const Value& p_value);
// `throw value`.
[[noreturn]] void Throw(const Value& p_value);

}  // namespace tsl

#include "game/tsl/Tsl_Context.h"
