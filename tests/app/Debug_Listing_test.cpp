// The debugger link's listing of the game's code against a real runner on the loopback: the
// game-data reply's rooms with their creation codes and their instances', the interface layers'
// instances with creation code (named by the debug file when it has their names), and the
// timelines' moments, each address one a breakpoint takes.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/Bytecode_Game.h"
#include "tests/app/Debug_Link_Fixture.h"
#include "tools/debug_client/Debug_Client.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_Debug.h"
#include "tools/wad/Wad_Ui_Layers.h"

namespace app {
namespace {

using debug_client::Client;
using debug_client::Payload;
using debug_client::ReplyReader;
using namespace debug_client::commands;

constexpr const char kListedProgram[] = R"asm(
.code room_create
  push.e 3
  conv.i.v
  pop.v.v $room_made$ global
.end
.code instance_create
  push.e 4
  conv.i.v
  pop.v.v $instance_made$ global
.end
.code moment_first
  push.e 5
  conv.i.v
  pop.v.v $moment$ global
.end
.code moment_second
  push.e 6
  conv.i.v
  pop.v.v $moment$ global
.end
.code ui_create
  push.e 7
  conv.i.v
  pop.v.v $ui_made$ global
.end
)asm";

constexpr uint32_t kNoCode = 0xFFFFFFFFu;
constexpr int32_t kListedInstance = 100001;
constexpr int32_t kListedObject = 1;

class DebugListingTest : public testing_support::DebugLinkFixture {
 protected:
  void SetUp() override {
    testing_support::BytecodeGame game(kListedProgram, "Listed");
    for (const char* name : {"room_create", "instance_create", "moment_first", "moment_second", "ui_create"})
      m_code[name] = game.IndexOf(name);
    wad::ObjectDesc idle;
    idle.name = "o_idle";
    wad::ObjectDesc listed;
    listed.name = "o_listed";
    wad::AddObjects(game.writer, {idle, listed});
    wad::RoomDesc room;
    room.name = "rm_listed";
    room.creation_code = m_code["room_create"];
    wad::RoomInstanceDesc with_code;
    with_code.object = kListedObject;
    with_code.id = kListedInstance;
    with_code.creation_code = m_code["instance_create"];
    wad::RoomInstanceDesc without_code;
    without_code.object = 0;
    without_code.id = kListedInstance + 1;
    room.instances = {with_code, without_code};
    room.creation_order = {with_code.id, without_code.id};
    wad::AddRooms(game.writer, {room});
    wad::AddTimelines(
        game.writer,
        {wad::TimelineDesc{"tl_listed", {{3, m_code["moment_first"]}, {7, m_code["moment_second"]}}}});
    // A panel holding an instance with creation code, one of no object, one without code and a
    // sprite: only the first is listed.
    wad::UiNodeDesc panel;
    for (const auto& [object, code] : {std::pair{kListedObject, m_code["ui_create"]},
                                       std::pair{-1, m_code["ui_create"]}, std::pair{kListedObject, -1}}) {
      wad::UiNodeDesc instance;
      instance.type = wad::kUiInstance;
      instance.asset = object;
      instance.creation_code = code;
      panel.children.push_back(instance);
    }
    wad::UiNodeDesc sprite;
    sprite.type = wad::kUiSprite;
    panel.children.push_back(sprite);
    wad::UiLayerDesc layer;
    layer.name = "ui_listed";
    layer.children = {panel};
    wad::AddUiLayers(game.writer, {layer});
    WriteGame(game.Finish());
  }

  // The game-data reply of the runner r_client is connected to.
  std::vector<uint8_t> GameData(Client& r_client) {
    StartAndAttach(r_client);
    if (HasFatalFailure()) return {};
    return Ask(r_client, kGameData, Payload());
  }

