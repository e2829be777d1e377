// The alchemy chest (o_alchemy_chest): broken until the alchemy station is available and repaired
// with it; held, it pays the stored flasks out as flask pick-ups of about an n-th of the store
// plus one, at a pace quickening from 9 steps apart to 3. The alchemy station
// (o_alchemy_station): a flask's work time, deposits of a flask price (the shortfall from the
// store's coins with the global chest), the worker starting up before the station works, and a
// finished flask sent to the chest or, in bulk, straight into its store.

#include <gtest/gtest.h>

#include <vector>

#include "tests/game/Builtin_Names.h"
#include "tests/game/Station_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;
namespace assets = game::assets;

class AlchemyTest : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_layer_create}).empty());
    t_layer_create(80, "inst_background_front"_s);
    tsl::global[v_alchemy_station_available] = true;
    tsl::global[v_store_flask_coins] = 0;
    tsl::global[v_alchemy_shell_coins] = 0;
    tsl::global[v_shell_coins] = 0;
    tsl::global[v_store_shell_coins] = 0;
    tsl::global[v_global_chest] = false;
    tsl::global[v_delay_create_flask] = 0;
    tsl::global[v_flask_create_delay_sound] = 0;
    tsl::global[v_is_on_final_cutscene] = false;
    tsl::global[v_interactable_ui] = noone;
    tsl::Holder player(m_player);
    player[v_total_bonus_player_pickup_range] = 0;
    player[v_total_bonus_alchemy_speed] = 0;
    player[v_total_bonus_alchemy_double_chance] = 0;
    player[v_middle_xoffset] = 0;
    player[v_middle_yoffset] = 0;
    m_chest = Create(assets::o_alchemy_chest, 110, 116);
  }
  Value Chest(const tsl::Variable& p_name) const { return tsl::Holder{m_chest}[p_name]; }
  void Step(int p_frames = 1) {
    for (int frame = 0; frame < p_frames; ++frame)
      ASSERT_TRUE(world::PerformEventSafe(m_chest, m_chest, world::EventKind::Step, 0)) << frame;
  }
  static double Flasks() { return Global(v_store_flask_coins).Real(); }

  // The station 20 pixels right of the player (its reference point 16 left of it).
  void MakeStation() { m_station = Create(assets::o_alchemy_station, 120, 116); }
  Value Station(const tsl::Variable& p_name) const { return tsl::Holder{m_station}[p_name]; }
  void StepStation(int p_frames = 1) {
    for (int frame = 0; frame < p_frames; ++frame)
      ASSERT_TRUE(world::PerformEventSafe(m_station, m_station, world::EventKind::Step, 0)) << frame;
  }
  static constexpr double kPrice = 1e14;

  world::CInstance* m_chest = nullptr;
  world::CInstance* m_station = nullptr;
};

TEST_F(AlchemyTest, TheChest_IsBrokenUntilTheStationIsAvailableAndTheStationsRepairMendsIt) {
  tsl::global[v_alchemy_station_available] = false;
  tsl::global[v_store_flask_coins] = 5;
  Hold(true);
  Step();
  EXPECT_EQ(Chest(v_state).Text(), "destroy");
  EXPECT_EQ(Chest(v_sprite_index).Real(), assets::s_alchemy_chest_destroy);
  EXPECT_FALSE(bool(Chest(v_is_selected)));
  EXPECT_EQ(Flasks(), 5);
  tsl::global[v_alchemy_station_available] = true;
  Chest(v_repair_self)();
  EXPECT_EQ(Chest(v_state).Text(), "idle");
  EXPECT_EQ(Chest(v_delay_white).Real(), 48);
  const double debris = f_instance_number(assets::o_vfx).Real();
  EXPECT_GE(debris, 20);
  EXPECT_LE(debris, 28);
  Step();
  EXPECT_TRUE(bool(Chest(v_is_selected)));
}

TEST_F(AlchemyTest, EachFlask_CarriesAboutAnNthOfTheStorePlusOne) {
  struct Case {
    double stored, value;
  };
  Hold(true);
  for (const Case& c : {Case{1, 1}, Case{10, 1}, Case{11, 1}, Case{28, 2}, Case{100, 4}, Case{101, 4},
                        Case{1000, 38}, Case{1001, 39}}) {
    tsl::global[v_store_flask_coins] = c.stored;
    tsl::Holder{m_chest}[v_delay_create_coin] = 0;
    Step();
    EXPECT_EQ(c.stored - Flasks(), c.value) << c.stored;
  }
  const Value flask = f_instance_find(assets::par_collectable, 0);
  EXPECT_EQ(flask[v_type].Get().Real(), 7) << "a flask";
}

