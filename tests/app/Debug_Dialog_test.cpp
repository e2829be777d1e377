// The debugger link while a modal dialog blocks the runner's main thread: a thread of the link's
// own answers the debugger until the dialog closes, and then the main loop serves it again. The
// runner opens a window on SDL's dummy driver, so its message box falls back to the dialog tool:
// a stand-in "zenity" on PATH that marks that it is open and stays open until the test lets it go.
// A blocking message or question first puts a line in the message log the debugger reads.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/app/Bytecode_Game.h"
#include "tests/app/Debug_Link_Fixture.h"
#include "tools/debug_client/Debug_Client.h"
#include "tools/wad/Wad_Assets.h"

namespace app {
namespace {

using debug_client::Client;
using debug_client::Payload;
using namespace debug_client::commands;

constexpr const char kDialogProgram[] = R"asm(
.code tsl_Object_o_asker_Create_0
  push.s "wait here"
  conv.s.v
  call.i show_message 1
  popz.v
  push.e 1
  conv.i.v
  pop.v.v $answered$ global
.end
)asm";

constexpr const char kQuestionProgram[] = R"asm(
.code tsl_Object_o_asker_Create_0
  push.s "go on?"
  conv.s.v
  call.i show_question 1
  popz.v
.end
)asm";

// An error no script catches, shown as the game's fatal error.
constexpr const char kErrorProgram[] = R"asm(
.code tsl_Object_o_asker_Create_0
  push.e 1
  conv.i.v
  push.s "boom in create"
  conv.s.v
  call.i show_error 2
  popz.v
.end
)asm";

class DebugDialogTest : public testing_support::DebugLinkFixture {
 protected:
  void SetUp() override {
    WriteGame(testing_support::OneInstanceGame(kDialogProgram, "o_asker", false));

    // The stand-in tool: marks "open", then waits for "release".
    const std::string tool = m_folder + "/zenity";
    std::ofstream script(tool);
    script << "#!/bin/sh\ntouch '" << m_folder << "/open'\nwhile [ ! -e '" << m_folder
           << "/release' ]; do sleep 0.02; done\nexit 0\n";
    script.close();
    ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    setenv("PATH", (m_folder + ":" + (path ? path : "")).c_str(), 1);
  }

  // global.answered, read by a watch.
  debug_client::ReplyReader::Value Answered(Client& r_client) {
    const std::optional<debug_client::Expression> watch =
        debug_client::AssembleExpression("push.v $answered$ global\nret.v", false);
    EXPECT_TRUE(watch);
    const std::vector<uint8_t> reply =
        Ask(r_client, kWatches, Payload().U32(1).U32(1).Blob(watch.value_or(debug_client::Expression{})));
    debug_client::ReplyReader reader(reply, 20);
    return reader.ReadValue();
  }

  bool Exists(const std::string& p_name) { return std::filesystem::exists(m_folder + "/" + p_name); }

