// The ocean's content tables as the game's start leaves them: the biomes with their depth levels
// and weighted spawn lists, the island's own copy of the shallows, the jellyfish rarities and
// species with their lookup and the rarity shading, and the currencies with the split of an
// amount into coins.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "runner/graphics/Graphics.h"
#include "runner/sprite/Sprite.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Shader_Assets.h"
#include "tests/support/Test_Paths.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// Built-in functions that are looked up by name. Each must go through ResolveNames in a fixture's
// SetUp before a test calls it: the first in OceanTablesTest, the other two in
// JellyfishShaderTest.
inline constinit tsl::Function t_variable_struct_exists{"variable_struct_exists"};
inline constinit tsl::Function t_sprite_get_texture{"sprite_get_texture"};
inline constinit tsl::Function t_shader_current{"shader_current"};

// Runs the two table scripts again for every test, so a test may write into the tables without
// disturbing the next one.
class OceanTablesTest : public GameTest {
 protected:
  // Set in the constructor so that the flag is already in place when GameTest::SetUp runs.
  OceanTablesTest() { m_instance_variables = true; }
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_instance_number, &t_instance_find, &t_random_set_seed,
                                       &t_sprite_get_width, &t_variable_struct_exists})
                    .empty());
    LoadGame();
    // Sprites up to the coins' (frameless: nothing here draws them).
    while (sprite::SpriteAdd(std::make_unique<sprite::CSprite>(), "spr_coin") < game::assets::s_ui_shell) {
    }
    // These two scripts fill the globals under test: the biome table with the current biome and
    // depth, and the table of currencies.
    tsl::Call(tsl_GlobalScript_scr_biomes);
    tsl::Call(tsl_GlobalScript_scr_collectables);
    // The player the coins fly to, far off: a bare diver with no pick-up bonus.
    tsl::Holder player{Spawn(game::assets::o_turtle_player)};
    // The coins are made around (100, 50), so a player at (5000, 5000) is far out of their reach
    // and they stay where they were put.
    player[v_x] = 5000;
    player[v_y] = 5000;
    player[v_total_bonus_player_pickup_range] = 0;
  }
  // Returns a handle on the table's own struct, not a copy. The island test depends on this: what
  // it writes through Biome(5) is there when Biome(5) is read again.
  static Value Biome(int32_t p_index) { return Global(v_ocean_biomes)[p_index]; }
  static Value Level(int32_t p_biome, int32_t p_level) { return Biome(p_biome)[v_level_info][p_level]; }
  // The coins made so far, in creation order, as (value, x, y).
  static std::vector<Value> Coins() {
    // The entries are instance references, and callers read value, position and sprite through
    // them. Counting by the parent object also finds coins of its child objects. The list is
    // complete before it is returned, so callers can destroy the coins while looping over it.
    std::vector<Value> coins;
    for (int32_t i = 0; i < t_instance_number(game::assets::par_collectable).Int(); ++i)
      coins.push_back(t_instance_find(game::assets::par_collectable, i));
    return coins;
  }
  static std::vector<double> CoinValues() {
    std::vector<double> values;
    for (const Value& coin : Coins()) values.push_back(coin[v_value].Get().Real());
    return values;
  }
};

// Six entries result from writing indices 0 to 3 and then 5. The array grows to reach index 5, and
// the skipped index 4 reads as the number 0 and not as a struct. Code that walks the table has to
// allow for that.
TEST_F(OceanTablesTest, TheBiomeTable_HoldsFourBiomesTheIslandAndAnUnwrittenFifthEntry) {
  ASSERT_EQ(Global(v_ocean_biomes).Length(), 6);
  EXPECT_EQ(Global(v_ocean_biome).Real(), -2) << "no entry until a room chooses one";
  EXPECT_EQ(Global(v_ocean_depth).Real(), 0);
  EXPECT_FALSE(t_is_struct(Biome(4))) << "index 4 is never written";
  EXPECT_EQ(Biome(4).Real(), 0);
  const char* names[] = {"shallows_title", "glacial_title", "swamp_title", "magma_title"};
  const char* presence[] = {"ds_shallows", "ds_glacial", "ds_swamp", "ds_magma"};
  const int32_t ramps[] = {game::assets::s_color_ramp_shallows, game::assets::s_color_ramp_glacial,
                           game::assets::s_color_ramp_swamp, game::assets::s_color_ramp_magma};
  for (int32_t biome = 0; biome < 4; ++biome) {
    EXPECT_EQ(Biome(biome)[v_name].Get().Text(), names[biome]);
    EXPECT_EQ(Biome(biome)[v_discord_name].Get().Text(), presence[biome]);
    EXPECT_EQ(Biome(biome)[v_color_ramp_sprite].Get().Real(), ramps[biome]);
    EXPECT_EQ(Biome(biome)[v_level_info].Get().Length(), 3);
  }
  // A few spot checks on numbers that differ from biome to biome, to catch values that ended up in
  // the wrong entry.
  EXPECT_EQ(Biome(1)[v_foreground_color_in].Get().Real(), 4791306);
  EXPECT_EQ(Biome(3)[v_foreground_color_out].Get().Real(), 66326);
  EXPECT_DOUBLE_EQ(Biome(0)[v_color_ramp_intensity].Get().Real(), 0.2);
}

