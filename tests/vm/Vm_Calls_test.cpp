// Calls, returns and branches: call levels of bytecode scripts, built-ins, compiled scripts and
// callable values, the arguments a level sees, the stack's growth and the script call stack.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runner/host/Host.h"
#include "runner/vm/Profiler.h"
#include "tests/vm/Vm_Fixture.h"

namespace vm {
namespace {

using script::RValue;
using script::VVObjectBase;
using script::testing_support::Real;
using testing_support::Describe;
using testing_support::MethodOf;
using testing_support::OwnedValue;
using testing_support::VmTest;

// A compiled script that calls the bytecode script "bc_inc" with its first argument doubled.
RValue& NativeTwice(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                    RValue** p_args) {
  int32_t index = -1;
  if (!script::FindFunctionIndexByName("bc_inc", &index) || p_argc < 1) return r_result;
  RValue argument;
  script::RValueInitReal(&argument, p_args[0]->val * 2);
  script::CallFunctionByIndex(index, p_self, p_other, 1, &r_result, &argument);
  return r_result;
}

void AlwaysFails(RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) {
  script::ReportRuntimeError("always fails");
}

// A built-in of two fixed arguments: its argument count plus ten for each of the two it reads
// as undefined.
void CountsUndefinedPair(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  int undefined = 0;
  for (int i = 0; i < 2; ++i) undefined += script::IsKind(p_args[i], script::ValueKind::Undefined) ? 1 : 0;
  script::RValueSetReal(&r_result, p_argc + 10 * undefined);
}

class CallsTest : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    RegisterVmBuiltins();
  }
};

constexpr const char kScripts[] = R"(
.code second script args=2
  push.v $argument1$ arg
  ret.v
.end
.code count script args=2
  push.b.v $argument_count$
  ret.v
.end
.code quits script
  push.d 1
  conv.d.v
  exit.i
.end
.code runs_off script
  push.d 1
  popz.d
.end
.code bc_inc script args=1
  push.v $argument0$ arg
  push.e 1
  conv.i.v
  add.v.v
  ret.v
.end
.code rec script args=1
  push.v $argument0$ arg
  push.e 0
  conv.i.v
  set.v.v le
  bf more
  push.e 0
  conv.i.v
  ret.v
more:
  push.v $argument0$ arg
  push.e 1
  conv.i.v
  sub.v.v
  call.i rec 1
  push.v $argument0$ arg
  add.v.v
  ret.v
.end
.code self_hp script
  push.v $hp$ self
  ret.v
.end
)";

// Calls the callable value argument0, chosen by argument1, with no arguments.
constexpr const char kCallValue[] = R"(
.code call_value args=2
  push.v $argument1$ arg
  push.v $argument0$ arg
  call.v 0
  ret.v
.end
)";

