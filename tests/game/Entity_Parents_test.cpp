// The entity parent and the ocean entity parent: knockback (a jellyfish's through walls and
// weakened, a pushing one passing what the push loss leaves to those it touches), the end of a
// life and of the player's oxygen (each once), squash and spring recovery, the facing; the ocean
// entity's arrival, health bar and clean-up.

#include <gtest/gtest.h>

#include <vector>

#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/world/Collision_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// A self_draw that draws nothing.
script::RValue& DrawNothing(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int,
                            script::RValue**) {
  script::RValueInitUndefined(&r_result);
  return r_result;
}

class EntityParentsTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  EntityParentsTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTestOn::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({&t_calls}, {}).empty());
    LoadGame();
    StartGame();
    tsl::global[v_all_collisions] = game::assets::par_block;
    tsl::global[v_entity_arrival_speed] = 0;
    tsl::global[v_entity_arrive_delay_sound] = 0;
    tsl::global[v_is_simulating] = false;
    m_box = AddSprite({.width = 16, .height = 16, .x_origin = 8, .y_origin = 8});
  }
  // An entity of kind p_type at (x, y) with its Create run; life 1 of 1, callbacks counting.
  world::CInstance* Entity(int32_t p_object, int32_t p_type, float p_x = 100, float p_y = 100) {
    world::CInstance* entity = Spawn(p_object, p_x, p_y);
    entity->SetSpriteIndex(m_box);
    tsl::Holder self(entity);
    self[v_type] = p_type;
    self[v_life] = 1;
    self[v_life_max] = 1;
    self[v_oxygen] = 1;
    self[v_real_depth] = -5;
    self[t_calls] = 0;
    EXPECT_TRUE(RunEvent(entity, world::EventKind::Create, 0));
    self[v_when_collect] = tsl::Method(CountCall, entity);
    self[v_when_die] = tsl::Method(CountCall, entity);
    self[v_self_draw] = tsl::Method(DrawNothing, entity);
    return entity;
  }
  void Step(world::CInstance* p_entity) { ASSERT_TRUE(RunEvent(p_entity, world::EventKind::Step, 0)); }
  void EndStep(world::CInstance* p_entity) { ASSERT_TRUE(RunEvent(p_entity, world::EventKind::Step, 2)); }
  void Draw(world::CInstance* p_entity) { ASSERT_TRUE(RunEvent(p_entity, world::EventKind::Draw, 0)); }
  static double Get(world::CInstance* p_entity, const tsl::Variable& p_name) {
    return tsl::Holder{p_entity}[p_name].Get().Real();
  }
  static void Set(world::CInstance* p_entity, const tsl::Variable& p_name, const Value& p_value) {
    tsl::Holder{p_entity}[p_name] = p_value;
  }
  // The instance's event; a turtle (par_npc) stands for a bare entity, so its parent's event runs.
  static bool RunEvent(world::CInstance* p_entity, world::EventKind p_kind, int32_t p_subtype) {
    const int32_t object =
        p_entity->object_index == game::assets::par_npc ? game::assets::par_entity : p_entity->object_index;
    return world::PerformEvent(p_entity, p_entity, object, p_kind, p_subtype, false);
  }
  static bool Gone(world::CInstance* p_entity) {
    return !bool(f_instance_exists(Value(double(p_entity->id))));
  }
  void Block(float p_x, float p_y, int32_t p_w, int32_t p_h) {
    world::CInstance* block = Spawn(game::assets::par_block, p_x, p_y);
    block->SetSpriteIndex(AddSprite({.width = p_w, .height = p_h}));
  }

  int32_t m_box = -1;
};

