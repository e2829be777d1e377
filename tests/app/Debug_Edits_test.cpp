// The debugger's edit of one map value by its place against a real runner on the loopback: each
// place of the walk order takes the new value and keeps its key, a key that equals nothing (NaN)
// included, and a place past the end is refused without changing the map.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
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

// o_edits' Create: map 0 with the keys NaN (value 1) and "name" (value 2).
constexpr const char kEditsProgram[] = R"asm(
.code tsl_Object_o_edits_Create_0
  call.i ds_map_create 0
  pop.v.v $map$ global
  push.e 1
  conv.i.v
  push.d nan
  conv.d.v
  push.v $map$ global
  call.i ds_map_add 3
  popz.v
  push.e 2
  conv.i.v
  push.s "name"
  conv.s.v
  push.v $map$ global
  call.i ds_map_add 3
  popz.v
.end
)asm";

constexpr uint32_t kMapKind = 1;

struct MapEntry {
  ReplyReader::Value key;
  ReplyReader::Value value;
};

// Map 0's entries in the contents reply's order; its total in r_total.
std::vector<MapEntry> ReadMap(const std::vector<uint8_t>& p_reply, uint32_t* r_total) {
  ReplyReader reply(p_reply, 12);
  EXPECT_EQ(reply.U32(), 1u);
  EXPECT_EQ(reply.U32(), kMapKind);
  (void)reply.U32();  // index
  (void)reply.U32();  // start
  *r_total = reply.U32();
  std::vector<MapEntry> entries(*r_total == 0xFFFFFFFFu ? 0 : reply.U32());
  for (MapEntry& entry : entries) {
    entry.key = reply.ReadValue();
    entry.value = reply.ReadValue();
  }
  EXPECT_FALSE(reply.Failed());
  return entries;
}

bool SameKey(const ReplyReader::Value& p_left, const ReplyReader::Value& p_right) {
  if (p_left.kind != p_right.kind || p_left.text != p_right.text) return false;
  return (std::isnan(p_left.real) && std::isnan(p_right.real)) || p_left.real == p_right.real;
}

class DebugEditsTest : public testing_support::DebugLinkFixture {
 protected:
  void SetUp() override { WriteGame(testing_support::OneInstanceGame(kEditsProgram, "o_edits", false)); }

  std::vector<MapEntry> Map(Client& r_client, uint32_t* r_total) {
    return ReadMap(Ask(r_client, kDsContents, Payload().U32(1).U32(kMapKind).S32(0).S32(-1)), r_total);
  }
  uint32_t SetValue(Client& r_client, int32_t p_place, double p_value) {
    const std::vector<uint8_t> reply =
        Ask(r_client, kSetDsValue, Payload().U32(kMapKind).S32(0).S32(p_place).S32(0).U32(0).F64(p_value));
    return testing_support::U32At(reply, 12);
  }
};

TEST_F(DebugEditsTest, AMapValueIsSetByItsPlaceAndKeepsItsKey) {
  Client debugger;
  StartAndAttach(debugger);
  uint32_t total = 0;
  std::vector<MapEntry> before;
  for (int i = 0; i < 2000 && total != 2 && !HasFailure(); ++i) {
    before = Map(debugger, &total);
    if (total != 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(total, 2u) << Output();
  ASSERT_EQ(before.size(), 2u);

  struct Case {
    int32_t place;
    double value;
    uint32_t answer;
  };
  const Case cases[] = {{0, 40, 1}, {1, 41, 1}, {2, 42, 0}, {-1, 43, 0}};
  for (const Case& edit : cases) {
    SCOPED_TRACE("place " + std::to_string(edit.place));
    const std::vector<MapEntry> was = Map(debugger, &total);
    EXPECT_EQ(SetValue(debugger, edit.place, edit.value), edit.answer);
    const std::vector<MapEntry> now = Map(debugger, &total);
    EXPECT_EQ(total, 2u) << "an edit never adds an entry";
    ASSERT_EQ(now.size(), was.size());
    for (size_t p = 0; p < now.size(); ++p) {
      EXPECT_TRUE(SameKey(now[p].key, was[p].key)) << "the key at place " << p;
      const bool edited = edit.answer == 1 && int32_t(p) == edit.place;
      EXPECT_EQ(now[p].value.real, edited ? edit.value : was[p].value.real) << "the value at place " << p;
    }
  }
}

}  // namespace
}  // namespace app
