// The jellyfish parent in play: what its Create makes of a species' values, the first step's
// life scaling, the speed limit, touch damage to the player, the hit reaction, and the capture:
// the bubble, the rise, the fade of a catch that found no room, and the flight to the player (its
// arrival test) and the delivery of one that did.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/game/Builtin_Names.h"
#include "tests/game/Ocean_Life_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// when_hurt of the stand-in player: nothing.
script::RValue& IgnoreHurt(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int,
                           script::RValue**) {
  // The result slot is filled before the reference to it is returned, so a caller that reads the
  // answer finds undefined and not whatever the slot held before.
  script::RValueInitUndefined(&r_result);
  return r_result;
}

// The tests share one path: Started makes a jellyfish and runs its entity_start, Set puts it into
// the situation under test, and StepOcean or StepUntil advances it. Defeat sets up a capture,
// which the following steps then carry out.
class JellyfishParentTest : public OceanLifeTest {
 protected:
  void SetUp() override {
    OceanLifeTest::SetUp();
    // ResolveNames must come back empty before the seeding call below, which goes through one of
    // the two names it resolves. The ASSERT ends the set-up here otherwise.
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_part_system_exists, &t_random_set_seed}).empty());
    // A fixed seed makes the random draws repeat from run to run. The Create test needs this: it
    // expects two jellyfish to draw different values, which free draws could now and then miss.
    t_random_set_seed(7);
    tsl::Holder player{m_player};
    player[v_when_hurt] = tsl::Method(IgnoreHurt, m_player);
    player[v_knockvelh] = 0;
    player[v_knockvelv] = 0;
    player[v_knockback_resistance] = 0;
    // Both counts start at 0, so the capture tests can compare them with absolute numbers: 0 after
    // a catch that faded, 2 after a delivered pair.
    tsl::global[v_jellyfish_amount] = 0;
    tsl::global[v_jellyfishes_collected] = 0;
    tsl::global[v_player_inventory_open] = false;
  }
  // A started jellyfish of p_object at (p_x, p_y).
  static world::CInstance* Started(int32_t p_object, double p_x = 500, double p_y = 500) {
    world::CInstance* jellyfish = Make(p_object, p_x, p_y);
    // The depth and the multiplier are in place before entity_start runs. A multiplier of 0 adds
    // no extra jellyfish to a catch; a test that wants more sets it after this call and before the
    // capture.
    Set(jellyfish, v_real_depth, 0);
    Set(jellyfish, v_jellyfish_multiply_amount, 0);
    Var(jellyfish, v_entity_start)();
    return jellyfish;
  }
  // Steps the jellyfish until p_done holds or p_most steps have passed; the steps taken.
  template <typename Done>
  static int StepUntil(int32_t p_id, int p_most, Done&& p_done) {
    // p_done is asked after a step, not before the first, so a condition that already holds still
    // costs one step and gives 1. The -1 for running out of steps lets callers check for success
    // with a result above 0. A p_done that waits for the jellyfish to go must test its id, not
    // read through its pointer.
    for (int step = 1; step <= p_most; ++step) {
      StepOcean({p_id});
      if (p_done()) return step;
    }
    return -1;
  }
  // The jellyfish defeated: its life at 0, as a hit leaves it.
  static void Defeat(world::CInstance* p_jellyfish) {
    // The old life is saved before it is zeroed. In the other order both variables would hold 0
    // and the drop in life would not show.
    Set(p_jellyfish, v_last_life, Var(p_jellyfish, v_life));
    Set(p_jellyfish, v_life, 0);
  }
};

