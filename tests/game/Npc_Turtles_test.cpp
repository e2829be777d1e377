// The island's turtles (par_npc and its seven kinds): what each is made with (sprites, state, the
// scenes' table, its methods), and what they do every frame: restarting, pausing while the player
// is near, answering a wave, walking, playing a scene with a partner, turning at random and
// freezing under the pause or the skill tree.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/Npc_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;
namespace assets = game::assets;

class NpcTurtleTest : public NpcTest {
 protected:
  static Value Turtle(int32_t p_object, double p_x) { return Make(p_object, p_x); }
  // A turtle made and put straight into p_state, the change already seen.
  static Value Standing(double p_x, const char* p_state) {
    const Value turtle = Turtle(assets::o_npc_01, p_x);
    turtle[v_state] = Value(p_state);
    turtle[v_last_state] = Value(p_state);
    turtle[v_npc_to_interact] = noone;
    turtle[v_house_to_enter] = noone;
    turtle[v_delay_random_side] = 0;
    turtle[v_point_goalx] = p_x;
    return turtle;
  }
  static std::string State(const Value& p_turtle) { return Value(p_turtle[v_state]).Text(); }
};

TEST_F(NpcTurtleTest, EachKind_WearsItsOwnSpritesAndStartsInTheRestartState) {
  const int32_t kinds[][3] = {
      {assets::o_npc_01, assets::s_npc_01_idle, assets::s_npc_01_move},
      {assets::o_npc_02, assets::s_npc_02_idle, assets::s_npc_02_move},
      {assets::o_npc_03, assets::s_npc_03_idle, assets::s_npc_03_move},
      {assets::o_npc_04, assets::s_npc_04_idle, assets::s_npc_04_move},
      {assets::o_npc_05, assets::s_npc_05_idle, assets::s_npc_05_move},
      {assets::o_npc_06, assets::s_npc_06_idle, assets::s_npc_06_move},
      {assets::o_npc_07, assets::s_npc_07_idle, assets::s_npc_07_move},
  };
  const std::set<double> answers = {405, 407, 408, 409, 413, 419};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind[0]);
    const Value turtle = Turtle(kind[0], 100);
    EXPECT_EQ(Value(turtle[v_sprites][v_idle]).Real(), kind[1]);
    EXPECT_EQ(Value(turtle[v_sprites][v_move]).Real(), kind[2]);
    EXPECT_EQ(State(turtle), "") << "par_entity's Create ran before par_npc's";
    EXPECT_EQ(Value(turtle[v_last_state]).Text(), "");
    EXPECT_EQ(Value(turtle[v_type]).Real(), 3);
    EXPECT_EQ(Value(turtle[v_life]).Real(), 10);
    EXPECT_EQ(f_abs(turtle[v_sidex]).Real(), 1);
    EXPECT_EQ(Value(turtle[v_house_to_enter]).Real(), noone);
    EXPECT_EQ(Value(turtle[v_interaction_leader]).Real(), noone);
    EXPECT_EQ(Value(turtle[v_player_response_delay]).Real(), -1);
    EXPECT_EQ(Value(turtle[v_bubble_sprite]).Real(), -1);
    EXPECT_EQ(answers.count(Value(turtle[v_my_player_response]).Real()), 1u);
  }
}

// Ten scenes of 2, 3, 3, 3, 3, 3, 3, 5, 3 and 2 steps; only step 2 of scene 3 has both turtles
// speak (408 each), every other step exactly one; every scene opens with the leader.
TEST_F(NpcTurtleTest, TheScenesTable_HasTenScenesOfThirtyStepsWithOneSharedStep) {
  const Value table = Value(Turtle(assets::o_npc_02, 100)[v_all_interactions]);
  const int lengths[] = {2, 3, 3, 3, 3, 3, 3, 5, 3, 2};
  ASSERT_EQ(table.Length(), 10);
  for (int scene = 0; scene < 10; ++scene) {
    SCOPED_TRACE(scene);
    const Value steps = table.At(scene);
    ASSERT_EQ(steps.Length(), lengths[scene]);
    EXPECT_NE(Value(steps.At(0)[v_self_turtle]).Real(), -1);
    for (int step = 0; step < steps.Length(); ++step) {
      const double leader = Value(steps.At(step)[v_self_turtle]).Real();
      const double partner = Value(steps.At(step)[v_other_turtle]).Real();
      if (scene == 3 && step == 2) {
        EXPECT_EQ(leader, 408);
        EXPECT_EQ(partner, 408);
      } else {
        EXPECT_TRUE((leader == -1) != (partner == -1)) << step;
      }
      for (double picture : {leader, partner})
        if (picture != -1) {
          EXPECT_TRUE(picture >= 405 && picture <= 419 && picture != 414) << picture;
        }
    }
  }
  EXPECT_EQ(Value(table.At(7).At(4)[v_self_turtle]).Real(), 405);
  EXPECT_EQ(Value(table.At(1).At(2)[v_other_turtle]).Real(), 415);
}