// Compares all twelve levels with one row each. What changes by level or biome is in the row, and
// what is the same everywhere is checked against constants at the end of the loop.
TEST_F(OceanTablesTest, EveryDepthLevel_NamesItsRoomDepthDrainAndSpawnRhythm) {
  struct Row {
    // Depth rises by 100 per level across all biomes: 100 * (3 * biome + level + 1). Biome 2,
    // level 1 gives 100 * 8 = 800, and the last level gives 100 * 12 = 1200.
    int32_t biome, level, room, depth;
    // The drain interval belongs to the biome and shrinks from 60 to 30, while the drain amount
    // belongs to the level. Both chances rise with each level inside a biome and drop back at the
    // start of the next.
    double godrays, alpha, drain, interval, jellyfish_chance, resource_chance;
  };
  const Row rows[] = {
      {0, 0, rm_shallows_01, 100, 10, 1, 3.5, 60, 12.5, 10},
      {0, 1, rm_shallows_02, 200, 15, 1, 7, 60, 15, 15},
      {0, 2, rm_shallows_03, 300, 20, 1, 18, 60, 20, 20},
      {1, 0, rm_glacial_01, 400, 10, 0.4, 40, 50, 12.5, 10},
      {1, 1, rm_glacial_02, 500, 15, 0.4, 90, 50, 15, 15},
      {1, 2, rm_glacial_03, 600, 20, 0.4, 200, 50, 20, 20},
      {2, 0, rm_swamp_01, 700, 15, 1, 200, 40, 14, 20},
      {2, 1, rm_swamp_02, 800, 20, 0.4, 450, 40, 17.5, 22.5},
      {2, 2, rm_swamp_03, 900, 25, 0.4, 1500, 40, 20, 25},
      {3, 0, rm_magma_01, 1000, 15, 1, 4000, 30, 10, 20},
      {3, 1, rm_magma_02, 1100, 20, 0.4, 7000, 30, 15, 22.5},
      {3, 2, rm_magma_03, 1200, 25, 0.4, 25000, 30, 20, 25},
  };
  // The depth picture follows the level alone, so the first levels of all four biomes share
  // s_depth_01.
  const int32_t depth_sprites[] = {s_depth_01, s_depth_02, s_depth_03};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "biome " << row.biome << " level " << row.level);
    const Value level = Level(row.biome, row.level);
    EXPECT_EQ(level[v_room_level].Get().Real(), row.room);
    EXPECT_EQ(level[v_depth].Get().Real(), row.depth);
    EXPECT_EQ(level[v_depth_sprite].Get().Real(), depth_sprites[row.level]);
    EXPECT_EQ(level[v_godrays_number].Get().Real(), row.godrays);
    EXPECT_DOUBLE_EQ(level[v_godrays_alpha].Get().Real(), row.alpha);
    EXPECT_EQ(level[v_oxygen_drain_amount].Get().Real(), row.drain);
    EXPECT_EQ(level[v_oxygen_drain_interval].Get().Real(), row.interval);
    EXPECT_EQ(level[v_jellyfish_chance].Get().Real(), row.jellyfish_chance);
    EXPECT_EQ(level[v_resource_chance].Get().Real(), row.resource_chance);
    // From here on the values are the same on all twelve levels. The extra health and the
    // frequency decrease start at 0.
    EXPECT_EQ(level[v_jellyfish_interval].Get().Real(), 60);
    EXPECT_EQ(level[v_resource_interval].Get().Real(), 60);
    EXPECT_EQ(level[v_jellyfish_extra_health].Get().Real(), 0);
    EXPECT_EQ(level[v_resource_extra_health].Get().Real(), 0);
    EXPECT_EQ(level[v_jellyfish_frequency_decrease].Get().Real(), 0);
  }
}

