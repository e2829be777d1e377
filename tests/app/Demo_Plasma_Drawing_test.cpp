// The plasma gun as it is drawn, in screenshots of a shallows dive of the real runner on the
// virtual clock, driven by played-back mouse input: the right button held below the resting player
// takes the plasma gun, charges it and fires its beam into open water; in a glacial dive the beam
// held on a crystal block throws its chain lasers from block to block. Where each thing is drawn
// comes from the state dump written after the same frame (the gun's place and angle, the beam's
// length, the links' ends, the view); what is seen there is told by colour against the water.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/Demo_Tools_Fixture.h"
#include "tests/app/Shot_Colours.h"

namespace app::demo_run {
namespace {

// The shallows' first level with the oxygen kept full and the camera following the player.
const std::vector<std::string> kOpenWater{
    "-seed",         "5",       "-room",         "rm_shallows_01", "-global",
    "ocean_biome=0", "-global", "ocean_depth=0", "-global",        "debug_cheats.unlimited_oxygen=1"};
// The pointer below and right of the resting player, in the window: the gun turns to it.
constexpr int kAimX = 700, kAimY = 384;
// Frames: the plasma gun charging, the beam just on (cold), the beam on at full heat, and the
// beam gone after the button is let go.
constexpr int kCold = kBeamFires + 5, kHot = kBeamFires + 200, kRelease = kHot + 1, kBeamGone = kRelease + 40;
// The beam starts 3 pixels behind the gun's place and its muzzle is 5 ahead of that; the doubled
// beam's two lines run 6 pixels either side of it. The charge sparks gather within 24 of the muzzle.
constexpr double kStartBack = 3, kMuzzleAhead = 5, kDoubleOffset = 6, kSparkReach = 26;
// The gun's sprite reaches about 13 pixels from its place; its stock lies about 12 behind it,
// toward the hand.
constexpr double kGunReach = 14, kStockBack = 12, kStockReach = 3;
// Beam samples: past the sparks' reach from the gun, and short of the beam's end.
constexpr double kFirstSample = 34, kEndMargin = 10, kSampleStep = 4;
// A chain link's samples keep this far from the middles of the blocks it joins.
constexpr double kBlockClearance = 16;

struct Colour {
  int r, g, b;
};
// The beam sprite's yellow (or its white-hot core), kept by the heat shader when cold, and what
// the sparks added over the water make.
bool Bright(Colour p_c) {
  return p_c.r >= 200 && p_c.g >= 170;
}
// The same pulled toward red at full heat.
bool BeamRed(Colour p_c) {
  return p_c.r >= 200 && p_c.g <= 130;
}
// A chain link's colour against its row's water (the row's commonest colour): the glacial dive's
// water is blue, and the beam's light raises its red above its blue by at least kWarmer more than
// the water's; a yellow link keeps its green within kYellowSpread of its red, and a reddened one
// has lost it by kRedOverGreen. The dive's foreground, which shades the room's margins in steps
// toward its bluish tint, dims a link drawn there but barely moves these balances, so they hold
// in whichever of its bands a link lies.
constexpr int kWarmer = 40, kYellowSpread = 20, kRedOverGreen = 40;
bool Warmer(Colour p_c, Colour p_water) {
  return (p_c.r - p_c.b) - (p_water.r - p_water.b) >= kWarmer;
}
bool LinkYellow(Colour p_c, Colour p_water) {
  return Warmer(p_c, p_water) && p_c.r - p_c.g <= kYellowSpread;
}
bool LinkRed(Colour p_c, Colour p_water) {
  return Warmer(p_c, p_water) && p_c.r - p_c.g >= kRedOverGreen;
}

// The placeholder plasma gun's amber (240, 170, 40) as the scene passes leave it.
bool Amber(Colour p_c) {
  return p_c.r >= 180 && p_c.g >= 120 && p_c.g <= 200 && p_c.b <= 100 && p_c.r - p_c.g >= 40;
}

double Dcos(double p_degrees) {
  return std::cos(p_degrees * std::numbers::pi / 180);
}
double Dsin(double p_degrees) {
  return std::sin(p_degrees * std::numbers::pi / 180);
}

class DemoPlasmaDrawingTest : public DemoToolsTest {
 protected:
  // A screenshot of the run and the dump written after the same frame.
  struct Frame {
    json_object* dump;
    graphics::DecodedImage shot;
    json_object* Gun() const { return state_dump::ObjectOf(dump, "o_plasma_gun"); }
    // The colour at the room point (p_x, p_y).
    Colour At(double p_x, double p_y) const {
      const WindowPoint at = WindowPointOf(dump, p_x, p_y);
      EXPECT_TRUE(at.x >= 0 && at.y >= 0 && at.x < shot.width && at.y < shot.height) << at.x << ", " << at.y;
      if (at.x < 0 || at.y < 0 || at.x >= shot.width || at.y >= shot.height) return {0, 0, 0};
      const size_t i = (size_t(at.y) * size_t(shot.width) + size_t(at.x)) * 4;
      return {shot.pixels[i], shot.pixels[i + 1], shot.pixels[i + 2]};
    }
    // The water of the window row through the room point (p_x, p_y).
    Colour WaterAt(double p_x, double p_y) const {
      const uint32_t water = testing_support::RowCommonest(shot, WindowPointOf(dump, p_x, p_y).y);
      return {int(water & 0xFF), int((water >> 8) & 0xFF), int(water >> 16)};
    }
    // The window pixels within p_radius room pixels of (p_x, p_y) that pass p_test.
    int CountNear(double p_x, double p_y, double p_radius, const std::function<bool(Colour)>& p_test) const {
      const WindowPoint centre = WindowPointOf(dump, p_x, p_y);
      const WindowPoint edge = WindowPointOf(dump, p_x + p_radius, p_y);
      const int reach = edge.x - centre.x;
      int count = 0;
      for (int y = centre.y - reach; y <= centre.y + reach; ++y) {
        for (int x = centre.x - reach; x <= centre.x + reach; ++x) {
          if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) continue;
          if ((x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y) > reach * reach) continue;
          const size_t i = (size_t(y) * size_t(shot.width) + size_t(x)) * 4;
          count += p_test({shot.pixels[i], shot.pixels[i + 1], shot.pixels[i + 2]});
        }
      }
      return count;
    }
  };
  Frame FrameAt(int p_frame) {
    return {KeptDumpAt(p_frame), Shot("shot-" + std::to_string(p_frame) + ".png")};
  }