// A second picture in the same step replaces the first and restarts its 80 steps; the body and
// the bubble squash.
TEST_F(NpcTurtleTest, BubbleSpeak_ShowsThePictureAtOnceAndTheLastCallWins) {
  const Value turtle = Turtle(assets::o_npc_01, 100);
  turtle[v_bubble_speak](assets::s_npc_bubble_02);
  turtle[v_bubble_speak](assets::s_npc_bubble_09);
  EXPECT_EQ(Value(turtle[v_bubble_sprite]).Real(), assets::s_npc_bubble_09);
  EXPECT_EQ(Value(turtle[v_delay_bubble]).Real(), 80);
  EXPECT_EQ(Value(turtle[v_bubble_lerp]).Real(), 1);
  EXPECT_DOUBLE_EQ(Value(turtle[v_bubble_xscl]).Real(), 1.4);
  EXPECT_DOUBLE_EQ(Value(turtle[v_bubble_yscl]).Real(), 1 / 1.4);
  EXPECT_DOUBLE_EQ(Value(turtle[v_springxscale]).Real(), 1.2);
}

// Goals lie on the 16-pixel grid and more than 24 pixels from every turtle's place (its goal while
// it walks); exactly 24 is too close; when every candidate is too close the tenth stands.
TEST_F(NpcTurtleTest, GetRandomPosition_KeepsAwayFromEveryTurtleOnTheGrid) {
  SetAreas({{40, kGround, 40, kGround}, {200, kGround, 200, kGround}});  // candidates 32 or 192
  const Value walker = Standing(500, "idle");
  const Value other = Standing(56, "idle");  // 24 from 32
  std::set<double> goals;
  for (int seed = 1; seed <= 20; ++seed) {
    t_random_set_seed(seed);
    walker[v_get_random_position]();
    goals.insert(Value(walker[v_point_goalx]).Real());
  }
  EXPECT_EQ(goals, (std::set<double>{192})) << "32 lies exactly 24 from a turtle";
  other[v_x] = 57;
  goals.clear();
  for (int seed = 1; seed <= 20; ++seed) {
    t_random_set_seed(seed);
    walker[v_get_random_position]();
    goals.insert(Value(walker[v_point_goalx]).Real());
  }
  EXPECT_EQ(goals, (std::set<double>{32, 192})) << "25 pixels away is far enough";
  other[v_state] = "move"_s;
  other[v_point_goalx] = 20;  // walking to 20: its goal, not its place, counts
  walker[v_x] = 190;          // the caller itself stands within 24 of 192
  goals.clear();
  for (int seed = 1; seed <= 20; ++seed) {
    t_random_set_seed(seed);
    walker[v_get_random_position]();
    goals.insert(Value(walker[v_point_goalx]).Real());
  }
  EXPECT_EQ(goals, (std::set<double>{32, 192})) << "every try failed: the tenth candidate stands";
  SetAreas({{0, kGround, 600, kGround}});
  walker[v_x] = 1000;
  for (int seed = 1; seed <= 20; ++seed) {
    t_random_set_seed(seed);
    walker[v_get_random_position]();
    const double goal = Value(walker[v_point_goalx]).Real();
    EXPECT_EQ(std::fmod(goal, 16), 0) << goal;
    EXPECT_GT(std::abs(goal - 20), 24) << "away from the walking turtle's goal";
  }
}

