// The player's heads-up display in a shallows dive of the demo game in the real runner: the
// state dump shows the display drawn (its shadow offsets written, the counters made, the title
// banner waiting for the camera, which -room leaves centred) and a screenshot shows the oxygen
// dial's green ring in the bottom left and the tools bar's slot in the bottom right.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "runner/graphics/Graphics.h"
#include "tests/app/Runner_Process.h"
#include "tests/app/State_Dump_Lookup.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"

namespace app {
namespace {

using state_dump::Member;

// The pixels of one corner of the image (the left or right third of its bottom third) that pass
// a test of their red, green and blue.
size_t CountInCorner(const graphics::DecodedImage& p_image, bool p_right,
                     const std::function<bool(int, int, int)>& p_test) {
  size_t count = 0;
  const uint32_t width = p_image.width, height = p_image.height;
  for (uint32_t y = height * 2 / 3; y < height; ++y) {
    for (uint32_t x = p_right ? width * 2 / 3 : 0; x < (p_right ? width : width / 3); ++x) {
      const uint8_t* pixel = &p_image.pixels[(size_t(y) * width + x) * 4];
      if (p_test(pixel[0], pixel[1], pixel[2])) ++count;
    }
  }
  return count;
}

TEST(DemoHudTest, AShallowsDive_DrawsTheDialsCountersAndToolsBar) {
  ::testing_support::TempFolder folder;
  const std::string shot = folder.Path("hud.png");
  const std::string dump = folder.Path("state.json");
  testing_support::RunnerRun run = testing_support::RunRunner(
      {"-game", test_paths::kDemoData, "-frames", "420", "-virtualclock", "-seed", "5", "-room", "rm_shallows_01", "-global",
       "ocean_biome=0", "-global", "ocean_depth=0", "-screenshot", shot, "-statedump", dump},
      folder.Path("output.txt"),
      {"XDG_DATA_HOME=" + folder.Root(), "SDL_VIDEODRIVER=offscreen", "GALLIUM_DRIVER=llvmpipe", "RUNNER_WINDOW=sdl"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;

  json_object* root = json_tokener_parse(folder.Read("state.json").c_str());
  ASSERT_NE(root, nullptr);
  json_object* player = Member(Member(root, "objects"), "o_turtle_player");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(json_object_get_int(Member(player, "shadow_xoffset")), 2) << "the display was drawn";
  EXPECT_EQ(json_object_get_int(Member(player, "collectables_n")), 7);
  // A dive entered by -room keeps its camera centred, so the banner waits for it to follow.
  EXPECT_STREQ(json_object_get_string(Member(player, "title_state")), "in");
  EXPECT_EQ(json_object_get_int(Member(player, "delay_title")), 120);
  json_object_put(root);

  const std::string bytes = folder.Read("hud.png");
  graphics::ImageResult<graphics::DecodedImage> image =
      graphics::DecodeImage(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(image.Ok()) << image.error;
  // The oxygen dial's ring: the settled gain layer, green (57, 255, 102), over the value layer.
  EXPECT_GE(CountInCorner(*image.value, false, [](int r, int g, int b) { return r < 100 && g > 220 && b < 140; }), 30u);
  // The bubble gun's dial: its gain layer, light blue (129, 226, 255).
  EXPECT_GE(CountInCorner(*image.value, false,
                          [](int r, int g, int b) { return r > 110 && r < 150 && g > 205 && g < 245 && b > 235; }),
            30u);
  // The tools bar's slot: its dark blue face (30, 50, 90) with a light edge (200, 220, 240).
  EXPECT_GE(CountInCorner(*image.value, true,
                          [](int r, int g, int b) { return r > 170 && r < 230 && g > 195 && b > 215 && b < 255; }),
            20u);
}

}  // namespace
}  // namespace app
