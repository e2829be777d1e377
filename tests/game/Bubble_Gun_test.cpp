// The bubble gun and its bubbles: a bubble's damage, depth and size from the player's totals and
// the shot's critical roll; twins side by side when the doppel roll succeeds; the fire rate and
// magazine from the totals; a held trigger firing a burst of three; a bubble's hit with its
// first-strike, smite and execute modifiers, one jellyfish a step, its chain bubbles, its homing,
// its growth, and its pop at the end.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/game/Tools_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// Builds one selected bubble gun for each test. The tests either call its methods directly or
// drive it and its bubbles by raising their events by hand, so nothing moves between the calls.
class BubbleGunTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    // The magazine size comes from this total, and the burst test counts shots down from the same
    // 12.
    SetPlayer(v_total_bonus_bubble_ammo, 12);
    SetPlayer(v_bubbles, 36);
    // The holder must exist before the gun, whose creation struct carries it.
    m_holder = tsl::NewStruct({{v_ammo_amount_saved, -1}, {v_ammo_amount_max, -1}});
    const Value id = f_instance_create_depth(
        300, 290, -10, game::assets::o_bubble_gun,
        tsl::NewStruct({{v_player, Player()}, {v_player_tool_holder, m_holder}, {v_is_selected, true}}));
    m_gun = At(id);
  }
  // create_bubble on the gun.
  world::CInstance* Bubble(double p_x, double p_y, double p_dir, double p_factor, bool p_critical) {
    // Going straight to create_bubble leaves out the chance rolls: the caller decides whether the
    // bubble is critical.
    return At(Var(m_gun, v_create_bubble)(p_x, p_y, p_dir, p_factor, p_critical));
  }
  static void Step(world::CInstance* p_bubble) { Event(p_bubble, world::EventKind::Step, 0); }
  // The gun's frame: its Begin Step (the trigger) and End Step (totals, then the tool parent).
  void GunFrame() {
    Event(m_gun, world::EventKind::Step, 1);
    Event(m_gun, world::EventKind::Step, 2);
  }
  // The list is built anew on each call in the order of the instance indices, so a list taken
  // earlier does not show bubbles made since.
  std::vector<world::CInstance*> Bubbles() const {
    std::vector<world::CInstance*> found;
    for (int32_t i = 0; i < Count(game::assets::o_bubble_projectile); ++i)
      found.push_back(Find(game::assets::o_bubble_projectile, i));
    return found;
  }

  world::CInstance* m_gun = nullptr;
  Value m_holder;
};

TEST_F(BubbleGunTest, CreateBubbleTakesItsDamageDepthAndLookFromThePlayersTotalsAndTheRoll) {
  // A bonus of 1 doubles a critical hit, and the factor scales the result: 0.5 x (1 + 1) = 1 in
  // the last row, against 0.5 without the critical roll.
  SetPlayer(v_total_bonus_bubble_critical_damage, 1);
  const struct {
    double factor;
    bool critical;
    double damage;
    double depth;
  } cases[] = {{1, false, 1, -40}, {1, true, 2, -60}, {0.5, false, 0.5, -40}, {0.5, true, 1, -60}};
  for (const auto& c : cases) {
    world::CInstance* bubble = Bubble(100, 100, 30, c.factor, c.critical);
    EXPECT_DOUBLE_EQ(Get(bubble, v_damage), c.damage) << c.factor << " " << c.critical;
    EXPECT_EQ(Get(bubble, v_depth), c.depth);
    EXPECT_EQ(bubble->sprite_index == game::assets::s_bubble_critical, c.critical);
    EXPECT_EQ(Get(bubble, v_vfx_color), c.critical ? 16720328 : 16753993);
    EXPECT_DOUBLE_EQ(Get(bubble, v_len), 3.4) << "twins 4 x (1 - 0.15) from the path";
    EXPECT_EQ(Get(bubble, v_dir), 30);
    EXPECT_EQ(Get(bubble, v_knockback), 0.25);
    EXPECT_EQ(Get(bubble, v_life_time_start), 30);
    EXPECT_EQ(Get(bubble, v_resource_type), kJellyfishKind);
  }
  // The kinds are 64-bit integers, as the entities' own types are.
  world::CInstance* bubble = Bubble(100, 100, 0, 1, false);
  for (const auto& [name, value] :
       {std::pair<const tsl::Variable*, int32_t>{&v_type, 0}, {&v_resource_type, kJellyfishKind}}) {
    EXPECT_TRUE(script::IsKind(Var(bubble, *name), script::ValueKind::Int64)) << name->Name();
    EXPECT_EQ(Var(bubble, *name).Int64(), value);
  }
  // The totals are set before the bubble is made, which takes them at creation: no step runs
  // before the checks. Damage is 1 + 1 = 2, speed 4 x 1.5 = 6, life time 30 x 2 = 60 and
  // penetration 1 + 2 = 3.
  SetPlayer(v_total_bonus_bubble_damage, 1);
  SetPlayer(v_total_bonus_bubble_projectile_speed, 0.5);
  SetPlayer(v_total_bonus_bubble_life_time, 1);
  SetPlayer(v_total_bonus_bubble_penetration, 2);
  world::CInstance* strong = Bubble(100, 100, 0, 1, false);
  EXPECT_EQ(Get(strong, v_damage), 2);
  EXPECT_EQ(Get(strong, v_vel), 6);
  EXPECT_EQ(Get(strong, v_life_time), 60);
  EXPECT_EQ(Get(strong, v_penetration), 3);
}

