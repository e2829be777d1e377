// JSON to and from script values and container trees: round trips, markers, number rules,
// cycles, trailing text, filters, malformed input and the ds forms.
#include <json-c/json.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runner/data/Json_Convert.h"
#include "runner/script/Script.h"
#include "tests/data/Ds_Fixture.h"

namespace data {
namespace {

using script::RValue;
using script::ValueKind;

// The keys a filter saw, in call order.
std::vector<std::string>& FilterKeys() {
  // The filter is a plain function without a place for state of its own, so the keys live in a
  // static that SetUp clears before each test.
  static std::vector<std::string> keys;
  return keys;
}

// Records the key and gives back the value; numbers come back doubled so the effect shows.
void RecordingFilter(RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int, RValue* p_args) {
  // The root value has no key and is recorded as an empty text, as is an argument without any
  // text.
  FilterKeys().push_back(p_args[0].pString && p_args[0].pString->m_text ? p_args[0].pString->m_text : "");
  // Only reals change; containers, texts and the rest pass through as they are, so a filter call
  // on the root array leaves the array intact.
  if (script::IsKind(p_args[1], ValueKind::Real))
    script::RValueSetReal(&r_result, p_args[1].val * 2);
  else
    script::RValueAssign(&r_result, &p_args[1]);
}

class JsonTest : public testing_support::DsTest {
 protected:
  // The base class sets up first, then the JSON built-ins and the filter are registered, so that
  // scripts can find them by name.
  void SetUp() override {
    DsTest::SetUp();
    RegisterJsonFunctions();
    script::RegisterBuiltinFunction("recording_filter", RecordingFilter, 2);
    FilterKeys().clear();
  }
  void TearDown() override {
    // The setting outlives a test, so it is put back here even if the test that turned it on
    // stopped early.
    script::GetConversionSettings().json_trailing_text = false;
    DsTest::TearDown();
  }

  std::string Stringify(const RValue& p_value) { return Text(Call("json_stringify", {p_value})); }
  const RValue& Parse(const char* p_text) { return Call("json_parse", {Str(p_text)}); }
  // Gives an empty text when parsing raises no error.
  std::string ParseError(const char* p_text) {
    return LastError([&] { Parse(p_text); });
  }
  // Scripts pass a function as its index number, so the filter is looked up by name and handed
  // over as a number. If the lookup fails, the test fails and the index stays -1.
  RValue Filter() {
    int32_t index = -1;
    EXPECT_TRUE(script::FindFunctionIndexByName("recording_filter", &index));
    return Num(index);
  }
  // Null for a missing member and for a value that is no struct, so a test can check for absence.
  // Tests that dereference it directly count on the member being there.
  static const RValue* Member(const RValue& p_struct, const char* p_name) {
    return script::IsKind(p_struct, ValueKind::Object) ? p_struct.pObj->FindVariableByName(p_name) : nullptr;
  }
};

TEST_F(JsonTest, RoundTrip_KeepsStructsArraysTextsAndNumbers) {
  // Mixes escaped quotes, slashes, a surrogate pair, exponents, empty containers and an integer
  // above the 32-bit range in one document.
  const char* document =
      R"({"name":"Ca\u00e7a \"quoted\" \\ / \u2603 \ud83d\udc1f","scores":[1,2.5,-3e-07,1e+300,0.1],)"
      R"("nested":{"ok":true,"none":null,"deeper":[[],{}]},"big":3000000000,"small":3})";
  const RValue& parsed = Parse(document);
  ASSERT_TRUE(script::IsKind(parsed, ValueKind::Object));
  // The literal is split after \xa7 because the "a" that follows would be read as another hex
  // digit.
  EXPECT_EQ(Text(*Member(parsed, "name")),
            "Ca\xc3\xa7"
            "a \"quoted\" \\ / \xe2\x98\x83 \xf0\x9f\x90\x9f");
  // 3000000000 does not fit 32 bits and becomes an Int64, while the small 3 becomes a real like
  // other numbers.
  EXPECT_TRUE(script::IsKind(*Member(parsed, "big"), ValueKind::Int64));
  EXPECT_EQ(Member(parsed, "big")->v64, 3000000000LL);
  EXPECT_TRUE(script::IsKind(*Member(parsed, "small"), ValueKind::Real));
  const RValue* nested = Member(parsed, "nested");
  ASSERT_NE(nested, nullptr);
  EXPECT_TRUE(script::IsKind(*Member(*nested, "ok"), ValueKind::Bool));
  EXPECT_TRUE(script::IsUndefined(*Member(*nested, "none")));

