// The jellyfish store (o_jellyfish_store) and its money popups (o_store_sell_vfx): the work time of
// the front jellyfish, a sale's price into the chest's coins with its popup and chest bump, the
// queue moving up when the front stack sells out, silent sales in bulk, quick sales, at most ten
// popups, the hand-over rhythm of the held interact, a jellyfish handed over flying in and counted
// on arrival, the panel drawn, and the shopkeeper going out and in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/Station_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;
namespace assets = game::assets;

class JellyfishStoreTest : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    tsl::global[v_store_shell_coins] = 0;
    tsl::global[v_jellyfish_sell_delay_sound] = 0;
    tsl::global[v_is_on_final_cutscene] = false;
    tsl::global[v_interactable_ui] = noone;
    tsl::global[v_delay_sell_jellyfish] = 0;
    const Value common = tsl::global[v_jellyfish_type_info][0];
    common[v_time_bonus] = 1;
    common[v_value_bonus] = 1.5;
    // The reference point lies 32 left of the store: 18 pixels from the player.
    m_store = Create(assets::o_jellyfish_store, 150, 116);
  }
  Value Store(const tsl::Variable& p_name) const { return tsl::Holder{m_store}[p_name]; }
  void SetStore(const tsl::Variable& p_name, const Value& p_value) { tsl::Holder{m_store}[p_name] = p_value; }
  Value Inventory() const { return Store(v_inventory); }
  // A stack in the store's slot: species p_id, rarity 0, its price 10 and its sale 3 steps long.
  void Stock(int p_slot, int p_id, int p_quantity) {
    const Value slot = Slot(Inventory(), p_slot);
    slot[v_jellyfish][v_id] = p_id;
    slot[v_jellyfish][v_type] = 0;
    slot[v_jellyfish][v_quantity] = p_quantity;
    slot[v_jellyfish][v_value] = 10;
    slot[v_jellyfish][v_sell_time] = 3;
    slot[v_show_quantity] = p_quantity;
    slot[v_text_quantity] = p_quantity;
  }
  // One pass of the level manager's station work with p_steps steps.
  Value Work(int p_steps = 1) {
    Store(v_get_store_work_time)(p_steps > 1);
    return Store(v_store_work)(p_steps);
  }
  void Step(int p_frames = 1) {
    for (int frame = 0; frame < p_frames; ++frame)
      ASSERT_TRUE(world::PerformEventSafe(m_store, m_store, world::EventKind::Step, 0)) << frame;
  }
  static double Coins() { return Global(v_store_shell_coins).Real(); }

  world::CInstance* m_store = nullptr;
};

TEST_F(JellyfishStoreTest, TheWorkTime_IsTheSellTimeByRarityOverTheSpeedBonuses) {
  EXPECT_EQ(Store(v_get_store_work_time)(false).Real(), -1) << "nothing to sell";
  Stock(0, 0, 1);
  Slot(Inventory(), 0)[v_jellyfish][v_sell_time] = 600;
  struct Case {
    double speed, expedition;
    bool bulk;
    double steps;
  };
  for (const Case& c : {Case{0, 1, false, 600}, Case{0.5, 0, false, 400}, Case{0.5, 1, true, 200}}) {
    tsl::Holder{m_player}[v_total_bonus_store_sell_speed] = c.speed;
    tsl::Holder{m_player}[v_total_bonus_store_expedition_sell_speed_times] = c.expedition;
    EXPECT_EQ(Store(v_get_store_work_time)(c.bulk).Real(), c.steps) << c.speed << " " << c.bulk;
  }
  Slot(Inventory(), 0)[v_show_quantity] = 0;
  EXPECT_EQ(Store(v_get_store_work_time)(false).Real(), -1) << "a jellyfish still flying in is not for sale";
  EXPECT_EQ(Store(v_store_work)(1).Real(), -1);
}

