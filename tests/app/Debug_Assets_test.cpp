// The debugger link's reads of assets by number against a real runner on the loopback: pages of a
// buffer's bytes, a surface's and its texture's pixels, flex-panel nodes as structs inside a
// batch, the paused state's graphics state, and the debug-information file sent whole; numbers
// that name nothing are answered as missing while the game goes on.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/app/Bytecode_Game.h"
#include "tests/app/Debug_Link_Fixture.h"
#include "tools/debug_client/Debug_Client.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_Debug.h"

namespace app {
namespace {

using debug_client::Client;
using debug_client::Payload;
using debug_client::ReplyReader;
using namespace debug_client::commands;
using testing_support::U32At;

// o_assets' Create: a fixed buffer of 2100 bytes of 0xAB read up to 5, a 4 x 2 surface cleared to
// opaque red, a flex-panel node named "panel", the draw colour 0x123456 at alpha 0.5, blending off
// and the cull mode 2.
constexpr const char kAssetsProgram[] = R"asm(
.code tsl_Object_o_assets_Create_0
  push.e 1
  conv.i.v
  push.e 0
  conv.i.v
  push.i 2100
  conv.i.v
  call.i buffer_create 3
  pop.v.v $buf$ global
  push.i 2100
  conv.i.v
  push.i 171
  conv.i.v
  push.e 1
  conv.i.v
  push.e 0
  conv.i.v
  push.v $buf$ global
  call.i buffer_fill 5
  popz.v
  push.e 5
  conv.i.v
  push.e 0
  conv.i.v
  push.v $buf$ global
  call.i buffer_seek 3
  popz.v
  push.e 2
  conv.i.v
  push.e 4
  conv.i.v
  call.i surface_create 2
  pop.v.v $surf$ global
  push.v $surf$ global
  call.i surface_set_target 1
  popz.v
  push.e 1
  conv.i.v
  push.i 255
  conv.i.v
  call.i draw_clear_alpha 2
  popz.v
  call.i surface_reset_target 0
  popz.v
  call.i flexpanel_create_node 0
  pop.v.v $node$ global
  push.s "panel"
  conv.s.v
  push.v $node$ global
  call.i flexpanel_node_set_name 2
  popz.v
  push.i 1193046
  conv.i.v
  call.i draw_set_colour 1
  popz.v
  push.d 0.5
  conv.d.v
  call.i draw_set_alpha 1
  popz.v
  push.e 0
  conv.i.v
  call.i gpu_set_blendenable 1
  popz.v
  push.e 2
  conv.i.v
  call.i gpu_set_cullmode 1
  popz.v
.end
)asm";

constexpr uint32_t kMissing = 0xFFFFFFFFu;
constexpr uint32_t kBufferBytes = 2100;
constexpr uint8_t kFill = 0xAB;
constexpr uint32_t kReference = 15;  // a value's kind: a reference (the node's handle)
constexpr int32_t kWithGraphicsState = 1 << 1;
constexpr int32_t kWithTextures = 1 << 2;  // the paused state's lists of textures and surfaces

class DebugAssetsTest : public testing_support::DebugLinkFixture {
 protected:
  void SetUp() override { WriteGame(testing_support::OneInstanceGame(kAssetsProgram, "o_assets", false)); }