// These jellyfish come from Make alone, without entity_start or a step, so the values checked are
// the ones the Create chain leaves behind.
TEST_F(JellyfishParentTest, TheCreateChain_TakesTheSpeciesValuesAndStartsItsOwn) {
  world::CInstance* first = Make(game::assets::o_jellyfish_shallows_green);
  world::CInstance* second = Make(game::assets::o_jellyfish_shallows_green);
  EXPECT_EQ(Var(first, v_type).Real(), 2);
  EXPECT_EQ(Var(first, v_vel_start).Real(), 2.5) << "the species' speed";
  EXPECT_EQ(Var(first, v_vel).Real(), 0);
  EXPECT_EQ(Var(first, v_life_max).Real(), 12);
  EXPECT_EQ(Var(first, v_state).Text(), "move");
  // The scale is the wanted width over the sprite's width: multiplied by kBoxSide it gives 38
  // pixels again, whatever size the test sprite has.
  EXPECT_DOUBLE_EQ(Var(first, v_bubble_xscl).Real(), 38.0 / kBoxSide) << "a bubble 38 pixels wide";
  EXPECT_EQ(Var(first, v_bubble_overlay_number).Real(), kBoxFrames);
  EXPECT_EQ(Var(first, v_bar_yoffset).Real(), kBoxSide / 2 - 1) << "the box's bottom below the origin";
  EXPECT_EQ(Var(first, v_knockback_resistance).Real(), 0.3) << "the species' value after the parents'";
  EXPECT_EQ(Var(first, v_bubble_pvfx).Real(), -1);
  EXPECT_EQ(Var(first, v_surf).Real(), -1);
  for (world::CInstance* jellyfish : {first, second}) {
    // The variance multiplies the swimming speed, and its bounds are reciprocal: with a speed of
    // 2.5 the jellyfish swims at between about 2.27 and 2.75. The 1e-12 allows for rounding in the
    // division.
    EXPECT_GE(Var(jellyfish, v_vel_variance).Real(), 1 / 1.1 - 1e-12);
    EXPECT_LE(Var(jellyfish, v_vel_variance).Real(), 1.1);
    EXPECT_GE(Var(jellyfish, v_jellyfish_boost_delay).Real(), 0);
    // The upper end is excluded: a delay may start at 0 but not at 120.
    EXPECT_LT(Var(jellyfish, v_jellyfish_boost_delay).Real(), 120);
  }
  EXPECT_NE(Var(first, v_jellyfish_boost_delay).Real(), Var(second, v_jellyfish_boost_delay).Real())
      << "two jellyfish of one species are out of step";
  EXPECT_NE(Var(first, v_bubble_texture_time_vel).Real(), Var(second, v_bubble_texture_time_vel).Real());
}

TEST_F(JellyfishParentTest, TheFirstStep_ScalesLifeOnceByTheLevelAndTheRarity) {
  tsl::global[v_jellyfish_extra_health] = 0.5;
  world::CInstance* jellyfish = Started(game::assets::o_jellyfish_shallows_green);
  // The rarity is set after entity_start and still counts, because the scaling waits for the first
  // step.
  Set(jellyfish, v_jellyfish_type, 2);  // golden: three times the health
  StepOcean({jellyfish->id});
  // The level's extra health is a fraction on top of 1, and the rarity multiplies the result: 12 x
  // (1 + 0.5) = 18, then 18 x 3 = 54. The current life is raised along with the maximum, so the
  // jellyfish starts at full health.
  EXPECT_DOUBLE_EQ(Var(jellyfish, v_life_max).Real(), 12 * 1.5 * 3);
  EXPECT_DOUBLE_EQ(Var(jellyfish, v_life).Real(), 12 * 1.5 * 3);
  // The level value changes so that a second scaling would show: worked out afresh, the maximum
  // would become 12 x 3 x 3 = 108.
  tsl::global[v_jellyfish_extra_health] = 2;
  StepOcean({jellyfish->id});
  EXPECT_DOUBLE_EQ(Var(jellyfish, v_life_max).Real(), 54) << "scaled once only";
}