TEST_F(EntityParentsTest, Create_SetsTheBodyFromTheBuiltInsAndFacesTheScalesSign) {
  world::CInstance* entity = Spawn(game::assets::par_npc, 50, 60);
  entity->SetSpriteIndex(m_box);
  tsl::Holder self(entity);
  self[v_image_xscale] = -2;
  self[v_image_angle] = 30;
  ASSERT_TRUE(RunEvent(entity, world::EventKind::Create, 0));
  EXPECT_EQ(Get(entity, v_imagexscale), -2);
  EXPECT_EQ(Get(entity, v_sidex), -1);
  EXPECT_EQ(Get(entity, v_sidey), 1);
  EXPECT_EQ(Get(entity, v_imageangle), 30);
  EXPECT_EQ(Get(entity, v_image_angle), 0) << "the built-in angle is left at 0";
  EXPECT_EQ(Get(entity, v_bbox_width), Get(entity, v_bbox_right) - Get(entity, v_bbox_left) + 1)
      << "the box at creation, scale included";
  EXPECT_GT(Get(entity, v_bbox_width), Get(entity, v_bbox_height));
  EXPECT_DOUBLE_EQ(Get(entity, v_knock_decrease), 0.02);
  EXPECT_EQ(Get(entity, v_timer_white), 12);
  EXPECT_EQ(Value(self[v_collisions]).Real(), game::assets::par_block);
  EXPECT_EQ(Value(self[v_state]).Text(), "");
}

TEST_F(EntityParentsTest, Knockback_FadesAndAJellyfishIsKnockedWeakenedThroughWalls) {
  // An entity of the jellyfish kind (type 2) with the entity parent's events alone: a jellyfish
  // object's own Create needs its species' values.
  world::CInstance* jellyfish = Entity(game::assets::par_entity, 2, 100, 100);
  world::CInstance* block = Entity(game::assets::par_npc, 3, 100, 200);
  Block(120, 0, 16, 400);  // a wall 12 pixels right of both
  Set(jellyfish, v_knockvelh, 10);
  Set(block, v_knockvelh, 20);
  Step(jellyfish);
  EXPECT_NEAR(Get(jellyfish, v_x), 100 + 6.5, 1e-4);
  EXPECT_NEAR(Get(jellyfish, v_knockvelh), 9.8, 1e-9);
  Step(jellyfish);
  EXPECT_NEAR(Get(jellyfish, v_x), 106.5 + 9.8 * 0.65, 1e-4);
  for (int i = 0; i < 3; ++i) Step(jellyfish);
  EXPECT_GT(Get(jellyfish, v_x), 128) << "through the wall";
  Step(block);
  EXPECT_EQ(Get(block, v_x), 112) << "an island character stops at the wall";
  // A knockback too small to count moves once and ends.
  world::CInstance* small = Entity(game::assets::par_npc, 3, 300, 300);
  Set(small, v_knockvelh, 0.004);
  Set(small, v_knockvelv, -0.004);
  Step(small);
  EXPECT_EQ(Get(small, v_knockvelh), 0);
  EXPECT_EQ(Get(small, v_knockvelv), 0);
}

TEST_F(EntityParentsTest, APushingKnockMove_PassesWhatIsLeftToTheTouchedOnesWhoPushNobody) {
  struct Row {
    int32_t type;
    bool ignore_collision, push_others;
    double first, second, third;  // how far each of the three in a row moves
  };
  // A move with collision goes in tenths of a pixel: the second jellyfish's 0.845 is 0.8.
  const Row rows[] = {
      {3, false, true, 4, 2, 0},      // the touched one gets what the push loss leaves
      {3, false, false, 4, 0, 0},     // no push asked
      {3, true, true, 4, 0, 0},       // ignoring collisions pushes nobody
      {2, false, true, 2.6, 0.8, 0},  // a jellyfish's share applies to each in turn
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
    // Three 16-pixel boxes side by side, each touching the next.
    world::CInstance* line[] = {Entity(game::assets::par_npc, row.type, 300, 300),
                                Entity(game::assets::par_npc, row.type, 316, 300),
                                Entity(game::assets::par_npc, row.type, 332, 300)};
    Value(tsl::Holder{line[0]}[v_knock_move])(4, 0, 0.5, row.ignore_collision, row.push_others);
    EXPECT_NEAR(Get(line[0], v_x), 300 + row.first, 1e-4);
    EXPECT_NEAR(Get(line[1], v_x), 316 + row.second, 1e-4);
    EXPECT_NEAR(Get(line[2], v_x), 332 + row.third, 1e-4);
    for (world::CInstance* entity : line) f_instance_destroy(Value(double(entity->id)));
  }
}

