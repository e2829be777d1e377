#pragma once
// The particles of a physics world: our own particle layer beside Box2D, which has none. Particles
// carry LiquidFun's flag numbers (below) and its interface: single particles and groups filled
// into a shape, deletion by index, group or shape, flags, categories, queries and the system's
// parameters. The world owns one system and steps it after each of its own sub-steps.
//
// The model: each particle is a disc of the system's radius. Neighbours closer than a diameter
// touch with a weight 1 - distance / diameter (found through a grid of diameter-sized cells,
// rebuilt each step); pressure pushes crowded particles apart, damping takes away their closing
// speed, and the flags add viscosity, powder repulsion, surface tension, springs, elasticity,
// repulsion between groups, colour mixing, a pressure solved over the neighbours (static
// pressure), bonds made where reactive particles meet other groups, and barriers (the lines
// between a group's neighbouring barrier particles, which no particle of another group crosses
// within a step); rigid groups move as one body. Particles collide with the world's fixtures
// (found with Box2D's broad phase, measured with its distance routine) and push dynamic bodies
// back.
//
// Invariants:
//   - the particles of a group are contiguous, in creation order, and a group's range is rebuilt
//     after every change of the particle order (removal, joining);
//   - a deleted particle is marked and goes at the start of the next step, as LiquidFun removes
//     them; indices of the particles after it move down then;
//   - bonds name particles by index and follow every change of the order (a bond whose particle
//     went goes too); no two bonds join the same pair.
//
// Threads: main thread only.

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace physics {

class PhysicsWorld;

// Particle flags, LiquidFun's numbers.
inline constexpr uint32_t kParticleWater = 0;
inline constexpr uint32_t kParticleZombie = 1u << 1;        // removed at the next step
inline constexpr uint32_t kParticleWall = 1u << 2;          // never moves
inline constexpr uint32_t kParticleSpring = 1u << 3;        // keeps its distances to its group's neighbours
inline constexpr uint32_t kParticleElastic = 1u << 4;       // keeps its place in its group's shape
inline constexpr uint32_t kParticleViscous = 1u << 5;       // shares its neighbours' velocity
inline constexpr uint32_t kParticlePowder = 1u << 6;        // repelled by its neighbours, no pressure
inline constexpr uint32_t kParticleTensile = 1u << 7;       // surface tension
inline constexpr uint32_t kParticleColourMixing = 1u << 8;  // two touching mix their colours
// Asks for a callback when destroyed: every deletion here is without callbacks, so it changes
// nothing.
inline constexpr uint32_t kParticleDestructionListener = 1u << 9;
// The lines to its group's neighbouring barrier particles are not crossed by other groups'.
inline constexpr uint32_t kParticleBarrier = 1u << 10;
// Its pressure is solved over its neighbours, so that a resting pile holds its height.
inline constexpr uint32_t kParticleStaticPressure = 1u << 11;
// Bonds, at their distance then, with the particles of other groups it touches.
inline constexpr uint32_t kParticleReactive = 1u << 12;
inline constexpr uint32_t kParticleRepulsive = 1u << 13;  // pushes particles of other groups away
// Group flags.
inline constexpr uint32_t kGroupSolid = 1u << 0;
inline constexpr uint32_t kGroupRigid = 1u << 1;  // moves as one body

// The spacing of a group's particles as a share of their diameter, LiquidFun's; a particle's mass
// is the density times the square of that spacing.
inline constexpr float kParticleStride = 0.75f;

struct ParticleColour {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct Particle {
  b2Vec2 position;
  b2Vec2 velocity;
  uint32_t flags = 0;
  ParticleColour colour;
  int32_t category = 0;
  int32_t group = -1;  // the group's slot, -1 none
};

// A group: its particles' range, its flags and transform, and what its flags keep of its shape.
struct ParticleGroup {
  int32_t first = 0;
  int32_t count = 0;
  uint32_t flags = 0;
  b2Vec2 position;
  float angle = 0;
  int32_t category = 0;
  float strength = 1;
  // Elastic particles' places in the group's frame when it was made, by index in the group.
  std::vector<b2Vec2> rest;
  // Spring particles' pairs (indices in the group) and their rest lengths.
  struct Spring {
    int32_t a, b;
    float length;
  };
  std::vector<Spring> springs;
  // Barrier particles' neighbouring pairs (indices in the group; no length).
  std::vector<Spring> barriers;
  b2Vec2 linear_velocity;  // of a rigid group
  float angular_velocity = 0;
};

// What a new group is made of (metres, radians), as scripts build it up.
struct ParticleGroupDefinition {
  uint32_t flags = 0;
  uint32_t group_flags = 0;
  b2Vec2 position{0, 0};
  float angle = 0;
  b2Vec2 linear_velocity{0, 0};
  float angular_velocity = 0;
  ParticleColour colour;
  float strength = 1;
  int32_t category = 0;
  enum class Shape { None, Circle, Box, Polygon } shape = Shape::None;
  float radius = 0;
  b2Vec2 half_extents{0, 0};
  std::vector<b2Vec2> points;
};

// A group's figures from its particles: mass, inertia about its centre, centre, velocities.
struct GroupStatistics {
  float mass = 0;
  float inertia = 0;
  b2Vec2 centre{0, 0};
  b2Vec2 linear_velocity{0, 0};
  float angular_velocity = 0;
};

class ParticleSystem {
 public:
  ParticleSystem() = default;
  ParticleSystem(const ParticleSystem&) = delete;
  ParticleSystem& operator=(const ParticleSystem&) = delete;

  // --- Particles (Particle_System.cpp) -------------------------------------------------------
  // The new particle's index; -1 when the maximum count is reached.
  int32_t CreateParticle(const Particle& p_particle);
  void DeleteParticle(int32_t p_index);
  // Every particle inside the shape placed at p_transform is deleted.
  void DeleteParticlesInShape(const b2Shape& p_shape, const b2Transform& p_transform);
  void SetParticleFlags(int32_t p_index, uint32_t p_flags);
  // Category 0: every particle.
  void SetParticleFlagsByCategory(int32_t p_category, uint32_t p_flags);
  [[nodiscard]] int32_t Count() const { return int32_t(m_particles.size()); }
  [[nodiscard]] const Particle& At(int32_t p_index) const { return m_particles[size_t(p_index)]; }
  [[nodiscard]] float ParticleMass() const;
  // Every particle and group goes.
  void Clear();

  // --- Groups (Particle_Groups.cpp) ------------------------------------------------------------
  // A group filled into the definition's shape; its slot, -1 when the shape holds no particle.
  int32_t CreateGroup(const ParticleGroupDefinition& p_definition);
  // b's particles join a; b's slot is freed.
  void JoinGroups(int32_t p_a, int32_t p_b);
  void DeleteGroup(int32_t p_group);
  [[nodiscard]] const ParticleGroup* FindGroup(int32_t p_group) const;
  [[nodiscard]] ParticleGroup* FindGroup(int32_t p_group);
  [[nodiscard]] GroupStatistics Statistics(const ParticleGroup& p_group) const;
  [[nodiscard]] int32_t GroupCapacity() const { return int32_t(m_groups.size()); }

  // --- The step (Particle_Step.cpp) ------------------------------------------------------------
  // One sub-step of p_dt seconds against the world's fixtures.
  void Step(PhysicsWorld& r_world, float p_dt);

  // The system's parameters (metres, kg per square metre, unscaled factors); a maximum count of 0
  // sets no limit.
  int32_t max_count = 0;
  float radius = 1.0f;
  float density = 1.0f;
  float damping = 1.0f;
  float gravity_scale = 1.0f;

 private:
  // The sorted cells' key of cell (x, y) (cells of the diameter's size): rows in order, and the
  // cells of a row in order.
  static constexpr int32_t kCellBias = 1 << 30;
  [[nodiscard]] static uint64_t CellKey(int32_t p_x, int32_t p_y) {
    return uint64_t(uint32_t(p_y + kCellBias)) << 32 | uint32_t(p_x + kCellBias);
  }
  // The cell of a coordinate, kept within the keys' range.
  [[nodiscard]] static int32_t CellOf(float p_value, float p_size) {
    constexpr float kLimit = float(1 << 29);
    return int32_t(std::clamp(std::floor(p_value / p_size), -kLimit, kLimit));
  }

  struct Contact {
    int32_t a, b;
    float weight;
    b2Vec2 normal;  // from a to b
  };
  // A reactive particle's bond with one of another group: particle indices, a < b.
  struct Bond {
    int32_t a, b;
    float length;
  };
  void RemoveZombies();
  void RebuildGroupRanges();
  // Bonds renumbered by p_new_index (old index to new, -1 gone).
  void RenumberBonds(const std::vector<int32_t>& p_new_index);
  void FindContacts();
  void SolveStaticPressure();
  void ApplyForces(float p_dt, b2Vec2 p_gravity);
  void MakeBonds();
  void ApplyBonds(float p_dt);
  void ApplyGroupShapes(float p_dt);
  void CollideWithFixtures(PhysicsWorld& r_world, float p_dt);
  void StopAtBarriers(float p_dt);
  void StopAtBarrier(const ParticleGroup& p_group, int32_t p_slot, const ParticleGroup::Spring& p_pair,
                     float p_dt, float p_reach);
  void HoldOffWalls(float p_dt);
  void Move(float p_dt);

  std::vector<Particle> m_particles;
  std::vector<std::unique_ptr<ParticleGroup>> m_groups;  // null: a free slot
  std::vector<Contact> m_contacts;
  std::vector<float> m_weights;          // per particle: the sum of its contacts' weights
  std::vector<float> m_static_pressure;  // per particle, 0 without the flag
  std::vector<float> m_static_next;      // the solve's next iterate
  std::vector<Bond> m_bonds;
  std::vector<uint64_t> m_bonded;                     // the bonds' pairs as a << 32 | b, sorted
  bool m_static_pressure_used = false;                // whether some particle holds the flag this step
  uint32_t m_flags_present = 0;                       // every flag some particle holds, this step
  std::vector<std::pair<uint64_t, int32_t>> m_cells;  // (cell key, particle), sorted
  bool m_zombies = false;
};

}  // namespace physics