// Compares whole lists in canonical form, so a missing, added or reordered option fails just as a
// wrong weight does. The expected text is put together from the object constants and so follows
// them if their numbers change.
TEST_F(OceanTablesTest, TheSpawnLists_NameTheirSpeciesAndBlocksWithTheirWeights) {
  EXPECT_EQ(Canonical(Level(0, 1)[v_jellyfish_options]),
            Canonical(Parse(("[{\"jellyfish\":" + std::to_string(o_jellyfish_shallows_pink) +
                             ",\"weight\":6},{\"jellyfish\":" + std::to_string(o_jellyfish_shallows_green) +
                             ",\"weight\":4}]")
                                .c_str())));
  EXPECT_EQ(Canonical(Level(1, 2)[v_resource_options]),
            Canonical(Parse(("[{\"resource\":" + std::to_string(o_crystal_block_01) +
                             ",\"weight\":4},{\"resource\":" + std::to_string(o_crystal_block_02) +
                             ",\"weight\":3},{\"resource\":" + std::to_string(o_crystal_block_03) +
                             ",\"weight\":1}]")
                                .c_str())));
  EXPECT_EQ(Level(2, 2)[v_jellyfish_options][1][v_jellyfish].Get().Real(), o_jellyfish_swamp_big_green)
      << "the swamp lists name the big jellyfish only";
  // Every level 0 offers one option; magma's deepest offers its red species three times.
  for (int32_t biome = 0; biome < 4; ++biome)
    EXPECT_EQ(Level(biome, 0)[v_jellyfish_options].Get().Length(), 1);
  // The three entries all name the red species, so whichever one a pick lands on, the result is
  // the same. That is why the loop needs no fixed seed.
  const Value magma = Level(3, 2)[v_jellyfish_options];
  ASSERT_EQ(magma.Length(), 3);
  for (int32_t i = 0; i < 200; ++i)
    EXPECT_EQ(Run(tsl_Script_get_weighted_participant, magma)[v_jellyfish].Get().Real(),
              o_jellyfish_magma_red);
}

// Draws many times from one list and compares the shares with weight over total weight. Weights 4,
// 3 and 1 add up to 8, which gives 0.5, 0.375 and 0.125.
TEST_F(OceanTablesTest, AWeightedPick_FollowsTheWeightsOfItsList) {
  // With a fixed seed the same draws come up in every run, so the result cannot change from one
  // run to the next.
  t_random_set_seed(7);
  const Value options = Level(0, 2)[v_resource_options];  // weights 4, 3 and 1
  int32_t picked[3] = {0, 0, 0};
  // At 8000 draws the standard deviation of a share is at most about 0.0056, so the tolerance of
  // 0.03 is more than five times as wide.
  constexpr int32_t kDraws = 8000;
  for (int32_t i = 0; i < kDraws; ++i) {
    const double object = Run(tsl_Script_get_weighted_participant, options)[v_resource].Get().Real();
    // Adds 1 where the picked object matches and 0 elsewhere. This counts each draw once only
    // because the three options name different objects.
    for (int32_t k = 0; k < 3; ++k) picked[k] += options[k][v_resource].Get().Real() == object;
  }
  EXPECT_NEAR(picked[0] / double(kDraws), 0.5, 0.03);
  EXPECT_NEAR(picked[1] / double(kDraws), 0.375, 0.03);
  EXPECT_NEAR(picked[2] / double(kDraws), 0.125, 0.03);
}

// Changes made to entry 5 must not reach entry 0. The test first compares values the start left
// different, then writes into nested lists of the copy and reads the shallows again.
TEST_F(OceanTablesTest, TheIsland_IsADeepCopyOfTheShallowsWithMoreGodRays) {
  EXPECT_EQ(Level(5, 0)[v_godrays_number].Get().Real(), 30);
  EXPECT_EQ(Level(0, 0)[v_godrays_number].Get().Real(), 10) << "the shallows keep their own";
  EXPECT_EQ(Biome(5)[v_discord_name].Get().Text(), "ds_island");
  EXPECT_EQ(Biome(0)[v_discord_name].Get().Text(), "ds_shallows");
  // The copy keeps the title of the shallows and differs in its presence name, so the title does
  // not tell the two entries apart.
  EXPECT_EQ(Biome(5)[v_name].Get().Text(), "shallows_title");
  EXPECT_EQ(Canonical(Level(5, 2)), Canonical(Level(0, 2)));
  // The weight sits four containers deep: level list, level, option list, option. A copy that
  // stopped at any of them would let the 99 show through in the shallows.
  Level(5, 1)[v_jellyfish_options][0][v_weight] = 99;
  EXPECT_EQ(Level(0, 1)[v_jellyfish_options][0][v_weight].Get().Real(), 6)
      << "the copy's option lists are its own";
  // Each entry's music queue is its own array.
  Biome(5)[v_current_music_options][0] = 3;
  // The write to index 0 above lengthens the island's empty array to 1. The shallows' array must
  // still have length 0.
  EXPECT_EQ(Biome(0)[v_current_music_options].Get().Length(), 0);
  EXPECT_EQ(Biome(5)[v_current_music_options].Get().Length(), 1);
}