TEST_F(JellyfishStoreTest, ASale_PaysIntoTheChestsCoinsWithItsPopupAndTheQueueMovesUp) {
  world::CInstance* chest = Create(assets::o_store_chest, 300, 116);
  tsl::Holder{m_player}[v_total_bonus_jellyfish_value] = 0.25;
  Stock(0, 0, 1);
  Stock(1, 1, 2);
  Work();
  EXPECT_NEAR(Store(v_progress_sell_jellyfish).Real(), 1.0 / 3, 1e-9);
  Work();
  EXPECT_EQ(Coins(), 0);
  Work();
  EXPECT_EQ(Coins(), 19) << "ceil(10 x 1.5 x 1.25)";
  EXPECT_EQ(Store(v_progress_sell_jellyfish).Real(), 1);
  EXPECT_EQ(Store(v_delay_lerp_inventory).Real(), 60) << "the panel stays open";
  EXPECT_DOUBLE_EQ(tsl::Holder{chest}[v_imagexscale].Get().Real(), 1.2) << "the chest bumps";
  ASSERT_EQ(f_instance_number(assets::o_store_sell_vfx).Real(), 1);
  const Value popup = f_instance_find(assets::o_store_sell_vfx, 0);
  EXPECT_EQ(popup[v_money_value].Get().Text(), "+19");
  EXPECT_EQ(popup[v_image_blend].Get().Real(), 0x22FF00);
  // The emptied front slot left the queue: the next stack stands first, popped, and a fresh slot
  // closes the row.
  const Value front = Slot(Inventory(), 0);
  EXPECT_EQ(front[v_jellyfish][v_id].Get().Int(), 1);
  EXPECT_DOUBLE_EQ(front[v_xscl].Get().Real(), 1.2);
  EXPECT_EQ(Value(Inventory()[v_slots]).Length(), 4);
  EXPECT_EQ(Slot(Inventory(), 3)[v_jellyfish][v_id].Get().Int(), -1);
}

TEST_F(JellyfishStoreTest, InBulk_ASaleIsSilentAndAQuickSaleEndsOnTheSixthCall) {
  Stock(0, 0, 5);
  EXPECT_TRUE(Work(50).IsUndefined());
  EXPECT_EQ(Coins(), 15);
  EXPECT_EQ(f_instance_number(assets::o_store_sell_vfx).Real(), 0) << "no popup in bulk";
  EXPECT_EQ(Slot(Inventory(), 0)[v_jellyfish][v_quantity].Get().Int(), 4) << "one sale a call";
  tsl::global[v_is_on_final_cutscene] = true;
  EXPECT_EQ(Work(50).Real(), -1);
  tsl::global[v_is_on_final_cutscene] = false;
  // A quick sale due: the next sale ends on the sixth call although its time is 3.
  SetStore(v_extra_sell, 1);
  int calls = 0;
  while (Coins() == 15 && calls < 20) {
    Work();
    ++calls;
  }
  EXPECT_EQ(calls, 6);
  EXPECT_EQ(Store(v_extra_sell).Real(), 0) << "used up";
}

TEST_F(JellyfishStoreTest, TheEleventhPopupInARow_EndsTheOldest) {
  Stock(0, 0, 20);
  for (int sale = 0; sale < 11; ++sale) {
    SetStore(v_delay_sell_jellyfish, 2);  // one step before the end
    Work();
  }
  ASSERT_EQ(f_instance_number(assets::o_store_sell_vfx).Real(), 11);
  std::vector<world::CInstance*> popups;
  for (int i = 0; i < 11; ++i)
    popups.push_back(world::FindInstanceById(f_instance_find(assets::o_store_sell_vfx, i).Int()));
  for (world::CInstance* popup : popups)
    ASSERT_TRUE(world::PerformEventSafe(popup, popup, world::EventKind::Step, 0));
  EXPECT_EQ(f_instance_number(assets::o_store_sell_vfx).Real(), 10);
}

TEST_F(JellyfishStoreTest, HoldingInteract_HandsOverFasterAndFasterAndABigBonusEveryThirdStep) {
  tsl::Holder{m_player}[v_inventory] = Make("player_inventory", 4, 5, {{0, 0, 5}});
  SetStore(t_calls, 0);
  SetStore(v_store_jellyfish, tsl::Method(CountCall, m_store));
  Hold(false);
  Step(20);
  EXPECT_TRUE(bool(Store(v_is_selected)));
  Hold(true);
  std::vector<int> at = CallSteps(m_store, 60, [&] { Step(); });
  ASSERT_GE(at.size(), 5u);
  EXPECT_EQ(at[0], 1) << "the first jellyfish goes on the first held step";
  std::vector<int> gaps = Gaps(at);
  EXPECT_EQ(std::vector<int>(gaps.begin(), gaps.begin() + 4), (std::vector<int>{11, 11, 11, 10}));
  tsl::Holder{m_player}[v_total_bonus_jellyfish_store] = 4;
  Step(5);
  gaps = Gaps(CallSteps(m_store, 12, [&] { Step(); }));
  EXPECT_EQ(gaps, (std::vector<int>{3, 3, 3}));
  // Nothing the store can take: not selected.
  tsl::Holder{m_player}[v_inventory] = Make("empty_inventory", 4, 5);
  Step();
  EXPECT_FALSE(bool(Store(v_is_selected)));
}

