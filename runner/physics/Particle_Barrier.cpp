// Barriers: the line between two neighbouring barrier particles of a group moves with them through
// the step, and a particle of another group whose path would cross it within the step is stopped
// on its side: it takes the line's velocity at the point it would have crossed.
#include <algorithm>
#include <cmath>

#include "runner/physics/Particle_System.h"

namespace physics {

namespace {

// Where along the segment from a to b (each moving at its velocity) the moving point p meets it
// within p_dt: the share from a to b, or -1 when it does not. The point is on the segment's line
// where cross(b(t) - a(t), p(t) - a(t)) = 0, a quadratic in t.
float Crossing(b2Vec2 p_point, b2Vec2 p_velocity, b2Vec2 p_a, b2Vec2 p_a_velocity, b2Vec2 p_b,
               b2Vec2 p_b_velocity, float p_dt) {
  const b2Vec2 edge = p_b - p_a;
  const b2Vec2 edge_rate = p_b_velocity - p_a_velocity;
  const b2Vec2 arm = p_point - p_a;
  const b2Vec2 arm_rate = p_velocity - p_a_velocity;
  const float c0 = b2Cross(edge, arm);
  const float c1 = b2Cross(edge, arm_rate) + b2Cross(edge_rate, arm);
  const float c2 = b2Cross(edge_rate, arm_rate);
  float roots[2];
  int32_t found = 0;
  const float discriminant = c1 * c1 - 4.0f * c2 * c0;
  if (discriminant < 0.0f) return -1.0f;
  // The stable form of the two roots, which holds as c2 goes to 0.
  const float q = -0.5f * (c1 + std::copysign(std::sqrt(discriminant), c1));
  if (q != 0.0f) {
    roots[found++] = c0 / q;
    if (c2 != 0.0f) roots[found++] = q / c2;
  } else if (c0 == 0.0f) {
    roots[found++] = 0.0f;
  }
  if (found == 2 && roots[1] < roots[0]) std::swap(roots[0], roots[1]);
  for (int32_t i = 0; i < found; ++i) {
    const float t = roots[i];
    if (!(t >= 0.0f && t <= p_dt)) continue;
    const b2Vec2 edge_then = edge + t * edge_rate;
    const float length_squared = edge_then.LengthSquared();
    if (length_squared <= b2_epsilon * b2_epsilon) continue;
    const float share = b2Dot(arm + t * arm_rate, edge_then) / length_squared;
    if (share >= 0.0f && share <= 1.0f) return share;
  }
  return -1.0f;
}

}  // namespace

void ParticleSystem::StopAtBarriers(float p_dt) {
  bool any = false;
  for (const auto& group : m_groups) any = any || (group && !group->barriers.empty());
  if (!any) return;
  // How far a particle can come in this step, and the radius that the fixtures' pushes may have
  // moved it since the cells were sorted.
  float fastest = 0.0f;
  for (const Particle& particle : m_particles) fastest = std::max(fastest, particle.velocity.LengthSquared());
  const float reach = std::sqrt(fastest) * p_dt + radius;
  for (size_t slot = 0; slot < m_groups.size(); ++slot) {
    const ParticleGroup* group = m_groups[slot].get();
    if (!group) continue;
    for (const ParticleGroup::Spring& pair : group->barriers)
      StopAtBarrier(*group, int32_t(slot), pair, p_dt, reach);
  }
}

void ParticleSystem::StopAtBarrier(const ParticleGroup& p_group, int32_t p_slot,
                                   const ParticleGroup::Spring& p_pair, float p_dt, float p_reach) {
  const Particle& a = m_particles[size_t(p_group.first + p_pair.a)];
  const Particle& b = m_particles[size_t(p_group.first + p_pair.b)];
  if (!(a.flags & b.flags & kParticleBarrier)) return;
  const b2Vec2 a_then = a.position + p_dt * a.velocity;
  const b2Vec2 b_then = b.position + p_dt * b.velocity;
  const b2Vec2 margin(p_reach, p_reach);
  const b2Vec2 low = b2Min(b2Min(a.position, b.position), b2Min(a_then, b_then)) - margin;
  const b2Vec2 high = b2Max(b2Max(a.position, b.position), b2Max(a_then, b_then)) + margin;
  auto stop = [&](Particle& r_particle) {
    if (r_particle.group == p_slot || (r_particle.flags & kParticleWall)) return;
    const float share = Crossing(r_particle.position, r_particle.velocity, a.position, a.velocity, b.position,
                                 b.velocity, p_dt);
    if (share >= 0.0f) r_particle.velocity = a.velocity + share * (b.velocity - a.velocity);
  };
  const float diameter = 2.0f * radius;
  const int32_t x0 = CellOf(low.x, diameter);
  const int32_t x1 = CellOf(high.x, diameter);
  const int32_t y0 = CellOf(low.y, diameter);
  const int32_t y1 = CellOf(high.y, diameter);
  // A box of more cells than particles is faster passed over particle by particle.
  if ((double(x1) - x0 + 1.0) * (double(y1) - y0 + 1.0) > double(m_particles.size())) {
    for (Particle& particle : m_particles) stop(particle);
    return;
  }
  for (int32_t y = y0; y <= y1; ++y) {
    const auto row =
        std::lower_bound(m_cells.begin(), m_cells.end(), std::make_pair(CellKey(x0, y), INT32_MIN));
    const uint64_t row_end = CellKey(x1, y);
    for (auto cell = row; cell != m_cells.end() && cell->first <= row_end; ++cell)
      stop(m_particles[size_t(cell->second)]);
  }
}

}  // namespace physics
