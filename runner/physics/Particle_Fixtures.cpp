// Particles against the world's fixtures: Box2D's broad phase finds the fixtures near the
// particles, its distance routine measures each particle that may touch one, and a touching
// particle is put back on the surface, loses its speed into it and pushes a dynamic body back.
#include <box2d/b2_distance.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "runner/physics/Particle_System.h"
#include "runner/physics/Physics_World.h"
#include "runner/world/World.h"

namespace physics {

namespace {

class FixtureGather final : public b2QueryCallback {
 public:
  bool ReportFixture(b2Fixture* p_fixture) override {
    if (!p_fixture->IsSensor()) found.push_back(p_fixture);
    return true;
  }
  std::vector<b2Fixture*> found;
};

// The particle's distance from a child of the fixture: false when it does not touch it; the
// normal points from the fixture to the particle.
bool Touches(const b2Fixture& p_fixture, int32 p_child, b2Vec2 p_point, b2Vec2 p_previous, float p_radius,
             float* out_depth, b2Vec2* out_normal) {
  b2DistanceInput input;
  input.proxyA.m_vertices = &p_point;
  input.proxyA.m_count = 1;
  input.proxyA.m_radius = 0.0f;
  input.proxyB.Set(p_fixture.GetShape(), p_child);
  input.transformA.SetIdentity();
  input.transformB = p_fixture.GetBody()->GetTransform();
  input.useRadii = true;
  b2SimplexCache cache;
  cache.count = 0;
  b2DistanceOutput output;
  b2Distance(&output, &cache, &input);
  if (output.distance >= p_radius) return false;
  const b2Vec2 away = output.pointA - output.pointB;
  if (output.distance > b2_epsilon && away.LengthSquared() > b2_epsilon * b2_epsilon) {
    *out_normal = (1.0f / away.Length()) * away;
    *out_depth = p_radius - output.distance;
    return true;
  }
  // Inside: the way it came in, or else away from the body.
  b2Vec2 back = p_previous - p_point;
  if (back.LengthSquared() <= b2_epsilon * b2_epsilon) back = p_point - p_fixture.GetBody()->GetWorldCenter();
  if (back.LengthSquared() <= b2_epsilon * b2_epsilon) back = b2Vec2(0.0f, -1.0f);
  *out_normal = (1.0f / back.Length()) * back;
  *out_depth = p_radius;
  return true;
}

}  // namespace

void ParticleSystem::CollideWithFixtures(PhysicsWorld& r_world, float p_dt) {
  b2AABB all;
  all.lowerBound = all.upperBound = m_particles.front().position;
  for (const Particle& particle : m_particles) {
    all.lowerBound = b2Min(all.lowerBound, particle.position);
    all.upperBound = b2Max(all.upperBound, particle.position);
  }
  const b2Vec2 margin(radius, radius);
  all.lowerBound -= margin;
  all.upperBound += margin;
  if (!all.IsValid()) return;
  FixtureGather gather;
  r_world.World().QueryAABB(&gather, all);
  const float mass = ParticleMass();
  const float diameter = 2.0f * radius;
  for (b2Fixture* fixture : gather.found) {
    b2Body* body = fixture->GetBody();
    for (int32 child = 0; child < fixture->GetShape()->GetChildCount(); ++child) {
      b2AABB box = fixture->GetAABB(child);
      box.lowerBound -= margin;
      box.upperBound += margin;
      // The particles of the cells the box covers, row by row of the sorted cells.
      // Within the particles' own box, whose cells the sort knows.
      box.lowerBound = b2Max(box.lowerBound, all.lowerBound);
      box.upperBound = b2Min(box.upperBound, all.upperBound);
      if (!box.IsValid()) continue;
      const int32_t x0 = CellOf(box.lowerBound.x, diameter);
      const int32_t x1 = CellOf(box.upperBound.x, diameter);
      const int32_t y0 = CellOf(box.lowerBound.y, diameter);
      const int32_t y1 = CellOf(box.upperBound.y, diameter);
      for (int32_t y = y0; y <= y1; ++y) {
        const auto row =
            std::lower_bound(m_cells.begin(), m_cells.end(), std::make_pair(CellKey(x0, y), INT32_MIN));
        const uint64_t row_end = CellKey(x1, y);
        for (auto cell = row; cell != m_cells.end() && cell->first <= row_end; ++cell) {
          Particle& particle = m_particles[size_t(cell->second)];
          if (particle.flags & kParticleWall) continue;
          const b2Vec2 next = particle.position + p_dt * particle.velocity;
          float depth = 0;
          b2Vec2 normal;
          if (!Touches(*fixture, child, next, particle.position, radius, &depth, &normal)) continue;
          // The speed into the surface goes (and pushes a dynamic body); what the particle would
          // still sink in is undone by moving it, which adds no speed.
          const b2Vec2 surface_velocity = body->GetLinearVelocityFromWorldPoint(next);
          const float into = std::min(b2Dot(particle.velocity - surface_velocity, normal), 0.0f);
          const b2Vec2 change = -into * normal;
          particle.velocity += change;
          const float sinking = depth + into * p_dt;
          if (sinking > 0.0f) particle.position += sinking * normal;
          if (body->GetType() == b2_dynamicBody && into < 0.0f)
            body->ApplyLinearImpulse(-mass * change, next, true);
        }
      }
    }
  }
}

}  // namespace physics
