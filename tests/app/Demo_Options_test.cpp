// The title screen's option pages in the real runner, headless on the virtual clock and driven by
// played-back input: the audio page's general volume turned down by a held key and the language
// switched to French on the language page, each saved when the page is left and found again by a
// second run on the same save area. Screenshots show the audio page's sliders and labels, and
// every text of the options page redrawn in French once the language is switched.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "tests/app/Demo_Run_Fixture.h"

namespace app {
namespace {

using demo_run::kTitleReady;
using state_dump::Member;
using testing_support::Hold;
using testing_support::PlayerAction;
using testing_support::Tap;

// The frames at which the main page, then the options page, have let their buttons in.
constexpr int kOptionsOpen = kTitleReady + 30;
constexpr int kSubPageOpen = kOptionsOpen + 40;

class DemoOptionsTest : public demo_run::DemoRunTest {
 protected:
  // The demo run for p_frames frames doing p_actions, on the test's save area, with a screenshot
  // into the folder's p_shot when one is named; its state dump.
  json_object* Play(int p_frames, const std::vector<PlayerAction>& p_actions,
                    const std::string& p_shot = "") {
    if (p_shot.empty()) return DemoRunTest::Play(p_frames, p_actions);
    return DemoRunTest::Play(p_frames, p_actions, {"-screenshot", m_folder.Path(p_shot)});
  }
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
  // The bands of rows of one half of the window from row p_from down that hold text in either
  // picture, rows less than kLineGap apart joined into one band.
  static std::vector<std::pair<int, int>> TextBands(const graphics::DecodedImage& p_a,
                                                    const graphics::DecodedImage& p_b, bool p_right,
                                                    int p_from) {
    constexpr int kLineGap = 4;
    std::vector<std::pair<int, int>> bands;
    for (int y = p_from; y < p_a.height; ++y) {
      if (!HoldsText(p_a, p_right, y) && !HoldsText(p_b, p_right, y)) continue;
      if (!bands.empty() && y - bands.back().second < kLineGap)
        bands.back().second = y + 1;
      else
        bands.push_back({y, y + 1});
    }
    return bands;
  }
};

// The audio page: Left held on the general volume slider lowers it step by step; Escape goes back
// to the options page and saves; a new run reads the lowered volume back.
TEST_F(DemoOptionsTest, TheGeneralVolumeTurnedDownIsKeptAfterARestart) {
  std::vector<PlayerAction> actions = ToOptionsRow(1);
  actions.push_back(Hold(kSubPageOpen + 20, platform::kKeyLeft, 100));
  actions.push_back(Tap(kSubPageOpen + 140, platform::kKeyEscape));
  json_object* root = Play(kSubPageOpen + 160, actions);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(json_object_get_int(Member(Title(), "current_page")), 2) << "back on options";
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
  ASSERT_NE(Play(end, english, "english.png"), nullptr);
  EXPECT_STREQ(json_object_get_string(Global("language")), "en");
  ASSERT_NE(Play(end, french, "french.png"), nullptr);
  EXPECT_STREQ(json_object_get_string(Global("language")), "fr");
  EXPECT_FALSE(json_object_get_boolean(Global("language_loading")));
  EXPECT_EQ(json_object_get_int(Member(Title(), "current_page")), 2) << "back on the options page";
  const graphics::DecodedImage before = Shot("english.png");
  const graphics::DecodedImage after = Shot("french.png");
  ASSERT_GT(before.width, 0);
  ASSERT_EQ(before.pixels.size(), after.pixels.size());
  // Accents stand above a line's letters, drawn in darker shades than the letters' bodies.
  constexpr int kMarksAbove = 8;
  // The logo carries the game's name, which no language changes: it stands above the page's rows,
  // from 40 GUI pixels down (times the interface scale), 60 high, bobbing 4 lower at most.
  constexpr double kLogoBottom = 40 + 60 + 4;
  const double window_scale = double(before.width) / json_object_get_double(Global("ui_width"));
  const int below_logo =
      int(std::ceil(kLogoBottom * json_object_get_double(Global("ui_scale")) * window_scale));
  int bands = 0;
  for (const bool right : {false, true}) {
    for (const auto& [top, bottom] : TextBands(before, after, right, below_logo)) {
      SCOPED_TRACE(std::string(right ? "right" : "left") + " half, rows " + std::to_string(top) + "-" +
                   std::to_string(bottom));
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
  ASSERT_NE(Play(kSubPageOpen + 30, ToOptionsRow(1), "audio.png"), nullptr);
  EXPECT_EQ(json_object_get_int(Member(Title(), "current_page")), 4);
  const std::string bytes = m_folder.Read("audio.png");
  const testing_support::ShotColours shot_colours = testing_support::CountShotColours(bytes);
  EXPECT_GE(shot_colours.distinct, 10u);
  EXPECT_GE(shot_colours.grey, 100) << "the unselected labels";
  EXPECT_GE(shot_colours.white, 20) << "the selected label";
}

}  // namespace
}  // namespace app
