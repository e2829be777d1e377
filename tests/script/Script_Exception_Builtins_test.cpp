#include "runner/script/Script_Exception_Builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/script/Object_Runtime.h"
#include "tests/script/Object_Fixture.h"

namespace script {
namespace {

using testing_support::CapturedOutput;
using testing_support::ErrorLine;
using testing_support::OwnedValue;
using testing_support::Real;
using testing_support::ThrownMessage;
using testing_support::Undefined;

// Only the address matters: the first test compares m_compiled with &Handler, so the body just
// hands back the result slot it was given.
RValue& Handler(VVObjectBase*, VVObjectBase*, RValue& r_result, int, RValue**) {
  return r_result;
}

void NoResult(RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) {}

// What a stand-in interpreter was asked to do.
struct InterpreterCalls {
  std::vector<std::string> calls;
  // The answer UnwindToHandler gives. False makes a throw find no handler, which sends the value
  // out as a native exception.
  bool handler_found = true;
};
InterpreterCalls g_interpreter;

// An interpreter whose frame always runs and that records the handler calls; `running` false
// makes it one whose frame does not run.
class StandInInterpreter final : public NoBytecodeInterpreter {
 public:
  bool FrameRunning() override { return running; }
  // Both targets go into one entry, so a hook with catch 10 and finally -1 reads "push 10 -1".
  void PushTryHandler(int32_t p_catch, int32_t p_finally) override {
    g_interpreter.calls.push_back("push " + std::to_string(p_catch) + " " + std::to_string(p_finally));
  }
  void PopTryHandler() override { g_interpreter.calls.push_back("pop"); }
  bool UnwindToHandler() override {
    // Recorded before the answer is given, so an unwind that finds no handler is listed too.
    g_interpreter.calls.push_back("unwind");
    return g_interpreter.handler_found;
  }

