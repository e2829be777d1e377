/*
 * Drives small game functions through the script facade and the runtime beneath it: built-ins,
 * compiled scripts, two object events, contexts, variable references and values. The fixture
 * registers the built-ins, links the names to them, installs the event handlers and then loads the
 * object whose events run them, so each step finds what the one before it set up. Calls take self
 * and other from the innermost context, so a test opens a context first or goes through an event.
 * Some built-ins leave what they received, or which path ran, in two globals that tests reset or
 * overwrite before reading.
 */
#include "game/tsl/Tsl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runner/script/Script.h"
#include "runner/script/Script_Exception.h"
#include "runner/world/World.h"
#include "tests/game/Builtin_Names.h"
#include "tests/support/Link_Record.h"
#include "tests/world/World_Fixture.h"

namespace {

using tsl::Value;

// These hold just a name until SetUp passes them to ResolveNames. The function strings must match
// the names registered there, except no_such_function, which stays unregistered so that a failed
// link can be tested.
constinit tsl::Variable v_spawned{"spawned"};
constinit tsl::Variable v_message{"message"};
constinit tsl::Function f_double_it{"double_it"};
constinit tsl::Function f_seen{"seen"};
constinit tsl::Function f_missing{"no_such_function"};
constinit tsl::Function f_whoami{"whoami"};
constinit tsl::Function f_forget{"forget"};
constinit tsl::Function f_sum_of{"sum_of"};
constinit tsl::Function f_half_of{"half_of"};

// A built-in registered by the test: twice its argument.
void DoubleIt(script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int p_argc,
              script::RValue* p_args) {
  // The number is read without conversion, so the argument has to be a real; without an argument
  // the result is 0.
  script::RValueSetReal(&r_result, p_argc > 0 ? p_args[0].val * 2 : 0);
}

// Takes DoubleIt's place when a test changes the table. An argument of 2 gives 6 here and 4 there,
// so the result alone tells which routine ran.
void TripleIt(script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int p_argc,
              script::RValue* p_args) {
  script::RValueSetReal(&r_result, p_argc > 0 ? p_args[0].val * 3 : 0);
}

// The running built-in's name, as argument errors give it.
void WhoAmI(script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int, script::RValue*) {
  // The name is read while the built-in runs, since it is put back once the call ends.
  script::RValueInitStringCopy(&r_result, script::CurrentBuiltinName());
}

// Leaves its argument undefined without releasing it, as the runtime's delete does: arguments
// are borrowed copies.
void Forget(script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int p_argc,
            script::RValue* p_args) {
  if (p_argc > 0) script::RValueInitUndefined(&p_args[0]);
  script::RValueSetUndefined(&r_result);
}

// What the last call of the "seen" built-in received.
struct Seen {
  // Self and other are plain pointers that keep nothing alive, so they are compared only while the
  // test's instances exist.
  script::VVObjectBase* self = nullptr;
  script::VVObjectBase* other = nullptr;
  // The bare numbers do not tell true from 1; kinds, filled in the same order, does.
  std::vector<double> arguments;
  std::vector<script::ValueKind> kinds;
};
// Shared by the whole process. The compiled script below fills only kinds, so the other fields
// keep what an earlier call left unless the test resets the record.
Seen g_seen;

// Gives the number of arguments as its result, so a call with three of them answers 3.
void RecordSeen(script::RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                int p_argc, script::RValue* p_args) {
  g_seen.self = p_self;
  g_seen.other = p_other;
  // Sizes the list to this call and drops the previous call's numbers; a call without arguments
  // leaves it empty.
  g_seen.arguments.assign(size_t(p_argc), 0.0);
  g_seen.kinds.clear();
  for (int i = 0; i < p_argc; ++i) {
    // Taken as it lies in the value, without conversion. It means something for reals and bools,
    // where true reads as 1; tests that pass texts or objects compare the kinds instead.
    g_seen.arguments[size_t(i)] = p_args[i].val;
    g_seen.kinds.push_back(script::KindOf(p_args[i]));
  }
  script::RValueSetReal(&r_result, p_argc);
}

// A compiled script that records its arguments' kinds as the "seen" built-in does.
script::RValue& tsl_Script_scr_kinds(script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                                     script::RValue& r_result, int p_argc, script::RValue** p_args) {
  // The scope is given no named arguments, so the script walks p_args up to p_argc itself. A
  // compiled script receives an array of pointers to values where a built-in receives the values
  // in a row, hence the dereference below.
  TSL_SCRIPT_SCOPE(tsl_Script_scr_kinds, 0);
  g_seen.kinds.clear();
  for (int i = 0; i < p_argc; ++i) g_seen.kinds.push_back(script::KindOf(*p_args[i]));
  return tsl::Return(r_result, Value(p_argc));
}

// Built-ins with number forms: the sum of their arguments and half the first. Each path counts
// its calls, so that a test sees which one ran.
struct PathCalls {
  // A call of sum_of or half_of raises exactly one of these: routine for the general function,
  // form for the one taking plain doubles.
  int routine = 0;
  int form = 0;
};
PathCalls g_path_calls;

void SumOf(script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int p_argc,
           script::RValue* p_args) {
  ++g_path_calls.routine;
  double sum = 0;
  // Converts each argument, so kinds other than real add up too: 1 and true give 2, a 64-bit 4 and
  // 1 give 5.
  for (int i = 0; i < p_argc; ++i) sum += script::ArgumentToReal(p_args, i);
  script::RValueSetReal(&r_result, sum);
}
// Gets doubles that need no conversion. With no arguments the loop does not run and the sum is 0,
// the same as the routine gives.
double SumOfNumbers(int p_argc, const double* p_args) {
  ++g_path_calls.form;
  double sum = 0;
  for (int i = 0; i < p_argc; ++i) sum += p_args[i];
  return sum;
}
void HalfOf(script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int,
            script::RValue* p_args) {
  // Only the first argument counts: for 5 and 7 the result is 2.5, and the 7 is ignored.
  ++g_path_calls.routine;
  script::RValueSetReal(&r_result, script::ArgumentToReal(p_args, 0) / 2);
}
// Reads the first number without looking at the count, so it must be called with at least one.
double HalfOfNumbers(int, const double* p_args) {
  ++g_path_calls.form;
  return p_args[0] / 2;
}

// function scr_mend(amount) { hp += amount; return hp; }
script::RValue& tsl_Script_scr_mend(script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                                    script::RValue& r_result, int p_argc, script::RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_scr_mend, 1);
  TSL_LINE(2);
  // Self is the one of the innermost context at the call, so when the Step event calls this script
  // it changes the healer's own hp: 10 with an amount of 5 becomes 15.
  self[t_hp] += arguments[0];
  return tsl::Return(r_result, self[t_hp]);
}

