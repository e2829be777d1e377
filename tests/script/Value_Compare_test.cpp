/*
 * Pins down how two script values compare, by running tables of value pairs through RValueCompare
 * and through the operators and constant-operand forms. The three-way result comes first; the
 * operator tests then show which of ==, !=, <, <=, > and >= hold for such pairs, NaN and undefined
 * included. RValueCompare takes its epsilon and an "ordered" flag as arguments, while the
 * operators take neither and follow the runtime-wide epsilon. That shared setting is why the
 * fixture restores the default after each test.
 */
#include "runner/script/Value_Compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runner/script/Array_Record.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Runtime_Fixture.h"

namespace script {
namespace {

using namespace testing_support;

class ValueCompareTest : public RuntimeTest {
 protected:
  void TearDown() override {
    // The epsilon is shared by the whole runtime, so a value left behind by one test would change
    // the results of the next.
    SetCompareEpsilon(kDefaultCompareEpsilon);
    RuntimeTest::TearDown();
  }

  // The global object holds the array under p_name, so two arrays needed at the same time must get
  // different names, as "a" and "b" do below.
  OwnedValue KeptArray(const char* p_name, int32_t p_length) {
    RValue array;
    RValueInitNewArray(&array, p_length);
    m_global->SetMemberRValue(p_name, &array);
    return array;
  }
  RValue StructValue(const char* p_name) {
    RValue value;
    RValueInitObject(&value, KeptStruct(p_name));
    return value;
  }
};

struct OrderCase {
  const char* name;
  OwnedValue left;
  OwnedValue right;
  // One of the kCompare results, read from the left value's side.
  int32_t expected;
};

// Every pair is compared with the ordered flag off, so even pairs that make no sense, such as a
// word against a number, must give a result without printing a report.
TEST_F(ValueCompareTest, ThreeWayResultByKindPair) {
  OwnedValue array = KeptArray("a", 1);
  OwnedValue other_array = KeptArray("b", 1);
  RValue first = StructValue("s1");
  RValue second = StructValue("s2");
  // Two different structs are ordered by address, which is known only at run time. The lower
  // address counts as greater, the reverse of what numbers do.
  int32_t struct_order = first.pObj < second.pObj ? kCompareGreater : kCompareLess;
  // Value initialisation leaves the record pointer null, which gives an array value with no array
  // behind it. It is not equal even to itself, yet it equals undefined.
  RValue no_record_array{};
  no_record_array.kind = uint32_t(ValueKind::Array);

  // 16777217 is 2^24 + 1, the first whole number a float cannot hold: as int32 it equals the
  // number 16777216, as int64 it is greater. "4294967301" is 2^32 + 5, so its low 32 bits match
  // int32 5 while the whole value exceeds int64 5. Some results do not mirror when the sides are
  // swapped: a string without text gives kCompareGreater against "x" from either side.
  const std::vector<OrderCase> cases = {
      {"0.1 + 0.2 equals 0.3", Real(0.1 + 0.2), Real(0.3), kCompareEqual},
      {"1 against 1.00002", Real(1), Real(1.00002), kCompareLess},
      {"NaN against NaN", Real(kNaN), Real(kNaN), kCompareGreater},
      {"number against NaN", Real(1), Real(kNaN), kCompareGreater},
      {"infinity against infinity", Real(kInf), Real(kInf), kCompareEqual},
      {"-infinity against infinity", Real(-kInf), Real(kInf), kCompareLess},
      {"bool against number", Bool(true), Real(1), kCompareEqual},
      {"int32 16777217 against number 16777216", I32(16777217), Real(16777216), kCompareEqual},
      {"number against ref index", Real(3), Ref(0x2000002, 3), kCompareEqual},
      {"int64 16777217 against number 16777216", I64(16777217), Real(16777216), kCompareGreater},
      {"number against int64", Real(2), I64(3), kCompareLess},
      {"int32 against int64", I32(3), I64(3), kCompareEqual},
      {"bool against int32", Bool(true), I32(2), kCompareLess},
      {"ref against int32", Ref(0x1000001, 5), I32(5), kCompareEqual},
      {"refs of different tags", Ref(0x1000001, 5), Ref(0x1000002, 5), kCompareLess},
      {"equal refs", Ref(0x1000001, 5), Ref(0x1000001, 5), kCompareEqual},
      {"strings by bytes", OwnedValue::Text("abc"), OwnedValue::Text("abd"), kCompareLess},
      {"bytes are unsigned", OwnedValue::Text("\xC3"), OwnedValue::Text("a"), kCompareGreater},
      {"prefix is less", OwnedValue::Text("ab"), OwnedValue::Text("abc"), kCompareLess},
      {"no text equals empty", OwnedValue::NullText(), OwnedValue::Text(""), kCompareEqual},
      {"no text on the left", OwnedValue::NullText(), OwnedValue::Text("x"), kCompareGreater},
      {"no text on the right", OwnedValue::Text("x"), OwnedValue::NullText(), kCompareGreater},
      {"numeric string against number", OwnedValue::Text("12"), Real(12), kCompareEqual},
      {"number against numeric string", Real(13), OwnedValue::Text("12"), kCompareGreater},
      {"word against number", OwnedValue::Text("abc"), Real(1), kCompareGreater},
      {"numeric string against int32", OwnedValue::Text("5"), I32(5), kCompareEqual},
      {"int32 takes the text's low 32 bits", OwnedValue::Text("4294967301"), I32(5), kCompareEqual},
      {"int64 takes the whole text value", OwnedValue::Text("4294967301"), I64(5), kCompareGreater},
      {"true text against bool", OwnedValue::Text("true"), Bool(true), kCompareEqual},
      {"bool against zero text", Bool(true), OwnedValue::Text("0"), kCompareGreater},
      {"same array", array, array, kCompareEqual},
      {"two arrays", array, other_array, kCompareGreater},
      {"arrays without records", no_record_array, no_record_array, kCompareGreater},
      {"same struct", first, first, kCompareEqual},
      {"two structs", first, second, struct_order},
      {"undefined against undefined", Undefined(), Undefined(), kCompareEqual},
      {"undefined against number", Undefined(), Real(0), kCompareUndefined},
      {"int32 against undefined", I32(0), Undefined(), kCompareUndefined},
      {"undefined against struct", Undefined(), first, kCompareUndefined},
      {"undefined against array", Undefined(), array, kCompareGreater},
      {"array without record against undefined", no_record_array, Undefined(), kCompareEqual},
      {"array against number", array, Real(1), kCompareGreater},
      {"number against ptr", Real(1), Ptr(nullptr), kCompareLess},
      {"ptr against number", Ptr(nullptr), Real(1), kCompareGreater},
      {"undefined against string", Undefined(), OwnedValue::Text(""), kCompareGreater},
  };
  for (const OrderCase& test : cases) {
    int32_t order = 99;
    std::string output =
        CapturedOutput([&] { order = RValueCompare(test.left, test.right, kDefaultCompareEpsilon, false); });
    EXPECT_EQ(order, test.expected) << test.name;
    // Checked for each row, so a report added to an unordered comparison shows up here even when
    // the result is still right.
    EXPECT_EQ(output, "") << test.name;
  }
}

// The six truth values are matched by position with the six calls in the test below, so the two
// orders must change together.
struct OperatorRow {
  const char* name;
  OwnedValue left;
  OwnedValue right;
  // ==, !=, <, <=, >, >=
  bool truth[6];
};

// NaN against NaN compares as greater, so !=, > and >= hold. Undefined against 0 has no order at
// all, which leaves only != true. Two undefined values are equal, so ==, <= and >= hold.
TEST_F(ValueCompareTest, OperatorTruthTables) {
  const std::vector<OperatorRow> rows = {
      {"1 and 2", Real(1), Real(2), {false, true, true, true, false, false}},
      {"2 and 2", Real(2), Real(2), {true, false, false, true, false, true}},
      {"NaN and NaN", Real(kNaN), Real(kNaN), {false, true, false, false, true, true}},
      {"undefined and 0", Undefined(), Real(0), {false, true, false, false, false, false}},
      {"0 and undefined", I32(0), Undefined(), {false, true, false, false, false, false}},
      {"undefined and undefined", Undefined(), Undefined(), {true, false, false, true, false, true}},
  };
  for (const OperatorRow& row : rows) {
    bool truth[6] = {RValueEquals(row.left, row.right),      RValueNotEquals(row.left, row.right),
                     RValueLessThan(row.left, row.right),    RValueLessOrEqual(row.left, row.right),
                     RValueGreaterThan(row.left, row.right), RValueGreaterOrEqual(row.left, row.right)};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(truth[i], row.truth[i]) << row.name << ", operator " << i;
  }
}

// The constant may be an int, a double, an int64 or a built-in zero, and in the RValueInt form it
// stands on the left. Undefined makes the ordering forms false on either side, while "not equal to
// 0" is true for it.
TEST_F(ValueCompareTest, ConstantOperandForms) {
  EXPECT_TRUE(RValueEqualsInt(I32(5), 5));
  EXPECT_TRUE(RValueNotEqualsInt(Undefined(), 0));
  EXPECT_TRUE(RValueLessThanInt(Real(4.5), 5));
  EXPECT_FALSE(RValueLessThanInt(Undefined(), 5));
  EXPECT_TRUE(RValueLessOrEqualInt(I64(5), 5));
  EXPECT_TRUE(RValueGreaterThanInt(Real(5.5), 5));
  // 4.999999 is below 5 by 0.000001, which the epsilon absorbs: the two count as equal, so >=
  // holds.
  EXPECT_TRUE(RValueGreaterOrEqualInt(Real(4.999999), 5)) << "within the epsilon";
  EXPECT_TRUE(RValueEqualsReal(Real(0.1 + 0.2), 0.3));
  EXPECT_TRUE(RValueNotEqualsReal(Real(1), 1.1));
  EXPECT_TRUE(RValueLessThanReal(I32(1), 1.5));
  EXPECT_TRUE(RValueLessOrEqualReal(I32(1), 1.0));
  EXPECT_TRUE(RValueGreaterThanReal(Real(kNaN), kNaN)) << "NaN is greater than anything";
  EXPECT_TRUE(RValueGreaterOrEqualReal(I64(2), 1.5));
  EXPECT_TRUE(RValueEqualsInt64(I32(-1), -1));
  // Doubles hold both 16777216 and 16777217 exactly, so the difference of 1 is seen here, unlike
  // in the int32 row of the table above.
  EXPECT_FALSE(RValueEqualsInt64(Real(16777216), 16777217)) << "int64 against a number compares in doubles";
  EXPECT_TRUE(RValueNotEqualsInt64(I64(1), 2));
  EXPECT_TRUE(RValueLessThanInt64(I64(-5), 0));
  EXPECT_TRUE(RValueLessOrEqualInt64(I32(7), 7));
  // The text is read as the number 9 before it is compared with 8.
  EXPECT_TRUE(RValueGreaterThanInt64(OwnedValue::Text("9"), 8));
  EXPECT_TRUE(RValueGreaterOrEqualInt64(Bool(true), 1));
  EXPECT_TRUE(RValueLessOrEqualInt64Zero(I64(0)));
  EXPECT_FALSE(RValueLessOrEqualInt64Zero(Undefined()));
  EXPECT_TRUE(RValueGreaterThanInt64Zero(I32(1)));
  EXPECT_TRUE(RValueIntLessThan(5, Real(5.5)));
  EXPECT_FALSE(RValueIntLessThan(5, Undefined()));
}

TEST_F(ValueCompareTest, EpsilonIsRuntimeWide) {
  EXPECT_FALSE(RValueEquals(Real(1), Real(1.05)));
  // The gap between 1 and 1.05 is 0.05: too wide for the default, within 0.1. The operators get no
  // epsilon argument, so the second result proves that they read the shared one.
  SetCompareEpsilon(0.1);
  EXPECT_TRUE(RValueEquals(Real(1), Real(1.05)));
  EXPECT_DOUBLE_EQ(CompareEpsilon(), 0.1);
}

struct ReportCase {
  const char* name;
  OwnedValue left;
  OwnedValue right;
  // Passed on to RValueCompare: true stands for <, <=, > and >=, false for == and !=.
  bool ordered;
  int32_t expected;
  const char* message;  // null: no report
};

// For arrays and words the flag changes only the report, not the result: both ways give
// kCompareGreater. Unset values are reported with the flag on or off and come out as equal. The
// type named in a text report follows the other operand: float for a number, int64 for an int32,
// bool for a bool.
TEST_F(ValueCompareTest, OrderedComparisonsReportWhatEqualityToleratesSilently) {
  OwnedValue array = KeptArray("a", 0);
  const std::vector<ReportCase> cases = {
      {"array == number", array, Real(1), false, kCompareGreater, nullptr},
      {"array < number", array, Real(1), true, kCompareGreater, "Illegal array use"},
      {"number < array", Real(1), array, true, kCompareGreater, "Illegal array use"},
      {"word == number", OwnedValue::Text("abc"), Real(1), false, kCompareGreater, nullptr},
      {"word < number", OwnedValue::Text("abc"), Real(1), true, kCompareGreater,
       "unable to convert string \"abc\" to float"},
      {"word < int32", OwnedValue::Text("abc"), I32(1), true, kCompareGreater,
       "unable to convert string \"abc\" to int64"},
      {"word < bool", OwnedValue::Text("maybe"), Bool(true), true, kCompareGreater,
       "unable to convert string \"maybe\" to bool"},
      {"unset == number", Unset(), Real(1), false, kCompareEqual, "Cannot compare unset variables"},
      {"array < unset", array, Unset(), true, kCompareEqual, "Cannot compare unset variables"},
      {"unset == unset", Unset(), Unset(), false, kCompareEqual, "Cannot compare unset variables"},
  };
  for (const ReportCase& test : cases) {
    int32_t order = 99;
    std::string output = CapturedOutput(
        [&] { order = RValueCompare(test.left, test.right, kDefaultCompareEpsilon, test.ordered); });
    EXPECT_EQ(order, test.expected) << test.name;
    // A null message demands empty output, so a row also fails when a report appears that it does
    // not list.
    EXPECT_EQ(output, test.message ? ErrorLine(test.message) : "") << test.name;
  }
}

}  // namespace
}  // namespace script
