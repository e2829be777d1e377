// The stack and variable instructions: loads and stores on every target, the unset store and
// the test-or-remove form, dup, popz and the stack rotation.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "runner/vm/Vm_Frame.h"
#include "tests/vm/Vm_Fixture.h"

namespace vm {
namespace {

using script::RValue;
using script::VVObjectBase;
using script::testing_support::I32;
using script::testing_support::Real;
using script::testing_support::Undefined;
using testing_support::Describe;
using testing_support::MethodOf;
using testing_support::OwnedValue;
using testing_support::VmTest;

// A built-in that returns a method value of the script "inner" whose captured scope is the locals
// object of the bytecode level calling it (none when that level has none).
void CaptureScope(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  int32_t inner = -1;
  if (!script::FindFunctionIndexByName("inner", &inner)) return;
  script::RValueInitFunctionMethod(&r_result, inner, nullptr);
  VMFrame* frame = CurrentFrame();
  if (VVObjectBase* locals = frame ? frame->Level().locals : nullptr) {
    auto* method = static_cast<script::CScriptRef*>(r_result.pObj);
    script::RValueInitObject(&method->m_value, locals);
    script::GCWriteBarrier(method, locals);
  }
}

class VariablesTest : public VmTest {
 protected:
  static int32_t Slot(const char* p_name) { return script::VariableSlotFromName(p_name); }
  double RealOf(const char* p_body, std::initializer_list<OwnedValue> p_args = {}) {
    OwnedValue result = Eval(p_body, p_args);
    EXPECT_TRUE(script::IsKind(*result, script::ValueKind::Real))
        << p_body << " gave kind " << (*result).kind;
    return (*result).val;
  }
  // Calls p_method through the block "call_value": its result described, or its error's start.
  void ExpectCallGives(const OwnedValue& p_method, const char* p_expected) {
    OwnedValue result;
    const std::string error = script::testing_support::ThrownMessage([&] {
      result = Run("call_value", {p_method, Real(0)});
    });
    if (error != "<nothing thrown>")
      EXPECT_EQ(error.rfind(p_expected, 0), 0u) << error;
    else
      EXPECT_EQ(Describe(*result), p_expected);
  }
};

TEST_F(VariablesTest, StoresAndLoadsReachEveryScope) {
  VVObjectBase* other = KeptStruct("other");
  struct Case {
    const char* store;
    const char* load;
  } cases[] = {
      {"pop.v.v $v$ local", "push.l.v $v$"},
      {"pop.v.v $v$ local", "push.v $v$ local"},
      {"pop.v.v $v$ global", "push.g.v $v$"},
      {"pop.v.v $v$ self", "push.v $v$ self"},
      {"pop.v.v $v$ other", "push.v $v$ other"},
      {"pop.v.v $v$ static", "push.v $v$ static"},
      {"pop.v.v $v$ localself", "push.v $v$ localself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store);
    ASSERT_TRUE(Load(std::string(".code t locals=1\npush.d 7.5\nconv.d.v\n") + c.store + "\n" + c.load +
                     "\nret.v\n.end\n"));
    VVObjectBase* self = KeptStruct("self");
    OwnedValue result;
    const std::string error =
        script::testing_support::ThrownMessage([&] { result = Run("t", {}, self, other); });
    EXPECT_EQ(error, "<nothing thrown>");
    EXPECT_EQ((*result).val, 7.5);
  }
  EXPECT_EQ(RealOf("push.i 4\nconv.i.v\npop.v.v $a$ global\npush.v $a$ global\nret.v"), 4.0);
  // Elements: an index from the stack on a store creates the array, on a load reads it.
  EXPECT_EQ(RealOf("push.i 9\nconv.i.v\npush.i 2\npop.v.v $arr$ local index\npush.i 2\npush.v $arr$ local "
                   "index\nret.v"),
            9.0);
  EXPECT_EQ(RealOf("push.i 9\nconv.i.v\npush.i 3\npop.v.v $arr$ local index\npush.i 0\npush.v $arr$ local "
                   "index\nret.v"),
            0.0)
      << "the elements a store grows the array by read as 0";
}

// A whole-value store into a local replaces what the local held, whatever each is: a number
// over a number is written in place, every other pair goes through the general store (a string
// held or stored is counted, an array's elements go with it). The held string is the caller's
// argument, so that its count shows whether the store let go of it.
TEST_F(VariablesTest, AStoreIntoALocalReplacesWhatItHeld) {
  const struct Held {
    const char* name;
    const char* code;
  } held[] = {
      {"nothing", ""},
      {"an int32", "push.v $argument1$ arg\npop.v.v $v$ local\n"},
      {"a real", "push.d 1.5\nconv.d.v\npop.v.v $v$ local\n"},
      {"a string", "push.v $argument0$ arg\npop.v.v $v$ local\n"},
      {"an array", "push.s \"element\"\nconv.s.v\npush.i 1\npop.v.v $v$ local index\n"},
  };
  const struct Stored {
    const char* code;
    const char* expected;
  } stored[] = {
      {"push.v $argument2$ arg", "int32 4"},
      {"push.d 2.5\nconv.d.v", "real 2.5"},
      {"push.l 4\nconv.l.v", "int64 4"},
      {"push.s \"new\"\nconv.s.v", "string \"new\""},
  };
  const OwnedValue text = OwnedValue::Text("old");
  const int32_t count = (*text).pString->m_count.load();
  for (const Held& before : held) {
    for (const Stored& value : stored) {
      SCOPED_TRACE(std::string(before.name) + " then " + value.expected);
      OwnedValue result =
          Eval(std::string(before.code) + value.code + "\npop.v.v $v$ local\npush.l.v $v$\nret.v",
               {text, OwnedValue(I32(3)), OwnedValue(I32(4))});
      EXPECT_EQ(Describe(*result), value.expected);
      EXPECT_EQ((*text).pString->m_count.load(), count) << "the held string is let go of once";
    }
  }
}

// An element store into an array a local holds writes that element alone, whatever it held and
// whatever is stored, through the handler and through the fused element store; a string it held
// is let go of when written over (the caller's argument, whose count shows it), and the array
// grows to the index.
TEST_F(VariablesTest, AnElementStoreIntoALocalArrayWritesThatElementAlone) {
  const char* const kFill =
      "push.v $argument0$ arg\npush.i 0\npop.v.v $a$ local index\n"
      "push.d 1.5\nconv.d.v\npush.i 1\npop.v.v $a$ local index\n";
  const struct Case {
    const char* what;
    const char* store;
    int32_t index;
    const char* expected;
  } cases[] = {
      {"a number over a number", "push.v $argument1$ arg\npush.i 1\npop.v.v $a$ local index", 1, "int32 4"},
      {"a number over a string", "push.v $argument1$ arg\npush.i 0\npop.v.v $a$ local index", 0, "int32 4"},
      {"a string over a number", "push.s \"new\"\nconv.s.v\npush.i 1\npop.v.v $a$ local index", 1,
       "string \"new\""},
      {"a number past the end", "push.v $argument1$ arg\npush.i 5\npop.v.v $a$ local index", 5, "int32 4"},
      {"the fused store", "push.v $argument1$ arg\npush.e 1\nconv.i.v\nconv.v.i\npop.v.v $a$ local index", 1,
       "int32 4"},
      {"the fused store over a string",
       "push.v $argument1$ arg\npush.e 0\nconv.i.v\nconv.v.i\npop.v.v $a$ local index", 0, "int32 4"},
  };
  const OwnedValue text = OwnedValue::Text("old");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t count = (*text).pString->m_count.load();
    OwnedValue result = Eval(std::string(kFill) + c.store + "\npush.i " + std::to_string(c.index) +
                                 "\npush.v $a$ local index\nret.v",
                             {text, OwnedValue(I32(4))});
    EXPECT_EQ(Describe(*result), c.expected);
    // The array stays until the collector takes it, holding the string unless element 0 was written.
    EXPECT_EQ((*text).pString->m_count.load(), count + (c.index == 0 ? 0 : 1));
  }
  // With arrays copied on write, an array of another owner, passed in and written through a
  // local, stays as it was.
  script::GetArrayRuntime().copy_on_write = true;
  RValue shared;
  script::RValueInitNewArray(&shared, 1);
  OwnedValue array(shared);
  script::RValueFree(&shared);
  constexpr int64_t kOtherOwner = 12345;
  (*array).pArray->m_owner = kOtherOwner;
  const std::string before = Describe((*array).pArray->m_elements[0]);
  OwnedValue written = Eval(
      "push.v $argument0$ arg\npop.v.v $b$ local\npush.v $argument1$ arg\npush.i 0\npop.v.v $b$ local index\n"
      "push.i 0\npush.v $b$ local index\nret.v",
      {array, OwnedValue(I32(4))});
  script::GetArrayRuntime().copy_on_write = false;
  EXPECT_EQ(Describe(*written), "int32 4");
  EXPECT_EQ(Describe((*array).pArray->m_elements[0]), before) << "the caller's array is not written";
}

// A store takes a typed value as the form gives it: with the value on top every number becomes a
// real (a bool 0.0 or 1.0, an int64 too); with the reference data on top an int64 and a bool keep
// their kinds.
TEST_F(VariablesTest, StoresTakeTypedValuesAsTheirFormGivesThem) {
  const char* const kTrue = "push.d 1\nconv.d.v\npush.d 1\nconv.d.v\nset.v.v eq";
  const struct Case {
    const char* push;
    const char* store;
    const char* expected;
  } cases[] = {
      {"push.d 2.5", "pop.i.d", "real 2.5"}, {"push.i 3", "pop.i.i", "real 3"},
      {"push.l 4", "pop.i.l", "real 4"},     {kTrue, "pop.i.b", "real 1"},
      {"push.i 3", "pop.v.i", "real 3"},     {"push.l 4", "pop.v.l", "int64 4"},
      {kTrue, "pop.v.b", "bool 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.push) + " " + c.store);
    EXPECT_EQ(Describe(*Eval(std::string(c.push) + "\n" + c.store + " $v$ local\npush.l.v $v$\nret.v")),
              c.expected);
  }
}

TEST_F(VariablesTest, ReadingWhatWasNeverSetNamesTheVariable) {
  const int32_t slot = Slot("missing");
  EXPECT_EQ(EvalError("push.l.v $missing$\nret.v"),
            "local variable missing(" + std::to_string(slot) + ") not set before reading it.");
  EXPECT_EQ(EvalError("push.g.v $missing$\nret.v"),
            "global variable name 'missing' index (" + std::to_string(slot) + ") not set before reading it.");
  const std::string not_set = EvalError("push.v $missing$ none\nret.v");
  EXPECT_NE(not_set.find(".missing(" + std::to_string(slot) + ", -2147483648) not set before reading it."),
            std::string::npos)
      << "no instance is the not-set error, not a failed lookup: " << not_set;
  EXPECT_EQ(EvalError("push.d 1\nconv.d.v\npop.v.v $missing$ all"),
            "Pop :: Execution Error - Variable references invalid object (-3).missing");
}

TEST_F(VariablesTest, ArgumentsReadUndefinedPastTheCountAndRefuseStores) {
  OwnedValue passed = Real(3);
  EXPECT_EQ(RealOf("push.v $argument0$ arg\nret.v", {passed}), 3.0);
  EXPECT_TRUE(script::IsUndefined(*Eval("push.v $argument5$ arg\nret.v", {passed})));
  EXPECT_EQ(RealOf("push.d 8\nconv.d.v\npop.v.v $argument1$ arg\npush.v $argument1$ arg\nret.v", {passed}),
            8.0)
      << "a declared argument not passed can be written";
  EXPECT_EQ(EvalError("push.d 8\nconv.d.v\npop.v.v $argument5$ arg", {passed}),
            "Pop :: Execution Error - Variable set failed argument5 - read only variable?");
  {
    // While the managed-object lock is held the refusal names the lock's reason.
    script::RollbackChecks& lock = script::GetRollbackChecks();
    const script::RollbackChecks saved = lock;
    lock.read_only_depth = 1;
    lock.reason = "held for a test";
    const std::string error = EvalError("push.d 8\nconv.d.v\npop.v.v $argument5$ arg", {passed});
    lock = saved;
    EXPECT_EQ(error, "Pop :: Execution Error - Variable set failed argument5. held for a test");
  }
  EXPECT_EQ(RealOf("push.i 0\npush.v $argument$ arg index\nret.v", {passed}), 3.0) << "argument[0]";
  EXPECT_EQ(RealOf("push.b.v $argument_count$\nret.v", {passed, passed}), 2.0);
}

TEST_F(VariablesTest, TargetsOnTheStackAndContainers) {
  VVObjectBase* target = KeptStruct("target");
  target->SetMemberReal("hp", 12);
  RValue target_value;
  script::RValueInitObject(&target_value, target);
  OwnedValue struct_value(target_value);
  // -9: the struct itself.
  EXPECT_EQ(RealOf("push.v $argument0$ arg\npush.v $hp$ target\nret.v", {struct_value}), 12.0);
  EXPECT_EQ(RealOf("push.d 5\nconv.d.v\npush.v $argument0$ arg\npop.v.v $hp$ target\n"
                   "push.v $argument0$ arg\npush.v $hp$ target\nret.v",
                   {struct_value}),
            5.0);
  EXPECT_NE(EvalError("push.v $argument0$ arg\npush.v $hp$ target\nret.v", {Undefined()})
                .find("cannot be resolved."),
            std::string::npos);
  // -10: a struct by the key's text; a missing member reads undefined.
  EXPECT_EQ(RealOf("push.v $argument0$ arg\npush.s \"hp\"\nconv.s.v\npush.v $unused$ container\nret.v",
                   {struct_value}),
            5.0);
  EXPECT_TRUE(script::IsUndefined(*Eval(
      "push.v $argument0$ arg\npush.s \"mp\"\nconv.s.v\npush.v $unused$ container\nret.v", {struct_value})));
  // -10 on an array: the element, or the out-of-range error with the index and the length.
  RValue array;
  script::RValueInitNewArray(&array, 1);
  OwnedValue array_value(array);
  script::RValueFree(&array);
  EXPECT_EQ(
      RealOf("push.v $argument0$ arg\npush.i 0\nconv.i.v\npush.v $unused$ container\nret.v", {array_value}),
      0.0);
  const std::string range = EvalError(
      "push.v $argument0$ arg\npush.i 5\nconv.i.v\npush.v $unused$ container\nret.v", {array_value});
  EXPECT_EQ(range.rfind("Push :: Execution Error - Variable Index [5] out of range [1]", 0), 0u) << range;
}

TEST_F(VariablesTest, TheUnsetStoreAndTheTestOrRemoveForm) {
  // The test form pushes whether the local holds undefined.
  EXPECT_EQ(Describe(Eval("push.v $argument1$ arg\npop.v.v $l$ local\npop.v.~ $l$ local\nret.v")), "bool 1");
  EXPECT_EQ(Describe(Eval("push.d 1\nconv.d.v\npop.v.v $l$ local\npop.v.~ $l$ local\nret.v")), "bool 0");
  // On a struct container it removes the member.
  VVObjectBase* holder = KeptPlain("holder");
  holder->SetMemberReal("gone", 1);
  RValue holder_value;
  script::RValueInitObject(&holder_value, holder);
  EXPECT_EQ(
      Describe(*Eval("push.v $argument0$ arg\npush.s \"gone\"\nconv.s.v\npop.v.~ $unused$ container\nret.v",
                     {OwnedValue(holder_value)})),
      "bool 1");
  const RValue* gone = holder->FindVariableByName("gone");
  EXPECT_TRUE(!gone || script::IsUnset(*gone)) << "the member is removed";
  EXPECT_EQ(EvalError("push.d 1\nconv.d.v\npop.v.v $u$ global\npop.v.u $u$ global\npush.g.v $u$\nret.v"),
            "global variable name 'u' index (" + std::to_string(Slot("u")) + ") not set before reading it.")
      << "the unset store leaves the variable unset";
}

TEST_F(VariablesTest, DupPopzAndTheRotationMoveValuesByWidth) {
  // dup of two variables copies both, in order: a b -> a b a b.
  EXPECT_EQ(RealOf("push.d 1\nconv.d.v\npush.d 2\nconv.d.v\ndup.v 2\nsub.v.v\npopz.v\npopz.v\n"
                   "push.d 10\nconv.d.v\nsub.v.v\nret.v"),
            -9.0);
  // The swap moves the top integer below the 16 bytes beneath it.
  EXPECT_EQ(RealOf("push.d 100\nconv.d.v\npush.i 3\ndup.i swap 1 4\npopz.v\nconv.i.v\nret.v"), 3.0);
  // The rotation keeps the top value aside and moves it below the 16 bytes beneath it.
  EXPECT_EQ(RealOf("push.d 1\nconv.d.v\npush.d 2\nconv.d.v\npopv.e.v a=4\nsub.v.v\nret.v"), 1.0);
  EXPECT_EQ(RealOf("push.f 1.5\nconv.f.v\nret.v"), 1.5) << "a float takes 4 bytes on the stack";
  // popz of a string drops exactly the reference it owns.
  OwnedValue text = OwnedValue::Text("held");
  const int32_t before = (*text).pString->m_count.load();
  (void)Eval("push.v $argument0$ arg\nconv.v.s\npopz.s\nexit.i", {text});
  EXPECT_EQ((*text).pString->m_count.load(), before);
}

// An argument scope access k levels out follows the locals' outer-scope links k times to a locals
// object whose first member holds an "Arguments" object, and reads or writes its elements there.
TEST_F(VariablesTest, OuterArgumentScopesReachTheArgumentsTheyCaptured) {
  struct Case {
    const char* body;                    // the inner method's code
    const char* expected;                // what it returns, or the start of its error
    const char* near_second = "real 4";  // the second captured argument one scope out, after it
  } cases[] = {
      {"push.v $#256$ argscope\nret.v", "real 3"},
      {"push.v $#257$ argscope\nret.v", "real 4"},
      {"push.v $#258$ argscope\nret.v", "undefined"},
      {"push.v $#512$ argscope\nret.v", "real 30"},
      {"push.v $#768$ argscope\nret.v", "Unable to find any instance for argument scope '3 / 0'"},
      {"push.v $#1280$ argscope\nret.v", "Unable to find any instance for argument scope '5 / 0'"},
      {"push.d 9\nconv.d.v\npop.v.v $#257$ argscope\npush.v $#257$ argscope\nret.v", "real 9", "real 9"},
      {"push.d 9\nconv.d.v\npop.v.v $#512$ argscope\npush.v $#512$ argscope\nret.v", "real 9"},
      {"push.d 9\nconv.d.v\npop.v.v $#513$ argscope\nexit.i", "Pop :: Execution Error - Variable set failed"},
      {"push.d 9\nconv.d.v\npop.v.v $#768$ argscope\nexit.i",
       "Unable to find any instance for argument scope '3 / 0'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ASSERT_TRUE(Load(std::string(".code call_value args=2\npush.v $argument1$ arg\npush.v $argument0$ arg\n"
                                 "call.v 0\nret.v\n.end\n.code inner script\n") +
                     c.body + "\n.end\n"));
    int32_t inner = -1;
    ASSERT_TRUE(script::FindFunctionIndexByName("inner", &inner));
    RValue method;
    script::RValueInitFunctionMethod(&method, inner, nullptr);
    OwnedValue method_value(method);
    script::RValueFree(&method);
    auto* ref = static_cast<script::CScriptRef*>((*method_value).pObj);
    // Two captured scopes outside the method's locals: (3, 4), then (30); the third scope out has
    // no locals object, and one holding no "Arguments" object captures nothing.
    VVObjectBase* near = nullptr;
    VVObjectBase* far = nullptr;
    for (auto [name, scope, arguments] : {std::tuple{"near", &near, std::vector<double>{3, 4}},
                                          std::tuple{"far", &far, std::vector<double>{30}}}) {
      *scope = VVObjectBase::AllocFromPool(1, uint32_t(script::ValueKind::Unset), script::ObjectKind::Struct,
                                           false);
      RValue kept = ObjectValue(*scope);
      m_global->SetMemberRValue(name, &kept);
      std::vector<RValue> values;
      for (double argument : arguments) values.push_back(Real(argument));
      RValue list;
      script::RValueInitUndefined(&list);
      script::CreateArgumentsObject(&list, ref, int32_t(values.size()), values.data(), true);
      script::RValueAssign((*scope)->GetOrCreateVariable(0), &list);
      script::RValueFree(&list);
    }
    near->m_prototype = far;
    far->m_prototype = KeptStruct("no_arguments");
    script::RValueInitObject(&ref->m_value, near);
    ExpectCallGives(method_value, c.expected);
    // A store lands in the captured list itself.
    VVObjectBase* list = script::InnerObjectOf(near->FindVariable(0)->pObj);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Describe(list->m_slots[1]), c.near_second);
  }
}