TEST_F(CallsTest, ALevelSeesItsDeclaredArgumentsAndReturnsItsValue) {
  ASSERT_TRUE(Load(std::string(kScripts) + R"(
.code one_argument
  push.d 4
  conv.d.v
  call.i second 1
  ret.v
.end
.code three_arguments
  push.d 3
  conv.d.v
  push.d 2
  conv.d.v
  push.d 1
  conv.d.v
  call.i count 3
  ret.v
.end
.code exits
  call.i quits 0
  ret.v
.end
.code falls_off
  call.i runs_off 0
  ret.v
.end
)"));
  EXPECT_EQ(Describe(*Run("one_argument")), "undefined") << "a declared argument not passed";
  EXPECT_EQ(Describe(*Run("three_arguments")), "real 3") << "more arguments than declared are all kept";
  EXPECT_EQ(Describe(*Run("exits")), "undefined") << "exit in a called script returns undefined";
  EXPECT_EQ(Describe(*Run("falls_off")), "real 0") << "running off a called script's end returns 0";
  EXPECT_EQ(Describe(*Run("rec", {Real(600)})), "real 180300") << "600 levels grow the stack past one block";
}

TEST_F(CallsTest, ABuiltinGivenFewerArgumentsThanItTakesReadsUndefinedNotTheStackBelow) {
  script::RegisterBuiltinFunction("pair_seen", CountsUndefinedPair, 2);
  struct Case {
    int given;
    int result;  // 99 below the arguments, plus the built-in's answer
  };
  for (const Case& c : {Case{0, 99 + 20}, Case{1, 99 + 11}, Case{2, 99 + 2}}) {
    std::string arguments = ".code short_call args=1\npush.d 99\nconv.d.v\n";
    for (int i = 0; i < c.given; ++i) arguments += "push.d 7\nconv.d.v\n";
    const std::string count = std::to_string(c.given);
    // By name, and as a method value of the built-in (argument0) with a number choosing no self.
    for (const std::string& call :
         {"call.i pair_seen " + count, "push.d 0\nconv.d.v\npush.v $argument0$ arg\ncall.v " + count}) {
      ASSERT_TRUE(Load(arguments + call + "\nadd.v.v\nret.v\n.end\n")) << call;
      const OwnedValue method = MethodOf("pair_seen", nullptr);
      EXPECT_EQ(Describe(*Run("short_call", {method})), "real " + std::to_string(c.result)) << call;
    }
  }
}

// Every way a level's code can end, in both loops: a called level goes back to its caller, which
// goes on with what it returned (0 where the code just ended), and the outermost level ends the run.
TEST_F(CallsTest, EveryWayALevelEndsGoesBackToItsCaller) {
  struct EndCase {
    const char* name;
    const char* body;
    const char* called;     // what the caller computes: the level's result + 5
    const char* outermost;  // the run's result when the level is the outermost
  };
  const EndCase kCases[] = {
      {"runs off its last instruction", "push.d 1\npopz.d", "real 5", "undefined"},
      {"jumps to its end", "b end\npush.e 2\nconv.i.v\nret.v\nend:", "real 5", "undefined"},
      {"a loop's test falls to its end",
       "push.e 0\nconv.i.v\npop.v.v $i$ local\nb test\nbody:\npush.l.v $i$\npush.e 1\nconv.i.v\n"
       "add.v.v\npop.v.v $i$ local\ntest:\npush.l.v $i$\npush.e 3\nconv.i.v\nset.v.v lt\nbt body",
       "real 5", "undefined"},
      {"a with loop is its last instruction", "push.i -2\npushenv end\nbody:\nend:\npopenv body", "real 5",
       "undefined"},
      {"returns a value", "push.e 2\nconv.i.v\nret.v", "real 7", "real 2"},
  };
  constexpr int64_t kFarLimit = int64_t(1) << 40;  // far enough that every run ends by itself
  for (const bool debug_loop : {false, true}) {
    SCOPED_TRACE(debug_loop ? "debug-aware loop" : "fast loop");
    if (debug_loop) LimitInstructions(kFarLimit);
    for (const EndCase& item : kCases) {
      ASSERT_TRUE(Load(std::string(".code ends script locals=1\n") + item.body +
                       "\n.end\n.code caller\ncall.i ends 0\npush.e 5\nconv.i.v\nadd.v.v\nret.v\n.end\n"))
          << item.name;
      EXPECT_EQ(Describe(*Run("caller")), item.called) << item.name;
      EXPECT_EQ(Describe(*Run("ends")), item.outermost) << item.name;
    }
    if (debug_loop) LimitInstructions(-1);
  }
}

// Levels of code without locals, called with what their push and return must arrange or give
// back (fewer arguments than declared, arguments below an odd stack, a counted argument, a `with`
// loop left by `ret`), once unprepared and once prepared: each returns to a caller whose local and
// stack values below the call are as they were, and gives back the values it held.
TEST_F(CallsTest, EveryKindOfLevelGivesItsCallerBackItsLocalsAndStack) {
  struct LevelCase {
    const char* name;
    const char* callee;     // a script's code, without locals
    int declared;           // the arguments it declares
    const char* arguments;  // what the caller pushes, then calls with one argument
    bool odd_stack;         // a 4-byte value lies below the arguments
    const char* result;     // the callee's result + 40 (+ 1 for the value below)
  };
  const char* const kReturnsTwo = "push.e 2\nconv.i.v\nret.v";
  const char* const kNumber = "push.d 2\nconv.d.v";
  const char* const kFirst = "push.v $argument0$ arg\nret.v";
  const LevelCase kCases[] = {
      {"the arguments it declares", kFirst, 1, kNumber, false, "real 42"},
      {"the arguments below an odd stack", kFirst, 1, kNumber, true, "real 43"},
      {"fewer arguments than it declares", "push.b.v $argument_count$\nret.v", 2, kNumber, false, "real 42"},
      {"a counted argument", kReturnsTwo, 1, "push.v $argument0$ arg", false, "real 42"},
      {"a return from inside a with loop",
       "push.i -2\npushenv end\nbody:\npush.e 2\nconv.i.v\nret.v\nend:\npopenv body", 1, kNumber, true,
       "real 43"},
  };
  // The caller's own argument, a text whose count shows whether the called level gave it back.
  OwnedValue held = OwnedValue::Text("held");
  const int32_t holders = (*held).pString->m_count.load();
  for (const LevelCase& item : kCases) {
    const std::string text =
        ".code callee script args=" + std::to_string(item.declared) + "\n" + item.callee +
        "\n.end\n.code caller args=1 locals=2\npush.e 40\nconv.i.v\npop.v.v $k$ local\n" +
        (item.odd_stack ? "push.i 1\n" : "") + item.arguments + "\ncall.i callee 1\npop.v.v $r$ local\n" +
        (item.odd_stack ? "conv.i.v\npush.l.v $r$\nadd.v.v\n" : "push.l.v $r$\n") +
        "push.l.v $k$\nadd.v.v\nret.v\n.end\n";
    ASSERT_TRUE(Load(text)) << item.name;
    // The first run prepares the callee as it calls it; the second calls it prepared already.
    for (const char* run : {"first run", "second run"}) {
      EXPECT_EQ(Describe(*Run("caller", {held})), item.result) << item.name << ", " << run;
      EXPECT_EQ(script::StackTraceInnermost(), nullptr) << item.name << ", " << run;
      EXPECT_EQ((*held).pString->m_count.load(), holders) << item.name << ", " << run;
    }
  }
}

TEST_F(CallsTest, RecursionWithoutEndIsARuntimeErrorAndALimitStopsARunThatNeverEnds) {
  ASSERT_TRUE(Load(R"asm(
.code forever script
  call.i forever 0
  ret.v
.end
.code caught
  push.i -1
  conv.i.v
  push.i handler
  conv.i.v
  call.i @@try_hook@@ 2
  popz.v
  call.i forever 0
  popz.v
  push.d 1
  conv.d.v
  ret.v
handler:
  call.i @@finish_catch@@ 0
  popz.v
  call.i @@try_unhook@@ 0
  popz.v
  push.d 2
  conv.d.v
  ret.v
.end
.code spin
  push.e 0
  conv.i.v
  pop.v.v $laps$ self
top:
  push.v $laps$ self
  push.e 1
  conv.i.v
  add.v.v
  pop.v.v $laps$ self
  b top
.end
.code spin_steps
  push.e 0
  conv.i.v
  pop.v.v $laps$ self
top:
  push.v $laps$ self
  push.e 1
  conv.i.v
  add.v.v
  pop.v.v $laps$ self
  push.v $laps$ self
  push.e 0
  conv.i.v
  set.v.v ge
  bt top
.end
)asm"));
  EXPECT_EQ(RunError("forever").rfind("Stack overflow", 0), 0u) << RunError("forever");
  EXPECT_EQ(Describe(*Run("caught")), "real 2") << "the error is caught where a try block waits";
  // The limit stops the endless loop where it stands; the caller goes on, and lifting the limit
  // lets runs go to their end again.
  VVObjectBase* holder = KeptStruct("holder");
  LimitInstructions(1000);
  EXPECT_EQ(Describe(*Run("spin", {}, holder)), "undefined");
  OwnedValue laps(*holder->FindVariable(script::VariableSlotLookup("laps")));
  EXPECT_GT((*laps).val, 100);
  EXPECT_LT((*laps).val, 1000);
  LimitInstructions(-1);
  EXPECT_EQ(Describe(*Run("caught")), "real 2");
  // The branch limit stops them in the fast loop, the loop of fused steps alone too; a call
  // counts as a branch under it, so that recursion without a branch stops before the stack fills.
  const int32_t laps_slot = script::VariableSlotLookup("laps");
  for (const char* block : {"spin", "spin_steps"}) {
    LimitBranches(1000);
    EXPECT_EQ(Describe(*Run(block, {}, holder)), "undefined") << block;
    const double count = holder->FindVariable(laps_slot)->val;
    EXPECT_GE(count, 1000) << block;
    EXPECT_LE(count, 1001) << block;
    LimitBranches(-1);
  }
  LimitBranches(1000);
  EXPECT_EQ(RunError("forever"), "<nothing thrown>");
  LimitBranches(-1);
  EXPECT_EQ(RunError("forever").rfind("Stack overflow", 0), 0u);
}

TEST_F(CallsTest, BytecodeAndCompiledCodeCallEachOther) {
  ASSERT_TRUE(Load(std::string(kScripts) + R"(
.code mixed
  push.d 20
  conv.d.v
  call.i native_twice 1
  ret.v
.end
.code builtin
  call.i @@Global@@ 0
  ret.v
.end
)",
                   {{"native_twice", NativeTwice}}));
  EXPECT_EQ(Describe(*Run("mixed")), "real 41") << "bytecode, then compiled code, then bytecode again";
  OwnedValue global = Run("builtin");
  EXPECT_EQ((*global).pObj, m_global);
}

TEST_F(CallsTest, CallableValuesChooseTheirSelf) {
  ASSERT_TRUE(Load(std::string(kScripts) + kCallValue + R"(
.code scoped_seen script
  push.l.v $seen$
  ret.v
.end
.code other_hp script
  push.v $hp$ other
  ret.v
.end
)"));
  VVObjectBase* holder = KeptStruct("holder");
  holder->SetMemberReal("hp", 33);
  int32_t self_hp = -1;
  ASSERT_TRUE(script::FindFunctionIndexByName("self_hp", &self_hp));
  RValue holder_value;
  script::RValueInitObject(&holder_value, holder);
  // A number names the function; a struct below it is self.
  EXPECT_EQ(Describe(*Run("call_value", {Real(self_hp), OwnedValue(holder_value)})), "real 33");
  // A method bound to the struct takes it as self whatever the chooser.
  const OwnedValue method = MethodOf("self_hp", holder);
  EXPECT_EQ(Describe(*Run("call_value", {method, Real(0)})), "real 33");
  // An unbound method: a struct below it is self, a number or a value of no such kind (a string,
  // whose count the call gives back) keeps the caller's.
  VVObjectBase* caller = KeptStruct("caller");
  caller->SetMemberReal("hp", 7);
  const OwnedValue free_method = MethodOf("self_hp", nullptr);
  EXPECT_EQ(Describe(*Run("call_value", {free_method, OwnedValue(holder_value)}, caller)), "real 33");
  EXPECT_EQ(Describe(*Run("call_value", {free_method, Real(0)}, caller)), "real 7");
  EXPECT_EQ(Describe(*Run("call_value", {free_method, OwnedValue::Text("chooser")}, caller)), "real 7");
  // A method with a captured scope reads it through its locals.
  int32_t scoped_seen = -1;
  ASSERT_TRUE(script::FindFunctionIndexByName("scoped_seen", &scoped_seen));
  VVObjectBase* scope = KeptStruct("scope");
  scope->SetMemberReal("seen", 5);
  RValue scoped;
  script::RValueInitFunctionMethod(&scoped, scoped_seen, nullptr);
  script::RValueInitObject(&static_cast<script::CScriptRef*>(scoped.pObj)->m_value, scope);
  OwnedValue scoped_method(scoped);
  script::RValueFree(&scoped);
  EXPECT_EQ(Describe(*Run("call_value", {scoped_method, Real(0)}, caller)), "real 5");
  // Other is the caller's self, or with the game's option off, the caller's other; each run reads
  // the option as it starts.
  const OwnedValue unbound_other = MethodOf("other_hp", nullptr);
  VVObjectBase* caller_other = KeptStruct("caller_other");
  caller_other->SetMemberReal("hp", 11);
  for (const bool other_is_self : {true, false}) {
    script::GetRunState().method_call_other_is_self = other_is_self;
    for (const int twice : {1, 2})
      EXPECT_EQ(Describe(*Run("call_value", {unbound_other, Real(0)}, caller, caller_other)),
                other_is_self ? "real 7" : "real 11")
          << "other is self: " << other_is_self << ", run " << twice;
  }
  script::GetRunState().method_call_other_is_self = true;
  EXPECT_EQ(RunError("call_value", {Real(99999), Real(0)}),
            "attempting to call invalid function with script index 99999");
  EXPECT_EQ(RunError("call_value", {OwnedValue::Text("nothing"), Real(0)}), "Invalid callv target #2");
}

// A bytecode method that the runtime calls (a built-in's callback, an accessor, a constructor)
// gets the arguments a call from bytecode gives it: at least its own "length" member's count, the
// missing ones undefined, and never fewer than its code declares.
TEST_F(CallsTest, AMethodCalledByTheRuntimeIsPaddedToItsLength) {
  ASSERT_TRUE(Load(std::string(kScripts) + kCallValue));
  struct Case {
    const char* what;
    double length;  // none when negative
    const char* padded;
  };
  const Case cases[] = {
      {"no length member", -1, "real 2"},
      {"a length past the declared count", 5, "real 5"},
      {"a length below the declared count", 1, "real 2"},
      {"a length of NaN", std::nan(""), "real 2"},
  };
  for (const Case& item : cases) {
    OwnedValue method = MethodOf("count", nullptr);
    auto* function = static_cast<script::CScriptRef*>((*method).pObj);
    if (!(item.length < 0)) {
      const RValue length = Real(item.length);
      script::StoreOwnMember(function, script::VariableSlotFromName("length"), &length, 0);
    }
    RValue argument = Real(1);
    OwnedValue result;
    EXPECT_EQ(script::CallMethodObject(m_global, m_global, *result.Get(), function, 1, &argument),
              script::ObjectCallStatus::Done);
    EXPECT_EQ(Describe(*result), item.padded) << item.what;
    EXPECT_EQ(Describe(*Run("call_value", {method, Real(0)})), item.padded) << item.what << ", from bytecode";
  }
}

// A level runs with a self and other of its own (a method's binding, a `with` inside it), and its
// caller goes on with its own after it returns, in both loops, unprepared and prepared; a level
// deeper than a stack block reads its arguments where the block moved them.
TEST_F(CallsTest, ACallerGoesOnWithItsOwnSelfOtherAndArgumentsAfterALevelReturns) {
  ASSERT_TRUE(Load(std::string(kScripts) + R"(
.code with_other script
  push.i -2
  pushenv end
body:
  push.v $hp$ self
  ret.v
end:
  popenv body
.end
.code calls_value args=1
  push.e 0
  conv.i.v
  push.v $argument0$ arg
  call.v 0
  push.v $hp$ self
  add.v.v
  push.v $hp$ other
  sub.v.v
  push.v $argument0$ arg
  pop.v.v $kept$ self
  ret.v
.end
.code calls_with
  call.i with_other 0
  push.v $hp$ self
  add.v.v
  push.v $hp$ other
  sub.v.v
  ret.v
.end
)"));
  VVObjectBase* holder = KeptStruct("holder");
  holder->SetMemberReal("hp", 300);
  VVObjectBase* caller = KeptStruct("caller");
  caller->SetMemberReal("hp", 7);
  VVObjectBase* caller_other = KeptStruct("caller_other");
  caller_other->SetMemberReal("hp", 20);
  const OwnedValue method = MethodOf("self_hp", holder);
  constexpr int64_t kFarLimit = int64_t(1) << 40;  // far enough that every run ends by itself
  for (const bool debug_loop : {false, true}) {
    SCOPED_TRACE(debug_loop ? "debug-aware loop" : "fast loop");
    if (debug_loop) LimitInstructions(kFarLimit);
    for (const char* run : {"first run", "second run"}) {
      // The level's result, then the caller's self's hp less its other's: a caller that went on
      // with the level's self or other, or its own swapped, answers otherwise.
      EXPECT_EQ(Describe(*Run("calls_value", {method}, caller, caller_other)), "real 287") << run;
      OwnedValue kept(*caller->FindVariable(script::VariableSlotLookup("kept")));
      EXPECT_EQ((*kept).pObj, (*method).pObj) << run << ": the caller's own argument after the call";
      EXPECT_EQ(Describe(*Run("calls_with", {}, caller, caller_other)), "real 7") << run;
      // 600 levels, each reading its argument after its call returns, past a stack block.
      EXPECT_EQ(Describe(*Run("rec", {Real(600)})), "real 180300") << run;
      EXPECT_EQ(script::StackTraceInnermost(), nullptr) << run;
    }
    if (debug_loop) LimitInstructions(-1);
  }
}

TEST_F(CallsTest, TheCallStackListsTheLevelsInnermostFirst) {
  ASSERT_TRUE(Load(R"asm(
.code inner script
.source "inner()"
.source "  return debug_get_callstack(2)"
.line 2
  push.d 2
  conv.d.v
  call.i debug_get_callstack 1
  ret.v
.end
.code middle script
  call.i inner 0
  ret.v
.end
.code outer
  call.i middle 0
  ret.v
.end
.code nothing
  push.d 0
  conv.d.v
  call.i debug_get_callstack 1
  ret.v
.end
)asm"));
  OwnedValue stack = Run("outer");
  ASSERT_TRUE(script::IsKind(*stack, script::ValueKind::Array));
  const script::ArrayRecord* array = (*stack).pArray;
  ASSERT_EQ(array->m_length, 3) << "two texts and 0";
  EXPECT_EQ(Describe(array->m_elements[0]), "string \"debug_get_callstack\"");
  EXPECT_EQ(Describe(array->m_elements[1]), "string \"inner:3\"") << "the line as the list counts it";
  EXPECT_EQ(Describe(array->m_elements[2]), "real 0");
  OwnedValue none = Run("nothing");
  EXPECT_EQ((*none).pArray->m_length, 1) << "a depth of 0 gives the closing 0 alone";
}

// A compiled script that answers how many frames the stack-trace chain holds (-1 when it does not
// end within a bound: a frame linked to itself or a cycle).
RValue& ChainLength(VVObjectBase*, VVObjectBase*, RValue& r_result, int, RValue**) {
  constexpr int32_t kBound = 100000;
  int32_t length = 0;
  for (const script::StackTraceFrame* frame = script::StackTraceInnermost(); frame && length <= kBound;
       frame = frame->previous)
    ++length;
  script::RValueInitReal(&r_result, length > kBound ? -1 : length);
  return r_result;
}

// The levels' stack-trace frames lie in blocks of their own. Each level of `deep` asks for the
// chain's length from a called level after its deeper call has returned, and answers it when the
// deeper level saw one frame more, else -1 (passed up): levels going deeper than a block holds and
// back, then calling again from a block's edge, must find every running level's frame once.
TEST_F(CallsTest, TheCallStackStaysWholeAcrossLevelsDeeperThanABlockOfFrames) {
  ASSERT_TRUE(Load(std::string(kScripts) + R"asm(
.code deep script args=1 locals=1
  push.v $argument0$ arg
  push.e 0
  conv.i.v
  set.v.v le
  bf more
  call.i probe 0
  ret.v
more:
  push.v $argument0$ arg
  push.e 1
  conv.i.v
  sub.v.v
  call.i deep 1
  call.i probe 0
  pop.v.v $c$ local
  push.l.v $c$
  push.e 1
  conv.i.v
  add.v.v
  set.v.v eq
  bf broken
  push.l.v $c$
  ret.v
broken:
  push.e -1
  conv.i.v
  ret.v
.end
.code probe script
  call.i chain_length 0
  ret.v
.end
.code passes_text
  push.s "kept"
  conv.s.v
  push.d 0
  conv.d.v
  call.i second 2
  ret.v
.end
)asm",
                   {{"chain_length", ChainLength}}));
  for (const int32_t levels : {300, 700, 520}) {
    OwnedValue outermost = Run("deep", {Real(levels)});
    EXPECT_EQ(Describe(*outermost), "real 2") << levels << " levels: the run's own frame and the probe's";
  }
  // A counted value returned from a level arrives whole, its argument released once.
  EXPECT_EQ(Describe(*Run("passes_text")), "string \"kept\"");
}

TEST_F(CallsTest, TheProfilerMeasuresEachBuiltinAndLevelInTheTreeOfItsCallers) {
  const testing_support::RunningProfiler profiler;
  script::RegisterBuiltinFunction("always_fails", AlwaysFails, 0);
  ASSERT_TRUE(Load(R"asm(
.code leaf script
  call.i debug_get_callstack 0
  ret.v
.end
.code throws script
  call.i always_fails 0
  ret.v
.end
.code twice
  call.i leaf 0
  popz.v
  call.i leaf 0
  ret.v
.end
.code failing
  call.i throws 0
  ret.v
.end
)asm"));
  EXPECT_EQ(RunError("failing"), "always fails");
  (void)Run("twice");
  int32_t callstack = -1;
  int32_t fails = -1;
  ASSERT_TRUE(script::FindFunctionIndexByName("debug_get_callstack", &callstack));
  ASSERT_TRUE(script::FindFunctionIndexByName("always_fails", &fails));
  // Each entry as "key calls" under its parent's key, so that a block left open by the throw
  // shows as a later block nested in it.
  const std::vector<ProfileEntry>& entries = Profiling().Entries();
  std::vector<std::string> tree;
  const auto walk = [&](const auto& p_self, int32_t p_parent) -> void {
    for (int32_t child = entries[size_t(p_parent)].first_child; child != -1;
         child = entries[size_t(child)].next_sibling) {
      tree.push_back(std::to_string(entries[size_t(p_parent)].key) + " > " +
                     std::to_string(entries[size_t(child)].key) + " x" +
                     std::to_string(entries[size_t(child)].calls));
      p_self(p_self, child);
    }
  };
  walk(walk, 0);
  const auto key = [](ProfileKind p_kind, int32_t p_index) {
    return std::to_string(ProfileKey(p_kind, uint32_t(p_index)));
  };
  const std::string throws = key(ProfileKind::kCode, Block("throws")->m_code_index);
  const std::string leaf = key(ProfileKind::kCode, Block("leaf")->m_code_index);
  const std::vector<std::string> expected = {
      "0 > " + throws + " x1",
      throws + " > " + key(ProfileKind::kBuiltin, fails) + " x1",
      "0 > " + leaf + " x2",
      leaf + " > " + key(ProfileKind::kBuiltin, callstack) + " x2",
  };
  EXPECT_EQ(tree, expected);
  Profiling().EndFrame();
}

}  // namespace
}  // namespace vm
