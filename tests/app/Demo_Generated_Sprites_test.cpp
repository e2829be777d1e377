// The sprites the game draws for itself at run time, in the real runner: the three magma
// explosions' rings made when the game starts and the two dial pies the player makes when it is
// created in a dive. The transition runner's scene probe (SCENE_PROBE=sprites) records their
// shapes and shows the first ring's and the oxygen pie's frames on a grey panel in the
// interface, which a screenshot checks: the ring is a full disc first, then a ring whose hole
// grows towards its rim; the pie is empty first and then fills clockwise from its start, round
// its hole. The rings take the draw colour in force when the game starts, which is white as the
// pies are: a ring drawn dark would show the game's explosions black.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"
#include "tests/app/transition/Scene_Probe.h"

namespace app::demo_run {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The rings' radii are half the explosions' ranges; each ring has 15 frames, whose hole has these
// shares of the radius.
constexpr double kRingRadii[] = {50, 60, 75};
constexpr int kRingFrameCount = 15;
constexpr double kHoleShare[] = {0,      0.2750, 0.4472, 0.5666, 0.6546, 0.7222, 0.7758, 0.8191,
                                 0.8548, 0.8847, 0.9099, 0.9315, 0.9501, 0.9662, 0.9803};
// The player's pies: the small dials' and the oxygen dial's radii and holes, 128 frames each,
// filling clockwise from 100 degrees (0 right, 90 up) by sections of 2.8125 degrees.
constexpr double kSmallPieRadius = 19, kOxygenPieRadius = 29, kOxygenPieHole = 21;
constexpr int kPieFrameCount = 128;
constexpr double kPieStart = 100, kSection = 360.0 / 128;

// A pixel of the panel counts as drawn when a channel lies far from the panel's grey, as empty when
// all lie near it; what lies within kEdge interface pixels (or degrees) of an edge is not judged.
constexpr int kGrey = scene_probe::kPanelColour & 0xFF;
constexpr int kDrawn = 96, kEmpty = 12;
constexpr double kEdge = 2.5, kEdgeDegrees = 6;

class DemoGeneratedSpritesTest : public DemoRunTest {
 protected:
  DemoGeneratedSpritesTest() {
    m_program = test_paths::kTransitionGame;
    m_environment = {"SCENE_PROBE=sprites"};
  }
  // How far the window pixel at the interface point (p_x, p_y) lies from the panel's grey: its
  // farthest channel's distance (-1 outside the window).
  int DistanceAt(double p_x, double p_y) const {
    const int x = int(std::floor(p_x * m_scale)), y = int(std::floor(p_y * m_scale));
    if (x < 0 || y < 0 || x >= m_shot.width || y >= m_shot.height) return -1;
    const uint8_t* pixel = &m_shot.pixels[(size_t(y) * size_t(m_shot.width) + size_t(x)) * 4];
    return std::max({std::abs(pixel[0] - kGrey), std::abs(pixel[1] - kGrey), std::abs(pixel[2] - kGrey)});
  }
  // Samples round (p_cx, p_cy) at radius p_r and every p_step degrees that p_expect_drawn says
  // should be drawn (true), empty (false) or not judged (nullopt): the share that is as expected
  // among those judged.
  template <typename Expect>
  double ShareAsExpected(double p_cx, double p_cy, double p_r, double p_step, Expect p_expect_drawn) const {
    int judged = 0, right = 0;
    for (double degrees = 0; degrees < 360; degrees += p_step) {
      const std::optional<bool> drawn = p_expect_drawn(degrees);
      if (!drawn) continue;
      const double radians = degrees * kPi / 180;
      const int distance = DistanceAt(p_cx + p_r * std::cos(radians), p_cy - p_r * std::sin(radians));
      ++judged;
      right += *drawn ? distance >= kDrawn : (distance >= 0 && distance <= kEmpty);
    }
    EXPECT_GT(judged, 0);
    return judged == 0 ? 0 : double(right) / judged;
  }

