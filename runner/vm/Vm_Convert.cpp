// The conversion and comparison instructions (`conv`, `set`) and the one-operand ones (`neg`,
// `not`).

#include <cmath>
#include <cstdio>
#include <cstring>

#include "runner/vm/Vm_Fused.h"
#include "runner/vm/Vm_Numbers.h"
#include "runner/vm/Vm_State.h"

namespace vm {

namespace {

// The longest text printed into it is an int64, "-9223372036854775808", 20 characters and a
// terminator, so 64 bytes leave room to spare.
constexpr size_t kTextBuffer = 64;

// The local value is never freed, so the reference it holds passes to the caller, who must store
// it in a result or release it.
script::StringRecord* NewText(const char* p_text) {
  RValue value;
  script::RValueInitStringCopy(&value, p_text);
  return value.pString;
}

// A null record reads as the empty text. The pointer is borrowed from the record and must not be
// used after the record is released.
const char* TextOf(const script::StringRecord* p_record) {
  return p_record ? p_record->Text() : "";
}

// --- conv ----------------------------------------------------------------------------------------

// The effective source of a conversion from a full value; false (reported) when there is none.
bool MapConvSource(Operand& r_operand, DataType p_target, VMFrame* p_frame) {
  // Only operands read from a full value need mapping; a typed slot already has its effective type
  // from ReadOperand.
  if (!r_operand.from_variable) return true;
  const RValue& value = r_operand.value;
  switch (script::KindOf(value)) {
    // A reference converts as the plain int32 in its payload, so from here on Converted treats it
    // like any other integer.
    case script::ValueKind::Ref:
      r_operand.type = Eff::Int32;
      r_operand.l = value.v32;
      return true;
    case script::ValueKind::Ptr:
    case script::ValueKind::Object:
      r_operand.type = Eff::Int64;
      r_operand.l = value.v64;
      return true;
    case script::ValueKind::Undefined:
    case script::ValueKind::Null:
      // Undefined and null convert only to bool. Every other target reports an error, and DoConv
      // then pushes its default result.
      if (p_target == DataType::Bool) {
        r_operand.type = Eff::Bool;
        // Only the low 32 bits of the payload decide: 0x100000000 gives 0, while 0x100000001 gives
        // 1.
        r_operand.l = int32_t(value.v64 & 0xFFFFFFFF) != 0 ? 1 : 0;
        return true;
      }
      VMError(p_frame, "DoConv :1: illegal undefined/null use");
      return false;
    case script::ValueKind::Unset:
      VMError(p_frame, "DoConv :1: Could not find variable");
      return false;
    case script::ValueKind::Array:
      VMError(p_frame, "DoConv :1: illegal array use");
      return false;
    default:
      if (r_operand.type == Eff::Malformed) {
        VMError(p_frame, "DoConv :1: Malformed variable");
        return false;
      }
      return true;
  }
}

// The value of a conversion's source as the target type's result.
Result Converted(Operand& r_source, DataType p_source_type, DataType p_target) {
  // Each case first sets a default result and then overrides it for particular targets, so a
  // target with no line of its own keeps the default. Texts to be printed are only noted in
  // formatted and become a record after the switch.
  Result result;
  char text[kTextBuffer];
  const char* formatted = nullptr;
  switch (r_source.type) {
    case Eff::Double: {
      const double d = r_source.d;
      const bool from_float = p_source_type == DataType::Float;
      result.type = Eff::Double;
      result.d = (p_target == DataType::Double && from_float) ? double(TruncateToInt32(d)) : d;
      if (p_target == DataType::Int32) result = Result{Eff::Int32, 0.0, TruncateToInt32(d), nullptr};
      if (p_target == DataType::Int64) result = Result{Eff::Int64, 0.0, TruncateToInt64(d), nullptr};
      // The threshold is strict: 0.5 converts to false and 0.51 to true. NaN fails the test and
      // gives false.
      if (p_target == DataType::Bool) result = Result{Eff::Bool, 0.0, d > 0.5 ? 1 : 0, nullptr};
      if (p_target == DataType::String) {
        // "%g" keeps six significant digits and drops trailing zeros: 2.0 becomes "2" and
        // 1234567.0 becomes "1.23457e+06".
        std::snprintf(text, sizeof text, "%g", d);
        formatted = text;
      }
      break;
    }
    case Eff::Int32:
      // Both d and l are filled in, so changing the type alone is enough for integer targets. With
      // a Variable target the type stays Double, so an int32 becomes a real, as VMConvIntToVar
      // also does.
      result = Result{Eff::Double, double(int32_t(r_source.l)), int32_t(r_source.l), nullptr};
      if (p_target == DataType::Int32 || p_target == DataType::Int64)
        result.type = p_target == DataType::Int32 ? Eff::Int32 : Eff::Int64;
      // Truth means greater than zero here, so -1 converts to false just as 0 does.
      if (p_target == DataType::Bool) result = Result{Eff::Bool, 0.0, r_source.l > 0 ? 1 : 0, nullptr};
      if (p_target == DataType::String) {
        std::snprintf(text, sizeof text, "%d", int32_t(r_source.l));
        formatted = text;
      }
      break;
    case Eff::Int64:
      result = Result{Eff::Double, double(r_source.l), r_source.l, nullptr};
      if (p_target == DataType::Int32) result = Result{Eff::Int32, 0.0, WrapInt32(r_source.l), nullptr};
      // Unlike an int32, an int64 keeps its integer type in a Variable target, since a double
      // cannot hold every integer beyond 2^53.
      if (p_target == DataType::Int64 || p_target == DataType::Variable) result.type = Eff::Int64;
      if (p_target == DataType::Bool) result = Result{Eff::Bool, 0.0, r_source.l > 0 ? 1 : 0, nullptr};
      if (p_target == DataType::String) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(r_source.l));
        formatted = text;
      }
      break;
    case Eff::Bool:
      result = Result{Eff::Double, double(r_source.l), r_source.l, nullptr};
      if (p_target == DataType::Int32) result.type = Eff::Int32;
      if (p_target == DataType::Int64) result.type = Eff::Int64;
      // A bool bound for a full value stays a bool; bound for Double it becomes 0.0 or 1.0.
      if (p_target == DataType::Bool || p_target == DataType::Variable) result.type = Eff::Bool;
      if (p_target == DataType::String) formatted = r_source.l ? "true" : "false";
      break;
    case Eff::String: {
      const char* source = TextOf(r_source.s);
      bool failed = false;
      if (p_target == DataType::String || p_target == DataType::Variable) {
        // The reference moves into the result.
        result = Result{Eff::String, 0.0, 0, r_source.s ? r_source.s : NewText("")};
        // The operand must forget the string here, both in s and in value. DoConv's OperandScope
        // releases the operand after the push, and would otherwise drop the reference the result
        // now holds.
        r_source.s = nullptr;
        script::RValueInitUndefined(&r_source.value);
        return result;
      }
      if (p_target == DataType::Int32)
        result = Result{Eff::Int32, 0.0, WrapInt32(StringToInt64(source, true, &failed)), nullptr};
      else if (p_target == DataType::Int64)
        result = Result{Eff::Int64, 0.0, StringToInt64(source, true, &failed), nullptr};
      else if (p_target == DataType::Bool)
        result = Result{Eff::Bool, 0.0, StringToBool(source, true, &failed) ? 1 : 0, nullptr};
      else
        result = Result{Eff::Double, StringToReal(source, true, &failed), 0, nullptr};
      return result;
    }
    default:
      break;
  }
  // The text may lie in the local buffer, so it has to be copied into a record before this
  // function returns.
  if (formatted) result = Result{Eff::String, 0.0, 0, NewText(formatted)};
  return result;
}

