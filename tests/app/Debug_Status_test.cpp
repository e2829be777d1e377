// The debugger link's status reply against a real runner on the loopback: the console text the
// game printed, forwarded once, and the switch of the main
// loop's frame-rate wait, which the status request turns off and on and a disconnection turns on
// again (under the virtual clock, time passes only while the runner waits), and a reply waited for
// across a stop of the debugger and the runner.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/Bytecode_Game.h"
#include "tests/app/Debug_Link_Fixture.h"
#include "tools/debug_client/Debug_Client.h"
#include "tools/wad/Wad_Assets.h"

namespace app {
namespace {

using debug_client::Client;
using debug_client::Payload;
using debug_client::ReplyReader;
using namespace debug_client::commands;

constexpr const char kTalkerProgram[] = R"asm(
.code tsl_Object_o_talker_Create_0
  push.s "hello debugger"
  conv.s.v
  call.i show_debug_message 1
  popz.v
  push.e 0
  conv.i.v
  pop.v.v $ticks$ global
.end
.code tsl_Object_o_talker_Step_0
  push.v $ticks$ global
  push.e 1
  conv.i.v
  add.v.v
  pop.v.v $ticks$ global
.end
)asm";

constexpr int32_t kFrameWaitOff = 1 << 1;
constexpr double kFramePeriodUs = 1e6 / testing_support::kFramesPerSecond;
constexpr double kTicksMeasured = 20;
// A reply wait, and the time the debugger and the runner are stopped while it waits: longer.
constexpr int32_t kStoppedReplyWaitMs = 3000;
constexpr const char* kStoppedSeconds = "4";

testing_support::StatusReply ReadStatus(const std::vector<uint8_t>& p_reply) {
  testing_support::StatusReply status = testing_support::ReadStatusReply(p_reply);
  EXPECT_TRUE(status.read);
  return status;
}

class DebugStatusTest : public testing_support::DebugLinkFixture {
 protected:
  void SetUp() override { WriteGame(testing_support::OneInstanceGame(kTalkerProgram, "o_talker", true)); }

  // Connects with the token; the first connection also lets the game start.
  void Attach(Client& r_client, const debug_client::Session& p_session) {
    ASSERT_TRUE(r_client.Connect(p_session.port));
    ASSERT_TRUE(r_client.SendToken(p_session.token));
    ASSERT_TRUE(r_client.Send(kSetBreakpoints, Payload().U32(0)));
  }

