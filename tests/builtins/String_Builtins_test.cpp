// The string built-ins.
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "runner/builtins/Builtins.h"
#include "runner/script/Script.h"
#include "tests/support/Builtin_Call.h"

namespace builtins {
namespace {

using script::RValue;

class StringTest : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    RegisterMathFunctions();
    // The runner's character classes, as start-up sets them.
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  // The locale belongs to the whole process, so it is put back to "C" for tests that run
  // afterwards.
  void TearDown() override {
    std::setlocale(LC_CTYPE, "C");
    BuiltinCallTest::TearDown();
  }
  // Copies the texts out of the array, so the parts can be compared after the call's result is
  // gone. An empty array gives an empty list.
  static std::vector<std::string> Parts(const RValue& p_array) {
    std::vector<std::string> parts;
    for (int32_t i = 0; i < script::ArrayLength(p_array); ++i)
      parts.push_back(Text(p_array.pArray->m_elements[i]));
    return parts;
  }
};

// Positions count characters from 1, and 0 means not found. In "banana" the search from 3 finds
// the "a" at 4, and the backward search from 5 finds the same one. string_count counts overlapping
// matches, so "aaaa" holds "aa" three times. string_ord_at gives 0 just past the end and -1 beyond
// that, while string_byte_at falls back to the last byte, 99 for "c".
TEST_F(StringTest, Measures_AndSearches) {
  struct Case {
    const char* name;
    std::vector<const char*> texts;
    std::vector<double> numbers;  // appended after the texts
    double expected;
  } cases[] = {
      {"string_length", {"h\xC3\xA9llo"}, {}, 5},
      {"string_byte_length", {"h\xC3\xA9llo"}, {}, 6},
      {"string_pos", {"", "abc"}, {}, 1},
      {"string_pos", {"d", "abc"}, {}, 0},
      {"string_pos", {"\xC3\xA9", "a\xC3\xA9"}, {}, 2},
      {"string_last_pos", {"a", "banana"}, {}, 6},
      {"string_last_pos_ext", {"a", "banana"}, {5}, 4},
      {"string_last_pos_ext", {"a", "abc"}, {10}, 1},
      {"string_pos_ext", {"a", "banana"}, {3}, 4},
      {"string_pos_ext", {"a", "banana"}, {-1}, 0},
      {"string_count", {"aa", "aaaa"}, {}, 3},
      {"string_ord_at", {"abc"}, {4}, 0},
      {"string_ord_at", {"abc"}, {5}, -1},
      {"string_byte_at", {"abc"}, {10}, 99},
      {"string_ord_at", {"a\xE2\x82\xAC"}, {2}, 0x20AC},
  };
  for (const Case& c : cases) {
    std::vector<RValue> args;
    for (const char* text : c.texts) args.push_back(Str(text));
    for (double number : c.numbers) args.push_back(Num(number));
    // Call takes a braced list, so the argument count is spelled out case by case. A row with more
    // than three arguments would leave this pointer null and crash at the comparison.
    const RValue* result = nullptr;
    if (args.size() == 1) result = &Call(c.name, {args[0]});
    if (args.size() == 2) result = &Call(c.name, {args[0], args[1]});
    if (args.size() == 3) result = &Call(c.name, {args[0], args[1], args[2]});
    EXPECT_EQ(Real(*result), c.expected) << c.name << " " << c.texts[0];
  }
  EXPECT_EQ(Real(Call("string_length", {Num(0.5)})), 4);  // the text "0.50"
  // An empty prefix matches, and a suffix longer than the text doesn't.
  EXPECT_EQ(Call("string_starts_with", {Str("abc"), Str("")}).val, 1);
  EXPECT_EQ(Call("string_ends_with", {Str("abc"), Str("abcd")}).val, 0);
}

TEST_F(StringTest, Cuts_AndEdits) {
  struct Case {
    const char* name;
    const char* text;
    double a, b;
    const char* expected;
  } cases[] = {
      {"string_copy", "hello", 0, 2, "he"},
      {"string_copy", "hello", 4, 10, "lo"},
      {"string_copy", "hello", 7, 1, ""},
      {"string_delete", "abcdef", -1, 1, "abcde"},
      {"string_delete", "abcdef", 3, -2, "adef"},
      {"string_delete", "abcdef", 0, 1, "bcdef"},
      {"string_delete", "", 1, 1, ""},
  };
  // Start 0 acts as 1, and a count past the end is cut off. In string_delete, a negative position
  // counts from the end, so -1 removes the "f"; a negative count runs backwards, so 3 with -2
  // removes characters 3 and 2, leaving "adef".
  for (const Case& c : cases)
    EXPECT_EQ(Text(Call(c.name, {Str(c.text), Num(c.a), Num(c.b)})), c.expected) << c.name << c.a << c.b;
  EXPECT_EQ(Text(Call("string_char_at", {Str("abc"), Num(4)})), "");
  EXPECT_EQ(Text(Call("string_char_at", {Str("a\xC3\xA9"), Num(2)})), "\xC3\xA9");
  EXPECT_EQ(Text(Call("string_insert", {Str("X"), Str("abc"), Num(100)})), "abcX");
  // The search goes on after each replaced match, so there are two matches here, where
  // string_count finds three.
  EXPECT_EQ(Text(Call("string_replace_all", {Str("aaaa"), Str("aa"), Str("b")})), "bb");
  EXPECT_EQ(Text(Call("string_replace", {Str("a-b-c"), Str("-"), Str("+")})), "a+b-c");
  EXPECT_EQ(Text(Call("string_repeat", {Str("ab"), Num(3)})), "ababab");
  EXPECT_EQ(Text(Call("string_repeat", {Str("ab"), Num(-1)})), "");
  // A zero byte written at position 2 ends the text there.
  EXPECT_EQ(Text(Call("string_set_byte_at", {Str("abc"), Num(2), Num(0)})), "a");
  // Writing past the end is an error, whereas string_byte_at accepts such a position.
  EXPECT_NE(LastError([&] {
              Call("string_set_byte_at", {Str("abc"), Num(4), Num(65)});
            }).find("string_set_byte_at : index beyond end of string"),
            std::string::npos);
}

TEST_F(StringTest, Case_FiltersAndTrims) {
  EXPECT_EQ(Text(Call("string_upper", {Str("abc\xC3\xA9")})), "ABC\xC3\x89");
  EXPECT_EQ(Text(Call("string_lower", {Str("\xF0\x9F\x98\x80X")})),
            "\xF0\x9F\x98\x80x");  // above U+FFFF: kept
  // The superscript two is not taken for a digit. The literal is split because a hex escape would
  // otherwise swallow the 3 that follows it.
  EXPECT_EQ(Text(Call("string_digits", {Str("a1b\xC2\xB2"
                                            "3")})),
            "13");
  // Only the unaccented letters stay; the two-byte one is dropped.
  EXPECT_EQ(Text(Call("string_letters", {Str("h\xC3\xA9llo")})), "hllo");
  // Default trimming also takes the no-break space U+00A0 and the ideographic space U+3000.
  EXPECT_EQ(Text(Call("string_trim", {Str("  \xC2\xA0text\xE3\x80\x80 ")})), "text");
  EXPECT_EQ(Text(Call("string_trim", {Str("xxabxx"), Strings({"x"})})), "ab");
  // "abc" is removed twice, leaving "d". Taking "ab" first would have stopped at "cabcd".
  EXPECT_EQ(Text(Call("string_trim_start", {Str("abcabcd"), Strings({"abc", "ab"})})), "d");
  EXPECT_EQ(Text(Call("string_trim_end", {Str("abc"), Strings({"", "c"})})),
            "ab");  // an empty string never loops
  EXPECT_NE(LastError([&] {
              Call("string_trim", {Str("a"), Num(1), Num(2)});
            }).find("string_trim :: function expects either 1 or 2 arguments"),
            std::string::npos);
  // A plain # becomes a carriage return and line feed; one behind a backslash stays and loses the
  // backslash.
  EXPECT_EQ(Text(Call("string_hash_to_newline", {Str("a#b\\#c")})), "a\r\nb#c");
}

TEST_F(StringTest, SplitAndJoin) {
  using V = std::vector<std::string>;
  // The third argument drops empty parts and the fourth limits the splits, leaving the rest whole
  // as in "b,c". The parentheses around V{...} keep the macro from splitting at its commas.
  EXPECT_EQ(Parts(Call("string_split", {Str("a,,b"), Str(",")})), (V{"a", "", "b"}));
  EXPECT_EQ(Parts(Call("string_split", {Str("a,,b"), Str(","), Num(1)})), (V{"a", "b"}));
  EXPECT_EQ(Parts(Call("string_split", {Str(",a,"), Str(",")})), (V{"", "a", ""}));
  EXPECT_EQ(Parts(Call("string_split", {Str(""), Str(",")})), (V{""}));
  EXPECT_EQ(Parts(Call("string_split", {Str(""), Str(","), Num(1)})), V{});
  EXPECT_EQ(Parts(Call("string_split", {Str("a,b,c"), Str(","), Num(0), Num(1)})), (V{"a", "b,c"}));
  EXPECT_EQ(Parts(Call("string_split_ext", {Str("a-b_c"), Strings({"-", "_"})})), (V{"a", "b", "c"}));
  // The single dash, listed first, matches twice, which leaves an empty part between. Matching
  // "--" would give just two parts.
  EXPECT_EQ(Parts(Call("string_split_ext", {Str("a--b"), Strings({"-", "--"})})), (V{"a", "", "b"}));
  // Only empty delimiters: nothing splits, and the whole text is the last part by the usual rule.
  EXPECT_EQ(Parts(Call("string_split_ext", {Str("ab"), Strings({"", ""})})), (V{"ab"}));
  EXPECT_EQ(Parts(Call("string_split_ext", {Str(""), Strings({""}), Num(1)})), V{});
  EXPECT_EQ(Parts(Call("string_split_ext", {Num(5), Strings({""})})), (V{"5"}));
}

// An empty delimiter, or no splits allowed, gives the first argument itself, not its text.
TEST_F(StringTest, SplitWithoutSplittingKeepsTheFirstArgument) {
  struct Case {
    const char* name;
    std::vector<RValue> arguments;
  };
  const Case cases[] = {
      {"string_split", {Num(123), Str("")}},
      {"string_split", {Num(123), Str(","), Num(0), Num(0)}},
      {"string_split", {Num(123), Str(","), Num(1), Num(-2)}},
      {"string_split_ext", {Num(123), Strings({","}), Num(0), Num(0)}},
  };
  for (const Case& c : cases) {
    const RValue& parts = CallWith(nullptr, nullptr, c.name, c.arguments);
    ASSERT_EQ(script::ArrayLength(parts), 1) << c.name;
    // The kind is checked as well as the value, because a text "123" would look the same once
    // rendered.
    EXPECT_TRUE(script::IsKind(parts.pArray->m_elements[0], script::ValueKind::Real)) << c.name;
    EXPECT_EQ(parts.pArray->m_elements[0].val, 123) << c.name;
  }
  using V = std::vector<std::string>;
  EXPECT_EQ(Parts(Call("string_split", {Str(""), Str(""), Num(1)})), (V{""})) << "kept even when empty";
  EXPECT_EQ(Text(Call("string_join", {Str(", "), Num(1), Str("a"), Num(2.5)})), "1, a, 2.50");
  EXPECT_EQ(Text(Call("string_join", {Str(",")})), "");
  // Offset -1 starts at the last element and count -2 walks backwards, so "c" comes before "b".
  EXPECT_EQ(Text(Call("string_join_ext", {Str("-"), Strings({"a", "b", "c"}), Num(-1), Num(-2)})), "c-b");
  // This message counts arguments from 0, so argument 1 is the second.
  EXPECT_NE(LastError([&] {
              Call("string_join_ext", {Str("-"), Num(1)});
            }).find("string_join_ext :: argument 1 is not an array"),
            std::string::npos);
}

}  // namespace
}  // namespace builtins
