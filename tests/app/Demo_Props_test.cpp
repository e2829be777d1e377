// The props of the demo's rooms in the real runner, headless on the virtual clock: the island
// (at a prestige level that keeps its plants) with its swaying grass, its back water and its five
// background layers, its trash lying about or taken away by the prestige level, and each biome's first dive
// room with its background layers, corals and bubble corals; screenshots show the island's grass and water,
// the shallows' backgrounds, the deeper biomes' background layers standing out of their water below their
// top, and the corals and bubble corals of the deeper biomes' floors where the rooms place them.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "tests/app/Demo_Run_Fixture.h"

namespace app {
namespace {

using namespace demo_run;

// The free camera steered down from the dive's start until the view holds the floor.
constexpr int kPanFrom = 60, kPanFrames = 60, kPanned = 160;
// The corals and bubble corals that every dive room places on its floor, their 32-pixel sprites
// centred on their origins; a spot of open water between them.
constexpr const char* kFloorProps[] = {"o_coral_02",        "o_coral_09",        "o_coral_15",
                                       "o_coral_bubble_01", "o_coral_bubble_07", "o_coral_bubble_10"};
constexpr double kPropHalf = 16, kFloorY = 656, kOpenWaterX = 530;
// Pixels of a prop's box that stand out of the water (the coral's thin branches, the fewest, take
// about 600 of its 4,096 window pixels), and those a box of open water may hold.
constexpr int kPropPixels = 300, kStrayPixels = 10;
// A pixel stands out of the water when its channels differ from the water's by this much together
// (the props by 30 and more in the dark of the floor; the water's bands of depth by 15 at most).
constexpr int kOutOfWater = 20;

class DemoPropsTest : public DemoRunTest {
 protected:
  // A rectangle of window pixels, [x0, x1) x [y0, y1).
  struct Box {
    int x0, y0, x1, y1;
  };
  // The window pixels of a prop's 32-pixel sprite centred on the room point (p_x, p_y), in the
  // view of the last dump.
  Box PropBox(double p_x, double p_y) {
    const WindowPoint from = WindowPointOf(m_root, p_x - kPropHalf, p_y - kPropHalf);
    const WindowPoint to = WindowPointOf(m_root, p_x + kPropHalf, p_y + kPropHalf);
    return {from.x, from.y, to.x, to.y};
  }
  static bool Holds(const graphics::DecodedImage& p_image, const Box& p_box) {
    return p_box.x0 >= 0 && p_box.y0 >= 0 && p_box.x1 <= p_image.width && p_box.y1 <= p_image.height;
  }
  // How far apart two colours are: their channels' differences together.
  static int Apart(uint32_t p_one, uint32_t p_other) {
    int apart = 0;
    for (int shift : {0, 8, 16})
      apart += std::abs(int((p_one >> shift) & 0xFF) - int((p_other >> shift) & 0xFF));
    return apart;
  }
  // The commonest colour of p_box.
  static uint32_t Commonest(const graphics::DecodedImage& p_image, const Box& p_box) {
    std::map<uint32_t, int> seen;
    for (int y = p_box.y0; y < p_box.y1; ++y)
      for (int x = p_box.x0; x < p_box.x1; ++x)
        ++seen[Rgb(p_image, (size_t(y) * size_t(p_image.width) + size_t(x)) * 4)];
    if (seen.empty()) return 0;
    return std::max_element(seen.begin(), seen.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
  }
  // Pixels of p_box whose colour is not the water's of their row (the row's commonest colour:
  // the water's tone changes only with the depth).
  static int OutOfWater(const graphics::DecodedImage& p_image, const Box& p_box) {
    int count = 0;
    for (int y = p_box.y0; y < p_box.y1; ++y) {
      const uint32_t water = Commonest(p_image, {0, y, p_image.width, y + 1});
      for (int x = p_box.x0; x < p_box.x1; ++x) {
        count +=
            Apart(Rgb(p_image, (size_t(y) * size_t(p_image.width) + size_t(x)) * 4), water) >= kOutOfWater;
      }
    }
    return count;
  }
  // The share of p_box's pixels whose colour stands apart from p_tone (kOutOfWater).
  static double ShareApart(const graphics::DecodedImage& p_image, const Box& p_box, uint32_t p_tone) {
    int apart = 0, all = 0;
    for (int y = p_box.y0; y < p_box.y1; ++y)
      for (int x = p_box.x0; x < p_box.x1; ++x, ++all)
        apart +=
            Apart(Rgb(p_image, (size_t(y) * size_t(p_image.width) + size_t(x)) * 4), p_tone) >= kOutOfWater;
    return all ? double(apart) / double(all) : 0;
  }
  // Pixels of p_image whose red, green and blue lie within the given ranges.
  static int Pixels(const graphics::DecodedImage& p_image, int p_r0, int p_r1, int p_g0, int p_g1, int p_b0,
                    int p_b1) {
    int count = 0;
    for (size_t i = 0; i + 3 < p_image.pixels.size(); i += 4) {
      const int r = p_image.pixels[i], g = p_image.pixels[i + 1], b = p_image.pixels[i + 2];
      count += r >= p_r0 && r <= p_r1 && g >= p_g0 && g <= p_g1 && b >= p_b0 && b <= p_b1;
    }
    return count;
  }
};

// At prestige 8 the island keeps its grass: five clumps swaying on their own clocks, the water
// behind the player's layer drawn through its shader, the background layers above. The island's
// upgrade station works the prestige out of the skill levels bought (360 reach the eighth). The
// tutorial is over, so no opening scene takes the camera away from the player on the island.
TEST_F(DemoPropsTest, TheIslandIsDressedWithGrassWaterAndBackgrounds) {
  const graphics::DecodedImage image =
      Screenshot(200, {},
                 {"-room", "rm_main_island", "-global", "total_skill_levels_upgraded=360", "-global",
                  "is_tutorial_finished=1"});
  ASSERT_NE(m_root, nullptr);
  EXPECT_EQ(json_object_get_int(Member(Member(m_root, "globals"), "prestige_level")), 8);
  for (const char* grass : {"o_grass_01", "o_grass_02", "o_grass_03", "o_grass_06", "o_grass_07"})
    EXPECT_EQ(Count(grass), 1) << grass;
  for (const char* layer :
       {"o_island_bg_01", "o_island_bg_02", "o_island_bg_03", "o_island_bg_04", "o_island_bg_05"})
    EXPECT_EQ(Count(layer), 1) << layer;
  EXPECT_TRUE(json_object_get_boolean(Member(Object("o_island_water"), "is_water_behind")));
  EXPECT_GT(json_object_get_double(Member(Object("o_island_water"), "time")), 0) << "its clock runs";
  EXPECT_NE(json_object_get_double(Member(Object("o_grass_03"), "time_offset")), 0);
  EXPECT_GE(Pixels(image, 30, 60, 90, 220, 40, 70), 100) << "the grass blades";
  EXPECT_GE(Pixels(image, 50, 110, 160, 230, 200, 255), 5000) << "the back water";
  EXPECT_GE(Pixels(image, 20, 90, 60, 160, 40, 110), 5000) << "the background silhouettes";
}

// The island's five trash props lie about at prestige 0, where the dressing keeps them all: the
// heap by the player's start shows its rusty can and green bottle where the room places it. At
// prestige 3 (95 skill levels bought) the dressing keeps 0.4 of them: the first three in the
// room's order are taken away and recorded, object and place, for the ending to bring back.
TEST_F(DemoPropsTest, TheIslandsTrashLiesAboutByItsPrestigeAndWhatIsTakenIsRecorded) {
  constexpr int kTrash = 5, kTaken = 3;
  constexpr const char* kTrashObject = "ref object 567";  // par_trash, as the dump writes it
  constexpr double kTakenXs[] = {260, 555, 610}, kStanding = 416, kByThePlayer = 610;
  constexpr int kJunkPixels = 100;
  const graphics::DecodedImage image =
      Screenshot(200, {}, {"-room", "rm_main_island", "-global", "is_tutorial_finished=1"});
  ASSERT_NE(m_root, nullptr);
  EXPECT_EQ(json_object_get_int(Global("prestige_level")), 0);
  EXPECT_EQ(Count("par_trash"), kTrash);
  EXPECT_EQ(json_object_array_length(Global("trash_props")), 0u);
  const Box heap = PropBox(kByThePlayer, kStanding);
  ASSERT_TRUE(Holds(image, heap));
  int junk = 0;
  for (int y = heap.y0; y < heap.y1; ++y) {
    for (int x = heap.x0; x < heap.x1; ++x) {
      const uint32_t pixel = Rgb(image, (size_t(y) * size_t(image.width) + size_t(x)) * 4);
      const int r = int(pixel & 0xFF), g = int((pixel >> 8) & 0xFF), b = int(pixel >> 16);
      const bool rust = r >= g + 50 && g >= b + 25, bottle = g >= r + 50 && g >= b + 35;
      junk += rust || bottle;
    }
  }
  EXPECT_GE(junk, kJunkPixels) << "the can and the bottle";

  ASSERT_NE(Play(10, {},
                 {"-room", "rm_main_island", "-global", "is_tutorial_finished=1", "-global",
                  "total_skill_levels_upgraded=100"}),
            nullptr);
  EXPECT_EQ(json_object_get_int(Global("prestige_level")), 3);
  EXPECT_EQ(Count("par_trash"), kTrash - kTaken);
  json_object* taken = Global("trash_props");
  ASSERT_EQ(json_object_array_length(taken), size_t(kTaken));
  for (int i = 0; i < kTaken; ++i) {
    json_object* record = json_object_array_get_idx(taken, size_t(i));
    EXPECT_STREQ(json_object_get_string(Member(record, "object_index")), kTrashObject) << i;
    EXPECT_EQ(Number(record, "x"), kTakenXs[i]) << i;
    EXPECT_EQ(Number(record, "y"), kStanding) << i;
  }
}

// Each biome's first dive room holds its background layers (five, or four in the swamp and the
// magma vents), the corals and the bubble corals, whose release points are set up.
TEST_F(DemoPropsTest, EachBiomeHasItsBackgroundLayersCoralsAndBubbleCorals) {
  struct Case {
    const char* room;
    const char* biome;
    const char* layer_prefix;
    int layers;
  };
  for (const Case& c :
       {Case{"rm_shallows_01", "0", "o_shallows_bg_0", 5}, Case{"rm_glacial_01", "1", "o_glacial_bg_0", 5},
        Case{"rm_swamp_01", "2", "o_swamp_bg_0", 4}, Case{"rm_magma_01", "3", "o_magma_bg_0", 4}}) {
    ASSERT_NE(
        Play(60, {},
             {"-room", c.room, "-global", std::string("ocean_biome=") + c.biome, "-global", "ocean_depth=0"}),
        nullptr)
        << c.room;
    for (int i = 1; i <= c.layers; ++i)
      EXPECT_EQ(Count((c.layer_prefix + std::to_string(i)).c_str()), 1) << c.room << " layer " << i;
    for (const char* coral :
         {"o_coral_02", "o_coral_09", "o_coral_15", "o_coral_bubble_01", "o_coral_bubble_07"})
      EXPECT_EQ(Count(coral), 1) << c.room << " " << coral;
    EXPECT_EQ(json_object_get_int(Member(Object("o_coral_bubble_10"), "bubble_generators_n")), 13) << c.room;
  }
}

// The shallows' view shows its background layers' sea-rock silhouettes behind the water.
TEST_F(DemoPropsTest, TheShallowsAreDrawnWithTheirBackgroundLayers) {
  const graphics::DecodedImage image =
      Screenshot(60, {}, {"-room", "rm_shallows_01", "-global", "ocean_biome=0", "-global", "ocean_depth=0"});
  EXPECT_GE(Pixels(image, 20, 60, 90, 150, 90, 150), 20000) << "the teal silhouettes";
}

// Each deeper biome's first dive, its view steered down by the free camera until it holds the
// floor: every coral and bubble coral wholly in view is drawn in its 32-pixel box where the room
// places it, standing out of the water of its rows, while a box of open water between them holds
// only water.
TEST_F(DemoPropsTest, EachDeeperBiomesCoralsAreDrawnWhereItsRoomPlacesThem) {
  struct Case {
    const char* room;
    const char* biome;
  };
  for (const Case& c : {Case{"rm_glacial_01", "1"}, Case{"rm_swamp_01", "2"}, Case{"rm_magma_01", "3"}}) {
    SCOPED_TRACE(c.room);
    const graphics::DecodedImage image =
        Screenshot(kPanned, {testing_support::Hold(kPanFrom, platform::kKeyDown, kPanFrames)},
                   {"-room", c.room, "-global", std::string("ocean_biome=") + c.biome, "-global",
                    "ocean_depth=0", "-global", "dbg_camera_free=1"});
    ASSERT_GT(image.width, 0);
    int corals = 0, bubble_corals = 0;
    for (const char* prop : kFloorProps) {
      json_object* placed = Object(prop);
      ASSERT_NE(placed, nullptr) << prop;
      EXPECT_EQ(Number(placed, "y"), kFloorY) << prop << " stands on the floor";
      const Box box = PropBox(Number(placed, "x"), Number(placed, "y"));
      if (!Holds(image, box)) continue;
      EXPECT_GE(OutOfWater(image, box), kPropPixels) << prop << " drawn at its place";
      (std::string(prop).starts_with("o_coral_bubble") ? bubble_corals : corals) += 1;
    }
    EXPECT_GE(corals, 1) << "a coral in view";
    EXPECT_GE(bubble_corals, 1) << "a bubble coral in view";
    const Box open_water = PropBox(kOpenWaterX, kFloorY);
    ASSERT_TRUE(Holds(image, open_water));
    EXPECT_LE(OutOfWater(image, open_water), kStrayPixels) << "open water between them";
  }
}

// Each deeper biome's first dive: its background layers stand out of the water from where the
// room's backmost layer stands down: above that layer's top the view holds only the water's tone,
// below the bottom of its ragged skyline the layers (each tinted, the glacial sea's paler and the
// swamp's lighter than the water, the magma vents' darker; the view grades brightness into the
// biome's hue). The layers' places are those their Draw computed in the last frame (yy and the
// vertical stretch yscl), seen through the view of the last dump.
TEST_F(DemoPropsTest, EachDeeperBiomesBackgroundLayersAreDrawnBelowTheirTopOutOfTheWater) {
  struct Case {
    const char* room;
    const char* biome;
    const char* backmost_layer;
    double origin_row;    // the silhouette's origin, in its rows from the top
    double skyline_rows;  // the rows within which its skyline lies; below, it is solid
  };
  // The middle of the window, clear of the interface in its corners.
  constexpr double kLeft = 0.25, kRight = 0.75, kBottom = 0.85;
  constexpr double kLayersShare = 0.9, kStrayShare = 0.02;
  for (const Case& c :
       {Case{"rm_glacial_01", "1", "o_glacial_bg_01", 16, 15},
        Case{"rm_swamp_01", "2", "o_swamp_bg_01", 0, 3}, Case{"rm_magma_01", "3", "o_magma_bg_01", 0, 3}}) {
    SCOPED_TRACE(c.room);
    const graphics::DecodedImage image = Screenshot(
        60, {},
        {"-room", c.room, "-global", std::string("ocean_biome=") + c.biome, "-global", "ocean_depth=0"});
    ASSERT_GT(image.width, 0);
    json_object* backmost = Object(c.backmost_layer);
    ASSERT_NE(backmost, nullptr);
    const double top = Number(backmost, "yy") - c.origin_row * Number(backmost, "yscl");
    const int top_row = WindowPointOf(m_root, 0, top).y;
    const int solid_row = WindowPointOf(m_root, 0, top + c.skyline_rows * Number(backmost, "yscl")).y;
    const int bottom_row = int(image.height * kBottom);
    ASSERT_GT(top_row, 0) << "water above the layers in view";
    ASSERT_LT(solid_row, bottom_row) << "the layers' solid part in view";
    const Box water{int(image.width * kLeft), 0, int(image.width * kRight), top_row};
    const Box layers{water.x0, solid_row, water.x1, bottom_row};
    const uint32_t tone = Commonest(image, water);
    EXPECT_GE(ShareApart(image, layers, tone), kLayersShare) << "the layers, below their top";
    EXPECT_LE(ShareApart(image, water, tone), kStrayShare) << "only water above them";
  }
}

}  // namespace
}  // namespace app
