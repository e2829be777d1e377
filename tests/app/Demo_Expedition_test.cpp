// One dive of the demo game in the real runner, from its set-up to the hub, played back from the
// recording of tests/app/expedition/Expedition.steps (headless, virtual clock, seed 5) on a save
// area whose progress owns the submarine storage with its automatic output, the catch insurances
// and four starfish, and watched through a state dump after each stage: the manager sets the dive
// up and its scheduler fills the water during the warm-up, the starfish catch jellyfish that fly
// to the player, the oxygen runs low (its warning look pulsing) and out and ends the dive, the
// results list the catch, and the leave button moves the catch into the storage and takes the
// submarine home, where the store sells it.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/Game_Save.h"
#include "tests/app/Playthrough_Steps.h"
#include "tests/app/Runner_Process.h"
#include "tests/app/State_Dump_Reader.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"

namespace app {
namespace {

// The dive runs about 2,300 frames: the sanitizer build plays 15 to 25 a second of processor time
// on a busy machine, so the run gets a guard of its own above the common one.
constexpr int kDiveHungAfterSeconds = 600;

// The progress the dive starts from: the tutorial over, the storage and its automatic output owned,
// a death's loss cut to 15% by the three insurances, four starfish that shoot jellyfish near the
// player.
constexpr const char* kProgress = R"({"is_tutorial_finished": true, "submarine_storage_available": true,
  "skills_saved": {"o_skill_submarine": 1, "o_skill_storage_auto_output": 1,
    "o_skill_jellyfish_insurance_01": 1, "o_skill_jellyfish_insurance_02": 1,
        "o_skill_jellyfish_insurance_03": 1,
    "o_skill_starfish_number_01": 2, "o_skill_starfish_number_02": 2,
    "o_skill_starfish_damage_01": 2, "o_skill_starfish_damage_02": 2}})";

// The value at a dotted path of a dump ("objects.o_level_setup.0.state": the state of the first
// o_level_setup; array elements by index), or null when the path leads nowhere.
json_object* Find(json_object* p_root, const std::string& p_path) {
  json_object* node = p_root;
  std::istringstream parts(p_path);
  for (std::string part; node && std::getline(parts, part, '.');) {
    json_object* next = nullptr;
    if (json_object_is_type(node, json_type_array))
      next = json_object_array_get_idx(node, size_t(std::stoul(part)));
    else
      json_object_object_get_ex(node, part.c_str(), &next);
    node = next;
  }
  return node;
}

// The dive's steps file, in tests/app/expedition beside the playthrough's folder.
std::string StepsFile() {
  return (std::filesystem::path(test_paths::kPlaythroughSteps).parent_path().parent_path() / "expedition" /
          "Expedition.steps")
      .string();
}

class DemoExpeditionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (auto& [name, dump] : m_stages) json_object_put(dump);
  }
  // Plays the steps file's one run on a save area holding kProgress and reads the dump of every
  // stage.
  void PlayTheDive() {
    const testing_support::Playthrough script = testing_support::ReadPlaythrough(StepsFile());
    ASSERT_EQ(script.runs.size(), 1u);
    const testing_support::PlaythroughRun& run = script.runs.front();
    std::filesystem::create_directories(m_folder.Path("home/Tessarine/save"));
    m_folder.Write("home/Tessarine/save/Game.json", game_save::FileOf(kProgress));
    const std::string recording = m_folder.Path("dive.rec");
    testing_support::WritePlayerActions(recording, run.frames, run.actions);
    std::vector<std::string> arguments{"-game",
                                       test_paths::kDemoData,
                                       "-headless",
                                       "-frames",
                                       std::to_string(run.frames),
                                       "-virtualclock",
                                       "-seed",
                                       "5",
                                       "-playback",
                                       recording,
                                       "-statedump",
                                       m_folder.Path("dive.json")};
    arguments.insert(arguments.end(), run.options.begin(), run.options.end());
    for (const testing_support::PlaythroughStage& stage : run.stages)
      arguments.insert(arguments.end(), {"-statedumpat", std::to_string(stage.frame)});
    testing_support::RunnerRun result;
    const pid_t child =
        testing_support::StartProgram(test_paths::kRunner, arguments, m_folder.Path("output.txt"),
                                      {"XDG_DATA_HOME=" + m_folder.Path("home")});
    ASSERT_GT(child, 0);
    testing_support::WaitForChild(child, result, kDiveHungAfterSeconds);
    result.output = testing_support::ReadWholeFile(m_folder.Path("output.txt"));
    ASSERT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(result.output.find("ERROR"), std::string::npos) << result.output;
    for (const testing_support::PlaythroughStage& stage : run.stages) {
      json_object* dump = state_dump::Parse(m_folder.Read("dive-" + std::to_string(stage.frame) + ".json"));
      ASSERT_NE(dump, nullptr) << "no state dump after stage " << stage.name;
      m_stages[stage.name] = dump;
    }
  }
  json_object* At(const std::string& p_stage, const std::string& p_path) {
    json_object* found = m_stages.count(p_stage) ? Find(m_stages[p_stage], p_path) : nullptr;
    EXPECT_NE(found, nullptr) << "stage " << p_stage << " has no " << p_path;
    return found;
  }
  std::string Text(const std::string& p_stage, const std::string& p_path) {
    json_object* found = At(p_stage, p_path);
    return found ? json_object_get_string(found) : "";
  }
  double Number(const std::string& p_stage, const std::string& p_path) {
    json_object* found = At(p_stage, p_path);
    return found ? json_object_get_double(found) : -1;
  }
  bool Flag(const std::string& p_stage, const std::string& p_path) {
    json_object* found = At(p_stage, p_path);
    return found && json_object_get_boolean(found);
  }
  // How many instances of p_object live at p_stage (0 when none).
  int64_t Count(const std::string& p_stage, const std::string& p_object) {
    json_object* found = m_stages.count(p_stage) ? Find(m_stages[p_stage], "instances." + p_object) : nullptr;
    return found ? json_object_get_int64(found) : 0;
  }

  ::testing_support::TempFolder m_folder;
  std::map<std::string, json_object*> m_stages;
};

constexpr const char* kPlayer = "objects.o_turtle_player.0.";
constexpr const char* kLevel = "objects.o_level_setup.0.";
constexpr const char* kJellyfish = "o_jellyfish_shallows_pink";

std::string Player(const char* p_path) {
  return std::string(kPlayer) + p_path;
}
std::string Level(const char* p_path) {
  return std::string(kLevel) + p_path;
}

