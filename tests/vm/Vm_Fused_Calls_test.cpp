// The fused steps that call and return: a direct call or a call of a method value as a step pushes
// a plain level and goes on into the callee, a step's return goes back to the caller's next
// instruction, with the results and errors of the handlers in the fast loop, the debug-aware one
// and under a branch limit; what a plain level cannot take (locals, a constructor, counted
// arguments, a switch that watches every level) goes to the handlers.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/vm/Vm_Prepare.h"
#include "runner/vm/Vm_State.h"
#include "tests/vm/Vm_Fixture.h"

namespace vm {
namespace {

using script::testing_support::Real;
using testing_support::Describe;
using testing_support::OwnedValue;

// A far limit: runs go to their end, every one in the debug-aware loop.
constexpr int64_t kFarLimit = int64_t(1) << 40;

class FusedCallsTest : public testing_support::VmTest {};

// A compiled script of three arguments: argument2 + argument0 + argument1 * 100 + the count * 10000.
RValue& AddBound(script::VVObjectBase*, script::VVObjectBase*, RValue& r_result, int p_argc,
                 RValue** p_args) {
  if (p_argc < 3) {
    script::ReportRuntimeError("add_bound needs three arguments, has %d", p_argc);
    return r_result;
  }
  script::RValueInitReal(&r_result,
                         p_args[2]->val + p_args[0]->val + p_args[1]->val * 100 + p_argc * 10000.0);
  return r_result;
}

// A block of p_head that runs p_body for i = 0, 1, 2 (its local `i`), then p_last.
std::string ThreeTimes(const std::string& p_head, const std::string& p_body, const std::string& p_last) {
  return p_head + "push.e 0\nconv.i.v\npop.v.v $i$ local\nb test\nbody:\n" + p_body +
         "push.l.v $i$\npush.e 1\nconv.i.v\nadd.v.v\npop.v.v $i$ local\n"
         "test:\npush.l.v $i$\npush.e 3\nconv.i.v\nset.v.v lt\nbt body\n" +
         p_last + ".end\n";
}

// Two blocks of one argument that call `callee` (of two arguments: i, then their argument0):
// `keep` stores callee(i, argument0) for i = 0, 1, 2 by a step and returns the last; `drop` drops
// each (a handler after the call) and returns callee(7, argument0) (a handler too).
std::string CallingBlocks() {
  return ThreeTimes(".code keep args=1 locals=2\n",
                    "push.v $argument0$ arg\npush.l.v $i$\ncall.i callee 2\npop.v.v $r$ local\n",
                    "push.l.v $r$\nret.v\n") +
         ThreeTimes(".code drop args=1 locals=1\n",
                    "push.v $argument0$ arg\npush.l.v $i$\ncall.i callee 2\npopz.v\n",
                    "push.v $argument0$ arg\npush.e 7\nconv.i.v\ncall.i callee 2\nret.v\n");
}

// Runs p_check in the fast loop, in the debug-aware one and in the fast loop under a branch limit
// (which counts calls, so that every call goes to its handler), traced under p_name.
template <typename Check>
void InEachLoop(const std::string& p_name, Check p_check) {
  for (const char* loop : {"fast loop", "debug-aware loop", "fast loop under a branch limit"}) {
    SCOPED_TRACE(p_name + ", " + loop);
    const std::string_view name(loop);
    if (name == "debug-aware loop") LimitInstructions(kFarLimit);
    if (name == "fast loop under a branch limit") LimitBranches(kFarLimit);
    p_check();
    LimitInstructions(-1);
    LimitBranches(-1);
  }
}

// The code the script p_name runs (the script table's own), or null.
const script::CCode* ScriptCode(const char* p_name) {
  int32_t index = -1;
  if (!script::FindFunctionIndexByName(p_name, &index)) return nullptr;
  return script::GetScriptByIndex(index - script::kFirstScriptFunction)->m_code;
}

// Whether the prepared form of p_code holds a step whose result is p_result.
bool HoldsStep(const script::CCode* p_code, FusedResult p_result) {
  const auto* prepared = p_code ? static_cast<PreparedCode*>(p_code->m_bytecode->m_prepared) : nullptr;
  if (!prepared) return false;
  for (const FusedStep& step : prepared->fused_steps)
    if (step.result == p_result) return true;
  return false;
}

// A step that returns its result from a called level: the caller goes on at its next instruction
// (a step, or a handler where none starts there) with the value, in both loops; a value or a level
// that the return's plain way does not take (a text; an argument that holds a count) goes through
// the handlers, and a recursion returns through steps level after level.
TEST_F(FusedCallsTest, StepsReturnFromCalledLevels) {
  const char* const kSum = "push.v $argument0$ arg\npush.v $argument1$ arg\nadd.v.v\nret.v";
  const char* const kSecond = "push.v $argument1$ arg\nret.v";
  const char* const kNext = "push.v $argument0$ arg\npush.e 1\nconv.i.v\nadd.v.v\nret.v";
  // i + 2 * argument1, the sum of the two values on top of the stack; twice argument1, the two
  // copies on top (a handler's) summed.
  const char* const kStackSum =
      "push.v $argument0$ arg\npush.v $argument1$ arg\npush.e 2\nconv.i.v\nmul.v.v\nadd.v.v\nret.v";
  const char* const kTwice = "push.v $argument1$ arg\ndup.v 1\nadd.v.v\nret.v";
  const char* const kTwiceAboveInt = "push.i 0\npush.v $argument1$ arg\ndup.v 1\nadd.v.v\nret.v";
  struct Case {
    const char* name;
    const char* callee;  // of two arguments: i, then the caller's argument0
    OwnedValue argument;
    const char* kept;     // keep's result
    const char* dropped;  // drop's result
  };
  const Case cases[] = {
      {"a sum", kSum, Real(0.5), "real 2.5", "real 7.5"},
      {"a product with a constant", "push.v $argument0$ arg\npush.e 3\nconv.i.v\nmul.v.v\nret.v", Real(0),
       "real 6", "real 21"},
      {"an argument", kSecond, Real(4), "real 4", "real 4"},
      {"an int32 argument", kSecond, script::testing_support::I32(-3), "int32 -3", "int32 -3"},
      {"a text argument", kSecond, OwnedValue::Text("ab"), "string \"ab\"", "string \"ab\""},
      {"a sum with an int64", kSum, script::testing_support::I64(5), "real 7", "real 12"},
      {"a counted argument the level lets go", kNext, OwnedValue::Text("ab"), "real 3", "real 8"},
      {"a sum of the stack's values", kStackSum, Real(0.5), "real 3", "real 8"},
      {"a sum of the stack's int32 values", kTwice, script::testing_support::I32(INT_MAX), "int32 -2",
       "int32 -2"},
      {"a sum of the stack's texts", kTwice, OwnedValue::Text("ab"), "string \"abab\"", "string \"abab\""},
      {"a sum of the stack's undefined values", kTwice, script::testing_support::Undefined(),
       "error: DoAdd :1: undefined value", "error: DoAdd :1: undefined value"},
      // Above an int32 the two values lie off their 16-byte boundary: the handlers read them.
      {"a sum of the stack's values above an int32", kTwiceAboveInt, Real(1.5), "real 3", "real 3"},
      {"a sum with undefined", kSum, script::testing_support::Undefined(), "error: DoAdd :1: undefined value",
       "error: DoAdd :1: undefined value"},
  };
  for (const Case& item : cases) {
    ASSERT_TRUE(Load(CallingBlocks() + ".code callee script args=2\n" + item.callee + "\n.end\n"))
        << item.name;
    for (const bool debug_loop : {false, true}) {
      SCOPED_TRACE(std::string(item.name) + (debug_loop ? ", debug-aware loop" : ", fast loop"));
      if (debug_loop) LimitInstructions(kFarLimit);
      for (const auto& [block, expected] : {std::pair{"keep", item.kept}, std::pair{"drop", item.dropped}}) {
        std::string outcome;
        const std::string error =
            script::testing_support::ThrownMessage([&] { outcome = Describe(*Run(block, {item.argument})); });
        EXPECT_EQ(error == "<nothing thrown>" ? outcome : "error: " + error, expected) << block;
      }
      if (debug_loop) LimitInstructions(-1);
    }
    EXPECT_TRUE(HoldsStep(ScriptCode("callee"), FusedResult::Return) ||
                HoldsStep(ScriptCode("callee"), FusedResult::ReturnOne))
        << item.name << ": the callee's return is a step's";
  }
  // A recursion: the innermost level returns its constant by a step, each other level the sum of
  // the stack's values by a step, from return to return; past 256 levels a return leaves a block of
  // the stack-trace frames, which the return's plain way does not take. Then a level that returns
  // by a step while its first argument holds a count.
  constexpr const char kTriangle[] = R"(
.code tri script args=1
  push.v $argument0$ arg
  push.e 1
  conv.i.v
  set.v.v lt
  bf recurse
  push.e 0
  conv.i.v
  ret.v
recurse:
  push.v $argument0$ arg
  push.d 1
  conv.d.v
  sub.v.v
  call.i tri 1
  push.v $argument0$ arg
  add.v.v
  ret.v
.end
.code first args=1
  push.v $argument0$ arg
  call.i tri 1
  ret.v
.end
.code tag script args=2
  push.v $argument1$ arg
  ret.v
.end
.code tagged args=1
  push.d 7
  conv.d.v
  push.v $argument0$ arg
  call.i tag 2
  ret.v
.end
)";
  ASSERT_TRUE(Load(kTriangle));
  for (const bool debug_loop : {false, true}) {
    SCOPED_TRACE(debug_loop ? "debug-aware loop" : "fast loop");
    if (debug_loop) LimitInstructions(kFarLimit);
    EXPECT_EQ(Describe(*Run("first", {Real(100)})), "real 5050");
    EXPECT_EQ(Describe(*Run("first", {Real(300)})), "real 45150");
    EXPECT_EQ(Describe(*Run("first", {Real(0)})), "real 0");
    // A level whose first argument holds a text returns through the handlers, which release it.
    const OwnedValue text = OwnedValue::Text("ab");
    const int32_t count = (*text).pString->m_count.load();
    EXPECT_EQ(Describe(*Run("tagged", {text})), "real 7");
    EXPECT_EQ((*text).pString->m_count.load(), count) << "the argument's count given back";
    if (debug_loop) LimitInstructions(-1);
  }
}

// A direct call as a step pushes the callee's plain level and goes on at its first instruction (a
// step, or a handler where none starts there); a level that needs more than its record (a locals
// object, arguments declared and not passed, a constructor's check) and a branch limit, which
// counts calls, leave the call to its handler. The same results in the fast loop, the
// debug-aware one and the fast loop under a branch limit.
TEST_F(FusedCallsTest, StepsCallPlainLevels) {
  const char* const kSum = "push.v $argument0$ arg\npush.v $argument1$ arg\nadd.v.v\nret.v\n";
  const std::string handler_first = std::string("push.s \"x\"\nconv.s.v\npopz.v\n") + kSum;
  struct Case {
    const char* name;
    std::string callee;  // the declaration past `.code callee script`, then the body
    const char* kept;    // keep's result (argument0 0.5)
    const char* dropped;
  };
  const Case cases[] = {
      {"a plain level", std::string("args=2\n") + kSum, "real 2.5", "real 7.5"},
      {"a handler at the callee's start", "args=2\n" + handler_first, "real 2.5", "real 7.5"},
      {"a level with locals",
       "args=2 locals=1\npush.v $argument1$ arg\npop.v.v $t$ local\npush.v $argument0$ arg\npush.l.v $t$\n"
       "add.v.v\nret.v\n",
       "real 2.5", "real 7.5"},
      {"an argument declared and not passed", "args=3\npush.v $argument2$ arg\nret.v\n", "undefined",
       "undefined"},
      {"a constructor", std::string("args=2 flags=128\n") + kSum,
       "error: calling a constructor directly - constructors should only be called using new",
       "error: calling a constructor directly - constructors should only be called using new"},
  };
  for (const Case& item : cases) {
    ASSERT_TRUE(Load(CallingBlocks() + ".code callee script " + item.callee + ".end\n")) << item.name;
    InEachLoop(item.name, [&] {
      for (const auto& [block, expected] : {std::pair{"keep", item.kept}, std::pair{"drop", item.dropped}}) {
        std::string outcome;
        const std::string error =
            script::testing_support::ThrownMessage([&] { outcome = Describe(*Run(block, {Real(0.5)})); });
        EXPECT_EQ(error == "<nothing thrown>" ? outcome : "error: " + error, expected) << block;
      }
    });
    EXPECT_TRUE(HoldsStep(Block("keep"), FusedResult::Call)) << item.name << ": keep's call is a step";
    EXPECT_TRUE(HoldsStep(Block("drop"), FusedResult::Call)) << item.name << ": drop's calls are steps";
  }
}

// A call of a method value as a step pushes the method's plain level, self chosen as the call's
// handler chooses it (a bound method's own, a struct below the callee, else the caller's); a
// method whose level needs a locals object (locals of its own, a captured scope), a method with
// members that add arguments (bound ones in front, undefined ones up to its "length"), a callee that
// is no method and a branch limit leave the call to its handler. The same results in the fast loop, the
// debug-aware one and the fast loop under a branch limit, with the callee's push and the call one
// step (`methods`, whose callee is an argument) or the call a step of its own (`methods_kept`, whose
// callee is a local pushed by its handler).
TEST_F(FusedCallsTest, StepsCallMethods) {
  // Each sets sum = argument1(sum), chosen by argument2, three times from argument0.
  ASSERT_TRUE(Load(
      ThreeTimes(".code methods args=3 locals=2\npush.v $argument0$ arg\npop.v.v $sum$ local\n",
                 "push.l.v $sum$\npush.v $argument2$ arg\npush.v $argument1$ arg\ncall.v 1\n"
                 "pop.v.v $sum$ local\n",
                 "push.l.v $sum$\nret.v\n") +
          ThreeTimes(".code methods_kept args=3 locals=3\npush.v $argument0$ arg\npop.v.v $sum$ local\n"
                     "push.v $argument1$ arg\npop.v.v $m$ local\n",
                     "push.l.v $sum$\npush.v $argument2$ arg\npush.l.v $m$\ncall.v 1\npop.v.v $sum$ local\n",
                     "push.l.v $sum$\nret.v\n") +
          ".code add_hp script args=1\npush.v $argument0$ arg\npush.v $hp$ self\nadd.v.v\nret.v\n.end\n"
          ".code add_hp_kept script args=1 locals=1\npush.v $hp$ self\npop.v.v $t$ local\n"
          "push.v $argument0$ arg\npush.l.v $t$\nadd.v.v\nret.v\n.end\n"
          ".code add_seen script args=1\npush.v $argument0$ arg\npush.l.v $seen$\nadd.v.v\nret.v\n.end\n"
          ".code add_count script\npush.v $argument0$ arg\npush.b.v $argument_count$\nadd.v.v\nret.v\n.end\n"
          ".code add_bound script args=1\npush.v $argument2$ arg\npush.v $argument0$ arg\nadd.v.v\n"
          "push.v $argument1$ arg\npush.e 100\nconv.i.v\nmul.v.v\nadd.v.v\npush.b.v $argument_count$\n"
          "push.e 10000\nconv.i.v\nmul.v.v\nadd.v.v\nret.v\n.end\n",
      {{"compiled_bound", AddBound}}));
  const RValue holder_value = StructWith("method_holder", "hp", 2);
  script::VVObjectBase* holder = holder_value.pObj;
  script::VVObjectBase* caller = StructWith("method_caller", "hp", 5).pObj;
  // A method whose captured scope holds `seen`, which its level reads through its locals.
  OwnedValue scoped = testing_support::MethodOf("add_seen", nullptr);
  script::RValueInitObject(&static_cast<script::CScriptRef*>((*scoped).pObj)->m_value,
                           StructWith("method_scope", "seen", 3).pObj);
  // A method with members that add arguments: "[[BoundArgs]]" holding an "Arguments" object of
  // p_bound (member 1 its elements) and, unless p_length is negative, "length".
  auto with_members = [&](OwnedValue p_method, std::initializer_list<double> p_bound, double p_length) {
    script::VVObjectBase* method = (*p_method).pObj;
    if (p_bound.size() > 0) {
      std::vector<RValue> values;
      for (double value : p_bound) values.push_back(Real(value));
      OwnedValue list;
      script::CreateArgumentsObject(list.Get(), nullptr, int32_t(values.size()), values.data(), true);
      EXPECT_NE(script::StoreOwnMember(method, script::VariableSlotFromName("[[BoundArgs]]"), list.Get(),
                                       script::kMemberDefault),
                nullptr);
    }
    const RValue length = Real(p_length);
    if (!(p_length < 0)) {
      EXPECT_NE(script::StoreOwnMember(method, script::VariableSlotFromName("length"), &length, 0), nullptr);
    }
    return p_method;
  };
  struct Case {
    const char* name;
    OwnedValue method;
    OwnedValue chooser;
    const char* expected;  // from argument0 1
  };
  const Case cases[] = {
      {"an unbound method chosen by a number", testing_support::MethodOf("add_hp", nullptr), Real(0),
       "real 16"},
      {"an unbound method chosen by a struct", testing_support::MethodOf("add_hp", nullptr),
       OwnedValue(holder_value), "real 7"},
      {"a bound method", testing_support::MethodOf("add_hp", holder), Real(0), "real 7"},
      {"a method with locals", testing_support::MethodOf("add_hp_kept", nullptr), Real(0), "real 16"},
      {"a method with a captured scope", scoped, Real(0), "real 10"},
      {"a text as the callee", OwnedValue::Text("f"), Real(0), "error: Invalid callv target #2"},
      // Bound arguments (2, 3) go in front of the call's one: each call adds 3 * 10000 + 302.
      {"a bound method with two bound arguments",
       with_members(testing_support::MethodOf("add_bound", holder), {2, 3}, -1), Real(0), "real 90907"},
      {"an unbound method with bound arguments",
       with_members(testing_support::MethodOf("add_bound", nullptr), {2, 3}, -1), OwnedValue(holder_value),
       "real 90907"},
      {"a compiled method with bound arguments",
       with_members(testing_support::MethodOf("compiled_bound", holder), {2, 3}, -1), Real(0), "real 90907"},
      // "length" pads the count with undefined ones: each call adds the count.
      {"a method whose length exceeds the count",
       with_members(testing_support::MethodOf("add_count", nullptr), {}, 4), Real(0), "real 13"},
      {"a method whose length is below the count",
       with_members(testing_support::MethodOf("add_count", nullptr), {}, 0.5), Real(0), "real 4"},
      {"a method whose length is NaN",
       with_members(testing_support::MethodOf("add_count", nullptr), {}, std::nan("")), Real(0), "real 4"},
      {"a method whose length is past any declared count",
       with_members(testing_support::MethodOf("add_count", nullptr), {}, 1e12), Real(0), "real 196606"},
      {"a bound method padded past its bound arguments",
       with_members(testing_support::MethodOf("add_bound", holder), {2, 3}, 5), Real(0), "real 150907"},
      {"a compiled method is not padded",
       with_members(testing_support::MethodOf("compiled_bound", holder), {2, 3}, 5), Real(0), "real 90907"},
  };
  for (const Case& item : cases) {
    InEachLoop(item.name, [&] {
      for (const char* block : {"methods", "methods_kept"}) {
        std::string outcome;
        const std::string error = script::testing_support::ThrownMessage([&] {
          outcome = Describe(*Run(block, {Real(1), item.method, item.chooser}, caller));
        });
        EXPECT_EQ(error == "<nothing thrown>" ? outcome : "error: " + error, item.expected) << block;
      }
    });
  }
  EXPECT_TRUE(HoldsStep(Block("methods"), FusedResult::CallValue))
      << "the callee's push and the call are a step";
  EXPECT_TRUE(HoldsStep(Block("methods_kept"), FusedResult::CallValue)) << "the call is a step";
}

// The compiled script watch_on, which the block `watched` calls first: turns a row's switch on.
std::function<void(bool)> g_turn_watch_inside;
RValue& WatchOn(script::VVObjectBase*, script::VVObjectBase*, RValue& r_result, int, RValue**) {
  if (g_turn_watch_inside) g_turn_watch_inside(true);
  script::RValueInitUndefined(&r_result);
  return r_result;
}

// A switch that watches every call level (the trace switch, a branch limit, the profiler) sees
// each of the three calls that steps make while it is off: the calls go to their handlers, with the
// same results, also where the switch is turned on from inside the run.
TEST_F(FusedCallsTest, SwitchesThatWatchEveryLevelSeeTheCallsOfSteps) {
  ASSERT_TRUE(
      Load(ThreeTimes(".code watched args=1 locals=2\ncall.i watch_on 0\npopz.v\n",
                      "push.v $argument0$ arg\npush.l.v $i$\ncall.i callee 2\npop.v.v $r$ local\n",
                      "push.l.v $r$\nret.v\n") +
               ".code callee script args=2\npush.v $argument0$ arg\npush.v $argument1$ arg\nadd.v.v\nret.v\n"
               ".end\n",
           {{"watch_on", WatchOn}}));
  const testing_support::RunningProfiler profiler;
  using Seen = std::function<uint64_t(const std::function<void()>&)>;  // what the switch saw of a run
  const Seen traced = [](const std::function<void()>& p_run) {
    ::testing::internal::CaptureStdout();
    p_run();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    uint64_t lines = 0;
    for (size_t at = 0; (at = printed.find("script call = callee\n", at)) != std::string::npos; ++at) ++lines;
    return lines;
  };
  const Seen counted = [](const std::function<void()>& p_run) {
    const uint64_t before = VmSystem::State().branch_count;
    p_run();
    return VmSystem::State().branch_count - before;
  };
  const Seen profiled = [](const std::function<void()>& p_run) {
    p_run();
    const uint32_t key = ProfileKey(ProfileKind::kCode, uint32_t(ScriptCode("callee")->m_code_index));
    uint64_t calls = 0;
    for (const ProfileEntry& entry : Profiling().Entries()) calls += entry.key == key ? entry.calls : 0;
    return calls;
  };
  using Turn = std::function<void(bool)>;
  const Turn trace = [](bool p_on) { script::GetInterpreterSwitches().option_trace = p_on; };
  const Turn limit = [](bool p_on) { LimitBranches(p_on ? kFarLimit : -1); };
  const Turn profile = [](bool p_on) {
    Profiling().SetPaused(!p_on);
    if (p_on) Profiling().StartFrame();
  };
  const struct {
    const char* name;
    const Turn& turn;
    const Seen& seen;
    bool from_inside;
  } cases[] = {
      {"the trace switch", trace, traced, false},
      {"a branch limit", limit, counted, false},
      {"a branch limit set from inside the run", limit, counted, true},
      {"the profiler", profile, profiled, false},
  };
  const auto run = [this] { EXPECT_EQ(Describe(*Run("watched", {Real(0.5)})), "real 2.5"); };
  profile(false);
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    const uint64_t unwatched = item.seen(run);
    if (item.from_inside) g_turn_watch_inside = item.turn;
    if (!item.from_inside) item.turn(true);
    const uint64_t watched = item.seen(run);
    g_turn_watch_inside = nullptr;
    item.turn(false);
    EXPECT_EQ(watched - unwatched, 3u) << "each call seen";
    EXPECT_TRUE(HoldsStep(Block("watched"), FusedResult::Call)) << "the calls are steps";
  }
}

}  // namespace
}  // namespace vm
