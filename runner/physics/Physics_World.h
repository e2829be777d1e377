#pragma once
// A room's physics world: one Box2D world with its bodies and joints, our particle system, the
// contacts recorded during a step, the collision categories of object types, and the record that
// ties an instance to its body.
//
// Units: the world works in metres, seconds and radians; scripts in pixels, frames and degrees.
// Lengths cross the boundary multiplied by the scale (metres per pixel) on the way in and divided
// on the way out; a body's angle is the negated image_angle in radians.
//
// Invariants:
//   - every body of the world carries its InstancePhysicsBody as user data, and the record's
//     instance has that record as its physics field; the world keeps every record it made and
//     frees them all when it goes, so no instance keeps a body of a world that is gone;
//   - every Box2D fixture carries the FixtureTag of the script-visible fixture it belongs to as
//     user data: a polygon of more than 8 points is several convex Box2D fixtures under one tag,
//     one id, one contact side;
//   - nothing reaches Box2D that its live asserts would refuse: arguments are checked first
//     (Physics_Checks.h), and no script runs while the world is locked (Collision events run
//     after the step, from the recorded contacts).
//
// Threads: main thread only.

#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runner/physics/Particle_System.h"
#include "runner/world/World.h"

namespace physics {

class PhysicsWorld;
struct InstancePhysicsBody;

inline constexpr int32_t kCategoryCount = 32;
inline constexpr int32_t kMaxManifolds = 8;
inline constexpr int32_t kDefaultIterations = 10;
inline constexpr float kDefaultGravityY = 10.0f;
inline constexpr size_t kMaxSubSteps = 10000;  // a frame's sub-steps, whatever the rates

// One script-visible fixture of a body: its id, its 32-bit collision bits, and the Box2D fixtures
// it is made of (one, or the convex pieces of a polygon of more than 8 points).
struct FixtureTag {
  int32_t id = -1;
  uint32_t category_bits = 0;
  uint32_t mask_bits = 0;
  InstancePhysicsBody* body = nullptr;
  std::vector<b2Fixture*> parts;
  // Whether its instance's object is in Collision events, as the contact listener worked it out
  // in its steps window events_window (0: never), so that the fixture's other contacts of the
  // window read it here instead of through the body and the instance.
  uint64_t events_window = 0;
  bool raises_events = false;
};

[[nodiscard]] inline FixtureTag* TagOf(const b2Fixture* p_fixture) {
  return reinterpret_cast<FixtureTag*>(const_cast<b2Fixture*>(p_fixture)->GetUserData().pointer);
}

// An instance's body in its room's world.
struct InstancePhysicsBody {
  b2Body* body = nullptr;
  PhysicsWorld* world = nullptr;
  world::CInstance* instance = nullptr;
  float offset_x = 0;  // pixels: the instance's position relative to the body origin, body frame
  float offset_y = 0;
  float previous_x = 0;  // metres: the body's position before the last update
  float previous_y = 0;
  int32_t category = -1;  // entry of the world's category table, -1 none
  int32_t next_fixture_id = 0;
  bool touched = false;  // listed for the next update whether or not its body is awake
  size_t slot = 0;       // the body's place in the world's body array
  std::unordered_map<int32_t, std::unique_ptr<FixtureTag>> fixtures;
};

[[nodiscard]] inline InstancePhysicsBody* RecordOf(const b2Body* p_body) {
  return reinterpret_cast<InstancePhysicsBody*>(const_cast<b2Body*>(p_body)->GetUserData().pointer);
}

// One touching fixture pair of a step, with a manifold per sub-step in which it was solved.
struct WorldManifold {
  b2Vec2 normal;
  b2Vec2 points[2];
};
struct ContactRecord {
  int32_t manifold_count = 0;
  FixtureTag* fixture_a = nullptr;  // cleared when the fixture goes
  FixtureTag* fixture_b = nullptr;
  std::array<b2Manifold, kMaxManifolds> manifolds{};
  std::array<WorldManifold, kMaxManifolds> world_manifolds{};
};

// The contacts of one update, dispatched last pushed first, each in its place on the stack (no
// push can happen during the dispatch: pushes come from inside the library's step). A pair's
// record is found by a hash of its two fixtures (either order), so that a step of many resting
// contacts stays linear.
class PhysicsContactStack {
 public:
  void Push(b2Contact* p_contact);
  // The record on top, null when the stack is empty; Drop removes it.
  [[nodiscard]] ContactRecord* Top() { return m_records.empty() ? nullptr : &m_records.back(); }
  void Drop();
  void ForgetFixture(const FixtureTag* p_fixture);
  [[nodiscard]] size_t Count() const { return m_records.size(); }
  [[nodiscard]] const ContactRecord& At(size_t p_index) const { return m_records[p_index]; }

