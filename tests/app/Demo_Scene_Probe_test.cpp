// What the game's own rooms never hold, put into a dive by the scene probe of the transition
// runner (tests/app/transition/Scene_Probe.h) and watched in the real runner loop: a bare light
// in the middle of the view, which without a light surface draws itself, added to the picture in its
// colour and shape; and floating damage texts over the player, made above it flying up and to
// the side, a second hit merged into the first, then flown, faded and removed by the probe's
// display. Checked through state dumps and screenshots.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run {
namespace {

// The probe's End Steps (counted from the run's first, a frame's worth each) at which the light
// and the first text appear and the second hit merges, and the frames a few either side of them
// that the checks look at; the light's scales and colour.
constexpr int kAppear = 60, kMerge = 70;
constexpr double kLightScale = 0.2, kLightXScale = 0.5;
constexpr int64_t kRed = 255;
// The light sprite's side, and the hits.
constexpr double kLightSide = 512;
constexpr double kFirstHit = 7, kSecondHit = 5;
// How far right the merged text drifts, at least, in the 15 steps after it has flown 5: its speed,
// at least 2.5 at first, eases by a tenth each step.
constexpr double kLeastDrift = 10;
constexpr double kDegreesPerRadian = 180 / 3.14159265358979323846;

class DemoSceneProbeTest : public DemoRunTest {
 protected:
  DemoSceneProbeTest() {
    m_program = test_paths::kTransitionGame;
    m_environment = {"SCENE_PROBE=1"};
  }
  // The mean of one channel (0 red, 2 blue) over the room box of p_half around (p_x, p_y), with
  // the view of the dump p_dump.
  static double Mean(const graphics::DecodedImage& p_image, json_object* p_dump, double p_x, double p_y,
                     double p_half, int p_channel) {
    const WindowPoint from = WindowPointOf(p_dump, p_x - p_half, p_y - p_half);
    const WindowPoint to = WindowPointOf(p_dump, p_x + p_half, p_y + p_half);
    double sum = 0;
    int64_t count = 0;
    for (int y = std::max(0, from.y); y < std::min(int(p_image.height), to.y); ++y)
      for (int x = std::max(0, from.x); x < std::min(int(p_image.width), to.x); ++x, ++count)
        sum += p_image.pixels[(size_t(y) * p_image.width + size_t(x)) * 4 + size_t(p_channel)];
    EXPECT_GT(count, 0);
    return count > 0 ? sum / double(count) : 0;
  }
  static json_object* Texts(json_object* p_dump) { return state_dump::GlobalOf(p_dump, "text_vfxs"); }
};

constexpr const char* kProbeDive[] = {
    "-seed",         "5",       "-room",         "rm_shallows_01", "-global",
    "ocean_biome=0", "-global", "ocean_depth=0", "-global",        "has_light_surf=0"};

// Without a light surface the bare light, hidden by the probe before its Create, is made visible
// there and draws itself, added to the picture at its place: a red ellipse 0.1 of the sprite wide and 0.2
// tall, its light scale times each axis's own. Red rises at its middle and above and below it within its
// height; blue does not rise; beside it, beyond its width, nothing changes. The first hit's text appears
// above the player to its right, flying up and right; the second merges into it; they fly on, fade and are
// removed: the merged text flies along its own direction, rising as it drifts right.
TEST_F(DemoSceneProbeTest, ABareLightDrawsItselfAndDamageTextsFlyFadeAndGo) {
  constexpr int kBefore = kAppear - 5, kLit = kAppear + 5, kMerged = kMerge + 5, kFlown = kMerge + 20;
  constexpr int kEnd = kAppear + 120;
  std::vector<std::string> options(std::begin(kProbeDive), std::end(kProbeDive));
  options.insert(options.end(), {"-screenshot", m_folder.Path("shot.png")});
  ASSERT_NE(Play(kEnd, {}, DumpsAt(options, {kBefore, kLit, kMerged, kFlown})), nullptr);
  json_object* before = KeptDumpAt(kBefore);
  json_object* lit = KeptDumpAt(kLit);
  json_object* merged = KeptDumpAt(kMerged);
  json_object* flown = KeptDumpAt(kFlown);
  ASSERT_TRUE(before && lit && merged && flown);

  // The light.
  EXPECT_EQ(state_dump::CountOf(before, "par_light"), 0);
  ASSERT_EQ(state_dump::CountOf(lit, "par_light"), 1);
  json_object* light = state_dump::ObjectOf(lit, "par_light");
  EXPECT_EQ(json_object_get_int64(Member(light, "light_color")), kRed);
  EXPECT_EQ(Number(light, "light_yscale"), 1) << "its own default";
  const double lx = Number(light, "x"), ly = Number(light, "y");
  json_object* view = Member(lit, "globals");
  EXPECT_EQ(lx, Number(view, "cam_x") + Number(view, "camera_width") / 2) << "in the middle of the view";
  EXPECT_EQ(Number(Member(lit, "globals"), "cam_x"), Number(Member(before, "globals"), "cam_x"))
      << "a still view";
  const graphics::DecodedImage dark = Shot("shot-" + std::to_string(kBefore) + ".png");
  const graphics::DecodedImage bright = Shot("shot-" + std::to_string(kLit) + ".png");
  ASSERT_GT(dark.height, 0);
  ASSERT_GT(bright.height, 0);
  const double half_width = kLightSide * kLightScale * kLightXScale / 2,
               half_height = kLightSide * kLightScale / 2;
  struct Spot {
    const char* where;
    double dx, dy;
    bool lit;
  };
  for (const Spot& spot : {Spot{"middle", 0, 0, true}, Spot{"above", 0, -half_height / 2, true},
                           Spot{"below", 0, half_height / 2, true}, Spot{"left", -half_width * 2, 0, false},
                           Spot{"right", half_width * 2, 0, false}}) {
    SCOPED_TRACE(spot.where);
    const double red = Mean(bright, lit, lx + spot.dx, ly + spot.dy, 3, 0) -
                       Mean(dark, before, lx + spot.dx, ly + spot.dy, 3, 0);
    const double blue = Mean(bright, lit, lx + spot.dx, ly + spot.dy, 3, 2) -
                        Mean(dark, before, lx + spot.dx, ly + spot.dy, 3, 2);
    if (spot.lit) {
      EXPECT_GT(red, 20);
    } else {
      EXPECT_LT(std::abs(red), 4);
    }
    EXPECT_LT(std::abs(blue), 4);
  }

  // The texts.
  json_object* player = state_dump::ObjectOf(lit, "o_turtle_player");
  ASSERT_EQ(json_object_array_length(Texts(before)), 0u);
  ASSERT_EQ(json_object_array_length(Texts(lit)), 1u);
  json_object* first = json_object_array_get_idx(Texts(lit), 0);
  EXPECT_EQ(Number(first, "text"), kFirstHit);
  EXPECT_EQ(Number(first, "imagexscale"), 1.4);
  EXPECT_GT(Number(first, "x"), Number(player, "x")) << "to the player's right";
  EXPECT_LT(Number(first, "y"), Number(player, "y")) << "above the player's origin";
  EXPECT_GE(Number(first, "dir"), 10);
  EXPECT_LE(Number(first, "dir"), 25);
  ASSERT_EQ(json_object_array_length(Texts(merged)), 2u);
  json_object* stopped = json_object_array_get_idx(Texts(merged), 0);
  json_object* sum = json_object_array_get_idx(Texts(merged), 1);
  EXPECT_EQ(Number(stopped, "imagexscale"), 0) << "the first hit's text stops showing";
  EXPECT_EQ(Number(sum, "text"), kFirstHit + kSecondHit);
  EXPECT_EQ(Number(sum, "imagexscale"), 1.4);
  // The merged text flies on along its own direction, 10 to 25 degrees above the horizontal: it
  // rises by a fraction of the way it drifts right, as the angle's tangent says.
  json_object* flying = json_object_array_get_idx(Texts(flown), json_object_array_length(Texts(flown)) - 1);
  EXPECT_EQ(Number(flying, "text"), kFirstHit + kSecondHit);
  const double rise = Number(sum, "y") - Number(flying, "y"), drift = Number(flying, "x") - Number(sum, "x");
  EXPECT_GT(drift, kLeastDrift) << "drifted right";
  EXPECT_GT(rise, 0) << "risen";
  EXPECT_NEAR(std::atan2(rise, drift) * kDegreesPerRadian, Number(sum, "dir"), 0.01) << "along its direction";
  EXPECT_LT(Number(flying, "image_alpha"), 1) << "fading";
  EXPECT_EQ(json_object_array_length(Texts(m_root)), 0u) << "faded out and removed";
}

}  // namespace
}  // namespace app::demo_run
