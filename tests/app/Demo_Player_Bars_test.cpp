// The player's oxygen meter and reload bar in a shallows dive of the real runner, on one run
// watched through state dumps and a screenshot. The level's drain takes oxygen away: the meter's
// white layer holds the lost part for 12 steps, then shrinks towards the oxygen, while the
// coloured layer follows at once. The regeneration bought at the station gives oxygen back: the
// coloured layer waits 24 steps behind the oxygen before it grows, while the white layer is left
// alone. With a gamepad the bubble gun is emptied and reloads; mid-reload the screenshot shows its
// bar above the player, drawn from its left end over twice the bar's width, with the marker as
// far along it as the reload has got. In a glacial dive whose drains run the oxygen out, the dead
// player lies in its air bubble: a pale outline all round it, the player seen through its clear
// middle, the bubble's texture lightening the water inside it and nowhere outside.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <string>
#include <vector>

#include "runner/input/Input.h"
#include "tests/app/Demo_Run_Fixture.h"

namespace app::demo_run {
namespace {

using testing_support::Hold;
using testing_support::PadPress;

// The run: a dive entered directly keeps its view centred on the room, so the player first swims
// down into it with S held; then the pad takes over, the bubble gun's trigger is held until its
// magazine is empty and the reload has begun; the screenshot is taken well into the reload.
constexpr int kBarsSwimDown = 50, kBarsSwum = 40, kBarsPadTakesOver = 100, kBarsPull = 200, kBarsHeld = 160,
              kMidReload = 410, kBarsLast = 475;
using testing_support::kKeyS;
// The first drain of the level comes after its grace (about frame 263), the regeneration of the
// skill bought after its 240 steps (about frame 443): dumps every step around each.
constexpr int kLossFrom = 250, kLossTo = 290, kGainFrom = 430, kGainTo = kBarsLast;
// The meter's delays: a loss holds the white layer, a gain the coloured one.
constexpr int kWhiteWait = 12, kColouredWait = 24;
// The reload bar's sprite is 32 wide, drawn twice as wide; its ends are light, its middle dark.
constexpr double kBarWidth = 64, kBarAbove = 28, kBarRise = 12;

class DemoPlayerBarsTest : public DemoRunTest {
 protected:
  // The dump after p_frame, kept until the test's end: the player read from it stays valid.
  json_object* DumpOf(int p_frame) { return KeptDumpAt(p_frame); }
  static json_object* PlayerOf(json_object* p_dump) {
    return state_dump::ObjectOf(p_dump, "o_turtle_player");
  }
  // The colour of the window pixel under the room point (p_x, p_y) in the dump's view.
  static uint32_t RoomPixel(const graphics::DecodedImage& p_shot, json_object* p_dump, double p_x,
                            double p_y) {
    const WindowPoint at = WindowPointOf(p_dump, p_x, p_y);
    const bool inside = at.x >= 0 && at.y >= 0 && at.x < int(p_shot.width) && at.y < int(p_shot.height);
    EXPECT_TRUE(inside) << p_x << "," << p_y;
    if (!inside) return 0;
    return Rgb(p_shot, (size_t(at.y) * p_shot.width + size_t(at.x)) * 4);
  }
  static int Brightness(uint32_t p_rgb) {
    return int(p_rgb & 0xFF) + int((p_rgb >> 8) & 0xFF) + int((p_rgb >> 16) & 0xFF);
  }
  // The bubble's outline, pale blue-white.
  static bool IsPale(uint32_t p_rgb) {
    return (p_rgb & 0xFF) > 170 && ((p_rgb >> 8) & 0xFF) > 200 && ((p_rgb >> 16) & 0xFF) > 200;
  }
  static bool IsBarDark(uint32_t p_rgb) {
    const int r = int(p_rgb & 0xFF), g = int((p_rgb >> 8) & 0xFF), b = int((p_rgb >> 16) & 0xFF);
    return std::abs(r - 40) <= 12 && std::abs(g - 40) <= 12 && std::abs(b - 50) <= 12;
  }
  // The marker's white as the dive's colour grading leaves it (about 234, 237, 239).
  static bool IsWhite(uint32_t p_rgb) {
    return (p_rgb & 0xFF) > 225 && ((p_rgb >> 8) & 0xFF) > 225 && ((p_rgb >> 16) & 0xFF) > 225;
  }
};

TEST_F(DemoPlayerBarsTest, TheMetersTrailsFollowLossesAndGainsAndTheReloadBarFillsFromItsLeft) {
  WriteProgress(R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_submarine": 1,)"
                R"( "o_skill_oxygen_regen_amount_01": 1}})");
  std::vector<std::string> options{
      "-seed",         "5",       "-room",         "rm_shallows_01", "-global",
      "ocean_biome=0", "-global", "ocean_depth=0", "-screenshot",    m_folder.Path("shot.png")};
  std::vector<int> frames{kMidReload};
  for (int frame = kLossFrom; frame <= kLossTo; ++frame) frames.push_back(frame);
  for (int frame = kGainFrom; frame <= kGainTo; ++frame) frames.push_back(frame);
  for (int frame : frames) options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kBarsLast + 1,
                 {Hold(kBarsSwimDown, kKeyS, kBarsSwum), PadPress(kBarsPadTakesOver, input::kPadFaceB),
                  PadPress(kBarsPull, input::kPadTriggerRight, kBarsHeld)},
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
      if (frame > kLossFrom && oxygen < before)
        loss = frame;
      else
        before = oxygen;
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
      if (frame > kGainFrom && oxygen > before)
        gain = frame;
      else
        before = oxygen;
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
  const double top =
      Number(player, "y") + Number(player, "middle_yoffset") - kBarAbove + kBarRise * (1 - alpha) + 0.5;
  const graphics::DecodedImage shot = Shot("shot-" + std::to_string(kMidReload) + ".png");
  ASSERT_GT(int(shot.width), 0);
  // The whole bar, with a margin round it, in the window: the player swam into the view.
  const WindowPoint from = WindowPointOf(dump, left - kBarWidth / 2, top - kBarRise);
  const WindowPoint to = WindowPointOf(dump, left + 1.5 * kBarWidth, top + kBarRise);
  ASSERT_TRUE(from.x >= 0 && from.y >= 0 && to.x < int(shot.width) && to.y < int(shot.height))
      << "the player at " << Number(player, "x") << "," << Number(player, "y") << " is out of view";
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

// The glacial dive's drains take the oxygen to nothing within the watch; dumps and screenshots
// every few steps of it. The bubble's sprites are 32 pixels drawn about their centre, the outline
// a ring from 13.5 to 15.5 pixels out; the water, where the texture adds 0.299 of its colour, is
// compared a little inside the ring with the same side a little outside it.
constexpr int kWatchFrom = 280, kWatchTo = 520, kWatchStep = 8;
constexpr double kBubbleCentre = 15.5, kBubbleHalf = 16, kRingFrom = 13.5, kRingTo = 15.5, kRingStep = 0.25;
constexpr int kRingSamples = 24;
// Distances from the bubble's centre, in its cell's pixels: inside the ring, outside it, and beyond
// the reach of the texture (64 pixels about a place at most 32 + 11 from the centre, 1.5 times
// the cell's pixels).
constexpr double kInside = 10, kOutside = 20, kFarOff = 100;

TEST_F(DemoPlayerBarsTest, ADrownedPlayerLiesInItsAirBubble_TexturedOnlyInside) {
  WriteProgress(R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_submarine": 1}})");
  std::vector<std::string> options{
      "-seed",         "5",       "-room",         "rm_glacial_01", "-global",
      "ocean_biome=1", "-global", "ocean_depth=0", "-screenshot",   m_folder.Path("shot.png")};
  for (int frame = kWatchFrom; frame <= kWatchTo; frame += kWatchStep)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kWatchTo + 1, {Hold(kBarsSwimDown, kKeyS, kBarsSwum)}, options), nullptr);

