// The plasma gun: its chain records and its bolts' damage from the player's totals; a held trigger
// charging for the fire rate's steps before the beam fires, and the charge draining after release;
// the beam finding the nearest block, trimmed to it, its uses putting bolts into it; the heat
// building while it fires and cooling after, and stopping at its cap of 1; chain lasers forming
// from block to block and striking; the bolt's one hit and lightning.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/game/Tools_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

class PlasmaGunTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    SetPlayer(v_total_bonus_plasma_ammo, 50);
    SetPlayer(v_plasma, 100);
  }
  // The gun, made as the player makes it, with the totals set so far.
  void MakeGun() {
    m_holder = tsl::NewStruct({{v_ammo_amount_saved, -1}, {v_ammo_amount_max, -1}});
    const Value id = f_instance_create_depth(
        300, 294, -10, game::assets::o_plasma_gun,
        tsl::NewStruct({{v_player, Player()}, {v_player_tool_holder, m_holder}, {v_is_selected, true}}));
    m_gun = At(id);
  }
  // The gun's frame: Begin Step, End Step.
  void GunFrame() {
    Event(m_gun, world::EventKind::Step, 1);
    Event(m_gun, world::EventKind::Step, 2);
  }
  void Trigger(bool p_held) { tsl::Holder{m_input}[v_use_plasma_gun] = p_held; }
  world::CInstance* Block(float p_x, double p_life = 100000) {
    return Target(game::assets::par_resource_block, kBlockKind, p_x, 288, p_life);
  }
  // Every live bolt's frame.
  void BoltsStep() {
    for (int32_t i = Count(game::assets::o_plasma_projectile) - 1; i >= 0; --i)
      Event(Find(game::assets::o_plasma_projectile, i), world::EventKind::Step, 0);
  }
  Value Link(int32_t p_index) const { return Var(m_gun, v_extra_lasers).At(p_index); }

  world::CInstance* m_gun = nullptr;
  Value m_holder;
};

TEST_F(PlasmaGunTest, TheGunMakesOneChainRecordPerWholeChainLaserOfThePlayer) {
  for (const auto& [number, records] : std::vector<std::pair<double, int>>{{0, 0}, {3, 3}, {2.7, 2}}) {
    SetPlayer(v_total_bonus_plasma_chain_number, number);
    MakeGun();
    EXPECT_EQ(Get(m_gun, v_extra_lasers_n), records) << number;
    EXPECT_EQ(Var(m_gun, v_extra_lasers).Length(), records);
    if (records > 0) {
      EXPECT_EQ(Link(0)[v_target_block].Get().Real(), -4);
      EXPECT_EQ(Link(0)[v_lerp_in].Get().Real(), 0);
    }
  }
  EXPECT_EQ(Canonical(Var(m_gun, v_base_tool_use_order)), "[10.0,\"use\",10.0]");
}

TEST_F(PlasmaGunTest, ABoltsDamageTakesTheBonusTheExtraTheDoubleBeamAndTheHeat) {
  SetPlayer(v_total_bonus_plasma_damage, 0.5);
  SetPlayer(v_double_laser, true);
  SetPlayer(v_total_bonus_plasma_overheat_damage, 0.4);
  MakeGun();
  Set(m_gun, v_overheat_amount, 0.5);
  world::CInstance* bolt = At(Var(m_gun, v_tool_sub_use)(10, 20, -4, 0));
  EXPECT_DOUBLE_EQ(Get(bolt, v_damage), 1.5 * 2 * 1.2);
  EXPECT_EQ(Get(bolt, v_depth), -40);
  EXPECT_TRUE(bool(Var(bolt, v_can_trigger_lightning)));
  EXPECT_EQ(Get(bolt, v_lightning_damage), 3000);
  EXPECT_EQ(Get(bolt, v_lightning_range), 90);
  // The kinds are 64-bit integers: a plasma shot (2) that hits resource blocks (1).
  for (const auto& [name, value] :
       {std::pair<const tsl::Variable*, int32_t>{&v_type, 2}, {&v_resource_type, 1}}) {
    EXPECT_TRUE(script::IsKind(Var(bolt, *name), script::ValueKind::Int64)) << name->Name();
    EXPECT_EQ(Var(bolt, *name).Int64(), value);
  }
  world::CInstance* chained = At(Var(m_gun, v_tool_sub_use)(10, 20, -4, 0, 0.25));
  EXPECT_DOUBLE_EQ(Get(chained, v_damage), 1.75 * 2 * 1.2);
}