// The index in this table is the currency type that blocks and coins carry. Record 0 is a
// placeholder with few members, and records 1 and 2 share the name shell_coins but differ in how
// they count.
TEST_F(OceanTablesTest, TheCurrencyTable_NamesEachAmountItsCounterAndItsCoins) {
  const Value table = Global(v_all_collectables_info);
  ASSERT_EQ(table.Length(), 8);
  const char* names[] = {"undefined",     "shell_coins",    "shell_coins",    "scrap_coins",
                         "crystal_coins", "mushroom_coins", "obsidian_coins", "flask_coins"};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(table[i][v_name].Get().Text(), names[i]);
  // The plain shells have the number -1 here where scrap and flask have a text, so the member
  // exists but names no counter.
  EXPECT_EQ(table[1][v_total_collected_name].Get().Real(), -1);
  EXPECT_EQ(table[3][v_total_collected_name].Get().Text(), "scrap_collected");
  EXPECT_EQ(table[7][v_total_collected_name].Get().Text(), "flask_collected");
  // Asks whether the member exists instead of reading it, which tells a member that was never set
  // from one that holds a value.
  EXPECT_FALSE(t_variable_struct_exists(table[0], "total_collected_name"));
  EXPECT_FALSE(t_variable_struct_exists(table[0], "sprites_n")) << "record 0 is no currency";
  EXPECT_FALSE(t_variable_struct_exists(table[0], "show_at_shop"));
  for (int32_t i = 1; i < 8; ++i) {
    // Every real currency has two coin pictures, and the coins test below expects to see both of
    // them.
    EXPECT_EQ(table[i][v_sprites_n].Get().Real(), 2);
    EXPECT_FALSE(table[i][v_show_at_shop]);
  }
  EXPECT_EQ(table[4][v_ui_sprite].Get().Real(), game::assets::s_ui_crystal);
  EXPECT_EQ(table[4][v_sprites][1].Get().Real(), game::assets::s_coin_crystal_02);
}

// Each record's method looks its global up when called. The table is fetched once, and the same
// records give new results after the globals change.
TEST_F(OceanTablesTest, AnAmount_IsReadFromItsGlobalAndTheShopShellsCountTheChestOnlyWhenShared) {
  const Value table = Global(v_all_collectables_info);
  tsl::global[v_shell_coins] = 40;
  tsl::global[v_store_shell_coins] = 15;
  tsl::global[v_crystal_coins] = 7;
  tsl::global[v_global_chest] = false;
  EXPECT_EQ(table[1][v_get_value]().Real(), 40);
  EXPECT_EQ(table[2][v_get_value]().Real(), 40);
  EXPECT_EQ(table[4][v_get_value]().Real(), 7);
  tsl::global[v_global_chest] = true;
  // With the chest shared, record 2 adds the stored shells: 40 + 15 = 55. Record 1 ignores the
  // chest and stays at 40.
  EXPECT_EQ(table[2][v_get_value]().Real(), 55);
  EXPECT_EQ(table[1][v_get_value]().Real(), 40);
  // The placeholder also has the method, so code that calls it on every record works, but it gets
  // undefined instead of a number.
  EXPECT_TRUE(table[0][v_get_value]().IsUndefined());
}