TEST_F(EntityParentsTest, EndOfLife_CollectsOnceAndThePlayerDiesOnceUnlessLeaving) {
  world::CInstance* block = Entity(game::assets::par_npc, 1);
  Set(block, v_life, 0);
  for (int i = 0; i < 5; ++i) Step(block);
  EXPECT_EQ(Value(tsl::Holder{block}[v_state]).Text(), "collect");
  EXPECT_EQ(Get(block, t_calls), 1);
  Set(block, v_state, "collected"_s);
  Step(block);
  EXPECT_EQ(Get(block, t_calls), 1);
  // A life within the engine's tolerance of 0 counts as 0.
  world::CInstance* nearly = Entity(game::assets::par_npc, 3);
  Set(nearly, v_life, 0.000005);
  Step(nearly);
  EXPECT_EQ(Get(nearly, t_calls), 1);
  // The player (kind 0): out of oxygen while leaving, nothing; otherwise dead, once.
  world::CInstance* player = Entity(game::assets::par_npc, 0);
  Set(player, v_oxygen, 0);
  Set(player, v_state, "leave"_s);
  Step(player);
  EXPECT_EQ(Get(player, t_calls), 0);
  Set(player, v_state, "swim"_s);
  Step(player);
  Step(player);
  EXPECT_EQ(Value(tsl::Holder{player}[v_state]).Text(), "dead");
  EXPECT_EQ(Get(player, t_calls), 1);
  // A kind that is no number takes the player's branch.
  world::CInstance* odd = Entity(game::assets::par_npc, 1);
  Set(odd, v_type, "rock"_s);
  Set(odd, v_oxygen, 0);
  Step(odd);
  EXPECT_EQ(Value(tsl::Holder{odd}[v_state]).Text(), "dead");
}

TEST_F(EntityParentsTest, SquashAndSpring_RelaxAndTheFacingDecidesTheSign) {
  world::CInstance* entity = Entity(game::assets::par_npc, 3);
  Set(entity, v_sidex, -1);
  EndStep(entity);
  tsl::Holder{entity}[v_regular_squish](1.3, 0.7);
  EXPECT_DOUBLE_EQ(Get(entity, v_imagexscale), -1.3);
  EXPECT_DOUBLE_EQ(Get(entity, v_imageyscale), 0.7);
  Step(entity);
  EXPECT_NEAR(Get(entity, v_imagexscale), -1.24, 1e-9);
  Step(entity);
  EXPECT_NEAR(Get(entity, v_imagexscale), -1.192, 1e-9);
  tsl::Holder{entity}[v_spring_squish](1.4, 0.7);
  const double expected[] = {1.37, 1.317, 1.248, 1.17};
  for (double value : expected) {
    Step(entity);
    EXPECT_NEAR(Get(entity, v_springxscale), value, 0.001);
  }
  // Facing right again: the drawn scale takes the facing's sign at the End Step.
  Set(entity, v_sidex, 1);
  EndStep(entity);
  EXPECT_GT(Get(entity, v_imagexscale), 0);
  // Paused: nothing moves, the animation stops.
  tsl::global[v_pause] = true;
  Set(entity, v_knockvelh, 3);
  const double x = Get(entity, v_x);
  Step(entity);
  EXPECT_EQ(Get(entity, v_x), x);
  EXPECT_EQ(Get(entity, v_image_speed), 0);
}