  // Written and read again, the text is stable and every number comes back equal.
  std::string once = Stringify(parsed);
  // The first writing may differ from the source in spacing and escapes, so stability is checked
  // from the second one on.
  const RValue& again = Parse(once.c_str());
  EXPECT_EQ(Stringify(again), once);
  const RValue* scores = Member(again, "scores");
  ASSERT_EQ(script::ArrayLength(*scores), 5);
  // Compared exactly, not nearly: the written digits must be enough to give back the same double.
  EXPECT_EQ(scores->pArray->m_elements[2].val, -3e-07);
  EXPECT_EQ(scores->pArray->m_elements[3].val, 1e300);
  EXPECT_EQ(scores->pArray->m_elements[4].val, 0.1);
  EXPECT_NE(once.find(R"(\/)"), std::string::npos) << "a slash is written escaped: " << once;
}

// Records that name their members in other orders, or with names that differ only in length,
// each get their own members.
TEST_F(JsonTest, RecordsWithOtherMemberOrdersKeepTheirOwnNames) {
  // The second record starts with "ab" where the first had "a", the third swaps the order, and the
  // last has an empty name. A reader that reused names by position or by a shared beginning would
  // mix them up.
  const RValue& parsed = Parse(R"([{"a":1,"b":2},{"ab":5,"a":6},{"b":3,"a":4},{"":7,"a":8}])");
  ASSERT_TRUE(script::IsKind(parsed, ValueKind::Array));
  struct Case {
    int record;
    const char* name;
    double value;
  };
  const Case cases[] = {{0, "a", 1}, {0, "b", 2}, {1, "ab", 5}, {1, "a", 6},
                        {2, "b", 3}, {2, "a", 4}, {3, "", 7},   {3, "a", 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.record) + " " + c.name);
    const RValue* member = Member(parsed.pArray->m_elements[c.record], c.name);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->val, c.value);
  }
  EXPECT_EQ(Member(parsed.pArray->m_elements[1], "b"), nullptr) << "no member from an earlier record";
}

