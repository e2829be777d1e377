// The physics test fixture (Physics_Fixture.h).
#include "tests/physics/Physics_Fixture.h"

#include "runner/world/World_Host.h"

namespace physics::testing_support {

namespace {

// Collision and End Of Path calls become lists of instance ids that a test can compare, and a
// physics room is set up and taken down around each test. SetUp empties the lists and installs the
// two recorders, LoadPhysicsObjects then makes the world, and Ball and Box come last because they
// bind into that world.
void RecordCollision(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  PhysicsTest::Collisions().emplace_back(static_cast<world::CInstance*>(p_self)->id,
                                         static_cast<world::CInstance*>(p_other)->id);
}

void RecordPathEnd(script::VVObjectBase* p_self, script::VVObjectBase*) {
  PhysicsTest::PathEnds().push_back(static_cast<world::CInstance*>(p_self)->id);
}

}  // namespace

// The recorders are plain functions with no test object at hand, so the list is static. It
// outlives a test, which is why SetUp clears it.
std::vector<int32_t>& PhysicsTest::PathEnds() {
  static std::vector<int32_t> seen;
  return seen;
}

std::vector<std::pair<int32_t, int32_t>>& PhysicsTest::Collisions() {
  static std::vector<std::pair<int32_t, int32_t>> seen;
  return seen;
}

void PhysicsTest::SetUp() {
  BuiltinCallTestOn::SetUp();
  m_owner.emplace();
  InstallRoomPhysics();
  RegisterPhysicsBuiltins();
  Collisions().clear();
  PathEnds().clear();
  m_sites[0] = script::CallSite{"tsl_Object_any_Collision", nullptr, RecordCollision, nullptr};
  m_sites[1] = script::CallSite{"tsl_Object_any_Other_8", nullptr, RecordPathEnd, nullptr};
  m_link.Install(m_sites);
}

void PhysicsTest::TearDown() {
  m_room.physics.reset();  // the bodies leave the instances while they are there
  world::PathFreeAll();
  RemoveRoomPhysics();
  m_owner.reset();
  BuiltinCallTestOn::TearDown();
}

void PhysicsTest::LoadPhysicsObjects(std::vector<std::optional<wad::ObjectDesc>> p_objects) {
  if (p_objects.empty()) {
    wad::ObjectDesc ball = Named("o_ball");
    ball.events = {{world::EventKind::Collision, 1, 0}};
    wad::ObjectDesc wall = Named("o_wall");
    wall.events = {{world::EventKind::Collision, 0, 0}};
    p_objects = {ball, wall, Named("o_loner")};
  }
  // A failed assertion leaves this function only, before a world is made.
  ASSERT_TRUE(LoadObjects(p_objects));
  world::SetCollisionPairsWanted(true);
  // Collision categories are drawn from these pairs, so they are built before anything is bound.
  world::CreateColPairs();
  auto made = std::make_unique<PhysicsWorld>(kScale, 60);
  made->SetGravity(0, 0);
  m_room.physics = std::move(made);
}

world::CInstance* PhysicsTest::Ball(int32_t p_object, float p_x, float p_y, float p_radius, float p_density) {
  world::CInstance* instance = Spawn(p_object, p_x, p_y);
  PhysicsFixture& fixture = CreateFixture();
  // The position stays in pixels while the shape is in metres: a radius of 5 becomes 0.5.
  SetCircleShape(fixture, p_radius * kScale);
  fixture.density = p_density;
  // A refused bind gives -1. The template is deleted next, so callers cannot bind it again.
  EXPECT_GE(BindFixture(World(), fixture, *instance, 0, 0, false), 0);
  (void)DeleteFixture(fixture.id);
  return instance;
}

world::CInstance* PhysicsTest::Box(int32_t p_object, float p_x, float p_y, float p_half_width,
                                   float p_half_height, float p_density) {
  world::CInstance* instance = Spawn(p_object, p_x, p_y);
  PhysicsFixture& fixture = CreateFixture();
  // Half extents of 4 pixels make a box 0.8 metres wide.
  SetBoxShape(fixture, p_half_width * kScale, p_half_height * kScale);
  fixture.density = p_density;
  EXPECT_GE(BindFixture(World(), fixture, *instance, 0, 0, false), 0);
  (void)DeleteFixture(fixture.id);
  return instance;
}

}  // namespace physics::testing_support
