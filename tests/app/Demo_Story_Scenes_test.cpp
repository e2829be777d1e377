// The island's story scenes other than the sleep, in the real runner on the demo island: a new
// game's opening (the camera's pan under the letterbox with its two intro texts, the player
// getting up beside the broken hammock), a station's repair on camera, the hammock's reveal and
// repair on camera, and the travel submarine's
// first arrival after the tree's root is bought, the boat drawn at twice a diver's size. Each is watched at
// its key frames through screenshots and state dumps, and run to its end: the director gone, the player and
// the camera handed back.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/Demo_Story_Fixture.h"

namespace app::demo_story {
namespace {

class DemoScenesTest : public DemoStoryTest {
 protected:
  // The scene is over: no director, no scene flag, no letterbox asked for; the camera follows the
  // player again and the player is free to move and use the stations' screens.
  void ExpectTheSceneOver() {
    EXPECT_EQ(Count("o_cutscene_setup"), 0);
    EXPECT_FALSE(json_object_get_boolean(Global("in_cutscene")));
    EXPECT_EQ(json_object_get_int(Global("letterbox_goal")), 0);
    EXPECT_EQ(json_object_get_int(Member(Object("o_camera"), "state")), 2) << "following the player";
    json_object* player = Object("o_turtle_player");
    EXPECT_EQ(Text(Member(player, "state")), "idle");
    EXPECT_TRUE(Flag(player, "can_use_ui"));
  }
};

// The opening: from frame 5 the camera pans in from 6400 pixels left; the first text has faded in
// at the top left by frame 340, the second at the bottom right by frame 700, each alone; the camera
// settles on the sleeper, who gets up, and the scene ends by frame 1200, the hammock left broken.
// At sea the sky is above the far hills on the horizon; under the second text the stone wall at
// the island's left end shows its masonry.
TEST_F(DemoScenesTest, ANewGamesOpening_PansWithItsTwoTextsAndHandsThePlayerBack) {
  constexpr int kFirstText = 340, kSecondText = 700, kEnd = 1200;
  // The part of a 32-pixel block looked at (room pixels each side of its centre), and how much
  // darker than the block's middling row a row of mortar is.
  constexpr double kBlockInside = 12, kMortarShare = 0.8;
  constexpr Box kTopLeft{0.05, kBelowTheShafts, 0.6, 0.3}, kBottomRight{0.4, 0.7, 0.95, 0.88};
  constexpr Box kTopBar{0, 0, 1, 0.06}, kBottomBar{0, 0.94, 1, 1};
  // Under the top bar, left of the light shafts; and just above the surf line at the middle.
  constexpr Box kSky{0.05, 0.1, 0.85, 0.17}, kAboveTheHorizon{0.05, 0.38, 0.95, 0.48};
  const auto IsSky = [](uint32_t p_rgb) {
    const int r = int(p_rgb & 0xFF), g = int((p_rgb >> 8) & 0xFF), b = int((p_rgb >> 16) & 0xFF);
    return b > r + 60 && b > g;
  };
  const auto IsHill = [](uint32_t p_rgb) {
    const int r = int(p_rgb & 0xFF), g = int((p_rgb >> 8) & 0xFF), b = int((p_rgb >> 16) & 0xFF);
    return g > r + 30 && g > b;
  };
  Watch(kEnd, {}, Island(), {kFirstText, kSecondText});

  DumpAt(kFirstText);
  json_object* director = Object("o_cutscene_setup");
  EXPECT_EQ(Text(Member(director, "state")), "start_01");
  EXPECT_GT(Number(director, "lerp_first_text"), 0.99);
  EXPECT_EQ(Number(director, "lerp_second_text"), 0);
  EXPECT_LT(Number(Object("o_camera"), "xoffset"), -3000) << "still far left of the island";
  EXPECT_STREQ(json_object_get_string(Member(Object("o_turtle_player"), "state")), "cutscene");
  graphics::DecodedImage shot = ShotAt(kFirstText);
  EXPECT_GT(Share(shot, kTopLeft, IsWhite), 0.004) << "the first text";
  EXPECT_LT(Share(shot, kBottomRight, IsWhite), 0.001) << "not yet the second";
  EXPECT_GT(Share(shot, kTopBar, IsBlack), 0.95) << "the letterbox's top bar";
  EXPECT_GT(Share(shot, kBottomBar, IsBlack), 0.95) << "and its bottom bar";
  EXPECT_GE(DistinctColours(shot), 8u) << "the island under the bars";
  // Out at sea: the sky under the top bar, the far hills standing on the horizon above the surf
  // line across the window's middle (not hanging from the top over the sky).
  EXPECT_GT(Share(shot, kSky, IsSky), 0.9) << "the sky at the top";
  EXPECT_GT(Share(shot, kAboveTheHorizon, IsHill), 0.9) << "the hills on the horizon";

  DumpAt(kSecondText);
  director = Object("o_cutscene_setup");
  EXPECT_LT(Number(director, "lerp_first_text"), 0.01);
  EXPECT_GT(Number(director, "lerp_second_text"), 0.99);
  shot = ShotAt(kSecondText);
  EXPECT_LT(Share(shot, kTopLeft, IsWhite), 0.001) << "the first text gone";
  EXPECT_GT(Share(shot, kBottomRight, IsWhite), 0.01) << "the second text";
  // The wall of stone blocks at the island's left end has come into view: each block is masonry,
  // rows of mortar darker than its stones crossing it (a plain or chequered face has none).
  json_object* blocks = Member(Member(m_root, "objects"), "par_block");
  json_object* block = nullptr;
  for (size_t i = 0; i < json_object_array_length(blocks); ++i) {
    json_object* next = json_object_array_get_idx(blocks, i);
    if (block == nullptr || Number(next, "x") < Number(block, "x")) block = next;
  }
  ASSERT_NE(block, nullptr);
  const WindowPoint top_left =
      WindowPointOf(m_root, Number(block, "x") - kBlockInside, Number(block, "y") - kBlockInside);
  const WindowPoint bottom_right =
      WindowPointOf(m_root, Number(block, "x") + kBlockInside, Number(block, "y") + kBlockInside);
  ASSERT_GE(top_left.x, 0);
  ASSERT_LT(bottom_right.x, shot.width) << "the block in view";
  std::vector<double> rows;
  for (int y = top_left.y; y < bottom_right.y; ++y) {
    double sum = 0;
    for (int x = top_left.x; x < bottom_right.x; ++x) {
      const uint8_t* pixel = &shot.pixels[(size_t(y) * size_t(shot.width) + size_t(x)) * 4];
      sum += (pixel[0] + pixel[1] + pixel[2]) / 3.0;
    }
    rows.push_back(sum / (bottom_right.x - top_left.x));
  }
  std::vector<double> sorted = rows;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  EXPECT_GE(
      std::count_if(rows.begin(), rows.end(), [&](double p_row) { return p_row < kMortarShare * median; }), 2)
      << "the mortar's rows";

  LastDump();
  ExpectTheSceneOver();
  EXPECT_EQ(Number(Object("o_camera"), "xoffset"), 0) << "settled exactly on the island";
  json_object* player = Object("o_turtle_player");
  EXPECT_GT(Number(player, "timer_tired"), 0) << "tired after waking";
  EXPECT_LE(Number(player, "timer_tired"), 160);
  json_object* hammock = Object("o_hammock");
  EXPECT_STREQ(json_object_get_string(Member(hammock, "state")), "destroy") << "the hammock broke";
  EXPECT_TRUE(json_object_get_boolean(Member(hammock, "do_draw_self"))) << "the player is out of it";
}

// A continued game whose save holds the alchemy station's node bought while the station has not
// yet been repaired: the node's action starts the repair scene as the island starts, making the
// station available and saving that. The camera travels to the station (frame 120), which is
// repaired on camera in frame 213 and flashes white in the middle of the view; the scene hands the
// player and the camera back by frame 400, the station in service and its chest with it.
TEST_F(DemoScenesTest, AStationsRepair_TakesTheCameraToTheStationRepairsItAndHandsBack) {
  constexpr int kTravelling = 120, kRepaired = 215, kEnd = 400;
  SaveProgress(R"("skills_saved": {"o_skill_alchemy_station": 1})");
  Watch(kEnd, {}, Island(), {kTravelling, kRepaired});

  DumpAt(kTravelling);
  json_object* director = Object("o_cutscene_setup");
  EXPECT_EQ(Text(Member(director, "state")), "repair_03") << "arriving";
  json_object* station = Object("o_alchemy_station");
  const std::string station_ref =
      "ref instance " + std::to_string(json_object_get_int(Member(station, "id")));
  EXPECT_EQ(Text(Member(director, "repair_id")), station_ref);
  json_object* camera = Object("o_camera");
  EXPECT_EQ(json_object_get_int(Member(camera, "state")), 1) << "moving toward its target";
  EXPECT_EQ(Text(Member(camera, "target")), station_ref);
  EXPECT_EQ(Text(Member(Object("o_turtle_player"), "state")), "cutscene");
  EXPECT_TRUE(json_object_get_boolean(Global("alchemy_station_available")));

  DumpAt(kRepaired);
  EXPECT_EQ(Text(Member(Object("o_cutscene_setup"), "state")), "repair_05");
  station = Object("o_alchemy_station");
  EXPECT_EQ(Number(Object("o_camera"), "x"), Number(station, "x")) << "the camera arrived on the station";
  EXPECT_GT(Number(station, "delay_white"), 40) << "the repair's flash";
  EXPECT_GT(Count("o_vfx"), 5) << "its debris";
  const graphics::DecodedImage shot = ShotAt(kRepaired);
  EXPECT_GT(Share(shot, {0.4, 0.3, 0.6, 0.7}, IsWhite), 0.015) << "the station's white silhouette mid-view";
  EXPECT_GE(DistinctColours(shot), 8u);

  LastDump();
  ExpectTheSceneOver();
  EXPECT_EQ(Text(Member(Object("o_alchemy_station"), "state")), "idle") << "in service";
  json_object* saved =
      json_tokener_parse(game_save::ProgressOf(m_folder.Read("Tessarine/save/Game.json")).c_str());
  ASSERT_NE(saved, nullptr);
  EXPECT_TRUE(Flag(saved, "alchemy_station_available")) << "saved as the scene began";
  json_object_put(saved);
}

// The same scene for the transmutator's node, headless: the camera travels to the transmutator on
// the island, the scene repairs it and hands back, and it stands in service with its availability
// saved.
TEST_F(DemoScenesTest, TheTransmutatorsRepair_TakesTheCameraToItAndPutsItInService) {
  constexpr int kTravelling = 120, kEnd = 400;
  SaveProgress(R"("skills_saved": {"o_skill_jellyfish_transmutator": 1})");
  ASSERT_NE(Play(kEnd, {}, DumpsAt(Island(), {kTravelling})), nullptr);

  DumpAt(kTravelling);
  json_object* station = Object("o_jellyfish_transmutator");
  ASSERT_NE(station, nullptr);
  const std::string station_ref =
      "ref instance " + std::to_string(json_object_get_int(Member(station, "id")));
  EXPECT_EQ(Text(Member(Object("o_cutscene_setup"), "repair_id")), station_ref);
  EXPECT_EQ(Text(Member(Object("o_camera"), "target")), station_ref) << "the camera goes to it";
  EXPECT_EQ(Text(Member(Object("o_cutscene_setup"), "state")), "repair_03") << "arriving";

  LastDump();
  ExpectTheSceneOver();
  EXPECT_EQ(Text(Member(Object("o_jellyfish_transmutator"), "state")), "idle") << "in service";
  json_object* saved =
      json_tokener_parse(game_save::ProgressOf(m_folder.Read("Tessarine/save/Game.json")).c_str());
  ASSERT_NE(saved, nullptr);
  EXPECT_TRUE(Flag(saved, "jellyfish_transmutator_available"));
  json_object_put(saved);
}

// A continued game whose save holds the hammock's node bought before the hammock was revealed: the
// node's action starts the hammock's scene as the island starts, revealing the hammock and taking
// the music off the rotation. The camera travels to the hammock (frame 180), which is repaired on
// camera about frame 270: it flashes white in the middle of the view among the leaves of its trees
// and takes another colour; the scene hands back by frame 400 and saves the reveal.
TEST_F(DemoScenesTest, TheHammocksReveal_TakesTheCameraToTheHammockRepairsItAndHandsBack) {
  constexpr int kTravelling = 180, kRepaired = 280, kEnd = 400;
  SaveProgress(R"("skills_saved": {"o_skill_hammock": 1})");
  Watch(kEnd, {}, Island(), {kTravelling, kRepaired});

  DumpAt(kTravelling);
  EXPECT_EQ(Text(Member(Object("o_cutscene_setup"), "state")), "hammock_03") << "arriving";
  EXPECT_EQ(json_object_get_int(Member(Object("o_camera"), "state")), 1) << "moving toward its target";
  EXPECT_EQ(Text(Member(Object("o_turtle_player"), "state")), "cutscene");
  EXPECT_TRUE(json_object_get_boolean(Global("hammock_available")));
  EXPECT_TRUE(json_object_get_boolean(Global("has_revealed_hammock")));
  EXPECT_FALSE(json_object_get_boolean(Global("auto_music_system"))) << "the scene holds the music";
  const int colour_before = json_object_get_int(Global("hammock_color"));

  DumpAt(kRepaired);
  EXPECT_EQ(Text(Member(Object("o_cutscene_setup"), "state")), "hammock_05");
  json_object* hammock = Object("o_hammock");
  EXPECT_EQ(Number(Object("o_camera"), "x"), Number(hammock, "x")) << "the camera arrived on the hammock";
  EXPECT_GT(Number(hammock, "delay_white"), 30) << "the repair's flash";
  EXPECT_GT(Count("o_vfx"), 10) << "the leaves its trees shed";
  EXPECT_NE(json_object_get_int(Global("hammock_color")), colour_before) << "another colour";
  const graphics::DecodedImage shot = ShotAt(kRepaired);
  EXPECT_GT(Share(shot, {0.4, 0.4, 0.6, 0.6}, IsWhite), 0.01) << "the hammock's white silhouette mid-view";
  EXPECT_GE(DistinctColours(shot), 8u);

  LastDump();
  ExpectTheSceneOver();
  json_object* saved =
      json_tokener_parse(game_save::ProgressOf(m_folder.Read("Tessarine/save/Game.json")).c_str());
  ASSERT_NE(saved, nullptr);
  EXPECT_TRUE(Flag(saved, "has_revealed_hammock")) << "the reveal saved";
  json_object_put(saved);
}

// A continued game with the tutorial finished and nothing bought: the player walks to the upgrade
// station and opens the tree (frame 150), and a click on the root in the middle of the window buys
// it for nothing (frame 195), the first prestige level, which starts the submarine's arrival. The
// scene closes the tree after its wait; the travel submarine, shown now, drives in from one view
// left of the player with the camera following it (frame 400), moors at its place and offers its
// biomes, and the scene hands back by frame 600.
TEST_F(DemoScenesTest, TheFirstPrestige_BringsTheSubmarineInAndHandsBack) {
  constexpr int kWalk = 60, kOpen = 150, kPoint = 185, kBuy = 195, kDriving = 400, kEnd = 600;
  constexpr int kMiddleX = 512, kMiddleY = 384;
  SaveProgress("");
  Watch(kEnd,
        {testing_support::Hold(kWalk, kKeyD, 48), testing_support::Hold(kWalk + 2, platform::kKeySpace, 20),
         Tap(kOpen, kKeyE), testing_support::MoveMouse(kPoint, kMiddleX, kMiddleY),
         testing_support::Click(kBuy, kMiddleX, kMiddleY)},
        Island(), {kBuy + 5, kDriving});

  DumpAt(kBuy + 5);
  EXPECT_EQ(json_object_get_int(Global("prestige_level")), 1);
  EXPECT_EQ(Text(Member(Object("o_cutscene_setup"), "state")), "submarine_01") << "waiting to close the tree";
  EXPECT_TRUE(json_object_get_boolean(Global("skill_tree_ui")));
  const double moored = Number(Object("o_submarine_travel"), "x");

  DumpAt(kDriving);
  EXPECT_FALSE(json_object_get_boolean(Global("skill_tree_ui"))) << "the scene closed the tree";
  json_object* submarine = Object("o_submarine_travel");
  EXPECT_EQ(Text(Member(submarine, "state")), "enter");
  EXPECT_TRUE(Flag(submarine, "do_draw_self"));
  EXPECT_LT(Number(submarine, "x"), moored) << "still on its way in";
  EXPECT_EQ(json_object_get_int(Member(Object("o_camera"), "state")), 4)
      << "the camera following the submarine";
  const graphics::DecodedImage shot = ShotAt(kDriving);
  EXPECT_GE(DistinctColours(shot), 8u) << "the island and the submarine drawn";
  // The boat stands well over a diver's size: its yellow hull spans more than 60 window pixels
  // (about 84 for its 64-pixel sprite), where a boat in a diver's own 32-pixel cell spans about 42.
  int widest_hull = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0, run = 0; x < shot.width; ++x) {
      const uint8_t* pixel = &shot.pixels[(size_t(y) * size_t(shot.width) + size_t(x)) * 4];
      run = pixel[0] > 200 && pixel[1] > 150 && pixel[1] < 230 && pixel[2] < 100 ? run + 1 : 0;
      widest_hull = std::max(widest_hull, run);
    }
  }
  EXPECT_GT(widest_hull, 60) << "the submarine's hull";

  LastDump();
  ExpectTheSceneOver();
  submarine = Object("o_submarine_travel");
  EXPECT_EQ(Text(Member(submarine, "state")), "biome") << "offering its biomes";
  EXPECT_EQ(Number(submarine, "x"), moored) << "moored at its place again";
  EXPECT_TRUE(Flag(submarine, "do_draw_self"));
}

}  // namespace
}  // namespace app::demo_story