TEST_F(JellyfishParentTest, TheSpeedLimit_FollowsTheModifiersWithinItsBounds) {
  struct Row {
    double own_speed, level_speed, own_slow, level_slow, factor;
  };
  // The raises add up, the slows add up, and the two sums are multiplied: (1 + 0.5) x (1 - 0.2) =
  // 1.2 and (1 + 0.5) x (1 - 0.1) = 1.35. Simple addition would give 1.3 and 1.4. The second and
  // third rows come out at -1 and -0.5 and are held at 0.15, so the jellyfish keeps a little
  // speed.
  const Row rows[] = {{0, 0, 0, 0, 1},
                      {0, -2, 0, 0, 0.15},
                      {0, 0, 0, 1.5, 0.15},
                      {0.5, 0, 0.2, 0, 1.2},
                      {0.25, 0.25, 0, 0.1, 1.35}};
  for (const Row& row : rows) {
    world::CInstance* jellyfish = Started(game::assets::o_jellyfish_shallows_green);
    tsl::global[v_jellyfish_speed_increase] = row.level_speed;
    tsl::global[v_jellyfish_slow_increase] = row.level_slow;
    Set(jellyfish, v_speed_increase, row.own_speed);
    Set(jellyfish, v_slow_increase, row.own_slow);
    StepOcean({jellyfish->id});
    EXPECT_NEAR(Var(jellyfish, v_vel_max).Real(), 2.5 * row.factor, 1e-12) << row.factor;
    // Since the step clears the jellyfish's own modifiers, an effect that is to last must set them
    // again before every step.
    EXPECT_EQ(Var(jellyfish, v_speed_increase).Real(), 0) << "the jellyfish's own raise lasts one step";
    EXPECT_EQ(Var(jellyfish, v_slow_increase).Real(), 0);
  }
}

TEST_F(JellyfishParentTest, TouchDamage_TakesTheResistanceAndCountsOnlyAbove500) {
  struct Row {
    double touch_damage, resistance, oxygen_lost;
  };
  // The resistance divides the damage by 1 + resistance: 20000 / (1 + 3) = 5000. The 500 and 501
  // rows stand on either side of the threshold, and 501 shows that the whole damage is taken, not
  // just the part above 500.
  const Row rows[] = {{20000, 3, 5000}, {500, 0, 0}, {501, 0, 501}, {40000, 0, 40000}};
  for (const Row& row : rows) {
    tsl::Holder player{m_player};
    // The oxygen is refilled for each row, so the loss is measured from 100000 and does not add up
    // over the rows.
    player[v_oxygen] = 100000;
    player[v_total_bonus_damage_resistance] = row.resistance;
    world::CInstance* jellyfish = Started(game::assets::o_jellyfish_magma_blue, 2000, 2000);
    Set(jellyfish, v_touch_damage, row.touch_damage);
    StepOcean({jellyfish->id});
    EXPECT_DOUBLE_EQ(100000 - Value(player[v_oxygen]).Real(), row.oxygen_lost) << row.touch_damage;
    // The jellyfish goes before the next row makes its own at the same place, so two of them
    // cannot touch the player together.
    f_instance_destroy(Value(int(jellyfish->id)));
  }
}

TEST_F(JellyfishParentTest, NoTouchDamage_WithUnlimitedOxygenOrAnInvulnerablePlayer) {
  tsl::Holder player{m_player};
  world::CInstance* jellyfish = Started(game::assets::o_jellyfish_magma_blue, 2000, 2000);
  tsl::global[v_debug_cheats][v_unlimited_oxygen] = true;
  StepOcean({jellyfish->id});
  EXPECT_EQ(Value(player[v_oxygen]).Real(), 100000);
  // The cheat is off again before the player becomes invulnerable; otherwise it alone could
  // explain the second step's unchanged oxygen.
  tsl::global[v_debug_cheats][v_unlimited_oxygen] = false;
  player[v_invulnerable] = true;
  StepOcean({jellyfish->id});
  EXPECT_EQ(Value(player[v_oxygen]).Real(), 100000);
}

TEST_F(JellyfishParentTest, AHit_SquashesFlashesAndRestartsTheStroke_ADeadJellyfishStaysDead) {
  world::CInstance* jellyfish = Started(game::assets::o_jellyfish_glacial_red);
  tsl::global[v_hurt_delay_sound] = 0;
  damage_entity(-4, Value(int(jellyfish->id)), 10, 0, 0);
  EXPECT_EQ(Var(jellyfish, v_state).Text(), "hurt");
  EXPECT_DOUBLE_EQ(Var(jellyfish, v_imagexscale).Real(), 1.4);
  // The two scales are reciprocal, 1.4 and about 0.714, so the squash keeps the drawn area the
  // same.
  EXPECT_DOUBLE_EQ(Var(jellyfish, v_imageyscale).Real(), 1 / 1.4);
  EXPECT_EQ(Var(jellyfish, v_delay_white).Real(), 18);
  EXPECT_EQ(Var(jellyfish, v_delay_hit).Real(), 30);
  EXPECT_EQ(Var(jellyfish, v_jellyfish_boost_delay).Real(), 0);
  EXPECT_FALSE(Var(jellyfish, v_jellyfish_boost));
  EXPECT_EQ(Var(jellyfish, v_delay_check_destroy).Real(), 60);
  EXPECT_EQ(Value(tsl::global[v_hurt_delay_sound]).Real(), 2)
      << "the hurt sound played and holds the others back";
  // A cool-down of 1 is still running. Had the second hit sounded, it would have put the value
  // back to 2, so a value still at 1 proves the silence.
  tsl::global[v_hurt_delay_sound] = 1;
  Set(jellyfish, v_state, "dead"_s);
  damage_entity(-4, Value(int(jellyfish->id)), 10, 0, 0);
  EXPECT_EQ(Var(jellyfish, v_state).Text(), "dead");
  EXPECT_EQ(Var(jellyfish, v_delay_hit).Real(), 30);
  EXPECT_EQ(Value(tsl::global[v_hurt_delay_sound]).Real(), 1) << "a hit within the throttle is silent";
}