TEST_F(JsonTest, Markers_CarryWhatJsonCannotHold) {
  EXPECT_EQ(Stringify(Numbers({NAN, INFINITY, -INFINITY})), R"(["@@nan$$","@@infinity$$","@@-infinity$$"])");
  const RValue& reals = Parse(R"(["@@nan$$","@@infinity$$","@@-infinity$$","@@nan$$ "])");
  EXPECT_TRUE(std::isnan(reals.pArray->m_elements[0].val));
  EXPECT_EQ(reals.pArray->m_elements[1].val, INFINITY);
  EXPECT_EQ(reals.pArray->m_elements[2].val, -INFINITY);
  EXPECT_TRUE(script::IsKind(reals.pArray->m_elements[3], ValueKind::String)) << "only whole-text matches";

  struct Case {
    int64_t value;
    const char* text;
  };
  // Strictly between the 32-bit limits an integer is written plain; the limits themselves go out
  // as reals with ".0". Above 2^53 a double can't hold every integer, so 2^53 + 1 goes out as a
  // marked text with its hex digits, 20000000000001.
  for (const Case& test :
       {Case{2147483647, "2147483647.0"}, Case{2147483646, "2147483646"},
        Case{-2147483648LL, "-2147483648.0"}, Case{(1LL << 53) + 1, R"("@i64@20000000000001$i64$")"}})
    EXPECT_EQ(Stringify(Int64(test.value)), test.text);
  const RValue& big = Parse(R"("@i64@20000000000001$i64$")");
  ASSERT_TRUE(script::IsKind(big, ValueKind::Int64));
  EXPECT_EQ(big.v64, (1LL << 53) + 1);
  EXPECT_TRUE(script::IsKind(Parse(R"("@i64@12345")"), ValueKind::String)) << "no suffix: stays a string";
  EXPECT_TRUE(
      script::IsKind(Call("json_parse", {Str(R"("@@nan$$")"), Undefined(), Num(1)}), ValueKind::String))
      << "keep-strings switch";

  // A live map handle goes out as its marker and comes back as the same handle.
  RValue map = Call("ds_map_create");
  std::string marker = Stringify(map);
  EXPECT_EQ(marker, "\"@ref ds_map(" + std::to_string(Index(map)) + ")\"");
  const RValue& back = Parse(marker.c_str());
  ASSERT_TRUE(script::IsKind(back, ValueKind::Ref));
  EXPECT_EQ(back.v64, map.v64);
  Call("ds_map_destroy", {map});
  // The marker still names the old index, but an index is only accepted while its map exists.
  EXPECT_EQ(script::RefIndex(Parse(marker.c_str())), -1) << "a destroyed map reads back as -1";
}

TEST_F(JsonTest, Cycles_AreWrittenAsNull) {
  RValue self;
  script::CreateStructValue(&self);
  m_global->SetMemberRValue("kept", &self);
  self.pObj->SetMemberReal("a", 1);
  self.pObj->SetMemberRValue("me", &self);
  // While self is being written it meets itself again under "me"; writing null there ends what
  // would be an endless descent. The 1 shows as 1.0 because it was stored as a real.
  EXPECT_EQ(Stringify(self), R"({"a":1.0,"me":null})");
}

TEST_F(JsonTest, TrailingText_IsRefusedUnlessTheGameAllowsIt) {
  EXPECT_NE(ParseError("{} word").find("JSON parse error : extra characters at the end of JSON"),
            std::string::npos);
  // Blanks, tabs and line ends after the value are no trailing text and pass even under the strict
  // setting.
  EXPECT_EQ(ParseError("{} \t\n "), "");
  script::GetConversionSettings().json_trailing_text = true;
  EXPECT_EQ(ParseError("{} word"), "");
}

TEST_F(JsonTest, Malformed_IsRefusedWithTheParsersError) {
  // Far deeper than the parser's limit, so the parse must end in an error and not in an exhausted
  // stack.
  std::string deep(100000, '[');
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"a":)", "JSON parse error : unexpected end of data"},
      {deep, "JSON parse error : nesting too deep"},
      {"\"\xff\xfe\"", "JSON parse error : invalid utf-8 string"},
      {"{\"a\" 1}", "JSON parse error : "},
      {"", "JSON parse error : unexpected end of data"},
      {" \t\n", "JSON parse error : unexpected end of data"},
  };
  // Looks for the text inside the error, since the raised message may hold more around it.
  for (const Case& test : cases)
    EXPECT_NE(ParseError(test.text.c_str()).find(test.error), std::string::npos)
        << test.text.substr(0, 20) << ": " << ParseError(test.text.c_str());
  // A valid document whose value happens to be undefined, not a failed parse.
  EXPECT_TRUE(script::IsUndefined(Parse("null")));
  EXPECT_NE(LastError([&] { Call("json_parse", {Num(1)}); }).find("json_parse : expects a string argument"),
            std::string::npos);
  EXPECT_NE(LastError([&] { Call("json_stringify", {}); }).find("json_stringify expects a parameter"),
            std::string::npos);
}

