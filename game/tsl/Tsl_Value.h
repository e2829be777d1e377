#pragma once
// The facade's value: a script value (`RValue`) that keeps its own references, with the
// script's operators, truth rule and conversions mapped onto the runtime's entry points.
//
// Invariant: a `Value` always holds an initialised value whose reference (string, array,
// struct) it owns; copies add a reference and destruction drops it, as Value.h's reference rule
// says. The layout is RValue's: an array of Values is an array of RValues.
//
// Members and elements (`value[v_name]`, `value[3]`) and calls (`value(args)`) are declared here
// and defined with the references (Tsl_Ref.h) and calls (Tsl_Context.h).
//
// Threads: main thread only, like all script code.

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/tsl/Tsl_Object.h"
#include "runner/script/Script.h"

namespace tsl {

using script::RValue;
using script::VVObjectBase;

class Variable;
class VariableRef;

// A literal's text as a template argument: its bytes live for the whole run.
template <std::size_t N>
struct FixedText {
  char text[N];
  constexpr FixedText(const char (&p_text)[N]) {  // NOLINT: made from a literal
    for (std::size_t i = 0; i < N; ++i) text[i] = p_text[i];
  }
};

class Value : public RValue {
 public:
  Value() { script::RValueInitUndefined(this); }
  Value(double p_number) { script::RValueInitReal(this, p_number); }       // NOLINT: scripts mix freely
  Value(int p_number) { script::RValueInitReal(this, double(p_number)); }  // NOLINT
  Value(int64_t p_number) { script::RValueInitInt64(this, p_number); }     // NOLINT
  Value(bool p_flag) { script::RValueInitBool(this, p_flag); }             // NOLINT
  Value(const char* p_text);                                               // NOLINT: a string copy
  Value(const std::string& p_text) : Value(p_text.c_str()) {}              // NOLINT
  Value(ObjectIndex p_object) : Value(int32_t(p_object)) {}  // NOLINT: an object passes its index
  explicit Value(VVObjectBase* p_object) { script::RValueInitObject(this, p_object); }
  // Takes a counted copy of a plain value.
  static Value Copy(const RValue& p_value);
  // Takes over a plain value's reference (the plain value must not be freed afterwards).
  static Value Adopt(const RValue& p_value);
  Value(const Value& p_other) { script::RValueCopyConstruct(this, &p_other); }
  Value(Value&& p_other) noexcept : RValue(p_other) { script::RValueInitUndefined(&p_other); }
  Value& operator=(const Value& p_other);
  Value& operator=(Value&& p_other) noexcept;
  ~Value() { script::RValueFree(this); }

  // The script truth rule.
  explicit operator bool() const { return script::RValueAsBool(*this); }
  [[nodiscard]] double Real() const {
    return script::IsKind(*this, script::ValueKind::Real) ? val : script::RValueAsReal(*this);
  }
  [[nodiscard]] int32_t Int() const { return script::RValueAsInt32(*this); }
  [[nodiscard]] int64_t Int64() const;
  [[nodiscard]] std::string Text() const;
  [[nodiscard]] VVObjectBase* Object() const {
    return script::IsKind(*this, script::ValueKind::Object) ? pObj : nullptr;
  }
  [[nodiscard]] bool IsUndefined() const { return script::IsUndefined(*this); }

  // `value.name`: a variable of the struct or instance the value holds, or of the instance or
  // object an id or object index names, as the runtime resolves targets. A temporary value is
  // kept by the reference it gives; a named one must outlive it.
  [[nodiscard]] VariableRef operator[](const Variable& p_variable) const&;
  [[nodiscard]] VariableRef operator[](const Variable& p_variable) &&;
  // `value[index]` of an array held in a named value: reads, writes (growing, copying on write
  // as the runtime does) and compound assignments. On a temporary or constant value: a read.
  [[nodiscard]] VariableRef operator[](int32_t p_index) &;
  [[nodiscard]] Value operator[](int32_t p_index) const&;
  [[nodiscard]] Value operator[](int32_t p_index) && { return At(p_index); }
  [[nodiscard]] VariableRef operator[](const Value& p_index) &;
  [[nodiscard]] Value operator[](const Value& p_index) const& { return At(p_index.Int()); }
  // `value(args)`: calls the method or function the value holds.
  template <typename... Args>
  Value operator()(const Args&... p_args) const;

  // Array elements: a read gives a copy (undefined out of range, with the runtime's error); a
  // write grows and copies on write as the runtime does.
  [[nodiscard]] Value At(int32_t p_index) const;
  void Set(int32_t p_index, const Value& p_value);
  [[nodiscard]] int32_t Length() const { return script::ArrayLength(*this); }

  Value& operator+=(const Value& p_right);
  Value& operator-=(const Value& p_right);
  Value& operator*=(const Value& p_right);
  Value& operator/=(const Value& p_right);
  Value& operator%=(const Value& p_right);
  Value& operator++();
  Value& operator--();
};

// The value `undefined`, for `return undefined;` and comparisons.
inline const Value undefined{};

// Stores p_value as a function's result and returns the result.
RValue& Return(RValue& r_result, const Value& p_value);

Value operator+(const Value& p_left, const Value& p_right);
Value operator-(const Value& p_left, const Value& p_right);
Value operator*(const Value& p_left, const Value& p_right);
Value operator/(const Value& p_left, const Value& p_right);
Value operator%(const Value& p_left, const Value& p_right);
// Unary minus: 0 - value.
Value operator-(const Value& p_value);
bool operator==(const Value& p_left, const Value& p_right);
bool operator!=(const Value& p_left, const Value& p_right);
bool operator<(const Value& p_left, const Value& p_right);
bool operator<=(const Value& p_left, const Value& p_right);
bool operator>(const Value& p_left, const Value& p_right);
bool operator>=(const Value& p_left, const Value& p_right);

}  // namespace tsl
