// The hammock's sleep scene in the real runner on the demo island (entered with -room, the hammock
// bought with -global): the player wakes on its marker beside the hammock, steps aside, uses the
// hammock, walks to it and lies down. A later sleep is a rest; the first sleep is the game's
// ending: letterbox, credits and the island's transformation. Checked through the state dump and
// screenshots of the scene's key frames.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <set>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app {
namespace {

using namespace demo_run;

// The player has woken on its marker (44 pixels right of the hammock) by this frame: a step right
// gets it up, the interact key (E) then uses the hammock.
constexpr int kStepAside = 30;
constexpr int kUseHammock = 45;
constexpr int kKeyE = platform::kKeyA + ('E' - 'A');
constexpr int kKeyD = platform::kKeyA + ('D' - 'A');

class DemoStoryTest : public DemoRunTest {
 protected:
  static std::vector<PlayerAction> UseTheHammock() {
    return {Tap(kStepAside, kKeyD), Tap(kUseHammock, kKeyE)};
  }
  // The island with the hammock bought (the tutorial long finished, so no opening scene), the
  // sleep's first time or not, and further options.
  static std::vector<std::string> Island(bool p_first_sleep, std::vector<std::string> p_more = {}) {
    std::vector<std::string> options{"-room", "rm_main_island", "-global", "is_tutorial_finished=1", "-global",
                                     "hammock_available=1", "-global",
                                     std::string("has_played_hammock_cutscene=") + (p_first_sleep ? "0" : "1")};
    options.insert(options.end(), p_more.begin(), p_more.end());
    return options;
  }
  json_object* Object(const char* p_name) { return Member(Member(m_root, "objects"), p_name); }
  int Count(const char* p_object) {
    json_object* count = nullptr;
    return json_object_object_get_ex(Member(m_root, "instances"), p_object, &count) ? json_object_get_int(count) : 0;
  }
  // The distinct colours of a screenshot, and how many of its pixels are near white in a band of
  // rows.
  static std::set<uint32_t> Colours(const graphics::DecodedImage& p_image) {
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < p_image.pixels.size(); i += 4) colours.insert(Rgb(p_image, i));
    return colours;
  }
  static size_t CountWhite(const graphics::DecodedImage& p_image, int32_t p_row_from, int32_t p_row_to) {
    size_t found = 0;
    for (int32_t y = p_row_from; y < p_row_to && y < p_image.height; ++y)
      for (int32_t x = 0; x < p_image.width; ++x) {
        const size_t at = (size_t(y) * size_t(p_image.width) + size_t(x)) * 4;
        const uint32_t r = p_image.pixels[at], g = p_image.pixels[at + 1], b = p_image.pixels[at + 2];
        if (r > 230 && g > 230 && b > 230) ++found;
      }
    return found;
  }
};

// A rest: the player lies in the hammock (its own sprite hidden, the player's showing it), the
// director is gone, and neither letterbox nor ending began.
TEST_F(DemoStoryTest, ALaterSleep_LaysThePlayerInTheHammockAndEndsTheScene) {
  const graphics::DecodedImage shot = Screenshot(260, UseTheHammock(), Island(false));
  ASSERT_NE(m_root, nullptr);
  EXPECT_EQ(Count("o_cutscene_setup"), 0);
  EXPECT_FALSE(json_object_get_boolean(Global("in_cutscene")));
  EXPECT_FALSE(json_object_get_boolean(Global("is_on_final_cutscene")));
  json_object* player = Object("o_turtle_player");
  EXPECT_STREQ(json_object_get_string(Member(player, "state")), "cutscene") << "asleep until it moves";
  EXPECT_EQ(json_object_get_int(Member(player, "x")), json_object_get_int(Member(Object("o_hammock"), "x")));
  EXPECT_FALSE(json_object_get_boolean(Member(Object("o_hammock"), "do_draw_self")));
  EXPECT_GE(Colours(shot).size(), 8u) << "the island is drawn";
}

// The first sleep, during the credits (its counting step began on frame 634): the scene asks for
// the letterbox, the first credit's white text shows at the top left.
TEST_F(DemoStoryTest, TheFirstSleep_FramesTheEndingAndRollsTheCredits) {
  const graphics::DecodedImage shot = Screenshot(940, UseTheHammock(), Island(true));
  ASSERT_NE(m_root, nullptr);
  json_object* director = Object("o_cutscene_setup");
  EXPECT_STREQ(json_object_get_string(Member(director, "state")), "sleep_06");
  EXPECT_EQ(json_object_get_int(Member(director, "current_credit_index")), 0);
  EXPECT_GT(json_object_get_double(Member(director, "credit_lerp")), 0.5) << "the first credit shown";
  EXPECT_TRUE(json_object_get_boolean(Global("is_on_final_cutscene")));
  EXPECT_EQ(json_object_get_int(Global("letterbox_goal")), 1);
  ASSERT_GT(shot.height, 0);
  EXPECT_GT(CountWhite(shot, 0, shot.height / 3), 50u) << "the credit's white text";
  EXPECT_GE(Colours(shot).size(), 8u);
}

}  // namespace
}  // namespace app
