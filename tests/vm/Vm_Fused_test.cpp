// The fast loop's fused steps: each run of instructions a step stands for gives, in the fast loop,
// the same result and the same errors as the debug-aware loop, which runs every instruction
// through its handler; the cases the steps leave to the handlers (other kinds, missing cells,
// counted values in the store target) too.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>

#include "runner/vm/Vm_Prepare.h"
#include "tests/vm/Vm_Fixture.h"

namespace vm {
namespace {

using script::VVObjectBase;
using script::testing_support::Bool;
using script::testing_support::I32;
using script::testing_support::I64;
using script::testing_support::Real;
using script::testing_support::Undefined;
using testing_support::Describe;
using testing_support::OwnedValue;
using testing_support::Reshape;
using testing_support::VmTest;
using testing_support::Widen;

// A far limit: runs go to their end, every one in the debug-aware loop.
constexpr int64_t kFarLimit = int64_t(1) << 40;

struct FusedCase {
  const char* name;
  const char* body;  // a block of two arguments and four locals; self is a fresh struct
  OwnedValue first;
  OwnedValue second;
  const char* expected;  // Describe() of the result, or "error: <message>"
  bool fused;            // pre-decoding finds at least one step in it
};

// The arithmetic case: c, already holding a real, becomes a OP b for a and b from the arguments.
std::string StoreCase(const char* p_op) {
  return std::string(
             "push.e 0\nconv.i.v\npop.v.v $c$ local\n"
             "push.v $argument0$ arg\npop.v.v $a$ local\npush.v $argument1$ arg\npop.v.v $b$ local\n"
             "push.l.v $a$\npush.l.v $b$\n") +
         p_op + "\npop.v.v $c$ local\npush.l.v $c$\nret.v";
}

// A compiled script that runs the bytecode script "nest" again with argument 0, from inside it.
RValue& Again(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int, RValue**) {
  int32_t index = -1;
  if (!script::FindFunctionIndexByName("nest", &index)) return r_result;
  RValue argument;
  script::RValueInitReal(&argument, 0);
  script::CallFunctionByIndex(index, p_self, p_other, 1, &r_result, &argument);
  return r_result;
}

class FusedTest : public VmTest {
 protected:
  // The outcome of the case's block, in the fast loop or in the debug-aware one.
  std::string Outcome(const FusedCase& p_case, bool p_debug_loop) {
    if (!Load(std::string(".code t args=2 locals=4\n") + p_case.body + "\n.end\n"))
      return "<does not assemble>";
    VVObjectBase* holder = KeptStruct(p_debug_loop ? "debug_holder" : "fast_holder");
    if (p_debug_loop) LimitInstructions(kFarLimit);
    std::string outcome;
    const std::string error = script::testing_support::ThrownMessage([&] {
      outcome = Describe(*Run("t", {p_case.first, p_case.second}, holder));
    });
    if (p_debug_loop) LimitInstructions(-1);
    if (error != "<nothing thrown>") return "error: " + error;
    return outcome;
  }
  // How many fused steps pre-decoding found in the block last run.
  size_t StepsFound() {
    auto* prepared = static_cast<PreparedCode*>(Block("t")->m_bytecode->m_prepared);
    return prepared ? prepared->fused_steps.size() : 0;
  }
};

TEST_F(FusedTest, StepsComputeWhatTheInstructionsComputeInBothLoops) {
  const char* const kLoop =
      "push.e 0\nconv.i.v\npop.v.v $s$ local\npush.e 0\nconv.i.v\npop.v.v $i$ local\nb test\n"
      "body:\npush.l.v $s$\npush.l.v $i$\nadd.v.v\npop.v.v $s$ local\n"
      "push.l.v $i$\npush.e 1\nconv.i.v\nadd.v.v\npop.v.v $i$ local\n"
      "test:\npush.l.v $i$\npush.v $argument0$ arg\nset.v.v lt\nbt body\npush.l.v $s$\nret.v";
  const std::string add = StoreCase("add.v.v");
  const std::string sub = StoreCase("sub.v.v");
  const std::string mul = StoreCase("mul.v.v");
  const FusedCase cases[] = {
      {"int32 sum wraps", add.c_str(), I32(INT_MAX), I32(1), "int32 -2147483648", true},
      {"int32 product wraps", mul.c_str(), I32(INT_MIN), I32(-1), "int32 -2147483648", true},
      {"real with int32", sub.c_str(), Real(2.5), I32(4), "real -1.5", true},
      {"two reals", sub.c_str(), Real(2.5), Real(4), "real -1.5", true},
      // A constant is a real: with an int32 the result is a real, past the int32 range too.
      {"an int32 and a constant", "push.v $argument0$ arg\npush.e 1\nconv.i.v\nadd.v.v\nret.v", I32(INT_MAX),
       Real(0), "real 2147483648", true},
      {"a constant and an int32", "push.e 3\nconv.i.v\npush.v $argument0$ arg\nsub.v.v\nret.v", I32(5),
       Real(0), "real -2", true},
      {"an int64 and a constant goes to the handlers",
       "push.v $argument0$ arg\npush.e 2\nconv.i.v\nmul.v.v\nret.v", I64(3), Real(0), "real 6", true},
      {"strings go to the handlers", add.c_str(), OwnedValue::Text("ab"), OwnedValue::Text("c"),
       "string \"abc\"", true},
      {"undefined goes to the handlers", add.c_str(), Undefined(), I32(1), "error: DoAdd :2: undefined value",
       true},
      {"a target holding a string",
       "push.s \"x\"\nconv.s.v\npop.v.v $c$ local\npush.d 1.5\nconv.d.v\n"
       "push.v $argument0$ arg\nadd.v.v\npop.v.v $c$ local\npush.l.v $c$\nret.v",
       Real(2), Real(0), "real 3.5", true},
      {"a target not made yet",
       "push.v $argument0$ arg\npush.v $argument1$ arg\nmul.v.v\npop.v.v $d$ local\n"
       "push.l.v $d$\nret.v",
       Real(3), Real(4), "real 12", true},
      {"an argument past the count reads undefined",
       "push.v $argument0$ arg\npush.v $argument5$ arg\nset.v.v eq\nret.b", Real(0), Real(0), "bool 0", true},
      {"a field of self",
       "push.e 5\nconv.i.v\npop.v.v $x$ self\npush.v $x$ self\npush.v $argument0$ arg\n"
       "mul.v.v\npop.v.v $x$ self\npush.v $x$ self\nret.v",
       Real(3), Real(0), "real 15", true},
      // A counted loop: the comparison and branch, the increment and the sum are steps.
      {"a loop", kLoop, Real(10), Real(0), "real 45", true},
      // Steps run into each other, a bounded number at a time: a long loop keeps the machine
      // stack as it is.
      {"a long loop", kLoop, Real(200000), Real(0), "real 19999900000", true},
      // The second of two steps in a row leaves an int64 to the handlers.
      {"a step after a step",
       "push.e 0\nconv.i.v\npop.v.v $c$ local\npush.v $argument0$ arg\npush.e 1\nconv.i.v\n"
       "add.v.v\npop.v.v $c$ local\npush.l.v $c$\npush.v $argument1$ arg\nadd.v.v\nret.v",
       Real(2), I64(5), "real 8", true},
      // An element store: the value, the index converted, the store into a local's element.
      {"an element store",
       "push.v $argument0$ arg\npush.v $argument1$ arg\nconv.v.i\npop.v.v $a$ local index\n"
       "push.i 2\npush.v $a$ local index\nret.v",
       Real(9), Real(2.7), "real 9", true},
      {"a text stored in an element",
       "push.v $argument0$ arg\npush.v $argument1$ arg\nconv.v.i\n"
       "pop.v.v $a$ local index\npush.i 1\npush.v $a$ local index\nret.v",
       OwnedValue::Text("s"), I32(1), "string \"s\"", true},
      {"a text index",
       "push.v $argument0$ arg\npush.v $argument1$ arg\nconv.v.i\npop.v.v $a$ local index\n"
       "push.i 1\npush.v $a$ local index\nret.v",
       Real(4), OwnedValue::Text("1"), "real 4", true},
      {"an element of a number",
       "push.e 5\nconv.i.v\npop.v.v $a$ local\npush.v $argument0$ arg\n"
       "push.v $argument1$ arg\nconv.v.i\npop.v.v $a$ local index\npush.i 0\npush.v $a$ local index\nret.v",
       Real(7), I32(0), "real 7", true},
      {"a comparison pushed", "push.v $argument0$ arg\npush.v $argument1$ arg\nset.v.v ge\nret.b", I32(3),
       Real(3.5), "bool 0", true},
      // Two pushes alone: values pushed as they lie, a counted one and a missing one left to the
      // handlers.
      {"two values pushed", "push.v $argument0$ arg\npush.e 3\nconv.i.v\npopz.v\nret.v", I32(7), Real(0),
       "int32 7", true},
      {"a local and an undefined argument pushed",
       "push.e 4\nconv.i.v\npop.v.v $c$ local\npush.l.v $c$\npush.v $argument0$ arg\npopz.v\nret.v",
       Undefined(), Real(0), "real 4", true},
      {"a text pushed", "push.v $argument0$ arg\npush.e 3\nconv.i.v\npopz.v\nret.v", OwnedValue::Text("ab"),
       Real(0), "string \"ab\"", true},
      {"one value pushed", "push.v $argument0$ arg\nret.v", I32(7), Real(0), "int32 7", true},
      {"one text pushed", "push.v $argument0$ arg\nret.v", OwnedValue::Text("ab"), Real(0), "string \"ab\"",
       true},
      {"a push before a step that computes with the next",
       "push.v $argument0$ arg\npush.v $argument1$ arg\npush.e 2\nconv.i.v\nmul.v.v\nsub.v.v\nret.v",
       Real(10), Real(3), "real 4", true},
      // The store of the value on top of the stack: a number over a number, a text, a number over a
      // text.
      {"a value on top stored",
       "push.e 0\nconv.i.v\npop.v.v $c$ local\npush.v $argument0$ arg\npush.v $argument1$ arg\npopz.v\n"
       "pop.v.v $c$ local\npush.l.v $c$\nret.v",
       Real(5), Real(0), "real 5", true},
      {"a text on top stored",
       "push.e 0\nconv.i.v\npop.v.v $c$ local\npush.v $argument0$ arg\npush.v $argument1$ arg\npopz.v\n"
       "pop.v.v $c$ local\npush.l.v $c$\nret.v",
       OwnedValue::Text("ab"), Real(0), "string \"ab\"", true},
      {"a value on top stored over a text",
       "push.s \"x\"\nconv.s.v\npop.v.v $c$ local\npush.v $argument0$ arg\npush.v $argument1$ arg\npopz.v\n"
       "pop.v.v $c$ local\npush.l.v $c$\nret.v",
       Real(5), Real(0), "real 5", true},
      {"an argument past the count pushed", "push.v $argument0$ arg\npush.v $argument5$ arg\npopz.v\nret.v",
       Real(2), Real(0), "real 2", true},
      {"a comparison of texts",
       "push.v $argument0$ arg\npush.v $argument1$ arg\nset.v.v lt\nbf no\n"
       "push.e 1\nconv.i.v\nret.v\nno:\npush.e 2\nconv.i.v\nret.v",
       OwnedValue::Text("a"), OwnedValue::Text("b"), "real 1", true},
  };
  for (const FusedCase& item : cases) {
    const std::string fast = Outcome(item, false);
    EXPECT_EQ(fast, item.expected) << item.name;
    EXPECT_EQ(StepsFound() > 0, item.fused) << item.name;
    EXPECT_EQ(Outcome(item, true), fast) << item.name << ": the debug-aware loop differs";
  }
  // A local never set: the handler's report, with the variable's slot.
  const FusedCase unset{
      "an unset local", "push.l.v $a$\npush.e 1\nconv.i.v\nadd.v.v\nret.v", Real(0), Real(0), "", true};
  const std::string report = "error: local variable a(" + std::to_string(script::VariableSlotLookup("a")) +
                             ") not set before reading it.";
  EXPECT_EQ(Outcome(unset, false), report);
  EXPECT_EQ(Outcome(unset, true), report);
}

// The element store in a counted loop: a[i] = i for i below argument0, with p_between after the
// store; then p_last (by default: a[argument1] is the result).
std::string FillLoop(
    const std::string& p_first, const std::string& p_between,
    const std::string& p_last = "push.v $argument1$ arg\nconv.v.i\npush.v $a$ local index\nret.v") {
  return p_first +
         "push.e 0\nconv.i.v\npop.v.v $i$ local\nb test\n"
         "body:\npush.l.v $i$\npush.l.v $i$\nconv.v.i\npop.v.v $a$ local index\n" +
         p_between +
         "push.l.v $i$\npush.e 1\nconv.i.v\nadd.v.v\npop.v.v $i$ local\n"
         "test:\npush.l.v $i$\npush.v $argument0$ arg\nset.v.v lt\nbt body\n" +
         p_last;
}

// An array value of p_elements (reals), stamped by an owner other than the interpreter's.
OwnedValue ArrayOf(std::initializer_list<double> p_elements) {
  RValue made;
  script::RValueInitNewArray(&made, int32_t(p_elements.size()));
  OwnedValue array(made);
  script::RValueFree(&made);
  int32_t i = 0;
  for (const double element : p_elements) script::RValueInitReal(&(*array).pArray->m_elements[i++], element);
  constexpr int64_t kOtherOwner = 12345;
  (*array).pArray->m_owner = kOtherOwner;
  return array;
}

std::string Elements(const RValue& p_array) {
  std::string text;
  for (int32_t i = 0; i < p_array.pArray->m_length; ++i)
    text += (i ? ", " : "") + Describe(p_array.pArray->m_elements[i]);
  return text;
}

// An element store in a loop takes its array for writing once and then writes the elements: the
// array grows past its room again and again, the length is the last index + 1, an index out of
// range is reported as the store's handler reports it (the plain store's too), and the same in
// both loops.
TEST_F(FusedTest, ElementStoresInALoopGrowTheArrayAndReportBadIndices) {
  const std::string fill = FillLoop("", "");
  const int32_t slot = script::VariableSlotFromName("a");
  const std::string negative =
      "error: Pop :: Execution Error - Variable Index [-1] out of range [0] - -7.a(" + std::to_string(slot) +
      ",-1)";
  const std::string past_end =
      "error: Push :: Execution Error - Variable Index [100] out of range [100] - -7.a(" +
      std::to_string(slot) + ",100)";
  const FusedCase cases[] = {
      {"the last of 100", fill.c_str(), Real(100), Real(99), "real 99", true},
      {"the first of 100", fill.c_str(), Real(100), Real(0), "real 0", true},
      {"past the end", fill.c_str(), Real(100), Real(100), past_end.c_str(), true},
      {"a negative index through the fused store",
       "push.v $argument0$ arg\npush.v $argument1$ arg\nconv.v.i\npop.v.v $a$ local index\npush.e "
       "0\nconv.i.v\nret.v",
       Real(3), Real(-1), negative.c_str(), true},
      // Only the value's push is a step here: the store is the plain store's handler.
      {"a negative index through the plain store",
       "push.v $argument0$ arg\npush.i -1\npop.v.v $a$ local index\npush.e 0\nconv.i.v\nret.v", Real(3),
       Real(0), negative.c_str(), true},
  };
  for (const FusedCase& item : cases) {
    const std::string fast = Outcome(item, false);
    EXPECT_EQ(fast, item.expected) << item.name;
    EXPECT_EQ(StepsFound() > 0, item.fused) << item.name;
    EXPECT_EQ(Outcome(item, true), fast) << item.name << ": the debug-aware loop differs";
  }
}

// The array a loop's element store took for writing is its own: with arrays copied on write, a
// caller's array the local shares is copied at the first store and stays as it was; when a store
// in the loop gives the local another array, the stores after it write that one.
TEST_F(FusedTest, ElementStoresWriteTheArrayTheLocalHoldsNow) {
  const char* const kFourth = "push.i 4\npush.v $a$ local index\nret.v";
  const std::string copied = FillLoop("push.v $argument1$ arg\npop.v.v $a$ local\n", "", kFourth);
  const std::string switched = FillLoop("",
                                        "push.l.v $i$\npush.e 2\nconv.i.v\nset.v.v eq\nbf keep\n"
                                        "push.v $argument1$ arg\npop.v.v $a$ local\nkeep:\n",
                                        kFourth);
  for (const bool debug_loop : {false, true}) {
    SCOPED_TRACE(debug_loop ? "debug-aware loop" : "fast loop");
    if (debug_loop) LimitInstructions(kFarLimit);
    script::GetArrayRuntime().copy_on_write = true;
    const OwnedValue shared = ArrayOf({10, 11, 12});
    ASSERT_TRUE(Load(".code t args=2 locals=4\n" + copied + "\n.end\n"));
    EXPECT_EQ(Describe(*Run("t", {Real(5), shared})), "real 4");
    script::GetArrayRuntime().copy_on_write = false;
    EXPECT_EQ(Elements(*shared), "real 10, real 11, real 12") << "the caller's array is not written";
    const OwnedValue other = ArrayOf({10, 11, 12});
    ASSERT_TRUE(Load(".code t args=2 locals=4\n" + switched + "\n.end\n"));
    EXPECT_EQ(Describe(*Run("t", {Real(5), other})), "real 4");
    EXPECT_EQ(Elements(*other), "real 10, real 11, real 12, real 3, real 4");
    if (debug_loop) LimitInstructions(-1);
  }
}

// A branch into the middle of a run starts at that instruction: the run's remaining instructions
// go through their handlers.
TEST_F(FusedTest, BranchesIntoARunRunItsInstructions) {
  const char* body =
      "push.e 7\nconv.i.v\npop.v.v $c$ local\npush.e 1\nconv.i.v\n"
      "push.v $argument0$ arg\nconv.v.b\nbt middle\npopz.v\npush.l.v $c$\n"
      "middle:\npush.e 3\nconv.i.v\nadd.v.v\nret.v";
  const FusedCase straight{"through the run's start", body, Bool(false), Real(0), "real 10", true};
  const FusedCase jumped{"into the run", body, Bool(true), Real(0), "real 4", true};
  for (const FusedCase* item : {&straight, &jumped}) {
    EXPECT_EQ(Outcome(*item, false), item->expected) << item->name;
    EXPECT_GT(StepsFound(), 0u);
    EXPECT_EQ(Outcome(*item, true), item->expected) << item->name;
  }
}

// What a step keeps between its runs (the cells it found, the epsilon) is found again after a call
// that changes it: a variable taken out of self and its cell given to another, the epsilon widened,
// the same block run from inside itself with locals of its own.
TEST_F(FusedTest, StepsFindAgainWhatCallsChange) {
  constexpr const char kProgram[] = R"(
.code cells args=0 locals=1
  push.e 1
  conv.i.v
  pop.v.v $x$ self
  push.e 0
  conv.i.v
  pop.v.v $i$ local
top:
  push.v $x$ self
  push.e 1
  conv.i.v
  add.v.v
  pop.v.v $x$ self
  push.l.v $i$
  push.e 1
  conv.i.v
  set.v.v eq
  bt out
  call.i reshape 0
  popz.v
  push.e 1
  conv.i.v
  pop.v.v $i$ local
  b top
out:
  push.v $x$ self
  push.e 1000
  conv.i.v
  mul.v.v
  push.v $y$ self
  add.v.v
  ret.v
.end
.code epsilon args=2 locals=2
  push.e 0
  conv.i.v
  pop.v.v $n$ local
  push.e 0
  conv.i.v
  pop.v.v $i$ local
top:
  push.v $argument0$ arg
  push.v $argument1$ arg
  set.v.v eq
  bf skip
  push.l.v $n$
  push.e 1
  conv.i.v
  add.v.v
  pop.v.v $n$ local
skip:
  push.l.v $i$
  push.e 1
  conv.i.v
  set.v.v eq
  bt out
  call.i widen 0
  popz.v
  push.e 1
  conv.i.v
  pop.v.v $i$ local
  b top
out:
  push.l.v $n$
  ret.v
.end
.code nest script args=1 locals=1
  push.e 0
  conv.i.v
  pop.v.v $u$ local
  push.v $argument0$ arg
  push.e 0
  conv.i.v
  set.v.v eq
  bf recurse
  push.e 0
  conv.i.v
  b body
recurse:
  call.i again 0
body:
  push.v $argument0$ arg
  push.e 5
  conv.i.v
  add.v.v
  pop.v.v $u$ local
  push.l.v $u$
  ret.v
.end
.code visits args=3 locals=1
  push.v $argument1$ arg
  push.v $argument0$ arg
  call.v 0
  pop.v.v $r$ local
  push.v $argument2$ arg
  push.v $argument0$ arg
  call.v 0
  push.l.v $r$
  sub.v.v
  ret.v
.end
.code bump script
  push.v $x$ self
  push.e 1
  conv.i.v
  add.v.v
  pop.v.v $x$ self
  push.v $x$ self
  ret.v
.end
)";
  ASSERT_TRUE(Load(kProgram, {{"reshape", Reshape}, {"widen", Widen}, {"again", Again}}));
  // `visits` calls `bump` on one struct, then on another, and gives the difference of their new
  // values: the two levels' arguments lie at the same place and no cell is given back in between,
  // so only self tells the step's cells apart.
  int32_t bump = -1;
  ASSERT_TRUE(script::FindFunctionIndexByName("bump", &bump));
  const RValue first_value = StructWith("first", "x", 10);
  const RValue second_value = StructWith("second", "x", 20);
  RValue method;
  script::RValueInitFunctionMethod(&method, bump, nullptr);
  OwnedValue bump_method(method);
  script::RValueFree(&method);
  struct Case {
    const char* block;
    std::initializer_list<OwnedValue> arguments;
    const char* expected;
  };
  const Case cases[] = {
      {"cells", {}, "real 101007"},  // x 1, 2, then 100 and 101; y 7
      {"epsilon", {Real(1), Real(1.25)}, "real 1"},
      {"nest", {Real(2)}, "real 7"},
      {"visits", {bump_method, OwnedValue(first_value), OwnedValue(second_value)}, "real 10"},
  };
  for (const Case& item : cases) {
    for (const bool debug_loop : {false, true}) {
      script::SetCompareEpsilon(script::kDefaultCompareEpsilon);
      VVObjectBase* holder = KeptStruct(debug_loop ? "debug_holder" : "fast_holder");
      if (debug_loop) LimitInstructions(kFarLimit);
      const std::string error = script::testing_support::ThrownMessage([&] {
        EXPECT_EQ(Describe(*Run(item.block, item.arguments, holder)), item.expected) << item.block;
      });
      if (debug_loop) LimitInstructions(-1);
      EXPECT_EQ(error, "<nothing thrown>") << item.block;
    }
    // `visits` has no step of its own; `bump` runs as a script, from the script table's code.
    const script::CCode* code = std::string(item.block) == "visits"
                                    ? script::GetScriptByIndex(bump - script::kFirstScriptFunction)->m_code
                                    : Block(item.block);
    auto* prepared = static_cast<PreparedCode*>(code->m_bytecode->m_prepared);
    EXPECT_TRUE(prepared && !prepared->fused_steps.empty()) << item.block;
  }
  EXPECT_EQ(first_value.pObj->FindVariable(script::VariableSlotLookup("x"))->val, 12)
      << "one visit in each loop";
  script::SetCompareEpsilon(script::kDefaultCompareEpsilon);
}

}  // namespace
}  // namespace vm
