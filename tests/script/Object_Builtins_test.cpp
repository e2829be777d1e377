/*
 * Runs the script builtins by name through the fixture's Call and checks the value that comes
 * back, the text captured as output and the reference counts left behind. Two compiled functions,
 * a constructor and a plain one, are loaded for each test, so builtins that take a script number
 * have real targets. The tests work on process-wide state: the global struct, the array runtime,
 * and the instance and interpreter services. A test that installs a service or alters the array
 * runtime puts it back before it ends.
 */
#include "runner/script/Object_Builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/script/Array_Record.h"
#include "runner/script/Code_Main.h"
#include "runner/script/Script_Main.h"
#include "tests/script/Object_Fixture.h"

namespace script {
namespace {

using testing_support::CapturedOutput;
using testing_support::ErrorLine;
using testing_support::OfKind;
using testing_support::OwnedValue;
using testing_support::Real;
using testing_support::Undefined;
using testing_support::Unset;

// Borrowed pointer, overwritten on each run of PointConstructor, so it speaks only for the latest
// construction. It lets a test see which struct arrived as other.
VVObjectBase* g_constructor_other = nullptr;

// A compiled constructor: its first step, then its fields from the arguments.
RValue& PointConstructor(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                         RValue** p_args) {
  // The static struct passed here is expected to end up as the new object's prototype. Offset 0
  // has to match this function's place in the LoadScripts list.
  ConstructorPrologue(p_self, GetScriptStaticStruct(kFirstScriptFunction + 0));
  g_constructor_other = p_other;
  // The arguments start after the constructor value: a call with {script number, 3, 4} arrives as
  // p_args[0] = 3 and p_args[1] = 4. The count checks let a shorter call work, as when only 5 is
  // passed and y is never written.
  if (p_argc > 0) p_self->SetMemberRValue("x", p_args[0]);
  if (p_argc > 1) p_self->SetMemberRValue("y", p_args[1]);
  RValueSetReal(&r_result, 99);  // a constructor's own result is dropped
  return r_result;
}

// Runs no ConstructorPrologue, which sets it apart from PointConstructor. The member it writes on
// self proves that the body ran even though `new` reported an error first.
RValue& PlainFunction(VVObjectBase* p_self, VVObjectBase*, RValue& r_result, int, RValue**) {
  p_self->SetMemberReal("plain", 1);
  return r_result;
}

// Body for method values that are only inspected or constructed from. It leaves the result
// untouched, and its arguments come as an RValue array, not as the pointer array the script
// functions take.
void Nothing(RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) {}

class ObjectBuiltinsTest : public testing_support::ScriptedObjectTest {
 protected:
  void SetUp() override {
    testing_support::ScriptedObjectTest::SetUp();
    // List order fixes the script numbers: Point is kFirstScriptFunction + 0 and plain is + 1. The
    // tests use those offsets directly, so new entries belong at the end.
    LoadScripts({{"tsl_Script_Point", int32_t(0x80000000u), PointConstructor},
                 {"tsl_Script_plain", 1, PlainFunction}});
  }
};

TEST_F(ObjectBuiltinsTest, TheTableKeepsItsOrder) {
  const char* names[] = {"@@NewTSLObject@@",
                         "@@NewTSLArray@@",
                         "@@This@@",
                         "@@Global@@",
                         "@@try_hook@@",
                         "@@try_unhook@@",
                         "@@throw@@",
                         "@@finish_catch@@",
                         "@@finish_finally@@",
                         "$PRINT",
                         "$FAIL",
                         "$ERROR",
                         "ERROR",
                         "testFailed",
                         "@@typeof@@",
                         "@@new@@",
                         "@@delete@@",
                         "exception_unhandled_handler",
                         "@@instanceof@@",
                         "@@Null@@",
                         "@@NullObject@@",
                         "@@Other@@",
                         "@@GetInstance@@",
                         "@@GlobalScope@@",
                         "@@NewObject@@",
                         "@@NewProperty@@",
                         "@@CopyStatic@@",
                         "@@SetStatic@@"};
  // Parallel to names: counts[4] = 2 belongs to @@try_hook@@ and counts[18] = 2 to @@instanceof@@.
  // A listed count is not the number of arguments the tests pass, since @@NewTSLArray@@ has 0 here
  // and is later called with three.
  const int32_t counts[] = {0, 0, 0, 0, 2, 0, 1, 0, 0, 1, 1, 1, 1, 1,
                            1, 1, 1, 1, 2, 0, 0, 0, 1, 0, 0, 0, 1, 1};
  // Fatal on purpose: the loop below indexes 28 entries and must not run against a table of
  // another size.
  ASSERT_EQ(BuiltinFunctionCount(), 28);
  for (int32_t i = 0; i < 28; ++i) {
    EXPECT_STREQ(BuiltinFunctionAt(i)->name, names[i]);
    EXPECT_EQ(BuiltinFunctionAt(i)->argument_count, counts[i]) << names[i];
  }
}

TEST_F(ObjectBuiltinsTest, SelfOtherGlobalAndNull) {
  VVObjectBase* self = KeptPlain("self");
  EXPECT_EQ(Call("@@This@@", {}, self).Get()->pObj, self);
  // Only a self is supplied, and other then comes out as the global struct.
  EXPECT_EQ(Call("@@Other@@", {}, self).Get()->pObj, m_global);
  OwnedValue global = Call("@@Global@@", {});
  OwnedValue scope = Call("@@GlobalScope@@", {});
  EXPECT_TRUE(IsKind(*global, ValueKind::Object) && IsKind(*scope, ValueKind::Object));
  EXPECT_EQ(global.Get()->pObj, m_global);
  EXPECT_EQ(scope.Get()->pObj, global.Get()->pObj) << "both name the one global struct";
  EXPECT_TRUE(IsKind(*Call("@@Null@@", {}), ValueKind::Null));
  // Two different nulls: @@Null@@ yields a value of kind Null, while this one yields kind Object
  // with a null pointer. Code that checks only the kind has to expect that pointer.
  OwnedValue no_object = Call("@@NullObject@@", {});
  EXPECT_TRUE(IsKind(*no_object, ValueKind::Object) && no_object.Get()->pObj == nullptr);
}

TEST_F(ObjectBuiltinsTest, GetInstanceGivesAStructEvenWithoutAnInstance) {
  VVObjectBase* self = KeptPlain("self");
  OwnedValue none = Call("@@GetInstance@@", {Real(5)});
  EXPECT_TRUE(IsKind(*none, ValueKind::Object)) << "a struct value, not undefined";
  EXPECT_EQ(none.Get()->pObj, nullptr);
  // Target -1 resolves to the calling self, with no instance directory installed yet.
  EXPECT_EQ(Call("@@GetInstance@@", {Real(-1)}, self).Get()->pObj, self);

  testing_support::OneInstance world;
  world.instance = VVObjectBase::AllocFromPool(0, uint32_t(ValueKind::Unset), ObjectKind::Instance, false);
  // Makes the pooled instance reachable from the global struct as well as through the directory.
  m_global->SetMemberObject("instance", world.instance);
  InstanceDirectoryService().Install(world);
  for (double target : {100123.0, 3.0, -3.0})
    EXPECT_EQ(Call("@@GetInstance@@", {Real(target)}).Get()->pObj, world.instance) << target;
  // Neighbours of the three matching targets, so a lookup that accepted any number of the same
  // sort would fail here.
  for (double target : {100124.0, 4.0, -4.0})
    EXPECT_EQ(Call("@@GetInstance@@", {Real(target)}).Get()->pObj, nullptr) << target;
  EXPECT_EQ(FindFirstInstance(nullptr, nullptr, -5), m_global);
  // world is a local, so the service has to let go of it before the test returns.
  InstanceDirectoryService().Remove();
}

TEST_F(ObjectBuiltinsTest, TypeofOfEveryKind) {
  OwnedValue method = KeptFunction("f", Nothing);
  OwnedValue array;
  RValueInitNewArray(array.Get(), 1);
  struct Case {
    OwnedValue value;
    const char* expected;
  };
  // Several kinds share one name: real, both integer widths and references are all "number", and a
  // null object pointer still counts as "object". An unset value gives "undefined" here, whereas
  // instanceof reports it. Arrays have no name of their own and fall to "[[unknown]]".
  const Case cases[] = {
      {Real(1), "number"},
      {testing_support::I32(1), "number"},
      {testing_support::I64(1), "number"},
      {testing_support::Ref(0x2000001, 1), "number"},
      {OwnedValue::Text("s"), "string"},
      {Undefined(), "undefined"},
      {Unset(), "undefined"},
      {method, "function"},
      {ObjectValue(KeptPlain("plain")), "object"},
      {ObjectValue(nullptr), "object"},
      {OfKind(ValueKind::Null), "object"},
      {testing_support::Bool(false), "boolean"},
      {array, "[[unknown]]"},
      {OfKind(ValueKind::Ptr), "[[unknown]]"},
      {OfKind(ValueKind::Vec3), "[[unknown]]"},
      {OfKind(ValueKind::Vec4), "[[unknown]]"},
      {OfKind(ValueKind::Vec44), "[[unknown]]"},
      {OfKind(ValueKind::Accessor), "[[unknown]]"},
      {OfKind(ValueKind::Iterator), "[[unknown]]"},
  };
  // The result of Call is a temporary that lives until the comparison is done, so the text is read
  // within the same expression.
  for (const Case& test : cases)
    EXPECT_STREQ(StringText(*Call("@@typeof@@", {test.value})), test.expected) << KindName(*test.value);
}

TEST_F(ObjectBuiltinsTest, InstanceofAsksTheFunctionsPrototype) {
  OwnedValue function = KeptFunction("f", Nothing);
  VVObjectBase* prototype = KeptPlain("prototype");
  VVObjectBase* instance = KeptPlain("instance");
  VVObjectBase* stranger = KeptPlain("stranger");
  OwnedValue script_method;
  // A method value built from a script number, unlike the KeptFunction one. It is rejected with
  // report (1) below, while a plain struct gets report (2).
  RValueInitFunctionMethod(script_method.Get(), kFirstScriptFunction + 1, nullptr);

  // Each call replaces the report, so it holds the output of the latest call only. The result must
  // be of kind Bool even when an error was reported.
  auto instance_of = [&](const OwnedValue& p_function, const OwnedValue& p_value, std::string* out_report) {
    OwnedValue result;
    *out_report = CapturedOutput([&] { result = Call("@@instanceof@@", {p_function, p_value}); });
    EXPECT_TRUE(IsKind(*result, ValueKind::Bool));
    return result.Get()->val != 0.0;
  };
  std::string report;
  EXPECT_FALSE(instance_of(function, ObjectValue(instance), &report));
  EXPECT_EQ(report, ErrorLine("Left-hand side of instanceof is not an object")) << "no prototype member yet";

  RValue prototype_value = ObjectValue(prototype);
  // Slot 0 of the function object is where instanceof finds the prototype. Until it is filled, the
  // check above ends in an error and false.
  ASSERT_TRUE(function.Get()->pObj->SetSlotGrowing(0, &prototype_value));
  // This link alone makes the answer true; stranger, made the same way but not linked, stays
  // false.
  instance->m_prototype = prototype;
  EXPECT_TRUE(instance_of(function, ObjectValue(instance), &report));
  EXPECT_FALSE(instance_of(function, ObjectValue(stranger), &report));
  EXPECT_FALSE(instance_of(function, Real(3), &report));
  // An object value with a null pointer as the function gives a quiet false, unlike the number 1
  // in the cases below, which is reported.
  EXPECT_FALSE(instance_of(ObjectValue(nullptr), ObjectValue(instance), &report));
  EXPECT_EQ(report, "");

  struct Case {
    OwnedValue function;
    OwnedValue value;
    const char* report;
  };
  const Case cases[] = {
      {Real(1), ObjectValue(instance), "Trying to look for instances of something which isn't an object"},
      {ObjectValue(stranger), ObjectValue(instance),
       "Trying to find instances of something which isn't a function (2)"},
      {script_method, ObjectValue(instance),
       "Trying to find instances of something which isn't a function (1)"},
      {function, Unset(), "lhs of instanceof does not exist"},
      {Unset(), ObjectValue(instance), "rhs of instanceof does not exist"},
  };
  for (const Case& test : cases) {
    EXPECT_FALSE(instance_of(test.function, test.value, &report));
    // Searches for the message, since the captured text may hold more around it.
    EXPECT_NE(report.find(test.report), std::string::npos) << report;
  }
}

TEST_F(ObjectBuiltinsTest, ArrayLiteralsFillInOrderWithoutCopyOnWrite) {
  // With copy-on-write on and a foreign owner stamp of 7, filling the literal must still write
  // into one record and then put the 7 back.
  GetArrayRuntime().copy_on_write = true;
  GetArrayRuntime().current_owner = 7;
  OwnedValue text = OwnedValue::Text("two");
  OwnedValue array = Call("@@NewTSLArray@@", {Real(1), text, Real(3)});
  ASSERT_EQ(ArrayLength(*array), 3);
  ArrayRecord* record = array.Get()->pArray;
  EXPECT_EQ(record->m_elements[0].val, 1.0);
  EXPECT_STREQ(StringText(record->m_elements[1]), "two");
  EXPECT_EQ(record->m_elements[2].val, 3.0);
  EXPECT_EQ(record->m_count, 1) << "the literal's one reference";
  EXPECT_EQ(GetArrayRuntime().current_owner, 7) << "the stamp is restored";
  // One reference from the local text and one from element 1 of the array; the copies made for the
  // call are gone by now.
  EXPECT_EQ(text.Get()->pString->m_count.load(), 2);
  EXPECT_EQ(ArrayLength(*Call("@@NewTSLArray@@", {})), 0);
  // The runtime is shared, so the flag and the stamp would otherwise carry over into later tests.
  GetArrayRuntime() = ArrayRuntime{};
}

TEST_F(ObjectBuiltinsTest, ObjectLiteralsAndPropertyPairs) {
  // Holds only while nothing else has registered this name, so keep it unique to this test.
  EXPECT_EQ(VariableSlotLookup("literal_member_one"), -1);
  // Arguments are read as name and value pairs. Five arguments make two members, and the fifth, a
  // name without a value, is dropped.
  OwnedValue object = Call("@@NewObject@@", {OwnedValue::Text("literal_member_one"), Real(1),
                                             OwnedValue::Text("literal_member_two"), OwnedValue::Text("v"),
                                             OwnedValue::Text("unpaired")});
  VVObjectBase* made = object.Get()->pObj;
  EXPECT_TRUE(HasClassName(made, "Object"));
  EXPECT_EQ(made->m_prototype, ObjectPrototype());
  EXPECT_GE(VariableSlotLookup("literal_member_one"), 0) << "new names join the variable names";
  EXPECT_EQ(Member(made, "literal_member_one")->val, 1.0);
  EXPECT_EQ(Member(made, "literal_member_one")->flags, kMemberDefault);
  EXPECT_STREQ(StringText(*Member(made, "literal_member_two")), "v");
  EXPECT_EQ(Member(made, "literal_member_two")->flags, kMemberDefault);
  EXPECT_EQ(Member(made, "unpaired"), nullptr);

  OwnedValue getter = KeptFunction("getter", Nothing);
  // The setter comes first and the getter second, but they are stored the other way round: the
  // getter in slot 0, the setter in slot 1. The 5 is no method, so slot 1 stays undefined.
  OwnedValue pair = Call("@@NewProperty@@", {Real(5), getter});
  EXPECT_TRUE(IsAccessorMember(*pair));
  EXPECT_TRUE(IsKind(pair.Get()->pObj->m_slots[0], ValueKind::Accessor));
  EXPECT_TRUE(IsUndefined(pair.Get()->pObj->m_slots[1])) << "a setter that is no method means none";
}

TEST_F(ObjectBuiltinsTest, NewRunsACompiledConstructor) {
  VVObjectBase* caller = KeptPlain("caller");
  OwnedValue point;
  std::string output = CapturedOutput([&] {
    // The struct passed as self here reaches the constructor as its other, because self is then
    // the new object.
    point = Call("@@NewTSLObject@@", {Real(kFirstScriptFunction + 0), Real(3), Real(4)}, caller);
  });
  EXPECT_EQ(output, "") << "the constructor's prologue saw `new`";
  VVObjectBase* made = point.Get()->pObj;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Member(made, "x")->val, 3.0);
  EXPECT_EQ(Member(made, "y")->val, 4.0);
  VVObjectBase* statics = GetScriptStaticStruct(kFirstScriptFunction + 0);
  EXPECT_EQ(made->m_prototype, statics);
  EXPECT_EQ(g_constructor_other, caller);
  // Back to zero once the construction is over. The same must hold further down for the plain
  // function, which never runs the prologue.
  EXPECT_EQ(PendingConstructions(), 0);
  const RValue* by_name = m_global->FindVariableByName("Point");
  ASSERT_TRUE(by_name && IsMethodValue(*by_name)) << "the global named after the script holds its method";
  EXPECT_NE(by_name->pObj->m_flags & kObjectConstructor, 0u);

