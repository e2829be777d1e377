// A jellyfish hit and caught in a shallows dive of the real runner, headless on the virtual clock,
// driven by the bubble gun held on it and checked through state dumps written every step: each
// hit squashes it, flashes it, shakes the view, starts its timers and plays the hurt sounds at
// most once in two steps, whatever entity was hurt; it faces where it swims; and its catch gives
// the player the catch oxygen and the permanent oxygen, the caught jellyfish drawn inside its
// capture bubble. A catch that finds the inventory full pops the full notice, rises, then fades
// away with its vanish sound and is gone, uncounted.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "tests/app/Demo_Tools_Fixture.h"
#include "tests/app/Shot_Colours.h"

namespace app::demo_run {
namespace {

constexpr const char* kPink = "o_jellyfish_shallows_pink";
// The game's sound assets: the four hurt sounds, the bubble layer under them, the vanish sound.
constexpr int kFirstHurtSound = 63, kLastHurtSound = 66, kBubbleLayerSound = 55, kVanishSound = 61;
// A hit's reaction: the squash (1 + 0.4 x the pink's squish factor of 1, the area kept), which the
// entity eases a fifth of the way back in the step of the hit; the flash (12 x 1.5), drawn once
// in that step; the view's shake of 2 fading to 0.6 of itself a step; the timers.
constexpr double kSquash = 1.4, kCaughtSquashEase = 0.2;
constexpr double kCaughtHurtFlash = 18;
constexpr double kShake = 2, kShakeFade = 0.6;
constexpr int kHealthBarShown = 60, kWhiteHealthBar = 24, kCaughtHitSlowdown = 30, kCheckDestroy = 60;
// Hurt sounds are held back for two steps after one plays.
constexpr int kHurtSoundSpacing = 2;
// The catch's rewards: the first catch node's oxygen and the jellyfish oxygen node's permanent
// oxygen; the player springs and flashes.
constexpr double kCatchOxygen = 80, kPermanentOxygen = 250, kRewardSpring = 1.2;
// The capture bubble drawn kBubbleShown steps after the catch: the share of its rim drawn light,
// and at most before the catch.
constexpr int kBubbleShown = 8;
constexpr double kRimShown = 0.5, kNoRim = 0.15;

// The first shallows dive with the oxygen draining but lasting (so that a catch's oxygen shows),
// the carry cheat on and the view held still.
const std::vector<std::string> kBreathingShallowsDive{"-seed",   "5",
                                                      "-room",   "rm_shallows_01",
                                                      "-global", "ocean_biome=0",
                                                      "-global", "ocean_depth=0",
                                                      "-global", "oxygen_jellyfish_permanent_increase=100000",
                                                      "-global", "debug_cheats.carry_player=1",
                                                      "-global", "dbg_camera_free=1"};

// A window pixel's channels added up.
int Sum(const graphics::DecodedImage& p_image, int p_x, int p_y) {
  const size_t at = (size_t(p_y) * size_t(p_image.width) + size_t(p_x)) * 4;
  return int(p_image.pixels[at]) + int(p_image.pixels[at + 1]) + int(p_image.pixels[at + 2]);
}
// The channels added up of the commonest colour of the window's row p_y: the water's there.
int RowWaterSum(const graphics::DecodedImage& p_image, int p_y) {
  const uint32_t water = testing_support::RowCommonest(p_image, p_y);
  return int(water & 0xFF) + int((water >> 8) & 0xFF) + int(water >> 16);
}

class DemoJellyfishCatchTest : public DemoToolsTest {
 protected:
  // The share of the window pixels along the rim of the first pink's capture bubble, in the dump
  // p_dump and its picture p_image, that stand lighter than their row's water (the water near the
  // surface, where the first pink rises, is dark, and so is everything drawn in it). The bubble's
  // sprite (its rim 13.5 to 15.5 pixels from its centre) is drawn at the jellyfish's scale times
  // the bubble's own scale and spring, centred at its bubble offset.
  static double BubbleRimShare(const graphics::DecodedImage& p_image, json_object* p_dump) {
    constexpr double kRimFrom = 13.8, kRimTo = 15.2;
    constexpr int kLighter = 12;
    json_object* pink = state_dump::ObjectOf(p_dump, kPink);
    const double scale = std::abs(Number(pink, "imagexscale")) * Number(pink, "bubble_xscl") *
                         Number(pink, "bubble_spring_xscl");
    const double x = Number(pink, "x") + Number(pink, "bubble_xoffset");
    const double y = Number(pink, "y") + Number(pink, "bubble_yoffset");
    std::map<int, int> water;  // by window row
    int all = 0, light = 0;
    for (double degrees = 0; degrees < 360; degrees += 2) {
      for (double out = kRimFrom; out <= kRimTo; out += 0.7) {
        const double radians = degrees * std::numbers::pi / 180;
        const WindowPoint at =
            WindowPointOf(p_dump, x + std::cos(radians) * out * scale, y + std::sin(radians) * out * scale);
        if (at.x < 0 || at.y < 0 || at.x >= p_image.width || at.y >= p_image.height) continue;
        ++all;
        if (!water.contains(at.y)) water[at.y] = RowWaterSum(p_image, at.y);
        light += Sum(p_image, at.x, at.y) >= water[at.y] + kLighter;
      }
    }
    return all ? double(light) / all : 0;
  }

