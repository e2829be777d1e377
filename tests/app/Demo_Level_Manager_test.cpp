// The level manager's frame in the real runner, headless on the virtual clock and checked through
// state dumps and the run's log: a dive counts down to its depth achievement while the hub stays
// idle, and the hub's burst of save requests from the store's hand-over is written at the
// sixteenth request and once more after the burst.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "tests/app/Demo_Run_Fixture.h"
#include "tests/app/Game_Save.h"

namespace app {
namespace {

using demo_run::Member;
using testing_support::Hold;

using testing_support::Key;

// A room entered with -room: the dump after frame 64 is the first to show its manager's 61st frame.
constexpr int kDiveFrame61 = 64;

class DemoLevelManagerTest : public demo_run::DemoRunTest {
 protected:
  json_object* Manager() { return Object("o_level_setup"); }
  double Number(json_object* p_object, const char* p_name) {
    return json_object_get_double(Member(p_object, p_name));
  }
  bool Flag(json_object* p_object, const char* p_name) {
    return json_object_get_boolean(Member(p_object, p_name));
  }
  // How often p_line stands in the run's log, and where first (npos when never).
  size_t Logged(const std::string& p_line, size_t* out_first = nullptr) {
    const std::string log = m_folder.Read("output.txt");
    size_t count = 0;
    for (size_t at = log.find(p_line); at != std::string::npos; at = log.find(p_line, at + 1)) {
      if (count == 0 && out_first) *out_first = at;
      ++count;
    }
    return count;
  }
};

// Each diving biome's manager waits 60 frames and ends its achievement check on the 61st, where it
// grants the biome's achievement (the store service that would record it is not available here);
// the hub's manager stays idle and never checks.
TEST_F(DemoLevelManagerTest, TheDive_EndsItsDepthAchievementCheckOnItsSixtyFirstFrameAndTheHubNever) {
  struct Case {
    const char* room;
    const char* biome;
    const char* state;
    bool is_dive;
  };
  for (const Case& c :
       {Case{"rm_shallows_01", "0", "expedition", true}, Case{"rm_glacial_01", "1", "expedition", true},
        Case{"rm_swamp_01", "2", "expedition", true}, Case{"rm_magma_01", "3", "expedition", true},
        Case{"rm_main_island", "5", "idle", false}}) {
    SCOPED_TRACE(c.room);
    ASSERT_NE(Play(kDiveFrame61 + 10, {},
                   DumpsAt({"-seed", "5", "-room", c.room, "-global", std::string("ocean_biome=") + c.biome,
                            "-global", "ocean_depth=0"},
                           {kDiveFrame61 - 1, kDiveFrame61})),
              nullptr);
    DumpAt(kDiveFrame61 - 1);
    EXPECT_STREQ(json_object_get_string(Member(Manager(), "state")), c.state);
    EXPECT_TRUE(Flag(Manager(), "check_depth_achievement"));
    EXPECT_EQ(Number(Manager(), "delay_depth_achievement"), c.is_dive ? 0 : 60);
    DumpAt(kDiveFrame61);
    EXPECT_EQ(Flag(Manager(), "check_depth_achievement"), !c.is_dive);
    EXPECT_EQ(Number(Manager(), "delay_depth_achievement"), c.is_dive ? -1 : 60);
    LastDump();
    EXPECT_EQ(Flag(Manager(), "check_depth_achievement"), !c.is_dive) << "checked once";
    EXPECT_EQ(Number(Manager(), "delay_depth_achievement"), c.is_dive ? -1 : 60);
  }
}

// A burst of save requests: the player hands twenty jellyfish to the island's store, holding the
// interact key, and every hand-over asks for a save (the rare slot-capacity node makes room for
// all twenty in the store's one slot). The sixteenth request is written at once,
// the last four 45 frames after the last of them; the progress then written holds the store's
// catch. The store sells nothing before the run ends.
TEST_F(DemoLevelManagerTest, TheStoresHandOver_IsSavedAtItsSixteenthRequestAndOnceMoreAfterTheBurst) {
  WriteProgress(R"({"is_tutorial_finished": true,)"
                R"( "skills_saved": {"o_skill_bubble_damage_01": 1, "o_skill_slot_capacity_05": 1},)"
                R"( "_all_inventories": {"player_inventory": {"name": "player_inventory", "slot_number": 1,)"
                R"( "slot_capacity": 87, "slots": [{"id": 0, "type": 0, "quantity": 20}]},)"
                R"( "store_inventory": {"name": "store_inventory", "slot_number": 1, "slot_capacity": 87,)"
                R"( "slots": [{"id": 0, "type": 0, "quantity": 0}]}}})");
  constexpr int kWalk = 60, kWalkFrames = 200, kHandOver = kWalk + kWalkFrames + 10, kHandOverFrames = 300;
  ASSERT_NE(Play(kHandOver + kHandOverFrames + 30,
                 {Hold(kWalk, Key('D'), kWalkFrames), Hold(kHandOver, Key('E'), kHandOverFrames)},
                 {"-seed", "5", "-room", "rm_main_island", "-global", "prestige_level=1"}),
            nullptr);
  size_t by_attempt = 0, by_time = 0;
  EXPECT_EQ(Logged("saved_by_attempt", &by_attempt), 1u) << m_folder.Read("output.txt");
  EXPECT_EQ(Logged("saved_by_time", &by_time), 1u);
  EXPECT_LT(by_attempt, by_time) << "the sixteenth request before the burst's end";
  EXPECT_EQ(json_object_get_string(Member(Object("o_level_setup"), "save_state")), std::string());
  EXPECT_EQ(Number(Object("o_level_setup"), "save_attempts"), 0);
  json_object* progress =
      json_tokener_parse(game_save::ProgressOf(m_folder.Read("Tessarine/save/Game.json")).c_str());
  ASSERT_NE(progress, nullptr);
  json_object* inventories = Member(progress, "_all_inventories");
  const auto front = [&](const char* p_inventory) {
    json_object* slot = json_object_array_get_idx(Member(Member(inventories, p_inventory), "slots"), 0);
    return json_object_get_int(Member(slot, "quantity"));
  };
  EXPECT_EQ(front("player_inventory"), 0) << "the saved progress has the catch handed over";
  EXPECT_EQ(front("store_inventory"), 20);
  json_object_put(progress);
}

}  // namespace
}  // namespace app
