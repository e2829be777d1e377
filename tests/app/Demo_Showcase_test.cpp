// The demo's showcase room (-room rm_showcase) in the real runner on the demo data file: its
// physics world drops crates and coins onto a static floor at the sea floor's ground line, where
// they come to rest (checked through state dumps, headless), wooden crates on sand (checked through
// a screenshot); its sequence swims a jellyfish across
// the room's middle and the UI layer "ShowcaseUI" lays its flex panel across the top (checked
// through screenshots), while the same UI layer stays hidden in the game's own rooms; a vector
// sprite shows a radial gradient's bubble and a solid starfish (a screenshot).

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run::showcase {

using testing_support::CountInRegion;
using testing_support::PixelTest;

// The room's size and the sea floor's ground line (three rows of 16-pixel tiles above its
// bottom), where a 32-pixel crate rests with its centre 16 pixels up and a coin, 9 pixels in
// radius, 9 pixels up.
constexpr double kRoomWidth = 640, kRoomHeight = 480;
constexpr double kGroundLine = kRoomHeight - 3 * 16;
constexpr double kCrateHalf = 16, kCoinRadius = 9;
constexpr double kCrateRest = kGroundLine - kCrateHalf;
constexpr int kBodies = 4;
struct Body {
  const char* object;
  double rest;  // the centre's height at rest
};
constexpr Body kBodyKinds[] = {{"o_showcase_crate", kCrateRest},
                               {"o_showcase_coin", kGroundLine - kCoinRadius}};
// A crate's planks' brown.
const PixelTest kPlank = [](int r, int g, int b) { return r > 130 && g > 70 && g < 130 && b < 80; };
// Frames: falling, then long at rest.
constexpr int kFalling = 60, kSettled = 500, kEnd = 560;
// The sequence's jellyfish swims at the room's middle height between these x.
constexpr double kSwimLeft = 120, kSwimRight = 520, kSwimY = 240, kSwimBand = 40;

// The panel's gold title word and the jellyfish's pink.
const PixelTest kGold = [](int r, int g, int b) { return r > 200 && g > 150 && b < 120; };
const PixelTest kPink = [](int r, int g, int b) { return r > 180 && b > 120 && g < 140; };
// Where the panel's title word lies, in fractions of the window.
constexpr double kTitleX0 = 0.1, kTitleX1 = 0.35, kPanelBottom = 0.16;

std::vector<double> Ys(json_object* p_dump, const char* p_object) {
  std::vector<double> ys;
  json_object* instances = state_dump::InstancesOf(p_dump, p_object);
  if (!instances) return ys;
  for (size_t i = 0; i < json_object_array_length(instances); ++i)
    ys.push_back(json_object_get_double(state_dump::Member(json_object_array_get_idx(instances, i), "y")));
  return ys;
}

// The mean x, in room pixels, of the pink pixels in the sequence's band; none without any.
std::optional<double> SwimmerX(const graphics::DecodedImage& p_shot) {
  const double scale = p_shot.width / kRoomWidth;
  double sum = 0;
  int count = 0;
  for (int y = int((kSwimY - kSwimBand) * scale); y < int((kSwimY + kSwimBand) * scale); ++y)
    for (int x = 0; x < p_shot.width; ++x) {
      const size_t at = (size_t(y) * size_t(p_shot.width) + size_t(x)) * 4;
      if (at + 2 < p_shot.pixels.size() &&
          kPink(p_shot.pixels[at], p_shot.pixels[at + 1], p_shot.pixels[at + 2])) {
        sum += x;
        ++count;
      }
    }
  if (count == 0) return std::nullopt;
  return sum / count / scale;
}

class DemoShowcaseTest : public DemoRunTest {};

TEST_F(DemoShowcaseTest, TheRoomsBodiesFallOntoTheFloorAndComeToRest) {
  ASSERT_NE(Play(kEnd, {}, DumpsAt({"-room", "rm_showcase"}, {kFalling, kSettled})), nullptr);
  EXPECT_EQ(state_dump::Text(m_root, "room"), "rm_showcase");
  for (const char* object : {"o_showcase_crate", "o_showcase_coin"})
    EXPECT_EQ(Count(object), kBodies) << object;
  EXPECT_EQ(Count("o_showcase_floor"), 1);
  json_object* falling = KeptDumpAt(kFalling);
  json_object* settled = KeptDumpAt(kSettled);
  ASSERT_NE(falling, nullptr);
  ASSERT_NE(settled, nullptr);
  for (const Body& body : kBodyKinds) {
    SCOPED_TRACE(body.object);
    const std::vector<double> before = Ys(falling, body.object), after = Ys(m_root, body.object);
    ASSERT_EQ(before.size(), size_t(kBodies));
    ASSERT_EQ(after.size(), size_t(kBodies));
    for (int i = 0; i < kBodies; ++i) {
      EXPECT_LT(before[size_t(i)], body.rest - 100) << "still high while falling";
      EXPECT_GT(after[size_t(i)], body.rest - 12) << "down on the floor";
      EXPECT_LE(after[size_t(i)], body.rest + 0.5) << "never through it";
    }
  }
  // The crates lie on the floor and stay there.
  const std::vector<double> crates = Ys(m_root, "o_showcase_crate"),
                            earlier = Ys(settled, "o_showcase_crate");
  for (int i = 0; i < kBodies; ++i) {
    EXPECT_NEAR(crates[size_t(i)], kCrateRest, 0.5);
    EXPECT_NEAR(crates[size_t(i)], earlier[size_t(i)], 0.05) << "at rest";
  }
}

// At rest, drawn: each crate shows its wooden planks over its whole box, and the floor under the
// bodies is the sea floor's sand.
TEST_F(DemoShowcaseTest, TheCratesLieDrawnAsWoodenCratesOnTheSandyFloor) {
  const PixelTest sand = [](int r, int g, int b) { return r > 170 && g > 130 && b < 150 && r > b + 50; };
  // The part of a crate's box looked at, and the shares asked of planks there and of sand under
  // the ground line.
  constexpr double kInside = 12, kPlankShare = 0.6, kSandShare = 0.6;
  ASSERT_NE(Play(kSettled, {}, {"-room", "rm_showcase", "-screenshot", m_folder.Path("shot.png")}), nullptr);
  const graphics::DecodedImage shot = Shot("shot.png");
  ASSERT_GT(shot.width, 0);
  json_object* crates = state_dump::InstancesOf(m_root, "o_showcase_crate");
  ASSERT_NE(crates, nullptr);
  ASSERT_EQ(json_object_array_length(crates), size_t(kBodies));
  for (size_t i = 0; i < json_object_array_length(crates); ++i) {
    json_object* crate = json_object_array_get_idx(crates, i);
    const double x = Number(crate, "x"), y = Number(crate, "y");
    const double area = (2 * kInside / kRoomWidth * shot.width) * (2 * kInside / kRoomHeight * shot.height);
    EXPECT_GT(double(CountInRegion(shot, (x - kInside) / kRoomWidth, (y - kInside) / kRoomHeight,
                                   (x + kInside) / kRoomWidth, (y + kInside) / kRoomHeight, kPlank)),
              kPlankShare * area)
        << "the crate at " << x << " in its planks";
  }
  const double floor = (1 - kGroundLine / kRoomHeight) * shot.height * shot.width;
  EXPECT_GT(double(CountInRegion(shot, 0, kGroundLine / kRoomHeight, 1, 1, sand)), kSandShare * floor)
      << "a sandy floor";
}

TEST_F(DemoShowcaseTest, TheSequenceSwimsAcrossTheRoomAndTheUiPanelShowsOnlyThere) {
  constexpr int kFirst = 200, kSecond = 230;
  ASSERT_NE(Play(kSecond, {},
                 DumpsAt({"-room", "rm_showcase", "-screenshot", m_folder.Path("shot.png")}, {kFirst})),
            nullptr);
  const graphics::DecodedImage first = Shot("shot-" + std::to_string(kFirst) + ".png");
  const graphics::DecodedImage second = Shot("shot.png");
  const std::optional<double> from = SwimmerX(first), to = SwimmerX(second);
  ASSERT_TRUE(from && to) << "no jellyfish at the room's middle";
  for (double x : {*from, *to}) {
    EXPECT_GT(x, kSwimLeft - 16);
    EXPECT_LT(x, kSwimRight + 16);
  }
  EXPECT_GT(std::abs(*to - *from), 40) << "it swims";
  // The panel: the gold title word, the jellyfish icon at its left, white text after it.
  for (const graphics::DecodedImage* shot : {&first, &second}) {
    EXPECT_GT(CountInRegion(*shot, kTitleX0, 0, kTitleX1, kPanelBottom, kGold), 100u);
    EXPECT_GT(CountInRegion(*shot, 0, 0, kTitleX0, kPanelBottom, kPink), 100u);
    EXPECT_GT(CountInRegion(*shot, kTitleX1, 0, 1, kPanelBottom,
                            [](int r, int g, int b) { return r > 220 && g > 220 && b > 220; }),
              100u);
  }
  // The game's own start-up screens never show it.
  const graphics::DecodedImage logo = Screenshot(kFirst, {});
  EXPECT_EQ(CountInRegion(logo, kTitleX0, 0, kTitleX1, kPanelBottom, kGold), 0u);
  EXPECT_EQ(CountInRegion(logo, 0, 0, kTitleX0, kPanelBottom, kPink), 0u);
  EXPECT_NE(state_dump::Text(m_root, "room"), "rm_showcase");
}

// The vector sprite's instance at (556, 136), its origin its middle: the bubble's heart (pale) at
// (-22, 0) from it, its rim (deep blue) 24 pixels below the heart, the starfish (orange) at (30, 2).
TEST_F(DemoShowcaseTest, TheVectorSpriteShowsAGradientBubbleAndASolidStarfish) {
  constexpr int kShown = 60;  // the room has faded in
  constexpr double kHeartX = 534, kHeartY = 136, kRimDrop = 24, kStarX = 586, kStarY = 138, kSpot = 3;
  const PixelTest pale = [](int r, int g, int b) { return r > 120 && g > 200 && b > 220; };
  const PixelTest deep = [](int r, int g, int b) { return b > r + 60 && g < 130 && r < 80; };
  const PixelTest orange = [](int r, int g, int b) { return r > 200 && g > 90 && g < 170 && b < 90; };
  const graphics::DecodedImage shot = Screenshot(kShown, {}, {"-room", "rm_showcase"});
  ASSERT_GT(shot.width, 0);
  const auto spot = [&](double p_x, double p_y, const PixelTest& p_test) {
    return CountInRegion(shot, (p_x - kSpot) / kRoomWidth, (p_y - kSpot) / kRoomHeight,
                         (p_x + kSpot) / kRoomWidth, (p_y + kSpot) / kRoomHeight, p_test);
  };
  const size_t area =
      size_t(2 * kSpot / kRoomWidth * shot.width) * size_t(2 * kSpot / kRoomHeight * shot.height);
  EXPECT_GE(spot(kHeartX, kHeartY, pale), area / 2) << "the bubble's pale heart";
  EXPECT_EQ(spot(kHeartX, kHeartY, deep), 0u);
  EXPECT_GE(spot(kHeartX, kHeartY + kRimDrop, deep), area / 2) << "its deep blue rim";
  EXPECT_EQ(spot(kHeartX, kHeartY + kRimDrop, pale), 0u);
  EXPECT_GE(spot(kStarX, kStarY, orange), area / 2) << "the starfish";
}

}  // namespace app::demo_run::showcase
