// A glacial dive in the real runner, whose first level drains 40 oxygen every 51 steps, with 20
// crystals gathered (set with -global): the oxygen falls under water; the player dies when it
// runs out, loses the share of its catch that its 0.9 kept-bonus gives (18 of the 20 crystals,
// the kept share rounded up), and its bubble carries it back to the submarine, which ends the dive
// on its results; a click on the results' leave button takes it back up to the island, where its
// oxygen is full again. Checked through state dumps written along one run.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app {
namespace {

using demo_run::Member;
using testing_support::Click;
using testing_support::MoveMouse;

// Frames of the run: under water with some oxygen spent (the level's first drains come after the
// dive's start-up, the oxygen icon's slide-in and the drain's grace), dead and carried into the
// submarine with the results coming in, the pointer on the results' leave button (at (213, 264)
// of the 512 x 384 interface, twice that in the headless window) and its clicks, and back on the
// island.
constexpr int kUnderWater = 300;
constexpr int kInTheSubmarine = 440;
constexpr int kPointAtLeave = 600;
constexpr int kLeaveClicks[] = {620, 660};
constexpr int kLeaveX = 427, kLeaveY = 528;
constexpr int kOnTheIsland = 1000;

class DemoDiveOxygenTest : public demo_run::DemoRunTest {
 protected:
  // The dump written after frame p_frame of the run.
  json_object* DumpAt(int p_frame) {
    json_object* root = json_tokener_parse(m_folder.Read("state-" + std::to_string(p_frame) + ".json").c_str());
    EXPECT_NE(root, nullptr) << "frame " << p_frame;
    m_dumps.push_back(root);
    return root;
  }
  void TearDown() override {
    for (json_object* root : m_dumps) json_object_put(root);
    DemoRunTest::TearDown();
  }
  static double Number(json_object* p_object, const char* p_name) {
    return json_object_get_double(Member(p_object, p_name));
  }
  std::vector<json_object*> m_dumps;
};

TEST_F(DemoDiveOxygenTest, OutOfOxygenThePlayerDiesLosesItsShareDriftsToTheSubmarineAndBreathesAgainAbove) {
  std::vector<testing_support::PlayerAction> presses{MoveMouse(kPointAtLeave, kLeaveX, kLeaveY)};
  for (int frame : kLeaveClicks) presses.push_back(Click(frame, kLeaveX, kLeaveY));
  ASSERT_NE(Play(kOnTheIsland, presses,
                 {"-room", "rm_glacial_01", "-global", "ocean_biome=1", "-global", "ocean_depth=0", "-global",
                  "crystal_coins=20", "-global", "crystal_collected=20", "-seed", "5", "-statedumpat",
                  std::to_string(kUnderWater), "-statedumpat", std::to_string(kInTheSubmarine)}),
            nullptr);

  json_object* diving = state_dump::ObjectOf(DumpAt(kUnderWater), "o_turtle_player");
  EXPECT_STREQ(json_object_get_string(Member(diving, "state")), "swim");
  EXPECT_LT(Number(diving, "oxygen"), Number(diving, "oxygen_max")) << "the level's drain has begun";
  EXPECT_GT(Number(diving, "oxygen"), 0.0);

  json_object* inside = DumpAt(kInTheSubmarine);
  json_object* player = state_dump::ObjectOf(inside, "o_turtle_player");
  EXPECT_STREQ(json_object_get_string(Member(player, "state")), "leave") << "died, carried in and gone inside";
  EXPECT_EQ(Number(player, "oxygen"), 0);
  EXPECT_TRUE(json_object_get_boolean(Member(player, "did_lose_jellyfish")));
  EXPECT_EQ(Number(player, "total_bonus_player_jellyfish_kept"), 0.9);
  json_object* globals = Member(inside, "globals");
  EXPECT_EQ(json_object_get_int(Member(globals, "crystal_coins")), 2) << "ceil(20 x 0.1) kept";
  EXPECT_EQ(json_object_get_int(Member(globals, "crystal_collected")), 2);
  json_object* submarine = state_dump::ObjectOf(inside, "o_submarine_leave");
  EXPECT_LT(std::hypot(Number(player, "x") - Number(submarine, "x"), Number(player, "y") - Number(submarine, "y")),
            64.0)
      << "at the submarine";
  EXPECT_STREQ(json_object_get_string(Member(state_dump::ObjectOf(inside, "o_level_setup"), "state")), "results");

  EXPECT_STREQ(json_object_get_string(Member(m_root, "room")), "rm_main_island");
  json_object* above = state_dump::ObjectOf(m_root, "o_turtle_player");
  EXPECT_EQ(Number(above, "oxygen"), Number(above, "oxygen_max")) << "full again on the island";
  EXPECT_GT(Number(above, "oxygen_max"), 0.0);
}

}  // namespace
}  // namespace app
