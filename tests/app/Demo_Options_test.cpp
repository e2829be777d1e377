// The title screen's option pages in the real runner, headless on the virtual clock and driven by
// played-back input: the audio page's general volume turned down by a held key and the language
// switched to French on the language page, each saved when the page is left and found again by a
// second run on the same save area. Screenshots show the audio page's sliders and labels, and
// every text of the options page redrawn in French once the language is switched.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runner/graphics/Graphics.h"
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

  // Whether row p_y of one half of p_image holds the light grey or white of text (glyph bodies,
  // without their dark outlines).
  static bool HoldsText(const graphics::DecodedImage& p_image, bool p_right, int p_y) {
    constexpr uint8_t kLightest = 0xA0, kGreyTolerance = 8;
    for (int x = p_right ? p_image.width / 2 : 0; x < (p_right ? p_image.width : p_image.width / 2); ++x) {
      const uint8_t* pixel = &p_image.pixels[(size_t(p_y) * size_t(p_image.width) + size_t(x)) * 4];
      const auto [low, high] = std::minmax({pixel[0], pixel[1], pixel[2]});
      if (low >= kLightest && high - low < kGreyTolerance) return true;
    }
    return false;
  }
  // The bands of rows of one half of the window that hold text in either picture, rows less than
  // kLineGap apart joined into one band.
  static std::vector<std::pair<int, int>> TextBands(const graphics::DecodedImage& p_a, const graphics::DecodedImage& p_b,
                                                    bool p_right) {
    constexpr int kLineGap = 4;
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < p_a.height; ++y) {
      if (!HoldsText(p_a, p_right, y) && !HoldsText(p_b, p_right, y)) continue;
      if (!bands.empty() && y - bands.back().second < kLineGap) bands.back().second = y + 1;
      else bands.push_back({y, y + 1});
    }
    return bands;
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

// The options page drawn in English, and again after the language page has switched to French
// and Escape has come back to it (the cursor on the language row both times). Every text on it
// changes: each band of rows that holds text in either picture (the six labels and the version
// line on the left, the three guide texts on the right) is drawn otherwise in the other.
TEST_F(DemoOptionsTest, TheLanguageSwitchedToFrenchChangesEveryTextOnTheOptionsPage) {
  std::vector<PlayerAction> english = ToOptionsRow(3);
  english.push_back(Tap(kSubPageOpen + 60, platform::kKeyEscape));
  std::vector<PlayerAction> french = ToOptionsRow(3);
  french.push_back(Tap(kSubPageOpen + 20, platform::kKeyRight));
  french.push_back(Tap(kSubPageOpen + 60, platform::kKeyEscape));
  const int end = kSubPageOpen + 120;
  ASSERT_NE(Play(end, english, m_folder.Path("english.png")), nullptr);
  EXPECT_STREQ(json_object_get_string(Global("language")), "en");
  ASSERT_NE(Play(end, french, m_folder.Path("french.png")), nullptr);
  EXPECT_STREQ(json_object_get_string(Global("language")), "fr");
  EXPECT_FALSE(json_object_get_boolean(Global("language_loading")));
  json_object* menu = Member(Member(m_root, "objects"), "o_menu");
  EXPECT_EQ(json_object_get_int(Member(menu, "current_page")), 2) << "back on the options page";
  const graphics::DecodedImage before = testing_support::DecodeShot(m_folder.Read("english.png"));
  const graphics::DecodedImage after = testing_support::DecodeShot(m_folder.Read("french.png"));
  ASSERT_GT(before.width, 0);
  ASSERT_EQ(before.pixels.size(), after.pixels.size());
  // Accents stand above a line's letters, drawn in darker shades than the letters' bodies.
  constexpr int kMarksAbove = 8;
  int bands = 0;
  for (const bool right : {false, true}) {
    for (const auto& [top, bottom] : TextBands(before, after, right)) {
      SCOPED_TRACE(std::string(right ? "right" : "left") + " half, rows " + std::to_string(top) + "-" + std::to_string(bottom));
      int changed = 0;
      for (int y = std::max(top - kMarksAbove, 0); y < bottom; ++y)
        for (int x = right ? before.width / 2 : 0; x < (right ? before.width : before.width / 2); ++x)
          changed += std::memcmp(&before.pixels[(size_t(y) * size_t(before.width) + size_t(x)) * 4],
                                 &after.pixels[(size_t(y) * size_t(before.width) + size_t(x)) * 4], 3) != 0;
      EXPECT_GE(changed, 20) << "the text in these rows was not redrawn in French";
      ++bands;
    }
  }
  EXPECT_GE(bands, 10) << "six labels, the version line and three guide texts";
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
