// The rarities' looks in the demo game's player inventory, drawn by the real runner: a continued
// game whose saved inventory holds one pink species plain, silver and golden opens its panel on
// the island, where the ramp shader recolours the silver stack along the silver ramp and the
// golden one along the golden ramp, while the plain one keeps its pink.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "tests/app/Demo_Run_Fixture.h"

namespace app {
namespace {

using demo_run::Member;
using testing_support::Hold;
using testing_support::Tap;

// Four slots of capacity 4: the pink species (0) plain, silver and golden, the last slot empty.
constexpr const char* kRarities =
    R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_player_slots_01": 1, "o_skill_player_slots_02": 1},)"
    R"( "_all_inventories": {"player_inventory": {"name": "player_inventory",)"
    R"( "slot_number": 4, "slot_capacity": 4, "slots": [{"id": 0, "type": 0, "quantity": 1},)"
    R"( {"id": 0, "type": 1, "quantity": 1}, {"id": 0, "type": 2, "quantity": 1},)"
    R"( {"id": -1, "type": -1, "quantity": 0}]}}})";

// A step of D wakes the diver in the hammock; Tab opens the panel once the interface is in.
constexpr int kWake = 60;
constexpr int kOpen = kWake + 140;
constexpr int kDrawn = kOpen + 60;
constexpr int kKeyD = platform::kKeyA + ('D' - 'A');

// A slot's cell: this many GUI pixels either side of its centre (the slots stand 36 apart).
constexpr double kCellHalf = 14;
// A cell shows a look in this many pixels at least, and another look in this many at most.
constexpr size_t kLook = 100, kNone = 5;

bool Pink(int r, int g, int b) { return r > 180 && g < 150 && b > 180; }
// The silver ramp's light end: a light grey, cooler than the panel's white key and text.
bool Silver(int r, int g, int b) {
  return std::min({r, g, b}) > 180 && std::max({r, g, b}) < 252 && std::max({r, g, b}) - std::min({r, g, b}) < 30;
}
bool Gold(int r, int g, int b) { return r > 200 && g > 170 && b < 170 && r - b > 80; }

class DemoJellyfishRaritiesTest : public demo_run::DemoRunTest {
 protected:
  // The pixels of slot p_slot's cell in p_shot that p_test picks; the GUI (the camera's size)
  // stretched over the window.
  size_t InCell(const graphics::DecodedImage& p_shot, int p_slot, bool (*p_test)(int, int, int)) {
    json_object* slot = json_object_array_get_idx(Slots(), size_t(p_slot));
    const double scale = p_shot.width / Number(Member(m_root, "globals"), "camera_width");
    const double x = Number(slot, "_xx"), y = Number(slot, "_yy");
    const double width = p_shot.width, height = p_shot.height;
    return testing_support::CountInRegion(p_shot, (x - kCellHalf) * scale / width, (y - kCellHalf) * scale / height,
                                          (x + kCellHalf) * scale / width, (y + kCellHalf) * scale / height, p_test);
  }
  json_object* Slots() { return Member(Member(Object("o_turtle_player"), "inventory"), "slots"); }
};

TEST_F(DemoJellyfishRaritiesTest, TheInventoryPanelRecoloursSilverAndGoldenJellyfishAlongTheirRamps) {
  WriteProgress(kRarities);
  const graphics::DecodedImage shot = Screenshot(kDrawn, {Hold(kWake, kKeyD, 4), Tap(kOpen, platform::kKeyTab)},
                                                 {"-seed", "5", "-room", "rm_main_island"});
  ASSERT_GT(shot.width, 0);
  ASSERT_TRUE(json_object_get_boolean(Global("player_inventory_open")));
  const struct {
    int slot;
    int type;
    bool (*shows)(int, int, int);
    const char* look;
  } cases[] = {{0, 0, Pink, "its species' pink"},
               {1, 1, Silver, "the silver ramp's grey"},
               {2, 2, Gold, "the golden ramp's gold"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("slot ") + std::to_string(c.slot) + ", " + c.look);
    json_object* stack = Member(json_object_array_get_idx(Slots(), size_t(c.slot)), "jellyfish");
    ASSERT_EQ(json_object_get_int(Member(stack, "type")), c.type) << "kept in its place";
    EXPECT_GE(InCell(shot, c.slot, c.shows), kLook);
    for (bool (*other)(int, int, int) : {Pink, Silver, Gold}) {
      if (other != c.shows) {
        EXPECT_LE(InCell(shot, c.slot, other), kNone) << "no other rarity's look";
      }
    }
  }
}

}  // namespace
}  // namespace app
