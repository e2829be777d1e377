// Hostile arguments never reach Box2D's live asserts: numbers that are not finite or are huge,
// degenerate shapes, an instance destroyed in its own Collision event, joints on bodies that went.
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "runner/physics/Physics_Body.h"
#include "runner/world/World_Host.h"
#include "tests/physics/Physics_Fixture.h"

namespace physics {
namespace {

using testing_support::kScale;

class PhysicsHostileTest : public testing_support::PhysicsTest {};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kHuge = 1e30;

TEST_F(PhysicsHostileTest, NumbersThatAreNotFiniteOrAreHugeChangeNothingAndNeverAbort) {
  LoadPhysicsObjects();
  world::CInstance* ball = Ball(0, 100, 100, 5, 1);
  world::CInstance* other = Ball(1, 300, 100, 5, 1);
  const b2Vec2 place = BodyOf(ball).body->GetPosition();
  for (const double bad : {kNaN, kInf, -kInf, kHuge, -kHuge}) {
    SCOPED_TRACE(bad);
    const std::vector<std::pair<const char*, std::vector<double>>> calls = {
        {"physics_apply_force", {bad, 0, bad, bad}},
        {"physics_apply_impulse", {0, bad, 1, bad}},
        {"physics_apply_local_force", {bad, bad, bad, bad}},
        {"physics_apply_local_impulse", {bad, 0, 0, 0}},
        {"physics_apply_torque", {bad}},
        {"physics_apply_angular_impulse", {bad}},
        {"physics_mass_properties", {bad, bad, 0, bad}},
        {"physics_set_density", {0, bad}},
        {"physics_set_friction", {0, bad}},
        {"physics_test_overlap", {bad, bad, bad, double(other->id)}},
        {"physics_world_gravity", {bad, bad}},
    };
    for (const auto& [name, args] : calls) {
      std::vector<script::RValue> values;
      for (const double arg : args) values.push_back(Num(arg));
      (void)CallWith(ball, ball, name, values);
    }
    (void)Call("physics_joint_distance_create",
               {Num(ball->id), Num(other->id), Num(bad), Num(0), Num(0), Num(bad), Num(0)});
    (void)Call("physics_joint_prismatic_create",
               {Num(ball->id), Num(other->id), Num(0), Num(0), Num(0), Num(0), Num(bad), Num(bad), Num(1),
                Num(bad), Num(0), Num(1), Num(0)});
    (void)Call("physics_joint_pulley_create", {Num(ball->id), Num(other->id), Num(0), Num(0), Num(0), Num(0),
                                               Num(0), Num(0), Num(0), Num(0), Num(bad), Num(0)});
    (void)Call("physics_raycast", {Num(bad), Num(0), Num(bad), Num(bad), Num(ball->id)});
    PhysicsBodySetPosition(BodyOf(ball), float(bad), 0);
    PhysicsBodySetLinearVelocity(BodyOf(ball), float(bad), float(bad));
    PhysicsBodySetRotation(BodyOf(ball), float(bad));
  }
  EXPECT_EQ(World().World().GetJointCount(), 0);
  EXPECT_EQ(BodyOf(ball).body->GetPosition(), place);
  for (int32_t i = 0; i < 10; ++i) Frame();
  EXPECT_TRUE(std::isfinite(ball->x) && std::isfinite(ball->y));
  EXPECT_TRUE(std::isfinite(BodyOf(ball).body->GetMass()));
}

TEST_F(PhysicsHostileTest, ZeroAxesRatiosAndSizesAreRefused) {
  LoadPhysicsObjects();
  world::CInstance* a = Ball(0, 100, 100, 5, 1);
  world::CInstance* b = Ball(1, 200, 100, 5, 1);
  EXPECT_EQ(Real(Call("physics_joint_wheel_create", {Num(a->id), Num(b->id), Num(0), Num(0), Num(0), Num(0),
                                                     Num(0), Num(0), Num(0), Num(0), Num(0), Num(0)})),
            -1);
  EXPECT_EQ(Real(Call("physics_joint_pulley_create", {Num(a->id), Num(b->id), Num(0), Num(0), Num(0), Num(0),
                                                      Num(0), Num(0), Num(0), Num(0), Num(0), Num(0)})),
            -1);
  world::CInstance* flat = Spawn(2);
  for (auto shape : {+[](PhysicsFixture& f) { SetBoxShape(f, 0, 1); },
                     +[](PhysicsFixture& f) { SetEdgeShape(f, 1, 1, 1, 1); },
                     +[](PhysicsFixture& f) { SetChainShape(f, true); },
                     +[](PhysicsFixture& f) {
                       SetPolygonShape(f);
                       for (int i = 0; i < 5; ++i) (void)AddPoint(f, float(i), 0);  // a line
                     }}) {
    PhysicsFixture& fixture = CreateFixture();
    shape(fixture);
    fixture.density = 1;
    EXPECT_EQ(BindFixture(World(), fixture, *flat, 0, 0, false), -1);
  }
  Call("physics_debug", {Num(1)});
  PhysicsFixture& line = CreateFixture();
  SetEdgeShape(line, 1, 1, 1, 1);
  EXPECT_EQ(Raised([&] { (void)BindFixture(World(), line, *flat, 0, 0, false); }),
            "The edge shape for fixture " + std::to_string(line.id) + " has no length")
      << "physics_debug reports the refusal";
}

// Box2D takes a mass at or below 0 as 1 before it measures the inertia about the centre: the
// inertia must be checked against that mass, or its assert ends the process.
TEST_F(PhysicsHostileTest, AnInertiaBelowTheCentresShareOfTheDefaultMassIsRefused) {
  LoadPhysicsObjects();
  world::CInstance* ball = Ball(2, 100, 100, 5, 1);
  struct Case {
    double mass, x, y, inertia;
  };
  // Centres in pixels (1 metre is 10 pixels): the share of a mass of 1 is 2 and 1 square metres.
  const Case cases[] = {{0, 10, 10, 1}, {-3, 10, 0, 0.5}, {0, -10, 10, 1.9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mass);
    (void)SelfCall(ball, "physics_mass_properties", {Num(c.mass), Num(c.x), Num(c.y), Num(c.inertia)});
    const b2Body& body = *BodyOf(ball).body;
    EXPECT_FLOAT_EQ(body.GetMass(), 1) << "Box2D's mass for one at or below 0";
    const double share = (c.x * c.x + c.y * c.y) * kScale * kScale;
    EXPECT_NEAR(body.GetInertia(), share, 1e-5) << "no rotational inertia about the centre kept";
  }
  Call("physics_debug", {Num(1)});
  EXPECT_EQ(Raised([&] {
              (void)SelfCall(ball, "physics_mass_properties", {Num(0), Num(10), Num(10), Num(1)});
            }),
            "physics_mass_properties: the inertia 1 is not above the centre's share");
  (void)SelfCall(ball, "physics_mass_properties", {Num(0), Num(10), Num(0), Num(3)});
  EXPECT_FLOAT_EQ(BodyOf(ball).body->GetInertia(), 3) << "an inertia above the share is kept";
}

// A tiny circle far from its body's origin has an inertia about the centre lost in the float error
// of Box2D's mass sum, whose assert then ends the process: a bind, a density, a removal or a freed
// rotation that would leave a body so is refused.
class PhysicsMassTest : public PhysicsHostileTest {
 protected:
  void SetUp() override {
    PhysicsHostileTest::SetUp();
    LoadPhysicsObjects();
    m_holder = Spawn(2, 100, 100);
    m_big = Template(10);     // 1 metre
    m_tiny = Template(0.01);  // 1 millimetre
  }
  double Template(double p_radius) {
    const double id = Real(Call("physics_fixture_create"));
    Call("physics_fixture_set_circle_shape", {Num(id), Num(p_radius)});
    Call("physics_fixture_set_density", {Num(id), Num(1)});
    return id;
  }
  // The tiny circle bound 1000 pixels (100 metres) from the origin.
  double BindFar() {
    return Real(Call("physics_fixture_bind_ext", {Num(m_tiny), Num(m_holder->id), Num(1000), Num(0)}));
  }
  double BindBig() { return Real(Call("physics_fixture_bind", {Num(m_big), Num(m_holder->id)})); }
  void FixedRotation(bool p_on) {
    script::RValue value;
    script::RValueInitReal(&value, p_on ? 1 : 0);
    world::Physics().WriteValue(*m_holder, world::PhysicsValue::FixedRotation, value);
  }

