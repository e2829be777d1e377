// The bubble gun's shots and the friendly bubble in a shallows dive of the real runner, headless on
// the virtual clock, driven by played-back mouse input and checked through state dumps written
// every step: a friendly bubble drifting up, shot once, flinches, is knocked back hard, pops in
// its sixth collect step and bursts into a bubble explosion carrying the friendly damage bonus;
// and the bubble nodes bought through the progress file: critical and doppel shots, homing
// bubbles, the first-strike, smite and execute blows, and chain bubbles.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/app/Demo_Tools_Fixture.h"

namespace app::demo_run {
namespace {

// The friendly bubble: its life, its slowdown after a hit, its flash and its pop.
constexpr double kFriendlyLife = 60, kCruise = 0.3, kUp = 90;
constexpr double kHurtSquash = 1 + 0.4 * 1.5, kPopSquash = 1.4;
constexpr int kHitSlowdown = 30, kCollectSteps = 5;
// Its flash after a hit and at the pop (12 x 1.5 and 12 x 2), counted down as it is drawn; a
// squash eases a fifth of the way back each step.
constexpr double kHurtFlash = 18, kPopFlash = 24, kSquashEase = 0.2;
// Instances stand at single-precision positions.
constexpr double kSingle = 1e-4;
// A hit's knockback (the bubble's 0.25) grows by 1 - (-30) on it, and fades by 2% a step.
constexpr double kKnockback = 0.25 * 31, kKnockFade = 0.98;
// The bubble explosion the friendly bubble becomes, before the friendly damage bonus.
constexpr double kExplosionDamage = 4000, kExplosionRange = 100;
constexpr double kFriendlyTint = 15637787, kFriendlyGlow = 16776000, kFriendlyVfx = 16753993;

class DemoBubbleShotsTest : public DemoToolsTest {};

TEST_F(DemoBubbleShotsTest, AShotFriendlyBubbleFlinchesIsKnockedBackPopsAndBurstsWithItsDamageBonus) {
  Progress(R"("o_skill_friendly_bubble_chance_01": 3, "o_skill_friendly_bubble_damage_01": 1, )"
           R"("o_skill_bubble_damage_10": 1)");
  constexpr int kFrom = kPressBubbles - 10, kTo = kPressBubbles + 40;
  const Target target = FindTarget("o_friendly_bubble");
  ASSERT_FALSE(target.id.empty()) << "released in the dive";
  ASSERT_NE(Play(kTo + 1, ShootAt(target, kPressBubbles + 1), DumpsEvery(kShallowsDive, kFrom, kTo)),
            nullptr);

  int hit = 0, collect = 0, pop = 0, burst = 0;
  json_object* last = nullptr;  // the bubble in the frame before
  for (int frame = kFrom; frame <= kTo && burst == 0; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    json_object* dump = KeptDumpAt(frame);
    ASSERT_NE(dump, nullptr);
    if (FirstId(dump, "o_friendly_bubble") != target.id) {
      burst = frame;
      json_object* explosion = state_dump::ObjectOf(dump, "o_bubble_explosion");
      ASSERT_NE(explosion, nullptr) << "the bubble became an explosion";
      json_object* player = state_dump::ObjectOf(dump, "o_turtle_player");
      EXPECT_EQ(Number(player, "total_bonus_friendly_bubble_damage"), 40);
      EXPECT_EQ(Number(explosion, "damage"), kExplosionDamage * (1 + 40));
      EXPECT_EQ(Number(explosion, "explosion_range"), kExplosionRange);
      EXPECT_EQ(Number(explosion, "knockback"), 0.25);
      EXPECT_EQ(Number(explosion, "base_color"), kFriendlyTint);
      EXPECT_EQ(Number(explosion, "light_color"), kFriendlyGlow);
      EXPECT_EQ(Number(explosion, "vfx_color"), kFriendlyVfx);
      EXPECT_EQ(Number(explosion, "light_alpha"), 0.35);
      EXPECT_EQ(Number(explosion, "extra_pitch"), Number(last, "extra_pitch"));
      // Made where the bubble stood after this step's knockback.
      EXPECT_NEAR(Number(explosion, "x"), Number(last, "x") + Number(last, "knockvelh"), kSingle);
      EXPECT_NEAR(Number(explosion, "y"), Number(last, "y") + Number(last, "knockvelv"), kSingle);
      break;
    }
    json_object* bubble = state_dump::ObjectOf(dump, "o_friendly_bubble");
    const std::string state = Text(bubble, "state");
    if (hit == 0 && Number(bubble, "life") < kFriendlyLife) {
      // The shot's step comes first in the frame: the hurt, then the bubble's own step, which
      // moves it, fades its knockback and its squash, and finds its life gone.
      hit = frame;
      EXPECT_LE(Number(bubble, "life"), 0) << "the last damage node's bubble takes all its life";
      EXPECT_EQ(Number(bubble, "last_life"), kFriendlyLife);
      EXPECT_EQ(Number(bubble, "delay_hit"), kHitSlowdown);
      EXPECT_EQ(Number(bubble, "delay_white"), kHurtFlash - 1) << "its flash, drawn once";
      EXPECT_NEAR(std::abs(Number(bubble, "imagexscale")), kHurtSquash + (1 - kHurtSquash) * kSquashEase,
                  1e-9);
      EXPECT_NEAR(std::hypot(Number(bubble, "knockvelh"), Number(bubble, "knockvelv")),
                  kKnockback * kKnockFade, 1e-9);
      EXPECT_NEAR(Number(bubble, "x"), Number(last, "x") + Number(bubble, "knockvelh") / kKnockFade, kSingle);
    } else if (hit == 0) {
      // Drifting up, slowly gathering speed.
      EXPECT_EQ(state, "move");
      EXPECT_EQ(Number(bubble, "dir"), kUp);
      EXPECT_GT(Number(bubble, "vel"), 0);
      EXPECT_LE(Number(bubble, "vel"), kCruise);
      if (last) {
        EXPECT_LT(Number(bubble, "y"), Number(last, "y"));
      }
    } else {
      // Knocked: moved by the velocity of the step before, which then fades.
      EXPECT_NEAR(Number(bubble, "x"), Number(last, "x") + Number(last, "knockvelh"), kSingle);
      EXPECT_NEAR(Number(bubble, "knockvelh"), Number(last, "knockvelh") * kKnockFade, 1e-9);
      if (state != "collected") {
        EXPECT_EQ(Number(bubble, "delay_white"), Number(last, "delay_white") - 1) << "the flash fades";
      }
    }
    if (collect == 0 && state == "collect") collect = frame;
    if (pop == 0 && state == "collected") {
      pop = frame;
      EXPECT_NEAR(std::abs(Number(bubble, "imagexscale")), kPopSquash, 1e-9);
      EXPECT_EQ(Number(bubble, "vel"), 0);
      EXPECT_TRUE(Flag(bubble, "invulnerable"));
      EXPECT_EQ(Number(bubble, "delay_white"), kPopFlash - 1);
      EXPECT_EQ(Text(bubble, "bubble_pvfx").rfind("ref ", 0), 0u) << "the pop's particle system";
    }
    last = bubble;
  }
  ASSERT_GT(hit, kFrom) << "drifted before the hit, and was hit";
  EXPECT_EQ(collect, hit) << "collecting from its own step after the hit";
  EXPECT_EQ(pop - collect, kCollectSteps) << "popped in the sixth collect step";
  EXPECT_EQ(burst - pop, 1) << "burst in the step after the pop";
}

// A bubble's critical look, its twin spacing (4 x (1 - 0.15) with no size node) and its homing
// delay in steps.
constexpr double kCriticalColour = 16720328, kCriticalGlow = 0.95, kTwinSpacing = 3.4;
constexpr int kHomingDelay = 10, kAimedAtNearest = 3;
constexpr double kHomingShare = 0.08;

// The first bubble of a shot in p_dumps, one dump a frame: the index of the dump in which it was
// made, and the bubble in that dump and in each one after while it lives.
struct BubbleSteps {
  size_t made = 0;
  std::vector<json_object*> steps;
};
BubbleSteps FirstBubbleSteps(const std::vector<json_object*>& p_dumps) {
  BubbleSteps bubble;
  std::string id;
  for (size_t i = 0; i < p_dumps.size(); ++i) {
    json_object* now = state_dump::FirstOf(p_dumps[i], "o_bubble_projectile");
    if (!now && id.empty()) continue;
    if (!now) break;
    if (id.empty()) {
      id = json_object_get_string(Member(now, "id"));
      bubble.made = i;
    }
    if (id != json_object_get_string(Member(now, "id"))) break;
    bubble.steps.push_back(now);
  }
  return bubble;
}

// Degrees from p_from to p_to, the shorter way round, in [-180, 180).
double Turn(double p_from, double p_to) {
  return std::remainder(p_to - p_from, 360.0);
}

// The critical nodes (2 x 10 + 6 x 5 + 50 = 100%) and the doppel nodes (10 x 4 + 20 x 3 = 100%):
// every shot is two critical twins, each dealing its damage times 1 + (1 + 0.75 x 4), flying 3.4
// pixels either side of their path; the homing node turns them, from their eleventh step, toward
// the jellyfish they were aimed above.
TEST_F(DemoBubbleShotsTest,
       ACriticalDoppelShotIsTwoCriticalTwinsThatHomeOnTheJellyfishFromTheirEleventhStep) {
  Progress(R"("o_skill_bubble_critical_chance_01": 10, "o_skill_bubble_critical_chance_02": 5, )"
           R"("o_skill_bubble_critical_chance_10": 1, "o_skill_bubble_critical_damage_01": 4, )"
           R"("o_skill_bubble_doppel_01": 4, "o_skill_bubble_doppel_02": 3, "o_skill_homing_bubbles": 1)");
  constexpr double kAimAbove = 40, kCriticalBonus = 1 + 0.75 * 4;
  constexpr int kTo = kPressBubbles + 30;
  const Target target = FindTarget("o_jellyfish_shallows_pink");
  ASSERT_FALSE(target.id.empty());
  ASSERT_NE(Play(kTo + 1, ShootAt(target, kPressBubbles + 1, kAimAbove),
                 DumpsEvery(kShallowsDive, kPressBubbles, kTo)),
            nullptr);
  std::vector<json_object*> dumps;
  for (int frame = kPressBubbles; frame <= kTo; ++frame) dumps.push_back(KeptDumpAt(frame));
  const BubbleSteps first = FirstBubbleSteps(dumps);
  const std::vector<json_object*>& steps = first.steps;
  ASSERT_GT(steps.size(), size_t(kHomingDelay + 3));
  json_object* player = state_dump::ObjectOf(dumps.front(), "o_turtle_player");
  EXPECT_EQ(Number(player, "total_bonus_bubble_critical_chance"), 100);
  EXPECT_EQ(Number(player, "total_bonus_doppel_bubble_chance"), 100);
  json_object* made = steps.front();
  EXPECT_EQ(state_dump::CountOf(dumps[first.made], "o_bubble_projectile"), 2) << "twins";
  EXPECT_TRUE(Flag(made, "is_critical"));
  EXPECT_EQ(Number(player, "total_bonus_bubble_critical_damage"), kCriticalBonus);
  EXPECT_EQ(Number(made, "damage"), (1 + Number(player, "total_bonus_bubble_damage")) * (1 + kCriticalBonus));
  EXPECT_EQ(Number(made, "vfx_color"), kCriticalColour);
  EXPECT_EQ(Number(made, "light_color"), kCriticalColour);
  EXPECT_EQ(Number(made, "light_alpha"), kCriticalGlow);
  EXPECT_EQ(Number(made, "special_delay"), 0) << "the first twin";
  EXPECT_NEAR(Number(made, "len"), kTwinSpacing, 1e-9);
  EXPECT_TRUE(Flag(made, "is_homing"));
  const double shot_dir = Number(made, "dir");
  for (size_t step = 1; step < steps.size(); ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    json_object* bubble = steps[step];
    // Beside its path, a quarter turn to the left of its flight.
    const double side = Number(bubble, "dir") + 90;
    EXPECT_NEAR(Number(bubble, "x") - Number(bubble, "base_x"), std::cos(side * M_PI / 180) * kTwinSpacing,
                kSingle);
    EXPECT_NEAR(Number(bubble, "y") - Number(bubble, "base_y"), -std::sin(side * M_PI / 180) * kTwinSpacing,
                kSingle);
    if (step <= size_t(kHomingDelay)) {
      EXPECT_EQ(Number(bubble, "dir"), shot_dir) << "straight until the delay is over";
      continue;
    }
    // Each homing step turns it down, clockwise, toward the jellyfish below its line; in its first
    // steps, while the one it was aimed above is the nearest to the point ahead, by 8% of the turn
    // that would face it.
    const double before = Number(steps[step - 1], "dir");
    const double turned = Turn(before, Number(bubble, "dir"));
    EXPECT_LT(turned, 0);
    if (step > size_t(kHomingDelay + kAimedAtNearest)) continue;
    json_object* jellyfish = state_dump::ObjectOf(dumps[first.made + step - 1], "o_jellyfish_shallows_pink");
    ASSERT_NE(jellyfish, nullptr);
    const double toward = std::atan2(-(Number(jellyfish, "y") - Number(steps[step - 1], "y")),
                                     Number(jellyfish, "x") - Number(steps[step - 1], "x")) *
                          180 / M_PI;
    EXPECT_NEAR(turned, kHomingShare * Turn(before, toward), 1e-3);
  }
}

// The finishing blows on a pink jellyfish (life 6) hit by a burst of bubbles of damage 1, each hit
// read from the jellyfish's life before and after it: first strike (x (1 + 0.5 x 4)) on a
// jellyfish at full life, smite (x (1 + 0.5)) at half life or less, and with the execute node at
// 0.25 a hit that would leave a quarter of its life or less takes all of it.
TEST_F(DemoBubbleShotsTest, TheFinishingBlowsFollowTheJellyfishsLifeBeforeEachHit) {
  struct Case {
    const char* skills;
    double execute;
    std::vector<std::pair<double, double>> hits;  // life before, life after
  };
  const Case kCases[] = {
      {R"("o_skill_bubble_first_strike_01": 4, "o_skill_bubble_smite": 1)", 0, {{6, 3}, {3, 1.5}, {1.5, 0}}},
      {R"("o_skill_bubble_first_strike_01": 4, "o_skill_bubble_smite": 1, "o_skill_bubble_execute_02": 1)",
       0.25,
       {{6, 3}, {3, 0}}},
  };
  constexpr double kFirstStrike = 0.5 * 4, kSmite = 0.5, kSmiteBelow = 0.5;
  constexpr int kTo = kPressBubbles + 45;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.skills);
    Progress(c.skills);
    const Target target = FindTarget("o_jellyfish_shallows_pink");
    ASSERT_FALSE(target.id.empty());
    ASSERT_NE(Play(kTo + 1, ShootAt(target, kTo), DumpsEvery(kShallowsDive, kPressBubbles, kTo)), nullptr);
    std::vector<std::pair<double, double>> hits;
    double life = 0;
    for (int frame = kPressBubbles; frame <= kTo; ++frame) {
      json_object* jellyfish = state_dump::ObjectOf(KeptDumpAt(frame), "o_jellyfish_shallows_pink");
      if (FirstId(m_kept.back(), "o_jellyfish_shallows_pink") != target.id) break;
      const double now = Number(jellyfish, "life");
      if (frame > kPressBubbles && now < life) hits.emplace_back(life, now);
      life = now;
    }
    json_object* player = state_dump::ObjectOf(m_kept.front(), "o_turtle_player");
    EXPECT_EQ(Number(player, "total_bonus_bubble_first_strike"), kFirstStrike);
    EXPECT_EQ(Number(player, "total_bonus_bubble_smite"), kSmite);
    EXPECT_EQ(Number(player, "bubble_smite_threshold"), kSmiteBelow);
    EXPECT_EQ(Number(player, "total_bonus_bubble_execute_threshold"), c.execute);
    EXPECT_EQ(hits, c.hits);
    for (json_object* dump : m_kept) json_object_put(dump);
    m_kept.clear();
  }
}

