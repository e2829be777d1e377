// The level manager's world overlays in a magma dive of the real runner, drawn without a display:
// with the three rarity nodes and a robot bought, the free camera steered up and left shows the
// first blue jellyfish (rolled silver) rising beside the submarine and the robot waiting above
// the player. The screenshot shows the robot's orange light around it, and the silver jellyfish's
// glow around it with its eight rays turned by the game clock; open water beside them stays dark.
// The jellyfish's body itself, drawn through the jellyfish shader, shows its species' blue when
// rolled plain and the silver ramp's light grey when rolled silver.
// Late in a blue jellyfish's charge its explosion warning lights the water around it, and through
// the charge the jellyfish blinks in its explosion's colour.
// A magma dive's first blue jellyfish hit by the bubble gun blinks white. In a shallows dive a
// jellyfish that the bubble gun hurts without catching shows its capture bar under it, where no bar
// showed before the hit; in a glacial dive a block under the plasma beam shows its life bar, the
// red fill ahead of the white trail.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "tests/app/Demo_Run_Fixture.h"
#include "tests/app/Demo_Tools_Fixture.h"
#include "tests/app/Shot_Colours.h"

namespace app::demo_run {
namespace {

constexpr const char* kBlueJellyfish = "o_jellyfish_magma_blue";
constexpr int kPlain = 0, kOverlaySilver = 1;
// The bell's opaque core at the drawn scale of 0.9: room points this far around a point just
// below the jellyfish's origin, above the tentacles.
constexpr double kCoreHalfWidth = 3, kCoreAbove = 3.5, kCoreBelow = 0.5, kCoreDrop = 0.9;
// The free camera steered up and left from kOverlayPanFrom for kOverlayPanFrames; the view looked at on
// kSeen.
constexpr int kOverlayPanFrom = 31, kOverlayPanFrames = 20, kSeen = 100;
// A pixel is lit when its channels together exceed the water beside it by kLit. The water of a
// ring's row is the commonest colour of that row's pixels beside the ring, out to kBeside times
// its outer radius from its centre: past the lights' reach, and in the same band of the dive's
// foreground, whose shading steps wobble along a row, so that far off in the row the water can
// lie two steps (some 18) lighter or darker.
constexpr int kLit = 12;
constexpr double kBeside = 4;
// Room pixels around the robot clear of its body (a rounded box 20 x 16) and within its light
// (the light sprite at the robot's scale of 0.09 reaches 23 pixels out).
constexpr double kRobotRingFrom = 11, kRobotRingTo = 14;
// Room pixels above the jellyfish clear of its bell (12 pixels across its middle) and within its
// glow and rays (0.11 and 0.14 of the sprites' sizes at its scale of 0.9: 25 and 32 pixels out).
constexpr double kGlowRingFrom = 14, kGlowRingTo = 20;
// Open water beside each, in room pixels and within the view: right of the robot, below and right
// of the jellyfish (clear of the bubbles rising above it).
constexpr double kAside = 70, kBelow = 60, kPastTheSubmarine = 180;
constexpr double kLitShare = 0.3, kDarkShare = 0.05;
// The rays: eight spokes turned by the game clock a 25th of a degree per unit; along a spoke the
// pixels are lighter than halfway between two spokes by this much on average.
constexpr double kRaysTurn = 25, kSpokes = 8, kSpokeLift = 6;

bool Inside(const graphics::DecodedImage& p_image, int p_x, int p_y) {
  return p_x >= 0 && p_y >= 0 && p_x < p_image.width && p_y < p_image.height;
}
uint32_t Pixel(const graphics::DecodedImage& p_image, int p_x, int p_y) {
  const size_t at = (size_t(p_y) * size_t(p_image.width) + size_t(p_x)) * 4;
  return uint32_t(p_image.pixels[at]) | uint32_t(p_image.pixels[at + 1]) << 8 |
         uint32_t(p_image.pixels[at + 2]) << 16;
}
int RgbSum(uint32_t p_rgb) {
  return int(p_rgb & 0xFF) + int((p_rgb >> 8) & 0xFF) + int(p_rgb >> 16);
}
// How far apart two colours are: their channels' differences together.
int Apart(uint32_t p_one, uint32_t p_other) {
  int apart = 0;
  for (int shift : {0, 8, 16})
    apart += std::abs(int((p_one >> shift) & 0xFF) - int((p_other >> shift) & 0xFF));
  return apart;
}
// The commonest colour of the window row p_y's pixels from p_from to p_to less those within p_gap
// of p_middle, or 0 when there are none.
uint32_t CommonestBeside(const graphics::DecodedImage& p_image, int p_y, int p_middle, int p_gap, int p_from,
                         int p_to) {
  std::map<uint32_t, int> seen;
  for (int x = std::max(p_from, 0); x <= std::min(p_to, p_image.width - 1); ++x)
    if (std::abs(x - p_middle) > p_gap) ++seen[Pixel(p_image, x, p_y)];
  uint32_t commonest = 0;
  int most = 0;
  for (const auto& [colour, count] : seen)
    if (count > most) commonest = colour, most = count;
  return commonest;
}

class DemoWorldOverlaysTest : public DemoToolsTest {
 protected:
  struct Ring {
    double lit_share;  // of its pixels in the window
    double red_lift;   // the mean red above the water beside it
    double blue_lift;
    bool whole;  // all of it in the window
  };
  // The window pixels between p_from and p_to room pixels from the room point (p_x, p_y) in the
  // last dump's view, above that point only when p_upper, against the water beside them.
  Ring RingAround(const graphics::DecodedImage& p_image, double p_x, double p_y, double p_from, double p_to,
                  bool p_upper = false) {
    const WindowPoint centre = WindowPointOf(m_root, p_x, p_y);
    const double scale = double(WindowPointOf(m_root, p_x + 100, p_y).x - centre.x) / 100;
    const int reach = int(std::ceil(p_to * scale)) + 1, beside = int(std::ceil(kBeside * p_to * scale));
    int all = 0, seen = 0, lit = 0, red = 0, blue = 0;
    for (int y = centre.y - reach; y <= (p_upper ? centre.y : centre.y + reach); ++y) {
      const uint32_t water = Inside(p_image, 0, y) ? CommonestBeside(p_image, y, centre.x, reach,
                                                                     centre.x - beside, centre.x + beside)
                                                   : 0;
      for (int x = centre.x - reach; x <= centre.x + reach; ++x) {
        const double distance = std::hypot(x + 0.5 - centre.x, y + 0.5 - centre.y) / scale;
        if (distance < p_from || distance > p_to) continue;
        ++all;
        if (!Inside(p_image, x, y)) continue;
        const uint32_t pixel = Pixel(p_image, x, y);
        ++seen;
        lit += RgbSum(pixel) >= RgbSum(water) + kLit;
        red += int(pixel & 0xFF) - int(water & 0xFF);
        blue += int(pixel >> 16) - int(water >> 16);
      }
    }
    if (seen == 0) return {};
    return {double(lit) / seen, double(red) / seen, double(blue) / seen, seen == all};
  }
  // A magma dive without a seed, the free camera steered up and left beside the submarine, drawn
  // on kSeen, where the first blue jellyfish rises.
  graphics::DecodedImage SeenBesideTheSubmarine() {
    return Screenshot(kSeen,
                      {testing_support::Hold(kOverlayPanFrom, platform::kKeyLeft, kOverlayPanFrames),
                       testing_support::Hold(kOverlayPanFrom, platform::kKeyUp, kOverlayPanFrames)},
                      {"-room", "rm_magma_01", "-global", "ocean_biome=3", "-global", "ocean_depth=0",
                       "-global", "dbg_camera_free=1"});
  }
  // The pixels of a jellyfish bell's opaque core.
  struct Core {
    double red = 0, green = 0, blue = 0;  // mean channels
    double spread = 0;                    // mean of each pixel's largest channel less its smallest
    int pixels = 0;
  };
  // The first blue jellyfish of the dive on kSeen, in a fresh save area or with the rarity nodes
  // bought: its rarity and its bell's core in the screenshot. Plain first: the nodes stay bought.
  Core FirstBlue(bool p_rarities, int* out_rarity) {
    if (p_rarities)
      WriteProgress(R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_biovalue_silver": 1,)"
                    R"( "o_skill_biovalue_gold": 1, "o_skill_biovalue_rainbow": 1}})");
    const graphics::DecodedImage image = SeenBesideTheSubmarine();
    json_object* blue = Object(kBlueJellyfish);
    if (image.width == 0 || blue == nullptr) return {};
    *out_rarity = int(Number(blue, "jellyfish_type"));
    EXPECT_EQ(Number(blue, "lerp_in"), 1) << "arrived";
    return CoreOf(image, m_root, blue);
  }
  // The core of the bell of p_jellyfish, an object of the dump p_dump, in p_image, the run's
  // picture of the same step; only its window columns left of p_left_of when given (the mouse
  // cursor, whose arrow reaches right and down from its tip, hides the rest).
  static Core CoreOf(const graphics::DecodedImage& p_image, json_object* p_dump, json_object* p_jellyfish,
                     int p_left_of = std::numeric_limits<int>::max()) {
    Core core;
    const double x = Number(p_jellyfish, "x"), y = Number(p_jellyfish, "y") + kCoreDrop;
    const WindowPoint from = WindowPointOf(p_dump, x - kCoreHalfWidth, y - kCoreAbove);
    const WindowPoint to = WindowPointOf(p_dump, x + kCoreHalfWidth, y + kCoreBelow);
    for (int row = std::max(from.y, 0); row <= std::min(to.y, p_image.height - 1); ++row) {
      for (int column = std::max(from.x, 0); column <= std::min({to.x, p_image.width - 1, p_left_of - 1});
           ++column) {
        const size_t at = (size_t(row) * size_t(p_image.width) + size_t(column)) * 4;
        const int red = p_image.pixels[at], green = p_image.pixels[at + 1], blue = p_image.pixels[at + 2];
        core.red += red, core.green += green, core.blue += blue;
        core.spread += std::max({red, green, blue}) - std::min({red, green, blue});
        ++core.pixels;
      }
    }
    if (core.pixels > 0) {
      core.red /= core.pixels, core.green /= core.pixels, core.blue /= core.pixels;
      core.spread /= core.pixels;
    }
    return core;
  }
  // Plays p_actions again, with the player carried beside the first blue (p_id) and the bubble gun
  // fired at it shortly before its charge, which the dumps p_dumps of the first run show beginning
  // after p_calm; checks its white blink on its bell.
  void ExpectABubbleHitBlinksItWhite(std::vector<PlayerAction> p_actions, const std::string& p_id, int p_calm,
                                     std::map<int, json_object*>& p_dumps) {
    // The press 30 steps before the charge, aimed where the first run shows the blue 10 steps
    // later, when the bubbles reach it; before it the player is carried beside that place, and
    // the gun turned toward the pointer.
    constexpr int kPressAhead = 30, kAimAhead = 10, kCarryFrom = 30, kTake = 1, kCarry = 3, kPutDown = 7,
                  kTurn = 15;
    constexpr int kBurst = 3, kWatched = 40, kFullBlink = 11;
    constexpr double kWhiter = 100, kWhiteSpread = 40, kBlueAbove = 60;
    const int press = p_calm - kPressAhead, carry = press - kCarryFrom;
    json_object* before = p_dumps[carry];
    json_object* there = p_dumps[press + kAimAhead];
    ASSERT_NE(before, nullptr);
    ASSERT_NE(there, nullptr);
    json_object* player = state_dump::ObjectOf(before, "o_turtle_player");
    json_object* aimed = state_dump::ObjectOf(there, kBlueJellyfish);
    const double x = Number(aimed, "x"), y = Number(aimed, "y");
    const WindowPoint from = WindowPointOf(before, Number(player, "x"), Number(player, "y") + kMiddleYOffset);
    const WindowPoint to = WindowPointOf(there, x + kBesideTarget, y - kMiddleYOffset);
    const WindowPoint aim = WindowPointOf(there, x, y);
    p_actions.insert(
        p_actions.end(),
        {MoveMouse(carry, from.x, from.y), Click(carry + kTake, from.x, from.y, kPutDown - kTake),
         MoveMouse(carry + kCarry, to.x, to.y), MoveMouse(press - kTurn, aim.x, aim.y),
         Click(press, 0, 0, kBurst, platform::kMouseLeft)});
    std::vector<std::string> options{"-screenshot", m_folder.Path("shot.png")};
    for (const std::string& option : DumpsEvery(kMagmaDive, press, press + kWatched))
      options.push_back(option);
    ASSERT_NE(Play(press + kWatched + 1, p_actions, options), nullptr);
    // The step before the first hit, and the last step still fully blinked after it (the delay is
    // counted down after the drawing, so the dump holds one less than was drawn).
    int hit = 0, blinked = 0;
    for (int frame = press; frame <= press + kWatched; ++frame) {
      const Dump dump = OwnedDumpAt(frame);
      if (FirstId(dump.get(), kBlueJellyfish) != p_id) break;
      const double delay = Number(state_dump::ObjectOf(dump.get(), kBlueJellyfish), "delay_white");
      if (hit == 0 && delay > 0) hit = frame;
      if (hit > 0 && delay >= kFullBlink) blinked = frame;
    }
    ASSERT_GT(hit, press) << "the bubbles hit it";
    ASSERT_GT(blinked, 0);
    const auto core = [&](int p_frame) {
      const Dump dump = OwnedDumpAt(p_frame);
      json_object* blue = state_dump::ObjectOf(dump.get(), kBlueJellyfish);
      EXPECT_EQ(Number(blue, "red_blink"), 0) << "no red blink, frame " << p_frame;
      return CoreOf(Shot("shot-" + std::to_string(p_frame) + ".png"), dump.get(), blue, aim.x);
    };
    const Core plain = core(hit - 1), white = core(blinked);
    ASSERT_GT(plain.pixels, 10);
    ASSERT_GT(white.pixels, 10);
    EXPECT_GE(plain.blue, plain.red + kBlueAbove) << "the species' blue before the hit, frame " << hit - 1;
    EXPECT_GE(white.red, plain.red + kWhiter)
        << "blinked on frame " << blinked << ": red " << plain.red << " to " << white.red;
    EXPECT_LE(white.spread, kWhiteSpread)
        << "a white: red " << white.red << ", green " << white.green << ", blue " << white.blue;
  }
  // How much lighter than their rows' water the pixels are, on average, along the line at
  // p_degrees (counter-clockwise from the right, as the drawing turns) from p_from to p_to room
  // pixels out from (p_x, p_y).
  double LiftAlong(const graphics::DecodedImage& p_image, double p_x, double p_y, double p_degrees,
                   double p_from, double p_to) {
    const double radians = p_degrees * std::numbers::pi / 180;
    int all = 0, lift = 0;
    for (double out = p_from; out <= p_to; out += 0.25) {
      const WindowPoint at =
          WindowPointOf(m_root, p_x + std::cos(radians) * out, p_y - std::sin(radians) * out);
      if (!Inside(p_image, at.x, at.y)) continue;
      ++all;
      lift += RgbSum(Pixel(p_image, at.x, at.y)) - RgbSum(Water(p_image, at.y));
    }
    return all ? double(lift) / all : 0;
  }

