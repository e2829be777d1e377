// The demo's ocean scene and the island's inhabitants in the real runner, drawn without a display:
// the island and a dive each hold the scene object, whose passes re-render the whole view through
// their colour grade (so the room's raw background colour shows nowhere) and whose interface pass
// draws the letterbox bars; the island's camera shows the floor below the player's ground; from
// the eighth prestige the island's three houses are usable and its eight turtles walk about or
// sit in them. Checked through the state dump and the screenshot.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run {
namespace {

// The island's and the shallows' background colours as their layers give them, before any grade.
constexpr uint32_t kIslandBackground = 0x30 | 0x70 << 8 | 0xB0 << 16;
constexpr uint32_t kShallowsBackground = 0x20 | 0x60 << 8 | 0xA0 << 16;
constexpr int32_t kIslandGround = 432;
constexpr int32_t kStanding = 416;
constexpr int32_t kIslandHeight = 800;
constexpr int32_t kCameraCentres = 0;

class DemoOceanSceneTest : public DemoRunTest {
 protected:
  double Number(json_object* p_object, const char* p_name) { return json_object_get_double(Member(p_object, p_name)); }

  static size_t PixelsOf(const graphics::DecodedImage& p_image, uint32_t p_rgb) {
    size_t count = 0;
    for (size_t at = 0; at + 3 < p_image.pixels.size(); at += 4) count += Rgb(p_image, at) == p_rgb;
    return count;
  }
  // Whether every pixel of row p_row is black.
  static bool RowIsBlack(const graphics::DecodedImage& p_image, int32_t p_row) {
    for (int32_t x = 0; x < p_image.width; ++x)
      if (Rgb(p_image, (size_t(p_row) * size_t(p_image.width) + size_t(x)) * 4) != 0) return false;
    return true;
  }
  // The scene object's surface follows the view's size: its Draw End ran.
  void ExpectTheSceneDrew() {
    EXPECT_EQ(Count("o_visual_setup"), 1);
    EXPECT_EQ(Number(Object("o_visual_setup"), "ocean_surf_w"), Number(Member(m_root, "globals"), "camera_width") + 2);
    EXPECT_EQ(Number(Object("o_visual_setup"), "ocean_surf_h"), Number(Member(m_root, "globals"), "camera_height") + 2);
  }
};

TEST_F(DemoOceanSceneTest, TheIslandIsGradedUnderLetterboxBarsWithTheFloorBelowThePlayer) {
  const graphics::DecodedImage shot =
      Screenshot(200, {}, {"-room", "rm_main_island", "-global", "is_tutorial_finished=1", "-global",
                           "dbg_is_letterbox_enabled=1"});
  ASSERT_NE(m_root, nullptr);
  ASSERT_GT(shot.height, 0);
  ExpectTheSceneDrew();
  EXPECT_EQ(PixelsOf(shot, kIslandBackground), 0u) << "every pixel of the view went through the island's grade";
  EXPECT_GT(Number(Member(m_root, "globals"), "letterbox"), 0.99) << "the debug switch brings the bars in";
  EXPECT_TRUE(RowIsBlack(shot, 0)) << "the top bar";
  EXPECT_TRUE(RowIsBlack(shot, shot.height - 1)) << "the bottom bar";
  EXPECT_FALSE(RowIsBlack(shot, shot.height / 2));
  // Entered directly, with no transition to hand the camera to the player, the camera centres the
  // room, whose middle lies above the ground line where the player stands by its feet, so the
  // view's lower part shows the island's solid floor.
  json_object* globals = Member(m_root, "globals");
  EXPECT_EQ(Number(globals, "parallax_camera_yoffset"), 220);
  EXPECT_EQ(Number(Object("o_turtle_player"), "y"), kIslandGround);
  EXPECT_EQ(Number(Object("o_camera"), "state"), kCameraCentres);
  EXPECT_NEAR(Number(globals, "cam_y"), kIslandHeight / 2 - Number(globals, "camera_height") / 2, 0.01);
  EXPECT_GT(Number(globals, "cam_y") + Number(globals, "camera_height"), kIslandGround + 64);
}

TEST_F(DemoOceanSceneTest, ADiveIsGradedWithoutBarsWhenNoSceneAsksForThem) {
  const graphics::DecodedImage shot = Screenshot(
      120, {}, {"-seed", "5", "-room", "rm_shallows_01", "-global", "ocean_biome=0", "-global", "ocean_depth=0"});
  ASSERT_NE(m_root, nullptr);
  ASSERT_GT(shot.height, 0);
  EXPECT_EQ(Number(Member(m_root, "globals"), "game_mode"), 1);
  ExpectTheSceneDrew();
  EXPECT_EQ(PixelsOf(shot, kShallowsBackground), 0u) << "every pixel of the view went through the dive's grade";
  EXPECT_EQ(Number(Member(m_root, "globals"), "letterbox"), 0);
  EXPECT_FALSE(RowIsBlack(shot, 0));
}

// Reddish pixels: the restored houses' roofs (and the red-shelled turtles), which ruins lack.
size_t RoofPixels(const graphics::DecodedImage& p_image) {
  size_t count = 0;
  for (size_t at = 0; at + 3 < p_image.pixels.size(); at += 4) {
    const int r = p_image.pixels[at], g = p_image.pixels[at + 1], b = p_image.pixels[at + 2];
    count += r > 150 && g < 100 && b < 90;
  }
  return count;
}

constexpr const char* kTurtles[] = {"o_npc_01", "o_npc_02", "o_npc_03", "o_npc_04",
                                    "o_npc_05", "o_npc_06", "o_npc_07"};

// Prestige 8 needs 360 skill levels bought; a new island (none bought) shows only ruins.
TEST_F(DemoOceanSceneTest, FromTheEighthPrestigeTheIslandsEightTurtlesLiveOnItsGroundOrInItsHouses) {
  const std::vector<std::string> island{"-room", "rm_main_island", "-global", "is_tutorial_finished=1"};
  std::vector<std::string> restored = island;
  restored.insert(restored.end(), {"-global", "total_skill_levels_upgraded=360"});
  const graphics::DecodedImage ruins = Screenshot(180, {}, island);
  ASSERT_NE(m_root, nullptr);
  EXPECT_EQ(Number(Member(m_root, "globals"), "prestige_level"), 0);
  EXPECT_FALSE(json_object_get_boolean(Member(Object("o_npc_house_01"), "can_be_used")));
  for (const char* turtle : kTurtles) EXPECT_EQ(Count(turtle), 0) << turtle << ": nobody lives in ruins";

  const graphics::DecodedImage lived_in = Screenshot(180, {}, restored);
  ASSERT_NE(m_root, nullptr);
  EXPECT_EQ(Number(Member(m_root, "globals"), "prestige_level"), 8);
  int64_t inhabitants = 0;
  for (const char* house : {"o_npc_house_01", "o_npc_house_02", "o_npc_house_03"}) {
    EXPECT_TRUE(json_object_get_boolean(Member(Object(house), "can_be_used"))) << house;
    EXPECT_EQ(Number(Object(house), "y"), kStanding) << house << " stands on the ground";
    inhabitants += json_object_get_int64(Member(Object(house), "npcs_stored_n"));
  }
  for (const char* turtle : kTurtles) {
    const int64_t count = Count(turtle);
    inhabitants += count;
    if (count > 0) {
      EXPECT_EQ(Number(Object(turtle), "y"), kStanding) << turtle << " walks on the ground";
    }
  }
  EXPECT_EQ(inhabitants, 8) << "three restored houses bring eight inhabitants";
  EXPECT_GT(RoofPixels(lived_in), RoofPixels(ruins) + 200) << "red roofs and shells where ruins stood";
}

}  // namespace
}  // namespace app::demo_run
