// The utility library: times and numbers as text, deep copies, default merging and the sort by a
// lookup table.

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>

#include "tests/game/Game_Fixture.h"

namespace {

using game::testing_support::GameTest;
using tsl::Value;

class ScrTessarineTest : public GameTest {};

TEST_F(ScrTessarineTest, TimeToText_ShowsHoursMinutesSecondsAndHundredthsInTwoDigits) {
  // Times are in milliseconds, and hundredths are cut, not rounded: 3723456 is 1 h, 2 min, 3 s and
  // 456 ms, shown as 45. Hours wrap at 60 rather than 24, so 216000000, exactly 60 hours, shows as
  // zero.
  const struct {
    double time;
    const char* text;
  } cases[] = {{0, "00:00:00:00"},         {999, "00:00:00:99"},      {59999, "00:00:59:99"},
               {60000, "00:01:00:00"},     {3723456, "01:02:03:45"},  {45296780, "12:34:56:78"},
               {215999999, "59:59:59:99"}, {216000000, "00:00:00:00"}};
  for (const auto& row : cases)
    EXPECT_EQ(Run(tsl_Script_time_to_text, row.time).Text(), row.text) << row.time;
}

TEST_F(ScrTessarineTest, RomanNumerals_UseOnlyIVAndXAndCutFractions) {
  // There is no L or C, so tens are repeated X: 49 is four X and then IX, and 99 is nine X and
  // then IX. Zero and negative counts give an empty text.
  const struct {
    double count;
    const char* text;
  } cases[] = {{1, "I"},      {3, "III"},          {4, "IV"},   {5, "V"},      {8, "VIII"},  {9, "IX"},
               {10, "X"},     {14, "XIV"},         {19, "XIX"}, {39, "XXXIX"}, {40, "XXXX"}, {49, "XXXXIX"},
               {50, "XXXXX"}, {99, "XXXXXXXXXIX"}, {0, ""},     {-3, ""},      {2.7, "II"},  {4.5, "V"}};
  for (const auto& row : cases)
    EXPECT_EQ(Run(tsl_Script_number_to_roman_numerals, row.count).Text(), row.text) << row.count;
}

TEST_F(ScrTessarineTest, Punctuation_GroupsIntegerDigitsAndKeepsSignAndDecimals) {
  // The plain form shows a fraction with two decimals, while the skill form rounds to a whole
  // number first, so 999.6 becomes 1,000 and gains a separator. The rows -999 and -123456 check
  // that the sign is not counted as a digit, which would put a comma right after it.
  const struct {
    double value;
    const char* plain;
    const char* skill;
  } cases[] = {{5, "5", "5"},
               {999, "999", "999"},
               {-999, "-999", "-999"},
               {999.6, "999.60", "1,000"},
               {1000, "1,000", "1,000"},
               {1234.4, "1,234.40", "1,234"},
               {123456, "123,456", "123,456"},
               {1234567, "1,234,567", "1,234,567"},
               {-1234, "-1,234", "-1,234"},
               {-123456, "-123,456", "-123,456"}};
  for (const auto& row : cases) {
    EXPECT_EQ(Run(tsl_Script_punctuate_number, row.value).Text(), row.plain) << row.value;
    EXPECT_EQ(Run(tsl_Script_skill_punctuate_number, row.value, 0, 0).Text(), row.skill) << row.value;
  }
}

TEST_F(ScrTessarineTest, Abbreviation_CutsToThreeSignificantDigitsWithTheSuffix) {
  // Digits are cut, never rounded up: 999999 stays 999K instead of turning into 1000K. The
  // decimals shrink as the whole part grows, as in 1.23K, 15.5K and 100K. The last suffix starts
  // at 1e21; beyond it the number itself grows, so 5e24 is 5000 of that unit.
  const struct {
    double value;
    const char* text;
  } cases[] = {{0, "0"},         {12.7, "12"},       {999.99, "999"},     {1000, "1.00K"},
               {1234, "1.23K"},  {10000, "10.0K"},   {15500, "15.5K"},    {100000, "100K"},
               {999999, "999K"}, {1000000, "1.00M"}, {12345678, "12.3M"}, {2500000000, "2.50B"},
               {7e12, "7.00T"},  {3e15, "3.00Q"},    {4e18, "4.00?"},     {5e21, "5.00>"},
               {5e24, "5000>"},  {-1234, "-1.23K"}};
  for (const auto& row : cases)
    EXPECT_EQ(Run(tsl_Script_abbreviate_number, row.value).Text(), row.text) << row.value;
}

TEST_F(ScrTessarineTest, UnixTimestamp_IsTheClocksWholeSeconds) {
  // The clock is read on both sides of the call, so the test holds even when a second ticks over
  // in between. The upper bound allows one second more.
  const double before = double(std::time(nullptr));
  const Value stamp = Run(tsl_Script_unix_timestamp);
  const double after = double(std::time(nullptr));
  EXPECT_EQ(stamp.Real(), std::floor(stamp.Real()));
  EXPECT_GE(stamp.Real(), before);
  EXPECT_LE(stamp.Real(), after + 1);
}

TEST_F(ScrTessarineTest, ArrayCopy_IsDeepUnlessToldOtherwise) {
  const Value source = Parse(R"([1, [2, 3], {"a": 4}])");
  const Value deep = Run(tsl_Script_array_recursive_copy, source);
  EXPECT_EQ(Json(deep), Json(source));
  // One write goes into the nested array and one into the nested struct, as a copy could be deep
  // for one kind and still share the other. The source is then compared with a fresh parse of its
  // text.
  deep.At(1).Set(0, Value(20));
  f_variable_struct_set(deep.At(2), "a", 40);
  EXPECT_EQ(Canonical(source), Canonical(Parse(R"([1,[2,3],{"a":4}])")))
      << "changing the deep copy leaves the source";

  const Value shallow = Run(tsl_Script_array_recursive_copy, source, false);
  EXPECT_EQ(shallow.At(2).Object(), source.At(2).Object()) << "the shallow copy shares the struct";
  // Identity is checked here because equal contents alone would not tell a copied struct from a
  // shared one.
  EXPECT_NE(deep.At(2).Object(), source.At(2).Object());
  EXPECT_EQ(Json(Run(tsl_Script_array_recursive_copy, 5)), "[]") << "not an array: a new empty one";
}

TEST_F(ScrTessarineTest, StructCopy_CopiesNestedStructsAndArraysAsNewOnes) {
  const Value source = Parse(R"({"n": 1, "list": [1, {"x": 2}], "inner": {"t": "text"}})");
  const Value copy = Run(tsl_Script_struct_recursive_copy, source);
  EXPECT_EQ(Canonical(copy), Canonical(source));
  f_variable_struct_set(f_variable_struct_get(copy, "inner"), "t", "changed");
  // This struct sits in an array inside a struct, so the copy has to pass from structs to arrays
  // and back to reach it.
  f_variable_struct_set(f_variable_struct_get(copy, "list").At(1), "x", 9);
  // The members are written in another order than in the source; Canonical makes the order
  // irrelevant on both sides.
  EXPECT_EQ(Canonical(source), Canonical(Parse(R"({"inner":{"t":"text"},"list":[1,{"x":2}],"n":1})")));
  const Value shallow = Run(tsl_Script_struct_recursive_copy, source, false);
  EXPECT_EQ(f_variable_struct_get(shallow, "inner").Object(),
            f_variable_struct_get(source, "inner").Object());
}

TEST_F(ScrTessarineTest, MissingVariables_AreFilledFromTheDefaultsAtEveryDepth) {
  // Structs present on both sides are merged member by member, as b keeps its own c and gains d.
  // Anything else the target already has wins, even with another type: the number 7 is not
  // replaced by the struct {"c":2}, and members unknown to the defaults stay.
  const struct {
    const char* defaults;
    const char* target;
    const char* merged;
  } cases[] = {
      {R"({"a":1,"b":{"c":2,"d":3}})", R"({"b":{"c":5}})", R"({"a":1,"b":{"c":5,"d":3}})"},
      {R"({"a":1})", R"({"a":"text","extra":true})", R"({"a":"text","extra":true})"},
      {R"({"a":{"c":2}})", R"({"a":7})", R"({"a":7})"},
      {R"({"list":[1,2]})", R"({})", R"({"list":[1,2]})"},
  };
  for (const auto& row : cases) {
    const Value defaults = Parse(row.defaults);
    const Value target = Parse(row.target);
    // The defaults come first and the target second; the target is changed in place, so the checks
    // read it and not a result.
    Run(tsl_Script_struct_copy_missing_variables, defaults, target);
    EXPECT_EQ(Canonical(target), Canonical(Parse(row.merged))) << row.target;
    EXPECT_EQ(Canonical(defaults), Canonical(Parse(row.defaults))) << "the defaults never change";
  }
  // A member holding undefined counts as missing; the filled array is the default's own.
  const Value defaults = Parse(R"({"list":[1,2]})");
  const Value target = tsl::NewStruct();
  // Value() is undefined, so the member exists by name but has nothing in it. A check for the name
  // alone would leave it unfilled.
  f_variable_struct_set(target, "list", Value());
  Run(tsl_Script_struct_copy_missing_variables, defaults, target);
  EXPECT_EQ(Canonical(f_variable_struct_get(target, "list")), Canonical(Parse("[1,2]")));
}

TEST_F(ScrTessarineTest, LutSort_OrdersByTheFirstTableEntryFoundInEachText) {
  // A text's key is the index of the first table entry it contains. In the second row "none"
  // contains neither entry and sorts ahead of index 0.
  const struct {
    const char* array;
    const char* table;
    const char* sorted;
  } cases[] = {
      {R"(["right","up","left"])", R"(["up","left","right"])", R"(["up","left","right"])"},
      {R"(["left","none","up"])", R"(["up","left"])", R"(["none","up","left"])"},
  };
  for (const auto& row : cases) {
    const Value array = Parse(row.array);
    Run(tsl_Script_array_lut_sort, array, Parse(row.table));
    EXPECT_EQ(Json(array), row.sorted) << row.array;
    // The global must be back at -1 after each sort, so no table carries over into the next one.
    EXPECT_EQ(Value(tsl::global[v_array_lut]).Real(), -1.0);
  }
  // By substring: "setup" holds "up" and so takes the index of "up", before "left".
  const Value array = Parse(R"(["left","setup"])");
  // "setup" is itself in the table at index 2, but "up" at index 0 is found first. Matching whole
  // texts would give it 2 and leave "left", at 1, in front.
  Run(tsl_Script_array_lut_sort, array, Parse(R"(["up","left","setup"])"));
  EXPECT_EQ(Json(array), R"(["setup","left"])");
}

}  // namespace
