// The player's oxygen meter and reload bar in a shallows dive of the real runner, on one run
// watched through state dumps and a screenshot. The level's drain takes oxygen away: the meter's
// white layer holds the lost part for 12 steps, then shrinks towards the oxygen, while the
// coloured layer follows at once. The regeneration bought at the station gives oxygen back: the
// coloured layer waits 24 steps behind the oxygen before it grows, while the white layer is left
// alone. With a gamepad the bubble gun is emptied and reloads; mid-reload the screenshot shows its
// bar above the player, drawn from its left end over twice the bar's width, with the marker as
// far along it as the reload has got.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run {
namespace {

using testing_support::PadPress;

// The run: the pad takes over, the bubble gun's trigger is held until its magazine is empty and
// the reload has begun; the screenshot is taken well into the reload.
constexpr int kPadTakesOver = 100, kPull = 200, kHeld = 160, kMidReload = 410, kLast = 475;
// The first drain of the level comes after its grace (about frame 263), the regeneration of the
// skill bought after its 240 steps (about frame 443): dumps every step around each.
constexpr int kLossFrom = 250, kLossTo = 290, kGainFrom = 430, kGainTo = kLast;
// The meter's delays: a loss holds the white layer, a gain the coloured one.
constexpr int kWhiteWait = 12, kColouredWait = 24;
// The reload bar's sprite is 32 wide, drawn twice as wide; its ends are light, its middle dark.
constexpr double kBarWidth = 64, kBarAbove = 28, kBarRise = 12;

class DemoPlayerBarsTest : public DemoRunTest {
 protected:
  // The dump after p_frame, kept until the test's end: the player read from it stays valid.
  json_object* DumpOf(int p_frame) { return KeptDumpAt(p_frame); }
  static json_object* PlayerOf(json_object* p_dump) { return state_dump::ObjectOf(p_dump, "o_turtle_player"); }
  // The colour of the window pixel under the room point (p_x, p_y) in the dump's view.
  static uint32_t RoomPixel(const graphics::DecodedImage& p_shot, json_object* p_dump, double p_x, double p_y) {
    const WindowPoint at = WindowPointOf(p_dump, p_x, p_y);
    const bool inside = at.x >= 0 && at.y >= 0 && at.x < int(p_shot.width) && at.y < int(p_shot.height);
    EXPECT_TRUE(inside) << p_x << "," << p_y;
    if (!inside) return 0;
    return Rgb(p_shot, (size_t(at.y) * p_shot.width + size_t(at.x)) * 4);
  }
  static bool IsBarDark(uint32_t p_rgb) {
    const int r = int(p_rgb & 0xFF), g = int((p_rgb >> 8) & 0xFF), b = int((p_rgb >> 16) & 0xFF);
    return std::abs(r - 40) <= 12 && std::abs(g - 40) <= 12 && std::abs(b - 50) <= 12;
  }
  static bool IsWhite(uint32_t p_rgb) {
    return (p_rgb & 0xFF) > 235 && ((p_rgb >> 8) & 0xFF) > 235 && ((p_rgb >> 16) & 0xFF) > 235;
  }
};

TEST_F(DemoPlayerBarsTest, TheMetersTrailsFollowLossesAndGainsAndTheReloadBarFillsFromItsLeft) {
  WriteProgress(R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_submarine": 1,)"
                R"( "o_skill_oxygen_regen_amount_01": 1}})");
  std::vector<std::string> options{"-seed",  "5", "-room", "rm_shallows_01", "-global", "ocean_biome=0",
                                   "-global", "ocean_depth=0", "-screenshot", m_folder.Path("shot.png")};
  std::vector<int> frames{kMidReload};
  for (int frame = kLossFrom; frame <= kLossTo; ++frame) frames.push_back(frame);
  for (int frame = kGainFrom; frame <= kGainTo; ++frame) frames.push_back(frame);
  for (int frame : frames) options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kLast + 1, {PadPress(kPadTakesOver, input::kPadFaceB), PadPress(kPull, input::kPadTriggerRight, kHeld)},
                 options),
            nullptr);

  // A loss: from the step of the drain the white layer holds the oxygen before it for 12 steps,
  // then shrinks; the coloured layer is down with the oxygen from the next step on.
  {
    SCOPED_TRACE("the loss");
    int loss = 0;
    double before = 0;
    for (int frame = kLossFrom; frame <= kLossTo && loss == 0; ++frame) {
      const double oxygen = Number(PlayerOf(DumpOf(frame)), "oxygen");
      if (frame > kLossFrom && oxygen < before) loss = frame;
      else before = oxygen;
    }
    ASSERT_GT(loss, 0) << "the level drained oxygen";
    ASSERT_LE(loss + kWhiteWait + 1, kLossTo);
    EXPECT_EQ(Number(PlayerOf(DumpOf(loss)), "delay_oxygen_white"), kWhiteWait);
    for (int frame = loss; frame <= loss + kWhiteWait; ++frame) {
      json_object* player = PlayerOf(DumpOf(frame));
      EXPECT_EQ(Number(player, "oxygen_white"), before) << "held at frame " << frame;
      EXPECT_LT(Number(player, "delay_oxygen_real"), 0) << "a loss leaves the gain's delay alone";
      if (frame > loss) {
        EXPECT_EQ(Number(player, "oxygen_real"), Number(player, "oxygen")) << frame;
      }
    }
    json_object* shrinking = PlayerOf(DumpOf(loss + kWhiteWait + 1));
    EXPECT_LT(Number(shrinking, "oxygen_white"), before) << "shrinks after its wait";
    EXPECT_GT(Number(shrinking, "oxygen_white"), Number(shrinking, "oxygen")) << "towards the oxygen";
  }

  // A gain: the coloured layer stays where it was for 24 steps, then grows to the oxygen.
  {
    SCOPED_TRACE("the gain");
    int gain = 0;
    double before = 0;
    for (int frame = kGainFrom; frame <= kGainTo && gain == 0; ++frame) {
      const double oxygen = Number(PlayerOf(DumpOf(frame)), "oxygen");
      if (frame > kGainFrom && oxygen > before) gain = frame;
      else before = oxygen;
    }
    ASSERT_GT(gain, 0) << "the regeneration gave oxygen";
    ASSERT_LE(gain + kColouredWait + 1, kGainTo);
    json_object* given = PlayerOf(DumpOf(gain));
    EXPECT_EQ(Number(given, "delay_oxygen_real"), kColouredWait);
    EXPECT_LT(Number(given, "delay_oxygen_white"), 0) << "a gain leaves the loss's delay alone";
    for (int frame = gain; frame <= gain + kColouredWait; ++frame)
      EXPECT_EQ(Number(PlayerOf(DumpOf(frame)), "oxygen_real"), before) << "waits at frame " << frame;
    json_object* grown = PlayerOf(DumpOf(gain + kColouredWait + 1));
    EXPECT_GT(Number(grown, "oxygen_real"), before) << "grows after its wait";
  }

  // Mid-reload: the bar's dark middle from just right of its left end to near its right end, a
  // bar's width on either side of the player, nothing of it left of its left end; the marker's
  // white upright as far along as the reload.
  json_object* dump = DumpOf(kMidReload);
  ASSERT_NE(dump, nullptr);
  json_object* player = PlayerOf(dump);
  json_object* gun = state_dump::ObjectOf(dump, "o_bubble_gun");
  ASSERT_STREQ(json_object_get_string(Member(gun, "state")), "reload");
  const double alpha = Number(gun, "reload_alpha") * Number(player, "lerp_ui");
  EXPECT_GT(alpha, 0.99) << "the bar faded in";
  const double fill = Number(gun, "delay_reload") / Number(gun, "total_reload_time");
  EXPECT_GT(fill, 0.2);
  EXPECT_LT(fill, 0.8);
  const double left = std::floor(Number(player, "x") - kBarWidth / 2);
  const double top = Number(player, "y") + Number(player, "middle_yoffset") - kBarAbove + kBarRise * (1 - alpha) + 0.5;
  const graphics::DecodedImage shot = Shot("shot-" + std::to_string(kMidReload) + ".png");
  ASSERT_GT(int(shot.width), 0);
  const double marker = left + kBarWidth * fill - fill;
  for (const double dx : {4.5, 16.5, 32.5, 47.5, 59.5}) {
    if (std::abs(left + dx - (marker + 0.5)) < 3) continue;  // the marker stands there
    EXPECT_TRUE(IsBarDark(RoomPixel(shot, dump, left + dx, top))) << "the bar at " << dx << " from its left";
  }
  for (const double dx : {-6.5, -16.5})
    EXPECT_FALSE(IsBarDark(RoomPixel(shot, dump, left + dx, top))) << "nothing left of the bar at " << dx;
  EXPECT_TRUE(IsWhite(RoomPixel(shot, dump, marker + 0.5, top - 3))) << "the marker above the bar";
  EXPECT_FALSE(IsWhite(RoomPixel(shot, dump, marker + 8.5, top - 3))) << "only the marker is white";
}

}  // namespace
}  // namespace app::demo_run