TEST_F(BubbleGunTest, AShotIsOneBubbleOnItsPathOrTwoTwinsEitherSideWhenTheDoppelRollSucceeds) {
  EXPECT_TRUE(bool(Var(m_gun, v_tool_use)(300, 290, 0, "use"_s)));
  ASSERT_EQ(Bubbles().size(), 1u);
  world::CInstance* single = Bubbles()[0];
  // A special_delay of -1 marks a bubble without a twin; twins get 0 and 180, which put them on
  // opposite sides of the path.
  EXPECT_EQ(Get(single, v_special_delay), -1);
  Step(single);
  EXPECT_DOUBLE_EQ(Get(single, v_y), 290) << "a single bubble sits on its path";
  // The single bubble is removed so that the next count and the indices below cover the twins
  // alone.
  f_instance_destroy(Value(double(single->id)));
  // Chances are in percent, so 100 makes both rolls certain and the test repeatable.
  SetPlayer(v_total_bonus_doppel_bubble_chance, 100);
  SetPlayer(v_total_bonus_bubble_critical_chance, 100);
  Var(m_gun, v_tool_use)(300, 290, 0, "use"_s);
  std::vector<world::CInstance*> twins = Bubbles();
  ASSERT_EQ(twins.size(), 2u);
  EXPECT_EQ(Get(twins[0], v_special_delay), 0);
  EXPECT_EQ(Get(twins[1], v_special_delay), 180);
  EXPECT_TRUE(bool(Var(twins[0], v_is_critical)) && bool(Var(twins[1], v_is_critical)))
      << "one roll for both";
  for (world::CInstance* twin : twins) Step(twin);
  // Room y grows downward, so the left of a rightward path is the smaller y: 290 - 3.4 = 286.6. In
  // x the twin covers the full starting speed, 300 + 4, so the slowdown of a step comes after its
  // move.
  EXPECT_NEAR(Get(twins[0], v_y), 290 - 3.4, 1e-4) << "len to the left of a rightward path";
  EXPECT_NEAR(Get(twins[1], v_y), 290 + 3.4, 1e-4);
  EXPECT_NEAR(Get(twins[0], v_x), 304, 1e-4);
}

TEST_F(BubbleGunTest, TheEndStepTakesTheFireRateAndMagazineFromTheTotalsUnlessPaused) {
  const struct {
    double bonus;
    double fire_rate;
  } cases[] = {{0, 20}, {0.5, 14}, {1, 10}, {100, 1}};
  // The rate is 20 / (1 + bonus) steps, rounded up: a bonus of 0.5 gives 13.33, hence 14. With a
  // bonus of 100 the quotient is about 0.2, and the wait is still one whole step.
  for (const auto& c : cases) {
    SetPlayer(v_total_bonus_bubble_fire_rate, c.bonus);
    Event(m_gun, world::EventKind::Step, 2);
    EXPECT_EQ(Get(m_gun, v_total_fire_rate), c.fire_rate) << c.bonus;
  }
  EXPECT_EQ(Get(m_gun, v_total_ammo_number), 12);
  EXPECT_EQ(Get(m_gun, v_total_reload_time), 120);
  SetPlayer(v_total_bonus_bubble_ammo, 5);
  // Nine lies above the new size of 5, so a refresh is bound to show: the paused End Step must
  // leave the 9, the next one must cut it.
  Set(m_gun, v_current_ammo_number, 9);
  tsl::global[v_pause] = true;
  Event(m_gun, world::EventKind::Step, 2);
  EXPECT_EQ(Get(m_gun, v_current_ammo_number), 9) << "paused: nothing refreshed";
  tsl::global[v_pause] = false;
  Event(m_gun, world::EventKind::Step, 2);
  EXPECT_EQ(Get(m_gun, v_current_ammo_number), 5) << "the magazine cut to its new size";
}

