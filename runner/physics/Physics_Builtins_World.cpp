// The physics built-ins of the world and debugging, the fixture templates, and self's body with
// its fixtures.
#include <cmath>
#include <vector>

#include "runner/host/Host.h"
#include "runner/physics/Physics_Body.h"
#include "runner/physics/Physics_Builtin_Args.h"
#include "runner/physics/Physics_Checks.h"
#include "runner/physics/Physics_Debug_Draw.h"
#include "runner/physics/Physics_Fixture.h"
#include "runner/physics/Physics_Instance.h"
#include "runner/physics/Physics_State.h"
#include "runner/world/World.h"

namespace physics::builtins {

namespace {

using script::ArgumentToBool;
using script::ArgumentToInt32;
using script::ArgumentToUInt32;

// Beyond these a frame's sub-steps or solver iterations would stall the game.
constexpr int32_t kMaxUpdateSpeed = 10000;
constexpr int32_t kMaxIterations = 1000;

// --- World and debugging --------------------------------------------------------------------------

void WorldCreate(Call& r_call) {
  world::CRoom* room = world::CurrentRoom();
  if (!room) {
    script::ReportRuntimeError("%s", kNoRoom);
    return;
  }
  const float scale = Float(r_call, 0);
  // Written as a negated comparison so that NaN, which compares false with everything, is refused
  // along with zero and negatives. Sane then turns away infinity and anything above kMaxMagnitude.
  if (!(scale > 0.0f) || !Sane(scale)) {
    ReportCheck("physics_world_create: the scale %g is not a positive number", double(scale));
    return;
  }
  const auto fps = int32_t(host::GetFrameClock().GetFPS());
  // A room holds one world, so a second call adjusts the existing world instead of replacing it.
  // Only the scale and the update speed change here, and bodies already made stay in it.
  if (auto* existing = static_cast<PhysicsWorld*>(room->physics.get())) {
    // The comparison needs the old scale, so it comes before the assignment. Calling again with
    // the same scale touches no body.
    if (existing->scale != scale) existing->TouchEveryBody();  // every instance moves to the new scale
    existing->scale = scale;
    existing->update_speed = fps;
    return;
  }
  room->physics = std::make_unique<PhysicsWorld>(scale, fps);
  room->physics_world = true;
}

// The rows that need a room and its world: the world, or null after the message.
PhysicsWorld* RoomWorld() {
  // The room is tested first so that the message tells the two cases apart: no room at all, or a
  // room without a world.
  if (!world::CurrentRoom()) {
    script::ReportRuntimeError("%s", kNoRoom);
    return nullptr;
  }
  return WorldOrReport();
}

void WorldGravity(Call& r_call) {
  PhysicsWorld* world = RoomWorld();
  const float x = Float(r_call, 0);
  const float y = Float(r_call, 1);
  // Gravity goes in as given, without the world's scale. Both components are checked together, so
  // (0, NaN) is refused whole and the former gravity stays.
  if (world && CheckValues("physics_world_gravity", {x, y})) world->SetGravity(x, y);
}

void WorldUpdateSpeed(Call& r_call) {
  PhysicsWorld* world = RoomWorld();
  const int32_t speed = ArgumentToInt32(r_call.args, 0);
  if (!world) return;
  // The limit itself is accepted: 10000 is stored, while 10001 leaves the old speed in place. The
  // refusal is only heard while debug_checks is on, because ReportCheck is silent otherwise.
  if (speed > kMaxUpdateSpeed) {
    ReportCheck("physics_world_update_speed: %d is above %d", speed, kMaxUpdateSpeed);
    return;
  }
  world->update_speed = speed;
}

void WorldUpdateIterations(Call& r_call) {
  PhysicsWorld* world = RoomWorld();
  const int32_t iterations = ArgumentToInt32(r_call.args, 0);
  if (!world) return;
  if (iterations > kMaxIterations) {
    ReportCheck("physics_world_update_iterations: %d is above %d", iterations, kMaxIterations);
    return;
  }
  world->iterations = iterations;
}

void WorldDrawDebug(Call& r_call) {
  if (PhysicsWorld* world = WorldOrReport()) world->DrawDebug(ArgumentToUInt32(r_call.args, 0));
}

void PauseEnable(Call& r_call) {
  // Passing true makes WorldOrReport put the running built-in's name in front of its message.
  if (PhysicsWorld* world = WorldOrReport(true)) world->paused = ArgumentToBool(r_call.args, 0);
}

void Debug(Call& r_call) {
  // The switch lives in the system's state and not in a world, so it can be set before any world
  // exists. It decides whether ReportCheck speaks; the checks themselves refuse bad values either
  // way.
  PhysicsSystem::State().debug_checks = ArgumentToBool(r_call.args, 0);
}

void DrawDebug(Call& r_call) {
  if (!WorldOrReport()) return;
  world::CInstance* self = world::AsInstance(r_call.self);
  // An instance without a body is passed over without a message, unlike the rows that go through
  // SelfBodyOrReport.
  if (self && RecordOf(*self)) PhysicsBodyDrawDebug(*RecordOf(*self));
}

// --- Fixture templates ----------------------------------------------------------------------------

void FixtureCreate(Call& r_call) {
  // Scripts hold only the id. Every later row looks the template up again by that number, so no
  // pointer crosses into script code.
  SetReal(r_call, CreateFixture().id);
}

// A template row: the template, then the body with it.
template <void (*kSet)(Call&, PhysicsFixture&)>
void OnFixture(Call& r_call) {
  // Argument 0, the template's id, is used up here, which is why the setters below read their
  // values from index 1. An unknown id is reported and kSet does not run. As kSet is a template
  // parameter, each setter gets a plain function of its own that the table can hold.
  if (PhysicsFixture* fixture = FixtureOrReport(r_call.args, 0)) kSet(r_call, *fixture);
}

// The call carries no value besides the id, so it can only switch the flag on.
void SetKinematic(Call&, PhysicsFixture& r_fixture) {
  r_fixture.kinematic = true;
}
void SetAwake(Call& r_call, PhysicsFixture& r_fixture) {
  r_fixture.awake = ArgumentToBool(r_call.args, 1);
}
void SetDensity(Call& r_call, PhysicsFixture& r_fixture) {
  r_fixture.density = Float(r_call, 1);
}
void SetRestitution(Call& r_call, PhysicsFixture& r_fixture) {
  r_fixture.restitution = Float(r_call, 1);
}
void SetFriction(Call& r_call, PhysicsFixture& r_fixture) {
  // Negative friction becomes 0: -0.5 is stored as 0 and 0.3 as 0.3. std::fmax returns its other
  // operand when one is NaN, so NaN ends as 0 too.
  r_fixture.friction = std::fmax(Float(r_call, 1), 0.0f);
}
void SetGroup(Call& r_call, PhysicsFixture& r_fixture) {
  r_fixture.group = ArgumentToInt32(r_call.args, 1);
}
void SetSensor(Call& r_call, PhysicsFixture& r_fixture) {
  r_fixture.sensor = ArgumentToBool(r_call.args, 1);
}
void SetLinearDamping(Call& r_call, PhysicsFixture& r_fixture) {
  r_fixture.linear_damping = Float(r_call, 1);
}
void SetAngularDamping(Call& r_call, PhysicsFixture& r_fixture) {
  r_fixture.angular_damping = Float(r_call, 1);
}
void SetCircle(Call& r_call, PhysicsFixture& r_fixture) {
  // Script lengths are multiplied by the scale to reach Box2D's units: at scale 0.1 a radius of 32
  // is passed on as 3.2. The scale in force at this call is the one used, so a world must exist
  // before a template can take its size.
  if (PhysicsWorld* world = WorldOrReport()) SetCircleShape(r_fixture, Float(r_call, 1) * world->Scale());
}
void SetBox(Call& r_call, PhysicsFixture& r_fixture) {
  if (PhysicsWorld* world = WorldOrReport())
    SetBoxShape(r_fixture, Float(r_call, 1) * world->Scale(), Float(r_call, 2) * world->Scale());
}
void SetEdge(Call& r_call, PhysicsFixture& r_fixture) {
  PhysicsWorld* world = WorldOrReport();
  if (!world) return;
  const float s = world->Scale();
  SetEdgeShape(r_fixture, Float(r_call, 1) * s, Float(r_call, 2) * s, Float(r_call, 3) * s,
               Float(r_call, 4) * s);
}
// This only selects the shape, and the corners follow through physics_fixture_add_point. With no
// length to convert, no world is needed yet.
void SetPolygon(Call&, PhysicsFixture& r_fixture) {
  SetPolygonShape(r_fixture);
}
void SetChain(Call& r_call, PhysicsFixture& r_fixture) {
  SetChainShape(r_fixture, ArgumentToBool(r_call.args, 1));
}
void AddFixturePoint(Call& r_call, PhysicsFixture& r_fixture) {
  PhysicsWorld* world = WorldOrReport();
  if (!world) return;
  // AddPoint reports a shapeless template and a concave polygon itself.
  const bool speaks = r_fixture.shape == FixtureShape::None ||
                      (r_fixture.shape == FixtureShape::Polygon && r_fixture.points.size() + 1 >= 3 &&
                       r_fixture.points.size() < size_t(kMaxPolygonPoints));
  // The flag speaks is worked out before the call because AddPoint may change the list it looks
  // at. It keeps one failure from being reported twice. A polygon with 2 points is about to get
  // its third, so a refusal there is AddPoint's own report; a circle template or a polygon already
  // at kMaxPolygonPoints gets the message from here.
  if (!AddPoint(r_fixture, Float(r_call, 1) * world->Scale(), Float(r_call, 2) * world->Scale()) && !speaks)
    script::ReportRuntimeError("physics_fixture_add_point: fixture %d takes no further point", r_fixture.id);
}

// Both bind rows share this body. The plain form reads two arguments and binds with a zero offset;
// the extended form also reads the offset from arguments 2 and 3. The offset is handed to
// BindFixture without scaling it here.
template <bool kExtended>
void FixtureBind(Call& r_call) {
  PhysicsFixture* fixture = FixtureOrReport(r_call.args, 0);
  if (!fixture) return;
  PhysicsWorld* world = CurrentWorld();
  if (!world) {
    script::ReportRuntimeError("%s", kNoBindWorld);
    return;
  }
  const float x = kExtended ? Float(r_call, 2) : 0.0f;
  const float y = kExtended ? Float(r_call, 3) : 0.0f;
  // The id is copied while the template is known to exist. The loop below works from this copy and
  // never from the pointer fetched above.
  const int32_t fixture_id = fixture->id;
  ForEachTarget(r_call, ArgumentToInt32(r_call.args, 1), [&](world::CInstance& r_instance) {
    // A bind can raise an error that a script handles; the template may not survive it.
    PhysicsFixture* still = FindFixture(fixture_id);
    // Returning false ends the walk, as there is nothing left to bind to the remaining instances.
    if (!still) return false;
    // Each bind overwrites the result, so with several targets the script receives the value of
    // the last one. With no target the preset from the table row stands.
    SetReal(r_call, BindFixture(*world, *still, r_instance, x, y, false));
    return true;
  });
}

void FixtureDelete(Call& r_call) {
  if (!DeleteFixture(ArgumentToInt32(r_call.args, 0))) script::ReportRuntimeError("%s", kNoFixture);
}

// --- Self's body ----------------------------------------------------------------------------------

// A body row: self's body (after the world, when kWorld), then the body with it.
template <void (*kApply)(Call&, InstancePhysicsBody&, float), bool kWorld>
void OnBody(Call& r_call) {
  // When both are missing, a row with kWorld set complains about the world and never gets to the
  // body. Torque is the one row registered without it and goes straight to the body.
  PhysicsWorld* world = kWorld ? WorldOrReport() : nullptr;
  if (kWorld && !world) return;
  InstancePhysicsBody* record = SelfBodyOrReport(r_call.self);
  // The scale comes from the world the body belongs to, and kApply receives it whether or not it
  // needs it.
  if (record) kApply(r_call, *record, record->world->Scale());
}

// One body serves four rows: force or impulse, in world or local terms. Only the point of
// application is a length and gets scaled; the vector is passed on as given. At scale 0.1, point
// (320, 100) with amount (0, 5) becomes point (32, 10) with amount (0, 5).
template <bool kImpulse, bool kLocal>
void Push(Call& r_call, InstancePhysicsBody& r_record, float p_scale) {
  const b2Vec2 point(Float(r_call, 0) * p_scale, Float(r_call, 1) * p_scale);
  const b2Vec2 amount(Float(r_call, 2), Float(r_call, 3));
  if (kImpulse)
    PhysicsBodyApplyImpulse(r_record, point, amount, kLocal);
  else
    PhysicsBodyApplyForce(r_record, point, amount, kLocal);
}
// The scale parameter is left unnamed because the value is used unscaled, but the signature must
// still match what OnBody calls.
void AngularImpulse(Call& r_call, InstancePhysicsBody& r_record, float) {
  PhysicsBodyApplyAngularImpulse(r_record, Float(r_call, 0));
}
void Torque(Call& r_call, InstancePhysicsBody& r_record, float) {
  PhysicsBodyApplyTorque(r_record, Float(r_call, 0));
}
// Arguments 1 and 2 are the lengths here and are scaled; arguments 0 and 3 pass through unchanged.
void MassProperties(Call& r_call, InstancePhysicsBody& r_record, float p_scale) {
  PhysicsBodySetMassData(r_record, Float(r_call, 0), Float(r_call, 1) * p_scale, Float(r_call, 2) * p_scale,
                         Float(r_call, 3));
}

void TestOverlap(Call& r_call) {
  InstancePhysicsBody* mine = SelfBodyOrReport(r_call.self);
  if (!mine) return;
  int32_t target = ArgumentToInt32(r_call.args, 3);
  // -1 is swapped for self's own instance id, so that ForEachTarget receives a concrete target.
  if (target == -1) target = mine->instance->id;
  PhysicsWorld* world = WorldOrReport();
  if (!world) return;
  const float s = world->Scale();
  const float x = Float(r_call, 0) * s;
  const float y = Float(r_call, 1) * s;
  // Scripts give degrees and Box2D works in radians, so 90 becomes about 1.5708. The sign is kept.
  const float angle = Float(r_call, 2) * kDegreesToRadians;
  ForEachTarget(r_call, target, [&](world::CInstance& r_instance) {
    const InstancePhysicsBody* theirs = RecordOf(r_instance);
    // Instances without a body are skipped. The first overlap sets the result to 1 and stops the
    // walk; without one the preset from the table row is what the script sees.
    if (!theirs || !PhysicsBodyTestOverlap(*mine, *theirs, x, y, angle)) return true;
    SetReal(r_call, 1);
    return false;
  });
}

void FixtureRemove(Call& r_call) {
  if (!CurrentWorld()) {
    script::ReportRuntimeError("%s", kNoBindWorld);
    return;
  }
  // The arguments are the other way round from a bind: the target comes first and the fixture id
  // second.
  const int32_t id = ArgumentToInt32(r_call.args, 1);
  ForEachTarget(r_call, ArgumentToInt32(r_call.args, 0), [&](world::CInstance& r_instance) {
    // The result follows the last target that has a body. If the first of two instances loses the
    // fixture and the second never had it, the script gets 0, although a removal took place.
    if (InstancePhysicsBody* record = RecordOf(r_instance))
      SetReal(r_call, RemoveFixture(*record, id) ? 1 : 0);
    return true;
  });
}

// Picks the Box2D property at compile time, so the getter and the setter are each written once and
// instantiated three times.
enum class Material { Density, Friction, Restitution };

template <Material kWhich>
void GetMaterial(Call& r_call) {
  InstancePhysicsBody* record = SelfBodyOrReport(r_call.self);
  if (!record) return;
  const FixtureTag* tag = FindBodyFixture(*record, ArgumentToInt32(r_call.args, 0));
  // Stays 0 when the body has no fixture of that id or the fixture has no parts, so the script
  // gets a number in that case and no error.
  double value = 0;
  if (tag && !tag->parts.empty()) {
    // One script fixture can be several Box2D fixtures. Reading the first is enough because
    // SetMaterial writes the same value to all of them.
    const b2Fixture& part = *tag->parts.front();
    value = kWhich == Material::Density    ? part.GetDensity()
            : kWhich == Material::Friction ? part.GetFriction()
                                           : part.GetRestitution();
  }
  SetReal(r_call, value);
}

template <Material kWhich>
void SetMaterial(Call& r_call) {
  InstancePhysicsBody* record = SelfBodyOrReport(r_call.self);
  if (!record) return;
  FixtureTag* tag = FindBodyFixture(*record, ArgumentToInt32(r_call.args, 0));
  float value = Float(r_call, 1);
  if (!tag || !CheckValues("fixture material", {value})) return;
  // Density and friction are raised to at least 0, while a negative restitution is kept as given.
  if (kWhich != Material::Restitution) value = std::fmax(value, 0.0f);
  // This is a trial run before anything is written. The list starts with this fixture's parts at
  // the new density, and the tag tells AddBodyMassParts which fixture is already in it. If the
  // total would leave the body without inertia, the call returns here and the old density stays.
  if (kWhich == Material::Density && ResetsInertia(*record->body)) {
    std::vector<MassPart> parts;
    for (const b2Fixture* part : tag->parts) parts.push_back({part->GetShape(), value});
    AddBodyMassParts(*record->body, tag, parts);
    if (!KeepsCentredInertia(parts)) {
      ReportCheck("physics_set_density: the density %g would leave the body no inertia", double(value));
      return;
    }
  }
  for (b2Fixture* part : tag->parts) {
    if (kWhich == Material::Density) part->SetDensity(value);
    if (kWhich == Material::Friction) part->SetFriction(value);
    if (kWhich == Material::Restitution) part->SetRestitution(value);
  }
  // Box2D does not update a body's mass when a fixture's density changes, so it is recomputed
  // here, once, after the last part has its new value.
  if (kWhich == Material::Density && CheckUnlocked(*record->world)) record->body->ResetMassData();
}

}  // namespace

// Defined with the ray cast (Physics_Builtins_Raycast.cpp).
void Raycast(Call& r_call);

namespace {

// Each row gives the script name, the argument count, the function and, where one is named, the
// preset result. The count must cover the highest index the function reads: AddFixturePoint reads
// the id at 0 and coordinates at 1 and 2, hence 3. Changing an index in a function means changing
// its row as well.
constexpr PhysicsBuiltinRow kWorldRows[] = {
    Row<WorldCreate, 1>("physics_world_create"),
    Row<WorldGravity, 2>("physics_world_gravity"),
    Row<WorldUpdateSpeed, 1>("physics_world_update_speed"),
    Row<WorldUpdateIterations, 1>("physics_world_update_iterations"),
    Row<WorldDrawDebug, 1>("physics_world_draw_debug"),
    Row<PauseEnable, 1>("physics_pause_enable"),
    Row<Debug, 1>("physics_debug"),
    Row<DrawDebug, 0>("physics_draw_debug"),
    // Registered with 5 arguments; the ray cast reports a call with fewer itself.
    {"physics_raycast", 5, Entry<Raycast, 0, Preset::Undefined>},
    Row<FixtureCreate, 0>("physics_fixture_create"),
    Row<OnFixture<SetKinematic>, 1>("physics_fixture_set_kinematic"),
    Row<OnFixture<SetAwake>, 2>("physics_fixture_set_awake"),
    Row<OnFixture<SetDensity>, 2>("physics_fixture_set_density"),
    Row<OnFixture<SetRestitution>, 2>("physics_fixture_set_restitution"),
    Row<OnFixture<SetFriction>, 2>("physics_fixture_set_friction"),
    Row<OnFixture<SetGroup>, 2>("physics_fixture_set_collision_group"),
    Row<OnFixture<SetSensor>, 2>("physics_fixture_set_sensor"),
    Row<OnFixture<SetLinearDamping>, 2>("physics_fixture_set_linear_damping"),
    Row<OnFixture<SetAngularDamping>, 2>("physics_fixture_set_angular_damping"),
    Row<OnFixture<SetCircle>, 2>("physics_fixture_set_circle_shape"),
    Row<OnFixture<SetBox>, 3>("physics_fixture_set_box_shape"),
    Row<OnFixture<SetEdge>, 5>("physics_fixture_set_edge_shape"),
    Row<OnFixture<SetPolygon>, 1>("physics_fixture_set_polygon_shape"),
    Row<OnFixture<SetChain>, 2>("physics_fixture_set_chain_shape"),
    Row<OnFixture<AddFixturePoint>, 3>("physics_fixture_add_point"),
    Row<FixtureBind<false>, 2, Preset::MinusOne>("physics_fixture_bind"),
    Row<FixtureBind<true>, 4, Preset::MinusOne>("physics_fixture_bind_ext"),
    Row<FixtureDelete, 1>("physics_fixture_delete"),
    Row<OnBody<Push<false, false>, true>, 4>("physics_apply_force"),
    Row<OnBody<Push<true, false>, true>, 4>("physics_apply_impulse"),
    Row<OnBody<Push<false, true>, true>, 4>("physics_apply_local_force"),
    Row<OnBody<Push<true, true>, true>, 4>("physics_apply_local_impulse"),
    Row<OnBody<AngularImpulse, true>, 1>("physics_apply_angular_impulse"),
    Row<OnBody<Torque, false>, 1>("physics_apply_torque"),
    Row<OnBody<MassProperties, true>, 4>("physics_mass_properties"),
    Row<TestOverlap, 4, Preset::Zero>("physics_test_overlap"),
    Row<FixtureRemove, 2, Preset::MinusOne>("physics_remove_fixture"),
    Row<GetMaterial<Material::Density>, 1, Preset::MinusOne>("physics_get_density"),
    Row<GetMaterial<Material::Friction>, 1, Preset::MinusOne>("physics_get_friction"),
    Row<GetMaterial<Material::Restitution>, 1, Preset::MinusOne>("physics_get_restitution"),
    Row<SetMaterial<Material::Density>, 2, Preset::Zero>("physics_set_density"),
    Row<SetMaterial<Material::Friction>, 2, Preset::Zero>("physics_set_friction"),
    Row<SetMaterial<Material::Restitution>, 2, Preset::Zero>("physics_set_restitution"),
};

}  // namespace

// The span views a constant table with static lifetime, so callers may keep it and nothing is
// copied.
std::span<const PhysicsBuiltinRow> WorldBuiltins() {
  return kWorldRows;
}

// --- Shared look-ups ------------------------------------------------------------------------------

PhysicsWorld* WorldOrReport(bool p_named) {
  PhysicsWorld* world = CurrentWorld();
  if (world) return world;
  if (p_named)
    script::ReportRuntimeError("%s() %s", script::CurrentBuiltinName(), kNoWorld);
  else
    script::ReportRuntimeError("%s", kNoWorld);
  return nullptr;
}

// No instance behind p_self and an instance without a body end in the same message, and callers
// need only test for null.
InstancePhysicsBody* SelfBodyOrReport(VVObjectBase* p_self) {
  world::CInstance* self = world::AsInstance(p_self);
  InstancePhysicsBody* record = self ? RecordOf(*self) : nullptr;
  if (!record) script::ReportRuntimeError("%s", kNoBody);
  return record;
}

// The pointer is good only while the template exists. Code that may run scripts in between has to
// look it up again by id, as FixtureBind does.
PhysicsFixture* FixtureOrReport(const RValue* p_args, int32_t p_index) {
  PhysicsFixture* fixture = FindFixture(script::ArgumentToInt32(p_args, p_index));
  if (!fixture) script::ReportRuntimeError("%s", kNoFixture);
  return fixture;
}

void SetReal(Call& r_call, double p_value) {
  // The slot may already hold a value, from an earlier turn of a target loop for example, so it is
  // released before being overwritten.
  script::RValueFree(&r_call.result);
  script::RValueSetReal(&r_call.result, p_value);
}

}  // namespace physics::builtins
