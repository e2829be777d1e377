// The openings of compiled functions: one line names the function, the body returns what the
// script returns (undefined for nothing), named parameters take the arguments, frames carry the
// game data's name, and scripts are called by name like built-ins.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/tsl/Tsl.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Exception.h"
#include "runner/world/World.h"
#include "tests/game/Builtin_Names.h"
#include "tests/support/Link_Record.h"
#include "tests/world/World_Fixture.h"

namespace {

using tsl::undefined;
using tsl::Value;

// Its slot is resolved in SetUp, so bodies that store through it must run after the fixture is
// ready. The tests read it back to learn which frame was innermost while a body ran.
constinit tsl::Variable v_frame{"frame"};

// Each kind of result a script body can give. The entry points stand after the bodies, as the
// generated units place them.
TSL_SCRIPT(gives_number) {
  return 42;
}
TSL_SCRIPT(gives_variable) {
  return self[t_hp];
}
TSL_SCRIPT(gives_text) {
  return "text"_s;
}
TSL_SCRIPT(gives_bool) {
  return true;
}
TSL_SCRIPT(gives_nothing) {
  self[t_log] = "ran";
  return;
}
TSL_SCRIPT(falls_off) {
  self[t_log] = "fell";
}
TSL_SCRIPT(gives_undefined_or_value, flag) {
  // A false flag comes back as undefined, not as false, while 5 passes the check and comes back as
  // 5.
  if (!flag) return undefined;
  return flag;
}
// Returns of different kinds, the result type said after the opening.
TSL_SCRIPT(gives_mixed, which)->Value {
  // The returns are a number, a variable access, a text and a bool, which share no C++ type to
  // deduce, so each converts to the declared Value. The first test uses the position in its list
  // of expected results as which, so the order here must match that list; a value other than 0, 1
  // or 2 gives false.
  if (which == 0) return -1;
  if (which == 1) return self[t_hp];
  if (which == 2) return "many"_s;
  return false;
}
// function(a, b) { a += 1; return [argument_count, a, b]; }
TSL_SCRIPT(counts_and_changes, a, b) {
  // The change is made before the array is built, so the array shows the new value. Arguments {1}
  // give [2, 2, undefined]; {10, "b", "extra"} give [3, 11, "b"], the extra argument being counted
  // though no parameter names it.
  a += 1;
  return tsl::NewArray({arguments.Count(), a, b});
}
// The frame of a name the game data spells with '@'.
TSL_SCRIPT(anon_40_7_40_tsl_Object_o_tester_Create_0) {
  // A C++ identifier cannot hold '@', so the name returned here has to come from the string given
  // to the entry point below, not from the identifier.
  return script::StackTraceInnermost()->name;
}
// function scr_heal(amount) { hp += amount; return hp; }, called by name below.
TSL_SCRIPT(scr_heal, amount) {
  // The script has no holder of its own: called by name, it changes the hp of the caller's self
  // and hands back the new total.
  self[t_hp] += amount;
  return self[t_hp];
}
// Each line ties a body to a function that can be called as tsl_Script_ plus its name, and gives
// the frame's name as a separate string. The callable scr_heal takes the address of such a
// function, so it has to follow these lines.
TSL_SCRIPT_ENTRY(gives_number, "tsl_Script_gives_number")
TSL_SCRIPT_ENTRY(gives_variable, "tsl_Script_gives_variable")
TSL_SCRIPT_ENTRY(gives_text, "tsl_Script_gives_text")
TSL_SCRIPT_ENTRY(gives_bool, "tsl_Script_gives_bool")
TSL_SCRIPT_ENTRY(gives_nothing, "tsl_Script_gives_nothing")
TSL_SCRIPT_ENTRY(falls_off, "tsl_Script_falls_off")
TSL_SCRIPT_ENTRY(gives_undefined_or_value, "tsl_Script_gives_undefined_or_value")
TSL_SCRIPT_ENTRY(gives_mixed, "tsl_Script_gives_mixed")
TSL_SCRIPT_ENTRY(counts_and_changes, "tsl_Script_counts_and_changes")
TSL_SCRIPT_ENTRY(anon_40_7_40_tsl_Object_o_tester_Create_0, "tsl_Script_anon@7@tsl_Object_o_tester_Create_0")
TSL_SCRIPT_ENTRY(scr_heal, "tsl_Script_scr_heal")

// As the game's names header declares a script's callable.
constexpr tsl::Script scr_heal{tsl_Script_scr_heal};

// Create: hp = 10; log = the frame's name; Step: hp = scr_heal(5) * 2, then a throw past 100.
TSL_EVENT(o_tester, Create, 0) {
  self[t_hp] = 10;
  self[v_frame] = script::StackTraceInnermost()->name;
}
TSL_EVENT(o_tester, Step, 0) {
  // scr_heal stores its sum in hp first, then the doubled result overwrites it: from 10, hp
  // becomes 15 and then 30. The store comes before the check, so when the throw happens hp already
  // holds the value that is too large.
  self[t_hp] = scr_heal(5) * 2;
  if (self[t_hp] > 100) tsl::Throw("too much");
}
TSL_GLOBAL_SCRIPT(scr_setup) {
  self[t_log] = "set up";
}
TSL_ROOM_CREATION(rm_tester) {
  self[t_log] = script::StackTraceInnermost()->name;
}

// An event, a script, a global script, a room's creation code and an instance's pre-create code
// opened in a namespace of the source: their bodies see its names as written, and run under their
// entry points' names (placed, as the generated unit places them, after the source).
namespace tester_file {
// The bodies below use 12, 13, 14, 15 and 16, a different number each, so the hp or result a test
// reads tells which body ran.
constexpr int32_t kHp = 12;
TSL_EVENT_IN(tester_file, o_tester, Other, 10) {
  self[t_hp] = kHp;
  self[v_frame] = script::StackTraceInnermost()->name;
}
TSL_SCRIPT_IN(tester_file, gives_hp) {
  return kHp + 1;
}
TSL_GLOBAL_SCRIPT_IN(tester_file, scr_file_setup) {
  self[t_hp] = kHp + 2;
  self[t_log] = script::StackTraceInnermost()->name;
}
TSL_ROOM_CREATION_IN(tester_file, rm_file) {
  self[t_hp] = kHp + 3;
  self[t_log] = script::StackTraceInnermost()->name;
}
// The 4 becomes part of the entry point's name, tsl_RoomCC_rm_file_4_PreCreate.
TSL_INSTANCE_PRE_CREATE_IN(tester_file, rm_file, 4) {
  self[t_hp] = kHp + 4;
  self[t_log] = script::StackTraceInnermost()->name;
}
}  // namespace tester_file
// These stand outside tester_file, so the tests call the entry points unqualified; the first
// argument names the namespace where the body is found.
TSL_EVENT_ENTRY_IN(tester_file, o_tester, Other, 10)
TSL_SCRIPT_ENTRY_IN(tester_file, gives_hp, "tsl_Script_gives_hp")
TSL_GLOBAL_SCRIPT_ENTRY_IN(tester_file, scr_file_setup)
TSL_ROOM_CREATION_ENTRY_IN(tester_file, rm_file)
TSL_INSTANCE_PRE_CREATE_ENTRY_IN(tester_file, rm_file, 4)

class TslFunctionTest : public world::testing_support::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    (void)tsl::ResolveNames({&t_hp, &t_log, &v_frame}, {});
    // The sites are filled in before Install receives them, and their positions matter: the event
    // list below refers to them by index.
    m_sites[0] =
        script::CallSite{"tsl_Object_o_tester_Create_0", nullptr, tsl_Object_o_tester_Create_0, nullptr};
    m_sites[1] = script::CallSite{"tsl_Object_o_tester_Step_0", nullptr, tsl_Object_o_tester_Step_0, nullptr};
    m_link.Install(m_sites);
    wad::ObjectDesc tester = Named("o_tester");
    // The last number of each event is its index in m_sites, 0 for Create and 1 for Step.
    // Reordering one list without the other would run the wrong body.
    tester.events = {{world::EventKind::Create, 0, 0}, {world::EventKind::Step, 0, 1}};
    ASSERT_TRUE(LoadObjects({tester}));
  }
  // Runs a script's entry point as the runner does, over a result that holds a value already.
  static Value RunEntry(script::CompiledFunction p_entry, script::VVObjectBase* p_self,
                        std::vector<Value> p_arguments) {
    // The pointers refer to elements of p_arguments, so that vector must not grow or be reassigned
    // until the call has returned.
    std::vector<script::RValue*> pointers;
    for (Value& argument : p_arguments) pointers.push_back(&argument);
    // The old text makes a missing write visible: a body that returns nothing has to replace it
    // with undefined, or the caller would still see "left over".
    Value result("left over");
    p_entry(p_self, p_self, result, int(pointers.size()), pointers.data());
    return result;
  }
  script::CallSite m_sites[2];
  ::testing_support::TestLinkRecord m_link;
};