TEST_F(JellyfishParentTest, TheHurtState_PlaysTheIdleAnimationOnceThenSwimsAgain) {
  world::CInstance* jellyfish = Started(game::assets::o_jellyfish_glacial_red);
  // One point of damage leaves the jellyfish alive, so the hurt state ends in swimming and not in
  // a capture.
  damage_entity(-4, Value(int(jellyfish->id)), 1, 0, 0);
  const int steps = StepUntil(jellyfish->id, 100, [&] { return Var(jellyfish, v_state).Text() == "move"; });
  ASSERT_GT(steps, 0);
  // The state changes on the step that reaches the idle animation's last frame, while the idle
  // sprite is still shown.
  EXPECT_EQ(Var(jellyfish, v_sprite_index).Real(), game::assets::s_jellyfish_glacial_red_idle);
  EXPECT_EQ(Var(jellyfish, v_image_index).Real(), kBoxFrames - 1);
}

TEST_F(JellyfishParentTest, ACaughtJellyfishWithoutRoom_IsBubbledRisesAndFadesAway) {
  // The player's one slot is full of another species.
  const Value inventory = tsl::Holder{m_player}[v_inventory];
  // -1 means that nothing was added. The slot must really be taken here, or the catch below would
  // find room and fly to the player.
  ASSERT_NE(inventory_add(inventory, 0, 0, 4), -1);
  world::CInstance* jellyfish = Started(game::assets::o_jellyfish_shallows_pink);
  // The id is copied because the jellyfish is destroyed before the test ends, and Alive must then
  // be asked without touching the instance.
  const int32_t id = jellyfish->id;
  const double depth = Var(jellyfish, v_depth).Real();
  Set(jellyfish, v_delay_collect, 3);
  Defeat(jellyfish);
  StepOcean({id});
  EXPECT_EQ(Var(jellyfish, v_state).Text(), "collect");
  // The step that entered collect is the first of the four, and the loop takes the other three.
  // The bubble is checked before each step, so the last one is free to capture.
  for (int wait = 0; wait < 3; ++wait) {
    EXPECT_FALSE(Var(jellyfish, v_do_draw_bubble)) << "waiting its delay_collect, step " << wait;
    StepOcean({id});
  }
  ASSERT_EQ(Var(jellyfish, v_state).Text(), "collected") << "captured on the fourth step in collect";
  EXPECT_TRUE(Var(jellyfish, v_do_draw_bubble));
  // A lower depth is drawn in front, so the bubbled catch moves ahead of things at its former
  // depth.
  EXPECT_EQ(Var(jellyfish, v_depth).Real(), depth - 50);
  EXPECT_EQ(Var(jellyfish, v_sprite_index).Real(), game::assets::s_jellyfish_shallows_pink_idle)
      << "its dead sprite";
  EXPECT_EQ(Var(jellyfish, v_bubble_white).Real(), 12);
  EXPECT_TRUE(t_part_system_exists(Var(jellyfish, v_bubble_pvfx)));
  EXPECT_EQ(Var(jellyfish, v_slots_added).Real(), -1);
  EXPECT_TRUE(tsl::Holder{m_player}[v_is_inventory_full]) << "the full notice pops";
  // The particle system's handle is kept in the test, since the jellyfish's own variable is gone
  // by the time the handle is checked.
  const Value bubble = Var(jellyfish, v_bubble_pvfx);
  const int rose = StepUntil(id, 100, [&] { return Var(jellyfish, v_delay_death).Real() >= 60; });
  EXPECT_EQ(rose, 60) << "the bubble rises for 60 steps";
  // The opacity is still whole when the rise ends: the fade comes after it, not during it.
  EXPECT_EQ(Var(jellyfish, v_image_alpha).Real(), 1);
  const int faded = StepUntil(id, 2000, [&] { return !Alive(id); });
  ASSERT_GT(faded, 0) << "the undelivered bubble fades out and goes";
  EXPECT_FALSE(t_part_system_exists(bubble)) << "its particles go with it";
  EXPECT_EQ(Value(tsl::global[v_jellyfish_amount]).Real(), 0);
}