TEST_F(BubbleGunTest, AHeldTriggerFiresABurstOfThreeBubblesWithItsWaitsBetween) {
  // The flag stays set for the whole loop, which makes this a held trigger and not three presses.
  tsl::Holder{m_input}[v_use_bubble_gun] = true;
  std::vector<int> shots;
  int last = 0;
  for (int frame = 1; frame <= 45; ++frame) {
    GunFrame();
    // Shots are read from the magazine, not from the bubbles: 12 less what is left. A frame is
    // noted once when that number rises, giving 21, 31 and 41 here.
    const int now = 12 - int(Get(m_gun, v_current_ammo_number));
    if (now > last) shots.push_back(frame);
    last = now;
  }
  ASSERT_EQ(shots.size(), 3u) << "one burst in 45 steps";
  EXPECT_EQ(shots[0], 21) << "after the fire rate's 20 steps";
  EXPECT_EQ(shots[1] - shots[0], 10) << "the wait of eight counted out, then the next entry";
  EXPECT_EQ(shots[2] - shots[1], 10);
  EXPECT_LT(Get(m_player, v_weapon_knockbackh), 0)
      << "the recoil pushes the player back from a rightward aim";
}

// The hit's damage of 1 is multiplied by each modifier that applies. With both at 1 it is 1 x 2 x
// 2 = 4, taking 10 to 6. Execute looks at what the hit leaves: from 6 the plain hit leaves 5,
// which is half of 10, so life goes to 0; from 7 it leaves 6 and the jellyfish lives.
TEST_F(BubbleGunTest, ABubblesHitTakesFirstStrikeSmiteAndExecuteFromTheJellyfishsLifeBeforeIt) {
  const struct {
    const char* what;
    double life;
    double first_strike, smite, smite_threshold, execute;
    double life_after;
  } cases[] = {
      {"plain", 5, 0, 0, 0, 0, 4},
      {"first strike on full life", 10, 1, 0, 0, 0, 8},
      {"smite at or below its threshold", 3, 0, 1, 0.3, 0, 1},
      {"both with a threshold of 1", 10, 1, 1, 1, 0, 6},
      {"execute at or below its threshold", 6, 0, 0, 0, 0.5, 0},
      {"no execute above it", 7, 0, 0, 0, 0.5, 6},
  };
  for (const auto& c : cases) {
    world::CInstance* jellyfish = Target(game::assets::par_jellyfish_shallows, kJellyfishKind, 100, 100, 10);
    // Only the current life is changed; full life stays at 10. A row starting at 5 or 3 is
    // therefore a hurt jellyfish, while one starting at 10 qualifies for first strike.
    Set(jellyfish, v_life, c.life);
    world::CInstance* bubble = Bubble(100, 100, 0, 1, false);
    // The modifiers are set on the finished bubble, not on the player, so the hit has to read them
    // from the bubble.
    Set(bubble, v_total_bonus_bubble_first_strike, c.first_strike);
    Set(bubble, v_total_bonus_bubble_smite, c.smite);
    Set(bubble, v_bubble_smite_threshold, c.smite_threshold);
    Set(bubble, v_execute_threshold, c.execute);
    Step(bubble);
    EXPECT_DOUBLE_EQ(Get(jellyfish, v_life), c.life_after) << c.what;
    EXPECT_TRUE(bool(Var(bubble, v_destroy))) << c.what << ": its one penetration spent, it pops";
    // Both are removed before the next row, which uses the same spot; a leftover jellyfish could
    // take the next bubble's only hit.
    f_instance_destroy(Value(double(jellyfish->id)));
    f_instance_destroy(Value(double(bubble->id)));
  }
}

TEST_F(BubbleGunTest, ABubbleHitsOneJellyfishAStepAndPopsIntoAnEffectWhenSpent) {
  world::CInstance* first = Target(game::assets::par_jellyfish_shallows, kJellyfishKind, 100, 100);
  world::CInstance* second = Target(game::assets::par_jellyfish_shallows, kJellyfishKind, 102, 100);
  world::CInstance* bubble = Bubble(100, 100, 0, 1, false);
  Set(bubble, v_penetration, 2);
  // Without speed the bubble stays over both jellyfish for the two steps.
  Set(bubble, v_vel, 0);
  // The delay is a global shared by all bubbles, so it is cleared for this pop to be the one that
  // sets it.
  tsl::global[v_bubble_destroy_delay_sound] = 0;
  Step(bubble);
  // The lives are summed because the test does not fix which jellyfish is hit first: 10 + 10 - 1 =
  // 19.
  EXPECT_EQ(Get(first, v_life) + Get(second, v_life), 19) << "one jellyfish in the first step";
  EXPECT_FALSE(bool(Var(bubble, v_destroy)));
  Step(bubble);
  EXPECT_EQ(Get(first, v_life) + Get(second, v_life), 18) << "the other in the next";
  EXPECT_TRUE(bool(Var(bubble, v_destroy)));
  ASSERT_EQ(Count(game::assets::o_vfx), 1) << "the pop";
  EXPECT_EQ(Find(game::assets::o_vfx)->sprite_index, game::assets::s_bubble_pop);
  EXPECT_EQ(Get(Find(game::assets::o_vfx), v_image_blend), 16753993);
  EXPECT_EQ(tsl::global[v_bubble_destroy_delay_sound].Get().Real(), 2)
      << "the next pop sound waits two steps";
}

