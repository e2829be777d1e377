// Which loop runs bytecode under the debugger: with a debug server and nothing asked of it, the
// fast loop (no instruction counted for the debugger's polls, and the server polled from the
// branches of a long run); a breakpoint in a called script, a breakpoint armed in the running
// code by a poll, a pause requested from inside a run and a step in progress each take the run
// into the debug-aware loop before the next instruction, where it stops as before. The debugger's
// commands arrive as packets through the link's detached form.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runner/host/Host.h"
#include "runner/platform/Platform.h"
#include "runner/vm/Breakpoint_Table.h"
#include "runner/vm/Debug_Link.h"
#include "runner/vm/Vm.h"
#include "runner/vm/Vm_Debug.h"
#include "runner/vm/Vm_State.h"
#include "tests/vm/Vm_Fixture.h"

namespace vm {
namespace {

using testing_support::Describe;
using testing_support::OwnedValue;

constexpr const char kDebuggedProgram[] = R"asm(
.code callee
.source "function callee() {"
.source "  return 2 + 3;"
.line 2
  push.d 2
  conv.d.v
  push.d 3
  conv.d.v
  add.v.v
  ret.v
.end
.code caller
.source "function caller() {"
.source "  hook(); return callee() + 1;"
.line 2
  call.i hook 0
  popz.v
  call.i callee 0
  push.d 1
  conv.d.v
  add.v.v
  ret.v
.end
.code laps args=1 locals=1
  push.e 0
  conv.i.v
  pop.v.v $i$ local
top:
  push.v $i$ local
  push.e 1
  conv.i.v
  add.v.v
  pop.v.v $i$ local
  push.v $i$ local
  push.v $argument0$ arg
  set.v.v lt
  bt top
  push.v $i$ local
  ret.v
.end
)asm";

// The debugger's commands (the link's wire numbers), and the caller's instruction after the call
// of hook (8 bytes with its operand), before any other code runs.
constexpr uint32_t kPauseCommand = 3;
constexpr uint32_t kStepCommand = 6;
constexpr uint32_t kSetBreakpointsCommand = 9;
constexpr uint32_t kRestartCommand = 14;
constexpr int32_t kAfterTheHook = 8;

// A request packet: the header's three words the link skips, the command, then its words.
std::vector<uint8_t> Packet(uint32_t p_command, const std::vector<uint64_t>& p_words = {},
                            const std::vector<int>& p_sizes = {}) {
  std::vector<uint8_t> packet(12, 0);
  auto put = [&](uint64_t p_value, int p_bytes) {
    for (int i = 0; i < p_bytes; ++i) packet.push_back(uint8_t(p_value >> (8 * i)));
  };
  put(p_command, 4);
  for (size_t i = 0; i < p_words.size(); ++i) put(p_words[i], i < p_sizes.size() ? p_sizes[i] : 4);
  return packet;
}

// What the hook does while the caller runs, as a poll from inside the run would: nothing, a
// pause request, or a breakpoint set in the caller's code just after the hook's call.
enum class HookAction { kNothing, kPause, kBreakInCaller };
HookAction g_hook_action = HookAction::kNothing;
uint64_t g_caller_break_address = 0;

RValue& Hook(VVObjectBase*, VVObjectBase*, RValue& r_result, int, RValue**) {
  bool served = true;
  if (g_hook_action == HookAction::kPause) served = ServeDetachedDebuggerPacket(Packet(kPauseCommand));
  if (g_hook_action == HookAction::kBreakInCaller)
    served = ServeDetachedDebuggerPacket(
        Packet(kSetBreakpointsCommand, {1, g_caller_break_address, 1, 0}, {4, 8, 4, 4}));
  EXPECT_TRUE(served);
  script::RValueInitUndefined(&r_result);
  return r_result;
}

class DebugLoopTest : public testing_support::VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    ASSERT_TRUE(Load(kDebuggedProgram, {{"hook", Hook}}));
    g_hook_action = HookAction::kNothing;
    // Verified and decoded while the code holds its own words.
    ASSERT_EQ(Describe(*Run("caller")), "real 6");
    ASSERT_EQ(Describe(*Run("laps", {OwnedValue(Real(1))})), "real 1");
    g_caller_break_address = Address("caller", kAfterTheHook);
    // The link without a server: its paused loop returns at once, leaving the game marked paused.
    ASSERT_TRUE(ServeDetachedDebuggerPacket(Packet(kSetBreakpointsCommand, {0})));
    Debug().server = true;
    Debug().instructions = 0;
  }
  void TearDown() override {
    VMBreakpointsDisarm();
    VMBreakpointsClear();
    Debug().server = false;
    Debug().step_mode = -1;
    Debug().pause_requested = false;
    VmTest::TearDown();
  }
  static DebugState& Debug() { return VmSystem::State().debug; }
  uint64_t Address(const std::string& p_block, int32_t p_offset) {
    return uint64_t(uintptr_t(Block(p_block)->m_bytecode->m_code + p_offset));
  }
  void SetBreakpoint(const std::string& p_block, int32_t p_offset) {
    ASSERT_TRUE(ServeDetachedDebuggerPacket(
        Packet(kSetBreakpointsCommand, {1, Address(p_block, p_offset), 1, 0}, {4, 8, 4, 4})));
  }
  host::HostSystem m_host;  // the paused loop processes the window's messages
  static script::RValue Real(double p_value) {
    script::RValue value;
    script::RValueInitReal(&value, p_value);
    return value;
  }
};