TEST_F(TslFunctionTest, ScriptBodiesGiveWhatTheyReturnAndUndefinedForNothing) {
  world::CInstance* instance = Spawn(0);
  // This 7 is what gives_variable returns, and also gives_mixed when which is 1.
  tsl::Holder{instance}[t_hp] = 7;
  struct Case {
    const char* what;
    script::CompiledFunction entry;
    Value expected;
  };
  const std::vector<Case> cases = {
      {"a number", tsl_Script_gives_number, 42},
      {"a variable", tsl_Script_gives_variable, 7},
      {"a text constant", tsl_Script_gives_text, "text"},
      {"a bool", tsl_Script_gives_bool, true},
      {"return;", tsl_Script_gives_nothing, Value()},
      {"the end of the body", tsl_Script_falls_off, Value()},
  };
  for (const Case& test : cases) {
    const Value result = RunEntry(test.entry, instance, {});
    // Kind and value are checked separately, so a result that compares equal but has another kind
    // still fails.
    EXPECT_EQ(script::KindOf(result), script::KindOf(test.expected)) << test.what << ": " << result.Text();
    EXPECT_TRUE(test.expected.IsUndefined() ? result.IsUndefined() : result == test.expected) << test.what;
  }
  // The cases run in order, gives_nothing writing "ran" and falls_off then writing "fell", so the
  // last text shows that the body without a return did run.
  EXPECT_EQ(Value(tsl::Holder(instance)[t_log]).Text(), "fell");
  EXPECT_TRUE(RunEntry(tsl_Script_gives_undefined_or_value, instance, {false}).IsUndefined());
  EXPECT_EQ(RunEntry(tsl_Script_gives_undefined_or_value, instance, {5}).Real(), 5.0);
  // The entries stay null because the loop below calls gives_mixed for each case and reads just
  // the expected value and the label.
  const std::vector<Case> mixed = {{"a number", nullptr, -1},
                                   {"a variable", nullptr, 7},
                                   {"a text", nullptr, "many"},
                                   {"a bool", nullptr, false}};
  for (int which = 0; which < int(mixed.size()); ++which) {
    const Value result = RunEntry(tsl_Script_gives_mixed, instance, {which});
    EXPECT_EQ(script::KindOf(result), script::KindOf(mixed[which].expected)) << mixed[which].what;
    EXPECT_TRUE(result == mixed[which].expected) << mixed[which].what << ": " << result.Text();
  }
  EXPECT_EQ(tsl::Context::Innermost(), nullptr);
  EXPECT_EQ(script::StackTraceInnermost(), nullptr);
}

