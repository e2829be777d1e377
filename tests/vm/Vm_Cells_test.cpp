// The cells a loop's fused steps keep across the plain call levels of its body: a callee that
// changes what a cell stands for (its variable's cell given to another, the epsilon, the stack
// block, another self) leaves the caller's steps reading and writing what the handlers would, in
// the fast loop as in the debug-aware one.

#include <gtest/gtest.h>

#include <string>

#include "runner/vm/Vm_Prepare.h"
#include "tests/vm/Vm_Fixture.h"

namespace vm {
namespace {

using script::VVObjectBase;
using script::testing_support::Real;
using testing_support::Describe;
using testing_support::MethodOf;
using testing_support::OwnedValue;
using testing_support::Reshape;
using testing_support::VmTest;
using testing_support::Widen;

// A far limit: runs go to their end, every one in the debug-aware loop.
constexpr int64_t kFarLimit = int64_t(1) << 40;

// `keeper` loops argument0 times: s += x of self (a step keeping both cells), then a call of the
// method argument1 with self chosen by argument2 and one argument of 3, its result into r, then
// n += 1 where r equals 1.25 (a step comparing with the epsilon). It gives s + 1000 n. Each callee
// is a script of bytecode returning 1, called as a plain level.
constexpr const char kProgram[] = R"(
.code keeper args=3 locals=4
  push.e 0
  conv.i.v
  pop.v.v $i$ local
  push.e 0
  conv.i.v
  pop.v.v $s$ local
  push.e 0
  conv.i.v
  pop.v.v $r$ local
  push.e 0
  conv.i.v
  pop.v.v $n$ local
  push.e 0
  conv.i.v
  pop.v.v $x$ self
  b test
body:
  push.l.v $s$
  push.v $x$ self
  add.v.v
  pop.v.v $s$ local
  push.e 3
  conv.i.v
  push.v $argument2$ arg
  push.v $argument1$ arg
  call.v 1
  pop.v.v $r$ local
  push.l.v $r$
  push.d 1.25
  conv.d.v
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
  add.v.v
  pop.v.v $i$ local
test:
  push.l.v $i$
  push.v $argument0$ arg
  set.v.v lt
  bt body
  push.l.v $n$
  push.e 1000
  conv.i.v
  mul.v.v
  push.l.v $s$
  add.v.v
  ret.v
.end
.code adds script args=1
  push.v $x$ self
  push.e 10
  conv.i.v
  add.v.v
  pop.v.v $x$ self
  push.e 1
  conv.i.v
  ret.v
.end
.code reshapes script args=1
  push.v $x$ self
  push.e 0
  conv.i.v
  add.v.v
  pop.v.v $x$ self
  call.i reshape 0
  popz.v
  push.e 1
  conv.i.v
  ret.v
.end
.code widens script args=1
  call.i widen 0
  popz.v
  push.e 1
  conv.i.v
  ret.v
.end
.code deep script args=1
  push.v $argument0$ arg
  push.e -97
  conv.i.v
  set.v.v gt
  bf bottom
  push.v $argument0$ arg
  push.e 1
  conv.i.v
  sub.v.v
  call.i deep 1
  ret.v
bottom:
  push.v $x$ self
  push.e 10
  conv.i.v
  add.v.v
  pop.v.v $x$ self
  push.e 1
  conv.i.v
  ret.v
.end
.code sums script args=1
  push.v $x$ self
  push.v $argument0$ arg
  add.v.v
  pop.v.v $x$ self
  push.v $argument0$ arg
  push.e 0
  conv.i.v
  set.v.v gt
  bf out
  push.v $argument0$ arg
  push.e 1
  conv.i.v
  sub.v.v
  call.i sums 1
  ret.v
out:
  push.e 1
  conv.i.v
  ret.v
.end
)";

class CellsTest : public VmTest {};

TEST_F(CellsTest, StepsKeptAcrossACallSeeWhatTheCalleeChanged) {
  ASSERT_TRUE(Load(kProgram, {{"reshape", Reshape}, {"widen", Widen}}));
  VVObjectBase* elsewhere = KeptStruct("elsewhere");
  RValue elsewhere_value;
  script::RValueInitObject(&elsewhere_value, elsewhere);
  struct Case {
    const char* callee;
    bool other_self;       // the callee runs with `elsewhere` as self, not the loop's
    const char* expected;  // of three passes
  };
  const Case cases[] = {
      // x written by the callee's own step in the same cell: s = 0 + 10 + 20.
      {"adds", false, "real 30"},
      // x's cell given to y, a new x of 100 after each call (the callee's own step keeps x
      // before): s = 0 + 100 + 100.
      {"reshapes", false, "real 200"},
      // The epsilon widened: 1 equals 1.25 from the first pass on.
      {"widens", false, "real 3000"},
      // A hundred levels deep (the stack block moves under the loop's arguments), then x += 10.
      {"deep", false, "real 30"},
      // Four levels of one step, each adding its own argument: x += 3 + 2 + 1 + 0 a call.
      {"sums", false, "real 18"},
      // The same callee's step on another self: the loop's x stays 0.
      {"adds", true, "real 0"},
  };
  // Each case runs twice in each loop: the first run prepares the callee at its first call, which
  // is then no plain level; every later call is one.
  for (const Case& item : cases) {
    for (const bool debug_loop : {false, false, true, true}) {
      SCOPED_TRACE(std::string(item.callee) + (item.other_self ? " elsewhere" : "") +
                   (debug_loop ? " in the debug-aware loop" : " in the fast loop"));
      script::SetCompareEpsilon(script::kDefaultCompareEpsilon);
      elsewhere->SetMemberReal("x", 0);
      VVObjectBase* holder = KeptStruct(debug_loop ? "debug_holder" : "fast_holder");
      if (debug_loop) LimitInstructions(kFarLimit);
      const OwnedValue chooser = item.other_self ? OwnedValue(elsewhere_value) : OwnedValue(Real(0));
      const std::string error = script::testing_support::ThrownMessage([&] {
        EXPECT_EQ(Describe(*Run("keeper", {Real(3), MethodOf(item.callee, nullptr), chooser}, holder)),
                  item.expected);
      });
      if (debug_loop) LimitInstructions(-1);
      EXPECT_EQ(error, "<nothing thrown>");
      EXPECT_EQ(elsewhere->FindVariable(script::VariableSlotLookup("x"))->val, item.other_self ? 30 : 0);
    }
  }
  script::SetCompareEpsilon(script::kDefaultCompareEpsilon);
  // The loop's steps and the callee's are steps indeed (a callee runs from the script table's code).
  int32_t adds = -1;
  ASSERT_TRUE(script::FindFunctionIndexByName("adds", &adds));
  for (const script::CCode* code :
       {Block("keeper"), script::GetScriptByIndex(adds - script::kFirstScriptFunction)->m_code}) {
    auto* prepared = static_cast<PreparedCode*>(code->m_bytecode->m_prepared);
    EXPECT_TRUE(prepared && !prepared->fused_steps.empty()) << code->m_name;
  }
}

}  // namespace
}  // namespace vm