TEST_F(PlasmaGunTest, AUseFiresABoltOnlyWhileTheBeamIsOnABlock) {
  MakeGun();
  EXPECT_FALSE(bool(Var(m_gun, v_tool_use)(0, 0, 0, "use"_s)));
  EXPECT_EQ(Count(game::assets::o_plasma_projectile), 0);
  world::CInstance* block = Block(340);
  Set(m_gun, v_is_hitting_resource, true);
  Set(m_gun, v_laser_projec_x, 330);
  Set(m_gun, v_laser_projec_y, 288);
  Set(m_gun, v_last_resource_collision, block->id);
  EXPECT_TRUE(bool(Var(m_gun, v_tool_use)(0, 0, 15, "use"_s)));
  world::CInstance* bolt = Find(game::assets::o_plasma_projectile);
  ASSERT_NE(bolt, nullptr);
  EXPECT_EQ(Get(bolt, v_x), 330);
  EXPECT_EQ(Get(bolt, v_resource_block), block->id);
  EXPECT_EQ(Get(bolt, v_dir), 15);
}

TEST_F(PlasmaGunTest, AHeldTriggerChargesForTheFireRateThenTheBeamHitsTheNearestBlockAndHeatsUp) {
  SetPlayer(v_total_bonus_plasma_start_speed, 6);  // 140 / 7: a charge of 20 steps
  SetPlayer(v_total_bonus_plasma_overheat_damage, 1);
  MakeGun();
  world::CInstance* far = Block(350);
  world::CInstance* near = Block(335);
  Trigger(true);
  int fired_at = 0;
  double first_progress = 0;
  for (int frame = 1; frame <= 40 && fired_at == 0; ++frame) {
    GunFrame();
    if (first_progress == 0) first_progress = Get(m_gun, v_firing_laser_progress);
    if (bool(Var(m_gun, v_is_firing_laser))) fired_at = frame;
  }
  EXPECT_GT(first_progress, 0.6) << "the charge shows just above 0.6 at once";
  EXPECT_LT(first_progress, 0.62);
  EXPECT_EQ(Get(m_gun, v_total_fire_rate), 20);
  EXPECT_EQ(fired_at, 21) << "a first step to settle, then twenty held steps of charge";
  for (int frame = 0; frame < 30; ++frame) {
    GunFrame();
    BoltsStep();
    Set(near, v_invulnerable, false);
  }
  EXPECT_TRUE(bool(Var(m_gun, v_is_hitting_resource)));
  EXPECT_EQ(Get(m_gun, v_last_resource_collision), near->id) << "the nearer block wins";
  EXPECT_LT(Get(near, v_life), 100000) << "the uses put bolts into it";
  EXPECT_EQ(Get(far, v_life), 100000);
  const double heat = Get(m_gun, v_overheat_amount);
  EXPECT_NEAR(heat, 31.0 / 180, 1e-9) << "1/180 of heat for each firing step";
  Trigger(false);
  GunFrame();
  EXPECT_FALSE(bool(Var(m_gun, v_is_firing_laser))) << "released, the beam stops at once";
  EXPECT_NEAR(Get(m_gun, v_overheat_amount), heat * 0.8, 1e-9) << "and the heat cools by a fifth";
}