// The first Step restarts the turtle without a change being seen: a random frame, standing or
// walking (to a goal picked at once); one just out of a house always stands, for 30 to 50 steps,
// and cannot pick a house on that decision; it loses the flag as it leaves "idle".
TEST_F(NpcTurtleTest, TheRestart_StandsOrWalksAndATurtleOutOfAHouseStandsBriefly) {
  std::set<std::string> states;
  for (int seed = 1; seed <= 12; ++seed) {
    t_random_set_seed(seed);
    const Value turtle = Turtle(assets::o_npc_03, 300);
    Frame();
    states.insert(State(turtle));
    EXPECT_EQ(Value(turtle[v_npc_to_interact]).Real(), noone);
    EXPECT_EQ(Value(turtle[v_imagespeed]).Real(), Value(turtle[v_image_speed]).Real()) << "no change seen";
    if (State(turtle) == "idle") {
      EXPECT_EQ(Value(turtle[v_point_goalx]).Real(), 300);
    }
    f_instance_destroy(turtle);
  }
  EXPECT_EQ(states, (std::set<std::string>{"idle", "move"}));
  const Value house = Make(assets::o_npc_house_01, 100);
  for (int seed = 1; seed <= 12; ++seed) {
    t_random_set_seed(seed);
    const Value turtle = Turtle(assets::o_npc_03, 300);
    turtle[v_just_exited_house] = true;
    Frame();
    ASSERT_EQ(State(turtle), "idle");
    Frame();
    const double pause = Value(turtle[v_timer_idle]).Real();
    EXPECT_TRUE(pause == 29 || pause == 39 || pause == 49) << pause << ": 30, 40 or 50, counted once";
    int steps = 2;
    while (State(turtle) == "idle" && steps < 100) {
      Frame();
      ++steps;
    }
    EXPECT_EQ(Value(turtle[v_house_to_enter]).Real(), noone) << "no house on the first decision";
    EXPECT_FALSE(bool(Value(turtle[v_just_exited_house])));
    f_instance_destroy(turtle);
  }
  f_instance_destroy(house);
}

// Near (within 40 pixels, 40 included) an idle turtle faces the player, stops turning at random,
// never ends its pause, and is marked close by only beyond 8 pixels; once the player leaves, its
// pause runs at least 30 more Steps.
TEST_F(NpcTurtleTest, ThePlayerNear_HoldsAnIdleTurtleAndFacesIt) {
  const Value turtle = Standing(300, "idle");
  turtle[v_timer_idle] = 0;
  struct Case {
    double player_x;
    double sidex;
    bool close_by;
  };
  for (const Case& c : {Case{340, 1, true}, Case{260, -1, true}, Case{308, 1, false}, Case{300, 1, false}}) {
    SCOPED_TRACE(c.player_x);
    PlacePlayer(c.player_x);
    turtle[v_sidex] = -c.sidex;
    Frame();
    EXPECT_EQ(State(turtle), "idle");
    EXPECT_EQ(Value(turtle[v_sidex]).Real(), c.sidex);
    EXPECT_EQ(bool(Value(turtle[v_player_is_close_by])), c.close_by);
    EXPECT_EQ(Value(turtle[v_delay_random_side]).Real(), 0);
  }
  for (int i = 0; i < 500; ++i) Frame();
  EXPECT_EQ(State(turtle), "idle") << "never leaves while the player stays";
  EXPECT_EQ(Value(turtle[v_timer_idle]).Real(), 29);
  PlacePlayer(341);
  int steps = 0;
  while (State(turtle) == "idle") {
    Frame();
    ++steps;
  }
  EXPECT_EQ(steps, 30);
}

