#include "game/tsl/Tsl.h"

#include <gtest/gtest.h>

#include <string>

#include "runner/script/Builtin_Functions.h"
#include "runner/script/Script_Exception.h"
#include "runner/script/String_Record.h"
#include "runner/world/Event_Dispatch.h"
#include "tests/support/Link_Record.h"
#include "tests/world/World_Fixture.h"

namespace {

using tsl::Value;

tsl::Variable v_hp{"hp"};
tsl::Variable v_spawned{"spawned"};
tsl::Variable v_log{"log"};
tsl::Builtin b_double_it{"double_it"};

// A built-in registered by the test: twice its argument.
void DoubleIt(script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int p_argc, script::RValue* p_args) {
  script::RValueSetReal(&r_result, p_argc > 0 ? p_args[0].val * 2 : 0);
}

// function scr_heal(amount) { hp += amount; return hp; }
script::RValue& tsl_Script_scr_heal(script::VVObjectBase* self, script::VVObjectBase* other, script::RValue& result,
                                    int argc, script::RValue** args) {
  tsl::Scope scope("tsl_Script_scr_heal", 1);
  tsl::Arguments arguments(argc, args, 1);
  tsl::Self me(self);
  scope.Line(2);
  me[v_hp] += arguments[0];
  return tsl::Return(result, me[v_hp]);
}

// Create: hp = 10; global.spawned += 1; log = "made";
void tsl_Object_o_tester_Create_0(script::VVObjectBase* self, script::VVObjectBase*) {
  tsl::Scope scope("tsl_Object_o_tester_Create_0", 1);
  tsl::Self me(self);
  me[v_hp] = 10;
  scope.Line(2);
  tsl::Global()[v_spawned] = Value(tsl::Global()[v_spawned]) + 1;
  scope.Line(3);
  me[v_log] = "made";
}

// Step: hp = double_it(scr_heal(5)); if (hp > 100) throw "too much";
void tsl_Object_o_tester_Step_0(script::VVObjectBase* self, script::VVObjectBase* other) {
  tsl::Scope scope("tsl_Object_o_tester_Step_0", 1);
  tsl::Self me(self);
  Value healed = tsl::CallScript(tsl_Script_scr_heal, self, other, 5);
  me[v_hp] = tsl::Call(b_double_it, self, other, healed);
  scope.Line(2);
  Value hp = me[v_hp];
  if (hp > Value(100)) tsl::Throw(Value(std::string("too much: ") + hp.Text()));
}

class TslTest : public world::testing_support::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    script::ClearBuiltinFunctions();
    script::RegisterBuiltinFunction("double_it", DoubleIt, 1);
    ASSERT_TRUE(tsl::ResolveNames().empty());
    m_sites[0] = script::CallSite{"tsl_Object_o_tester_Create_0", nullptr, tsl_Object_o_tester_Create_0, nullptr};
    m_sites[1] = script::CallSite{"tsl_Object_o_tester_Step_0", nullptr, tsl_Object_o_tester_Step_0, nullptr};
    m_link.Install(m_sites);
    wad::ObjectDesc tester = Named("o_tester");
    tester.events = {{world::EventKind::Create, 0, 0}, {world::EventKind::Step, 0, 1}};
    ASSERT_TRUE(LoadObjects({tester}));
    tsl::Global()[v_spawned] = 0;
  }
  void TearDown() override {
    WorldTest::TearDown();
    script::ClearBuiltinFunctions();
  }
  script::CallSite m_sites[2];
  ::testing_support::TestLinkRecord m_link;
};

TEST_F(TslTest, EventsWrittenWithTheFacadeReadAndWriteVariablesAndCall) {
  world::CInstance* instance = Spawn(0);
  ASSERT_TRUE(world::PerformEventSafe(instance, instance, world::EventKind::Create, 0));
  EXPECT_EQ(Value(tsl::Self(instance)[v_hp]).Real(), 10.0);
  EXPECT_EQ(Value(tsl::Global()[v_spawned]).Real(), 1.0);
  EXPECT_EQ(Value(tsl::Self(instance)[v_log]).Text(), "made");
  ASSERT_TRUE(world::PerformEventSafe(instance, instance, world::EventKind::Step, 0));
  EXPECT_EQ(Value(tsl::Self(instance)[v_hp]).Real(), 30.0) << "(10 + 5) * 2";
}

TEST_F(TslTest, AThrowInsideAnEventPutsTheRuntimeBack) {
  world::CInstance* instance = Spawn(0);
  tsl::Self{instance}[v_hp] = 60;
  Value text("kept");
  int32_t count_before = text.pString->m_count.load();
  script::StackTraceFrame* frames_before = script::StackTraceInnermost();
  int32_t depth_before = script::GCContextStackDepth();
  std::string caught;
  try {
    tsl::Scope outer("test_outer", 1);
    Value copy = text;
    world::PerformEvent(instance, instance, 0, world::EventKind::Step, 0, false);
  } catch (const script::VVTSLException& p_exception) {
    caught = script::StringText(p_exception.Value());
  }
  EXPECT_EQ(caught, "too much: 130");
  EXPECT_EQ(script::StackTraceInnermost(), frames_before);
  EXPECT_EQ(script::GCContextStackDepth(), depth_before);
  EXPECT_EQ(text.pString->m_count.load(), count_before);
  EXPECT_EQ(world::EventNestingDepth(), 0);
}

TEST_F(TslTest, WithRunsTheBodyForEachInstanceAndPutsSelfBack) {
  world::CInstance* a = Spawn(0);
  world::CInstance* b = Spawn(0);
  script::VVObjectBase* self = m_global;
  script::VVObjectBase* other = nullptr;
  int passes = 0;
  tsl::With(Value(0), self, other, [&](script::VVObjectBase* p_self) {
    tsl::Self{p_self}[v_hp] = 7;
    ++passes;
  });
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(self, m_global);
  EXPECT_EQ(Value(tsl::Self(a)[v_hp]).Real(), 7.0);
  EXPECT_EQ(Value(tsl::Self(b)[v_hp]).Real(), 7.0);
}

TEST_F(TslTest, ValuesKeepTheirReferencesAndCompareAsScriptsDo) {
  Value array = tsl::NewArray({Value(1), Value("two"), Value(3.5)});
  Value same = array;
  EXPECT_EQ(array.Length(), 3);
  EXPECT_EQ(array.At(1).Text(), "two");
  EXPECT_TRUE(Value(0.1) + Value(0.2) == Value(0.3)) << "compared with the runtime's epsilon";
  EXPECT_FALSE(bool(Value(0.4)));
  EXPECT_TRUE(bool(Value(0.6)));
  Value text = Value("ab") + Value("cd");
  EXPECT_EQ(text.Text(), "abcd");
  Value moved = std::move(text);
  EXPECT_TRUE(text.IsUndefined());
  EXPECT_EQ(moved.Text(), "abcd");
}

}  // namespace
