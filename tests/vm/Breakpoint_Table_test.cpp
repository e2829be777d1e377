/*
 * Exercises the breakpoint table over an ordinary array of words in which word i holds 0x1000 + i,
 * so a patched word is easy to tell from an untouched one. Tests add breakpoints by address, then
 * read entries back by address or by slot. Arming and disarming are checked in the array itself,
 * since they write to the code the entries point at.
 */
#include "runner/vm/Breakpoint_Table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runner/vm/Vm_Owner.h"

namespace vm {
namespace {

class BreakpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint32_t i = 0; i < m_code.size(); ++i) m_code[i] = 0x1000 + i;
  }
  // The block has no terminating zero, so its length must be passed beside it: "a>1" is three
  // bytes and goes with a length of 3.
  static uint8_t* Condition(const char* p_text) {
    auto* block = static_cast<uint8_t*>(std::malloc(std::strlen(p_text)));
    std::memcpy(block, p_text, std::strlen(p_text));
    return block;
  }
  VmSystem m_vm;  // the table, all free, and freed with the conditions it holds after each test
  std::vector<uint32_t> m_code = std::vector<uint32_t>(300);
};

TEST_F(BreakpointTest, ANewTableIsAllFree) {
  for (int32_t i = 0; i < kBreakpointEntries; ++i) {
    EXPECT_EQ(VMBreakpointAt(i).address, kFreeBreakpoint);
    EXPECT_EQ(VMBreakpointAt(i).saved_word, 0u);
  }
}

TEST_F(BreakpointTest, AnAddressIsAddedOnceWithTheWordItHeld) {
  VMBreakpointAdd(&m_code[5], 3, Condition("a>1"));
  VMBreakpointAdd(&m_code[5], 0, Condition("ignored"));
  const VMBreakpoint* entry = VMBreakpointFind(&m_code[5]);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->saved_word, 0x1005u);
  EXPECT_EQ(entry->condition_length, 3);
  EXPECT_EQ(std::memcmp(entry->condition, "a>1", 3), 0);
  VMBreakpointAdd(&m_code[6], 0, nullptr);
  EXPECT_EQ(VMBreakpointFind(&m_code[6])->condition, nullptr) << "an unconditional breakpoint";
}

TEST_F(BreakpointTest, ArmingPatchesTheCodeAndDisarmingRestoresIt) {
  VMBreakpointAdd(&m_code[1], 0, nullptr);
  VMBreakpointAdd(&m_code[2], 0, nullptr);
  VMBreakpointsArm();
  EXPECT_EQ(m_code[1], kBreakInstruction);
  EXPECT_EQ(m_code[2], kBreakInstruction);
  EXPECT_EQ(m_code[3], 0x1003u);
  VMBreakpointsDisarm();
  EXPECT_EQ(m_code[1], 0x1001u);
  SetDebuggerStepping(true);
  VMBreakpointsArm();
  EXPECT_EQ(m_code[1], 0x1001u) << "stepping leaves the code alone";
}

TEST_F(BreakpointTest, At255EntriesTheTableIsFullAndAFreedEntryIsReused) {
  for (int32_t i = 0; i < 255; ++i) VMBreakpointAdd(&m_code[size_t(i)], 0, nullptr);
  VMBreakpointAdd(&m_code[260], 0, nullptr);
  EXPECT_EQ(VMBreakpointFind(&m_code[260]), nullptr);
  EXPECT_EQ(VMBreakpointAt(255).address, kFreeBreakpoint) << "the 256th entry stays free";
  // Addresses were added in order to an empty table, so word 17 sits in slot 17. Freeing it leaves
  // 254 entries, one below the limit, and the next add lands there.
  VMBreakpointRemove(&m_code[17]);
  VMBreakpointAdd(&m_code[260], 0, nullptr);
  EXPECT_EQ(VMBreakpointFind(&m_code[260]), &VMBreakpointAt(17));
}

}  // namespace
}  // namespace vm
