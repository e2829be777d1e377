// The companions beside a stand-in player: a robot flies in to its slot above the player and
// hovers there, looks for the nearest block within 200 pixels (the first visited of equals, and
// the first within 20 pixels at once; no search for a dead player or without leave to attack,
// though a started charge fires), charges and fires a bolt that sets a plasma shot on each
// block it touches once; a starfish lands on its point (at once when told to travel
// immediately), picks the nearest jellyfish that is no friend (while it may attack, whatever the
// player's state), charges at its fire rate and shoots a bubble of the bubble gun with its own
// damage and look.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/game/Builtin_Names.h"
#include "tests/game/Ocean_Life_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

inline constinit tsl::Variable t_made{"made"};

// create_plasma(x, y, block, dir) of the stand-in plasma gun: a bare plasma shot at (x, y), its
// block and direction kept; the gun counts the shots in `made`.
script::RValue& StandInCreatePlasma(script::VVObjectBase* p_self, script::VVObjectBase*,
                                    script::RValue& r_result, int, script::RValue** p_args) {
  tsl::Holder gun{p_self};
  gun[t_made] = Value(gun[t_made]) + 1;
  const Value shot =
      f_instance_create_depth(Value::Copy(*p_args[0]), Value::Copy(*p_args[1]), 0, game::assets::o_vfx);
  shot[v_resource_block] = Value::Copy(*p_args[2]);
  shot[v_dir] = Value::Copy(*p_args[3]);
  return tsl::Return(r_result, shot);
}

// create_bubble(x, y, dir, damage, critical) of the stand-in bubble gun: a bare bubble whose
// damage is the base given and whose criticality is the flag.
script::RValue& StandInCreateBubble(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result,
                                    int, script::RValue** p_args) {
  const Value bubble =
      f_instance_create_depth(Value::Copy(*p_args[0]), Value::Copy(*p_args[1]), 0, game::assets::o_vfx);
  bubble[v_dir] = Value::Copy(*p_args[2]);
  bubble[v_damage] = Value::Copy(*p_args[3]);
  bubble[v_is_critical] = Value::Copy(*p_args[4]);
  return tsl::Return(r_result, bubble);
}