// --- set -----------------------------------------------------------------------------------------

// The comparison's view of an operand: numbers, texts, objects compared by payload, undefined.
enum class Side { Number, Text, Payload, Undefined };

// side decides which fields count: l for integers, bools and payloads, d for a number with
// is_double set, s for a text. The string is borrowed from the Operand, so the OperandScope
// holding it must outlive the comparison. is_bool matters only when a text is converted to match,
// and is_array only for the ordering check in Comparison.
struct CompareOperand {
  Side side = Side::Number;
  bool is_double = false;
  bool is_bool = false;
  bool is_array = false;
  double d = 0.0;
  int64_t l = 0;
  const script::StringRecord* s = nullptr;
};

// False (reported) for a kind comparisons do not take.
bool MapCompareOperand(const Operand& p_operand, const char* p_malformed, VMFrame* p_frame,
                       CompareOperand* out_side) {
  CompareOperand& side = *out_side;
  if (p_operand.from_variable) {
    const RValue& value = p_operand.value;
    switch (script::KindOf(value)) {
      case script::ValueKind::Array:
      case script::ValueKind::Ptr:
      case script::ValueKind::Object:
        // Two arrays or objects are thus compared by the 64-bit payload itself; their contents are
        // never looked at.
        side.side = Side::Payload;
        side.l = value.v64;
        side.is_array = script::IsKind(value, script::ValueKind::Array);
        return true;
      case script::ValueKind::Ref:
        side.side = Side::Number;
        side.l = value.v32;
        return true;
      case script::ValueKind::Undefined:
        side.side = Side::Undefined;
        return true;
      // The remaining kinds are judged by the effective type ReadOperand gave them, in the switch
      // below that typed slots use too.
      default:
        break;
    }
  }
  switch (p_operand.type) {
    case Eff::Double:
      side.side = Side::Number;
      side.is_double = true;
      side.d = p_operand.d;
      return true;
    case Eff::Int32:
    case Eff::Int64:
      side.side = Side::Number;
      side.l = p_operand.l;
      return true;
    case Eff::Bool:
      side.side = Side::Number;
      side.is_bool = true;
      side.l = p_operand.l;
      return true;
    case Eff::String:
      side.side = Side::Text;
      side.s = p_operand.s;
      return true;
    default:
      VMError(p_frame, "%s", p_malformed);
      return false;
  }
}

