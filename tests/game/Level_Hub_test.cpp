// The level manager in the hub: the island dressed once by the prestige level (plants, houses,
// trees, trash), and the stations' catch-up of the frames spent diving.

#include <gtest/gtest.h>

#include <vector>

#include "runner/world/World.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Level_Setup_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;
namespace assets = game::assets;

class LevelHubTest : public LevelSetupTest {
 protected:
  void SetUp() override {
    LevelSetupTest::SetUp();
    tsl::global[v_island_simulate_frames] = 0;
    EnterRoom(true);
  }
  static std::vector<Value> MakeMany(int32_t p_object, int p_count) {
    std::vector<Value> made;
    for (int i = 0; i < p_count; ++i) made.push_back(f_instance_create_depth(10 * i, 20 * i, 0, p_object));
    return made;
  }
  // Bushes, which measure their sprite when they are made: each gets a small one.
  static void MakeBushes(int p_count) {
    const Value surface = f_surface_create(4, 4);
    const Value sprite = f_sprite_create_from_surface(surface, 0, 0, 4, 4, false, false, 0, 0);
    f_surface_free(surface);
    for (int i = 0; i < p_count; ++i)
      f_instance_create_depth(10 * i, 20 * i, 0, assets::par_bush,
                              tsl::NewStruct({{v_sprite_index, sprite}}));
  }
};

// Prestige level 3 keeps a fifth of the plants, repairs every house to the first stage and half
// of them (the first) to the second, restores none of three, keeps every tree standing but
// planted none, and takes away the first three of five trash props, recording where they lay;
// a tree the room fixes keeps its state. The dressing runs once.
TEST_F(LevelHubTest, TheIsland_IsDressedByThePrestigeLevelOnce) {
  tsl::global[v_prestige_level] = 3;
  MakeBushes(5);
  std::vector<Value> houses = MakeMany(assets::o_npc_house_01, 3);
  for (Value& house : houses) {
    house[v_sprite_index] = assets::s_block;
    house[v_abandoned_sprite] = assets::s_platform;
  }
  std::vector<Value> trees = MakeMany(assets::o_island_tree_01, 4);
  trees[0][v_preserve_state] = true;
  trees[0][v_state] = "bloomed"_s;
  std::vector<Value> trash = MakeMany(assets::par_trash, 5);
  world::CInstance* manager = MakeManager(5, true);
  Step(manager);
  EXPECT_EQ(Count(assets::par_bush), 1);
  const int32_t expected_sprites[] = {assets::s_house_repair_02, assets::s_house_repair_01,
                                      assets::s_house_repair_01};
  for (size_t i = 0; i < houses.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Value(houses[i][v_sprite_index]).Real(), expected_sprites[i]);
    EXPECT_EQ(Value(houses[i][v_base_sprite]).Real(), assets::s_block);
    EXPECT_FALSE(bool(Value(houses[i][v_can_be_used])));
  }
  EXPECT_EQ(Count(assets::par_tree), 4);
  EXPECT_EQ(Value(trees[0][v_state]).Text(), "bloomed") << "fixed by the room";
  for (size_t i = 1; i < trees.size(); ++i) EXPECT_EQ(Value(trees[i][v_state]).Text(), "grounded");
  EXPECT_EQ(Count(assets::par_trash), 2);
  const Value removed = Global(v_trash_props);
  ASSERT_EQ(f_array_length(removed).Real(), 3);
  EXPECT_EQ(Value(removed[1][v_object_index]).Real(), assets::par_trash);
  EXPECT_EQ(Value(removed[1][v_x]).Real(), 10);
  EXPECT_EQ(Value(removed[1][v_y]).Real(), 20);
  EXPECT_FALSE(bool(Var(manager, v_set_island_prestige)));
  Step(manager);
  EXPECT_EQ(Count(assets::par_bush), 1) << "once a visit";
  EXPECT_EQ(Count(assets::par_trash), 2);
}

// Level 0: no plant, no tree, every house abandoned and unusable, all trash kept, no one about.
TEST_F(LevelHubTest, TheIslandBeforeAnyPrestige_IsBareButKeepsItsTrash) {
  tsl::global[v_prestige_level] = 0;
  MakeBushes(3);
  MakeMany(assets::o_island_tree_01, 2);
  const Value house = MakeMany(assets::o_npc_house_01, 1)[0];
  house[v_sprite_index] = assets::s_block;
  house[v_abandoned_sprite] = assets::s_platform;
  MakeMany(assets::par_trash, 2);
  Step(MakeManager(5, true));
  EXPECT_EQ(Count(assets::par_bush), 0);
  EXPECT_EQ(Count(assets::par_tree), 0);
  EXPECT_EQ(Value(house[v_sprite_index]).Real(), assets::s_platform);
  EXPECT_FALSE(bool(Value(house[v_can_be_used])));
  EXPECT_EQ(Count(assets::par_trash), 2);
  EXPECT_EQ(f_array_length(Global(v_trash_props)).Real(), 0);
}

