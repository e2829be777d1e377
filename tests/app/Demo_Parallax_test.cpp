// The background layers in the real runner, watched through state dumps: in the swamp's first dive
// the debug free camera pans right and then down, and each of the four layers follows the view at
// its own share across (the backmost nearly with it, the front one half as far) and at the sea
// layers' 0.8 downwards, wrapping back by its sprite's width rather than leaving the view, and
// stretched to cover the view on both sides and down to its bottom. The layers' sprites have
// their origin at their top-left corner.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run {
namespace {

using testing_support::Hold;

// The free camera pans right from kAcrossFrom, then down from kDownFrom; dumps before, between and
// after.
constexpr int kAcrossFrom = 60, kAcrossFrames = 50, kDownFrom = 130, kDownFrames = 40;
constexpr int kBefore = kAcrossFrom - 1, kAcross = kDownFrom - 1, kDown = kDownFrom + kDownFrames + 20;

struct Layer {
  const char* object;
  double xfactor;
};
constexpr Layer kSwampLayers[] = {
    {"o_swamp_bg_01", 0.9}, {"o_swamp_bg_02", 0.85}, {"o_swamp_bg_03", 0.75}, {"o_swamp_bg_04", 0.5}};
constexpr double kSeaYFactor = 0.8;
// The view widths a repeated layer spans.
constexpr double kRepeatWidths = 5;
constexpr double kParallaxTolerance = 1e-6;

class DemoParallaxTest : public DemoRunTest {};

TEST_F(DemoParallaxTest, TheSwampsLayersFollowThePanningViewAtTheirSharesAndCoverIt) {
  ASSERT_NE(Play(kDown + 1,
                 {Hold(kAcrossFrom, platform::kKeyRight, kAcrossFrames),
                  Hold(kDownFrom, platform::kKeyDown, kDownFrames)},
                 DumpsAt({"-seed", "5", "-room", "rm_swamp_01", "-global", "ocean_biome=2", "-global",
                          "ocean_depth=0", "-global", "dbg_camera_free=1"},
                         {kBefore, kAcross, kDown})),
            nullptr);
  json_object* before = KeptDumpAt(kBefore);
  json_object* across = KeptDumpAt(kAcross);
  json_object* down = KeptDumpAt(kDown);
  const auto global = [](json_object* p_dump, const char* p_name) {
    return Number(Member(p_dump, "globals"), p_name);
  };
  ASSERT_GT(global(across, "cam_x") - global(before, "cam_x"), 100) << "the view panned right";
  ASSERT_GT(global(down, "cam_y") - global(across, "cam_y"), 100) << "and down";
  for (const Layer& layer : kSwampLayers) {
    SCOPED_TRACE(layer.object);
    EXPECT_EQ(Number(state_dump::ObjectOf(before, layer.object), "parallax_xfactor"), layer.xfactor);
    // Between two dumps the layer moves by its share of the view's move, across less whole sprite
    // widths (its wrap), downwards exactly.
    json_object* dumps[] = {before, across, down};
    for (int k = 1; k < 3; ++k) {
      SCOPED_TRACE("dump " + std::to_string(k));
      json_object* was = state_dump::ObjectOf(dumps[k - 1], layer.object);
      json_object* is = state_dump::ObjectOf(dumps[k], layer.object);
      ASSERT_TRUE(was && is);
      const double width = Number(is, "parallax_width");
      ASSERT_GT(width, 0);
      const double across_move = Number(is, "xx") - Number(was, "xx");
      const double view_across = global(dumps[k], "cam_x") - global(dumps[k - 1], "cam_x");
      EXPECT_NEAR(std::remainder(across_move - layer.xfactor * view_across, width), 0, kParallaxTolerance)
          << "moved " << across_move << " as the view moved " << view_across;
      const double view_down = global(dumps[k], "cam_y") - global(dumps[k - 1], "cam_y");
      EXPECT_NEAR(Number(is, "yy") - Number(was, "yy"), kSeaYFactor * view_down, kParallaxTolerance);
    }
    // Repeated across five view widths and stretched down: the drawn layer (its corner at xx, yy)
    // spans the view from side to side and reaches below its bottom.
    for (json_object* dump : dumps) {
      json_object* placed = state_dump::ObjectOf(dump, layer.object);
      const double width = Number(placed, "parallax_width"), height = Number(placed, "parallax_height");
      const double view_left = global(dump, "cam_x"), view_right = view_left + global(dump, "camera_width");
      EXPECT_NEAR(Number(placed, "xscl") * width, kRepeatWidths * global(dump, "camera_width"),
                  kParallaxTolerance);
      EXPECT_LE(Number(placed, "xx"), view_left);
      EXPECT_GE(Number(placed, "xx") + Number(placed, "xscl") * width, view_right);
      EXPECT_GE(Number(placed, "yy") + Number(placed, "yscl") * height,
                global(dump, "cam_y") + global(dump, "camera_height"));
    }
  }
}

}  // namespace
}  // namespace app::demo_run
