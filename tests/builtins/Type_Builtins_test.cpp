// Type predicates, typeof, instanceof and the conversions.
#include <cmath>
#include <string>

#include "runner/builtins/Builtins.h"
#include "runner/script/Script.h"
#include "tests/support/Builtin_Call.h"

namespace builtins {
namespace {

using script::RValue;

class TypeTest : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    RegisterMathFunctions();
  }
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
  script::RValueFree(&array);
  EXPECT_TRUE(Is("is_struct", method));
  EXPECT_FALSE(Is("is_method", structure));
  EXPECT_TRUE(Is("is_method", method));
  EXPECT_TRUE(Is("is_numeric", truth));
  EXPECT_TRUE(Is("is_numeric", ref));
  EXPECT_FALSE(Is("is_numeric", Str("5")));
  EXPECT_TRUE(Is("is_nan", Str("abc")));
  EXPECT_FALSE(Is("is_nan", Str("12")));
  EXPECT_TRUE(Is("is_nan", Undefined()));
  EXPECT_TRUE(Is("is_nan", *m_global->FindVariableByName("kept_array")));
  EXPECT_TRUE(Is("is_infinity", Num(-INFINITY)));
  EXPECT_FALSE(Is("is_infinity", Str("word")));  // conversion errors are swallowed
  struct Case {
    RValue value;
    const char* name;
  } cases[] = {{method, "method"}, {structure, "struct"}, {ref, "ref"}, {truth, "bool"}, {int64, "int64"}, {Num(1), "number"}};
  for (const Case& c : cases) EXPECT_EQ(Text(Call("typeof", {c.value})), c.name);
  EXPECT_TRUE(script::IsUndefined(Call("instanceof", {Num(1)})));
  EXPECT_EQ(Text(Call("instanceof", {method})), "function");
  EXPECT_NE(LastError([&] { Call("instanceof", {Num(1), Num(2)}); }).find("too many arguments to instanceof"),
            std::string::npos);
}

TEST_F(TypeTest, Conversions) {
  EXPECT_EQ(Text(Call("chr", {Num(0x20AC)})), "\xE2\x82\xAC");
  EXPECT_EQ(Text(Call("chr", {Num(0)})), "");
  EXPECT_EQ(Text(Call("ansi_char", {Num(0x141)})), "A");
  EXPECT_EQ(Real(Call("ord", {Str("")})), 0);
  EXPECT_EQ(Real(Call("ord", {Str("\xC3\xA9t\xC3\xA9")})), 0xE9);
  EXPECT_EQ(Real(Call("real", {Str("2.5")})), 2.5);
  EXPECT_EQ(Call("int64", {Num(7.9)}).kind, uint32_t(script::ValueKind::Int64));
  EXPECT_EQ(Call("int64", {Num(7.9)}).v64, 7);
  EXPECT_EQ(Call("bool", {Num(0.6)}).val, 1);
}

}  // namespace
}  // namespace builtins
