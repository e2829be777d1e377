// Method values (method, method_get_index, method_get_self, method_call), weak references, and
// the array built-ins that call a function per element.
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
using V = std::vector<double>;

// What the recording functions saw: one line per call, the arguments' numbers joined by ",".
std::vector<std::string>& MethodCalls() {
  // Built on the first call and shared by every recording function. It outlives a single test, so
  // SetUp clears it, and tests clear it again before counting calls.
  static std::vector<std::string> calls;
  return calls;
}

// Reals are cut to whole numbers and anything else becomes "?", so a value of the wrong kind shows
// up in the comparison. No arguments give an empty line.
std::string Joined(int p_argc, const RValue* p_args) {
  std::string line;
  for (int i = 0; i < p_argc; ++i) {
    if (i) line += ",";
    line += script::IsKind(p_args[i], script::ValueKind::Real) ? std::to_string(int(p_args[i].val)) : "?";
  }
  return line;
}

// Returns its argument count; the recorded line is what the tests look at.
void RecordMethodCall(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  MethodCalls().push_back(Joined(p_argc, p_args));
  script::RValueSetReal(&r_result, p_argc);
}
// Reads only the first argument but records them all, so the log shows what the caller passed,
// such as "3,2" for element 3 at index 2.
void Twice(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  MethodCalls().push_back(Joined(p_argc, p_args));
  script::RValueSetReal(&r_result, p_args[0].val * 2);
}
void IsEven(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  MethodCalls().push_back(Joined(p_argc, p_args));
  script::RValueSetBool(&r_result, int(p_args[0].val) % 2 == 0);
}
void IsOdd(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  script::RValueSetBool(&r_result, int(p_args[0].val) % 2 != 0);
}
// Leaves the result as the caller prepared it, to show how a missing answer is treated.
void Nothing(RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) {}
// The running total comes first and the element second, as array_reduce passes them.
void Add(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  MethodCalls().push_back(Joined(p_argc, p_args));
  script::RValueSetReal(&r_result, p_args[0].val + p_args[1].val);
}
// The index argument's kind: 1 when it is a real number.
void IndexIsReal(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  script::RValueSetBool(&r_result, script::IsKind(p_args[1], script::ValueKind::Real));
}
// Its self's identity, for the binding tests.
VVObjectBase* g_method_self = nullptr;
void SeeSelf(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue*) {
  g_method_self = p_self;
}

// Registers small C++ functions as built-ins so that scripts' method and array calls can reach
// them by index, and records what they were called with. Tests that make structs call
// TearDownStructs themselves at their end.
class MethodTest : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    m_world_owner.emplace();  // instance targets are looked up in an empty world
    RegisterMathFunctions();
    // The first entry spells out the pair type so that the others can be plain braces. The -1 lets
    // each function take any number of arguments.
    for (auto [name, routine] : {std::pair{"record", &RecordMethodCall},
                                 {"twice", &Twice},
                                 {"is_even", &IsEven},
                                 {"is_odd", &IsOdd},
                                 {"nothing", &Nothing},
                                 {"add", &Add},
                                 {"index_is_real", &IndexIsReal},
                                 {"see_self", &SeeSelf}})
      script::RegisterBuiltinFunction(name, routine, -1);
    MethodCalls().clear();
  }
  void TearDown() override {
    // The cached unbound methods are script objects, so they are let go while the base fixture is
    // still up. The world goes last.
    ForgetMethodCache();
    BuiltinCallTest::TearDown();
    m_world_owner.reset();
  }

  // A function is passed as its registry index in a real number. An unknown name fails the test
  // and passes on -1.
  RValue Function(const char* p_name) {
    int32_t index = -1;
    EXPECT_TRUE(script::FindFunctionIndexByName(p_name, &index)) << p_name;
    return Num(index);
  }
  // Whether the work reported an error holding p_text.
  template <typename Work>
  bool Reports(Work&& p_work, const char* p_text) {
    return LastError(p_work).find(p_text) != std::string::npos;
  }
  // The returned value and the entry in m_structs name the same object, and only the entry is
  // freed, so callers do not free theirs.
  RValue NewStruct() {
    RValue value;
    script::CreateStructValue(&value);
    m_structs.push_back(value);
    return value;
  }
  void TearDownStructs() {
    for (RValue& value : m_structs) script::RValueFree(&value);
    // Emptying the list keeps a second call from freeing the same values again.
    m_structs.clear();
  }

  std::vector<RValue> m_structs;
  std::optional<world::World> m_world_owner;  // made in set-up, freed in tear-down
};