TEST_F(JsonTest, Filters_SeeChildrenFirstWhenParsingAndParentsFirstWhenWriting) {
  const RValue& doubled = Call("json_parse", {Str("[1,2,3]"), Filter()});
  // Elements are visited from the last to the first, and the root, with its empty key, comes when
  // they are all done.
  EXPECT_EQ(FilterKeys(), (std::vector<std::string>{"2", "1", "0", ""}));
  EXPECT_EQ(Contents(doubled), (std::vector<double>{2, 4, 6}));
  FilterKeys().clear();
  // The 0 in front of the filter asks for plain output. Each 1 and 2 is doubled before it is
  // written, giving 2.0 and 4.0.
  EXPECT_EQ(Text(Call("json_stringify", {Numbers({1, 2}), Num(0), Filter()})), "[2.0,4.0]");
  EXPECT_EQ(FilterKeys(), (std::vector<std::string>{"", "0", "1"}));
}

TEST_F(JsonTest, DsForms_MarkNestedContainersAndWrapWhatIsNoObject) {
  RValue tree = Call("json_decode", {Str(R"({"list":[1,{"x":true}],"n":2})")});
  RValue list = Call("ds_map_find_value", {tree, Str("list")});
  // The map stores the list as a handle plus a mark that it is a list; json_encode needs that mark
  // to write the contents instead of a number.
  EXPECT_EQ(Call("ds_map_is_list", {tree, Str("list")}).val, 1);
  EXPECT_EQ(Real(Call("ds_list_size", {list})), 2);
  std::string encoded = Text(Call("json_encode", {tree}));  // members in the map's walk order
  // Booleans do not survive the ds forms: the true that was read comes back out as 1.0.
  EXPECT_NE(encoded.find(R"("list":[1.0,{"x":1.0}])"), std::string::npos) << encoded;
  EXPECT_NE(encoded.find(R"("n":2.0)"), std::string::npos) << encoded;

  // json_decode always has to give a map here, so a top level that is no object goes under the key
  // "default". Text that is not JSON is kept as it stands, and null as the text "null".
  RValue wrapped_text = Call("json_decode", {Str("not json")});
  EXPECT_EQ(Text(Call("ds_map_find_value", {wrapped_text, Str("default")})), "not json");
  RValue wrapped_null = Call("json_decode", {Str("null")});
  EXPECT_EQ(Text(Call("ds_map_find_value", {wrapped_null, Str("default")})), "null");
  RValue wrapped_array = Call("json_decode", {Str("[1,2]")});
  EXPECT_EQ(Call("ds_map_is_list", {wrapped_array, Str("default")}).val, 1);
  RValue wrapped_bool = Call("json_decode", {Str("true")});
  const RValue& truth = Call("ds_map_find_value", {wrapped_bool, Str("default")});
  EXPECT_TRUE(script::IsKind(truth, ValueKind::Real)) << truth.kind;
  EXPECT_EQ(truth.val, 1);

  // The same index stored without the mark is a plain number.
  RValue inner = Call("ds_list_create");
  RValue outer = Call("ds_map_create");
  Call("ds_map_add", {outer, Str("plain"), Num(Index(inner))});
  EXPECT_EQ(Text(Call("json_encode", {outer})), "{\"plain\":" + std::to_string(Index(inner)) + ".0}");
  Call("ds_map_add_list", {outer, Str("marked"), inner});
  EXPECT_NE(Text(Call("json_encode", {outer})).find(R"("marked":[])"), std::string::npos);
  // No map has this index, and the answer is an empty text.
  EXPECT_EQ(Text(Call("json_encode", {Num(9999)})), "");
}

