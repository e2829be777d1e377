// Struct constructors written with their opening and run by `tsl::New`, through the runtime's
// `new` of compiled code, on a script table that marks them as constructors.

#include <gtest/gtest.h>

#include <string>

#include "game/tsl/Tsl.h"
#include "runner/script/Script.h"
#include "tests/game/Builtin_Names.h"
#include "tests/script/Object_Fixture.h"

namespace {

using tsl::Value;

constinit tsl::Variable v_y{"y"};
constinit tsl::Variable v_made_by{"made_by"};

// function point(x, y) constructor { self.x = x; self.y = y ?? 0; made_by = other; }
TSL_CONSTRUCTOR(point, x, y) {
  self[t_x] = x;
  self[v_y] = y.IsUndefined() ? Value(0) : y;
  self[v_made_by] = Value(other);
}
// The constructor of a struct literal, spelled as the game data names it.
TSL_CONSTRUCTOR(___struct___12_40_tsl_Object_o_a_Create_0) {
  self[t_x] = script::StackTraceInnermost()->name;
}

// A constructor opened in a namespace of its source sees the namespace's names.
namespace depth_file {
constexpr double kDepth = 7;
TSL_CONSTRUCTOR_IN(depth_file, depth_point, x) {
  self[t_x] = x;
  self[v_y] = kDepth;
}
}  // namespace depth_file
TSL_CONSTRUCTOR_ENTRY_IN(depth_file, depth_point, "tsl_Script_depth_point")

class TslConstructTest : public script::testing_support::ScriptedObjectTest {
 protected:
  void SetUp() override {
    ScriptedObjectTest::SetUp();
    (void)tsl::ResolveNames({&t_x, &v_y, &v_made_by}, {});
    LoadScripts({{"tsl_Script_point", int32_t(0x80000000u), tsl_Script_point},
                 {"tsl_Script____struct___12@tsl_Object_o_a_Create_0", int32_t(0x80000001u),
                  tsl_Script____struct___12_40_tsl_Object_o_a_Create_0},
                 {"tsl_Script_depth_point", int32_t(0x80000002u), tsl_Script_depth_point}});
  }
};

TEST_F(TslConstructTest, NewRunsTheConstructorOnANewStructWithItsStaticStructAsPrototype) {
  script::VVObjectBase* caller = KeptPlain("caller");
  tsl::Context context("caller", caller, nullptr);
  const Value made = tsl::New(tsl_Script_point, 3);
  ASSERT_NE(made.Object(), nullptr);
  EXPECT_EQ(Value(made[t_x]).Real(), 3.0);
  EXPECT_EQ(Value(made[v_y]).Real(), 0.0) << "a missing argument is undefined";
  EXPECT_EQ(Value(made[v_made_by]).Object(), caller) << "other is the struct that made it";
  EXPECT_EQ(made.Object()->m_prototype, script::GetScriptStaticStruct(script::kFirstScriptFunction + 0));
  EXPECT_EQ(script::PendingConstructions(), 0) << "the constructor consumed its `new`";
  const Value second = tsl::New(tsl::Script(tsl_Script_point), 1, 2);
  EXPECT_NE(second.Object(), made.Object()) << "each `new` makes a new struct";
  EXPECT_EQ(Value(second[v_y]).Real(), 2.0);

  const Value literal = tsl::New(tsl_Script____struct___12_40_tsl_Object_o_a_Create_0);
  EXPECT_EQ(Value(literal[t_x]).Text(), "tsl_Script____struct___12@tsl_Object_o_a_Create_0");

  const Value deep = tsl::New(tsl_Script_depth_point, 4);
  ASSERT_NE(deep.Object(), nullptr);
  EXPECT_EQ(Value(deep[t_x]).Real(), 4.0);
  EXPECT_EQ(Value(deep[v_y]).Real(), 7.0) << "the body sees its namespace's names";
  EXPECT_EQ(deep.Object()->m_prototype, script::GetScriptStaticStruct(script::kFirstScriptFunction + 2));
  EXPECT_EQ(script::PendingConstructions(), 0) << "the entry point consumed its `new`";
}

TEST_F(TslConstructTest, AConstructorCalledWithoutNewIsReported) {
  script::VVObjectBase* target = KeptPlain("target");
  testing::internal::CaptureStdout();
  tsl::Context context("caller", target, nullptr);
  tsl::Call(tsl_Script_point, 5);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("calling a constructor directly"), std::string::npos);
}

}  // namespace
