/*
 * Carries out script arithmetic on tagged values: the left operand's kind chooses the rule, and
 * the right operand is converted to suit. The in-place operations change the left value and return
 * it. The new-value forms copy the left operand, run the in-place operation on the copy and store
 * that, and some have a shortcut for two plain reals. Two integers give an integer that wraps on
 * overflow, while a real on the right of an integer makes the result real. Operands that do not
 * fit are reported, and if the report returns, the left operand's number or text remains as the
 * result.
 */
#include "runner/script/Value_Operators.h"

#include <cmath>

#include "runner/script/Error_Report.h"
#include "runner/script/String_Record.h"
#include "runner/script/Value_Convert.h"
#include "runner/script/Value_Temp.h"
#include "runner/script/Value_Text.h"

namespace script {

namespace {

// These are compared with the whole kind word, without a mask. A word that carries further bits
// does not match and misses the paths that test for them.
constexpr uint32_t kRealWord = uint32_t(ValueKind::Real);
constexpr uint32_t kStringWord = uint32_t(ValueKind::String);
constexpr uint32_t kInt32Word = uint32_t(ValueKind::Int32);
constexpr uint32_t kInt64Word = uint32_t(ValueKind::Int64);
constexpr uint32_t kBoolWord = uint32_t(ValueKind::Bool);

// ---------------------------------------------------------------------------------------------
// Wrapping integer arithmetic: computed in unsigned types, where overflow is defined, and
// converted back (modulo 2^N, as C++20 defines it).
// ---------------------------------------------------------------------------------------------

int32_t WrapAdd32(int32_t p_a, int32_t p_b) {
  // 2147483647 + 1 gives -2147483648.
  return static_cast<int32_t>(uint32_t(p_a) + uint32_t(p_b));
}
int32_t WrapSub32(int32_t p_a, int32_t p_b) {
  return static_cast<int32_t>(uint32_t(p_a) - uint32_t(p_b));
}
int32_t WrapMul32(int32_t p_a, int32_t p_b) {
  // 65536 * 65536 is 2^32, which leaves 0 in 32 bits.
  return static_cast<int32_t>(uint32_t(p_a) * uint32_t(p_b));
}
int64_t WrapAdd64(int64_t p_a, int64_t p_b) {
  return static_cast<int64_t>(uint64_t(p_a) + uint64_t(p_b));
}
int64_t WrapSub64(int64_t p_a, int64_t p_b) {
  return static_cast<int64_t>(uint64_t(p_a) - uint64_t(p_b));
}
int64_t WrapMul64(int64_t p_a, int64_t p_b) {
  return static_cast<int64_t>(uint64_t(p_a) * uint64_t(p_b));
}

// Truncating quotient and remainder for a divisor that is not 0. A divisor of -1 negates with
// wrap-around, so INT_MIN / -1 is INT_MIN and INT_MIN % -1 is 0 instead of a machine trap.
int32_t Quotient32(int32_t p_a, int32_t p_b) {
  // Other divisors round toward zero: -7 / 2 is -3, and the matching remainder is -1.
  return p_b == -1 ? WrapSub32(0, p_a) : p_a / p_b;
}
int32_t Remainder32(int32_t p_a, int32_t p_b) {
  return p_b == -1 ? 0 : p_a % p_b;
}
int64_t Quotient64(int64_t p_a, int64_t p_b) {
  return p_b == -1 ? WrapSub64(0, p_a) : p_a / p_b;
}
int64_t Remainder64(int64_t p_a, int64_t p_b) {
  return p_b == -1 ? 0 : p_a % p_b;
}

// ---------------------------------------------------------------------------------------------
// Changing the left value's kind: payload and kind word are written, the flags word is kept.
// ---------------------------------------------------------------------------------------------

void BecomeReal(RValue* p_value, double p_real) {
  // p_real arrives by value, so a caller has already read its number from the text that is freed
  // here.
  RValueFree(p_value);  // a string operand gives its text back
  p_value->val = p_real;
  p_value->kind = kRealWord;
}

// Releases nothing, so it is only for a left value that is already an int32.
void BecomeInt32(RValue* p_value, int32_t p_integer) {
  // Clears the part of the payload that v32 does not cover, so no bits of the old value stay
  // behind.
  p_value->v64 = 0;
  p_value->v32 = p_integer;
  p_value->kind = kInt32Word;
}

// Also releases nothing; the callers use it on int32 and int64 left values.
void BecomeInt64(RValue* p_value, int64_t p_integer) {
  p_value->v64 = p_integer;
  p_value->kind = kInt64Word;
}

// A bool operand turns into the number it holds (1 or 0) before the operation.
void BoolToReal(RValue* p_value) {
  // Changing the kind is enough, because a bool keeps its number in val: true is already 1.0
  // there.
  p_value->kind = kRealWord;
}

bool IsInteger32(const RValue& p_value) {
  return IsKind(p_value, ValueKind::Int32);
}
bool IsInteger64(const RValue& p_value) {
  return IsKind(p_value, ValueKind::Int64);
}
bool IsPtr(const RValue& p_value) {
  return IsKind(p_value, ValueKind::Ptr);
}

// An int32 or int64 right operand widened to 64 bits.
int64_t WideInteger(const RValue& p_value) {
  // Anything that is not an int64 is read through v32, so callers first check that the operand is
  // one of the two integer kinds. The sign survives the widening: int32 -1 becomes int64 -1.
  return IsInteger64(p_value) ? p_value.v64 : p_value.v32;
}

RValue OperatorRealValue(double p_real) {
  RValue value;
  RValueInitReal(&value, p_real);
  return value;
}

RValue Int32Value(int32_t p_integer) {
  RValue value;
  RValueInitInt32(&value, p_integer);
  return value;
}

// The floating-point remainder; a divisor of 0 or NaN reports and leaves the value unchanged.
void FloatRemainder(RValue* p_value, double p_dividend, double p_divisor) {
  if (p_divisor == 0.0 || std::isnan(p_divisor)) {
    ReportRuntimeError("unable to mod by 0");
    return;
  }
  // The result takes the sign of the dividend: -7.5 and 2 give -1.5.
  BecomeReal(p_value, std::fmod(p_dividend, p_divisor));
}

bool DivisorIsZero(int64_t p_divisor, const char* p_message) {
  if (p_divisor != 0) return false;
  // The message goes in as an argument and not as the format, so a percent sign in it would be
  // printed as it is.
  ReportRuntimeError("%s", p_message);
  return true;
}

// Serves both += and -=, which differ only in the sign and in how they treat strings. An int32
// plus a bool or another such kind stays an int32, whereas RValueMulAssign turns the same pair
// into a real.
RValue* AddOrSubtract(RValue* p_left, const RValue& p_right, bool p_subtract) {
  switch (KindOf(*p_left)) {
    case ValueKind::Bool:
      BoolToReal(p_left);
      [[fallthrough]];
    case ValueKind::Real: {
      // Read before the left value is written, so x += x works on the old number twice.
      double right = RValueAsReal(p_right);
      p_left->val = p_subtract ? p_left->val - right : p_left->val + right;
      return p_left;
    }
    case ValueKind::String:
      if (p_subtract) {
        // Both numbers are taken before BecomeReal frees the left text. A subtraction has no
        // meaning for texts, so "5" - 2 gives the real 3.
        double left = RValueToReal(*p_left);
        double right = RValueAsReal(p_right);
        BecomeReal(p_left, left - right);
      } else if (IsKind(p_right, ValueKind::String)) {
        RValueConcatAssign(p_left, &p_right);
      } else {
        ReportRuntimeError("unable to add a number to string");
      }
      return p_left;
    case ValueKind::Int32:
      if (IsKind(p_right, ValueKind::Real)) {
        double left = p_left->v32;
        BecomeReal(p_left, p_subtract ? left - p_right.val : left + p_right.val);
      } else if (IsInteger64(p_right)) {
        // The int32 is widened before the operation, so 2147483647 plus int64 1 is 2147483648 and
        // does not wrap.
        int64_t left = p_left->v32;
        BecomeInt64(p_left, p_subtract ? WrapSub64(left, p_right.v64) : WrapAdd64(left, p_right.v64));
      } else {
        // What is neither real nor int64 is converted to int32 first, and the sum wraps in 32
        // bits.
        int32_t right = RValueToInt32(p_right);
        BecomeInt32(p_left, p_subtract ? WrapSub32(p_left->v32, right) : WrapAdd32(p_left->v32, right));
      }
      return p_left;
    case ValueKind::Int64:
      if (IsKind(p_right, ValueKind::Real)) {
        // A double holds integers exactly only up to 2^53, so a larger int64 may be rounded when a
        // real is on the right.
        auto left = double(p_left->v64);
        BecomeReal(p_left, p_subtract ? left - p_right.val : left + p_right.val);
      } else {
        int64_t right = RValueToInt64(p_right);
        BecomeInt64(p_left, p_subtract ? WrapSub64(p_left->v64, right) : WrapAdd64(p_left->v64, right));
      }
      return p_left;
    default:
      RValueReportInvalidOperands(p_subtract ? "-=" : "+=", *p_left, p_right);
      return p_left;
  }
}

// A number-like value (by its whole kind word) times a string repeats the string.
bool IsRepetition(const RValue& p_left, const RValue& p_right) {
  // Order counts: 3 * "ab" repeats the text, but "ab" * 3 is no repetition and ends as invalid
  // operands in RValueMulAssign.
  uint32_t word = p_left.kind;
  return (word == kRealWord || word == kInt32Word || word == kInt64Word || word == kBoolWord) &&
         IsKind(p_right, ValueKind::String);
}

// Adds p_step, which is 1 or -1 from its callers, and keeps the kind of a real or an integer. A
// bool or a string ends up as a real, so "5" incremented is 6.
RValue* Step(RValue* p_value, int32_t p_step, const char* p_operator) {
  switch (KindOf(*p_value)) {
    case ValueKind::Bool:
      BoolToReal(p_value);
      [[fallthrough]];
    case ValueKind::Real:
      p_value->val += p_step;
      return p_value;
    case ValueKind::Int32:
      // Wraps like +=: 2147483647 steps up to -2147483648.
      p_value->v32 = WrapAdd32(p_value->v32, p_step);
      return p_value;
    case ValueKind::Int64:
      p_value->v64 = WrapAdd64(p_value->v64, p_step);
      return p_value;
    case ValueKind::String: {
      double value = RValueToReal(*p_value);
      BecomeReal(p_value, value + p_step);
      return p_value;
    }
    default:
      // There is no right operand, so the value is shown on both sides of the report.
      RValueReportInvalidOperands(p_operator, *p_value, *p_value);
      return p_value;
  }
}

// ---------------------------------------------------------------------------------------------
// New values: the left operand copied, the in-place operation applied to the copy.
// ---------------------------------------------------------------------------------------------

using InPlaceOperation = RValue* (*)(RValue* p_left, const RValue& p_right);

RValue* CopyAndApply(RValue* r_result, const RValue& p_left, const RValue& p_right,
                     InPlaceOperation p_operation) {
  // Working on a separate value lets r_result be the same value as either operand: both stay
  // intact until the operation is finished. If the operation reports and returns, r_result gets
  // the left operand's value.
  ScopedRValue work;
  RValueAssign(work.Get(), &p_left);
  p_operation(work.Get(), p_right);
  RValueAssign(r_result, work.Get());
  return r_result;
}

// Two plain numbers: the result is stored at once, with the left operand's flags.
template <typename Arithmetic>
bool StoreRealResult(RValue* r_result, const RValue& p_left, const RValue& p_right, Arithmetic p_arithmetic) {
  // Returns false with r_result untouched, and the caller then takes the CopyAndApply path.
  if (p_left.kind != kRealWord || p_right.kind != kRealWord) return false;
  double value = p_arithmetic(p_left.val, p_right.val);
  // The number and the flags are both read before the store, because r_result may be the left
  // operand itself.
  uint32_t flags = p_left.flags;
  RValueSetReal(r_result, value);
  r_result->flags = flags;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// In-place operations
// ---------------------------------------------------------------------------------------------

RValue* RValueAddAssign(RValue* p_left, const RValue& p_right) {
  // Shortcut for the plain case; it gives the same sum as the Real case of AddOrSubtract without a
  // conversion call.
  if (p_left->kind == kRealWord && p_right.kind == kRealWord) {
    p_left->val += p_right.val;
    return p_left;
  }
  return AddOrSubtract(p_left, p_right, false);
}

RValue* RValueSubAssign(RValue* p_left, const RValue& p_right) {
  return AddOrSubtract(p_left, p_right, true);
}

RValue* RValueMulAssign(RValue* p_left, const RValue& p_right) {
  if (IsRepetition(*p_left, p_right)) {
    // The count has to be read now, since RValueRepeatString overwrites p_left with the text.
    int32_t count = RValueToInt32(*p_left);
    RValueRepeatString(p_left, count, &p_right);
    return p_left;
  }
  switch (KindOf(*p_left)) {
    case ValueKind::Bool:
      BoolToReal(p_left);
      [[fallthrough]];
    case ValueKind::Real:
      p_left->val = p_left->val * RValueAsReal(p_right);
      return p_left;
    case ValueKind::Int32:
      // Two int32 values keep 32 bits even when the product does not fit; one int64 on either side
      // is enough for a 64-bit product.
      if (IsInteger32(p_right))
        BecomeInt32(p_left, WrapMul32(p_left->v32, p_right.v32));
      else if (IsInteger64(p_right))
        BecomeInt64(p_left, WrapMul64(p_left->v32, p_right.v64));
      else
        BecomeReal(p_left, double(p_left->v32) * RValueAsReal(p_right));
      return p_left;
    case ValueKind::Int64:
      if (IsInteger32(p_right) || IsInteger64(p_right))
        BecomeInt64(p_left, WrapMul64(p_left->v64, WideInteger(p_right)));
      else
        BecomeReal(p_left, double(p_left->v64) * RValueAsReal(p_right));
      return p_left;
    default:
      RValueReportInvalidOperands("*=", *p_left, p_right);
      return p_left;
  }
}

// The kinds decide how a division behaves: int32 7 / int32 2 is 3, but int32 7 / real 2 is 3.5. A
// zero divisor is reported only between integers; with a real involved the division follows
// floating-point rules, so 1.0 / 0 is infinity.
RValue* RValueDivAssign(RValue* p_left, const RValue& p_right) {
  switch (KindOf(*p_left)) {
    case ValueKind::String: {
      double left = RValueToReal(*p_left);
      double right = RValueAsReal(p_right);
      BecomeReal(p_left, left / right);
      return p_left;
    }
    case ValueKind::Bool:
      BoolToReal(p_left);
      [[fallthrough]];
    case ValueKind::Real:
      if (IsPtr(p_right))
        RValueReportInvalidOperands("/=", *p_left, p_right);
      else
        p_left->val = p_left->val / RValueAsReal(p_right);
      return p_left;
    case ValueKind::Int32:
      if (IsInteger32(p_right)) {
        // On a zero divisor the left value is not touched, so it keeps both its number and its
        // kind.
        if (!DivisorIsZero(p_right.v32, "divide by zero"))
          BecomeInt32(p_left, Quotient32(p_left->v32, p_right.v32));
      } else if (IsInteger64(p_right)) {
        if (!DivisorIsZero(p_right.v64, "divide by zero"))
          BecomeInt64(p_left, Quotient64(p_left->v32, p_right.v64));
      } else {
        BecomeReal(p_left, double(p_left->v32) / RValueAsReal(p_right));
      }
      return p_left;
    case ValueKind::Int64:
      if (IsPtr(p_right)) {
        RValueReportInvalidOperands("/=", *p_left, p_right);
      } else if (IsInteger32(p_right) || IsInteger64(p_right)) {
        int64_t divisor = WideInteger(p_right);
        // WideInteger lets one 64-bit division serve both integer kinds on the right.
        if (!DivisorIsZero(divisor, "divide by zero")) BecomeInt64(p_left, Quotient64(p_left->v64, divisor));
      } else {
        BecomeReal(p_left, double(p_left->v64) / RValueAsReal(p_right));
      }
      return p_left;
    default:
      RValueReportInvalidOperands("/=", *p_left, p_right);
      return p_left;
  }
}

// Reports a divisor of 0 for reals as well as integers, unlike RValueDivAssign. Integer pairs give
// an integer remainder, and int32 7 % real 2.5 gives the real 2.
RValue* RValueModAssign(RValue* p_left, const RValue& p_right) {
  switch (KindOf(*p_left)) {
    case ValueKind::String: {
      double divisor = RValueAsReal(p_right);
      // Tested before the left text is converted, so a divisor of 0 gets this report whatever the
      // text holds. The string stays a string in that case.
      if (divisor == 0.0 || std::isnan(divisor)) {
        ReportRuntimeError("unable to mod by 0");
        return p_left;
      }
      FloatRemainder(p_left, RValueToReal(*p_left), divisor);
      return p_left;
    }
    case ValueKind::Bool:
      BoolToReal(p_left);
      [[fallthrough]];
    case ValueKind::Real:
      if (IsPtr(p_right))
        RValueReportInvalidOperands("%=", *p_left, p_right);
      else
        FloatRemainder(p_left, p_left->val, RValueAsReal(p_right));
      return p_left;
    case ValueKind::Int32:
      if (IsPtr(p_right)) {
        RValueReportInvalidOperands("%=", *p_left, p_right);
      } else if (IsInteger32(p_right)) {
        if (!DivisorIsZero(p_right.v32, "unable to mod by 0"))
          BecomeInt32(p_left, Remainder32(p_left->v32, p_right.v32));
      } else if (IsInteger64(p_right)) {
        if (!DivisorIsZero(p_right.v64, "unable to mod by 0"))
          BecomeInt64(p_left, Remainder64(p_left->v32, p_right.v64));
      } else {
        // On a zero divisor the value stays an int32; only a computed remainder makes it a real.
        FloatRemainder(p_left, double(p_left->v32), RValueAsReal(p_right));
      }
      return p_left;
    case ValueKind::Int64:
      if (IsPtr(p_right)) {
        RValueReportInvalidOperands("%=", *p_left, p_right);
      } else if (IsInteger32(p_right) || IsInteger64(p_right)) {
        int64_t divisor = WideInteger(p_right);
        if (!DivisorIsZero(divisor, "unable to mod by 0"))
          BecomeInt64(p_left, Remainder64(p_left->v64, divisor));
      } else {
        FloatRemainder(p_left, double(p_left->v64), RValueAsReal(p_right));
      }
      return p_left;
    default:
      RValueReportInvalidOperands("%=", *p_left, p_right);
      return p_left;
  }
}

RValue* RValuePreIncrement(RValue* p_value) {
  return Step(p_value, 1, "++");
}
RValue* RValuePreDecrement(RValue* p_value) {
  return Step(p_value, -1, "--");
}

// Chooses by the whole kind word, so only the five exact words are added to and all others are
// reported. An integer on the left becomes a real: int32 3 plus 0.5 is 3.5.
RValue* RValueAddAssignReal(RValue* p_left, double p_right) {
  switch (p_left->kind) {
    case kStringWord:
      ReportRuntimeError("unable to add a number to string");
      return p_left;
    case kInt32Word:
      BecomeReal(p_left, double(p_left->v32) + p_right);
      return p_left;
    case kInt64Word:
      // The sum is done in double, so an int64 beyond 2^53 can lose its lowest digits.
      BecomeReal(p_left, double(p_left->v64) + p_right);
      return p_left;
    case kBoolWord:
      BoolToReal(p_left);
      [[fallthrough]];
    case kRealWord:
      p_left->val += p_right;
      return p_left;
    default:
      RValueReportInvalidOperands("+=", *p_left, OperatorRealValue(p_right));
      return p_left;
  }
}

// Unlike RValueAddAssignReal, an integer on the left stays an integer and wraps in its own width.
RValue* RValueAddAssignInt(RValue* p_left, int32_t p_right) {
  switch (p_left->kind) {
    case kStringWord:
      ReportRuntimeError("unable to add a number to string");
      return p_left;
    case kInt32Word:
      p_left->v32 = WrapAdd32(p_left->v32, p_right);
      return p_left;
    case kInt64Word:
      p_left->v64 = WrapAdd64(p_left->v64, p_right);
      return p_left;
    case kBoolWord:
      BoolToReal(p_left);
      [[fallthrough]];
    case kRealWord:
      // Each int32 has an exact double, so the conversion of p_right loses nothing.
      p_left->val += p_right;
      return p_left;
    default:
      RValueReportInvalidOperands("+=", *p_left, OperatorRealValue(p_right));
      return p_left;
  }
}

RValue* RValuePostIncrement(RValue* r_result, RValue* p_value) {
  // The old value is kept in its own kind: for the string "5" the result is the text "5", while
  // p_value becomes the real 6.
  ScopedRValue old;
  RValueAssign(old.Get(), p_value);
  RValuePreIncrement(p_value);
  // Stored last, so if r_result and p_value are the same value, it ends up holding the old one.
  RValueAssign(r_result, old.Get());
  return r_result;
}

RValue* RValuePostDecrement(RValue* r_result, RValue* p_value) {
  ScopedRValue old;
  RValueAssign(old.Get(), p_value);
  RValuePreDecrement(p_value);
  RValueAssign(r_result, old.Get());
  return r_result;
}

// ---------------------------------------------------------------------------------------------
// New values
// ---------------------------------------------------------------------------------------------

RValue* RValuePlus(RValue* r_result, const RValue& p_left, const RValue& p_right) {
  if (StoreRealResult(r_result, p_left, p_right, [](double p_a, double p_b) { return p_a + p_b; }))
    return r_result;
  return CopyAndApply(r_result, p_left, p_right, RValueAddAssign);
}

RValue* RValueMinus(RValue* r_result, const RValue& p_left, const RValue& p_right) {
  if (StoreRealResult(r_result, p_left, p_right, [](double p_a, double p_b) { return p_a - p_b; }))
    return r_result;
  return CopyAndApply(r_result, p_left, p_right, RValueSubAssign);
}

RValue* RValueTimes(RValue* r_result, const RValue& p_left, const RValue& p_right) {
  if (StoreRealResult(r_result, p_left, p_right, [](double p_a, double p_b) { return p_a * p_b; }))
    return r_result;
  return CopyAndApply(r_result, p_left, p_right, RValueMulAssign);
}

RValue* RValueDivide(RValue* r_result, const RValue& p_left, const RValue& p_right) {
  // Two plain reals are divided without a zero test, which matches the Real case of
  // RValueDivAssign.
  if (StoreRealResult(r_result, p_left, p_right, [](double p_a, double p_b) { return p_a / p_b; }))
    return r_result;
  return CopyAndApply(r_result, p_left, p_right, RValueDivAssign);
}

RValue* RValueModulo(RValue* r_result, const RValue& p_left, const RValue& p_right) {
  // No shortcut for reals here: RValueModAssign has to look at the divisor first and report a 0.
  return CopyAndApply(r_result, p_left, p_right, RValueModAssign);
}

RValue* RValuePlusInt(RValue* r_result, const RValue& p_left, int32_t p_right) {
  // The right operand is passed as an int32, so an integer on the left stays one: int32 3 plus 4
  // is int32 7. The other calls that end in Int do the same.
  return CopyAndApply(r_result, p_left, Int32Value(p_right), RValueAddAssign);
}
RValue* RValueMinusInt(RValue* r_result, const RValue& p_left, int32_t p_right) {
  return CopyAndApply(r_result, p_left, Int32Value(p_right), RValueSubAssign);
}
RValue* RValueTimesInt(RValue* r_result, const RValue& p_left, int32_t p_right) {
  return CopyAndApply(r_result, p_left, Int32Value(p_right), RValueMulAssign);
}
RValue* RValueModuloInt(RValue* r_result, const RValue& p_left, int32_t p_right) {
  // With p_right 0 the report is made, and if it returns, r_result holds a copy of the left
  // operand.
  return CopyAndApply(r_result, p_left, Int32Value(p_right), RValueModAssign);
}

RValue* RValuePlusReal(RValue* r_result, const RValue& p_left, double p_right) {
  // Takes the real straight to RValueAddAssignReal, so no value has to be built for it, and uses a
  // work value for the same reason as CopyAndApply.
  ScopedRValue work;
  RValueAssign(work.Get(), &p_left);
  RValueAddAssignReal(work.Get(), p_right);
  RValueAssign(r_result, work.Get());
  return r_result;
}
RValue* RValueTimesReal(RValue* r_result, const RValue& p_left, double p_right) {
  // The right operand is a real, so an integer on the left gives a real: int32 3 times 2.0 is 6.0.
  return RValueTimes(r_result, p_left, OperatorRealValue(p_right));
}
RValue* RValueDivideReal(RValue* r_result, const RValue& p_left, double p_right) {
  // An integer left operand is divided as a real, so int32 7 by 2.0 is 3.5 and a divisor of 0
  // brings no report.
  return RValueDivide(r_result, p_left, OperatorRealValue(p_right));
}

RValue* RValueIntPlus(RValue* r_result, int32_t p_left, const RValue& p_right) {
  // Here the integer becomes a real, unlike in RValuePlusInt: 3 plus int32 4 is the real 7, and
  // nothing wraps.
  return RValuePlus(r_result, OperatorRealValue(p_left), p_right);
}
RValue* RValueIntMinus(RValue* r_result, int32_t p_left, const RValue& p_right) {
  return RValueMinus(r_result, OperatorRealValue(p_left), p_right);
}
RValue* RValueIntTimes(RValue* r_result, int32_t p_left, const RValue& p_right) {
  // A real on the left also counts for repetition, so 3 times the string "ab" gives "ababab".
  return RValueTimes(r_result, OperatorRealValue(p_left), p_right);
}

RValue* RValueRealPlus(RValue* r_result, double p_left, const RValue& p_right) {
  return RValuePlus(r_result, OperatorRealValue(p_left), p_right);
}
RValue* RValueRealMinus(RValue* r_result, double p_left, const RValue& p_right) {
  // With a real on the left, the right operand is converted to a real, a string included.
  return RValueMinus(r_result, OperatorRealValue(p_left), p_right);
}
RValue* RValueRealTimes(RValue* r_result, double p_left, const RValue& p_right) {
  return RValueTimes(r_result, OperatorRealValue(p_left), p_right);
}
RValue* RValueRealDivide(RValue* r_result, double p_left, const RValue& p_right) {
  // The left side is a real, so 1.0 by int32 0 is infinity and not a "divide by zero" report.
  return RValueDivide(r_result, OperatorRealValue(p_left), p_right);
}
RValue* RValueFloatPlus(RValue* r_result, float p_left, const RValue& p_right) {
  // Widening to double is exact but adds no precision: 0.1f goes in as about 0.100000001490116,
  // not as 0.1.
  return RValuePlus(r_result, OperatorRealValue(double(p_left)), p_right);
}

void RValueReportInvalidOperands(const char* p_operator, const RValue& p_left, const RValue& p_right) {
  // Each operand needs a buffer of its own, because both texts must still be there when the report
  // is formatted.
  TextBuffer left;
  TextBuffer right;
  left.AppendValue(p_left);
  right.AppendValue(p_right);
  // The kinds are masked before printing, so the numbers are those of ValueKind without further
  // bits of the kind word.
  ReportRuntimeError("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", p_operator, left.Text(),
                     int(p_left.kind & kKindMask), right.Text(), int(p_right.kind & kKindMask));
}

}  // namespace script