  std::map<std::string, int32_t> m_code;
};

struct Listed {
  uint32_t code_index = kNoCode;
  uint64_t address = 0;
  std::string name;
  uint32_t owner = 0;  // the room instance's id, the layer instance's object, the moment's step
};

TEST_F(DebugListingTest, InstanceCreationCodesTakeTheirNamesFromTheDebugFileByNumber) {
  // Numbered across the rooms' instances and then the interface layers'.
  wad::WadWriter debug;
  wad::AddDebugInstanceNames(debug, {{"inst_in_room", "inst_in_layer"}});
  (void)WriteDebugFile(debug);
  Client debugger;
  const std::vector<uint8_t> game = GameData(debugger);
  ReplyReader reply(game, 12);
  ASSERT_TRUE(reply.SkipPastTag(0x43434F44u)) << "CCOD";
  ASSERT_EQ(reply.U32(), 1u);
  EXPECT_EQ(reply.String(), "rm_listed");
  (void)reply.U32();  // the room's creation code and its address
  (void)reply.U64();
  ASSERT_EQ(reply.U32(), 1u);
  const Listed in_room{reply.U32(), reply.U64(), reply.String(), reply.U32()};
  EXPECT_EQ(in_room.name, "inst_in_room");
  EXPECT_EQ(in_room.owner, uint32_t(kListedInstance));
  ASSERT_EQ(reply.U32(), 0x55494343u) << "UICC";
  ASSERT_EQ(reply.U32(), 1u);
  const Listed in_layer{reply.U32(), reply.U64(), reply.String(), reply.U32()};
  EXPECT_EQ(in_layer.name, "inst_in_layer");
  EXPECT_EQ(in_layer.owner, uint32_t(kListedObject));
  EXPECT_FALSE(reply.Failed());
}

TEST_F(DebugListingTest, TheGameDataListsRoomLayerAndTimelineCode) {
  Client debugger;
  const std::vector<uint8_t> game = GameData(debugger);

  ReplyReader reply(game, 12);
  ASSERT_TRUE(reply.SkipPastTag(0x43434F44u)) << "CCOD";
  ASSERT_EQ(reply.U32(), 1u) << "one room";
  EXPECT_EQ(reply.String(), "rm_listed");
  Listed room;
  room.code_index = reply.U32();
  room.address = reply.U64();
  EXPECT_EQ(room.code_index, uint32_t(m_code["room_create"]));
  ASSERT_EQ(reply.U32(), 1u) << "only the instance with creation code";
  Listed instance{reply.U32(), reply.U64(), reply.String(), reply.U32()};
  EXPECT_EQ(instance.code_index, uint32_t(m_code["instance_create"]));
  EXPECT_EQ(instance.name, "<null>");
  EXPECT_EQ(instance.owner, uint32_t(kListedInstance));

  EXPECT_EQ(reply.U32(), 0x55494343u) << "UICC follows";
  ASSERT_EQ(reply.U32(), 1u) << "the layer instance with an object and creation code";
  Listed layer_instance{reply.U32(), reply.U64(), reply.String(), reply.U32()};
  EXPECT_EQ(layer_instance.code_index, uint32_t(m_code["ui_create"]));
  EXPECT_EQ(layer_instance.name, "<null>");
  EXPECT_EQ(layer_instance.owner, uint32_t(kListedObject));

  EXPECT_EQ(reply.U32(), 0x544D4C4Eu) << "TMLN follows";
  ASSERT_EQ(reply.U32(), 1u);
  EXPECT_EQ(reply.String(), "tl_listed");
  ASSERT_EQ(reply.U32(), 2u) << "two moments";
  std::vector<Listed> moments;
  for (int i = 0; i < 2; ++i) {
    Listed moment;
    moment.owner = reply.U32();
    moment.code_index = reply.U32();
    moment.address = reply.U64();
    moments.push_back(moment);
  }
  EXPECT_EQ(moments[0].owner, 3u);
  EXPECT_EQ(moments[0].code_index, uint32_t(m_code["moment_first"]));
  EXPECT_EQ(moments[1].owner, 7u);
  EXPECT_EQ(moments[1].code_index, uint32_t(m_code["moment_second"]));
  ASSERT_FALSE(reply.Failed());
  EXPECT_EQ(reply.At(), game.size()) << "the timelines end the reply";

  // Each address is the start of its code: a breakpoint takes every one (a refusal is logged).
  const std::vector<uint64_t> addresses = {room.address, instance.address, layer_instance.address,
                                           moments[0].address, moments[1].address};
  Payload breakpoints;
  breakpoints.U32(uint32_t(addresses.size()));
  for (uint64_t address : addresses) {
    EXPECT_NE(address, 0u);
    breakpoints.U64(address).U32(1).U32(0);
  }
  ASSERT_TRUE(debugger.Send(kSetBreakpoints, breakpoints));
  EXPECT_EQ(testing_support::U32At(Ask(debugger, kStatus, Payload().U32(8).S32(0)), 16), 8u);
  EXPECT_EQ(Output().find("refused"), std::string::npos) << Output();
  EXPECT_NE(moments[0].address, moments[1].address);

  // Without a debug-information file its reply is the header and a 0.
  ASSERT_TRUE(debugger.Send(kDebugInfo, Payload()));
  const std::optional<std::vector<uint8_t>> info = debugger.Reply(testing_support::kDebugReplyMs);
  ASSERT_TRUE(info);
  EXPECT_EQ(*info, Payload().U32(0xBE11C0DEu).U32(12).U32(0).Data());
}

}  // namespace
}  // namespace app