// A text beside a number becomes a number of the number's kind.
void TextToNumber(CompareOperand& r_text, const CompareOperand& p_number, bool p_ordering) {
  // The number's own flags choose the parser: beside a bool the text is read as a bool, beside a
  // double as a real, otherwise as an int64. Only r_text changes, and its side becomes Number so
  // that Comparison finds both sides alike.
  const char* text = TextOf(r_text.s);
  bool failed = false;
  r_text.side = Side::Number;
  if (p_number.is_bool) {
    r_text.l = StringToBool(text, p_ordering, &failed) ? 1 : 0;
  } else if (p_number.is_double) {
    r_text.is_double = true;
    r_text.d = StringToReal(text, true, &failed);
  } else {
    r_text.l = StringToInt64(text, true, &failed);
  }
}

// Reduces both numbers to one signed difference, left minus right, which CompareHolds judges
// against epsilon. If either side is a double, the other is widened to double first.
bool CompareNumbers(Compare p_kind, const CompareOperand& p_left, const CompareOperand& p_right,
                    double p_epsilon) {
  const double epsilon = p_epsilon;
  double difference = 0.0;
  if (p_left.is_double || p_right.is_double) {
    const double left = p_left.is_double ? p_left.d : double(p_left.l);
    const double right = p_right.is_double ? p_right.d : double(p_right.l);
    difference = left - right;
    if (std::isnan(difference)) {
      // Infinity minus the same infinity is NaN, yet the two must compare as equal, so the
      // difference is set to zero. Opposite infinities give an infinite difference and never get
      // here.
      if (std::isinf(left) && std::isinf(right))
        difference = 0.0;
      else if (std::isnan(left) && std::isnan(right))
        difference = 2 * epsilon;
      else
        return p_kind == Compare::NotEqual;
    }
  } else {
    // Subtracting as unsigned keeps an overflow defined. For 5 against 7 the result wraps to 2^64
    // - 2, which reads back as -2.
    difference = double(int64_t(uint64_t(p_left.l) - uint64_t(p_right.l)));
  }
  return CompareHolds(p_kind, difference, epsilon);
}

bool CompareTexts(Compare p_kind, const script::StringRecord* p_left, const script::StringRecord* p_right) {
  if (p_kind == Compare::Equal || p_kind == Compare::NotEqual) {
    bool equal = TextOf(p_left) == TextOf(p_right);
    if (!equal) {
      // Equality compares lengths and then bytes, so a zero byte inside a string counts. Ordering
      // uses strcmp, which stops at the first zero byte.
      const uint32_t length = p_left ? p_left->Length() : 0;
      equal = length == (p_right ? p_right->Length() : 0) &&
              std::memcmp(TextOf(p_left), TextOf(p_right), length) == 0;
    }
    return p_kind == Compare::Equal ? equal : !equal;
  }
  const int order = std::strcmp(TextOf(p_left), TextOf(p_right));
  // strcmp promises only the sign of its result, so it is reduced to -1, 0 or 1 and judged with a
  // zero epsilon.
  return CompareHolds(p_kind, double(order > 0) - double(order < 0), 0.0);
}