TEST_F(JellyfishParentTest, ADeliveredCatch_FliesToThePlayerAndRaisesTheShownCounts) {
  tsl::Holder player{m_player};
  player[v_x] = 300;
  player[v_y] = 500;
  // The slot is fetched once and read again after the capture and after the delivery; it refers to
  // the inventory's own slot, so later changes show through it.
  const Value slot = Value(player[v_inventory])[v_slots][0];
  world::CInstance* jellyfish = Started(game::assets::o_jellyfish_shallows_pink);
  const int32_t id = jellyfish->id;
  // A multiplier of 1: the catch is two jellyfish.
  Set(jellyfish, v_jellyfish_multiply_amount, 1);
  Defeat(jellyfish);
  ASSERT_GT(StepUntil(id, 5, [&] { return Var(jellyfish, v_state).Text() == "collected"; }), 0);
  // The catch is in the player's inventory at once; its number shows it only at the delivery.
  EXPECT_EQ(Value(slot[v_jellyfish][v_id]).Real(), Var(jellyfish, v_jellyfish_id).Real());
  EXPECT_EQ(Value(slot[v_jellyfish][v_type]).Real(), Var(jellyfish, v_jellyfish_type).Real());
  EXPECT_EQ(Value(slot[v_jellyfish][v_quantity]).Real(), 2);
  EXPECT_EQ(Value(slot[v_text_quantity]).Real(), 0);
  EXPECT_FALSE(player[v_is_inventory_full]);
  const int delivered = StepUntil(id, 1000, [&] { return !Alive(id); });
  ASSERT_GT(delivered, 90) << "60 steps of rise and 30 of waiting come first";
  EXPECT_EQ(Value(slot[v_text_quantity]).Real(), 2);
  // Both totals rise by the number of jellyfish in the catch, 2, and not by one for the catch.
  EXPECT_EQ(Value(tsl::global[v_jellyfish_amount]).Real(), 2);
  EXPECT_EQ(Value(tsl::global[v_jellyfishes_collected]).Real(), 2);
  EXPECT_DOUBLE_EQ(Value(player[v_springxscale]).Real(), 1.15) << "the player squashes at the delivery";
}