TEST_F(DebugLoopTest, WithNothingAskedTheServerLeavesRunsInTheFastLoop) {
  EXPECT_EQ(Describe(*Run("caller")), "real 6");
  EXPECT_EQ(Debug().instructions, 0) << "no instruction went through the debugger's check";
  EXPECT_FALSE(DebuggerPausedGame());
  // A breakpoint in a script nothing calls changes nothing.
  SetBreakpoint("laps", 0);
  EXPECT_EQ(Describe(*Run("caller")), "real 6");
  EXPECT_EQ(Debug().instructions, 0);
  EXPECT_FALSE(DebuggerPausedGame());
}

TEST_F(DebugLoopTest, ALongRunOfTheFastLoopPollsTheServer) {
  Debug().last_poll_us = 0;  // long ago
  EXPECT_EQ(Describe(*Run("laps", {OwnedValue(Real(3 * double(kMessagePumpInterval)))})), "real 12288");
  EXPECT_GT(Debug().last_poll_us, 0) << "polled from the loop's branches";
  EXPECT_EQ(Debug().instructions, 0);
}

// Each way the debugger asks for the debug-aware loop, taken by a run that starts in the fast
// loop: it stops (the paused loop runs, or the request is taken) and computes what it did.
TEST_F(DebugLoopTest, BreakpointsPausesAndStepsTakeTheRunIntoTheDebugAwareLoop) {
  const struct {
    const char* what;
    HookAction action;
    const char* break_block;  // a breakpoint set before the run, or null
    int32_t step_mode;        // a step in progress before the run
  } cases[] = {
      {"a breakpoint in the called script", HookAction::kNothing, "callee", kStepNone},
      {"a breakpoint armed in the running code from inside the run", HookAction::kBreakInCaller, nullptr,
       kStepNone},
      {"a pause requested from inside the run", HookAction::kPause, nullptr, kStepNone},
      {"a step in progress", HookAction::kNothing, nullptr, kStepInto},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VMBreakpointsDisarm();
    VMBreakpointsClear();
    Link()->paused = false;
    if (c.break_block) SetBreakpoint(c.break_block, 0);
    if (c.step_mode != kStepNone) {
      ASSERT_TRUE(ServeDetachedDebuggerPacket(Packet(kStepCommand, {uint64_t(c.step_mode)})));
    }
    Link()->paused = false;
    g_hook_action = c.action;
    Debug().instructions = 0;
    EXPECT_EQ(Describe(*Run("caller")), "real 6");
    g_hook_action = HookAction::kNothing;
    EXPECT_GT(Debug().instructions, 0) << "the debug-aware loop ran";
    EXPECT_TRUE(DebuggerPausedGame()) << "the run stopped in the paused loop";
    EXPECT_FALSE(Debug().pause_requested);
    EXPECT_EQ(Debug().step_mode, kStepNone);
  }
}

// The restart command asks for the restart as game_restart does, so the debugger's message log
// hears of it too, and holds the game's end back until the restart is carried out.
TEST_F(DebugLoopTest, TheRestartCommandAsksTheGameForARestart) {
  const bool was_on = platform::DebugMessageLogEnabled();
  platform::DebugMessageLogSetEnabled(true);
  platform::DebugMessageLogClear();
  ASSERT_TRUE(ServeDetachedDebuggerPacket(Packet(kRestartCommand)));
  const std::vector<platform::MessageLogEntry> entries = platform::DebugMessageLogEntries();
  platform::DebugMessageLogClear();
  platform::DebugMessageLogSetEnabled(was_on);
  EXPECT_EQ(script::GetRunState().pending_room_change, script::kRoomChangeRestart);
  EXPECT_TRUE(script::GetRunState().game_end_held) << "the game cannot end before the restart";
  script::GetRunState().pending_room_change = script::kNoRoomChange;
  BreakpointsResume();
  EXPECT_FALSE(script::GetRunState().game_end_held) << "the restart is done";
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].level, 2);
  EXPECT_EQ(entries[0].text, "Game restarted");
}

}  // namespace
}  // namespace vm