TEST_F(AlchemyTest, OneHold_PaysOutNineStepsApartTenTimesThenFasterDownToEveryThirdStep) {
  tsl::global[v_store_flask_coins] = 1000000;
  Hold(false);
  Step();  // the player walks up: the pace starts at its first wait
  Hold(true);
  std::vector<int> at;
  for (int step = 1; step <= 400; ++step) {
    const double before = Flasks();
    Step();
    if (Flasks() < before) at.push_back(step);
  }
  ASSERT_GE(at.size(), 62u);
  EXPECT_EQ(at[0], 1);
  EXPECT_EQ(at[10], 91);
  EXPECT_EQ(at[11], 99);
  EXPECT_EQ(at[60], 391);
  EXPECT_EQ(at[61], 394);
  EXPECT_EQ(Chest(v_sprite_index).Real(), assets::s_alchemy_chest_open) << "the lid opened while held";
  // An empty chest is never selected.
  tsl::global[v_store_flask_coins] = 0;
  Step();
  EXPECT_FALSE(bool(Chest(v_is_selected)));
}

TEST_F(AlchemyTest, AFlask_TakesItsTimeOverTheSpeedBonusOnceTheWorkerHasStartedUp) {
  MakeStation();
  tsl::global[v_alchemy_shell_coins] = 0;
  EXPECT_EQ(Station(v_get_store_work_time)(true).Real(), -1) << "no coins inside";
  tsl::global[v_alchemy_shell_coins] = 2.4 * kPrice;
  MakeStation();
  EXPECT_EQ(Global(v_alchemy_shell_coins).Real(), 3 * kPrice) << "whole prices inside";
  EXPECT_EQ(Station(v_get_store_work_time)(false).Real(), -1) << "the worker has not started";
  EXPECT_EQ(Station(v_get_store_work_time)(true).Real(), 3840) << "forced, in bulk";
  tsl::Holder{m_player}[v_total_bonus_alchemy_speed] = 4;
  EXPECT_EQ(Station(v_get_store_work_time)(true).Real(), 768);
  StepStation(44);  // the start-up reaches frame 11
  EXPECT_FALSE(bool(Station(v_is_working)));
  StepStation();
  EXPECT_TRUE(bool(Station(v_is_working)));
  EXPECT_EQ(Station(v_get_store_work_time)(false).Real(), 768);
  // A finished flask flies into the chest: one price spent.
  tsl::Holder{m_station}[v_delay_create_flask] = 767;
  EXPECT_TRUE(Station(v_store_work)(1).IsUndefined());
  EXPECT_EQ(Global(v_alchemy_shell_coins).Real(), 2 * kPrice);
  ASSERT_EQ(f_instance_number(assets::par_collectable).Real(), 1);
  const Value flask = f_instance_find(assets::par_collectable, 0);
  EXPECT_EQ(flask[v_target].Get().Real(), tsl::Holder{m_chest}[v_id].Get().Real());
  flask[v_add_value]();
  EXPECT_EQ(Flasks(), 1);
  EXPECT_DOUBLE_EQ(Chest(v_imagexscale).Real(), 1.2) << "the chest pops";
  // In bulk the flask goes straight into the chest's store.
  Station(v_get_store_work_time)(true);
  EXPECT_TRUE(Station(v_store_work)(768).IsUndefined());
  EXPECT_EQ(Flasks(), 2);
  EXPECT_EQ(f_instance_number(assets::par_collectable).Real(), 1) << "no pick-up in bulk";
}

TEST_F(AlchemyTest, HoldingInteract_DepositsAFlaskPriceAsFiveCoinsTakingAShortfallFromTheStore) {
  MakeStation();
  tsl::global[v_shell_coins] = 3 * kPrice;
  tsl::global[v_global_chest] = false;
  Hold(false);
  StepStation(12);
  Hold(true);
  StepStation();
  EXPECT_EQ(Global(v_shell_coins).Real(), 2 * kPrice);
  EXPECT_EQ(f_instance_number(assets::par_collectable).Real(), 5);
  EXPECT_EQ(f_instance_find(assets::par_collectable, 0)[v_value].Get().Real(), kPrice / 5);
  EXPECT_DOUBLE_EQ(Station(v_timer_shell_store).Real(), 9.7);
  // Without the global chest the store's coins do not count; with it they pay what is missing.
  tsl::global[v_shell_coins] = 0.4 * kPrice;
  tsl::global[v_store_shell_coins] = 0.7 * kPrice;
  StepStation(12);
  EXPECT_FALSE(bool(Station(v_is_selected)));
  tsl::global[v_global_chest] = true;
  StepStation(12);
  EXPECT_EQ(Global(v_shell_coins).Real(), 0);
  EXPECT_NEAR(Global(v_store_shell_coins).Real(), 0.1 * kPrice, 1);
}

}  // namespace