  // Starts the runner with its window, attaches (which lets the game start) and waits for the
  // game's dialog to open.
  void AttachAndSeeTheDialogOpen(Client& r_debugger) {
    const std::optional<debug_client::Session> session = StartRunner(false);
    ASSERT_TRUE(session) << Output();
    ASSERT_TRUE(r_debugger.Connect(session->port));
    ASSERT_TRUE(r_debugger.SendToken(session->token));
    ASSERT_TRUE(r_debugger.Send(kSetBreakpoints, Payload().U32(0)));
    for (int i = 0; i < 4000 && !Exists("open"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(Exists("open")) << "the dialog never opened: " << Output();
  }
};

TEST_F(DebugDialogTest, TheLinkIsServedWhileAModalDialogBlocksTheGame) {
  Client debugger;
  ASSERT_NO_FATAL_FAILURE(AttachAndSeeTheDialogOpen(debugger));

  // The main thread waits in the dialog; the link's thread answers, but runs no code: a watch is
  // not evaluated until the dialog has closed.
  EXPECT_EQ(testing_support::U32At(Ask(debugger, kStatus, Payload().U32(61).S32(0)), 16), 61u);
  EXPECT_EQ(Answered(debugger).text, "Unable to evaluate");
  EXPECT_EQ(testing_support::U32At(Ask(debugger, kStatus, Payload().U32(62).S32(0)), 16), 62u);

  std::ofstream(m_folder + "/release").close();
  // The game goes on past the dialog and the main loop serves the link again.
  bool answered = false;
  for (int i = 0; i < 4000 && !answered; ++i) {
    answered = Answered(debugger).real == 1.0;
    if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(answered) << Output();
}

// With a debugger connected a shown error opens no dialog: the game pauses in the debugger, whose
// paused state carries the error's dialog text, and the error takes its course once the debugger
// resumes the game.
TEST_F(DebugDialogTest, AShownErrorPausesInTheDebuggerInsteadOfTheDialog) {
  WriteGame(testing_support::OneInstanceGame(kErrorProgram, "o_asker", false));
  std::ofstream(m_folder + "/release").close();  // a dialog that did open would close at once
  const std::optional<debug_client::Session> session = StartRunner(false);
  ASSERT_TRUE(session) << Output();
  Client debugger;
  ASSERT_TRUE(debugger.Connect(session->port));
  ASSERT_TRUE(debugger.SendToken(session->token));
  ASSERT_TRUE(debugger.Send(kSetBreakpoints, Payload().U32(0)));

  std::vector<uint8_t> paused;
  for (int i = 0; i < 4000 && !HasFailure(); ++i) {
    paused = Ask(debugger, kPausedState, Payload().S32(0));
    if (testing_support::U32At(paused, 12) == 1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(testing_support::U32At(paused, 12), 1u) << "the game never paused: " << Output();
  const std::string reply(paused.begin(), paused.end());
  EXPECT_NE(reply.find("boom in create"), std::string::npos) << "the error text goes to the debugger";
  EXPECT_NE(reply.find(std::string(43, '_')), std::string::npos) << "as the dialog would show it";
  EXPECT_FALSE(Exists("open")) << "no dialog opened";
  // The pending error is handed over once.
  const std::string again = [&] {
    const std::vector<uint8_t> bytes = Ask(debugger, kPausedState, Payload().S32(0));
    return std::string(bytes.begin(), bytes.end());
  }();
  EXPECT_EQ(again.find("boom in create"), std::string::npos);

  ASSERT_TRUE(debugger.Send(kResume, Payload()));
  testing_support::RunnerRun run;
  testing_support::WaitForChild(m_child, run);
  m_child = -1;
  EXPECT_NE(Output().find("ERROR!!! :: "), std::string::npos) << Output();
  EXPECT_FALSE(Exists("open"));
}

// With the message log on, a blocking message or question tells the connected debugger, in the
// status reply's messages, that a modal dialog is showing.
class DebugDialogLogTest : public DebugDialogTest, public testing::WithParamInterface<const char*> {};

TEST_P(DebugDialogLogTest, TheDebuggerIsToldOfTheModalDialog) {
  WriteGame(testing_support::OneInstanceGame(GetParam(), "o_asker", false, true));
  Client debugger;
  ASSERT_NO_FATAL_FAILURE(AttachAndSeeTheDialogOpen(debugger));

  const testing_support::StatusReply status =
      testing_support::ReadStatusReply(Ask(debugger, kStatus, Payload().U32(71).S32(0)));
  ASSERT_TRUE(status.read);
  const std::pair<uint16_t, std::string> told{1, "Show modal dialog"};
  EXPECT_NE(std::find(status.message_log.begin(), status.message_log.end(), told), status.message_log.end())
      << status.message_log.size() << " messages";
  std::ofstream(m_folder + "/release").close();
}

INSTANTIATE_TEST_SUITE_P(MessageAndQuestion, DebugDialogLogTest,
                         testing::Values(kDialogProgram, kQuestionProgram));

}  // namespace
}  // namespace app