TEST_F(MethodTest, Method_CachesUnboundFunctionsAndBindsSelves) {
  // The references returned by Call are read again after many later calls, so this test relies on
  // earlier results staying in place.
  const RValue& first = Call("method", {Undefined(), Function("twice")});
  const RValue& second = Call("method", {Undefined(), Function("twice")});
  ASSERT_TRUE(script::IsKind(first, script::ValueKind::Object));
  EXPECT_EQ(first.pObj, second.pObj);  // the same cached object

  RValue self = NewStruct();
  const RValue& bound = Call("method", {self, Function("twice")});
  const RValue& bound_again = Call("method", {self, Function("twice")});
  // Each binding makes a new object, even for the same self and function; only unbound methods are
  // shared.
  EXPECT_NE(bound.pObj, bound_again.pObj);
  EXPECT_NE(bound.pObj, first.pObj);
  EXPECT_EQ(Call("method_get_self", {bound}).pObj, self.pObj);
  EXPECT_TRUE(script::IsKind(Call("method_get_self", {first}), script::ValueKind::Undefined));

  // A built-in's function object given as the function comes back unchanged, not rebound.
  EXPECT_EQ(Call("method", {NewStruct(), first}).pObj, first.pObj);
  // The "no one" target gives an unbound method; a missing instance is an error naming it.
  EXPECT_EQ(Call("method", {Num(-16), Function("twice")}).pObj, first.pObj);
  EXPECT_TRUE(Reports(
      [&] {
        Call("method", {Num(123456), Function("twice")});
      },
      "Unable to find instance for id 123456"));
  // Numbers that name no function, -1 here and 16877216 below, give undefined and not an error.
  EXPECT_TRUE(script::IsKind(Call("method", {Undefined(), Num(-1)}), script::ValueKind::Undefined));
  EXPECT_TRUE(
      script::IsKind(Call("method", {Undefined(), Num(1 << 24 | 100000)}), script::ValueKind::Undefined));

  // A bound method runs with its bound self.
  Call("method_call", {Call("method", {self, Function("see_self")})});
  EXPECT_EQ(g_method_self, self.pObj);
  TearDownStructs();
}

// A compiled function's method value that no script asset names: its self, for the rebinding test.
RValue& SeeCompiledSelf(VVObjectBase* p_self, VVObjectBase*, RValue& r_result, int, RValue**) {
  // A compiled function takes its selves first and returns the result by reference, unlike the
  // built-ins above.
  g_method_self = p_self;
  return r_result;
}

// Unlike a built-in's function object, which comes back unchanged, a compiled function's method is
// made anew with the given self.
TEST_F(MethodTest, Method_RebindsACompiledFunctionsMethodToTheNewSelf) {
  RValue unbound;
  script::RValueInitMethod(&unbound, SeeCompiledSelf, nullptr);
  // Listed with the structs so that TearDownStructs frees it too.
  m_structs.push_back(unbound);
  RValue self = NewStruct();
  const RValue& bound = Call("method", {self, unbound});
  EXPECT_NE(bound.pObj, unbound.pObj);
  EXPECT_EQ(Call("method_get_self", {bound}).pObj, self.pObj);
  // Cleared so that a self left by an earlier call cannot make the check pass.
  g_method_self = nullptr;
  Call("method_call", {bound});
  EXPECT_EQ(g_method_self, self.pObj);
  TearDownStructs();
}