TEST_F(DemoExpeditionTest, ADiveRunsFromItsSetUpThroughItsCatchAndItsEndToTheHubWithTheCatch) {
  PlayTheDive();
  ASSERT_FALSE(HasFatalFailure());
  {
    SCOPED_TRACE("set up: the manager's first frame, the player riding inside the dive's submarine");
    EXPECT_EQ(Text("set_up", "room"), "rm_shallows_01");
    EXPECT_EQ(Number("set_up", "globals.game_mode"), 1);
    EXPECT_EQ(Text("set_up", Level("state")), "expedition");
    EXPECT_TRUE(Flag("set_up", "globals.is_simulating"));
    EXPECT_EQ(Number("set_up", Level("jellyfish_areas_n")), 2);
    EXPECT_EQ(Count("set_up", "o_jellyfish_area"), 0) << "the markers became areas and went";
    EXPECT_EQ(Text("set_up", Player("state")), "cutscene");
  }
  {
    SCOPED_TRACE("warm-up: the scheduler spawns at high speed before the dive is shown");
    EXPECT_TRUE(Flag("warm_up", "globals.is_simulating"));
    EXPECT_GE(Count("warm_up", kJellyfish), 3);
  }
  {
    SCOPED_TRACE("filled: the warm-up over, the water full and the starfish summoned");
    EXPECT_FALSE(Flag("filled", "globals.is_simulating"));
    EXPECT_GE(Count("filled", kJellyfish), 10);
    EXPECT_EQ(Count("filled", "o_starfish_friend"), 4);
    EXPECT_GT(Number("filled", "globals.completion_time"), Number("warm_up", "globals.completion_time"));
  }
  {
    SCOPED_TRACE("caught: a jellyfish shot by the starfish enters the inventory as it is caught");
    EXPECT_GE(Number("caught", Player("inventory.slots.0.jellyfish.quantity")), 1);
    EXPECT_EQ(Text("caught", Player("inventory.slots.0.jellyfish.name")), "jl_shallows_pink");
  }
  {
    SCOPED_TRACE("delivered: its bubble has flown to the player and the catch is counted");
    EXPECT_GE(Number("delivered", "globals.jellyfishes_collected"), 1);
    EXPECT_EQ(Text("delivered", Level("state")), "expedition");
  }
  {
    SCOPED_TRACE("gasping: the oxygen runs low and its warning look pulses through the screen and the sound");
    EXPECT_EQ(Text("gasping", Player("state")), "swim");
    EXPECT_GT(Number("gasping", Player("oxygen_warn_amount")), 0);
    EXPECT_GT(Number("gasping", "globals.low_oxygen_lerp"), 0.1);
    EXPECT_LT(Number("gasping", "globals.saturation"), 0.99) << "the colours drain";
    EXPECT_GT(Number("gasping", "globals.ef_lpf_amount"), 0) << "the sound is muffled";
    EXPECT_NEAR(Number("gasping", "globals.ef_hpf_amount") * 4, Number("gasping", "globals.ef_lpf_amount"),
                1e-9);
  }
  const double carried = Number("out_of_air", Player("inventory.slots.0.jellyfish.quantity"));
  {
    SCOPED_TRACE("out of air: the oxygen has run out and the player has lost its share of the catch");
    EXPECT_EQ(Text("out_of_air", Player("state")), "dead");
    EXPECT_EQ(Number("out_of_air", Player("oxygen")), 0);
    EXPECT_TRUE(Flag("out_of_air", Player("did_lose_jellyfish")));
    EXPECT_GE(carried, 1) << "the insurances keep most of the catch";
    EXPECT_EQ(Number("out_of_air", "globals.jellyfishes_collected"), carried);
    EXPECT_LT(Number("out_of_air", "globals.low_oxygen_lerp"), Number("gasping", "globals.low_oxygen_lerp"))
        << "the warning look fades with the player out of play";
  }
  {
    SCOPED_TRACE("results: the rescue bubble reached the submarine, which ended the dive");
    EXPECT_EQ(Text("results", Level("state")), "results");
    EXPECT_TRUE(Flag("results", "globals.is_showing_results"));
    EXPECT_EQ(Text("results", Player("state")), "leave");
    EXPECT_EQ(Text("results", Level("results.2.value_ref")), "jellyfishes_collected");
    EXPECT_EQ(Number("results", Level("results.2.lerp_in")), 1) << "the catch's row has popped in";
    EXPECT_EQ(Number("results", Level("results.3.lerp_in")), 1) << "and the scrap's after it";
    EXPECT_EQ(Number("results", "globals.jellyfishes_collected"), carried);
    EXPECT_GT(Number("results", "globals.completion_time"), 30000) << "more than half a minute of diving";
    EXPECT_EQ(Number("results", Level("buttons_n")), 2) << "leave and restart";
  }
  {
    SCOPED_TRACE("transferred: the leave button moved the catch into the storage and set off");
    EXPECT_EQ(Number("transferred", Player("inventory.slots.0.jellyfish.quantity")), 0);
    EXPECT_EQ(Number("transferred", Player("submarine_inventory.slots.0.jellyfish.quantity")), carried);
    EXPECT_EQ(Text("transferred", Player("submarine_inventory.slots.0.jellyfish.name")), "jl_shallows_pink");
    EXPECT_FALSE(Flag("transferred", Level("can_use_buttons")));
    EXPECT_TRUE(Flag("transferred", "globals.transitioning"));
    EXPECT_EQ(Number("transferred", "globals.completion_time"), Number("results", "globals.completion_time"))
        << "the dive's time stopped with the dive";
  }
  {
    SCOPED_TRACE("home: the hub's store sold the storage's catch in the catch-up of the dive's frames");
    EXPECT_EQ(Text("home", "room"), "rm_main_island");
    EXPECT_EQ(Number("home", "globals.game_mode"), 0);
    EXPECT_EQ(Number("home", "globals.island_simulate_frames"), 0);
    EXPECT_EQ(Number("home", Player("submarine_inventory.slots.0.jellyfish.quantity")), 0);
    EXPECT_GT(Number("home", "globals.store_shell_coins"), 0);
  }
}

}  // namespace
}  // namespace app