  // Connects with the token, lets the game start and waits for its Create to have run.
  void Attach(Client& r_client) {
    StartAndAttach(r_client);
    if (HasFatalFailure()) return;
    for (int i = 0; i < 2000 && (Global(r_client, "node").kind & 0x0FFFFFFFu) != kReference; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  // A global's value, read by a watch.
  ReplyReader::Value Global(Client& r_client, const std::string& p_name) {
    const std::optional<debug_client::Expression> watch =
        debug_client::AssembleExpression("push.v $" + p_name + "$ global\nret.v", false);
    EXPECT_TRUE(watch.has_value());
    const std::vector<uint8_t> reply = Ask(r_client, kWatches, Payload().U32(1).U32(1).Blob(*watch));
    ReplyReader reader(reply, 20);
    ReplyReader::Value value = reader.ReadValue();
    EXPECT_FALSE(reader.Failed());
    return value;
  }

  // The paused state asked with p_flags alone, once the game is paused between frames.
  std::vector<uint8_t> PausedState(Client& r_client, int32_t p_flags) {
    EXPECT_TRUE(r_client.Send(kPause, Payload()));
    return Ask(r_client, kPausedState, Payload().S32(p_flags));
  }
  // Reads a paused state asked without globals or instances up to its graphics state.
  static void SkipToGraphicsState(ReplyReader& r_reply) {
    EXPECT_EQ(r_reply.U32(), 1u) << "paused";
    (void)r_reply.U32();  // memory in use
    (void)r_reply.U64();  // free memory
    EXPECT_EQ(r_reply.U64(), ~uint64_t{0}) << "paused between frames: no bytecode runs";
    EXPECT_EQ(r_reply.U32(), 0u) << "no globals asked for";
    (void)r_reply.String();  // console text
    for (int kind = 0; kind < 6; ++kind) (void)r_reply.U32();
    EXPECT_EQ(r_reply.U32(), 0u) << "no instances asked for";
  }

  // A handle's number: the index in a reference's low word, or a number as it stands.
  int32_t Handle(Client& r_client, const std::string& p_name) {
    const ReplyReader::Value value = Global(r_client, p_name);
    return (value.kind & 0x0FFFFFFFu) == kReference ? int32_t(uint32_t(value.word)) : int32_t(value.real);
  }
};

TEST_F(DebugAssetsTest, BufferPagesAreSentFromTheirOffsetAndAMissingBufferIsMarked) {
  Client debugger;
  Attach(debugger);
  const int32_t buffer = Handle(debugger, "buf");
  struct Case {
    int32_t index;
    uint32_t page;
    uint32_t offset;  // kMissing: no such buffer
    uint32_t count;
  } cases[] = {
      {buffer, 0, 0, 1024},          {buffer, 2, 2048, 52},
      {buffer, 9, 2048, 52},  // past the end: the last page
      {buffer + 40, 0, kMissing, 0}, {-1, 0, kMissing, 0},
  };
  Payload request;
  request.U32(uint32_t(std::size(cases)));
  for (const Case& c : cases) request.S32(c.index).U32(c.page);
  const std::vector<uint8_t> bytes = Ask(debugger, kBuffers, request);
  ReplyReader reply(bytes, 12);
  ASSERT_EQ(reply.U32(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(reply.S32(), c.index);
    if (c.offset == kMissing) {
      EXPECT_EQ(reply.U32(), kMissing);
      continue;
    }
    EXPECT_EQ(reply.U32(), kBufferBytes) << "size";
    EXPECT_EQ(reply.U32(), 0u) << "kind: fixed";
    EXPECT_EQ(reply.U32(), 1u) << "alignment";
    EXPECT_EQ(reply.U32(), 5u) << "position";
    EXPECT_EQ(reply.U32(), c.offset);
    ASSERT_EQ(reply.U32(), c.count);
    EXPECT_EQ(reply.Bytes(c.count), std::vector<uint8_t>(c.count, kFill));
  }
  EXPECT_FALSE(reply.Failed());
  EXPECT_EQ(reply.At(), bytes.size());
}

TEST_F(DebugAssetsTest, ASurfaceAndItsTextureSendTheirPixels) {
  Client debugger;
  Attach(debugger);
  const int32_t surface = Handle(debugger, "surf");
  const std::vector<uint8_t> red = [] {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 8; ++i) pixels.insert(pixels.end(), {0xFF, 0x00, 0x00, 0xFF});
    return pixels;
  }();

  const std::vector<uint8_t> bytes =
      Ask(debugger, kSurfaces, Payload().U32(2).S32(surface).U32(0).S32(surface + 30).U32(0));
  ReplyReader reply(bytes, 12);
  ASSERT_EQ(reply.U32(), 2u);
  const int32_t texture = reply.S32();
  ASSERT_GE(texture, 0) << Output();
  EXPECT_EQ(reply.S32(), surface);
  EXPECT_EQ(reply.U32(), 4u);
  EXPECT_EQ(reply.U32(), 2u);
  ASSERT_EQ(reply.U32(), 32u);
  EXPECT_EQ(reply.Bytes(32), red);
  EXPECT_EQ(reply.S32(), -1) << "no such surface";
  EXPECT_FALSE(reply.Failed());

  // The same texture asked by its index; a texture index of nothing is missing.
  const std::vector<uint8_t> by_texture =
      Ask(debugger, kSurfaces, Payload().U32(2).S32(texture).U32(1).S32(texture + 500).U32(1));
  ReplyReader texture_reply(by_texture, 12);
  ASSERT_EQ(texture_reply.U32(), 2u);
  EXPECT_EQ(texture_reply.S32(), texture);
  EXPECT_EQ(texture_reply.S32(), -1) << "asked as a texture";
  EXPECT_EQ(texture_reply.U32(), 4u);
  EXPECT_EQ(texture_reply.U32(), 2u);
  ASSERT_EQ(texture_reply.U32(), 32u);
  EXPECT_EQ(texture_reply.Bytes(32), red);
  EXPECT_EQ(texture_reply.S32(), -1);
  EXPECT_FALSE(texture_reply.Failed());
}

TEST_F(DebugAssetsTest, ThePausedStateListsTheTexturesInUseAndEachSurfaceWithItsTexture) {
  Client debugger;
  Attach(debugger);
  const int32_t surface = Handle(debugger, "surf");
  const int32_t texture =
      ReplyReader(Ask(debugger, kSurfaces, Payload().U32(1).S32(surface).U32(0)), 16).S32();
  ASSERT_GE(texture, 0);
  const std::vector<uint8_t> bytes = PausedState(debugger, kWithTextures);
  ReplyReader reply(bytes, 12);
  SkipToGraphicsState(reply);
  EXPECT_EQ(reply.U32(), 0u) << "no graphics state";
  const uint32_t textures = reply.U32();
  const uint32_t surfaces = reply.U32();
  std::vector<int32_t> in_use;
  for (uint32_t i = 0; i < textures; ++i) in_use.push_back(reply.S32());
  std::vector<std::pair<int32_t, int32_t>> listed;
  for (uint32_t i = 0; i < surfaces; ++i) {
    const int32_t id = reply.S32();
    listed.emplace_back(id, reply.S32());
  }
  (void)reply.String();  // error text
  ASSERT_FALSE(reply.Failed());
  EXPECT_EQ(reply.At(), bytes.size());
  EXPECT_NE(std::find(in_use.begin(), in_use.end(), texture), in_use.end());
  // The game's surface beside the runner's own (the application surface).
  EXPECT_NE(std::find(listed.begin(), listed.end(), std::pair{surface, texture}), listed.end());
}

TEST_F(DebugAssetsTest, ThePausedStateCarriesTheRenderStatesAndTheDrawColour) {
  Client debugger;
  Attach(debugger);
  const std::vector<uint8_t> bytes = PausedState(debugger, kWithGraphicsState);
  ReplyReader reply(bytes, 12);
  SkipToGraphicsState(reply);
  ASSERT_EQ(reply.U32(), 40u) << "the graphics state's words";
  std::vector<uint32_t> states(38);  // by render state number; 0 is not sent
  for (size_t state = 1; state < states.size(); ++state) states[state] = reply.U32();
  // What the game set, and defaults on either side of them.
  const std::pair<int, uint32_t> expected[] = {
      {1, 0}, {6, 5}, {7, 6}, {8, 2}, {12, 0}, {24, 15}, {31, 0xFFFFFFFFu}, {34, 5}, {35, 6}};
  for (const auto& [state, value] : expected)
    EXPECT_EQ(states[size_t(state)], value) << "render state " << state;
  EXPECT_EQ(reply.U32(), 0x7F123456u) << "the draw colour with its alpha byte";
  EXPECT_EQ(reply.U32(), 0x7Fu) << "the draw alpha";
  EXPECT_EQ(reply.U32(), 0u);
  EXPECT_EQ(reply.U32(), 0u) << "no texture list asked for";
  EXPECT_EQ(reply.U32(), 0u) << "no surface list asked for";
  (void)reply.String();  // error text
  EXPECT_FALSE(reply.Failed());
  EXPECT_EQ(reply.At(), bytes.size());
}

TEST_F(DebugAssetsTest, FlexNodesAreReadAsStructsInsideABatchOnly) {
  Client debugger;
  Attach(debugger);
  const int32_t node = Handle(debugger, "node");
  const std::vector<uint8_t> bytes =
      Ask(debugger, kBatch, Payload().S32(1).S32(kFlexNodes).U32(2).U64(uint64_t(node)).U64(1u << 20));
  ReplyReader reply(bytes, 12);
  ASSERT_EQ(reply.U32(), 1u);
  EXPECT_EQ(reply.U32(), kFlexNodes);
  ASSERT_EQ(reply.U32(), 2u);
  EXPECT_EQ(reply.U64(), uint64_t(node));
  ASSERT_EQ(reply.U32(), 1u) << "a live node is a struct";
  const uint32_t members = reply.U32();
  std::string name;
  for (uint32_t i = 0; i < members && !reply.Failed(); ++i) {
    const std::string key = reply.String();
    const ReplyReader::Value value = reply.ReadValue();
    if (key == "name") name = value.text;
  }
  EXPECT_EQ(name, "panel");
  EXPECT_EQ(reply.U64(), uint64_t(1u << 20));
  EXPECT_EQ(reply.U32(), 0u) << "no node has that number";
  EXPECT_FALSE(reply.Failed());
  EXPECT_EQ(reply.At(), bytes.size());

  // On its own the command is unknown and has no reply; the link answers the next one.
  ASSERT_TRUE(debugger.Send(kFlexNodes, Payload().U32(1).U64(uint64_t(node))));
  EXPECT_EQ(U32At(Ask(debugger, kStatus, Payload().U32(4).S32(0)), 16), 4u);
  EXPECT_NE(Output().find("ProcessDebugPacket called with unknown command 22"), std::string::npos)
      << Output();
}

TEST_F(DebugAssetsTest, TheDebugInformationFileIsSentWhole) {
  wad::WadWriter debug;
  wad::AddDebugScripts(debug, {9, {5, 6, 7}});
  wad::AddDebugInstances(debug, {2, {8, 8}});
  const std::vector<uint8_t> file = WriteDebugFile(debug);
  Client debugger;
  StartAndAttach(debugger);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(debugger.Send(kDebugInfo, Payload()));
  const std::optional<std::vector<uint8_t>> reply = debugger.Reply(testing_support::kDebugReplyMs);
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->size(), 8 + file.size());
  EXPECT_EQ(U32At(*reply, 4), reply->size());
  EXPECT_EQ(std::vector<uint8_t>(reply->begin() + 8, reply->end()), file);
}

}  // namespace
}  // namespace app
