// The script built-ins: functions named by number, script reference or method value, called with
// their arguments or with a range of an array, and their names.
#include <optional>
#include <string>
#include <vector>

#include "runner/builtins/Builtins.h"
#include "runner/script/Script.h"
#include "runner/world/World_Host.h"
#include "tests/support/Builtin_Call.h"

namespace builtins {
namespace {

using script::RValue;
using script::VVObjectBase;

// The list is a static, so it outlives each test. The recorders below append one line per call,
// and the tests read the lines back to see whether a call happened and with what.
std::vector<std::string>& ScriptCalls() {
  static std::vector<std::string> calls;
  return calls;
}
VVObjectBase* g_script_self = nullptr;

// Records its arguments (numbers joined by ",") and answers their count.
void RecordScriptCall(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int p_argc, RValue* p_args) {
  std::string line;
  // The comma goes before each argument but the first: 4 and 5 give "4,5", and a call without
  // arguments records "" rather than nothing. Values are cut to whole numbers.
  for (int i = 0; i < p_argc; ++i) line += (i ? "," : "") + std::to_string(int(p_args[i].val));
  ScriptCalls().push_back(line);
  g_script_self = p_self;
  script::RValueSetReal(&r_result, p_argc);
}

// A built-in of two fixed arguments: records its count and what it reads in both, a number as
// itself, undefined as "u", anything else as "?".
void RecordPair(RValue&, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  std::string line = std::to_string(p_argc) + ":";
  // Both slots are read whatever p_argc says, so the caller must have filled the missing ones with
  // undefined. The digits have no separator: one argument 7 gives "1:7u", and 7 with 8 gives
  // "2:78".
  for (int i = 0; i < 2; ++i) {
    const script::ValueKind kind = script::KindOf(p_args[i]);
    line += kind == script::ValueKind::Real        ? std::to_string(int(p_args[i].val))
            : kind == script::ValueKind::Undefined ? "u"
                                                   : "?";
  }
  ScriptCalls().push_back(line);
}

class ScriptBuiltinsTest : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    m_world_owner.emplace();
    RegisterMathFunctions();  // method and its kin
    // Registered with -1, record is called below with anything from no arguments to five. pair is
    // registered with 2, the count up to which missing arguments must read as undefined.
    script::RegisterBuiltinFunction("record", RecordScriptCall, -1);
    script::RegisterBuiltinFunction("pair", RecordPair, 2);
    RegisterScriptBuiltins();
    RegisterMiscFunctions();  // variable_clone
    // Lines left by an earlier test would upset the size checks, since the list is shared.
    ScriptCalls().clear();
  }
  // The method cache is dropped first, while the world and the base fixture still stand. The world
  // is freed last.
  void TearDown() override {
    ForgetMethodCache();
    BuiltinCallTest::TearDown();
    m_world_owner.reset();
  }
  // Looks the number up by name, so the tests don't depend on the order of registration. A failed
  // lookup marks the test as failed but doesn't stop it.
  RValue Function(const char* p_name) {
    int32_t index = -1;
    EXPECT_TRUE(script::FindFunctionIndexByName(p_name, &index)) << p_name;
    return Num(index);
  }
  std::optional<world::World> m_world_owner;  // made in set-up, freed in tear-down
};

TEST_F(ScriptBuiltinsTest, ScriptExecuteCallsBuiltinsByNumberAndMethod) {
  // The first argument picks the function and the other two are passed on, so record answers 2.
  EXPECT_EQ(Real(Call("script_execute", {Function("record"), Num(4), Num(5)})), 2);
  ASSERT_EQ(ScriptCalls().size(), 1u);
  EXPECT_EQ(ScriptCalls()[0], "4,5");
  // A method value bound to a struct: the call passes the caller's self.
  RValue bound;
  // The test owns this struct value and frees it below, once the bound method has been called.
  script::CreateStructValue(&bound);
  const RValue& method = Call("method", {bound, Function("record")});
  Call("script_execute", {method, Num(1)});
  EXPECT_EQ(ScriptCalls().back(), "1");
  script::RValueFree(&bound);
  // No script has this number, and calling it raises an error instead of answering undefined.
  EXPECT_EQ(Raised([&] { Call("script_execute", {Num(100000 + 5)}); }),
            "Trying to execute non-existing script.");
}