class CompanionsTest : public OceanLifeTest {
 protected:
  void SetUp() override {
    OceanLifeTest::SetUp();
    ASSERT_TRUE(
        tsl::ResolveNames({&t_made}, {&t_random_set_seed, &t_instance_number, &t_instance_find}).empty());
    t_random_set_seed(9);
    tsl::global[v_transitioning] = false;
    tsl::global[v_flashing_effects_amount] = 1;
    tsl::Holder player{m_player};
    player[v_sidex] = 1;
    player[v_current_tool] = false;
    player[v_when_hit] = tsl::NewArray();
    player[v_when_kill] = tsl::NewArray();
    player[v_when_critical] = tsl::NewArray();
    for (const tsl::Variable* total : {&v_total_bonus_robot_fire_rate, &v_total_bonus_robot_penetration,
                                       &v_total_bonus_robot_damage, &v_total_bonus_starfish_fire_rate,
                                       &v_total_bonus_starfish_damage, &v_total_bonus_bubble_critical_chance})
      player[*total] = 0;
    player[v_robot_trigger_lightning] = false;
    m_plasma_gun = Spawn(game::assets::o_plasma_gun);
    tsl::Holder{m_plasma_gun}[t_made] = 0;
    tsl::Holder{m_plasma_gun}[v_create_plasma] = tsl::Method(StandInCreatePlasma, m_plasma_gun);
    m_bubble_gun = Spawn(game::assets::o_bubble_gun);
    tsl::Holder{m_bubble_gun}[v_create_bubble] = tsl::Method(StandInCreateBubble, m_bubble_gun);
  }
  static double Of(world::CInstance* p_instance, const tsl::Variable& p_name) {
    return Var(p_instance, p_name).Real();
  }
  static std::string State(world::CInstance* p_instance) { return Var(p_instance, v_state).Text(); }
  // One step of the listed instances, as many times as asked.
  static void Steps(const std::vector<int32_t>& p_ids, int p_count) {
    for (int i = 0; i < p_count; ++i) StepOcean(p_ids);
  }
  // A robot in slot p_slot, created 20 pixels below its slot's goal for a player at (2000, 2000).
  world::CInstance* Robot(double p_slot = 90) {
    world::CInstance* robot = Make(game::assets::o_robot_friend, 2000, 1990);
    Set(robot, v_player_dir, p_slot);
    Set(robot, v_dir, p_slot + 40);
    Set(robot, v_index, 0);
    return robot;
  }
  // A robot that has arrived and rested: hovering, searching when its timer comes.
  world::CInstance* HoveringRobot() {
    world::CInstance* robot = Robot();
    for (int i = 0; i < 400 && State(robot) != "idle"; ++i) StepOcean({robot->id});
    Set(robot, v_delay_start, 0);
    return robot;
  }
  // A hovering robot whose search is due in its next step, its body drawn at (2000, 1948) (the
  // search measures from the body as the last step drew it).
  world::CInstance* SearchingRobot() {
    world::CInstance* robot = HoveringRobot();
    Set(robot, v_delay_attack, 90);
    tsl::Holder body{robot};
    body[v_x] = 2000;
    body[v_y] = 1948;
    body[v__xoffset] = 0;
    body[v__yoffset] = 0;
    return robot;
  }
  // A block stand-in of kind 1 at (p_x, p_y): a started crystal block.
  world::CInstance* Block(double p_x, double p_y) {
    world::CInstance* block = Make(game::assets::o_crystal_block_01, p_x, p_y);
    Set(block, v_real_depth, 0);
    Var(block, v_entity_start)();
    Set(block, v_invulnerable, false);
    return block;
  }
  world::CInstance* Jellyfish(double p_x, double p_y) {
    world::CInstance* jellyfish = Make(game::assets::o_jellyfish_shallows_pink, p_x, p_y);
    Set(jellyfish, v_real_depth, 0);
    Set(jellyfish, v_jellyfish_multiply_amount, 0);
    Var(jellyfish, v_entity_start)();
    Set(jellyfish, v_invulnerable, false);
    return jellyfish;
  }
  world::CInstance* Starfish(double p_goal_x, double p_goal_y, bool p_immediately = false) {
    world::CInstance* starfish = Make(game::assets::o_starfish_friend, p_goal_x - 60, p_goal_y);
    Set(starfish, v_index, 0);
    Set(starfish, v_goal_x, p_goal_x);
    Set(starfish, v_goal_y, p_goal_y);
    Set(starfish, v_starfish_travel_immediately, p_immediately);
    return starfish;
  }
  world::CInstance* m_plasma_gun = nullptr;
  world::CInstance* m_bubble_gun = nullptr;
};

TEST_F(CompanionsTest, ARobot_FliesInAsASilhouetteLandsAndHovers52PixelsAboveThePlayer) {
  world::CInstance* robot = Robot();
  Set(robot, v_delay_start, 3);
  Steps({robot->id}, 3);
  EXPECT_EQ(Of(robot, v_x), 2000) << "it waits where it was made";
  int steps = 0;
  while (State(robot) == "in" && steps < 300) {
    StepOcean({robot->id});
    ++steps;
    if (State(robot) == "in") {
      EXPECT_EQ(Of(robot, v_delay_white), 12) << "white while it flies";
    }
  }
  ASSERT_EQ(State(robot), "idle");
  EXPECT_EQ(Of(robot, v_delay_white), 24) << "the landing flash";
  EXPECT_DOUBLE_EQ(Of(robot, v_spring_xscl), 1.4);
  // It follows and bobs for 200 steps without facing, wandering or searching.
  tsl::Holder{m_player}[v_sidex] = -1;
  Steps({robot->id}, 150);
  EXPECT_EQ(Of(robot, v_sidex), 1) << "no facing during the rest";
  EXPECT_EQ(Of(robot, v_xoffset_goal), 0) << "no wander during the rest";
  Steps({robot->id}, 300);
  EXPECT_EQ(Of(robot, v_sidex), -1) << "it faces the player's way after the rest";
  EXPECT_NEAR(Of(robot, v_x), 2000 - 2, 0.5) << "2 pixels to the side it faces";
  EXPECT_NEAR(Of(robot, v_y), 2000 - 52, 0.5);
}