TEST_F(BubbleGunTest, AHitMayBurstIntoChainBubblesThatSpareTheJellyfishTheyBurstFrom) {
  // A life of 100 keeps the jellyfish alive through both hits of this test.
  world::CInstance* jellyfish = Target(game::assets::par_jellyfish_shallows, kJellyfishKind, 100, 100, 100);
  SetPlayer(v_total_bonus_chain_bubble_chance, 100);
  SetPlayer(v_multbubble_number, 3);
  world::CInstance* bubble = Bubble(100, 100, 0, 1, false);
  Step(bubble);
  std::vector<world::CInstance*> chain;
  for (world::CInstance* other : Bubbles())
    if (other != bubble) chain.push_back(other);
  ASSERT_EQ(chain.size(), 3u);
  std::vector<double> angles;
  for (world::CInstance* link : chain) {
    angles.push_back(Get(link, v_dir));
    EXPECT_EQ(Get(link, v_damage), 0.5);
    EXPECT_EQ(Get(link, v_scale_factor), 0.8);
    EXPECT_EQ(Get(link, v_spin_factor), 1);
    EXPECT_FALSE(bool(Var(link, v_is_homing)));
    EXPECT_EQ(link->sprite_index, game::assets::s_bubble_chain);
    // A chain bubble starts with the jellyfish already in its list of damaged entities, which is
    // what makes it pass over the one it was born on.
    const Value spared = Var(link, v_damaged_entities);
    ASSERT_EQ(spared.Length(), 1);
    EXPECT_EQ(spared.At(0).Real(), jellyfish->id);
  }
  // The chain is spread evenly around the circle from 45 degrees: 360 / 3 = 120 apart.
  EXPECT_EQ(angles, (std::vector<double>{45, 165, 285}));
  SetPlayer(v_multbubble_number, 0);
  const size_t before = Bubbles().size();
  // The first hit may have left the jellyfish invulnerable. It is cleared so that the second
  // bubble really hits, or the missing chain would prove nothing.
  Set(jellyfish, v_invulnerable, false);
  Step(Bubble(100, 100, 0, 1, false));
  // The one more is the new bubble itself, which is still counted after the step that spent it.
  EXPECT_EQ(Bubbles().size(), before + 1) << "no chain bubbles when the number is 0";
}

TEST_F(BubbleGunTest, AHomingBubbleTurnsTowardTheNearestJellyfishFromItsEleventhStep) {
  Target(game::assets::par_jellyfish_shallows, kJellyfishKind, 200, 160);
  // The homing total has to be set before the bubble is made.
  SetPlayer(v_homing_bubbles, true);
  world::CInstance* bubble = Bubble(100, 100, 0, 1, false);
  for (int step = 1; step <= 10; ++step) Step(bubble);
  EXPECT_EQ(Get(bubble, v_dir), 0) << "no homing for ten steps";
  Step(bubble);
  // Angles run counterclockwise from the right, and the target lies below, so the turn goes under
  // 0. The direction is not wrapped: 359 would fail here.
  EXPECT_LT(Get(bubble, v_dir), 0) << "it turns clockwise, down toward the jellyfish";
  EXPECT_GT(Get(bubble, v_dir), -10) << "a little at a time";
}

TEST_F(BubbleGunTest, ABubbleGrowsSlowlyThenFastSlowsByTwoPercentAStepAndFreezesWhenPaused) {
  world::CInstance* bubble = Bubble(100, 100, 0, 1, false);
  // These calls go to the bubble's own step method, not its Step event. They advance the growth
  // but leave the speed alone, as the check after the five events shows: it still starts from 4
  // and comes to about 3.62.
  for (int call = 0; call < 12; ++call) Var(bubble, v_step)();
  EXPECT_NEAR(Get(bubble, v_lerp_image_scale), 0.48, 0.02);
  for (int call = 12; call < 26; ++call) Var(bubble, v_step)();
  EXPECT_GT(Get(bubble, v_lerp_image_scale), 0.99);
  for (int step = 0; step < 5; ++step) Step(bubble);
  EXPECT_NEAR(Get(bubble, v_vel), 4 * std::pow(0.98, 5), 1e-9);
  const double x = Get(bubble, v_x);
  tsl::global[v_pause] = true;
  // The animation speed is made nonzero first, so that the 0 below can only come from the paused
  // step.
  Set(bubble, v_image_speed, 1);
  Step(bubble);
  EXPECT_EQ(Get(bubble, v_x), x);
  EXPECT_EQ(Get(bubble, v_image_speed), 0);
}

}  // namespace