// The coin size follows from the value, and what is left over becomes one last smaller coin. The
// coins add up to the value, and 0 or a negative value makes none.
TEST_F(OceanTablesTest, AValue_SplitsIntoFewCoinsThatAddUpToIt) {
  struct Row {
    double value;
    // In creation order, with the remainder last. 500 in coins of 62 gives eight of them, 496, and
    // a last coin of 4. One more changes the size: 501 gives five coins of 100 and a 1.
    std::vector<double> coins;
  };
  const Row rows[] = {
      {1, {1}},
      {2, {1, 1}},
      {10, {3, 3, 3, 1}},
      {100, {20, 20, 20, 20, 20}},
      {500, {62, 62, 62, 62, 62, 62, 62, 62, 4}},
      {501, {100, 100, 100, 100, 100, 1}},
      {2000, {285, 285, 285, 285, 285, 285, 285, 5}},
      {5000, {833, 833, 833, 833, 833, 833, 2}},
      {1000000, std::vector<double>(10, 100000)},
      {1.5, {1, 0.5}},  // a fraction ends with the remainder
      {0, {}},
      {-3, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    // Removes the coins of the row before, which would otherwise come first in the list of values.
    for (const Value& coin : Coins()) f_instance_destroy(coin);
    // All coins go on the point (100, 50) with both spreads 0 and currency 3. Only the value
    // differs from row to row.
    Run(tsl_Script_collectables_create, 100, 50, 0, 0, 0, 3, row.value);
    EXPECT_EQ(CoinValues(), row.coins);
  }
}

// Makes coins twice: once without spread and without the last argument, to see the defaults, and
// once with both a spread and the flag that makes them non-collectable.
TEST_F(OceanTablesTest, TheCoins_SitWithinTheSpreadWithTheirCurrencyAndOneOfItsSprites) {
  Run(tsl_Script_collectables_create, 100, 50, -10, 0, 0, 4, 100);
  for (const Value& coin : Coins()) {
    EXPECT_EQ(coin[v_x].Get().Real(), 100) << "no spread puts every coin on the point";
    EXPECT_EQ(coin[v_y].Get().Real(), 50);
    EXPECT_EQ(coin[v_type].Get().Real(), 4);
    EXPECT_FALSE(coin[v_non_collectable]) << "collectable unless the caller says";
  }
  // The first batch has to go, since its crystal coins would otherwise be checked against the
  // obsidian pictures and the flag below.
  for (const Value& coin : Coins()) f_instance_destroy(coin);
  std::set<int32_t> sprites;
  // The spreads are full widths centred on the point, so 40 and 20 allow at most 20 to either side
  // and 10 up or down. A value of 1000000 makes ten coins, enough for both pictures to turn up.
  Run(tsl_Script_collectables_create, 100, 50, -10, 40, 20, 6, 1000000, true);
  for (const Value& coin : Coins()) {
    EXPECT_LE(std::abs(coin[v_x].Get().Real() - 100), 20);
    EXPECT_LE(std::abs(coin[v_y].Get().Real() - 50), 10);
    EXPECT_TRUE(coin[v_non_collectable]);
    sprites.insert(coin[v_sprite_index].Get().Int());
  }
  // The set drops repeats, so this equality holds only if both pictures were used and no other one
  // was.
  EXPECT_EQ(sprites, (std::set<int32_t>{game::assets::s_coin_obsidian_01, game::assets::s_coin_obsidian_02}));
}

// The jellyfish tables: the explosion sprites are drawn on surfaces, so a device is made.
class JellyfishTablesTest : public GameTest {
 protected:
  // As in the fixture above, the flag has to be there before GameTest::SetUp runs.
  JellyfishTablesTest() { m_instance_variables = true; }
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_sprite_get_width}).empty());
    m_renderer = std::make_unique<gal_test::Renderer>("sdl");
    ASSERT_TRUE(m_renderer->Ready());
    // The species script draws the explosion sprites while it runs, so the renderer must be ready
    // and a frame begun before the script is called.
    ASSERT_TRUE(m_renderer->graphics->BeginFrame());
    LoadGame();
    // Fills the sprite list up to the number of the silver ramp. Sprites the script adds then get
    // later numbers and cannot take one that an asset constant stands for.
    while (sprite::SpriteAdd(std::make_unique<sprite::CSprite>(), "spr_art") <
           game::assets::s_jellyfish_ramp_silver) {
    }
    tsl::Call(tsl_GlobalScript_scr_jellyfishes);
  }
  // The order matters: the game goes first, then the sprites, some of which were drawn on the
  // renderer's device, and the renderer last. Releasing it earlier would leave those sprites
  // without the device their pictures belong to.
  void TearDown() override {
    GameTest::TearDown();
    sprite::Sprites_Free();
    m_renderer.reset();
  }
  std::unique_ptr<gal_test::Renderer> m_renderer;
};

// The rarity is the index into this table. The value bonus is listed by hand, while the other
// three bonuses are the rarity plus 1, so rarity 2 gives 3 for each.
TEST_F(JellyfishTablesTest, TheRarities_ScaleValueHealthAndTimeByRarity) {
  const Value rarities = Global(v_jellyfish_type_info);
  ASSERT_EQ(rarities.Length(), 4);
  const double values[] = {1, 10, 25, 100};
  for (int32_t type = 0; type < 4; ++type) {
    EXPECT_EQ(rarities[type][v_value_bonus].Get().Real(), values[type]);
    EXPECT_EQ(rarities[type][v_health_bonus].Get().Real(), type + 1);
    EXPECT_EQ(rarities[type][v_time_bonus].Get().Real(), type + 1);
    EXPECT_EQ(rarities[type][v_transmute_time_bonus].Get().Real(), type + 1);
  }
}

