// Type predicates, typeof, instanceof and the conversions.
#include <cmath>
#include <string>

#include "runner/builtins/Builtins.h"
#include "runner/script/Script.h"
#include "runner/world/World_Host.h"
#include "tests/support/Builtin_Call.h"

namespace builtins {
namespace {

using script::RValue;

// The tests call the built-ins by name through Call and read the returned value's fields. Structs,
// arrays and methods made in a test are also stored in the global struct, which keeps them
// reachable for the collector while further calls run.
class TypeTest : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    RegisterMathFunctions();
  }
  // Predicates answer with a number in val, and any value other than 0 counts as true.
  bool Is(const char* p_name, const RValue& p_value) { return Call(p_name, {p_value}).val != 0; }
};

TEST_F(TypeTest, Predicates_AndTypeof) {
  RValue truth, int64, ref, structure, method, array;
  script::RValueInitBool(&truth, true);
  script::RValueInitInt64(&int64, 5);
  script::RValueInitRef(&ref, 0x2000001, 3);
  script::CreateStructValue(&structure);
  script::RValueInitFunctionMethod(&method, 0, nullptr);
  script::RValueInitNewArray(&array, 1);
  m_global->SetMemberRValue("kept_struct", &structure);
  m_global->SetMemberRValue("kept_method", &method);
  m_global->SetMemberRValue("kept_array", &array);
  // The global member holds the array from here on, so the local reference is given up. The is_nan
  // check below fetches the array from the global struct for that reason.
  script::RValueFree(&array);
  // A method is a struct too, but a struct is not a method: the two predicates overlap in one
  // direction.
  EXPECT_TRUE(Is("is_struct", method));
  EXPECT_FALSE(Is("is_method", structure));
  EXPECT_TRUE(Is("is_method", method));
  EXPECT_TRUE(Is("is_numeric", truth));
  EXPECT_TRUE(Is("is_numeric", ref));
  EXPECT_FALSE(Is("is_numeric", Str("5")));
  // A string is converted to a number first: "abc" has none and counts as NaN, "12" becomes 12 and
  // does not. Undefined and arrays, having no number, count as NaN as well.
  EXPECT_TRUE(Is("is_nan", Str("abc")));
  EXPECT_FALSE(Is("is_nan", Str("12")));
  EXPECT_TRUE(Is("is_nan", Undefined()));
  EXPECT_TRUE(Is("is_nan", *m_global->FindVariableByName("kept_array")));
  EXPECT_TRUE(Is("is_infinity", Num(-INFINITY)));
  EXPECT_FALSE(Is("is_infinity", Str("word")));  // conversion errors are swallowed
  struct Case {
    RValue value;
    // The method case checks that typeof gives the narrower name, since is_struct holds for the
    // same value.
    const char* name;
  } cases[] = {{method, "method"}, {structure, "struct"}, {ref, "ref"},
               {truth, "bool"},    {int64, "int64"},      {Num(1), "number"}};
  for (const Case& c : cases) EXPECT_EQ(Text(Call("typeof", {c.value})), c.name);
  // A value that is no struct has no class name, so the answer is undefined rather than an error.
  EXPECT_TRUE(script::IsUndefined(Call("instanceof", {Num(1)})));
  EXPECT_EQ(Text(Call("instanceof", {method})), "function");
  // The argument count is checked by the built-in itself, so a second argument reaches it and is
  // reported under its own message.
  EXPECT_NE(LastError([&] {
              Call("instanceof", {Num(1), Num(2)});
            }).find("too many arguments to instanceof"),
            std::string::npos);
}

TEST_F(TypeTest, Conversions) {
  // Three bytes: 0x20AC >> 12 is 2, giving E2; the next six bits are 2, giving 82; the last six
  // are 0x2C, giving AC.
  EXPECT_EQ(Text(Call("chr", {Num(0x20AC)})), "\xE2\x82\xAC");
  // Code point 0 gives an empty text.
  EXPECT_EQ(Text(Call("chr", {Num(0)})), "");
  // The low byte is what counts: 0x141 & 0xFF is 0x41, the letter A.
  EXPECT_EQ(Text(Call("ansi_char", {Num(0x141)})), "A");
  // From U+10000 on: four bytes of the low 21 bits, whatever lies above them.
  struct Encoded {
    // Held as a double, as script numbers are, so that -1 can stand in the same table. Its low 21
    // bits are all ones and give F7 BF BF BF, while 0x200041 keeps just 0x41 and gives F0 80 81
    // 81.
    double code_point;
    const char* bytes;
  } four_byte_forms[] = {{0x1F600, "\xF0\x9F\x98\x80"},
                         {0x110000, "\xF4\x90\x80\x80"},
                         {0x200041, "\xF0\x80\x81\x81"},
                         {0x200000, "\xF0\x80\x80\x80"},
                         {-1, "\xF7\xBF\xBF\xBF"}};
  for (const Encoded& c : four_byte_forms)
    EXPECT_EQ(Text(Call("chr", {Num(c.code_point)})), c.bytes) << c.code_point;
  EXPECT_EQ(Real(Call("ord", {Str("")})), 0);
  // The first character is decoded and the rest ignored: C3 A9 gives 3 << 6 | 0x29, which is 0xE9.
  // The empty string above gives 0.
  EXPECT_EQ(Real(Call("ord", {Str("\xC3\xA9t\xC3\xA9")})), 0xE9);
  EXPECT_EQ(Real(Call("real", {Str("2.5")})), 2.5);
  EXPECT_EQ(Call("int64", {Num(7.9)}).kind, uint32_t(script::ValueKind::Int64));
  // The fraction is cut off, not rounded: 7.9 becomes 7.
  EXPECT_EQ(Call("int64", {Num(7.9)}).v64, 7);
  // 0.6 is true although it would be 0 as an integer, so the truth test must not go through a
  // truncation.
  EXPECT_EQ(Call("bool", {Num(0.6)}).val, 1);
}

