// Particle groups: filled into their shape on a grid, joined, deleted, and measured.
#include <algorithm>
#include <cmath>

#include "runner/physics/Particle_System.h"

namespace physics {

namespace {

constexpr float kMaxFillPoints = float(1 << 22);

// Whether the point (in the group's frame) is inside the definition's shape. Polygons take any
// order of their points (even-odd rule), as they get no check when they are built.
bool Inside(const ParticleGroupDefinition& p_definition, b2Vec2 p_point) {
  switch (p_definition.shape) {
    case ParticleGroupDefinition::Shape::Circle:
      return p_point.LengthSquared() <= p_definition.radius * p_definition.radius;
    case ParticleGroupDefinition::Shape::Box:
      return std::fabs(p_point.x) <= p_definition.half_extents.x &&
             std::fabs(p_point.y) <= p_definition.half_extents.y;
    case ParticleGroupDefinition::Shape::Polygon: {
      const std::vector<b2Vec2>& points = p_definition.points;
      bool inside = false;
      for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const b2Vec2 a = points[i];
        const b2Vec2 b = points[j];
        if ((a.y > p_point.y) != (b.y > p_point.y) &&
            p_point.x < (b.x - a.x) * (p_point.y - a.y) / (b.y - a.y) + a.x)
          inside = !inside;
      }
      return inside;
    }
    case ParticleGroupDefinition::Shape::None:
      break;
  }
  return false;
}

// The shape's box in the group's frame.
b2AABB Bounds(const ParticleGroupDefinition& p_definition) {
  b2AABB box;
  switch (p_definition.shape) {
    case ParticleGroupDefinition::Shape::Circle:
      box.lowerBound = b2Vec2(-p_definition.radius, -p_definition.radius);
      box.upperBound = b2Vec2(p_definition.radius, p_definition.radius);
      break;
    case ParticleGroupDefinition::Shape::Box:
      box.lowerBound = -p_definition.half_extents;
      box.upperBound = p_definition.half_extents;
      break;
    default:
      box.lowerBound = box.upperBound = p_definition.points.empty() ? b2Vec2_zero : p_definition.points[0];
      for (const b2Vec2& point : p_definition.points) {
        box.lowerBound = b2Min(box.lowerBound, point);
        box.upperBound = b2Max(box.upperBound, point);
      }
      break;
  }
  return box;
}

}  // namespace

int32_t ParticleSystem::CreateGroup(const ParticleGroupDefinition& p_definition) {
  auto group = std::make_unique<ParticleGroup>();
  group->first = Count();
  group->flags = p_definition.group_flags;
  group->position = p_definition.position;
  group->angle = p_definition.angle;
  group->category = p_definition.category;
  group->strength = p_definition.strength;
  // The first free slot, or a new one past a grown table.
  size_t slot = 0;
  while (slot < m_groups.size() && m_groups[slot]) ++slot;
  if (slot == m_groups.size()) m_groups.resize((3 * m_groups.size() + 3) / 2);
  const b2Transform at(p_definition.position, b2Rot(p_definition.angle));
  const float stride = kParticleStride * 2.0f * radius;
  const b2AABB box = Bounds(p_definition);
  // A shape of more grid points than this (a hostile size) is not filled: the group stays empty
  // rather than taking the memory of billions of particles.
  const float columns = (box.upperBound.x - box.lowerBound.x) / stride + 1.0f;
  const float rows = (box.upperBound.y - box.lowerBound.y) / stride + 1.0f;
  const bool fillable = stride > 0 && columns * rows <= kMaxFillPoints;
  for (float y = std::floor(box.lowerBound.y / stride) * stride; fillable && y <= box.upperBound.y;
       y += stride)
    for (float x = std::floor(box.lowerBound.x / stride) * stride; x <= box.upperBound.x; x += stride) {
      const b2Vec2 local(x, y);
      if (!Inside(p_definition, local)) continue;
      if (max_count > 0 && Count() >= max_count) break;
      Particle particle;
      particle.position = b2Mul(at, local);
      const b2Vec2 arm = particle.position - p_definition.position;
      particle.velocity = p_definition.linear_velocity + b2Cross(p_definition.angular_velocity, arm);
      particle.flags = p_definition.flags;
      particle.colour = p_definition.colour;
      particle.category = p_definition.category;
      particle.group = int32_t(slot);
      m_particles.push_back(particle);
      group->rest.push_back(local);
    }
  group->count = Count() - group->first;
  // Springs join each spring particle to the neighbours of its first fill, a diagonal away at most;
  // barrier lines join barrier particles so.
  const bool springs = p_definition.flags & kParticleSpring;
  const bool barriers = p_definition.flags & kParticleBarrier;
  if (springs || barriers) {
    const float reach = stride * 1.5f;
    for (int32_t a = 0; a < group->count; ++a)
      for (int32_t b = a + 1; b < group->count; ++b) {
        const float length = b2Distance(group->rest[size_t(a)], group->rest[size_t(b)]);
        if (length <= reach) {
          if (springs) group->springs.push_back({a, b, length});
          if (barriers) group->barriers.push_back({a, b, length});
        }
        if (group->rest[size_t(b)].y - group->rest[size_t(a)].y > reach) break;
      }
  }
  m_groups[slot] = std::move(group);
  return int32_t(slot);
}