// The id is the index into the species table. The swamp's big and small forms share an id, so its
// twelve records cover fifteen jellyfish objects.
TEST_F(JellyfishTablesTest, TheSpecies_AreLookedUpByIdWithTheirSellTimeInFrames) {
  ASSERT_EQ(Global(v_jellyfishes_info).Length(), 12);
  const Value green = Run(tsl_Script_get_jellyfish_info, 5);
  EXPECT_EQ(green[v_name].Get().Text(), "jl_glacial_green");
  EXPECT_EQ(green[v_sprite].Get().Real(), game::assets::s_jellyfish_glacial_green_idle);
  EXPECT_EQ(green[v_value].Get().Real(), 12500);
  EXPECT_EQ(green[v_sell_time].Get().Real(), 51840);
  EXPECT_EQ(Run(tsl_Script_get_jellyfish_info, 11)[v_sell_time].Get().Real(), 84000000);
  EXPECT_EQ(Run(tsl_Script_get_jellyfish_info, 8)[v_sprite].Get().Real(),
            game::assets::s_jellyfish_swamp_green_small_idle)
      << "a swamp species shows its small form";
  // The one-argument form hands out the table's own record.
  Run(tsl_Script_get_jellyfish_info, 0)[v_value] = 11;
  EXPECT_EQ(Global(v_jellyfishes_info)[0][v_value].Get().Real(), 11);
}

// An id of -1 stands for no jellyfish. Without a target the call returns a new record with four
// members, and with a target it writes those members into it and returns undefined.
TEST_F(JellyfishTablesTest, NoJellyfish_IsAFreshEmptyRecordAndATargetIsFilledInPlace) {
  const Value empty = Run(tsl_Script_get_jellyfish_info, -1);
  EXPECT_EQ(t_struct_get_names(empty).Length(), 4);
  EXPECT_EQ(empty[v_name].Get().Text(), "");
  EXPECT_TRUE(empty[v_sprite].Get().IsUndefined());
  EXPECT_EQ(empty[v_value].Get().Real(), 0);
  EXPECT_EQ(empty[v_sell_time].Get().Real(), 0);
  Run(tsl_Script_get_jellyfish_info, -1)[v_value] = 5;
  // The 5 was written to the record of the call before. Reading 0 here shows that no shared empty
  // record is handed out, which any caller could spoil for the rest.
  EXPECT_EQ(Run(tsl_Script_get_jellyfish_info, -1)[v_value].Get().Real(), 0) << "each call makes its own";
  // Has one member that the lookup overwrites, name, and one that it does not know, count. This
  // shows that the target is filled and not replaced.
  Value stack = Parse(R"({"count":3,"name":"old"})");
  EXPECT_TRUE(Run(tsl_Script_get_jellyfish_info, 3, stack).IsUndefined());
  EXPECT_EQ(
      Canonical(stack),
      Canonical(Parse(("{\"count\":3,\"name\":\"jl_glacial_purple\",\"sell_time\":8640,\"sprite\":" +
                       std::to_string(game::assets::s_jellyfish_glacial_purple_idle) + ",\"value\":500}")
                          .c_str())));
  // Reusing the filled target shows that -1 clears the old species' data instead of leaving it in
  // place.
  Run(tsl_Script_get_jellyfish_info, -1, stack);
  EXPECT_EQ(stack[v_name].Get().Text(), "");
  EXPECT_TRUE(stack[v_sprite].Get().IsUndefined());
  EXPECT_EQ(stack[v_value].Get().Real(), 0);
  EXPECT_EQ(t_variable_struct_get(stack, "count").Real(), 3) << "the target's other members stay";
}

// The radius drawn is half the range. A range of 100 gives a radius of 50 and a width of 2 * 50 +
// 2 = 102; ranges of 120 and 150 give 122 and 152.
TEST_F(JellyfishTablesTest, TheMagmaExplosions_AreDrawnAtHalfTheirRanges) {
  EXPECT_EQ(Global(v_magma_jellyfish_range_01).Real(), 100);
  EXPECT_EQ(Global(v_magma_jellyfish_range_02).Real(), 120);
  EXPECT_EQ(Global(v_magma_jellyfish_range_03).Real(), 150);
  // An explosion sprite of radius r is 2r + 2 pixels wide.
  EXPECT_EQ(t_sprite_get_width(Global(v_magma_jellyfish_explosion_sprite_01)).Real(), 102);
  EXPECT_EQ(t_sprite_get_width(Global(v_magma_jellyfish_explosion_sprite_02)).Real(), 122);
  EXPECT_EQ(t_sprite_get_width(Global(v_magma_jellyfish_explosion_sprite_03)).Real(), 152);
}

