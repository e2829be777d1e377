// The world's frame: sub-steps, write-back, paused worlds and paths, the pre-pass, gravity and
// the world built-ins.
#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "runner/physics/Physics_Body.h"
#include "runner/rollback/Rollback_Instances.h"
#include "runner/rollback/Rollback_Snapshot.h"
#include "runner/rollback/Rollback_State.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/World_Builtins.h"
#include "runner/world/World_Host.h"
#include "tests/physics/Physics_Fixture.h"

namespace physics {
namespace {

using testing_support::kScale;

// Adds no set-up of its own, so each test loads its objects before it spawns anything, some of
// them with an object list of their own.
class PhysicsWorldTest : public testing_support::PhysicsTest {};

// A plain TEST without the fixture, since SubSteps is called on the class and needs no world. A
// frame lasts 1/fps seconds and is cut into whole updates of 1/update_speed plus what is left
// over.
TEST(PhysicsSubSteps, AFrameIsCutIntoStepsOfAtMostOneUpdate) {
  struct Case {
    int32_t update_speed, fps;
    std::vector<float> steps;
  };
  // At 90 updates and 60 frames a second, a frame is 1.5 updates long: one step of 1/90 and a
  // remainder of half that. At 30 updates the frame is shorter than one update, so the single step
  // is the whole frame, 1/60. A zero on either side gives no steps at all.
  const Case cases[] = {
      {60, 60, {1.0f / 60}},
      {90, 60, {1.0f / 90, 0.5f / 90}},
      {60, 30, {1.0f / 60, 1.0f / 60}},
      {30, 60, {1.0f / 60}},
      {60, 0, {}},
      {0, 60, {}},
  };
  for (const Case& c : cases) {
    const std::vector<float> steps = PhysicsWorld::SubSteps(c.update_speed, c.fps);
    // This has to be an ASSERT, because the loop below indexes the expected steps by the size of
    // the returned list.
    ASSERT_EQ(steps.size(), c.steps.size()) << c.update_speed << " at " << c.fps;
    for (size_t i = 0; i < steps.size(); ++i)
      EXPECT_FLOAT_EQ(steps[i], c.steps[i]) << c.update_speed << " at " << c.fps;
  }
  // A frame of one second at 10000 updates a second asks for 10000 steps; the list is held to
  // kMaxSubSteps, so a very slow frame cannot grow the work without bound.
  EXPECT_EQ(PhysicsWorld::SubSteps(10000, 1).size(), kMaxSubSteps);
}

TEST_F(PhysicsWorldTest, AMovingBodyAdvancesOneFrameAndWritesItsPlaceAndAngleBack) {
  LoadPhysicsObjects();
  world::CInstance* ball = Ball(2, 100, 100, 8, 1);
  b2Body& body = *BodyOf(ball).body;
  body.SetLinearVelocity(b2Vec2(6.0f, 0.0f));  // 60 pixels a second
  body.SetAngularVelocity(3.1415927f);         // half a turn a second, anticlockwise in y-up
  Frame(60);
  // One frame is 1/60 second: 6 metres a second moves the body 0.1 metre, which is one pixel at
  // this scale, so 100 becomes 101. Half a turn a second gives 3 degrees, stored as -3.
  EXPECT_NEAR(ball->x, 101, 1e-3);
  EXPECT_NEAR(ball->y, 100, 1e-3);
  EXPECT_NEAR(ball->image_angle, -3, 1e-3) << "the body's angle, negated, in degrees";
  EXPECT_TRUE(ball->flags & world::kInstanceBBoxDirty);
  // previous_x is kept in metres, hence the division by the scale before comparing with pixels.
  EXPECT_NEAR(BodyOf(ball).previous_x / kScale, 100, 1e-3) << "the place before the update";
}

TEST_F(PhysicsWorldTest, FrameRateZeroNeitherStepsNorRunsEvents) {
  LoadPhysicsObjects();
  world::CInstance* ball = Ball(0, 100, 100, 8, 1);
  (void)Ball(1, 110, 100, 8, 1);  // overlapping
  // With a speed on the body, even one step would move x off 100, so the exact comparison below
  // shows that no step ran.
  BodyOf(ball).body->SetLinearVelocity(b2Vec2(6, 0));
  World().Update(0, false);
  EXPECT_EQ(ball->x, 100);
  EXPECT_TRUE(Collisions().empty());
  // The control for the checks above: at a normal rate the pair does collide, so the empty list
  // came from the zero rate and not from two objects that cannot meet.
  Frame();
  EXPECT_EQ(Collisions().size(), 2u) << "the same pair collides once stepped";
}

TEST_F(PhysicsWorldTest, APausedWorldStillMovesPathInstancesAndEndsTheirPaths) {
  wad::ObjectDesc walker = Named("o_walker");
  walker.events = {{world::EventKind::Other, world::kOtherEndOfPath, 1}};
  LoadPhysicsObjects({walker});
  // An open path 4 pixels long, followed at speed 2: the first update reaches its middle and the
  // second its end. It is followed from where the instance stands, so x goes from 10 to 12
  // although the path itself starts at 0.
  const int32_t path = world::PathAdd();
  world::PathGet(path)->AddPoint(0, 0, 100);
  world::PathGet(path)->AddPoint(4, 0, 100);
  world::PathGet(path)->SetClosed(false);
  world::CInstance* kinematic = Spawn(0, 10, 10);
  PhysicsFixture& fixture = CreateFixture();
  SetCircleShape(fixture, 0.5f);
  // The flag has to be set before BindFixture, which makes the body from the fixture as it then
  // is.
  fixture.kinematic = true;
  ASSERT_EQ(BindFixture(World(), fixture, *kinematic, 0, 0, false), 0);
  world::CInstance* dynamic = Ball(0, 50, 50, 5, 1);
  kinematic->StartPath(path, 2, 1, 0, true, 0);
  dynamic->StartPath(path, 2, 1, 0, true, 0);
  World().paused = true;
  World().Update(60, true);
  EXPECT_NEAR(kinematic->x, 12, 1e-4);
  // 12 pixels are 1.2 metres. The dynamic body stays at 5.0, its starting 50 pixels, even though
  // its instance is on the same path.
  EXPECT_NEAR(BodyOf(kinematic).body->GetPosition().x, 1.2f, 1e-5) << "a body that is not dynamic follows";
  EXPECT_NEAR(BodyOf(dynamic).body->GetPosition().x, 5.0f, 1e-5) << "a dynamic body does not";
  EXPECT_TRUE(PathEnds().empty());
  World().Update(60, true);
  // Both paths end in the same update, and the ends are expected in the order the instances were
  // created.
  EXPECT_EQ(PathEnds(), (std::vector<int32_t>{kinematic->id, dynamic->id}));
}

TEST_F(PhysicsWorldTest, AnInstanceMarkedDeletedLosesItsBodyInTheNextUpdate) {
  LoadPhysicsObjects();
  world::CInstance* ball = Ball(2, 10, 10, 4, 1);
  // Setting the flag does nothing to the body by itself, as the count of 1 below shows; the update
  // is what finds the mark and removes the body.
  ball->flags |= world::kInstanceDeleted;
  EXPECT_EQ(World().World().GetBodyCount(), 1);
  Frame();
  EXPECT_EQ(ball->physics_body, nullptr);
  EXPECT_EQ(World().World().GetBodyCount(), 0);
}

// A body drifting slower than Box2D's sleep tolerance falls asleep after half a second: on that
// frame its previous position is the one before the update, and from the next on its own.
TEST_F(PhysicsWorldTest, ABodyFallingAsleepKeepsItsPreviousPositionRight) {
  LoadPhysicsObjects();
  world::CInstance* ball = Ball(2, 100, 100, 4, 1);
  b2Body& body = *BodyOf(ball).body;
  // Box2D lets a body sleep once it has stayed below 0.01 metres a second for half a second; this
  // one drifts at half that speed, so it still moves while its sleep timer runs.
  body.SetLinearVelocity(b2Vec2(0.005f, 0.0f));
  float before = body.GetPosition().x;
  int32_t frames = 0;
  for (; body.IsAwake() && frames < 120; ++frames) {
    // Taken ahead of each frame, so when the loop ends it holds the position from before the frame
    // on which the body fell asleep. The limit of 120 frames keeps the loop finite if it never
    // does.
    before = body.GetPosition().x;
    Frame();
  }
  ASSERT_FALSE(body.IsAwake()) << "asleep after " << frames << " frames";
  // Without this the next check would prove little: had the body not moved on that frame, its old
  // and new positions would be equal and either would pass as previous_x.
  ASSERT_GT(body.GetPosition().x, before) << "it moved on the frame it fell asleep";
  EXPECT_EQ(BodyOf(ball).previous_x, before) << "the frame it fell asleep";
  EXPECT_NEAR(ball->x, body.GetPosition().x / kScale, 1e-4) << "written back as it stopped";
  for (int32_t frame = 1; frame <= 3; ++frame) {
    Frame();
    // The body has stopped, so its previous and present positions must agree. A value left over
    // from the last moving frame would still show a small movement.
    EXPECT_EQ(BodyOf(ball).previous_x, body.GetPosition().x) << frame << " frames after";
  }
  EXPECT_FALSE(body.IsAwake());
}

// A sleeping static body moved by the layer is written back and saved, though it never wakes; so
// is every sleeping body when the scale changes.
TEST_F(PhysicsWorldTest, SleepingBodiesMovedOrRescaledAreWrittenBack) {
  LoadPhysicsObjects();
  // The last argument tells the two apart: 0 gives a static body, 1 a dynamic one.
  world::CInstance* wall = Ball(2, 10, 10, 4, 0);
  world::CInstance* ball = Ball(2, 50, 10, 4, 1);
  BodyOf(ball).body->SetAwake(false);
  Frame();
  ASSERT_EQ(BodyOf(wall).body->GetType(), b2_staticBody);
  // Positions given to the layer are in metres: (3, 4) becomes (30, 40) pixels at 0.1 metre a
  // pixel.
  PhysicsBodySetPosition(BodyOf(wall), 3, 4);
  EXPECT_FALSE(BodyOf(wall).body->IsAwake());
  Frame();
  EXPECT_NEAR(wall->x, 30, 1e-4);
  EXPECT_NEAR(wall->y, 40, 1e-4);
  EXPECT_EQ(BodyOf(wall).previous_x, 3.0f);
  PhysicsBodySetRotation(BodyOf(wall), 90);
  Frame();
  EXPECT_NEAR(wall->image_angle, -90, 1e-3);
  // The bodies stay where they are in metres and only the scale changes, so the pixel places do: 5
  // / 0.2 is 25 and 3 / 0.2 is 15. No body has to wake for its instance to be rewritten.
  Call("physics_world_create", {Num(0.2)});
  Frame();
  EXPECT_FALSE(BodyOf(ball).body->IsAwake());
  EXPECT_NEAR(ball->x, 25, 1e-4) << "5 metres at 0.2 a pixel";
  EXPECT_NEAR(wall->x, 15, 1e-4);
}

// A script's move of an instance whose body sleeps (which its setters report) is undone by the
// next write-back, as for an awake body; and a frame whose steps outlast Box2D's time to sleep writes every
// body back, since a body can wake and fall asleep again within it.
TEST_F(PhysicsWorldTest, ASleepingBodysInstanceIsPutBackOnItsBody) {
  LoadPhysicsObjects();
  world::CInstance* ball = Ball(2, 50, 10, 4, 1);
  b2Body& body = *BodyOf(ball).body;
  body.SetAwake(false);
  Frame();
  ASSERT_NEAR(ball->x, 50, 1e-4);
  // Through the setters that the built-in variables x and image_angle call.
  ball->SetPosition(70, ball->y);
  ball->SetImageAngle(45);
  ASSERT_NEAR(ball->x, 70, 1e-4);
  Frame();
  EXPECT_FALSE(body.IsAwake());
  EXPECT_NEAR(ball->x, 50, 1e-4) << "back on the body";
  EXPECT_NEAR(ball->image_angle, 0, 1e-4);
  // Called on the Box2D body directly, so the layer is not told of the move, unlike with
  // PhysicsBodySetPosition. That is why the next short frame leaves x at 50, though the body is at
  // 6 metres, or 60 pixels.
  body.SetTransform(b2Vec2(6, 1), 0);  // moved unseen, as a wake and a sleep within one frame leave it
  body.SetAwake(false);
  Frame();
  EXPECT_NEAR(ball->x, 50, 1e-4) << "a short frame passes a sleeping body over";
  // At one frame a second the frame outlasts Box2D's half second to sleep, which is what makes the
  // update write sleeping bodies too.
  Frame(1);
  EXPECT_NEAR(ball->x, 60, 1e-4) << "a frame of a second writes every body";
}

// A rollback restore writes an instance's place and angle past its setters, and reports the move
// as they do: an instance whose body sleeps goes back onto it at the next update.
TEST_F(PhysicsWorldTest, ARestoredInstanceGoesBackOntoItsSleepingBody) {
  LoadPhysicsObjects();
  struct Case {
    const char* moved;
    float body_x, rotation;  // metres, degrees
    float x, angle;          // pixels, degrees, after the restore's frame
  };
  // Each row changes one thing only. In the second the body stays at 5 metres, the recorded 50
  // pixels, so the angle alone must be enough to have the instance put back.
  const Case cases[] = {{"place", 7, 0, 70, 0}, {"angle", 5, 90, 50, -90}};
  for (const Case& c : cases) {
    world::CInstance* ball = Ball(2, 50, 10, 4, 1);
    b2Body& body = *BodyOf(ball).body;
    body.SetAwake(false);
    Frame();
    // The writer's list and the reader's list of ids both hold just this ball, so record 0 is its
    // own.
    world::CInstance* const listed[] = {ball};
    rollback::RollbackSerializer serializer(listed);
    rollback::StateWriter state;  // the ball at (50, 10), angle 0
    ASSERT_TRUE(rollback::WriteInstanceRecord(serializer, state, *ball));
    PhysicsBodySetPosition(BodyOf(ball), c.body_x, 1);
    PhysicsBodySetRotation(BodyOf(ball), c.rotation);
    // Put back to sleep after the moves, since an awake body is written back on every frame and
    // would hide whether the restore reported its change.
    body.SetAwake(false);
    Frame();
    ASSERT_NEAR(ball->x, c.x, 1e-4) << c.moved;
    const int32_t ids[] = {ball->id};
    rollback::RollbackDeserializer deserializer(ids);
    deserializer.current_record = 0;
    platform::ByteReader reader(state.Bytes().data(), state.Size());
    rollback::StagedInstance staged;
    ASSERT_TRUE(rollback::ReadInstanceRecord(deserializer, reader, staged)) << deserializer.Error();
    // Reading only fills the staged copy; the ball changes here. Its place and angle are now the
    // recorded ones while its body keeps the later ones, the mismatch the next frame has to
    // settle.
    rollback::ApplyInstanceRecord(staged, *ball, false);
    ASSERT_NEAR(ball->x, 50, 1e-4) << c.moved;
    ASSERT_NEAR(ball->image_angle, 0, 1e-4) << c.moved;
    Frame();
    EXPECT_FALSE(body.IsAwake()) << c.moved;
    EXPECT_NEAR(ball->x, c.x, 1e-4) << c.moved << ": back on the body";
    EXPECT_NEAR(ball->y, 10, 1e-4) << c.moved;
    EXPECT_NEAR(ball->image_angle, c.angle, 1e-3) << c.moved;
    world::DestroyWithEvents(ball);
    // The update drops the body of the destroyed ball before the instance leaves the room, so the
    // next row starts with neither.
    Frame();
    m_room.RemoveDeletedInstances(false);
  }
}

// An instance a rollback restore brings back in a physics room gets the body its object's
// physics settings make, at the place the restore gave it, in both forms of a state.
TEST_F(PhysicsWorldTest, AnInstanceARestoreBringsBackGetsItsBody) {
  wad::ObjectDesc crate = Named("o_crate");
  crate.sprite = AddSprite({});
  crate.managed = true;
  crate.uses_physics = true;
  crate.collision_shape = 1;  // a polygon
  crate.density = 1;
  crate.points = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
  LoadPhysicsObjects({crate});
  for (const bool in_memory : {false, true}) {
    world::CInstance* gone = Spawn(0, 40, 20);
    world::Physics().RebuildBody(m_room, *gone);
    ASSERT_NE(gone->physics_body, nullptr) << "the object makes a body";
    // The restored instance is looked up by this id and not through the old pointer, whose
    // instance is removed from the room before the restore.
    const int32_t id = gone->id;
    rollback::StateWriter state;
    std::vector<uint8_t> list;
    int32_t count = 0;
    rollback::SnapshotLayouts layouts;
    std::string error;
    // The in-memory form needs the same layouts object for capture and restore; the other form
    // works without one but also reports a count.
    ASSERT_TRUE(in_memory ? rollback::CaptureSnapshotInstances(layouts, m_room, state, list, &error)
                          : rollback::CaptureManagedInstances(m_room, state, list, count, &error))
        << error;
    world::DestroyWithEvents(gone);
    Frame();
    m_room.RemoveDeletedInstances(false);
    // With no body left in the world, the single one counted after the restore can only have been
    // made by it.
    ASSERT_EQ(World().World().GetBodyCount(), 0) << in_memory;
    platform::ByteReader reader(state.Bytes().data(), state.Size());
    ASSERT_TRUE(in_memory ? rollback::RestoreSnapshotInstances(layouts, m_room, reader, list, 0, 0, &error)
                          : rollback::RestoreManagedInstances(m_room, reader, list, 0, 0, false, &error))
        << error;
    world::CInstance* back = world::FindInstanceById(id);
    ASSERT_NE(back, nullptr) << in_memory;
    ASSERT_NE(back->physics_body, nullptr) << in_memory << ": a restored instance simulates";
    EXPECT_EQ(World().World().GetBodyCount(), 1) << in_memory;
    EXPECT_NEAR(BodyOf(back).body->GetPosition().x, 40 * kScale, 1e-4) << in_memory;
    EXPECT_NEAR(BodyOf(back).body->GetPosition().y, 20 * kScale, 1e-4) << in_memory;
    world::DestroyWithEvents(back);
    Frame();
    m_room.RemoveDeletedInstances(false);
  }
}

// An instance destroyed or dropped while its body sleeps loses the body at the next update.
TEST_F(PhysicsWorldTest, ASleepingBodyGoesWithItsInstance) {
  LoadPhysicsObjects();
  // Two ways for an instance to go: destroyed with its events, or dropped by the room along with
  // its managed instances, for which the second marks the ball as managed first.
  const std::function<void(world::CInstance*)> removals[] = {
      [](world::CInstance* p_instance) { world::DestroyWithEvents(p_instance); },
      [this](world::CInstance* p_instance) {
        p_instance->flags |= world::kInstanceManaged;
        m_room.DeleteManagedInstances();
      },
  };
  for (size_t r = 0; r < std::size(removals); ++r) {
    world::CInstance* ball = Ball(2, 10, 10, 4, 1);
    // A sleeping body can be passed over by the write-back, so its removal must not depend on the
    // body being visited there.
    BodyOf(ball).body->SetAwake(false);
    Frame();
    ASSERT_EQ(World().World().GetBodyCount(), 1) << "removal " << r;
    removals[r](ball);
    Frame();
    EXPECT_EQ(World().World().GetBodyCount(), 0) << "removal " << r;
    m_room.RemoveDeletedInstances(false);
  }
}

TEST_F(PhysicsWorldTest, OnlyGravityThatIsNotZeroWakesSleepingBodies) {
  LoadPhysicsObjects();
  world::CInstance* ball = Ball(2, 10, 10, 4, 1);
  b2Body& body = *BodyOf(ball).body;
  body.SetAwake(false);
  World().SetGravity(0, 0);
  EXPECT_FALSE(body.IsAwake());
  // The body wakes within the call itself, with no frame in between.
  World().SetGravity(0, 1);
  EXPECT_TRUE(body.IsAwake());
}

TEST_F(PhysicsWorldTest, AStaticBodyGivenAVelocityTurnsKinematic) {
  LoadPhysicsObjects();
  world::CInstance* wall = Box(2, 10, 10, 4, 4, 0);
  ASSERT_EQ(BodyOf(wall).body->GetType(), b2_staticBody);
  PhysicsBodySetLinearVelocity(BodyOf(wall), 0, 0);
  EXPECT_EQ(BodyOf(wall).body->GetType(), b2_staticBody) << "no velocity: no change";
  // Box2D ignores a velocity set on a static body, so the type has to change before the velocity
  // is applied. The speed of 1 read back below shows that it was not lost.
  PhysicsBodySetLinearVelocity(BodyOf(wall), 1, 0);
  EXPECT_EQ(BodyOf(wall).body->GetType(), b2_kinematicBody);
  EXPECT_FLOAT_EQ(BodyOf(wall).body->GetLinearVelocity().x, 1);
}

TEST_F(PhysicsWorldTest, WorldCreateOnARoomWithAWorldKeepsItsBodiesAndChangesScaleAndSpeed) {
  LoadPhysicsObjects();
  world::CInstance* ball = Ball(2, 10, 10, 4, 1);
  // Kept to show that the call changes the existing world in place; a replacement would lose the
  // bodies and leave the instances without theirs.
  PhysicsWorld* before = &World();
  Call("physics_world_create", {Num(0.5)});
  EXPECT_EQ(&World(), before);
  EXPECT_EQ(World().Scale(), 0.5f);
  EXPECT_EQ(World().World().GetBodyCount(), 1);
  EXPECT_NE(ball->physics_body, nullptr);
  m_room.physics.reset();
  EXPECT_EQ(ball->physics_body, nullptr) << "a world that goes takes its bodies from the instances";
  Call("physics_world_create", {Num(0.25)});
  ASSERT_NE(m_room.physics, nullptr);
  EXPECT_EQ(World().Scale(), 0.25f);
  // Raised gives an empty string when no error was reported. The refused scales, 0 here and -1
  // below, leave the world at 0.25 either way.
  EXPECT_EQ(Raised([&] { Call("physics_world_create", {Num(0)}); }), "")
      << "refused quietly without physics_debug";
  Call("physics_debug", {Num(1)});
  EXPECT_NE(Raised([&] { Call("physics_world_create", {Num(-1)}); }), "");
  EXPECT_EQ(World().Scale(), 0.25f);
}

TEST_F(PhysicsWorldTest, WorldBuiltinsReportAMissingRoomOrWorld) {
  LoadPhysicsObjects();
  m_room.physics.reset();
  EXPECT_EQ(Raised([&] {
              Call("physics_world_gravity", {Num(0), Num(1)});
            }),
            "The current room does not have a physics world representation");
  EXPECT_EQ(Raised([&] { Call("physics_pause_enable", {Num(1)}); }),
            "physics_pause_enable() The current room does not have a physics world representation");
  world::SetCurrentRoom(nullptr);
  EXPECT_EQ(Raised([&] { Call("physics_world_create", {Num(0.1)}); }),
            "No room is available to create a physics world for");
  // The room is put back so that nothing after this, tear-down included, runs without a current
  // room.
  world::SetCurrentRoom(&m_room);
}

// The ray cast takes 5 to 7 arguments: a call with fewer is misuse, reported, its result undefined.
TEST_F(PhysicsWorldTest, ARaycastWithFewerThanFiveArgumentsIsReported) {
  LoadPhysicsObjects();
  world::CInstance* ball = Ball(2, 100, 100, 10, 1);
  const std::vector<script::RValue> args = {Num(0), Num(100), Num(200), Num(100), Num(ball->id)};
  // Passes the first 0 to 4 arguments in turn; all five are passed only after the loop, as the
  // control that raises nothing.
  for (size_t count = 0; count < args.size(); ++count) {
    SCOPED_TRACE(count);
    // The misuse is reported but the call still returns, and that is what sets this pointer. Were
    // the call to be abandoned instead, it would still be null when read below.
    const script::RValue* result = nullptr;
    EXPECT_EQ(
        Raised([&] { result = &CallWith(ball, ball, "physics_raycast", std::span(args.data(), count)); }),
        "physics_raycast() :: must have at least 5 parameters");
    EXPECT_TRUE(script::IsUndefined(*result));
  }
  EXPECT_EQ(Raised([&] { (void)CallWith(ball, ball, "physics_raycast", args); }), "");
}

TEST_F(PhysicsWorldTest, PhysicsVariablesReadAndWriteTheBodyInPixelsAndDegrees) {
  LoadPhysicsObjects();
  // The variable table is shared by the whole program, so it is emptied before registering and
  // again at the end of the test.
  script::ResetBuiltinVariableTable();
  world::RegisterInstanceVariables();
  world::CInstance* ball = Ball(2, 100, 50, 4, 1);
  auto read = [&](const char* p_name) {
    script::RValue value;
    EXPECT_TRUE(script::GetBuiltinVariable(ball, script::FindBuiltinVariable(p_name), script::kNoElementIndex,
                                           &value))
        << p_name;
    return script::RValueToReal(value);
  };
  // Goes through the variable's setter as found in the table. The ASSERT may stand here because
  // the lambda returns nothing, and on failure it leaves only the lambda; read returns a value and
  // so has to use EXPECT.
  auto write = [&](const char* p_name, double p_value) {
    script::RValue value;
    script::RValueInitReal(&value, p_value);
    const script::BuiltinVariable* entry = script::BuiltinVariableAt(script::FindBuiltinVariable(p_name));
    ASSERT_TRUE(entry && entry->setter) << p_name;
    EXPECT_TRUE(entry->setter(ball, script::kNoElementIndex, &value)) << p_name;
  };
  EXPECT_NEAR(read("phy_position_x"), 100, 1e-4);
  write("phy_position_y", 80);
  EXPECT_NEAR(BodyOf(ball).body->GetPosition().y, 8.0f, 1e-5);
  write("phy_rotation", 90);
  // 90 degrees arrive as half of pi with the sign kept, whereas image_angle holds the negated
  // angle.
  EXPECT_NEAR(BodyOf(ball).body->GetAngle(), 3.1415927f / 2, 1e-5) << "degrees, not negated";
  write("phy_linear_velocity_x", 30);
  // 30 pixels a second are 3 metres a second, and reading the variable turns them back into 30.
  EXPECT_NEAR(BodyOf(ball).body->GetLinearVelocity().x, 3.0f, 1e-5);
  EXPECT_NEAR(read("phy_linear_velocity_x"), 30, 1e-4);
  EXPECT_EQ(read("phy_dynamic"), 1);
  EXPECT_NEAR(read("phy_mass"), BodyOf(ball).body->GetMass(), 1e-6);
  EXPECT_EQ(read("phy_collision_points"), 0) << "outside a Collision event";
  script::ResetBuiltinVariableTable();
}

}  // namespace
}  // namespace physics