// Create: hp = 10; global.spawned += 1; log = "made";
void tsl_Object_o_healer_Create_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_healer_Create_0);
  self[t_hp] = 10;
  TSL_LINE(2);
  // Adds to what the global already holds, so SetUp has to store 0 first. One run of this event
  // then leaves 1.
  global[v_spawned] += 1;
  TSL_LINE(3);
  self[t_log] = "made";
}

// Step: hp = double_it(scr_mend(5)); if (hp > 100) throw "too much: " + string(hp);
void tsl_Object_o_healer_Step_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_healer_Step_0);
  // Stores hp twice: the script adds 5 in place and returns the sum, then the doubled sum
  // overwrites it. From 10 this goes through 15 to 30.
  self[t_hp] = f_double_it(tsl::Call(tsl_Script_scr_mend, 5));
  TSL_LINE(2);
  // Exactly 100 does not throw. The doubled hp is stored before this check, so it stays in the
  // variable when the throw leaves the event.
  if (self[t_hp] > 100) tsl::Throw("too much: " + Value(self[t_hp]).Text());
}

class TslTest : public world::testing_support::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // Starting from an empty table gives double_it, registered first, index 0. The test that
    // rebuilds the table with another routine relies on that index.
    script::ClearBuiltinFunctions();
    script::RegisterBuiltinFunction("double_it", DoubleIt, 1);
    // A count of -1 takes however many arguments are given; the tests pass from none to sixteen.
    script::RegisterBuiltinFunction("seen", RecordSeen, -1);
    script::RegisterBuiltinFunction("whoami", WhoAmI, 0);
    script::RegisterBuiltinFunction("forget", Forget, 1);
    // The last argument is the number form, which may answer in place of the routine when the
    // arguments are all real and their count fits.
    script::RegisterBuiltinFunction("sum_of", SumOf, -1, SumOfNumbers);
    script::RegisterBuiltinFunction("half_of", HalfOf, 1, HalfOfNumbers);
    // Has to come after the registrations, since functions are linked by their registered names.
    // It returns the names it could not link, so the comparison also proves that the other six
    // functions were found.
    EXPECT_EQ(
        tsl::ResolveNames({&t_hp, &v_spawned, &t_log, &t_list, &v_message},
                          {&f_double_it, &f_seen, &f_missing, &f_whoami, &f_forget, &f_sum_of, &f_half_of}),
        std::vector<std::string>{"no_such_function"});
    m_sites[0] =
        script::CallSite{"tsl_Object_o_healer_Create_0", nullptr, tsl_Object_o_healer_Create_0, nullptr};
    m_sites[1] = script::CallSite{"tsl_Object_o_healer_Step_0", nullptr, tsl_Object_o_healer_Step_0, nullptr};
    m_link.Install(m_sites);
    wad::ObjectDesc tester = Named("o_healer");
    // The last number of each event, 0 for Create and 1 for Step, is the position of its handler
    // in m_sites.
    tester.events = {{world::EventKind::Create, 0, 0}, {world::EventKind::Step, 0, 1}};
    ASSERT_TRUE(LoadObjects({tester}));
    // Needs the slot that ResolveNames gave the variable, so it cannot move above that call.
    tsl::global[v_spawned] = 0;
    g_seen = Seen{};
  }
  void TearDown() override {
    // The world is taken down while the built-ins are still registered; the table is then emptied
    // so that later tests in the process do not find these routines.
    WorldTest::TearDown();
    script::ClearBuiltinFunctions();
  }
  // Declared before m_link, which is given this array, so the link record is destroyed first.
  script::CallSite m_sites[2];
  ::testing_support::TestLinkRecord m_link;
};