// After the wave (player_response_delay 30) the answer shows on the 31st counted Step; while the
// turtle walks the count stands still.
TEST_F(NpcTurtleTest, AWave_IsAnsweredOnTheThirtyFirstCountedStep) {
  const Value turtle = Standing(300, "idle");
  PlacePlayer(330);
  turtle[v_player_response_delay] = 30;
  for (int i = 0; i < 10; ++i) Frame();
  turtle[v_state] = "move"_s;
  turtle[v_last_state] = "move"_s;
  turtle[v_timer_idle] = 0;
  turtle[v_point_goalx] = 1000;
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(Value(turtle[v_player_response_delay]).Real(), 20) << "frozen while not idle or talking";
  turtle[v_state] = "idle"_s;
  turtle[v_last_state] = "idle"_s;
  turtle[v_timer_idle] = 100;
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(Value(turtle[v_bubble_sprite]).Real(), -1);
  Frame();
  EXPECT_EQ(Value(turtle[v_bubble_sprite]).Real(), Value(turtle[v_my_player_response]).Real());
  EXPECT_EQ(Value(turtle[v_player_response_delay]).Real(), -1);
  EXPECT_EQ(Value(turtle[v_delay_bubble]).Real(), 80);
}

// A walk hesitates 4 to 10 steps, eases in, faces its way and snaps onto the goal; with the goal
// at its own x it arrives on the first walking step without moving. The bubble fades after its
// 80 steps, keeping 0.64 of its alpha factor a step.
TEST_F(NpcTurtleTest, AWalk_HesitatesEasesInAndSnapsOntoItsGoal) {
  const Value turtle = Standing(100, "idle");
  turtle[v_state] = "move"_s;
  turtle[v_point_goalx] = 140;
  turtle[v_sidex] = -1;
  Frame();
  const double hesitation = Value(turtle[v_timer_idle]).Real() + 1;
  EXPECT_TRUE(hesitation >= 4 && hesitation <= 10) << hesitation;
  for (int i = 1; i < hesitation; ++i) Frame();
  EXPECT_EQ(Value(turtle[v_x]).Real(), 100) << "still hesitating";
  Frame();
  EXPECT_GT(Value(turtle[v_x]).Real(), 100);
  EXPECT_LT(Value(turtle[v_x]).Real(), 101) << "eased in";
  EXPECT_EQ(Value(turtle[v_sidex]).Real(), 1);
  EXPECT_EQ(Value(turtle[v_sprite_index]).Real(), assets::s_npc_01_move);
  int steps = 0;
  while (State(turtle) == "move" && ++steps < 200) Frame();
  EXPECT_EQ(Value(turtle[v_x]).Real(), 140);
  EXPECT_EQ(State(turtle), "idle");

  turtle[v_state] = "move"_s;
  turtle[v_last_state] = "idle"_s;
  turtle[v_point_goalx] = 140;
  turtle[v_bubble_speak](assets::s_npc_bubble_01);
  Frame();
  const int waiting = int(Value(turtle[v_timer_idle]).Real());
  for (int i = 0; i < waiting; ++i) Frame();
  EXPECT_EQ(State(turtle), "move");
  Frame();
  EXPECT_EQ(State(turtle), "idle") << "arrived on its first walking step";
  EXPECT_EQ(Value(turtle[v_x]).Real(), 140);
  while (Value(turtle[v_delay_bubble]).Real() > 0) Frame();
  const double faded = Value(turtle[v_bubble_lerp]).Real();
  EXPECT_DOUBLE_EQ(faded, 1) << "held while shown";
  Frame();
  EXPECT_NEAR(std::pow(Value(turtle[v_bubble_lerp]).Real(), 2), 0.64, 1e-9);
}

