// The debugger link's replies of the game's values against a real runner on the loopback: the
// globals of the paused state, sent by name until the game-data reply has numbered the names and
// by number after it (a name made later still by name), and an instance's record of built-in
// fields in its order, with the defaults of an instance without a path, a timeline or a body.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/Debug_Link_Fixture.h"
#include "tools/debug_client/Debug_Client.h"

namespace app {
namespace {

using debug_client::Client;
using debug_client::Payload;
using debug_client::ReplyReader;
using namespace debug_client::commands;

// o_values' Create: its place, its direction and an instance variable, and a global; its Step
// counts the global up.
constexpr const char kValuesProgram[] = R"asm(
.code tsl_Object_o_values_Create_0
  push.e 12
  conv.i.v
  pop.v.v $x$ self
  push.e 34
  conv.i.v
  pop.v.v $y$ self
  push.e 90
  conv.i.v
  pop.v.v $direction$ self
  push.e 7
  conv.i.v
  pop.v.v $mine$ self
  push.e 1
  conv.i.v
  pop.v.v $tally$ global
.end
.code tsl_Object_o_values_Step_0
  push.v $tally$ global
  push.e 1
  conv.i.v
  add.v.v
  pop.v.v $tally$ global
.end
)asm";

constexpr int32_t kWithGlobals = 1 << 3;
constexpr uint32_t kInstanceId = 100001;
constexpr uint32_t kUnnamed = 0xFFFFFFFFu;

// One global of the paused state: its number (kUnnamed when sent by name), its name and its value.
struct PausedGlobal {
  uint32_t number = kUnnamed;
  std::string name;
  ReplyReader::Value value;
};

// The globals of a paused-state reply while the game runs: paused 0, then the globals.
std::map<std::string, PausedGlobal> ReadGlobals(const std::vector<uint8_t>& p_reply,
                                                const std::vector<std::string>& p_names) {
  ReplyReader reply(p_reply, 12);
  EXPECT_EQ(reply.U32(), 0u) << "the game runs";
  std::map<std::string, PausedGlobal> globals;
  const uint32_t count = reply.U32();
  for (uint32_t i = 0; i < count && !reply.Failed(); ++i) {
    PausedGlobal global;
    global.number = reply.U32();
    if (global.number == kUnnamed)
      global.name = reply.String();
    else if (global.number < p_names.size())
      global.name = p_names[global.number];
    global.value = reply.ReadValue();
    globals[global.name] = global;
  }
  EXPECT_FALSE(reply.Failed());
  return globals;
}

// The variable names of the game-data reply's "FUNC" section, by their number less 100000.
std::vector<std::string> ReadNames(const std::vector<uint8_t>& p_game) {
  ReplyReader reply(p_game, 12);
  EXPECT_TRUE(reply.SkipPastTag(0x46554E43u)) << "FUNC";
  const uint32_t builtins = reply.U32();
  for (uint32_t i = 0; i < builtins && !reply.Failed(); ++i) (void)reply.String();
  std::vector<std::string> names(reply.U32());
  for (size_t i = 0; i < names.size() && !reply.Failed(); ++i) {
    EXPECT_EQ(reply.S32(), int32_t(i + 100000));
    names[i] = reply.String();
  }
  EXPECT_FALSE(reply.Failed());
  return names;
}

class DebugValuesTest : public testing_support::DebugLinkFixture {
 protected:
  void SetUp() override { WriteGame(testing_support::OneInstanceGame(kValuesProgram, "o_values", true)); }