TEST_F(TslTest, EventsWrittenWithTheFacadeReadAndWriteVariablesAndCall) {
  world::CInstance* instance = Spawn(0);
  ASSERT_TRUE(world::PerformEventSafe(instance, instance, world::EventKind::Create, 0));
  EXPECT_EQ(Value(tsl::Holder(instance)[t_hp]).Real(), 10.0);
  // One Create event was performed by hand, so a count of 1 also shows that Spawn did not run it
  // by itself.
  EXPECT_EQ(Value(tsl::global[v_spawned]).Real(), 1.0);
  EXPECT_EQ(Value(tsl::Holder(instance)[t_log]).Text(), "made");
  ASSERT_TRUE(world::PerformEventSafe(instance, instance, world::EventKind::Step, 0));
  EXPECT_EQ(Value(tsl::Holder(instance)[t_hp]).Real(), 30.0) << "(10 + 5) * 2";
  EXPECT_EQ(tsl::Context::Innermost(), nullptr);
}

// With hp at 60 the Step event reaches (60 + 5) * 2 = 130 and throws from inside nested scopes.
// The state noted before the try block must be found again after the catch.
TEST_F(TslTest, AThrowInsideAnEventPutsTheRuntimeBack) {
  world::CInstance* instance = Spawn(0);
  tsl::Holder{instance}[t_hp] = 60;
  Value text("kept");
  // Noted before the copy inside the try block takes another reference; unwinding has to release
  // that one.
  int32_t count_before = text.pString->m_count.load();
  script::StackTraceFrame* frames_before = script::StackTraceInnermost();
  int32_t depth_before = script::GCContextStackDepth();
  std::string caught;
  try {
    tsl::Context outer("test_outer", instance, instance);
    script::GCContextStackPush(instance);  // left pushed: the context puts the stack back
    Value copy = text;
    // The plain PerformEvent lets the exception travel out to the catch below, past the event's
    // own scope and the outer context.
    world::PerformEvent(instance, instance, 0, world::EventKind::Step, 0, false);
  } catch (const script::VVTSLException& p_exception) {
    // The text is copied out because the exception's value goes away when the handler ends.
    caught = script::StringText(p_exception.Value());
  }
  EXPECT_EQ(caught, "too much: 130");
  EXPECT_EQ(script::StackTraceInnermost(), frames_before);
  EXPECT_EQ(script::GCContextStackDepth(), depth_before);
  EXPECT_EQ(tsl::Context::Innermost(), nullptr);
  EXPECT_EQ(text.pString->m_count.load(), count_before);
  EXPECT_EQ(world::EventNestingDepth(), 0);
}