  // The constructor may also be given as a method value instead of a script number; both lead to
  // the same static struct.
  OwnedValue again = Call("@@NewTSLObject@@", {*by_name, Real(5)});
  EXPECT_EQ(again.Get()->pObj->m_prototype, statics);
  EXPECT_EQ(Member(again.Get()->pObj, "x")->val, 5.0);

  OwnedValue plain;
  output = CapturedOutput([&] { plain = Call("@@NewTSLObject@@", {Real(kFirstScriptFunction + 1)}); });
  EXPECT_EQ(output, ErrorLine("target function for 'new' must be a constructor"));
  EXPECT_EQ(Member(plain.Get()->pObj, "plain")->val, 1.0) << "the report returned: the function ran";
  EXPECT_EQ(PendingConstructions(), 0);

  // An unknown number, a text and a plain struct. The text "Point" is refused although a global of
  // that name exists, so no lookup by name takes place.
  for (const OwnedValue& odd :
       {OwnedValue(Real(99999)), OwnedValue::Text("Point"), OwnedValue(ObjectValue(caller))}) {
    output = CapturedOutput([&] { point = Call("@@NewTSLObject@@", {odd}); });
    EXPECT_EQ(output, ErrorLine("Trying to construct something that isn't a function"));
    EXPECT_TRUE(HasClassName(point.Get()->pObj, "Object")) << "the result is the new plain object";
  }
  // An unset constructor takes another path: it raises an exception, and as nothing handles it the
  // output begins with the unhandled-exception text.
  output = CapturedOutput([&] { Call("@@NewTSLObject@@", {Unset()}); });
  EXPECT_EQ(output.find("ERROR!!! :: Unable to find a handler for exception "), 0u) << output;
  EXPECT_NE(output.find("Trying to find a constructor which does not exist"), std::string::npos) << output;
}

TEST_F(ObjectBuiltinsTest, NewThroughAConstructHook) {
  // The last argument gives the function its construct hook; plain_function below is made without
  // it and is refused.
  OwnedValue constructor = KeptFunction("c", Nothing, true);
  OwnedValue made = Call("@@new@@", {constructor, Real(1)});
  ASSERT_TRUE(IsKind(*made, ValueKind::Object) && made.Get()->pObj);
  EXPECT_TRUE(HasClassName(made.Get()->pObj, "Object"));
  EXPECT_EQ(made.Get()->pObj->m_prototype, ObjectPrototype());

  OwnedValue plain_function = KeptFunction("p", Nothing);
  struct Case {
    OwnedValue constructor;
    const char* report;
  };
  const Case cases[] = {
      {plain_function, "Trying to construct something that does not have a constructor"},
      {ObjectValue(KeptPlain("plain")), "Trying to construct something that isn't a function"},
      {Real(1), "Trying to construct something which isn't an object"},
      {Unset(), "Trying to find a constructor which does not exist"},
  };
  for (const Case& test : cases) {
    OwnedValue result;
    std::string output = CapturedOutput([&] { result = Call("@@new@@", {test.constructor}); });
    EXPECT_NE(output.find(test.report), std::string::npos) << output;
    // A failed @@new@@ gives undefined, whereas a failed @@NewTSLObject@@ still hands back a plain
    // object.
    EXPECT_TRUE(IsUndefined(*result));
  }
}

TEST_F(ObjectBuiltinsTest, DeletePrintAndStatics) {
  OwnedValue text = OwnedValue::Text("kept");
  EXPECT_TRUE(IsUndefined(*Call("@@delete@@", {text})));
  EXPECT_EQ(text.Get()->pString->m_count.load(), 1) << "the caller's value keeps its reference";

  testing::internal::CaptureStdout();
  // The %s must come out unchanged, which shows that the text is not used as a format string. A
  // newline is added.
  Call("$PRINT", {OwnedValue::Text("100%s done")});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "100%s done\n");

