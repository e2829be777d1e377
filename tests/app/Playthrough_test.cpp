// The whole demo game played through by the real runner, headless on the virtual clock with a fixed
// seed, from an empty save area: the recording written from tests/app/playthrough/Playthrough.steps
// is played back run by run on one save area, with a state dump after each stage's frame (and at
// the end of a run, beside the progress it saved), and every stage is checked in road order. A
// stage that differs names itself, the last stage reached and the state that differed, so that a
// change of the game that throws the recording off course says where.

#include <gtest/gtest.h>
#include <json-c/json.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runner/host/Host.h"
#include "tests/app/Game_Save.h"
#include "tests/app/Playthrough_Steps.h"
#include "tests/app/Runner_Process.h"
#include "tests/app/State_Dump_Reader.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"

namespace app {
namespace {

// The tutorial's progress through its tasks is not in the saved progress, so the road from the
// island through the dive, the sale and the bought skill to the pause menu's save is one run of
// 5,300 frames: the sanitizer build
// plays 15 to 25 frames a second of processor time on a busy machine (210 to 355 s for that run),
// past the common guard of 240 s. This test gets its own guard, well above that and still far below
// what a hung run would use.
constexpr int kPlaythroughHungAfterSeconds = 800;

// Debian's script that runs a program on a display of its own (package xvfb, scripts/deps).
constexpr char kXvfbRun[] = "/usr/bin/xvfb-run";

enum class Test { Is, AtLeast, Above, Absent };

// One thing a stage's dump must hold: the value at a dotted path ("globals.shell_coins",
// "objects.o_turtle_player.0.state") is a text, or a number compared with Test, or (Absent) there is
// none (an object without instances, whose value is left unused).
struct Expect {
  const char* stage;
  const char* path;
  Test test;
  std::variant<double, const char*> value;
};

// What each stage of the road must show, in road order (the stages of the steps file).
const Expect kRoad[] = {
    {"logo", "room", Test::Is, "rm_logo"},
    {"title", "room", Test::Is, "rm_title"},
    {"title", "globals.in_game", Test::Is, 0.0},
    {"island", "room", Test::Is, "rm_main_island"},
    {"island", "globals.in_game", Test::Is, 1.0},
    {"island", "globals.prestige_level", Test::Is, 0.0},
    {"island", "instances.o_tutorial_setup", Test::Is, 1.0},
    {"island", "instances.o_upgrade_area", Test::Is, 1.0},
    {"island", "globals.in_cutscene", Test::Is, 1.0},
    {"opening", "objects.o_tutorial_setup.0.tutorial_state", Test::Is, 0.0},
    {"opening", "globals.in_cutscene", Test::Is, 1.0},
    {"opening", "globals.shell_coins", Test::Is, 0.0},
    {"walked", "objects.o_tutorial_setup.0.tutorial_state", Test::Is, 1.5},
    {"walked", "objects.o_upgrade_area.0.can_be_used", Test::Is, 1.0},
    {"tree", "globals.skill_tree_ui", Test::Is, 1.0},
    {"bought", "globals.skills_saved.o_skill_submarine", Test::Is, 1.0},
    {"bought", "globals.total_skill_levels_upgraded", Test::Is, 1.0},
    {"bought", "globals.shell_coins", Test::Is, 0.0},
    {"bought", "globals.prestige_level", Test::Is, 1.0},
    {"bought", "globals.in_cutscene", Test::Is, 1.0},
    {"moored", "globals.in_cutscene", Test::Is, 0.0},
    {"moored", "objects.o_tutorial_setup.0.tutorial_state", Test::Is, 2.0},
    {"moored", "objects.o_submarine_travel.0.do_draw_self", Test::Is, 1.0},
    {"moored", "objects.o_submarine_travel.0.state", Test::Is, "biome"},
    {"travel", "objects.o_submarine_travel.0.state", Test::Is, "confirm"},
    {"travel", "objects.o_submarine_travel.0.biome_slots.0.is_confirmed", Test::Is, 1.0},
    {"travel", "objects.o_submarine_travel.0.biome_slots.0.is_unlocked", Test::Is, 1.0},
    {"travel", "objects.o_submarine_travel.0.biome_slots.1.is_unlocked", Test::Is, 0.0},
    {"dive", "room", Test::Is, "rm_shallows_01"},
    {"dive", "globals.ocean_biome", Test::Is, 0.0},
    {"dive", "globals.ocean_depth", Test::Is, 0.0},
    {"dive", "objects.o_level_setup.0.state", Test::Is, "expedition"},
    {"dive", "objects.o_turtle_player.0.state", Test::Is, "swim"},
    // The travelling submarine handed its motion to the dive's own and went.
    {"dive", "objects.o_submarine_travel", Test::Absent, 0.0},
    {"dive", "objects.o_level_setup.0.change_submarine", Test::Is, 0.0},
    {"dive", "objects.o_submarine_leave.0.vel_start", Test::Above, 0.0},
    {"dive", "instances.o_camera", Test::Is, 1.0},
    {"dive", "objects.o_camera.0.state", Test::Is, 2.0},
    {"banner", "objects.o_camera.0.state", Test::Is, 2.0},
    {"banner", "objects.o_turtle_player.0.title_state", Test::Is, "idle"},
    {"banner", "objects.o_turtle_player.0.title_name", Test::Is, "shallows_title"},
    {"caught", "objects.o_turtle_player.0.inventory.slots.0.jellyfish.quantity", Test::AtLeast, 1.0},
    {"caught", "objects.o_turtle_player.0.inventory.slots.0.jellyfish.name", Test::Is, "jl_shallows_pink"},
    {"delivered", "globals.jellyfishes_collected", Test::AtLeast, 1.0},
    {"delivered", "objects.o_tutorial_setup.0.tutorial_state", Test::Is, 3.0},
    {"delivered", "objects.o_submarine_leave.0.can_be_used", Test::Is, 1.0},
    {"leaving", "objects.o_submarine_leave.0.state", Test::Is, "confirm"},
    {"results", "objects.o_level_setup.0.state", Test::Is, "results"},
    {"results", "globals.is_showing_results", Test::Is, 1.0},
    {"results", "objects.o_turtle_player.0.state", Test::Is, "leave"},
    {"results", "objects.o_turtle_player.0.inventory.slots.0.jellyfish.quantity", Test::AtLeast, 1.0},
    {"home", "room", Test::Is, "rm_main_island"},
    {"home", "objects.o_turtle_player.0.inventory.slots.0.jellyfish.quantity", Test::AtLeast, 1.0},
    {"home", "objects.o_tutorial_setup.0.tutorial_state", Test::Is, 4.0},
    {"home", "globals.transitioning", Test::Is, 0.0},
    {"home", "objects.o_turtle_player.0.state", Test::Is, "idle"},
    {"home", "instances.o_camera", Test::Is, 1.0},
    {"store", "objects.o_tutorial_setup.0.tutorial_state", Test::Is, 4.5},
    {"store", "globals.can_use_store", Test::Is, 1.0},
    {"handed", "objects.o_turtle_player.0.inventory.slots.0.jellyfish.quantity", Test::Is, 0.0},
    {"handed", "objects.o_jellyfish_store.0.inventory.slots.0.jellyfish.quantity", Test::Is, 1.0},
    {"handed", "objects.o_tutorial_setup.0.tutorial_state", Test::Is, 5.0},
    {"sold", "objects.o_jellyfish_store.0.inventory.slots.0.jellyfish.quantity", Test::Is, 0.0},
    {"sold", "globals.store_shell_coins", Test::Is, 10.0},
    {"sold", "globals.shell_coins", Test::Is, 0.0},
    {"earned", "globals.store_shell_coins", Test::Is, 0.0},
    {"earned", "globals.shell_coins", Test::Is, 10.0},
    {"earned", "globals.is_tutorial_finished", Test::Is, 1.0},
    {"earned", "instances.o_tutorial_setup", Test::Absent, 0.0},
    {"skill", "globals.skill_tree_ui", Test::Is, 1.0},
    {"skill", "globals.skills_saved.o_skill_oxygen_tank_01", Test::Is, 1.0},
    {"skill", "globals.shell_coins", Test::Is, 5.0},
    {"skill", "objects.o_turtle_player.0.base_oxygen", Test::Is, 110.0},
    {"skill", "objects.o_turtle_player.0.oxygen_max", Test::Is, 110.0},
    {"saved", "room", Test::Is, "rm_title"},
    {"saved", "files.game_json", Test::Is, 1.0},
    {"saved", "saved.is_tutorial_finished", Test::Is, 1.0},
    {"saved", "saved.shell_coins", Test::Is, 5.0},
    {"saved", "saved.skills_saved.o_skill_oxygen_tank_01", Test::Is, 1.0},
    {"saved", "saved.skills_saved.o_skill_submarine", Test::Is, 1.0},
    {"continued", "room", Test::Is, "rm_main_island"},
    {"continued", "globals.is_tutorial_finished", Test::Is, 1.0},
    {"continued", "globals.shell_coins", Test::Is, 5.0},
    {"continued", "globals.skills_saved.o_skill_oxygen_tank_01", Test::Is, 1.0},
    {"continued", "globals.prestige_level", Test::Is, 1.0},
    {"continued", "objects.o_turtle_player.0.base_oxygen", Test::Is, 110.0},
    {"continued", "instances.o_tutorial_setup", Test::Absent, 0.0},
    {"depths", "objects.o_submarine_travel.0.state", Test::Is, "biome"},
    {"depths", "objects.o_submarine_travel.0.biome_slots_n", Test::Above, 1.0},
    {"depths", "objects.o_submarine_travel.0.biome_slots.0.is_unlocked", Test::Is, 1.0},
    {"depths", "objects.o_submarine_travel.0.biome_slots.1.is_unlocked", Test::Is, 0.0},
};

json_object* At(json_object* p_root, const std::string& p_path) {
  json_object* node = p_root;
  std::istringstream parts(p_path);
  for (std::string part; node && std::getline(parts, part, '.');) {
    json_object* next = nullptr;
    if (json_object_is_type(node, json_type_array))
      next = json_object_array_get_idx(node, size_t(std::stoul(part)));
    else if (!json_object_object_get_ex(node, part.c_str(), &next))
      next = nullptr;
    node = next;
  }
  return node;
}

// What differs from p_expect in p_root, or the empty text when nothing does.
std::string Differs(json_object* p_root, const Expect& p_expect) {
  json_object* found = At(p_root, p_expect.path);
  const std::string shown = found ? json_object_to_json_string_ext(found, JSON_C_TO_STRING_PLAIN) : "missing";
  if (p_expect.test == Test::Absent)
    return found ? std::string(p_expect.path) + " is " + shown + ", not missing" : "";
  if (const char* const* text = std::get_if<const char*>(&p_expect.value)) {
    if (found && json_object_is_type(found, json_type_string) &&
        json_object_get_string(found) == std::string(*text))
      return {};
    return std::string(p_expect.path) + " is " + shown + ", not \"" + *text + "\"";
  }
  const double want = std::get<double>(p_expect.value);
  const bool number =
      found && (json_object_is_type(found, json_type_int) || json_object_is_type(found, json_type_double) ||
                json_object_is_type(found, json_type_boolean));
  const double have = number ? json_object_get_double(found) : NAN;
  const bool ok = number && (p_expect.test == Test::Is        ? have == want
                             : p_expect.test == Test::AtLeast ? have >= want
                                                              : have > want);
  if (ok) return {};
  const char* relation = p_expect.test == Test::Is        ? ""
                         : p_expect.test == Test::AtLeast ? "at least "
                                                          : "above ";
  std::ostringstream text;
  text << p_expect.path << " is " << shown << ", not " << relation << want;
  return text.str();
}

class PlaythroughTest : public ::testing::Test {
 protected:
  // The runner on the demo for p_frames frames with p_arguments, on this test's save area. A run
  // that fails is reported here; its stages are still checked in the dumps it left, so that the
  // report names the last stage reached.
  //
  // With p_desktop ("1280x720"), the run is drawn in a window on an X display of that size of its
  // own (Xvfb) instead of headless. The window, the display and the game's layout are all there, but
  // with no screenshot taken the run rasterises next to nothing (-drawwatched); should anything read
  // drawing back, the run says it was not exact and runs again drawing everything.
  void Run(int p_frames, std::vector<std::string> p_arguments, const std::string& p_desktop = {}) {
    std::vector<std::string> arguments{
        "-game", test_paths::kDemoData, "-frames", std::to_string(p_frames), "-virtualclock", "-seed", "7"};
    arguments.insert(arguments.end(), p_arguments.begin(), p_arguments.end());
    std::string program = test_paths::kRunner;
    std::vector<std::string> environment{"XDG_DATA_HOME=" + m_folder.Path("home")};
    if (p_desktop.empty()) {
      arguments.push_back("-headless");
    } else {
      arguments.insert(arguments.begin(),
                       {"-a", "-s", "-screen 0 " + p_desktop + "x24 -nolisten tcp", test_paths::kRunner});
      arguments.push_back("-drawwatched");
      program = kXvfbRun;
      environment.insert(environment.end(), {"SDL_VIDEODRIVER=x11", "LP_NUM_THREADS=1"});
    }
    testing_support::RunnerRun run = RunOnce(program, arguments, environment);
    if (!p_desktop.empty() && run.exit_code == host::kExitInexactDrawing) {
      std::fprintf(stderr, "The drawn run was not exact; it runs again drawing everything\n");
      arguments.pop_back();
      run = RunOnce(program, arguments, environment);
    }
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
  }
  testing_support::RunnerRun RunOnce(const std::string& p_program,
                                     const std::vector<std::string>& p_arguments,
                                     const std::vector<std::string>& p_environment) {
    testing_support::RunnerRun run;
    const pid_t child =
        testing_support::StartProgram(p_program, p_arguments, m_folder.Path("output.txt"), p_environment);
    EXPECT_GT(child, 0);
    if (child <= 0) return run;
    testing_support::WaitForChild(child, run, kPlaythroughHungAfterSeconds);
    run.output = testing_support::ReadWholeFile(m_folder.Path("output.txt"));
    return run;
  }
  // The dump p_name parsed, or null when the run left none.
  json_object* Dump(const std::string& p_name) {
    const std::string text = m_folder.Read(p_name);
    return text.empty() ? nullptr : state_dump::Parse(text);
  }
  // The end of run p_name's dump, with the saved progress as "saved" and whether Game.json was
  // written at all as "files.game_json".
  json_object* EndDump(const std::string& p_name) {
    json_object* root = Dump(p_name + ".json");
    if (!root) return nullptr;
    const std::string saved = m_folder.Read("home/Tessarine/save/Game.json");
    json_object* progress =
        saved.empty() ? nullptr : json_tokener_parse(game_save::ProgressOf(saved).c_str());
    if (progress) json_object_object_add(root, "saved", progress);
    json_object* files = json_object_new_object();
    json_object_object_add(files, "game_json", json_object_new_boolean(!saved.empty()));
    json_object_object_add(root, "files", files);
    return root;
  }