  // Where the main beam is drawn in p_frame: its start (the gun's place 3 pixels back, shaken by
  // the flicker), its angle and its drawn length.
  struct Beam {
    double x, y, angle, length;
    // The point p_along the beam and p_aside across it (toward the angle less 90 degrees).
    std::pair<double, double> Point(double p_along, double p_aside) const {
      return {x + Dcos(angle) * p_along + Dsin(angle) * p_aside,
              y - Dsin(angle) * p_along + Dcos(angle) * p_aside};
    }
    // The samples along the beam from past the sparks to short of its end.
    std::vector<double> Samples() const {
      std::vector<double> along;
      for (double t = kFirstSample; t <= length - kEndMargin; t += kSampleStep) along.push_back(t);
      return along;
    }
  };
  static Beam BeamOf(json_object* p_gun) {
    const double angle = Number(p_gun, "imageangle");
    const double flick = Number(p_gun, "laser_flick_amount"), flick_dir = Number(p_gun, "laser_flick_dir");
    return {Number(p_gun, "laser_x") + flick * Dcos(flick_dir) - kStartBack * Dcos(angle),
            Number(p_gun, "laser_y") - flick * Dsin(flick_dir) + kStartBack * Dsin(angle), angle,
            Number(p_gun, "current_laser_range")};
  }
  // How many of the beam's samples p_aside of its line in p_frame pass p_test.
  static int CountAlong(const Frame& p_frame, const Beam& p_beam, double p_aside, bool (*p_test)(Colour)) {
    int count = 0;
    for (double t : p_beam.Samples()) {
      const auto [x, y] = p_beam.Point(t, p_aside);
      count += p_test(p_frame.At(x, y));
    }
    return count;
  }
  // The points along a chain link's line between the ends its record holds (the flicker
  // included), clear of the blocks there.
  static std::vector<std::pair<double, double>> LinkSamples(json_object* p_link) {
    const double x1 = Number(p_link, "source_xx"), y1 = Number(p_link, "source_yy");
    const double x2 = Number(p_link, "target_xx"), y2 = Number(p_link, "target_yy");
    const double length = std::hypot(x2 - x1, y2 - y1);
    std::vector<std::pair<double, double>> points;
    for (double t = kBlockClearance; t <= length - kBlockClearance; t += kSampleStep)
      points.emplace_back(x1 + (x2 - x1) * t / length, y1 + (y2 - y1) * t / length);
    return points;
  }
  static int CountOn(const Frame& p_frame, const std::vector<std::pair<double, double>>& p_points,
                     bool (*p_test)(Colour, Colour)) {
    int count = 0;
    for (const auto& [x, y] : p_points) count += p_test(p_frame.At(x, y), p_frame.WaterAt(x, y));
    return count;
  }
  // The mean green of the samples on the beam's middle line, between its two copies.
  static double MiddleGreen(const Frame& p_frame, const Beam& p_beam) {
    double sum = 0;
    for (double t : p_beam.Samples()) {
      const auto [x, y] = p_beam.Point(t, 0);
      sum += p_frame.At(x, y).g;
    }
    return sum / double(p_beam.Samples().size());
  }
};

// With the double beam and the first heat node bought: while the gun charges, bright sparks gather
// at its muzzle; once it fires, two beams run 6 pixels either side of the aim line with the glow
// between them, yellow while cold and red at full heat, where the glow between them has lost its
// green; after the button is let go the beam fades and the amber gun is seen alone below the
// player, where nothing amber was while the bubble gun was held, its stock reaching back to the
// diver's hand.
TEST_F(DemoPlasmaDrawingTest, TheChargeTheDoubledBeamAndItsHeatAreDrawnFromTheGun) {
  Progress(R"("o_skill_plasma_tool": 1, "o_skill_plasma_overheat_damage_01": 1, "o_skill_double_plasma": 1)");
  Screenshot(kBeamGone + 1,
             {kSwimDown, MoveMouse(kAimAtTarget, kAimX, kAimY),
              Click(kPress, kAimX, kAimY, kRelease - kPress, platform::kMouseRight)},
             DumpsAt(kOpenWater, {kSettled, kCharging, kCold, kHot, kBeamGone}));
  const Frame settled = FrameAt(kSettled), charging = FrameAt(kCharging), cold = FrameAt(kCold),
              hot = FrameAt(kHot), gone = FrameAt(kBeamGone);
  for (const Frame* frame : {&settled, &charging, &cold, &hot, &gone}) {
    ASSERT_NE(frame->dump, nullptr);
    ASSERT_GT(frame->shot.width, 0);
  }
  json_object* gun = charging.Gun();
  ASSERT_TRUE(Flag(gun, "double_laser"));
  ASSERT_TRUE(Flag(gun, "is_selected"));
  ASSERT_FALSE(Flag(settled.Gun(), "is_selected")) << "the bubble gun held before the press";
  const double gun_x = Number(gun, "x"), gun_y = Number(gun, "y");
  {
    SCOPED_TRACE("the charge");
    ASSERT_GT(Number(gun, "firing_laser_progress"), 0.6);
    ASSERT_EQ(Number(gun, "laser_alpha"), 0) << "no beam yet";
    const Beam beam = BeamOf(gun);
    const auto [muzzle_x, muzzle_y] = beam.Point(kMuzzleAhead, 0);
    EXPECT_GT(charging.CountNear(muzzle_x, muzzle_y, kSparkReach, Bright), 200)
        << "the sparks and the muzzle effect";
    EXPECT_LT(settled.CountNear(muzzle_x, muzzle_y, kSparkReach, Bright), 20) << "none before the press";
  }
  {
    SCOPED_TRACE("the cold beam");
    json_object* firing = cold.Gun();
    ASSERT_TRUE(Flag(firing, "is_firing_laser"));
    ASSERT_FALSE(Flag(firing, "is_hitting_resource")) << "into open water";
    ASSERT_LT(Number(firing, "overheat_amount"), 0.1);
    const Beam beam = BeamOf(firing);
    const int samples = int(beam.Samples().size());
    ASSERT_GE(samples, 4) << "length " << beam.length;
    EXPECT_EQ(CountAlong(cold, beam, -kDoubleOffset, Bright), samples) << "the first copy";
    EXPECT_EQ(CountAlong(cold, beam, kDoubleOffset, Bright), samples) << "the second copy";
    EXPECT_EQ(CountAlong(cold, beam, 0, Bright), 0) << "the line between them is only glow";
    EXPECT_EQ(CountAlong(charging, beam, kDoubleOffset, Bright), 0) << "not there while charging";
    EXPECT_GT(MiddleGreen(cold, beam), MiddleGreen(charging, beam) + 40) << "the glow's warm yellow";
  }
  {
    SCOPED_TRACE("the hot beam");
    json_object* firing = hot.Gun();
    ASSERT_TRUE(Flag(firing, "is_firing_laser"));
    ASSERT_EQ(Number(firing, "overheat_amount"), 1);
    const Beam beam = BeamOf(firing);
    const int samples = int(beam.Samples().size());
    ASSERT_GE(samples, 4);
    EXPECT_EQ(CountAlong(hot, beam, -kDoubleOffset, BeamRed), samples);
    EXPECT_EQ(CountAlong(hot, beam, kDoubleOffset, BeamRed), samples);
    EXPECT_LT(MiddleGreen(hot, beam), MiddleGreen(cold, beam) - 40) << "the glow turned red";
  }
  {
    SCOPED_TRACE("let go");
    json_object* idle = gone.Gun();
    ASSERT_LE(Number(idle, "laser_alpha"), 0.01);
    ASSERT_EQ(Number(idle, "firing_laser_progress"), 0);
    const Beam was = BeamOf(hot.Gun());
    EXPECT_EQ(CountAlong(gone, was, kDoubleOffset, Bright) + CountAlong(gone, was, kDoubleOffset, BeamRed), 0)
        << "the beam gone";
    EXPECT_GT(gone.CountNear(Number(idle, "x"), Number(idle, "y"), kGunReach, Amber), 40)
        << "the plasma gun's sprite";
    EXPECT_LT(settled.CountNear(gun_x, gun_y, kGunReach, Amber), 5) << "not held before the press";
    // Behind its place, between its barrel and the diver's hand 18 pixels back, the gun's stock.
    const double angle = Number(idle, "imageangle");
    EXPECT_GT(gone.CountNear(Number(idle, "x") - kStockBack * Dcos(angle),
                             Number(idle, "y") + kStockBack * Dsin(angle), kStockReach, Amber),
              10)
        << "the gun reaching back to the hand";
  }
}

// The free camera steered by p_dx, p_dy room pixels before the player settles: the arrow keys of
// the axis with the longer way first, then the other's. Held, the camera's speed eases toward 5
// pixels a step (a fifth of the way each step, some 20 pixels lost in the start); let go, it coasts
// on some 57 pixels while losing 8 percent a step, and it is still long before kSettled. A turn to
// the second axis keeps the speed and drops the first one's coast. Near enough for the run that
// finds the block again with the view it gives.
std::vector<PlayerAction> PanBy(double p_dx, double p_dy) {
  constexpr int kPanStart = 31;
  constexpr double kTopSpeed = 5, kStartLoss = 20, kCoast = 57.5, kTooShort = 40;
  struct Leg {
    double way;
    int less, more;
  };
  Leg legs[] = {{p_dx, platform::kKeyLeft, platform::kKeyRight},
                {p_dy, platform::kKeyUp, platform::kKeyDown}};
  if (std::abs(legs[1].way) > std::abs(legs[0].way)) std::swap(legs[0], legs[1]);
  const bool both = std::abs(legs[1].way) >= kTooShort;
  std::vector<PlayerAction> holds;
  int at = kPanStart;
  for (int i = 0; i < (both ? 2 : 1); ++i) {
    const double way = std::abs(legs[i].way);
    // The first leg starts from rest; the last one coasts.
    const double frames = (way + (i == 0 ? kStartLoss : 0) - (i == (both ? 1 : 0) ? kCoast : 0)) / kTopSpeed;
    if (frames < 1) continue;
    holds.push_back(Hold(at, legs[i].way < 0 ? legs[i].less : legs[i].more, int(std::lround(frames))));
    at += int(std::lround(frames));
  }
  return holds;
}

// Three chain links, the reach of the first three range nodes and the first heat node, the beam
// held on a small crystal block of a glacial dive: once every link has formed, each is drawn from
// its block to the next as a line of the beam's warm yellow, where nothing warm was while the gun
// charged; at full heat the links are red, as the beam is. A first run finds the block; the free
// camera is then steered to it, so that its neighbours are in view with it, and a second run finds
// it again with that view, which the run that acts shares. Every run is drawn, as drawing may
// draw from the random stream, so that all of them place the block alike.
TEST_F(DemoPlasmaDrawingTest, TheChainLasersAreDrawnFromBlockToBlockAndRedden) {
  Progress(
      R"("o_skill_plasma_tool": 1, "o_skill_plasma_chain_number_01": 1, "o_skill_plasma_chain_number_02":)"
      R"( 1, )"
      R"("o_skill_plasma_overheat_damage_01": 1, "o_skill_plasma_range_01": 1, "o_skill_plasma_range_02":)"
      R"( 1, )"
      R"("o_skill_plasma_range_03": 1)");
  constexpr int kLinks = 3, kLinked = kBeamFires + 45, kRed = kBeamFires + 200;
  const std::vector<std::string> drawn_too{"-screenshot", m_folder.Path("found.png")};
  const BlockAim first = AimAtASmallBlock(kRed + 1, drawn_too);
  ASSERT_FALSE(first.block.empty());
  json_object* globals = Member(first.view, "globals");
  const double centre_x = Number(globals, "cam_x") + Number(globals, "camera_width") / 2;
  const double centre_y = Number(globals, "cam_y") + Number(globals, "camera_height") / 2;
  const std::vector<PlayerAction> pan = PanBy(first.x - centre_x, first.y - centre_y);
  const BlockAim aim = AimAtASmallBlock(kRed + 1, drawn_too, pan);
  ASSERT_EQ(aim.block, first.block) << "the steered view keeps the dive's blocks";
  Screenshot(kRed + 1, aim.actions, DumpsAt(kGlacialDive, {kCharging, kLinked, kRed}));
  const Frame charging = FrameAt(kCharging), linked = FrameAt(kLinked), red = FrameAt(kRed);
  for (const Frame* frame : {&charging, &linked, &red}) {
    ASSERT_NE(frame->dump, nullptr);
    ASSERT_GT(frame->shot.width, 0);
  }
  ASSERT_EQ(FirstId(linked.dump, "o_crystal_block_01"), aim.block) << "the beamed block holds";
  ASSERT_TRUE(Flag(linked.Gun(), "is_hitting_resource"));
  ASSERT_FALSE(Flag(charging.Gun(), "is_firing_laser"));
  ASSERT_EQ(Number(red.Gun(), "overheat_amount"), 1);
  int drawn = 0;
  for (int i = 0; i < kLinks; ++i) {
    SCOPED_TRACE("link " + std::to_string(i));
    json_object* link = json_object_array_get_idx(Member(linked.Gun(), "extra_lasers"), i);
    ASSERT_NE(link, nullptr);
    ASSERT_GE(Number(link, "lerp_in"), 0.999) << "formed";
    const auto points = LinkSamples(link);
    if (points.empty()) continue;  // blocks side by side: nothing of the line between them
    ++drawn;
    const int samples = int(points.size());
    EXPECT_GE(CountOn(linked, points, LinkYellow) * 5, samples * 4) << samples << " samples";
    EXPECT_LE(CountOn(charging, points, Warmer) * 4, samples) << "no link while the gun charges";
    json_object* hot = json_object_array_get_idx(Member(red.Gun(), "extra_lasers"), i);
    ASSERT_NE(hot, nullptr);
    if (Number(hot, "lerp_in") < 0.999) continue;
    const auto hot_points = LinkSamples(hot);
    EXPECT_GE(CountOn(red, hot_points, LinkRed) * 5, int(hot_points.size()) * 4) << "reddened with the heat";
    // The beamed block's hit sparks may cross the start of the first link.
    EXPECT_LE(CountOn(red, hot_points, LinkYellow) * 5, int(hot_points.size())) << "no longer yellow";
  }
  EXPECT_GE(drawn, 2) << "links long enough to see";
}

}  // namespace
}  // namespace app::demo_run
