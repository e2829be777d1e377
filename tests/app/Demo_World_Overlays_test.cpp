// The level manager's world overlays in a magma dive of the real runner, drawn without a display:
// with the three rarity nodes and a robot bought, the free camera steered up and left shows the
// first blue jellyfish (rolled silver) rising beside the submarine and the robot waiting above
// the player. The screenshot shows the robot's orange light around it, and the silver jellyfish's
// glow around it with its eight rays turned by the game clock; open water beside them stays dark.
// In a shallows dive a jellyfish that the bubble gun hurts without catching shows its capture bar
// under it, where no bar showed before the hit.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "tests/app/Demo_Run_Fixture.h"
#include "tests/app/Demo_Tools_Fixture.h"

namespace app::demo_run {
namespace {

constexpr const char* kBlue = "o_jellyfish_magma_blue";
constexpr int kSilver = 1;
// The free camera steered up and left from kPanFrom for kPanFrames; the view looked at on kSeen.
constexpr int kPanFrom = 31, kPanFrames = 20, kSeen = 100;
// A pixel is lit when its channels together exceed its row's water (the row's commonest colour)
// by kLit.
constexpr int kLit = 12;
// Room pixels around the robot clear of its body (a rounded box 20 x 16) and within its light
// (the light sprite at the robot's scale of 0.09 reaches 23 pixels out).
constexpr double kRobotRingFrom = 11, kRobotRingTo = 14;
// Room pixels above the jellyfish clear of its bell (12 pixels across its middle) and within its
// glow and rays (0.11 and 0.14 of the sprites' sizes at its scale of 0.9: 25 and 32 pixels out).
constexpr double kGlowRingFrom = 14, kGlowRingTo = 20;
// Open water beside each, in room pixels: right of the robot, below and right of the jellyfish
// (clear of the bubbles rising above it).
constexpr double kAside = 100, kBelow = 60;
constexpr double kLitShare = 0.3, kDarkShare = 0.05;
// The rays: eight spokes turned by the game clock a 25th of a degree per unit; along a spoke the
// pixels are lighter than halfway between two spokes by this much on average.
constexpr double kRaysTurn = 25, kSpokes = 8, kSpokeLift = 6;

bool Inside(const graphics::DecodedImage& p_image, int p_x, int p_y) {
  return p_x >= 0 && p_y >= 0 && p_x < p_image.width && p_y < p_image.height;
}
uint32_t Pixel(const graphics::DecodedImage& p_image, int p_x, int p_y) {
  const size_t at = (size_t(p_y) * size_t(p_image.width) + size_t(p_x)) * 4;
  return uint32_t(p_image.pixels[at]) | uint32_t(p_image.pixels[at + 1]) << 8 | uint32_t(p_image.pixels[at + 2]) << 16;
}
int Sum(uint32_t p_rgb) { return int(p_rgb & 0xFF) + int((p_rgb >> 8) & 0xFF) + int(p_rgb >> 16); }
// How far apart two colours are: their channels' differences together.
int Apart(uint32_t p_one, uint32_t p_other) {
  int apart = 0;
  for (int shift : {0, 8, 16}) apart += std::abs(int((p_one >> shift) & 0xFF) - int((p_other >> shift) & 0xFF));
  return apart;
}
// The commonest colour of the window's row p_y: the water's there (its tone changes only with the
// depth).
uint32_t RowWater(const graphics::DecodedImage& p_image, int p_y) {
  std::map<uint32_t, int> seen;
  for (int x = 0; x < p_image.width; ++x) ++seen[Pixel(p_image, x, p_y)];
  uint32_t commonest = 0;
  int most = 0;
  for (const auto& [colour, count] : seen)
    if (count > most) commonest = colour, most = count;
  return commonest;
}

class DemoWorldOverlaysTest : public DemoRunTest {
 protected:
  struct Ring {
    double lit_share;  // of its pixels
    double red_lift;   // the mean red above the row's water
    double blue_lift;
  };
  // The window pixels between p_from and p_to room pixels from the room point (p_x, p_y) in the
  // last dump's view, above that point only when p_upper.
  Ring RingAround(const graphics::DecodedImage& p_image, double p_x, double p_y, double p_from, double p_to,
                  bool p_upper = false) {
    const WindowPoint centre = WindowPointOf(m_root, p_x, p_y);
    const double scale = double(WindowPointOf(m_root, p_x + 100, p_y).x - centre.x) / 100;
    const int reach = int(std::ceil(p_to * scale)) + 1;
    int all = 0, lit = 0, red = 0, blue = 0;
    for (int y = centre.y - reach; y <= (p_upper ? centre.y : centre.y + reach); ++y) {
      for (int x = centre.x - reach; x <= centre.x + reach; ++x) {
        const double distance = std::hypot(x + 0.5 - centre.x, y + 0.5 - centre.y) / scale;
        if (distance < p_from || distance > p_to || !Inside(p_image, x, y)) continue;
        const uint32_t pixel = Pixel(p_image, x, y), water = Water(p_image, y);
        ++all;
        lit += Sum(pixel) >= Sum(water) + kLit;
        red += int(pixel & 0xFF) - int(water & 0xFF);
        blue += int(pixel >> 16) - int(water >> 16);
      }
    }
    if (all == 0) return {};
    return {double(lit) / all, double(red) / all, double(blue) / all};
  }
  // How much lighter than their rows' water the pixels are, on average, along the line at
  // p_degrees (counter-clockwise from the right, as the drawing turns) from p_from to p_to room
  // pixels out from (p_x, p_y).
  double LiftAlong(const graphics::DecodedImage& p_image, double p_x, double p_y, double p_degrees, double p_from,
                   double p_to) {
    const double radians = p_degrees * std::numbers::pi / 180;
    int all = 0, lift = 0;
    for (double out = p_from; out <= p_to; out += 0.25) {
      const WindowPoint at = WindowPointOf(m_root, p_x + std::cos(radians) * out, p_y - std::sin(radians) * out);
      if (!Inside(p_image, at.x, at.y)) continue;
      ++all;
      lift += Sum(Pixel(p_image, at.x, at.y)) - Sum(Water(p_image, at.y));
    }
    return all ? double(lift) / all : 0;
  }