// json_stringify writes its text straight from the values; the json-c tree of the same values
// (the path filters and data-structure trees take) must give the same text, plain and pretty.
// The direct reader takes plain JSON and gives the values json-c's tree converts to; anything
// outside plain JSON it declines, and json_parse then gives json-c's answer.
TEST_F(JsonTest, DirectReader_GivesTheTreesValuesAndDeclinesTheRest) {
  // Parses with json-c alone as the yardstick. The caller owns the returned tree and has to
  // release it.
  auto tree_of = [](const std::string& p_text) {
    json_tokener* tokener = json_tokener_new_ex(128);
    json_tokener_set_flags(tokener, JSON_TOKENER_VALIDATE_UTF8);
    // The length includes the terminating zero: without it json-c can't tell that a bare number
    // such as 7 is complete and would wait for more.
    json_object* tree = json_tokener_parse_ex(tokener, p_text.c_str(), int(p_text.size() + 1));
    const bool ok = json_tokener_get_error(tokener) == json_tokener_success;
    json_tokener_free(tokener);
    return std::pair<bool, json_object*>(ok, tree);
  };
  auto tree_text = [&](const std::string& p_text) {
    auto [ok, tree] = tree_of(p_text);
    script::ScopedRValue value;
    RValueFromJson(value.Get(), "", tree);
    // Released only after the conversion has read it. A failed parse leaves a null tree, which
    // json_object_put accepts.
    json_object_put(tree);
    return ok ? Stringify(value.Value()) : std::string("(error)");
  };
  auto direct_text = [&](const std::string& p_text, bool* r_read) {
    script::ScopedRValue value;
    *r_read = ReadJsonText(p_text.c_str(), p_text.size(), false, value.Get());
    return Stringify(value.Value());
  };
  // A hundred levels are within the 128 allowed to json-c above but more than the direct reader
  // takes, so this case must be declined and still parse.
  const std::string nested(100, '[');
  const std::string plain[] = {
      R"({"a":1,"b":[true,false,null],"c":"x","d":{}})",
      " \t\n[1, -0, 0.5, -1.25e-3, 1E+2, 2e1, 2147483647, 2147483648, -2147483648, 123456789012345678]\r\n",
      R"("caf\u00e9 \u2603 \u0041\u001f \n\"\\\/\b\f\r\t raw )"
      "\xc3\xa9 \xe2\x98\x83 \xf0\x9f\x90\x9f\xed\x9f\xbf\"",
      R"({"dup":1,"other":2,"dup":[3]})",
      R"([{"@ref":"@@nan$$"},"@i64@20000000000001$i64$","@@-infinity$$","@@nan$$ "])",
      "[[],{},[{}],[[[]]]]",
      R"("x")",
      "7",
      "0",
      "-0.0",
      "1.7976931348623157e308",
      "5e-324",
      "0.1",
      R"({"":{"":""}})",
      "null",
      "true",
  };
  for (const std::string& text : plain) {
    SCOPED_TRACE(text);
    // Starts at the opposite of the expected answer, so a reader that never set it would fail the
    // check; the declined loop starts from true for the same reason.
    bool read = false;
    std::string direct = direct_text(text, &read);
    EXPECT_TRUE(read);
    EXPECT_EQ(direct, tree_text(text));
    // The third way to the same value: json_parse as scripts call it has to agree with both
    // readers.
    EXPECT_EQ(Stringify(Parse(text.c_str())), direct);
  }
  // Declined does not mean invalid. The escaped surrogate pair, the 19-digit integer and the deep
  // nesting are proper JSON that is left to json-c, whereas an 18-digit integer is still read
  // directly above.
  const std::string declined[] = {
      "/*c*/ {}",
      R"({"a":1,})",
      "[1,]",
      "'single'",
      "NaN",
      "[Infinity]",
      "TRUE",
      "012",
      "1234567890123456789",
      "99999999999999999999999",
      R"("\ud83d\udc1f")",
      R"("\u0000x")",
      "\"a\x01b\"",
      "\"\xc0\xaf\"",
      "\"\xed\xa0\x80\"",
      "\"\xf4\x90\x80\x80\"",
      "\"\xe2\x98\"",
      "1e400",
      "\f{}",
      "[1 2]",
      nested + std::string(100, ']'),
      "",
      "{\"a\" 1}",
      "-",
      ".5",
      "1.",
      "+1",
      "[1e]",
      R"("\x41")",
      R"({"a":1)",
      "[true x]",
      "nul",
  };
  for (const std::string& text : declined) {
    SCOPED_TRACE(text.substr(0, 20));
    bool read = true;
    (void)direct_text(text, &read);
    EXPECT_FALSE(read);
    std::string expected = tree_text(text);
    // Where json-c fails too, json_parse must raise an error; where json-c copes, its value must
    // come through unchanged.
    if (expected == "(error)")
      EXPECT_NE(ParseError(text.c_str()), "");
    else
      EXPECT_EQ(Stringify(Parse(text.c_str())), expected);
  }
}