 private:
  uint32_t Water(const graphics::DecodedImage& p_image, int p_y) {
    if (auto known = m_water.find(p_y); known != m_water.end()) return known->second;
    return m_water[p_y] = testing_support::RowCommonest(p_image, p_y);
  }

 protected:
  std::map<int, uint32_t> m_water;  // the rows' water colours of the image looked at
};

TEST_F(DemoWorldOverlaysTest, TheRobotsLightAndARareJellyfishsGlowAndTurningRaysAreDrawnInTheDive) {
  WriteProgress(
      R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_biovalue_silver": 1,)"
      R"( "o_skill_biovalue_gold": 1, "o_skill_biovalue_rainbow": 1, "o_skill_robot_number_01": 1}})");
  const graphics::DecodedImage image = SeenBesideTheSubmarine();
  ASSERT_GT(image.width, 0);

  json_object* robot = Object("o_robot_friend");
  ASSERT_NE(robot, nullptr) << "the robot bought";
  const double robot_x = Number(robot, "x") + Number(robot, "_xoffset");
  const double robot_y = Number(robot, "y") + Number(robot, "_yoffset") + 1;
  const Ring light = RingAround(image, robot_x, robot_y, kRobotRingFrom, kRobotRingTo);
  EXPECT_GE(light.lit_share, kLitShare) << "the robot's light";
  EXPECT_GT(light.red_lift, light.blue_lift) << "in its orange";
  // Open water on either side: to the right, and to the left past the submarine the robot waits
  // beside.
  for (const double side : {-kPastTheSubmarine, kAside}) {
    const Ring open = RingAround(image, robot_x + side, robot_y, kRobotRingFrom, kRobotRingTo);
    EXPECT_TRUE(open.whole) << "in the view";
    EXPECT_LE(open.lit_share, kDarkShare) << "open water " << side << " beside the robot";
  }

  json_object* blue = Object(kBlueJellyfish);
  ASSERT_NE(blue, nullptr);
  ASSERT_EQ(Number(blue, "jellyfish_type"), kOverlaySilver) << "the rarities' roll of the first blue";
  const double x = Number(blue, "x"), y = Number(blue, "y");
  EXPECT_GE(RingAround(image, x, y, kGlowRingFrom, kGlowRingTo, true).lit_share, kLitShare) << "its glow";
  const Ring open = RingAround(image, x + kBelow, y + kBelow, kGlowRingFrom, kGlowRingTo, true);
  EXPECT_TRUE(open.whole) << "in the view";
  EXPECT_LE(open.lit_share, kDarkShare) << "open water";
  // The spokes above the jellyfish's middle, clear of its tentacles below.
  const double turn = Number(Member(m_root, "globals"), "time") / kRaysTurn;
  const double apart = 360 / kSpokes;
  int spokes_seen = 0;
  for (int spoke = 0; spoke < kSpokes; ++spoke) {
    const double along = turn + apart * spoke, between = along + apart / 2;
    if (std::sin(along * std::numbers::pi / 180) < 0.25 || std::sin(between * std::numbers::pi / 180) < 0.25)
      continue;
    ++spokes_seen;
    EXPECT_GE(LiftAlong(image, x, y, along, kGlowRingFrom, kGlowRingTo),
              LiftAlong(image, x, y, between, kGlowRingFrom, kGlowRingTo) + kSpokeLift)
        << "a ray at " << std::fmod(along, 360) << " degrees";
  }
  EXPECT_GE(spokes_seen, 2);
}

// A jellyfish's body drawn through the jellyfish shader: rolled plain, the first blue's bell
// shows its species' blue; rolled silver (the three rarity nodes bought), the shader reads its
// brightness along the silver ramp, so the same bell shows a light grey whose channels stand close
// together.
TEST_F(DemoWorldOverlaysTest, AJellyfishsBodyIsDrawnThroughItsRaritysColourRamp) {
  constexpr double kBlueAbove = 60, kGreyWithin = 35;
  int rarity = -1;
  const Core plain = FirstBlue(false, &rarity);
  ASSERT_EQ(rarity, kPlain);
  ASSERT_GT(plain.pixels, 20) << "its bell in the view";
  EXPECT_GE(plain.blue, plain.red + kBlueAbove) << "the species' blue";
  EXPECT_GE(plain.spread, kBlueAbove);

  const Core silver = FirstBlue(true, &rarity);
  ASSERT_EQ(rarity, kOverlaySilver);
  ASSERT_GT(silver.pixels, 20);
  EXPECT_LE(silver.spread, kGreyWithin)
      << "a grey: red " << silver.red << ", green " << silver.green << ", blue " << silver.blue;
  EXPECT_GT(silver.red + silver.green + silver.blue, plain.red + plain.green + plain.blue) << "light";
}

// A magma dive with the free camera steered left, where the first blue jellyfish rises: the carry
// puts the player down 120 pixels right of its path, within the 240 at which it feels threatened,
// and it charges for 120 steps. Late in the charge its warning (a filling red disc
// inside its blue range circle, drawn by the level manager) lights the water around it, which lay
// dark before the charge began. Through the charge it blinks in its explosion's colour (a pale
// lavender for the blue): on a step its blink is on, the jellyfish shader mixes the bell's core
// toward that colour, far redder than on a step of the charge with the blink off (the warning is
// drawn behind the jellyfish and its shock around its bell, so neither hides the opaque core).
// Dumps and screenshots every kEvery steps find the moments.
// The same run again, with the bubble gun fired at the blue before its charge where the first run
// shows it: a hit blinks the jellyfish white (the shader mixes its body toward white as strongly
// as its white delay's share of its timer, a hit's delay being one and a half timers), so a few
// steps after the hit, still fully blinked, its bell's core stands white where it showed the
// species' blue just before. The bubbles come from the right and the cursor reaches right from the
// point aimed at, so the core's left half is read.
TEST_F(DemoWorldOverlaysTest,
       AMagmaJellyfish_BlinksRedWhileChargingAndWhiteWhenHit_ItsWarningLightingTheWater) {
  constexpr int kFrom = kSettled + 20, kTo = 1000, kEvery = 10, kCharge = 120;
  constexpr double kBody = 20, kDiscShare = 0.8, kLeastDisc = 30, kBesidePath = 120, kAbove = 250;
  constexpr double kBlinkShown = 0.8, kRedder = 50;
  const PlayerAction pan = Hold(kOverlayPanFrom, platform::kKeyLeft, kOverlayPanFrames);
  const std::vector<std::string> shot{"-screenshot", m_folder.Path("shot.png")};
  std::vector<std::string> options = DumpsAt(kMagmaDive, {kSettled});
  options.insert(options.end(), shot.begin(), shot.end());
  ASSERT_NE(Play(kSettled + 1, {kSwimDown, pan}, options), nullptr);
  json_object* settled = KeptDumpAt(kSettled);
  json_object* player = state_dump::ObjectOf(settled, "o_turtle_player");
  json_object* rising = state_dump::ObjectOf(settled, kBlueJellyfish);
  ASSERT_NE(rising, nullptr);
  const std::string id = FirstId(settled, kBlueJellyfish);
  std::vector<PlayerAction> actions{pan};
  for (const PlayerAction& action :
       CarryAndFire(settled, Number(player, "x"), Number(player, "y"), Number(rising, "x") + kBesidePath,
                    Number(rising, "y") - kAbove, Number(rising, "x"), Number(rising, "y"), kPress + 1))
    if (action.frame < kPress) actions.push_back(action);
  options = kMagmaDive;
  options.insert(options.end(), shot.begin(), shot.end());
  for (int frame = kFrom; frame <= kTo; frame += kEvery)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kTo + 1, actions, options), nullptr);
  // The calm frame: the last dump before the charge; the charged one: the latest in the charge.
  // The first steps of the charge with the blink on and off.
  int calm = 0, charged = 0, blink_on = 0, blink_off = 0;
  std::map<int, json_object*> dumps;
  for (int frame = kFrom; frame <= kTo && charged == 0; frame += kEvery) {
    json_object* dump = dumps[frame] = KeptDumpAt(frame);
    ASSERT_EQ(FirstId(dump, kBlueJellyfish), id) << "the same first blue, frame " << frame;
    json_object* charging = state_dump::ObjectOf(dump, kBlueJellyfish);
    const double delay = Number(charging, "jellyfish_explosion_delay");
    if (delay <= 0) calm = frame;
    if (delay > kCharge - kEvery) charged = frame;
    if (delay <= 0) continue;
    if (Number(charging, "red_blink") >= kBlinkShown && blink_on == 0) blink_on = frame;
    if (Number(charging, "red_blink") == 0 && blink_off == 0) blink_off = frame;
  }
  ASSERT_GT(calm, 0);
  ASSERT_GT(charged, calm) << "the first blue charged";
  const auto lit = [&](int p_frame, double p_reach) {
    Reread("state-" + std::to_string(p_frame) + ".json");
    json_object* blue = Object(kBlueJellyfish);
    const double x =
        Number(blue, "x") + Number(blue, "explosion_xoffset") + Number(blue, "explosion_shake_x");
    const double y =
        Number(blue, "y") + Number(blue, "explosion_yoffset") + Number(blue, "explosion_shake_y");
    m_water.clear();
    const graphics::DecodedImage image = Shot("shot-" + std::to_string(p_frame) + ".png");
    const WindowPoint at = WindowPointOf(m_root, x, y);
    EXPECT_TRUE(Inside(image, at.x, at.y)) << "the blue in the view, frame " << p_frame;
    return RingAround(image, x, y, kBody, p_reach).lit_share;
  };
  Reread("state-" + std::to_string(charged) + ".json");
  json_object* blue = Object(kBlueJellyfish);
  const double disc = Number(blue, "explosion_range") * Number(blue, "explosion_range_lerp") / 2 *
                      Number(blue, "jellyfish_explosion_icon_alpha") * kDiscShare;
  ASSERT_GT(disc, kLeastDisc) << "the red disc has grown";
  EXPECT_GE(lit(charged, disc), kLitShare + 0.3) << "the warning around it, frame " << charged;
  EXPECT_LE(lit(calm, disc), kLitShare) << "dark before the charge, frame " << calm;

