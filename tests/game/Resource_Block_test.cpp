// The resource blocks in play: the life scaled by the level, the drift slowed after a hit, the
// hit's squash, shake and sound throttle, and the break: debris of the block's kind, the player's
// permanent oxygen, the coins of its currency worth the drop grown by the player's bonus, and the
// block gone, all in the step its life ran out.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/Builtin_Names.h"
#include "tests/game/Ocean_Life_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// Makes resource blocks in an ocean room, hits, breaks or loses them, and measures what is left
// behind. The fixture resolves the names it reads by, fixes the random seed and clears the
// permanent oxygen total. A test then creates a block, changes it, the player or the globals, and
// reads variables back by name, after StepOcean where time has to pass. The player, the globals
// and the coins lying in the room carry state from one step to the next, so set-up, step and count
// must keep their order.
inline constinit tsl::Function t_array_length{"array_length"};
// The player's bonus fractions, which the game reads by name only.
inline constinit tsl::Variable t_crystal_bonus{"total_bonus_player_crystal_amount"};
inline constinit tsl::Variable t_mushroom_bonus{"total_bonus_player_mushroom_amount"};
inline constinit tsl::Variable t_scrap_bonus{"total_bonus_player_scrap_amount"};
inline constinit tsl::Variable t_obsidian_bonus{"total_bonus_player_obsidian_amount"};

class ResourceBlockTest : public OceanLifeTest {
 protected:
  void SetUp() override {
    OceanLifeTest::SetUp();
    // The names must be resolved before the lines below, since t_random_set_seed is itself one of
    // them. The first list holds variables, the second functions. A fatal failure here makes
    // GoogleTest skip the test body.
    ASSERT_TRUE(tsl::ResolveNames({&t_crystal_bonus, &t_mushroom_bonus, &t_scrap_bonus, &t_obsidian_bonus},
                                  {&t_random_set_seed, &t_instance_number, &t_instance_find, &t_array_length})
                    .empty());
    t_random_set_seed(3);
    tsl::global[v_oxygen_resource_permanent_increase] = 0;
  }
  // Makes a block at (600, 600) and calls its start method by hand, after the depth is set so that
  // the method can already read it.
  static world::CInstance* Started(int32_t p_object) {
    world::CInstance* block = Make(p_object, 600, 600);
    Set(block, v_real_depth, 0);
    Var(block, v_entity_start)();
    return block;
  }
  // The coins in the room: their count and their total worth, all of currency p_type.
  static std::pair<int32_t, double> Coins(int32_t p_type) {
    // Counting by the parent object takes in its child objects too. With no coins the loop is
    // skipped and the result is 0 and 0, so a caller that expects a drop must check the count.
    const int32_t count = t_instance_number(game::assets::par_collectable).Int();
    double worth = 0;
    for (int32_t i = 0; i < count; ++i) {
      world::CInstance* coin =
          world::FindInstanceById(t_instance_find(game::assets::par_collectable, i).Int());
      // A coin of the wrong currency is reported but still added to the worth, because EXPECT_EQ
      // does not leave the loop.
      EXPECT_EQ(Var(coin, v_type).Real(), p_type);
      worth += Var(coin, v_value).Real();
    }
    return {count, worth};
  }
};

TEST_F(ResourceBlockTest, TheLevelsExtraHealth_ScalesLifeAndItsMaximumAtCreation) {
  // Must be set before Make, as life is settled at creation: 15 fits a base of 10 grown by a half.
  tsl::global[v_resource_extra_health] = 0.5;
  world::CInstance* block = Make(game::assets::o_scrap_block_01);
  EXPECT_EQ(Var(block, v_life).Real(), 15);
  EXPECT_EQ(Var(block, v_life_max).Real(), 15);
  EXPECT_EQ(Var(block, v_type).Real(), 1);
  EXPECT_EQ(std::fmod(Var(block, v_imageangle).Real(), 45), 0) << "one of the eight multiples of 45 degrees";
  // Set once the block exists, so the -1 below shows that the block does not follow later changes
  // of the global.
  tsl::global[v_plasma_explosion_range] = 80;
  EXPECT_EQ(Var(block, v_explosion_range).Real(), -1) << "the range it was made with";
}

