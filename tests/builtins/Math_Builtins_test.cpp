// The math group's number built-ins and fast paths.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "runner/builtins/Builtins.h"
#include "runner/script/Script.h"
#include "tests/support/Builtin_Call.h"

namespace builtins {
namespace {

using script::RValue;

// Checks the math built-ins by name, their error texts, and the two quicker ways to the same
// results: the number forms kept in the function registry and the C++ fast paths. Most tests go
// through Of, which wraps plain doubles as script values and unwraps the real result. The compare
// epsilon is shared state that one test changes, so the fixture sets the default both before and
// after each test.
class MathTest : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    RegisterMathFunctions();
    script::SetCompareEpsilon(script::kDefaultCompareEpsilon);
  }
  void TearDown() override {
    script::SetCompareEpsilon(script::kDefaultCompareEpsilon);
    BuiltinCallTest::TearDown();
  }
  // Call takes its arguments as a braced list, whose length is fixed when compiling, hence one
  // case per count. Lists must hold zero to four or exactly six numbers, because the default case
  // reads six.
  double Of(const char* p_name, std::initializer_list<double> p_args) {
    std::vector<RValue> values;
    for (double arg : p_args) values.push_back(Num(arg));
    switch (values.size()) {
      case 0:
        return Real(Call(p_name));
      case 1:
        return Real(Call(p_name, {values[0]}));
      case 2:
        return Real(Call(p_name, {values[0], values[1]}));
      case 3:
        return Real(Call(p_name, {values[0], values[1], values[2]}));
      case 4:
        return Real(Call(p_name, {values[0], values[1], values[2], values[3]}));
      default:
        return Real(Call(p_name, {values[0], values[1], values[2], values[3], values[4], values[5]}));
    }
  }
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Results are compared exactly. Halves round to the even neighbour (0.5 to 0, 3.5 to 4), and 1e19,
// too large for a 64-bit integer, rounds to 0. The median of four is the upper middle one.
// clamp(5, 10, 0) raises 5 to 10 and then lowers it to 0. Directions treat y as pointing down, so
// (1, -1) lies at 45 degrees.
TEST_F(MathTest, Results_MatchTheirDefinitions) {
  struct Case {
    const char* name;
    std::initializer_list<double> args;
    double expected;
  } cases[] = {
      {"round", {0.5}, 0},
      {"round", {1.5}, 2},
      {"round", {2.5}, 2},
      {"round", {-2.5}, -2},
      {"round", {3.5}, 4},
      {"round", {1e19}, 0},
      {"sign", {kNaN}, -1},
      {"sign", {-0.0}, 0},
      {"sign", {3}, 1},
      {"frac", {-1.25}, -0.25},
      {"sqrt", {-0.000001}, 0},
      {"arccos", {1.000005}, 0},
      {"median", {1, 2, 3, 4}, 3},
      {"median", {5}, 5},
      {"mean", {}, 0},
      {"max", {}, 0},
      {"min", {}, 0},
      {"clamp", {5, 10, 0}, 0},
      {"lerp", {2, 4, 1.5}, 5},
      {"logn", {2, 8}, 3},
      {"power", {2, 10}, 1024},
      {"point_direction", {0, 0, 1, -1}, 45},
      {"point_direction", {0, 0, 0, 5}, 270},
      {"point_direction", {3, 3, 3, 3}, 0},
      {"lengthdir_x", {1, 90}, 0},
      {"lengthdir_y", {1, 90}, -1},
      {"lengthdir_y", {1, 180}, 0},
      {"angle_difference", {0, 180}, -180},
      {"angle_difference", {720, 0}, 0},
      {"angle_difference", {10, 350}, 20},
      {"angle_difference", {350, 10}, -20},
      {"dot_product", {1, 2, 3, 4}, 11},
      {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
      {"point_distance", {0, 0, 3, 4}, 5},
      {"degtorad", {180}, 3.141592653589793},
  };
  for (const Case& c : cases) EXPECT_EQ(Of(c.name, c.args), c.expected) << c.name;
  // NaN equals nothing, itself included, so these cases cannot sit in the table.
  EXPECT_TRUE(std::isnan(Of("round", {kNaN})));
  EXPECT_TRUE(std::isnan(Of("dot_product_normalised", {0, 0, 1, 0})));
  // sin(pi) is not quite zero in doubles and dsin leaves it so, whereas lengthdir_x of 90 degrees
  // above gives exactly 0.
  EXPECT_NEAR(Of("dsin", {180}), 1.2246e-16, 1e-19);  // no snapping
  EXPECT_EQ(Of("ln", {0}), -std::numeric_limits<double>::infinity());
}

// These inputs lie past the small tolerance of the table above, where sqrt of -0.000001 still gave
// 0. darcsin reports under the name arcsin.
TEST_F(MathTest, DomainErrors_ReportTheirTexts) {
  EXPECT_NE(LastError([&] { Of("sqrt", {-0.1}); }).find("Cannot apply sqrt to negative number."),
            std::string::npos);
  EXPECT_NE(LastError([&] { Of("sqrt", {kNaN}); }).find("Cannot apply sqrt to NaN"), std::string::npos);
  EXPECT_NE(LastError([&] { Of("arccos", {1.1}); }).find("Error in function arccos()."), std::string::npos);
  EXPECT_NE(LastError([&] { Of("darcsin", {-2}); }).find("Error in function arcsin()."), std::string::npos);
}

// Numbers and numeric strings compare by value, so 2 and "2" are equal and the first one given is
// returned with its own kind.
TEST_F(MathTest, MaxAndMin_KeepTheFirstOfEqualsAndItsKind) {
  EXPECT_EQ(Call("max", {Num(2), Str("2")}).kind, uint32_t(script::ValueKind::Real));
  EXPECT_EQ(Text(Call("max", {Str("2"), Num(2)})), "2");
  EXPECT_EQ(Text(Call("max", {Str("3"), Num(2)})), "3");
  EXPECT_TRUE(std::isnan(Real(Call("min", {Num(kNaN), Num(-5)}))));  // a NaN first is never replaced
  EXPECT_TRUE(std::isnan(Real(Call("max", {Num(kNaN), Num(5)}))));
  // A NaN in a later place never wins a comparison, so it is skipped and 3 still replaces 1.
  EXPECT_EQ(Real(Call("max", {Num(1), Num(kNaN), Num(3)})), 3);
}

// Every argument list of p_count reals drawn from p_reals, in order.
std::vector<std::vector<double>> ArgumentLists(const std::vector<double>& p_reals, int p_count) {
  // Starts from one empty list and makes every list one longer per round, so n reals give n to the
  // power p_count lists. A count of 0 leaves the single empty list, which still means one call.
  std::vector<std::vector<double>> lists{{}};
  for (int i = 0; i < p_count; ++i) {
    std::vector<std::vector<double>> longer;
    for (const std::vector<double>& list : lists)
      for (double real : p_reals) {
        longer.push_back(list);
        longer.back().push_back(real);
      }
    lists = std::move(longer);
  }
  return lists;
}

// Each registry entry with a number form is run both ways on the same reals. The reals include
// both zeros, a subnormal, huge values, NaN and the infinities, where a shortcut is most likely to
// differ.
TEST_F(MathTest, NumberForms_GiveTheirRoutinesResultsBitForBit) {
  const std::vector<double> reals{0,
                                  -0.0,
                                  1,
                                  -1,
                                  0.5,
                                  -2.5,
                                  0.2,
                                  3.75,
                                  180,
                                  720,
                                  1e19,
                                  -1e300,
                                  1e-310,
                                  kNaN,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
  int forms = 0;
  testing_support::ShowEveryError show;
  // The text is emptied first so that the check after the loop sees only errors reported by these
  // calls.
  script::SetLastErrorText("");
  for (int32_t index = 0; index < script::BuiltinFunctionCount(); ++index) {
    const script::BuiltinFunction* entry = script::BuiltinFunctionAt(index);
    if (!entry->numbers) continue;
    ++forms;
    // A negative argument count marks a routine that takes any number; it is tried with 0 to 3
    // reals, which for 16 reals makes 1 + 16 + 256 + 4096 = 4369 calls.
    const int lowest = entry->argument_count < 0 ? 0 : entry->argument_count;
    const int highest = entry->argument_count < 0 ? 3 : entry->argument_count;
    for (int count = lowest; count <= highest; ++count)
      for (const std::vector<double>& list : ArgumentLists(reals, count)) {
        std::vector<RValue> args;
        for (double real : list) args.push_back(Num(real));
        const RValue& routine = CallWith(nullptr, nullptr, entry->name, args);
        ASSERT_TRUE(script::IsKind(routine, script::ValueKind::Real)) << entry->name;
        const double form = entry->numbers(count, list.data());
        // Comparing bits lets a NaN match an identical NaN and tells 0 from -0, neither of which
        // == would do.
        ASSERT_EQ(std::bit_cast<uint64_t>(form), std::bit_cast<uint64_t>(routine.val))
            << entry->name << " of " << count << " reals, the first " << (list.empty() ? 0.0 : list[0]);
      }
  }
  EXPECT_STREQ(script::LastErrorText(), "")
      << "a number form stands only for routines that report nothing on reals";
  // Guards against the loop passing because it found few or no forms to compare.
  EXPECT_GE(forms, 25) << "lerp, abs, min, max, the trigonometry and the rest have forms";
}

TEST_F(MathTest, NumberForms_AreOnlyForTheRoutinesTheyWereRegisteredWith) {
  int32_t index = -1;
  ASSERT_TRUE(script::FindFunctionIndexByName("lerp", &index));
  EXPECT_NE(script::BuiltinFunctionAt(index)->numbers, nullptr);
  ASSERT_TRUE(script::FindFunctionIndexByName("sqrt", &index));
  EXPECT_EQ(script::BuiltinFunctionAt(index)->numbers, nullptr) << "sqrt reports negative numbers";
  ASSERT_TRUE(script::FindFunctionIndexByName("abs", &index));
  // Even putting back the very same function drops the form, since the registry does not compare
  // the two.
  script::ReplaceBuiltinFunction("abs", script::BuiltinFunctionAt(index)->function);
  EXPECT_EQ(script::BuiltinFunctionAt(index)->numbers, nullptr)
      << "a replaced routine loses the old one's form";
}

TEST_F(MathTest, Epsilon_AcceptsOnlyTheUnitRange) {
  // After asking for 0 the value read back is 1e-11, not 0. The calls with 1, -0.5 and NaN then
  // change nothing, and 0.25 is taken as given.
  Of("math_set_epsilon", {0});
  EXPECT_EQ(Of("math_get_epsilon", {}), 1e-11);
  Of("math_set_epsilon", {1});
  Of("math_set_epsilon", {-0.5});
  Of("math_set_epsilon", {kNaN});
  EXPECT_EQ(Of("math_get_epsilon", {}), 1e-11);
  Of("math_set_epsilon", {0.25});
  EXPECT_EQ(script::CompareEpsilon(), 0.25);
}

TEST_F(MathTest, FastPaths_AgreeWithTheirBuiltins) {
  EXPECT_EQ(RealSign(kNaN), -1);
  EXPECT_EQ(RealClamp(5, 10, 0), 0);
  EXPECT_EQ(double(PointDirection(0, 0, -1, 0)), Of("point_direction", {0, 0, -1, 0}));
  // "9" and 9 are equal, so the maximum is the string, which comes first.
  RValue a = Num(1), b = Str("9"), c = Num(9);
  RValue* values[] = {&a, &b, &c};
  RValue result;
  // The fast paths write into a result that must already be a valid value. It is freed and set up
  // anew between uses, as it may hold a string.
  script::RValueInitUndefined(&result);
  EXPECT_EQ(Text(*MaxValue(&result, 3, values)), "9");
  EXPECT_EQ(Real(*MinValue(&result, 3, values)), 1);
  script::RValueFree(&result);
  RValue array;
  script::RValueInitNewArray(&array, 2);
  script::RValueInitUndefined(&result);
  // Elements of a new array read as 0. An index past the end is an error that names the index and
  // the length, while reading from something that is no array gives undefined without an error.
  EXPECT_EQ(Real(*ArrayGet(&result, &array, 1, false)), 0);
  EXPECT_NE(
      LastError([&] { ArrayGet(&result, &array, 5, false); }).find("array_get :: Index [5] out of range [2]"),
      std::string::npos);
  RValue number = Num(3);
  EXPECT_TRUE(script::IsUndefined(*ArrayGet(&result, &number, 0, false)));
  script::RValueFree(&result);
  script::RValueFree(&array);
}

}  // namespace
}  // namespace builtins