// Released, the beam stops at once while the charge still shows full in that step; the charge then
// drains in a straight line over 24 steps, and a new press within the drain goes on from what is
// left, while one after it charges from nothing again.
TEST_F(PlasmaGunTest, ReleasedTheChargeDrainsOverTwentyFourStepsAndANewPressResumesIt) {
  SetPlayer(v_total_bonus_plasma_start_speed, 6);  // 140 / 7: a charge of 20 steps
  constexpr double kRate = 20;
  MakeGun();
  // Frames of held trigger until the beam fires.
  const auto charge_frames = [&] {
    Trigger(true);
    for (int frame = 1; frame <= 40; ++frame) {
      GunFrame();
      if (bool(Var(m_gun, v_is_firing_laser))) return frame;
    }
    return 0;
  };
  const int fresh = charge_frames();
  ASSERT_GT(fresh, kRate) << "a full charge";
  Trigger(false);
  GunFrame();
  EXPECT_FALSE(bool(Var(m_gun, v_is_firing_laser)));
  EXPECT_EQ(Get(m_gun, v_firing_laser_progress), 1) << "the release step still shows the full charge";
  for (int after = 1; after <= 25; ++after) {
    GunFrame();
    // The charge left: the full charge less a 24th of it for every step after the release.
    const double left = std::floor(std::max(24 - after, 0) * kRate / 24);
    const double shown = left <= 0 ? 0 : 0.6 + 0.3 * left / kRate;
    EXPECT_NEAR(Get(m_gun, v_firing_laser_progress), shown, 1e-9) << after << " steps after the release";
  }
  const int after_full_drain = charge_frames();
  EXPECT_EQ(after_full_drain, kRate) << "drained out, the charge starts from nothing: an idle gun fires on "
                                        "the fire rate's held step";
  Trigger(false);
  for (int after = 0; after < 6; ++after) GunFrame();
  const int resumed = charge_frames();
  EXPECT_GT(resumed, 1);
  EXPECT_LT(resumed, kRate / 2) << "six steps into the drain, three quarters of the charge are left";
}

// Each firing step adds (1 + the heat speed) / 180 of heat, and the heat stops at its cap of 1,
// however far the last step would have taken it, and stays there while the beam fires on.
TEST_F(PlasmaGunTest, TheHeatStopsAtItsCapOf1) {
  const struct {
    double speed;
    int steps_to_cap;
  } cases[] = {{59, 3}, {99, 2}, {179, 1}, {400, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "heat speed " << c.speed);
    SetPlayer(v_total_bonus_plasma_start_speed, 139);  // a charge of one step
    SetPlayer(v_total_bonus_plasma_overheat_damage, 1);
    SetPlayer(v_total_bonus_plasma_overheat_speed, c.speed);
    MakeGun();
    world::CInstance* block = Block(335);
    Trigger(true);
    std::vector<double> heat;
    for (int frame = 0; frame < 40 && heat.size() < size_t(c.steps_to_cap + 3); ++frame) {
      GunFrame();
      BoltsStep();
      Set(block, v_invulnerable, false);
      if (bool(Var(m_gun, v_is_firing_laser))) heat.push_back(Get(m_gun, v_overheat_amount));
    }
    ASSERT_EQ(heat.size(), size_t(c.steps_to_cap + 3)) << "the beam fires";
    for (size_t i = 0; i < heat.size(); ++i) {
      if (int(i) + 1 < c.steps_to_cap)
        EXPECT_LT(heat[i], 1) << "firing step " << i + 1;
      else
        EXPECT_EQ(heat[i], 1) << "firing step " << i + 1;
    }
    Trigger(false);
    GunFrame();
    f_instance_destroy(Value(double(m_gun->id)));
    f_instance_destroy(Value(double(block->id)));
  }
}