// Settles the pairing of sides first and then compares like with like. It may rewrite a text
// operand as a number, which is why both operands are taken by mutable reference.
bool Comparison(Compare p_kind, CompareOperand& r_left, CompareOperand& r_right, VMFrame* p_frame) {
  const bool ordering = p_kind != Compare::Equal && p_kind != Compare::NotEqual;
  // An array on the left may be ordered only against another array or undefined; equality tests
  // accept it beside anything.
  if (r_left.is_array && ordering && !r_right.is_array && r_right.side != Side::Undefined) {
    VMError(p_frame, "illegal array use");
    return false;
  }
  // At most one of these two conversions runs: once a text has become a number, both sides are
  // numbers. Two texts stay texts, so "10" and "9" are ordered by character and "10" comes first.
  if (r_left.side == Side::Text && r_right.side == Side::Number) TextToNumber(r_left, r_right, ordering);
  if (r_right.side == Side::Text && r_left.side == Side::Number) TextToNumber(r_right, r_left, ordering);
  // Sides that still differ, such as a text and undefined, are simply unequal: NotEqual holds and
  // every other comparison is false.
  if (r_left.side != r_right.side) return p_kind == Compare::NotEqual;
  switch (r_left.side) {
    case Side::Number:
      return CompareNumbers(p_kind, r_left, r_right, CompareEpsilonNow(p_frame));
    case Side::Text:
      return CompareTexts(p_kind, r_left.s, r_right.s);
    case Side::Payload:
      // The sign comes from two comparisons instead of a subtraction, which could overflow or lose
      // low bits when turned into a double.
      return CompareHolds(p_kind, double(r_left.l > r_right.l) - double(r_left.l < r_right.l), 0.0);
    case Side::Undefined:
      // Two undefined values count as equal, so the comparisons that include equality hold and the
      // strict ones do not.
      return p_kind == Compare::Equal || p_kind == Compare::LessEqual || p_kind == Compare::GreaterEqual;
  }
  return false;
}

// A real or int32 value as a number side, as MapCompareOperand maps one; false for any other kind.
bool NumberSide(const RValue& p_value, CompareOperand* out_side) {
  // Writes only the fields that differ from their defaults, so the caller must pass a freshly
  // constructed CompareOperand. Its side is then already Number.
  switch (script::KindOf(p_value)) {
    case script::ValueKind::Real:
      out_side->is_double = true;
      out_side->d = p_value.val;
      return true;
    case script::ValueKind::Int32:
      out_side->l = p_value.v32;
      return true;
    default:
      return false;
  }
}

// Releases both operands on every way out of an instruction. Copying is deleted because two scopes
// would release the same operands twice. DoConv fills only first, so Release also runs on an
// Operand left in its default state.
class OperandScope {
 public:
  OperandScope() = default;
  ~OperandScope() {
    Release(first);
    Release(second);
  }
  OperandScope(const OperandScope&) = delete;
  OperandScope& operator=(const OperandScope&) = delete;
  Operand first;
  Operand second;
};

// Applies a one-operand change to a full value in place (its kind kept for numbers).
bool UnaryOnValue(Op p_op, RValue& r_value, VMFrame* p_frame) {
  // On failure the error is reported and the value is left exactly as it was; callers rely on this
  // to decide what ends up on the stack.
  const bool negate = p_op == Op::Neg;
  switch (script::KindOf(r_value)) {
    case script::ValueKind::Real:
    case script::ValueKind::Bool:
      r_value.val = negate ? -r_value.val : double(~TruncateToInt64(r_value.val));
      return true;
    case script::ValueKind::Int32:
      // Negating as unsigned keeps the smallest int32 defined: -2147483648 wraps back to itself.
      // The int64 case works the same way.
      r_value.v32 = negate ? int32_t(0 - uint32_t(r_value.v32)) : ~r_value.v32;
      return true;
    case script::ValueKind::Int64:
      r_value.v64 = negate ? int64_t(0 - uint64_t(r_value.v64)) : ~r_value.v64;
      return true;
    case script::ValueKind::String: {
      bool failed = false;
      const double parsed = StringToReal(script::StringText(r_value), true, &failed);
      if (failed) {
        VMError(p_frame, negate ? "DoNeg :: Execution Engine - Cannot operate on string type"
                                : "DoNot :: Execution Engine - Cannot operate on string type");
        return false;
      }
      // The text is parsed before this free, since it belongs to the value. The string is then
      // replaced by a real: "5.7" negates to -5.7, while its complement truncates to 5 and gives
      // -6.
      script::RValueFree(&r_value);
      script::RValueInitReal(&r_value, negate ? -parsed : double(~TruncateToInt64(parsed)));
      return true;
    }
    case script::ValueKind::Array:
      VMError(p_frame, negate ? "DoNeg :1: illegal array use" : "DoNot :: illegal array use");
      return false;
    default:
      break;
  }
  // Not has one message for all the kinds left over, while Neg goes on to name the kind it
  // refused.
  if (!negate) {
    VMError(p_frame, "DoNot :: Malformed variable");
    return false;
  }
  switch (script::KindOf(r_value)) {
    case script::ValueKind::Ptr:
      VMError(p_frame, "DoNeg :1: illegal pointer use");
      break;
    case script::ValueKind::Undefined:
      VMError(p_frame, "DoNeg :1: undefined value");
      break;
    case script::ValueKind::Ref:
      VMError(p_frame, "DoNeg :1: illegal reference use");
      break;
    default:
      VMError(p_frame, "DoNeg :1: Malformed variable");
      break;
  }
  return false;
}