  // The globals once the game's Create has made its own.
  std::map<std::string, PausedGlobal> GlobalsOnceMade(Client& r_client,
                                                      const std::vector<std::string>& p_names) {
    std::map<std::string, PausedGlobal> globals;
    for (int i = 0; i < 2000 && !HasFailure(); ++i) {
      globals = ReadGlobals(Ask(r_client, kPausedState, Payload().S32(kWithGlobals)), p_names);
      if (globals.count("tally")) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return globals;
  }
};

TEST_F(DebugValuesTest, GlobalsGoByNameUntilTheGameDataNumbersThem) {
  Client debugger;
  StartAndAttach(debugger);
  std::map<std::string, PausedGlobal> globals = GlobalsOnceMade(debugger, {});
  ASSERT_EQ(globals.count("tally"), 1u) << "no name has a number before the game-data reply";
  EXPECT_EQ(globals["tally"].number, kUnnamed);

  const std::vector<std::string> names = ReadNames(Ask(debugger, kGameData, Payload()));
  const auto numbered = std::find(names.begin(), names.end(), "tally");
  ASSERT_NE(numbered, names.end());
  globals = GlobalsOnceMade(debugger, names);
  ASSERT_EQ(globals.count("tally"), 1u);
  EXPECT_EQ(globals["tally"].number, uint32_t(numbered - names.begin())) << "sent by its number";
  EXPECT_EQ(globals.count("mine"), 0u) << "an instance variable is no global";

  // A global whose name is made after the reply (by a watch that sets it by name) goes by name.
  const std::optional<debug_client::Expression> store = debug_client::AssembleExpression(
      "push.e 5\nconv.i.v\npush.s \"made_later\"\nconv.s.v\ncall.i variable_global_set 2\npopz.v\n"
      "push.e 0\nconv.i.v\nret.v",
      false);
  ASSERT_TRUE(store);
  (void)Ask(debugger, kWatches, Payload().U32(1).U32(1).Blob(*store));
  globals = GlobalsOnceMade(debugger, names);
  ASSERT_EQ(globals.count("made_later"), 1u);
  EXPECT_EQ(globals["made_later"].number, kUnnamed);
  EXPECT_EQ(globals["made_later"].value.real, 5.0);
}

// The record's words by field number (1 to 79) and then its values and its variables.
TEST_F(DebugValuesTest, AnInstanceRecordHoldsItsFieldsInOrderWithTheDefaultsOfWhatItLacks) {
  Client debugger;
  StartAndAttach(debugger);
  (void)GlobalsOnceMade(debugger, {});
  const std::vector<uint8_t> bytes = Ask(debugger, kInstances, Payload().U32(1).U32(kInstanceId));
  ReplyReader reply(bytes, 12);
  ASSERT_EQ(reply.U32(), 1u);
  ASSERT_EQ(reply.U32(), kInstanceId);
  ASSERT_EQ(reply.U32(), 1u) << "the instance exists";
  std::vector<uint32_t> words(80);  // words[n] is field n
  for (size_t n = 1; n < words.size(); ++n) words[n] = reply.U32();
  const auto real = [&](size_t p_field) {
    float value = 0;
    std::memcpy(&value, &words[p_field], sizeof value);
    return value;
  };
  EXPECT_EQ(words[1], kInstanceId);
  EXPECT_EQ(words[2], 0u) << "object_index";
  EXPECT_EQ(real(3), 12.0f) << "x";
  EXPECT_EQ(real(4), 34.0f) << "y";
  EXPECT_EQ(real(5), 90.0f) << "direction";
  EXPECT_EQ(real(8), 270.0f) << "gravity_direction";
  EXPECT_EQ(words[14], kUnnamed) << "sprite_index: none";
  EXPECT_EQ(real(15), 1.0f) << "image_alpha";
  EXPECT_EQ(real(21), 1.0f) << "image_xscale";
  EXPECT_EQ(real(22), 1.0f) << "image_yscale";
  for (size_t alarm = 23; alarm <= 34; ++alarm) EXPECT_EQ(words[alarm], kUnnamed) << "alarm " << alarm - 23;
  EXPECT_EQ(words[35], kUnnamed) << "path_index without a path";
  EXPECT_EQ(real(39), 1.0f) << "path_scale without a path";
  EXPECT_EQ(real(42), 0.0f) << "xstart";
  EXPECT_EQ(words[46], 1u) << "visible";
  EXPECT_EQ(int32_t(words[47]), -1) << "mask_index";
  for (size_t field = 57; field <= 74; ++field) EXPECT_EQ(words[field], 0u) << "physics field " << field;
  EXPECT_EQ(words[75], kUnnamed) << "timeline_index without a timeline";
  EXPECT_EQ(words[76], 0u) << "timeline_running";
  (void)reply.ReadValue();  // layer
  (void)reply.ReadValue();  // sequence_instance
  const uint32_t variables = reply.U32();
  std::map<std::string, double> own;
  for (uint32_t i = 0; i < variables && !reply.Failed(); ++i) {
    const int32_t slot = reply.S32();
    const std::string name = slot == -1 ? reply.String() : std::to_string(slot);
    own[name] = reply.ReadValue().real;
  }
  ASSERT_FALSE(reply.Failed());
  EXPECT_EQ(reply.At(), bytes.size()) << "the variables end the reply";
  EXPECT_EQ(own["mine"], 7.0) << "sent by name before the game-data reply";
}

}  // namespace
}  // namespace app
