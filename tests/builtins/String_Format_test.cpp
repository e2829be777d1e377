// Values to text and placeholder formatting.
#include <string>

#include "runner/builtins/Builtins.h"
#include "runner/builtins/Builtins_Table.h"
#include "runner/script/Script.h"
#include "tests/support/Builtin_Call.h"

namespace builtins {
namespace {

using script::RValue;

class FormatTest : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    RegisterMathFunctions();
  }
};

// Placeholders are filled by string only when further arguments follow the format; "{{x}}" given
// alone comes back with its braces doubled.
TEST_F(FormatTest, String_RendersValuesAndFillsPlaceholders) {
  RValue truth;
  script::RValueInitBool(&truth, true);
  EXPECT_EQ(Text(Call("string", {Num(0.5)})), "0.50");
  EXPECT_EQ(Text(Call("string", {Num(3)})), "3");
  EXPECT_EQ(Text(Call("string", {Num(-0.0)})), "0");
  EXPECT_EQ(Text(Call("string", {truth})), "1");
  EXPECT_EQ(Text(Call("string", {Undefined()})), "undefined");
  EXPECT_EQ(Text(Call("string", {Array({})})), "[  ]");
  struct Case {
    const char* format;
    // The list doesn't own its strings. They last as long as the cases array because that is
    // initialised in place with braces; a list copied out must not outlive it.
    std::initializer_list<const char*> args;
    const char* expected;
  } cases[] = {
      {"{0} and {0}", {"x"}, "x and x"},
      {"{1}{0}", {"a", "b"}, "ba"},
      {"{{0}}", {"5"}, "{0}"},
      {"{2}", {"a"}, "{2}"},
      {"a", {"b"}, "a"},
      {"{1}", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}, "b"},
      {"{10}", {"a", "b"}, "{10}"},
      {"caf\xC3\xA9 {0}}", {"!"}, "caf\xC3\xA9 !}"},
  };
  // Doubled braces stand for single ones, so "{{0}}" gives "{0}" and not the argument. An index
  // without an argument stays as written, and "{10}" is read as ten, not as 1 followed by 0.
  for (const Case& c : cases) {
    std::vector<std::string> texts(c.args.begin(), c.args.end());
    EXPECT_EQ(PlaceholderFormat(c.format, texts), c.expected) << c.format;
  }
  EXPECT_EQ(Text(Call("string", {Str("{1}-{0}"), Num(1), Num(2.5)})), "2.50-1");
  EXPECT_EQ(Text(Call("string", {Str("{{x}}")})), "{{x}}");
  EXPECT_EQ(Text(Call("string_ext", {Str("{0}-{1}"), Array({Num(1), Num(2.5)})})), "1-2.50");
  EXPECT_NE(LastError([&] {
              Call("string_ext", {Num(1), Num(2)});
            }).find("string_ext :: argument 0 is not a string"),
            std::string::npos);
}

TEST_F(FormatTest, StringFormat_PadsAndKeepsStrings) {
  struct Case {
    double value;
    double total, decimals;
    const char* expected;
  } cases[] = {
      {3.14159, 4, 2, "   3.14"}, {42, 5, 0, "   42"}, {12345.678, 2, 1, "12345.7"}, {1, 400, 0, nullptr}};
  // The total covers the places before the point: 3.14159 with 4 and 2 gives three spaces, "3",
  // then ".14", seven characters in all. It is a minimum, so 12345.678 keeps its digits with a
  // total of 2. A null expectation means only the length is checked.
  for (const Case& c : cases) {
    std::string text = Text(Call("string_format", {Num(c.value), Num(c.total), Num(c.decimals)}));
    if (c.expected)
      EXPECT_EQ(text, c.expected);
    else
      EXPECT_EQ(text.size(), 400u);  // past the old 256-byte buffer, printed whole
  }
  // A string comes back as it is, with width and decimals ignored.
  EXPECT_EQ(Text(Call("string_format", {Str("abc"), Num(10), Num(2)})), "abc");
}

TEST_F(FormatTest, Concat_JoinsTexts) {
  RValue truth;
  script::RValueInitBool(&truth, true);
  EXPECT_EQ(Text(Call("string_concat", {Str("a"), Num(1), truth})), "a11");
  // From the last element, two steps backwards: "c", then "b".
  EXPECT_EQ(Text(Call("string_concat_ext", {Array({Str("a"), Str("b"), Str("c")}), Num(-1), Num(-2)})), "cb");
  EXPECT_NE(LastError([&] {
              Call("string_concat");
            }).find("string_concat :: needs at least 1 argument to operate on"),
            std::string::npos);
}

}  // namespace
}  // namespace builtins
