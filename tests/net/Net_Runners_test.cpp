// Two runners of the network test game, a server and a client, headless under the virtual clock:
// framed TCP, raw TCP, WebSocket, UDP and reliable UDP each carry a packet there and its echo back,
// and every Networking event type (connect, disconnect, data, connect result) is read through its
// async_load map.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <thread>

#include "tests/app/Runner_Process.h"
#include "tests/net/Net_Fixture.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"
#include "tests/support/Wait_Limit.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"

namespace net {
namespace {

using app::testing_support::RunnerRun;

// How long the server may take to listen, and how often the test looks.
constexpr double kListenSeconds = 60;
constexpr int kListenLookMs = 20;

// The network game's data file: one room with one o_net, whose Create, Step, Networking and
// Image Loaded events are code entries 0 to 3.
std::string NetGameFile(const ::testing_support::TempFolder& p_folder) {
  wad::WadWriter writer;
  wad::Gen8Desc general;
  general.project_name = "NetGame";
  general.display_name = "NetGame";
  general.room_order = {0};
  wad::AddGeneralSettings(writer, general);
  wad::AddOptions(writer, wad::OptionsDesc{});
  wad::AddCode(writer, {{"tsl_Object_o_net_Create_0", {}, std::nullopt},
                        {"tsl_Object_o_net_Step_0", {}, std::nullopt},
                        {"tsl_Object_o_net_Other_68", {}, std::nullopt},
                        {"tsl_Object_o_net_Other_60", {}, std::nullopt}});
  wad::ObjectDesc object;
  object.name = "o_net";
  object.events = {{world::EventKind::Create, 0, 0},
                   {world::EventKind::Step, 0, 1},
                   {world::EventKind::Other, 60, 3},
                   {world::EventKind::Other, 68, 2}};
  wad::AddObjects(writer, {object});
  wad::RoomDesc room;
  room.name = "rm_net";
  wad::RoomInstanceDesc instance;
  instance.object = 0;
  instance.id = 100001;
  room.instances = {instance};
  room.creation_order = {instance.id};
  wad::AddRooms(writer, {room});
  writer.AddStringTable();
  const std::string path = p_folder.Path("net.win");
  const wad::WadFile file = writer.Finish();
  EXPECT_TRUE(file.Ok()) << file.error;
  EXPECT_TRUE(wad::WriteFileBytes(path, file.bytes));
  return path;
}

std::vector<std::string> Arguments(const std::string& p_game, const std::string& p_role,
                                   const std::string& p_kind, int p_port) {
  return {"-game",     p_game,
          "-headless", "-virtualclock",
          "-frames",   "200000",
          "-room",     "rm_net",
          "-global",   "role=" + p_role,
          "-global",   "kind=" + p_kind,
          "-global",   "port=" + std::to_string(p_port)};
}

// The "EVENT" lines of a run's output.
std::vector<std::string> EventLines(const std::string& p_output) {
  std::vector<std::string> lines;
  std::istringstream stream(p_output);
  for (std::string line; std::getline(stream, line);)
    if (line.rfind("EVENT ", 0) == 0) lines.push_back(line);
  return lines;
}

struct Exchange {
  const char* kind;
  std::vector<std::string> server;  // what each of the server's events starts with, in order
  std::vector<std::string> client;
};

void PrintTo(const Exchange& p_exchange, std::ostream* r_stream) {
  *r_stream << p_exchange.kind;
}

class NetRunnersTest : public ::testing::TestWithParam<Exchange> {};

TEST_P(NetRunnersTest, APacketAndItsEchoCrossBetweenTwoRunners) {
  const Exchange& exchange = GetParam();
  ::testing_support::TempFolder folder;
  const std::string game = NetGameFile(folder);
  const int port = testing_support::FreeLoopbackPort();
  const std::string server_output = folder.Path("server.txt");
  const pid_t server = app::testing_support::StartProgram(
      test_paths::kNetGame, Arguments(game, "server", exchange.kind, port), server_output);
  ASSERT_GT(server, 0);
  // The client starts once the server listens.
  ::testing_support::WaitLimit limit(kListenSeconds);
  bool listening = false;
  while (!(listening =
               app::testing_support::ReadWholeFile(server_output).find("LISTENING") != std::string::npos) &&
         limit.Left())
    std::this_thread::sleep_for(std::chrono::milliseconds(kListenLookMs));
  ASSERT_TRUE(listening) << app::testing_support::ReadWholeFile(server_output);
  RunnerRun client = app::testing_support::RunProgram(
      test_paths::kNetGame, Arguments(game, "client", exchange.kind, port), folder.Path("client.txt"));
  RunnerRun served;
  app::testing_support::WaitForChild(server, served);
  served.output = app::testing_support::ReadWholeFile(server_output);
  EXPECT_EQ(client.exit_code, 0) << client.output;
  EXPECT_EQ(served.exit_code, 0) << served.output;
  const std::vector<std::string> server_events = EventLines(served.output);
  const std::vector<std::string> client_events = EventLines(client.output);
  ASSERT_EQ(server_events.size(), exchange.server.size()) << served.output;
  ASSERT_EQ(client_events.size(), exchange.client.size()) << client.output;
  for (size_t i = 0; i < exchange.server.size(); ++i)
    EXPECT_EQ(server_events[i].rfind(exchange.server[i], 0), 0u) << server_events[i];
  for (size_t i = 0; i < exchange.client.size(); ++i)
    EXPECT_EQ(client_events[i].rfind(exchange.client[i], 0), 0u) << client_events[i];
  // The payloads, and the sender each data event names.
  const std::string& request = server_events[exchange.server.size() == 1 ? 0 : 1];
  EXPECT_NE(request.find("ip=127.0.0.1"), std::string::npos) << request;
  EXPECT_NE(request.find(" text=hello"), std::string::npos) << request;
  EXPECT_NE(client_events.back().find(" text=echo:hello"), std::string::npos) << client_events.back();
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, NetRunnersTest,
    ::testing::Values(
        Exchange{
            "tcp",
            {"EVENT 1 id=0 socket=1 port=", "EVENT 3 id=1 server=0 size=6", "EVENT 2 id=0 socket=1 port="},
            {"EVENT 4 id=0 socket=0 succeeded=1 port=", "EVENT 3 id=0 size=11"}},
        Exchange{"raw",
                 {"EVENT 1 id=0 socket=1", "EVENT 3 id=1 server=0 size=6", "EVENT 2 id=0 socket=1"},
                 {"EVENT 4 id=0 socket=0 succeeded=1", "EVENT 3 id=0 size=11"}},
        Exchange{"ws",
                 {"EVENT 1 id=0 socket=1", "EVENT 3 id=1 server=0 size=6", "EVENT 2 id=0 socket=1"},
                 {"EVENT 4 id=0 socket=0 succeeded=1", "EVENT 3 id=0 size=11"}},
        Exchange{"udp", {"EVENT 3 id=0 size=6"}, {"EVENT 3 id=0 size=11"}},
        Exchange{"rely", {"EVENT 3 id=0 size=6"}, {"EVENT 3 id=0 size=11"}}),
    [](const ::testing::TestParamInfo<Exchange>& p_info) { return std::string(p_info.param.kind); });

}  // namespace
}  // namespace net