TEST_F(EntityParentsTest, Draw_FlashCountsDownUnpausedAndNotForAJellyfish) {
  world::CInstance* entity = Entity(game::assets::par_npc, 3);
  Set(entity, v_delay_white, 12);
  Draw(entity);
  EXPECT_EQ(Get(entity, v_delay_white), 11);
  tsl::global[v_pause] = true;
  Draw(entity);
  EXPECT_EQ(Get(entity, v_delay_white), 11);
  tsl::global[v_pause] = false;
  Set(entity, v_do_draw_self, false);
  Draw(entity);
  EXPECT_EQ(Get(entity, v_delay_white), 11) << "an entity not drawn keeps its flash";
}

TEST_F(EntityParentsTest, Arrival_LastsItsTimeThenStartsWithAPopAndOneSoundCountdown) {
  world::CInstance* entity = Entity(game::assets::par_ocean_entity, 2);
  EXPECT_EQ(Value(tsl::Holder{entity}[v_state]).Text(), "move");
  EXPECT_TRUE(bool(tsl::Holder{entity}[v_invulnerable]));
  Set(entity, v_timer_start, 100);
  for (int i = 0; i < 51; ++i) Step(entity);
  EXPECT_NEAR(Get(entity, v_lerp_in), 0.225, 1e-9) << "halfway (delay_start 50)";
  EXPECT_NEAR(Get(entity, v_image_alpha), 0.38, 1e-6);
  EXPECT_TRUE(bool(tsl::Holder{entity}[v_invulnerable]));
  for (int i = 0; i < 49; ++i) Step(entity);
  EXPECT_FALSE(bool(tsl::Holder{entity}[v_entity_has_started]));
  Step(entity);  // the 101st step starts it
  EXPECT_TRUE(bool(tsl::Holder{entity}[v_entity_has_started]));
  EXPECT_EQ(Get(entity, v_depth), -5);
  EXPECT_EQ(Get(entity, v_image_alpha), 1);
  EXPECT_DOUBLE_EQ(Get(entity, v_springxscale), 1.4);
  EXPECT_EQ(Get(entity, v_delay_white), 12);
  EXPECT_EQ(Global(v_entity_arrive_delay_sound).Real(), 2);
  Step(entity);
  EXPECT_FALSE(bool(tsl::Holder{entity}[v_invulnerable])) << "hittable from its start on";
  EXPECT_NEAR(Get(entity, v_scl), 0.9, 1e-9);
  // With an arrival bonus of 1 the arrival takes half as long.
  tsl::global[v_entity_arrival_speed] = 1;
  world::CInstance* quick = Entity(game::assets::par_ocean_entity, 2);
  Set(quick, v_timer_start, 100);
  for (int i = 0; i < 51; ++i) Step(quick);
  EXPECT_TRUE(bool(tsl::Holder{quick}[v_entity_has_started]));
}

TEST_F(EntityParentsTest, Arrival_TakesItsFullTimeOverTheBonusAndSoundsOnlyWhenFreeAndNotSimulated) {
  struct Row {
    double arrival_speed;
    int start_step;  // the step that starts it
    bool simulating;
    double countdown;  // the shared arrival sound countdown before the start
    bool sounds;
  };
  const Row rows[] = {
      {0, 1401, false, 0, true},   // 1400 steps of arrival
      {1, 701, false, 0, true},    // half as long
      {0.5, 935, false, 0, true},  // 933.3: started once delay_start is 934
      {0, 1401, true, 0, false},   // no sound while the dive fast-forwards
      {0, 1401, false, 1, false},  // nor while another arrival's sound holds
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
    tsl::global[v_entity_arrival_speed] = row.arrival_speed;
    tsl::global[v_is_simulating] = row.simulating;
    world::CInstance* entity = Entity(game::assets::par_ocean_entity, 2);
    EXPECT_EQ(Get(entity, v_timer_start), 1400);
    int step = 0;
    while (!bool(tsl::Holder{entity}[v_entity_has_started]) && step < 2000) {
      if (step == row.start_step - 1) tsl::global[v_entity_arrive_delay_sound] = row.countdown;
      Step(entity);
      ++step;
    }
    EXPECT_EQ(step, row.start_step);
    EXPECT_EQ(Global(v_entity_arrive_delay_sound).Real(), row.sounds ? 2 : row.countdown);
    EXPECT_EQ(Get(entity, v_delay_white), 12) << "the start's flash all the same";
    f_instance_destroy(Value(double(entity->id)));
  }
}

