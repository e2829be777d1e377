// Joints through their built-ins: the value table in its units, the gear joint's rules, and joints
// that go with their bodies, and the marks a body's debug drawing gives them.
#include "runner/physics/Physics_Joint.h"

#include <cmath>
#include <vector>

#include "runner/physics/Physics_Debug_Draw.h"
#include "runner/world/World_Host.h"
#include "tests/physics/Physics_Fixture.h"

namespace physics {
namespace {

// Joints are created, read, changed and deleted by calling the script built-ins by name, and the
// results are checked through those calls or on the Box2D joint behind an id. SetUp leaves two
// bound balls without collision events, and each test joins them or adds bodies of its own.
// Creators return a joint id of 1 or more, or -1 when they refuse, and that id is the handle for
// later calls.
class PhysicsJointTest : public testing_support::PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    // The world has to exist before Ball can bind a fixture into it.
    LoadPhysicsObjects();
    m_a = Ball(2, 100, 100, 5, 1);
    // The centres lie 30 and 40 pixels apart, so 50 pixels in a straight line, which the distance
    // test relies on.
    m_b = Ball(2, 130, 140, 5, 1);
  }
  double Value(double p_joint, int32_t p_kind) {
    return Real(Call("physics_joint_get_value", {Num(p_joint), Num(p_kind)}));
  }
  void Set(double p_joint, int32_t p_kind, double p_value) {
    Call("physics_joint_set_value", {Num(p_joint), Num(p_kind), Num(p_value)});
  }
  // The anchor is (100, 100) and the limits are -30 and 45 degrees; the 1 after them is read back
  // as kind 21.
  double Revolute(world::CInstance* p_a, world::CInstance* p_b) {
    return Real(
        Call("physics_joint_revolute_create", {Num(p_a->id), Num(p_b->id), Num(100), Num(100), Num(-30),
                                               Num(45), Num(1), Num(10), Num(2), Num(0), Num(0)}));
  }

  world::CInstance* m_a = nullptr;
  world::CInstance* m_b = nullptr;
};

TEST_F(PhysicsJointTest, TheValueTableReadsBackInItsUnits) {
  const double distance = Real(Call("physics_joint_distance_create", {Num(m_a->id), Num(m_b->id), Num(100),
                                                                      Num(100), Num(130), Num(140), Num(0)}));
  ASSERT_GE(distance, 1);
  EXPECT_NEAR(Value(distance, 15), 50, 1e-3) << "the anchors' distance, pixels";
  EXPECT_NEAR(Value(distance, 2), 130, 1e-3);
  EXPECT_NEAR(Value(distance, 3), 140, 1e-3);
  Set(distance, 15, 100);
  EXPECT_NEAR(Value(distance, 15), 100, 1e-3);
  Set(distance, 18, 4);
  Set(distance, 17, 0.5);
  EXPECT_FLOAT_EQ(Value(distance, 18), 4) << "frequency in hertz, kept";
  EXPECT_FLOAT_EQ(Value(distance, 17), 0.5);
  // Box2D's joint holds a stiffness and no frequency, so the 4 hertz read back above must be kept
  // beside it.
  auto* spring = static_cast<b2DistanceJoint*>(FindJoint(int32_t(distance))->joint);
  EXPECT_GT(spring->GetStiffness(), 0) << "made Box2D's stiffness";
  // A kind that does not apply reads as 0 without failing the call, whether it is outside the
  // table or belongs to another joint type.
  EXPECT_EQ(Value(distance, 25), 0);
  EXPECT_EQ(Value(distance, -1), 0);
  EXPECT_EQ(Value(distance, 19), 0) << "a revolute kind on a distance joint";

  const double revolute = Revolute(m_a, m_b);
  EXPECT_NEAR(Value(revolute, 19), -30, 1e-3) << "limits in degrees";
  EXPECT_NEAR(Value(revolute, 20), 45, 1e-3);
  EXPECT_EQ(Value(revolute, 21), 1);
  // The joint angle is B's less A's less the reference angle.
  BodyOf(m_b).body->SetTransform(BodyOf(m_b).body->GetPosition(), 0.5f);
  // Only B was turned and no step has run, so the angle is 0.5 - 0 - 0. Angles read in radians
  // although the limits are in degrees.
  EXPECT_NEAR(Value(revolute, 8), 0.5, 1e-5) << "radians";
  Set(revolute, 19, 60);  // above the upper limit: the two are kept in order
  // The limits were -30 and 45, and a lower limit of 60 gives the pair 60 and 45, which is
  // swapped. Box2D asserts that the lower limit is not above the upper one.
  EXPECT_NEAR(Value(revolute, 19), 45, 1e-3);
  EXPECT_NEAR(Value(revolute, 20), 60, 1e-3);
  // The switch was 1, and 0.4 turns it off: a fraction is not taken as on merely because it is not
  // 0.
  Set(revolute, 21, 0.4);
  EXPECT_EQ(Value(revolute, 21), 0);
  Set(revolute, 7, 3);
  EXPECT_FLOAT_EQ(Value(revolute, 7), 3);

  // The length of 80 is more than the 50 pixels between the anchors, so the value read is the
  // rope's maximum and not the current distance.
  const double rope = Real(Call("physics_joint_rope_create", {Num(m_a->id), Num(m_b->id), Num(100), Num(100),
                                                              Num(130), Num(140), Num(80), Num(0)}));
  EXPECT_NEAR(Value(rope, 22), 80, 1e-3);
  Set(rope, 22, 120);
  EXPECT_NEAR(Value(rope, 22), 120, 1e-3);

  const double friction = Real(Call("physics_joint_friction_create", {Num(m_a->id), Num(m_b->id), Num(100),
                                                                      Num(100), Num(7), Num(3), Num(0)}));
  // The creator takes these two in the opposite order to their kinds: 7 comes first and is kind
  // 24, 3 is kind 23.
  EXPECT_FLOAT_EQ(Value(friction, 24), 7);
  EXPECT_FLOAT_EQ(Value(friction, 23), 3);
}

