// The demo's ocean scene and the island's inhabitants in the real runner, drawn without a display:
// the island and a dive each hold the scene object, whose passes re-render the whole view through
// their colour grade (so the room's raw background colour shows nowhere) and whose interface pass
// draws the letterbox bars; a dive's god rays brighten their beams, its edges are shaded and its
// border frame shows in the biome's outer colour; the island's camera shows the floor below the
// player's ground; from the eighth prestige the island's three houses are usable and its eight
// turtles walk about or sit in them. Checked through the state dump and the screenshot.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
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
constexpr int32_t kSceneCameraCentres = 0;
// A run into a corner of the shallows: when the camera starts moving, for how long, and its end.
constexpr int kCornerMove = 60, kCornerMoved = 400, kCornerEnd = kCornerMove + kCornerMoved + 30;

class DemoOceanSceneTest : public DemoRunTest {
 protected:
  double Number(json_object* p_object, const char* p_name) {
    return json_object_get_double(Member(p_object, p_name));
  }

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
  // The shallows with the debug free camera, p_across and p_down held from frame kCornerMove for
  // kCornerMoved frames (far enough to reach a corner), dumped and shot at p_frames: the run's
  // result.
  json_object* PlayIntoACorner(int32_t p_across, int32_t p_down, std::initializer_list<int> p_frames) {
    const std::vector<PlayerAction> moves{testing_support::Hold(kCornerMove, p_across, kCornerMoved),
                                          testing_support::Hold(kCornerMove, p_down, kCornerMoved)};
    return Play(
        kCornerEnd, moves,
        DumpsAt({"-seed", "5", "-room", "rm_shallows_01", "-global", "ocean_biome=0", "-global",
                 "ocean_depth=0", "-global", "dbg_camera_free=1", "-screenshot", m_folder.Path("shot.png")},
                p_frames));
  }
  // The scene object's surface follows the view's size: its Draw End ran.
  void ExpectTheSceneDrew() {
    EXPECT_EQ(Count("o_visual_setup"), 1);
    EXPECT_EQ(Number(Object("o_visual_setup"), "ocean_surf_w"),
              Number(Member(m_root, "globals"), "camera_width") + 2);
    EXPECT_EQ(Number(Object("o_visual_setup"), "ocean_surf_h"),
              Number(Member(m_root, "globals"), "camera_height") + 2);
  }
};

TEST_F(DemoOceanSceneTest, TheIslandIsGradedUnderLetterboxBarsWithTheFloorBelowThePlayer) {
  const graphics::DecodedImage shot =
      Screenshot(200, {},
                 {"-room", "rm_main_island", "-global", "is_tutorial_finished=1", "-global",
                  "dbg_is_letterbox_enabled=1"});
  ASSERT_NE(m_root, nullptr);
  ASSERT_GT(shot.height, 0);
  ExpectTheSceneDrew();
  EXPECT_EQ(PixelsOf(shot, kIslandBackground), 0u)
      << "every pixel of the view went through the island's grade";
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
  EXPECT_EQ(Number(Object("o_camera"), "state"), kSceneCameraCentres);
  EXPECT_NEAR(Number(globals, "cam_y"), kIslandHeight / 2 - Number(globals, "camera_height") / 2, 0.01);
  EXPECT_GT(Number(globals, "cam_y") + Number(globals, "camera_height"), kIslandGround + 64);
}

TEST_F(DemoOceanSceneTest, ADiveIsGradedWithoutBarsWhenNoSceneAsksForThem) {
  const graphics::DecodedImage shot = Screenshot(
      120, {},
      {"-seed", "5", "-room", "rm_shallows_01", "-global", "ocean_biome=0", "-global", "ocean_depth=0"});
  ASSERT_NE(m_root, nullptr);
  ASSERT_GT(shot.height, 0);
  EXPECT_EQ(Number(Member(m_root, "globals"), "game_mode"), 1);
  ExpectTheSceneDrew();
  EXPECT_EQ(PixelsOf(shot, kShallowsBackground), 0u)
      << "every pixel of the view went through the dive's grade";
  EXPECT_EQ(Number(Member(m_root, "globals"), "letterbox"), 0);
  EXPECT_FALSE(RowIsBlack(shot, 0));
}

// A dive's picture in room coordinates: the view's place and scale from the dump taken with it.
struct DiveView {
  const graphics::DecodedImage& image;
  double cam_x, cam_y, scale;
  double width;  // of the view, in room pixels