namespace net {
namespace {

// Sprites downloaded from Python's http.server: the image's frames arrive in the slot that
// sprite_add and sprite_add_ext gave at once, each reply's event says its HTTP status, and a 404
// with an empty body reports the empty download and leaves its sprite empty.
TEST(NetRunnersSpritesTest, DownloadedSpritesFillTheirSlotsAndReportTheirStatus) {
  ::testing_support::TempFolder folder;
  const std::string game = NetGameFile(folder);
  testing_support::PeerProcess server(testing_support::PeerPython(),
                                      {testing_support::PeerScript("http_server.py")});
  const int port = server.Port();
  ASSERT_GT(port, 0);
  std::vector<std::string> arguments = Arguments(game, "client", "sprites", 0);
  arguments.insert(arguments.end(), {"-global", "url=http://127.0.0.1:" + std::to_string(port)});
  const RunnerRun run =
      app::testing_support::RunProgram(test_paths::kNetGame, arguments, folder.Path("sprites.txt"));
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::vector<std::string> images;
  std::istringstream stream(run.output);
  for (std::string line; std::getline(stream, line);)
    if (line.rfind("IMAGE", 0) == 0) images.push_back(line);
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  std::sort(images.begin(), images.end());
  EXPECT_EQ(images,
            (std::vector<std::string>{
                "IMAGE filename=" + base + "/image.png id=0 http_status=200 status=0 width=32 frames=2",
                "IMAGE filename=" + base + "/image.png id=1 http_status=200 status=0 width=32 frames=2",
                "IMAGE filename=" + base + "/missing id=2 http_status=404 status=-1 width=1 frames=0",
            }))
      << run.output;
}

}  // namespace
}  // namespace net
