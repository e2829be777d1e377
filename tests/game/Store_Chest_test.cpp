// The store chest (o_store_chest): selected only with coins in it; held, it pays the sum out as
// shell coins of about a w-th of what is left at a quickening pace, and stops at 0; a sale bumps it;
// the economy skill's cutscene turns it into a safe.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "runner/layer/Layer.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Particle_Assets.h"
#include "tests/game/Script_Table.h"
#include "tools/wad/Wad_Particles.h"

namespace {

using namespace game::testing_support;
using tsl::Value;
namespace assets = game::assets;

class StoreChestTest : public GameTest {
 protected:
  StoreChestTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_layer_create}).empty());
    m_renderer = std::make_unique<gal_test::Renderer>("null");
    m_particle_owner.emplace();
    layer::InstallRoomParticles();
    std::vector<std::optional<wad::ParticleSystemDesc>> systems(assets::ps_chest_coin + 1);
    wad::ParticleSystemDesc empty;
    empty.name = "ps_test";
    systems[size_t(assets::ps_chest_coin)] = empty;
    m_particles_file = LoadParticleSystems(systems);
    LoadGame();
    LoadScriptTable();
    StartGame();
    t_layer_create(80, "inst_background_front"_s);
    tsl::global[v_pause] = false;
    tsl::global[v_global_chest] = false;
    tsl::global[v_store_shell_coins] = 0;
    m_player = Spawn(assets::par_player, 100, 300);
    tsl::Holder player(m_player);
    player[v_can_interact] = true;
    player[v_total_bonus_player_pickup_range] = 0;
    m_chest = world::FindInstanceById(f_instance_create_depth(130, 300, 0, assets::o_store_chest).Int());
  }
  void TearDown() override {
    layer::RemoveRoomParticles();
    m_particle_owner.reset();
    GameTest::TearDown();
    m_renderer.reset();
  }
  Value Chest(const tsl::Variable& p_name) const { return tsl::Holder{m_chest}[p_name]; }
  void Hold(bool p_held) { tsl::Holder{m_input}[v_interact_hold] = p_held; }
  void Step() { ASSERT_TRUE(world::PerformEventSafe(m_chest, m_chest, world::EventKind::Step, 0)); }
  static double Coins() { return Global(v_store_shell_coins).Real(); }

  std::unique_ptr<gal_test::Renderer> m_renderer;
  wad::WadFile m_particles_file;
  world::CInstance* m_player = nullptr;
  world::CInstance* m_chest = nullptr;
  std::optional<layer::Particles> m_particle_owner;  // made in set-up, freed in tear-down
};

TEST_F(StoreChestTest, AnEmptyChest_IsNeverSelected) {
  Hold(true);
  Step();
  EXPECT_FALSE(bool(Chest(v_is_selected)));
  EXPECT_EQ(f_instance_number(assets::par_collectable).Real(), 0);
  tsl::global[v_store_shell_coins] = 1;
  tsl::Holder{m_player}[v_can_interact] = false;
  Step();
  EXPECT_FALSE(bool(Chest(v_is_selected))) << "nor while the player is busy";
}

TEST_F(StoreChestTest, Holding_PaysTheSumOutInShrinkingCoinsAtAQuickeningPace) {
  tsl::global[v_store_shell_coins] = 1000;
  Hold(false);
  Step();  // the player walks up: the pace starts at its first interval
  Hold(true);
  std::vector<double> values;
  std::vector<int> steps;
  for (int step = 1; step <= 40; ++step) {
    const double before = Coins();
    Step();
    if (Coins() != before) {
      values.push_back(before - Coins());
      steps.push_back(step);
    }
  }
  ASSERT_GE(values.size(), 4u);
  EXPECT_EQ(std::vector<double>(values.begin(), values.begin() + 4), (std::vector<double>{38, 36, 35, 34}));
  EXPECT_EQ(std::vector<int>(steps.begin(), steps.begin() + 4), (std::vector<int>{1, 10, 19, 28}))
      << "9 steps apart at first";
  EXPECT_TRUE(bool(Chest(v_is_selected)));
  EXPECT_EQ(f_instance_number(assets::par_collectable).Real(), double(values.size()));
  const Value coin = f_instance_find(assets::par_collectable, 0);
  EXPECT_EQ(coin[v_value].Get().Real(), 38);
  EXPECT_EQ(coin[v_type].Get().Real(), 1) << "a shell coin";
  EXPECT_FALSE(bool(coin[v_time_based_start]));
  // Letting go restarts the pace.
  Hold(false);
  Step();
  EXPECT_DOUBLE_EQ(Chest(v_timer_create_coin).Real(), 8);
  // The last coin empties the chest, which is then no longer selected.
  tsl::global[v_store_shell_coins] = 1;
  Hold(true);
  Step();
  EXPECT_EQ(Coins(), 0);
  Step();
  EXPECT_FALSE(bool(Chest(v_is_selected)));
}

// The chest-speed bonus sets the first interval and, from 4 on, lowers the floor the interval
// shrinks to: the intervals after each of the first four coins.
TEST_F(StoreChestTest, TheChestSpeedBonus_QuickensThePaceAndFromFourLowersItsFloor) {
  const struct {
    double bonus;
    double first;
    double after[4];
  } cases[] = {
      {0, 8, {7.9, 7.8, 7.7, 7.6}},       {2.5, 8 / 3.5, {8 / 3.5 - 0.1, 8 / 3.5 - 0.2, 2, 2}},
      {4, 8.0 / 5, {1.5, 1.4, 1.3, 1.2}}, {8.5, 8 / 9.5, {1, 1, 1, 1}},
      {11, 8.0 / 12, {1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bonus);
    tsl::Holder{m_player}[v_total_bonus_chest_speed] = c.bonus;
    tsl::global[v_store_shell_coins] = 1000;
    Hold(false);
    Step();
    EXPECT_NEAR(Chest(v_timer_create_coin).Real(), c.first, 1e-9);
    Hold(true);
    for (double after : c.after) {
      const double before = Coins();
      for (int step = 0; step < 20 && Coins() == before; ++step) Step();
      ASSERT_LT(Coins(), before) << "a coin within 20 steps";
      EXPECT_NEAR(Chest(v_timer_create_coin).Real(), after, 1e-9);
    }
  }
}

TEST_F(StoreChestTest, ASale_BumpsTheChestAndTheSkillsCutsceneMakesItASafe) {
  Chest(v_store_coins)();
  EXPECT_DOUBLE_EQ(Chest(v_imagexscale).Real(), 1.2);
  EXPECT_EQ(Chest(v_text_delay_white).Real(), 18);
  EXPECT_FALSE(bool(Chest(v_is_a_safe)));
  EXPECT_EQ(Chest(v_sprite_index).Real(), assets::s_store_chest_close);
  Chest(v_repair_self)();
  EXPECT_TRUE(bool(Chest(v_is_a_safe)));
  EXPECT_EQ(Chest(v_sprite_index).Real(), assets::s_store_safe_close);
  EXPECT_EQ(Chest(v_delay_white).Real(), 48);
  const double debris = f_instance_number(assets::o_vfx).Real();
  EXPECT_GE(debris, 20);
  EXPECT_LE(debris, 28);
  // The debris is every repair's: its two pieces, nothing else.
  for (int32_t i = 0; i < int32_t(debris); ++i) {
    const double sprite = f_instance_find(assets::o_vfx, i)[v_sprite_index].Get().Real();
    EXPECT_TRUE(sprite == assets::s_menu_logo_particle_big || sprite == assets::s_safe_debris_01) << sprite;
  }
}

}  // namespace
