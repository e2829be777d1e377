#pragma once
// Fixture templates: a shape and its material, described once by scripts (or by an object's
// physics settings) and bound to instances, which makes or extends their bodies. The table is the
// process's (owned by the physics subsystem's owner), ids start at 1 and are never reused.
//
// Shapes are kept in our own terms (points in metres) and turned into Box2D shapes at each bind,
// once checked: a polygon's points must turn clockwise on screen (anti-clockwise in Box2D's y-up
// terms) with no reflex corner; more than 8 points become convex pieces of at most 8.
//
// Threads: main thread only.

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

#include "runner/world/World.h"

namespace physics {

class PhysicsWorld;

inline constexpr int32_t kMaxPolygonPoints = 32;
inline constexpr int32_t kChainStartCapacity = 32;

enum class FixtureShape : int32_t { None, Circle, Box, Edge, Polygon, Chain };

struct PhysicsFixture {
  float linear_damping = 0;
  float angular_damping = 0;
  bool awake = true;
  bool kinematic = false;
  bool chain_loop = false;
  int32_t id = 0;
  FixtureShape shape = FixtureShape::None;
  float radius = 0;            // circle
  float half_width = 0;        // box
  float half_height = 0;       // box
  std::vector<b2Vec2> points;  // edge (2), polygon (up to 32), chain (grows)
  int32_t point_capacity = 0;  // as the point list's rules count it
  float friction = 0.2f;
  float restitution = 0;
  float density = 0;
  bool sensor = false;
  int32_t group = 0;
  uint32_t category_bits = 1;  // the filter the last bind gave it
  uint32_t mask_bits = 0xFFFF;
};

// The table (Physics_Fixture.cpp).
PhysicsFixture& CreateFixture();
[[nodiscard]] PhysicsFixture* FindFixture(int32_t p_id);
bool DeleteFixture(int32_t p_id);
void DeleteAllFixtures();

// Shape setters: each drops the current shape and its points first. Lengths in metres.
void SetCircleShape(PhysicsFixture& r_fixture, float p_radius);
void SetBoxShape(PhysicsFixture& r_fixture, float p_half_width, float p_half_height);
void SetEdgeShape(PhysicsFixture& r_fixture, float p_x1, float p_y1, float p_x2, float p_y2);
void SetPolygonShape(PhysicsFixture& r_fixture);
void SetChainShape(PhysicsFixture& r_fixture, bool p_loop);
// Adds a point (metres) to a polygon or chain; false when refused (after the error for a
// shapeless template or a concave or anti-clockwise polygon).
bool AddPoint(PhysicsFixture& r_fixture, float p_x, float p_y);

// Binds the template to the instance in p_world: the instance's body is made on first use. Offset
// in pixels; object-data mode keeps it as the record's offset (the body then sits at the shape).
// The new fixture's id, or -1.
int32_t BindFixture(PhysicsWorld& r_world, PhysicsFixture& r_fixture, world::CInstance& r_instance,
                    float p_offset_x, float p_offset_y, bool p_object_data);

// The instance's body built from its object's physics settings in p_world.
void RebuildPhysicsShape(PhysicsWorld& r_world, world::CInstance& r_instance);

}  // namespace physics
