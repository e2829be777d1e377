// The jellyfish transmutator (o_jellyfish_transmutator): the work time by sell time, type gap and
// speed; the first input slot whose finished stack has room is transmuted; a completion puts one
// of the target type into the output and takes one from the input, whose emptied slot leaves;
// in bulk it shows at once; the auto output feeds the store (flying in play); jellyfish fly in and
// out by hand; the two panels are drawn; broken until it is available.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/Station_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;
namespace assets = game::assets;

class TransmutatorTest : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    tsl::global[v_jellyfish_transmutator_available] = true;
    tsl::global[v_is_on_final_cutscene] = false;
    tsl::global[v_delay_transmute_jellyfish] = 0;
    tsl::global[v_interactable_ui] = noone;
    tsl::Holder player(m_player);
    player[v_jellyfish_transmutation_type] = 1;
    player[v_transmutator_auto_output] = false;
    player[v_transmutator_slot_base_number] = 2;
    player[v_total_bonus_transmutate_speed] = 0;
    player[v_total_bonus_store_transmutate_sell_chance] = 0;
    player[v_total_bonus_transmutator_inventory_slot_number] = 2;
    m_station = Create(assets::o_jellyfish_transmutator, 100, 116);
    Step();  // the target type copied from the player
  }
  Value Station(const tsl::Variable& p_name) const { return tsl::Holder{m_station}[p_name]; }
  void SetStation(const tsl::Variable& p_name, const Value& p_value) {
    tsl::Holder{m_station}[p_name] = p_value;
  }
  void Step(int p_frames = 1) {
    for (int frame = 0; frame < p_frames; ++frame)
      ASSERT_TRUE(world::PerformEventSafe(m_station, m_station, world::EventKind::Step, 0)) << frame;
  }
  // A stack in a slot of the inventory: species p_id of rarity p_type, its sell time p_sell.
  static void Put(const Value& p_inventory, int p_slot, int p_id, int p_type, int p_quantity,
                  double p_sell = 3000) {
    const Value slot = Slot(p_inventory, p_slot);
    slot[v_jellyfish][v_id] = p_id;
    slot[v_jellyfish][v_type] = p_type;
    slot[v_jellyfish][v_quantity] = p_quantity;
    slot[v_jellyfish][v_sell_time] = p_sell;
    slot[v_jellyfish][v_sprite] = assets::s_block;
    slot[v_show_quantity] = p_quantity;
    slot[v_text_quantity] = p_quantity;
  }
  Value In() const { return Station(v_inventory_in); }
  Value Out() const { return Station(v_inventory_out); }

  world::CInstance* m_station = nullptr;
};

TEST_F(TransmutatorTest, TheWorkTime_GrowsWithTheSellTimeAndTheTypeGapAndShrinksWithSpeed) {
  EXPECT_EQ(Station(v_get_store_work_time)().Real(), -1) << "nothing to transmute";
  Put(In(), 0, 0, 0, 1, 3000);
  EXPECT_EQ(Station(v_get_store_work_time)().Real(), 2);
  Put(In(), 0, 0, 0, 1, 1500000);
  EXPECT_EQ(Station(v_get_store_work_time)().Real(), 1000);
  tsl::Holder{m_player}[v_total_bonus_transmutate_speed] = 1;
  EXPECT_EQ(Station(v_get_store_work_time)().Real(), 500);
  Put(In(), 0, 0, 1, 1);
  EXPECT_EQ(Station(v_get_store_work_time)().Real(), -1) << "already of the target type";
  EXPECT_FALSE(bool(Station(v_transmutator_jellyfish_filter)(Slot(In(), 0)[v_jellyfish])));
}