TEST_F(TslTest, CallsTakeSelfAndOtherFromTheInnermostContext) {
  world::CInstance* a = Spawn(0);
  world::CInstance* b = Spawn(0);
  {
    tsl::Context outer("outer", a, b);
    EXPECT_EQ(f_seen(1, 2.5, true).Real(), 3.0);
    EXPECT_EQ(g_seen.self, a);
    EXPECT_EQ(g_seen.other, b);
    // The truth arrives as the number 1 in this list.
    EXPECT_EQ(g_seen.arguments, (std::vector<double>{1, 2.5, 1}));
    {
      // Self and other are swapped against the outer context, so a call that still used the outer
      // one would be noticed.
      tsl::Context inner("inner", b, a);
      EXPECT_EQ(tsl::Context::Innermost(), &inner);
      f_seen();
      EXPECT_EQ(g_seen.self, b);
      EXPECT_EQ(g_seen.other, a);
      EXPECT_TRUE(g_seen.arguments.empty());
    }
    EXPECT_EQ(tsl::Context::Innermost(), &outer);
    // An assignment used as an argument passes the value it stored, so the built-in receives 4.
    // Self is a again because the inner context has closed.
    f_seen(tsl::Holder(a)[t_hp] = 4);
    EXPECT_EQ(g_seen.self, a);
    EXPECT_EQ(g_seen.arguments, (std::vector<double>{4}));
  }
  EXPECT_EQ(tsl::Context::Innermost(), nullptr);
}

TEST_F(TslTest, ANameThatNamesNoFunctionIsReportedWhenCalled) {
  // Linking left the index at -1, and the call itself is what reports the missing function.
  EXPECT_EQ(f_missing.Index(), -1);
  tsl::Context context("caller", nullptr, nullptr);
  // Raised only around the failing call and lowered after the catch, so that later tests do not
  // inherit it.
  script::GetErrorState().game_code_loaded = true;
  std::string caught;
  try {
    f_missing(1);
  } catch (const script::VVTSLException& p_exception) {
    // A runtime error throws an object with a message member, unlike tsl::Throw with a text, whose
    // value is the text itself. Value::Copy makes a value of its own from the one the exception
    // holds.
    caught = Value(tsl::Holder(Value::Copy(p_exception.Value()).Object())[v_message]).Text();
  }
  script::GetErrorState().game_code_loaded = false;
  EXPECT_NE(caught.find("no_such_function is not a function"), std::string::npos) << caught;
}

TEST_F(TslTest, ABuiltinIsCalledThroughItsKeptEntryWhichIsTakenAgainWhenTheTableChanges) {
  tsl::Context context("caller", nullptr, nullptr);
  EXPECT_EQ(f_double_it(2).Real(), 4.0);
  // The kept entry is the table's own entry for the index, compared by address.
  ASSERT_EQ(f_double_it.Builtin(), script::BuiltinFunctionAt(f_double_it.Index()));
  // A replaced routine, and a table built again with other routines at the same indices, are
  // called as they are now, without the name being linked again.
  script::ReplaceBuiltinFunction("double_it", TripleIt);
  EXPECT_EQ(f_double_it(2).Real(), 6.0);
  script::ClearBuiltinFunctions();
  script::RegisterBuiltinFunction("double_it", DoubleIt, 1);
  // The table was emptied and filled again, so an entry kept from before must not be used. Index 0
  // is DoubleIt once more and 2 gives 4.
  EXPECT_EQ(f_double_it(2).Real(), 4.0);
  script::ClearBuiltinFunctions();
  script::RegisterBuiltinFunction("triple_it", TripleIt, 1);
  EXPECT_EQ(f_double_it(2).Real(), 6.0) << "index 0 is triple_it now";
  // A name linked to a script's number is no built-in's.
  tsl::Function script_number{"a_script"};
  // The number is set by hand instead of through ResolveNames. Script numbers start at
  // kFirstScriptFunction, so this one lies in the scripts' range.
  script_number.Link()->id = script::kFirstScriptFunction + 3;
  EXPECT_EQ(script_number.Builtin(), nullptr);
}