// The flight's arrival test, one step from a set place, heading and speed: within 4 pixels the
// bubble is delivered; nearer than 16 it is delivered when its next step would take it further
// away; otherwise it moves on toward the player.
TEST_F(JellyfishParentTest, TheFlight_ArrivesNearThePlayerOrWhenItsNextStepWouldLeadAway) {
  struct Case {
    const char* name;
    double distance;  // east of the bubble
    double heading;   // degrees
    double speed;     // before the step's easing; from 0 the step stays short of the player
    bool delivered;
  };
  // Speed 0 in the 4 and 5 pixel rows rules out an overshoot, leaving the distance alone to
  // decide, with 4 itself counting as arrived. At 10 pixels, 8 along heading 170 would leave the
  // bubble almost 18 away, so it is delivered; along heading 0 it would end about 2 short, so it
  // flies on. At 20 pixels the turning-away rule does not apply yet.
  const Case cases[] = {{"within 4 pixels", 3, 0, 8, true},
                        {"4 pixels away, heading to it, slow", 4, 0, 0, true},
                        {"5 pixels away, heading to it, slow", 5, 0, 0, false},
                        {"10 pixels away, heading away", 10, 170, 8, true},
                        {"10 pixels away, heading to it", 10, 0, 8, false},
                        {"20 pixels away, heading away", 20, 170, 8, false}};
  tsl::Holder player{m_player};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world::CInstance* jellyfish = Started(game::assets::o_jellyfish_shallows_pink);
    const int32_t id = jellyfish->id;
    Defeat(jellyfish);
    ASSERT_GT(StepUntil(id, 5, [&] { return Var(jellyfish, v_state).Text() == "collected"; }), 0);
    // slots_added is a list when the catch found room and -1 when it did not, and a catch without
    // room would fade instead of flying.
    ASSERT_GT(Var(jellyfish, v_slots_added).Length(), 0) << "the catch went in";
    // Risen, waited, flying at full steering, the capture's kick spent.
    Set(jellyfish, v_knockvelh, 0);
    Set(jellyfish, v_knockvelv, 0);
    Set(jellyfish, v_delay_death, 60);
    Set(jellyfish, v_delay_to_player, 100);
    Set(jellyfish, v_dir_to_player_lerp, 1);
    Set(jellyfish, v_dir_to_player, c.heading);
    Set(jellyfish, v_vel_to_player, c.speed);
    // The capture steps may have moved the bubble, so it is put back at (500, 500) to make the
    // distance to the player exactly the row's.
    Set(jellyfish, v_x, 500);
    Set(jellyfish, v_y, 500);
    player[v_x] = 500 + c.distance;
    player[v_y] = 500;
    StepOcean({id});
    EXPECT_EQ(!Alive(id), c.delivered);
    // The position is read only while the jellyfish is alive, as a delivered one has been
    // destroyed.
    if (!c.delivered) {
      EXPECT_NE(Var(jellyfish, v_x).Real(), 500) << "it moves on";
    }
    if (Alive(id)) f_instance_destroy(Value(id));
    const Value inventory = player[v_inventory];
    // The inventory is emptied so that what one case caught cannot keep the next catch from
    // fitting.
    inventory_clear(inventory);
  }
}

TEST_F(JellyfishParentTest, ACatchWhileThePlayerIsDead_LeavesTheInventoryAlone) {
  tsl::Holder player{m_player};
  player[v_state] = "dead"_s;
  world::CInstance* jellyfish = Started(game::assets::o_jellyfish_shallows_pink);
  const int32_t id = jellyfish->id;
  Defeat(jellyfish);
  ASSERT_GT(StepUntil(id, 5, [&] { return Var(jellyfish, v_state).Text() == "collected"; }), 0);
  EXPECT_EQ(Var(jellyfish, v_slots_added).Real(), -1);
  EXPECT_EQ(Value(Value(player[v_inventory])[v_slots][0][v_jellyfish][v_quantity]).Real(), 0);
  // The flag is raised although the slot is empty, so it tells that a catch was not taken in, not
  // that the slots are full.
  EXPECT_TRUE(player[v_is_inventory_full]) << "treated as a catch that did not fit";
}

TEST_F(JellyfishParentTest, TheEndStep_TurnsToTheSwimmingSideAndHoldsWhilePaused) {
  world::CInstance* jellyfish = Started(game::assets::o_jellyfish_shallows_green);
  Set(jellyfish, v_velh, -3);
  // Step event number 2 is the End Step, run here by itself so that no ordinary step changes the
  // speed just set.
  ASSERT_TRUE(world::PerformEventSafe(jellyfish, jellyfish, world::EventKind::Step, 2));
  EXPECT_EQ(Var(jellyfish, v_sidex).Real(), -1);
  EXPECT_LT(Var(jellyfish, v_imagexscale).Real(), 0);
  const double time = Var(jellyfish, v_dir_shader_time).Real();
  tsl::global[v_pause] = true;
  // The speed now points the other way, so a side still at -1 shows that the paused event did not
  // turn the jellyfish, and the unchanged shader time that its animation stood still.
  Set(jellyfish, v_velh, 3);
  ASSERT_TRUE(world::PerformEventSafe(jellyfish, jellyfish, world::EventKind::Step, 2));
  EXPECT_EQ(Var(jellyfish, v_sidex).Real(), -1);
  EXPECT_EQ(Var(jellyfish, v_dir_shader_time).Real(), time);
}

}  // namespace
