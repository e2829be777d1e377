// A level's stack room: made once where the level starts, for the deepest stack any of its paths
// builds (behind a branch, after a call, in a try handler, level upon level), in both loops.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/vm/Vm.h"
#include "tests/vm/Vm_Fixture.h"

namespace vm {
namespace {

using script::RValue;
using script::testing_support::Real;
using testing_support::Describe;

class StackRoomTest : public testing_support::VmTest {};

// The level's first argument, then copies of it: 32 by doubling, then 32 more by each of
// p_copies dups; the level's return leaves them behind.
std::string Deep(int p_copies) {
  std::string text = "push.v $argument0$ arg\ndup.v 1\ndup.v 2\ndup.v 4\ndup.v 8\ndup.v 16\n";
  for (int i = 0; i < p_copies; ++i) text += "dup.v 32\n";
  return text;
}

// 2528 values, 40448 bytes: past the first stack block of a run (32768 bytes).
constexpr int kPastOneBlock = 78;
// Each level of the recursion holds 320 values (5120 bytes) across its call.
constexpr int kHeldPerLevel = 9;

std::string Program() {
  const std::string deep = Deep(kPastOneBlock);
  return ".code straight script args=1\n" + deep +
         "ret.v\n.end\n"
         ".code branched script args=1\n"
         "push.v $argument0$ arg\npush.e 0\nconv.i.v\nset.v.v gt\nbt deep\npush.e -1\nconv.i.v\nret.v\n"
         "deep:\n" +
         deep +
         "ret.v\n.end\n"
         ".code after_call script args=1\n"
         "push.v $argument0$ arg\ncall.i straight 1\n" +
         deep +
         "add.v.v\nret.v\n.end\n"
         ".code in_handler script args=1 locals=1\n"
         "push.i -1\nconv.i.v\npush.i catch\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\n"
         "push.s \"boom\"\nconv.s.v\ncall.i @@throw@@ 1\npopz.v\nexit.i\n"
         "catch:\npop.v.v $e$ local\ncall.i @@finish_catch@@ 0\npopz.v\ncall.i @@try_unhook@@ 0\npopz.v\n" +
         deep +
         "ret.v\n.end\n"
         ".code recursive script args=1\n"
         "push.v $argument0$ arg\npush.e 0\nconv.i.v\nset.v.v gt\nbt more\npush.e 0\nconv.i.v\nret.v\n"
         "more:\n" +
         Deep(kHeldPerLevel) +
         "push.v $argument0$ arg\npush.e 1\nconv.i.v\nsub.v.v\ncall.i recursive 1\npush.e 1\nconv.i.v\n"
         "add.v.v\nret.v\n.end\n";
}

TEST_F(StackRoomTest, EveryPathOfALevelHasItsRoom) {
  struct RoomCase {
    const char* block;
    double argument;
    const char* result;
  };
  const RoomCase kCases[] = {
      {"straight", 3, "real 3"},     // the outermost level, deeper than its first block
      {"branched", 4, "real 4"},     // the deep path behind a branch
      {"branched", -4, "real -1"},   // the shallow path
      {"after_call", 6, "real 12"},  // a called level as deep, then the caller's own run
      {"in_handler", 7, "real 7"},   // the deep path inside a catch block
      {"recursive", 40, "real 40"},  // 40 levels, each holding 5120 bytes across its call
  };
  ASSERT_TRUE(Load(Program()));
  constexpr int64_t kFarLimit = int64_t(1) << 40;  // far enough that every run ends by itself
  for (const bool debug_loop : {false, true}) {
    SCOPED_TRACE(debug_loop ? "debug-aware loop" : "fast loop");
    if (debug_loop) LimitInstructions(kFarLimit);
    for (const RoomCase& item : kCases)
      EXPECT_EQ(Describe(*Run(item.block, {Real(item.argument)})), item.result) << item.block;
    if (debug_loop) LimitInstructions(-1);
  }
}

// A run's arguments lie at the top of its stack: more of them than its first stack block holds,
// passed or declared, still get their room there.
TEST_F(StackRoomTest, ArgumentsPastTheFirstBlockHaveTheirRoom) {
  ASSERT_TRUE(
      Load(".code count script\npush.b.v $argument_count$\nret.v\n.end\n"
           ".code declared script args=3000\npush.b.v $argument_count$\nret.v\n.end\n"));
  struct ArgumentCase {
    const char* block;
    int32_t passed;
    const char* result;
  };
  const ArgumentCase kCases[] = {
      {"count", 3, "real 3"},
      {"count", 2500, "real 2500"},    // 40000 bytes of arguments passed
      {"declared", 1, "real 3000"},    // 48000 bytes of declared arguments
      {"count", 70000, "real 70000"},  // more than a megabyte of them
  };
  for (const ArgumentCase& item : kCases) {
    std::vector<RValue> arguments(size_t(item.passed), Real(1));
    RValue result;
    script::RValueInitUndefined(&result);
    script::Interpreter().ExecuteCode(Block(item.block), m_global, m_global, &result, nullptr, item.passed,
                                      arguments.data());
    EXPECT_EQ(Describe(result), item.result) << item.block << " with " << item.passed;
    script::RValueFree(&result);
  }
}

}  // namespace
}  // namespace vm
