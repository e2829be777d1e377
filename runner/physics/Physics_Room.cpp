// The physics subsystem's owner, the room service it provides the world (rooms' worlds, bodies and
// the instances' physics view), and the motion phase's step.
#include <cmath>
#include <vector>

#include "runner/host/Host.h"
#include "runner/physics/Physics.h"
#include "runner/physics/Physics_Body.h"
#include "runner/physics/Physics_Checks.h"
#include "runner/physics/Physics_Instance.h"
#include "runner/physics/Physics_State.h"
#include "runner/world/World.h"

namespace physics {

namespace {

using world::PhysicsValue;

// Cuts the fraction off rather than rounding, so 59.94 gives 59.
int32_t TruncatedFps() {
  return int32_t(host::GetFrameClock().GetFPS());
}

// The frame rate the game's general settings give, else the clock's.
int32_t GameFrameRate() {
  const host::GeneralSettings& settings = host::GetGeneralSettings();
  return settings.has_game_speed ? int32_t(settings.game_speed) : TruncatedFps();
}

// Looks only at the room's active instances and stops at the first with a path. An instance may
// have no path state, or one whose negative index means no path is assigned.
bool AnyPath(const world::CRoom& p_room) {
  for (const world::CInstance* instance = p_room.active.first; instance; instance = instance->room_list_next)
    if (instance->path_state && instance->path_state->path_index >= 0) return true;
  return false;
}

// The body values (a body and, for the world values, its world, exist).
double BodyValue(const InstancePhysicsBody& p_record, PhysicsValue p_value) {
  const b2Body& body = *p_record.body;
  const float s = p_record.world->Scale();
  const double fps = host::GetFrameClock().GetFPS();
  switch (p_value) {
    case PhysicsValue::Rotation:
      return body.GetAngle() * kRadiansToDegrees;
    case PhysicsValue::PositionX:
      return body.GetPosition().x / s;
    case PhysicsValue::PositionY:
      return body.GetPosition().y / s;
    case PhysicsValue::AngularVelocity:
      return body.GetAngularVelocity() * kRadiansToDegrees;
    case PhysicsValue::LinearVelocityX:
      return body.GetLinearVelocity().x / s;
    case PhysicsValue::LinearVelocityY:
      return body.GetLinearVelocity().y / s;
    // Velocity is per second, speed per frame: 120 pixels a second at 60 frames a second reads as
    // 2.
    case PhysicsValue::SpeedX:
      return body.GetLinearVelocity().x / s / fps;
    case PhysicsValue::SpeedY:
      return body.GetLinearVelocity().y / s / fps;
    case PhysicsValue::AngularDamping:
      return body.GetAngularDamping();
    case PhysicsValue::LinearDamping:
      return body.GetLinearDamping();
    case PhysicsValue::Bullet:
      return body.IsBullet() ? 1 : 0;
    case PhysicsValue::FixedRotation:
      return body.IsFixedRotation() ? 1 : 0;
    case PhysicsValue::Active:
      return body.IsEnabled() ? 1 : 0;
    case PhysicsValue::Mass:
      return body.GetMass();
    // Box2D's inertia is already about the body's origin.
    case PhysicsValue::Inertia:
      return body.GetInertia();
    case PhysicsValue::CentreOfMassX:
      return body.GetWorldCenter().x / s;
    case PhysicsValue::CentreOfMassY:
      return body.GetWorldCenter().y / s;
    // The length of the per-frame speed vector: components 3 and 4 give 5.
    case PhysicsValue::Speed: {
      const double sx = body.GetLinearVelocity().x / s / fps;
      const double sy = body.GetLinearVelocity().y / s / fps;
      return std::sqrt(sx * sx + sy * sy);
    }
    case PhysicsValue::Dynamic:
      return body.GetType() == b2_dynamicBody ? 1 : 0;
    case PhysicsValue::Kinematic:
      return body.GetType() == b2_kinematicBody ? 1 : 0;
    case PhysicsValue::Sleeping:
      return body.IsAwake() ? 0 : 1;
    case PhysicsValue::PositionXPrevious:
      // The record keeps the previous position in metres, so it is scaled like the current one.
      return p_record.previous_x / s;
    case PhysicsValue::PositionYPrevious:
      return p_record.previous_y / s;
    default:
      return 0;
  }
}

// Returns false, leaving out_value alone, when the world has no point or normal for the index. The
// point count ignores the index. The default case takes any other value for a normal, so only
// contact values may be passed.
bool ContactValue(const PhysicsWorld& p_world, const world::CInstance& p_instance, PhysicsValue p_value,
                  int32_t p_index, double* out_value) {
  float x = 0;
  float y = 0;
  switch (p_value) {
    case PhysicsValue::CollisionPoints:
      *out_value = p_world.GetCollisionPointCount(p_instance);
      return true;
    case PhysicsValue::CollisionX:
    case PhysicsValue::CollisionY:
      // One lookup gives both coordinates, and the requested one is picked from them; the normals
      // work the same way.
      if (!p_world.GetCollisionPoint(p_instance, p_index, &x, &y)) return false;
      *out_value = p_value == PhysicsValue::CollisionX ? x : y;
      return true;
    default:
      if (!p_world.GetCollisionNormal(p_instance, p_index, &x, &y)) return false;
      *out_value = p_value == PhysicsValue::NormalX ? x : y;
      return true;
  }
}

}  // namespace

// --- The owner ----------------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem() = default;
// The joint table is emptied before the fixture table, while the rest of the state still exists. A
// PhysicsJoint holds plain pointers, so dropping its record does not by itself destroy the Box2D
// joint.
PhysicsSystem::~PhysicsSystem() {
  m_state->joints.clear();
  m_state->fixtures.clear();
}

// The installed provider is the one kept in the system's shared state; its methods further down do
// the work for the rooms.
void InstallRoomPhysics() {
  world::RoomPhysicsService().Install(PhysicsSystem::State().provider);
}

void RemoveRoomPhysics() {
  world::RoomPhysicsService().Remove();
}

bool RoomHasPhysicsWorld() {
  return CurrentWorld() != nullptr;
}

void PhysicsWorldStep(double p_fps) {
  world::CRoom* room = world::CurrentRoom();
  PhysicsWorld* world = CurrentWorld();
  // The room is dereferenced only when there is a current world, so a current world must imply a
  // current room. The rate is truncated to whole frames.
  if (world) world->Update(int32_t(p_fps), AnyPath(*room));
}

// --- The room service ---------------------------------------------------------------------------

std::unique_ptr<world::RoomPhysicsWorld> RoomPhysicsProvider::MakeWorld(const world::CRoom& p_source) {
  // A source room that already has a world is copied from that world; otherwise a new one is built
  // from the room's settings. The downcast relies on every room's world being a PhysicsWorld,
  // which holds for those made here.
  if (p_source.physics)
    return std::make_unique<PhysicsWorld>(static_cast<const PhysicsWorld&>(*p_source.physics));
  // Gravity is set on this branch alone, from the room's own settings.
  auto made = std::make_unique<PhysicsWorld>(p_source.physics_pixels_to_metres, GameFrameRate());
  made->SetGravity(float(p_source.physics_gravity_x), float(p_source.physics_gravity_y));
  return made;
}

// Goes through the record's own world, not the current one, so a body in another room is destroyed
// in the right place. The instance's pointer is cleared last, so it does not keep pointing at a
// deleted record.
void RoomPhysicsProvider::DestroyBody(world::CInstance& r_instance) {
  InstancePhysicsBody* record = RecordOf(r_instance);
  if (record) record->world->DestroyBody(record);
  r_instance.physics_body = nullptr;
}

void RoomPhysicsProvider::InstanceMoved(world::CInstance& r_instance) {
  // An instance without a body has nothing to move, so the call does nothing.
  if (InstancePhysicsBody* record = RecordOf(r_instance)) record->world->InstanceMoved(*record);
}

void RoomPhysicsProvider::RebuildBody(world::CRoom& r_room, world::CInstance& r_instance) {
  // The old body goes first, even when the room has no physics world; the instance then simply
  // ends up without one.
  if (r_instance.physics_body) DestroyBody(r_instance);
  if (r_room.physics) RebuildPhysicsShape(static_cast<PhysicsWorld&>(*r_room.physics), r_instance);
}

bool RoomPhysicsProvider::ReadValue(world::CInstance& r_instance, world::PhysicsValue p_value,
                                    int32_t p_index, script::RValue* out_value) {
  double value = 0;
  // Relies on the order of the enum: everything from CollisionPoints on is a contact value, read
  // from the current world without needing a body. A body value added after that point would be
  // taken for a normal.
  if (p_value >= PhysicsValue::CollisionPoints) {
    const PhysicsWorld* world = CurrentWorld();
    // out_value is set only if the lookup succeeds; otherwise it keeps what the caller put there.
    if (world && ContactValue(*world, r_instance, p_value, p_index, &value))
      script::RValueSetReal(out_value, value);
    return true;
  }
  const InstancePhysicsBody* record = RecordOf(r_instance);
  // No body reads as undefined, which scripts can tell from a real 0.
  if (!record) {
    script::RValueSetUndefined(out_value);
    return true;
  }
  value = BodyValue(*record, p_value);
  // BodyValue returns flags as 1 or 0, and this list turns them back into booleans. A new flag
  // must be added here too, or scripts would get a number.
  if (p_value == PhysicsValue::Bullet || p_value == PhysicsValue::FixedRotation ||
      p_value == PhysicsValue::Active || p_value == PhysicsValue::Dynamic ||
      p_value == PhysicsValue::Kinematic || p_value == PhysicsValue::Sleeping)
    script::RValueSetBool(out_value, value != 0);
  else
    script::RValueSetReal(out_value, value);
  return true;
}

void RoomPhysicsProvider::WriteValue(world::CInstance& r_instance, world::PhysicsValue p_value,
                                     const script::RValue& p_new) {
  InstancePhysicsBody* record = RecordOf(r_instance);
  // Writing to an instance without a body is silently ignored.
  if (!record) return;
  b2Body& body = *record->body;
  const float value = float(script::RValueToReal(p_new));
  const float s = record->world->Scale();
  const float fps = float(host::GetFrameClock().GetFPS());
  switch (p_value) {
    case PhysicsValue::Rotation:
      PhysicsBodySetRotation(*record, value);
      break;
    // Pixels are multiplied by the scale, the reverse of BodyValue. When one axis is written, the
    // other is read back from the body and passed on unscaled, as it is already in metres.
    case PhysicsValue::PositionX:
      PhysicsBodySetPosition(*record, value * s, body.GetPosition().y);
      break;
    case PhysicsValue::PositionY:
      PhysicsBodySetPosition(*record, body.GetPosition().x, value * s);
      break;
    case PhysicsValue::AngularVelocity:
      PhysicsBodySetAngularVelocity(*record, value);
      break;
    case PhysicsValue::LinearVelocityX:
      PhysicsBodySetLinearVelocity(*record, value * s, body.GetLinearVelocity().y);
      break;
    case PhysicsValue::LinearVelocityY:
      PhysicsBodySetLinearVelocity(*record, body.GetLinearVelocity().x, value * s);
      break;
    // Per frame to per second as well as pixels to metres: 2 at 60 frames a second and a scale of
    // 0.1 is 12 metres a second.
    case PhysicsValue::SpeedX:
      PhysicsBodySetLinearVelocity(*record, value * s * fps, body.GetLinearVelocity().y);
      break;
    case PhysicsValue::SpeedY:
      PhysicsBodySetLinearVelocity(*record, body.GetLinearVelocity().x, value * s * fps);
      break;
    case PhysicsValue::AngularDamping:
      // A value that fails Sane leaves the old damping in place, while a negative one is raised to
      // 0.
      if (Sane(value)) body.SetAngularDamping(std::fmax(value, 0.0f));
      break;
    case PhysicsValue::LinearDamping:
      if (Sane(value)) body.SetLinearDamping(std::fmax(value, 0.0f));
      break;
    case PhysicsValue::Bullet:
      body.SetBullet(script::RValueToBool(p_new));
      break;
    case PhysicsValue::FixedRotation: {
      const bool fixed = script::RValueToBool(p_new);
      // Unlocking rotation makes Box2D work out the mass data again, and it asserts that the
      // inertia about the centre of mass stays positive. The parts are therefore tested
      // beforehand, and only when a fixed body is being freed. On failure the body stays fixed.
      if (!fixed && body.IsFixedRotation() && ResetsInertia(body, true)) {
        std::vector<MassPart> parts;
        AddBodyMassParts(body, nullptr, parts);
        if (!KeepsCentredInertia(parts)) {
          ReportCheck("phy_fixed_rotation: the body has no inertia to turn with");
          break;
        }
      }
      body.SetFixedRotation(fixed);
      break;
    }
    case PhysicsValue::Active:
      // Enabling or disabling a body changes its broad-phase proxies, which Box2D forbids while
      // the world is locked in a step.
      if (CheckUnlocked(*record->world)) body.SetEnabled(script::RValueToBool(p_new));
      break;
    // Mass, inertia, centre of mass, body type, sleeping and the previous position can only be
    // read, so writes to them do nothing.
    default:
      break;
  }
}

}  // namespace physics
