#pragma once
// What the debugger link's end-to-end tests share: a test game written to a temporary folder, the
// real runner that carries the bytecode test game's compiled half (vm/Vm_Game_Main.cpp) started
// headless with the link on port 0 (the port and the token handed over through the token file),
// a command asked and its reply, and the words of a reply read by place.
//
// Threads: the test's own; the runner is a child process, killed when the test ends.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/app/Bytecode_Game.h"
#include "tests/app/Runner_Process.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"
#include "tools/debug_client/Debug_Client.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_File.h"

namespace app::testing_support {

inline constexpr int32_t kDebugReplyMs = 20000;

inline uint32_t U32At(const std::vector<uint8_t>& p_bytes, size_t p_at) {
  uint32_t value = 0;
  if (p_at + 4 <= p_bytes.size()) std::memcpy(&value, p_bytes.data() + p_at, 4);
  return value;
}
inline uint64_t U64At(const std::vector<uint8_t>& p_bytes, size_t p_at) {
  uint64_t value = 0;
  if (p_at + 8 <= p_bytes.size()) std::memcpy(&value, p_bytes.data() + p_at, 8);
  return value;
}
inline double F64At(const std::vector<uint8_t>& p_bytes, size_t p_at) {
  double value = 0;
  if (p_at + 8 <= p_bytes.size()) std::memcpy(&value, p_bytes.data() + p_at, 8);
  return value;
}

// The status reply's words up to its console text, read from p_at (12 for a reply of its own):
// paused, the echo, the frame-rate samples, fps and the memory figures, the messages and the
// console text; read is false when the reply ends before them.
struct StatusReply {
  uint32_t paused = 0;
  uint32_t echo = 0;
  uint32_t samples = 0;
  uint32_t messages = 0;
  std::vector<std::pair<uint16_t, std::string>> message_log;  // level and text of each message
  std::string console;
  bool read = false;
};
inline StatusReply ReadStatusReply(const std::vector<uint8_t>& p_reply, size_t p_at = 12) {
  debug_client::ReplyReader reply(p_reply, p_at);
  StatusReply status;
  status.paused = reply.U32();
  status.echo = reply.U32();
  status.samples = reply.U32();
  for (uint32_t i = 0; i < status.samples && !reply.Failed(); ++i) (void)reply.F32();
  (void)reply.S32();  // fps
  (void)reply.U32();  // memory in use
  (void)reply.U64();  // free bytes in the pools
  status.messages = reply.U16();
  for (uint32_t i = 0; i < status.messages && !reply.Failed(); ++i) {
    const uint16_t level = reply.U16();
    status.message_log.emplace_back(level, reply.String());
  }
  status.console = reply.String();
  status.read = !reply.Failed();
  return status;
}

// A game of one object, p_object, whose Create (and Step, when p_with_step) are the program's
// blocks "tsl_Object_<p_object>_Create_0" (and "..._Step_0"), with one instance in one room;
// p_message_log turns the debugger's message log on.
inline wad::WadFile OneInstanceGame(const char* p_program, const std::string& p_object, bool p_with_step,
                                    bool p_message_log = false) {
  BytecodeGame game(p_program, p_object.c_str(), {}, p_message_log);
  wad::ObjectDesc object;
  object.name = p_object;
  object.events = {{world::EventKind::Create, 0, game.IndexOf("tsl_Object_" + p_object + "_Create_0")}};
  if (p_with_step)
    object.events.push_back({world::EventKind::Step, 0, game.IndexOf("tsl_Object_" + p_object + "_Step_0")});
  wad::AddObjects(game.writer, {object});
  wad::RoomDesc room;
  room.name = "rm_" + p_object;
  wad::RoomInstanceDesc instance;
  instance.id = 100001;
  room.instances = {instance};
  room.creation_order = {instance.id};
  wad::AddRooms(game.writer, {room});
  return game.Finish();
}

class DebugLinkFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    if (m_child > 0) {
      kill(m_child, SIGKILL);
      RunnerRun run;
      WaitForChild(m_child, run);
    }
  }

  // Writes the game's data file into the folder.
  void WriteGame(const wad::WadFile& p_file) {
    ASSERT_TRUE(p_file.Ok()) << p_file.error;
    m_game = m_folder + "/data.win";
    ASSERT_TRUE(wad::WriteFileBytes(m_game, p_file.bytes));
  }

  // Starts the runner with the link and waits for its token file. Without p_headless it opens a
  // window (SDL's dummy driver in the tests) and shows its dialogs.
  std::optional<debug_client::Session> StartRunner(bool p_headless = true) {
    std::vector<std::string> arguments = {"-game",     m_game, "-virtualclock", "-frames", "1000000",
                                          "-debugger", "0",    m_token_file};
    if (p_headless) arguments.push_back("-headless");
    m_child = StartProgram(test_paths::kVmGame, arguments, m_folder + "/output.txt");
    for (int i = 0; i < 2000; ++i) {
      if (auto session = debug_client::ReadTokenFile(m_token_file)) return session;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  // Writes the debug-information file beside the game; its bytes.
  std::vector<uint8_t> WriteDebugFile(const wad::WadWriter& p_debug) {
    const wad::WadFile file = p_debug.Finish();
    EXPECT_TRUE(file.Ok()) << file.error;
    EXPECT_TRUE(wad::WriteFileBytes(m_folder + "/data.vvdebug", file.bytes));
    return file.bytes;
  }

  // Starts the runner, connects with its token and sends an empty breakpoint list, which lets
  // the game start.
  void StartAndAttach(debug_client::Client& r_client) {
    const std::optional<debug_client::Session> session = StartRunner();
    ASSERT_TRUE(session) << Output();
    ASSERT_TRUE(r_client.Connect(session->port));
    ASSERT_TRUE(r_client.SendToken(session->token));
    ASSERT_TRUE(r_client.Send(debug_client::commands::kSetBreakpoints, debug_client::Payload().U32(0)));
  }

  // Sends a command and gives its reply, whose command word must be the command's.
  std::vector<uint8_t> Ask(debug_client::Client& r_client, uint32_t p_command,
                           const debug_client::Payload& p_payload) {
    EXPECT_TRUE(r_client.Send(p_command, p_payload));
    std::optional<std::vector<uint8_t>> reply = r_client.Reply(kDebugReplyMs);
    EXPECT_TRUE(reply.has_value()) << "no reply to command " << p_command;
    if (reply) {
      EXPECT_EQ(U32At(*reply, 8), p_command);
    }
    return reply.value_or(std::vector<uint8_t>(12));
  }

  std::string Output() { return ReadWholeFile(m_folder + "/output.txt"); }

  ::testing_support::TempFolder m_temp;
  std::string m_folder = m_temp.Root();
  std::string m_game;
  std::string m_token_file = m_folder + "/token";
  pid_t m_child = -1;
};

}  // namespace app::testing_support
