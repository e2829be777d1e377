/*
 * Runs the value operators over tables of cases and checks the kind, the number or text, and the
 * printed errors that come out. A table row pairs a callable that applies one operator with its
 * expected outcome, and a loop runs the callable under CapturedOutput so that value and output can
 * be compared separately. Errors are shown rather than thrown there, so a refused operation
 * returns and its left value can still be examined. Strings sit in OwnedValue, which releases
 * their references when rows and results go away. The last tests leave the tables and look at post
 * operators, the flags word and string reference counts.
 */
#include "runner/script/Value_Operators.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "runner/script/Array_Record.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Runtime_Fixture.h"

namespace script {
namespace {

using namespace testing_support;
using ValueOperatorsTest = RuntimeTest;

// The kind and number a result must hold.
struct Expected {
  // Selects which of the two number fields ExpectResult reads; the other is ignored. Rows for
  // arrays and structs give only this and leave both numbers at 0.
  ValueKind kind;
  double real = 0.0;    // number results
  int64_t integer = 0;  // int32 and int64 results
};
Expected RealResult(double p_value) {
  return {ValueKind::Real, p_value, 0};
}
Expected Int32Result(int32_t p_value) {
  return {ValueKind::Int32, 0.0, p_value};
}
Expected Int64Result(int64_t p_value) {
  return {ValueKind::Int64, 0.0, p_value};
}

// Checks the kind first and stops at a mismatch, because the number is read from a different field
// for each kind. ASSERT_EQ returns from this helper only, so the calling loop goes on with its
// next row, and p_name tells which row failed.
void ExpectResult(const RValue& p_value, const Expected& p_expected, const std::string& p_name) {
  ASSERT_EQ(KindOf(p_value), p_expected.kind) << p_name;
  switch (p_expected.kind) {
    case ValueKind::Real:
      // Exact comparison works because the expected numbers, such as 0.25, 2.5 and -1.5, have
      // exact binary forms, and infinity equals itself. A NaN would never match, so the struct
      // test below uses isnan instead.
      EXPECT_EQ(p_value.val, p_expected.real) << p_name;
      break;
    case ValueKind::Int32:
      EXPECT_EQ(p_value.v32, p_expected.integer) << p_name;
      break;
    // Takes the Int64 rows. Array and struct rows must not come here, since v64 would be compared
    // with their default integer of 0.
    default:
      EXPECT_EQ(p_value.v64, p_expected.integer) << p_name;
      break;
  }
}

// The operands live inside the lambda and only the result pointer is passed in, so operators with
// different signatures, two values or a value and a constant, fit into one table.
struct ArithmeticCase {
  const char* name;
  std::function<void(RValue*)> compute;
  Expected expected;
};

// Pins how the operands decide the result's kind. An int32 on the left stays int32 with a bool on
// the right (5 + true is 6), but a bool on the left gives a number (true + 2 is 3.0). An int64 on
// either side of an int32 widens the result, and a number on either side makes it a number. The
// place of a constant matters too: for an int32 3, x - 5 is the int32 -2, while 5 - x is the
// number 2.
TEST_F(ValueOperatorsTest, ResultKindAndValueFollowTheOperandKinds) {
  // Integer overflow must wrap without a report. 65536 * 65536 is 2^32, whose low 32 bits are 0,
  // and the int64 maximum times 2 is 2^64 - 2, which reads as -2. The minimum divided by -1 does
  // not fit its type and must give the minimum again, with remainder 0; plain C++ division is
  // undefined there, so the operators cannot rely on it for a divisor of -1. Integer division and
  // remainder truncate toward 0: -7 / 2 is -3 and -7 % 3 is -1.
  const std::vector<ArithmeticCase> cases = {
      {"int32 max + int32 1 wraps", [](RValue* r) { RValuePlus(r, I32(INT_MAX), I32(1)); },
       Int32Result(INT_MIN)},
      {"int32 + number", [](RValue* r) { RValuePlus(r, I32(1), Real(0.5)); }, RealResult(1.5)},
      {"int32 + int64 widens", [](RValue* r) { RValuePlus(r, I32(1), I64(2)); }, Int64Result(3)},
      {"int32 + bool stays int32", [](RValue* r) { RValuePlus(r, I32(5), Bool(true)); }, Int32Result(6)},
      {"int64 max + int32 1 wraps", [](RValue* r) { RValuePlus(r, I64(kI64Max), I32(1)); },
       Int64Result(kI64Min)},
      {"int64 + number", [](RValue* r) { RValuePlus(r, I64(2), Real(0.5)); }, RealResult(2.5)},
      {"bool + int32 is a number", [](RValue* r) { RValuePlus(r, Bool(true), I32(2)); }, RealResult(3)},
      {"number + int32", [](RValue* r) { RValuePlus(r, Real(1.5), I32(2)); }, RealResult(3.5)},
      {"int32 min - 1 wraps", [](RValue* r) { RValueMinus(r, I32(INT_MIN), I32(1)); }, Int32Result(INT_MAX)},
      {"int64 min - int64 1 wraps", [](RValue* r) { RValueMinus(r, I64(kI64Min), I64(1)); },
       Int64Result(kI64Max)},
      {"int32 product wraps", [](RValue* r) { RValueTimes(r, I32(65536), I32(65536)); }, Int32Result(0)},
      {"int32 * int64 widens", [](RValue* r) { RValueTimes(r, I32(3), I64(4)); }, Int64Result(12)},
      {"int32 * number", [](RValue* r) { RValueTimes(r, I32(3), Real(0.5)); }, RealResult(1.5)},
      {"int64 product wraps", [](RValue* r) { RValueTimes(r, I64(kI64Max), I32(2)); }, Int64Result(-2)},
      {"int64 * number", [](RValue* r) { RValueTimes(r, I64(2), Real(1.5)); }, RealResult(3)},
      {"int32 7 / int32 2 truncates", [](RValue* r) { RValueDivide(r, I32(7), I32(2)); }, Int32Result(3)},
      {"int32 -7 / int32 2 truncates toward 0", [](RValue* r) { RValueDivide(r, I32(-7), I32(2)); },
       Int32Result(-3)},
      {"number 7 / int32 2", [](RValue* r) { RValueDivide(r, Real(7), I32(2)); }, RealResult(3.5)},
      {"int32 min / -1", [](RValue* r) { RValueDivide(r, I32(INT_MIN), I32(-1)); }, Int32Result(INT_MIN)},
      {"int64 min / int32 -1", [](RValue* r) { RValueDivide(r, I64(kI64Min), I32(-1)); },
       Int64Result(kI64Min)},
      {"int32 / int64 widens", [](RValue* r) { RValueDivide(r, I32(7), I64(2)); }, Int64Result(3)},
      {"int32 / number", [](RValue* r) { RValueDivide(r, I32(1), Real(4)); }, RealResult(0.25)},
      {"number 1 / number 0 is infinite", [](RValue* r) { RValueDivide(r, Real(1), Real(0)); },
       RealResult(kInf)},
      {"number -7 % number 3", [](RValue* r) { RValueModulo(r, Real(-7), Real(3)); }, RealResult(-1)},
      {"int32 -7 % int32 3", [](RValue* r) { RValueModulo(r, I32(-7), I32(3)); }, Int32Result(-1)},
      {"int32 min % -1", [](RValue* r) { RValueModulo(r, I32(INT_MIN), I32(-1)); }, Int32Result(0)},
      {"int64 min % int64 -1", [](RValue* r) { RValueModulo(r, I64(kI64Min), I64(-1)); }, Int64Result(0)},
      {"int32 % int64 widens", [](RValue* r) { RValueModulo(r, I32(7), I64(4)); }, Int64Result(3)},
      {"int32 % number", [](RValue* r) { RValueModulo(r, I32(7), Real(2.5)); }, RealResult(2)},
      {"x - 5 keeps an int32", [](RValue* r) { RValueMinusInt(r, I32(3), 5); }, Int32Result(-2)},
      {"5 - x is a number", [](RValue* r) { RValueIntMinus(r, 5, I32(3)); }, RealResult(2)},
      {"int32 + int constant wraps", [](RValue* r) { RValuePlusInt(r, I32(INT_MAX), 1); },
       Int32Result(INT_MIN)},
      {"int64 + int constant", [](RValue* r) { RValuePlusInt(r, I64(1), 2); }, Int64Result(3)},
      {"int32 * int constant", [](RValue* r) { RValueTimesInt(r, I32(-4), 3); }, Int32Result(-12)},
      {"int32 % int constant", [](RValue* r) { RValueModuloInt(r, I32(9), 4); }, Int32Result(1)},
      {"int32 + real constant", [](RValue* r) { RValuePlusReal(r, I32(1), 0.5); }, RealResult(1.5)},
      {"int32 * real constant", [](RValue* r) { RValueTimesReal(r, I32(3), 0.5); }, RealResult(1.5)},
      {"int32 / real constant", [](RValue* r) { RValueDivideReal(r, I32(3), 2.0); }, RealResult(1.5)},
      {"int constant + int32", [](RValue* r) { RValueIntPlus(r, 2, I32(3)); }, RealResult(5)},
      {"int constant * int32", [](RValue* r) { RValueIntTimes(r, 2, I32(3)); }, RealResult(6)},
      {"real constant + int64", [](RValue* r) { RValueRealPlus(r, 0.5, I64(2)); }, RealResult(2.5)},
      {"real constant - int32", [](RValue* r) { RValueRealMinus(r, 0.5, I32(2)); }, RealResult(-1.5)},
      {"real constant * bool", [](RValue* r) { RValueRealTimes(r, 2.5, Bool(true)); }, RealResult(2.5)},
      {"real constant / int32", [](RValue* r) { RValueRealDivide(r, 1.0, I32(4)); }, RealResult(0.25)},
      {"float constant + number", [](RValue* r) { RValueFloatPlus(r, 0.5f, Real(1)); }, RealResult(1.5)},
  };
  for (const ArithmeticCase& test : cases) {
    // Starts as undefined, a kind that no row expects, so an operator that writes nothing fails
    // the kind check.
    RValue result = Undefined();
    std::string output = CapturedOutput([&] { test.compute(&result); });
    // An operation can report and still leave a plausible number, so silence is checked apart from
    // the value.
    EXPECT_EQ(output, "") << test.name;
    ExpectResult(result, test.expected, test.name);
  }
}

// apply changes the left value in place and returns the pointer the operator gave back. left is an
// OwnedValue so that a string row holds its reference for as long as the table exists.
struct RefusedCase {
  const char* name;
  std::function<RValue*(RValue*)> apply;
  OwnedValue left;
  const char* message;
};

// Refusal depends on the kinds as well as on zero. Integer division by 0 reports, while 1 / 0 on
// numbers gives infinity in the table above. Modulo by 0 reports for numbers too, and a NaN
// divisor gets the same message. Adding a number to a string is refused even when the text is
// numeric, so "5" + 1 does not become 6.
TEST_F(ValueOperatorsTest, RefusedOperationsReportAndLeaveTheLeftValueUnchanged) {
  // The type errors print both operands with their kind numbers, so changing the text form of
  // values or the kind numbering breaks these rows. Constants are described as numbers: 2.5 prints
  // as rhs=2.50 (type=0), and the int constant 3 also gets type=0. The ++ and -- rows have no
  // right operand, yet the message still shows one, as undefined.
  const std::vector<RefusedCase> cases = {
      {"int32 / int32 0", [](RValue* l) { return RValueDivAssign(l, I32(0)); }, I32(5), "divide by zero"},
      {"int32 / int64 0", [](RValue* l) { return RValueDivAssign(l, I64(0)); }, I32(5), "divide by zero"},
      {"int64 / int32 0", [](RValue* l) { return RValueDivAssign(l, I32(0)); }, I64(5), "divide by zero"},
      {"int32 % int32 0", [](RValue* l) { return RValueModAssign(l, I32(0)); }, I32(5), "unable to mod by 0"},
      {"int64 % int64 0", [](RValue* l) { return RValueModAssign(l, I64(0)); }, I64(5), "unable to mod by 0"},
      {"number % 0", [](RValue* l) { return RValueModAssign(l, Real(0)); }, Real(5), "unable to mod by 0"},
      {"number % NaN", [](RValue* l) { return RValueModAssign(l, Real(NAN)); }, Real(5),
       "unable to mod by 0"},
      {"int32 % number 0", [](RValue* l) { return RValueModAssign(l, Real(0)); }, I32(5),
       "unable to mod by 0"},
      {"string % 0", [](RValue* l) { return RValueModAssign(l, I32(0)); }, OwnedValue::Text("5"),
       "unable to mod by 0"},
      {"numeric string + number", [](RValue* l) { return RValueAddAssign(l, Real(1)); },
       OwnedValue::Text("5"), "unable to add a number to string"},
      {"string + real constant", [](RValue* l) { return RValueAddAssignReal(l, 1.0); }, OwnedValue::Text("5"),
       "unable to add a number to string"},
      {"string + int constant", [](RValue* l) { return RValueAddAssignInt(l, 1); }, OwnedValue::Text("5"),
       "unable to add a number to string"},
      {"undefined ++", [](RValue* l) { return RValuePreIncrement(l); }, Undefined(),
       "invalid type for ++ lhs=undefined (type=5), rhs=undefined (type=5)"},
      {"undefined --", [](RValue* l) { return RValuePreDecrement(l); }, Undefined(),
       "invalid type for -- lhs=undefined (type=5), rhs=undefined (type=5)"},
      {"number / ptr", [](RValue* l) { return RValueDivAssign(l, Ptr(nullptr)); }, Real(1),
       "invalid type for /= lhs=1 (type=0), rhs=null (type=3)"},
      {"int64 % ptr", [](RValue* l) { return RValueModAssign(l, Ptr(nullptr)); }, I64(1),
       "invalid type for %= lhs=1 (type=10), rhs=null (type=3)"},
      {"string * number", [](RValue* l) { return RValueMulAssign(l, Real(2)); }, OwnedValue::Text("ab"),
       "invalid type for *= lhs=ab (type=1), rhs=2 (type=0)"},
      {"undefined + real constant", [](RValue* l) { return RValueAddAssignReal(l, 2.5); }, Undefined(),
       "invalid type for += lhs=undefined (type=5), rhs=2.50 (type=0)"},
      {"ref + int constant", [](RValue* l) { return RValueAddAssignInt(l, 3); }, Ref(0x2000002, 4),
       "invalid type for += lhs=ref ds_map 4 (type=15), rhs=3 (type=0)"},
  };
  for (const RefusedCase& test : cases) {
    // The rows are const and apply needs a writable value, so it works on a copy, which for a
    // string shares the record held by the table.
    OwnedValue left = test.left;
    // A plain RValue that releases nothing; it is only compared below, while left and the row
    // still exist.
    RValue before = *left;
    RValue* returned = nullptr;
    std::string output = CapturedOutput([&] { returned = test.apply(left.Get()); });
    // The whole output is compared, so a second report would fail the row as well as a wrong
    // message.
    EXPECT_EQ(output, ErrorLine(test.message)) << test.name;
    // The in-place operators hand back their left operand, and a refusal must not turn that into
    // null or another address.
    EXPECT_EQ(returned, left.Get()) << test.name;
    EXPECT_EQ((*left).kind, before.kind) << test.name;
    EXPECT_EQ((*left).v64, before.v64) << test.name;
  }
}

// A container on the left is refused like the rows above, but an unusable right operand is
// reported and the operation then goes on with 0 in its place. So 1 + array stays 1 and 2 *
// undefined becomes 0. In the same way "abc" - 1 reads the text as 0 and leaves the number -1.
TEST_F(ValueOperatorsTest, ContainersAsOperandsReportTheirKinds) {
  RValue array;
  // The single element is not written here and renders as 0, which gives the "[ 0 ]" in the first
  // message.
  RValueInitNewArray(&array, 1);
  // The variable is a plain RValue, so the member of the global struct is what keeps the record
  // alive while the rows use it.
  m_global->SetMemberRValue("kept_array", &array);
  VVObjectBase* object = KeptStruct("kept_struct");
  RValue structure;
  RValueInitObject(&structure, object);

  struct Case {
    const char* name;
    std::function<void(RValue*)> apply;
    OwnedValue left;
    const char* message;
    // What the left value must be afterwards. It can differ from the start in kind as well as in
    // value: the string "abc" ends as a number.
    Expected after;
  };
  // Two rows capture array by reference, which holds because the table does not outlive the test
  // body.
  const std::vector<Case> cases = {
      {"array left",
       [](RValue* l) { RValueAddAssign(l, Real(1)); },
       array,
       "invalid type for += lhs=[ 0 ] (type=2), rhs=1 (type=0)",
       {ValueKind::Array}},
      {"struct left",
       [](RValue* l) { RValueSubAssign(l, I32(5)); },
       structure,
       "invalid type for -= lhs= (type=6), rhs=5 (type=7)",
       {ValueKind::Object}},
      {"number + array", [&](RValue* l) { RValueAddAssign(l, array); }, Real(1),
       "REAL argument incorrect type array", RealResult(1)},
      {"number * undefined", [](RValue* l) { RValueMulAssign(l, Undefined()); }, Real(2),
       "REAL argument incorrect type undefined", RealResult(0)},
      {"number + unset", [](RValue* l) { RValueAddAssign(l, Unset()); }, Real(1), "REAL argument is unset",
       RealResult(1)},
      {"int32 + array", [&](RValue* l) { RValueAddAssign(l, array); }, I32(4), "I32 argument is array",
       Int32Result(4)},
      {"int64 + undefined", [](RValue* l) { RValueAddAssign(l, Undefined()); }, I64(4),
       "I64 argument is undefined", Int64Result(4)},
      {"non-numeric string - 1", [](RValue* l) { RValueSubAssign(l, Real(1)); }, OwnedValue::Text("abc"),
       "unable to convert string \"abc\" to number", RealResult(-1)},
  };
  for (const Case& test : cases) {
    OwnedValue left = test.left;
    std::string output = CapturedOutput([&] { test.apply(left.Get()); });
    EXPECT_EQ(output, ErrorLine(test.message)) << test.name;
    // A container has no number for ExpectResult to compare, so its kind alone is checked.
    if (test.after.kind == ValueKind::Array || test.after.kind == ValueKind::Object)
      EXPECT_EQ(KindOf(*left), test.after.kind) << test.name;
    else
      ExpectResult(*left, test.after, test.name);
  }
}

// A struct on the right is converted without a report, unlike an array. The NaN it yields carries
// through the sum, so 1 + NaN is NaN.
TEST_F(ValueOperatorsTest, NumberPlusStructAddsItsPrimitiveValue) {
  RValue structure;
  RValueInitObject(&structure, KeptStruct("kept"));
  RValue left = Real(1);
  // Without a valueOf member a struct's number primitive is NaN.
  std::string output = CapturedOutput([&] { RValueAddAssign(&left, structure); });
  EXPECT_EQ(output, "");
  EXPECT_TRUE(std::isnan(left.val));
}

// With a string on the right, a number, integer or bool on the left of * is a repeat count: 3 *
// "ab" is "ababab", and a count of 0 or below gives an empty string rather than a number. The
// reverse order, string * number, is among the refusals above. Elsewhere numeric text is read as a
// number, so 1 + "2.5" is 3.5.
TEST_F(ValueOperatorsTest, StringsConcatenateRepeatAndReadAsNumbers) {
  struct Case {
    const char* name;
    std::function<void(RValue*)> compute;
    const char* text;  // expected string, or null for a number result
    double number;
  };
  // The operand strings are temporaries that die at the end of the call, so the result must own
  // its text and not borrow theirs.
  const std::vector<Case> cases = {
      {"string + string", [](RValue* r) { RValuePlus(r, OwnedValue::Text("ab"), OwnedValue::Text("cd")); },
       "abcd", 0},
      {"number * string", [](RValue* r) { RValueTimes(r, Real(3), OwnedValue::Text("ab")); }, "ababab", 0},
      {"int32 * string", [](RValue* r) { RValueTimes(r, I32(2), OwnedValue::Text("xy")); }, "xyxy", 0},
      {"bool * string", [](RValue* r) { RValueTimes(r, Bool(true), OwnedValue::Text("z")); }, "z", 0},
      {"int64 0 * string", [](RValue* r) { RValueTimes(r, I64(0), OwnedValue::Text("q")); }, "", 0},
      {"negative count", [](RValue* r) { RValueTimes(r, Real(-2), OwnedValue::Text("q")); }, "", 0},
      {"number + numeric string", [](RValue* r) { RValuePlus(r, Real(1), OwnedValue::Text("2.5")); }, nullptr,
       3.5},
      {"numeric string - number", [](RValue* r) { RValueMinus(r, OwnedValue::Text("7"), Real(2)); }, nullptr,
       5},
      {"numeric string / number", [](RValue* r) { RValueDivide(r, OwnedValue::Text("7"), Real(2)); }, nullptr,
       3.5},
      {"numeric string % number", [](RValue* r) { RValueModulo(r, OwnedValue::Text("7"), Real(4)); }, nullptr,
       3},
      {"int constant + numeric string", [](RValue* r) { RValueIntPlus(r, 1, OwnedValue::Text("2")); },
       nullptr, 3},
  };
  for (const Case& test : cases) {
    // Owned, so the string an operator builds is released at the end of the iteration.
    OwnedValue result;
    std::string output = CapturedOutput([&] { test.compute(result.Get()); });
    EXPECT_EQ(output, "") << test.name;
    if (test.text) {
      // The kind must be settled before StringText reads the value as a string. This ASSERT sits
      // in the test body itself, so a failure ends the whole test, not just the row.
      ASSERT_EQ(KindOf(*result), ValueKind::String) << test.name;
      EXPECT_STREQ(StringText(*result), test.text) << test.name;
    } else {
      ExpectResult(*result, RealResult(test.number), test.name);
    }
  }
}

// Int32 and int64 keep their kind under ++, -- and an added int constant, and wrap at their
// limits. A bool or a string turns into a number: true ++ is 2 and "4" ++ is 5. ++ therefore
// accepts a string that += with a constant refuses. A real constant turns both integer kinds into
// numbers.
TEST_F(ValueOperatorsTest, IncrementsAndConstantAdditionsInPlace) {
  struct Case {
    const char* name;
    std::function<void(RValue*)> apply;
    OwnedValue start;
    Expected after;
  };
  const std::vector<Case> cases = {
      {"number ++", [](RValue* v) { RValuePreIncrement(v); }, Real(1.5), RealResult(2.5)},
      {"int32 max ++", [](RValue* v) { RValuePreIncrement(v); }, I32(INT_MAX), Int32Result(INT_MIN)},
      {"int64 min --", [](RValue* v) { RValuePreDecrement(v); }, I64(kI64Min), Int64Result(kI64Max)},
      {"bool ++ is a number", [](RValue* v) { RValuePreIncrement(v); }, Bool(true), RealResult(2)},
      {"string ++ is a number", [](RValue* v) { RValuePreIncrement(v); }, OwnedValue::Text("4"),
       RealResult(5)},
      {"int32 += int wraps", [](RValue* v) { RValueAddAssignInt(v, 1); }, I32(INT_MAX), Int32Result(INT_MIN)},
      {"int64 += int", [](RValue* v) { RValueAddAssignInt(v, -3); }, I64(1), Int64Result(-2)},
      {"bool += int", [](RValue* v) { RValueAddAssignInt(v, 2); }, Bool(true), RealResult(3)},
      {"int32 += real", [](RValue* v) { RValueAddAssignReal(v, 0.5); }, I32(2), RealResult(2.5)},
      {"int64 += real", [](RValue* v) { RValueAddAssignReal(v, 0.5); }, I64(2), RealResult(2.5)},
  };
  for (const Case& test : cases) {
    OwnedValue value = test.start;
    std::string output = CapturedOutput([&] { test.apply(value.Get()); });
    EXPECT_EQ(output, "") << test.name;
    ExpectResult(*value, test.after, test.name);
  }
}

// The first argument receives the value from before the step and the second is changed in place: 7
// gives old 7 and value 8.
TEST_F(ValueOperatorsTest, PostIncrementGivesTheOldValue) {
  RValue value = I32(7);
  RValue old = Undefined();
  RValuePostIncrement(&old, &value);
  ExpectResult(old, Int32Result(7), "old value");
  ExpectResult(value, Int32Result(8), "incremented");
  // Writes over the same old variable, so the 8 expected next shows that it was refreshed and is
  // not the 7 left from the increment.
  RValuePostDecrement(&old, &value);
  ExpectResult(old, Int32Result(8), "old value");
  ExpectResult(value, Int32Result(7), "decremented");
}

TEST_F(ValueOperatorsTest, InPlaceOperationsKeepTheFlagsWord) {
  RValue member = I32(3);
  // A nonzero pattern, so an operator that clears or rebuilds the whole value shows up. The sum
  // below also changes the kind from int32 to number, which must not touch the flags either.
  member.flags = 7;
  RValueAddAssign(&member, Real(0.5));
  EXPECT_EQ(member.flags, 7u);
  ExpectResult(member, RealResult(3.5), "int32 became a number");
}

// An operator that writes to an existing value has to release what it held, but only after it has
// read its operands, since they may be that same value.
TEST_F(ValueOperatorsTest, ResultMayBeAnOperandAndItsOldTextIsReleased) {
  OwnedValue text = OwnedValue::Text("ab");
  // A plain RValue gives up its reference only through the operator under test, so the count that
  // follows shows the operator's own release. It ends as a number and leaves nothing to free.
  RValue result;
  RValueCopyConstruct(&result, text.Get());
  ASSERT_EQ((*text).pString->m_count.load(), 2);
  RValuePlus(&result, Real(1), Real(2));
  EXPECT_EQ((*text).pString->m_count.load(), 1) << "the result's old string was released";
  ExpectResult(result, RealResult(3), "sum");

  OwnedValue same = OwnedValue::Text("xy");
  // Result, left and right are one value. If the old text were released before both operands were
  // read, the second "xy" would be gone.
  RValuePlus(same.Get(), *same, *same);
  EXPECT_STREQ(StringText(*same), "xyxy");
}

}  // namespace
}  // namespace script