  world::CInstance* m_holder = nullptr;
  double m_big = 0;
  double m_tiny = 0;
};

TEST_F(PhysicsMassTest, ABindThatLeavesNoInertiaAboutTheCentreIsRefused) {
  EXPECT_EQ(BindFar(), -1);
  EXPECT_EQ(m_holder->physics_body, nullptr) << "no body made for it";
  const double big = BindBig();
  EXPECT_GE(big, 0);
  EXPECT_GE(BindFar(), 0) << "beside the big circle its share is sound";
  EXPECT_GT(BodyOf(m_holder).body->GetInertia(), 0);
}

TEST_F(PhysicsMassTest, ARemovalOrDensityThatLeavesNoInertiaAboutTheCentreIsRefused) {
  const double big = BindBig();
  ASSERT_GE(BindFar(), 0);
  EXPECT_EQ(Real(Call("physics_remove_fixture", {Num(m_holder->id), Num(big)})), 0);
  EXPECT_EQ(BodyOf(m_holder).fixtures.size(), 2u);
  (void)SelfCall(m_holder, "physics_set_density", {Num(big), Num(0)});
  EXPECT_EQ(Real(SelfCall(m_holder, "physics_get_density", {Num(big)})), 1) << "the density is kept";
  (void)SelfCall(m_holder, "physics_set_density", {Num(big), Num(2)});
  EXPECT_EQ(Real(SelfCall(m_holder, "physics_get_density", {Num(big)})), 2) << "a sound density is taken";
}

TEST_F(PhysicsMassTest, FreeingTheRotationOfABodyLeftWithNoInertiaIsRefused) {
  const double big = BindBig();
  FixedRotation(true);
  ASSERT_GE(BindFar(), 0) << "a body that does not turn needs no inertia";
  EXPECT_EQ(Real(Call("physics_remove_fixture", {Num(m_holder->id), Num(big)})), 1);
  FixedRotation(false);
  EXPECT_TRUE(BodyOf(m_holder).body->IsFixedRotation());
  Call("physics_debug", {Num(1)});
  EXPECT_NE(Raised([&] { FixedRotation(false); }), "") << "physics_debug reports the refusal";
}

// A body left without fixtures keeps its fixed rotation: it needs no inertia for the next bind.
TEST_F(PhysicsMassTest, ABindToAFixedBodyLeftWithoutFixturesNeedsNoInertia) {
  const double big = BindBig();
  FixedRotation(true);
  ASSERT_EQ(Real(Call("physics_remove_fixture", {Num(m_holder->id), Num(big)})), 1);
  ASSERT_TRUE(BodyOf(m_holder).fixtures.empty());
  EXPECT_GE(BindFar(), 0);
  EXPECT_TRUE(BodyOf(m_holder).body->IsFixedRotation());
}

// A polygon of more than 8 corners is bound as a fan of pieces from its leftmost corner. These two
// are 20 metres long and go 1600 to 2400 metres from the origin, where the inertia of a piece about
// 0.3 metres across is lost in the float error: Box2D must never sum the mass over such a piece
// alone, neither while the pieces are bound nor while they go.
TEST_F(PhysicsMassTest, APolygonOfManyPiecesIsNeverMassedOverSomeOfThem) {
  std::vector<b2Vec2> cap_first;  // in pixels: 8 corners on a quarter circle of 2.5, then the tail
  for (int32_t i = 0; i < 8; ++i)
    cap_first.emplace_back(2.5 * std::cos(std::numbers::pi * (1 + i / 14.0)),
                           2.5 * std::sin(std::numbers::pi * (1 + i / 14.0)));
  cap_first.insert(cap_first.end(), {{200, -2}, {200, 1}});
  std::vector<b2Vec2> cap_last = {{0, 0},     {60, -2},  {140, -2.5}, {200, -2}, {200, 1},
                                  {120, 2.5}, {40, 2.5}, {2, 1.6},    {1, 1.2},  {0.3, 0.6}};
  for (const std::vector<b2Vec2>* corners : {&cap_first, &cap_last}) {
    for (const double offset : {16000, 20000, 24000}) {
      SCOPED_TRACE(testing::Message()
                   << (corners == &cap_first ? "cap first" : "cap last") << " at " << offset);
      const double id = Real(Call("physics_fixture_create"));
      Call("physics_fixture_set_polygon_shape", {Num(id)});
      Call("physics_fixture_set_density", {Num(id), Num(1)});
      for (const b2Vec2& corner : *corners)
        Call("physics_fixture_add_point", {Num(id), Num(corner.x), Num(corner.y)});
      world::CInstance* holder = Spawn(2, 100, 100);
      const double bound =
          Real(Call("physics_fixture_bind_ext", {Num(id), Num(holder->id), Num(offset), Num(0)}));
      ASSERT_GE(bound, 0);
      ASSERT_EQ(BodyOf(holder).fixtures.begin()->second->parts.size(), 2u) << "bound as two pieces";
      EXPECT_GT(BodyOf(holder).body->GetInertia(), 0);
      EXPECT_EQ(Real(Call("physics_remove_fixture", {Num(holder->id), Num(bound)})), 1);
      EXPECT_TRUE(BodyOf(holder).fixtures.empty());
    }
  }
}

// A destroyed instance's body goes with it; the Collision event of the other side does not run.
void DestroySelf(script::VVObjectBase* p_self, script::VVObjectBase*) {
  auto* self = static_cast<world::CInstance*>(p_self);
  self->flags |= world::kInstanceDeleted;
  world::Physics().DestroyBody(*self);
}

TEST_F(PhysicsHostileTest, AnInstanceDestroyedInItsOwnCollisionEventEndsTheDispatchOfItsPair) {
  // Both objects' Collision events destroy their own instance.
  script::CallSite sites[1] = {script::CallSite{"tsl_Object_any_Collision", nullptr, DestroySelf, nullptr}};
  ::testing_support::TestLinkRecord link;
  link.Install(sites);
  LoadPhysicsObjects();
  world::CInstance* ball = Ball(0, 100, 100, 8, 1);
  (void)Ball(1, 110, 100, 8, 1);
  (void)Ball(1, 90, 100, 8, 1);
  Frame();
  // The ball's event ran first or a wall's did; either way the ball took part in one pair's
  // dispatch at most, and every instance whose event ran lost its body.
  EXPECT_EQ(ball->physics_body, nullptr) << "the ball touched both walls: one of its pairs ran";
  EXPECT_GE(World().World().GetBodyCount(), 1) << "the other side of a pair whose first event ran gets none";
  Frame();
}

TEST_F(PhysicsHostileTest, JointsOnBodiesThatWentAreGoneAndCallsOnThemReportIt) {
  LoadPhysicsObjects();
  world::CInstance* a = Ball(2, 100, 100, 5, 1);
  world::CInstance* b = Ball(2, 150, 100, 5, 1);
  const double joint =
      Real(Call("physics_joint_revolute_create", {Num(a->id), Num(b->id), Num(120), Num(100), Num(0), Num(0),
                                                  Num(0), Num(0), Num(0), Num(0), Num(0)}));
  world::Physics().DestroyBody(*a);
  EXPECT_EQ(World().World().GetJointCount(), 0);
  for (const char* name : {"physics_joint_enable_motor", "physics_joint_get_value"})
    EXPECT_EQ(Raised([&] { Call(name, {Num(joint), Num(1)}); }), "A joint does not exist");
  EXPECT_EQ(Raised([&] {
              Call("physics_joint_set_value", {Num(joint), Num(7), Num(1)});
            }),
            "A joint does not exist");
  EXPECT_EQ(Raised([&] {
              Call("physics_joint_distance_create",
                   {Num(a->id), Num(b->id), Num(0), Num(0), Num(0), Num(0), Num(0)});
            }),
            "physics_joint_distance_create: An instance does not have an associated physics representation");
}

}  // namespace
}  // namespace physics