 private:
  struct PairHash {
    size_t operator()(const std::pair<const FixtureTag*, const FixtureTag*>& p_pair) const {
      return std::hash<const void*>()(p_pair.first) * 31 + std::hash<const void*>()(p_pair.second);
    }
  };
  using PairKey = std::pair<const FixtureTag*, const FixtureTag*>;
  [[nodiscard]] static PairKey KeyOf(const FixtureTag* p_a, const FixtureTag* p_b) {
    return p_a < p_b ? PairKey{p_a, p_b} : PairKey{p_b, p_a};
  }

  std::vector<ContactRecord> m_records;
  std::unordered_map<PairKey, size_t, PairHash> m_index;  // a live pair's record
};

// Records the contacts of a step: sensors when they begin, solid ones each time they are solved.
class CRunnerContactListener final : public b2ContactListener {
 public:
  explicit CRunnerContactListener(PhysicsWorld& r_world) : m_world(r_world) {}
  void BeginContact(b2Contact* p_contact) override;
  void PostSolve(b2Contact* p_contact, const b2ContactImpulse* p_impulse) override;
  // Called around the world's sub-steps: inside them, whether an object type is in Collision
  // events is worked out once per type (no script runs inside a step to change it).
  void BeginSteps() {
    m_in_steps = true;
    ++m_window;
    m_collides.clear();
  }
  void EndSteps() { m_in_steps = false; }

 private:
  [[nodiscard]] bool MayRaiseEvents(const b2Contact* p_contact);
  [[nodiscard]] bool RaisesEvents(FixtureTag& r_tag);
  [[nodiscard]] bool Collides(int32_t p_object);

  PhysicsWorld& m_world;
  bool m_in_steps = false;
  uint64_t m_window = 0;           // the count of steps windows begun
  std::vector<int8_t> m_collides;  // by object index while in steps: -1 not known yet, 0 or 1
};

// Decides collisions on the 32-bit category and mask bits of the fixtures' tags; a shared
// non-zero group wins, as Box2D's own filter does.
class CategoryContactFilter final : public b2ContactFilter {
 public:
  bool ShouldCollide(b2Fixture* p_a, b2Fixture* p_b) override;
};

// Draws the world through the runner's primitives, coordinates divided by the scale.
class CPhysicsDebugRender final : public b2Draw {
 public:
  explicit CPhysicsDebugRender(PhysicsWorld& r_world) : m_world(r_world) {}
  void DrawPolygon(const b2Vec2* p_vertices, int32 p_count, const b2Color& p_colour) override;
  void DrawSolidPolygon(const b2Vec2* p_vertices, int32 p_count, const b2Color& p_colour) override;
  void DrawCircle(const b2Vec2& p_centre, float p_radius, const b2Color& p_colour) override;
  void DrawSolidCircle(const b2Vec2& p_centre, float p_radius, const b2Vec2& p_axis,
                       const b2Color& p_colour) override;
  void DrawSegment(const b2Vec2& p_1, const b2Vec2& p_2, const b2Color& p_colour) override;
  void DrawTransform(const b2Transform& p_transform) override;
  void DrawPoint(const b2Vec2& p_point, float p_size, const b2Color& p_colour) override;

 private:
  PhysicsWorld& m_world;
};

// An entry of the collision category table: the object type it serves (-1 free) and its bits.
struct CollisionCategory {
  int32_t object_index = -1;
  uint32_t category_bits = 0;
  uint32_t mask_bits = 0;
};

class PhysicsWorld final : public world::RoomPhysicsWorld {
 public:
  PhysicsWorld(float p_scale, int32_t p_update_speed);
  // A new world with the source's iterations, update speed, scale and gravity only.
  explicit PhysicsWorld(const PhysicsWorld& p_source);
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;
  // Frees every body record (clearing the instances' fields) and joint of the world.
  ~PhysicsWorld() override;