// Typed slots are changed in place and keep their width, so the stack pointer stays put. A string
// slot is the exception, because its result is a full value.
uint8_t* Unary(Op p_op, uint32_t p_word, uint8_t* p_sp, VMFrame* p_frame) {
  const bool negate = p_op == Op::Neg;
  switch (FirstType(p_word)) {
    case DataType::Double: {
      const double value = Peek<double>(p_sp);
      // The sign bit is flipped explicitly, so 0.0 becomes -0.0. The complement goes through an
      // integer: 5.7 truncates to 5 and gives -6.0.
      Poke(p_sp, negate ? std::copysign(std::fabs(value), std::signbit(value) ? 1.0 : -1.0)
                        : double(~TruncateToInt64(value)));
      return p_sp;
    }
    case DataType::Float: {
      const float value = Peek<float>(p_sp);
      Poke(p_sp, negate ? std::copysign(std::fabs(value), std::signbit(value) ? 1.0f : -1.0f)
                        : float(~TruncateToInt32(double(value))));
      return p_sp;
    }
    case DataType::Int32:
      Poke(p_sp, negate ? int32_t(0 - uint32_t(Peek<int32_t>(p_sp))) : ~Peek<int32_t>(p_sp));
      return p_sp;
    case DataType::Bool:
      // A bool slot is four bytes wide and its Not is logical, not bitwise: 0 becomes 1 and any
      // other value becomes 0.
      Poke(p_sp,
           negate ? int32_t(0 - uint32_t(Peek<int32_t>(p_sp))) : int32_t(Peek<int32_t>(p_sp) == 0 ? 1 : 0));
      return p_sp;
    case DataType::Int64:
      Poke(p_sp, negate ? int64_t(0 - uint64_t(Peek<int64_t>(p_sp))) : ~Peek<int64_t>(p_sp));
      return p_sp;
    case DataType::String: {
      // The string slot becomes a full value.
      RValue value;
      value.v64 = 0;
      value.flags = 0;
      value.kind = uint32_t(script::ValueKind::String);
      value.pString = Peek<script::StringRecord*>(p_sp);
      // A null record is replaced by an empty string, so UnaryOnValue has a real record to read
      // and free.
      if (!value.pString) script::RValueInitStringCopy(&value, "");
      // The slot is popped before the stack is saved, because held owns the string from here on
      // and the saved stack should not count it as well.
      p_sp += 8;
      script::ScopedRValue held;
      *held.Get() = value;
      SaveStack(p_frame, p_sp);
      if (!UnaryOnValue(p_op, *held.Get(), p_frame)) {
        // A text that is not a number still has to leave a value behind, so the string is freed
        // and a real 0.0 is pushed in its place.
        script::RValueFree(held.Get());
        script::RValueInitReal(held.Get(), 0.0);
      }
      return PushValue(p_sp, held.Release());
    }
    case DataType::Variable: {
      RValue value = PeekValue(p_sp);
      SaveStack(p_frame, p_sp);
      (void)UnaryOnValue(p_op, value, p_frame);
      // Writing back is needed even for a change of kind, such as a string that became a real.
      // After a failure the same value is written again.
      Poke(p_sp, value);
      return p_sp;
    }
    default:
      return p_sp;
  }
}

}  // namespace

uint8_t* DoNeg(uint32_t p_word, uint8_t* p_sp, const uint8_t*, VMFrame* p_frame) {
  return Unary(Op::Neg, p_word, p_sp, p_frame);
}

