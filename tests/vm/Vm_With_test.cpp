// `with` over structs, self and other (instances of objects run in the real runner's tests), the
// break family's array, static and reference steps, breakpoint words under the debug loop and breakpoint
// conditions.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runner/vm/Bytecode_Instructions.h"
#include "runner/vm/Debug_Link.h"
#include "runner/vm/Vm_State.h"
#include "tests/vm/Vm_Fixture.h"
#include "tools/debug_client/Debug_Client.h"

namespace vm {
namespace {

using script::RValue;
using script::VVObjectBase;
using script::testing_support::Real;
using testing_support::Describe;
using testing_support::OwnedValue;
using testing_support::VmTest;

// The fixture supplies Load, Run, Eval, EvalError and KeptStruct; the only thing added here is a
// way to hand a struct to a script as an argument.
class WithTest : public VmTest {
 protected:
  // Wraps the object in an object-kind value, so that the script finds it in `$argument0$` and can
  // use it as a `with` target.
  OwnedValue StructValue(VVObjectBase* p_object) {
    RValue value;
    script::RValueInitObject(&value, p_object);
    return OwnedValue(value);
  }
};

// A with over the target the lines before it push; its body adds self.hp to the local sum once
// each pass, and the block returns the sum.
std::string SumOverWith(const std::string& p_target, const std::string& p_pushenv = "pushenv end") {
  // The sum is a local because self is another object inside the body. The label `end` stands on
  // popenv itself, so a loop without a target jumps there and passes popenv before the sum is
  // pushed.
  return "push.e 0\nconv.i.v\npop.v.v $sum$ local\n" + p_target + "\n" + p_pushenv +
         "\nbody:\npush.l.v $sum$\npush.v $hp$ self\nadd.v.v\npop.v.v $sum$ local\nend:\npopenv body\n"
         "push.l.v $sum$\nret.v";
}

// With hp 1 on self and 20 on other, the sum tells both which object ran the body and how often:
// 21 would mean both ran, 40 that other ran twice.
TEST_F(WithTest, AWithRunsItsBodyOnceForEachTargetAndPutsSelfBack) {
  VVObjectBase* self = KeptStruct("self");
  VVObjectBase* other = KeptStruct("other");
  self->SetMemberReal("hp", 1);
  other->SetMemberReal("hp", 20);
  // Loads the body as a new block t with room for two arguments and two locals. Text that fails to
  // assemble comes back as a marker string, so the comparison fails with a readable message
  // instead of running a missing block.
  const auto run = [&](const std::string& p_body, std::initializer_list<OwnedValue> p_args = {}) {
    if (!Load(".code t args=2 locals=2\n" + p_body + "\n.end\n")) return std::string("<does not assemble>");
    return Describe(*Run("t", p_args, self, other));
  };
  EXPECT_EQ(run(SumOverWith("push.i -1")), "real 1") << "self";
  EXPECT_EQ(run(SumOverWith("push.i -2")), "real 20") << "other, with self and other exchanged";
  // The -9 on top makes pushenv take its target from the value beneath it. The struct form in the
  // next check takes the value directly, with no number above it.
  EXPECT_EQ(run(SumOverWith("push.v $argument0$ arg\npush.i -9"), {StructValue(other)}), "real 20")
      << "a struct value";
  EXPECT_EQ(run(SumOverWith("push.v $argument0$ arg", "pushenv end struct"), {StructValue(other)}), "real 20")
      << "the struct form";
  EXPECT_EQ(run(SumOverWith("push.i -4")), "real 0") << "no instance: the body is skipped";
  // The call passes no arguments, so `$argument1$` is undefined.
  EXPECT_EQ(run(SumOverWith("push.v $argument1$ arg\npush.i -9")), "real 0") << "undefined skips the body";
  // Self is back after the loop, and after a loop left early.
  EXPECT_EQ(
      run("push.i -2\npushenv end\nbody:\npopenv exit\nb after\nend:\npopenv body\nafter:\npush.v $hp$ self\n"
          "ret.v"),
      "real 1");
  // The body is empty here, so `body` and `end` name the same popenv and the loop ends in the
  // normal way. The check before it leaves through `popenv exit` and branches past the ordinary
  // popenv. A result of 20 in either would mean that other had stayed as self.
  EXPECT_EQ(run("push.i -2\npushenv end\nbody:\nend:\npopenv body\npush.v $hp$ self\nret.v"), "real 1");
}

TEST_F(WithTest, GlobalAndLocalAreNoWithTargets) {
  // The body is empty, so the error can only come from the target given to pushenv.
  EXPECT_EQ(EvalError("push.i -5\npushenv end\nbody:\nend:\npopenv body\nexit.i"),
            "Cannot use global in with statement");
  EXPECT_EQ(EvalError("push.i -7\npushenv end\nbody:\nend:\npopenv body\nexit.i"),
            "Cannot use local in with statement");
  // A plain number in the struct form is refused with another text, which is compared exactly,
  // capitals included.
  EXPECT_EQ(EvalError("push.d 1\nconv.d.v\npushenv end struct\nbody:\nend:\npopenv body\nexit.i"), "FOo");
}

TEST_F(WithTest, NestedArraysAreReadAndWrittenThroughTheBreakFamily) {
  // a[0] = 0 makes the array; a[1][2] = 7 goes through a[1], made an array on the way.
  const std::string store =
      "push.e 0\nconv.i.v\npush.i 0\npop.v.v $a$ local index\n"
      "push.d 7\nconv.d.v\npush.l.v $a$\npush.i 1\npushac\npush.i 2\npopaf\n";
  // After the store, a holds two elements and a[1] holds three, because a write at index 2 grows
  // the array to length 3. The ranges [3] and [2] in the errors below are these two lengths.
  EXPECT_EQ(Describe(*Eval(store + "push.l.v $a$\npush.i 1\npushaf\npush.i 2\npushaf\nret.v")), "real 7");
  EXPECT_EQ(Describe(*Eval(store + "push.l.v $a$\npush.i 1\npushaf\npush.i 1\npushaf\nret.v")), "real 0")
      << "the element the store grew past reads as 0";
  EXPECT_EQ(EvalError(store + "push.l.v $a$\npush.i 1\npushaf\npush.i 9\npushaf\nret.v"),
            "Variable Index [9] out of range [3]");
  // The real 2 stands where pushac expects the array.
  EXPECT_EQ(EvalError("push.d 1\nconv.d.v\npush.d 2\nconv.d.v\npush.i 0\npushac\nexit.i"),
            "variable is not an array");
  EXPECT_EQ(EvalError(store + "push.l.v $a$\npush.i -1\npushac\nexit.i"),
            "Variable Index [-1] out of range [2]");
  // Built by hand: the kind says array but the pointer is null. It has to count as an array of
  // length 0, so even index 0 is out of range.
  RValue recordless;
  recordless.kind = uint32_t(script::ValueKind::Array);
  recordless.pArray = nullptr;
  EXPECT_EQ(EvalError("push.v $argument0$ arg\npush.i 0\npushac\nexit.i", {OwnedValue(recordless)}),
            "Variable Index [0] out of range [0]")
      << "an array value without its record";
  // popaf runs here with no pushac before it, so there is a plain number where the container
  // should be.
  EXPECT_EQ(EvalError("push.d 1\nconv.d.v\npush.d 2\nconv.d.v\npush.i 0\npopaf\nexit.i"),
            "Array setup incorrect")
      << "a store needs the element the container step pointed at";
  // The three checks pin the accepted range at both ends: 32000 and -1 are refused, while 31999
  // passes.
  EXPECT_EQ(EvalError("push.i 32000\nchkindex\nexit.i"), "Array index must be < 32000");
  EXPECT_EQ(EvalError("push.i -1\nchkindex\nexit.i"), "Array index must be positive");
  EXPECT_EQ(EvalError("push.i 31999\nchkindex\nexit.i"), "<nothing thrown>");
}

TEST_F(WithTest, StaticsReferencesAndTheNullishTest) {
  // Each isstaticok pushes its answer and the two are added, so the result 1 rules out both 0 + 0
  // and 1 + 1.
  EXPECT_EQ(Describe(*Eval("isstaticok\nsetstatic\nisstaticok\nadd.i.i\nret.i")), "int32 1")
      << "0 before the statics were set, 1 after";
  EXPECT_EQ(Describe(*Eval("push.v $argument1$ arg\nisnullish\nret.b")), "bool 1")
      << "undefined is nullish, and the value stays below";
  EXPECT_EQ(Describe(*Eval("push.v $argument0$ arg\nisnullish\nret.b", {Real(0)})), "bool 0");
  // The first operand selects the kind of reference and the second is the index: 14 gives the
  // instance tag, and 5 ends up in the low 32 bits of the value.
  OwnedValue instance = Eval("pushref 14 5\nret.v");
  EXPECT_EQ((*instance).kind, uint32_t(script::ValueKind::Ref));
  EXPECT_EQ(script::RefTag(*instance), script::kRefTagInstance);
  EXPECT_EQ((*instance).v32, 5);
  OwnedValue sprite = Eval("pushref 1 7\nret.v");
  // The operand 1 appears in the low bits of the tag, with bit 24 set above it.
  EXPECT_EQ(script::RefTag(*sprite), 0x1000001u);
  // The entry is refused as a whole, with the offset of the offending instruction, before its exit
  // can run.
  EXPECT_EQ(EvalError("break imm=-12\nexit.i"),
            "Bytecode of code entry t refused at offset 0: unknown break operation -12");
}

TEST_F(WithTest, ABreakpointWordRunsTheInstructionItStandsFor) {
  ASSERT_TRUE(Load(".code t\npush.d 2\nconv.d.v\npush.d 3\nconv.d.v\nadd.v.v\nret.v\n.end\n"));
  script::CCode* code = Block("t");
  ASSERT_EQ(Describe(*Run("t")), "real 5");  // verified and decoded while the code holds its own words
  // Each push.d takes 12 bytes (a 4-byte word and an 8-byte double) and each conv.d.v 4, so two
  // pairs put the add at 2 * 16 = 32.
  auto* add = reinterpret_cast<uint32_t*>(code->m_bytecode->m_code + 32);
  const uint32_t saved = *add;
  VMBreakpointAdd(add, 0, nullptr);
  VMBreakpointsArm();
  EXPECT_EQ(*add, kBreakpointWord);
  VmSystem::State().debug.server = true;  // the debug-aware loop reads the patched word
  EXPECT_EQ(Describe(*Run("t")), "real 5");
  EXPECT_EQ(*add, kBreakpointWord) << "armed again after the instruction ran";
  // Run returning at all shows that the pause does not block here, and the cleared flag below
  // shows that the request was used up.
  VmSystem::State().debug.pause_requested = true;
  EXPECT_EQ(Describe(*Run("t")), "real 5") << "a pause request stops at the next instruction and goes on";
  EXPECT_FALSE(VmSystem::State().debug.pause_requested);
  // The debug state outlives this test's block, so the flag is put back, and disarming restores
  // the saved word in the code.
  VmSystem::State().debug.server = false;
  VMBreakpointsDisarm();
  EXPECT_EQ(*add, saved);
}

TEST_F(WithTest, AConditionPausesAboveOneHalfOrOnAnErrorAndLeavesTheErrorFlagClear) {
  struct Case {
    const char* condition;
    bool breaks;
  };
  // 0.3 and 0.51 lie on either side of one half. The integer division by zero raises an error,
  // which has to count as a break.
  const Case cases[] = {
      {"push.d 0.3\nconv.d.v\nret.v", false},
      {"push.d 0.51\nconv.d.v\nret.v", true},
      {"push.i 1\npush.i 0\ndiv.i.i\nret.i", true},
  };
  for (const Case& c : cases) {
    const std::optional<debug_client::Expression> expression =
        debug_client::AssembleExpression(c.condition, true);
    ASSERT_TRUE(expression.has_value()) << c.condition;
    // The condition takes the path a debug client would use: text is assembled, packed as a
    // payload blob and handed over as raw bytes. The vector is a named local so that the bytes
    // outlive the temporary payload.
    const std::vector<uint8_t> blob = debug_client::Payload().Blob(*expression).Data();
    // Cleared before each case, so that the check after the call shows only what ConditionBreaks
    // left behind. This matters for the division, which raises an error on the way.
    script::GetErrorState().runtime_error = false;
    EXPECT_EQ(ConditionBreaks(blob.data(), int32_t(blob.size())), c.breaks) << c.condition;
    EXPECT_FALSE(script::GetErrorState().runtime_error) << c.condition;
  }
}

// The first run, under the debug loop without a pause request, is the control: it shows that the
// loop alone does not stop the profiler, so the change after the second run comes from the pause.
TEST_F(WithTest, APauseAtABreakpointPausesTheProfiler) {
  const testing_support::RunningProfiler profiler;
  ASSERT_TRUE(Profiling().Active());
  ASSERT_TRUE(Load(".code t\npush.d 2\nconv.d.v\nret.v\n.end\n"));
  VmSystem::State().debug.server = true;
  EXPECT_EQ(Describe(*Run("t")), "real 2");
  EXPECT_TRUE(Profiling().Active()) << "no pause: the profiler goes on";
  VmSystem::State().debug.pause_requested = true;
  EXPECT_EQ(Describe(*Run("t")), "real 2");
  VmSystem::State().debug.server = false;
  EXPECT_FALSE(Profiling().Active()) << "paused with the game";
  Profiling().EndFrame();
  Profiling().Destroy();
}

}  // namespace
}  // namespace vm