const ParticleGroup* ParticleSystem::FindGroup(int32_t p_group) const {
  return p_group >= 0 && size_t(p_group) < m_groups.size() ? m_groups[size_t(p_group)].get() : nullptr;
}
ParticleGroup* ParticleSystem::FindGroup(int32_t p_group) {
  return p_group >= 0 && size_t(p_group) < m_groups.size() ? m_groups[size_t(p_group)].get() : nullptr;
}

// b's particles move to just after a's, so that a's range stays whole; their rest places and
// springs come along, renumbered.
void ParticleSystem::JoinGroups(int32_t p_a, int32_t p_b) {
  ParticleGroup* a = FindGroup(p_a);
  ParticleGroup* b = FindGroup(p_b);
  if (!a || !b || a == b) return;
  // The range that turns: b's particles come to its front or back, next to a's.
  const bool b_after = b->first > a->first;
  const int32_t low = b_after ? a->first + a->count : b->first;
  const int32_t turn_at = b_after ? b->first : b->first + b->count;
  const int32_t high = b_after ? b->first + b->count : a->first + a->count;
  const auto begin = m_particles.begin();
  std::rotate(begin + low, begin + turn_at, begin + high);
  m_static_pressure.clear();
  if (!m_bonds.empty()) {
    std::vector<int32_t> new_index(m_particles.size());
    for (int32_t i = 0; i < Count(); ++i)
      new_index[size_t(i)] = i < low || i >= high ? i : low + (i - turn_at + (high - low)) % (high - low);
    RenumberBonds(new_index);
  }
  const int32_t offset = a->count;
  for (const b2Vec2& rest : b->rest) a->rest.push_back(rest);
  for (const ParticleGroup::Spring& spring : b->springs)
    a->springs.push_back({spring.a + offset, spring.b + offset, spring.length});
  for (const ParticleGroup::Spring& barrier : b->barriers)
    a->barriers.push_back({barrier.a + offset, barrier.b + offset, barrier.length});
  m_groups[size_t(p_b)].reset();
  for (Particle& particle : m_particles)
    if (particle.group == p_b) particle.group = p_a;
  RebuildGroupRanges();
  // The rest places were in each group's own frame: the joined shape is its shape now.
  const b2Rot turn(-a->angle);
  for (int32_t i = 0; i < a->count; ++i)
    a->rest[size_t(i)] = b2Mul(turn, m_particles[size_t(a->first + i)].position - a->position);
}

void ParticleSystem::DeleteGroup(int32_t p_group) {
  ParticleGroup* group = FindGroup(p_group);
  if (!group) return;
  for (int32_t i = 0; i < group->count; ++i) {
    Particle& particle = m_particles[size_t(group->first + i)];
    particle.flags |= kParticleZombie;
    particle.group = -1;
  }
  m_zombies = m_zombies || group->count > 0;
  m_groups[size_t(p_group)].reset();
}

GroupStatistics ParticleSystem::Statistics(const ParticleGroup& p_group) const {
  GroupStatistics figures;
  if (p_group.count <= 0) return figures;
  const float mass = ParticleMass();
  for (int32_t i = 0; i < p_group.count; ++i) {
    const Particle& particle = m_particles[size_t(p_group.first + i)];
    figures.centre += particle.position;
    figures.linear_velocity += particle.velocity;
  }
  figures.centre *= 1.0f / float(p_group.count);
  figures.linear_velocity *= 1.0f / float(p_group.count);
  float momentum = 0;
  for (int32_t i = 0; i < p_group.count; ++i) {
    const Particle& particle = m_particles[size_t(p_group.first + i)];
    const b2Vec2 arm = particle.position - figures.centre;
    figures.inertia += mass * arm.LengthSquared();
    momentum += mass * b2Cross(arm, particle.velocity - figures.linear_velocity);
  }
  figures.mass = mass * float(p_group.count);
  figures.angular_velocity = figures.inertia > 0 ? momentum / figures.inertia : 0.0f;
  return figures;
}

}  // namespace physics
