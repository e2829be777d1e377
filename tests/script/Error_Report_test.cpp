/*
 * Drives script error reports through their two outcomes. Once game code counts as loaded, a
 * report throws an exception whose object carries the message, the long message, the script, the
 * line and the stack; before that, it prints the text and asks the runner to end the game. The
 * fixture installs a fake world for names and an outlet that records dialogs, quits and exit
 * codes, and turns a thrown report into a value the tests can inspect. Error and run state outlive
 * a single test, so the teardown resets them.
 */
#include "runner/script/Error_Report.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "runner/script/Array_Record.h"
#include "runner/script/Code_StackTrace.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Runtime_State.h"
#include "runner/script/Script_Exception.h"
#include "runner/script/String_Record.h"
#include "runner/script/Variable_Names.h"
#include "tests/support/Runtime_Fixture.h"

namespace script {
namespace {

// An absent member reads as "<missing>", so a comparison fails with a readable text instead of
// dereferencing null.
std::string Member(const RValue& p_exception, const char* p_name) {
  RValue* member = p_exception.pObj->FindVariableByName(p_name);
  return member ? StringText(*member) : "<missing>";
}

std::vector<std::string> StackOf(const RValue& p_exception) {
  std::vector<std::string> lines;
  RValue* stack = p_exception.pObj->FindVariableByName("stacktrace");
  // Without a stacktrace member the pointer is null, which ends the loop at once and gives an
  // empty list.
  for (int32_t i = 0; stack && i < ArrayLength(*stack); ++i)
    lines.push_back(StringText(stack->pArray->m_elements[i]));
  return lines;
}

// A world that names every room, timeline, event and object alike.
class NamingWorld final : public NoInstanceDirectory {
 public:
  const char* RoomName(int32_t) override { return "rm_hub"; }
  const char* TimelineName(int32_t) override { return "tl_intro"; }
  const char* EventName(int32_t, int32_t) override { return "Step Event"; }
  const char* ObjectName(int32_t) override { return "o_player"; }
};

// The runner's side of a shown error: the dialog's answer and the quits it was asked for.
class RecordingOutlet final : public NoErrorOutlet {
 public:
  bool ShowDialog(const char*, bool p_allow_ignore) override {
    ++dialogs;
    allowed_ignore = p_allow_ignore;
    // True stands for abort, false for ignore.
    return abort;
  }
  void PostQuit() override { ++quits; }
  void EndProcess(int32_t p_exit_code) override { exit_code = p_exit_code; }

  // Starts at a number no test expects, so an EndProcess that was never called cannot pass for
  // exit code 1 or 3.
  int32_t exit_code = -12345;  // the process's, once ended
  int dialogs = 0;
  int quits = 0;
  bool allowed_ignore = false;
  bool abort = false;
};

class ErrorReportTest : public testing_support::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    InstanceDirectoryService().Install(m_world);
    ErrorOutletService().Install(m_outlet);
    // With this flag set a report throws, which Thrown relies on; tests of the shown form clear it
    // first.
    GetErrorState().game_code_loaded = true;
  }
  void TearDown() override {
    ErrorOutletService().Remove();
    InstanceDirectoryService().Remove();
    // A fresh ErrorState undoes every flag a test changed, such as headless or show_errors. The
    // pending room change belongs to the run state, so it needs its own reset.
    GetErrorState() = ErrorState{};
    GetRunState().pending_room_change = kNoRoomChange;
    RuntimeTest::TearDown();
  }
  // The exception a report throws; the test fails when nothing is thrown.
  RValue Thrown(const std::function<void()>& p_action) {
    try {
      p_action();
    } catch (const VVTSLException& p_exception) {
      RValue value;
      // Copied inside the handler, because the exception and the value it holds may be gone once
      // the catch block ends.
      RValueCopyConstruct(&value, &p_exception.Value());
      m_global->SetMemberRValue("caught", &value);  // kept for the checks
      RValueFree(&value);
      // Callers do not free the result: the global struct's member keeps the object reachable
      // until the next call replaces "caught", so an earlier result must not be read after that.
      return *m_global->FindVariableByName("caught");
    }
    ADD_FAILURE() << "nothing was thrown";
    RValue none;
    RValueInitUndefined(&none);
    return none;
  }
  NamingWorld m_world;
  RecordingOutlet m_outlet;
};

