// Contacts: the filter on 32-bit categories, the listener that records touching pairs during a
// step, the stack they wait on, and what a Collision event reads of the one being dispatched.
#include <algorithm>

#include "runner/physics/Physics_World.h"
#include "runner/platform/Platform.h"
#include "runner/world/World_Host.h"

namespace physics {

// --- Filter and listener ------------------------------------------------------------------------

bool CategoryContactFilter::ShouldCollide(b2Fixture* p_a, b2Fixture* p_b) {
  const b2Filter& a = p_a->GetFilterData();
  const b2Filter& b = p_b->GetFilterData();
  if (a.groupIndex == b.groupIndex && a.groupIndex != 0) return a.groupIndex > 0;
  const FixtureTag* tag_a = TagOf(p_a);
  const FixtureTag* tag_b = TagOf(p_b);
  if (!tag_a || !tag_b) return false;
  return (tag_a->mask_bits & tag_b->category_bits) != 0 && (tag_b->mask_bits & tag_a->category_bits) != 0;
}

namespace {

// Whether the object or one of its ancestors has a Collision event or is the other object of one.
bool InCollisionEvents(int32_t p_object) {
  for (int32_t guard = 0; p_object >= 0 && guard < world::ObjectCount(); ++guard) {
    const world::CObjectDef* object = world::FindObjectByIndex(p_object);
    if (!object) return false;
    if (object->flags & world::kObjectCollides) return true;
    p_object = object->parent_index;
  }
  return false;
}

// A Collision event between two instances needs both of them in Collision events; the contacts
// of any other pair (bodies that touch through a collision group) are read by nothing and go
// unrecorded, which keeps piles of such bodies as cheap as in Box2D alone.
}  // namespace

bool CRunnerContactListener::MayRaiseEvents(const b2Contact* p_contact) {
  FixtureTag* a = TagOf(p_contact->GetFixtureA());
  FixtureTag* b = TagOf(p_contact->GetFixtureB());
  return a && b && RaisesEvents(*a) && RaisesEvents(*b);
}

bool CRunnerContactListener::RaisesEvents(FixtureTag& r_tag) {
  if (!m_in_steps) return Collides(r_tag.body->instance->object_index);
  if (r_tag.events_window != m_window) {
    r_tag.raises_events = Collides(r_tag.body->instance->object_index);
    r_tag.events_window = m_window;
  }
  return r_tag.raises_events;
}

bool CRunnerContactListener::Collides(int32_t p_object) {
  constexpr int32_t kMostCachedObjects = 1 << 16;
  if (!m_in_steps || p_object < 0 || p_object >= kMostCachedObjects) return InCollisionEvents(p_object);
  if (size_t(p_object) >= m_collides.size()) m_collides.resize(size_t(p_object) + 1, -1);
  int8_t& known = m_collides[size_t(p_object)];
  if (known < 0) known = InCollisionEvents(p_object) ? 1 : 0;
  return known == 1;
}

void CRunnerContactListener::BeginContact(b2Contact* p_contact) {
  if ((p_contact->GetFixtureA()->IsSensor() || p_contact->GetFixtureB()->IsSensor()) &&
      MayRaiseEvents(p_contact))
    m_world.contacts.Push(p_contact);
}

void CRunnerContactListener::PostSolve(b2Contact* p_contact, const b2ContactImpulse*) {
  if (MayRaiseEvents(p_contact)) m_world.contacts.Push(p_contact);
}

// --- The stack ----------------------------------------------------------------------------------

// A pair already recorded gains a manifold (at most 8); a new pair goes on top.
void PhysicsContactStack::Push(b2Contact* p_contact) {
  const b2Fixture* fixture_a = p_contact->GetFixtureA();
  const b2Fixture* fixture_b = p_contact->GetFixtureB();
  FixtureTag* a = TagOf(fixture_a);
  FixtureTag* b = TagOf(fixture_b);
  if (!a || !b) return;
  b2WorldManifold computed;
  computed.Initialize(p_contact->GetManifold(), fixture_a->GetBody()->GetTransform(),
                      fixture_a->GetShape()->m_radius, fixture_b->GetBody()->GetTransform(),
                      fixture_b->GetShape()->m_radius);
  const WorldManifold world{computed.normal, {computed.points[0], computed.points[1]}};
  const auto [at, is_new] = m_index.try_emplace(KeyOf(a, b), m_records.size());
  if (is_new) {
    ContactRecord& record = m_records.emplace_back();
    record.fixture_a = a;
    record.fixture_b = b;
    record.manifold_count = 1;
    record.manifolds[0] = *p_contact->GetManifold();
    record.world_manifolds[0] = world;
    return;
  }
  ContactRecord* found = &m_records[at->second];
  if (found->manifold_count >= kMaxManifolds) {
    platform::DebugConsole().Output("WARNING: Too many manifolds in collision\n");
    return;
  }
  // A piece of a many-sided fixture seen from the pair's other side keeps the record's order.
  WorldManifold oriented = world;
  if (found->fixture_a != a) oriented.normal = -oriented.normal;
  found->manifolds[size_t(found->manifold_count)] = *p_contact->GetManifold();
  found->world_manifolds[size_t(found->manifold_count)] = oriented;
  ++found->manifold_count;
}

void PhysicsContactStack::Drop() {
  if (m_records.empty()) return;
  m_records.pop_back();
  // The dispatch empties the stack: once it has begun no pair is pushed again until the next step.
  if (!m_index.empty()) m_index.clear();
}

// A forgotten fixture's pairs are found no more (its memory may serve a new fixture).
void PhysicsContactStack::ForgetFixture(const FixtureTag* p_fixture) {
  for (ContactRecord& record : m_records) {
    if (record.fixture_a != p_fixture && record.fixture_b != p_fixture) continue;
    m_index.erase(KeyOf(record.fixture_a, record.fixture_b));
    if (record.fixture_a == p_fixture) record.fixture_a = nullptr;
    if (record.fixture_b == p_fixture) record.fixture_b = nullptr;
  }
}

// The record being dispatched is on the stack, so it forgets the fixture with the others.
void PhysicsWorld::ForgetFixture(const FixtureTag* p_fixture) {
  contacts.ForgetFixture(p_fixture);
}

// --- The contact being dispatched ----------------------------------------------------------------

namespace {

// Which side of the record the instance's body is: 1 for A, 2 for B, 0 for neither.
int32_t SideOf(const ContactRecord* p_record, const world::CInstance& p_instance) {
  if (!p_record) return 0;
  if (p_record->fixture_a && p_record->fixture_a->body->instance == &p_instance) return 1;
  if (p_record->fixture_b && p_record->fixture_b->body->instance == &p_instance) return 2;
  return 0;
}

int32_t PointCount(const ContactRecord& p_record) {
  int32_t count = 0;
  for (int32_t i = 0; i < p_record.manifold_count; ++i) count += p_record.manifolds[size_t(i)].pointCount;
  return count;
}

// The manifold and its point that point p_index names, counting manifold by manifold.
bool FindPoint(const ContactRecord& p_record, int32_t p_index, int32_t* out_manifold, int32_t* out_point) {
  if (p_index < 0) return false;
  for (int32_t i = 0; i < p_record.manifold_count; ++i) {
    const int32_t points = p_record.manifolds[size_t(i)].pointCount;
    if (p_index < points) {
      *out_manifold = i;
      *out_point = p_index;
      return true;
    }
    p_index -= points;
  }
  return false;
}

}  // namespace

int32_t PhysicsWorld::GetCollisionPointCount(const world::CInstance& p_instance) const {
  return SideOf(current_contact, p_instance) ? PointCount(*current_contact) : 0;
}

bool PhysicsWorld::GetCollisionPoint(const world::CInstance& p_instance, int32_t p_index, float* out_x,
                                     float* out_y) const {
  int32_t manifold = 0;
  int32_t point = 0;
  if (!SideOf(current_contact, p_instance) || !FindPoint(*current_contact, p_index, &manifold, &point))
    return false;
  const b2Vec2 at = current_contact->world_manifolds[size_t(manifold)].points[point];
  *out_x = at.x / scale;
  *out_y = at.y / scale;
  return true;
}

bool PhysicsWorld::GetCollisionNormal(const world::CInstance& p_instance, int32_t p_index, float* out_x,
                                      float* out_y) const {
  int32_t manifold = 0;
  int32_t point = 0;
  const int32_t side = SideOf(current_contact, p_instance);
  if (!side || !FindPoint(*current_contact, p_index, &manifold, &point)) return false;
  b2Vec2 normal = current_contact->world_manifolds[size_t(manifold)].normal;
  if (side == 2) normal = -normal;
  *out_x = normal.x;
  *out_y = normal.y;
  return true;
}

}  // namespace physics