TEST_F(TransmutatorTest, ACompletion_PutsOneOfTheTargetTypeOutAndTheEmptiedSlotLeaves) {
  Put(In(), 0, 3, 0, 1);
  Put(In(), 1, 4, 0, 2);
  ASSERT_EQ(Station(v_get_store_work_time)().Real(), 2);
  EXPECT_EQ(Station(v_slot_id_to_transmute).Real(), 0);
  EXPECT_TRUE(Station(v_store_work)(1).IsUndefined());
  EXPECT_EQ(Station(v_jellyfish_transmutating_new_sprite).Real(), assets::s_block);
  Station(v_get_store_work_time)();
  Station(v_store_work)(1);
  const Value finished = Slot(Out(), 0)[v_jellyfish];
  EXPECT_EQ(finished[v_id].Get().Int(), 3);
  EXPECT_EQ(finished[v_type].Get().Int(), 1);
  EXPECT_EQ(finished[v_quantity].Get().Int(), 1);
  EXPECT_EQ(Slot(Out(), 0)[v_show_quantity].Get().Int(), 0) << "shown when it lands, in play";
  EXPECT_EQ(Slot(In(), 0)[v_jellyfish][v_id].Get().Int(), 4) << "the next stack moved up";
  EXPECT_EQ(Value(In()[v_slots]).Length(), 2);
  EXPECT_EQ(Station(v_delay_transmute_jellyfish).Real(), 0);
  // In bulk a whole work time completes at once and shows at once.
  Station(v_get_store_work_time)();
  SetStation(v_delay_transmute_jellyfish, 1);
  Station(v_store_work)(400);
  EXPECT_EQ(Slot(Out(), 1)[v_jellyfish][v_quantity].Get().Int(), 1);
  EXPECT_EQ(Slot(Out(), 1)[v_show_quantity].Get().Int(), 1);
  EXPECT_EQ(Slot(In(), 0)[v_jellyfish][v_quantity].Get().Int(), 1);
}

TEST_F(TransmutatorTest, TheAutoOutput_FeedsTheStoreAndKeepsThePlayersHandsOff) {
  world::CInstance* store = Spawn(assets::o_jellyfish_store, 600, 116);
  tsl::Holder{store}[v_inventory] = Make("store", 4, 5);
  tsl::Holder{store}[v_timer_lerp_inventory] = 30;
  Put(Out(), 0, 5, 1, 2);
  tsl::Holder{m_player}[v_inventory] = Make("player_inventory", 4, 5);
  EXPECT_TRUE(bool(Station(v_can_interact)())) << "a finished jellyfish to take";
  tsl::Holder{m_player}[v_transmutator_auto_output] = true;
  EXPECT_FALSE(bool(Station(v_can_interact)()));
  EXPECT_EQ(Station(v_get_store_work_time)().Real(), 30);
  EXPECT_EQ(Station(v_store_work)(30).Real(), -1) << "nothing in the machine";
  EXPECT_EQ(Slot(tsl::Holder{store}[v_inventory], 0)[v_jellyfish][v_id].Get().Int(), 5);
  EXPECT_EQ(Slot(Out(), 0)[v_jellyfish][v_quantity].Get().Int(), 1);
}

// By hand both ways at once: the player's last stack the filter takes flies into the input, and a
// finished jellyfish flies out to the player, landing 6 pixels higher; each is counted at once
// and shown when it lands.
TEST_F(TransmutatorTest, AnExchange_FliesOneJellyfishInAndOneFinishedOneOut) {
  const Value own = Make("player_inventory", 4, 5, {{7, 0, 2}, {8, 1, 1}});
  for (int i : {0, 1}) Slot(own, i)[v_jellyfish][v_sprite] = assets::s_block;
  tsl::Holder{m_player}[v_inventory] = own;
  Put(Out(), 0, 5, 1, 1);
  ASSERT_TRUE(bool(Station(v_can_interact)()));
  Station(v_store_jellyfish)();
  EXPECT_EQ(Slot(own, 0)[v_jellyfish][v_quantity].Get().Int(), 1) << "the only stack below the target type";
  EXPECT_EQ(Slot(In(), 0)[v_jellyfish][v_id].Get().Int(), 7);
  EXPECT_EQ(Slot(In(), 0)[v_text_quantity].Get().Int(), 0);
  EXPECT_EQ(Slot(Out(), 0)[v_jellyfish][v_quantity].Get().Int(), 0);
  const Value taken = Slot(own, 2);
  EXPECT_EQ(taken[v_jellyfish][v_id].Get().Int(), 5);
  ASSERT_EQ(f_instance_number(assets::o_vfx).Real(), 2);
  const Value to_station = f_instance_find(assets::o_vfx, 0), to_player = f_instance_find(assets::o_vfx, 1);
  EXPECT_EQ(to_station[v_instance_to].Get().Real(), m_station->id);
  EXPECT_EQ(to_station[v_goaly_offset].Get().Real(), 0);
  EXPECT_EQ(to_player[v_instance_to].Get().Real(), m_player->id);
  EXPECT_EQ(to_player[v_goaly_offset].Get().Real(), -6) << "lands a little higher";
  EXPECT_EQ(std::abs(to_player[v_depth].Get().Real() - tsl::Holder{m_player}[v_depth].Get().Real()), 50);
  ASSERT_TRUE(Land(to_station));
  ASSERT_TRUE(Land(to_player));
  EXPECT_EQ(Slot(In(), 0)[v_text_quantity].Get().Int(), 1);
  EXPECT_EQ(taken[v_text_quantity].Get().Int(), 1);
}

