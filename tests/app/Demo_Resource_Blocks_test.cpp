// Resource blocks in dives of the real runner, headless on the virtual clock, driven by the
// carry cheat and the plasma gun's beam held on a block, checked through state dumps: a block
// drifts in its own direction and turns with its speed, a hit slows its drift for 60 steps, and
// its break gives the player the block's permanent oxygen and may burst into a plasma explosion
// in the block's colours; the swamp's mushroom and the magma vents' obsidian blocks sound their
// own hits, throw their debris and drop their own currency, grown by the player's bonus for it.

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "tests/app/Demo_Tools_Fixture.h"

namespace app::demo_run {
namespace {

// The drift: eased toward the block's speed by 2% a step, toward 30% of it by 20% a step while a
// hit is less than 60 steps old; it turns 2 degrees a step for each pixel of speed.
constexpr double kRecoverEase = 0.02, kSlowedShare = 0.3, kSlowEase = 0.2, kTurnPerSpeed = 2;
constexpr int kBlockHitSlowdown = 60;
// The health bar: its white part's least and added ease, the bar's ease in (growing with the bar)
// and out; after the last hurt it stays shown for 60 steps.
constexpr double kWhiteLeast = 0.0001, kWhiteEase = 0.9, kBarInEase = 0.1, kBarInGrowth = 0.2,
                 kBarOutEase = 0.3;
constexpr int kBarShown = 60;
// Instances stand at single-precision positions.
constexpr double kBlockSingle = 1e-4;
// The beam watched for this long after it fires; a broken block's coins have all reached the
// player this long after that.
constexpr int kWatched = 120, kCollected = 220;

double Radians(double p_degrees) {
  return p_degrees * std::numbers::pi / 180;
}

class DemoResourceBlocksTest : public DemoToolsTest {
 protected:
  // Where the player rests and the first p_object is when the beam would fire, in a run of p_dive
  // without input; its dumps after kSettled - 1 and kSettled kept.
  struct Block {
    json_object* resting = nullptr;  // after kSettled - 1
    json_object* settled = nullptr;  // after kSettled, the view held still
    double player_x = 0, player_y = 0, x = 0, y = 0;
    std::string id;
  };
  Block Locate(const char* p_object, const std::vector<std::string>& p_dive) {
    Block block;
    if (Play(kBeamFires + 1, {kSwimDown}, DumpsAt(p_dive, {kSettled - 1, kSettled, kBeamFires})) == nullptr)
      return block;
    block.resting = KeptDumpAt(kSettled - 1);
    block.settled = KeptDumpAt(kSettled);
    json_object* player = state_dump::ObjectOf(block.settled, "o_turtle_player");
    block.player_x = Number(player, "x");
    block.player_y = Number(player, "y");
    json_object* firing = KeptDumpAt(kBeamFires);
    block.id = FirstId(firing, p_object);
    if (block.id.empty() || FirstId(block.settled, p_object) != block.id) return Block{};
    block.x = Number(state_dump::ObjectOf(firing, p_object), "x");
    block.y = Number(state_dump::ObjectOf(firing, p_object), "y");
    return block;
  }
  // The beam held on p_block until kBeamFires + kWatched, dumps every step from kBeamFires - 1 to
  // p_dumped (by default the release); the run ends after p_frames.
  json_object* Beam(const Block& p_block, const std::vector<std::string>& p_dive, int p_frames,
                    int p_dumped = kBeamFires + kWatched) {
    return Play(p_frames,
                CarryAndFire(p_block.settled, p_block.player_x, p_block.player_y, p_block.x - kBesideBlock,
                             p_block.y - kMiddleYOffset, p_block.x, p_block.y, kBeamFires + kWatched),
                DumpsEvery(p_dive, kBeamFires - 1, p_dumped));
  }
  // The health bar of the block p_object from the dump before a step to the dump after it: its
  // life's share; its white part following that share once its delay has run out, slowly at first
  // and faster as it closes in; the bar easing in while the block is hurt and its showing delay
  // lasts, and out by 0.7 a step otherwise. True when the bar was easing in.
  static bool ExpectHealthBar(json_object* p_before, json_object* p_after) {
    const double life_max = Number(p_before, "life_max");
    const double share = std::clamp(Number(p_before, "life"), 0.0, life_max) / life_max;
    EXPECT_NEAR(Number(p_after, "life_health_bar"), share, 1e-12);
    const double white = Number(p_before, "white_health_bar"),
                 last_white = Number(p_before, "last_white_health_bar");
    const bool hurt = Number(p_after, "life") < Number(p_before, "life");
    if (Number(p_before, "delay_white_health_bar") <= 0) {
      const double closing = last_white == share ? 0 : (white - share) / (last_white - share);
      EXPECT_NEAR(Number(p_after, "white_health_bar"),
                  std::lerp(white, share, kWhiteLeast + (1 - closing) * kWhiteEase), 1e-9);
    } else {
      EXPECT_EQ(Number(p_after, "white_health_bar"), white) << "held while its delay lasts";
      if (!hurt) {
        EXPECT_EQ(Number(p_after, "delay_white_health_bar"), Number(p_before, "delay_white_health_bar") - 1);
      }
    }
    const double bar = Number(p_before, "health_bar_lerp"), delay = Number(p_before, "delay_health_bar");
    const bool showing = share < 1 && delay > 0;
    EXPECT_NEAR(
        Number(p_after, "health_bar_lerp"),
        showing ? std::lerp(bar, 1.0, kBarInEase + bar * kBarInGrowth) : std::lerp(bar, 0.0, kBarOutEase),
        1e-12);
    // Its showing delay runs down while the block is hurt, even past 0.
    if (!hurt) {
      EXPECT_EQ(Number(p_after, "delay_health_bar"), share < 1 ? delay - 1 : delay);
    }
    return showing;
  }
  // The block p_object of the dumps before and after a step under the beam: its drift eased toward
  // its own speed, or toward 30% of it while its last hit is less than 60 steps old (the bolts
  // strike after the block's step); true when it was slowed.
  static bool ExpectDriftUnderTheBeam(json_object* p_before, json_object* p_after) {
    const bool slowed = Number(p_before, "delay_hit") > 0;
    const double goal = Number(p_before, "vel") * (slowed ? kSlowedShare : 1);
    EXPECT_NEAR(Number(p_after, "vel_current"),
                std::lerp(Number(p_before, "vel_current"), goal, slowed ? kSlowEase : kRecoverEase), 1e-12);
    const bool hit = Number(p_after, "life") < Number(p_before, "life");
    EXPECT_EQ(Number(p_after, "delay_hit"), hit ? kBlockHitSlowdown : Number(p_before, "delay_hit") - 1);
    return slowed;
  }
  // A block of the glacial dive drifting before any hit: from one step to the next its speed eases
  // toward its own, it moves that far along its direction and turns with it.
  static void ExpectDrift(json_object* p_before, json_object* p_after) {
    const double speed = std::lerp(Number(p_before, "vel_current"), Number(p_before, "vel"), kRecoverEase);
    EXPECT_NEAR(Number(p_after, "vel_current"), speed, 1e-12);
    EXPECT_EQ(Number(p_after, "lerp_in"), 1) << "appeared";
    EXPECT_GT(speed, 0.1);
    EXPECT_NEAR(Number(p_after, "x") - Number(p_before, "x"),
                std::cos(Radians(Number(p_after, "dir"))) * speed, kBlockSingle);
    EXPECT_NEAR(Number(p_after, "y") - Number(p_before, "y"),
                -std::sin(Radians(Number(p_after, "dir"))) * speed, kBlockSingle);
    EXPECT_NEAR(Number(p_after, "imageangle") - Number(p_before, "imageangle"),
                speed * Number(p_after, "angle_vel_side") * kTurnPerSpeed, 1e-9);
  }
};

// The permanent oxygen node (500 a block), the plasma explosion's chance nodes (80%) and its
// first damage node (+25), and bolts that break a small crystal block at their first strike; then
// the same beam with bolts of 1, which its life of 100 outlasts.
TEST_F(DemoResourceBlocksTest, ABlockDriftsSlowsWhenHitAndItsBreakGivesOxygenAndAPlasmaExplosion) {
  constexpr const char* kStrong =
      R"("o_skill_plasma_tool": 1, "o_skill_plasma_damage_10": 1, "o_skill_resource_oxygen": 1, )"
      R"("o_skill_plasma_explosion_chance_01": 4, "o_skill_plasma_explosion_chance_02": 2, )"
      R"("o_skill_plasma_explosion_damage_01": 1)";
  constexpr const char* kBlock = "o_crystal_block_01";
  constexpr double kOxygen = 500, kExplosionColour = 0x22D7FF, kExplosionDamageBonus = 25, kChance = 80;
  Progress(kStrong);
  const Block block = Locate(kBlock, kGlacialDive);
  ASSERT_FALSE(block.id.empty());
  ExpectDrift(state_dump::ObjectOf(block.resting, kBlock), state_dump::ObjectOf(block.settled, kBlock));

  ASSERT_NE(Beam(block, kGlacialDive, kBeamFires + kWatched + 1), nullptr);
  json_object* last = KeptDumpAt(kBeamFires - 1);
  int broken = 0;
  for (int frame = kBeamFires; frame <= kBeamFires + kWatched && broken == 0; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    json_object* dump = KeptDumpAt(frame);
    ASSERT_NE(dump, nullptr);
    json_object* before = state_dump::ObjectOf(last, kBlock);
    last = dump;
    if (FirstId(dump, kBlock) == block.id) continue;
    // Broken in its step after the strike that took its life.
    broken = frame;
    EXPECT_EQ(Number(before, "life"), 0);
    json_object* globals = Member(dump, "globals");
    EXPECT_EQ(Number(globals, "oxygen_resource_permanent_increase"), kOxygen);
    json_object* player = state_dump::ObjectOf(dump, "o_turtle_player");
    EXPECT_EQ(Number(player, "total_bonus_plasma_explosion_chance"), kChance);
    ASSERT_EQ(state_dump::CountOf(dump, "o_plasma_explosion"), 1) << "the seeded chance bursts it";
    json_object* explosion = state_dump::ObjectOf(dump, "o_plasma_explosion");
    EXPECT_EQ(Number(explosion, "base_color"), kExplosionColour);
    EXPECT_EQ(Number(explosion, "light_color"), kExplosionColour);
    EXPECT_EQ(Number(explosion, "knockback"), 0.25);
    EXPECT_EQ(Number(explosion, "light_alpha"), 0.35);
    EXPECT_EQ(Number(explosion, "extra_pitch"), Number(before, "extra_pitch"));
    EXPECT_EQ(Number(explosion, "explosion_range"), Number(before, "explosion_range"));
    EXPECT_EQ(Number(player, "total_bonus_plasma_explosion_damage"), kExplosionDamageBonus);
  }
  EXPECT_GT(broken, 0) << "broken within the watch";

  // Bolts of 1: hit after hit, the drift stays slowed, and the block's health bar eases in; once
  // the beam is released the bar stays 60 steps and eases out.
  Progress(R"("o_skill_plasma_tool": 1)");
  constexpr int kFaded = kBeamFires + kWatched + kBarShown + 30;
  ASSERT_NE(Beam(block, kGlacialDive, kFaded + 1, kFaded), nullptr);
  int hits = 0, slowed = 0;
  for (int frame = kBeamFires; frame <= kBeamFires + kWatched; ++frame) {
    SCOPED_TRACE("weak bolts, frame " + std::to_string(frame));
    json_object* before = state_dump::ObjectOf(KeptDumpAt(frame - 1), kBlock);
    json_object* after = state_dump::ObjectOf(KeptDumpAt(frame), kBlock);
    ASSERT_EQ(FirstId(m_kept.back(), kBlock), block.id) << "whole";
    hits += Number(after, "life") < Number(before, "life");
    slowed += ExpectDriftUnderTheBeam(before, after);
  }
  EXPECT_GT(hits, 3);
  EXPECT_GT(slowed, kWatched / 2);
  int shown = 0, hidden = 0, last_hurt = 0;
  Dump last_dump = OwnedDumpAt(kBeamFires - 1);
  for (int frame = kBeamFires; frame <= kFaded; ++frame) {
    SCOPED_TRACE("health bar, frame " + std::to_string(frame));
    Dump now = OwnedDumpAt(frame);
    ASSERT_EQ(FirstId(now.get(), kBlock), block.id) << "whole";
    json_object* before = state_dump::ObjectOf(last_dump.get(), kBlock);
    json_object* after = state_dump::ObjectOf(now.get(), kBlock);
    const bool showing = ExpectHealthBar(before, after);
    (showing ? shown : hidden) += 1;
    if (last_hurt > 0 && frame > last_hurt + kBarShown) {
      EXPECT_FALSE(showing) << "60 steps after the last hurt";
    }
    if (Number(after, "life") < Number(before, "life")) last_hurt = frame;
    last_dump = std::move(now);
  }
  EXPECT_GT(last_hurt, 0);
  EXPECT_LT(last_hurt + kBarShown, kFaded) << "watched past the bar's delay";
  EXPECT_GT(shown, kWatched / 2);
  EXPECT_GT(hidden, 20);
  json_object* faded = state_dump::ObjectOf(m_root, kBlock);
  EXPECT_LT(Number(faded, "health_bar_lerp"), 0.01) << "eased out";
}

// A material: its block in its dive, its currency and the player's bonus for it (one level of its
// value node), its three hit sounds.
struct BlockMaterial {
  const char* name;
  const std::vector<std::string>* dive;
  const char* block;
  int coin_type;
  const char *bonus, *node;
  double bonus_value;
  int first_hit_sound;
  const char *coins, *collected;
};

// Bolts that break a mushroom block at their first strike and an obsidian block (80000) at their
// eighth or so; each hit that no hurt sound of the last two steps holds back sounds one of the
// material's own three.
TEST_F(DemoResourceBlocksTest, MushroomAndObsidianBlocksSoundTheirHitsThrowTheirDebrisAndDropTheirCurrency) {
  const BlockMaterial kMaterials[] = {
      {"mushroom", &kSwampDive, "o_mush_block_01", 5, "total_bonus_player_mushroom_amount",
       "o_skill_mushroom_value", 0.35, 86, "mushroom_coins", "mushroom_collected"},
      {"obsidian", &kMagmaDive, "o_obsidian_block_01", 6, "total_bonus_player_obsidian_amount",
       "o_skill_obsidian_value", 0.4, 98, "obsidian_coins", "obsidian_collected"},
  };
  constexpr int kHitSounds = 3;
  for (const BlockMaterial& material : kMaterials) {
    SCOPED_TRACE(material.name);
    Progress(std::string(R"("o_skill_plasma_tool": 1, "o_skill_plasma_damage_10": 1, ")") + material.node +
             R"(": 1)");
    const Block block = Locate(material.block, *material.dive);
    ASSERT_FALSE(block.id.empty());
    json_object* settled = state_dump::ObjectOf(block.settled, material.block);
    EXPECT_EQ(Number(settled, "coin_type"), material.coin_type);
    EXPECT_EQ(Text(settled, "player_coin_amount_bonus"), material.bonus);
    const double coin_amount = Number(settled, "coin_amount");
    const int debris = json_object_get_int(Member(settled, "debris_number"));
    ASSERT_NE(Beam(block, *material.dive, kBeamFires + kWatched + kCollected), nullptr);

    std::set<std::string> heard;
    json_object* last = KeptDumpAt(kBeamFires - 1);
    NewSounds(last, heard, material.first_hit_sound, material.first_hit_sound + kHitSounds - 1);
    int hits = 0, sounded = 0, broken = 0;
    for (int frame = kBeamFires; frame <= kBeamFires + kWatched && broken == 0; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      json_object* dump = KeptDumpAt(frame);
      ASSERT_NE(dump, nullptr);
      const int sounds =
          NewSounds(dump, heard, material.first_hit_sound, material.first_hit_sound + kHitSounds - 1);
      json_object* before = state_dump::ObjectOf(last, material.block);
      if (FirstId(dump, material.block) != block.id) {
        broken = frame;
        EXPECT_EQ(sounds, 0);
        // The debris beside the gun's charge particles and the break's burst.
        json_object* gun = state_dump::ObjectOf(dump, "o_plasma_gun");
        EXPECT_EQ(state_dump::CountOf(dump, "o_vfx") - Number(gun, "firing_particles_n"), debris + 1);
        EXPECT_GE(state_dump::CountOf(dump, "par_collectable"), 1) << "its coins burst out";
        break;
      }
      const bool hit = Number(state_dump::ObjectOf(dump, material.block), "life") < Number(before, "life");
      const bool held_back = Number(Member(last, "globals"), "hurt_delay_sound") > 1;
      EXPECT_EQ(sounds, hit && !held_back ? 1 : 0) << (hit ? "a hit" : "no hit");
      hits += hit;
      sounded += sounds;
      last = dump;
    }
    EXPECT_GE(hits, 1);
    EXPECT_GE(sounded, 1);
    ASSERT_GT(broken, 0) << "broken within the watch";
    // The player's bonus for the material grows the drop; the beam's lightning may break other
    // blocks of the material nearby, whose coins add to it, and only this currency is gained.
    EXPECT_EQ(Number(state_dump::ObjectOf(m_root, "o_turtle_player"), material.bonus), material.bonus_value);
    json_object* globals = Member(m_root, "globals");
    EXPECT_GE(Number(globals, material.coins), std::floor(coin_amount * (1 + material.bonus_value)));
    EXPECT_EQ(Number(globals, material.collected), Number(globals, material.coins));
    for (const char* other : {"scrap_coins", "crystal_coins", "mushroom_coins", "obsidian_coins"}) {
      if (std::string(other) != material.coins) {
        EXPECT_EQ(Number(globals, other), 0) << other;
      }
    }
    for (json_object* dump : m_kept) json_object_put(dump);
    m_kept.clear();
  }
}

}  // namespace
}  // namespace app::demo_run
