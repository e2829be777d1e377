// The projectile parent's default Step: a shot damages every entity of its kind it overlaps once
// (its penetration may go below 0 in that step), none that is invulnerable or being collected,
// and runs the owner's callbacks with the counts taken at its creation (the critical ones for a
// critical hit only); it ages only while it has penetration, ends by age, penetration or a
// wall, fades over 12 steps and is destroyed; a shot that ignores collisions flies on outside
// the room.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/game/Tools_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// A test's own variable: the damage records the owner's callbacks were given, on the player.
inline constinit tsl::Variable t_records{"records"};

// An owner callback bound to the player: keeps the hit record it is given.
script::RValue& KeepRecord(script::VVObjectBase* p_self, script::VVObjectBase*, script::RValue& r_result,
                           int p_argc, script::RValue** p_args) {
  // Self is the player, because the tests bind this function with tsl::Method(KeepRecord,
  // m_player), so hit, kill and critical records all land in one list. A call without arguments
  // adds nothing.
  tsl::Holder self(p_self);
  if (p_argc > 0) f_array_push(self[t_records], Value::Copy(*p_args[0]));
  script::RValueInitUndefined(&r_result);
  return r_result;
}

// Tests are built from Shot, which makes a projectile with neutral values, Step, which runs its
// Step event, and Records, which counts the callbacks that ran. Owner callbacks have to be on the
// player before Shot is called, as their counts are taken there.
class ProjectileParentTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    // The name has to be resolved before SetPlayer uses it on the next line; a failure here ends
    // SetUp before the list is made.
    ASSERT_TRUE(tsl::ResolveNames({&t_records}, {}).empty());
    SetPlayer(t_records, tsl::NewArray());
  }
  // A shot of the parent itself at (x, y) flying right, hitting jellyfish, with the child's values.
  world::CInstance* Shot(float p_x, float p_y, double p_penetration = 1, double p_life_time = 30) {
    // Only the player and the direction are handed over at creation. The rest is written
    // afterwards, so a test can change a value between Shot and Step.
    const Value id = f_instance_create_depth(p_x, p_y, 0, game::assets::par_projectile,
                                             tsl::NewStruct({{v_player, Player()}, {v_dir, 0}}));
    world::CInstance* shot = At(id);
    shot->SetSpriteIndex(m_box);
    // With speed 1 and no deceleration the shot moves exactly one pixel a step, and damage 3 takes
    // a target from life 10 to 7. Walls are ignored unless a test turns v_ignore_collision off.
    for (const auto& [name, value] :
         std::vector<std::pair<const tsl::Variable*, Value>>{{&v_type, 0},
                                                             {&v_resource_type, kJellyfishKind},
                                                             {&v_vel, 1},
                                                             {&v_deacceleration, 0},
                                                             {&v_ignore_collision, true},
                                                             {&v_penetration, p_penetration},
                                                             {&v_life_time, p_life_time},
                                                             {&v_damage, 3},
                                                             {&v_knockback, 0},
                                                             {&v_can_draw, true},
                                                             {&v_imagespeed, 0}})
      Set(shot, *name, value);
    return shot;
  }
  // Runs this one instance's Step event and nothing else, so targets stay where they were put and
  // change only through the shot.
  static void Step(world::CInstance* p_shot) { Event(p_shot, world::EventKind::Step, 0); }
  int32_t Records() const { return tsl::Holder{m_player}[t_records].Get().Length(); }
};

