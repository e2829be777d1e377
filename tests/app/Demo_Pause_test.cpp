// The demo game in the real runner, driven by a played-back input file: the pause action opens
// the pause menu once, driven by the input manager that asked for it, and the menu holds the game
// paused; the input manager's cursor follows it. -room brings the game back to the start-up's
// first room, a playing room, once the start-up's cut to the logo has run. In a dive, the pause
// menu's audio page turns the general volume down and its screen page switches the window mode,
// both kept by a second run; a screenshot shows the paused dive behind the menu.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <fstream>
#include <string>
#include <vector>

#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "tests/app/Escape_Press.h"
#include "tests/app/Input_Script.h"
#include "tests/app/Runner_Process.h"
#include "tests/app/Shot_Colours.h"
#include "tests/app/State_Dump_Lookup.h"
#include "tests/app/State_Dump_Reader.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"

namespace app {
namespace {

using state_dump::Member;

TEST(DemoPauseTest, ThePauseActionOpensThePauseMenuOnceForTheInputManagerThatAsked) {
  ::testing_support::TempFolder folder;
  const std::string playback = folder.Path("escape.rec");
  const std::string dump = folder.Path("state.json");
  testing_support::WriteEscapePress(playback, 60, 30);
  testing_support::RunnerRun run = testing_support::RunRunner(
      {"-game", test_paths::kDemoData, "-headless", "-frames", "60", "-virtualclock", "-playback", playback,
       "-room", "rm_start", "-statedump", dump},
      folder.Path("output.txt"), {"XDG_DATA_HOME=" + folder.Root()});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
  json_object* root = state_dump::Parse(folder.Read("state.json"));
  ASSERT_NE(root, nullptr) << folder.Read("state.json");
  EXPECT_STREQ(json_object_get_string(Member(root, "room")), "rm_start")
      << "back in the start-up's first room";
  EXPECT_EQ(json_object_get_int(Member(Member(root, "instances"), "o_pause")), 1) << "one menu for one press";
  json_object* globals = Member(root, "globals");
  EXPECT_TRUE(json_object_get_boolean(Member(globals, "in_game")))
      << "the start-up's first room is no room outside play";
  EXPECT_TRUE(json_object_get_boolean(Member(globals, "pause"))) << "the open menu holds the game paused";
  const int input_id = json_object_get_int(Member(state_dump::ObjectOf(root, "o_input"), "id"));
  EXPECT_EQ(std::string(json_object_get_string(Member(globals, "menu_inputs"))),
            "ref instance " + std::to_string(input_id));
  json_object* cursor = state_dump::ObjectOf(root, "o_cursor");
  EXPECT_EQ(std::string(json_object_get_string(Member(cursor, "input"))),
            "ref instance " + std::to_string(input_id))
      << "the cursor follows the input manager";
  json_object_put(root);
}

// The pause menu in the first biome's first dive: Escape opens it on the root page (resume,
// options, exit); in play the pointer holds the selection, so the first Down only takes it for
// the keys and the second moves to Options, which Enter opens.
constexpr int kPaused = 30;
constexpr int kPauseOptions = kPaused + 30;

std::vector<testing_support::PlayerAction> PauseThenOptions() {
  using testing_support::Tap;
  return {Tap(kPaused, platform::kKeyEscape), Tap(kPaused + 15, platform::kKeyDown),
          Tap(kPaused + 20, platform::kKeyDown), Tap(kPauseOptions - 5, platform::kKeyEnter)};
}

testing_support::RunnerRun RunDive(::testing_support::TempFolder& p_folder, int p_frames,
                                   const std::vector<testing_support::PlayerAction>& p_actions,
                                   const std::string& p_shot = "") {
  const std::string playback = p_folder.Path("input.rec");
  testing_support::WritePlayerActions(playback, p_frames, p_actions);
  std::vector<std::string> arguments{"-game",
                                     test_paths::kDemoData,
                                     "-frames",
                                     std::to_string(p_frames),
                                     "-virtualclock",
                                     "-seed",
                                     "5",
                                     "-playback",
                                     playback,
                                     "-room",
                                     "rm_shallows_01",
                                     "-global",
                                     "ocean_biome=0",
                                     "-global",
                                     "ocean_depth=0",
                                     "-statedump",
                                     p_folder.Path("state.json")};
  std::vector<std::string> environment{"XDG_DATA_HOME=" + p_folder.Root()};
  if (p_shot.empty()) {
    arguments.push_back("-headless");
  } else {
    arguments.insert(arguments.end(), {"-screenshot", p_shot});
    environment.insert(environment.end(),
                       {"SDL_VIDEODRIVER=offscreen", "GALLIUM_DRIVER=llvmpipe", "RUNNER_WINDOW=sdl"});
  }
  return testing_support::RunRunner(arguments, p_folder.Path("output.txt"), environment);
}

// Options, then audio (row 1): Left held on the general volume; Escape back to the options page
// (saving). Then video (row 2), screen (row 1) and full screen (row 2) confirmed; Escape back.
// The menu stays open on the video page, the game paused; a second run reads both settings back.
TEST(DemoPauseTest, InADiveThePauseMenuChangesAVolumeAndTheWindowModeKeptAfterARestart) {
  using testing_support::Hold;
  using testing_support::Tap;
  ::testing_support::TempFolder folder;
  std::vector<testing_support::PlayerAction> actions = PauseThenOptions();
  const int audio = kPauseOptions + 20;
  actions.insert(actions.end(),
                 {Tap(audio, platform::kKeyDown), Tap(audio + 10, platform::kKeyEnter),
                  Hold(audio + 40, platform::kKeyLeft, 100), Tap(audio + 160, platform::kKeyEscape)});
  const int video = audio + 180;
  actions.insert(actions.end(),
                 {Tap(video, platform::kKeyDown), Tap(video + 10, platform::kKeyEnter),
                  Tap(video + 30, platform::kKeyDown), Tap(video + 40, platform::kKeyEnter),
                  Tap(video + 60, platform::kKeyDown), Tap(video + 65, platform::kKeyDown),
                  Tap(video + 80, platform::kKeyEnter), Tap(video + 100, platform::kKeyEscape)});
  testing_support::RunnerRun run = RunDive(folder, video + 120, actions);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
  json_object* root = state_dump::Parse(folder.Read("state.json"));
  ASSERT_NE(root, nullptr) << folder.Read("state.json");
  EXPECT_STREQ(json_object_get_string(Member(root, "room")), "rm_shallows_01");
  EXPECT_EQ(json_object_get_int(Member(Member(root, "instances"), "o_pause")), 1);
  json_object* globals = Member(root, "globals");
  EXPECT_TRUE(json_object_get_boolean(Member(globals, "pause")));
  EXPECT_STREQ(
      json_object_to_json_string_ext(Member(Member(globals, "pause_menu"), "pages"), JSON_C_TO_STRING_PLAIN),
      "[0,2,5]")
      << "root, options, video";
  const double volume = json_object_get_double(Member(globals, "volume_general"));
  EXPECT_GT(volume, 0.5);
  EXPECT_LT(volume, 0.95);
  EXPECT_FALSE(json_object_get_boolean(Member(globals, "fullscreen")))
      << "switched from the default full screen";
  json_object_put(root);

  run = RunDive(folder, 30, {});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  root = state_dump::Parse(folder.Read("state.json"));
  ASSERT_NE(root, nullptr);
  globals = Member(root, "globals");
  EXPECT_DOUBLE_EQ(json_object_get_double(Member(globals, "volume_general")), volume);
  EXPECT_FALSE(json_object_get_boolean(Member(globals, "fullscreen")));
  json_object_put(root);
}

// The pause menu over the dive: the darkened scene, the grey version line and labels, the
// selected label in white.
TEST(DemoPauseTest, ThePauseMenuIsDrawnOverTheDive) {
  ::testing_support::TempFolder folder;
  const std::string shot = folder.Path("pause.png");
  testing_support::RunnerRun run = RunDive(folder, kPauseOptions + 30, PauseThenOptions(), shot);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::string bytes = folder.Read("pause.png");
  const testing_support::ShotColours shot_colours = testing_support::CountShotColours(bytes);
  EXPECT_GE(shot_colours.distinct, 10u) << "the darkened dive, the logo and the labels";
  EXPECT_GE(shot_colours.grey, 100) << "the unselected labels and the version line";
  EXPECT_GE(shot_colours.white, 20) << "the selected label";
}

}  // namespace
}  // namespace app