// Holding interact at the store: one jellyfish leaves the player's first slot and flies from above
// the player, in front of the store; the store counts it at once, shows it when it lands, and can
// then sell it. The store's panel is drawn above it (its size reported), unless the debug switch
// hides the game's panels.
TEST_F(JellyfishStoreTest, AHandOver_FliesIntoTheStoreWhoseNumberCountsOnArrivalAndThePanelShowsIt) {
  const Value own = Make("player_inventory", 4, 5, {{0, 0, 2}, {1, 0, 1}});
  for (int i : {0, 1}) Slot(own, i)[v_jellyfish][v_sprite] = assets::s_block;
  tsl::Holder{m_player}[v_inventory] = own;
  Hold(false);
  Step(20);
  Hold(true);
  Step();
  EXPECT_EQ(Slot(own, 0)[v_jellyfish][v_quantity].Get().Int(), 1) << "from the first slot";
  EXPECT_EQ(Slot(own, 1)[v_jellyfish][v_quantity].Get().Int(), 1);
  const Value front = Slot(Inventory(), 0);
  EXPECT_EQ(front[v_jellyfish][v_quantity].Get().Int(), 1) << "counted at once";
  EXPECT_EQ(front[v_text_quantity].Get().Int(), 0) << "shown when it lands";
  const Value flying = Flying();
  ASSERT_NE(flying.Real(), -1);
  EXPECT_EQ(flying[v_instance_to].Get().Real(), m_store->id);
  EXPECT_EQ(flying[v_depth].Get().Real(), Store(v_depth).Real() - 50);
  EXPECT_EQ(flying[v_y].Get().Real(), 116 - 15);
  EXPECT_EQ(Store(v_get_store_work_time)(false).Real(), -1) << "nothing to sell before it lands";
  Hold(false);
  ASSERT_TRUE(Land(flying));
  EXPECT_EQ(front[v_text_quantity].Get().Int(), 1);
  EXPECT_DOUBLE_EQ(Store(v_springxscale).Real(), 1.05) << "the store squashes as it lands";
  Step(30);
  EXPECT_EQ(front[v_show_quantity].Get().Int(), 1);
  EXPECT_GT(Store(v_get_store_work_time)(false).Real(), 0) << "for sale";

  SetStore(v_inventory_total_w, 0);
  tsl::global[v_dbg_hide_game_ui] = true;
  ASSERT_TRUE(world::PerformEventSafe(m_store, m_store, world::EventKind::Draw, 0));
  EXPECT_EQ(Store(v_inventory_total_w).Real(), 0) << "hidden";
  tsl::global[v_dbg_hide_game_ui] = false;
  ASSERT_TRUE(world::PerformEventSafe(m_store, m_store, world::EventKind::Draw, 0));
  EXPECT_EQ(Store(v_inventory_total_w).Real(), 4 * 32 + 3 * 4 + 2 * 10) << "four slots in a row";
  EXPECT_EQ(Store(v_inventory_total_h).Real(), 32 + 2 * 10);
}

TEST_F(JellyfishStoreTest, TheShopkeeper_ComesOutOfAnEmptyStoreAndGoesInWhenThereIsSomethingToSell) {
  Step();
  EXPECT_EQ(Store(v_npc_state).Text(), "out") << "out on the first step";
  EXPECT_EQ(Store(v_npc_sprite).Real(), assets::s_store_npc_out);
  Step(20);
  EXPECT_EQ(Store(v_npc_state).Text(), "idle");
  Stock(0, 0, 1);
  Step(2);  // the panel sees the jellyfish, then the shopkeeper does
  EXPECT_EQ(Store(v_npc_state).Text(), "in");
  Step(20);
  EXPECT_EQ(Store(v_npc_state).Text(), "inside");
  EXPECT_EQ(Store(v_npc_frame).Real(), 3) << "the last frame of going in";
}

TEST_F(JellyfishStoreTest, TheMoneyPopup_IsTheGeneralEffectAsAnObjectOfItsOwn) {
  world::CInstance* popup = Create(assets::o_store_sell_vfx, 0, 0);
  tsl::Holder effect(popup);
  EXPECT_TRUE(bool(Value(effect[v_alpha_kills])));
  effect[v_speed] = 5;
  ASSERT_TRUE(world::PerformEventSafe(popup, popup, world::EventKind::Step, 0));
  EXPECT_DOUBLE_EQ(Value(effect[v_speed]).Real(), 4);
  EXPECT_EQ(f_instance_number(assets::o_vfx).Real(), 0) << "no general effect among them";
  effect[v_image_alpha] = 0.001;
  ASSERT_TRUE(world::PerformEventSafe(popup, popup, world::EventKind::Step, 0));
  EXPECT_EQ(f_instance_number(assets::o_store_sell_vfx).Real(), 0) << "faded out";
}

}  // namespace
