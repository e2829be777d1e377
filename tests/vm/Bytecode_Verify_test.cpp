// The instruction encoding, the verifier that refuses bad blocks before they run, and the
// pre-decoding into handler entries shared by buffers over the same bytes.

#include "runner/vm/Bytecode_Verify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/vm/Bytecode_Instructions.h"
#include "runner/vm/Vm_Prepare.h"
#include "runner/vm/Vm_State.h"
#include "tests/vm/Vm_Fixture.h"
#include "tools/wad/Wad_Bytecode.h"

namespace vm {
namespace {

// Lays each word out with its lowest byte first, whatever the host's byte order: 0xC0000000
// becomes 00 00 00 C0. It builds code directly from instruction words, without the assembler.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> p_words) {
  std::vector<uint8_t> bytes;
  for (uint32_t word : p_words)
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(word >> (8 * i)));
  return bytes;
}

// Takes the first block by value so it can be extended and returned. Offsets in the second part
// shift by the first part's size: after a 4-byte exit.i, a raw word stands at offset 4.
std::vector<uint8_t> operator+(std::vector<uint8_t> p_first, const std::vector<uint8_t>& p_second) {
  p_first.insert(p_first.end(), p_second.begin(), p_second.end());
  return p_first;
}

// A failed assembly is recorded with EXPECT, since a fatal ASSERT cannot be used in a function
// that returns a value. The test then goes on with an empty block.
std::vector<uint8_t> Assembled(const std::string& p_lines) {
  wad::AssembledProgram program = wad::Assemble(".code t\n" + p_lines + "\n.end\n");
  EXPECT_TRUE(program.Ok()) << program.error_line << ": " << program.error;
  return program.Ok() ? program.blocks[0].bytecode : std::vector<uint8_t>{};
}

// Small limits put the refused numbers just past the accepted ones. With two strings, index 2 is
// the first refused; with three scripts, calls 100000 to 100002 name a script and 100003 does not.
// Function 4 is the try hook, so the tests' "call.i 4 2" opens a try block.
VerifyLimits Limits() {
  VerifyLimits limits;
  limits.string_count = 2;
  limits.builtin_count = 10;
  limits.script_count = 3;
  limits.try_hook_index = 4;
  return limits;
}

// "ok", or "offset: error".
std::string Verdict(const std::vector<uint8_t>& p_code, int32_t p_entry = 0) {
  VerifyResult result = VerifyCode(p_code.data(), int32_t(p_code.size()), p_entry, Limits());
  return result.ok ? "ok" : std::to_string(result.error_offset) + ": " + result.error;
}

TEST(BytecodeEncoding, LengthsAndBranchDistancesFollowTheWord) {
  EXPECT_EQ(InstructionLength(0xC0000000u), 12) << "push.d: an 8-byte operand";
  EXPECT_EQ(InstructionLength(0xC0020000u), 8) << "push.i: a 4-byte operand";
  for (uint32_t type = 8; type <= 15; ++type)
    EXPECT_EQ(InstructionLength(0xC0000000u | (type << 16)), 4) << "type " << type << " has no operand";
  // The type bits are zero here as in push.d above, which is 12 bytes long; clearing bit 30 alone
  // brings the length down to the 4-byte word.
  EXPECT_EQ(InstructionLength(0x80000000u), 4) << "bit 30 clear: no operand";
  EXPECT_EQ(BranchDistance(0xB6000001u), 4);
  // The distance is a signed count of words in the low 23 bits, returned in bytes. 0x400000 has
  // only the sign bit set, giving -4194304 words, or -16777216 bytes; 0x7FFFFF is -1 word, or -4
  // bytes.
  EXPECT_EQ(BranchDistance(0xB6400000u), -0x1000000) << "the lowest 23-bit distance";
  EXPECT_EQ(BranchDistance(0xB67FFFFFu), -4);
}

