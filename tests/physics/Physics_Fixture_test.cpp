// Fixture templates and binding: body types, collision categories from the collision pairs,
// polygon points and their order, polygons of more than 8 points, and fixture removal.
#include "tests/physics/Physics_Fixture.h"

#include <string>

#include "runner/physics/Physics_Body.h"
#include "runner/physics/Physics_Shapes.h"
#include "runner/world/World_Host.h"

namespace physics {
namespace {

using testing_support::kScale;

class PhysicsFixtureTest : public testing_support::PhysicsTest {
 protected:
  // A polygon template of the points (metres), each added in turn; the results of the additions.
  std::vector<bool> Polygon(PhysicsFixture& r_fixture, std::initializer_list<b2Vec2> p_points) {
    SetPolygonShape(r_fixture);
    std::vector<bool> added;
    for (const b2Vec2& point : p_points) added.push_back(AddPoint(r_fixture, point.x, point.y));
    return added;
  }
};

TEST_F(PhysicsFixtureTest, DensityAndKinematicChooseTheBodyTypeOfTheFirstBindOnly) {
  LoadPhysicsObjects();
  EXPECT_EQ(BodyOf(Box(2, 0, 0, 4, 4, 0)).body->GetType(), b2_staticBody);
  EXPECT_EQ(BodyOf(Box(2, 0, 0, 4, 4, 2)).body->GetType(), b2_dynamicBody);
  world::CInstance* moving = Spawn(2);
  PhysicsFixture& kinematic = CreateFixture();
  SetCircleShape(kinematic, 0.4f);
  kinematic.kinematic = true;
  ASSERT_EQ(BindFixture(World(), kinematic, *moving, 0, 0, false), 0);
  EXPECT_EQ(BodyOf(moving).body->GetType(), b2_kinematicBody);
  kinematic.density = 3;  // a second bind onto a body with fixtures keeps its type
  EXPECT_EQ(BindFixture(World(), kinematic, *moving, 0, 0, false), 1);
  EXPECT_EQ(BodyOf(moving).body->GetType(), b2_kinematicBody);
}

TEST_F(PhysicsFixtureTest, ParentsWithTheSameCollisionPairsShareACategory) {
  // o_ball (0) and o_wall (1) collide; o_red and o_blue (3, 4) are children of o_ball that take its
  // Collision event; o_loner (2) has none at all.
  wad::ObjectDesc ball = Named("o_ball");
  ball.events = {{world::EventKind::Collision, 1, 0}};
  wad::ObjectDesc wall = Named("o_wall");
  wall.events = {{world::EventKind::Collision, 0, 0}};
  LoadPhysicsObjects({ball, wall, Named("o_loner"), Named("o_red", 0), Named("o_blue", 0)});
  const int32_t wall_entry = World().AssignCollisionCategory(1);
  const int32_t ball_entry = World().AssignCollisionCategory(0);
  EXPECT_EQ(World().AssignCollisionCategory(3), ball_entry) << "the parent's pairs: the parent's category";
  EXPECT_EQ(World().AssignCollisionCategory(4), ball_entry);
  EXPECT_EQ(World().AssignCollisionCategory(2), -1);
  ASSERT_GE(wall_entry, 0);
  ASSERT_GE(ball_entry, 0);
  const CollisionCategory& wall_bits = World().categories[size_t(wall_entry)];
  const CollisionCategory& ball_bits = World().categories[size_t(ball_entry)];
  EXPECT_EQ(wall_bits.mask_bits, ball_bits.category_bits);
  EXPECT_EQ(ball_bits.mask_bits, wall_bits.category_bits);
  world::CInstance* loner = Box(2, 0, 0, 4, 4, 0);
  const FixtureTag& tag = *BodyOf(loner).fixtures.at(0);
  EXPECT_EQ(tag.category_bits, 0u);
  EXPECT_EQ(tag.mask_bits, 0u);
}

TEST_F(PhysicsFixtureTest, AChildWithItsParentsPairsTakesTheParentsCategory) {
  // o_base (0) collides with o_wall (1); o_child (2) inherits the event: it has the same partner.
  wad::ObjectDesc base = Named("o_base");
  base.events = {{world::EventKind::Collision, 1, 0}};
  wad::ObjectDesc wall = Named("o_wall");
  wall.events = {{world::EventKind::Collision, 0, 0}, {world::EventKind::Collision, 2, 0}};
  wad::ObjectDesc child = Named("o_child", 0);
  child.events = {{world::EventKind::Collision, 1, 0}};
  LoadPhysicsObjects({base, wall, child});
  EXPECT_EQ(World().AssignCollisionCategory(2), World().AssignCollisionCategory(0));
}

TEST_F(PhysicsFixtureTest, TheThirtyThirdObjectTypeGetsNoCategory) {
  // 34 objects, each colliding with itself.
  std::vector<std::optional<wad::ObjectDesc>> objects;
  for (uint32_t i = 0; i < 34; ++i) {
    wad::ObjectDesc object = Named(("o_" + std::to_string(i)).c_str());
    object.events = {{world::EventKind::Collision, i, 0}};
    objects.push_back(object);
  }
  LoadPhysicsObjects(objects);
  for (int32_t i = 0; i < kCategoryCount; ++i) ASSERT_EQ(World().AssignCollisionCategory(i), i);
  EXPECT_EQ(World().categories[31].category_bits, 0x80000000u);
  EXPECT_EQ(
      Raised([&] { EXPECT_EQ(World().AssignCollisionCategory(32), -1); }),
      "Unable to assign a collision category for object o_32.\nConsider using parenting to reduce collision "
      "overheads where possible.");
  EXPECT_EQ(World().AssignCollisionCategory(5), 5) << "a taken entry is found again";
}

TEST_F(PhysicsFixtureTest, PolygonsTakeClockwisePointsOnScreenAndRefuseTheOtherOrderAtTheThirdPoint) {
  LoadPhysicsObjects();
  PhysicsFixture& fixture = CreateFixture();
  // Clockwise on screen (y down): right, then down, then left.
  EXPECT_EQ(Polygon(fixture, {{0, 0}, {1, 0}, {1, 1}, {0.5f, 1}, {0, 1}}),
            (std::vector<bool>{true, true, true, true, true}))
      << "a point on an edge's line is allowed";
  std::string error = Raised([&] { EXPECT_EQ(Polygon(fixture, {{0, 0}, {0, 1}, {1, 1}}).back(), false); });
  EXPECT_EQ(error, "ERROR: The polygon shape for fixture " + std::to_string(fixture.id) +
                       " is concave or ordered anti-clockwise");
  EXPECT_EQ(fixture.points.size(), 3u) << "the refused point stays";
  SetPolygonShape(fixture);
  EXPECT_TRUE(fixture.points.empty()) << "a new polygon starts empty";
  EXPECT_EQ(Raised([&] {
              PhysicsFixture& shapeless = CreateFixture();
              EXPECT_FALSE(AddPoint(shapeless, 0, 0));
            }),
            "physics_fixture_add_point called without shape having been set");
}

TEST_F(PhysicsFixtureTest, APolygonOfTwoPointsIsReportedAtTheBind) {
  LoadPhysicsObjects();
  world::CInstance* instance = Spawn(0);
  PhysicsFixture& fixture = CreateFixture();
  (void)Polygon(fixture, {{0, 0}, {1, 0}});
  EXPECT_EQ(Raised([&] { EXPECT_EQ(BindFixture(World(), fixture, *instance, 0, 0, false), -1); }),
            "Too few vertices in polygon shape fixture for o_ball");
  EXPECT_EQ(instance->physics_body, nullptr);
}

TEST_F(PhysicsFixtureTest, ATwentyPointPolygonBindsAndCollidesAsOneFixture) {
  LoadPhysicsObjects();
  // A circle of radius 2 metres as 20 points, clockwise on screen.
  world::CInstance* wheel = Spawn(0, 100, 100);
  PhysicsFixture& fixture = CreateFixture();
  SetPolygonShape(fixture);
  for (int32_t i = 0; i < 20; ++i) {
    const float a = 2.0f * 3.1415927f * float(i) / 20.0f;
    ASSERT_TRUE(AddPoint(fixture, 2.0f * std::cos(a), 2.0f * std::sin(a))) << i;
  }
  fixture.density = 1;
  ASSERT_EQ(BindFixture(World(), fixture, *wheel, 0, 0, false), 0);
  const FixtureTag& tag = *BodyOf(wheel).fixtures.at(0);
  EXPECT_EQ(tag.parts.size(), 3u) << "18 triangles of a fan, six to a piece";
  EXPECT_NEAR(BodyOf(wheel).body->GetMass(), 20 * 0.5 * 4 * std::sin(2 * 3.1415927 / 20), 1e-3);
  // A wall across the whole lower half: every piece touches it.
  world::CInstance* wall = Box(1, 100, 110, 40, 15, 0);
  Frame();
  EXPECT_EQ(Collisions(),
            (std::vector<std::pair<int32_t, int32_t>>{{wheel->id, wall->id}, {wall->id, wheel->id}}));
  EXPECT_TRUE(RemoveFixture(BodyOf(wheel), 0));
  EXPECT_EQ(BodyOf(wheel).body->GetFixtureList(), nullptr) << "every piece goes with the fixture";
  EXPECT_FALSE(RemoveFixture(BodyOf(wheel), 0));
}

TEST(PhysicsShapes, HullsWeldCloseAndStraightCornersAndRefuseWhatHasNoArea) {
  struct Case {
    std::vector<b2Vec2> points;
    size_t corners;
  };
  const Case cases[] = {
      {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 4},
      {{{0, 0}, {0.5f, 0}, {1, 0}, {1, 1}}, 3},    // a straight corner goes
      {{{0, 0}, {1, 0}, {1.001f, 0}, {1, 1}}, 3},  // as does one closer than the weld distance
      {{{0, 0}, {1, 1}, {2, 2}}, 0},               // a line
      {{{0, 0}, {0, 0}, {0, 0}}, 0},               // a point
      {{{0, 0}, {1, 0}}, 0},
      {{{0, 0}, {1e-4f, 0}, {0, 1e-4f}}, 0},  // below the weld distance
  };
  for (const Case& c : cases) EXPECT_EQ(ConvexHull(c.points).size(), c.corners) << c.points.size();
}

TEST_F(PhysicsFixtureTest, RemovingAFixtureClearsItsSideOfPendingContacts) {
  LoadPhysicsObjects();
  world::CInstance* ball = Ball(0, 100, 100, 8, 1);
  (void)Ball(1, 110, 100, 8, 1);
  World().World().Step(1.0f / 60, 10, 10);
  ASSERT_EQ(World().contacts.Count(), 1u);
  EXPECT_TRUE(RemoveFixture(BodyOf(ball), 0));
  EXPECT_EQ(World().contacts.At(0).fixture_a == nullptr || World().contacts.At(0).fixture_b == nullptr, true);
  World().Update(1, false);  // dispatches what is pending (and steps again, now without the fixture)
  EXPECT_TRUE(Collisions().empty());
}

}  // namespace
}  // namespace physics