  // Whether the view shakes with a shake started in this step (or the one before it faded once).
  static bool ShakenBy(json_object* p_dump, double p_strength) {
    json_object* holders = Member(Member(p_dump, "globals"), "camera_shake_holders");
    for (size_t i = 0; i < json_object_array_length(holders); ++i) {
      json_object* holder = json_object_array_get_idx(holders, i);
      const double offset = Number(holder, "offset");
      if (Number(holder, "decrease") == kShakeFade &&
          (std::abs(offset - p_strength) < 1e-9 || std::abs(offset - p_strength * kShakeFade) < 1e-9))
        return true;
    }
    return false;
  }
};

TEST_F(DemoJellyfishCatchTest, EachHitSquashesFlashesShakesAndSoundsThrottledAndTheCatchGivesOxygen) {
  Progress(R"("o_skill_oxygen_catch_01": 1, "o_skill_jellyfish_oxygen": 1)");
  constexpr int kFrom = kPressBubbles, kTo = kPressBubbles + 150;
  // The view steered to the first pink jellyfish: a hit shakes it only when the jellyfish is in it.
  const Target target = FindTarget(kPink, kBreathingShallowsDive, kPanUpLeft);
  ASSERT_FALSE(target.id.empty());
  std::vector<PlayerAction> actions = ShootAt(target, kTo);
  actions.insert(actions.end(), kPanUpLeft.begin(), kPanUpLeft.end());
  ASSERT_NE(Play(kTo + 1, actions, DumpsEvery(kBreathingShallowsDive, kFrom, kTo)), nullptr);

  std::set<std::string> hurt_heard, layer_heard;
  json_object* last = KeptDumpAt(kFrom);
  NewSounds(last, hurt_heard, kFirstHurtSound, kLastHurtSound);
  NewSounds(last, layer_heard, kBubbleLayerSound, kBubbleLayerSound);
  int hits = 0, sounded = 0, facings = 0, caught = 0;
  for (int frame = kFrom + 1; frame <= kTo && caught == 0; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    json_object* dump = KeptDumpAt(frame);
    ASSERT_NE(dump, nullptr);
    ASSERT_EQ(FirstId(dump, kPink), target.id);
    json_object* pink = state_dump::ObjectOf(dump, kPink);
    json_object* before = state_dump::ObjectOf(last, kPink);
    json_object* globals = Member(dump, "globals");
    const int hurt_sounds = NewSounds(dump, hurt_heard, kFirstHurtSound, kLastHurtSound);
    const int layer_sounds = NewSounds(dump, layer_heard, kBubbleLayerSound, kBubbleLayerSound);
    const bool hit = Number(pink, "life") < Number(before, "life");
    if (Text(pink, "state") == "collect" || Text(pink, "state") == "collected") {
      // The catch: the player's oxygen rewards, once.
      caught = frame;
      json_object* player = state_dump::ObjectOf(dump, "o_turtle_player");
      json_object* earlier = state_dump::ObjectOf(last, "o_turtle_player");
      EXPECT_EQ(Number(globals, "oxygen_jellyfish_permanent_increase") -
                    Number(Member(last, "globals"), "oxygen_jellyfish_permanent_increase"),
                kPermanentOxygen);
      // The tank, a few breaths short of full, is filled up to its present maximum.
      ASSERT_LT(Number(earlier, "oxygen_max") - Number(earlier, "oxygen"), kCatchOxygen);
      EXPECT_GT(Number(player, "oxygen"), Number(earlier, "oxygen"));
      EXPECT_EQ(Number(player, "oxygen"), Number(player, "oxygen_max"));
      EXPECT_GT(Number(player, "springxscale"), 1.1) << "the player pops";
      EXPECT_LE(Number(player, "springxscale"), kRewardSpring);
      EXPECT_GE(Number(player, "delay_white"), 5) << "and flashes";
    } else if (hit) {
      ++hits;
      EXPECT_EQ(Number(pink, "last_life"), Number(before, "life"));
      EXPECT_EQ(Text(pink, "state"), "hurt");
      EXPECT_NEAR(std::abs(Number(pink, "imagexscale")), kSquash + (1 - kSquash) * kCaughtSquashEase, 1e-9);
      EXPECT_NEAR(std::abs(Number(pink, "imageyscale")), 1 / kSquash + (1 - 1 / kSquash) * kCaughtSquashEase,
                  1e-9);
      EXPECT_EQ(Number(pink, "delay_white"), kCaughtHurtFlash - 1) << "its flash, drawn once";
      EXPECT_EQ(Number(pink, "delay_health_bar"), kHealthBarShown - 1) << "counted once in the step";
      EXPECT_EQ(Number(pink, "delay_white_health_bar"), kWhiteHealthBar - 1);
      EXPECT_EQ(Number(pink, "delay_hit"), kCaughtHitSlowdown);
      EXPECT_EQ(Number(pink, "delay_check_destroy"), kCheckDestroy);
      EXPECT_FALSE(Flag(pink, "jellyfish_boost"));
      EXPECT_TRUE(ShakenBy(dump, kShake)) << "the view shakes";
      // The sounds: one hurt sound with the bubble layer under it, unless one played in the
      // last two steps (the controller lowers the throttle before the hit).
      const bool held_back = Number(Member(last, "globals"), "hurt_delay_sound") > 1;
      EXPECT_EQ(hurt_sounds, held_back ? 0 : 1);
      EXPECT_EQ(layer_sounds, held_back ? 0 : 1);
      if (!held_back) {
        ++sounded;
        EXPECT_EQ(Number(globals, "hurt_delay_sound"), kHurtSoundSpacing);
      }
    } else {
      EXPECT_EQ(hurt_sounds, 0) << "no hurt sound without a hit";
    }
    // It faces its horizontal movement.
    if (caught == 0 && Number(pink, "velh") != 0) {
      ++facings;
      const double side = Number(pink, "velh") > 0 ? 1 : -1;
      EXPECT_EQ(Number(pink, "sidex"), side);
      EXPECT_EQ(Number(pink, "imagexscale") > 0 ? 1 : -1, side);
    }
    last = dump;
  }
  EXPECT_GE(hits, 2) << "hit before the catch";
  EXPECT_GE(sounded, 1);
  EXPECT_GT(facings, 10);
  ASSERT_GT(caught, 0) << "caught within the watch";
  EXPECT_EQ(Number(Member(m_root, "globals"), "oxygen_jellyfish_permanent_increase"),
            Number(Member(last, "globals"), "oxygen_jellyfish_permanent_increase"))
      << "the rewards come once";

  // The same run drawn: a few steps into its rise the caught jellyfish shows its bubble's light rim
  // around it, where the step before the press showed open water.
  const int rising = caught + kBubbleShown;
  std::vector<std::string> options{"-screenshot", m_folder.Path("shot.png")};
  for (const std::string& option : DumpsAt(kBreathingShallowsDive, {kFrom - 1, rising}))
    options.push_back(option);
  ASSERT_NE(Play(rising + 1, actions, options), nullptr);
  json_object* inside = KeptDumpAt(rising);
  json_object* free = KeptDumpAt(kFrom - 1);
  ASSERT_TRUE(Flag(state_dump::ObjectOf(inside, kPink), "do_draw_bubble"));
  ASSERT_FALSE(Flag(state_dump::ObjectOf(free, kPink), "do_draw_bubble"));
  EXPECT_GE(BubbleRimShare(Shot("shot-" + std::to_string(rising) + ".png"), inside), kRimShown)
      << "its bubble";
  EXPECT_LE(BubbleRimShare(Shot("shot-" + std::to_string(kFrom - 1) + ".png"), free), kNoRim) << "no bubble";
}

// One slot of four holding four yellow jellyfish: the catch of a pink one (a bubble of the damage
// nodes takes its life of 6 at once) finds no room.
constexpr const char* kFullInventory =
    R"({"is_tutorial_finished": true, "skills_saved": {"o_skill_submarine": 1, "o_skill_bubble_damage_01":)"
    R"( 10,)"
    R"( "o_skill_bubble_damage_02": 10}, "_all_inventories": {"player_inventory": {"name":)"
    R"( "player_inventory",)"
    R"( "slot_number": 1, "slot_capacity": 4, "slots": [{"id": 2, "type": 0, "quantity": 4}]}}})";
// The bubble rises for 60 steps, then fades by lerp(alpha, 0, 0.001 + 0.3 x (1 - alpha)) a step,
// its opacity kept in single precision, sounding its vanish once it starts a step at 0.7 or less;
// once under 0.001 it no longer shows, and in the next step it is gone.
constexpr int kRiseSteps = 60;
constexpr double kFadeBase = 0.001, kFadeGrowth = 0.3, kVanishAlpha = 0.7, kUnseen = 0.001;
constexpr double kFullNoticeSpring = 1.4;

// The fade's steps, counted from its first: the one that sounds the vanish and the one after
// which the bubble no longer shows.
struct Fade {
  int vanish = 0, unseen = 0;
};
Fade FadeSteps() {
  Fade fade;
  float alpha = 1;
  for (int step = 1; fade.unseen == 0; ++step) {
    if (fade.vanish == 0 && alpha <= kVanishAlpha) fade.vanish = step;
    alpha = float(alpha - alpha * (kFadeBase + kFadeGrowth * (1 - double(alpha))));
    if (alpha <= kUnseen) fade.unseen = step;
  }
  return fade;
}

TEST_F(DemoJellyfishCatchTest, ACatchWithoutRoomPopsTheFullNoticeRisesAndFadesAwayUncounted) {
  WriteProgress(kFullInventory);
  const Fade fade = FadeSteps();
  const int to = kPressBubbles + 40 + kRiseSteps + fade.unseen;
  const Target target = FindTarget(kPink);
  ASSERT_FALSE(target.id.empty());
  ASSERT_NE(Play(to + 1, ShootAt(target, kPressBubbles + 1), DumpsEvery(kShallowsDive, kPressBubbles, to)),
            nullptr);

  json_object* first = KeptDumpAt(kPressBubbles);
  json_object* slot = json_object_array_get_idx(
      Member(Member(state_dump::ObjectOf(first, "o_turtle_player"), "inventory"), "slots"), 0);
  ASSERT_NE(slot, nullptr);
  ASSERT_EQ(Number(Member(slot, "jellyfish"), "quantity"), 4) << "the saved inventory, full";
  std::set<std::string> vanish_heard;
  NewSounds(first, vanish_heard, kVanishSound, kVanishSound);
  int captured = 0, vanished = 0, gone = 0;
  json_object* last = first;
  for (int frame = kPressBubbles + 1; frame <= to && gone == 0; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    json_object* dump = KeptDumpAt(frame);
    ASSERT_NE(dump, nullptr);
    if (NewSounds(dump, vanish_heard, kVanishSound, kVanishSound) > 0) {
      EXPECT_EQ(vanished, 0) << "one vanish sound";
      vanished = frame;
    }
    if (FirstId(dump, kPink) != target.id) {
      gone = frame;
      break;
    }
    json_object* pink = state_dump::ObjectOf(dump, kPink);
    json_object* before = state_dump::ObjectOf(last, kPink);
    if (captured == 0 && Text(pink, "state") == "collected") {
      captured = frame;
      json_object* player = state_dump::ObjectOf(dump, "o_turtle_player");
      EXPECT_EQ(Number(pink, "slots_added"), -1) << "nothing added";
      EXPECT_TRUE(Flag(player, "is_inventory_full"));
      EXPECT_GT(Number(player, "new_fish_bubble_xscl"), 1.2) << "the full notice pops";
      EXPECT_LE(Number(player, "new_fish_bubble_xscl"), kFullNoticeSpring);
    } else if (captured > 0) {
      EXPECT_EQ(Number(pink, "delay_death"), Number(before, "delay_death") + 1);
      EXPECT_EQ(Number(pink, "delay_to_player"), 0) << "it never heads for the player";
      EXPECT_EQ(Text(pink, "state"), "collected");
    }
    last = dump;
  }
  ASSERT_GT(captured, 0);
  // The fade's first step follows the rise's 60.
  const int fade_from = captured + kRiseSteps + 1;
  EXPECT_EQ(vanished, fade_from + fade.vanish - 1) << "its vanish sound, at 0.7";
  EXPECT_EQ(gone, fade_from + fade.unseen) << "gone once it no longer shows";
  json_object* globals = Member(m_root, "globals");
  EXPECT_EQ(Number(globals, "jellyfishes_collected"), 0) << "uncounted";
  slot = json_object_array_get_idx(Member(Member(Object("o_turtle_player"), "inventory"), "slots"), 0);
  EXPECT_EQ(Number(Member(slot, "jellyfish"), "id"), 2) << "the inventory kept as it was";
  EXPECT_EQ(Number(Member(slot, "jellyfish"), "quantity"), 4);
}

}  // namespace
}  // namespace app::demo_run
