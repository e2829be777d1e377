// The game's ending in the real runner on the demo island: the first sleep in the hammock, with
// the scenes' debug switch that shortens the ending (the pan and the transformation ten times as
// fast, each credit's gap and hold 10 steps). Drawn while the credits roll over the island's
// transformation: a credit at the right while the houses stand abandoned, the last credit centred.
// Run headless from the hammock to the title: the twelve steps done under the pan, the camera back
// over the transformed island, the player's get-up, and the title with the story flag saved.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>
#include <vector>

#include "tests/app/Demo_Story_Fixture.h"

namespace app::demo_story {
namespace {

// The sleep's own waits are not shortened, so the ending's counting step begins about frame 634.

class DemoEndingTest : public DemoStoryTest {
 protected:
  static std::vector<PlayerAction> UseTheHammock() {
    return {Tap(kStepAside, kKeyD), Tap(kUseHammock, kKeyE)};
  }
  static std::vector<std::string> FirstSleepFaster() {
    return Island({"-global", "is_tutorial_finished=1", "-global", "hammock_available=1", "-global",
                   "has_played_hammock_cutscene=0", "-global", "debug_cheats.faster_cutscenes=1"});
  }
  json_object* Director() { return Object("o_cutscene_setup"); }
  int CreditIndex() { return json_object_get_int(Member(Director(), "current_credit_index")); }
  int LastCredit() { return int(json_object_array_length(Global("credits_end_game"))) - 1; }
  // Of the dumps after p_frames, the frame whose shown credit passes p_which and is most opaque
  // (-1 when none does); p_opacity gets its opacity driver.
  template <typename Which>
  int MostOpaque(const std::vector<int>& p_frames, Which p_which, double& r_opacity) {
    int best = -1;
    r_opacity = 0;
    for (int frame : p_frames) {
      DumpAt(frame);
      if (!p_which(CreditIndex())) continue;
      const double opacity = Number(Director(), "credit_lerp");
      if (opacity > r_opacity) best = frame, r_opacity = opacity;
    }
    return best;
  }
  static std::vector<int> Frames(int p_from, int p_to, int p_step) {
    std::vector<int> frames;
    for (int frame = p_from; frame <= p_to; frame += p_step) frames.push_back(frame);
    return frames;
  }
};

// The sixth credit (odd, so at the right) fades in about frame 820, after the houses were
// abandoned (the fifth step) and before the stations break (the seventh); the last credit, "And
// you, for playing!", is most opaque about frame 950 and drawn centred at the top.
TEST_F(DemoEndingTest, TheFirstSleepsEnding_DrawsItsCreditsOverTheIslandsTransformation) {
  const std::vector<int> right_credit = Frames(808, 836, 4), last_credit = Frames(940, 960, 2);
  std::vector<std::string> options = FirstSleepFaster();
  for (const std::vector<int>* frames : {&right_credit, &last_credit})
    for (int frame : *frames) options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  Watch(last_credit.back() + 1, UseTheHammock(), options, {});
  // The credits' band: below the sky's light shafts and above the island's grey stone props.
  constexpr double kTop = kBelowTheShafts, kBottom = 0.3;
  constexpr Box kLeft{0, kTop, 0.35, kBottom}, kMiddle{0.3, kTop, 0.7, kBottom},
      kRight{0.65, kTop, 1, kBottom};
  constexpr Box kTopBar{0, 0, 1, 0.06};

  double opacity = 0;
  const int at_right = MostOpaque(
      right_credit, [this](int p_index) { return p_index % 2 == 1 && p_index < LastCredit(); }, opacity);
  ASSERT_GT(at_right, 0) << "an odd credit shown between frames " << right_credit.front() << " and "
                         << right_credit.back();
  EXPECT_GT(opacity, 0.5);
  DumpAt(at_right);
  EXPECT_EQ(Text(Member(Director(), "state")), "sleep_06");
  EXPECT_GT(json_object_get_int(Member(Director(), "island_transform_index")), 4) << "the houses' step done";
  EXPECT_LT(json_object_get_int(Member(Director(), "island_transform_index")), 7)
      << "the stations' step to come";
  for (const char* house : {"o_npc_house_01", "o_npc_house_02", "o_npc_house_03"}) {
    EXPECT_FALSE(Flag(Object(house), "can_be_used")) << house;
    EXPECT_FALSE(Flag(Object(house), "draw_destroied_version")) << house << ": its abandoned look alone";
  }
  EXPECT_TRUE(Flag(Object("o_jellyfish_store"), "do_draw_npc")) << "the stations still whole";
  EXPECT_GT(Number(Object("o_camera"), "xoffset"), 0) << "the pan under way";
  graphics::DecodedImage shot = ShotAt(at_right);
  EXPECT_GT(Share(shot, kRight, IsPaleGrey), 0.004) << "the credit at the right";
  EXPECT_LT(Share(shot, kLeft, IsPaleGrey), 0.002) << "nothing at the left";
  EXPECT_GT(Share(shot, kTopBar, IsBlack), 0.95) << "the letterbox";
  EXPECT_GE(DistinctColours(shot), 8u) << "the island and the sea under it";

  const int centred = MostOpaque(
      last_credit, [this](int p_index) { return p_index == LastCredit(); }, opacity);
  ASSERT_GT(centred, 0) << "the last credit shown between frames " << last_credit.front() << " and "
                        << last_credit.back();
  EXPECT_GT(opacity, 0.8);
  shot = ShotAt(centred);
  EXPECT_GT(Share(shot, kMiddle, IsPaleGrey), 0.005) << "the last credit centred";
  EXPECT_LT(Share(shot, {0, kTop, 0.2, kBottom}, IsPaleGrey), 0.004) << "nothing at the left margin";
  EXPECT_LT(Share(shot, {0.8, kTop, 1, kBottom}, IsPaleGrey), 0.004) << "nor at the right";
  EXPECT_GT(Share(shot, kTopBar, IsBlack), 0.95);
}

// By frame 1100 the island's twelve steps are done (the houses closed, the stations broken, the
// travel submarine gone, the hammock and the kept trees left) while the camera's pan goes on far
// right; by frame 1700 every credit has been shown, the camera is back over the island and the
// player lies in the hammock again; it gets up, and the game is at the title by frame 2000, the
// story flag set and saved.
TEST_F(DemoEndingTest, TheFirstSleepsEnding_TransformsTheIslandAndReturnsToTheTitleWithTheFlagSaved) {
  constexpr int kTransformed = 1100, kBack = 1700, kGettingUp = 1800, kEnd = 2000;
  ASSERT_NE(Play(kEnd, UseTheHammock(), DumpsAt(FirstSleepFaster(), {kTransformed, kBack, kGettingUp})),
            nullptr);

  DumpAt(kTransformed);
  json_object* director = Director();
  EXPECT_EQ(Text(Member(director, "state")), "sleep_06") << "the pan goes on";
  EXPECT_EQ(json_object_get_int(Member(director, "island_transform_index")), 12);
  EXPECT_GT(Number(Object("o_camera"), "xoffset"), 1600) << "far right";
  EXPECT_EQ(Count("o_submarine_travel"), 0) << "the travel submarine faded away";
  EXPECT_EQ(Count("o_hammock"), 1) << "the hammock kept";
  EXPECT_TRUE(json_object_get_boolean(Global("is_on_final_cutscene")));
  for (const char* station : {"o_alchemy_station", "o_jellyfish_store", "o_store_chest"}) {
    EXPECT_EQ(Text(Member(Object(station), "state")), "destroy") << station;
    EXPECT_FALSE(Flag(Object(station), "can_be_used")) << station;
    EXPECT_FALSE(Flag(Object(station), "draw_destroied_version")) << station << ": its broken look alone";
  }
  for (const char* tree :
       {"o_island_tree_01", "o_island_tree_02", "o_island_tree_03", "o_island_tree_04", "o_island_tree_05"})
    EXPECT_EQ(Count(tree), 1) << tree << ": the room keeps its trees";

  DumpAt(kBack);
  director = Director();
  EXPECT_EQ(Text(Member(director, "state")), "sleep_07") << "every credit shown, the pan back";
  EXPECT_GT(json_object_get_int(Member(director, "current_credit_index")), LastCredit());
  EXPECT_LE(Number(Object("o_camera"), "xoffset"), 0);
  json_object* player = Object("o_turtle_player");
  EXPECT_EQ(Text(Member(player, "state")), "cutscene");
  EXPECT_FALSE(Flag(player, "can_use_ui"));
  EXPECT_TRUE(Flag(player, "is_tired"));
  EXPECT_FALSE(Flag(Object("o_hammock"), "do_draw_self")) << "the player lies in it";

  DumpAt(kGettingUp);
  EXPECT_EQ(Text(Member(Director(), "state")), "sleep_08");
  EXPECT_EQ(json_object_get_int(Global("current_music")), 0) << "the music silenced for the get-up";

  LastDump();
  EXPECT_STREQ(json_object_get_string(Member(m_root, "room")), "rm_title");
  EXPECT_EQ(Count("o_cutscene_setup"), 0);
  EXPECT_TRUE(Flag(Member(m_root, "globals"), "has_played_hammock_cutscene"));
  json_object* saved =
      json_tokener_parse(game_save::ProgressOf(m_folder.Read("Tessarine/save/Game.json")).c_str());
  ASSERT_NE(saved, nullptr);
  EXPECT_TRUE(Flag(saved, "has_played_hammock_cutscene")) << "saved as the ending closed";
  json_object_put(saved);
}

}  // namespace
}  // namespace app::demo_story
