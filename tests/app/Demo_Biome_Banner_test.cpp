// The biome's title banner of the demo game in the real runner, on a dive entered as a player
// enters it: from the island, through the travel submarine's screen, so that the camera follows
// the player once the dive is in (a dive entered with -room keeps its camera centred, and the
// banner waits for a following camera). Checked through state dumps and screenshots: while the
// banner waits its top centre shows nothing of it; once the followed camera has counted down its
// 120 frames, the banner is up for 120 + 4 frames a character, reading the biome's name with the
// depth in metres, white letters outlined in black at the top centre, opening with a burst of
// sparkles that is over within a few dozen frames; once the banner has gone nothing of it is left.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run {
namespace {

using testing_support::Hold;
using testing_support::MoveMouse;

constexpr int kKeyA = platform::kKeyA;
using testing_support::kKeyE;
// A continued game past its first prestige (the travel submarine moored at the island's left
// end): a step left of A wakes the player and brings it within the submarine's reach, E opens its
// travel screen, the pointer on the first depth card selects it, Enter confirms and Enter again
// sets off; the dive is in well before kWaiting.
constexpr int kWalk = 60, kWalked = 60, kOpen = 140, kPoint = 160, kConfirm = 170, kSetOff = 200;
constexpr int kCardX = 264, kCardY = 376;
constexpr int kWaiting = 380;
// The banner's wait for the following camera, its stay before a character's share, its share.
constexpr int kBannerWait = 120, kBannerStay = 120, kStayPerCharacter = 4;
// Well after its white flash (24 frames) and long before it goes.
constexpr int kShownAfter = 40;
constexpr int kFollowing = 2;
// The banner starts within its wait after kWaiting; a dump every kBurstStep frames finds it within
// that many frames of its start, while every sparkle still plays (a sparkle plays its three frames
// in 6 to 10). Long after the banner's stay and its fade: kGoneAfter frames past its start.
constexpr int kBurstStep = 5;
constexpr int kGoneAfter = 300;
// The banner's centre in GUI pixels: the middle of the GUI's width, 32 down; the band about it
// that the text and the sparkles near it take.
constexpr double kBannerY = 32, kBandHalfWidth = 160, kBandHalfHeight = 24, kTextHalfHeight = 8;
// The sparkles' placeholder art: a pale yellow cross (255, 250, 200).
bool IsSparkle(int r, int g, int b) {
  return r > 235 && g > 230 && b > 170 && b < 225;
}
bool IsLetter(int r, int g, int b) {
  return std::min({r, g, b}) > 180 && std::max({r, g, b}) - std::min({r, g, b}) < 20;
}
bool IsOutline(int r, int g, int b) {
  return r + g + b < 60;
}

class DemoBiomeBannerTest : public DemoRunTest {
 protected:
  // The pixels passing p_test in the window box about the banner's centre reaching p_half_width
  // and p_half_height GUI pixels either side of it.
  static int CountAboutBanner(const graphics::DecodedImage& p_shot, json_object* p_dump, double p_half_width,
                              double p_half_height, const testing_support::PixelTest& p_test) {
    json_object* globals = Member(p_dump, "globals");
    const double scale = double(p_shot.width) / Number(globals, "ui_width");
    const double cx = Number(globals, "ui_width") / 2 * scale, cy = kBannerY * scale;
    return testing_support::CountInPixelBox(p_shot, int(cx - p_half_width * scale),
                                            int(cy - p_half_height * scale), int(cx + p_half_width * scale),
                                            int(cy + p_half_height * scale), p_test);
  }
};

TEST_F(DemoBiomeBannerTest, ADiveEnteredFromTheIsland_OpensWithTheBiomesBannerAndASparkleBurstThatEnds) {
  WriteProgress(R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_submarine": 1}})");
  constexpr int kShown = kWaiting + kBannerWait + kShownAfter;
  constexpr int kGone = kWaiting + kBannerWait + kGoneAfter;
  const std::vector<PlayerAction> travel{
      Hold(kWalk, kKeyA, kWalked), Tap(kOpen, kKeyE), MoveMouse(kPoint, kCardX, kCardY),
      Tap(kConfirm, platform::kKeyEnter), Tap(kSetOff, platform::kKeyEnter)};
  std::vector<std::string> options{"-seed",          "5",           "-room",
                                   "rm_main_island", "-screenshot", m_folder.Path("shot.png")};
  std::vector<int> burst_frames;
  for (int frame = kWaiting + kBurstStep; frame <= kWaiting + kBannerWait + kBurstStep; frame += kBurstStep)
    burst_frames.push_back(frame);
  for (int frame : burst_frames) options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kGone + 1, travel, DumpsAt(options, {kWaiting, kShown, kGone})), nullptr);

  // Waiting: the dive in, the camera following the player and counting the banner's wait down.
  json_object* waiting = KeptDumpAt(kWaiting);
  ASSERT_NE(waiting, nullptr);
  EXPECT_STREQ(json_object_get_string(Member(waiting, "room")), "rm_shallows_01");
  EXPECT_EQ(Number(state_dump::ObjectOf(waiting, "o_camera"), "state"), kFollowing);
  json_object* player = state_dump::ObjectOf(waiting, "o_turtle_player");
  ASSERT_STREQ(json_object_get_string(Member(player, "title_state")), "in");
  const int wait_left = int(Number(player, "delay_title"));
  ASSERT_GT(wait_left, 0);
  ASSERT_LT(wait_left, kBannerWait) << "counting down";
  EXPECT_EQ(state_dump::CountOf(waiting, "o_vfx"), 0) << "no sparkles yet";
  const graphics::DecodedImage before = Shot("shot-" + std::to_string(kWaiting) + ".png");
  ASSERT_GT(int(before.width), 0);
  EXPECT_EQ(CountAboutBanner(before, waiting, kBandHalfWidth, kBandHalfHeight, IsSparkle), 0);
  EXPECT_LT(CountAboutBanner(before, waiting, kBandHalfWidth, kTextHalfHeight, IsLetter), 10);

  // The burst: the first dump after the start holds every sparkle, spread about the banner.
  const int started = kWaiting + wait_left + 1;
  const int burst = burst_frames[size_t((started - kWaiting - 1) / kBurstStep)];
  json_object* bursting = KeptDumpAt(burst);
  ASSERT_NE(bursting, nullptr);
  ASSERT_STREQ(
      json_object_get_string(Member(state_dump::ObjectOf(bursting, "o_turtle_player"), "title_state")),
      "idle")
      << "started at " << started << ", dumped at " << burst;
  const int64_t sparkles = state_dump::CountOf(bursting, "o_vfx");
  EXPECT_GE(sparkles, 24);
  EXPECT_LE(sparkles, 36);
  const graphics::DecodedImage sparkling = Shot("shot-" + std::to_string(burst) + ".png");
  ASSERT_GT(int(sparkling.width), 0);
  EXPECT_GE(CountAboutBanner(sparkling, bursting, kBandHalfWidth, kBandHalfHeight, IsSparkle), 1000)
      << "the sparkles";

  // Shown: it started on the frame after the wait ran out and stays 120 frames and 4 a character
  // of "- <biome> (<depth><metres>) -", counted down since; the burst is over.
  json_object* shown = KeptDumpAt(kShown);
  ASSERT_NE(shown, nullptr);
  player = state_dump::ObjectOf(shown, "o_turtle_player");
  EXPECT_STREQ(json_object_get_string(Member(player, "title_state")), "idle");
  EXPECT_EQ(Number(player, "title_lerp"), 1);
  EXPECT_EQ(Number(player, "title_delay_white"), 0) << "the flash over";
  json_object* english = LanguageFile("english_en_language_file.json");
  ASSERT_NE(english, nullptr);
  const std::string name =
      json_object_get_string(Member(english, json_object_get_string(Member(player, "title_name"))));
  const std::string metres = json_object_get_string(Member(english, "meters_abbreviation"));
  json_object_put(english);
  EXPECT_EQ(name, "Shallows");
  const std::string depth =
      std::to_string(json_object_get_int(Member(state_dump::GlobalOf(shown, "level_info"), "depth")));
  const std::string text = "- " + name + " (" + depth + metres + ") -";
  EXPECT_EQ(Number(player, "delay_title"),
            kBannerStay + kStayPerCharacter * double(text.size()) - 1 - (kShown - started))
      << text;
  EXPECT_EQ(state_dump::CountOf(shown, "o_vfx"), 0) << "the sparkles ended with their animation";

  const graphics::DecodedImage after = Shot("shot-" + std::to_string(kShown) + ".png");
  ASSERT_GT(int(after.width), 0);
  EXPECT_GE(CountAboutBanner(after, shown, kBandHalfWidth, kTextHalfHeight, IsLetter), 150) << "the letters";
  EXPECT_GE(CountAboutBanner(after, shown, kBandHalfWidth, kTextHalfHeight, IsOutline), 300)
      << "their outline";
  EXPECT_EQ(CountAboutBanner(after, shown, kBandHalfWidth, kBandHalfHeight, IsSparkle), 0) << "no sparkles";

  // Gone: the banner has faded out, and nothing of it stays on the screen.
  json_object* gone = KeptDumpAt(kGone);
  ASSERT_NE(gone, nullptr);
  EXPECT_STREQ(json_object_get_string(Member(state_dump::ObjectOf(gone, "o_turtle_player"), "title_state")),
               "end");
  EXPECT_EQ(state_dump::CountOf(gone, "o_vfx"), 0);
  const graphics::DecodedImage later = Shot("shot-" + std::to_string(kGone) + ".png");
  ASSERT_GT(int(later.width), 0);
  EXPECT_EQ(CountAboutBanner(later, gone, kBandHalfWidth, kBandHalfHeight, IsSparkle), 0);
  EXPECT_LT(CountAboutBanner(later, gone, kBandHalfWidth, kTextHalfHeight, IsLetter), 10);
}

}  // namespace
}  // namespace app::demo_run