  ASSERT_GT(blink_on, 0) << "a step of the charge with the blink on";
  ASSERT_GT(blink_off, 0) << "and one with it off";
  const auto core = [&](int p_frame) {
    return CoreOf(Shot("shot-" + std::to_string(p_frame) + ".png"), dumps[p_frame],
                  state_dump::ObjectOf(dumps[p_frame], kBlueJellyfish));
  };
  const Core on = core(blink_on), off = core(blink_off);
  ASSERT_GT(on.pixels, 20);
  ASSERT_GT(off.pixels, 20);
  EXPECT_GE(on.red, off.red + kRedder) << "blinked on frame " << blink_on << ", not on frame " << blink_off;
  EXPECT_GE(off.blue, off.red + kRedder) << "the species' blue with the blink off";

  ExpectABubbleHitBlinksItWhite(actions, id, calm, dumps);
}

// The bubble gun without damage nodes: its bubbles take a pink jellyfish's life of 6 down by 1
// each, so the jellyfish is hurt but not caught, and its capture bar fades in under it: the frame
// 28 pixels across, 6 below the jellyfish's bounding box, its fill growing with the life lost.
class DemoCaptureBarTest : public DemoToolsTest {
 protected:
  // The share of the window pixels of the capture bar's place under the jellyfish p_jellyfish (of
  // the dump p_dump) that stand apart from their row's water.
  static double BarShare(const graphics::DecodedImage& p_image, json_object* p_dump,
                         json_object* p_jellyfish) {
    constexpr double kHalfWidth = 14, kAbove = 3, kBelow = 3, kGap = 6;
    constexpr int kApart = 20;
    const double x = Number(p_jellyfish, "x") + Number(p_jellyfish, "bar_xoffset");
    const double y = Number(p_jellyfish, "y") + kGap + Number(p_jellyfish, "bar_yoffset");
    const WindowPoint from = WindowPointOf(p_dump, x - kHalfWidth, y - kAbove);
    const WindowPoint to = WindowPointOf(p_dump, x + kHalfWidth, y + kBelow);
    int all = 0, apart = 0;
    for (int row = std::max(from.y, 0); row < std::min(to.y, p_image.height); ++row) {
      const uint32_t water = testing_support::RowCommonest(p_image, row);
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
  EXPECT_GE(BarShare(Shot("shot-" + std::to_string(kShown) + ".png"), shown, hurt), kBarShown)
      << "the bar drawn";
  json_object* whole = state_dump::ObjectOf(before, "o_jellyfish_shallows_pink");
  EXPECT_EQ(Number(whole, "health_bar_lerp"), 0);
  EXPECT_LE(BarShare(Shot("shot-" + std::to_string(kBefore) + ".png"), before, whole), kNoBar)
      << "no bar before the hit";
}

// A crystal block under a beam of middling bolts (1 + 1.5 + 2.5 + 7.5 = 12.5 of its life of 100):
// its life bar hangs centred under it, 28 pixels wide and 6 below its bounding box; the red fill
// shrinks toward the bar's left end at each strike while the white trail behind it follows later,
// so between the two the bar shows white. Screenshots every other step show the steps with the
// trail well behind.
class DemoLifeBarTest : public DemoWorldOverlaysTest {};

TEST_F(DemoLifeBarTest, AStruckBlocksLifeBarShowsItsRedFillAheadOfItsWhiteTrail) {
  constexpr const char* kBlock = "o_crystal_block_01";
  constexpr int kWatched = 120, kEvery = 2, kPanRight = 40, kStrong = 180, kRedAbove = 100;
  constexpr double kHalfBar = 14, kFill = 26, kBelowBox = 6, kBand = 4, kTrailBehind = 0.15, kBarShown = 0.5;
  constexpr double kShown = 0.7;
  Progress(R"("o_skill_plasma_tool": 1, "o_skill_plasma_damage_01": 10, "o_skill_plasma_damage_02": 10, )"
           R"("o_skill_plasma_damage_03": 10)");
  // The first small block drifts right of the still view: the free camera is steered right to it.
  const PlayerAction pan = Hold(kOverlayPanFrom, platform::kKeyRight, kPanRight);
  ASSERT_NE(Play(kBeamFires + 1, {kSwimDown, pan}, DumpsAt(kGlacialDive, {kSettled, kBeamFires})), nullptr);
  json_object* settled = KeptDumpAt(kSettled);
  json_object* player = state_dump::ObjectOf(settled, "o_turtle_player");
  json_object* firing = state_dump::ObjectOf(KeptDumpAt(kBeamFires), kBlock);
  const std::string id = FirstId(m_kept.back(), kBlock);
  ASSERT_EQ(FirstId(settled, kBlock), id);
  const double block_x = Number(firing, "x"), block_y = Number(firing, "y");
  std::vector<std::string> options{"-screenshot", m_folder.Path("shot.png")};
  for (const std::string& option : kGlacialDive) options.push_back(option);
  for (int frame = kBeamFires; frame <= kBeamFires + kWatched; frame += kEvery)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  std::vector<PlayerAction> actions =
      CarryAndFire(settled, Number(player, "x"), Number(player, "y"), block_x - kBesideBlock,
                   block_y - kMiddleYOffset, block_x, block_y, kBeamFires + kWatched);
  actions.push_back(pan);
  ASSERT_NE(Play(kBeamFires + kWatched + 1, actions, options), nullptr);
  // What one step's screenshot shows along the bar: its columns up to the life and beyond it.
  struct Bar {
    int frame = 0, fill = 0, fill_red = 0, trail = 0, trail_white = 0, trail_red = 0;
    double FillRed() const { return fill ? double(fill_red) / fill : 0; }
  };
  // Every step with the bar shown and the trail well behind the fill shows the white trail and no
  // red beyond the life. The light of the bolts striking the block, added over the bar, washes part
  // of the fill white at some steps, so the fill is judged on the step that shows it most clearly.
  Bar clearest;
  for (int frame = kBeamFires; frame <= kBeamFires + kWatched; frame += kEvery) {
    json_object* dump = KeptDumpAt(frame);
    if (FirstId(dump, kBlock) != id) break;
    json_object* block = state_dump::ObjectOf(dump, kBlock);
    if (Number(block, "health_bar_lerp") < kBarShown ||
        Number(block, "white_health_bar") - Number(block, "life_health_bar") < kTrailBehind)
      continue;
    const graphics::DecodedImage image = Shot("shot-" + std::to_string(frame) + ".png");
    ASSERT_GT(image.width, 0) << "frame " << frame;
    // The bar's band in the window: which of the life's red and the trail's white each column
    // along the fill shows.
    const double left = Number(block, "x") - kHalfBar + Number(block, "bar_xoffset") + 1;
    const double top =
        Number(block, "y") + Number(block, "bbox_height") / 2 + kBelowBox + Number(block, "bar_yoffset");
    struct Column {
      bool red = false, white = false;
    };
    const auto column = [&](double p_x) {
      Column shows;
      for (double y = top - kBand; y <= top + kBand; y += 0.5) {
        const WindowPoint at = WindowPointOf(dump, p_x, y);
        if (!Inside(image, at.x, at.y)) continue;
        const uint32_t pixel = Pixel(image, at.x, at.y);
        const int red = int(pixel & 0xFF), green = int((pixel >> 8) & 0xFF), blue = int(pixel >> 16);
        shows.red |= red >= kStrong && red >= green + kRedAbove && red >= blue + kRedAbove;
        shows.white |= std::min({red, green, blue}) >= kStrong;
      }
      return shows;
    };
    const double life = Number(block, "life_health_bar"), white = Number(block, "white_health_bar");
    Bar bar{frame};
    for (double along = 1; along < kFill * white - 1; along += 0.5) {
      const Column shows = column(left + along);
      if (along < kFill * life - 1) ++bar.fill, bar.fill_red += shows.red;
      if (along > kFill * life + 1) ++bar.trail, bar.trail_white += shows.white, bar.trail_red += shows.red;
    }
    ASSERT_GT(bar.trail, 0) << "frame " << frame;
    EXPECT_GE(double(bar.trail_white) / bar.trail, kShown) << "the white trail, frame " << frame;
    EXPECT_EQ(bar.trail_red, 0) << "no red beyond the life, frame " << frame;
    if (clearest.frame == 0 || bar.FillRed() > clearest.FillRed()) clearest = bar;
  }
  ASSERT_GT(clearest.frame, 0) << "a step with the trail behind the fill";
  SCOPED_TRACE("frame " + std::to_string(clearest.frame));
  ASSERT_GT(clearest.fill, 0);
  EXPECT_GE(clearest.FillRed(), kShown) << "the red fill up to the life";
}

}  // namespace
}  // namespace app::demo_run