TEST_F(EntityParentsTest, HealthBar_TrailsTheLifeAndShowsAfterAHurt) {
  world::CInstance* entity = Entity(game::assets::par_ocean_entity, 2);
  EXPECT_EQ(Get(entity, v_bar_xoffset), 0) << "the level's bars read both offsets from the start";
  EXPECT_EQ(Get(entity, v_bar_yoffset), 0);
  tsl::Holder{entity}[v_entity_start]();
  Set(entity, v_life, 0.5);
  Step(entity);
  EXPECT_NEAR(Get(entity, v_white_health_bar), 0.99995, 1e-6);
  Step(entity);
  EXPECT_NEAR(Get(entity, v_white_health_bar), 0.99986, 1e-5);
  for (int i = 0; i < 16; ++i) Step(entity);
  EXPECT_NEAR(Get(entity, v_white_health_bar), 0.5, 0.001);
  // The bar shows while a hurt holds it, then hides by 0.7 a step.
  Set(entity, v_delay_health_bar, 3);
  Set(entity, v_health_bar_lerp, 0);
  Step(entity);
  EXPECT_NEAR(Get(entity, v_health_bar_lerp), 0.1, 1e-9);
  Step(entity);
  EXPECT_NEAR(Get(entity, v_health_bar_lerp), 0.208, 1e-9);
  Step(entity);
  Step(entity);
  EXPECT_NEAR(Get(entity, v_health_bar_lerp), 0.32015 * 0.7, 1e-5);
  // Life is held within 0 and its maximum.
  Set(entity, v_life, 7);
  Step(entity);
  EXPECT_EQ(Get(entity, v_life), 1);
}

TEST_F(EntityParentsTest, CleanUp_RemovesWhatLeftTheRoomOrIsBuriedButNotWhatIsCollected) {
  // Where the box's right edge lies for an entity at x = 0.
  world::CInstance* probe = Entity(game::assets::par_ocean_entity, 2, 0, 100);
  const float reach = float(Get(probe, v_bbox_right));
  world::CInstance* out = Entity(game::assets::par_ocean_entity, 2, -4 - reach, 100);
  world::CInstance* edge = Entity(game::assets::par_ocean_entity, 2, -3 - reach, 100);
  world::CInstance* collected = Entity(game::assets::par_ocean_entity, 2, -4 - reach, 200);
  Set(collected, v_state, "collect"_s);
  Block(300, 300, 100, 100);
  world::CInstance* buried = Entity(game::assets::par_ocean_entity, 2, 350, 350);
  world::CInstance* half = Entity(game::assets::par_ocean_entity, 2, 300, 350);
  for (world::CInstance* entity : {out, edge, collected, buried, half}) Step(entity);
  EXPECT_EQ(Get(edge, v_bbox_right), -3);
  EXPECT_TRUE(Gone(out)) << "bbox_right of -4";
  EXPECT_FALSE(Gone(edge)) << "bbox_right of -3";
  EXPECT_FALSE(Gone(collected));
  EXPECT_TRUE(Gone(buried));
  EXPECT_FALSE(Gone(half)) << "a corner outside the wall is free";
  EXPECT_EQ(Get(edge, v_delay_check_destroy), 60);
}

}  // namespace
