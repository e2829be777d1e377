// The hammock's sleep scene in the real runner on the demo island (entered with -room, the hammock
// bought with -global): the player wakes on its marker beside the hammock, steps aside, uses the
// hammock, walks to it and lies down. A later sleep is a rest; the first sleep is the game's
// ending: letterbox, credits and the island's transformation. Checked through the state dump and
// screenshots of the scene's key frames.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>
#include <vector>

#include "tests/app/Demo_Story_Fixture.h"

namespace app::demo_story {
namespace {

// The player has woken on its marker (44 pixels right of the hammock) by this frame: a step right
// gets it up, the interact key (E) then uses the hammock.

class DemoSleepTest : public DemoStoryTest {
 protected:
  static std::vector<PlayerAction> UseTheHammock() {
    return {Tap(kStepAside, kKeyD), Tap(kUseHammock, kKeyE)};
  }
  // The island with the hammock bought (the tutorial long finished, so no opening scene), the
  // sleep's first time or not, and further options.
  static std::vector<std::string> HammockBought(bool p_first_sleep, std::vector<std::string> p_more = {}) {
    std::vector<std::string> options =
        Island({"-global", "is_tutorial_finished=1", "-global", "hammock_available=1", "-global",
                p_first_sleep ? "has_played_hammock_cutscene=0" : "has_played_hammock_cutscene=1"});
    options.insert(options.end(), p_more.begin(), p_more.end());
    return options;
  }
};

// A rest: by frame 260 the player lies in the hammock (its own sprite hidden, the player's showing
// it), the director is gone, and neither letterbox nor ending began. A step right (frame 300) gets
// the player up: it moves again and the hammock draws itself.
TEST_F(DemoSleepTest, ALaterSleep_LaysThePlayerInTheHammockUntilItMoves) {
  constexpr int kLying = 260, kGetUp = 300, kEnd = 310;
  std::vector<PlayerAction> actions = UseTheHammock();
  actions.push_back(Tap(kGetUp, kKeyD));
  Watch(kEnd, actions, HammockBought(false), {kLying});
  DumpAt(kLying);
  EXPECT_EQ(Count("o_cutscene_setup"), 0);
  EXPECT_FALSE(json_object_get_boolean(Global("in_cutscene")));
  EXPECT_FALSE(json_object_get_boolean(Global("is_on_final_cutscene")));
  EXPECT_EQ(json_object_get_int(Global("letterbox_goal")), 0);
  json_object* player = Object("o_turtle_player");
  EXPECT_STREQ(json_object_get_string(Member(player, "state")), "cutscene") << "asleep until it moves";
  EXPECT_EQ(json_object_get_int(Member(player, "x")), json_object_get_int(Member(Object("o_hammock"), "x")));
  EXPECT_FALSE(json_object_get_boolean(Member(Object("o_hammock"), "do_draw_self")));
  const graphics::DecodedImage shot = ShotAt(kLying);
  EXPECT_GE(DistinctColours(shot), 8u) << "the island is drawn";
  EXPECT_LT(Share(shot, {0, 0, 1, 0.06}, IsBlack), 0.5) << "no letterbox";

  LastDump();
  EXPECT_STRNE(json_object_get_string(Member(Object("o_turtle_player"), "state")), "cutscene") << "up again";
  EXPECT_TRUE(json_object_get_boolean(Member(Object("o_hammock"), "do_draw_self")));
  EXPECT_FALSE(json_object_get_boolean(Global("is_on_final_cutscene"))) << "a rest is no ending";
  EXPECT_STREQ(json_object_get_string(Member(m_root, "room")), "rm_main_island");
}

// The first sleep: the player walks to the hammock, jumps in and lies there under the letterbox
// (frame 600, the ending's music started 60 steps before the lying wait ends); the credits'
// counting step then begins on frame 634, and in its 151st Step event (frame 784) the camera's pan
// and the island's first step began. The first credit's white text shows at the top left, nothing
// at the right.
TEST_F(DemoSleepTest, TheFirstSleep_LaysThePlayerDownUnderTheLetterboxAndRollsTheCredits) {
  constexpr int kLying = 600, kCredits = 940;
  constexpr int kEndingMusic = 27;
  Watch(kCredits, UseTheHammock(), HammockBought(true), {kLying});
  DumpAt(kLying);
  EXPECT_EQ(Text(Member(Object("o_cutscene_setup"), "state")), "sleep_05");
  EXPECT_TRUE(json_object_get_boolean(Global("is_on_final_cutscene")));
  EXPECT_EQ(json_object_get_int(Global("letterbox_goal")), 1);
  EXPECT_EQ(json_object_get_int(Global("current_music")), kEndingMusic);
  json_object* player = Object("o_turtle_player");
  EXPECT_EQ(Text(Member(player, "state")), "cutscene");
  EXPECT_EQ(Number(player, "x"), Number(Object("o_hammock"), "x")) << "lying in the hammock";
  EXPECT_FALSE(Flag(Object("o_hammock"), "do_draw_self")) << "the player's sprite shows the hammock";
  EXPECT_TRUE(Flag(Object("o_jellyfish_store"), "can_be_used")) << "the store still open";
  EXPECT_GT(Share(ShotAt(kLying), {0, 0, 1, 0.06}, IsBlack), 0.95) << "the letterbox's top bar";

  LastDump();
  const graphics::DecodedImage shot = Shot("shot.png");
  json_object* director = Object("o_cutscene_setup");
  EXPECT_STREQ(json_object_get_string(Member(director, "state")), "sleep_06");
  EXPECT_EQ(json_object_get_int(Member(director, "current_credit_index")), 0);
  EXPECT_GT(json_object_get_double(Member(director, "credit_lerp")), 0.5) << "the first credit shown";
  EXPECT_EQ(json_object_get_int(Member(director, "island_transform_index")), 0);
  EXPECT_GT(Number(director, "island_transform_progress"), 0) << "the first step under way";
  EXPECT_GT(Number(Object("o_camera"), "xoffset"), 0) << "the pan under way";
  EXPECT_FALSE(Flag(Object("o_jellyfish_store"), "can_be_used")) << "the stores shut for the ending";
  ASSERT_GT(shot.height, 0u);
  EXPECT_GT(Share(shot, {0, kBelowTheShafts, 0.5, 0.4}, IsWhite), 0.005)
      << "the credit's white text at the left";
  EXPECT_LT(Share(shot, {0.6, kBelowTheShafts, 1, 0.4}, IsWhite), 0.001) << "nothing at the right";
  EXPECT_GT(Share(shot, {0, 0, 1, 0.06}, IsBlack), 0.95) << "the letterbox's top bar";
  EXPECT_GE(DistinctColours(shot), 8u);
}

}  // namespace
}  // namespace app::demo_story