// Without any station at work, a catch-up budget is spent whole in one pass, in the hub only.
TEST_F(LevelHubTest, TheCatchUp_IsSpentInTheFirstHubFrameWhenNoStationHasWork) {
  tsl::global[v_prestige_level] = 0;
  world::CInstance* manager = MakeManager(5, true);
  tsl::global[v_island_simulate_frames] = 500;
  Step(manager);
  EXPECT_EQ(Global(v_island_simulate_frames).Real(), 0);
}

// The steps spent away are caught up in the first hub frame: the alchemy station alone finishes a
// flask every 768 steps (13 of 10,000), crediting the chest's store directly; then the store
// sells its whole catch into the chest's coins.
TEST_F(LevelHubTest, TheCatchUp_MakesFlasksOfTheStationsCoinsAndSellsTheStoresCatch) {
  tsl::global[v_prestige_level] = 0;
  tsl::Holder player(Spawn(assets::par_player, 0, 0));
  player[v_total_bonus_alchemy_speed] = 4;
  for (const tsl::Variable* zero :
       {&v_total_bonus_alchemy_double_chance, &v_total_bonus_store_sell_speed,
        &v_total_bonus_store_expedition_sell_speed_times, &v_total_bonus_jellyfish_value,
        &v_total_bonus_store_transmutate_chance, &v_total_bonus_store_extra_sell_chance})
    player[*zero] = 0;
  player[v_bonus_store_extra_sell_amount] = 1;
  player[v_store_slot_base_number] = 4;
  player[v_store_slot_base_capacity] = 4;
  player[v_inventory] = Run(tsl_Script_inventory_create, "player_inventory"_s, 4, 4);
  player[v_submarine_inventory] = Run(tsl_Script_inventory_create, "submarine_inventory"_s, 4, 4);
  constexpr double kPrice = 1e14;
  tsl::global[v_alchemy_station_available] = true;
  tsl::global[v_alchemy_shell_coins] = 20 * kPrice;
  tsl::global[v_store_flask_coins] = 0;
  tsl::global[v_store_shell_coins] = 0;
  tsl::global[v_is_on_final_cutscene] = false;
  tsl::global[v_delay_create_flask] = 0;
  tsl::global[v_delay_sell_jellyfish] = 0;
  world::CInstance* manager = MakeManager(5, true);
  tsl::global[v_all_collectables_info][2] = Parse(R"({"name":"shell_coins"})");
  Make(assets::o_alchemy_station);
  tsl::global[v_island_simulate_frames] = 10000;
  Step(manager);
  EXPECT_EQ(Global(v_island_simulate_frames).Real(), 0);
  EXPECT_EQ(Global(v_alchemy_shell_coins).Real(), 7 * kPrice) << "13 prices spent";
  EXPECT_GE(Global(v_store_flask_coins).Real(), 13);
  EXPECT_LE(Global(v_store_flask_coins).Real(), 26);
  tsl::global[v_alchemy_shell_coins] = 0;
  const Value common = tsl::global[v_jellyfish_type_info][0];
  common[v_time_bonus] = 1;
  common[v_value_bonus] = 1.5;
  world::CInstance* store = Make(assets::o_jellyfish_store);
  const Value front = Value(tsl::Holder{store}[v_inventory][v_slots]).At(0);
  front[v_jellyfish][v_id] = 0;
  front[v_jellyfish][v_type] = 0;
  front[v_jellyfish][v_quantity] = 5;
  front[v_jellyfish][v_value] = 10;
  front[v_jellyfish][v_sell_time] = 600;
  front[v_show_quantity] = 5;
  front[v_text_quantity] = 5;
  tsl::global[v_island_simulate_frames] = 10000;
  Step(manager);
  EXPECT_EQ(Global(v_store_shell_coins).Real(), 5 * 15) << "five sales of 15 coins";
  EXPECT_EQ(f_instance_number(assets::o_store_sell_vfx).Real(), 0) << "silent";
}

}  // namespace