// The form runs when the arguments are all real and no more than the declared count. A bool, a
// 64-bit integer or a surplus argument sends the call to the routine.
TEST_F(TslTest, ABuiltinWithANumberFormGivenOnlyRealsHasItsResultFromTheForm) {
  world::CInstance* instance = Spawn(0);
  tsl::Holder holder{instance};
  // Stored as a real so that reading it as an argument keeps the call on the form: 1 + 2.5 + 1.5 =
  // 5.
  holder[t_hp] = 1.5;
  tsl::Context context("caller", instance, instance);
  struct Case {
    const char* what;
    std::function<Value()> call;
    double result;
    // Whether the form, and not the routine, is expected to give the result.
    bool by_form;
  } cases[] = {
      {"no arguments", [] { return f_sum_of(); }, 0, true},
      {"numbers and a real variable", [&] { return f_sum_of(1, 2.5, holder[t_hp]); }, 5, true},
      {"as many as a fixed count", [] { return f_half_of(5); }, 2.5, true},
      {"a truth", [] { return f_sum_of(1, true); }, 2, false},
      {"a 64-bit integer", [] { return f_sum_of(Value(int64_t(4)), 1); }, 5, false},
      {"more than the fixed count", [] { return f_half_of(5, 7); }, 2.5, false},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so the counts below are exactly 0 or 1.
    g_path_calls = {};
    const Value result = c.call();
    // Both paths have to give a real, so a script cannot tell from the result's kind which one
    // ran.
    EXPECT_TRUE(script::IsKind(result, script::ValueKind::Real)) << c.what;
    EXPECT_EQ(result.Real(), c.result) << c.what;
    EXPECT_EQ(g_path_calls.form, c.by_form ? 1 : 0) << c.what;
    EXPECT_EQ(g_path_calls.routine, c.by_form ? 0 : 1) << c.what;
  }
  // A replaced routine is called, reals or not: the form was the old routine's.
  script::ReplaceBuiltinFunction("sum_of", SumOf);
  g_path_calls = {};
  EXPECT_EQ(f_sum_of(1, 2).Real(), 3);
  EXPECT_EQ(g_path_calls.form, 0);
  EXPECT_EQ(g_path_calls.routine, 1);
}

TEST_F(TslTest, ABuiltinRunsAsTheCallByIndexEntryRunsIt) {
  tsl::Context context("caller", nullptr, nullptr);
  EXPECT_EQ(f_whoami().Text(), "whoami") << "the running built-in is set for its errors";
  EXPECT_STREQ(script::CurrentBuiltinName(), "") << "and put back after";
  Value text("kept");
  const int32_t count = text.pString->m_count.load();
  // The count is compared as well as the text: had the argument copy taken a reference, Forget
  // would have overwritten it without releasing and left the count one too high.
  EXPECT_TRUE(f_forget(text).IsUndefined());
  EXPECT_EQ(text.Text(), "kept") << "the built-in overwrote its borrowed copy only";
  EXPECT_EQ(text.pString->m_count.load(), count);
}

// The sixteen-argument call covers a long list, and the last call covers a compiled script, whose
// arguments are passed as pointers.
TEST_F(TslTest, CallsPassTheirArgumentsWithoutAllocating) {
  world::CInstance* instance = Spawn(0);
  tsl::Holder{instance}[t_hp] = 1;
  tsl::Context context("caller", instance, instance);
  Value number(2.0);
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"a built-in without arguments", [] { f_seen(); }},
      {"a built-in with numbers, a value and a variable",
       [&] { f_seen(1, 2.5, number, tsl::Holder(instance)[t_hp], false); }},
      {"a built-in with sixteen arguments",
       [] { f_seen(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16); }},
      {"a compiled script", [] { tsl::Call(tsl_Script_scr_mend, 1); }},
  };
  for (const auto& [what, call] : calls) {
    call();  // the first call may set up what the runtime keeps for later ones
    const uint64_t before = script::ThreadAllocationCount();
    // By now g_seen's vectors have the size this call needs, and clear and assign keep that
    // capacity, so the recording built-in does not grow them here.
    for (int i = 0; i < 10; ++i) call();
    EXPECT_EQ(script::ThreadAllocationCount() - before, 0u) << what;
  }
  // The counter does count: a string argument makes a string.
  const uint64_t before = script::ThreadAllocationCount();
  f_seen("text");
  EXPECT_GT(script::ThreadAllocationCount(), before);
}