TEST_F(MethodTest, MethodGetIndex_NamesTheBuiltIn) {
  RValue twice = Function("twice");
  const RValue& index = Call("method_get_index", {Call("method", {Undefined(), twice})});
  // The result is a reference: its tag says script and its low 32 bits hold the function's index.
  // A plain number is no method and gives undefined, even where that number could be an index.
  ASSERT_TRUE(script::IsKind(index, script::ValueKind::Ref));
  EXPECT_EQ(script::RefTag(index), script::kRefTagScript);
  EXPECT_EQ(int32_t(index.v64 & 0xFFFFFFFF), int32_t(twice.val));
  EXPECT_TRUE(script::IsKind(Call("method_get_index", {Num(3)}), script::ValueKind::Undefined));
}

TEST_F(MethodTest, MethodCall_TakesTheRangeOfTheArray) {
  struct Case {
    std::vector<RValue> extra;
    std::string expected;
  };
  // The extras are an offset and a length. A negative offset counts from the end and a negative
  // length walks backwards: -1 and -2 start at 3 and take 3, 2. Ranges are cut at the array's
  // ends, so 0 and -2 give only "1".
  const Case cases[] = {
      {{}, "1,2,3"},
      {{Num(1)}, "2,3"},
      {{Num(-1), Num(-2)}, "3,2"},
      {{Num(5)}, ""},
      {{Num(0), Num(-2)}, "1"},
      {{Num(3), Num(-5)}, "3,2,1"},  // a backward walk from the end starts at the last element
  };
  for (const Case& test : cases) {
    MethodCalls().clear();
    std::vector<RValue> args = {Function("record"), Numbers({1, 2, 3})};
    args.insert(args.end(), test.extra.begin(), test.extra.end());
    int32_t index = -1;
    ASSERT_TRUE(script::FindFunctionIndexByName("method_call", &index));
    RValue result;
    script::RValueInitUndefined(&result);
    {
      // The routine is called through its registry entry, so the scope says which built-in is
      // running, as its error texts need the name.
      script::CurrentBuiltinScope current(script::BuiltinFunctionAt(index));
      std::vector<RValue> copies(args.size());
      // The routine gets its own copies, freed after the call, which leaves the case table's
      // values untouched.
      for (size_t i = 0; i < args.size(); ++i) script::RValueCopyConstruct(&copies[i], &args[i]);
      script::BuiltinFunctionAt(index)->function(result, nullptr, nullptr, int(copies.size()), copies.data());
      for (RValue& copy : copies) script::RValueFree(&copy);
    }
    // An empty range still calls the function once, with no arguments.
    ASSERT_EQ(MethodCalls().size(), 1u);
    EXPECT_EQ(MethodCalls()[0], test.expected) << "extra arguments: " << test.extra.size();
    script::RValueFree(&result);
  }
  EXPECT_TRUE(Reports([&] { Call("method_call", {}); }, "method_call : wrong number of arguments"));
  EXPECT_TRUE(Reports(
      [&] {
        Call("method_call", {Function("record"), Num(4)});
      },
      "method_call : argument 1 must be an array"));
}