  // --- Settings and the step (Physics_World.cpp) -------------------------------------------
  void SetGravity(float p_x, float p_y);
  // One frame: paths, then the sub-steps that advance the world 1 / fps seconds, the write-back
  // to the instances and their Collision events. The pre-pass and the write-back pass over bodies
  // that Box2D leaves asleep before and after the step (they have not moved, and their previous
  // position was saved when they were first met asleep), unless an instance was marked deleted
  // since the last pre-pass, when the pre-pass looks at every body for one whose instance went.
  void Update(int32_t p_fps, bool p_any_path);
  // The sub-steps of one frame: update speed / fps of them, each 1 / update speed seconds but the
  // last, which takes what remains of 1 / fps (at most kMaxSubSteps; none without a rate).
  [[nodiscard]] static std::vector<float> SubSteps(int32_t p_update_speed, int32_t p_fps);

  // --- Bodies (Physics_Body.cpp) -------------------------------------------------------------
  // A new body for the instance, its record entered as the instance's physics field.
  InstancePhysicsBody* CreateBody(world::CInstance& r_instance, const b2BodyDef& p_definition);
  // The body, its joints and fixtures go; the record is freed and the instance's field cleared.
  void DestroyBody(InstancePhysicsBody* p_record);
  // A body the layer made or moved, or that fell asleep: the next update's pre-pass saves its
  // position and its write-back writes it, awake or not. The update passes over the other
  // sleeping bodies (see Update).
  void Touch(InstancePhysicsBody& r_record);
  // Every body, as when the scale changes.
  void TouchEveryBody();
  // The instance's setters changed its place or angle: touched, unless the write-back moved it.
  void InstanceMoved(InstancePhysicsBody& r_record) {
    if (!m_writing_back) Touch(r_record);
  }

  // --- Contacts (Physics_Contact.cpp) --------------------------------------------------------
  [[nodiscard]] int32_t GetCollisionPointCount(const world::CInstance& p_instance) const;
  [[nodiscard]] bool GetCollisionPoint(const world::CInstance& p_instance, int32_t p_index, float* out_x,
                                       float* out_y) const;
  [[nodiscard]] bool GetCollisionNormal(const world::CInstance& p_instance, int32_t p_index, float* out_x,
                                        float* out_y) const;
  void ForgetFixture(const FixtureTag* p_fixture);

  // --- Categories (Physics_Fixture.cpp) ------------------------------------------------------
  // The category entry of an object type from its collision pairs, or -1; sets
  // m_categories_changed when an entry's bits moved.
  int32_t AssignCollisionCategory(int32_t p_object_index);
  // Every body's fixtures take their category entry's bits again.
  void RefreshFilters();

  // --- Debug drawing (Physics_Debug_Draw.cpp) -------------------------------------------------
  void DrawDebug(uint32_t p_flags);

  [[nodiscard]] b2World& World() { return m_world; }
  [[nodiscard]] float Scale() const { return scale; }

  PhysicsContactStack contacts;
  ContactRecord* current_contact = nullptr;  // the record being dispatched (on the stack), null otherwise
  ParticleSystem particles;
  ParticleGroupDefinition group_definition;  // the particle group under construction
  int32_t update_speed = 0;
  int32_t iterations = kDefaultIterations;
  float scale = 0;
  bool paused = false;
  std::array<CollisionCategory, kCategoryCount> categories{};
  bool categories_changed = false;

 private:
  void AdvancePaths();
  void PrePass();
  void WriteBack();
  void DispatchCollisions();

  b2World m_world{b2Vec2(0.0f, kDefaultGravityY)};
  CRunnerContactListener m_listener{*this};
  CategoryContactFilter m_filter;
  CPhysicsDebugRender m_drawer{*this};
  void WriteRecord(InstancePhysicsBody& r_record);
  bool m_writing_back = false;  // the write-back's own moves of instances are not listed

  std::unordered_set<InstancePhysicsBody*> m_records;
  // The records' bodies, in no order: the passes before the step and after it read each body's
  // awake flag from here, loads that do not wait on each other as a walk of Box2D's list does.
  std::vector<b2Body*> m_bodies;
  std::vector<InstancePhysicsBody*> m_touched;  // the records Touch listed
  std::vector<InstancePhysicsBody*> m_awake;    // awake at the pre-pass, until the write-back
  uint64_t m_deleted_seen = 0;                  // the world's deleted total at the last pre-pass
};

// The current room's world, or null.
[[nodiscard]] PhysicsWorld* CurrentWorld();

}  // namespace physics