TEST_F(TslTest, EveryCallPassesEachArgumentAsTheValueItIsMadeFrom) {
  world::CInstance* instance = Spawn(0);
  tsl::Holder holder(instance);
  holder[t_log] = "logged";
  tsl::Context context("caller", instance, instance);
  const Value text("kept");
  using Kind = script::ValueKind;
  // A whole number literal arrives as a real, and only an explicit int64_t stays Int64. A literal,
  // a value and a variable holding text all arrive as strings, and a holder as its object.
  const std::vector<Kind> expected = {Kind::Real,   Kind::Real,   Kind::Bool,   Kind::Int64,
                                      Kind::String, Kind::String, Kind::String, Kind::Object};
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"a built-in", [&] { f_seen(1, 2.5, true, int64_t{7}, "text", text, holder[t_log], holder); }},
      {"a compiled script",
       [&] {
         tsl::Call(tsl_Script_scr_kinds, 1, 2.5, true, int64_t{7}, "text", text, holder[t_log], holder);
       }},
      {"a method value",
       [&] {
         // Bound to nothing, so the method runs with the caller's self.
         tsl::Method(tsl_Script_scr_kinds, nullptr)(1, 2.5, true, int64_t{7}, "text", text, holder[t_log],
                                                    holder);
       }},
  };
  for (const auto& [what, call] : calls) {
    // Cleared so that a call which recorded nothing would show an empty list and not the previous
    // call's kinds.
    g_seen = Seen{};
    call();
    EXPECT_EQ(g_seen.kinds, expected) << what;
  }
}

TEST_F(TslTest, AnArgumentWhoseReadThrowsFreesTheArgumentsMadeBeforeIt) {
  tsl::Context context("caller", nullptr, nullptr);
  Value text("kept");
  const int32_t count = text.pString->m_count.load();
  script::GetErrorState().game_code_loaded = true;
  bool thrown = false;
  try {
    // The third argument throws while it is read, after two copies of the text were made and
    // before the built-in could run. The fourth is never passed on.
    f_seen(text, text, Value(text)[v_message], text);
  } catch (const script::VVTSLException&) {
    thrown = true;
  }
  script::GetErrorState().game_code_loaded = false;
  EXPECT_TRUE(thrown) << "a variable of a text is an error";
  EXPECT_EQ(text.pString->m_count.load(), count) << "the two copies made before the throw were freed";
  // The failed call must leave the caller's context innermost, with nothing of its own above it.
  EXPECT_EQ(tsl::Context::Innermost(), &context);
}

// One operation on a variable reference, from a starting value to the value it leaves and the
// value the expression gives.
struct VariableCase {
  const char* what;
  Value start;
  // Receives the reference by value. The copy still names the instance's variable, so what the
  // operation stores is seen through the holder afterwards.
  std::function<Value(tsl::VariableRef)> operation;
  Value stored;
  // Differs from stored where the expression gives the old value: a postfix ++ on 1 stores 2 and
  // gives 1.
  Value given;
};

TEST_F(TslTest, VariableReferencesTakeCompoundAssignmentsIncrementsAndTruthTests) {
  world::CInstance* instance = Spawn(0);
  const std::vector<VariableCase> cases = {
      {"+= number", 10, [](tsl::VariableRef v) { return Value(v += 5); }, 15, 15},
      {"+= text", "ab", [](tsl::VariableRef v) { return Value(v += "cd"); }, "abcd", "abcd"},
      {"-=", 10, [](tsl::VariableRef v) { return Value(v -= 2.5); }, 7.5, 7.5},
      {"*=", 3, [](tsl::VariableRef v) { return Value(v *= 4); }, 12, 12},
      {"/=", 9, [](tsl::VariableRef v) { return Value(v /= 2); }, 4.5, 4.5},
      {"%=", 9, [](tsl::VariableRef v) { return Value(v %= 4); }, 1, 1},
      {"pre ++", 1, [](tsl::VariableRef v) { return Value(++v); }, 2, 2},
      {"pre --", 1, [](tsl::VariableRef v) { return Value(--v); }, 0, 0},
      {"post ++", 1, [](tsl::VariableRef v) { return v++; }, 2, 1},
      {"post --", 1, [](tsl::VariableRef v) { return v--; }, 0, 1},
      {"true above a half", 0.6, [](tsl::VariableRef v) { return Value(bool(v)); }, 0.6, true},
      {"false at a half", 0.5, [](tsl::VariableRef v) { return Value(bool(v)); }, 0.5, false},
      {"true bool", true, [](tsl::VariableRef v) { return Value(bool(v)); }, true, true},
      {"undefined is false", Value(), [](tsl::VariableRef v) { return Value(bool(v)); }, Value(), false},
  };
  for (const VariableCase& test : cases) {
    tsl::Holder holder(instance);
    // Overwrites what the previous case left, so the cases do not depend on their order.
    holder[t_hp] = test.start;
    Value given = test.operation(holder[t_hp]);
    Value stored = holder[t_hp];
    EXPECT_TRUE(stored == test.stored) << test.what << ": stored " << stored.Text();
    EXPECT_TRUE(given == test.given) << test.what << ": gave " << given.Text();
    // Checked besides equality: a truth test has to give a bool, and an increment a real.
    EXPECT_EQ(script::KindOf(given), script::KindOf(test.given)) << test.what;
  }
  // Array elements and globals take the same operations.
  tsl::Holder holder(instance);
  holder[t_list] = tsl::NewArray({Value(1), Value(2)});
  // Reaches the array held in the variable and changes it in place: 2 + 40 leaves 42 in the second
  // element, and the increment below turns the first from 1 into 2.
  holder[t_list][1] += 40;
  ++holder[t_list][0];
  EXPECT_EQ(Value(holder[t_list]).At(0).Real(), 2.0);
  EXPECT_EQ(Value(holder[t_list]).At(1).Real(), 42.0);
  tsl::global[v_spawned] = 5;
  tsl::global[v_spawned] *= 2;
  EXPECT_EQ(Value(tsl::global[v_spawned]).Real(), 10.0);
  EXPECT_TRUE(holder[t_list][1] > 41) << "variables compare as values";
}

