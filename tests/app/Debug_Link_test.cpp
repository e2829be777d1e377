// The debugger link against a real runner (the bytecode test game's runner, vm/Vm_Game_Main.cpp)
// on the loopback, driven by the debugger client of tools/debug_client: the token file, the
// token check, a breakpoint, the paused state and its call stack, step over, in and out, a data
// structure read, edited and read back, watches, a false and a true breakpoint condition, forged addresses
// refused while the game goes on, and hostile packets that close only their own connection.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/Bytecode_Game.h"
#include "tests/app/Debug_Link_Fixture.h"
#include "tools/debug_client/Debug_Client.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_Bytecode.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"

namespace app {
namespace {

using debug_client::Client;
using debug_client::Payload;
using testing_support::F64At;
using testing_support::U32At;
using testing_support::U64At;

constexpr const char kDebuggedProgram[] = R"asm(
.code tsl_Object_o_runner_Create_0
  push.e 0
  conv.i.v
  pop.v.v $count$ global
  call.i ds_list_create 0
  pop.v.v $lst$ global
  push.e 7
  conv.i.v
  push.v $lst$ global
  call.i ds_list_add 2
  popz.v
  push.e 8
  conv.i.v
  push.v $lst$ global
  call.i ds_list_add 2
  popz.v
  push.e 9
  conv.i.v
  push.v $lst$ global
  call.i ds_list_add 2
  popz.v
  call.i ds_stack_create 0
  pop.v.v $stk$ global
  push.e 1
  conv.i.v
  push.v $stk$ global
  call.i ds_stack_push 2
  popz.v
  push.e 2
  conv.i.v
  push.v $stk$ global
  call.i ds_stack_push 2
  popz.v
  call.i ds_priority_create 0
  pop.v.v $pq$ global
  push.d 0.25
  conv.d.v
  push.e 5
  conv.i.v
  push.v $pq$ global
  call.i ds_priority_add 3
  popz.v
.end
.code tsl_Object_o_runner_Step_0
  push.v $count$ global
  call.i bc_tick 1
  popz.v
.end
.code bc_tick script args=1
.source "function bc_tick(n) {"
.source "  global.count = n + 1;"
.source "  return bc_twice(n);"
.line 2
  push.v $argument0$ arg
  push.e 1
  conv.i.v
  add.v.v
  pop.v.v $count$ global
.line 3
  push.v $argument0$ arg
  call.i bc_twice 1
  ret.v
.end
.code bc_twice script args=1
.source "function bc_twice(n) {"
.source "  return n * 2;"
.line 2
  push.v $argument0$ arg
  push.e 2
  conv.i.v
  mul.v.v
  ret.v
.end
)asm";

// The game: o_runner's Step calls bc_tick (global.count), which calls bc_twice. Offsets in bc_tick:
// line 3 starts after the five instructions of line 2.
constexpr uint32_t kLineThreeOffset = 28;
constexpr int32_t kReplyMs = testing_support::kDebugReplyMs;

using namespace debug_client::commands;
constexpr int32_t kWithCallStack = 1 << 6;

wad::WadFile DebugGame() {
  testing_support::BytecodeGame game(kDebuggedProgram, "Debugged");
  auto index_of = [&](const std::string& p_name) { return game.IndexOf(p_name); };
  wad::ObjectDesc runner;
  runner.name = "o_runner";
  runner.events = {{world::EventKind::Create, 0, index_of("tsl_Object_o_runner_Create_0")},
                   {world::EventKind::Step, 0, index_of("tsl_Object_o_runner_Step_0")}};
  wad::AddObjects(game.writer, {runner});
  wad::RoomDesc room;
  room.name = "rm_debugged";
  wad::RoomInstanceDesc instance;
  instance.object = 0;
  instance.id = 100001;
  room.instances.push_back(instance);
  room.creation_order.push_back(instance.id);
  wad::AddRooms(game.writer, {room});
  return game.Finish();
}

// The code start of a bytecode script in the game-data reply's "SCRT" section: its entry is the
// code index, the start, the end and the name.
uint64_t ScriptAddress(const std::vector<uint8_t>& p_reply, const std::string& p_name) {
  const uint8_t tag[] = {0x54, 0x52, 0x43, 0x53};
  auto section = std::search(p_reply.begin(), p_reply.end(), std::begin(tag), std::end(tag));
  Payload name;
  name.String(p_name);
  auto found = std::search(section, p_reply.end(), name.Data().begin(), name.Data().end());
  if (section == p_reply.end() || found == p_reply.end()) return 0;
  return U64At(p_reply, size_t(found - p_reply.begin()) - 16);
}

struct PausedAt {
  uint32_t paused = 0;
  uint64_t code = 0;
  uint32_t pc = 0;
  uint32_t argument_count = 0;
  uint32_t first_argument_kind = 0;
  double first_argument = 0;
};

// The paused state with the call stack: paused, memory, the frame's code and offset, self and
// other (instances: their ids), no locals, no self record, then the current arguments.
PausedAt ReadPaused(const std::vector<uint8_t>& p_reply) {
  PausedAt at;
  size_t cursor = 12;
  at.paused = U32At(p_reply, cursor);
  if (!at.paused) return at;
  cursor += 4 + 4 + 8;
  at.code = U64At(p_reply, cursor);
  at.pc = U32At(p_reply, cursor + 8);
  cursor += 12 + 4 + 4 + 4 + 4;
  at.argument_count = U32At(p_reply, cursor);
  at.first_argument_kind = U32At(p_reply, cursor + 4);
  at.first_argument = F64At(p_reply, cursor + 8);
  return at;
}

// A watch request of assembled expressions, numbered from 1.
Payload WatchRequest(const std::vector<std::string>& p_texts) {
  Payload request;
  request.U32(uint32_t(p_texts.size()));
  for (size_t i = 0; i < p_texts.size(); ++i) {
    const std::optional<debug_client::Expression> expression =
        debug_client::AssembleExpression(p_texts[i], false);
    EXPECT_TRUE(expression.has_value()) << p_texts[i];
    request.U32(uint32_t(i + 1)).Blob(expression.value_or(debug_client::Expression{}));
  }
  return request;
}

struct WatchResult {
  uint32_t id = 0;
  uint32_t kind = 0;
  double real = 0;
  std::string text;
};

// The watch reply's results: numbers (reals and int32s) and strings, the kinds these tests ask for.
std::vector<WatchResult> ReadWatches(const std::vector<uint8_t>& p_reply) {
  std::vector<WatchResult> results;
  size_t cursor = 16;
  for (uint32_t i = 0; i < U32At(p_reply, 12) && cursor + 8 <= p_reply.size(); ++i) {
    WatchResult result;
    result.id = U32At(p_reply, cursor);
    result.kind = U32At(p_reply, cursor + 4);
    cursor += 8;
    if (result.kind == 1) {
      const uint32_t length = U32At(p_reply, cursor);
      if (length == 0 || cursor + 4 + length > p_reply.size()) break;
      result.text.assign(reinterpret_cast<const char*>(p_reply.data() + cursor + 4), length - 1);
      cursor += 4 + length;
    } else if (result.kind == 7) {
      result.real = double(int32_t(U32At(p_reply, cursor)));
      cursor += 4;
    } else {
      result.real = F64At(p_reply, cursor);
      cursor += 8;
    }
    results.push_back(result);
  }
  return results;
}

class DebugLinkTest : public testing_support::DebugLinkFixture {
 protected:
  void SetUp() override { WriteGame(DebugGame()); }