  ::testing_support::TempFolder m_folder;
};

TEST_F(PlaythroughTest, TheRecordedRoadFromANewGameToASavedSkillKeptOnTheNextStart) {
  const testing_support::Playthrough script = testing_support::ReadPlaythrough(test_paths::kPlaythroughSteps);
  std::vector<std::string> staged;
  std::string reached = "the start";
  // Checks the stage p_stage in p_root (taking it over; null: the run left no dump there): true
  // when it holds everything kRoad asks of it.
  const auto check = [&](const std::string& p_stage, int p_frame, json_object* p_root) {
    std::string differences = p_root ? "" : "\n  no state dump";
    for (const Expect& expect : kRoad)
      if (p_root && p_stage == expect.stage)
        if (std::string difference = Differs(p_root, expect); !difference.empty())
          differences += "\n  " + difference;
    json_object_put(p_root);
    staged.push_back(p_stage);
    EXPECT_TRUE(differences.empty()) << "the playthrough went off course at stage " << p_stage << " (frame "
                                     << p_frame << "); the last stage reached: " << reached << differences;
    reached = p_stage;
    return differences.empty();
  };
  for (const testing_support::PlaythroughRun& run : script.runs) {
    const std::string recording = m_folder.Path(run.name + ".rec");
    testing_support::WritePlayerActions(recording, run.frames, run.actions);
    std::vector<std::string> arguments = run.options;
    arguments.insert(arguments.end(),
                     {"-playback", recording, "-statedump", m_folder.Path(run.name + ".json")});
    for (const testing_support::PlaythroughStage& stage : run.stages)
      arguments.insert(arguments.end(), {"-statedumpat", std::to_string(stage.frame)});
    Run(run.frames, arguments);
    if (HasFatalFailure()) return;
    for (const testing_support::PlaythroughStage& stage : run.stages)
      if (!check(stage.name, stage.frame, Dump(run.name + "-" + std::to_string(stage.frame) + ".json")))
        return;
    if (!run.end_stage.empty() && !check(run.end_stage, run.frames, EndDump(run.name))) return;
    if (HasFailure()) return;
  }
  for (const Expect& expect : kRoad)
    EXPECT_NE(std::find(staged.begin(), staged.end(), expect.stage), staged.end())
        << "the steps file has no stage " << expect.stage;
}

// The road recorded headless, on its 1024 x 768 display, watched as README says: in a window on a
// desktop of another size, with -displaysize 1024x768, the game lays its interface out as it
// was recorded, so the recorded pointer lands on the skill tree's first node and buys it. (On the
// desktop's own size the pointer misses the node, and nothing is bought.)
class PlaythroughWatchTest : public PlaythroughTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PlaythroughWatchTest, TheRecordedRoadWatchedInAWindowBuysTheFirstSkillOnAnyDesktop) {
  if (access(kXvfbRun, X_OK) != 0) GTEST_SKIP() << kXvfbRun << " is not installed (scripts/deps installs it)";
  const testing_support::Playthrough script = testing_support::ReadPlaythrough(test_paths::kPlaythroughSteps);
  const auto run_named = [&](const std::string& p_name) {
    const auto found =
        std::find_if(script.runs.begin(), script.runs.end(),
                     [&](const testing_support::PlaythroughRun& p_run) { return p_run.name == p_name; });
    EXPECT_NE(found, script.runs.end()) << "the steps file has no run " << p_name;
    return found;
  };
  const auto start = run_named("start");
  const auto road = run_named("road");
  if (HasFailure()) return;
  const auto bought =
      std::find_if(road->stages.begin(), road->stages.end(),
                   [](const testing_support::PlaythroughStage& p_stage) { return p_stage.name == "bought"; });
  ASSERT_NE(bought, road->stages.end()) << "the steps file's road has no stage bought";
  for (const testing_support::PlaythroughRun* run : {&*start, &*road}) {
    const std::string recording = m_folder.Path(run->name + ".rec");
    testing_support::WritePlayerActions(recording, run->frames, run->actions);
    std::vector<std::string> arguments = run->options;
    arguments.insert(arguments.end(),
                     {"-playback", recording, "-statedump", m_folder.Path(run->name + ".json")});
    if (run == &*start) {
      Run(run->frames, arguments);
    } else {
      arguments.insert(arguments.end(), {"-displaysize", "1024x768"});
      Run(bought->frame, arguments, GetParam());
    }
    if (HasFailure()) return;
  }
  json_object* root = Dump("road.json");
  ASSERT_NE(root, nullptr) << "the watched road left no state dump";
  std::string differences;
  for (const Expect& expect : kRoad)
    if (std::string_view(expect.stage) == "bought")
      if (std::string difference = Differs(root, expect); !difference.empty())
        differences += "\n  " + difference;
  json_object_put(root);
  EXPECT_TRUE(differences.empty()) << "on a " << GetParam()
                                   << " desktop the watched road did not buy the skill:" << differences;
}

INSTANTIATE_TEST_SUITE_P(Desktops, PlaythroughWatchTest, ::testing::Values("1280x720", "1920x1080"));

}  // namespace
}  // namespace app
