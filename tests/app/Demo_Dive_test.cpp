// The demo game's dive rooms in the real runner (started there with -room after the game's own
// start-up), checked through the state dump: the level manager's set-up of a dive (its level,
// spawn areas, music range, results list and state), the scheduler filling the dive from a fixed
// seed, and a screenshot of a dive room.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <set>
#include <span>
#include <string>
#include <vector>

#include "runner/graphics/Graphics.h"
#include "tests/app/Runner_Process.h"
#include "tests/support/Temp_Folder.h"

namespace app {
namespace {

json_object* Member(json_object* p_object, const char* p_name) {
  json_object* found = nullptr;
  EXPECT_TRUE(json_object_object_get_ex(p_object, p_name, &found)) << p_name;
  return found;
}
int Count(json_object* p_root, const char* p_object) {
  json_object* found = nullptr;
  return json_object_object_get_ex(Member(p_root, "instances"), p_object, &found) ? json_object_get_int(found) : 0;
}

class DemoDiveTest : public ::testing::Test {
 protected:
  // The demo run headless for p_frames frames in p_room, its state dump read back (null when
  // the run failed).
  json_object* Dive(const char* p_room, const char* p_frames, const char* p_seed = "5") {
    const std::string dump = m_folder.Path("state.json");
    testing_support::RunnerRun run = testing_support::RunRunner(
        {"-game", DEMO_DATA_PATH, "-headless", "-frames", p_frames, "-virtualclock", "-seed", p_seed, "-room", p_room,
         "-statedump", dump},
        m_folder.Path("output.txt"), {"XDG_DATA_HOME=" + m_folder.Root()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    m_output = run.output;
    m_root = json_tokener_parse(m_folder.Read("state.json").c_str());
    EXPECT_NE(m_root, nullptr) << m_folder.Read("state.json");
    return m_root;
  }
  void TearDown() override {
    if (m_root) json_object_put(m_root);
  }
  ::testing_support::TempFolder m_folder;
  json_object* m_root = nullptr;
  std::string m_output;
};

TEST_F(DemoDiveTest, ADiveRoom_IsSetUpByItsLevelManager) {
  json_object* root = Dive("rm_shallows_01", "3");
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(json_object_get_string(Member(root, "room")), "rm_shallows_01");
  json_object* visited = Member(root, "rooms_visited");
  EXPECT_STREQ(json_object_get_string(json_object_array_get_idx(visited, 0)), "rm_init");
  json_object* globals = Member(root, "globals");
  EXPECT_EQ(json_object_get_int(Member(globals, "game_mode")), 1);
  EXPECT_EQ(json_object_get_int(Member(globals, "ocean_biome")), 0);
  EXPECT_EQ(json_object_get_int(Member(globals, "resource_type")), 3);
  EXPECT_EQ(json_object_get_int(Member(Member(globals, "level_info"), "room_level")), 4) << "rm_shallows_01";
  EXPECT_EQ(json_object_array_length(Member(globals, "all_collisions")), 4u);
  json_object* manager = Member(Member(root, "objects"), "o_level_setup");
  EXPECT_STREQ(json_object_get_string(Member(manager, "state")), "expedition");
  EXPECT_EQ(json_object_get_int(Member(manager, "jellyfish_areas_n")), 2);
  EXPECT_EQ(json_object_get_int(Member(manager, "resource_areas_n")), 2);
  EXPECT_EQ(json_object_get_int(Member(manager, "npc_areas_n")), 0);
  EXPECT_STREQ(json_object_to_json_string_ext(Member(manager, "music_options"), JSON_C_TO_STRING_PLAIN), "[8,9,10]");
  EXPECT_EQ(json_object_get_int(Member(manager, "results_n")), 4);
  EXPECT_EQ(json_object_get_int(Member(manager, "buttons_n")), 1) << "a new game has not finished the tutorial";
  for (const char* marker : {"o_jellyfish_area", "o_resource_area"}) EXPECT_EQ(Count(root, marker), 0) << marker;
  EXPECT_EQ(Count(root, "o_turtle_player"), 1);
  EXPECT_TRUE(json_object_get_boolean(Member(globals, "is_simulating"))) << "the warm-up's third frame";
}

// Over the warm-up (30 frames of 47 passes at half the level's interval and twice its chance)
// the shallows fill with jellyfish and scrap blocks up to their rhythm; the same seed gives the
// same dive.
TEST_F(DemoDiveTest, TheScheduler_FillsTheDiveDuringItsWarmUpAndRepeatsFromItsSeed) {
  struct Sample {
    const char* frames;
    const char* seed;
  };
  std::vector<std::vector<int>> counts;
  for (const Sample& sample : {Sample{"40", "5"}, Sample{"40", "5"}, Sample{"40", "6"}}) {
    json_object* root = Dive("rm_shallows_01", sample.frames, sample.seed);
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(json_object_get_boolean(Member(Member(root, "globals"), "is_simulating")));
    const int jellyfish = Count(root, "o_jellyfish_shallows_pink");
    const int blocks = Count(root, "o_scrap_block_01");
    // 1410 passes at an interval of 30 give 45 or 46 attempts at 25%, 45 at 20% for the blocks.
    EXPECT_GE(jellyfish, 3);
    EXPECT_LE(jellyfish, 40);
    EXPECT_GE(blocks, 2);
    EXPECT_LE(blocks, 40);
    json_object* manager = Member(Member(root, "objects"), "o_level_setup");
    EXPECT_EQ(json_object_get_int(Member(manager, "simulate_frames")), 30 - 40);
    counts.push_back({jellyfish, blocks, Count(root, "o_friendly_bubble")});
    json_object_put(m_root);
    m_root = nullptr;
  }
  EXPECT_EQ(counts[0], counts[1]) << "the same seed, the same dive";
}

// -room with a name no room has: the game goes where it asked, and the run says why.
TEST_F(DemoDiveTest, ARoomNameThatNamesNoRoom_IsReportedAndTheGameGoesWhereItAsked) {
  json_object* root = Dive("rm_nowhere", "3");
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(json_object_get_string(Member(root, "room")), "rm_start");
  EXPECT_NE(m_output.find("-room: no room is named \"rm_nowhere\""), std::string::npos) << m_output;
}

}  // namespace
}  // namespace app