TEST_F(CompanionsTest, ARobotsSearch_ReachesExactly200PixelsAndPushesEveryRobotsNextSearchBack) {
  struct Row {
    double distance;
    bool attacks;
  };
  for (const Row& row : {Row{200, true}, Row{200.5, false}}) {
    SCOPED_TRACE(row.distance);
    world::CInstance* robot = SearchingRobot();
    world::CInstance* other = HoveringRobot();
    Set(other, v_delay_attack, 10);
    world::CInstance* block = Block(2000 + row.distance, 1948);
    StepOcean({robot->id});
    EXPECT_EQ(State(robot) == "attack", row.attacks);
    EXPECT_NEAR(Of(robot, v_delay_attack), row.attacks ? -12 * 0.8 : 91 * 0.5 * 0.8, 1e-9);
    EXPECT_NEAR(Of(other, v_delay_attack), 8, 1e-9) << "every robot's next search is pushed back";
    for (world::CInstance* done : {robot, other, block}) f_instance_destroy(Value(int(done->id)));
  }
}

TEST_F(CompanionsTest, ARobotsSearch_KeepsTheFirstOfEqualsAndStopsAtABlockWithin20Pixels) {
  struct Row {
    double first, second;  // the blocks' horizontal distances from the body, in visiting order
    double shoot_dir;      // 0: at the first block visited, right; 180: at the second, left
  };
  const Row rows[] = {
      {100, -100, 0},   // a tie does not replace the first
      {100, -50, 180},  // a strictly nearer one does
      {20, -5, 0},      // 20 pixels or nearer ends the search
      {21, -5, 180},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.first * 1000 + row.second);
    world::CInstance* robot = SearchingRobot();
    // A visit runs from the newest instance to the oldest.
    world::CInstance* second = Block(2000 + row.second, 1948);
    world::CInstance* first = Block(2000 + row.first, 1948);
    StepOcean({robot->id});
    ASSERT_EQ(State(robot), "attack");
    EXPECT_NEAR(Of(robot, v_shoot_dir), row.shoot_dir, 1e-9);
    for (world::CInstance* done : {robot, first, second}) f_instance_destroy(Value(int(done->id)));
  }
}

TEST_F(CompanionsTest, ADeadPlayerOrNoLeaveToAttack_StartsNoSearchButAChargeStillFires) {
  struct Row {
    const char* player_state;
    bool can_attack;
    bool goals_follow;  // the slot moves with the player
  };
  const Row rows[] = {{"dead", true, false}, {"swim", false, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.player_state);
    tsl::Holder player{m_player};
    player[v_state] = "swim"_s;
    world::CInstance* robot = SearchingRobot();
    world::CInstance* block = Block(2100, 1948);
    player[v_state] = Value(row.player_state);
    Set(robot, v_can_attack, row.can_attack);
    const double goal_x = Of(robot, v_goal_x);
    player[v_x] = 2040;
    StepOcean({robot->id});
    EXPECT_EQ(State(robot), "idle") << "no search";
    EXPECT_EQ(Of(robot, v_delay_attack), 90) << "nor does the search's counter run";
    EXPECT_EQ(Of(robot, v_goal_x) != goal_x, row.goals_follow);
    // A charge that had started fires all the same.
    Set(robot, v_state, "attack"_s);
    Set(robot, v_delay_shoot, 10);
    StepOcean({robot->id});
    EXPECT_EQ(State(robot), "idle");
    EXPECT_EQ(t_instance_number(game::assets::o_robot_projectile).Int(), 1) << "one bolt";
    for (const Value& done :
         {Value(int(robot->id)), Value(int(block->id)), t_instance_find(game::assets::o_robot_projectile, 0)})
      f_instance_destroy(done);
    player[v_x] = 2000;
  }
}