// The rarity shading on the demo's own jellyfish shaders, with the two ramps as pictures of one
// colour each: which shader is current, the texture bound to its ramp sampler, and what a white
// picture drawn through the ramp shader becomes (the ramp's colour at full strength, white at 0).
class JellyfishShaderTest : public JellyfishTablesTest {
 protected:
  // The base set-up must come first, because it provides the device and fills the sprite numbers
  // that the two ramp pictures are assigned to here.
  void SetUp() override {
    JellyfishTablesTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames(
                    {}, {&t_surface_create, &t_surface_set_target, &t_surface_reset_target, &t_draw_clear,
                         &t_draw_clear_alpha, &t_sprite_create_from_surface, &t_sprite_assign,
                         &t_sprite_get_texture, &t_shader_set, &t_shader_reset, &t_shader_current,
                         &t_shader_get_sampler_index, &t_texture_set_stage, &t_surface_getpixel_ext})
                    .empty());
    // Held in a member so that the bytes last as long as the fixture does.
    m_shader_bytes = LoadDataFileShaders(test_paths::kDemoData);
    for (const int32_t shader : {game::assets::sh_jellyfish_ramp, game::assets::sh_jellyfish})
      ASSERT_GE(t_shader_get_sampler_index(shader, "u_color_ramp_texture").Real(), 0) << shader;
    // Replaces the frameless sprite at the ramp's own number. The shading script finds its ramps
    // by these numbers and so picks up the plain colours.
    t_sprite_assign(game::assets::s_jellyfish_ramp_golden, Picture(kGolden));
    t_sprite_assign(game::assets::s_jellyfish_ramp_silver, Picture(kSilver));
    m_white = Picture(kWhite);
    m_canvas = t_surface_create(8, 1);
  }
  void TearDown() override {
    // A test that stops early may leave a shader set, so it is reset while the renderer still
    // exists.
    t_shader_reset();
    JellyfishTablesTest::TearDown();
  }
  // Written as 0xBBGGRR, the order EndCanvas reads back: the golden 0x00ccff has blue 00, green cc
  // and red ff. The two ramps must differ from each other and from white for the drawn result to
  // tell them apart.
  static constexpr int32_t kGolden = 0x00ccff, kSilver = 0xc0c0c0, kWhite = 0xffffff;
  // A new sprite of 8 x 1 pixels all of one colour.
  static Value Picture(int32_t p_colour) {
    // Clears a surface to the colour and turns it into a sprite. The target is reset before the
    // sprite is made, so that the surface is no longer being drawn to when it is read.
    const Value surface = t_surface_create(8, 1);
    t_surface_set_target(surface);
    t_draw_clear(p_colour);
    t_surface_reset_target();
    return t_sprite_create_from_surface(surface, 0, 0, 8, 1, false, false, 0, 0);
  }
  static graphics::Graphics& Gfx() { return *graphics::Graphics::Get(); }
  // Asked for each shader separately, as the two shaders need not have their ramp sampler on the
  // same stage.
  static int32_t RampStage(int32_t p_shader) {
    return t_shader_get_sampler_index(p_shader, "u_color_ramp_texture").Int();
  }
  // The texture that binding frame 0 of p_sprite puts on the ramp sampler of p_shader.
  static const graphics::GPUTexture* TextureOf(int32_t p_sprite, int32_t p_shader) {
    // Finds the texture by binding it and looking at what the stage then holds. The earlier
    // binding is put back, so calling this does not change the state a test is about to check.
    const int32_t stage = RampStage(p_shader);
    graphics::GPUTexture* before = Gfx().textures.StageTexture(stage);
    t_texture_set_stage(stage, t_sprite_get_texture(p_sprite, 0));
    const graphics::GPUTexture* bound = Gfx().textures.StageTexture(stage);
    Gfx().textures.SetTextureStage(stage, before);
    return bound;
  }
  // The canvas, cleared to black, as the target of what follows.
  void BeginCanvas() {
    // Everything drawn until EndCanvas lands on the canvas, so the two calls have to come in
    // pairs.
    t_surface_set_target(m_canvas);
    t_draw_clear_alpha(0, 1);
  }
  // The white picture drawn on the canvas through the shading as it stands.
  void DrawWhite() { f_draw_sprite_ext(m_white, 0, 0, 0, 1, 1, 0, kWhite, 1); }
  // The canvas's colour (0xBBGGRR), its target ended.
  uint32_t EndCanvas() {
    // The target is ended before the pixel is read. The pixel comes with its alpha in the top
    // byte, and the mask removes it: 0xff00ccff becomes 0x00ccff.
    t_surface_reset_target();
    return uint32_t(t_surface_getpixel_ext(m_canvas, 4, 0).Real()) & 0xffffff;
  }
  std::vector<uint8_t> m_shader_bytes;
  Value m_white, m_canvas;
};