// Each row breaks one rule, and the verdict's offset is that of the instruction blamed, in bytes.
// In the branch into an operand, push.d takes 12 bytes and popz.d 4, so the branch stands at 16
// and its target 4 lies inside the double. An unknown opcode after exit.i is refused too, so the
// check covers code that no path reaches.
TEST(BytecodeVerifier, RefusesBlocksThatWouldReadOrJumpWrong) {
  // Stack rows compare the paths that meet at an offset. In "paths of different depth" the taken
  // branch reaches 12 with an empty stack, while falling through push.e 2 arrives with one value.
  // In the dup row each dup doubles the count, so the stack holds 64 values of 16 bytes when the
  // last one asks for 1024 bytes.
  struct Case {
    const char* what;
    std::vector<uint8_t> code;
    const char* verdict;
  } cases[] = {
      {"an operand past the end", Words({0xC0000000u, 0}),
       "0: the instruction c0000000 runs past the end of the code"},
      {"an unknown opcode", Words({0x3F000000u}), "0: unknown opcode 3f"},
      {"an unknown opcode nothing reaches", Assembled("exit.i\n") + Words({0x3F000000u}),
       "4: unknown opcode 3f"},
      {"a breakpoint word", Words({kBreakpointWord}), "0: a breakpoint word stands in the code"},
      {"a branch into an operand", Assembled("push.d 1\npopz.d\nb 0x4"),
       "16: the branch to 4 lands outside the code's instructions"},
      {"a branch past the end", Assembled("b 0x100"),
       "0: the branch to 256 lands outside the code's instructions"},
      {"a string outside the table", Assembled("push.s \"a\"\npush.s \"b\"\npush.s \"c\"\nexit.i"),
       "16: the string index 2 lies outside the string table (2)"},
      {"a call of no function", Words({0xD9020000u, 99999u}),
       "0: the function index 99999 names no function"},
      {"a call of no script", Words({0xD9020000u, 100003u}),
       "0: the function index 100003 names no function"},
      {"a value missing", Assembled("popz.v"), "0: popz: the stack is empty"},
      {"a number read as a value", Assembled("push.d 1\npopz.v"),
       "12: popz: the value on the stack has the wrong type"},
      {"an argument that is no variable", Assembled("push.d 1\ncall.i 2 1"),
       "12: argument 0 of a call is not a variable"},
      {"paths of different depth", Assembled("push.e 1\nbt end\npush.e 2\nend:\nexit.i"),
       "8: paths meet at 12 with stacks of different depth"},
      {"a loop that grows the stack", Assembled("top:\npush.i 1\nb top"),
       "8: paths meet at 0 with stacks of different depth"},
      {"popenv without a with", Assembled("popenv exit"), "0: popenv without a with record"},
      {"too many values at once",
       Assembled(
           "push.i 1\nconv.i.v\ndup.v 1\ndup.v 2\ndup.v 4\ndup.v 8\ndup.v 16\ndup.v 32\ndup.v 64\nexit.i"),
       "36: dup of 1024 bytes at once"},
      {"a try block at computed offsets",
       Assembled("push.v $x$ global\npush.i 0\nconv.i.v\ncall.i 4 2\npopz.v\nexit.i"),
       "20: a try block's offsets are not constants"},
      {"a typed store of a string into a real", Assembled("push.s \"a\"\npop.v.d $x$ global"),
       "8: the value of a store: the value on the stack has the wrong type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Verdict(c.code), c.verdict);
  }
}

TEST(BytecodeVerifier, AcceptsBalancedBlocksAndFindsTheirHandlers) {
  // The branch is 4 bytes long and its target is 4, equal to the block's size, where no
  // instruction stands.
  EXPECT_EQ(Verdict(Assembled("b end\nend:")), "ok") << "the block's end is a branch target";
  EXPECT_EQ(Verdict(Assembled("push.i 3\npushenv loop\nbody:\nloop:\npopenv body\nexit.i")), "ok")
      << "a with over nothing goes to its popenv with the record on the stack";
  EXPECT_EQ(Verdict(Assembled("push.e 1\nconv.i.v\ncall.i 499999 1\npopz.v\nexit.i")), "ok")
      << "a computed call takes its index from the stack";
  const std::vector<uint8_t> with_try = Assembled(
      "push.i -1\nconv.i.v\npush.i catch\nconv.i.v\ncall.i 4 2\npopz.v\nexit.i\ncatch:\npopz.v\nexit.i");
  VerifyResult result = VerifyCode(with_try.data(), int32_t(with_try.size()), 0, Limits());
  ASSERT_TRUE(result.ok) << result.error;
  ASSERT_EQ(result.handlers.size(), 1u);
  // The handler's offset comes from the constant pushed for the label. The two pushes and
  // conversions take 24 bytes, the call 8, popz.v and exit.i 4 each, which puts catch at 40.
  EXPECT_EQ(result.handlers[0].offset, 40);
  EXPECT_EQ(result.handlers[0].depth, 0) << "the handler's value lies on the stack the hook began on";
}

// Depth is counted in bytes and is the peak, not what remains at the exit. The typed row peaks at
// 4 + 8 + 16 = 28, once the last integer has been widened to a 16-byte value.
TEST(BytecodeVerifier, MaxDepthIsTheDeepestStackOfAnyPath) {
  struct DepthCase {
    const char* name;
    const char* code;
    int32_t depth;
  };
  // In the branch row bf has already taken its condition, so the deeper way holds three doubles,
  // 24 bytes. The with row's 56 is a 48-byte record plus the body's double. The handler row starts
  // from the 16-byte value the handler receives and adds three doubles for 40, above the 32 bytes
  // of the hook's two arguments.
  const DepthCase kCases[] = {
      {"nothing pushed", "exit.i", 0},
      {"typed values by their widths",
       "push.e 1\npush.d 2\npush.i 3\nconv.i.v\npopz.v\npopz.d\npopz.i\nexit.i", 28},
      {"the deeper way of a branch",
       "push.e 1\nbf deep\nexit.i\ndeep:\npush.d 1\npush.d 2\npush.d 3\npopz.d\npopz.d\npopz.d\nexit.i", 24},
      {"a with loop's record and its body",
       "push.i 3\npushenv loop\nbody:\npush.d 1\npopz.d\nloop:\npopenv body\nexit.i", 56},
      {"a try handler's path",
       "push.i -1\nconv.i.v\npush.i catch\nconv.i.v\ncall.i 4 2\npopz.v\nexit.i\n"
       "catch:\npush.d 1\npush.d 2\npush.d 3\npopz.d\npopz.d\npopz.d\npopz.v\nexit.i",
       40},
  };
  for (const DepthCase& item : kCases) {
    const std::vector<uint8_t> code = Assembled(item.code);
    VerifyResult result = VerifyCode(code.data(), int32_t(code.size()), 0, Limits());
    ASSERT_TRUE(result.ok) << item.name << ": " << result.error;
    EXPECT_EQ(result.max_depth, item.depth) << item.name;
  }
}

class PrepareTest : public testing_support::VmTest {};

TEST_F(PrepareTest, PreDecodingMapsWordsAndChoosesTheDirectEntries) {
  // Built-ins 0 and 1 exist in the object runtime's table; script 100000 is this block itself.
  ASSERT_TRUE(
      Load(".code s script\n"
           "push.d 1\npopz.d\n"
           "call.i 0 0\npopz.v\n"
           "call.i 100000 0\npopz.v\n"
           "push.e 1\nconv.i.v\ncall.i 499999 1\npopz.v\n"
           "push.i 2\nconv.i.v\npop.v.v $l$ local\n"
           "call.i 500001 0\npopz.v\n"
           "exit.i\n.end\n"));
  std::string error;
  int32_t offset = 0;
  script::CCode* code = Block("s");
  PreparedCode* prepared = PrepareBuffer(code->m_bytecode, 0, &error, &offset);
  ASSERT_NE(prepared, nullptr) << offset << ": " << error;
  // The map is indexed by 4-byte word and yields an instruction's index. The opening push.d covers
  // words 0 to 2, so popz.d at word 3 is instruction 1. Branch targets need an entry at the
  // block's end as well, hence the last element.
  const std::vector<int32_t>& map = prepared->index_map;
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(map[1], -1) << "a word inside the double's operand";
  EXPECT_EQ(map[2], -1);
  EXPECT_EQ(map[3], 1);
  EXPECT_EQ(map.back(), int32_t(prepared->handlers.size()) - 1) << "the end maps to the spare entry";
  // The handler indices below count instructions from zero, so the first call is 2, after push.d
  // and popz.d.
  EXPECT_EQ(prepared->handlers[2], VMCallBuiltinDirect);
  EXPECT_EQ(prepared->handlers[4], VMCallScriptDirect);
  EXPECT_EQ(prepared->handlers[8], DoCall) << "499999 always takes the general call";
  EXPECT_EQ(prepared->handlers[11], VMConvIntToVar);
  EXPECT_EQ(prepared->handlers[12], VMStoreLocalFast);
  EXPECT_EQ(prepared->handlers[13], DoCall) << "a number above 500000 takes the general call";
  EXPECT_EQ(PrepareBuffer(code->m_bytecode, 0, &error, &offset), prepared)
      << "a second prepare keeps the form";
  // A second buffer over the same bytes shares the form; it lives while either uses it.
  {
    // The inner scope destroys this buffer before the user count is read again, which is how the
    // drop from 2 to 1 is seen.
    script::VMBuffer other(code->m_bytecode->m_code, code->m_bytecode->m_size, false);
    EXPECT_EQ(PrepareBuffer(&other, 0, &error, &offset), prepared);
    EXPECT_EQ(prepared->users, 2);
  }
  EXPECT_EQ(prepared->users, 1);
}

// A script in compiled form, giving a result that neither bytecode block returns, so the value
// alone shows which code ran.
script::RValue& ReturnsThree(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int,
                             script::RValue**) {
  script::RValueInitReal(&r_result, 3);
  return r_result;
}

TEST_F(PrepareTest, ADirectCallKeepsItsScriptWhileTheTableStaysAndLooksAgainOnceItChanges) {
  ASSERT_TRUE(
      Load(".code caller\ncall.i callee 0\nret.v\n.end\n"
           ".code callee script\npush.e 1\nconv.i.v\nret.v\n.end\n"
           ".code other script\npush.e 2\nconv.i.v\nret.v\n.end\n"));
  std::string error;
  int32_t offset = 0;
  // Prepared before the tables are replaced, so the call inside the caller starts with a
  // resolution that later goes stale. The generation stored beside it is what tells a current
  // resolution from an old one.
  const PreparedCode* prepared = PrepareBuffer(Block("caller")->m_bytecode, 0, &error, &offset);
  ASSERT_NE(prepared, nullptr) << offset << ": " << error;
  ASSERT_EQ(prepared->script_calls.size(), 1u);
  EXPECT_EQ(prepared->script_calls[0].generation, script::ScriptTableGeneration())
      << "resolved at pre-decoding";
  EXPECT_EQ(testing_support::Describe(*Run("caller")), "real 1");
  // New tables while the caller's form stays (its block keeps it): script 1 is another block's,
  // then a compiled script, then the first block's again. The old tables' code is gone with them.
  struct TableCase {
    const char* name;
    int32_t code_index;
    script::CompiledFunction function;
    const char* result;
  };
  // Blocks are numbered in load order: caller 0, callee 1, other 2. The compiled row keeps code
  // index 1, whose block would return 1, so a result of 3 shows that the function takes precedence
  // over the block.
  const TableCase kCases[] = {
      {"another block", 2, nullptr, "real 2"},
      {"a compiled script", 1, ReturnsThree, "real 3"},
      {"the first block", 1, nullptr, "real 1"},
  };
  for (const TableCase& item : kCases) {
    const uint64_t before = script::ScriptTableGeneration();
    script::Script_Free();
    LoadScripts({{"caller", 0, nullptr}, {"callee", item.code_index, item.function}, {"other", 2, nullptr}});
    EXPECT_NE(script::ScriptTableGeneration(), before) << item.name;
    // The first run meets a changed generation and must look the script up again; the second runs
    // with the table unchanged and must give the same result from what the first one stored.
    EXPECT_EQ(testing_support::Describe(*Run("caller")), item.result) << item.name;
    EXPECT_EQ(testing_support::Describe(*Run("caller")), item.result) << item.name << ", resolved";
  }
}

}  // namespace
}  // namespace vm