// The second jellyfish has life 3, so damage 3 kills it while the first survives. Two hits bring
// penetration from 1 to -1, and two hit records plus one kill record make 3.
TEST_F(ProjectileParentTest, OnePenetrationHitsBothOverlappingJellyfishInOneStepAndRunsTheCallbacks) {
  world::CInstance* first = Target(game::assets::par_jellyfish_shallows, kJellyfishKind, 100, 100);
  world::CInstance* second = Target(game::assets::par_jellyfish_shallows, kJellyfishKind, 104, 100, 3);
  world::CInstance* block = Target(game::assets::par_resource_block, kBlockKind, 100, 100);
  SetPlayer(v_when_hit, tsl::NewArray({tsl::Method(KeepRecord, m_player)}));
  SetPlayer(v_when_kill, tsl::NewArray({tsl::Method(KeepRecord, m_player)}));
  world::CInstance* shot = Shot(100, 100);
  // Were the list counted at the hit instead, each hit would run two callbacks and Records() would
  // be 5.
  f_array_push(Var(m_player, v_when_hit), tsl::Method(KeepRecord, m_player));  // after creation: not called
  Step(shot);
  EXPECT_EQ(Get(first, v_life), 7);
  EXPECT_EQ(Get(second, v_life), 0);
  EXPECT_EQ(Get(block, v_life), 10) << "a shot at jellyfish passes over a block";
  EXPECT_EQ(Get(shot, v_penetration), -1);
  EXPECT_EQ(Var(shot, v_damaged_entities).Length(), 2);
  EXPECT_EQ(Records(), 3) << "one hit callback per hit (the count taken at creation), one kill callback";
  std::set<double> hit;
  for (int32_t i = 0; i < Records(); ++i) {
    const Value record = Var(m_player, t_records).At(i);
    EXPECT_EQ(record[v_damage].Get().Real(), 3);
    EXPECT_EQ(record[v_projectile].Get().Real(), shot->id);
    // The killed jellyfish is named twice, by its hit and by its kill record; the set folds these
    // into one id.
    hit.insert(record[v_entity].Get().Real());
  }
  EXPECT_EQ(hit, (std::set<double>{double(first->id), double(second->id)})) << "the hit records name both";
  EXPECT_TRUE(bool(Var(shot, v_destroy))) << "spent, it ends in the same step";
  EXPECT_EQ(Get(shot, v_lerp_out), 0) << "and fades from the next";
  // Takes invulnerability out as a reason for the life staying at 7.
  Set(first, v_invulnerable, false);
  Step(shot);
  EXPECT_EQ(Get(first, v_life), 7) << "an ending shot hits nothing";
  EXPECT_FALSE(bool(Var(shot, v_can_draw)));
}

