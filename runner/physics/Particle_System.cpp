// Single particles: making, deleting (by index or shape), flags, and the system's life.
#include "runner/physics/Particle_System.h"

#include <algorithm>

namespace physics {

// The mass follows the current radius and density at each call. With radius 1 and density 1 the
// stride is 0.75 * 2 * 1 = 1.5, and the mass 1.5 * 1.5 = 2.25.
float ParticleSystem::ParticleMass() const {
  const float stride = kParticleStride * 2.0f * radius;
  return density * stride * stride;
}

int32_t ParticleSystem::CreateParticle(const Particle& p_particle) {
  if (max_count > 0 && Count() >= max_count) return -1;
  m_particles.push_back(p_particle);
  // The caller's group is dropped: the new particle sits at the end of the list, where it could
  // break a group's contiguous range.
  m_particles.back().group = -1;
  return Count() - 1;
}

void ParticleSystem::DeleteParticle(int32_t p_index) {
  if (p_index < 0 || p_index >= Count()) return;
  // Marking moves nothing, so indices, group ranges and bonds stay valid until RemoveZombies runs.
  m_particles[size_t(p_index)].flags |= kParticleZombie;
  m_zombies = true;
}

void ParticleSystem::DeleteParticlesInShape(const b2Shape& p_shape, const b2Transform& p_transform) {
  for (Particle& particle : m_particles) {
    if (!p_shape.TestPoint(p_transform, particle.position)) continue;
    particle.flags |= kParticleZombie;
    m_zombies = true;
  }
}

void ParticleSystem::SetParticleFlags(int32_t p_index, uint32_t p_flags) {
  if (p_index < 0 || p_index >= Count()) return;
  m_particles[size_t(p_index)].flags = p_flags;
  // The mark is only ever raised here. If new flags take away the last zombie bit, RemoveZombies
  // makes one pass that removes nothing.
  if (p_flags & kParticleZombie) m_zombies = true;
}

void ParticleSystem::SetParticleFlagsByCategory(int32_t p_category, uint32_t p_flags) {
  for (Particle& particle : m_particles)
    if (p_category == 0 || particle.category == p_category) particle.flags = p_flags;
  if (p_flags & kParticleZombie) m_zombies = true;
}

void ParticleSystem::Clear() {
  // Unlike the deletions above this acts at once, so everything that refers to particles by index
  // goes with them.
  m_particles.clear();
  m_groups.clear();
  m_contacts.clear();
  m_weights.clear();
  m_cells.clear();
  m_static_pressure.clear();
  m_static_next.clear();
  m_bonds.clear();
  m_bonded.clear();
  m_zombies = false;
}

// Zombies go, the others keep their order; groups keep their surviving members' shapes and
// springs, and a group left empty is freed.
void ParticleSystem::RemoveZombies() {
  if (!m_zombies) return;
  m_zombies = false;
  // Each survivor's new place in its group, -1 for the removed.
  std::vector<std::vector<int32_t>> new_local(m_groups.size());
  for (size_t g = 0; g < m_groups.size(); ++g)
    if (m_groups[g]) new_local[g].assign(size_t(m_groups[g]->count), -1);
  std::vector<int32_t> kept_in_group(m_groups.size(), 0);
  // Filled only when there are bonds to renumber; its being empty is what the loop below tests.
  std::vector<int32_t> new_index(m_bonds.empty() ? 0 : m_particles.size(), -1);
  size_t kept = 0;
  for (size_t i = 0; i < m_particles.size(); ++i) {
    Particle& particle = m_particles[i];
    const bool group_live = particle.group >= 0 && m_groups[size_t(particle.group)];
    if (group_live) {
      // This needs the group's old first index, so the ranges may be rebuilt only after this loop.
      const int32_t local = int32_t(i) - m_groups[size_t(particle.group)]->first;
      if (!(particle.flags & kParticleZombie))
        new_local[size_t(particle.group)][size_t(local)] = kept_in_group[size_t(particle.group)]++;
    }
    if (particle.flags & kParticleZombie) continue;
    if (!new_index.empty()) new_index[i] = int32_t(kept);
    // kept never passes i, so no unread particle is overwritten. With particle 1 of 0, 1, 2 a
    // zombie, 2 moves to place 1 and kept ends at 2.
    m_particles[kept++] = particle;
  }
  m_particles.resize(kept);
  m_static_pressure.clear();
  if (!m_bonds.empty()) RenumberBonds(new_index);
  for (size_t g = 0; g < m_groups.size(); ++g) {
    ParticleGroup* group = m_groups[g].get();
    if (!group) continue;
    const std::vector<int32_t>& remap = new_local[g];
    std::vector<b2Vec2> rest;
    for (size_t i = 0; i < group->rest.size() && i < remap.size(); ++i)
      if (remap[i] >= 0) rest.push_back(group->rest[i]);
    group->rest = std::move(rest);
    for (std::vector<ParticleGroup::Spring>* pairs : {&group->springs, &group->barriers}) {
      size_t live = 0;
      for (const ParticleGroup::Spring& pair : *pairs) {
        const int32_t a = remap[size_t(pair.a)];
        const int32_t b = remap[size_t(pair.b)];
        // Packed in place: live never runs ahead of the pair being read. A pair that lost either
        // end is dropped.
        if (a >= 0 && b >= 0) (*pairs)[live++] = {a, b, pair.length};
      }
      pairs->resize(live);
    }
  }
  RebuildGroupRanges();
}

void ParticleSystem::RenumberBonds(const std::vector<int32_t>& p_new_index) {
  size_t live = 0;
  m_bonded.clear();
  for (const Bond& bond : m_bonds) {
    const int32_t a = p_new_index[size_t(bond.a)];
    const int32_t b = p_new_index[size_t(bond.b)];
    if (a < 0 || b < 0) continue;
    // Ordering the pair again keeps a < b even where the new numbering reverses it.
    m_bonds[live++] = {std::min(a, b), std::max(a, b), bond.length};
    // A bond of particles 2 and 5 gets the key 2 << 32 | 5, whichever end was named first.
    m_bonded.push_back(uint64_t(uint32_t(std::min(a, b))) << 32 | uint32_t(std::max(a, b)));
  }
  m_bonds.resize(live);
  std::sort(m_bonded.begin(), m_bonded.end());
}

void ParticleSystem::RebuildGroupRanges() {
  for (auto& group : m_groups)
    if (group) group->count = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    const int32_t slot = m_particles[size_t(i)].group;
    if (slot < 0 || !m_groups[size_t(slot)]) continue;
    ParticleGroup& group = *m_groups[size_t(slot)];
    // The first member met sets the start and the rest are merely counted, which gives a true
    // range only while members are contiguous.
    if (group.count == 0) group.first = i;
    ++group.count;
  }
  for (auto& group : m_groups)
    if (group && group->count == 0) group.reset();
}

}  // namespace physics