  // The first dump with the bubble shown after its pop has settled; the player's dumps before it
  // show no bubble.
  constexpr double kSettled = 0.05;
  int shown = 0;
  for (int frame = kWatchFrom; frame <= kWatchTo && shown == 0; frame += kWatchStep) {
    json_object* player = PlayerOf(DumpOf(frame));
    if (!json_object_get_boolean(Member(player, "do_draw_bubble"))) {
      EXPECT_STREQ(json_object_get_string(Member(player, "state")), "swim")
          << "no bubble while alive, at " << frame;
      continue;
    }
    if (std::abs(Number(player, "springxscale") - 1) < kSettled) shown = frame;
  }
  ASSERT_GT(shown, kWatchFrom) << "the player drowned within the watch";
  json_object* dump = DumpOf(shown);
  json_object* player = PlayerOf(dump);
  EXPECT_STREQ(json_object_get_string(Member(player, "state")), "dead");
  // The scales as drawn (the x one negative while the player faces left) and the centre of the
  // bubble's disc, half a pixel of the cell before its origin.
  const double xs =
      Number(player, "imagexscale") * Number(player, "bubble_xscl") * Number(player, "springxscale");
  const double ys =
      Number(player, "imageyscale") * Number(player, "bubble_yscl") * Number(player, "springyscale");
  const double cx =
      Number(player, "x") + Number(player, "bubble_xoffset") + (kBubbleCentre - kBubbleHalf) * xs;
  const double cy =
      Number(player, "y") + Number(player, "bubble_yoffset") + (kBubbleCentre - kBubbleHalf) * ys;
  const double rx = std::abs(xs), ry = std::abs(ys);
  const graphics::DecodedImage shot = Shot("shot-" + std::to_string(shown) + ".png");
  ASSERT_GT(int(shot.width), 0);
  const WindowPoint from = WindowPointOf(dump, cx - kFarOff * rx, cy - 2 * kBubbleHalf * ry);
  const WindowPoint to = WindowPointOf(dump, cx + kFarOff * rx, cy + 2 * kBubbleHalf * ry);
  ASSERT_TRUE(from.x >= 0 && from.y >= 0 && to.x < int(shot.width) && to.y < int(shot.height))
      << "the bubble at " << cx << "," << cy << " is out of view";
  const auto at = [&](double p_angle, double p_radius) {
    return RoomPixel(shot, dump, cx + std::cos(p_angle) * p_radius * rx,
                     cy - std::sin(p_angle) * p_radius * ry);
  };
  constexpr double kTurn = 6.283185307179586;

