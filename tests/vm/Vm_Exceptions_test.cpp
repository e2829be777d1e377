// Script exceptions in bytecode: try, catch and finally blocks taking runtime errors and thrown
// values, through call levels and through compiled frames both ways, the error report's location,
// and fatal errors while errors are quiet.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/vm/Vm_Fixture.h"

namespace vm {
namespace {

using script::RValue;
using script::VVObjectBase;
using script::testing_support::Real;
using testing_support::Describe;
using testing_support::OwnedValue;
using testing_support::VmTest;

// A compiled script that runs the bytecode script "fails" and turns what it throws into the text
// "caught".
RValue& NativeCatcher(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int, RValue**) {
  int32_t index = -1;
  if (!script::FindFunctionIndexByName("fails", &index)) return r_result;
  try {
    script::CallFunctionByIndex(index, p_self, p_other, 0, &r_result, nullptr);
  } catch (const script::VVTSLException&) {
    script::RValueSetStringCopy(&r_result, "caught");
  }
  return r_result;
}

// A compiled script that runs "fails" and lets what it throws pass.
RValue& NativePassThrough(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int, RValue**) {
  int32_t index = -1;
  if (script::FindFunctionIndexByName("fails", &index))
    script::CallFunctionByIndex(index, p_self, p_other, 0, &r_result, nullptr);
  return r_result;
}

// Try blocks as the compiler writes them: the hook with the catch and finally offsets, the body,
// the unhook; a catch block stores the thrown value, ends the pending exception and unhooks.
constexpr const char kPrograms[] = R"(
.code fails script
.source "function fails() {"
.source "  return 1 div 0"
.line 2
  push.i 1
  push.i 0
  div.i.i
  conv.i.v
  ret.v
.end
.code throws_text script
  push.s "boom"
  conv.s.v
  call.i @@throw@@ 1
  popz.v
  exit.i
.end
.code catches args=1 locals=1
  push.i -1
  conv.i.v
  push.i catch
  conv.i.v
  call.i @@try_hook@@ 2
  popz.v
  call.i fails 0
  popz.v
  call.i @@try_unhook@@ 0
  popz.v
  push.s "no error"
  conv.s.v
  ret.v
catch:
  pop.v.v $e$ local
  call.i @@finish_catch@@ 0
  popz.v
  call.i @@try_unhook@@ 0
  popz.v
  push.l.v $e$
  push.s "message"
  conv.s.v
  push.v $unused$ container
  ret.v
.end
.code catches_text locals=1
  push.i -1
  conv.i.v
  push.i catch
  conv.i.v
  call.i @@try_hook@@ 2
  popz.v
  call.i throws_text 0
  popz.v
  call.i @@try_unhook@@ 0
  popz.v
  exit.i
catch:
  call.i @@finish_catch@@ 0
  popz.v
  call.i @@try_unhook@@ 0
  popz.v
  ret.v
.end
.code through_native locals=1
  push.i -1
  conv.i.v
  push.i catch
  conv.i.v
  call.i @@try_hook@@ 2
  popz.v
  call.i native_pass 0
  popz.v
  call.i @@try_unhook@@ 0
  popz.v
  exit.i
catch:
  call.i @@finish_catch@@ 0
  popz.v
  call.i @@try_unhook@@ 0
  popz.v
  pop.v.v $e$ local
  push.s "through"
  conv.s.v
  ret.v
.end
.code finally_passes locals=1
  push.i finally
  conv.i.v
  push.i -1
  conv.i.v
  call.i @@try_hook@@ 2
  popz.v
  call.i fails 0
  popz.v
  call.i @@try_unhook@@ 0
  popz.v
  push.e 0
  conv.i.v
finally:
  push.d 1
  conv.d.v
  pop.v.v $ran$ global
  call.i @@finish_finally@@ 0
  popz.v
  popz.v
  exit.i
.end
.code compiled_catches
  call.i native_catcher 0
  ret.v
.end
.code uncaught
  call.i throws_text 0
  ret.v
.end
)";

class ExceptionsTest : public VmTest {
 protected:
  bool LoadPrograms() {
    return Load(kPrograms, {{"native_catcher", NativeCatcher}, {"native_pass", NativePassThrough}});
  }
};

TEST_F(ExceptionsTest, ACatchBlockTakesAnErrorFromACalledLevel) {
  ASSERT_TRUE(LoadPrograms());
  EXPECT_EQ(Describe(*Run("catches")), "string \"DoDiv :: Divide by zero\"");
  EXPECT_FALSE(script::GetInterpreterExceptionState().pending) << "the catch block ended the exception";
  EXPECT_EQ(script::StackTraceInnermost(), nullptr) << "every level's frame left the stack trace";
  EXPECT_EQ(Describe(*Run("catches")), "string \"DoDiv :: Divide by zero\"")
      << "and again, from a clean state";
}

// The programs with two more levels: "fails_in_catch" errs again inside its catch block, before
// its unhook; "catches_outer" is "catches" calling it.
std::string ProgramsWithAnOuterCatch() {
  std::string text = kPrograms;
  const size_t start = text.find(".code catches args=1");
  std::string outer = text.substr(start, text.find(".end", start) + 4 - start);
  outer.replace(outer.find("catches"), 7, "catches_outer");
  outer.replace(outer.find("call.i fails 0"), 14, "call.i fails_in_catch 0");
  return text + outer +
         "\n.code fails_in_catch script locals=1\npush.i -1\nconv.i.v\npush.i catch\nconv.i.v\n"
         "call.i @@try_hook@@ 2\npopz.v\ncall.i fails 0\npopz.v\ncall.i @@try_unhook@@ 0\npopz.v\nexit.i\n"
         "catch:\npop.v.v $e$ local\ncall.i fails 0\npopz.v\ncall.i @@finish_catch@@ 0\npopz.v\n"
         "call.i @@try_unhook@@ 0\npopz.v\nexit.i\n.end\n";
}

TEST_F(ExceptionsTest, AnErrorInsideACatchBlockGoesToTheTryOfAnOuterLevel) {
  ASSERT_TRUE(Load(ProgramsWithAnOuterCatch(),
                   {{"native_catcher", NativeCatcher}, {"native_pass", NativePassThrough}}));
  EXPECT_EQ(Describe(*Run("catches_outer")), "string \"DoDiv :: Divide by zero\"")
      << "the inner level's try block, already in its catch, is passed over";
  EXPECT_FALSE(script::GetInterpreterExceptionState().pending);
  EXPECT_EQ(script::StackTraceInnermost(), nullptr);
}

TEST_F(ExceptionsTest, ThrownValuesReachCatchBlocksAsTheyWereThrown) {
  ASSERT_TRUE(LoadPrograms());
  EXPECT_EQ(Describe(*Run("catches_text")), "string \"boom\"");
  EXPECT_EQ(RunError("uncaught"), "Unable to find a handler for exception boom\n")
      << "a value no handler takes is reported";
}

TEST_F(ExceptionsTest, ExceptionsCrossCompiledFramesBothWays) {
  ASSERT_TRUE(LoadPrograms());
  EXPECT_EQ(Describe(*Run("compiled_catches")), "string \"caught\"")
      << "a compiled catch takes a bytecode error";
  EXPECT_EQ(Describe(*Run("through_native")), "string \"through\"")
      << "a bytecode catch takes an error that crossed a compiled frame";
  EXPECT_EQ(script::StackTraceInnermost(), nullptr);
}

TEST_F(ExceptionsTest, AFinallyBlockRunsAndTheErrorGoesOn) {
  ASSERT_TRUE(LoadPrograms());
  EXPECT_EQ(RunError("finally_passes"), "DoDiv :: Divide by zero");
  EXPECT_EQ(Describe(*m_global->FindVariable(script::VariableSlotFromName("ran"))), "real 1");
}

TEST_F(ExceptionsTest, TheErrorNamesTheBytecodesLineAndSource) {
  ASSERT_TRUE(LoadPrograms());
  script::GetErrorState().game_code_loaded = true;
  try {
    (void)Run("fails");
    ADD_FAILURE() << "nothing thrown";
  } catch (const script::VVTSLException& p_exception) {
    VVObjectBase* error = p_exception.Value().pObj;
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(Describe(*error->FindVariableByName("script")), "string \"fails\"");
    EXPECT_EQ(Describe(*error->FindVariableByName("line")), "real 2");
    const std::string long_message = script::StringText(*error->FindVariableByName("longMessage"));
    EXPECT_NE(long_message.find(" at fails (line 2) -   return 1 div 0\n"), std::string::npos)
        << long_message;
    const RValue* stack = error->FindVariableByName("stacktrace");
    ASSERT_TRUE(stack && script::ArrayLength(*stack) >= 1);
    EXPECT_EQ(Describe(stack->pArray->m_elements[0]), "string \"fails (line 2)\"");
  }
}

// A text made as a report's stack lines are, for the exception struct to take over.
char* HeapText(const char* p_text) {
  const size_t size = std::strlen(p_text) + 1;
  auto* text = static_cast<char*>(script::RuntimeAlloc(size));
  std::memcpy(text, p_text, size);
  return text;
}

TEST_F(ExceptionsTest, EachExceptionStructHasItsOwnPrototypeAndTakesOverItsStackTexts) {
  char* lines[] = {HeapText("inner (line 4)"), HeapText("outer (line 9)")};
  RValue& first = *m_global->GetOrCreateVariable(script::VariableSlotFromName("first"));
  RValue& second = *m_global->GetOrCreateVariable(script::VariableSlotFromName("second"));
  script::MakeScriptExceptionStruct(&first, "kaboom", "long kaboom", "scr_boom", 7, lines, 2);
  script::MakeScriptExceptionStruct(&second, nullptr, nullptr, nullptr, 0, nullptr, 0);
  EXPECT_EQ(lines[0], nullptr) << "the texts are the struct's now";
  EXPECT_EQ(lines[1], nullptr);
  VVObjectBase* error = first.pObj;
  EXPECT_STREQ(error->ClassName(), "VVTSLException");
  EXPECT_EQ(Describe(*error->FindVariableByName("message")), "string \"kaboom\"");
  EXPECT_EQ(Describe(*error->FindVariableByName("longMessage")), "string \"long kaboom\"");
  EXPECT_EQ(Describe(*error->FindVariableByName("script")), "string \"scr_boom\"");
  EXPECT_EQ(Describe(*error->FindVariableByName("line")), "real 7");
  const RValue* stack = error->FindVariableByName("stacktrace");
  ASSERT_TRUE(stack && script::ArrayLength(*stack) == 2);
  EXPECT_EQ(Describe(stack->pArray->m_elements[0]), "string \"inner (line 4)\"");
  EXPECT_EQ(Describe(stack->pArray->m_elements[1]), "string \"outer (line 9)\"");
  VVObjectBase* other = second.pObj;
  EXPECT_EQ(Describe(*other->FindVariableByName("message")), "string \"\"") << "no text is an empty one";
  const RValue* empty_stack = other->FindVariableByName("stacktrace");
  ASSERT_TRUE(empty_stack && script::IsKind(*empty_stack, script::ValueKind::Array));
  EXPECT_EQ(script::ArrayLength(*empty_stack), 0);

  VVObjectBase* prototype = error->m_prototype;
  ASSERT_NE(prototype, nullptr);
  EXPECT_NE(prototype, other->m_prototype) << "never shared";
  EXPECT_STREQ(prototype->ClassName(), "[[VVTSLException]]");
  EXPECT_EQ(prototype->m_kind, script::ObjectKind::SharedPrototype);
  EXPECT_NE(prototype->m_flags & 1u, 0u);
  EXPECT_EQ(prototype->m_prototype, nullptr);
  // The generic renderer lists the five members in order; another exception's toString changed
  // leaves this one's as it was.
  RValue replaced;
  script::RValueInitStringCopy(&replaced, "not a function");
  (void)script::StoreOwnMember(other->m_prototype, script::VariableSlotFromName("toString"), &replaced,
                               script::kMemberDefault);
  script::RValueFree(&replaced);
  script::ScopedRValue text;
  ASSERT_EQ(script::JS_ToString(text.Get(), first), script::ObjectCallStatus::Done);
  EXPECT_EQ(
      Describe(text.Value()),
      "string \"{ message : \"kaboom\", longMessage : \"long kaboom\", script : \"scr_boom\", line : 7, "
      "stacktrace : [ \"inner (line 4)\",\"outer (line 9)\" ] }\"");
}

TEST_F(ExceptionsTest, AQuietFatalErrorStopsTheRunAndRaisesTheFlag) {
  ASSERT_TRUE(LoadPrograms());
  script::GetErrorState().quiet = true;
  script::GetErrorState().runtime_error = false;
  OwnedValue result;
  EXPECT_NO_THROW(result = Run("catches"));
  EXPECT_TRUE(script::IsUndefined(*result)) << "the run stopped before any value was returned";
  EXPECT_TRUE(script::GetErrorState().runtime_error);
  EXPECT_EQ(script::StackTraceInnermost(), nullptr) << "the stopped levels left the stack trace";
}

}  // namespace
}  // namespace vm