  // Asks for the paused state until the game stands paused.
  PausedAt WaitPaused(Client& r_client) {
    for (int i = 0; i < 4000; ++i) {
      PausedAt at = ReadPaused(Ask(r_client, kPausedState, Payload().S32(kWithCallStack)));
      if (at.paused || HasFatalFailure()) return at;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "the game never paused";
    return {};
  }

  // global.count, read by a watch.
  double CountNow(Client& r_client) {
    const std::vector<WatchResult> results =
        ReadWatches(Ask(r_client, kWatches, WatchRequest({"push.v $count$ global\nret.v"})));
    return results.empty() ? -1 : results.front().real;
  }
};

TEST_F(DebugLinkTest, ATokenedDebuggerBreaksStepsInspectsAndEditsTheGame) {
  const std::optional<debug_client::Session> session = StartRunner();
  ASSERT_TRUE(session) << Output();
  struct stat file_status {};
  ASSERT_EQ(stat(m_token_file.c_str(), &file_status), 0);
  EXPECT_EQ(file_status.st_mode & 0777, 0600u) << "the token file is its owner's alone";

  // A wrong token, and a first packet that is no token, close their connections.
  Client wrong;
  ASSERT_TRUE(wrong.Connect(session->port));
  ASSERT_TRUE(wrong.SendToken(session->token + "x"));
  EXPECT_TRUE(wrong.ClosedByPeer(kReplyMs));
  Client tokenless;
  ASSERT_TRUE(tokenless.Connect(session->port));
  ASSERT_TRUE(tokenless.Send(kStatus, Payload().U32(1).S32(0)));
  EXPECT_TRUE(tokenless.ClosedByPeer(kReplyMs));

  Client debugger;
  ASSERT_TRUE(debugger.Connect(session->port));
  ASSERT_TRUE(debugger.SendToken(session->token));
  // A second debugger with the right token is refused while one is served.
  Client second;
  ASSERT_TRUE(second.Connect(session->port));
  ASSERT_TRUE(second.SendToken(session->token));
  EXPECT_TRUE(second.ClosedByPeer(kReplyMs));

  const std::vector<uint8_t> game = Ask(debugger, kGameData, Payload());
  const uint64_t tick = ScriptAddress(game, "bc_tick");
  const uint64_t twice = ScriptAddress(game, "bc_twice");
  ASSERT_NE(tick, 0u);
  ASSERT_NE(twice, 0u);

  // Forged addresses (no code there; inside an instruction) are refused; the real one is set.
  ASSERT_TRUE(debugger.Send(
      kSetBreakpoints,
      Payload().U32(3).U64(0x1000).U32(1).U32(0).U64(tick + 2).U32(1).U32(0).U64(tick).U32(1).U32(0)));
  PausedAt at = WaitPaused(debugger);
  EXPECT_EQ(at.code, tick);
  EXPECT_EQ(at.pc, 0u);
  ASSERT_EQ(at.argument_count, 1u);
  EXPECT_EQ(at.first_argument, 0.0) << "the first step passes global.count, 0";

  ASSERT_TRUE(debugger.Send(kStep, Payload().U32(kStepOver)));
  at = WaitPaused(debugger);
  EXPECT_EQ(at.code, tick);
  EXPECT_EQ(at.pc, kLineThreeOffset) << "step over stops at the next line";

  ASSERT_TRUE(debugger.Send(kStep, Payload().U32(kStepInto)));
  at = WaitPaused(debugger);
  EXPECT_EQ(at.code, twice) << "step in enters the called script";

  ASSERT_TRUE(debugger.Send(kStep, Payload().U32(kStepOut)));
  at = WaitPaused(debugger);
  EXPECT_EQ(at.code, tick) << "step out returns to the caller";
  EXPECT_GT(at.pc, kLineThreeOffset);

  // The list the game made: read, one element set, set out of range refused, read back.
  const Payload list_request = Payload().U32(1).U32(0).S32(0).S32(-1);
  std::vector<uint8_t> contents = Ask(debugger, kDsContents, list_request);
  ASSERT_EQ(U32At(contents, 12), 1u);
  EXPECT_EQ(U32At(contents, 28), 3u) << "three entries";
  EXPECT_EQ(U32At(contents, 32), 3u) << "all sent";
  EXPECT_EQ(F64At(contents, 36 + 12 + 4), 8.0);
  auto set = [&](int32_t p_position) {
    return U32At(Ask(debugger, kSetDsValue, Payload().U32(0).S32(0).S32(p_position).S32(0).U32(0).F64(42)),
                 12);
  };
  EXPECT_EQ(set(1), 1u);
  EXPECT_EQ(set(3), 0u) << "past the end";
  contents = Ask(debugger, kDsContents, list_request);
  EXPECT_EQ(F64At(contents, 36 + 12 + 4), 42.0);

  // A stack from its top, edited at depth 0; a priority queue's value and priority.
  const Payload stack_request = Payload().U32(1).U32(2).S32(0).S32(-1);
  contents = Ask(debugger, kDsContents, stack_request);
  EXPECT_EQ(U32At(contents, 28), 2u) << "two entries";
  EXPECT_EQ(F64At(contents, 40), 2.0) << "the top is the last pushed";
  EXPECT_EQ(U32At(Ask(debugger, kSetDsValue, Payload().U32(2).S32(0).S32(0).S32(0).U32(0).F64(42)), 12), 1u);
  contents = Ask(debugger, kDsContents, stack_request);
  EXPECT_EQ(F64At(contents, 40), 42.0);
  contents = Ask(debugger, kDsContents, Payload().U32(1).U32(4).S32(0).S32(-1));
  EXPECT_EQ(U32At(contents, 28), 1u);
  EXPECT_EQ(F64At(contents, 40), 5.0) << "the value";
  EXPECT_EQ(F64At(contents, 48), 0.25) << "its priority";

  // The instance by its id (its record starts with the id and the object index), and an id
  // nobody has.
  const std::vector<uint8_t> instances = Ask(debugger, kInstances, Payload().U32(2).U32(100001).U32(5));
  ASSERT_EQ(U32At(instances, 12), 2u);
  EXPECT_EQ(U32At(instances, 16), 100001u);
  ASSERT_EQ(U32At(instances, 20), 1u);
  EXPECT_EQ(U32At(instances, 24), 100001u);
  EXPECT_EQ(U32At(instances, 28), 0u) << "o_runner";
  const size_t missing = instances.size() - 8;
  EXPECT_EQ(U32At(instances, missing), 5u);
  EXPECT_EQ(U32At(instances, missing + 4), 0u);

  // A struct at a forged address is not read.
  const std::vector<uint8_t> forged = Ask(debugger, kStructs, Payload().U32(1).U64(tick));
  EXPECT_EQ(U32At(forged, 12 + 4 + 8), 0u);

  // Watches: a global, an unknown name, a failing division, a string of the expression's own.
  const std::vector<uint8_t> watches =
      Ask(debugger, kWatches,
          WatchRequest({"push.v $count$ global\nret.v", "push.v $no_such_thing$ global\nret.v",
                        "push.i 1\npush.i 0\ndiv.i.i\nret.i", "push.s \"abc\"\nconv.s.v\nret.v"}));
  const std::vector<WatchResult> results = ReadWatches(watches);
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0].real, 1.0) << "global.count after the first tick's line 2";
  EXPECT_EQ(results[1].text, "Unable to evaluate");
  EXPECT_EQ(results[2].text, "Unable to evaluate");
  EXPECT_EQ(results[3].text, "abc");
  EXPECT_EQ(Output().find("Divide by zero"), std::string::npos) << "an evaluation's error prints nothing";