TEST_F(CompanionsTest, ARobot_ChargesElevenStepsAndFiresABoltWithThePlayersDamage) {
  tsl::Holder player{m_player};
  player[v_total_bonus_robot_damage] = 0.5;
  player[v_total_bonus_robot_penetration] = 2;
  world::CInstance* robot = HoveringRobot();
  world::CInstance* block = Block(Of(robot, v_x) + 100, Of(robot, v_y));
  Set(robot, v_delay_attack, 1000);
  int charge = 0;
  StepOcean({robot->id});
  ASSERT_EQ(State(robot), "attack");
  while (State(robot) == "attack" && charge < 50) {
    StepOcean({robot->id});
    ++charge;
  }
  EXPECT_EQ(charge, 11) << "p = 0, 0.1, ... 1";
  ASSERT_EQ(t_instance_number(game::assets::o_robot_projectile).Int(), 1);
  world::CInstance* bolt =
      world::FindInstanceById(t_instance_find(game::assets::o_robot_projectile, 0).Int());
  EXPECT_EQ(Of(bolt, v_damage), 45000) << "30000 x (1 + 0.5)";
  EXPECT_EQ(Of(bolt, v_penetration), 3) << "1 + the robot's 2";
  EXPECT_EQ(Of(bolt, v_vfx_color), 3175165);
  EXPECT_NEAR(Of(bolt, v_light_scale), 0.075, 1e-12);
  EXPECT_NEAR(std::remainder(Of(bolt, v_dir), 360), 0, 5) << "toward the block on its right";
  EXPECT_EQ(Var(robot, v_sprite_index).Real(), game::assets::s_robot_shoot);
  EXPECT_EQ(Of(robot, v_shoot_len_goal), 12) << "the lunge";
  (void)block;
}

TEST_F(CompanionsTest, ARobotsBolt_SetsOnePlasmaShotPerBlockOneBlockAStepThroughWalls) {
  world::CInstance* first = Block(1030, 1000);
  world::CInstance* second = Block(1034, 1000);
  world::CInstance* third = Block(1300, 1000);
  const Value bolt_id =
      f_instance_create_depth(1000, 1000, 0, game::assets::o_robot_projectile,
                              tsl::NewStruct({{v_dir, 0}, {v_player, Value(int(m_player->id))}}));
  world::CInstance* bolt = world::FindInstanceById(bolt_id.Int());
  tsl::Holder shot{bolt};
  shot[v_damage] = 777;
  shot[v_penetration] += 1;  // 2 blocks
  shot[v_create_plasma] = Var(m_plasma_gun, v_create_plasma);
  shot[v_can_trigger_lightning] = true;
  shot[v_vfx_color] = 255;
  tsl::global[v_all_collisions] = game::assets::o_crystal_block_01;  // walls it must ignore
  std::vector<double> made;
  for (int step = 0; step < 12; ++step) {
    StepOcean({bolt->id});
    made.push_back(Of(m_plasma_gun, t_made));
  }
  ASSERT_GE(made.size(), 6u);
  EXPECT_EQ(made.back(), 2) << "each block once, and penetration 2 ends it";
  for (size_t i = 1; i < made.size(); ++i) EXPECT_LE(made[i] - made[i - 1], 1) << "one block a step";
  EXPECT_TRUE(Var(bolt, v_destroy)) << "spent on its second touch";
  const Value shot_made = t_instance_find(game::assets::o_vfx, 0);
  EXPECT_EQ(Value(shot_made[v_dir]).Real(), 0) << "a plasma shot points nowhere in particular";
  EXPECT_EQ(Value(shot_made[v_damage]).Real(), 777);
  EXPECT_TRUE(Value(shot_made[v_can_trigger_lightning]));
  const double at_block = Value(shot_made[v_x]).Real();
  EXPECT_TRUE(at_block == 1030 || at_block == 1034) << "at the block's origin";
  (void)first, (void)second, (void)third;
}

