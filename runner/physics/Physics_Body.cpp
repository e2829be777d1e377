// Bodies: their making and going, what scripts do to them, and their queries.
#include "runner/physics/Physics_Body.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runner/physics/Physics_Checks.h"
#include "runner/physics/Physics_Joint.h"
#include "runner/world/World_Host.h"

namespace physics {

namespace {

b2Body& Body(InstancePhysicsBody& r_record) {
  return *r_record.body;
}

}  // namespace

// --- Life ---------------------------------------------------------------------------------------

InstancePhysicsBody* PhysicsWorld::CreateBody(world::CInstance& r_instance, const b2BodyDef& p_definition) {
  auto record = std::make_unique<InstancePhysicsBody>();
  b2BodyDef definition = p_definition;
  // Box2D hands back bodies, and this pointer leads from a body to its record. It is set on a copy
  // because the caller's definition is const.
  definition.userData.pointer = reinterpret_cast<uintptr_t>(record.get());
  record->body = m_world.CreateBody(&definition);
  record->world = this;
  record->instance = &r_instance;
  record->previous_x = definition.position.x;
  record->previous_y = definition.position.y;
  // From here the world holds the record as a plain pointer, and DestroyBody deletes it.
  InstancePhysicsBody* made = record.release();
  m_records.insert(made);
  // Taken before the push, the size is the index the body is about to get in m_bodies.
  made->slot = m_bodies.size();
  m_bodies.push_back(made->body);
  r_instance.physics_body = made;
  Touch(*made);  // written back once even when made asleep
  return made;
}

void PhysicsWorld::DestroyBody(InstancePhysicsBody* p_record) {
  // Only the pointer's value is looked up, so a record that is not in the set is turned away
  // before anything reads through it.
  if (!m_records.erase(p_record)) return;
  // The last body fills the gap, so removal takes constant time but changes the order. With four
  // bodies and slot 1 going, the body of slot 3 moves to 1 and its record must learn the new slot.
  // When the last body itself goes, these lines assign it to itself.
  m_bodies[p_record->slot] = m_bodies.back();
  RecordOf(m_bodies.back())->slot = p_record->slot;
  m_bodies.pop_back();
  // The flag spares a search for untouched records. It must be true only while the record is in
  // m_touched, as erasing at end() is undefined.
  if (p_record->touched) m_touched.erase(std::find(m_touched.begin(), m_touched.end(), p_record));
  // Joints and fixture tags are dealt with while the body still exists, because Box2D's
  // DestroyBody frees the attached joints and fixtures itself.
  DeleteBodyJoints(p_record->body);
  for (auto& [id, tag] : p_record->fixtures) ForgetFixture(tag.get());
  m_world.DestroyBody(p_record->body);
  // The instance may already point at another body's record, which must stay.
  if (p_record->instance->physics_body == p_record) p_record->instance->physics_body = nullptr;
  delete p_record;
}

// --- Placing and moving -------------------------------------------------------------------------

void PhysicsBodySetPosition(InstancePhysicsBody& r_record, float p_x, float p_y) {
  // Box2D does not allow SetTransform while its world is locked, as it is inside a step's
  // callbacks. The coordinates are passed on as they are, without the Scale() that
  // PhysicsBodyRayCast applies.
  if (!CheckValues("body position", {p_x, p_y}) || !CheckUnlocked(*r_record.world)) return;
  b2Body& body = Body(r_record);
  body.SetTransform(b2Vec2(p_x, p_y), body.GetAngle());
  body.SetAwake(true);
  r_record.world->Touch(r_record);  // a static body stays asleep
}

void PhysicsBodySetRotation(InstancePhysicsBody& r_record, float p_degrees) {
  if (!CheckValues("body rotation", {p_degrees}) || !CheckUnlocked(*r_record.world)) return;
  b2Body& body = Body(r_record);
  // The body turns about its origin, which keeps its place; 90 degrees becomes about 1.571
  // radians.
  body.SetTransform(body.GetPosition(), p_degrees * kDegreesToRadians);
  body.SetAwake(true);
  r_record.world->Touch(r_record);
}

void PhysicsBodySetLinearVelocity(InstancePhysicsBody& r_record, float p_vx, float p_vy) {
  if (!CheckValues("body velocity", {p_vx, p_vy}) || !CheckUnlocked(*r_record.world)) return;
  b2Body& body = Body(r_record);
  const b2Vec2 velocity(p_vx, p_vy);
  // Box2D gives static bodies no velocity, so a static body asked to move becomes kinematic; a
  // zero velocity leaves it static. Changing the type needs an unlocked world, hence the check
  // above.
  if (body.GetType() == b2_staticBody && velocity.LengthSquared() > 0.0f) body.SetType(b2_kinematicBody);
  if (body.GetType() != b2_staticBody) body.SetLinearVelocity(velocity);
  body.SetAwake(true);
}

void PhysicsBodySetAngularVelocity(InstancePhysicsBody& r_record, float p_degrees_per_second) {
  if (!CheckValues("body angular velocity", {p_degrees_per_second})) return;
  b2Body& body = Body(r_record);
  // A static body is not turned kinematic here as it is for a linear velocity: the spin is
  // ignored. With no change of type or transform, no lock check is needed.
  if (body.GetType() != b2_staticBody) body.SetAngularVelocity(p_degrees_per_second * kDegreesToRadians);
  body.SetAwake(true);
}

void PhysicsBodyApplyForce(InstancePhysicsBody& r_record, b2Vec2 p_point, b2Vec2 p_force, bool p_local) {
  if (!CheckValues("force", {p_point.x, p_point.y, p_force.x, p_force.y})) return;
  b2Body& body = Body(r_record);
  if (body.GetType() != b2_dynamicBody) return;
  if (p_local) {
    // The point is turned and shifted, the force only turned. For a body at (10, 0) turned by 90
    // degrees, the local point (1, 0) becomes (10, 1) and the local force (1, 0) becomes (0, 1).
    p_point = body.GetWorldPoint(p_point);
    p_force = body.GetWorldVector(p_force);
  }
  // The last argument wakes a sleeping body, which would otherwise ignore the force. A point away
  // from the centre of mass also adds torque.
  body.ApplyForce(p_force, p_point, true);
}

void PhysicsBodyApplyImpulse(InstancePhysicsBody& r_record, b2Vec2 p_point, b2Vec2 p_impulse, bool p_local) {
  if (!CheckValues("impulse", {p_point.x, p_point.y, p_impulse.x, p_impulse.y})) return;
  b2Body& body = Body(r_record);
  if (body.GetType() != b2_dynamicBody) return;
  if (p_local) {
    p_point = body.GetWorldPoint(p_point);
    p_impulse = body.GetWorldVector(p_impulse);
  }
  // An impulse changes the velocity at once, while a force is gathered and acts over the next
  // step.
  body.ApplyLinearImpulse(p_impulse, p_point, true);
}

void PhysicsBodyApplyTorque(InstancePhysicsBody& r_record, float p_torque) {
  if (!CheckValues("torque", {p_torque})) return;
  if (Body(r_record).GetType() == b2_dynamicBody) Body(r_record).ApplyTorque(p_torque, true);
}

void PhysicsBodyApplyAngularImpulse(InstancePhysicsBody& r_record, float p_impulse) {
  if (!CheckValues("angular impulse", {p_impulse})) return;
  if (Body(r_record).GetType() == b2_dynamicBody) Body(r_record).ApplyAngularImpulse(p_impulse, true);
}

// Box2D wants the inertia about the centre to stay positive: an inertia at or below the centre's
// own share (mass x distance squared) is refused and the body keeps no rotational inertia. Box2D
// takes a mass at or below 0 as 1, and so does the share.
void PhysicsBodySetMassData(InstancePhysicsBody& r_record, float p_mass, float p_x, float p_y,
                            float p_inertia) {
  if (!CheckValues("mass data", {p_mass, p_x, p_y, p_inertia}) || !CheckUnlocked(*r_record.world)) return;
  b2MassData data;
  data.mass = p_mass > 0.0f ? p_mass : 0.0f;
  data.center = b2Vec2(p_x, p_y);
  data.I = p_inertia;
  const float solved_mass = data.mass > 0.0f ? data.mass : 1.0f;
  // With mass 2 and centre (3, 0) the share is 2 * 9 = 18, so an inertia of 18 is refused and 20
  // leaves 2 about the centre. An inertia of 0 or less skips this test and its report.
  if (data.I > 0.0f && data.I - solved_mass * b2Dot(data.center, data.center) <= 0.0f) {
    ReportCheck("physics_mass_properties: the inertia %g is not above the centre's share", double(p_inertia));
    // Only the inertia is given up; the mass and the centre still reach the body.
    data.I = 0.0f;
  }
  Body(r_record).SetMassData(&data);
}

// --- Queries ------------------------------------------------------------------------------------

bool PhysicsBodyTestOverlap(const InstancePhysicsBody& p_self, const InstancePhysicsBody& p_other, float p_x,
                            float p_y, float p_angle) {
  if (!Sane(p_x) || !Sane(p_y) || !Sane(p_angle)) return false;
  // The body is tested as if placed here and is not moved. The angle is in radians, unlike the
  // degrees PhysicsBodySetRotation takes.
  const b2Transform placed(b2Vec2(p_x, p_y), b2Rot(p_angle));
  const b2Transform& other_at = p_other.body->GetTransform();
  for (const b2Fixture* mine = p_self.body->GetFixtureList(); mine; mine = mine->GetNext())
    for (const b2Fixture* theirs = p_other.body->GetFixtureList(); theirs; theirs = theirs->GetNext())
      if (b2TestOverlap(mine->GetShape(), 0, theirs->GetShape(), 0, placed, other_at)) return true;
  return false;
}

bool PhysicsBodyRayCast(const InstancePhysicsBody& p_record, float p_x1, float p_y1, float p_x2, float p_y2,
                        float p_max_fraction, RayHit* out_hit) {
  // The ray's ends come in room units: at a scale of 0.1, x = 200 becomes 20. The fraction is a
  // share of the ray's length and needs no scaling.
  const float s = p_record.world->Scale();
  b2RayCastInput input;
  input.p1 = b2Vec2(s * p_x1, s * p_y1);
  input.p2 = b2Vec2(s * p_x2, s * p_y2);
  input.maxFraction = p_max_fraction;
  if (!Sane(input.p1.x) || !Sane(input.p1.y) || !Sane(input.p2.x) || !Sane(input.p2.y) ||
      !Sane(p_max_fraction))
    return false;
  bool hit = false;
  float best = std::numeric_limits<float>::max();
  for (const b2Fixture* fixture = p_record.body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
    // A chain shape has one child per edge, and each must be cast against separately.
    const int32 children = fixture->GetShape()->GetChildCount();
    for (int32 child = 0; child < children; ++child) {
      b2RayCastOutput output;
      // Only a strictly nearer hit replaces the last, so the first found wins a tie. Without a
      // hit, out_hit is left as it was.
      if (!fixture->RayCast(&output, input, child) || output.fraction >= best) continue;
      best = output.fraction;
      *out_hit = RayHit{output.fraction, output.normal};
      hit = true;
    }
  }
  return hit;
}

// --- Mass ---------------------------------------------------------------------------------------

bool KeepsCentredInertia(const std::vector<MassPart>& p_parts) {
  float mass = 0;
  float inertia = 0;
  b2Vec2 centre = b2Vec2_zero;
  int32_t summed = 0;
  for (const MassPart& part : p_parts) {
    if (part.density == 0.0f) continue;
    b2MassData data;
    part.shape->ComputeMass(&data, part.density);
    mass += data.mass;
    centre += data.mass * data.center;
    // ComputeMass gives the inertia about the body's origin, so the parts' values simply add up;
    // the shift to the common centre comes once, at the end.
    inertia += data.I;
    ++summed;
  }
  if (mass > 0.0f)
    centre *= 1.0f / mass;
  else
    mass = 1.0f;                       // Box2D's mass for a body of no mass
  if (!(inertia > 0.0f)) return true;  // Box2D keeps no inertia then
  // Box2D sums in its own order: the margin covers the rounding of either order.
  const float margin = float(2 * summed + 16) * std::numeric_limits<float>::epsilon() * inertia;
  // For two summed parts the margin is 20 epsilons, about 2.4 millionths of the inertia. A
  // remainder that small could be rounding alone, so it counts as failing.
  return inertia - mass * b2Dot(centre, centre) > margin;
}

// Parts are appended without clearing the list, so a caller can combine them with others. They
// hold the fixtures' own shapes, so the list must not outlive those fixtures. A null p_skip takes
// in every fixture.
void AddBodyMassParts(const b2Body& p_body, const FixtureTag* p_skip, std::vector<MassPart>& r_parts) {
  for (const b2Fixture* fixture = p_body.GetFixtureList(); fixture; fixture = fixture->GetNext())
    if (TagOf(fixture) != p_skip || !p_skip) r_parts.push_back({fixture->GetShape(), fixture->GetDensity()});
}

// Box2D works out rotational inertia only for dynamic bodies free to rotate. p_freeing counts a
// body with fixed rotation as if it were already free.
bool ResetsInertia(const b2Body& p_body, bool p_freeing) {
  return p_body.GetType() == b2_dynamicBody && (p_freeing || !p_body.IsFixedRotation());
}

// --- Fixtures by id -----------------------------------------------------------------------------

FixtureTag* FindBodyFixture(const InstancePhysicsBody& p_record, int32_t p_id) {
  auto found = p_record.fixtures.find(p_id);
  // The record's map keeps the tag, so the pointer holds only until that fixture is removed.
  return found == p_record.fixtures.end() ? nullptr : found->second.get();
}

bool RemoveFixture(InstancePhysicsBody& r_record, int32_t p_id) {
  auto found = r_record.fixtures.find(p_id);
  if (found == r_record.fixtures.end() || !CheckUnlocked(*r_record.world)) return false;
  if (ResetsInertia(*r_record.body)) {
    std::vector<MassPart> rest;
    AddBodyMassParts(*r_record.body, found->second.get(), rest);
    // Checked before anything is changed, so a refusal leaves the body and its fixture whole.
    if (!KeepsCentredInertia(rest)) {
      ReportCheck("physics_remove_fixture: fixture %d cannot go, its body would keep no inertia", p_id);
      return false;
    }
  }
  // The tag is forgotten while its parts still exist.
  r_record.world->ForgetFixture(found->second.get());
  // Without density first, so that each of Box2D's mass sums while the parts go covers the rest
  // alone (the set checked).
  for (b2Fixture* part : found->second->parts) part->SetDensity(0);
  for (b2Fixture* part : found->second->parts) r_record.body->DestroyFixture(part);
  // Erased last, because the loops above still read the parts through this entry.
  r_record.fixtures.erase(found);
  return true;
}

}  // namespace physics