  // The breakpoint goes, the game runs on and answers.
  ASSERT_TRUE(debugger.Send(kSetBreakpoints, Payload().U32(1).U64(tick).U32(0).U32(0)));
  ASSERT_TRUE(debugger.Send(kResume, Payload()));
  const std::vector<uint8_t> running = Ask(debugger, kStatus, Payload().U32(77).S32(0));
  EXPECT_EQ(U32At(running, 12), 0u) << "running";
  EXPECT_EQ(U32At(running, 16), 77u) << "the echo";

  // A condition of 0.5 does not break: the game passes the breakpoint frame after frame.
  const auto condition = [](const char* p_text) {
    const std::optional<debug_client::Expression> expression = debug_client::AssembleExpression(p_text, true);
    EXPECT_TRUE(expression.has_value()) << p_text;
    return Payload().Blob(expression.value_or(debug_client::Expression{})).Data();
  };
  const std::vector<uint8_t> half = condition("push.d 0.5\nconv.d.v\nret.v");
  ASSERT_TRUE(debugger.Send(kSetBreakpoints,
                            Payload().U32(1).U64(twice).U32(1).U32(uint32_t(half.size())).Bytes(half)));
  const double before = CountNow(debugger);
  double after = before;
  for (int i = 0; i < 400 && after < before + 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    after = CountNow(debugger);
  }
  EXPECT_GE(after, before + 3) << "the false condition let the game run";
  EXPECT_EQ(ReadPaused(Ask(debugger, kPausedState, Payload().S32(0))).paused, 0u);
  // 0.51 breaks (the breakpoint is set again: an address already set keeps its first condition).
  const std::vector<uint8_t> over = condition("push.d 0.51\nconv.d.v\nret.v");
  ASSERT_TRUE(debugger.Send(
      kSetBreakpoints,
      Payload().U32(2).U64(twice).U32(0).U32(0).U64(twice).U32(1).U32(uint32_t(over.size())).Bytes(over)));
  at = WaitPaused(debugger);
  EXPECT_EQ(at.code, twice) << "the true condition broke";
  ASSERT_TRUE(debugger.Send(kSetBreakpoints, Payload().U32(1).U64(twice).U32(0).U32(0)));
  ASSERT_TRUE(debugger.Send(kResume, Payload()));