TEST_F(ErrorReportTest, HeadersNameWhereTheGameWas) {
  struct Case {
    int32_t type;
    int32_t subtype;
    bool fragment;
    const char* long_message;
  };
  // The event type picks the header. An ordinary event names the event and the object, and a
  // timeline moment prints its subtype as the time step, so 7 gives "step7". The room and shader
  // rows begin with FATAL ERROR, yet their reports still throw; the last two rows differ only in
  // the fragment flag, which turns Vertex into Fragment.
  const Case cases[] = {
      {3, 0, false, "ERROR in action number 1\nof Step Event for object o_player:\nbad value\n"},
      {kEventTimelineMoment, 7, false,
       "ERROR in action number 1\nat time step7 of time line tl_intro:\nbad value\n"},
      {kEventRoomCreationCode, 0, false,
       "FATAL ERROR in Room Creation Code for room rm_hub\n\n\nbad value\n\n"},
      {kEventShaderCompile, 0, false,
       "FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_water\n\n\nbad value\n\n"},
      {kEventShaderCompile, 0, true,
       "FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_water\n\n\nbad value\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.long_message);
    GetErrorContext() = ErrorContext{c.type, c.subtype, 5, 0, 1, "sh_water", c.fragment};
    RValue thrown = Thrown([] { ReportRuntimeError("bad %s", "value"); });
    ASSERT_TRUE(IsKind(thrown, ValueKind::Object));
    EXPECT_EQ(Member(thrown, "message"), "bad value");
    EXPECT_EQ(Member(thrown, "longMessage"), c.long_message);
    EXPECT_STREQ(thrown.pObj->ClassName(), "VVTSLException");
  }
}

TEST_F(ErrorReportTest, TheStackListsTheInnermostFunctionFirst) {
  RValue thrown;
  {
    FrameScope outer("tsl_Object_o_player_Step_0", 10);
    FrameScope script("tsl_Script_take_damage", 4);
    // Line -1 marks a frame without a line number: the stack shows the bare name, and the
    // exception's line member reads 0.
    FrameScope builtin("array_get", -1);
    // Thrown while the three frames are still linked, since the report takes its stack from them;
    // the checks run after the frames are gone.
    thrown = Thrown([] { ReportRuntimeError("out of range"); });
  }
  EXPECT_EQ(StackOf(thrown), (std::vector<std::string>{"array_get", "tsl_Script_take_damage (line 4)",
                                                       "tsl_Object_o_player_Step_0 (line 10)"}));
  EXPECT_EQ(Member(thrown, "script"), "array_get");
  EXPECT_EQ(thrown.pObj->FindVariableByName("line")->val, 0.0);
}

TEST_F(ErrorReportTest, MessagesAreCutAndNeverUsedAsFormats) {
  std::string long_text(3000, 'x');
  RValue thrown = Thrown([&] { ReportRuntimeError("%s", long_text.c_str()); });
  // Of 3000 characters the message keeps 1023, so an overlong argument shortens the text and does
  // not stop the report.
  EXPECT_EQ(Member(thrown, "message").size(), 1023u);
  // The text passed here is final. Treating its %s and %n as conversions would fetch arguments
  // that were never passed.
  thrown = Thrown([] { ThrowRuntimeError("100% done %s %n", true, false); });
  EXPECT_EQ(Member(thrown, "message"), "100% done %s %n");
}

// A script error thrown three calls deep and caught leaves the frames, the context stack and the
// counts as they were before the try.
TEST_F(ErrorReportTest, ACaughtErrorLeavesTheRuntimeAsBeforeTheTry) {
  RValue text;
  RValueInitStringCopy(&text, "held");
  VVObjectBase* holder = KeptStruct("holder");
  // Taken as a baseline, so the checks below do not depend on the frame chain or the context stack
  // being empty at the start.
  StackTraceFrame* frames_before = StackTraceInnermost();
  int32_t depth_before = GCContextStackDepth();
  auto third = [&] {
    FrameScope frame("tsl_Script_third", 3);
    RValue copy;
    RValueCopyConstruct(&copy, &text);
    // The throw skips any statement after the report, so the copy is freed by a local destructor.
    // Without it the string's count would stay at 2 instead of returning to 1.
    struct Release {
      RValue* value;
      ~Release() { RValueFree(value); }
    } release{&copy};
    // At the throw the context stack is two entries above the baseline, one pushed in second and
    // one here, and unwinding has to pop both.
    GcContextScope context(holder);
    ReportRuntimeError("deep");
  };
  auto second = [&] {
    FrameScope frame("tsl_Script_second", 2);
    GcContextScope context(holder);
    third();
  };
  bool caught = false;
  try {
    FrameScope frame("tsl_Script_first", 1);
    second();
  } catch (const VVTSLException&) {
    caught = true;
  }
  EXPECT_TRUE(caught);
  EXPECT_EQ(StackTraceInnermost(), frames_before);
  EXPECT_EQ(GCContextStackDepth(), depth_before);
  EXPECT_EQ(text.pString->m_count.load(), 1);
  RValueFree(&text);
}

TEST_F(ErrorReportTest, SuppressedErrorsOnlyRaiseTheFlag) {
  // A known earlier text shows whether the suppressed report overwrites the last error.
  SetLastErrorText("earlier");
  testing::internal::CaptureStdout();
  {
    SuppressErrorsScope quiet;
    // Game code counts as loaded here, so outside the scope this call would throw; inside it the
    // call returns and leaves only the pending flag behind.
    ReportRuntimeError("quiet");
    EXPECT_TRUE(PendingError());
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(PendingError()) << "the scope puts the flag back";
  EXPECT_STREQ(LastErrorText(), "earlier");
}

TEST_F(ErrorReportTest, BeforeTheCodeIsLoadedAnErrorIsShownAndEndsTheGame) {
  GetErrorState().game_code_loaded = false;
  testing::internal::CaptureStdout();
  ReportRuntimeError("too early");
  // Reached because the first report returned instead of throwing. It must print nothing and must
  // not ask for a second quit.
  ReportRuntimeError("after the first");
  std::string output = testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("ERROR!!! :: ERROR in action number 1"), std::string::npos);
  EXPECT_NE(output.find("too early"), std::string::npos);
  EXPECT_EQ(output.find("after the first"), std::string::npos) << "nothing more after a fatal error";
  EXPECT_NE(std::string(LastErrorText()).find("too early"), std::string::npos);
  EXPECT_TRUE(GetErrorState().shown);
  EXPECT_EQ(GetRunState().pending_room_change, kRoomChangeEndGameError);
  EXPECT_EQ(m_outlet.quits, 1);
}

TEST_F(ErrorReportTest, TheDialogTextFoldsLineBreaksAndExpandsTabs) {
  char* laid_out = LayoutErrorFormText("one\r\ntwo\n\nthree\tfour");
  // Both the \r\n and the doubled \n come out as a single \r\n, so the blank line disappears, and
  // the tab becomes spaces. A rule line is put before the text.
  EXPECT_STREQ(laid_out, "\r\n___________________________________________\r\none\r\ntwo\r\nthree       four");
  // The layout comes back in memory that the caller owns and has to release with RuntimeFree.
  RuntimeFree(laid_out);
}

TEST_F(ErrorReportTest, TheDialogAnswersWhetherAnErrorIsFatal) {
  GetErrorState().game_code_loaded = false;
  GetErrorState().headless = false;
  m_outlet.abort = false;  // "Ignore"
  testing::internal::CaptureStdout();
  // Passing false means not fatal: the dialog may offer to ignore the error, and the ignore answer
  // leaves fatal_shown unset, so the next error is still printed.
  ShowErrorMessage("recoverable", false);
  (void)testing::internal::GetCapturedStdout();
  EXPECT_EQ(m_outlet.dialogs, 1);
  EXPECT_TRUE(m_outlet.allowed_ignore);
  EXPECT_FALSE(GetErrorState().fatal_shown);
  GetErrorState().show_errors = false;  // -noerrors: no dialog, still printed and fatal
  testing::internal::CaptureStdout();
  ShowErrorMessage("fatal", true);
  EXPECT_EQ(m_outlet.dialogs, 1) << "no dialog";
  EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR!!! :: fatal"), std::string::npos);
  EXPECT_TRUE(GetErrorState().fatal_shown);
}

// An exception that is no script exception, escaping the runner's own code, is a fatal error named
// by its text; running out of memory reads as such, not as the exception's type name.
TEST_F(ErrorReportTest, AnUncaughtExceptionOfTheRunnerIsAFatalErrorNamedByItsText) {
  const struct {
    const char* what;
    std::function<void()> raise;
    const char* shown;
  } cases[] = {
      {"std::bad_alloc", [] { throw std::bad_alloc(); },
       "ERROR!!! :: Out of memory: the game could not get the memory it needed\n"},
      {"std::runtime_error", [] { throw std::runtime_error("disk gone"); }, "ERROR!!! :: disk gone\n"},
      {"an int", [] { throw 7; }, "ERROR!!! :: unknown exception\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fatal error already shown would silence the next case, and a leftover room change would
    // let the check below pass on the previous case's result.
    GetErrorState().fatal_shown = false;
    GetRunState().pending_room_change = kNoRoomChange;
    // Quits add up over the cases, so each one is checked by the difference.
    const int quits = m_outlet.quits;
    testing::internal::CaptureStdout();
    try {
      c.raise();
    } catch (...) {
      // Takes no argument and so must run inside the handler, while the exception is still the
      // current one. Memory exhaustion gets a fixed text, a runtime_error shows its own, and the
      // thrown int, which has none, reads "unknown exception".
      HandleUncaughtException();
    }
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find(c.shown), std::string::npos) << output;
    EXPECT_TRUE(GetErrorState().fatal_shown);
    EXPECT_EQ(GetRunState().pending_room_change, kRoomChangeEndGameError);
    EXPECT_EQ(m_outlet.quits, quits + 1);
  }
}

class UnhandledTest : public ErrorReportTest {
 protected:
  void TearDown() override {
    // The handler is stored outside the fixture. It is cleared before the runtime shuts down, and
    // a later test that expects no handler would otherwise run this one.
    RValueSetUndefined(&UnhandledExceptionHandler());
    ErrorReportTest::TearDown();
  }
};

TEST_F(UnhandledTest, TheHandlersResultIsTheExitCode) {
  auto* method = new CScriptRef();
  method->m_native = [](RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
    // Gives 3 only when called with exactly one argument that is an object. Any other call gives
    // 0, so the exit code also proves how the handler was called.
    RValueSetReal(&r_result, p_argc == 1 && IsKind(p_args[0], ValueKind::Object) ? 3 : 0);
  };
  RValue handler;
  RValueInitObject(&handler, method);
  RValueAssign(&UnhandledExceptionHandler(), &handler);
  AddToObjectContainer(method);
  RValue thrown = Thrown([] { ReportRuntimeError("uncaught"); });
  ReportUnhandledException(thrown);
  EXPECT_EQ(m_outlet.exit_code, 3);
  RemoveFromObjectContainer(method);
}

TEST_F(UnhandledTest, WithoutAHandlerTheFramedReportIsShownAndTheExitCodeIs1) {
  RValue thrown;
  {
    FrameScope frame("tsl_Script_boom", 9);
    thrown = Thrown([] { ReportRuntimeError("kaboom"); });
  }
  testing::internal::CaptureStdout();
  ReportUnhandledException(thrown);
  std::string output = testing::internal::GetCapturedStdout();
  // The long message stands between two rules of 92 signs, and the stack lines follow the second
  // rule.
  std::string rule(92, '#');
  EXPECT_NE(output.find(rule + "\nERROR in action number 1\nof Step Event for object o_player:\nkaboom\n" +
                        rule + "\ntsl_Script_boom (line 9)\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(m_outlet.exit_code, 1);
}

TEST_F(UnhandledTest, APlainValueIsReportedAsItsText) {
  RValue text;
  RValueInitStringCopy(&text, "just a string");
  testing::internal::CaptureStdout();
  // A bare string carries no long message and no stack, so its text is printed without the rules,
  // but the process still ends with exit code 1.
  ReportUnhandledException(text);
  std::string output = testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("just a string\n"), std::string::npos);
  EXPECT_EQ(output.find("####"), std::string::npos);
  EXPECT_EQ(m_outlet.exit_code, 1);
  RValueFree(&text);
}

}  // namespace
}  // namespace script
