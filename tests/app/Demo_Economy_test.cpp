// The island's economy in the real runner, headless on the virtual clock and checked through the
// state dump: the catch handed to the jellyfish store is sold, one jellyfish at a time, into the
// store chest's coins, which the player takes out as shell coins; and the time spent away from a
// saved game is caught up on return, the store selling its catch into the chest and the alchemy
// station making flasks of its coins, both kept by the save a second run loads.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "tests/app/Demo_Run_Fixture.h"
#include "tests/app/Game_Save.h"

namespace app {
namespace {

using demo_run::Member;

using testing_support::kKeyD;
using testing_support::kKeyE;

// A pink shallows jellyfish: 10 shell coins, six seconds of the store's work.
constexpr int kPinkValue = 10;

class DemoEconomyTest : public demo_run::DemoRunTest {
 protected:
  // To the store (as far as its panel test walks), and interact held there for three hand-overs.
  static constexpr int kWalk = 60, kWalkFrames = 200, kHandOver = kWalk + kWalkFrames + 10,
                       kHandOverFrames = 150;
  // A finished tutorial with one skill level bought and three pink jellyfish in the player's
  // inventory.
  void WriteThreePinkJellyfish() {
    WriteProgress(
        R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_bubble_damage_01": 1},)"
        R"( "_all_inventories": {"player_inventory": {"name": "player_inventory",)"
        R"( "slot_number": 1, "slot_capacity": 4, "slots": [{"id": 0, "type": 0, "quantity": 3}]}}})");
  }
  double Number(const char* p_global) { return json_object_get_double(Global(p_global)); }
  // The jellyfish in the first slot of an owner's inventory.
  int Front(const char* p_object) {
    json_object* owner = state_dump::ObjectOf(m_root, p_object);
    json_object* slot = json_object_array_get_idx(Member(Member(owner, "inventory"), "slots"), 0);
    return json_object_get_int(Member(Member(slot, "jellyfish"), "quantity"));
  }
};

// A finished tutorial with one skill level bought (prestige 1, so the stations can be used) and
// three pink jellyfish in the player's inventory. The player walks right to the store and holds
// interact until the store has all three; the store sells them one after the other into the
// chest's coins. The player then walks on to the chest beside the store and holds interact: the
// chest spills the coins, which the player picks up as shell coins.
TEST_F(DemoEconomyTest, TheCatchSoldAtTheStore_BecomesShellCoinsInTheChestForThePlayer) {
  WriteThreePinkJellyfish();
  // Three sales of 360 steps each after the hand-overs; then on to the chest and a long hold there.
  constexpr int kSold = kHandOver + kHandOverFrames + 3 * 360 + 60;
  constexpr int kToChestFrames = 30, kHold = kSold + kToChestFrames + 10, kEnd = kHold + 400;
  const std::vector<testing_support::PlayerAction> actions{
      testing_support::Hold(kWalk, kKeyD, kWalkFrames),
      testing_support::Hold(kHandOver, kKeyE, kHandOverFrames),
      testing_support::Hold(kSold, kKeyD, kToChestFrames), testing_support::Hold(kHold, kKeyE, kEnd - kHold)};
  const std::string sold_dump = m_folder.Path("state-" + std::to_string(kSold) + ".json");
  ASSERT_NE(Play(kEnd, actions,
                 {"-seed", "5", "-room", "rm_main_island", "-global", "prestige_level=1", "-statedumpat",
                  std::to_string(kSold)}),
            nullptr);

  // At the end: the chest emptied into the player's shell coins.
  EXPECT_EQ(Number("store_shell_coins"), 0) << "the chest emptied";
  EXPECT_EQ(Number("shell_coins"), 3 * kPinkValue)
      << "every coin picked up; the player stands at "
      << json_object_get_double(Member(state_dump::ObjectOf(m_root, "o_turtle_player"), "x"));

  // When the sales were done: the catch gone from the player and the store, its price in the chest.
  json_object_put(m_root);
  m_root = state_dump::Parse(m_folder.Read(sold_dump));
  ASSERT_NE(m_root, nullptr) << "no dump at frame " << kSold;
  EXPECT_EQ(Front("o_turtle_player"), 0) << "all three handed over";
  EXPECT_EQ(Front("o_jellyfish_store"), 0) << "all three sold";
  EXPECT_EQ(Number("store_shell_coins"), 3 * kPinkValue) << "their price in the chest";
  EXPECT_EQ(Number("shell_coins"), 0) << "none taken out yet";
}

// The same catch handed over, drawn: each jellyfish that lands in the store pops a small burst
// about it. Over the hold no tall blot of near-white covers the store and the player (a column of
// such pixels more than a few window pixels high; the store's awning stripes and the shore line
// are short), and the hand-over still ends with all three in the store.
TEST_F(DemoEconomyTest, TheCatchHandedToTheStore_LandsWithSmallBurstsNotABlotOverTheStore) {
  WriteThreePinkJellyfish();
  const std::initializer_list<int> kShots = {kHandOver + 40, kHandOver + 80, kHandOver + 120};
  constexpr int kEnd = kHandOver + kHandOverFrames;
  // The box about the store that is watched, in room pixels, and the tallest column allowed.
  constexpr double kAside = 48, kAbove = 72;
  constexpr int kNearWhite = 215, kTallest = 24;
  const std::vector<testing_support::PlayerAction> actions{
      testing_support::Hold(kWalk, kKeyD, kWalkFrames),
      testing_support::Hold(kHandOver, kKeyE, kHandOverFrames)};
  ASSERT_NE(Play(kEnd, actions,
                 DumpsAt({"-seed", "5", "-room", "rm_main_island", "-global", "prestige_level=1",
                          "-screenshot", m_folder.Path("shot.png")},
                         kShots)),
            nullptr);
  EXPECT_EQ(Front("o_jellyfish_store"), 3) << "all three handed over";
  for (const int frame : kShots) {
    SCOPED_TRACE("after frame " + std::to_string(frame));
    json_object* dump = KeptDumpAt(frame);
    ASSERT_NE(dump, nullptr);
    const graphics::DecodedImage image = Shot("shot-" + std::to_string(frame) + ".png");
    ASSERT_GT(image.width, 0);
    json_object* store = state_dump::ObjectOf(dump, "o_jellyfish_store");
    const WindowPoint left = WindowPointOf(dump, DemoRunTest::Number(store, "x") - kAside,
                                           DemoRunTest::Number(store, "y") - kAbove);
    const WindowPoint right =
        WindowPointOf(dump, DemoRunTest::Number(store, "x") + kAside, DemoRunTest::Number(store, "y"));
    int tallest = 0;
    for (int x = std::max(0, left.x); x < std::min(image.width, right.x); ++x)
      for (int y = std::max(0, left.y), run = 0; y < std::min(image.height, right.y); ++y) {
        const uint8_t* pixel = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
        run = pixel[0] >= kNearWhite && pixel[1] >= kNearWhite && pixel[2] >= kNearWhite ? run + 1 : 0;
        tallest = std::max(tallest, run);
      }
    EXPECT_LE(tallest, kTallest) << "a near-white blot over the store";
  }
}

// A game saved an hour ago with five pink jellyfish waiting in the store and three flask prices
// deposited at the alchemy station (3e14 coins, a flask costing 1e14). On return the hour is
// caught up in the island's first frame: the store sells the whole catch into the chest's coins
// and the station makes three flasks into its chest's store, spending the coins; the progress is
// saved, and a second run loads it.
TEST_F(DemoEconomyTest, TimeAwayFromASave_SellsTheStoresCatchAndMakesFlasksKeptAfterARestart) {
  const long long an_hour_ago = static_cast<long long>(std::time(nullptr)) - 3600;
  WriteProgress(
      R"({"is_tutorial_finished": true, "alchemy_station_available": true,)"
      R"( "alchemy_shell_coins": 300000000000000, "current_unix_time": )" +
      std::to_string(an_hour_ago) +
      R"(, "_all_inventories": {"store_inventory": {"name": "store_inventory",)"
      R"( "slot_number": 1, "slot_capacity": 10, "slots": [{"id": 0, "type": 0, "quantity": 5}]}}})");
  constexpr int kFrames = 150;
  ASSERT_NE(Play(kFrames, {}, {"-room", "rm_main_island"}), nullptr);
  EXPECT_EQ(Number("island_simulate_frames"), 0) << "the hour caught up";
  EXPECT_EQ(Number("store_shell_coins"), 5 * kPinkValue) << "the catch sold into the chest";
  EXPECT_EQ(Front("o_jellyfish_store"), 0);
  EXPECT_EQ(Number("alchemy_shell_coins"), 0) << "three prices spent";
  EXPECT_EQ(Number("store_flask_coins"), 3) << "three flasks in the chest's store";

  ASSERT_NE(Play(kFrames, {}, {"-room", "rm_main_island"}), nullptr);
  EXPECT_EQ(Number("store_shell_coins"), 5 * kPinkValue) << "kept by the save";
  EXPECT_EQ(Number("store_flask_coins"), 3) << "kept by the save";
  EXPECT_EQ(Front("o_jellyfish_store"), 0) << "nothing sold twice";
}

}  // namespace
}  // namespace app
