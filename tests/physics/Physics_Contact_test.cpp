// Contacts: one record a pair with a manifold per sub-step, pairs recorded only where events may
// follow (worked out each frame), sensors recorded as they begin, the collision values seen from
// each side, and debug drawing's flags.
#include "runner/world/World_Host.h"
#include "tests/physics/Physics_Fixture.h"
#include "tests/script/Value_Test_Support.h"

namespace physics {
namespace {

class PhysicsContactTest : public testing_support::PhysicsTest {
 protected:
  // A box of 20 x 20 pixels at (p_x, 100) in collision group 1, which touches every other one
  // without collision categories.
  world::CInstance* Grouped(int32_t p_object, float p_x) {
    world::CInstance* instance = Spawn(p_object, p_x, 100);
    PhysicsFixture& fixture = CreateFixture();
    SetBoxShape(fixture, 10 * testing_support::kScale, 10 * testing_support::kScale);
    fixture.density = 1;
    fixture.group = 1;
    EXPECT_GE(BindFixture(World(), fixture, *instance, 0, 0, false), 0);
    (void)DeleteFixture(fixture.id);
    return instance;
  }
};

// The contact stack as the listener leaves it after one frame's sub-steps, before the dispatch.
struct Stepped {
  size_t records;
  int32_t manifolds;
};
Stepped StepWithoutDispatch(PhysicsWorld& r_world, int32_t p_sub_steps) {
  for (int32_t i = 0; i < p_sub_steps; ++i) r_world.World().Step(1.0f / 240, 10, 10);
  return {r_world.contacts.Count(), r_world.contacts.Count() ? r_world.contacts.At(0).manifold_count : 0};
}

TEST_F(PhysicsContactTest, ARestingPairIsOneRecordWithAManifoldPerSubStepAndOneEventEach) {
  LoadPhysicsObjects();
  world::CInstance* ball = Box(0, 100, 90, 10, 10, 1);
  world::CInstance* wall = Box(1, 100, 110, 50, 10, 0);
  const Stepped stepped = StepWithoutDispatch(World(), 4);
  EXPECT_EQ(stepped.records, 1u);
  EXPECT_EQ(stepped.manifolds, 4);
  World().update_speed = 240;
  World().Update(60, false);  // four more sub-steps, then the events of both frames' records
  EXPECT_EQ(Collisions(),
            (std::vector<std::pair<int32_t, int32_t>>{{ball->id, wall->id}, {wall->id, ball->id}}));
}

// Pairs that touch through a shared positive collision group: a record only where both sides'
// objects (or their ancestors) are in Collision events.
TEST_F(PhysicsContactTest, OnlyPairsThatMayHaveCollisionEventsAreRecorded) {
  wad::ObjectDesc ball = Named("o_ball");
  ball.events = {{world::EventKind::Collision, 1, 0}};
  wad::ObjectDesc wall = Named("o_wall");
  wall.events = {{world::EventKind::Collision, 0, 0}};
  wad::ObjectDesc child = Named("o_ball_child");
  child.parent = 0;
  LoadPhysicsObjects({ball, wall, Named("o_loner"), child});
  struct Case {
    const char* name;
    int32_t a, b;
    size_t records;
  };
  const Case cases[] = {
      {"two objects without events", 2, 2, 0},
      {"one side in events, the other not", 1, 2, 0},
      {"a child of an object in events", 3, 1, 1},
      {"the objects of the events", 0, 1, 1},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    world::CInstance* a = Grouped(row.a, 100);
    world::CInstance* b = Grouped(row.b, 115);  // overlapping by 5 pixels
    EXPECT_EQ(StepWithoutDispatch(World(), 1).records, row.records);
    while (World().contacts.Top()) World().contacts.Drop();
    World().DestroyBody(RecordOf(*a));
    World().DestroyBody(RecordOf(*b));
  }
}

// Whether a fixture's contacts may raise events is worked out anew each frame: an instance that
// becomes an object in Collision events between two frames raises them from the next one on.
TEST_F(PhysicsContactTest, AnInstanceThatJoinsCollisionEventsRaisesThemFromTheNextFrame) {
  LoadPhysicsObjects();
  world::CInstance* loner = Grouped(2, 100);
  world::CInstance* wall = Grouped(1, 115);
  Frame();
  EXPECT_TRUE(Collisions().empty()) << "o_loner is in no Collision event";
  loner->SetObjectIndex(0, true);
  Frame();
  EXPECT_EQ(Collisions(),
            (std::vector<std::pair<int32_t, int32_t>>{{loner->id, wall->id}, {wall->id, loner->id}}));
}

TEST_F(PhysicsContactTest, ASensorIsRecordedWhenItsOverlapBeginsOnly) {
  LoadPhysicsObjects();
  world::CInstance* ball = Spawn(0, 100, 100);
  PhysicsFixture& sensor = CreateFixture();
  SetCircleShape(sensor, 1);
  sensor.sensor = true;
  sensor.density = 1;  // two static bodies never touch
  ASSERT_EQ(BindFixture(World(), sensor, *ball, 0, 0, false), 0);
  (void)Box(1, 100, 105, 20, 5, 0);
  Frame();
  EXPECT_EQ(Collisions().size(), 2u);
  Frame();
  Frame();
  EXPECT_EQ(Collisions().size(), 2u) << "no record while the overlap lasts";
}

TEST_F(PhysicsContactTest, BothSidesSeeTheSamePointsAndOppositeNormals) {
  LoadPhysicsObjects();
  world::CInstance* ball = Box(0, 100, 90, 10, 10, 1);
  world::CInstance* wall = Box(1, 100, 110, 50, 10, 0);
  World().World().Step(1.0f / 60, 10, 10);
  ContactRecord* record = World().contacts.Top();
  ASSERT_NE(record, nullptr);
  World().current_contact = record;
  const int32_t points = World().GetCollisionPointCount(*ball);
  EXPECT_EQ(points, 2);
  EXPECT_EQ(World().GetCollisionPointCount(*wall), points);
  float ax = 0, ay = 0, bx = 0, by = 0;
  ASSERT_TRUE(World().GetCollisionNormal(*ball, 0, &ax, &ay));
  ASSERT_TRUE(World().GetCollisionNormal(*wall, 0, &bx, &by));
  EXPECT_FLOAT_EQ(ax, -bx);
  EXPECT_FLOAT_EQ(ay, -by);
  EXPECT_NEAR(ay, 1, 1e-5) << "from the asking instance towards the other: down, to the wall";
  ASSERT_TRUE(World().GetCollisionPoint(*ball, 1, &ax, &ay));
  EXPECT_NEAR(ay, 100, 0.2) << "in pixels, on the faces that touch";
  EXPECT_FALSE(World().GetCollisionPoint(*ball, points, &ax, &ay)) << "the point count is past the last";
  world::CInstance* loner = Box(2, 0, 0, 1, 1, 0);
  EXPECT_EQ(World().GetCollisionPointCount(*loner), 0);
  World().current_contact = nullptr;
  EXPECT_EQ(World().GetCollisionPointCount(*ball), 0) << "no contact outside the dispatch";
}

TEST_F(PhysicsContactTest, MoreThanEightManifoldsAreDroppedWithAWarning) {
  LoadPhysicsObjects();
  (void)Box(0, 100, 90, 10, 10, 1);
  (void)Box(1, 100, 110, 50, 10, 0);
  const std::string output =
      script::testing_support::CapturedOutput([&] { (void)StepWithoutDispatch(World(), 9); });
  EXPECT_EQ(World().contacts.At(0).manifold_count, kMaxManifolds);
  EXPECT_NE(output.find("WARNING: Too many manifolds in collision"), std::string::npos) << output;
}

}  // namespace
}  // namespace physics