uint8_t* DoNot(uint32_t p_word, uint8_t* p_sp, const uint8_t*, VMFrame* p_frame) {
  return Unary(Op::Not, p_word, p_sp, p_frame);
}

uint8_t* DoConv(uint32_t p_word, uint8_t* p_sp, const uint8_t*, VMFrame* p_frame) {
  const DataType source = FirstType(p_word);
  const DataType target = SecondType(p_word);
  OperandScope scope;
  Operand& operand = scope.first;
  uint8_t* base = p_sp + ReadOperand(p_sp, source, &operand);
  SaveStack(p_frame, base);
  // Stays at its default if the source is refused below, so a failed conversion still pushes one
  // result and later instructions find the stack as deep as they expect.
  Result result;
  if (operand.type == Eff::Malformed && !operand.from_variable)
    VMError(p_frame, "DoConv :: Execution Error");
  else if (MapConvSource(operand, target, p_frame))
    result = Converted(operand, source, target);
  return PushComputed(base, result, target);
}

uint8_t* VMConvIntToVar(uint32_t, uint8_t* p_sp, const uint8_t*, VMFrame*) {
  RValue value;
  script::RValueInitReal(&value, double(Peek<int32_t>(p_sp)));
  // The int32 took 4 bytes, so the full value is pushed from just above it.
  return PushValue(p_sp + 4, value);
}

uint8_t* VMConvVarToInt(uint32_t p_word, uint8_t* p_sp, const uint8_t* p_operand, VMFrame* p_frame) {
  // A real or int32, the commonest index of all, converted as the general path converts it.
  const RValue value = PeekValue(p_sp);
  if (value.kind == uint32_t(script::ValueKind::Real))
    return PushValue(p_sp + kValueSize, TruncateToInt32(value.val));
  if (value.kind == uint32_t(script::ValueKind::Int32)) return PushValue(p_sp + kValueSize, value.v32);
  // Nothing has been popped yet, so DoConv reads the same value again from p_sp.
  return DoConv(p_word, p_sp, p_operand, p_frame);
}

// The return value says whether the pair was handled at all; the outcome is in out_holds. For any
// kind but real and int32 it returns false and leaves out_holds untouched, so the caller must take
// the general path.
bool CompareNumberValues(Compare p_kind, const RValue& p_left, const RValue& p_right, double p_epsilon,
                         bool* out_holds) {
  CompareOperand right;
  CompareOperand left;
  if (!NumberSide(p_right, &right) || !NumberSide(p_left, &left)) return false;
  *out_holds = CompareNumbers(p_kind, left, right, p_epsilon);
  return true;
}

uint8_t* DoSet(uint32_t p_word, uint8_t* p_sp, const uint8_t*, VMFrame* p_frame) {
  // Two numbers in variables, the commonest comparison of all, straight to the number rule.
  if (FirstType(p_word) == DataType::Variable && SecondType(p_word) == DataType::Variable) {
    // The right operand was pushed last and so lies on top, with the left one a full value further
    // on. Reals and int32 values own nothing, so this path skips OperandScope.
    bool holds = false;
    if (CompareNumberValues(CompareKind(p_word), PeekValue(p_sp + kValueSize), PeekValue(p_sp),
                            CompareEpsilonNow(p_frame), &holds))
      return PushValue(p_sp + 2 * kValueSize, int32_t(holds ? 1 : 0));
  }
  OperandScope scope;
  const int32_t right_width = ReadOperand(p_sp, FirstType(p_word), &scope.first);
  // The left operand starts where the right one ends, so it can be found only after the right
  // one's width is known.
  const int32_t left_width = ReadOperand(p_sp + right_width, SecondType(p_word), &scope.second);
  uint8_t* base = p_sp + right_width + left_width;
  SaveStack(p_frame, base);
  CompareOperand right;
  CompareOperand left;
  bool holds = false;
  // The right operand is mapped first, and if it fails the left is not looked at, so at most one
  // malformed operand is reported. holds then stays false and 0 is pushed.
  if (MapCompareOperand(scope.first, "DoSet :1: Malformed variable", p_frame, &right) &&
      MapCompareOperand(scope.second, "DoSet :2: Malformed variable", p_frame, &left))
    holds = Comparison(CompareKind(p_word), left, right, p_frame);
  // The outcome is pushed as an int32 of 1 or 0, the same form the shortcut above uses.
  return PushValue(base, int32_t(holds ? 1 : 0));
}

}  // namespace vm