TEST_F(ScriptBuiltinsTest, ScriptExecuteExtTakesARangeOfTheArray) {
  struct Case {
    std::vector<double> extra;  // offset and count
    std::string passed;
  };
  // Offsets count from 0 and the count defaults to the rest of the array. Offset 1 with count 2
  // passes "2,3"; offset 5, the array's length, is still legal and passes nothing; count 9 from
  // offset 3 is cut to "4,5"; count -1 from offset 0 passes nothing.
  for (const Case& c :
       {Case{{}, "1,2,3,4,5"}, Case{{1, 2}, "2,3"}, Case{{5}, ""}, Case{{3, 9}, "4,5"}, Case{{0, -1}, ""}}) {
    ScriptCalls().clear();
    std::vector<RValue> args = {Function("record"), Numbers({1, 2, 3, 4, 5})};
    for (double value : c.extra) args.push_back(Num(value));
    CallWith(nullptr, nullptr, "script_execute_ext", args);
    // An empty range must still call the function once. The check has to stop the test on failure,
    // because indexing an empty list is undefined behaviour.
    ASSERT_EQ(ScriptCalls().size(), 1u);
    EXPECT_EQ(ScriptCalls()[0], c.passed);
  }
  ScriptCalls().clear();
  Call("script_execute_ext", {Function("record")});
  EXPECT_EQ(ScriptCalls(), std::vector<std::string>{""});
  // One past the last legal offset: 5 gives an empty range above, 6 raises.
  EXPECT_EQ(Raised([&] {
              Call("script_execute_ext", {Function("record"), Numbers({1, 2, 3, 4, 5}), Num(6)});
            }),
            "array base offset 6 is out of range 0..5");
  // The message counts arguments from 1, so the number 3 is argument 2.
  EXPECT_EQ(Raised([&] {
              Call("script_execute_ext", {Function("record"), Num(3)});
            }),
            "script_execute_ext : argument 2 is not an array");
  // With an offset given, the range check speaks first: a value that is no array counts as having
  // no elements, which leaves 0 as the one legal offset.
  EXPECT_EQ(Raised([&] {
              Call("script_execute_ext", {Function("record"), Num(3), Num(1)});
            }),
            "array base offset 1 is out of range 0..0");
}

TEST_F(ScriptBuiltinsTest, ABuiltinGivenFewerArgumentsThanItTakesReadsUndefinedForTheRest) {
  const RValue unbound = Call("method", {Undefined(), Function("pair")});
  // The clone must be an object of its own, or the cloned row below would merely repeat the
  // unbound one.
  const RValue cloned = Call("variable_clone", {unbound});
  ASSERT_NE(cloned.pObj, unbound.pObj);
  struct Case {
    const char* name;
    std::vector<RValue> args;
    std::string seen;
  };
  // Each way of calling must fill the missing arguments alike. In the row with offset 2, only the
  // 9 is passed, so pair sees "1:9u".
  const std::vector<Case> cases = {
      {"script_execute", {Function("pair")}, "0:uu"},
      {"script_execute", {Function("pair"), Num(7)}, "1:7u"},
      {"script_execute", {Function("pair"), Num(7), Num(8)}, "2:78"},
      {"script_execute", {unbound, Num(7)}, "1:7u"},
      {"script_execute_ext", {Function("pair"), Numbers({})}, "0:uu"},
      {"script_execute_ext", {Function("pair"), Numbers({7})}, "1:7u"},
      {"script_execute_ext", {Function("pair"), Numbers({7, 8, 9}), Num(2)}, "1:9u"},
      {"method_call", {unbound, Numbers({7})}, "1:7u"},
      {"method_call", {Function("pair"), Numbers({})}, "0:uu"},
      {"method_call", {cloned, Numbers({7})}, "1:7u"},
  };
  for (const Case& c : cases) {
    ScriptCalls().clear();
    CallWith(nullptr, nullptr, c.name, c.args);
    EXPECT_EQ(ScriptCalls(), std::vector<std::string>{c.seen}) << c.name << " giving " << c.args.size() - 1;
  }
}

TEST_F(ScriptBuiltinsTest, NamesAndExistence) {
  EXPECT_EQ(Text(Call("script_get_name", {Function("record")})), "record");
  // Two different placeholders: 99999 gives "<unknown>", while -1 and 100003 give "<undefined>".
  EXPECT_EQ(Text(Call("script_get_name", {Num(99999)})), "<unknown>");
  EXPECT_EQ(Text(Call("script_get_name", {Num(-1)})), "<undefined>");
  EXPECT_EQ(Text(Call("script_get_name", {Num(100003)})), "<undefined>") << "no script there";
  EXPECT_EQ(Raised([&] { Call("script_get_name", {Numbers({1})}); }), "unhandled type for JS_IsCallable 2");
  EXPECT_EQ(Real(Call("script_exists", {Num(100000)})), 0);
  EXPECT_EQ(Real(Call("script_exists", {Undefined()})), 0);
  // A method value around a built-in doesn't count as a script either.
  EXPECT_EQ(Real(Call("script_exists", {Call("method", {Undefined(), Function("record")})})), 0);
}

}  // namespace
}  // namespace builtins
