// The arithmetic instructions: add, sub, mul, div, rem, mod, and, or, xor, shl, shr, neg and not,
// on typed values and on full values by their kinds.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "runner/vm/Vm_Numbers.h"
#include "runner/vm/Vm_State.h"

namespace vm {

namespace {

// In a mod that involves a double, a divisor nearer to zero than this counts as zero: 1e-11 raises
// the divide error, while 1e-9 is computed.
constexpr double kModSmallestDivisor = 1e-10;

// The texts of one instruction's errors.
struct BinaryTexts {
  // The row order is a contract with OperandProblem, which picks a row by number.
  char right[4][64];  // array, pointer, undefined, malformed
  char left[4][64];
  char string_failure[80];
  char string_failure_right[80];  // a string in a variable on the right (div and rem)
  char execution[48];
  char divide[40];
};

// Composes the messages from the handler's name: "DoAdd" with ":1:" gives "DoAdd :1: undefined
// value" for the right operand and "DoAdd :2: undefined value" for the left. Only the right marker
// varies between instructions.
BinaryTexts MakeTexts(const char* p_name, const char* p_right_marker) {
  static constexpr const char* kProblems[4] = {"illegal array use", "illegal pointer use", "undefined value",
                                               "Malformed variable"};
  BinaryTexts texts{};
  for (int i = 0; i < 4; ++i) {
    std::snprintf(texts.right[i], sizeof texts.right[i], "%s %s %s", p_name, p_right_marker, kProblems[i]);
    std::snprintf(texts.left[i], sizeof texts.left[i], "%s :2: %s", p_name, kProblems[i]);
  }
  std::snprintf(texts.string_failure, sizeof texts.string_failure,
                "%s :: Execution Engine - Cannot operate on string type", p_name);
  std::snprintf(texts.string_failure_right, sizeof texts.string_failure_right,
                "%s :1: Execution Engine - Cannot operate on string type", p_name);
  std::snprintf(texts.execution, sizeof texts.execution, "%s :: Execution Error", p_name);
  std::snprintf(texts.divide, sizeof texts.divide, "%s :: Divide by zero", p_name);
  return texts;
}

// Starts from the common texts, so the string, execution and divide messages keep their DoMul
// form, then replaces both operand tables with wordings that carry no name. An array on the left
// reads "Variable is malformed" here, unlike one on the right.
BinaryTexts MulTexts() {
  BinaryTexts texts = MakeTexts("DoMul", ":1:");
  const char* right[4] = {"illegal array use", "illegal pointer use", "undefined value",
                          "Variable is malformed"};
  const char* left[4] = {"Variable is malformed", "illegal pointer use", "undefined value",
                         "Variable is malformed"};
  for (int i = 0; i < 4; ++i) {
    std::snprintf(texts.right[i], sizeof texts.right[i], "%s", right[i]);
    std::snprintf(texts.left[i], sizeof texts.left[i], "%s", left[i]);
  }
  return texts;
}

BinaryTexts SubTexts() {
  BinaryTexts texts = MakeTexts("DoSub", ":1:");
  // Differs from the common form only in having no space before the colons.
  std::snprintf(texts.execution, sizeof texts.execution, "DoSub:: Execution Error");
  return texts;
}

// The first call builds all the tables and later calls only select one, so the returned reference
// stays good for the rest of the run. An operation not listed in the switch gets the shr texts.
const BinaryTexts& TextsOf(Op p_op) {
  static const BinaryTexts kAdd = MakeTexts("DoAdd", ":1:");
  static const BinaryTexts kSub = SubTexts();
  static const BinaryTexts kMul = MulTexts();
  static const BinaryTexts kDiv = MakeTexts("DoDiv", ":1:");
  static const BinaryTexts kRem = MakeTexts("DoRem", ":1:");
  static const BinaryTexts kMod = MakeTexts("DoMod", ":1:");
  static const BinaryTexts kAnd = MakeTexts("DoAnd", ":1:");
  static const BinaryTexts kOr = MakeTexts("DoOr", ":1:");
  static const BinaryTexts kXor = MakeTexts("DoXor", ":1:");
  static const BinaryTexts kShl = MakeTexts("DoShl", "::");
  static const BinaryTexts kShr = MakeTexts("DoShr", ":1:");
  switch (p_op) {
    case Op::Add:
      return kAdd;
    case Op::Sub:
      return kSub;
    case Op::Mul:
      return kMul;
    case Op::Div:
      return kDiv;
    case Op::Rem:
      return kRem;
    case Op::Mod:
      return kMod;
    case Op::And:
      return kAnd;
    case Op::Or:
      return kOr;
    case Op::Xor:
      return kXor;
    case Op::Shl:
      return kShl;
    default:
      return kShr;
  }
}

// The error of an operand whose kind no instruction takes; false when it is one it takes.
bool OperandProblem(const Operand& p_operand, const char (&p_texts)[4][64], VMFrame* p_frame) {
  int problem = -1;
  switch (p_operand.type) {
    case Eff::Array:
      problem = 0;
      break;
    case Eff::Pointer:
      problem = 1;
      break;
    case Eff::Undefined:
      problem = 2;
      break;
    case Eff::Malformed:
    // A reference has no text of its own and is reported as malformed.
    case Eff::Reference:
      problem = 3;
      break;
    default:
      return false;
  }
  // The text goes through "%s" so that it is never itself read as a format. The true returned next
  // makes Compute give up without a result.
  VMError(p_frame, "%s", p_texts[problem]);
  return true;
}

DataType DataOf(Eff p_type) {
  switch (p_type) {
    case Eff::Int32:
      return DataType::Int32;
    case Eff::Int64:
      return DataType::Int64;
    case Eff::String:
      return DataType::String;
    case Eff::Bool:
      return DataType::Bool;
    // Array, pointer, undefined, malformed and reference operands were turned away by
    // OperandProblem before this is used, so what lands here is a real.
    default:
      return DataType::Double;
  }
}

// Every number that is not a double, and a boolean too, is held in l. An int64 beyond 2^53 may be
// rounded on the way to double.
double AsDouble(const Operand& p_operand) {
  return p_operand.type == Eff::Double ? p_operand.d : double(p_operand.l);
}
int64_t AsInt64(const Operand& p_operand) {
  return p_operand.type == Eff::Double ? TruncateToInt64(p_operand.d) : p_operand.l;
}
Eff EffOf(DataType p_type) {
  switch (p_type) {
    case DataType::Int32:
      return Eff::Int32;
    case DataType::Int64:
      return Eff::Int64;
    case DataType::Bool:
      return Eff::Bool;
    case DataType::String:
      return Eff::String;
    default:
      return Eff::Double;
  }
}

// Stores a value worked out in 64 bits in the form the result type calls for. An Int32 result
// wraps, so 2147483647 + 1 becomes -2147483648; a Double result, as a bit operation on reals can
// have, is converted.
Result Integer(Eff p_type, int64_t p_value) {
  Result result;
  result.type = p_type;
  if (p_type == Eff::Double)
    result.d = double(p_value);
  else
    result.l = p_type == Eff::Int32 ? WrapInt32(p_value) : p_value;
  return result;
}

// L + R with a string on the right and a number on the left.
void AddStringToNumber(const Operand& p_left, const Operand& p_right, Result* out_result) {
  const char* text = p_right.s ? p_right.s->Text() : "";
  bool failed = false;
  // The number on the left decides the result type; the text is converted to suit it.
  out_result->type = p_left.type;
  if (p_left.type == Eff::Double) {
    // The text loses its fraction even though the sum is a double: 1.5 + "2.7" is 1.5 + 2 = 3.5.
    out_result->d = p_left.d + double(TruncateToInt32(StringToReal(text, true, &failed)));
  } else if (p_left.type == Eff::Int32) {
    // Added as unsigned because signed overflow is undefined in C++; WrapInt32 then brings the sum
    // back to a signed 32-bit value.
    out_result->l = WrapInt32(int64_t(uint32_t(p_left.l) + uint32_t(StringToInt64(text, true, &failed))));
  } else {
    out_result->l = int64_t(uint64_t(p_left.l) + uint64_t(StringToInt64(text, true, &failed)));
  }
}

// None sends the caller on to the numeric rules. Failed means that the error has already been
// raised and must not be raised again.
enum class StringCase { None, Done, Failed };

// The string cases of add and mul (None for the other instructions and for numbers).
StringCase StringOperation(Op p_op, const Operand& p_left, const Operand& p_right, const BinaryTexts& p_texts,
                           VMFrame* p_frame, Result* out_result) {
  const bool left_text = p_left.type == Eff::String;
  const bool right_text = p_right.type == Eff::String;
  // Strings in the other instructions are not handled here; Compute goes on to read them as reals.
  if ((!left_text && !right_text) || (p_op != Op::Add && p_op != Op::Mul)) return StringCase::None;
  // Booleans are left out on purpose of this test's effect: a boolean plus a string ends in the
  // execution error below.
  const bool numeric_left =
      p_left.type == Eff::Double || p_left.type == Eff::Int32 || p_left.type == Eff::Int64;
  if (p_op == Op::Add && left_text && right_text) {
    // Each side's text up to its first NUL, joined in one new record; the left side alone when
    // the two are too long together.
    const char* left_text_bytes = p_left.s ? p_left.s->Text() : "";
    const char* right_text_bytes = p_right.s ? p_right.s->Text() : "";
    const size_t left_length = std::strlen(left_text_bytes);
    RValue joined;
    if (!script::RValueInitStringPair(&joined, left_text_bytes, left_length, right_text_bytes,
                                      std::strlen(right_text_bytes)))
      script::RValueInitStringCopy(&joined, left_text_bytes, left_length);
    out_result->type = Eff::String;
    // joined is not freed, because its string reference passes to the result, which the caller
    // must push or release.
    out_result->s = joined.pString;
    return StringCase::Done;
  }
  if (p_op == Op::Add && right_text && numeric_left) {
    AddStringToNumber(p_left, p_right, out_result);
    return StringCase::Done;
  }
  // Only a double or int32 count on the left repeats the text: 3 * "ab" gives "ababab". An int64
  // count, or a string on the left of a mul, falls to the error below.
  if (p_op == Op::Mul && right_text && (p_left.type == Eff::Double || p_left.type == Eff::Int32)) {
    RValue repeated;
    script::RValueInitUndefined(&repeated);
    RValue text;
    script::RValueInitStringCopy(&text, p_right.s ? p_right.s->Text() : "");
    const int32_t count = p_left.type == Eff::Double ? TruncateToInt32(p_left.d) : WrapInt32(p_left.l);
    script::RValueRepeatString(&repeated, count, &text);
    // The working copy of the text is released here, while the repeated string is kept and handed
    // over in the result.
    script::RValueFree(&text);
    out_result->type = Eff::String;
    // When no string came back, the result carries a null record, which the readers in this code
    // treat as empty text.
    out_result->s = script::IsKind(repeated, script::ValueKind::String) ? repeated.pString : nullptr;
    return StringCase::Done;
  }
  // What arrives here is a string paired in a way that add or mul does not take, such as a string
  // on the left plus a number.
  VMError(p_frame, "%s", p_texts.execution);
  return StringCase::Failed;
}

// A string operand of the other instructions read as a real; false (reported) when it is none.
bool StringAsReal(Operand& r_operand, const char* p_failure, VMFrame* p_frame) {
  if (r_operand.type != Eff::String) return true;
  bool failed = false;
  const double value = StringToReal(r_operand.s ? r_operand.s->Text() : "", true, &failed);
  if (failed) {
    VMError(p_frame, "%s", p_failure);
    return false;
  }
  r_operand.type = Eff::Double;
  r_operand.d = value;
  return true;
}

// and, or and xor with a typed boolean.
bool BoolOperation(Op p_op, const Operand& p_left, const Operand& p_right, const BinaryTexts& p_texts,
                   VMFrame* p_frame, Result* out_result) {
  const bool both = p_left.type == Eff::Bool && p_right.type == Eff::Bool;
  const bool bitwise = p_op == Op::And || p_op == Op::Or || p_op == Op::Xor;
  // Two booleans stay boolean under and, or and xor; any other operation on them, add included,
  // ends in the error at the bottom.
  if (both && bitwise) {
    out_result->type = Eff::Bool;
    out_result->l = p_op == Op::And  ? (p_left.l & p_right.l)
                    : p_op == Op::Or ? (p_left.l | p_right.l)
                                     : (p_left.l ^ p_right.l);
    return true;
  }
  const bool with_double = p_left.type == Eff::Double || p_right.type == Eff::Double;
  // A boolean with a real works only for and and or, with xor left out. The real is cut to an
  // integer first, so true and 3.7 is 1 & 3, returned as the double 1.0.
  if ((p_op == Op::And || p_op == Op::Or) && with_double) {
    const int64_t left = AsInt64(p_left);
    const int64_t right = AsInt64(p_right);
    out_result->type = Eff::Double;
    out_result->d = double(p_op == Op::And ? (left & right) : (left | right));
    return true;
  }
  VMError(p_frame, "%s", p_texts.execution);
  return false;
}

// The numeric cases: operands of double, int32 and int64.
bool NumberOperation(Op p_op, uint32_t p_word, const Operand& p_left, const Operand& p_right,
                     const BinaryTexts& p_texts, VMFrame* p_frame, Result* out_result) {
  // The type table is consulted before anything is computed, so a pair the operation does not
  // support is refused with no result written.
  DataType typed = DataType::Double;
  if (!TypedResultOf(p_op, DataOf(p_left.type), DataOf(p_right.type), &typed)) {
    VMError(p_frame, "%s", p_texts.execution);
    return false;
  }
  const Eff type = EffOf(typed);
  // This looks at the operands, while type describes the result; the two need not agree, which is
  // why mod tests this one.
  const bool doubles = p_left.type == Eff::Double || p_right.type == Eff::Double;
  const int64_t left = AsInt64(p_left);
  const int64_t right = AsInt64(p_right);
  switch (p_op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
      // The integer branch works in uint64_t because overflow there wraps, where signed overflow
      // would be undefined. Integer then narrows the low bits to the result type.
      if (type == Eff::Double) {
        const double l = AsDouble(p_left);
        const double r = AsDouble(p_right);
        out_result->type = Eff::Double;
        out_result->d = p_op == Op::Add ? l + r : p_op == Op::Sub ? l - r : l * r;
        return true;
      }
      *out_result = Integer(type, int64_t(p_op == Op::Add   ? uint64_t(left) + uint64_t(right)
                                          : p_op == Op::Sub ? uint64_t(left) - uint64_t(right)
                                                            : uint64_t(left) * uint64_t(right)));
      return true;
    case Op::Div:
      // A real quotient has no zero test: IEEE division yields an infinity or NaN, and no error is
      // raised.
      if (type == Eff::Double) {
        out_result->type = Eff::Double;
        out_result->d = AsDouble(p_left) / AsDouble(p_right);
        return true;
      }
      // The zero test must come before the division, which would otherwise trap. A divisor of -1
      // is done as an unsigned negation, because the smallest int64 divided by -1 does not fit and
      // faults on x86.
      if (right == 0) {
        VMError(p_frame, "%s", p_texts.divide);
        return false;
      }
      *out_result = Integer(type, right == -1 ? int64_t(0 - uint64_t(left)) : left / right);
      return true;
    // Produces the whole quotient, not the remainder: 7 and 2 give 3. The remainder is Op::Mod's
    // work.
    case Op::Rem: {
      // With an int32 on the left, a real divisor is cut to 32 bits, not to 64.
      const bool narrow = p_left.type == Eff::Int32 && p_right.type == Eff::Double;
      const int64_t l = narrow ? p_left.l : left;
      const int64_t r = narrow ? TruncateToInt32(p_right.d) : right;
      // A real divisor below 1 in size counts as zero, so 7 by 0.5 raises the divide error. The
      // second test applies the 32-bit cut even when the left side is not an int32.
      if (r == 0 || (p_right.type == Eff::Double && TruncateToInt32(std::fabs(p_right.d)) == 0)) {
        VMError(p_frame, "%s", p_texts.divide);
        return false;
      }
      *out_result = Integer(type, r == -1 ? int64_t(0 - uint64_t(l)) : l / r);
      return true;
    }
    case Op::Mod:
      if (doubles) {
        const double r = AsDouble(p_right);
        if (std::fabs(r) < kModSmallestDivisor) {
          VMError(p_frame, "%s", p_texts.divide);
          return false;
        }
        out_result->type = Eff::Double;
        // fmod keeps the sign of the left operand: -7.5 mod 2 is -1.5.
        out_result->d = std::fmod(AsDouble(p_left), r);
        return true;
      }
      // As in div, zero is refused first. A divisor of -1 is answered with 0 directly, since the
      // smallest int64 % -1 faults on x86 although the remainder is plainly 0.
      if (right == 0) {
        VMError(p_frame, "%s", p_texts.divide);
        return false;
      }
      *out_result = Integer(type, right == -1 ? 0 : left % right);
      return true;
    // Real operands were cut to int64 above, so 6.9 and 3 works on 6 & 3 = 2, stored in whatever
    // type the table gave.
    case Op::And:
    case Op::Or:
    case Op::Xor:
      *out_result = Integer(type, p_op == Op::And  ? (left & right)
                                  : p_op == Op::Or ? (left | right)
                                                   : (left ^ right));
      return true;
    case Op::Shl:
    case Op::Shr: {
      // An int32 L shifts in 32 bits unless the result is an int64 (an int64 R widens it).
      const bool narrow = p_left.type == Eff::Int32 && type != Eff::Int64;
      // Masking keeps the count within the width, since a longer shift is undefined in C++. For an
      // int32 result, a count of 33 becomes 33 & 31 = 1, so 1 shl 33 is 2. A narrow value with a
      // double result keeps counts up to 63.
      const int64_t count = right & ((narrow && type == Eff::Int32) ? 31 : 63);
      if (p_op == Op::Shl) {
        // Shifted as unsigned so that negative values and lost high bits are well defined. The
        // narrow form is widened to 64 bits first, which allows counts past 31: at 40, the low 32
        // bits are all zero.
        const uint64_t shifted = (narrow ? uint64_t(uint32_t(left)) : uint64_t(left)) << count;
        *out_result = Integer(type, narrow ? int64_t(WrapInt32(int64_t(shifted))) : int64_t(shifted));
        return true;
      }
      const bool unsigned_bit = (p_word & kShiftUnsignedBit) != 0;
      if (narrow) {
        // The value is sign-extended to 64 bits before the shift, so counts up to 63 stay valid
        // and a negative value fills with ones: -8 shr 1 gives 0xFFFFFFFC.
        uint32_t shifted = uint32_t(uint64_t(int64_t(int32_t(left)) >> count));
        // Clears the top bit alone, whatever the count, so this is not a full logical shift. The
        // 0xFFFFFFFC from -8 shr 1 becomes 0x7FFFFFFC, which is 2147483644.
        if (unsigned_bit) shifted &= 0x7FFFFFFFu;
        *out_result = Integer(type, type == Eff::Double ? int64_t(shifted) : int64_t(int32_t(shifted)));
        return true;
      }
      uint64_t shifted = uint64_t(left >> count);
      if (unsigned_bit) shifted &= 0x7FFFFFFFFFFFFFFFull;
      // A double result reads the shifted bits as unsigned, as the narrow branch does too, while
      // an integer result reads the same bits as signed.
      if (type == Eff::Double) {
        out_result->type = Eff::Double;
        out_result->d = double(shifted);
      } else {
        *out_result = Integer(type, int64_t(shifted));
      }
      return true;
    }
    default:
      VMError(p_frame, "%s", p_texts.execution);
      return false;
  }
}

bool Compute(Op p_op, uint32_t p_word, Operand& r_left, Operand& r_right, VMFrame* p_frame,
             Result* out_result) {
  // The stages run in a fixed order: unusable kinds, then the string forms of add and mul, then
  // strings read as reals, then booleans, then numbers. Each stage relies on the earlier ones
  // having removed the kinds it does not handle.
  const BinaryTexts& texts = TextsOf(p_op);
  // The right operand is examined first and the test stops at the first problem, so two bad
  // operands raise one error, the right one's.
  if (OperandProblem(r_right, texts.right, p_frame) || OperandProblem(r_left, texts.left, p_frame))
    return false;
  switch (StringOperation(p_op, r_left, r_right, texts, p_frame, out_result)) {
    case StringCase::Done:
      return true;
    case StringCase::Failed:
      return false;
    case StringCase::None:
      break;
  }
  if (r_left.type == Eff::String || r_right.type == Eff::String) {
    // Only div and rem word the failure differently for a right operand that came from a variable.
    const bool variable_right = r_right.from_variable && (p_op == Op::Div || p_op == Op::Rem);
    if (!StringAsReal(r_right, variable_right ? texts.string_failure_right : texts.string_failure, p_frame) ||
        !StringAsReal(r_left, texts.string_failure, p_frame))
      return false;
  }
  // Comes after the string conversion, so "1" and true meets the boolean rules as a double with a
  // boolean.
  if (r_left.type == Eff::Bool || r_right.type == Eff::Bool)
    return BoolOperation(p_op, r_left, r_right, texts, p_frame, out_result);
  return NumberOperation(p_op, p_word, r_left, r_right, texts, p_frame, out_result);
}

// Releases both operands on every way out.
class OperandPair {
 public:
  OperandPair() = default;
  ~OperandPair() {
    Release(left);
    Release(right);
  }
  // A copy would release the same operand references a second time.
  OperandPair(const OperandPair&) = delete;
  OperandPair& operator=(const OperandPair&) = delete;
  Operand left;
  Operand right;
};

uint8_t* Binary(Op p_op, uint32_t p_word, uint8_t* p_sp, VMFrame* p_frame) {
  // The word's first type describes the right operand, which lies on top of the stack at p_sp; the
  // left operand lies above it in memory.
  const DataType right_type = FirstType(p_word);
  const DataType left_type = SecondType(p_word);
  if (right_type == DataType::Variable && left_type == DataType::Variable &&
      (p_op == Op::Add || p_op == Op::Sub || p_op == Op::Mul)) {
    // Two reals or int32s, the commonest operands of all, straight to the number rule.
    RValue sum;
    if (NumberArithmetic(p_op, PeekValue(p_sp + kValueSize), PeekValue(p_sp), &sum))
      return PushValue(p_sp + 2 * kValueSize, sum);
  }
  DataType result_type = DataType::Variable;
  // An unsupported pair still needs a slot type for the value pushed at the end, and Double
  // serves.
  if (!TypedResultOf(p_op, left_type, right_type, &result_type)) result_type = DataType::Double;
  OperandPair operands;
  const int32_t right_width = ReadOperand(p_sp, right_type, &operands.right);
  // Operands differ in width by type, so the left one can be found only after the right one's
  // width is known.
  const int32_t left_width = ReadOperand(p_sp + right_width, left_type, &operands.left);
  uint8_t* base = p_sp + right_width + left_width;
  // Records the stack with both operands already taken off, before Compute can raise an error or
  // make strings.
  SaveStack(p_frame, base);
  Result result;
  // After an error a default result is pushed all the same, so the instruction leaves the stack
  // depth that the code after it expects.
  if (!Compute(p_op, p_word, operands.left, operands.right, p_frame, &result)) result = Result{};
  if (result.type == Eff::String && result_type != DataType::String && result_type != DataType::Variable) {
    // The record must be released before the result is overwritten, or its reference would be
    // lost.
    script::StringRecord::Release(result.s);  // a string where a number was due (never after the verifier)
    result = Result{};
  }
  return PushComputed(base, result, result_type);
}

}  // namespace

// Stamps out one handler per operation, all with the same signature. They sit outside the unnamed
// namespace so that other source files can link to them.
#define VM_BINARY_HANDLER(Name, Operation)                                          \
  uint8_t* Name(uint32_t p_word, uint8_t* p_sp, const uint8_t*, VMFrame* p_frame) { \
    return Binary(Operation, p_word, p_sp, p_frame);                                \
  }
VM_BINARY_HANDLER(DoAdd, Op::Add)
VM_BINARY_HANDLER(DoSub, Op::Sub)
VM_BINARY_HANDLER(DoMul, Op::Mul)
VM_BINARY_HANDLER(DoDiv, Op::Div)
VM_BINARY_HANDLER(DoRem, Op::Rem)
VM_BINARY_HANDLER(DoMod, Op::Mod)
VM_BINARY_HANDLER(DoAnd, Op::And)
VM_BINARY_HANDLER(DoOr, Op::Or)
VM_BINARY_HANDLER(DoXor, Op::Xor)
VM_BINARY_HANDLER(DoShl, Op::Shl)
VM_BINARY_HANDLER(DoShr, Op::Shr)
#undef VM_BINARY_HANDLER

namespace {

// The pre-decoded form of a sum, difference or product of two full values: two reals or int32s
// inline, any other pair through the general handler.
template <Op kOp>
uint8_t* NumbersOfVariables(uint32_t p_word, uint8_t* p_sp, VMFrame* p_frame) {
  // Valid only when both operands are full values, since it peeks at two kValueSize slots without
  // looking at the types in p_word.
  RValue result;
  if (NumberArithmetic(kOp, PeekValue(p_sp + kValueSize), PeekValue(p_sp), &result)) [[likely]]
    return PushValue(p_sp + 2 * kValueSize, result);
  BeginCellEpoch(*p_frame->state);  // HandlerKeepsCells: other kinds may make, free or call anything
  // Nothing has been popped yet, so the general path reads both operands afresh from the same
  // p_sp.
  return Binary(kOp, p_word, p_sp, p_frame);
}

}  // namespace

// This and the two wrappers below give the template the handler signature, dropping the third
// argument, which it does not use.
uint8_t* VMAddVariables(uint32_t p_word, uint8_t* p_sp, const uint8_t*, VMFrame* p_frame) {
  return NumbersOfVariables<Op::Add>(p_word, p_sp, p_frame);
}
uint8_t* VMSubVariables(uint32_t p_word, uint8_t* p_sp, const uint8_t*, VMFrame* p_frame) {
  return NumbersOfVariables<Op::Sub>(p_word, p_sp, p_frame);
}
uint8_t* VMMulVariables(uint32_t p_word, uint8_t* p_sp, const uint8_t*, VMFrame* p_frame) {
  return NumbersOfVariables<Op::Mul>(p_word, p_sp, p_frame);
}

}  // namespace vm