TEST_F(CompanionsTest, ABoltThatLeavesTheRoom_FliesOnUntilItsLifeTimeRunsOut) {
  const Value bolt_id =
      f_instance_create_depth(3990, 1000, 0, game::assets::o_robot_projectile,
                              tsl::NewStruct({{v_dir, 0}, {v_player, Value(int(m_player->id))}}));
  world::CInstance* bolt = world::FindInstanceById(bolt_id.Int());
  Set(bolt, v_create_plasma, Var(m_plasma_gun, v_create_plasma));
  Set(bolt, v_can_trigger_lightning, false);
  Set(bolt, v_vfx_color, 255);
  int flying = 0;
  while (!Var(bolt, v_destroy) && flying < 500) {
    StepOcean({bolt->id});
    ++flying;
  }
  EXPECT_EQ(flying, 121) << "its life time of 120 counts down once a step";
  EXPECT_NEAR(Of(bolt, v_vel), 10 * std::pow(0.98, 121), 1e-9);
  int fading = 0;
  while (Alive(bolt_id.Int()) && fading < 50) {
    StepOcean({bolt->id});
    ++fading;
  }
  EXPECT_EQ(fading, 12) << "the fade-out";
}

TEST_F(CompanionsTest, AStarfish_LandsOnItsPointAtOnceWhenToldOrAfterItsFlight) {
  world::CInstance* at_once = Starfish(1500, 1500, true);
  StepOcean({at_once->id});
  EXPECT_EQ(State(at_once), "idle");
  EXPECT_EQ(Of(at_once, v_x), 1500);
  EXPECT_EQ(Of(at_once, v_delay_white), 24) << "the landing flash";
  EXPECT_DOUBLE_EQ(Of(at_once, v_spring_xscl), 1.4) << "the landing bump";
  world::CInstance* flying = Starfish(1800, 1500);
  int steps = 0;
  while (State(flying) == "in" && steps < 300) {
    StepOcean({flying->id});
    ++steps;
  }
  EXPECT_GT(steps, 3);
  EXPECT_EQ(Of(flying, v_x), 1800);
  EXPECT_EQ(Of(flying, v_y), 1500);
  EXPECT_EQ(Of(flying, v_delay_start), 200) << "then it rests";
}

TEST_F(CompanionsTest, AStarfish_PicksTheNearestJellyfishThatIsNoFriendAndShootsItsBubble) {
  struct Row {
    double fire_rate, damage_bonus;
    int period, charge;
    double damage;
  };
  for (const Row& row : {Row{0, 0, 120, 30, 200}, Row{1, 1, 60, 15, 400}}) {
    SCOPED_TRACE(row.fire_rate);
    tsl::Holder player{m_player};
    player[v_total_bonus_starfish_fire_rate] = row.fire_rate;
    player[v_total_bonus_starfish_damage] = row.damage_bonus;
    world::CInstance* starfish = Starfish(1000, 1000, true);
    StepOcean({starfish->id});
    Set(starfish, v_delay_start, 0);
    Set(starfish, v_delay_attack, 0);
    Set(starfish, v_delay_offset, 100000);  // no wander
    // Decoys nearer than the target: a friendly bubble, a block, an invulnerable jellyfish.
    world::CInstance* friendly = Jellyfish(1000, 960);
    Set(friendly, v_is_friendly_item, true);
    world::CInstance* block = Block(1000, 1040);
    world::CInstance* guarded = Jellyfish(950, 1000);
    world::CInstance* target = Jellyfish(1000, 900);
    world::CInstance* far = Jellyfish(1150, 1000);
    Set(guarded, v_invulnerable, true);
    int until_attack = 0;
    while (State(starfish) != "attack" && until_attack < 400) {
      StepOcean({starfish->id});
      ++until_attack;
    }
    EXPECT_EQ(until_attack, row.period + 1) << "the counter reaches the period first";
    EXPECT_NEAR(Of(starfish, v_shoot_dir), 90, 5) << "toward the jellyfish above, 100 away";
    int charge = 0;
    while (State(starfish) == "attack" && charge < 100) {
      StepOcean({starfish->id});
      ++charge;
    }
    EXPECT_EQ(charge, row.charge + 1);
    ASSERT_EQ(t_instance_number(game::assets::o_vfx).Int(), 1) << "one bubble";
    world::CInstance* bubble = world::FindInstanceById(t_instance_find(game::assets::o_vfx, 0).Int());
    EXPECT_EQ(Of(bubble, v_damage), row.damage);
    EXPECT_EQ(Of(bubble, v_spin_factor), 1);
    EXPECT_EQ(Var(bubble, v_vfx_sprite).Real(), game::assets::s_bubble);
    EXPECT_EQ(Var(bubble, v_sprite_index).Real(), game::assets::s_bubble_starfish) << "no critical chance";
    for (world::CInstance* done : {starfish, friendly, block, guarded, target, far, bubble})
      f_instance_destroy(Value(int(done->id)));
  }
}

