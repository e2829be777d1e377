// The world's life, gravity and the frame's update: paths, sub-steps, write-back, Collision events.
#include <algorithm>
#include <cmath>
#include <vector>

#include "runner/physics/Physics_Checks.h"
#include "runner/physics/Physics_Instance.h"
#include "runner/physics/Physics_Joint.h"
#include "runner/physics/Physics_State.h"
#include "runner/world/World.h"

namespace physics {

namespace {

constexpr uint32_t kNotDispatched = world::kInstanceDeleted | world::kInstanceManagedDestroyPending;

}  // namespace

PhysicsWorld* CurrentWorld() {
  world::CRoom* room = world::CurrentRoom();
  return room ? static_cast<PhysicsWorld*>(room->physics.get()) : nullptr;
}

PhysicsWorld::PhysicsWorld(float p_scale, int32_t p_update_speed)
    : update_speed(p_update_speed), scale(p_scale) {
  m_world.SetContactListener(&m_listener);
  m_world.SetContactFilter(&m_filter);
  m_world.SetDebugDraw(&m_drawer);
}

PhysicsWorld::PhysicsWorld(const PhysicsWorld& p_source)
    : PhysicsWorld(p_source.scale, p_source.update_speed) {
  iterations = p_source.iterations;
  m_world.SetGravity(p_source.m_world.GetGravity());
}

PhysicsWorld::~PhysicsWorld() {
  particles.Clear();
  // The joints first (gear joints before the joints they join), then every body with its record.
  DeleteWorldJoints(*this);
  while (!m_records.empty()) DestroyBody(*m_records.begin());
  m_world.SetContactListener(nullptr);
  m_world.SetDebugDraw(nullptr);
}

void PhysicsWorld::SetGravity(float p_x, float p_y) {
  m_world.SetGravity(b2Vec2(p_x, p_y));
  if (p_x == 0.0f && p_y == 0.0f) return;
  for (b2Body* body = m_world.GetBodyList(); body; body = body->GetNext())
    if (body->GetType() == b2_dynamicBody) body->SetAwake(true);
}

// --- The update ---------------------------------------------------------------------------------

std::vector<float> PhysicsWorld::SubSteps(int32_t p_update_speed, int32_t p_fps) {
  std::vector<float> steps;
  if (p_update_speed <= 0 || p_fps <= 0) return steps;
  const float step = 1.0f / float(p_update_speed);
  for (float e = float(p_update_speed) / float(p_fps); e > 0.0f && steps.size() < kMaxSubSteps; e -= 1.0f)
    steps.push_back(e > 1.0f ? step : e * step);
  return steps;
}

// Instances on paths advance; a body that is not dynamic follows its instance.
void PhysicsWorld::AdvancePaths() {
  world::CRoom* room = world::CurrentRoom();
  if (!room) return;
  std::vector<world::CInstance*> walkers;
  for (world::CInstance* instance = room->active.first; instance; instance = instance->room_list_next)
    if (instance->path_state && instance->IsLive()) walkers.push_back(instance);
  for (world::CInstance* instance : walkers) {
    if (instance->AdvancePath())
      world::PerformEventSafe(instance, instance, world::EventKind::Other, world::kOtherEndOfPath);
    InstancePhysicsBody* record = RecordOf(*instance);
    if (record && record->world == this && record->body->GetType() != b2_dynamicBody) {
      record->body->SetTransform(b2Vec2(scale * instance->x, scale * instance->y), record->body->GetAngle());
      Touch(*record);  // a static body is never awake
    }
  }
}

// Instances marked deleted lose their bodies; the others' positions are kept as the previous ones.
void PhysicsWorld::PrePass() {
  const uint64_t deleted = world::DeletedInstanceTotal();
  const bool every_body = deleted != m_deleted_seen;
  m_deleted_seen = deleted;
  std::vector<InstancePhysicsBody*> gone;
  const auto save = [&](InstancePhysicsBody& r_record) {
    if (r_record.instance->flags & world::kInstanceDeleted) {
      gone.push_back(&r_record);
      return;
    }
    r_record.previous_x = r_record.body->GetPosition().x;
    r_record.previous_y = r_record.body->GetPosition().y;
  };
  m_awake.clear();
  for (b2Body* body : m_bodies) {
    const bool awake = body->IsAwake();
    if (!awake && !every_body) continue;
    InstancePhysicsBody* record = RecordOf(body);
    if (awake) m_awake.push_back(record);
    save(*record);
  }
  if (!every_body)
    for (InstancePhysicsBody* record : m_touched)
      if (!record->body->IsAwake()) save(*record);
  for (InstancePhysicsBody* record : gone) DestroyBody(record);
  if (!gone.empty())
    m_awake.erase(std::remove_if(m_awake.begin(), m_awake.end(),
                                 [&](InstancePhysicsBody* p_record) { return !m_records.count(p_record); }),
                  m_awake.end());
}

void PhysicsWorld::WriteRecord(InstancePhysicsBody& r_record) {
  const b2Body& body = *r_record.body;
  world::CInstance& instance = *r_record.instance;
  const float angle = body.GetAngle();
  float ox = r_record.offset_x;
  float oy = r_record.offset_y;
  if (ox != 0.0f || oy != 0.0f) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float rx = ox * c - oy * s;
    oy = ox * s + oy * c;
    ox = rx;
  }
  instance.x = body.GetPosition().x / scale + ox;
  instance.y = body.GetPosition().y / scale + oy;
  m_writing_back = true;
  instance.SetImageAngle(-angle * kRadiansToDegrees);
  m_writing_back = false;
  instance.InvalidateBBox();
}

