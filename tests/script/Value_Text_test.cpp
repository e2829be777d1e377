/*
 * Checks the text that values, numbers and error reports turn into. Values go through TextOf,
 * which appends one value to a TextBuffer and copies the text out, while other tests drive the
 * number formatter, the buffers and the visited set directly. Rendering works on the state behind
 * GetTextFormState, a set of containers being printed and a quoting depth, and the fixture checks
 * that both are back at 0 when a test ends.
 */
#include "runner/script/Value_Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runner/script/Array_Record.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Script.h"
#include "runner/script/Value_Hooks.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Runtime_Fixture.h"

namespace script {
namespace {

using namespace testing_support;

class ValueTextTest : public RuntimeTest {
 protected:
  void TearDown() override {
    // Rendering must take out what it put into the set, also when it stops at a recursion or at
    // the nesting limit. A leftover entry would make a later print of that address look recursive.
    EXPECT_EQ(GetTextFormState().visited_count, 0);
    EXPECT_EQ(GetTextFormState().quoting_depth, 0);
    // Comes after the checks, which would otherwise see an emptied set, and keeps a failed test's
    // entries from reaching the next one.
    VisitedSetClear();
    RuntimeTest::TearDown();
  }

  // A new array value kept alive by the global struct.
  RValue KeptArray(const char* p_name) {
    RValue array;
    RValueInitNewArray(&array, 0);
    m_global->SetMemberRValue(p_name, &array);
    return array;
  }

