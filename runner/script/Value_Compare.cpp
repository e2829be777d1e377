/*
 * Compares two script values of whatever kinds and turns the resulting order into the answers of
 * the script's comparison operators. An operator calls CompareWith, which adds the shared epsilon
 * from the script state; RValueCompare then picks a rule by the pair of kinds from a table built
 * at compile time. The operators for plain C++ numbers wrap the number in a temporary value and
 * take the same path. kCompareGreater also answers many pairs that have no real order, so swapping
 * the operands does not always reverse the result.
 */
#include "runner/script/Value_Compare.h"

#include <cmath>
#include <cstring>

#include "runner/script/Array_Record.h"
#include "runner/script/Error_Report.h"
#include "runner/script/Hash_Functions.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/String_Record.h"
#include "runner/script/Value_Compare_Slot.h"
#include "runner/script/Value_Convert.h"

namespace script {

namespace {

// ---------------------------------------------------------------------------------------------
// Arithmetic of the rules
// ---------------------------------------------------------------------------------------------

int32_t SignBeyondEpsilon(double p_difference, double p_epsilon) {
  // A difference of exactly the epsilon is still equal, and a NaN fails both tests and comes out
  // as greater. Equality is therefore not transitive: with an epsilon of 0.5, 0 equals 0.4 and 0.4
  // equals 0.8, but 0 is less than 0.8.
  if (std::fabs(p_difference) <= p_epsilon) return kCompareEqual;
  return p_difference < 0 ? kCompareLess : kCompareGreater;
}

// Doubles: a NaN difference counts as equal for two infinities and as greater otherwise.
int32_t CompareReals(double p_left, double p_right, double p_epsilon) {
  double difference = p_left - p_right;
  // Infinities of the same sign subtract to NaN and are equal; opposite ones give an infinite
  // difference and never get here. Twice the epsilon lies beyond the epsilon only while that is
  // above zero.
  if (std::isnan(difference)) difference = std::isinf(p_left) && std::isinf(p_right) ? 0.0 : 2.0 * p_epsilon;
  return SignBeyondEpsilon(difference, p_epsilon);
}

// A number against an int32: both narrowed to single precision and subtracted there.
int32_t CompareSingles(double p_left, double p_right, double p_epsilon) {
  // Single precision has 24 significant bits, so the int32 16777217 becomes 16777216 and equals
  // the number 16777216.
  float difference = NarrowToFloat(p_left) - NarrowToFloat(p_right);
  return SignBeyondEpsilon(double(difference), p_epsilon);
}

// The integer an integer-like value stands for: a bool as 0 or 1, a ref as its index.
int64_t IntegerOf(const RValue& p_value) {
  switch (KindOf(p_value)) {
    case ValueKind::Int64:
      return p_value.v64;
    case ValueKind::Bool:
      return TruncateToInt64(p_value.val);
    default:
      // Int32 and ref both land here; for a ref the low 32 bits are its index, and the tag is left
      // out. A number must not be passed in, as its double would be read as an integer.
      return p_value.v32;
  }
}

const char* TextOrEmpty(const RValue& p_string) {
  return p_string.pString && p_string.pString->m_text ? p_string.pString->m_text : "";
}

// The readers of a string against a number, an integer or a bool. A text that does not read
// fails the comparison; the ordered operators also report it.
bool StringToReal(const char* p_text, bool p_report, double* out_value) {
  // The callers pass their p_ordered as p_report, so == and != on an unreadable text are quietly
  // unequal while < and its kin report it.
  if (ParseRealFromString(p_text, out_value)) return true;
  if (p_report) ReportRuntimeError("unable to convert string \"%s\" to float", p_text);
  return false;
}

bool StringToInt64(const char* p_text, bool p_report, int64_t* out_value) {
  if (ParseInt64FromString(p_text, out_value)) return true;
  if (p_report) ReportRuntimeError("unable to convert string \"%s\" to int64", p_text);
  return false;
}

bool StringToBool(const char* p_text, bool p_report, bool* out_value) {
  if (ParseBoolFromString(p_text, out_value)) return true;
  if (p_report) ReportRuntimeError("unable to convert string \"%s\" to bool", p_text);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Rules, one per kind pair family
// ---------------------------------------------------------------------------------------------

using CompareRule = int32_t (*)(const RValue& p_left, const RValue& p_right, double p_epsilon,
                                bool p_ordered);

// Serves bools as well, since their payload is the double 1.0 or 0.0.
int32_t RuleReals(const RValue& p_left, const RValue& p_right, double p_epsilon, bool) {
  return CompareReals(p_left.val, p_right.val, p_epsilon);
}

// Also used for a number against a ref, whose index is read through v32 just like an int32.
int32_t RuleRealWithInt32(const RValue& p_left, const RValue& p_right, double p_epsilon, bool) {
  double left = IsKind(p_left, ValueKind::Real) ? p_left.val : double(p_left.v32);
  double right = IsKind(p_right, ValueKind::Real) ? p_right.val : double(p_right.v32);
  return CompareSingles(left, right, p_epsilon);
}

int32_t RuleRealWithInt64(const RValue& p_left, const RValue& p_right, double p_epsilon, bool) {
  double left = IsKind(p_left, ValueKind::Real) ? p_left.val : double(p_left.v64);
  double right = IsKind(p_right, ValueKind::Real) ? p_right.val : double(p_right.v64);
  // One side comes from an integer and is finite, so the case of two infinities cannot arise and a
  // NaN ends as greater. Large integers are rounded on the way: 9007199254740993 becomes
  // 9007199254740992.
  return SignBeyondEpsilon(left - right, p_epsilon);
}

// Exact, without an epsilon. A ref takes part by its index alone, so a ref with tag 2 and index 5
// equals the int32 5; two refs go to RuleRefs instead.
int32_t RuleIntegers(const RValue& p_left, const RValue& p_right, double, bool) {
  return Compare64(IntegerOf(p_left), IntegerOf(p_right));
}

// Takes the whole payload, so the tag counts before the index: tag 1 with index 9 is less than tag
// 2 with index 0.
int32_t RuleRefs(const RValue& p_left, const RValue& p_right, double, bool) {
  return Compare64(p_left.v64, p_right.v64);
}

// A string without text equals the empty text and is greater than any other, on either side.
int32_t RuleStrings(const RValue& p_left, const RValue& p_right, double, bool) {
  const char* left = p_left.pString ? p_left.pString->m_text : nullptr;
  const char* right = p_right.pString ? p_right.pString->m_text : nullptr;
  // A null text must be caught here, because strcmp may not be given a null pointer.
  if (!left || !right) {
    const char* present = left ? left : right;
    return present && *present ? kCompareGreater : kCompareEqual;
  }
  int order = std::strcmp(left, right);  // compares as unsigned bytes
  return order < 0 ? kCompareLess : order > 0 ? kCompareGreater : kCompareEqual;
}

int32_t RuleStringWithReal(const RValue& p_left, const RValue& p_right, double p_epsilon, bool p_ordered) {
  bool string_left = IsKind(p_left, ValueKind::String);
  double parsed = 0.0;
  if (!StringToReal(TextOrEmpty(string_left ? p_left : p_right), p_ordered, &parsed)) return kCompareGreater;
  // The operands keep their sides, as the sign depends on it: "1.5" against 2 gives -0.5 and is
  // less, 2 against "1.5" gives 0.5 and is greater.
  return string_left ? CompareReals(parsed, p_right.val, p_epsilon)
                     : CompareReals(p_left.val, parsed, p_epsilon);
}

// The text is read as an int64 whatever the other kind is. Against the int32 5 the text
// "4294967301", which is 2^32 + 5, is cut to 5 and compares equal.
int32_t RuleStringWithInteger(const RValue& p_left, const RValue& p_right, double, bool p_ordered) {
  bool string_left = IsKind(p_left, ValueKind::String);
  const RValue& other = string_left ? p_right : p_left;
  int64_t parsed = 0;
  if (!StringToInt64(TextOrEmpty(string_left ? p_left : p_right), p_ordered, &parsed)) return kCompareGreater;
  // Against an int32 or a ref only the low 32 bits of the text's value take part.
  if (!IsKind(other, ValueKind::Int64)) parsed = static_cast<int32_t>(static_cast<uint32_t>(parsed));
  int64_t other_value = IntegerOf(other);
  return string_left ? Compare64(parsed, other_value) : Compare64(other_value, parsed);
}

// Both sides are brought to 0 or 1 first, so false orders below true.
int32_t RuleStringWithBool(const RValue& p_left, const RValue& p_right, double, bool p_ordered) {
  bool string_left = IsKind(p_left, ValueKind::String);
  bool parsed = false;
  if (!StringToBool(TextOrEmpty(string_left ? p_left : p_right), p_ordered, &parsed)) return kCompareGreater;
  int64_t text_value = parsed ? 1 : 0;
  int64_t other_value = IntegerOf(string_left ? p_right : p_left);
  return string_left ? Compare64(text_value, other_value) : Compare64(other_value, text_value);
}

// Arrays are equal only when they share one record; their elements are not looked at. Two values
// without a record are not equal to each other.
int32_t RuleArrays(const RValue& p_left, const RValue& p_right, double, bool) {
  return p_left.pArray && p_left.pArray == p_right.pArray ? kCompareEqual : kCompareGreater;
}

// Identity of pointers and structs; unequal ones order against their addresses.
int32_t RuleIdentity(const RValue& p_left, const RValue& p_right, double, bool) {
  auto left = static_cast<uint64_t>(p_left.v64);
  auto right = static_cast<uint64_t>(p_right.v64);
  if (left == right) return kCompareEqual;
  // The lower address is the greater value here, the reverse of the integer rules.
  return left < right ? kCompareGreater : kCompareLess;
}

int32_t RuleEqual(const RValue&, const RValue&, double, bool) {
  return kCompareEqual;
}

// IsLess and IsLessOrEqual both turn this answer down, so undefined < 5 and undefined <= 5 are
// both false.
int32_t RuleUndefinedAnswer(const RValue&, const RValue&, double, bool) {
  return kCompareUndefined;
}

// An array value without a record counts as equal to undefined, on either side.
int32_t RuleUndefinedWithArray(const RValue& p_left, const RValue& p_right, double, bool) {
  const RValue& array = IsKind(p_left, ValueKind::Array) ? p_left : p_right;
  return array.pArray ? kCompareGreater : kCompareEqual;
}

// Equality tests between an array and a scalar are allowed and simply unequal; only the ordered
// operators report an error.
int32_t RuleArrayWithScalar(const RValue&, const RValue&, double, bool p_ordered) {
  if (p_ordered) ReportRuntimeError("Illegal array use");
  return kCompareGreater;
}

// Ignores p_ordered: even == and != report an unset operand.
int32_t RuleUnset(const RValue&, const RValue&, double, bool) {
  ReportRuntimeError("Cannot compare unset variables");
  return kCompareEqual;
}

// The fallback never answers equal. A number on the left is less, and any other kind on the left
// is greater.
int32_t RuleOther(const RValue& p_left, const RValue&, double, bool) {
  return IsKind(p_left, ValueKind::Real) ? kCompareLess : kCompareGreater;
}

// ---------------------------------------------------------------------------------------------
// The dispatch table: kinds 0 to 15 stand for themselves, unset is 16, everything else 17.
// ---------------------------------------------------------------------------------------------

constexpr int kClassUnset = 16;
constexpr int kClassOther = 17;
constexpr int kClassCount = 18;

// Maps a kind word to a row or column from 0 to 17, so every possible word stays within the table.
// The top 8 bits are masked off first, as they are not part of the kind.
constexpr int KindClass(uint32_t p_kind_word) {
  uint32_t kind = p_kind_word & kKindMask;
  if (kind < 16) return int(kind);
  return kind == uint32_t(ValueKind::Unset) ? kClassUnset : kClassOther;
}

struct CompareTable {
  CompareRule rules[kClassCount * kClassCount];

  constexpr void Set(ValueKind p_left, ValueKind p_right, CompareRule p_rule) {
    // The left kind picks the row: string (1) against int64 (10) is entry 1 * 18 + 10 = 28, and
    // the swapped pair is entry 10 * 18 + 1 = 181.
    rules[KindClass(uint32_t(p_left)) * kClassCount + KindClass(uint32_t(p_right))] = p_rule;
  }
  constexpr void SetBoth(ValueKind p_a, ValueKind p_b, CompareRule p_rule) {
    Set(p_a, p_b, p_rule);
    Set(p_b, p_a, p_rule);
  }
};

// Later entries overwrite earlier ones, so the order of the steps matters: general fills come
// first and the exceptions after them.
constexpr CompareTable MakeCompareTable() {
  using K = ValueKind;
  CompareTable table{};
  // Gives every entry a rule, so RValueCompare can call what it finds without a null test.
  for (CompareRule& rule : table.rules) rule = RuleOther;
  const K integers[] = {K::Int32, K::Int64, K::Bool, K::Ref};
  for (K a : integers)
    for (K b : integers) table.Set(a, b, RuleIntegers);
  // Replaces the entry the integer loop just made, which would have ignored the tags. The bool
  // pair below is replaced in the same way and so compares with the epsilon.
  table.Set(K::Ref, K::Ref, RuleRefs);
  table.Set(K::Real, K::Real, RuleReals);
  table.SetBoth(K::Real, K::Bool, RuleReals);
  table.Set(K::Bool, K::Bool, RuleReals);
  table.SetBoth(K::Real, K::Int32, RuleRealWithInt32);
  table.SetBoth(K::Real, K::Ref, RuleRealWithInt32);
  table.SetBoth(K::Real, K::Int64, RuleRealWithInt64);
  table.Set(K::String, K::String, RuleStrings);
  table.SetBoth(K::String, K::Real, RuleStringWithReal);
  table.SetBoth(K::String, K::Int32, RuleStringWithInteger);
  table.SetBoth(K::String, K::Ref, RuleStringWithInteger);
  table.SetBoth(K::String, K::Int64, RuleStringWithInteger);
  table.SetBoth(K::String, K::Bool, RuleStringWithBool);
  table.Set(K::Array, K::Array, RuleArrays);
  table.Set(K::Ptr, K::Ptr, RuleIdentity);
  table.Set(K::Object, K::Object, RuleIdentity);
  table.Set(K::Undefined, K::Undefined, RuleEqual);
  // String is not in this list: a string against an undefined, array or unset value keeps
  // RuleOther and is greater without a report.
  const K scalars[] = {K::Real, K::Object, K::Int32, K::Int64, K::Bool, K::Ref};
  for (K other : scalars) {
    table.SetBoth(K::Undefined, other, RuleUndefinedAnswer);
    table.SetBoth(K::Array, other, RuleArrayWithScalar);
    table.SetBoth(K::Unset, other, RuleUnset);
  }
  table.SetBoth(K::Undefined, K::Array, RuleUndefinedWithArray);
  table.SetBoth(K::Unset, K::Array, RuleUnset);
  table.Set(K::Unset, K::Unset, RuleUnset);
  return table;
}

constexpr CompareTable kCompareTable = MakeCompareTable();

// Reads the epsilon anew at each comparison, so a change by SetCompareEpsilon takes effect at
// once.
int32_t CompareWith(const RValue& p_left, const RValue& p_right, bool p_ordered) {
  return RValueCompare(p_left, p_right, ScriptSystem::State().values.compare_epsilon, p_ordered);
}

// kCompareUndefined is ruled out by name, so that a comparison without an answer is not taken for
// less.
bool IsLess(int32_t p_order) {
  return p_order < 0 && p_order != kCompareUndefined;
}
bool IsLessOrEqual(int32_t p_order) {
  return p_order <= 0 && p_order != kCompareUndefined;
}

// Numbers hold no reference, so these temporaries need no RValueFree.
RValue RealValue(double p_real) {
  RValue value;
  RValueInitReal(&value, p_real);
  return value;
}

RValue Int64Value(int64_t p_integer) {
  RValue value;
  RValueInitInt64(&value, p_integer);
  return value;
}

}  // namespace

double CompareEpsilon() {
  return ScriptSystem::State().values.compare_epsilon;
}
// Points at the stored epsilon itself rather than a copy, so later changes show through it.
const double* CompareEpsilonSlot() {
  return &ScriptSystem::State().values.compare_epsilon;
}
// Stored unchecked, and should be above zero: with a negative epsilon a number would not even
// equal itself, and with zero CompareReals would take a NaN as equal.
void SetCompareEpsilon(double p_epsilon) {
  ScriptSystem::State().values.compare_epsilon = p_epsilon;
}

int32_t RValueCompare(const RValue& p_left, const RValue& p_right, double p_epsilon, bool p_ordered) {
  // Two plain numbers are the common case: no table look-up.
  if (p_left.kind == uint32_t(ValueKind::Real) && p_right.kind == uint32_t(ValueKind::Real))
    return CompareReals(p_left.val, p_right.val, p_epsilon);
  // Number kinds with bits set above the low 24 miss the shortcut but reach RuleReals here, with
  // the same result.
  CompareRule rule = kCompareTable.rules[KindClass(p_left.kind) * kClassCount + KindClass(p_right.kind)];
  return rule(p_left, p_right, p_epsilon, p_ordered);
}

// Passing false for p_ordered keeps unreadable texts and arrays against scalars from being
// reported.
bool RValueEquals(const RValue& p_left, const RValue& p_right) {
  return CompareWith(p_left, p_right, false) == 0;
}
bool RValueNotEquals(const RValue& p_left, const RValue& p_right) {
  return CompareWith(p_left, p_right, false) != 0;
}
bool RValueLessThan(const RValue& p_left, const RValue& p_right) {
  return IsLess(CompareWith(p_left, p_right, true));
}
bool RValueLessOrEqual(const RValue& p_left, const RValue& p_right) {
  return IsLessOrEqual(CompareWith(p_left, p_right, true));
}
// True for every kCompareGreater, including pairs without a real order: for two different arrays a
// > b and b > a both hold.
bool RValueGreaterThan(const RValue& p_left, const RValue& p_right) {
  return CompareWith(p_left, p_right, true) > 0;
}
bool RValueGreaterOrEqual(const RValue& p_left, const RValue& p_right) {
  return CompareWith(p_left, p_right, true) >= 0;
}

// The integer is compared as a number, not as an int32. An int32 on the left is therefore compared
// in single precision and within the epsilon, and a string is read as a real.
bool RValueEqualsInt(const RValue& p_left, int32_t p_right) {
  return RValueEquals(p_left, RealValue(p_right));
}
bool RValueNotEqualsInt(const RValue& p_left, int32_t p_right) {
  return RValueNotEquals(p_left, RealValue(p_right));
}
bool RValueLessThanInt(const RValue& p_left, int32_t p_right) {
  return RValueLessThan(p_left, RealValue(p_right));
}
bool RValueLessOrEqualInt(const RValue& p_left, int32_t p_right) {
  return RValueLessOrEqual(p_left, RealValue(p_right));
}
bool RValueGreaterThanInt(const RValue& p_left, int32_t p_right) {
  return RValueGreaterThan(p_left, RealValue(p_right));
}
bool RValueGreaterOrEqualInt(const RValue& p_left, int32_t p_right) {
  return RValueGreaterOrEqual(p_left, RealValue(p_right));
}

bool RValueEqualsReal(const RValue& p_left, double p_right) {
  return RValueEquals(p_left, RealValue(p_right));
}
bool RValueNotEqualsReal(const RValue& p_left, double p_right) {
  return RValueNotEquals(p_left, RealValue(p_right));
}
bool RValueLessThanReal(const RValue& p_left, double p_right) {
  return RValueLessThan(p_left, RealValue(p_right));
}
bool RValueLessOrEqualReal(const RValue& p_left, double p_right) {
  return RValueLessOrEqual(p_left, RealValue(p_right));
}
bool RValueGreaterThanReal(const RValue& p_left, double p_right) {
  return RValueGreaterThan(p_left, RealValue(p_right));
}
bool RValueGreaterOrEqualReal(const RValue& p_left, double p_right) {
  return RValueGreaterOrEqual(p_left, RealValue(p_right));
}

// The integer stays an int64, so an int64, int32, bool or ref on the left is compared exactly and
// a string is read as an int64. A number on the left is still compared as a double, within the
// epsilon.
bool RValueEqualsInt64(const RValue& p_left, int64_t p_right) {
  return RValueEquals(p_left, Int64Value(p_right));
}
bool RValueNotEqualsInt64(const RValue& p_left, int64_t p_right) {
  return RValueNotEquals(p_left, Int64Value(p_right));
}
bool RValueLessThanInt64(const RValue& p_left, int64_t p_right) {
  return RValueLessThan(p_left, Int64Value(p_right));
}
bool RValueLessOrEqualInt64(const RValue& p_left, int64_t p_right) {
  return RValueLessOrEqual(p_left, Int64Value(p_right));
}
bool RValueGreaterThanInt64(const RValue& p_left, int64_t p_right) {
  return RValueGreaterThan(p_left, Int64Value(p_right));
}
bool RValueGreaterOrEqualInt64(const RValue& p_left, int64_t p_right) {
  return RValueGreaterOrEqual(p_left, Int64Value(p_right));
}
// A number within the epsilon of zero counts as zero: with an epsilon of 0.5, 0.25 passes here and
// fails RValueGreaterThanInt64Zero.
bool RValueLessOrEqualInt64Zero(const RValue& p_left) {
  return RValueLessOrEqualInt64(p_left, 0);
}
bool RValueGreaterThanInt64Zero(const RValue& p_left) {
  return RValueGreaterThanInt64(p_left, 0);
}

// The integer must stay on the left; asking whether p_right is greater would differ. For 5 and an
// array the rule answers greater either way, so 5 < array is false while array > 5 is true.
bool RValueIntLessThan(int32_t p_left, const RValue& p_right) {
  return RValueLessThan(RealValue(p_left), p_right);
}

}  // namespace script