  // The mean of one channel (0 red, 1 green, 2 blue) over the room rectangle [p_x0, p_x1) x
  // [p_y0, p_y1), clipped to the window.
  double Mean(double p_x0, double p_y0, double p_x1, double p_y1, int p_channel) const {
    const int32_t left = std::max(0, int32_t(std::lround((p_x0 - cam_x) * scale)));
    const int32_t right = std::min(int32_t(image.width), int32_t(std::lround((p_x1 - cam_x) * scale)));
    const int32_t top = std::max(0, int32_t(std::lround((p_y0 - cam_y) * scale)));
    const int32_t bottom = std::min(int32_t(image.height), int32_t(std::lround((p_y1 - cam_y) * scale)));
    double sum = 0;
    int64_t count = 0;
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x, ++count)
        sum += image.pixels[(size_t(y) * image.width + size_t(x)) * 4 + size_t(p_channel)];
    EXPECT_GT(count, 0) << "an empty rectangle";
    return count > 0 ? sum / double(count) : 0;
  }
  double Brightness(double p_x0, double p_y0, double p_x1, double p_y1) const {
    return (Mean(p_x0, p_y0, p_x1, p_y1, 0) + Mean(p_x0, p_y0, p_x1, p_y1, 1) +
            Mean(p_x0, p_y0, p_x1, p_y1, 2)) /
           3;
  }
};

DiveView ViewOf(const graphics::DecodedImage& p_image, json_object* p_dump) {
  json_object* globals = Member(p_dump, "globals");
  const double width = json_object_get_double(Member(globals, "camera_width"));
  return {p_image, json_object_get_double(Member(globals, "cam_x")),
          json_object_get_double(Member(globals, "cam_y")),
          json_object_get_double(Member(globals, "view_width")) / width, width};
}

// A god ray's sprite is 32 pixels square with its origin at the top left; its beam is brightest
// down the middle and fades out 5 pixels to each side and towards its foot.
constexpr double kRaySide = 32;
constexpr double kRayParallax = 0.2;
constexpr double kRayLightest = 8;  // the added brightness below which a ray is not checked

// The shallows' view starts centred; the debug free camera then takes it into the room's top-left
// corner, 32 pixels past the room's edges. Centred, every god ray that shines (its alpha from its
// phase, its size and the level's ray strength) brightens its beam against the water beside it.
// In the corner the room's edges are shaded towards the biome's inner colour, darker the closer
// to the edge across and down, and outside the room the border frame lies in the biome's outer
// colour, the outer foreground over it in the same colour: the picture shows that colour itself
// there, not a darker one.
TEST_F(DemoOceanSceneTest, ADiveDrawsItsGodRaysItsShadedEdgesAndItsBorder) {
  constexpr int kCentred = 59, kEnd = kCornerEnd;
  ASSERT_NE(PlayIntoACorner(platform::kKeyLeft, platform::kKeyUp, {kCentred, kEnd}), nullptr);
  json_object* centred = KeptDumpAt(kCentred);
  json_object* corner = KeptDumpAt(kEnd);
  ASSERT_TRUE(centred && corner);
  const graphics::DecodedImage centred_shot = Shot("shot-" + std::to_string(kCentred) + ".png");
  const graphics::DecodedImage corner_shot = Shot("shot-" + std::to_string(kEnd) + ".png");
  ASSERT_GT(centred_shot.height, 0);
  ASSERT_GT(corner_shot.height, 0);
  EXPECT_EQ(PixelsOf(centred_shot, kShallowsBackground), 0u) << "the grade";

  // The god rays: each one that shines in view brightens the middle of its beam's upper part.
  const DiveView middle = ViewOf(centred_shot, centred);
  json_object* scene = state_dump::ObjectOf(centred, "o_visual_setup");
  const double strength = Number(Member(Member(centred, "globals"), "level_info"), "godrays_alpha");
  json_object* rays = Member(scene, "godrays");
  ASSERT_EQ(json_object_array_length(rays), size_t(Number(scene, "godrays_number")));
  int checked = 0;
  for (size_t i = 0; i < json_object_array_length(rays); ++i) {
    json_object* ray = json_object_array_get_idx(rays, i);
    const double scale = Number(ray, "image_xscale");
    const double lightest =
        255 * std::pow(Number(ray, "image_alpha"), 1.5) * (1 - scale / 2) * 0.8 * 0.4 * strength;
    const double left = Number(ray, "x") + middle.cam_x * kRayParallax;
    const double top = Number(ray, "y") + middle.cam_y * kRayParallax;
    const double centre = left + kRaySide / 2 * scale;
    const bool in_view =
        left > middle.cam_x + 16 && centre + 16 < middle.cam_x + middle.width && top >= middle.cam_y;
    if (lightest < kRayLightest || !in_view) continue;
    SCOPED_TRACE("ray " + std::to_string(i));
    ++checked;
    const double beam = middle.Brightness(centre - 1, top, centre + 1, top + 8);
    const double beside = (middle.Brightness(centre - 12, top, centre - 8, top + 8) +
                           middle.Brightness(centre + 8, top, centre + 12, top + 8)) /
                          2;
    EXPECT_GT(beam - beside, lightest * 0.5);
  }
  EXPECT_GT(checked, 0) << "no ray shone in view";

  // The shaded edges: across the water at the room's top, brighter band by band away from the
  // left edge; down the room's left side, brighter band by band away from the top edge.
  const DiveView edge = ViewOf(corner_shot, corner);
  EXPECT_EQ(edge.cam_x, -32);
  EXPECT_EQ(edge.cam_y, -32);
  double previous = -1;
  for (double x : {0.0, 50.0, 100.0, 150.0}) {
    const double green = edge.Mean(x, 20, x + 30, 60, 1);
    EXPECT_GT(green, previous + 2) << "across, from " << x;
    previous = green;
  }
  previous = -1;
  for (double y : {0.0, 40.0, 80.0, 120.0}) {
    const double blue = edge.Mean(300, y, 340, y + 30, 2);
    EXPECT_GT(blue, previous + 2) << "down, from " << y;
    previous = blue;
  }
  // Outside the room's left edge, beyond the inner foreground's margin (15 pixels), the border
  // under the outer foreground: the biome's outer colour (red, green, blue).
  const int64_t outer =
      json_object_get_int64(Member(Member(Member(corner, "globals"), "biome_info"), "foreground_color_out"));
  for (int channel = 0; channel < 3; ++channel)
    EXPECT_NEAR(edge.Mean(-28, 0, -16, 200, channel), double((outer >> (8 * channel)) & 0xFF), 1.0)
        << "channel " << channel;
}

