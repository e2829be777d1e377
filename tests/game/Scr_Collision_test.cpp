// Movement against solids: a 16 x 16 mover moved into open space, walls, floors, one-pixel
// rises and ledges stops, climbs and drops where it should, and tells whether it was blocked.

#include <gtest/gtest.h>

#include <string>

#include "tests/game/Game_Fixture.h"
#include "tests/world/Collision_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

class CollisionMoveTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  CollisionMoveTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTestOn::SetUp();
    LoadGame();
    m_mover = Spawn(game::assets::o_turtle_player, 0, 84);
    m_mover->SetSpriteIndex(AddSprite({}));
  }
  // A solid block (par_block) of w x h pixels with its top-left corner at (x, y).
  void Block(float p_x, float p_y, int32_t p_w, int32_t p_h) {
    world::CInstance* block = Spawn(game::assets::par_block, p_x, p_y);
    block->SetSpriteIndex(AddSprite({.width = p_w, .height = p_h}));
  }
  // move_with_collision on the mover, from (x, y), against par_block; its result.
  bool Move(float p_x, float p_y, const Value& p_h, const Value& p_v) {
    m_mover->SetPosition(p_x, p_y);
    return bool(tsl::Method(tsl_Script_move_with_collision, m_mover)(p_h, p_v, game::assets::par_block));
  }
  double X() const { return tsl::Holder(m_mover)[v_x].Get().Real(); }
  double Y() const { return tsl::Holder(m_mover)[v_y].Get().Real(); }

  world::CInstance* m_mover = nullptr;
};

TEST_F(CollisionMoveTest, OpenSpaceIsCoveredWholeInUnitStepsRoundedToATenth) {
  const struct {
    double h, v;
    double x, y;
  } cases[] = {
      {0, 0, 300, 300},      {0.04, 0.04, 300, 300}, {2.5, 0, 302.5, 300},
      {-2.5, 0, 297.5, 300}, {3, 0, 303, 300},       {0.25, 0, 300.2, 300},
      {0.75, 0, 300.8, 300}, {0, -3.7, 300, 296.3},  {1.5, 2.5, 301.5, 302.5},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Move(300, 300, c.h, c.v)) << c.h << ", " << c.v;
    EXPECT_NEAR(X(), c.x, 1e-4) << c.h << ", " << c.v;
    EXPECT_NEAR(Y(), c.y, 1e-4) << c.h << ", " << c.v;
  }
}

TEST_F(CollisionMoveTest, WallsStopTheMoveAtTheLastFreePixelAndSkipTheVerticalPass) {
  Block(18, 0, 16, 200);  // a wall two pixels right of the mover
  EXPECT_TRUE(Move(0, 84, 4, 3));
  EXPECT_EQ(X(), 2);
  EXPECT_EQ(Y(), 84) << "a blocked horizontal pass skips the vertical one";
  Block(100, 100, 100, 16);  // a floor below
  EXPECT_TRUE(Move(120, 82, 0, 3.7)) << "falling onto a floor two pixels below";
  EXPECT_EQ(Y(), 84);
  EXPECT_TRUE(Move(120, 90, 1, 1)) << "starting inside a solid";
  EXPECT_EQ(X(), 120);
  EXPECT_EQ(Y(), 90);
}

TEST_F(CollisionMoveTest, AHorizontalMoveClimbsAOnePixelRiseButNotATwoPixelOne) {
  Block(0, 100, 200, 16);  // the ground, under the mover's feet
  Block(20, 99, 100, 1);   // a one-pixel rise from x = 20
  EXPECT_FALSE(Move(0, 84, 8, 0));
  EXPECT_EQ(X(), 8);
  EXPECT_EQ(Y(), 83) << "one pixel up onto the rise";
  Block(20, 98, 100, 1);  // now two pixels
  EXPECT_TRUE(Move(0, 84, 8, 0));
  EXPECT_EQ(X(), 4);
  EXPECT_EQ(Y(), 84);
}

TEST_F(CollisionMoveTest, WalkingOffALedgeDropsOnePixelAtTheEdgeThenGoesOnLevel) {
  Block(0, 100, 50, 16);  // the ground ends at x = 49
  EXPECT_FALSE(Move(30, 84, 8, 0));
  EXPECT_EQ(Y(), 84) << "still on the ground";
  EXPECT_FALSE(Move(46, 84, 6, 0));
  EXPECT_EQ(X(), 52);
  EXPECT_EQ(Y(), 85) << "one pixel down at the edge, then level";
}

TEST_F(CollisionMoveTest, TheListDefaultsToAllCollisions) {
  Block(18, 0, 16, 200);
  tsl::global[v_all_collisions] = tsl::NewArray({game::assets::par_block});
  m_mover->SetPosition(0, 84);
  EXPECT_TRUE(bool(tsl::Method(tsl_Script_move_with_collision, m_mover)(4, 0)));
  EXPECT_EQ(X(), 2);
}

}  // namespace