  graphics::DecodedImage m_shot;
  double m_scale = 1;
};

constexpr const char* kDive[] = {"-seed",         "5",       "-room",        "rm_shallows_01", "-global",
                                 "ocean_biome=0", "-global", "ocean_depth=0"};

TEST_F(DemoGeneratedSpritesTest, TheRingsThinFromADiscAndTheDialPiesFillClockwiseRoundTheirHoles) {
  m_shot = Screenshot(scene_probe::kShowSprites + 10, {},
                      std::vector<std::string>(std::begin(kDive), std::end(kDive)));
  ASSERT_GT(m_shot.width, 0);
  json_object* globals = Member(m_root, "globals");
  m_scale = double(m_shot.width) / Number(globals, "ui_width");

  // The shapes: every ring 15 frames of (2 radius + 2) pixels square, every pie 128, their origins
  // in the middle.
  json_object* shapes = Member(globals, "probe_sprites");
  ASSERT_EQ(json_object_array_length(shapes), 5u);
  const double sides[] = {2 * kRingRadii[0] + 2, 2 * kRingRadii[1] + 2, 2 * kRingRadii[2] + 2,
                          2 * kSmallPieRadius + 2, 2 * kOxygenPieRadius + 2};
  for (size_t i = 0; i < std::size(sides); ++i) {
    SCOPED_TRACE("sprite " + std::to_string(i));
    json_object* shape = json_object_array_get_idx(shapes, i);
    EXPECT_EQ(Number(shape, "image_number"), i < 3 ? kRingFrameCount : kPieFrameCount);
    EXPECT_EQ(Number(shape, "width"), sides[i]);
    EXPECT_EQ(Number(shape, "height"), sides[i]);
    EXPECT_EQ(Number(shape, "xoffset"), sides[i] / 2);
    EXPECT_EQ(Number(shape, "yoffset"), sides[i] / 2);
  }

  // The first ring's frames: drawn from the hole's edge out to the rim, empty inside the hole and
  // beyond the rim.
  const double radius = kRingRadii[0];
  for (size_t i = 0; i < std::size(scene_probe::kRingFrames); ++i) {
    const int frame = scene_probe::kRingFrames[i];
    SCOPED_TRACE("ring frame " + std::to_string(frame));
    const double cx = scene_probe::kRingsX + double(i) * scene_probe::kRingsApart, cy = scene_probe::kRingsY;
    const double hole = radius * kHoleShare[frame];
    const auto all = [](bool p_drawn) { return [p_drawn](double) { return std::optional<bool>(p_drawn); }; };
    for (double r = 0; r <= radius + 8; r += 1) {
      if (std::abs(r - radius) < kEdge || (frame > 0 && std::abs(r - hole) < kEdge)) continue;
      const bool drawn = r < radius && (frame == 0 || r > hole);
      EXPECT_GE(ShareAsExpected(cx, cy, r, 5, all(drawn)), 0.97)
          << "at radius " << r << (drawn ? ", drawn" : ", empty");
    }
  }

  // The first ring's disc is lighter than the panel in every channel: drawn in the starting white.
  for (double degrees = 0; degrees < 360; degrees += 45) {
    const double r = radius / 2, radians = degrees * kPi / 180;
    const int x = int(std::floor((scene_probe::kRingsX + r * std::cos(radians)) * m_scale));
    const int y = int(std::floor((scene_probe::kRingsY - r * std::sin(radians)) * m_scale));
    ASSERT_TRUE(x >= 0 && y >= 0 && x < m_shot.width && y < m_shot.height);
    const uint8_t* pixel = &m_shot.pixels[(size_t(y) * size_t(m_shot.width) + size_t(x)) * 4];
    EXPECT_GT(std::min({pixel[0], pixel[1], pixel[2]}), kGrey + kDrawn / 2) << "at " << degrees << " degrees";
  }

  // The oxygen pie's frames round its hole: frame k covers k sections clockwise from the start.
  for (size_t i = 0; i < std::size(scene_probe::kPieFrames); ++i) {
    const int frame = scene_probe::kPieFrames[i];
    SCOPED_TRACE("pie frame " + std::to_string(frame));
    const double cx = scene_probe::kPiesX + double(i) * scene_probe::kPiesApart, cy = scene_probe::kPiesY;
    const double sweep = frame * kSection;
    const auto covered = [&](double p_degrees) -> std::optional<bool> {
      const double from_start = std::fmod(kPieStart - p_degrees + 720, 360);
      const double off_edges = std::min({from_start, std::abs(from_start - sweep), 360 - from_start});
      if (frame > 0 && off_edges < kEdgeDegrees) return std::nullopt;
      return frame > 0 && from_start <= sweep;
    };
    EXPECT_GE(ShareAsExpected(cx, cy, (kOxygenPieRadius + kOxygenPieHole) / 2, 2, covered), 0.97)
        << "the fill";
    const auto empty = [](double) { return std::optional<bool>(false); };
    EXPECT_GE(ShareAsExpected(cx, cy, kOxygenPieHole - 4, 5, empty), 0.97) << "the hole";
    EXPECT_GE(ShareAsExpected(cx, cy, kOxygenPieRadius + 4, 5, empty), 0.97) << "beyond the rim";
  }
}

}  // namespace
}  // namespace app::demo_run
