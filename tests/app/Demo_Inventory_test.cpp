// The player's inventory of the demo game in the real runner, across a restart: a continued game
// whose saved inventory holds one species in two stacks apart finds it sorted on the island (the
// stacks merged, the other species after it, the freed slot empty); leaving for the title from
// the pause menu saves it so, and the next run restores it and draws it in the open panel, the
// rare stack in its rarity's colours.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "tests/app/Demo_Run_Fixture.h"
#include "tests/app/Game_Save.h"

namespace app {
namespace {

using demo_run::Member;
using testing_support::Hold;
using testing_support::PlayerAction;
using testing_support::Tap;

// Four slots (the diver's one, one bought and two more bought) of capacity 4: common jellyfish of
// species 2 in slots 0 and 2, two rare ones of species 0 between, the last slot empty.
constexpr const char* kUnsorted =
    R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_player_slots_01": 1, "o_skill_player_slots_02": 1},)"
    R"( "_all_inventories": {"player_inventory": {"name": "player_inventory",)"
    R"( "slot_number": 4, "slot_capacity": 4, "slots": [{"id": 2, "type": 0, "quantity": 1},)"
    R"( {"id": 0, "type": 1, "quantity": 2}, {"id": 2, "type": 0, "quantity": 3},)"
    R"( {"id": -1, "type": -1, "quantity": 0}]}}})";
constexpr int kSlots = 4;
constexpr const char* kSorted = "2/0/4 0/1/2 -1/-1/0 -1/-1/0";

// The pause menu's root page in play: the first Down takes the selection from the pointer, two
// more reach Main menu, whose first Enter asks and second confirms, saving.
constexpr int kPause = 60;
constexpr int kConfirm = kPause + 60;
constexpr int kSaved = kConfirm + 120;
// A step of D wakes the diver in the hammock; Tab opens the panel once the interface is in.
constexpr int kWake = 60;
constexpr int kOpen = kWake + 140;
constexpr int kKeyD = platform::kKeyA + ('D' - 'A');

class DemoInventoryTest : public demo_run::DemoRunTest {
 protected:
  void SetUp() override { WriteProgress(kUnsorted); }
  // The stacks of an inventory's slots as "id/type/quantity" words; the stack is the
  // slot's p_stack member, or the slot itself in the saved form.
  static std::string Stacks(json_object* p_slots, const char* p_stack) {
    std::string words;
    for (size_t i = 0; i < size_t(kSlots) && i < json_object_array_length(p_slots); ++i) {
      json_object* slot = json_object_array_get_idx(p_slots, i);
      json_object* stack = p_stack ? Member(slot, p_stack) : slot;
      words += (i ? " " : "") + std::to_string(json_object_get_int(Member(stack, "id"))) + "/" +
               std::to_string(json_object_get_int(Member(stack, "type"))) + "/" +
               std::to_string(json_object_get_int(Member(stack, "quantity")));
    }
    return words;
  }
  json_object* PlayerInventory() { return Member(Object("o_turtle_player"), "inventory"); }
};

TEST_F(DemoInventoryTest, TheSavedInventoryIsSortedOnTheIslandSavedSoAndRestoredAfterARestart) {
  const std::vector<PlayerAction> leave{Tap(kPause, platform::kKeyEscape),      Tap(kPause + 15, platform::kKeyDown),
                                        Tap(kPause + 20, platform::kKeyDown),  Tap(kPause + 25, platform::kKeyDown),
                                        Tap(kPause + 40, platform::kKeyEnter), Tap(kConfirm, platform::kKeyEnter)};
  ASSERT_NE(Play(kSaved, leave, DumpsAt({"-seed", "5", "-room", "rm_main_island"}, {kPause - 1})), nullptr);
  EXPECT_STREQ(json_object_get_string(Member(m_root, "room")), "rm_title") << "left for the title";
  DumpAt(kPause - 1);
  EXPECT_EQ(json_object_get_int(Member(PlayerInventory(), "slot_number")), kSlots);
  EXPECT_EQ(Stacks(Member(PlayerInventory(), "slots"), "jellyfish"), kSorted) << "sorted when the player fetched it";

  json_object* saved = json_tokener_parse(game_save::ProgressOf(m_folder.Read("Tessarine/save/Game.json")).c_str());
  ASSERT_NE(saved, nullptr);
  json_object* inventory = Member(Member(saved, "_all_inventories"), "player_inventory");
  EXPECT_EQ(Stacks(Member(inventory, "slots"), nullptr), kSorted) << "saved sorted";
  json_object_put(saved);

  const graphics::DecodedImage shot = Screenshot(kOpen + 60, {Hold(kWake, kKeyD, 4), Tap(kOpen, platform::kKeyTab)},
                                                 DumpsAt({"-seed", "5", "-room", "rm_main_island"}, {kOpen - 1}));
  EXPECT_EQ(Stacks(Member(PlayerInventory(), "slots"), "jellyfish"), kSorted) << "restored";
  EXPECT_TRUE(json_object_get_boolean(Global("player_inventory_open")));
  // The open panel in the bottom left quarter: its dark blue face (20, 35, 70), the yellow bells
  // of the first stack's species and the second's pink species recoloured along the silver ramp
  // to a light grey, with no pink left.
  const auto in_panel = [&shot](const std::function<bool(int, int, int)>& p_test) {
    return testing_support::CountInRegion(shot, 0, 0.75, 1.0 / 3, 1, p_test);
  };
  EXPECT_GE(in_panel([](int r, int g, int b) { return r == 20 && g == 35 && b == 70; }), 10000u);
  EXPECT_GE(in_panel([](int r, int g, int b) { return r > 180 && g > 170 && b < 140; }), 300u) << "yellow bells";
  const auto light_grey = [](int r, int g, int b) {
    return std::min({r, g, b}) > 180 && std::max({r, g, b}) - std::min({r, g, b}) < 30;
  };
  EXPECT_GE(in_panel(light_grey), 300u) << "silver bells";
  EXPECT_LE(in_panel([](int r, int g, int b) { return r > 180 && g < 150 && b > 180; }), 20u) << "no pink bells";
}

}  // namespace
}  // namespace app