// The demo's dive rooms' size.
constexpr double kDiveRoomWidth = 1280;
constexpr double kDiveRoomHeight = 720;

// One sweep of rectangles towards a room edge: the first one's place and size (room pixels), the
// step between them and their count, the channel read and how much darker each must be than the
// one before.
struct EdgeSweep {
  const char* name;
  double x, y, width, height, step_x, step_y;
  int count, channel;
  double least_fall;
};

// The free camera taken into the shallows' bottom-right corner, 32 pixels past the room's edges:
// the foreground's band darkens the water towards the right edge across and towards the bottom
// edge down (there faster than the water darkens by itself towards the seabed, about 5 a step).
// The band is drawn only where it shades the view, so a part of it left out shows here.
TEST_F(DemoOceanSceneTest, ADivesShadedEdgesDarkenTowardsTheBottomRightCorner) {
  constexpr int kEnd = kCornerEnd;
  ASSERT_NE(PlayIntoACorner(platform::kKeyRight, platform::kKeyDown, {kEnd}), nullptr);
  json_object* corner = KeptDumpAt(kEnd);
  ASSERT_NE(corner, nullptr);
  const graphics::DecodedImage shot = Shot("shot-" + std::to_string(kEnd) + ".png");
  ASSERT_GT(shot.height, 0);
  const DiveView edge = ViewOf(shot, corner);
  EXPECT_EQ(edge.cam_x, kDiveRoomWidth - edge.width + 32);
  EXPECT_EQ(edge.cam_y, kDiveRoomHeight -
                            json_object_get_double(Member(Member(corner, "globals"), "camera_height")) + 32);
  const EdgeSweep sweeps[] = {{"across, towards the right edge", 1100, 400, 30, 40, 50, 0, 4, 1, 2},
                              {"down, towards the bottom edge", 840, 545, 40, 30, 0, 30, 3, 1, 8}};
  for (const EdgeSweep& sweep : sweeps) {
    double previous = 256;
    for (int i = 0; i < sweep.count; ++i) {
      const double x = sweep.x + sweep.step_x * i, y = sweep.y + sweep.step_y * i;
      const double mean = edge.Mean(x, y, x + sweep.width, y + sweep.height, sweep.channel);
      EXPECT_LT(mean, previous - sweep.least_fall) << sweep.name << ", at " << x << ", " << y;
      previous = mean;
    }
  }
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