TEST_F(TslTest, WithRunsTheBodyForEachInstanceAndPutsSelfBack) {
  world::CInstance* a = Spawn(0);
  world::CInstance* b = Spawn(0);
  tsl::Context context("with_test", m_global, nullptr);
  // A reference to the context's own holder, not a copy, so it names each member in turn while
  // With runs the body.
  tsl::Holder& self = context.Self();
  std::vector<script::VVObjectBase*> members, others;
  tsl::With(Value(0), [&] {
    self[t_hp] = 7;
    members.push_back(self.Get());
    // Inside the body other is the self from before the With, here the global object.
    others.push_back(context.Other().Get());
    f_seen();
    EXPECT_EQ(g_seen.self, self.Get()) << "calls in the body run with the member as self";
  });
  // The instance spawned last is visited first.
  EXPECT_EQ(members, (std::vector<script::VVObjectBase*>{b, a}));
  EXPECT_EQ(others, (std::vector<script::VVObjectBase*>{m_global, m_global}));
  EXPECT_EQ(self.Get(), m_global);
  // Other was null before the With and must be null again, not the global object it named inside
  // the body.
  EXPECT_EQ(context.Other().Get(), nullptr);
  EXPECT_EQ(Value(tsl::Holder(a)[t_hp]).Real(), 7.0);
  EXPECT_EQ(Value(tsl::Holder(b)[t_hp]).Real(), 7.0);

  // A throw out of the body puts self and other back too.
  EXPECT_THROW(tsl::With(Value(0), [&] { tsl::Throw("out"); }), script::VVTSLException);
  EXPECT_EQ(self.Get(), m_global);
  EXPECT_EQ(context.Other().Get(), nullptr);
}

TEST_F(TslTest, ValuesKeepTheirReferencesAndCompareAsScriptsDo) {
  Value array = tsl::NewArray({Value(1), Value("two"), Value(3.5)});
  Value same = array;
  EXPECT_EQ(array.Length(), 3);
  EXPECT_EQ(array.At(1).Text(), "two");
  // In doubles 0.1 + 0.2 is slightly above 0.3, so an exact comparison would fail.
  EXPECT_TRUE(Value(0.1) + Value(0.2) == Value(0.3)) << "compared with the runtime's epsilon";
  // A number is true only above one half, so 0.4 is false and 0.6 below is true.
  EXPECT_FALSE(bool(Value(0.4)));
  EXPECT_TRUE(bool(Value(0.6)));
  Value text = Value("ab") + Value("cd");
  EXPECT_EQ(text.Text(), "abcd");
  Value moved = std::move(text);
  // A moved-from value is left undefined, so it can still be read, and the text has one holder
  // instead of two.
  EXPECT_TRUE(text.IsUndefined());
  EXPECT_EQ(moved.Text(), "abcd");
}

}  // namespace