  // A count past what arrived closes the connection; a debugger can connect again.
  ASSERT_TRUE(debugger.Send(kSetBreakpoints, Payload().U32(0x7FFFFFFF)));
  EXPECT_TRUE(debugger.ClosedByPeer(kReplyMs));
  Client again;
  ASSERT_TRUE(again.Connect(session->port));
  ASSERT_TRUE(again.SendToken(session->token));
  EXPECT_EQ(U32At(Ask(again, kStatus, Payload().U32(5).S32(0)), 16), 5u);

  const std::string output = Output();
  EXPECT_NE(output.find("breakpoint at 0x1000 refused"), std::string::npos) << output;
  EXPECT_NE(output.find("refused: no instruction starts there"), std::string::npos) << output;
  EXPECT_NE(output.find("debugger token refused"), std::string::npos) << output;
}

TEST_F(DebugLinkTest, HostilePacketsCloseOnlyTheirConnection) {
  const std::optional<debug_client::Session> session = StartRunner();
  ASSERT_TRUE(session) << Output();
  {
    Client starter;
    ASSERT_TRUE(starter.Connect(session->port));
    ASSERT_TRUE(starter.SendToken(session->token));
    ASSERT_TRUE(starter.Send(kSetBreakpoints, Payload().U32(0)));
    EXPECT_EQ(U32At(Ask(starter, kStatus, Payload().U32(3).S32(0)), 16), 3u);
  }
  // A status request cut at every byte of its payload, then packets whose lengths or counts pass
  // what arrived or the limit.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> packets;
  const std::vector<uint8_t> status =
      Payload().U32(0xBE11C0DE).U32(44).U32(24).U32(kStatus).U32(1).S32(0).Data();
  for (size_t cut = 16; cut < status.size(); ++cut) {
    std::vector<uint8_t> bytes(status.begin(), status.begin() + std::ptrdiff_t(cut));
    bytes[8] = uint8_t(cut);
    packets.emplace_back("status cut at " + std::to_string(cut), bytes);
  }
  packets.emplace_back("no command", Payload().U32(0xBE11C0DE).U32(44).U32(12).Data());
  packets.emplace_back("a size past the limit",
                       Payload().U32(0xBE11C0DE).U32(44).U32(0x7FFFFFF0).U32(11).Data());
  packets.emplace_back(
      "a cut edit", Payload().U32(0xBE11C0DE).U32(44).U32(28).U32(kSetDsValue).U32(0).U32(0).U32(0).Data());
  packets.emplace_back("a huge count",
                       Payload().U32(0xBE11C0DE).U32(44).U32(20).U32(kStructs).U32(0xFFFFFFFF).Data());
  packets.emplace_back("a string past the end", Payload()
                                                    .U32(0xBE11C0DE)
                                                    .U32(44)
                                                    .U32(40)
                                                    .U32(kSetDsValue)
                                                    .U32(0)
                                                    .U32(0)
                                                    .U32(0)
                                                    .U32(0)
                                                    .U32(1)
                                                    .U32(1000)
                                                    .Data());
  // The debugger's port carries debugger packets only: a game's framed packet is no event.
  packets.emplace_back("a game packet", Payload().U32(0xDEADC0DE).U32(12).U32(4).U32(7).Data());
  for (const auto& [what, bytes] : packets) {
    Client client;
    // The previous connection's close may not be seen yet: try until the token is taken.
    bool attached = false;
    for (int attempt = 0; attempt < 100 && !attached; ++attempt) {
      attached = client.Connect(session->port) && client.SendToken(session->token) &&
                 client.Send(kStatus, Payload().U32(1).S32(0)) && client.Reply(kReplyMs).has_value();
      if (!attached) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(attached) << what;
    ASSERT_TRUE(client.SendRaw(bytes)) << what;
    EXPECT_TRUE(client.ClosedByPeer(kReplyMs)) << what;
  }
  Client last;
  ASSERT_TRUE(last.Connect(session->port));
  ASSERT_TRUE(last.SendToken(session->token));
  EXPECT_EQ(U32At(Ask(last, kStatus, Payload().U32(9).S32(0)), 16), 9u) << "the game goes on";
  EXPECT_NE(Output().find("malformed debugger packet"), std::string::npos) << Output();
}

TEST_F(DebugLinkTest, RestartRunsTheGameAgainAndItsBreakpointsComeBack) {
  const std::optional<debug_client::Session> session = StartRunner();
  ASSERT_TRUE(session) << Output();
  Client debugger;
  ASSERT_TRUE(debugger.Connect(session->port));
  ASSERT_TRUE(debugger.SendToken(session->token));
  const uint64_t twice = ScriptAddress(Ask(debugger, kGameData, Payload()), "bc_twice");
  ASSERT_NE(twice, 0u);
  ASSERT_TRUE(debugger.Send(kSetBreakpoints, Payload().U32(0)));
  // Let the game count up, then break in bc_twice, whose argument is the count before the tick.
  double count = 0;
  for (int i = 0; i < 400 && count < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    count = CountNow(debugger);
  }
  ASSERT_GE(count, 5);
  ASSERT_TRUE(debugger.Send(kSetBreakpoints, Payload().U32(1).U64(twice).U32(1).U32(0)));
  PausedAt at = WaitPaused(debugger);
  ASSERT_EQ(at.code, twice);
  EXPECT_GE(at.first_argument, 5.0);
  // The restart resumes the game, which starts again (its Create sets the count to 0), and the
  // breakpoint comes back with the new room.
  ASSERT_TRUE(debugger.Send(kRestart, Payload()));
  at = WaitPaused(debugger);
  EXPECT_EQ(at.code, twice);
  EXPECT_EQ(at.first_argument, 0.0) << "the first tick of the restarted game";
}

TEST_F(DebugLinkTest, TheDispatchAnswersBatchesAndUnknownCommandsAsTheWireSays) {
  const std::optional<debug_client::Session> session = StartRunner();
  ASSERT_TRUE(session) << Output();
  Client debugger;
  ASSERT_TRUE(debugger.Connect(session->port));
  ASSERT_TRUE(debugger.SendToken(session->token));

  // The code list, whose entries and the bytes written so far the debug console reports, and the
  // object's event counts by type: its Create (0) and Step (3), 0 for every other type.
  const std::vector<uint8_t> game = Ask(debugger, kGameData, Payload());
  debug_client::ReplyReader reply(game, 12);
  ASSERT_TRUE(reply.SkipPastTag(0x434F4445u)) << "CODE";
  const uint32_t blocks = reply.U32();
  ASSERT_GT(blocks, 0u);
  for (uint32_t i = 0; i < blocks; ++i) {
    (void)reply.U32();
    (void)reply.String();
  }
  ASSERT_FALSE(reply.Failed());
  const std::string added =
      std::to_string(blocks) + " code buffers added (" + std::to_string(reply.At()) + ")";
  EXPECT_EQ(reply.U32(), 0x4F424A5Fu) << "OBJ_ follows the code list";
  const uint32_t objects = reply.U32();
  std::vector<uint32_t> events;
  for (uint32_t object = 0; object < objects && !reply.Failed(); ++object) {
    for (int word = 0; word < 6; ++word) (void)reply.U32();
    const bool runner = reply.String() == "o_runner";
    for (int type = 0; type < 15; ++type) {
      const uint32_t count = reply.U32();
      if (runner) events.push_back(count);
      for (uint32_t e = 0; e < count; ++e) {
        (void)reply.U32();
        (void)reply.U32();
        (void)reply.U64();
        (void)reply.String();
      }
    }
  }
  EXPECT_EQ(reply.U32(), 0x53435254u) << "SCRT follows the objects";
  ASSERT_FALSE(reply.Failed());
  EXPECT_EQ(events, (std::vector<uint32_t>{1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // Command 5 and numbers past the table are unknown and unanswered; the next command is answered.
  for (uint32_t unknown : {5u, 23u}) ASSERT_TRUE(debugger.Send(unknown, Payload().U32(0)));
  // An empty batch: its count alone. A batch holding itself: the entry's number alone, then the
  // status that follows it in the batch.
  EXPECT_EQ(Ask(debugger, kBatch, Payload().S32(0)),
            Payload().U32(0xBE11C0DEu).U32(16).U32(kBatch).U32(0).Data());
  const std::vector<uint8_t> nested =
      Ask(debugger, kBatch, Payload().S32(2).S32(kBatch).S32(kStatus).U32(6).S32(0));
  debug_client::ReplyReader batch(nested, 12);
  EXPECT_EQ(batch.U32(), 2u);
  EXPECT_EQ(batch.U32(), kBatch);
  EXPECT_EQ(batch.U32(), kStatus);
  EXPECT_EQ(testing_support::ReadStatusReply(nested, batch.At()).echo, 6u);

  // Two status requests in one write are served in one poll: the second finds the samples, the
  // messages and the console text taken by the first.
  std::vector<uint8_t> twice;
  for (uint32_t echo : {21u, 22u}) {
    const std::vector<uint8_t> packet =
        Payload().U32(0xBE11C0DE).U32(44).U32(24).U32(kStatus).U32(echo).S32(0).Data();
    twice.insert(twice.end(), packet.begin(), packet.end());
  }
  ASSERT_TRUE(debugger.SendRaw(twice));
  const std::optional<std::vector<uint8_t>> first = debugger.Reply(kReplyMs);
  const std::optional<std::vector<uint8_t>> second = debugger.Reply(kReplyMs);
  ASSERT_TRUE(first && second);
  const testing_support::StatusReply later = testing_support::ReadStatusReply(*second);
  ASSERT_TRUE(later.read);
  EXPECT_EQ(testing_support::ReadStatusReply(*first).echo, 21u);
  EXPECT_EQ(later.echo, 22u);
  EXPECT_EQ(later.samples, 0u);
  EXPECT_EQ(later.messages, 0u);
  EXPECT_EQ(later.console, "");

  const std::string output = Output();
  EXPECT_NE(output.find(added), std::string::npos) << added << "\n" << output;
  for (const char* line :
       {"ProcessDebugPacket called with unknown command 5\n",
        "ProcessDebugPacket called with unknown command 23\n", "Debug_ReadCommand: unknown command 19\n"})
    EXPECT_NE(output.find(line), std::string::npos) << line << output;
}

TEST_F(DebugLinkTest, AnExistingTokenFileIsNotOverwritten) {
  m_temp.Write("token", "keep\n");
  testing_support::RunnerRun run = testing_support::RunProgram(
      test_paths::kVmGame, {"-game", m_game, "-virtualclock", "-headless", "-debugger", "0", m_token_file},
      m_folder + "/output.txt");
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_EQ(m_temp.Read("token"), "keep\n");
  EXPECT_NE(run.output.find("cannot create the token file"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace app