  // Starts the runner, attaches and waits for the game's first step.
  void StartAndSeeTheFirstStep(Client& r_client) {
    const std::optional<debug_client::Session> session = StartRunner();
    ASSERT_TRUE(session) << Output();
    Attach(r_client, *session);
    for (int i = 0; i < 2000 && Ticks(r_client) < 1; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  // One watch's number: a global, or a call of a built-in without arguments.
  double Number(Client& r_client, const std::string& p_text) {
    const std::optional<debug_client::Expression> watch = debug_client::AssembleExpression(p_text, false);
    EXPECT_TRUE(watch.has_value()) << p_text;
    const std::vector<uint8_t> reply = Ask(r_client, kWatches, Payload().U32(1).U32(1).Blob(*watch));
    ReplyReader reader(reply, 20);
    const ReplyReader::Value value = reader.ReadValue();
    return (value.kind & 0x0FFFFFFFu) == 0 || (value.kind & 0x0FFFFFFFu) == 7 ? value.real : -1;
  }
  double Ticks(Client& r_client) { return Number(r_client, "push.v $ticks$ global\nret.v"); }

  // The steps counted and the game's clock, read by two watches of one request, so in one frame.
  struct Clock {
    double ticks = -1;
    double timer = -1;
  };
  Clock ReadClock(Client& r_client) {
    const std::optional<debug_client::Expression> ticks =
        debug_client::AssembleExpression("push.v $ticks$ global\nret.v", false);
    const std::optional<debug_client::Expression> timer =
        debug_client::AssembleExpression("call.i get_timer 0\nret.v", false);
    EXPECT_TRUE(ticks && timer);
    if (!ticks || !timer) return {};
    const std::vector<uint8_t> reply =
        Ask(r_client, kWatches, Payload().U32(2).U32(1).Blob(*ticks).U32(2).Blob(*timer));
    ReplyReader reader(reply, 16);
    Clock clock;
    EXPECT_EQ(reader.U32(), 1u);
    clock.ticks = reader.ReadValue().real;
    EXPECT_EQ(reader.U32(), 2u);
    clock.timer = reader.ReadValue().real;
    EXPECT_FALSE(reader.Failed());
    return clock;
  }

  // The game's clock across kTicksMeasured steps, in frame periods a step.
  double PeriodsAStep(Client& r_client) {
    const Clock start = ReadClock(r_client);
    Clock now = start;
    for (int i = 0; i < 4000 && now.ticks < start.ticks + kTicksMeasured; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      now = ReadClock(r_client);
    }
    EXPECT_GE(now.ticks, start.ticks + kTicksMeasured) << "the game did not step";
    return (now.timer - start.timer) / kFramePeriodUs / std::max(now.ticks - start.ticks, 1.0);
  }
};

TEST_F(DebugStatusTest, TheStatusCarriesTheConsoleTextOnce) {
  Client debugger;
  ASSERT_NO_FATAL_FAILURE(StartAndSeeTheFirstStep(debugger));

  const testing_support::StatusReply first = ReadStatus(Ask(debugger, kStatus, Payload().U32(31).S32(0)));
  EXPECT_EQ(first.echo, 31u);
  EXPECT_NE(first.console.find("hello debugger\n"), std::string::npos) << first.console;
  EXPECT_NE(first.console.find("Debugger connected\n"), std::string::npos) << first.console;

  const testing_support::StatusReply second = ReadStatus(Ask(debugger, kStatus, Payload().U32(32).S32(0)));
  EXPECT_EQ(second.console.find("hello debugger"), std::string::npos) << "the text went with the first reply";
}

TEST_F(DebugStatusTest, TheStatusRequestSwitchesTheFrameWaitAndADisconnectionTurnsItOn) {
  const std::optional<debug_client::Session> session = StartRunner();
  ASSERT_TRUE(session) << Output();
  Client debugger;
  Attach(debugger, *session);
  EXPECT_GT(PeriodsAStep(debugger), 0.9) << "each step waits its frame";

  (void)Ask(debugger, kStatus, Payload().U32(1).S32(kFrameWaitOff));
  EXPECT_LT(PeriodsAStep(debugger), 0.5) << "the steps follow each other without waiting";
  (void)Ask(debugger, kStatus, Payload().U32(2).S32(0));
  EXPECT_GT(PeriodsAStep(debugger), 0.9) << "waiting again";

  (void)Ask(debugger, kStatus, Payload().U32(3).S32(kFrameWaitOff));
  debugger.Close();
  // The close may not be seen yet when the next debugger comes: it tries until it is served (by a
  // request that leaves the wait as it is).
  Client again;
  bool attached = false;
  for (int attempt = 0; attempt < 100 && !attached; ++attempt) {
    attached = again.Connect(session->port) && again.SendToken(session->token) &&
               again.Send(kPausedState, Payload().S32(0)) &&
               again.Reply(testing_support::kDebugReplyMs).has_value();
    if (!attached) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(attached);
  EXPECT_GT(PeriodsAStep(again), 0.9) << "the disconnection turned the wait on";
}

// A debugger stopped (SIGSTOP: a shared machine's watcher stops other suites' programs) for longer
// than its reply wait, with the runner, takes the reply that comes once both run again: time spent
// stopped is not time waited. The runner is continued after the debugger, so that a wait that
// counted the stop would find its time up and nothing come.
TEST_F(DebugStatusTest, AReplyWaitLeavesOutTheTimeTheDebuggerWasStopped) {
  Client debugger;
  ASSERT_NO_FATAL_FAILURE(StartAndSeeTheFirstStep(debugger));

  ASSERT_EQ(kill(m_child, SIGSTOP), 0);
  ASSERT_TRUE(debugger.Send(kStatus, Payload().U32(41).S32(0)));
  const std::string me = std::to_string(getpid()), runner = std::to_string(m_child);
  const pid_t stopper =
      testing_support::StartProgram("/bin/sh",
                                    {"-c", "sleep 0.2; kill -STOP " + me + "; sleep " + kStoppedSeconds +
                                               "; kill -CONT " + me + "; sleep 0.5; kill -CONT " + runner},
                                    m_folder + "/stopper.txt");
  ASSERT_GT(stopper, 0);
  const std::optional<std::vector<uint8_t>> reply = debugger.Reply(kStoppedReplyWaitMs);
  int status = 0;
  waitpid(stopper, &status, 0);
  ASSERT_TRUE(reply.has_value()) << "the wait counted the time stopped";
  EXPECT_EQ(ReadStatus(*reply).echo, 41u);
}

}  // namespace
}  // namespace app