// A bytecode method whose code uses the "Arguments" object (code flag 1), called by the runtime,
// has its locals object made with the "Arguments" object of its call as first member, and kept
// after the call: an inner method that captured the locals reads the outer call's arguments
// through its argument scope one level out after the outer call returned. Locals kept for another
// reason (code flag 2) hold no "Arguments" object.
TEST_F(VariablesTest, AMethodUsingItsArgumentsObjectLeavesItToTheScopesItsLocalsReach) {
  script::RegisterBuiltinFunction("capture_scope", CaptureScope, 0);
  struct Case {
    const char* outer;  // the outer script's declaration
    const char* inner;  // the inner method's code
    const char* expected;
  } cases[] = {
      {"args=2 flags=1", "push.v $#256$ argscope\nret.v", "real 3"},
      {"args=2 flags=1", "push.v $#257$ argscope\nret.v", "real 4"},
      {"args=2 flags=1 locals=2", "push.v $#257$ argscope\nret.v", "real 4"},
      {"args=3 flags=1", "push.v $#258$ argscope\nret.v", "undefined"},
      {"args=2 flags=1", "push.v $#512$ argscope\nret.v",
       "Unable to find any instance for argument scope '2 / 0'"},
      {"args=2 locals=2 flags=2", "push.v $#256$ argscope\nret.v",
       "Unable to find any instance for argument scope '1 / 0'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.outer) + ": " + c.inner);
    ASSERT_TRUE(Load(std::string(".code call_value args=2\npush.v $argument1$ arg\npush.v $argument0$ arg\n"
                                 "call.v 0\nret.v\n.end\n.code outer script ") +
                     c.outer + "\ncall.i capture_scope 0\nret.v\n.end\n.code inner script\n" + c.inner +
                     "\n.end\n"));
    OwnedValue outer = MethodOf("outer", nullptr);
    RValue arguments[] = {Real(3), Real(4)};
    OwnedValue captured;
    ASSERT_EQ(script::CallMethodObject(m_global, m_global, *captured.Get(),
                                       static_cast<script::CScriptRef*>((*outer).pObj), 2, arguments),
              script::ObjectCallStatus::Done);
    ASSERT_TRUE(script::IsKind(*captured, script::ValueKind::Object)) << Describe(*captured);
    m_global->SetMemberRValue("captured", captured.Get());  // held where the collector sees it
    ExpectCallGives(captured, c.expected);
  }
}

}  // namespace
}  // namespace vm