// The chain-bubble nodes (4% x 5 a hit, and one bubble more than the base 2): a magazine fired at
// a big swamp jellyfish, whose life of 1200 outlasts it, bursts some hits into chain bubbles. Each
// is made by the gun at half its damage, spins, does not home, hits once and never the jellyfish
// it burst from; a burst adds its three in one step (less a bubble that ends in that step).
TEST_F(DemoBubbleShotsTest, HitsBurstIntoChainBubblesThatSpareTheJellyfishTheyBurstFrom) {
  Progress(R"("o_skill_chain_bubble": 5, "o_skill_chain_bubble_number": 1)");
  constexpr double kChainChance = 4 * 5, kChainDamage = 0.5, kChainScale = 0.8;
  constexpr int kChainNumber = 3, kTo = kPressBubbles + 180;
  const Target target = FindTarget("o_jellyfish_swamp_big_purple", kSwampDive);
  ASSERT_FALSE(target.id.empty());
  ASSERT_NE(Play(kTo + 1, ShootAt(target, kPressBubbles + 145), DumpsEvery(kSwampDive, kPressBubbles, kTo)),
            nullptr);
  json_object* player = state_dump::ObjectOf(KeptDumpAt(kPressBubbles), "o_turtle_player");
  EXPECT_EQ(Number(player, "total_bonus_chain_bubble_chance"), kChainChance);
  EXPECT_EQ(Number(player, "multbubble_number"), kChainNumber);
  const double damage = kChainDamage * (1 + Number(player, "total_bonus_bubble_damage"));
  int chains = 0, bursts = 0;
  int64_t count = 0;
  double ammo = Number(state_dump::ObjectOf(m_kept.back(), "o_bubble_gun"), "current_ammo_number");
  for (int frame = kPressBubbles + 1; frame <= kTo; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    json_object* dump = KeptDumpAt(frame);
    ASSERT_NE(dump, nullptr);
    // The bubbles that joined this step beyond the gun's shot: a burst's three, less any that ended.
    const double ammo_now = Number(state_dump::ObjectOf(dump, "o_bubble_gun"), "current_ammo_number");
    const int64_t shots = ammo_now < ammo ? int64_t(ammo - ammo_now) : 0;  // a reload fills it again
    const int64_t made = state_dump::CountOf(dump, "o_bubble_projectile") - count - shots;
    if (made >= kChainNumber - 1) ++bursts;
    count = state_dump::CountOf(dump, "o_bubble_projectile");
    ammo = ammo_now;
    json_object* bubble = state_dump::FirstOf(dump, "o_bubble_projectile");
    if (!bubble) continue;
    if (Number(bubble, "spin_factor") != 1) continue;
    ++chains;
    EXPECT_EQ(Number(bubble, "damage"), damage);
    EXPECT_EQ(Number(bubble, "scale_factor"), kChainScale);
    EXPECT_FALSE(Flag(bubble, "is_homing"));
    EXPECT_LE(Number(bubble, "penetration"), 1);
    json_object* spared = json_object_array_get_idx(Member(bubble, "damaged_entities"), 0);
    ASSERT_NE(spared, nullptr);
    EXPECT_EQ(std::string(json_object_get_string(spared)), "ref instance " + target.id)
        << "burst from the big one";
  }
  EXPECT_GT(chains, 0) << "a chain bubble outlived the gun's bubble before it";
  EXPECT_GT(bursts, 0) << "three bubbles at once";
}

}  // namespace
}  // namespace app::demo_run