// A scene: the leader arrives 40 pixels from its partner, turns it to face it, plays its first
// step on its 16th Step in the scene and each next one 111, 121 or 126 Steps later; a step with
// -1 leaves that turtle's bubble alone; then both stand for their own pause and restart.
TEST_F(NpcTurtleTest, AScene_PlaysItsStepsOnTheLeadersCountdownAndEndsWithBothRestarting) {
  const Value leader = Standing(60, "move");
  const Value partner = Standing(140, "npc_interaction");
  leader[v_point_goalx] = 100;
  leader[v_npc_to_interact] = partner;
  partner[v_npc_to_interact] = leader;
  leader[v_interaction_leader] = leader[v_id];
  partner[v_interaction_leader] = leader[v_id];
  leader[v_interaction] = f_variable_clone(Value(leader[v_all_interactions]).At(3));  // 407 / 408 / both 408
  leader[v_delay_interaction] = -1;
  leader[v_last_state] = ""_s;
  partner[v_last_state] = ""_s;
  int steps = 0;
  while (State(leader) == "move" && ++steps < 200) Frame();
  ASSERT_EQ(State(leader), "npc_interaction");
  EXPECT_EQ(Value(leader[v_sidex]).Real(), 1);
  EXPECT_EQ(Value(partner[v_sidex]).Real(), -1);
  std::vector<int> leader_speaks, partner_speaks;
  for (int step = 1; step <= 400; ++step) {
    const double before_leader = Value(leader[v_delay_bubble]).Real();
    const double before_partner = Value(partner[v_delay_bubble]).Real();
    Frame();
    if (Value(leader[v_delay_bubble]).Real() > before_leader) leader_speaks.push_back(step);
    if (Value(partner[v_delay_bubble]).Real() > before_partner) partner_speaks.push_back(step);
  }
  ASSERT_EQ(leader_speaks.size(), 2u);
  ASSERT_EQ(partner_speaks.size(), 2u);
  EXPECT_EQ(leader_speaks[0], 16);
  const int gap_1 = partner_speaks[0] - leader_speaks[0];
  const int gap_2 = leader_speaks[1] - partner_speaks[0];
  EXPECT_TRUE(gap_1 == 111 || gap_1 == 121 || gap_1 == 126) << gap_1;
  EXPECT_TRUE(gap_2 == 111 || gap_2 == 121 || gap_2 == 126) << gap_2;
  EXPECT_EQ(partner_speaks[1], leader_speaks[1]) << "the shared step";
  EXPECT_EQ(Value(leader[v_bubble_sprite]).Real(), 408);
  EXPECT_EQ(f_array_length(leader[v_interaction]).Real(), 0);
  steps = 0;
  while ((State(leader) == "npc_interaction" || State(partner) == "npc_interaction") && ++steps < 400)
    Frame();
  EXPECT_NE(State(leader), "npc_interaction");
  EXPECT_NE(State(partner), "npc_interaction");
  EXPECT_EQ(Value(leader[v_npc_to_interact]).Real(), noone);
  EXPECT_EQ(Value(partner[v_npc_to_interact]).Real(), noone);
}

// A partner that goes away mid-scene leaves the other to count its pause and restart.
TEST_F(NpcTurtleTest, APartnerGoneMidScene_LeavesTheOtherToRestart) {
  const Value leader = Standing(100, "npc_interaction");
  const Value partner = Standing(140, "npc_interaction");
  leader[v_npc_to_interact] = partner;
  partner[v_npc_to_interact] = leader;
  leader[v_interaction_leader] = leader[v_id];
  partner[v_interaction_leader] = leader[v_id];
  leader[v_interaction] = f_variable_clone(Value(leader[v_all_interactions]).At(0));
  leader[v_delay_interaction] = -1;
  leader[v_timer_idle] = 5;
  Frame();
  f_instance_destroy(partner);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(State(leader), "npc_interaction");
  Frame();
  EXPECT_EQ(State(leader), "");
}

// The pause and the skill tree freeze every timer, the bubble and the walk.
TEST_F(NpcTurtleTest, PauseOrSkillTree_FreezeTheTurtle) {
  for (const tsl::Variable* freeze : {&v_pause, &v_skill_tree_ui}) {
    const Value turtle = Standing(100, "move");
    turtle[v_point_goalx] = 200;
    turtle[v_timer_idle] = 0;
    turtle[v_delay_bubble] = 40;
    turtle[v_imagespeed] = 0.9;
    tsl::global[*freeze] = true;
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(Value(turtle[v_x]).Real(), 100);
    EXPECT_EQ(Value(turtle[v_delay_bubble]).Real(), 40);
    EXPECT_EQ(Value(turtle[v_image_speed]).Real(), 0);
    tsl::global[*freeze] = false;
    Frame();
    EXPECT_EQ(Value(turtle[v_delay_bubble]).Real(), 39);
    EXPECT_NEAR(Value(turtle[v_image_speed]).Real(), 0.9, 1e-6);
    f_instance_destroy(turtle);
  }
}

}  // namespace