TEST_F(JsonTest, DirectWriter_GivesTheTreesText) {
  auto tree_text = [](const RValue& p_value, int p_flags) {
    json_object* tree = RValueToJson("", p_value);
    // json-c keeps this text inside the tree, so it is copied into a string before the tree is
    // released.
    std::string text = json_object_to_json_string_ext(tree, p_flags);
    json_object_put(tree);
    return text;
  };
  // The returned value refers to the same struct that the global holds, so members added through
  // it later belong to both.
  auto kept_struct = [&](const char* p_name) {
    RValue made;
    script::CreateStructValue(&made);
    m_global->SetMemberRValue(p_name, &made);
    return made;
  };
  // A struct whose prototype has members of its own, one of them shadowed.
  RValue base = kept_struct("proto_base");
  base.pObj->SetMemberReal("shared", 1);
  base.pObj->SetMemberString("inherited", "from the prototype");
  RValue derived = kept_struct("derived");
  // The writer has to include "inherited" from the prototype but write "shared" once, with the
  // struct's own 2 and not the prototype's 1.
  derived.pObj->m_prototype = base.pObj;
  derived.pObj->SetMemberReal("shared", 2);
  derived.pObj->SetMemberBool("flag", true);
  RValue cyclic = kept_struct("cyclic");
  cyclic.pObj->SetMemberRValue("me", &cyclic);
  // Covers the characters with short escapes, control characters without one, and bytes that need
  // no escaping.
  cyclic.pObj->SetMemberString("escapes", "q\"/\\\b\f\n\r\t\x01\x1f\x7f caf\xc3\xa9");
  RValue empty_struct = kept_struct("empty_struct");
  RValue empty_array = Array({});
  // Gathers negative zero, very large and very small reals, numbers without a JSON form and
  // integers on both sides of 2^53, along with the containers above, to compare nested values as
  // well as top-level ones.
  RValue mixed =
      Array({Num(1.0), Num(0.1), Num(-0.0), Num(1e20), Num(1e-7), Num(123456789.125), Num(1e16), Num(1e17),
             Num(NAN), Num(-INFINITY), derived, empty_array, empty_struct, cyclic, Int64(42),
             Int64(3000000000LL), Int64((1LL << 53) + 1), Undefined(), Array({Array({Num(2)})})});
  RValue map = Call("ds_map_create");

  // Each value is compared in both layouts. The map is a live handle at this point, so it goes out
  // as its marker, and it is destroyed only after its last use.
  for (const RValue* value : {&mixed, &derived, &cyclic, &empty_array, &empty_struct, &map}) {
    EXPECT_EQ(Stringify(*value), tree_text(*value, JSON_C_TO_STRING_PLAIN));
    EXPECT_EQ(Text(Call("json_stringify", {*value, Num(1)})), tree_text(*value, JSON_C_TO_STRING_PRETTY));
  }
  EXPECT_NE(Stringify(derived).find(R"("shared":2.0)"), std::string::npos) << "the struct's own member wins";
  EXPECT_NE(Stringify(derived).find(R"("inherited":"from the prototype")"), std::string::npos);
  Call("ds_map_destroy", {map});
}

}  // namespace
}  // namespace data
