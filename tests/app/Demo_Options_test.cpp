// The title screen's option pages in the real runner, headless on the virtual clock and driven by
// played-back input: the audio page's general volume turned down by a held key and the language
// switched to French on the language page, each saved when the page is left and found again by a
// second run on the same save area. A screenshot shows the audio page's sliders and labels.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>
#include <vector>

#include "tests/app/Input_Script.h"
#include "tests/app/Runner_Process.h"
#include "tests/app/Shot_Colours.h"
#include "tests/app/State_Dump_Lookup.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"

namespace app {
namespace {

using testing_support::Hold;
using testing_support::PlayerAction;
using testing_support::Tap;

// The frame by which the title takes the start input (its intro over), and the frames at which
// the main page, then the options page, have let their buttons in.
constexpr int kTitleReady = 540;
constexpr int kOptionsOpen = kTitleReady + 30;
constexpr int kSubPageOpen = kOptionsOpen + 40;

using state_dump::Member;

class DemoOptionsTest : public ::testing::Test {
 protected:
  // The demo run for p_frames frames doing p_actions, on the test's save area; its state dump.
  json_object* Play(int p_frames, const std::vector<PlayerAction>& p_actions, const std::string& p_shot = "") {
    const std::string playback = m_folder.Path("input.rec");
    testing_support::WritePlayerActions(playback, p_frames, p_actions);
    std::vector<std::string> arguments{"-game", test_paths::kDemoData, "-frames", std::to_string(p_frames), "-virtualclock",
                                       "-playback", playback, "-statedump", m_folder.Path("state.json")};
    std::vector<std::string> environment{"XDG_DATA_HOME=" + m_folder.Root()};
    if (p_shot.empty()) {
      arguments.push_back("-headless");
    } else {
      arguments.insert(arguments.end(), {"-screenshot", p_shot});
      environment.insert(environment.end(), {"SDL_VIDEODRIVER=offscreen", "GALLIUM_DRIVER=llvmpipe", "RUNNER_WINDOW=sdl"});
    }
    testing_support::RunnerRun run = testing_support::RunRunner(arguments, m_folder.Path("output.txt"), environment);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    if (m_root) json_object_put(m_root);
    m_root = json_tokener_parse(m_folder.Read("state.json").c_str());
    EXPECT_NE(m_root, nullptr) << m_folder.Read("state.json");
    return m_root;
  }
  void TearDown() override {
    if (m_root) json_object_put(m_root);
  }
  json_object* Global(const char* p_name) { return Member(Member(m_root, "globals"), p_name); }
  // Start on the press-start page, then Options (second row of the main page).
  static std::vector<PlayerAction> ToOptions() {
    return {Tap(kTitleReady, platform::kKeyEnter), Tap(kTitleReady + 20, platform::kKeyDown),
            Tap(kOptionsOpen - 5, platform::kKeyEnter)};
  }
  // From the options page, the sub-page of row p_row.
  static std::vector<PlayerAction> ToOptionsRow(int p_row) {
    std::vector<PlayerAction> actions = ToOptions();
    for (int i = 0; i < p_row; ++i) actions.push_back(Tap(kOptionsOpen + 20 + 3 * i, platform::kKeyDown));
    actions.push_back(Tap(kSubPageOpen - 5, platform::kKeyEnter));
    return actions;
  }

  ::testing_support::TempFolder m_folder;
  json_object* m_root = nullptr;
};

// The audio page: Left held on the general volume slider lowers it step by step; Escape goes back
// to the options page and saves; a new run reads the lowered volume back.
TEST_F(DemoOptionsTest, TheGeneralVolumeTurnedDownIsKeptAfterARestart) {
  std::vector<PlayerAction> actions = ToOptionsRow(1);
  actions.push_back(Hold(kSubPageOpen + 20, platform::kKeyLeft, 100));
  actions.push_back(Tap(kSubPageOpen + 140, platform::kKeyEscape));
  json_object* root = Play(kSubPageOpen + 160, actions);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(json_object_get_int(Member(Member(Member(root, "objects"), "o_menu"), "current_page")), 2) << "back on options";
  const double lowered = json_object_get_double(Global("volume_general"));
  EXPECT_GT(lowered, 0.5);
  EXPECT_LT(lowered, 0.95) << "the held key moved the slider many steps";
  root = Play(30, {});
  ASSERT_NE(root, nullptr);
  EXPECT_DOUBLE_EQ(json_object_get_double(Global("volume_general")), lowered);
}

// The language page: Right on the language row loads French; the choice survives a restart.
TEST_F(DemoOptionsTest, TheLanguageSwitchedToFrenchIsKeptAfterARestart) {
  std::vector<PlayerAction> actions = ToOptionsRow(3);
  actions.push_back(Tap(kSubPageOpen + 20, platform::kKeyRight));
  actions.push_back(Tap(kSubPageOpen + 60, platform::kKeyEscape));
  json_object* root = Play(kSubPageOpen + 80, actions);
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(json_object_get_string(Global("language")), "fr");
  EXPECT_EQ(json_object_get_int(Global("language_index")), 1);
  EXPECT_FALSE(json_object_get_boolean(Global("language_loading"))) << "the French file has been read";
  root = Play(30, {});
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(json_object_get_string(Global("language")), "fr");
  EXPECT_EQ(json_object_get_int(Global("language_index")), 1);
}

// The audio page drawn: the three sliders' tracks and balls beside their labels and values.
TEST_F(DemoOptionsTest, TheAudioPageIsDrawnWithItsSliders) {
  const std::string shot = m_folder.Path("audio.png");
  ASSERT_NE(Play(kSubPageOpen + 30, ToOptionsRow(1), shot), nullptr);
  EXPECT_EQ(json_object_get_int(Member(Member(Member(m_root, "objects"), "o_menu"), "current_page")), 4);
  const std::string bytes = m_folder.Read("audio.png");
  const testing_support::ShotColours shot_colours = testing_support::CountShotColours(bytes);
  EXPECT_GE(shot_colours.distinct, 10u);
  EXPECT_GE(shot_colours.grey, 100) << "the unselected labels";
  EXPECT_GE(shot_colours.white, 20) << "the selected label";
}

}  // namespace
}  // namespace app
