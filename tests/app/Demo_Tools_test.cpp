// The player's plasma gun in a glacial dive of the real runner, headless on the virtual clock,
// driven by played-back mouse input: the developers' carry cheat takes the player by a click beside
// a crystal block, and the right button held on the block charges the gun, whose beam then rests
// on the block and strikes it with plasma bolts: strong bolts break each block size into its
// variant's debris and crystals, which fly to the player and are counted; weak ones leave it whole
// while a chain link joins it to a near block and the beam overheats. A first run without input
// tells where the player and the blocks are; the blocks drift by their own draws, so the same seed
// puts them at the same places in the run that acts. In a shallows dive the left button held on a
// jellyfish fires the bubble gun, whose bubble catches it, and on a friendly bubble, which pops
// into a bubble explosion. Checked through state dumps.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tests/app/Demo_Tools_Fixture.h"
#include "tests/app/Game_Save.h"

namespace app::demo_run {
namespace {

TEST_F(DemoToolsTest, ThePlasmaBeamBreaksEachCrystalBlockSizeIntoItsDebrisAndCrystalsThatReachThePlayer) {
  struct Variant {
    const char* object;
    double life;
    int coins_least, coins_most;
    int debris_least, debris_most;
    double squish_factor;
  };
  constexpr Variant kVariants[] = {{"o_crystal_block_01", 100, 20, 30, 4, 7, 0.9},
                                   {"o_crystal_block_02", 250, 40, 60, 7, 10, 0.75},
                                   {"o_crystal_block_03", 400, 200, 300, 10, 14, 0.5}};
  // The gun, and a bolt strong enough to break any crystal block at its first hit.
  Progress(R"("o_skill_plasma_tool": 1, "o_skill_plasma_damage_10": 1)");
  ASSERT_NE(Play(kBeamFires + 1, {kSwimDown}, DumpsAt(kGlacialDive, {kSettled, kBeamFires})), nullptr);
  json_object* settled = KeptDumpAt(kSettled);
  json_object* firing = KeptDumpAt(kBeamFires);
  json_object* player = state_dump::ObjectOf(settled, "o_turtle_player");
  const double player_x = Number(player, "x"), player_y = Number(player, "y");
  for (const Variant& variant : kVariants) {
    SCOPED_TRACE(variant.object);
    json_object* block = state_dump::ObjectOf(settled, variant.object);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Number(block, "life"), variant.life);
    EXPECT_EQ(Number(block, "life_max"), variant.life);
    EXPECT_EQ(Number(block, "squish_factor"), variant.squish_factor);
    EXPECT_EQ(Number(block, "coin_type"), 4) << "crystals";
    const int coins = json_object_get_int(Member(block, "coin_amount"));
    const int debris = json_object_get_int(Member(block, "debris_number"));
    EXPECT_GE(coins, variant.coins_least);
    EXPECT_LE(coins, variant.coins_most);
    EXPECT_GE(debris, variant.debris_least);
    EXPECT_LE(debris, variant.debris_most);
    const std::string id = FirstId(settled, variant.object);
    // Where the block has drifted to when the beam fires.
    json_object* there = state_dump::ObjectOf(firing, variant.object);
    ASSERT_EQ(FirstId(firing, variant.object), id);
    const double block_x = Number(there, "x"), block_y = Number(there, "y");
    constexpr int kBroken = kBeamFires + 20, kCollected = kBeamFires + 200;
    ASSERT_NE(Play(kCollected + 1,
                   CarryAndFire(settled, player_x, player_y, block_x - kBesideBlock, block_y - kMiddleYOffset,
                                block_x, block_y, kBroken),
                   DumpsAt(kGlacialDive, {kPutDown + 1, kCharging, kBroken})),
              nullptr);
    json_object* put = state_dump::ObjectOf(KeptDumpAt(kPutDown + 1), "o_turtle_player");
    EXPECT_STREQ(json_object_get_string(Member(put, "state")), "swim");
    EXPECT_NEAR(Number(put, "x"), block_x - kBesideBlock, 1.5) << "carried beside the block";
    json_object* charging = state_dump::ObjectOf(KeptDumpAt(kCharging), "o_plasma_gun");
    EXPECT_TRUE(json_object_get_boolean(Member(charging, "is_selected")))
        << "the right button took the plasma gun";
    EXPECT_FALSE(json_object_get_boolean(Member(charging, "is_firing_laser")));
    EXPECT_GT(Number(charging, "firing_laser_progress"), 0.6);
    EXPECT_LT(Number(charging, "firing_laser_progress"), 0.9);
    json_object* broken = KeptDumpAt(kBroken);
    json_object* gun = state_dump::ObjectOf(broken, "o_plasma_gun");
    EXPECT_TRUE(json_object_get_boolean(Member(gun, "is_firing_laser")));
    EXPECT_EQ(Number(gun, "firing_laser_progress"), 1);
    EXPECT_NE(FirstId(broken, variant.object), id) << "broken";
    EXPECT_GE(state_dump::CountOf(broken, "par_collectable"), 1) << "its crystals burst out";
    // Beside the gun's charge particles: the block's debris and its burst.
    EXPECT_EQ(state_dump::CountOf(broken, "o_vfx") - Number(gun, "firing_particles_n"), debris + 1);
    EXPECT_EQ(Number(Member(m_root, "globals"), "crystal_coins"), coins)
        << "every crystal reached the player";
    EXPECT_EQ(Number(Member(m_root, "globals"), "crystal_collected"), coins);
    EXPECT_EQ(state_dump::CountOf(m_root, "par_collectable"), 0);
  }
}

// With a chain link, the overheat's first node and the first three range nodes, the beam held on a
// small crystal block (whose bolts of 1 do not break it) reaches 64 x (1 + 1.5) pixels, and its
// link joins the block to another one in that reach, formed and striking within each use wait.
// The heat builds by 1/180 a step while the beam fires, up to 1, where each bolt deals 1 x (1 + 0.1
// x 1); once the button is let go it cools by a fifth of what is left each step.
TEST_F(DemoToolsTest, ThePlasmaBeamChargesChainsToANearBlockAndOverheatsAsItFires) {
  Progress(R"("o_skill_plasma_tool": 1, "o_skill_plasma_chain_number_01": 1,)"
           R"( "o_skill_plasma_overheat_damage_01": 1, )"
           R"("o_skill_plasma_range_01": 1, "o_skill_plasma_range_02": 1, "o_skill_plasma_range_03": 1)");
  constexpr double kReach = 64 * (1 + 0.25 + 0.5 + 0.75), kHeatStep = 1.0 / 180, kHotBolt = 1.1,
                   kCooling = 0.8;
  constexpr int kHeating = kBeamFires + 60, kHotter = kBeamFires + 120, kHot = kBeamFires + 200;
  constexpr int kRelease = kBeamFires + 250, kCooled = kRelease + 10, kColder = kRelease + 20;
  ASSERT_NE(Play(kBeamFires + 1, {kSwimDown}, DumpsAt(kGlacialDive, {kSettled, kBeamFires})), nullptr);
  json_object* settled = KeptDumpAt(kSettled);
  json_object* firing = KeptDumpAt(kBeamFires);
  json_object* player = state_dump::ObjectOf(settled, "o_turtle_player");
  json_object* block = state_dump::ObjectOf(firing, "o_crystal_block_01");
  const std::string block_id = FirstId(firing, "o_crystal_block_01");
  const double block_x = Number(block, "x"), block_y = Number(block, "y");
  ASSERT_NE(Play(kColder + 1,
                 CarryAndFire(settled, Number(player, "x"), Number(player, "y"), block_x - kBesideBlock,
                              block_y - kMiddleYOffset, block_x, block_y, kRelease),
                 DumpsAt(kGlacialDive, {kBeamFires, kHeating, kHotter, kHot, kRelease, kCooled, kColder})),
            nullptr);
  json_object* on = KeptDumpAt(kBeamFires);
  json_object* gun = state_dump::ObjectOf(on, "o_plasma_gun");
  EXPECT_EQ(Number(gun, "overheat_multiplier"), 0.1) << "the player's totals of its nodes";
  EXPECT_EQ(Number(gun, "extra_lasers_n"), 1);
  EXPECT_EQ(Number(gun, "max_laser_range"), kReach);
  EXPECT_TRUE(json_object_get_boolean(Member(gun, "is_firing_laser")));
  EXPECT_TRUE(json_object_get_boolean(Member(gun, "is_hitting_resource")));
  EXPECT_EQ(json_object_get_string(Member(gun, "resource_collision")), "ref instance " + block_id);
  // The link, from the block under the beam to another within reach, and its strikes.
  const auto link_of = [&](json_object* p_gun) {
    return json_object_array_get_idx(Member(p_gun, "extra_lasers"), 0);
  };
  json_object* link = link_of(gun);
  ASSERT_NE(link, nullptr);
  const std::string target = json_object_get_string(Member(link, "target_block"));
  EXPECT_EQ(target.rfind("ref instance ", 0), 0u) << target;
  EXPECT_NE(target, "ref instance " + block_id);
  EXPECT_EQ(Number(link, "lerp_in"), 1) << "formed";
  EXPECT_LT(Number(link, "range"), kReach + 32);
  int strikes = 0;
  std::vector<json_object*> held, held_blocks;
  for (int frame : {kHeating, kHotter, kHot, kRelease}) {
    json_object* dump = KeptDumpAt(frame);
    held.push_back(state_dump::ObjectOf(dump, "o_plasma_gun"));
    held_blocks.push_back(state_dump::ObjectOf(dump, "o_crystal_block_01"));
    EXPECT_TRUE(json_object_get_boolean(Member(held.back(), "is_hitting_resource"))) << frame;
    EXPECT_EQ(json_object_get_string(Member(link_of(held.back()), "target_block")), target) << frame;
    strikes += Number(held.back(), "extra_laser_damage_index") == 1;
  }
  EXPECT_GE(strikes, 1) << "the link struck within a use wait";
  // The heat: built by a step's share while firing, up to 1.
  EXPECT_NEAR(Number(held[1], "overheat_amount") - Number(held[0], "overheat_amount"),
              (kHotter - kHeating) * kHeatStep, 1e-9);
  EXPECT_EQ(Number(held[2], "overheat_amount"), 1);
  EXPECT_EQ(Number(held[3], "overheat_amount"), 1);
  // At full heat every bolt deals 1.1, some of them between the two dumps.
  const double lost = Number(held_blocks[2], "life") - Number(held_blocks[3], "life");
  EXPECT_GE(lost, kHotBolt);
  EXPECT_NEAR(lost / kHotBolt, std::round(lost / kHotBolt), 1e-6) << "whole bolts of 1.1";
  EXPECT_LT(Number(held_blocks[0], "life"), 100) << "the bolts strike the block under the beam";
  // Let go: the beam and the link are off, and the heat falls by a fifth a step.
  json_object* cooled = state_dump::ObjectOf(KeptDumpAt(kCooled), "o_plasma_gun");
  json_object* colder = state_dump::ObjectOf(KeptDumpAt(kColder), "o_plasma_gun");
  EXPECT_FALSE(json_object_get_boolean(Member(cooled, "is_firing_laser")));
  EXPECT_EQ(Number(link_of(cooled), "lerp_in"), 0);
  EXPECT_GT(Number(cooled, "overheat_amount"), 0);
  EXPECT_NEAR(Number(colder, "overheat_amount"), Number(cooled, "overheat_amount") * std::pow(kCooling, 10),
              1e-12);
}

// Damage nodes that raise a bubble's 1 to 1 x (1 + 0.5 + 5) = 6.5, more than a pink jellyfish's
// life of 6: the first bubble that hits it catches it, and the jellyfish enters the inventory.
TEST_F(DemoToolsTest, ABubbleFromTheGunHitsAJellyfishWhichIsCaught) {
  Progress(R"("o_skill_bubble_damage_01": 10, "o_skill_bubble_damage_02": 10)");
  constexpr int kFlying = kPressBubbles + 4, kCaught = kPressBubbles + 150;
  const Target target = FindTarget("o_jellyfish_shallows_pink");
  ASSERT_FALSE(target.id.empty());
  const std::string& id = target.id;
  ASSERT_NE(Play(kCaught + 1, ShootAt(target, kFlying + 1), DumpsAt(kShallowsDive, {kFlying})), nullptr);
  json_object* flying = KeptDumpAt(kFlying);
  EXPECT_GE(state_dump::CountOf(flying, "o_bubble_projectile"), 1);
  json_object* bubble = state_dump::ObjectOf(flying, "o_bubble_projectile");
  EXPECT_EQ(Number(bubble, "damage"), 6.5) << "from the player's damage total";
  EXPECT_TRUE(json_object_get_boolean(Member(state_dump::ObjectOf(flying, "o_bubble_gun"), "is_selected")));
  EXPECT_NE(FirstId(m_root, "o_jellyfish_shallows_pink"), id) << "caught";
  EXPECT_EQ(Number(Member(m_root, "globals"), "jellyfishes_collected"), 1);
  json_object* slot =
      json_object_array_get_idx(Member(Member(Object("o_turtle_player"), "inventory"), "slots"), 0);
  ASSERT_NE(slot, nullptr);
  EXPECT_STREQ(json_object_get_string(Member(Member(slot, "jellyfish"), "name")), "jl_shallows_pink");
  EXPECT_EQ(Number(Member(slot, "jellyfish"), "quantity"), 1);
}

// The friendly bubbles' chance nodes (4% a level) release friendly bubbles among the jellyfish;
// one shot with a bubble of the last damage node loses its life of 60 at once, pops five steps
// later and, in the step after, becomes a bubble explosion as wide as the first chance node's
// range, striking the jellyfish kind for 4000.
TEST_F(DemoToolsTest, AShotFriendlyBubblePopsIntoABubbleExplosion) {
  Progress(R"("o_skill_friendly_bubble_chance_01": 3, "o_skill_bubble_damage_10": 1)");
  constexpr int kPopped = kPressBubbles + 30, kGone = kPressBubbles + 120;
  const Target target = FindTarget("o_friendly_bubble");
  ASSERT_FALSE(target.id.empty()) << "released in the dive";
  const std::string& id = target.id;
  ASSERT_NE(Play(kGone + 1, ShootAt(target, kPressBubbles + 1), DumpsAt(kShallowsDive, {kPopped})), nullptr);
  json_object* popped = KeptDumpAt(kPopped);
  EXPECT_NE(FirstId(popped, "o_friendly_bubble"), id) << "popped";
  ASSERT_EQ(state_dump::CountOf(popped, "o_bubble_explosion"), 1);
  json_object* explosion = state_dump::ObjectOf(popped, "o_bubble_explosion");
  EXPECT_EQ(Number(explosion, "damage"), 4000);
  EXPECT_EQ(Number(explosion, "resource_type"), 2) << "the jellyfish kind";
  EXPECT_EQ(Number(explosion, "explosion_range"), 100);
  EXPECT_EQ(state_dump::CountOf(m_root, "o_bubble_explosion"), 0) << "faded and gone";
}

// The first dive of the swamp with its oxygen draining but lasting, so that a catch's oxygen shows;
// the carry cheat on and the view held still.
const std::vector<std::string> kBreathingSwampDive{"-seed",   "5",
                                                   "-room",   "rm_swamp_01",
                                                   "-global", "ocean_biome=2",
                                                   "-global", "ocean_depth=0",
                                                   "-global", "oxygen_jellyfish_permanent_increase=100000",
                                                   "-global", "debug_cheats.carry_player=1",
                                                   "-global", "dbg_camera_free=1"};

// A big purple swamp jellyfish (life 1200) cannot be caught: a bubble of the last damage node takes
// its life, and in that step it bursts into its two small forms, of its rarity, each starting with
// three quarters of its life, none of them caught yet and no oxygen given. The small forms drift
// away from the burst, each in its own direction, their drift losing 6% a step, and one caught by
// a later bubble of the held button gives the player its catch oxygen (80, the first catch node)
// and its permanent oxygen (250, the jellyfish oxygen node).
TEST_F(DemoToolsTest, ABubbleBurstsABigSwampJellyfishIntoSmallFormsThatDriftAndGiveOxygenWhenCaught) {
  Progress(R"("o_skill_bubble_damage_10": 1, "o_skill_oxygen_catch_01": 1, "o_skill_jellyfish_oxygen": 1)");
  constexpr int kWatched = 40, kHeld = 60, kSmallForms = 2;
  constexpr double kBigLife = 1200, kSmallShare = 0.75, kDriftKept = 0.94, kCatchOxygen = 80,
                   kPermanentOxygen = 250;
  const Target target = FindTarget("o_jellyfish_swamp_big_purple", kBreathingSwampDive);
  ASSERT_FALSE(target.id.empty());
  std::vector<std::string> options = kBreathingSwampDive;
  for (int frame = kPressBubbles; frame <= kPressBubbles + kWatched; ++frame)
    options.insert(options.end(), {"-statedumpat", std::to_string(frame)});
  ASSERT_NE(Play(kPressBubbles + kWatched + 1, ShootAt(target, kPressBubbles + kHeld), options), nullptr);
  // Each dump read once.
  std::map<int, json_object*> read;
  const auto at = [&](int p_frame) {
    json_object*& dump = read[p_frame];
    if (dump == nullptr) dump = KeptDumpAt(p_frame);
    return dump;
  };
  const auto player = [&](int p_frame) { return state_dump::ObjectOf(at(p_frame), "o_turtle_player"); };
  const auto permanent = [&](int p_frame) {
    return Number(Member(at(p_frame), "globals"), "oxygen_jellyfish_permanent_increase");
  };
  json_object* big = state_dump::ObjectOf(at(kPressBubbles), "o_jellyfish_swamp_big_purple");
  ASSERT_EQ(json_object_get_string(Member(big, "id")), target.id);
  EXPECT_EQ(Number(big, "life_max"), kBigLife);
  EXPECT_EQ(Number(big, "jellyfish_spawn_number"), kSmallForms);
  int burst = 0, caught = 0, drifts = 0;
  std::string small_id;
  for (int frame = kPressBubbles + 1; frame <= kPressBubbles + kWatched && caught == 0; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    json_object* dump = at(frame);
    if (burst == 0) {
      if (FirstId(dump, "o_jellyfish_swamp_big_purple") == target.id) continue;
      burst = frame;
      EXPECT_EQ(state_dump::CountOf(dump, "o_jellyfish_swamp_purple_small"), kSmallForms);
      json_object* small = state_dump::ObjectOf(dump, "o_jellyfish_swamp_purple_small");
      ASSERT_NE(small, nullptr);
      small_id = json_object_get_string(Member(small, "id"));
      EXPECT_EQ(Number(small, "life"), kBigLife * kSmallShare);
      EXPECT_EQ(Number(small, "jellyfish_type"), Number(big, "jellyfish_type"));
      EXPECT_TRUE(json_object_get_boolean(Member(small, "entity_has_started")));
      EXPECT_EQ(Number(Member(dump, "globals"), "jellyfishes_collected"), 0) << "the big one is not caught";
      EXPECT_EQ(Number(player(frame), "oxygen"), Number(player(frame - 1), "oxygen")) << "nor gives oxygen";
      continue;
    }
    if (permanent(frame) > permanent(frame - 1)) {
      caught = frame;
      EXPECT_EQ(permanent(frame) - permanent(frame - 1), kPermanentOxygen);
      EXPECT_EQ(Number(player(frame), "oxygen") - Number(player(frame - 1), "oxygen"),
                kCatchOxygen + kPermanentOxygen);
      EXPECT_GT(Number(player(frame), "springxscale"), 1) << "the player pops";
      continue;
    }
    // The first small form drifting: its own direction, the drift's speed falling by 6% a step.
    json_object* before = state_dump::ObjectOf(at(frame - 1), "o_jellyfish_swamp_purple_small");
    json_object* small = state_dump::ObjectOf(dump, "o_jellyfish_swamp_purple_small");
    ASSERT_EQ(json_object_get_string(Member(small, "id")), small_id);
    const double direction = Number(small, "dir_spawn") * M_PI / 180, drift = Number(before, "vel_spawn");
    EXPECT_EQ(Number(small, "dir_spawn"), Number(before, "dir_spawn"));
    EXPECT_NEAR(Number(small, "vel_spawn"), drift * kDriftKept, 1e-9);
    EXPECT_NEAR(Number(small, "x") - Number(before, "x"), Number(small, "velh") + std::cos(direction) * drift,
                1e-3);
    EXPECT_NEAR(Number(small, "y") - Number(before, "y"), Number(small, "velv") - std::sin(direction) * drift,
                1e-3);
    ++drifts;
  }
  EXPECT_GT(burst, 0) << "burst by the bubble";
  EXPECT_GT(drifts, 3) << "the small forms drifted";
  EXPECT_GT(caught, burst) << "a small form caught";
}

}  // namespace
}  // namespace app::demo_run
