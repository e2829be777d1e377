/*
 * Checks the linked chain of script stack frames. Scopes nested across real calls are walked from
 * the innermost frame outward, and the chain's head must be back where it was after an early
 * return from a loop or after an exception. The last test links two frames by hand with push and
 * pop, without a scope.
 */
#include "runner/script/Code_StackTrace.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace script {
namespace {

std::vector<std::string> Chain() {
  std::vector<std::string> names;
  for (StackTraceFrame* frame = StackTraceInnermost(); frame; frame = frame->previous)
    names.push_back(std::string(frame->name) + ":" + std::to_string(frame->line));
  return names;
}

void Innermost() {
  FrameScope scope("tsl_Script_innermost", 1);
  // Replaces the line given at construction, so the chain reads innermost:4 and not innermost:1.
  scope.SetLine(4);
  EXPECT_EQ(Chain(), (std::vector<std::string>{"tsl_Script_innermost:4", "tsl_Script_middle:2",
                                               "tsl_Script_outer:3"}));
  throw std::runtime_error("thrown three calls deep");
}

void Middle() {
  FrameScope scope("tsl_Script_middle", 2);
  Innermost();
}

TEST(StackTrace, NoScriptCodeMeansAnEmptyChain) {
  EXPECT_EQ(StackTraceInnermost(), nullptr);
}

TEST(StackTrace, AnExceptionThreeCallsDeepUnwindsToTheCatchingFrame) {
  {
    FrameScope outer("tsl_Script_outer", 1);
    outer.SetLine(3);
    try {
      Middle();
      FAIL() << "the exception did not arrive";
    } catch (const std::runtime_error&) {
      EXPECT_EQ(StackTraceInnermost(), &outer.Frame());
      EXPECT_EQ(Chain(), std::vector<std::string>{"tsl_Script_outer:3"});
    }
  }
  EXPECT_EQ(StackTraceInnermost(), nullptr);
}

int FindFirstAbove(const std::vector<int>& p_values, int p_limit) {
  FrameScope scope("tsl_Script_find", 10);
  for (int value : p_values) {
    scope.SetLine(11);
    // For {1, 5, 9} and a limit of 4 this returns 5 on the second pass, out of the middle of the
    // loop, so the frame is unlinked only by the scope's destructor.
    if (value > p_limit) return value;
  }
  return -1;
}

TEST(StackTrace, ReturnFromInsideALoopRestoresTheCallersFrame) {
  FrameScope caller("tsl_Script_caller", 1);
  EXPECT_EQ(FindFirstAbove({1, 5, 9}, 4), 5);
  EXPECT_EQ(StackTraceInnermost(), &caller.Frame());
}

TEST(StackTrace, PushAndPopLinkFramesInOrder) {
  StackTraceFrame a, b;
  EXPECT_EQ(StackTracePush(&a, "a", 1), &a);
  StackTracePush(&b, "b", 2);
  EXPECT_EQ(b.previous, &a);
  StackTracePop(&b);
  EXPECT_EQ(StackTraceInnermost(), &a);
  StackTracePop(&a);
  EXPECT_EQ(StackTraceInnermost(), nullptr);
}

}  // namespace
}  // namespace script