// Awake bodies are written; a sleeping one only when listed (touched): made, moved by the layer or
// by its instance's setters, or fallen asleep in the step. The others are passed over unloaded.
void PhysicsWorld::WriteBack() {
  for (b2Body* body : m_bodies)
    if (body->IsAwake()) WriteRecord(*RecordOf(body));
  std::vector<InstancePhysicsBody*> touched;
  touched.swap(m_touched);
  for (InstancePhysicsBody* record : touched) {
    record->touched = false;
    if (!record->body->IsAwake()) WriteRecord(*record);
  }
  // Bodies that fell asleep in the step: written now, and their position saved once more at the
  // next pre-pass, after which they are passed over until something wakes or moves them.
  for (InstancePhysicsBody* record : m_awake) {
    if (record->body->IsAwake()) continue;
    WriteRecord(*record);
    Touch(*record);
  }
  m_awake.clear();
}

void PhysicsWorld::Touch(InstancePhysicsBody& r_record) {
  if (r_record.touched) return;
  r_record.touched = true;
  m_touched.push_back(&r_record);
}

void PhysicsWorld::TouchEveryBody() {
  for (InstancePhysicsBody* record : m_records) Touch(*record);
}

// The recorded contacts, last first: A's Collision event with B, then B's with A.
void PhysicsWorld::DispatchCollisions() {
  while (ContactRecord* record = contacts.Top()) {
    if (record->fixture_a && record->fixture_b) {
      world::CInstance* a = record->fixture_a->body->instance;
      world::CInstance* b = record->fixture_b->body->instance;
      current_contact = record;
      if (!(a->flags & kNotDispatched) && !(b->flags & kNotDispatched)) {
        world::PerformEventSafe(a, b, world::EventKind::Collision, b->object_index);
        // A's event may have destroyed B: a destroyed instance gets no event.
        if (!(a->flags & kNotDispatched) && !(b->flags & kNotDispatched))
          world::PerformEventSafe(b, a, world::EventKind::Collision, a->object_index);
      }
      current_contact = nullptr;
    }
    contacts.Drop();
  }
}

void PhysicsWorld::Update(int32_t p_fps, bool p_any_path) {
  if (p_fps <= 0) return;
  if (p_any_path) AdvancePaths();
  if (paused) return;
  PrePass();
  const std::vector<float> steps = SubSteps(update_speed, p_fps);
  m_listener.BeginSteps();
  for (const float dt : steps) {
    m_world.Step(dt, iterations, iterations);
    particles.Step(*this, dt);
  }
  m_listener.EndSteps();
  // Steps longer together than Box2D's time to sleep can wake a body and put it to sleep again
  // within the frame, unseen by the awake flags: every body is written back then.
  float stepped = 0;
  for (const float dt : steps) stepped += dt;
  if (stepped >= b2_timeToSleep) TouchEveryBody();
  // The forces are cleared after the last sub-step; Box2D's own steps clear them already (its
  // default), and the particles' pushes are impulses, so only a frame without a step clears here.
  if (steps.empty() || !m_world.GetAutoClearForces()) m_world.ClearForces();
  WriteBack();
  DispatchCollisions();
}

}  // namespace physics