TEST_F(MethodTest, WeakReferences_SeeTheirTargetGo) {
  int32_t create = -1;
  ASSERT_TRUE(script::FindFunctionIndexByName("weak_ref_create", &create));
  RValue target;
  script::CreateStructValue(&target);
  RValue weak;
  script::RValueInitUndefined(&weak);
  {
    // Called directly, so that the target and the reference are held in this test's own variables
    // and letting go of the struct is under its control.
    script::CurrentBuiltinScope current(script::BuiltinFunctionAt(create));
    script::BuiltinFunctionAt(create)->function(weak, nullptr, nullptr, 1, &target);
  }
  ASSERT_TRUE(script::IsKind(weak, script::ValueKind::Object));
  RValue& held_weak = weak;
  m_global->SetMemberObject("weak", weak.pObj);  // the reference itself stays reachable
  EXPECT_EQ(Call("weak_ref_alive", {held_weak}).val, 1);
  EXPECT_EQ(Call("weak_ref_any_alive", {Array({held_weak, held_weak})}).val, 1);
  // One element that is no weak reference makes the whole answer undefined, although the other one
  // is alive.
  EXPECT_TRUE(
      script::IsKind(Call("weak_ref_any_alive", {Array({held_weak, Num(2)})}), script::ValueKind::Undefined));
  EXPECT_TRUE(script::IsKind(Call("weak_ref_alive", {Num(3)}), script::ValueKind::Undefined));

  script::RValueFree(&target);  // nothing else holds the struct
  // The collection runs while only the weak reference still points at the struct. The reference
  // survives it through the global member set above.
  script::GCCollectAll();
  EXPECT_EQ(Call("weak_ref_alive", {held_weak}).val, 0);
  EXPECT_TRUE(script::IsKind(Call("weak_ref_alive", {held_weak}), script::ValueKind::Bool));

  EXPECT_TRUE(Reports(
      [&] {
        Call("weak_ref_create", {Num(1), Num(2)});
      },
      "incorrect number of arguments to weak_ref_create"));
  EXPECT_TRUE(
      Reports([&] { Call("weak_ref_create", {Num(99999)}); }, "invalid argument passed to weak_ref_create"));
  EXPECT_TRUE(Reports([&] { Call("weak_ref_any_alive", {Num(1)}); },
                      "first argument to weak_ref_any_alive is not an array"));
  // An empty array is an error here, not an answer of false.
  EXPECT_TRUE(Reports([&] { Call("weak_ref_any_alive", {Numbers({})}); },
                      "array passed to weak_ref_any_alive is invalid"));
  script::RValueFree(&held_weak);
}

TEST_F(MethodTest, WeakRefAnyAlive_NegativeOffsetShortensTheRange) {
  // Five numbers: elements 0 and 1 are examined with offset -1 and count 3, so a number there
  // makes the result undefined while one at 2 is never looked at.
  RValue numbers_late = Array({Num(0), Num(0), Num(0), Num(0), Num(0)});
  // A negative offset does not count from the end here, as it does for method_call. The range
  // starts before the array, and only its part inside is examined.
  EXPECT_TRUE(script::IsKind(Call("weak_ref_any_alive", {numbers_late, Num(-1), Num(3)}),
                             script::ValueKind::Undefined));
  // Offset 7 lies past the five elements, and this too gives undefined.
  EXPECT_TRUE(
      script::IsKind(Call("weak_ref_any_alive", {numbers_late, Num(7)}), script::ValueKind::Undefined));
}