TEST_F(PhysicsJointTest, AGearJointsTwoRevoluteOrPrismaticJointsOnly) {
  world::CInstance* c = Ball(2, 200, 100, 5, 1);
  // Density 0 makes the box static, so it serves as the fixed first body of both revolute joints.
  world::CInstance* ground = Box(2, 0, 0, 5, 5, 0);
  const double first = Revolute(ground, m_a);
  const double second = Revolute(ground, c);
  const double distance = Real(Call("physics_joint_distance_create", {Num(ground->id), Num(m_b->id), Num(0),
                                                                      Num(0), Num(130), Num(140), Num(0)}));
  // Box2D asserts on the types of the joints a gear is given, so the distance joint must be
  // refused before Box2D sees it.
  EXPECT_EQ(
      Real(Call("physics_joint_gear_create", {Num(m_a->id), Num(c->id), Num(first), Num(distance), Num(1)})),
      -1);
  const double gear =
      Real(Call("physics_joint_gear_create", {Num(m_a->id), Num(c->id), Num(first), Num(second), Num(2)}));
  ASSERT_GE(gear, 1);
  EXPECT_EQ(Raised([&] {
              Call("physics_joint_gear_create", {Num(m_a->id), Num(c->id), Num(first), Num(999), Num(2)});
            }),
            "A joint does not exist");
  // The gear joint goes before a joint it turns.
  Call("physics_joint_delete", {Num(first)});
  // A Box2D gear joint points at both of its joints, so deleting the first must take the gear
  // along. The second depends on neither and stays.
  EXPECT_EQ(FindJoint(int32_t(gear)), nullptr);
  EXPECT_EQ(FindJoint(int32_t(first)), nullptr);
  EXPECT_NE(FindJoint(int32_t(second)), nullptr);
}