TEST_F(PlasmaGunTest, ChainLasersFormFromBlockToBlockInThreeStepsAndStrike) {
  SetPlayer(v_total_bonus_plasma_start_speed, 139);  // a charge of one step
  SetPlayer(v_total_bonus_plasma_chain_number, 2);
  MakeGun();
  world::CInstance* first = Block(335);
  world::CInstance* second = Block(375);
  world::CInstance* third = Block(415);
  Trigger(true);
  std::vector<double> growth;
  for (int frame = 0; frame < 30; ++frame) {
    GunFrame();
    BoltsStep();
    for (world::CInstance* block : {first, second, third}) Set(block, v_invulnerable, false);
    growth.push_back(Link(0)[v_lerp_in].Get().Real());
  }
  EXPECT_EQ(Get(m_gun, v_last_resource_collision), first->id);
  EXPECT_EQ(Link(0)[v_source_block].Get().Real(), first->id);
  EXPECT_EQ(Link(0)[v_target_block].Get().Real(), second->id);
  EXPECT_EQ(Link(1)[v_source_block].Get().Real(), second->id)
      << "the next link starts at a formed link's target";
  EXPECT_EQ(Link(1)[v_target_block].Get().Real(), third->id);
  EXPECT_EQ(Link(1)[v_lerp_in].Get().Real(), 1);
  EXPECT_TRUE(bool(Var(second, v_is_on_chain_laser)));
  EXPECT_TRUE(bool(Var(third, v_is_on_chain_laser)));
  std::vector<double> steps;
  for (double value : growth)
    if (value > 0 && (steps.empty() || steps.back() < 1)) steps.push_back(value);
  ASSERT_GE(steps.size(), 3u);
  EXPECT_DOUBLE_EQ(steps[0], 0.001);
  EXPECT_NEAR(steps[1], 0.5015, 1e-4);
  EXPECT_EQ(steps[2], 1);
  EXPECT_LT(Get(third, v_life), 100000) << "the formed links strike their targets";
  Trigger(false);
  GunFrame();
  EXPECT_EQ(Link(0)[v_lerp_in].Get().Real(), 0) << "the beam off, the chain vanishes at once";
  EXPECT_FALSE(bool(Var(second, v_is_on_chain_laser)));
}

TEST_F(PlasmaGunTest, ABoltHitsItsBlockOnceAndMayStrikeLightningToAnotherWithinReach) {
  MakeGun();
  world::CInstance* block = Block(340);
  world::CInstance* within = Block(430);  // 90 pixels away: within reach
  world::CInstance* beyond = Block(250);
  Set(beyond, v_x, 249);
  SetPlayer(v_total_bonus_plasma_lightning_chance, 100);
  world::CInstance* bolt = At(Var(m_gun, v_create_plasma)(340, 288, block->id, 0));
  const int32_t id = bolt->id;
  Set(bolt, v_damage, 7);
  tsl::global[v_aberration] = 0;
  for (int step = 0; step < 4; ++step) {
    (void)world::StepInstanceImages();
    Event(bolt, world::EventKind::Step, 0);
    Set(block, v_invulnerable, false);
  }
  EXPECT_EQ(Get(block, v_life), 100000 - 7) << "one hit";
  EXPECT_EQ(Get(within, v_life), 100000 - 3000) << "the lightning";
  EXPECT_EQ(Get(beyond, v_life), 100000);
  EXPECT_TRUE(bool(Var(within, v_is_on_lightning)));
  EXPECT_EQ(tsl::global[v_aberration].Get().Real(), 2);
  int ended = 0;
  for (int step = 5; step <= 40 && Exists(id); ++step) {
    (void)world::StepInstanceImages();
    Event(bolt, world::EventKind::Step, 0);
    if (ended == 0 && Exists(id) && bool(Var(bolt, v_destroy))) ended = step;
  }
  EXPECT_EQ(ended, 10) << "half a frame, then 0.75 a step: the last frame (7) reached in the 10th step";
  EXPECT_FALSE(Exists(id)) << "then its glow fades over 12 steps";
}

}  // namespace