  // The outline all round: across the ring's width at each of its angles, a pale pixel.
  int ring = 0;
  for (int i = 0; i < kRingSamples; ++i) {
    bool pale = false;
    for (double r = kRingFrom; r <= kRingTo && !pale; r += kRingStep)
      pale = IsPale(at(kTurn * i / kRingSamples, r));
    ring += pale ? 1 : 0;
  }
  EXPECT_GE(ring, kRingSamples - 2) << "the pale outline round the player";
  // Left and right, the water just inside the ring is lighter than just outside it, and just outside
  // it is as the water further off, beyond the texture's reach.
  for (const double side : {0.0, kTurn / 2}) {
    SCOPED_TRACE(side == 0 ? "right" : "left");
    const uint32_t inside = at(side, kInside), outside = at(side, kOutside), far = at(side, kFarOff);
    EXPECT_GE(Brightness(inside), Brightness(outside) + 40) << "the texture adds its colour inside";
    EXPECT_LE(std::abs(Brightness(outside) - Brightness(far)), 12) << "and none outside";
  }
  // The player shows through the clear middle: the diver's own colours, not the water's.
  int body = 0;
  const uint32_t water = at(0, kOutside);
  for (double dy = -8; dy <= 8; dy += 1)
    for (double dx = -4; dx <= 4; dx += 1)
      if (std::abs(Brightness(RoomPixel(shot, dump, Number(player, "x") + dx,
                                        Number(player, "y") - kBubbleHalf + dy)) -
                   Brightness(water)) > 60)
        ++body;
  EXPECT_GE(body, 20) << "the diver seen inside the bubble";
}

}  // namespace
}  // namespace app::demo_run