TEST_F(MethodTest, HigherOrder_MapFilterAndSearch) {
  EXPECT_EQ(Contents(Call("array_map", {Numbers({1, 2, 3}), Function("twice")})), (V{2, 4, 6}));
  MethodCalls().clear();
  // Walking backwards from the last element puts the results in the order visited: 3 gives 6, then
  // 2 gives 4. The callback gets the element and its real index.
  EXPECT_EQ(Contents(Call("array_map", {Numbers({1, 2, 3}), Function("twice"), Num(-1), Num(-2)})),
            (V{6, 4}));
  EXPECT_EQ(MethodCalls(), (std::vector<std::string>{"3,2", "2,1"}));
  EXPECT_EQ(Call("array_all", {Numbers({5}), Function("index_is_real")}).val, 1);
  EXPECT_TRUE(
      Reports([&] { Call("array_map", {Numbers({1})}); }, "array_map : requires at least 2 arguments"));

  // Starts at index 3 and takes four steps back over 4, 3, 2, 1, so the kept values come out as 4,
  // 2.
  EXPECT_EQ(Contents(Call("array_filter", {Numbers({1, 2, 3, 4}), Function("is_even"), Num(3), Num(-4)})),
            (V{4, 2}));
  RValue odd = Numbers({1, 2, 3, 4, 5});
  // Works in place: the kept elements move to the front and their count is returned, but the array
  // is not shortened. The last 4 and 5 are simply what stood there before.
  EXPECT_EQ(Real(Call("array_filter_ext", {odd, Function("is_odd")})), 3);
  EXPECT_EQ(Contents(odd), (V{1, 3, 5, 4, 5}));
  // Stops at the first refusal, so the 6 after the 5 is not copied.
  EXPECT_EQ(Contents(Call("array_copy_while", {Numbers({2, 4, 5, 6}), Function("is_even")})), (V{2, 4}));
  RValue doubled = Numbers({1, 2});
  EXPECT_EQ(Real(Call("array_map_ext", {doubled, Function("twice")})), 2);
  EXPECT_EQ(Contents(doubled), (V{2, 4}));
  EXPECT_EQ(Real(Call("array_map_ext", {Numbers({}), Function("twice")})), 0);

  MethodCalls().clear();
  EXPECT_EQ(Real(Call("array_find_index", {Numbers({}), Function("is_even")})), -1);
  // With no elements the callback never runs, and -1 stands for not found.
  EXPECT_TRUE(MethodCalls().empty());
  EXPECT_EQ(Real(Call("array_find_index", {Numbers({1, 3, 4, 6}), Function("is_even")})), 2);
  // Over an empty array "all" is true and "any" is false.
  EXPECT_EQ(Call("array_all", {Numbers({}), Function("is_even")}).val, 1);
  EXPECT_EQ(Call("array_any", {Numbers({}), Function("is_even")}).val, 0);
  EXPECT_EQ(Call("array_any", {Numbers({1, 2}), Function("nothing")}).val, 0);  // no answer is false
  EXPECT_EQ(Call("array_all", {Numbers({2, 3}), Function("is_even")}).val, 0);
  EXPECT_TRUE(Reports(
      [&] {
        Call("array_foreach", {Numbers({1}), Num(-5)});
      },
      "array_foreach :: argument 1 is neither a method or a function"));
}

TEST_F(MethodTest, HigherOrder_ReduceAndCreate) {
  MethodCalls().clear();
  // Without an initial value the first element starts the total, so three elements need two calls:
  // 1 + 2, then 3 + 3.
  EXPECT_EQ(Real(Call("array_reduce", {Numbers({1, 2, 3}), Function("add")})), 6);
  EXPECT_EQ(MethodCalls().size(), 2u);
  MethodCalls().clear();
  // An initial value with nothing to add comes back as it is, with no call.
  EXPECT_EQ(Real(Call("array_reduce", {Numbers({}), Function("add"), Num(10)})), 10);
  EXPECT_TRUE(MethodCalls().empty());
  // The offset follows the initial value: 0 + 2 + 3 = 5, with the first element skipped.
  EXPECT_EQ(Real(Call("array_reduce", {Numbers({1, 2, 3}), Function("add"), Num(0), Num(1)})), 5);
  EXPECT_TRUE(Reports(
      [&] {
        Call("array_reduce", {Numbers({}), Function("add")});
      },
      "array_reduce :: called with both empty array and no initial value"));

  MethodCalls().clear();
  EXPECT_EQ(Contents(Call("array_create_ext", {Num(3), Function("twice")})), (V{0, 2, 4}));
  // The callback gets only the index, as there is no element yet, and its results fill the new
  // array in order.
  EXPECT_EQ(MethodCalls(), (std::vector<std::string>{"0", "1", "2"}));
  MethodCalls().clear();
  EXPECT_EQ(script::ArrayLength(Call("array_create_ext", {Num(0), Function("twice")})), 0);
  EXPECT_TRUE(MethodCalls().empty());
}

}  // namespace
}  // namespace builtins
