// The friendly bubble: it rises, comes back in below the room with full life when it has left it
// at the top, shakes the screen and slows after a hit, and out of life pops in its sixth collect
// step and turns into a bubble explosion with the range of its creation and the player's damage
// bonus.

#include <gtest/gtest.h>

#include "tests/game/Ocean_Life_Fixture.h"
#include "tests/game/Script_Table.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

class FriendlyBubbleTest : public OceanLifeTest {
 protected:
  void SetUp() override {
    OceanLifeTest::SetUp();
    // The game's scripts, so that its struct literals build through their constructors.
    LoadScriptTable();
    tsl::global[v_friendly_bubble_explosion_range] = 125;
    tsl::global[v_hurt_delay_sound] = 0;
    tsl::global[v_flashing_effects_amount] = 1;
    // The player's callback lists, which the explosion takes over.
    tsl::Holder player{m_player};
    for (const tsl::Variable* list : {&v_when_hit, &v_when_kill, &v_when_critical})
      player[*list] = tsl::NewArray();
  }
  // A started bubble at (p_x, p_y).
  static world::CInstance* Bubble(double p_x = 500, double p_y = 2000) {
    world::CInstance* bubble = Make(game::assets::o_friendly_bubble, p_x, p_y);
    Set(bubble, v_real_depth, 0);
    Var(bubble, v_entity_start)();
    return bubble;
  }
};

TEST_F(FriendlyBubbleTest, ItRisesAndComesBackInBelowTheRoomWithFullLife) {
  world::CInstance* bubble = Bubble();
  EXPECT_EQ(Var(bubble, v_type).Int64(), 2) << "a creature to the tools";
  EXPECT_TRUE(bool(Var(bubble, v_is_friendly_item)));
  EXPECT_EQ(Var(bubble, v_explosion_range).Real(), 125);
  for (int i = 0; i < 60; ++i) StepOcean({bubble->id});
  EXPECT_LT(Var(bubble, v_y).Real(), 2000);
  EXPECT_EQ(Var(bubble, v_dir).Real(), 90);
  // The level's manager gives the new spot: one jellyfish area, a single point wide.
  world::CInstance* level = Spawn(game::assets::o_level_setup);
  Set(level, v_jellyfish_areas, tsl::NewArray({tsl::NewArray({700, 50, 700, 50})}));
  Set(level, v_get_random_area_position,
      tsl::Method(tsl_Script_anon_40_6658_40_tsl_Object_o_level_setup_Create_0, level));
  Set(bubble, v_life, 10);
  Set(bubble, v_y, -100);
  StepOcean({bubble->id});
  ASSERT_TRUE(Alive(bubble->id)) << "leaving the room does not destroy it";
  EXPECT_EQ(Var(bubble, v_x).Real(), 700);
  EXPECT_GT(Var(bubble, v_y).Real(), kViewSide - kBoxSide * 2) << "below the room";
  EXPECT_EQ(Var(bubble, v_life).Real(), 60);
}

// A hit squashes and flashes the bubble, shows its health bar, shakes the screen (twice as hard for
// a critical hit) and plays the creatures' hit sound only when their shared delay has run out; for
// 30 steps it then slows toward 30 % of its cruise, after which it climbs back.
TEST_F(FriendlyBubbleTest, AHitShakesFlashesAndSlowsItForThirtySteps) {
  const struct {
    bool critical;
    double sound_delay, shake, sound_delay_after;
  } cases[] = {{false, 0, 2, 2}, {true, 0, 4, 2}, {false, 1, 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "critical " << c.critical << ", sound delay " << c.sound_delay);
    world::CInstance* bubble = Bubble();
    for (int i = 0; i < 200; ++i) StepOcean({bubble->id});
    ASSERT_NEAR(Var(bubble, v_vel).Real(), 0.3, 0.01) << "at its cruise";
    tsl::global[v_hurt_delay_sound] = c.sound_delay;
    tsl::global[v_camera_shake_holders] = tsl::NewArray();
    damage_entity(-4, Value(bubble->id), 1, 0, 0, c.critical);
    const Value shakes = tsl::global[v_camera_shake_holders];
    ASSERT_EQ(shakes.Length(), 1);
    EXPECT_EQ(Value(shakes[0][v_offset]).Real(), c.shake);
    EXPECT_EQ(Value(shakes[0][v_decrease]).Real(), 0.6);
    EXPECT_EQ(tsl::global[v_hurt_delay_sound].Get().Real(), c.sound_delay_after);
    EXPECT_EQ(Var(bubble, v_delay_white).Real(), 18) << "one and a half flashes";
    EXPECT_EQ(Var(bubble, v_delay_health_bar).Real(), 60);
    EXPECT_EQ(Var(bubble, v_delay_white_health_bar).Real(), 24);
    double slowest = Var(bubble, v_vel).Real();
    for (int i = 1; i <= 30; ++i) {
      StepOcean({bubble->id});
      EXPECT_LT(Var(bubble, v_vel).Real(), slowest) << "slowing in step " << i;
      slowest = Var(bubble, v_vel).Real();
    }
    EXPECT_LT(slowest, 0.095) << "near 0.3 x 0.3 after thirty steps";
    EXPECT_GT(slowest, 0.09);
    StepOcean({bubble->id});
    EXPECT_GT(Var(bubble, v_vel).Real(), slowest) << "the slowdown is over";
    f_instance_destroy(Value(bubble->id));
  }
}

TEST_F(FriendlyBubbleTest, OutOfLifeItPopsInItsSixthCollectStepAndBecomesAnExplosion) {
  tsl::Holder{m_player}[v_total_bonus_friendly_bubble_damage] = 1;
  world::CInstance* bubble = Bubble();
  const int32_t id = bubble->id;
  damage_entity(-4, Value(id), 1, 0, 0);
  EXPECT_EQ(Var(bubble, v_delay_hit).Real(), 30);
  EXPECT_DOUBLE_EQ(Var(bubble, v_imagexscale).Real(), 1.6);
  // The range is the one at its creation, not at its pop.
  tsl::global[v_friendly_bubble_explosion_range] = 200;
  Set(bubble, v_life, 0);
  StepOcean({id});
  ASSERT_EQ(Var(bubble, v_state).Text(), "collect");
  const double depth = Var(bubble, v_depth).Real();
  int collect_steps = 1;
  while (Var(bubble, v_state).Text() == "collect" && collect_steps < 20) {
    StepOcean({id});
    ++collect_steps;
  }
  EXPECT_EQ(collect_steps, 6);
  EXPECT_EQ(Var(bubble, v_state).Text(), "collected");
  EXPECT_EQ(Var(bubble, v_depth).Real(), depth - 50);
  EXPECT_EQ(Var(bubble, v_sprite_index).Real(), game::assets::s_friendly_bubble_pop);
  EXPECT_EQ(f_instance_number(game::assets::o_bubble_explosion).Real(), 0);
  StepOcean({id});
  EXPECT_FALSE(Alive(id)) << "it goes in the step after its pop";
  ASSERT_EQ(f_instance_number(game::assets::o_bubble_explosion).Real(), 1);
  const Value explosion = f_instance_find(game::assets::o_bubble_explosion, 0);
  EXPECT_EQ(Value(explosion[v_explosion_range]).Real(), 125);
  EXPECT_EQ(Value(explosion[v_damage]).Real(), 8000) << "the explosion's own 4000, doubled by the bonus";
  EXPECT_EQ(Value(explosion[v_depth]).Real(), depth - 100);
  EXPECT_EQ(Value(explosion[v_sprite_index]).Real(), game::assets::s_bubble_explosion);
}

}  // namespace
