// The interpreter's switches as the command line and the debug commands set them: the trace lines
// on the debug console, and references through a value that names nothing, reported or passed over.

#include <gtest/gtest.h>

#include <string>

#include "tests/vm/Vm_Fixture.h"

namespace vm {
namespace {

using script::testing_support::Undefined;
using testing_support::OwnedValue;
using testing_support::VmTest;

class SwitchesTest : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    m_saved = script::GetInterpreterSwitches();
    script::GetInterpreterSwitches() = {};
  }
  void TearDown() override {
    script::GetInterpreterSwitches() = m_saved;
    VmTest::TearDown();
  }
  script::InterpreterSwitches m_saved;
};

constexpr const char kCalls[] = R"asm(
.code callee script
  push.e 1
  conv.i.v
  ret.v
.end
.code caller script
  call.i callee 0
  ret.v
.end
)asm";

// The trace switch (-trace and the "Trace" key) names the code a run starts with and every script
// it calls; the virtual-machine trace flag (-vmtrace and its debug commands) prints nothing.
TEST_F(SwitchesTest, TraceNamesTheRunAndEachCall) {
  ASSERT_TRUE(Load(kCalls));
  const struct {
    bool trace;
    bool option_trace;
    const char* printed;
  } rows[] = {
      {false, false, ""},
      {true, false, ""},
      {false, true, "script = caller\nscript call = callee\n"},
      {true, true, "script = caller\nscript call = callee\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << "trace " << row.trace << ", option trace " << row.option_trace);
    script::GetInterpreterSwitches().trace = row.trace;
    script::GetInterpreterSwitches().option_trace = row.option_trace;
    ::testing::internal::CaptureStdout();
    OwnedValue result = Run("caller");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), row.printed);
    EXPECT_EQ((*result).val, 1.0);
  }
}

// A load or a store through a value that names nothing is a runtime error, which nothing reports
// while bad references are ignored.
TEST_F(SwitchesTest, BadReferencesAreReportedUnlessIgnored) {
  const char* const bodies[] = {
      "push.v $argument0$ arg\npush.v $hp$ target\nret.v",
      "push.d 5\nconv.d.v\npush.v $argument0$ arg\npop.v.v $hp$ target\npush.e 1\nconv.i.v\nret.v",
      "push.v $argument0$ arg\npush.s \"hp\"\nconv.s.v\npush.v $unused$ container\nret.v",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    script::GetInterpreterSwitches().ignore_bad_references = false;
    EXPECT_NE(EvalError(body, {Undefined()}).find("cannot be resolved."), std::string::npos);
    script::GetInterpreterSwitches().ignore_bad_references = true;
    EXPECT_EQ(EvalError(body, {Undefined()}), "<nothing thrown>");
  }
}

}  // namespace
}  // namespace vm
