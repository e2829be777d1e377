#pragma once
// What the value instructions share (private to runner/vm): operands read from the stack with
// their effective types, defined conversions from doubles to integers, the text conversions and
// the writing of a result in the width its static types fix.
//
// Every integer operation here is defined for every input: sums, differences and products wrap,
// the most negative integer divided by -1 is itself (its remainder 0), shifts never go past the
// width, and a double that is not a number or lies outside the range becomes the most negative
// integer of the width, as the processor's conversion gives it.
//
// Threads: main thread only.

#include <cstdint>
#include <limits>

#include "runner/vm/Bytecode_Instructions.h"
#include "runner/vm/Bytecode_Verify.h"
#include "runner/vm/Vm_Frame.h"

namespace vm {

// The effective type of an operand.
enum class Eff : uint8_t {
  Double,
  Int32,
  Int64,
  String,
  Bool,
  Array,
  Pointer,
  Undefined,
  Malformed,
  Reference
};

struct Operand {
  Eff type = Eff::Double;
  double d = 0.0;
  int64_t l = 0;                      // Int32 (in range), Int64, Bool (0 or 1), Reference payload
  script::StringRecord* s = nullptr;  // String: the reference the operand owns
  bool from_variable = false;         // read from a 16-byte value
  RValue value{};                     // the value itself when from_variable
};

// Reads the operand of static type p_type at p_sp; returns the bytes it takes. A string operand
// takes over the slot's reference; Release gives it back.
int32_t ReadOperand(const uint8_t* p_sp, DataType p_type, Operand* out_operand);
void Release(Operand& r_operand);

[[nodiscard]] int64_t TruncateToInt64(double p_value);
[[nodiscard]] int32_t TruncateToInt32(double p_value);
[[nodiscard]] inline int32_t WrapInt32(int64_t p_value) {
  return int32_t(uint32_t(uint64_t(p_value)));
}

// The text conversions; a failure sets out_failed and, with p_report, reports "unable to convert
// string \"%s\" to float" (int64, bool) as a runtime error. The value is what the parser left.
double StringToReal(const char* p_text, bool p_report, bool* out_failed);
int64_t StringToInt64(const char* p_text, bool p_report, bool* out_failed);
bool StringToBool(const char* p_text, bool p_report, bool* out_failed);

// A sum, difference or product (p_op Add, Sub or Mul) of two real or int32 values as the general
// path computes it: int32 with int32 wraps to an int32, anything with a real is a real. False,
// with nothing written, for any other kinds.
[[nodiscard]] inline bool NumberArithmetic(Op p_op, const RValue& p_left, const RValue& p_right,
                                           RValue* out_result) {
  const script::ValueKind right_kind = script::KindOf(p_right);
  const script::ValueKind left_kind = script::KindOf(p_left);
  const bool right_int = right_kind == script::ValueKind::Int32;
  const bool left_int = left_kind == script::ValueKind::Int32;
  if ((!right_int && right_kind != script::ValueKind::Real) ||
      (!left_int && left_kind != script::ValueKind::Real))
    return false;
  if (right_int && left_int) {
    const uint64_t l = uint64_t(int64_t(p_left.v32));
    const uint64_t r = uint64_t(int64_t(p_right.v32));
    script::RValueInitInt32(out_result, WrapInt32(int64_t(p_op == Op::Add   ? l + r
                                                          : p_op == Op::Sub ? l - r
                                                                            : l * r)));
    return true;
  }
  const double l = left_int ? double(p_left.v32) : p_left.val;
  const double r = right_int ? double(p_right.v32) : p_right.val;
  script::RValueInitReal(out_result, p_op == Op::Add ? l + r : p_op == Op::Sub ? l - r : l * r);
  return true;
}

// Whether a comparison of p_kind holds for the difference of its sides, within p_epsilon.
[[nodiscard]] inline bool CompareHolds(Compare p_kind, double p_difference, double p_epsilon) {
  switch (p_kind) {
    case Compare::Less:
      return p_difference < -p_epsilon;
    case Compare::LessEqual:
      return p_difference <= p_epsilon;
    case Compare::Equal:
      return p_difference >= -p_epsilon && p_difference <= p_epsilon;
    case Compare::NotEqual:
      return !(p_difference >= -p_epsilon && p_difference <= p_epsilon);
    case Compare::GreaterEqual:
      return p_difference >= -p_epsilon;
    case Compare::Greater:
      return p_difference > p_epsilon;
  }
  return false;
}

// A result to push: its kind and payload.
struct Result {
  Eff type = Eff::Double;
  double d = 0.0;
  int64_t l = 0;
  script::StringRecord* s = nullptr;  // owned
};
// Pushes p_result in the width of p_as: a full value of its kind for DataType::Variable, else
// the typed value (the result's string reference moves onto the stack).
[[nodiscard]] uint8_t* PushComputed(uint8_t* p_sp, const Result& p_result, DataType p_as);

}  // namespace vm