  bool running = true;
};
StandInInterpreter g_stand_in;

void InstallStandInInterpreter() {
  // Replacing the whole struct empties the call list and also turns handler_found back to true.
  g_interpreter = InterpreterCalls{};
  g_stand_in.running = true;
  InterpreterService().Install(g_stand_in);
}

// The text form of an error object: its three members, in the map's order.
bool ShowsErrorMembers(const std::string& p_text, const std::string& p_message) {
  // Only the start of the text is pinned. The closing " }" may stand anywhere, because a reported
  // message goes on with newlines after it.
  bool framed = p_text.rfind("{ ", 0) == 0 && p_text.find(" }") != std::string::npos;
  // Each member is searched for on its own, so the map's order does not matter. The last condition
  // checks that the hidden constructor member stays out of the text.
  return framed && p_text.find("message : \"" + p_message + "\"") != std::string::npos &&
         p_text.find("name : \"ReferenceError\"") != std::string::npos &&
         p_text.find("callstack : \"\"") != std::string::npos &&
         p_text.find("constructor") == std::string::npos;
}

class ExceptionBuiltinsTest : public testing_support::ScriptedObjectTest {
 protected:
  void SetUp() override {
    testing_support::ScriptedObjectTest::SetUp();
    // One script is loaded, so script index kFirstScriptFunction + 0 stands for Handler and 99999
    // matches nothing.
    LoadScripts({{"tsl_Script_handler", 0, Handler}});
  }
  static bool InContainer(VVObjectBase* p_object) {
    return GlobalObjectContainer()->m_set->Contains(p_object);
  }
};

// The steps share one handler slot, and each expects what the step before left in it. The same bad
// index is given twice: under CapturedOutput the report returns and the value is stored, under
// ThrownMessage the report leaves by exception and the slot stays as it was.
TEST_F(ExceptionBuiltinsTest, TheUnhandledHandlerTakesFunctionsAndUndefined) {
  OwnedValue previous;
  std::string output = CapturedOutput(
      [&] { previous = Call("exception_unhandled_handler", {Real(kFirstScriptFunction + 0)}); });
  EXPECT_EQ(output, "");
  EXPECT_TRUE(IsUndefined(*previous)) << "no handler at start";
  RValue installed = UnhandledExceptionHandler();
  ASSERT_TRUE(IsMethodValue(installed)) << "a script's number becomes a method";
  EXPECT_EQ(static_cast<CScriptRef*>(installed.pObj)->m_compiled, &Handler);
  // No instance is bound when the method is made from a bare script number; either the undefined
  // or the unset form of "nothing" is accepted.
  EXPECT_TRUE(IsUndefined(static_cast<CScriptRef*>(installed.pObj)->m_bound_self) ||
              IsUnset(static_cast<CScriptRef*>(installed.pObj)->m_bound_self));
  EXPECT_TRUE(InContainer(installed.pObj)) << "the container keeps the handler alive";

  output = CapturedOutput([&] { previous = Call("exception_unhandled_handler", {Real(99999)}); });
  EXPECT_EQ(output, ErrorLine("attempting to call invalid function with script index 99999"));
  EXPECT_EQ(previous.Get()->pObj, installed.pObj);
  EXPECT_FALSE(InContainer(installed.pObj)) << "a replaced handler leaves the container";
  // Unlike a valid script number, 99999 is kept as a plain number and not turned into a method.
  EXPECT_EQ(UnhandledExceptionHandler().val, 99999.0) << "stored anyway once the report returned";

  output = CapturedOutput([&] { Call("exception_unhandled_handler", {OwnedValue::Text("handler")}); });
  EXPECT_EQ(output, ErrorLine("argument needs to be callable"));

  OwnedValue function = KeptFunction("f", NoResult);
  Call("exception_unhandled_handler", {function});
  EXPECT_TRUE(InContainer(function.Get()->pObj));
  // Undefined passes the callable check that text failed above, and acts as the request to clear
  // the slot.
  previous = Call("exception_unhandled_handler", {Undefined()});
  EXPECT_EQ(previous.Get()->pObj, function.Get()->pObj)
      << "undefined removes the handler and gives the old one";
  EXPECT_TRUE(IsUndefined(UnhandledExceptionHandler()));
  EXPECT_FALSE(InContainer(function.Get()->pObj));

  EXPECT_EQ(ThrownMessage([&] { Call("exception_unhandled_handler", {Real(99999)}); }),
            "attempting to call invalid function with script index 99999")
      << "once the game's code is loaded the report is thrown, and nothing is stored";
  EXPECT_TRUE(IsUndefined(UnhandledExceptionHandler()));
}

TEST_F(ExceptionBuiltinsTest, FailuresReportTheirTextAsIs) {
  // The text holds percent sequences on purpose: it would come out changed if it were used as a
  // format string. Each name is tried twice, once with the report printed and once with it thrown,
  // where the number 3 becomes the text "3".
  for (const char* name : {"$FAIL", "$ERROR", "ERROR", "testFailed"}) {
    EXPECT_EQ(CapturedOutput([&] { Call(name, {OwnedValue::Text("50%d %s")}); }), ErrorLine("50%d %s"))
        << name;
    EXPECT_EQ(ThrownMessage([&] { Call(name, {Real(3)}); }), "3") << name;
  }
}

TEST_F(ExceptionBuiltinsTest, ThrowRaisesTheValueNatively) {
  OwnedValue text = OwnedValue::Text("thrown");
  try {
    Call("@@throw@@", {text});
    ADD_FAILURE() << "nothing was thrown";
  } catch (const VVTSLException& p_exception) {
    // Comparing the record's address shows that the exception shares the string record and does
    // not carry a second copy of the characters.
    EXPECT_EQ(p_exception.Value().pString, text.Get()->pString);
  }
  // Read after the catch block, when the exception object is destroyed; the one reference left is
  // the one held by text.
  EXPECT_EQ(text.Get()->pString->m_count.load(), 1) << "the exception's copy is gone with it";
  EXPECT_FALSE(GetInterpreterExceptionState().pending);
}

TEST_F(ExceptionBuiltinsTest, InterpreterBuiltinsServeOnlyARunningFrame) {
  g_interpreter = InterpreterCalls{};
  g_stand_in.running = false;  // an interpreter whose frame does not run: its handlers are not asked
  InterpreterService().Install(g_stand_in);
  Call("@@try_hook@@", {Real(10), Real(20)});
  Call("@@try_unhook@@", {});
  OwnedValue finished = Call("@@finish_finally@@", {});
  Call("@@finish_catch@@", {});
  EXPECT_TRUE(g_interpreter.calls.empty()) << "no interpreter frame runs";
  EXPECT_TRUE(IsUndefined(*finished));

  InstallStandInInterpreter();
  Call("@@try_hook@@", {Real(10), Real(-1)});
  // With a frame running, the throw does not leave as a C++ exception: the value 7 is parked in
  // the shared state and the interpreter is asked to unwind.
  Call("@@throw@@", {Real(7)});
  EXPECT_TRUE(GetInterpreterExceptionState().pending);
  EXPECT_EQ(GetInterpreterExceptionState().pending_value.val, 7.0);
  finished = Call("@@finish_finally@@", {});
  EXPECT_EQ(finished.Get()->val, 7.0) << "the pending value goes on to the next handler";
  Call("@@finish_catch@@", {});
  EXPECT_FALSE(GetInterpreterExceptionState().pending);
  EXPECT_TRUE(IsUndefined(GetInterpreterExceptionState().pending_value));
  Call("@@try_unhook@@", {});
  // The push comes from the hook, the first unwind from the throw, the second from finish_finally
  // with 7 still pending, and the pop from the unhook. finish_catch clears the state without
  // asking the interpreter for anything.
  EXPECT_EQ(g_interpreter.calls, (std::vector<std::string>{"push 10 -1", "unwind", "unwind", "pop"}));

  g_interpreter.handler_found = false;
  EXPECT_EQ(ThrownMessage([&] { Call("@@throw@@", {OwnedValue::Text("lost")}); }),
            "Unable to find a handler for exception lost\n");
  EXPECT_FALSE(GetInterpreterExceptionState().pending) << "a value no handler takes leaves the state";
}

TEST_F(ExceptionBuiltinsTest, ErrorObjectsCarryTheirMembers) {
  OwnedValue message = OwnedValue::Text("boom");
  OwnedValue error;
  CreateErrorObject("ReferenceError", nullptr, error.Get(), 1, &*message);
  m_global->SetMemberRValue("error", error.Get());
  VVObjectBase* object = error.Get()->pObj;
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(HasClassName(object, "Error"));
  EXPECT_TRUE(object->IsExtensible());
  EXPECT_EQ(object->m_prototype, ObjectPrototype()) << "without a prototype it keeps the root's";
  EXPECT_STREQ(StringText(*Member(object, "message")), "boom");
  EXPECT_STREQ(StringText(*Member(object, "name")), "ReferenceError");
  EXPECT_STREQ(StringText(*Member(object, "callstack")), "");
  EXPECT_TRUE(ShowsErrorMembers(TextOf(*error), "boom")) << TextOf(*error);
  // An assertion, not an expectation, because the next line reads slot 0 and must not run without
  // it.
  ASSERT_TRUE(object->m_slots && object->SlotCount() == 1);
  const RValue& holder = object->m_slots[0];
  ASSERT_TRUE(IsKind(holder, ValueKind::Object) && holder.pObj);
  EXPECT_EQ(holder.flags, kMemberHidden);
  EXPECT_EQ(holder.pObj->m_prototype, ObjectPrototype());
  const RValue* constructor = Member(holder.pObj, "constructor");
  ASSERT_NE(constructor, nullptr);
  // The links form a ring: the error's slot 0 holds a hidden object whose constructor member
  // points back to the error itself.
  EXPECT_EQ(constructor->pObj, object);
  EXPECT_EQ(constructor->flags, kMemberHidden);

  VVObjectBase* prototype = KeptPlain("prototype");
  OwnedValue bare;
  // With no arguments the message member still exists and holds empty text, and the given
  // prototype takes the place of the root's.
  CreateErrorObject("TypeError", prototype, bare.Get(), 0, nullptr);
  EXPECT_EQ(bare.Get()->pObj->m_prototype, prototype);
  EXPECT_STREQ(StringText(*Member(bare.Get()->pObj, "message")), "");
  EXPECT_STREQ(StringText(*Member(bare.Get()->pObj, "name")), "TypeError");
}

TEST_F(ExceptionBuiltinsTest, AReferenceErrorWithoutAHandlerIsReported) {
  std::string message = ThrownMessage([] { ThrowReferenceError("nope"); });
  const std::string head = "Unable to find a handler for exception ";
  // Stops the test on a wrong beginning, since substr at head.size() would throw std::out_of_range
  // on a shorter message.
  ASSERT_EQ(message.compare(0, head.size(), head), 0) << message;
  EXPECT_TRUE(ShowsErrorMembers(message.substr(head.size()), "nope")) << message;
  EXPECT_EQ(message.substr(message.size() - 2), "\n\n") << "the empty callstack follows the text";
  EXPECT_FALSE(GetInterpreterExceptionState().pending);
  EXPECT_TRUE(IsUndefined(GetInterpreterExceptionState().pending_value));

  // A runtime error's struct reaches compiled callers as it is.
  OwnedValue error;
  CreateStructValue(error.Get());
  m_global->SetMemberRValue("runtime_error", error.Get());
  // The class name is what marks this struct as a runtime error; the exception must then carry
  // this very object, not a text made from it.
  error.Get()->pObj->SetClassName("VVTSLException");
  try {
    InterpreterThrow(*error);
    ADD_FAILURE() << "nothing was thrown";
  } catch (const VVTSLException& p_exception) {
    EXPECT_EQ(p_exception.Value().pObj, error.Get()->pObj);
  }
  EXPECT_FALSE(GetInterpreterExceptionState().pending);
}

}  // namespace
}  // namespace script