TEST_F(PhysicsJointTest, JointsGoWithTheirBodiesAndTheirIdsAreNotUsedAgain) {
  const double joint = Real(Call("physics_joint_weld_create", {Num(m_a->id), Num(m_b->id), Num(110), Num(110),
                                                               Num(30), Num(2), Num(0.5), Num(0)}));
  ASSERT_GE(joint, 1);
  // Both balls are at angle 0, so the joint angle is 0 - 0 - 30 degrees, about -0.5236 radians.
  EXPECT_NEAR(Value(joint, 8), -30 * 3.1415927 / 180, 1e-5) << "the reference angle, negated, radians";
  // The flag alone removes nothing here; the update in Frame drops the body, and its joint with
  // it.
  m_b->flags |= world::kInstanceDeleted;
  Frame();
  EXPECT_EQ(Raised([&] { Value(joint, 15); }), "A joint does not exist");
  EXPECT_EQ(Real(Call("physics_joint_get_value", {Num(joint), Num(0)})), 0);
  world::CInstance* d = Ball(2, 50, 50, 5, 1);
  const double next = Real(Call("physics_joint_distance_create",
                                {Num(m_a->id), Num(d->id), Num(100), Num(100), Num(50), Num(50), Num(0)}));
  // The weld's id is free by now, yet the next joint gets the number after it, so a script still
  // holding the old id cannot reach the new joint.
  EXPECT_EQ(next, joint + 1);
}

TEST_F(PhysicsJointTest, CreatorsReportMissingInstancesAndBodies) {
  // It is spawned but never bound, so it has an id and no body, which gives a different error from
  // an unknown id.
  world::CInstance* bodiless = Spawn(2);
  EXPECT_EQ(Raised([&] {
              EXPECT_EQ(Real(Call("physics_joint_distance_create",
                                  {Num(999999), Num(m_b->id), Num(0), Num(0), Num(0), Num(0), Num(0)})),
                        -1);
            }),
            "Unable to find instance: 999999");
  EXPECT_EQ(Raised([&] {
              Call("physics_joint_distance_create",
                   {Num(m_a->id), Num(bodiless->id), Num(0), Num(0), Num(0), Num(0), Num(0)});
            }),
            "physics_joint_distance_create: An instance does not have an associated physics representation");
  // Box2D asserts that a joint's two bodies differ, so this must be turned down beforehand.
  EXPECT_EQ(Real(Call("physics_joint_distance_create",
                      {Num(m_a->id), Num(m_a->id), Num(0), Num(0), Num(0), Num(0), Num(0)})),
            -1)
      << "a body joined to itself is refused";
}

TEST_F(PhysicsJointTest, ABodysDebugDrawingMarksItsJointsButNotItsRopes) {
  struct Case {
    const char* what;
    const char* creator;
    std::vector<double> arguments;  // after the two instances
    std::vector<DebugLine> lines;
  };
  // Lines are in pixels and compared in order. The X reaches 2 pixels each way from the anchor, so
  // 100 gives 98 and 102.
  const Case cases[] = {
      {"distance: anchor to anchor",
       "physics_joint_distance_create",
       {100, 100, 130, 140, 0},
       {{100, 100, 130, 140}}},
      {"revolute: an X at the anchor",
       "physics_joint_revolute_create",
       {100, 100, -30, 45, 1, 10, 2, 0, 0},
       {{98, 98, 102, 102}, {98, 102, 102, 98}}},
      {"rope: nothing", "physics_joint_rope_create", {100, 100, 130, 140, 80, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<script::RValue> arguments{Num(m_a->id), Num(m_b->id)};
    for (double argument : c.arguments) arguments.push_back(Num(argument));
    const double joint = Real(CallWith(nullptr, nullptr, c.creator, arguments));
    ASSERT_GE(joint, 1);
    const std::vector<DebugLine> lines = BodyJointLines(BodyOf(m_a));
    // The sizes must match before the loop indexes both lists; for the rope both are empty and the
    // loop does not run.
    ASSERT_EQ(lines.size(), c.lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_NEAR(lines[i].x1, c.lines[i].x1, 1e-3);
      EXPECT_NEAR(lines[i].y1, c.lines[i].y1, 1e-3);
      EXPECT_NEAR(lines[i].x2, c.lines[i].x2, 1e-3);
      EXPECT_NEAR(lines[i].y2, c.lines[i].y2, 1e-3);
    }
    // The lines cover the joints on the body, so a distance joint left here would give the
    // revolute case three lines instead of two.
    Call("physics_joint_delete", {Num(joint)});
  }
}

}  // namespace
}  // namespace physics