TEST_F(ResourceBlockTest, AHit_SlowsTheDriftFor60StepsAndSoundsThroughTheThrottle) {
  world::CInstance* block = Started(game::assets::o_crystal_block_02);
  // 300 steps let the drift settle, which makes cruising a fair reference for the recovery at the
  // end.
  for (int step = 0; step < 300; ++step) StepOcean({block->id});
  const double cruising = Var(block, v_vel_current).Real();
  EXPECT_NEAR(cruising, Var(block, v_vel).Real(), 0.01) << "at full drift";
  // Zero lets this hit through the sound throttle, and the fresh array puts its shake at index 0.
  tsl::global[v_hurt_delay_sound] = 0;
  tsl::global[v_camera_shake_holders] = tsl::NewArray();
  damage_entity(-4, Value(int(block->id)), 1, 0, 0, true);
  EXPECT_DOUBLE_EQ(Var(block, v_imagexscale).Real(), 1 + 0.4 * 0.75);
  EXPECT_EQ(Var(block, v_delay_white).Real(), 18);
  EXPECT_EQ(Value(tsl::global[v_hurt_delay_sound]).Real(), 2) << "the hit sounded";
  EXPECT_EQ(Value(tsl::global[v_camera_shake_holders][0][v_offset]).Real(), 4)
      << "a critical hit shakes with 4";
  for (int step = 0; step < 60; ++step) StepOcean({block->id});
  EXPECT_NEAR(Var(block, v_vel_current).Real(), Var(block, v_vel).Real() * 0.3, 0.001) << "slowed to 30 %";
  for (int step = 0; step < 300; ++step) StepOcean({block->id});
  EXPECT_NEAR(Var(block, v_vel_current).Real(), cruising, 0.01) << "back to full drift";
}

TEST_F(ResourceBlockTest, ABreak_ThrowsDebrisGivesOxygenDropsTheCoinsAndGoesInOneStep) {
  struct Row {
    int32_t object;
    int32_t coin_type;
    const tsl::Variable& bonus;
    double bonus_fraction;
  };
  // The fractions differ, so a block using another currency's bonus would change the worth. With
  // 0.25, an amount of 10 would grow to 12.5 and drop coins worth 12 or 13.
  const Row rows[] = {{o_crystal_block_01, 4, t_crystal_bonus, 0},
                      {o_mush_block_01, 5, t_mushroom_bonus, 0.25},
                      {o_scrap_block_03, 3, t_scrap_bonus, 1},
                      {o_obsidian_block_01, 6, t_obsidian_bonus, 0.5}};
  tsl::Holder player{m_player};
  player[v_resource_oxygen_max_increase] = 50;
  player[v_oxygen] = 1000;
  for (const Row& row : rows) {
    SCOPED_TRACE(game::assets::Objects()[size_t(row.object)].name);
    player[row.bonus] = row.bonus_fraction;
    world::CInstance* block = Started(row.object);
    // The id, coin amount and debris number are copied now because the block no longer exists
    // after the step.
    const int32_t id = block->id;
    const double coins = Var(block, v_coin_amount).Real();
    const int32_t debris = Var(block, v_debris_number).Int();
    // Pieces from earlier rows may still be in the room, so only the difference is compared.
    const int32_t pieces_before = t_instance_number(o_vfx).Int();
    const double oxygen_before = Value(player[v_oxygen]).Real();
    Set(block, v_life, 0);
    StepOcean({id});
    EXPECT_FALSE(Alive(id)) << "broken and gone in the step its life ran out";
    EXPECT_EQ(SoundsPlayed().back(), snd_block_break);
    EXPECT_EQ(t_instance_number(o_vfx).Int() - pieces_before, debris + 1) << "its debris and the burst";
    EXPECT_EQ(Value(player[v_oxygen]).Real(), oxygen_before + 50);
    const auto [count, worth] = Coins(row.coin_type);
    EXPECT_GT(count, 0);
    const double grown = coins * (1 + row.bonus_fraction);
    EXPECT_GE(worth, std::floor(grown));
    EXPECT_LE(worth, std::floor(grown) + 1) << "a fraction is at most one coin more";
    if (row.bonus_fraction == 0) {
      EXPECT_EQ(worth, coins) << "no bonus: exactly the block's amount";
    }
    // Clears the room, or the next row would count these coins under its own currency. Going from
    // the last index down keeps the remaining indices valid while instances disappear.
    for (int32_t i = count - 1; i >= 0; --i) f_instance_destroy(t_instance_find(par_collectable, i));
  }
  // The total runs on across the rows: from the 0 of SetUp to 200 after four blocks.
  EXPECT_EQ(Value(tsl::global[v_oxygen_resource_permanent_increase]).Real(), 50 * 4);
}

TEST_F(ResourceBlockTest, ALostBlock_BringsTheNextBlockSpawnForward) {
  world::CInstance* level = Spawn(game::assets::o_level_setup);
  tsl::Holder setup{level};
  // The lost block adds the timer to the delay: 10 + 240 gives the 250 expected below.
  setup[v_delay_resource] = 10;
  setup[v_timer_resource] = 240;
  world::CInstance* block = Started(game::assets::o_scrap_block_01);
  const int32_t id = block->id;
  // Far outside the room on the left with its life untouched, so the block goes by being lost and
  // not by breaking.
  Set(block, v_x, -500);
  StepOcean({id});
  EXPECT_FALSE(Alive(id));
  EXPECT_EQ(Value(setup[v_delay_resource]).Real(), 250);
  EXPECT_EQ(t_instance_number(game::assets::par_collectable).Int(), 0) << "a lost block drops nothing";
}

}  // namespace