TEST_F(TypeTest, IsInstanceOf_WalksThePrototypesOnly) {
  int32_t sqrt_index = -1;
  ASSERT_TRUE(script::FindFunctionIndexByName("sqrt", &sqrt_index));
  RValue parent, child, own_name_only, method;
  script::CreateStructValue(&parent);
  script::CreateStructValue(&child);
  script::CreateStructValue(&own_name_only);
  script::RValueInitFunctionMethod(&method, 0, nullptr);
  for (auto [name, value] :
       {std::pair{"parent", &parent}, {"child", &child}, {"own", &own_name_only}, {"method", &method}})
    m_global->SetMemberRValue(name, value);
  // child -> prototype named "sqrt" (a built-in's name stands for a constructor here) -> none.
  parent.pObj->SetClassName("sqrt");
  child.pObj->m_prototype = parent.pObj;
  own_name_only.pObj->SetClassName("sqrt");
  // The link is cleared explicitly so that the walk from this struct finds no prototype at all,
  // and its own name is the sole possible match.
  own_name_only.pObj->m_prototype = nullptr;
  // The constructor is passed as a plain number, the function's index.
  RValue sqrt_function = Num(sqrt_index);
  EXPECT_EQ(Call("is_instanceof", {child, sqrt_function}).val, 1);
  EXPECT_EQ(Call("is_instanceof", {own_name_only, sqrt_function}).val,
            0);  // its own class name is not looked at
  // A number that names no function gives 0, not an error. The same goes for a first argument that
  // is no struct, and for 16777221 (1 << 24 | 5) further down.
  EXPECT_EQ(Call("is_instanceof", {child, Num(-1)}).val, 0);
  EXPECT_EQ(Call("is_instanceof", {Num(3), sqrt_function}).val, 0);
  EXPECT_EQ(Call("is_instanceof", {child, Num(1 << 24 | 5)}).val, 0);
  // A method value counts as a function; a built-in's method names no script.
  int32_t function_index = -1;
  // The stub gives the name "function" an index to pass. That is the class name instanceof reports
  // for a method, and the body plays no part in the check.
  script::RegisterBuiltinFunction(
      "function", [](RValue&, script::VVObjectBase*, script::VVObjectBase*, int, RValue*) {}, 0);
  ASSERT_TRUE(script::FindFunctionIndexByName("function", &function_index));
  EXPECT_EQ(Call("is_instanceof", {method, Num(function_index)}).val, 1);
  EXPECT_EQ(Call("is_instanceof", {child, method}).val, 0);
}

TEST_F(TypeTest, HandleParse_ChecksTheHandleIsLive) {
  const world::World world_owner;  // instance handles are checked against the world's ids
  world::InstallWorldServices();
  int32_t sqrt_index = -1;
  ASSERT_TRUE(script::FindFunctionIndexByName("sqrt", &sqrt_index));
  // The two callbacks map index to name and name to index for a single sprite, number 2. "ref
  // sprite 3" fails in the first and "ref sprite spr_none" in the second.
  script::RegisterAssetKind(
      script::AssetKind::Sprite,
      [](int32_t p_index) -> const char* { return p_index == 2 ? "spr_fish" : nullptr; },
      [](const char* p_name) { return std::string(p_name) == "spr_fish" ? 2 : -1; });
  struct Case {
    const char* text;
    // The expected tag stays that of the named kind even when the handle is not live. Just the
    // index changes then, to -1 for a sprite and -4 for an instance.
    uint32_t tag;
    int32_t index;
  };
  const Case cases[] = {
      {"ref sprite 2", 0x1000001, 2},
      {"ref sprite 3", 0x1000001, -1},        // no such sprite
      {"ref sprite spr_fish", 0x1000001, 2},  // an asset by name
      {"ref sprite spr_none", 0x1000001, -1},
      {"ref layer 77 extra", 0x8000006, 77},  // layers are always live; words after the index ignored
      {"ref instance -4", 0x4000001, -4},
      {"ref instance 5", 0x4000001, -4},  // no such instance: no one
      {"ref script sqrt", 0x1000005, sqrt_index},
  };
  for (const Case& test : cases) {
    const RValue& parsed = Call("handle_parse", {Str(test.text)});
    ASSERT_TRUE(script::IsKind(parsed, script::ValueKind::Ref)) << test.text;
    EXPECT_EQ(script::RefTag(parsed), test.tag) << test.text;
    EXPECT_EQ(script::RefIndex(parsed), test.index) << test.text;
  }
  // These give undefined instead of a dead handle: no index, an unknown kind, a capital R (the
  // prefix is case sensitive) and no prefix.
  for (const char* text : {"ref sprite", "ref nothing 1", "Ref sprite 2", "sprite 2"})
    EXPECT_TRUE(script::IsUndefined(Call("handle_parse", {Str(text)}))) << text;
  // The sprite callbacks are registered outside the fixture, so they are taken out by hand, or
  // later tests in this process would still find the sprite.
  script::RegisterAssetKind(script::AssetKind::Sprite, nullptr, nullptr);
}

}  // namespace
}  // namespace builtins