TEST_F(CompanionsTest, AJellyfish201PixelsAway_IsNotShotAndTheCounterHalves) {
  world::CInstance* starfish = Starfish(1000, 1000, true);
  StepOcean({starfish->id});
  Set(starfish, v_delay_start, 0);
  Set(starfish, v_delay_attack, 120);
  // The search measures from the body as the last step drew it.
  Set(starfish, v__xoffset, 0);
  Set(starfish, v__yoffset, 0);
  world::CInstance* jellyfish = Jellyfish(1000, 1000 - 201);
  StepOcean({starfish->id});
  EXPECT_EQ(State(starfish), "idle");
  EXPECT_NEAR(Of(starfish, v_delay_attack), 121 * 0.5, 1e-9);
  Set(starfish, v_delay_attack, 120);
  tsl::Holder{jellyfish}[v_y] = 1000 - 200;
  Set(starfish, v__xoffset, 0);
  Set(starfish, v__yoffset, 0);
  StepOcean({starfish->id});
  EXPECT_EQ(State(starfish), "attack") << "200 away is in reach";
}

TEST_F(CompanionsTest, AStarfishSearches_OnlyWhileItMayAttackWhateverThePlayersState) {
  struct Row {
    bool can_attack;
    const char* player_state;
    bool attacks;
  };
  for (const Row& row : {Row{false, "swim", false}, Row{true, "dead", true}}) {
    SCOPED_TRACE(row.player_state);
    world::CInstance* starfish = Starfish(1000, 1000, true);
    StepOcean({starfish->id});
    Set(starfish, v_delay_start, 0);
    Set(starfish, v_delay_attack, 120);
    Set(starfish, v_can_attack, row.can_attack);
    tsl::Holder{m_player}[v_state] = Value(row.player_state);
    world::CInstance* jellyfish = Jellyfish(1000, 950);
    StepOcean({starfish->id});
    EXPECT_EQ(State(starfish) == "attack", row.attacks);
    EXPECT_EQ(Of(starfish, v_delay_attack), row.attacks ? -12 : 120) << "its counter runs only while it may";
    for (world::CInstance* done : {starfish, jellyfish}) f_instance_destroy(Value(int(done->id)));
    tsl::Holder{m_player}[v_state] = "swim"_s;
  }
}

TEST_F(CompanionsTest, WhilePaused_ACompanionKeepsEveryValue) {
  world::CInstance* robot = Robot();
  world::CInstance* starfish = Starfish(1500, 1500);
  Steps({robot->id, starfish->id}, 5);
  tsl::global[v_pause] = true;
  const double rx = Of(robot, v_x), sx = Of(starfish, v_x), bob = Of(robot, v_floating_time);
  Steps({robot->id, starfish->id}, 10);
  EXPECT_EQ(Of(robot, v_x), rx);
  EXPECT_EQ(Of(starfish, v_x), sx);
  EXPECT_EQ(Of(robot, v_floating_time), bob);
  EXPECT_EQ(Of(robot, v_image_speed), 0);
}

}  // namespace
