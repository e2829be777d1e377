// The script subsystem's owner: the test program holds one for its whole run
// (tests/support/Test_Environment.cpp), and a second one is refused.
#include "runner/script/Script_Owner.h"

#include <gtest/gtest.h>

#include "runner/script/Code_StackTrace.h"
#include "runner/script/Script.h"

namespace script {
namespace {

TEST(ScriptOwnerTest, TheProgramsOwnerHoldsTheRuntime) {
  EXPECT_TRUE(ScriptSystem::Exists());
  EXPECT_EQ(StackTraceInnermost(), nullptr);
  StackTraceFrame frame{};
  EXPECT_EQ(StackTracePush(&frame, "a frame", 1), &frame);
  EXPECT_EQ(StackTraceInnermost(), &frame);
  StackTracePop(&frame);
  EXPECT_EQ(StackTraceInnermost(), nullptr);
}

TEST(ScriptOwnerDeathTest, ASecondOwnerWhileOneLivesIsRefused) {
  EXPECT_DEATH({ const ScriptSystem second; }, "the script subsystem's owner exists already");
}

}  // namespace
}  // namespace script
