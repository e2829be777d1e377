// The props of the demo's rooms in the real runner, headless on the virtual clock: the island
// (at a prestige level that keeps its plants) with its swaying grass, its back water and its five
// background layers, and each biome's first dive room with its background layers, corals and
// bubble corals; screenshots show the island's grass and water and the shallows' backgrounds.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app {
namespace {

using namespace demo_run;

class DemoPropsTest : public DemoRunTest {
 protected:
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
      Screenshot(200, {}, {"-room", "rm_main_island", "-global", "total_skill_levels_upgraded=360", "-global",
                           "is_tutorial_finished=1"});
  ASSERT_NE(m_root, nullptr);
  EXPECT_EQ(json_object_get_int(Member(Member(m_root, "globals"), "prestige_level")), 8);
  for (const char* grass : {"o_grass_01", "o_grass_02", "o_grass_03", "o_grass_06", "o_grass_07"})
    EXPECT_EQ(Count(grass), 1) << grass;
  for (const char* layer : {"o_island_bg_01", "o_island_bg_02", "o_island_bg_03", "o_island_bg_04", "o_island_bg_05"})
    EXPECT_EQ(Count(layer), 1) << layer;
  EXPECT_TRUE(json_object_get_boolean(Member(Object("o_island_water"), "is_water_behind")));
  EXPECT_GT(json_object_get_double(Member(Object("o_island_water"), "time")), 0) << "its clock runs";
  EXPECT_NE(json_object_get_double(Member(Object("o_grass_03"), "time_offset")), 0);
  EXPECT_GE(Pixels(image, 30, 60, 90, 220, 40, 70), 100) << "the grass blades";
  EXPECT_GE(Pixels(image, 50, 110, 160, 230, 200, 255), 5000) << "the back water";
  EXPECT_GE(Pixels(image, 20, 90, 60, 160, 40, 110), 5000) << "the background silhouettes";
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
  for (const Case& c : {Case{"rm_shallows_01", "0", "o_shallows_bg_0", 5}, Case{"rm_glacial_01", "1", "o_glacial_bg_0", 5},
                        Case{"rm_swamp_01", "2", "o_swamp_bg_0", 4}, Case{"rm_magma_01", "3", "o_magma_bg_0", 4}}) {
    ASSERT_NE(Play(60, {}, {"-room", c.room, "-global", std::string("ocean_biome=") + c.biome, "-global",
                            "ocean_depth=0"}),
              nullptr)
        << c.room;
    for (int i = 1; i <= c.layers; ++i)
      EXPECT_EQ(Count((c.layer_prefix + std::to_string(i)).c_str()), 1) << c.room << " layer " << i;
    for (const char* coral : {"o_coral_02", "o_coral_09", "o_coral_15", "o_coral_bubble_01", "o_coral_bubble_07"})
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

}  // namespace
}  // namespace app
