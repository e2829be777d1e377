// Walking on a slope in the real runner: past the island's block pile a ramp of planks falls one
// pixel per pixel from the top of the pile's first block to the ground (the stairs' sprite's ramp
// frame, its collision mask its shape). The player, placed on the debug spawn marker beyond it and
// walking left, climbs it step by step to its top, where the pile's second block stops it; walking
// back right it goes down the ramp on its surface, standing on it every step rather than falling
// off, to the ground. Watched through a state dump of every step.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run {
namespace {

using testing_support::Hold;

using testing_support::kKeyD;

constexpr int kLeftFrom = 40, kLeftFrames = 150, kRightFrom = kLeftFrom + kLeftFrames + 10, kRightFrames = 80;
constexpr int kEnd = kRightFrom + kRightFrames + 10, kRampWatchFrom = kLeftFrom;

// The ground's top, the debug marker's x, the ramp's cell (1088 to 1119: 32 pixels high at its left,
// against the pile, down to 1 at its right) and how far left of its x the player's box reaches:
// standing on the ramp, its feet rest where the box's left edge meets the slope.
constexpr double kGround = 432, kSpawnX = 1200, kRampLeft = 1088, kRampWidth = 32, kBoxLeft = 16;
constexpr double kRampRight = kRampLeft + kRampWidth - 1;
bool OverRamp(double p_x) {
  return p_x - kBoxLeft <= kRampRight;
}
// The feet's height for the player at x: on the slope over the ramp, on the ground past it.
double FeetAt(double p_x) {
  return OverRamp(p_x) ? kGround - kRampWidth + (p_x - kBoxLeft - kRampLeft) : kGround;
}
// Where the ramp's top meets the pile's second block: the player's x there, and its feet.
constexpr double kTopX = kRampLeft + kBoxLeft, kTopY = kGround - kRampWidth;

class DemoRampTest : public DemoRunTest {};

TEST_F(DemoRampTest, ThePlayerClimbsTheRampPastThePileAndWalksBackDownItOnItsSurface) {
  WriteProgress(R"({"is_tutorial_finished": true})");
  std::vector<std::string> options{
      "-seed",         "5", "-room", "rm_main_island", "-global", "is_tutorial_finished=1", "-global",
      "player_spawn=2"};
  for (int frame = kRampWatchFrom; frame <= kEnd; frame += 1)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(
      Play(kEnd + 1, {Hold(kLeftFrom, platform::kKeyA, kLeftFrames), Hold(kRightFrom, kKeyD, kRightFrames)},
           options),
      nullptr);
  int on_slope_up = 0, on_slope_down = 0, at_top = 0;
  double last_x = kSpawnX;
  for (int frame = kRampWatchFrom; frame <= kEnd; frame += 1) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    Dump dump = OwnedDumpAt(frame);
    json_object* player = state_dump::ObjectOf(dump.get(), "o_turtle_player");
    ASSERT_NE(player, nullptr);
    const double x = Number(player, "x"), y = Number(player, "y");
    if (frame == kRampWatchFrom) {
      EXPECT_EQ(x, kSpawnX) << "placed on the debug marker";
    }
    EXPECT_TRUE(json_object_get_boolean(Member(player, "is_on_floor"))) << "standing, never falling";
    EXPECT_GE(x, kTopX) << "the pile stops it";
    EXPECT_EQ(y, FeetAt(x)) << "at x " << x;
    const bool on_slope = OverRamp(x) && x > kTopX;
    if (frame < kRightFrom) {
      EXPECT_LE(x, last_x) << "walking left";
      on_slope_up += on_slope && x < last_x;
      at_top += x == kTopX && y == kTopY;
    } else {
      EXPECT_GE(x, last_x) << "walking right";
      on_slope_down += on_slope && x > last_x;
    }
    last_x = x;
  }
  EXPECT_GE(on_slope_up, 10) << "climbed step by step";
  EXPECT_GE(at_top, 20) << "at the top, held there by the pile";
  EXPECT_GE(on_slope_down, 10) << "walked down step by step";
  EXPECT_FALSE(OverRamp(last_x)) << "back on the ground";
}

}  // namespace
}  // namespace app::demo_run