 private:
  uint32_t Water(const graphics::DecodedImage& p_image, int p_y) {
    if (auto known = m_water.find(p_y); known != m_water.end()) return known->second;
    return m_water[p_y] = RowWater(p_image, p_y);
  }
  std::map<int, uint32_t> m_water;
};

TEST_F(DemoWorldOverlaysTest, TheRobotsLightAndARareJellyfishsGlowAndTurningRaysAreDrawnInTheDive) {
  WriteProgress(R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_biovalue_silver": 1,)"
                R"( "o_skill_biovalue_gold": 1, "o_skill_biovalue_rainbow": 1, "o_skill_robot_number_01": 1}})");
  const graphics::DecodedImage image =
      Screenshot(kSeen,
                 {testing_support::Hold(kPanFrom, platform::kKeyLeft, kPanFrames),
                  testing_support::Hold(kPanFrom, platform::kKeyUp, kPanFrames)},
                 {"-room", "rm_magma_01", "-global", "ocean_biome=3", "-global", "ocean_depth=0", "-global",
                  "dbg_camera_free=1"});
  ASSERT_GT(image.width, 0);

  json_object* robot = Object("o_robot_friend");
  ASSERT_NE(robot, nullptr) << "the robot bought";
  const double robot_x = Number(robot, "x") + Number(robot, "_xoffset");
  const double robot_y = Number(robot, "y") + Number(robot, "_yoffset") + 1;
  const Ring light = RingAround(image, robot_x, robot_y, kRobotRingFrom, kRobotRingTo);
  EXPECT_GE(light.lit_share, kLitShare) << "the robot's light";
  EXPECT_GT(light.red_lift, light.blue_lift) << "in its orange";
  for (const double side : {-kAside, kAside})
    EXPECT_LE(RingAround(image, robot_x + side, robot_y, kRobotRingFrom, kRobotRingTo).lit_share, kDarkShare)
        << "open water " << side << " beside the robot";

  json_object* blue = Object(kBlue);
  ASSERT_NE(blue, nullptr);
  ASSERT_EQ(Number(blue, "jellyfish_type"), kSilver) << "the rarities' roll of the first blue";
  const double x = Number(blue, "x"), y = Number(blue, "y");
  EXPECT_GE(RingAround(image, x, y, kGlowRingFrom, kGlowRingTo, true).lit_share, kLitShare) << "its glow";
  EXPECT_LE(RingAround(image, x + kBelow, y + kBelow, kGlowRingFrom, kGlowRingTo, true).lit_share, kDarkShare)
      << "open water";
  // The spokes above the jellyfish's middle, clear of its tentacles below.
  const double turn = Number(Member(m_root, "globals"), "time") / kRaysTurn;
  const double apart = 360 / kSpokes;
  int spokes_seen = 0;
  for (int spoke = 0; spoke < kSpokes; ++spoke) {
    const double along = turn + apart * spoke, between = along + apart / 2;
    if (std::sin(along * std::numbers::pi / 180) < 0.25 || std::sin(between * std::numbers::pi / 180) < 0.25) continue;
    ++spokes_seen;
    EXPECT_GE(LiftAlong(image, x, y, along, kGlowRingFrom, kGlowRingTo),
              LiftAlong(image, x, y, between, kGlowRingFrom, kGlowRingTo) + kSpokeLift)
        << "a ray at " << std::fmod(along, 360) << " degrees";
  }
  EXPECT_GE(spokes_seen, 2);
}

// The bubble gun without damage nodes: its bubbles take a pink jellyfish's life of 6 down by 1
// each, so the jellyfish is hurt but not caught, and its capture bar fades in under it: the frame
// 28 pixels across, 6 below the jellyfish's bounding box, its fill growing with the life lost.
class DemoCaptureBarTest : public DemoToolsTest {
 protected:
  // The share of the window pixels of the capture bar's place under the jellyfish p_jellyfish (of
  // the dump p_dump) that stand apart from their row's water.
  static double BarShare(const graphics::DecodedImage& p_image, json_object* p_dump, json_object* p_jellyfish) {
    constexpr double kHalfWidth = 14, kAbove = 3, kBelow = 3, kGap = 6;
    constexpr int kApart = 20;
    const double x = Number(p_jellyfish, "x") + Number(p_jellyfish, "bar_xoffset");
    const double y = Number(p_jellyfish, "y") + kGap + Number(p_jellyfish, "bar_yoffset");
    const WindowPoint from = WindowPointOf(p_dump, x - kHalfWidth, y - kAbove);
    const WindowPoint to = WindowPointOf(p_dump, x + kHalfWidth, y + kBelow);
    int all = 0, apart = 0;
    for (int row = std::max(from.y, 0); row < std::min(to.y, p_image.height); ++row) {
      const uint32_t water = RowWater(p_image, row);
      for (int column = std::max(from.x, 0); column < std::min(to.x, p_image.width); ++column, ++all)
        apart += Apart(Pixel(p_image, column, row), water) >= kApart;
    }
    return all ? double(apart) / all : 0;
  }
};

TEST_F(DemoCaptureBarTest, AJellyfishHurtButNotCaughtShowsItsCaptureBarUnderIt) {
  WriteProgress(R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_submarine": 1}})");
  constexpr int kBefore = kPressBubbles - 1, kShown = kBubblesArrive + 12, kEnd = kShown + 1;
  constexpr double kBarShown = 0.5, kNoBar = 0.1;
  constexpr int kWindowWidth = 1024, kWindowHeight = 768;
  // The first pink jellyfish rises at the room's left, above the view: the view is steered to it.
  const Target target = FindTarget("o_jellyfish_shallows_pink", kShallowsDive, kPanUpLeft);
  ASSERT_FALSE(target.id.empty());
  const WindowPoint seen = WindowPointOf(target.view, target.x, target.y);
  ASSERT_TRUE(seen.x > 0 && seen.y > 0 && seen.x < kWindowWidth && seen.y < kWindowHeight)
      << "the jellyfish in the view, at " << seen.x << ", " << seen.y;
  std::vector<std::string> options{"-screenshot", m_folder.Path("shot.png")};
  for (const std::string& option : DumpsAt(kShallowsDive, {kBefore, kShown})) options.push_back(option);
  std::vector<PlayerAction> actions = ShootAt(target, kPressBubbles + 2);
  actions.insert(actions.end(), kPanUpLeft.begin(), kPanUpLeft.end());
  ASSERT_NE(Play(kEnd, actions, options), nullptr);

  json_object* before = KeptDumpAt(kBefore);
  json_object* shown = KeptDumpAt(kShown);
  ASSERT_EQ(FirstId(shown, "o_jellyfish_shallows_pink"), target.id) << "hurt, not caught";
  json_object* hurt = state_dump::ObjectOf(shown, "o_jellyfish_shallows_pink");
  EXPECT_LT(Number(hurt, "life_health_bar"), 1) << "it lost life";
  EXPECT_GT(Number(hurt, "health_bar_lerp"), kBarShown) << "its bar faded in";
  EXPECT_GE(BarShare(Shot("shot-" + std::to_string(kShown) + ".png"), shown, hurt), kBarShown) << "the bar drawn";
  json_object* whole = state_dump::ObjectOf(before, "o_jellyfish_shallows_pink");
  EXPECT_EQ(Number(whole, "health_bar_lerp"), 0);
  EXPECT_LE(BarShare(Shot("shot-" + std::to_string(kBefore) + ".png"), before, whole), kNoBar) << "no bar before the hit";
}

}  // namespace
}  // namespace app::demo_run