// Each row puts a known texture on the ramp stage, calls the shading script and checks three
// things: the current shader, the texture now on the stage and, for the ramp shader, the colour
// that white turns into.
TEST_F(JellyfishShaderTest, SilverAndGoldenGetTheirRampAtFullStrengthAndTheOthersNone) {
  using namespace game::assets;
  struct Row {
    // A script value and not an integer, because one row passes undefined.
    Value type;
    bool set_shader;  // false: the caller has set the body shader
    int32_t ramp;     // the ramp sprite bound; -1 for none
    // Is -1 where the body shader is in use. Those rows check the binding but draw nothing.
    int32_t drawn;    // the white picture through the ramp shader
  };
  // Rainbow (3) and anything that is no rarity get no ramp: their look is their drawers'.
  const Row rows[] = {
      {0, true, -1, kWhite},
      {1, true, s_jellyfish_ramp_silver, kSilver},
      {2, true, s_jellyfish_ramp_golden, kGolden},
      {3, true, -1, kWhite},
      {Value(), true, -1, kWhite},
      {1, false, s_jellyfish_ramp_silver, -1},
      {2, false, s_jellyfish_ramp_golden, -1},
      {0, false, -1, -1},
  };
  // Fetched before the loop so that the bindings can be compared by pointer. The checks below
  // matter because two equal or null pointers would let every row pass whatever was bound.
  const graphics::GPUTexture* silver = TextureOf(s_jellyfish_ramp_silver, sh_jellyfish_ramp);
  const graphics::GPUTexture* golden = TextureOf(s_jellyfish_ramp_golden, sh_jellyfish_ramp);
  ASSERT_NE(silver, nullptr);
  ASSERT_NE(golden, nullptr);
  ASSERT_NE(silver, golden);
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
    const int32_t shader = row.set_shader ? sh_jellyfish_ramp : sh_jellyfish;
    BeginCanvas();
    if (!row.set_shader) t_shader_set(sh_jellyfish);
    // A texture already on the ramp's stage stays there unless a ramp replaces it.
    const graphics::GPUTexture* earlier = row.ramp == s_jellyfish_ramp_silver ? golden : silver;
    // The texture put here differs from the one the row expects: golden before a silver row,
    // silver before the others. A ramp that was not bound therefore shows as the wrong pointer.
    Gfx().textures.SetTextureStage(RampStage(shader), const_cast<graphics::GPUTexture*>(earlier));
    if (row.set_shader)
      Run(tsl_Script_jellyfish_set_shader, row.type);
    else
      Run(tsl_Script_jellyfish_set_shader, row.type, false);
    EXPECT_EQ(t_shader_current().Real(), shader);
    // Rows without a ramp expect the earlier texture to be left alone. They still draw plain white
    // although a silver ramp is on the stage, so it is the strength of 0 that keeps it out of the
    // picture.
    const graphics::GPUTexture* expected = row.ramp == s_jellyfish_ramp_silver   ? silver
                                           : row.ramp == s_jellyfish_ramp_golden ? golden
                                                                                 : earlier;
    EXPECT_EQ(Gfx().textures.StageTexture(RampStage(shader)), expected);
    if (row.drawn >= 0) DrawWhite();
    // The shader is reset before the canvas is read and before the next row begins, so no row
    // inherits the shading of the one before it.
    Run(tsl_Script_jellyfish_reset_shader);
    const uint32_t drawn = EndCanvas();
    if (row.drawn >= 0) {
      EXPECT_EQ(drawn, uint32_t(row.drawn)) << std::hex << "drawn 0x" << drawn;
    }
    // -1 means that no shader is current. This also holds for the rows where the test itself set
    // the body shader, so the reset does not depend on who set it.
    EXPECT_EQ(t_shader_current().Real(), -1);
  }
}

}  // namespace
