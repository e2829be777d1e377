// The demo's island hub in the real runner, entered with -room after the game's start-up: its level
// manager runs the hub, the player stands on its floor, and the hub submarine is moored at its
// place, hidden and closed before the first prestige, the upgrade station stands usable, and the
// hammock hangs broken on its tree;
// checked through the state dump. The tutorial counts as finished, so no opening scene takes the
// player. A new game's hub plays the opening scene first; then the tutorial's first task comes in,
// walking completes it and the next one comes. A continued game past its first prestige lets the
// player use the stations from its first step.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/Game_Save.h"
#include "tests/app/Input_Script.h"
#include "tests/app/Runner_Process.h"
#include "tests/app/State_Dump_Lookup.h"
#include "tests/app/State_Dump_Reader.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"

namespace app {
namespace {

using state_dump::Member;

// The island entered with -room and run for p_frames frames with the tutorial over: its state dump
// (null, and a failure, when the run fails or leaves none); the caller puts it.
json_object* IslandDump(const ::testing_support::TempFolder& p_folder, int p_frames) {
  testing_support::RunnerRun run = testing_support::RunRunner(
      {"-game", test_paths::kDemoData, "-headless", "-frames", std::to_string(p_frames), "-virtualclock",
       "-room", "rm_main_island", "-global", "is_tutorial_finished=1", "-statedump",
       p_folder.Path("state.json")},
      p_folder.Path("output.txt"), {"XDG_DATA_HOME=" + p_folder.Root()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
  json_object* root = state_dump::Parse(p_folder.Read("state.json"));
  EXPECT_NE(root, nullptr) << p_folder.Read("state.json");
  return root;
}

TEST(DemoIslandTest, TheHubRunsWithItsManagerAndHoldsTheSubmarineClosedBeforeTheFirstPrestige) {
  ::testing_support::TempFolder folder;
  const std::string dump = folder.Path("state.json");
  testing_support::RunnerRun run = testing_support::RunRunner(
      {"-game", test_paths::kDemoData, "-headless", "-frames", "90", "-virtualclock", "-room",
       "rm_main_island", "-global", "is_tutorial_finished=1", "-statedump", dump},
      folder.Path("output.txt"), {"XDG_DATA_HOME=" + folder.Root()});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
  json_object* root = state_dump::Parse(folder.Read("state.json"));
  ASSERT_NE(root, nullptr) << folder.Read("state.json");
  EXPECT_STREQ(json_object_get_string(Member(root, "room")), "rm_main_island");
  json_object* instances = Member(root, "instances");
  EXPECT_EQ(json_object_get_int(Member(instances, "o_level_setup")), 1);
  EXPECT_EQ(json_object_get_int(Member(instances, "o_submarine_travel")), 1);
  EXPECT_EQ(json_object_get_int(Member(instances, "o_upgrade_area")), 1);
  json_object* station = state_dump::ObjectOf(root, "o_upgrade_area");
  EXPECT_TRUE(json_object_get_boolean(Member(station, "can_be_used"))) << "usable once the tutorial is over";
  EXPECT_FALSE(json_object_get_boolean(Member(station, "is_selected")))
      << "out of range of the player's start";
  json_object* globals = Member(root, "globals");
  EXPECT_EQ(json_object_get_int(Member(globals, "game_mode")), 0) << "the hub's mode";
  EXPECT_EQ(json_object_get_int(Member(globals, "prestige_level")), 0);
  EXPECT_EQ(json_object_get_int(Member(globals, "interactable_ui")), -4) << "no screen open";
  json_object* submarine = state_dump::ObjectOf(root, "o_submarine_travel");
  EXPECT_STREQ(json_object_get_string(Member(submarine, "state")), "biome");
  EXPECT_STREQ(json_object_get_string(Member(submarine, "reveal_state")), "block");
  EXPECT_EQ(json_object_get_int(Member(submarine, "range")), 96);
  EXPECT_FALSE(json_object_get_boolean(Member(submarine, "do_draw_self")))
      << "not shown before the first prestige";
  EXPECT_FALSE(json_object_get_boolean(Member(submarine, "is_selected")));
  // The hammock hangs on the tree it overlaps and draws it at its offset from the hammock; before
  // its upgrade it looks broken.
  EXPECT_EQ(json_object_get_int(Member(instances, "o_hammock")), 1);
  json_object* hammock = state_dump::ObjectOf(root, "o_hammock");
  EXPECT_STREQ(json_object_get_string(Member(hammock, "state")), "destroy");
  EXPECT_EQ(json_object_get_int(Member(hammock, "trees_attached_n")), 1);
  json_object* tree = state_dump::ObjectOf(root, "o_island_tree_02");
  EXPECT_FALSE(json_object_get_boolean(Member(tree, "do_draw_self")));
  EXPECT_EQ(json_object_get_int(Member(tree, "x")), json_object_get_int(Member(tree, "tree_xoffset")))
      << "drawn in the hammock's own frame";
  json_object* player = state_dump::ObjectOf(root, "o_turtle_player");
  EXPECT_STREQ(json_object_get_string(Member(player, "state")), "sleep") << "a new game wakes on its marker";
  EXPECT_EQ(json_object_get_int(Member(player, "y")), 432) << "standing by its feet on the island's floor";
  json_object_put(root);
}

// The hub's stations stand by their feet on the island's floor, as the player does, so the distance
// each measures from its reference point to the player's feet runs along the ground: the player's
// horizontal distance from it, over which its range reaches as far as it says.
TEST(DemoIslandTest, TheStationsStandOnTheFloorAndMeasureTheirRangeAlongIt) {
  constexpr double kFloor = 432;
  ::testing_support::TempFolder folder;
  json_object* root = IslandDump(folder, 30);
  ASSERT_NE(root, nullptr);
  json_object* player = state_dump::ObjectOf(root, "o_turtle_player");
  const double player_x = json_object_get_double(Member(player, "x"));
  EXPECT_EQ(json_object_get_double(Member(player, "y")), kFloor);
  for (const char* name :
       {"o_upgrade_area", "o_store_chest", "o_jellyfish_store", "o_alchemy_station", "o_alchemy_chest"}) {
    SCOPED_TRACE(name);
    json_object* station = state_dump::ObjectOf(root, name);
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(json_object_get_double(Member(station, "y")), kFloor);
    EXPECT_EQ(json_object_get_double(Member(station, "range_yoffset")), 0);
    const double reference_x = json_object_get_double(Member(station, "x")) +
                               json_object_get_double(Member(station, "range_xoffset"));
    EXPECT_DOUBLE_EQ(json_object_get_double(Member(station, "dis")), std::abs(player_x - reference_x));
  }
  json_object_put(root);
}

// The island entered, its instances made: its creation code has set the camera's offset for the
// island (-16) and the parallax layers' (220) after every Create event; its first spawn marker is
// the one for the way back from a dive (0); its first offset zone pushes 32 to the right as the
// player walks right through it, eased at 0.15 at both sides; every tree keeps its state.
TEST(DemoIslandTest, TheIslandsCodeSetsItsCameraOffsetsMarkersZonesAndTrees) {
  ::testing_support::TempFolder folder;
  json_object* root = IslandDump(folder, 20);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(json_object_get_double(state_dump::GlobalOf(root, "room_camera_yoffset")), -16);
  EXPECT_EQ(json_object_get_double(state_dump::GlobalOf(root, "parallax_camera_yoffset")), 220);
  EXPECT_EQ(state_dump::CountOf(root, "o_turtle_player_spawn_fixed"), 2);
  EXPECT_EQ(json_object_get_int(
                Member(state_dump::ObjectOf(root, "o_turtle_player_spawn_fixed"), "spawn_location")),
            0);
  json_object* zone = state_dump::ObjectOf(root, "o_camera_offset");
  EXPECT_EQ(json_object_get_double(Member(zone, "xoffset")), 32);
  EXPECT_EQ(json_object_get_double(Member(zone, "xorientation_progress")), -1);
  EXPECT_DOUBLE_EQ(json_object_get_double(Member(zone, "lerp_progress_min")), 0.15);
  EXPECT_DOUBLE_EQ(json_object_get_double(Member(zone, "lerp_progress_max")), 0.15);
  for (const char* tree :
       {"o_island_tree_01", "o_island_tree_02", "o_island_tree_03", "o_island_tree_04", "o_island_tree_05"})
    EXPECT_TRUE(json_object_get_boolean(Member(state_dump::ObjectOf(root, tree), "preserve_state"))) << tree;
  json_object_put(root);
}

// The first run comes to the island with coins in the alchemy station and 10,000 steps to catch up:
// the station makes its flasks into the chest's store at once, and the progress is saved; the
// second run on the same save area loads them.
TEST(DemoIslandTest, TheAlchemyStationsCatchUp_TurnsCoinsIntoFlasksThatASecondRunLoads) {
  ::testing_support::TempFolder folder;
  const std::string dump = folder.Path("state.json");
  auto run = [&](std::vector<std::string> p_more) {
    std::vector<std::string> arguments{
        "-game", test_paths::kDemoData, "-headless",  "-frames", "150", "-virtualclock",
        "-room", "rm_main_island",      "-statedump", dump};
    arguments.insert(arguments.end(), p_more.begin(), p_more.end());
    testing_support::RunnerRun result =
        testing_support::RunRunner(arguments, folder.Path("output.txt"), {"XDG_DATA_HOME=" + folder.Root()});
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(result.output.find("ERROR"), std::string::npos) << result.output;
    json_object* root = state_dump::Parse(folder.Read("state.json"));
    EXPECT_NE(root, nullptr);
    return root;
  };
  json_object* first =
      run({"-global", "is_tutorial_finished=1", "-global", "alchemy_station_available=1", "-global",
           "alchemy_shell_coins=500000000000000", "-global", "island_simulate_frames=10000"});
  ASSERT_NE(first, nullptr);
  json_object* globals = Member(first, "globals");
  EXPECT_EQ(json_object_get_int(Member(globals, "store_flask_coins")), 2)
      << "two flasks of 3840 steps in 10,000";
  EXPECT_EQ(json_object_get_double(Member(globals, "alchemy_shell_coins")), 3e14) << "two prices spent";
  EXPECT_EQ(json_object_get_int(Member(globals, "island_simulate_frames")), 0);
  json_object_put(first);
  json_object* second = run({});
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(json_object_get_int(Member(Member(second, "globals"), "store_flask_coins")), 2)
      << "kept by the save";
  json_object_put(second);
}

// The opening scene ends by frame 1200 and leaves the player tired for a while, which walking
// wears off; D (right) held from frame 1360 walks the tiredness off and then the sixty rested
// steps of the first task, and the second task (the hub submarine) is up sixty-one steps later.
TEST(DemoIslandTest, ANewGamesTutorialPutsUpItsFirstTaskAfterTheOpeningAndWalkingCompletesIt) {
  constexpr int kWalk = 1360, kEnd = 1720;
  ::testing_support::TempFolder folder;
  const std::string playback = folder.Path("walk.rec");
  testing_support::WritePlayerActions(playback, kEnd,
                                      {testing_support::Hold(kWalk, platform::kKeyA + ('D' - 'A'), 320)});
  testing_support::RunnerRun run = testing_support::RunRunner(
      {"-game", test_paths::kDemoData, "-headless", "-frames", std::to_string(kEnd), "-virtualclock",
       "-playback", playback, "-room", "rm_main_island", "-statedump", folder.Path("state.json")},
      folder.Path("output.txt"), {"XDG_DATA_HOME=" + folder.Root()});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
  json_object* root = state_dump::Parse(folder.Read("state.json"));
  ASSERT_NE(root, nullptr) << folder.Read("state.json");
  EXPECT_FALSE(json_object_get_boolean(Member(Member(root, "globals"), "in_cutscene")))
      << "the opening is over";
  json_object* tutorial = state_dump::ObjectOf(root, "o_tutorial_setup");
  EXPECT_DOUBLE_EQ(json_object_get_double(Member(tutorial, "tutorial_state")), 1.5)
      << "the first task done, the second up";
  json_object* tasks = Member(tutorial, "tasks");
  ASSERT_GE(json_object_array_length(tasks), 1u);
  json_object* last = json_object_array_get_idx(tasks, json_object_array_length(tasks) - 1);
  EXPECT_STREQ(json_object_get_string(Member(last, "task_text")), "tutorial_task_02");
  EXPECT_FALSE(json_object_get_boolean(Member(last, "completed")));
  json_object_put(root);
}

// A continued game: its save holds the skill levels bought, from which the island's upgrade station
// works the prestige out as the room starts; the player, made after it, may use the stations'
// interfaces from the first prestige on, as a new game's tutorial allows them only from there.
TEST(DemoIslandTest, AContinuedGamePastItsFirstPrestige_LetsThePlayerUseTheStations) {
  struct Case {
    const char* skills;
    int prestige;
    bool can_use_ui;
  };
  for (const Case& c : {Case{"{}", 0, false}, Case{R"({"o_skill_submarine": 1})", 1, true}}) {
    ::testing_support::TempFolder folder;
    std::filesystem::create_directories(folder.Path("Tessarine/save"));
    folder.Write("Tessarine/save/Game.json",
                 game_save::FileOf(std::string(R"({"is_tutorial_finished": true, "skills_saved": )") +
                                   c.skills + "}"));
    testing_support::RunnerRun run = testing_support::RunRunner(
        {"-game", test_paths::kDemoData, "-headless", "-frames", "90", "-virtualclock", "-room",
         "rm_main_island", "-statedump", folder.Path("state.json")},
        folder.Path("output.txt"), {"XDG_DATA_HOME=" + folder.Root()});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    json_object* root = state_dump::Parse(folder.Read("state.json"));
    ASSERT_NE(root, nullptr) << folder.Read("state.json");
    EXPECT_EQ(json_object_get_int(Member(Member(root, "globals"), "prestige_level")), c.prestige) << c.skills;
    EXPECT_EQ(json_object_get_boolean(Member(state_dump::ObjectOf(root, "o_turtle_player"), "can_use_ui")),
              c.can_use_ui)
        << c.skills;
    json_object_put(root);
  }
}

}  // namespace
}  // namespace app