TEST_F(TslFunctionTest, NamedParametersTakeTheArgumentsAsCopiesAndMissingOnesAreUndefined) {
  Value given(1);
  const Value one = RunEntry(tsl_Script_counts_and_changes, nullptr, {given});
  EXPECT_EQ(one.At(0).Real(), 2.0) << "arguments counts the declared parameters at least";
  EXPECT_EQ(one.At(1).Real(), 2.0);
  EXPECT_TRUE(one.At(2).IsUndefined());
  EXPECT_EQ(given.Real(), 1.0) << "a parameter is the body's own copy";
  const Value three = RunEntry(tsl_Script_counts_and_changes, nullptr, {10, "b", "extra"});
  EXPECT_EQ(three.At(0).Real(), 3.0);
  EXPECT_EQ(three.At(1).Real(), 11.0);
  EXPECT_EQ(three.At(2).Text(), "b");
}

TEST_F(TslFunctionTest, FramesCarryTheGameDataNameAndEventsRunThroughTheWorld) {
  EXPECT_EQ(RunEntry(tsl_Script_anon_40_7_40_tsl_Object_o_tester_Create_0, nullptr, {}).Text(),
            "tsl_Script_anon@7@tsl_Object_o_tester_Create_0");
  world::CInstance* instance = Spawn(0);
  ASSERT_TRUE(world::PerformEventSafe(instance, instance, world::EventKind::Create, 0));
  EXPECT_EQ(Value(tsl::Holder(instance)[v_frame]).Text(), "tsl_Object_o_tester_Create_0");
  // Step builds on the 10 that Create stored, (10 + 5) * 2 = 30, so the two events must run in
  // this order.
  ASSERT_TRUE(world::PerformEventSafe(instance, instance, world::EventKind::Step, 0));
  EXPECT_EQ(Value(tsl::Holder(instance)[t_hp]).Real(), 30.0) << "scr_heal(5) * 2, called by name";

  // Called directly, because the object loaded in SetUp lists just Create and Step among its
  // events.
  tsl_Object_o_tester_Other_10(instance, nullptr);
  EXPECT_EQ(Value(tsl::Holder(instance)[t_hp]).Real(), 12.0);
  EXPECT_EQ(Value(tsl::Holder(instance)[v_frame]).Text(), "tsl_Object_o_tester_Other_10");
  EXPECT_EQ(RunEntry(tsl_Script_gives_hp, instance, {}).Real(), 13.0);
  tsl_RoomCC_rm_tester(instance, nullptr);
  EXPECT_EQ(Value(tsl::Holder(instance)[t_log]).Text(), "tsl_RoomCC_rm_tester");
  Value result("left over");
  tsl_GlobalScript_scr_setup(instance, nullptr, result, 0, nullptr);
  EXPECT_EQ(Value(tsl::Holder(instance)[t_log]).Text(), "set up");
  EXPECT_TRUE(result.IsUndefined());

  // The entry points differ in their parameters, so captureless lambdas bring them to one function
  // pointer type that the loop can call.
  struct Opened {
    const char* frame;
    void (*run)(script::VVObjectBase*);
    double hp;
  };
  const Opened opened[] = {
      {"tsl_GlobalScript_scr_file_setup",
       [](script::VVObjectBase* p_self) {
         Value left("left over");
         tsl_GlobalScript_scr_file_setup(p_self, nullptr, left, 0, nullptr);
         EXPECT_TRUE(left.IsUndefined());
       },
       14.0},
      {"tsl_RoomCC_rm_file", [](script::VVObjectBase* p_self) { tsl_RoomCC_rm_file(p_self, nullptr); }, 15.0},
      {"tsl_RoomCC_rm_file_4_PreCreate",
       [](script::VVObjectBase* p_self) { tsl_RoomCC_rm_file_4_PreCreate(p_self, nullptr); }, 16.0},
  };
  for (const Opened& test : opened) {
    test.run(instance);
    EXPECT_EQ(Value(tsl::Holder(instance)[t_log]).Text(), test.frame);
    EXPECT_EQ(Value(tsl::Holder(instance)[t_hp]).Real(), test.hp) << test.frame;
  }
  EXPECT_EQ(tsl::Context::Innermost(), nullptr);
}

