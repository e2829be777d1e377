// Fixture templates, their shapes and points, the bind that makes bodies and fixtures, and the
// collision categories that decide which bodies touch.
#include "runner/physics/Physics_Fixture.h"

#include <algorithm>
#include <cmath>

#include "runner/physics/Physics_Body.h"
#include "runner/physics/Physics_Checks.h"
#include "runner/physics/Physics_Instance.h"
#include "runner/physics/Physics_Shapes.h"
#include "runner/physics/Physics_State.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World.h"

namespace physics {

namespace {

// Lower bound on the cross products in TurnsOneWay. A point on an edge's line gives 0 and passes,
// and so does a rounding error just below 0, while -0.00001 or less counts as a turn the wrong
// way.
constexpr float kConvexTolerance = -0.00001f;

PhysicsState& FixtureState() {
  return PhysicsSystem::State();
}

const char* ObjectName(const world::CInstance& p_instance) {
  return world::ObjectGetName(p_instance.object_index);
}

// Radius, half sizes and chain_loop keep their old values here; only the points and their capacity
// are emptied. Setting the shape again is therefore how a refused polygon gets a fresh start.
void DropShape(PhysicsFixture& r_fixture, FixtureShape p_shape) {
  r_fixture.shape = p_shape;
  r_fixture.points.clear();
  r_fixture.point_capacity = 0;
}

// Whether every edge of the polygon has every other point on its left (y up) or on its line.
bool TurnsOneWay(const std::vector<b2Vec2>& p_points) {
  const size_t n = p_points.size();
  for (size_t i = 0; i < n; ++i) {
    const b2Vec2 e = p_points[(i + 1) % n] - p_points[i];
    for (size_t j = 0; j < n; ++j) {
      // The edge's own two ends would give a cross product of 0, so they say nothing about the
      // turn.
      if (j == i || j == (i + 1) % n) continue;
      const b2Vec2 d = p_points[j] - p_points[i];
      // For the edge (0,0) to (1,0) and the point (1,1) this is 1*1 - 1*0 = 1, which passes. With
      // the order reversed, edge (0,0) to (1,1) and point (1,0) give 0*1 - 1*1 = -1, which fails.
      // Testing points beyond the next corner also catches a star, whose corners turn one way
      // though its edges cross.
      if (d.y * e.x - d.x * e.y <= kConvexTolerance) return false;
    }
  }
  return true;
}

}  // namespace

// --- The table ----------------------------------------------------------------------------------

PhysicsFixture& CreateFixture() {
  auto fixture = std::make_unique<PhysicsFixture>();
  fixture->id = ++FixtureState().last_fixture_id;
  // Taken before the move empties the pointer. The template stays at its heap address, so the
  // reference holds until its id is deleted, however many others are added.
  PhysicsFixture& made = *fixture;
  FixtureState().fixtures[made.id] = std::move(fixture);
  return made;
}

PhysicsFixture* FindFixture(int32_t p_id) {
  auto found = FixtureState().fixtures.find(p_id);
  return found == FixtureState().fixtures.end() ? nullptr : found->second.get();
}

// Removes the template only. Fixtures already bound from it live on, since AddFixture copies the
// filter and material and Box2D clones the shapes.
bool DeleteFixture(int32_t p_id) {
  return FixtureState().fixtures.erase(p_id) != 0;
}

// The id counter is left alone, so a script's old id cannot come to name a later template.
void DeleteAllFixtures() {
  FixtureState().fixtures.clear();
}

// --- Shapes -------------------------------------------------------------------------------------

void SetCircleShape(PhysicsFixture& r_fixture, float p_radius) {
  DropShape(r_fixture, FixtureShape::Circle);
  r_fixture.radius = p_radius;
}

void SetBoxShape(PhysicsFixture& r_fixture, float p_half_width, float p_half_height) {
  DropShape(r_fixture, FixtureShape::Box);
  r_fixture.half_width = p_half_width;
  r_fixture.half_height = p_half_height;
}

void SetEdgeShape(PhysicsFixture& r_fixture, float p_x1, float p_y1, float p_x2, float p_y2) {
  // Must come before the points are assigned, as it clears them. An edge gets both ends here
  // because AddPoint refuses edges.
  DropShape(r_fixture, FixtureShape::Edge);
  r_fixture.points = {b2Vec2(p_x1, p_y1), b2Vec2(p_x2, p_y2)};
  r_fixture.point_capacity = 2;
}

void SetPolygonShape(PhysicsFixture& r_fixture) {
  DropShape(r_fixture, FixtureShape::Polygon);
  r_fixture.point_capacity = kMaxPolygonPoints;
}

void SetChainShape(PhysicsFixture& r_fixture, bool p_loop) {
  DropShape(r_fixture, FixtureShape::Chain);
  r_fixture.point_capacity = kChainStartCapacity;
  r_fixture.chain_loop = p_loop;
}

bool AddPoint(PhysicsFixture& r_fixture, float p_x, float p_y) {
  switch (r_fixture.shape) {
    case FixtureShape::None:
      script::ReportRuntimeError("physics_fixture_add_point called without shape having been set");
      return false;
    case FixtureShape::Polygon:
      // A full polygon refuses its 33rd point without an error message.
      if (int32_t(r_fixture.points.size()) >= kMaxPolygonPoints) return false;
      r_fixture.points.emplace_back(p_x, p_y);
      // Two points have no corner to judge; BindFixture refuses a polygon that never gets its
      // third.
      if (r_fixture.points.size() < 3) return true;
      if (TurnsOneWay(r_fixture.points)) return true;
      // The point stays: later points fail too until the shape is set again.
      script::ReportRuntimeError(
          "ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", r_fixture.id);
      return false;
    case FixtureShape::Chain:
      // Only the count kept for the point list's rules; the vector manages its own memory. From 32
      // it goes to 48 at the 33rd point, then to 72 at the 49th.
      if (int32_t(r_fixture.points.size()) >= r_fixture.point_capacity)
        r_fixture.point_capacity = int32_t(r_fixture.points.size()) * 3 / 2;
      r_fixture.points.emplace_back(p_x, p_y);
      return true;
    default:
      return false;
  }
}

// --- Categories ---------------------------------------------------------------------------------

int32_t PhysicsWorld::AssignCollisionCategory(int32_t p_object_index) {
  // Gives the index of the object's entry in categories, or -1 when it has no collision pairs or
  // no entry is free. BindFixture turns -1 into an empty filter.
  std::vector<int32_t> partners;
  world::CollisionPartners(p_object_index, partners);
  if (partners.empty()) return -1;
  // Climb to the highest ancestor that has as many collision pairs as the object.
  int32_t current = p_object_index;
  std::vector<int32_t> parent_partners;
  // The count of objects bounds the climb, so a loop in the parent links cannot hang it.
  for (int32_t guard = 0; guard < world::ObjectCount(); ++guard) {
    const world::CObjectDef* object = world::FindObjectByIndex(current);
    if (!object || object->parent_index < 0 || !world::FindObjectByIndex(object->parent_index)) break;
    world::CollisionPartners(object->parent_index, parent_partners);
    // Only the numbers of pairs are compared: an object with 3 goes up to a parent with 3 and
    // stops below one with 2. Objects that climb to the same ancestor share one category bit,
    // which saves entries.
    if (parent_partners.size() != partners.size()) break;
    current = object->parent_index;
  }
  int32_t entry = -1;
  for (int32_t i = 0; i < kCategoryCount && entry < 0; ++i)
    if (categories[size_t(i)].object_index == current) entry = i;
  // Reached with entry still -1 only if the ancestor has no entry yet; the first free one, marked
  // by object index -1, is then taken.
  for (int32_t i = 0; i < kCategoryCount && entry < 0; ++i) {
    if (categories[size_t(i)].object_index != -1) continue;
    // Entry 3 gets the bit 8. The mask starts empty and is filled below as partners are found in
    // the table.
    categories[size_t(i)] = {current, 1u << i, 0};
    entry = i;
  }
  if (entry < 0) {
    script::ReportRuntimeError(
        "Unable to assign a collision category for object %s.\nConsider using parenting to reduce collision "
        "overheads where possible.",
        world::ObjectGetName(current));
    return -1;
  }
  CollisionCategory& mine = categories[size_t(entry)];
  for (const int32_t partner : partners)
    for (CollisionCategory& other : categories) {
      // A partner without an entry is passed over for now. The second test keeps a negative
      // partner index from matching the free entries.
      if (other.object_index != partner || other.object_index < 0) continue;
      const uint32_t mine_before = mine.mask_bits;
      const uint32_t other_before = other.mask_bits;
      // Both sides are updated, so partners bound earlier learn of this one. With entries 0 and 2,
      // the first gains bit 4 in its mask and the other gains bit 1.
      mine.mask_bits |= other.category_bits;
      other.mask_bits |= mine.category_bits;
      // Set only when a mask gains a bit, so that binding more instances of known pairs does not
      // make BindFixture walk the world's bodies again.
      if (mine.mask_bits != mine_before || other.mask_bits != other_before) categories_changed = true;
    }
  return entry;
}

// Brings fixtures bound earlier up to date with masks that have grown since. Bodies without a
// category keep the filter they were bound with.
void PhysicsWorld::RefreshFilters() {
  for (b2Body* body = m_world.GetBodyList(); body; body = body->GetNext()) {
    InstancePhysicsBody* record = RecordOf(body);
    if (!record || record->category < 0) continue;
    const CollisionCategory& entry = categories[size_t(record->category)];
    for (auto& [id, tag] : record->fixtures) {
      if (tag->category_bits == entry.category_bits && tag->mask_bits == entry.mask_bits) continue;
      tag->category_bits = entry.category_bits;
      tag->mask_bits = entry.mask_bits;
      // The bits live in the tag, where Box2D does not see them change; Refilter makes it
      // reconsider the part's contacts and pairs.
      for (b2Fixture* part : tag->parts) part->Refilter();
    }
  }
}

// --- Binding ------------------------------------------------------------------------------------

namespace {

// Density wins over the kinematic flag: a kinematic template with density 0.5 still makes a
// dynamic body.
b2BodyType BodyTypeOf(const PhysicsFixture& p_fixture) {
  if (p_fixture.density > 0.0f) return b2_dynamicBody;
  return p_fixture.kinematic ? b2_kinematicBody : b2_staticBody;
}

b2Vec2 Rotated(b2Vec2 p_offset, float p_angle) {
  if (p_offset.x == 0.0f && p_offset.y == 0.0f) return p_offset;
  return b2Mul(b2Rot(p_angle), p_offset);
}

// The material, each value made safe for Box2D (friction and density not negative).
b2FixtureDef MaterialOf(const PhysicsFixture& p_fixture) {
  b2FixtureDef definition;
  // Sane is asked before the clamp because std::max would hand a NaN in its first argument
  // straight back.
  definition.friction = Sane(p_fixture.friction) ? std::max(p_fixture.friction, 0.0f) : 0.0f;
  definition.restitution = Sane(p_fixture.restitution) ? p_fixture.restitution : 0.0f;
  definition.density = Sane(p_fixture.density) ? std::max(p_fixture.density, 0.0f) : 0.0f;
  definition.isSensor = p_fixture.sensor;
  definition.filter.groupIndex = int16(p_fixture.group);
  return definition;
}

// Adds the shapes' fixtures to the body under one tag; its id.
int32_t AddFixture(InstancePhysicsBody& r_record, const PhysicsFixture& p_fixture, const ShapeSet& p_shapes) {
  auto tag = std::make_unique<FixtureTag>();
  // Counted per body and separate from template ids: this is the id that BindFixture returns, and
  // one id covers all the parts of a split polygon.
  tag->id = r_record.next_fixture_id++;
  tag->body = &r_record;
  tag->category_bits = p_fixture.category_bits;
  tag->mask_bits = p_fixture.mask_bits;
  b2FixtureDef definition = MaterialOf(p_fixture);
  // Box2D holds a bare pointer to the tag, so the tag must outlive its parts. Moving the
  // unique_ptr into the record below leaves the address unchanged.
  definition.userData.pointer = reinterpret_cast<uintptr_t>(tag.get());
  // The parts come without density, so that Box2D sums the mass once over the whole set (the one
  // checked) and never over some of the parts.
  const float density = definition.density;
  definition.density = 0;
  p_shapes.ForEach([&](const b2Shape& p_shape) {
    definition.shape = &p_shape;
    tag->parts.push_back(r_record.body->CreateFixture(&definition));
  });
  // SetDensity does not touch the body's mass, hence the single ResetMassData after the loop.
  for (b2Fixture* part : tag->parts) part->SetDensity(density);
  if (density > 0) r_record.body->ResetMassData();
  const int32_t id = tag->id;
  r_record.fixtures[id] = std::move(tag);
  return id;
}

}  // namespace

// The checks that can refuse come before the body is made, replaced or extended, so a result of -1
// leaves the instance's body as it was.
int32_t BindFixture(PhysicsWorld& r_world, PhysicsFixture& r_fixture, world::CInstance& r_instance,
                    float p_offset_x, float p_offset_y, bool p_object_data) {
  if (r_fixture.shape == FixtureShape::Polygon && r_fixture.points.size() < 3) {
    script::ReportRuntimeError("Too few vertices in polygon shape fixture for %s", ObjectName(r_instance));
    return -1;
  }
  if (r_fixture.shape == FixtureShape::None) {
    script::ReportRuntimeError("No fixture shape data present for %s\n", ObjectName(r_instance));
    return -1;
  }
  if (!CheckUnlocked(r_world) || !CheckValues("fixture offset", {p_offset_x, p_offset_y})) return -1;
  const int32_t category = r_world.AssignCollisionCategory(r_instance.object_index);
  r_fixture.category_bits = category >= 0 ? r_world.categories[size_t(category)].category_bits : 0;
  r_fixture.mask_bits = category >= 0 ? r_world.categories[size_t(category)].mask_bits : 0;
  const b2BodyType type = BodyTypeOf(r_fixture);
  const float s = r_world.Scale();
  const b2Vec2 offset(s * p_offset_x, s * p_offset_y);
  InstancePhysicsBody* record = RecordOf(r_instance);
  if (record && record->world != &r_world) record = nullptr;  // a body of another world is not extended
  // Image angles are in degrees and turn the other way from Box2D's: 90 becomes about -1.571. An
  // existing body's own angle is used instead, as the simulation may have turned it.
  const float angle = record ? record->body->GetAngle() : -r_instance.image_angle * kDegreesToRadians;
  // With object data a new body is moved to the shape, so the shape sits at its origin; otherwise
  // the body sits at the instance and the shape is shifted. At scale 0.1, x 100, offset -8 and no
  // rotation, the body lands at 10 + 0.8 = 10.8 in the first case, at 10 in the second.
  const b2Vec2 shape_offset = p_object_data && !record ? b2Vec2_zero : Rotated(offset, angle);
  ShapeSet shapes;
  if (!BuildShapes(r_fixture, shape_offset, &shapes)) return -1;
  // A record whose fixtures are all gone counts as new here: its mass comes from this template
  // alone.
  const bool extends = record && record->body->GetFixtureList();
  const bool turns = type == b2_dynamicBody && !(record && record->body->IsFixedRotation());
  if (extends ? ResetsInertia(*record->body) : turns) {
    std::vector<MassPart> parts;  // the new fixture goes at the head of the body's list
    // The cleaned density, the same one AddFixture will use, so that the check and the real mass
    // agree.
    const float density = MaterialOf(r_fixture).density;
    shapes.ForEach([&](const b2Shape& p_shape) { parts.push_back({&p_shape, density}); });
    if (extends) AddBodyMassParts(*record->body, nullptr, parts);
    if (!KeepsCentredInertia(parts)) {
      ReportCheck("Fixture %d would leave its body no inertia about its centre", r_fixture.id);
      return -1;
    }
  }
  if (record) {
    // Only the first fixture sets the type; a later one of density 0 does not turn a dynamic body
    // static.
    if (!record->body->GetFixtureList()) record->body->SetType(type);
  } else {
    const b2Vec2 body_offset = p_object_data ? Rotated(offset, angle) : b2Vec2_zero;
    b2BodyDef definition;
    definition.type = type;
    definition.position = b2Vec2(s * r_instance.x, s * r_instance.y) - body_offset;
    definition.angle = angle;
    definition.linearDamping =
        Sane(r_fixture.linear_damping) ? std::max(r_fixture.linear_damping, 0.0f) : 0.0f;
    definition.angularDamping =
        Sane(r_fixture.angular_damping) ? std::max(r_fixture.angular_damping, 0.0f) : 0.0f;
    definition.awake = r_fixture.awake;
    // The instance's position and angle enter only here, and the scaling may overflow, so the
    // finished values are what is checked.
    if (!CheckValues("body position", {definition.position.x, definition.position.y, definition.angle}))
      return -1;
    // Reached with a body only when it belongs to another world, since the record was set to null
    // above. It is destroyed this late so that a refused bind does not lose it.
    if (r_instance.physics_body) world::Physics().DestroyBody(r_instance);
    record = r_world.CreateBody(r_instance, definition);
    if (p_object_data) {
      record->offset_x = p_offset_x;
      record->offset_y = p_offset_y;
    }
    record->category = category;
  }
  const int32_t id = AddFixture(*record, r_fixture, shapes);
  // After AddFixture, so that the walk covers the new fixture along with its partners' older ones.
  if (r_world.categories_changed) {
    r_world.RefreshFilters();
    r_world.categories_changed = false;
  }
  return id;
}

// --- An object's physics settings -----------------------------------------------------------------

void RebuildPhysicsShape(PhysicsWorld& r_world, world::CInstance& r_instance) {
  const world::CObjectDef* object = r_instance.object;
  if (!object || !object->uses_physics || !sprite::SpriteExists(r_instance.sprite_index)) return;
  const float w = r_world.Scale();
  if (object->physics_vertex_count < 1) {
    platform::DebugConsole().Output("Physics data with no vertices found, ignoring\n");
    return;
  }
  const float xscale = r_instance.image_xscale;
  const float yscale = r_instance.image_yscale;
  // The settings go through a temporary template and the ordinary bind. Each way out below deletes
  // it again; the body does not need it.
  PhysicsFixture& fixture = CreateFixture();
  const int32_t id = fixture.id;
  float offset_x = 0;
  float offset_y = 0;
  const world::PhysicsPoint* points = object->physics_vertices;
  const int32_t count = object->physics_vertex_count;
  if (object->collision_shape == 0) {
    if (count < 2) {
      (void)DeleteFixture(id);
      script::ReportRuntimeError("Corrupt shape data for %s\n", object->name);
      return;
    }
    // A circle cannot become an ellipse, so scales 2 and 2 pass while 1 and -1 are refused.
    if (std::fabs(xscale - yscale) >= 0.0001f) {
      (void)DeleteFixture(id);
      script::ReportRuntimeError(
          "Image scale for physics object using circle collision should not vary across axes: %s\n",
          object->name);
      return;
    }
    // The second point's x holds the radius.
    SetCircleShape(fixture, w * points[1].x * xscale);
    // Negated because BindFixture subtracts the offset from the body's position: a centre at 8
    // pixels gives -8, which puts the body 8 pixels along, on the circle's centre.
    offset_x = -points[0].x * xscale;
    offset_y = -points[0].y * xscale;
  } else {
    SetPolygonShape(fixture);
    // One negative scale mirrors the outline and reverses its turn, which AddPoint would refuse,
    // so the points are read from last to first. Two negative scales amount to a half turn and
    // keep the order.
    const bool mirrored = xscale * yscale < 0.0f;
    for (int32_t i = 0; i < count; ++i) {
      const world::PhysicsPoint& point = points[mirrored ? count - 1 - i : i];
      (void)AddPoint(fixture, w * point.x * xscale, w * point.y * yscale);
    }
  }
  // The dampings and the awake flag matter only if the bind makes a new body; an existing one
  // keeps its own.
  fixture.linear_damping = object->linear_damping;
  fixture.angular_damping = object->angular_damping;
  fixture.sensor = object->sensor;
  fixture.group = object->collision_group;
  fixture.density = object->density;
  fixture.restitution = object->restitution;
  fixture.friction = object->friction;
  fixture.awake = object->awake;
  if (object->kinematic) fixture.kinematic = true;
  (void)BindFixture(r_world, fixture, r_instance, offset_x, offset_y, true);
  (void)DeleteFixture(id);
}

}  // namespace physics
