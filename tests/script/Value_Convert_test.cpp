/*
 * Checks how script values and texts turn into numbers, booleans, pointers, hash keys and names.
 * The text parsers come first, since they decide what a string gives: they return whether the text
 * was accepted and still write the part they could read. The conversions by kind build on this,
 * giving a fallback or partial value together with a printed report. Whether trailing characters
 * are refused depends on strict_number_text in the shared conversion settings, which the fixture
 * resets after each test. The last tests cover reference type names, kind names, whitespace and
 * digits.
 */
#include "runner/script/Value_Convert.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "runner/script/Array_Record.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Value_Hooks.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Runtime_Fixture.h"

namespace script {
namespace {

using namespace testing_support;

class ValueConvertTest : public RuntimeTest {
 protected:
  void TearDown() override {
    // Several tests switch strict_number_text in place. A fresh ConversionSettings brings the
    // strict default back, which tests such as ConversionsByKind rely on without setting it.
    GetConversionSettings() = ConversionSettings{};
    RuntimeTest::TearDown();
  }
};

struct RealParseCase {
  const char* text;
  bool strict;
  bool accepted;
  double value;  // also the partial value of a refused text
};

// Strict refuses text after the number, even one space, while leading spaces are skipped.
// Underscores count only between digits after 0x or 0b, so "0xff_ff" is 65535 but "1_000" stops at
// 1. The prefix must be lower case: "0X1F" reads as 0 with "X1F" left over, accepted only because
// that row is lenient. Overflow gives infinity and is still accepted. A "ref" text yields its
// index and is refused without one.
TEST_F(ValueConvertTest, TextToReal) {
  const std::vector<RealParseCase> cases = {
      {"0x1F", true, true, 31},          {"0b101", true, true, 5},    {"0xff_ff", true, true, 65535},
      {"0b1_01", true, true, 5},         {"0x", true, false, 0},      {"0b_1", true, false, 0},
      {"  3.5", true, true, 3.5},        {"-2e3", true, true, -2000}, {"+.5", true, true, 0.5},
      {"--5", true, false, 0},           {"inf", true, true, kInf},   {"1e400", true, true, kInf},
      {"-1e400", true, true, -kInf},     {"1e-400", true, true, 0},   {"12abc", true, false, 12},
      {"12abc", false, true, 12},        {"1_000", true, false, 1},   {"1_000", false, true, 1},
      {"12 ", true, false, 12},          {"", true, false, 0},        {"abc", false, false, 0},
      {"ref ds_map 12", true, true, 12}, {"ref 7", true, true, 7},    {"ref sprite spr_a", true, false, 0},
      {"0X1F", false, true, 0},
  };
  for (const RealParseCase& test : cases) {
    GetConversionSettings().strict_number_text = test.strict;
    // No row expects -1, so a parser that returned without writing would be caught, also for
    // refused texts.
    double value = -1;
    EXPECT_EQ(ParseRealFromString(test.text, &value), test.accepted)
        << test.text << " strict " << test.strict;
    EXPECT_EQ(value, test.value) << test.text << " strict " << test.strict;
  }
}

// Serves both integer tables; int64_t is wide enough for the expected values of the int32 one.
struct IntegerParseCase {
  const char* text;
  bool strict;
  bool accepted;
  int64_t value;
};

// Decimal digits may be grouped here, so "1_000" is 1000 where the real parser gives 1. Values
// past the signed range keep their 64-bit pattern: 0x8000000000000000 becomes the smallest int64
// and 18446744073709551615, which is 2^64 - 1, becomes -1. Anything larger sticks at that same -1.
TEST_F(ValueConvertTest, TextToInt64) {
  const std::vector<IntegerParseCase> cases = {
      {"1_000", true, true, 1000},
      {"-1_500", true, true, -1500},
      {"0xff_ff", true, true, 65535},
      {"0x7fffffffffffffff", true, true, kI64Max},
      {"0x8000000000000000", true, true, kI64Min},
      {"18446744073709551615", true, true, -1},
      {"99999999999999999999", true, true, -1},
      {" -42", true, true, -42},
      {"12abc", true, false, 12},
      {"12abc", false, true, 12},
      {"1.5", true, false, 1},
      {"x", false, false, 0},
  };
  for (const IntegerParseCase& test : cases) {
    GetConversionSettings().strict_number_text = test.strict;
    int64_t value = -7;
    EXPECT_EQ(ParseInt64FromString(test.text, &value), test.accepted)
        << test.text << " strict " << test.strict;
    EXPECT_EQ(value, test.value) << test.text << " strict " << test.strict;
  }
}

// Here large values clamp and do not wrap: 0xFFFFFFFF gives INT_MAX, not -1. Trailing text is
// refused with the strict option on or off, unlike in the real and int64 parsers, though the 12 of
// "12abc" is still written.
TEST_F(ValueConvertTest, TextToInt32ClampsAndRefusesTrailingText) {
  const std::vector<IntegerParseCase> cases = {
      {"42", true, true, 42},
      {" -7", true, true, -7},
      {"3000000000", true, true, INT_MAX},
      {"-3000000000", true, true, INT_MIN},
      {"99999999999999999999999", true, true, INT_MAX},
      {"0xFFFFFFFF", true, true, INT_MAX},
      {"0b1_1", true, true, 3},
      {"12abc", true, false, 12},
      {"12abc", false, false, 12},
      {"", false, false, 0},
  };
  for (const IntegerParseCase& test : cases) {
    GetConversionSettings().strict_number_text = test.strict;
    int32_t value = -7;
    EXPECT_EQ(ParseInt32FromString(test.text, &value), test.accepted)
        << test.text << " strict " << test.strict;
    EXPECT_EQ(value, test.value) << test.text << " strict " << test.strict;
  }
}

// The words match in any letter case but must be the whole text, so "truex" and " true " are
// refused. A number is true only above one half: "0.51" is true, "0.5" is false.
TEST_F(ValueConvertTest, TextToBool) {
  struct Case {
    const char* text;
    bool accepted;
    bool value;
  };
  const std::vector<Case> cases = {
      {"true", true, true}, {"TRUE", true, true}, {"False", true, false},  {" true ", false, false},
      {"0.51", true, true}, {"0.5", true, false}, {"maybe", false, false}, {"truex", false, false},
  };
  for (const Case& test : cases) {
    // Starts as true so that the refused rows, which expect false, show that the parser writes its
    // output on failure as well.
    bool value = true;
    EXPECT_EQ(ParseBoolFromString(test.text, &value), test.accepted) << test.text;
    EXPECT_EQ(value, test.value) << test.text;
  }
}

// Fractions are cut toward zero before the range matters, so 2147483647.9 still fits as INT_MAX.
// Whatever does not fit an int32 becomes INT_MIN, whether too large or too small. For int64, NaN
// gives 0 and infinity the largest value, yet the finite 1e19 gives the smallest.
// 9223372036854774784 is the largest double below 2^63 and passes unchanged.
TEST_F(ValueConvertTest, DoublesTruncateWithoutLeavingTheRange) {
  struct Case {
    double value;
    int32_t to_int32;
    int64_t to_int64;
  };
  const std::vector<Case> cases = {
      {2.9, 2, 2},
      {-2.9, -2, -2},
      {2147483647.9, INT_MAX, 2147483647},
      {-2147483648.9, INT_MIN, -2147483648LL},
      {2147483648.0, INT_MIN, 2147483648LL},
      {4294967301.0, INT_MIN, 4294967301LL},
      {kNaN, INT_MIN, 0},
      {kInf, INT_MIN, kI64Max},
      {-kInf, INT_MIN, kI64Min},
      {1e19, INT_MIN, kI64Min},
      {-9223372036854775808.0, INT_MIN, kI64Min},
      {9223372036854774784.0, INT_MIN, 9223372036854774784LL},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(TruncateToInt32(test.value), test.to_int32) << test.value;
    EXPECT_EQ(TruncateToInt64(test.value), test.to_int64) << test.value;
  }
  // Values far beyond the float range become infinity. One only a billionth above FLT_MAX is
  // closer to FLT_MAX than half a float step and rounds back to it. 16777217 lies midway between
  // two floats and goes to the even one, 16777216.
  EXPECT_EQ(NarrowToFloat(1e300), std::numeric_limits<float>::infinity());
  EXPECT_EQ(NarrowToFloat(-1e300), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(NarrowToFloat(double(FLT_MAX) * (1 + 1e-9)), FLT_MAX);
  EXPECT_EQ(NarrowToFloat(16777217.0), 16777216.0f);
}

struct ConversionCase {
  const char* name;
  // Returns a double for every target type so that one table can hold them all; the bool, int64
  // and pointer rows cast their results.
  std::function<double()> convert;
  double expected;
  const char* message;  // null: no report
};

TEST_F(ValueConvertTest, ConversionsByKind) {
  RValue array;
  RValueInitNewArray(&array, 0);
  // The array is stored on the global object under a name, and the rows below then read it through
  // the local copy.
  m_global->SetMemberRValue("kept", &array);
  RValue structure;
  RValueInitObject(&structure, KeptStruct("s"));
  // Refused text gives its leading number and a report, so "12abc" is 12 plus a message. A struct
  // converts to NaN silently, which as int32 becomes INT_MIN, yet as bool it is true. 0x100000005
  // keeps its low 32 bits, 5. Bool needs more than one half, so int32 -1 and ref 0 are false. Text
  // turned into a pointer is read as hexadecimal: "ff" is 255.
  const std::vector<ConversionCase> cases = {
      {"real of int64", [] { return RValueToReal(I64(5)); }, 5, nullptr},
      {"real of ref", [] { return RValueToReal(Ref(0x2000002, 12)); }, 12, nullptr},
      {"real of bool", [] { return RValueToReal(Bool(true)); }, 1, nullptr},
      {"real of string", [] { return RValueToReal(OwnedValue::Text("0x1F")); }, 31, nullptr},
      {"real of string without text", [] { return RValueToReal(OwnedValue::NullText()); }, 0, nullptr},
      {"real of refused text", [] { return RValueToReal(OwnedValue::Text("12abc")); }, 12,
       "unable to convert string \"12abc\" to number"},
      {"real of undefined", [] { return RValueToReal(Undefined()); }, 0,
       "REAL argument incorrect type undefined"},
      {"real of array", [&] { return RValueToReal(array); }, 0, "REAL argument incorrect type array"},
      {"real of ptr", [] { return RValueToReal(Ptr(nullptr)); }, 0, "REAL argument incorrect type ptr"},
      {"real of unset", [] { return RValueToReal(Unset()); }, 0, "REAL argument is unset"},
      {"real of vec3", [] { return RValueToReal(OfKind(ValueKind::Vec3)); }, 0,
       "REAL argument incorrect type vec3"},
      {"real of struct", [&] { return RValueToReal(structure); }, kNaN, nullptr},
      {"int32 of 2.9", [] { return RValueToInt32(Real(2.9)); }, 2, nullptr},
      {"int32 of NaN", [] { return RValueToInt32(Real(kNaN)); }, INT_MIN, nullptr},
      {"int32 of int64", [] { return RValueToInt32(I64(0x100000005)); }, 5, nullptr},
      {"int32 of text", [] { return RValueToInt32(OwnedValue::Text("12abc")); }, 12,
       "unable to convert string \"12abc\" to integer"},
      {"int32 of array", [&] { return RValueToInt32(array); }, 0, "I32 argument is array"},
      {"int32 of undefined", [] { return RValueToInt32(Undefined()); }, 0, "I32 argument is undefined"},
      {"int32 of unset", [] { return RValueToInt32(Unset()); }, 0, "I32 argument is unset"},
      {"int32 of null", [] { return RValueToInt32(OfKind(ValueKind::Null)); }, 0,
       "I32 argument incorrect type 12"},
      {"int32 of struct", [&] { return RValueToInt32(structure); }, INT_MIN, nullptr},
      {"int64 of infinity", [] { return double(RValueToInt64(Real(kInf))); }, double(kI64Max), nullptr},
      {"int64 of ref", [] { return double(RValueToInt64(Ref(0x1000001, -3))); }, -3, nullptr},
      {"int64 of text", [] { return double(RValueToInt64(OwnedValue::Text("x"))); }, 0,
       "unable to convert string \"x\" to int64"},
      {"int64 of array", [&] { return double(RValueToInt64(array)); }, 0, "INT64 argument is array"},
      {"int64 of undefined", [] { return double(RValueToInt64(Undefined())); }, 0,
       "I64 argument is undefined"},
      {"int64 of vec4", [] { return double(RValueToInt64(OfKind(ValueKind::Vec4))); }, 0,
       "I64 argument incorrect type 8"},
      {"bool of 0.5", [] { return double(RValueToBool(Real(0.5))); }, 0, nullptr},
      {"bool of 0.51", [] { return double(RValueToBool(Real(0.51))); }, 1, nullptr},
      {"bool of int32 -1", [] { return double(RValueToBool(I32(-1))); }, 0, nullptr},
      {"bool of ref 0", [] { return double(RValueToBool(Ref(0x1000001, 0))); }, 0, nullptr},
      {"bool of struct", [&] { return double(RValueToBool(structure)); }, 1, nullptr},
      {"bool of TRUE", [] { return double(RValueToBool(OwnedValue::Text("TRUE"))); }, 1, nullptr},
      {"bool of word", [] { return double(RValueToBool(OwnedValue::Text("yes"))); }, 0,
       "unable to convert string \"yes\" to bool"},
      {"bool of array", [&] { return double(RValueToBool(array)); }, 0, "bool argument is array"},
      {"bool of unset", [] { return double(RValueToBool(Unset())); }, 0, "bool argument is unset"},
      {"bool of iterator", [] { return double(RValueToBool(OfKind(ValueKind::Iterator))); }, 0,
       "bool argument incorrect type 14"},
      {"pointer of hex text", [] { return double(RValueToPointer(OwnedValue::Text("ff"))); }, 255, nullptr},
      {"pointer of number", [] { return double(RValueToPointer(Real(-2.5))); }, -2, nullptr},
      {"pointer of undefined", [] { return double(RValueToPointer(Undefined())); }, 0,
       "PTR argument is undefined"},
      {"pointer of unset", [] { return double(RValueToPointer(Unset())); }, 0, "PTR argument is unset"},
      {"pointer of accessor", [] { return double(RValueToPointer(OfKind(ValueKind::Accessor))); }, 0,
       "PTR argument incorrect type 11"},
  };
  for (const ConversionCase& test : cases) {
    // No row expects -999, so a conversion that never delivered a result cannot pass.
    double result = -999;
    std::string output = CapturedOutput([&] { result = test.convert(); });
    // NaN is unequal to everything, itself included, so the struct row needs isnan where the
    // others use a plain comparison.
    if (std::isnan(test.expected))
      EXPECT_TRUE(std::isnan(result)) << test.name;
    else
      EXPECT_EQ(result, test.expected) << test.name;
    EXPECT_EQ(output, test.message ? ErrorLine(test.message) : "") << test.name;
  }
}

TEST_F(ValueConvertTest, StrictTextOptionDecidesTrailingCharacters) {
  OwnedValue text = OwnedValue::Text("12abc");
  std::string strict = CapturedOutput([&] { EXPECT_EQ(RValueToReal(text), 12); });
  EXPECT_EQ(strict, ErrorLine("unable to convert string \"12abc\" to number"));
  // The option is looked up at each conversion, so the change takes effect at once. The value
  // stays 12; only the report goes away.
  GetConversionSettings().strict_number_text = false;
  std::string lenient = CapturedOutput([&] { EXPECT_EQ(RValueToReal(text), 12); });
  EXPECT_EQ(lenient, "");
}

TEST_F(ValueConvertTest, HashKeys) {
  // A number and an int32 of equal value get different keys, because the first is hashed by its
  // bit pattern and the second by its value. A container keyed this way keeps 1 and int32 1 apart.
  EXPECT_NE(RValueToHash(Real(1)), RValueToHash(I32(1)));
  EXPECT_EQ(RValueToHash(I32(-3)), -3);
  EXPECT_EQ(RValueToHash(Real(1)), 0x3FF0000000000000LL);
  EXPECT_EQ(RValueToHash(OwnedValue::Text("abc")), 0xCADBBE3DLL) << "CRC-32 without the final inversion";
  EXPECT_EQ(RValueToHash(Undefined()), 1);
  // A string value whose record pointer is null; its key is 0, not the key of undefined, which is
  // 1.
  RValue no_record{};
  no_record.kind = uint32_t(ValueKind::String);
  EXPECT_EQ(RValueToHash(no_record), 0);
  // The 32-bit key of a number comes from its whole part, not its bits: -2.5 is cut to -2 and then
  // taken as unsigned, 4294967294.
  EXPECT_EQ(RValueHash32(Real(-2.5)), uint32_t(-2));
  EXPECT_EQ(RValueHash32(OwnedValue::Text("abc")), 0xCADBBE3Du);
  EXPECT_EQ(RValueHash32(Ref(0x1000001, 9)), 9u);
  std::string output = CapturedOutput([] {
    EXPECT_EQ(RValueToHash(Unset()), 0);
    EXPECT_EQ(RValueHash32(Unset()), 0u);
  });
  // Each of the two functions reports once, so the same line must appear twice.
  EXPECT_EQ(output, ErrorLine("HASH argument is unset") + ErrorLine("HASH argument is unset"));
}

// The lookup from name to type respects letter case, so "Layer" finds nothing and gives -1, while
// a type number without a name gives the text "unknown".
TEST_F(ValueConvertTest, ReferenceTypeNamesMatchExactly) {
  EXPECT_STREQ(RefTypeName(0x8000006), "layer");
  EXPECT_STREQ(RefTypeName(0x4000001), "instance");
  EXPECT_STREQ(RefTypeName(0x100000d), "tileset");
  EXPECT_STREQ(RefTypeName(0x1234), "unknown");
  EXPECT_EQ(RefTypeFromName("Layer"), -1);
  EXPECT_EQ(RefTypeFromName("ds_map"), 0x2000002);
  EXPECT_EQ(RefTypeFromName("particle_system_resource"), 0x100000b);
}

TEST_F(ValueConvertTest, KindNames) {
  RValue method;
  RValueInitObject(&method, new CScriptRef());
  // Gives the new object a holder: the method value is stored as a member of the global object
  // before its name is asked for.
  m_global->SetMemberRValue("m", &method);
  RValue structure;
  RValueInitObject(&structure, KeptStruct("s"));
  EXPECT_STREQ(RValueKindName(method), "method");
  EXPECT_STREQ(RValueKindName(structure), "struct");
  EXPECT_STREQ(RValueKindName(OfKind(ValueKind::Object)), "struct") << "a struct value without an object";
  EXPECT_STREQ(RValueKindName(Unset()), "unknown");
  EXPECT_STREQ(RValueKindName(Ref(0x1000001, 0)), "ref");
  RValue odd{};
  // A kind number that has no name must still give readable text and not a null pointer.
  odd.kind = 42;
  EXPECT_STREQ(RValueKindName(odd), "unknown");
}

// The rows sit at the edges of the accepted ranges: 13 is a space and 14 is not, 0x2029 is and
// 0x2030 is not. Surrogates and private-use code points such as 0xD800 and 0xE000 count as
// whitespace, 133 does not, and values past 0x10FFFF, the end of Unicode, are refused.
TEST_F(ValueConvertTest, ScriptWhitespaceAndDigits) {
  struct Case {
    uint32_t code_point;
    bool is_space;
  };
  const std::vector<Case> cases = {
      {9, true},       {13, true},       {32, true},        {160, true},         {8232, true},
      {0x2029, true},  {0x3000, true},   {0xFEFF, true},    {0x903, true},       {0xE000, true},
      {0xD800, true},  {0x10FFFD, true}, {14, false},       {133, false},        {'a', false},
      {0x2030, false}, {0x4E00, false},  {0x110000, false}, {0xFFFFFFFF, false},
  };
  for (const Case& test : cases)
    EXPECT_EQ(IsScriptWhitespace(test.code_point), test.is_space) << test.code_point;
  EXPECT_TRUE(IsDigitOfBase('1', 2));
  EXPECT_FALSE(IsDigitOfBase('2', 2));
  EXPECT_TRUE(IsDigitOfBase('f', 16));
  EXPECT_TRUE(IsDigitOfBase('F', 16));
  // 'g' is the first letter past the sixteen digits, as '2' is the first digit past base 2.
  EXPECT_FALSE(IsDigitOfBase('g', 16));
  EXPECT_FALSE(IsDigitOfBase('a', 10));
  // The terminating zero is no digit in base 16, so a loop over digits ends with the text.
  EXPECT_FALSE(IsDigitOfBase(0, 16));
}

}  // namespace
}  // namespace script