TEST_F(TslFunctionTest, AThrowOutOfABodyPutsTheContextFrameAndCollectorStackBack) {
  world::CInstance* instance = Spawn(0);
  // With 60, Step computes (60 + 5) * 2 = 130, which is past 100 and throws.
  tsl::Holder{instance}[t_hp] = 60;
  const int32_t depth_before = script::GCContextStackDepth();
  std::string caught;
  try {
    tsl_Object_o_tester_Step_0(instance, instance);
  } catch (const script::VVTSLException& p_exception) {
    caught = script::StringText(p_exception.Value());
  }
  // If nothing were thrown, caught would stay empty and this check would fail. The checks after it
  // compare what the unwinding left with the state before the call.
  EXPECT_EQ(caught, "too much");
  EXPECT_EQ(tsl::Context::Innermost(), nullptr);
  EXPECT_EQ(script::StackTraceInnermost(), nullptr);
  EXPECT_EQ(script::GCContextStackDepth(), depth_before);
}

TEST_F(TslFunctionTest, ScriptsCalledByNameTakeTheCallersSelfAndAllocateNothing) {
  world::CInstance* instance = Spawn(0);
  tsl::Holder{instance}[t_hp] = 1;
  // A call by name passes no self, so this context supplies the instance whose hp scr_heal
  // changes. It has to stay alive through the calls below.
  tsl::Context context("caller", instance, nullptr);
  EXPECT_EQ(scr_heal(4).Real(), 5.0);
  EXPECT_EQ(tsl::Call(tsl_Script_scr_heal, 1).Real(), 6.0);
  // Adding 0 leaves hp at 6, while anything a first call through this path might allocate falls
  // before the count is taken.
  scr_heal(0);
  const uint64_t before = script::ThreadAllocationCount();
  for (int i = 0; i < 10; ++i) scr_heal(1);
  EXPECT_EQ(script::ThreadAllocationCount() - before, 0u);
  // Ten calls adding 1 to the 6 from before give 16, which shows that the calls measured did their
  // work.
  EXPECT_EQ(Value(tsl::Holder(instance)[t_hp]).Real(), 16.0);
}

}  // namespace