  // A kept struct whose "toString" member is a method calling p_function.
  RValue StructWithToString(const char* p_name, BuiltinRoutine p_function) {
    VVObjectBase* object = KeptStruct(p_name);
    // Setting m_native makes the method run a C++ routine, which gets the struct as p_self;
    // ToStringOfSelf depends on that.
    auto* method = new CScriptRef();
    method->m_native = p_function;
    RValue method_value;
    RValueInitObject(&method_value, method);
    object->SetMemberRValue("toString", &method_value);
    RValue value;
    RValueInitObject(&value, object);
    return value;
  }
};

// Returns a std::string because the characters belong to the local TextBuffer and go away with it.
std::string TextOf(const RValue& p_value) {
  TextBuffer text;
  text.AppendValue(p_value);
  return text.Text();
}

void ToStringConstant(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  RValueSetStringCopy(&r_result, "S!");
}
void ToStringNumber(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  RValueSetReal(&r_result, 5);
}
// Renders a string: quoted only if the quoting depth leaked into the call.
void ToStringQuotingProbe(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  // At depth 0 the inner text is a bare q; at a higher depth it would carry quotes.
  RValueSetStringCopy(&r_result, TextOf(OwnedValue::Text("q")).c_str());
}
// Renders the struct whose toString is already running, so the visited set has to stop the inner
// call or it would recurse without end.
void ToStringOfSelf(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue*) {
  RValue self;
  RValueInitObject(&self, p_self);
  RValueSetStringCopy(&r_result, TextOf(self).c_str());
}

TEST_F(ValueTextTest, NumbersAndScalars) {
  struct Case {
    OwnedValue value;
    const char* text;
  };
  // A whole number within the int64 range prints without decimals, others with two. 2^63 is one
  // above the int64 maximum and so gets ".00", while -2^63 is the minimum and does not. 2.675
  // gives 2.67 because the nearest double lies slightly below it.
  const std::vector<Case> cases = {
      {Real(3), "3"},
      {Real(3.5), "3.50"},
      {Real(-0.25), "-0.25"},
      {Real(1.0 / 3.0), "0.33"},
      {Real(2.675), "2.67"},
      {Real(-0.0), "0"},
      {Real(1e18), "1000000000000000000"},
      {Real(1e20), "100000000000000000000.00"},
      {Real(9223372036854775808.0), "9223372036854775808.00"},
      {Real(-9223372036854775808.0), "-9223372036854775808"},
      {Real(std::nan("")), "NaN"},
      {Real(std::numeric_limits<double>::infinity()), "inf"},
      {Real(-std::numeric_limits<double>::infinity()), "-inf"},
      {I32(-5), "-5"},
      {I64(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {Bool(true), "1"},
      {Bool(false), "0"},
      {Undefined(), "undefined"},
      {Ptr(nullptr), "null"},
      {Ptr(reinterpret_cast<void*>(0xABCDEFu)), "0000000000ABCDEF"},
      {Ref(0x2000002, 5), "ref ds_map 5"},
      {Ref(0x1000001, 4), "ref sprite 4"},
      {Ref(0x7000000, -1), "ref unknown -1"},
      {OwnedValue::Text("a"), "a"},
      {OwnedValue::NullText(), ""},
      {OfKind(ValueKind::Vec3), ""},
  };
  for (const Case& test : cases) {
    // A failure inside the lambda prints to the captured output, so the check after it fails too
    // and shows the message.
    std::string output = CapturedOutput([&] { EXPECT_EQ(TextOf(test.value), test.text); });
    EXPECT_EQ(output, "") << test.text;
  }
  // A bool keeps its state in val as a double; NaN is not equal to 0 and must print as true.
  RValue nan_bool = Bool(false);
  nan_bool.val = std::nan("");
  EXPECT_EQ(TextOf(nan_bool), "1");
}

TEST_F(ValueTextTest, UnsetReportsAndAddsNothing) {
  std::string text;
  std::string output = CapturedOutput([&] { text = TextOf(Unset()); });
  EXPECT_EQ(text, "");
  EXPECT_EQ(output, ErrorLine("STRING argument is unset"));
}

// The name routine knows only index 3, so index 2 falls back to the number. The ds_list ref has
// the same index 3 but another kind, and must not reach the sprite names.
TEST_F(ValueTextTest, AssetRefsPrintTheAssetName) {
  RegisterAssetKind(
      AssetKind::Sprite, [](int32_t p_index) -> const char* { return p_index == 3 ? "spr_a" : nullptr; },
      nullptr);
  EXPECT_EQ(TextOf(Ref(0x1000001, 3)), "ref sprite spr_a");
  EXPECT_EQ(TextOf(Ref(0x1000001, 2)), "ref sprite 2");
  EXPECT_EQ(TextOf(Ref(0x2000001, 3)), "ref ds_list 3") << "not an asset";
  // Takes the routine away again so that later sprite refs do not find it.
  RegisterAssetKind(AssetKind::Sprite, nullptr, nullptr);
}

// Strings are quoted only inside an array; on its own the same "a" prints bare. Elements are
// joined by a comma without a space, and an empty array keeps both inner spaces.
TEST_F(ValueTextTest, ArraysQuoteTheirStrings) {
  RValue array = KeptArray("a");
  RValue one = Real(1);
  OwnedValue letter = OwnedValue::Text("a");
  RValue empty = KeptArray("empty");
  ArraySetElement(&array, &one, nullptr, 0);
  ArraySetElement(&array, letter.Get(), nullptr, 1);
  ArraySetElement(&array, &empty, nullptr, 2);
  EXPECT_EQ(TextOf(array), "[ 1,\"a\",[  ] ]");
  RValue no_record{};
  no_record.kind = uint32_t(ValueKind::Array);
  EXPECT_EQ(TextOf(no_record), "[  ]");
}

// The container is in the visited set when it is met again, so the warning replaces the inner
// print. The warning brings its own quotes, and the struct's toString result adds no second pair.
TEST_F(ValueTextTest, ContainersInsideThemselvesPrintAWarning) {
  RValue array = KeptArray("a");
  ArraySetElement(&array, &array, nullptr, 0);
  EXPECT_EQ(TextOf(array), "[ \"Warning: recursive array found\" ]");

  RValue self_printing = StructWithToString("s", ToStringOfSelf);
  EXPECT_EQ(TextOf(self_printing), "\"Warning: recursive struct found\"");
}

TEST_F(ValueTextTest, StructsPrintThroughToString) {
  RValue constant = StructWithToString("c", ToStringConstant);
  RValue number = StructWithToString("n", ToStringNumber);
  RValue probe = StructWithToString("p", ToStringQuotingProbe);
  RValue plain;
  RValueInitObject(&plain, KeptStruct("plain"));
  EXPECT_EQ(TextOf(constant), "S!");
  EXPECT_EQ(TextOf(number), "") << "a toString that gives a number adds nothing";
  EXPECT_EQ(TextOf(plain), "") << "no toString member";
  // An object value without a pointer prints null, while a struct without toString prints nothing.
  EXPECT_EQ(TextOf(OfKind(ValueKind::Object)), "null");

  RValue array = KeptArray("a");
  ArraySetElement(&array, &constant, nullptr, 0);
  ArraySetElement(&array, &probe, nullptr, 1);
  EXPECT_EQ(TextOf(array), "[ S!,q ]") << "toString runs at quoting depth 0; its text is not quoted";
}

TEST_F(ValueTextTest, DeepNestingIsCutShort) {
  RValue outer = KeptArray("deep");
  RValue* level = &outer;
  // Goes 50 levels past the limit so that the cut must happen.
  for (int i = 0; i < kMaxTextNesting + 50; ++i) {
    RValue inner;
    RValueInitNewArray(&inner, 0);
    ArraySetElement(level, &inner, nullptr, 0);
    // Moves to the element stored in the array, because the local inner is gone after this
    // iteration.
    level = ArrayElementAt(level, 0);
  }
  std::string text = TextOf(outer);
  EXPECT_EQ(text.substr(0, 4), "[ [ ");
  size_t cut = text.find("...");
  ASSERT_NE(cut, std::string::npos);
  // A level opens with "[ ", two characters, so the dots start at twice the limit.
  EXPECT_EQ(cut, size_t(kMaxTextNesting) * 2);
}

// A digits value of 0 gives the shortest text that reads back as the same double; a positive one
// caps the significant digits without padding, so 2.5 with 5 stays 2.5. Exponents start at 1e21
// and are still absent at 0.000001. Unlike AppendValue, this keeps the sign of -0 and spells out
// Infinity.
TEST_F(ValueTextTest, ShortestNumberText) {
  struct Case {
    double value;
    int32_t digits;
    const char* text;
  };
  const std::vector<Case> cases = {
      {0.1, 0, "0.1"},
      {1e21, 0, "1e+21"},
      {1e20, 0, "100000000000000000000"},
      {1.5e-7, 0, "1.5e-7"},
      {0.000001, 0, "0.000001"},
      {1.2345678901234568e20, 0, "123456789012345680000"},
      {123.456, 0, "123.456"},
      {-2.5, 0, "-2.5"},
      {5e-324, 0, "5e-324"},
      {1.7976931348623157e308, 0, "1.7976931348623157e+308"},
      {-0.0, 0, "-0"},
      {0.0, 0, "0"},
      {std::nan(""), 0, "NaN"},
      {-std::numeric_limits<double>::infinity(), 0, "-Infinity"},
      {3.14159, 3, "3.14"},
      {0.000123456, 2, "0.00012"},
      {2.5, 5, "2.5"},
  };
  for (const Case& test : cases) {
    char buffer[64];
    // Filled with a non-zero byte so that the terminator found at end must have been written by
    // the call.
    std::memset(buffer, 'x', sizeof buffer);
    char* end = FormatShortestDouble(buffer, test.value, test.digits, sizeof buffer);
    ASSERT_NE(end, nullptr) << test.text;
    EXPECT_EQ(std::string(buffer, end), test.text);
    EXPECT_EQ(*end, '\0');
  }
  // The minimum size is checked before the text is made: "1" would fit in 9 bytes and is still
  // refused. The long number has 21 digits, so 22 bytes are just enough with the terminator.
  char small[24];
  EXPECT_EQ(FormatShortestDouble(small, 1.0, 0, 9), nullptr) << "needs 10 bytes";
  EXPECT_EQ(FormatShortestDouble(small, 1.0, 20, 24), nullptr) << "needs digits + 10 bytes";
  EXPECT_EQ(FormatShortestDouble(small, 1.2345678901234568e20, 0, 12), nullptr) << "the text does not fit";
  EXPECT_NE(FormatShortestDouble(small, 1.2345678901234568e20, 0, 22), nullptr);
}

TEST_F(ValueTextTest, TextBufferGrowth) {
  TextBuffer buffer;
  EXPECT_STREQ(buffer.Text(), "");
  char* at = buffer.Reserve(10);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(buffer.m_capacity, 15u);
  TextBuffer tiny;
  ASSERT_NE(tiny.Reserve(1), nullptr);
  EXPECT_GE(tiny.m_capacity, 2u) << "room for one byte and the terminator";
  buffer.AppendText("x=");
  buffer.AppendValue(Real(2.5));
  buffer.AppendText(", s=");
  buffer.AppendValue(OwnedValue::Text("long enough to grow the buffer"));
  EXPECT_STREQ(buffer.Text(), "x=2.50, s=long enough to grow the buffer");
  // m_length leaves out the terminator, so the capacity has to be strictly larger.
  EXPECT_EQ(buffer.m_length, std::strlen(buffer.Text()));
  EXPECT_GT(buffer.m_capacity, buffer.m_length);
}

// The caller holds position, start and capacity, and the calls update all three. The steps are 0 +
// 3 + 1 + 1 = 5; then 6 bytes are needed and doubling gives 10; then 5 + 20 + 1 = 26 exceeds a
// doubled 20.
TEST_F(ValueTextTest, TripleGrowth) {
  char* position = nullptr;
  char* start = nullptr;
  size_t capacity = 0;
  TextAppend(position, start, capacity, "abc");
  EXPECT_EQ(capacity, 5u) << "used + piece + terminator, plus one for a text";
  RValueAppendText(position, start, capacity, Real(12));
  EXPECT_EQ(capacity, 10u) << "twice the capacity";
  RValueAppendText(position, start, capacity, OwnedValue::Text("0123456789abcdefghij"));
  EXPECT_EQ(capacity, 26u) << "what the piece needs";
  EXPECT_STREQ(start, "abc120123456789abcdefghij");
  EXPECT_EQ(position, start + std::strlen(start));
  // The buffer belongs to the caller once the appends are done.
  RuntimeFree(start);
}

// Insert returns the index at which the address landed. Element 1 goes in last and gets index 1,
// between 0 and 2, which shows the order follows addresses and not insertion.
TEST_F(ValueTextTest, VisitedSetKeepsAddressOrder) {
  int objects[4] = {};
  EXPECT_EQ(VisitedSetInsert(&objects[2]), 0);
  EXPECT_EQ(VisitedSetInsert(&objects[0]), 0);
  EXPECT_EQ(VisitedSetInsert(&objects[3]), 2);
  EXPECT_EQ(VisitedSetInsert(&objects[1]), 1);
  EXPECT_TRUE(IsInVisitedSet(&objects[1]));
  VisitedSetRemove(&objects[1]);
  EXPECT_FALSE(IsInVisitedSet(&objects[1]));
  std::string output = CapturedOutput([&] { VisitedSetRemove(&objects[1]); });
  EXPECT_EQ(output, "This should not happen\n");
  EXPECT_EQ(GetTextFormState().visited_count, 3);
  // These addresses are only compared, never read. Twenty more entries bring the count from 3 to
  // 23 and must not lose the earlier ones.
  for (int i = 0; i < 20; ++i) VisitedSetInsert(reinterpret_cast<const char*>(&objects[3]) + 100 + i);
  EXPECT_EQ(GetTextFormState().visited_count, 23);
  EXPECT_TRUE(IsInVisitedSet(&objects[3]));
  for (int i = 0; i < 20; ++i) VisitedSetRemove(reinterpret_cast<const char*>(&objects[3]) + 100 + i);
  // Empties the set by hand, since TearDown expects a count of 0.
  for (int i : {0, 2, 3}) VisitedSetRemove(&objects[i]);
}

// Only the debug console call expands its format, and it prints without the error header.
TEST_F(ValueTextTest, ReportsAndDebugConsole) {
  std::string report = CapturedOutput([] { ReportErrorText("100% sure %s"); });
  EXPECT_EQ(report, ErrorLine("100% sure %s")) << "the text is never a format";
  std::string debug = CapturedOutput([] { DebugConsolePrintf("%d-%s\n", 5, "x"); });
  EXPECT_EQ(debug, "5-x\n");
}

}  // namespace
}  // namespace script
