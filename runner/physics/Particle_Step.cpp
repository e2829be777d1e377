// One step of the particles: zombies go, neighbours are found on a grid, the forces of pressure,
// damping and the flags change velocities (and colour-mixing pairs their colours), groups keep their shapes,
// particles meet the world's fixtures, barriers and wall particles, and move.
#include <algorithm>
#include <cmath>
#include <utility>

#include "runner/physics/Particle_System.h"
#include "runner/physics/Physics_World.h"
#include "runner/world/World.h"

namespace physics {

namespace {

// Strengths of the forces, as shares of what would undo a full overlap in one step.
constexpr float kPressureStrength = 0.05f;
constexpr float kViscousStrength = 0.25f;
constexpr float kPowderStrength = 0.5f;
constexpr float kTensileStrength = 0.2f;
constexpr float kSpringStrength = 0.25f;
constexpr float kElasticStrength = 0.25f;
constexpr float kRepulsiveStrength = 1.0f;
constexpr int32_t kColourMixing = 64;  // of 256: each touching pair of mixing particles moves a quarter
constexpr float kMaxWeight = 5.0f;     // crowding beyond this adds no pressure
// The static pressure's solve: Jacobi iterations of each particle's pressure from its neighbours'
// and its own crowding, relaxed so that it settles; a particle's result is kept below the bound.
constexpr int32_t kStaticPressureIterations = 4;
constexpr float kStaticPressureRelaxation = 0.2f;
constexpr float kStaticPressureStiffness = 1.0f;
constexpr float kMaxStaticPressure = 8.0f;
// No particle comes nearer a wall particle than this share of a diameter in a step (one already
// nearer only stops approaching), so that a line of wall particles holds water back however deep
// it lies, its crowding pressure being bounded. Two passes, for a particle between two of them.
constexpr float kWallClosest = 0.6f;
constexpr int32_t kWallPasses = 2;
bool Fixed(const Particle& p_particle) {
  return p_particle.flags & kParticleWall;
}

// Velocity changes of a pair along n, shared by the two as their masses say (walls take none).
void Exchange(Particle& r_a, Particle& r_b, b2Vec2 p_change) {
  const bool a_fixed = Fixed(r_a);
  const bool b_fixed = Fixed(r_b);
  if (a_fixed && b_fixed) return;
  const float share_a = b_fixed ? 1.0f : a_fixed ? 0.0f : 0.5f;
  r_a.velocity -= share_a * p_change;
  r_b.velocity += (1.0f - share_a) * p_change;
}

// Two touching colour-mixing particles move their colours towards each other.
void MixColours(ParticleColour& r_a, ParticleColour& r_b) {
  for (auto [a, b] : {std::pair{&r_a.r, &r_b.r}, {&r_a.g, &r_b.g}, {&r_a.b, &r_b.b}, {&r_a.a, &r_b.a}}) {
    const int32_t change = (kColourMixing * (int32_t(*b) - int32_t(*a))) / 256;
    *a = uint8_t(int32_t(*a) + change);
    *b = uint8_t(int32_t(*b) - change);
  }
}

}  // namespace

void ParticleSystem::Step(PhysicsWorld& r_world, float p_dt) {
  RemoveZombies();
  RebuildGroupRanges();
  if (m_particles.empty() || !(p_dt > 0.0f) || !(radius > 0.0f)) return;
  m_flags_present = 0;
  for (const Particle& particle : m_particles) m_flags_present |= particle.flags;
  FindContacts();
  SolveStaticPressure();
  ApplyForces(p_dt, r_world.World().GetGravity());
  MakeBonds();
  ApplyBonds(p_dt);
  ApplyGroupShapes(p_dt);
  CollideWithFixtures(r_world, p_dt);
  StopAtBarriers(p_dt);
  HoldOffWalls(p_dt);
  Move(p_dt);
}

// Particles sorted by the diameter-sized cell they are in; each touches the later particles of
// its own cell, the next cell of its row and the three cells below.
void ParticleSystem::FindContacts() {
  const float diameter = 2.0f * radius;
  m_cells.resize(m_particles.size());
  for (size_t i = 0; i < m_particles.size(); ++i) {
    const b2Vec2 p = m_particles[i].position;
    m_cells[i] = {CellKey(CellOf(p.x, diameter), CellOf(p.y, diameter)), int32_t(i)};
  }
  std::sort(m_cells.begin(), m_cells.end());
  m_contacts.clear();
  m_weights.assign(m_particles.size(), 0.0f);
  const float reach_squared = diameter * diameter;
  auto touch = [&](int32_t p_a, int32_t p_b) {
    const b2Vec2 d = m_particles[size_t(p_b)].position - m_particles[size_t(p_a)].position;
    const float distance_squared = d.LengthSquared();
    if (distance_squared >= reach_squared) return;
    const float distance = std::sqrt(distance_squared);
    const float weight = 1.0f - distance / diameter;
    const b2Vec2 normal = distance > b2_epsilon ? (1.0f / distance) * d : b2Vec2(1.0f, 0.0f);
    m_contacts.push_back({p_a, p_b, weight, normal});
    m_weights[size_t(p_a)] += weight;
    m_weights[size_t(p_b)] += weight;
  };
  auto first_at = [&](size_t p_from, uint64_t p_key) {
    return size_t(std::lower_bound(m_cells.begin() + std::ptrdiff_t(p_from), m_cells.end(),
                                   std::make_pair(p_key, INT32_MIN)) -
                  m_cells.begin());
  };
  for (size_t k = 0; k < m_cells.size(); ++k) {
    const uint64_t key = m_cells[k].first;
    const int32_t a = m_cells[k].second;
    for (size_t j = k + 1; j < m_cells.size() && m_cells[j].first == key; ++j) touch(a, m_cells[j].second);
    const int32_t x = int32_t(uint32_t(key)) - kCellBias;
    const int32_t y = int32_t(uint32_t(key >> 32)) - kCellBias;
    const uint64_t right = CellKey(x + 1, y);
    for (size_t j = first_at(k, right); j < m_cells.size() && m_cells[j].first == right; ++j)
      touch(a, m_cells[j].second);
    const uint64_t below_end = CellKey(x + 1, y + 1);
    for (size_t j = first_at(k, CellKey(x - 1, y + 1)); j < m_cells.size() && m_cells[j].first <= below_end;
         ++j)
      touch(a, m_cells[j].second);
  }
}

// Each static-pressure particle's pressure from its static-pressure neighbours' and its own
// crowding: deep inside a resting pile it grows past what the crowding alone gives, so the pile
// holds its height instead of packing down.
void ParticleSystem::SolveStaticPressure() {
  m_static_pressure_used = m_flags_present & kParticleStaticPressure;
  if (!m_static_pressure_used) {
    m_static_pressure.clear();  // a later solve starts afresh
    return;
  }
  // Each step starts from the last one's pressures, so that the solve goes on settling over the
  // steps; a particle made since starts at 0 (a change of the order clears them).
  const size_t count = m_particles.size();
  m_static_pressure.resize(count, 0.0f);
  m_static_next.resize(count);
  for (int32_t iteration = 0; iteration < kStaticPressureIterations; ++iteration) {
    std::fill(m_static_next.begin(), m_static_next.end(), 0.0f);
    for (const Contact& contact : m_contacts) {
      if (!(m_particles[size_t(contact.a)].flags & m_particles[size_t(contact.b)].flags &
            kParticleStaticPressure))
        continue;
      m_static_next[size_t(contact.a)] += contact.weight * m_static_pressure[size_t(contact.b)];
      m_static_next[size_t(contact.b)] += contact.weight * m_static_pressure[size_t(contact.a)];
    }
    for (size_t i = 0; i < count; ++i) {
      if (!(m_particles[i].flags & kParticleStaticPressure)) continue;
      const float weight = m_weights[i];
      const float own = kStaticPressureStiffness * std::max(0.0f, weight - 1.0f);
      m_static_next[i] =
          std::min((m_static_next[i] + own) / (weight + kStaticPressureRelaxation), kMaxStaticPressure);
    }
    std::swap(m_static_pressure, m_static_next);
  }
}

void ParticleSystem::ApplyForces(float p_dt, b2Vec2 p_gravity) {
  const b2Vec2 pull = p_dt * gravity_scale * p_gravity;
  for (Particle& particle : m_particles)
    if (!Fixed(particle)) particle.velocity += pull;
  // The speed that undoes a whole diameter's overlap in one step.
  const float critical = 2.0f * radius / p_dt;
  for (const Contact& contact : m_contacts) {
    Particle& a = m_particles[size_t(contact.a)];
    Particle& b = m_particles[size_t(contact.b)];
    const uint32_t flags = a.flags | b.flags;
    const float w = contact.weight;
    const b2Vec2 n = contact.normal;
    // Pressure: crowded particles push apart; powder is pushed by its neighbours alone.
    if (flags & kParticlePowder) {
      Exchange(a, b, (kPowderStrength * critical * w) * n);
    } else {
      float crowd = std::max(0.0f, std::min(m_weights[size_t(contact.a)], kMaxWeight) - 1.0f) +
                    std::max(0.0f, std::min(m_weights[size_t(contact.b)], kMaxWeight) - 1.0f);
      if (m_static_pressure_used)
        crowd += m_static_pressure[size_t(contact.a)] + m_static_pressure[size_t(contact.b)];
      Exchange(a, b, (kPressureStrength * critical * crowd * w) * n);
    }
    // Damping: the closing speed along the contact goes.
    const float closing = b2Dot(b.velocity - a.velocity, n);
    if (closing < 0.0f) Exchange(a, b, (-std::min(damping, 1.0f) * w * closing) * n);
    if (flags & kParticleViscous) Exchange(a, b, (kViscousStrength * w) * (a.velocity - b.velocity));
    // Surface tension pulls neighbours in at middle distances.
    if (flags & kParticleTensile) Exchange(a, b, (-kTensileStrength * critical * w * (1.0f - w)) * n);
    // Repulsive particles push away those of other groups (a group's own stay as they are).
    if ((flags & kParticleRepulsive) && a.group != b.group)
      Exchange(a, b, (kRepulsiveStrength * critical * w) * n);
    if (a.flags & b.flags & kParticleColourMixing) MixColours(a.colour, b.colour);
  }
}

// A reactive particle touching one of another group (or of none) bonds with it, once. A step's
// contacts name each pair once, so only the bonds known before it are searched.
void ParticleSystem::MakeBonds() {
  if (!(m_flags_present & kParticleReactive)) return;
  const auto known = std::ptrdiff_t(m_bonded.size());
  for (const Contact& contact : m_contacts) {
    const Particle& a = m_particles[size_t(contact.a)];
    const Particle& b = m_particles[size_t(contact.b)];
    if (!((a.flags | b.flags) & kParticleReactive) || (a.group == b.group && a.group >= 0)) continue;
    const int32_t low = std::min(contact.a, contact.b);
    const int32_t high = std::max(contact.a, contact.b);
    const uint64_t key = uint64_t(uint32_t(low)) << 32 | uint32_t(high);
    if (std::binary_search(m_bonded.begin(), m_bonded.begin() + known, key)) continue;
    m_bonds.push_back({low, high, b2Distance(a.position, b.position)});
    m_bonded.push_back(key);
  }
  std::sort(m_bonded.begin() + known, m_bonded.end());
  std::inplace_merge(m_bonded.begin(), m_bonded.begin() + known, m_bonded.end());
}

// Bonds keep their lengths as springs do.
void ParticleSystem::ApplyBonds(float p_dt) {
  for (const Bond& bond : m_bonds) {
    Particle& a = m_particles[size_t(bond.a)];
    Particle& b = m_particles[size_t(bond.b)];
    const b2Vec2 d = b.position - a.position;
    const float length = d.Length();
    if (length <= b2_epsilon) continue;
    Exchange(a, b, (kSpringStrength * (bond.length - length) / (length * p_dt)) * d);
  }
}

// Springs keep their lengths; elastic particles are pulled to their place in their group's best-
// fitting pose; rigid groups move as one body.
void ParticleSystem::ApplyGroupShapes(float p_dt) {
  for (auto& slot : m_groups) {
    if (!slot || slot->count == 0) continue;
    ParticleGroup& group = *slot;
    Particle* members = &m_particles[size_t(group.first)];
    for (const ParticleGroup::Spring& spring : group.springs) {
      Particle& a = members[spring.a];
      Particle& b = members[spring.b];
      const b2Vec2 d = b.position - a.position;
      const float length = d.Length();
      if (length <= b2_epsilon) continue;
      Exchange(a, b, (kSpringStrength * group.strength * (spring.length - length) / (length * p_dt)) * d);
    }
    const bool rigid = group.flags & kGroupRigid;
    bool elastic = false;
    for (int32_t i = 0; i < group.count && !elastic; ++i) elastic = members[i].flags & kParticleElastic;
    if (!rigid && !elastic) continue;
    const GroupStatistics figures = Statistics(group);
    if (rigid) {
      for (int32_t i = 0; i < group.count; ++i)
        members[i].velocity =
            figures.linear_velocity + b2Cross(figures.angular_velocity, members[i].position - figures.centre);
      group.position += p_dt * figures.linear_velocity;
      group.angle += p_dt * figures.angular_velocity;
      continue;
    }
    // The rotation that best lays the rest shape over the particles.
    b2Vec2 rest_centre(0, 0);
    for (const b2Vec2& rest : group.rest) rest_centre += rest;
    rest_centre *= 1.0f / float(group.rest.size());
    float along = 0;
    float across = 0;
    for (int32_t i = 0; i < group.count; ++i) {
      const b2Vec2 r0 = group.rest[size_t(i)] - rest_centre;
      const b2Vec2 r = members[i].position - figures.centre;
      along += b2Dot(r0, r);
      across += b2Cross(r0, r);
    }
    const b2Rot turn(std::atan2(across, along));
    for (int32_t i = 0; i < group.count; ++i) {
      if (!(members[i].flags & kParticleElastic) || Fixed(members[i])) continue;
      const b2Vec2 target = figures.centre + b2Mul(turn, group.rest[size_t(i)] - rest_centre);
      members[i].velocity += (kElasticStrength * group.strength / p_dt) * (target - members[i].position);
    }
  }
}

void ParticleSystem::HoldOffWalls(float p_dt) {
  if (!(m_flags_present & kParticleWall)) return;
  const float diameter = 2.0f * radius;
  for (int32_t pass = 0; pass < kWallPasses; ++pass)
    for (const Contact& contact : m_contacts) {
      Particle& a = m_particles[size_t(contact.a)];
      Particle& b = m_particles[size_t(contact.b)];
      if (Fixed(a) == Fixed(b)) continue;
      Particle& moving = Fixed(a) ? b : a;
      const b2Vec2 away = Fixed(a) ? contact.normal : -contact.normal;  // from the wall particle
      const float distance = (1.0f - contact.weight) * diameter;
      const float least = std::min(0.0f, (kWallClosest * diameter - distance) / p_dt);
      const float speed = b2Dot(moving.velocity, away);
      if (speed < least) moving.velocity += (least - speed) * away;
    }
}

void ParticleSystem::Move(float p_dt) {
  for (Particle& particle : m_particles) {
    if (Fixed(particle)) {
      particle.velocity.SetZero();
      continue;
    }
    particle.position += p_dt * particle.velocity;
  }
}

}  // namespace physics