TEST_F(ProjectileParentTest, OnlyHittableEntitiesAreHitAndOnlyCriticalHitsRunTheCriticalCallbacks) {
  struct Row {
    const char* state;
    bool invulnerable, critical, callbacks_in_array;
    bool hit;
    int32_t critical_records;
  };
  const Row rows[] = {
      {"move", false, true, true, true, 1},     {"move", false, false, true, true, 0},
      {"move", false, true, false, true, 0},  // a list that is no array counts 0 and is no error
      {"collect", false, true, true, false, 0}, {"collected", false, true, true, false, 0},
      {"move", true, true, true, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
    SetPlayer(t_records, tsl::NewArray());
    // With the hit list empty and no kill possible (10 - 3 leaves 7), Records() counts critical
    // callbacks alone.
    SetPlayer(v_when_hit, tsl::NewArray());
    SetPlayer(v_when_kill, tsl::NewArray());
    // Has to precede Shot, which fixes the count; v_is_critical can follow it, since it matters
    // only at the hit.
    SetPlayer(v_when_critical,
              row.callbacks_in_array ? tsl::NewArray({tsl::Method(KeepRecord, m_player)}) : Value(0));
    world::CInstance* jellyfish = Target(game::assets::par_jellyfish_shallows, kJellyfishKind, 100, 100);
    Set(jellyfish, v_state, Value(row.state));
    Set(jellyfish, v_invulnerable, row.invulnerable);
    world::CInstance* shot = Shot(100, 100);
    Set(shot, v_is_critical, row.critical);
    Step(shot);
    EXPECT_EQ(Get(jellyfish, v_life), row.hit ? 7 : 10);
    EXPECT_EQ(Records(), row.critical_records);
    EXPECT_EQ(Get(shot, v_penetration), row.hit ? 0 : 1);
    // Every row uses the same spot, so a jellyfish left behind would be overlapped by the next
    // row's shot and spend its penetration too.
    for (world::CInstance* done : {jellyfish, shot}) f_instance_destroy(Value(int(done->id)));
  }
}

TEST_F(ProjectileParentTest, AnEntityAlreadyHitIsNeverHitAgain) {
  world::CInstance* jellyfish = Target(game::assets::par_jellyfish_shallows, kJellyfishKind, 100, 100, 100);
  world::CInstance* shot = Shot(100, 100, 5);
  // A shot at rest stays over the jellyfish for all three steps. One hit leaves life 97 and
  // penetration 4; a hit in each step would leave 91 and 2.
  Set(shot, v_vel, 0);
  for (int step = 0; step < 3; ++step) {
    // Without this, invulnerability alone could prevent the second hit, and the shot's memory of
    // whom it damaged would go untested.
    Set(jellyfish, v_invulnerable, false);
    Step(shot);
  }
  EXPECT_EQ(Get(jellyfish, v_life), 97);
  EXPECT_EQ(Get(shot, v_penetration), 4);
}

TEST_F(ProjectileParentTest, ItAgesOnlyWithPenetrationEndsAfterItsLifeAndFadesOverTwelveSteps) {
  world::CInstance* shot = Shot(100, 100, 1, 3);
  // Kept apart because the instance is gone by the last check, when the pointer may no longer be
  // read.
  const int32_t id = shot->id;
  std::vector<bool> ended;
  for (int step = 0; step < 4; ++step) {
    Step(shot);
    ended.push_back(bool(Var(shot, v_destroy)));
  }
  // Life runs 3, 2, 1, 0, -1: zero does not end the shot yet, the fourth step does.
  EXPECT_EQ(ended, (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(Get(shot, v_life_time), -1);
  EXPECT_EQ(Get(shot, v_x), 104) << "it flew in all four steps";
  // Each step covers 0.19 of the distance to 1.1: 1.1 * 0.19 = 0.209, then 0.209 + 0.891 * 0.19 =
  // 0.37829. The value is about 0.992 after 11 steps and passes 1 in the 12th.
  const std::vector<double> fade = {0.209, 0.37829, 0.5154149};
  for (double expected : fade) {
    Step(shot);
    EXPECT_NEAR(Get(shot, v_lerp_out), expected, 1e-6);
  }
  EXPECT_EQ(Get(shot, v_x), 104) << "a fading shot stays";
  // Starts at 4 because the loop above ran three fading steps. Existence is asserted before each
  // step, so a shot that vanished early is never stepped.
  for (int step = 4; step <= 12; ++step) {
    ASSERT_TRUE(Exists(id)) << "fading step " << step;
    Step(shot);
  }
  EXPECT_FALSE(Exists(id)) << "destroyed in the 12th fading step";
}

TEST_F(ProjectileParentTest, WallsStopAShotUnlessItIgnoresThemAndItFliesOnOutsideTheRoomIfItDoes) {
  world::CInstance* wall = Place(game::assets::par_block, 200, 90);
  wall->SetSpriteIndex(m_box);
  world::CInstance* blocked = Shot(200, 90);
  Set(blocked, v_ignore_collision, false);
  Step(blocked);
  EXPECT_EQ(Get(blocked, v_x), 200) << "already in a wall, it does not move";
  EXPECT_TRUE(bool(Var(blocked, v_destroy))) << "and ends in that step";
  world::CInstance* outside = Shot(-100, -100);
  Step(outside);
  EXPECT_FALSE(bool(Var(outside, v_destroy))) << "ignoring collisions, it flies on outside the room";
  EXPECT_EQ(Get(outside, v_x), -99);
  // Same place as the shot before, with only the collision flag changed, so the flag alone
  // accounts for the different outcome.
  world::CInstance* leaving = Shot(-100, -100);
  Set(leaving, v_ignore_collision, false);
  Step(leaving);
  EXPECT_TRUE(bool(Var(leaving, v_destroy))) << "wholly outside, a shot that minds walls ends";
}

// A penetration of 1.5 acts as 1 or 2. After the single hit, 0 is left and the shot ends, or 1 is
// left and it lives on.
TEST_F(ProjectileParentTest, AFractionalPenetrationIsOneMoreHitByChance) {
  world::CInstance* jellyfish = Target(game::assets::par_jellyfish_shallows, kJellyfishKind, 100, 100, 100);
  int kept = 0;
  constexpr int kShots = 200;
  for (int i = 0; i < kShots; ++i) {
    Set(jellyfish, v_invulnerable, false);
    world::CInstance* shot = Shot(100, 100, 1.5);
    Step(shot);
    const double penetration = Get(shot, v_penetration);
    EXPECT_TRUE(penetration == 0 || penetration == 1) << penetration;
    EXPECT_EQ(bool(Var(shot, v_destroy)), penetration == 0);
    kept += penetration == 1;
    f_instance_destroy(Value(double(shot->id)));
  }
  // At even odds about 100 of the 200 shots are kept. The bounds 50 and 150 lie some seven
  // standard deviations away, so chance practically never fails the test, while a fraction always
  // rounded one way does.
  EXPECT_GT(kept, kShots / 4);
  EXPECT_LT(kept, kShots * 3 / 4);
}

}  // namespace