// With the auto output in play, a finished jellyfish flies from above the station into the store,
// landing 6 pixels higher, and the store's panel is kept open.
TEST_F(TransmutatorTest, TheAutoOutputInPlay_FliesTheFinishedJellyfishToTheStore) {
  world::CInstance* store = Spawn(assets::o_jellyfish_store, 600, 116);
  tsl::Holder{store}[v_inventory] = Make("store", 4, 5);
  tsl::Holder{store}[v_timer_lerp_inventory] = 30;
  Put(Out(), 0, 5, 1, 2);
  tsl::Holder{m_player}[v_transmutator_auto_output] = true;
  ASSERT_EQ(Station(v_get_store_work_time)().Real(), 30);
  for (int step = 0; step < 30; ++step) Station(v_store_work)(1);
  EXPECT_EQ(Slot(Out(), 0)[v_jellyfish][v_quantity].Get().Int(), 1);
  const Value landing = Slot(tsl::Holder{store}[v_inventory], 0);
  EXPECT_EQ(landing[v_jellyfish][v_quantity].Get().Int(), 1);
  EXPECT_EQ(tsl::Holder{store}[v_delay_lerp_inventory].Get().Real(), 30);
  const Value flying = Flying();
  ASSERT_NE(flying.Real(), -1);
  EXPECT_EQ(flying[v_y].Get().Real(), 116 - 40);
  EXPECT_EQ(flying[v_depth].Get().Real(), tsl::Holder{store}[v_depth].Get().Real() - 50);
  EXPECT_EQ(flying[v_goaly_offset].Get().Real(), -6);
  ASSERT_TRUE(Land(flying));
  EXPECT_EQ(landing[v_text_quantity].Get().Int(), 1);
}

// The two panels: the input left of the machine, the output right of it, each two columns wide;
// after the frame the station holds the output panel's size. The debug switch hides both.
TEST_F(TransmutatorTest, TheDraw_DrawsTheInputAndOutputPanelsUnlessHidden) {
  tsl::Holder{m_player}[v_total_bonus_transmutator_inventory_slot_number] = 3;
  Step();
  SetStation(v_inventory_total_h, 0);
  tsl::global[v_dbg_hide_game_ui] = true;
  ASSERT_TRUE(world::PerformEventSafe(m_station, m_station, world::EventKind::Draw, 0));
  EXPECT_EQ(Station(v_inventory_total_h).Real(), 0) << "hidden";
  tsl::global[v_dbg_hide_game_ui] = false;
  ASSERT_TRUE(world::PerformEventSafe(m_station, m_station, world::EventKind::Draw, 0));
  EXPECT_EQ(Station(v_inventory_total_w).Real(), 2 * 32 + 4 + 2 * 10) << "two columns";
  EXPECT_EQ(Station(v_inventory_total_h).Real(), 2 * 32 + 4 + 2 * 10) << "three slots in two rows";
}

TEST_F(TransmutatorTest, UntilItIsAvailable_TheStationIsBrokenAndItsRepairBringsItBack) {
  tsl::global[v_jellyfish_transmutator_available] = false;
  Step();
  EXPECT_EQ(Station(v_state).Text(), "destroy");
  EXPECT_EQ(Station(v_sprite_index).Real(), assets::s_transmutator_destroy);
  EXPECT_FALSE(bool(Station(v_can_be_used)));
  tsl::global[v_jellyfish_transmutator_available] = true;
  Station(v_repair_self)();
  Step();
  EXPECT_EQ(Station(v_state).Text(), "idle");
  EXPECT_EQ(Station(v_sprite_index).Real(), assets::s_transmutator_idle);
  // A jellyfish in the machine: the attendant goes to the lever and the body to work.
  Put(In(), 0, 0, 0, 1, 3000000);
  Station(v_get_store_work_time)();
  Station(v_store_work)(1);
  Step();
  EXPECT_EQ(Station(v_npc_sprite).Real(), assets::s_transmutator_worker_lever);
  EXPECT_EQ(Station(v_sprite_index).Real(), assets::s_transmutator_on);
}

}  // namespace