  VVObjectBase* self = KeptPlain("self");
  VVObjectBase* root = self->m_prototype;
  // With no running code to take a static struct from, both builtins must leave the prototype
  // alone.
  Call("@@SetStatic@@", {}, self);
  Call("@@CopyStatic@@", {Real(0)}, self);
  EXPECT_EQ(self->m_prototype, root) << "no interpreter frame runs";

  CCode code(-1, 0);
  code.m_name = "Child";
  // An interpreter frame runs that code.
  class RunningFrame final : public NoBytecodeInterpreter {
   public:
    // Keeps a plain pointer; code is declared before frame and so outlives it.
    explicit RunningFrame(CCode* p_code) : m_code(p_code) {}
    bool FrameRunning() override { return true; }
    CCode* RunningCode() override { return m_code; }

   private:
    CCode* m_code;
  } frame(&code);
  InterpreterService().Install(frame);
  // Creates the running code's static struct, names it after the code and chains it to the
  // parent's: script 0 is Point, so Child's statics inherit from Point's.
  Call("@@CopyStatic@@", {Real(0)}, self);
  ASSERT_NE(code.m_static_struct, nullptr);
  EXPECT_TRUE(HasClassName(code.m_static_struct, "Child"));
  EXPECT_EQ(code.m_static_struct->m_prototype, GetScriptStaticStruct(kFirstScriptFunction + 0))
      << "a number without the script offset names the same script";
  // Comes after @@CopyStatic@@, so the static struct already exists and becomes self's prototype.
  Call("@@SetStatic@@", {}, self);
  EXPECT_EQ(self->m_prototype, code.m_static_struct);
  // frame and code are locals, so the service must drop them before they go out of scope.
  InterpreterService().Remove();
}

}  // namespace
}  // namespace script
