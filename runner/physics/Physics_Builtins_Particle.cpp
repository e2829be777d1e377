// The physics_particle_* built-ins: particles and groups in pixels and degrees, their queries,
// data export, drawing and the particle system's parameters. Every row needs the current room's
// world ("<name>() The current room ..."); getters start at -1.
#include <cmath>
#include <vector>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "runner/physics/Physics_Builtin_Args.h"
#include "runner/physics/Physics_Checks.h"
#include "runner/physics/Physics_Particles.h"
#include "runner/physics/Physics_Shapes.h"
#include "runner/world/World.h"

namespace physics::builtins {

namespace {

using script::ArgumentToInt32;
using script::ArgumentToUInt32;

// Shared by the polygon deletion and the group outline. Points past the 32nd are dropped without a
// message in both.
constexpr int32_t kMaxGroupPolygonPoints = 32;

// A particle row: the world, then the body with it.
template <void (*kBody)(Call&, PhysicsWorld&)>
void OnWorld(Call& r_call) {
  // Without a world the body is not run and the row's preset stands. A group query thus gives -1
  // for a missing world but 0 for an unknown group.
  if (PhysicsWorld* world = WorldOrReport(true)) kBody(r_call, *world);
}

b2Vec2 Scaled(const PhysicsWorld& p_world, float p_x, float p_y) {
  // Pixels to metres, for positions, velocities and half extents alike: at a scale of 0.1, 50
  // pixels become 5 metres. The queries further down divide by the same scale to go back.
  return b2Vec2(p_world.Scale() * p_x, p_world.Scale() * p_y);
}

// --- Particles ------------------------------------------------------------------------------------

void Create(Call& r_call, PhysicsWorld& r_world) {
  Particle particle;
  particle.flags = ArgumentToUInt32(r_call.args, 0);
  particle.position = Scaled(r_world, Float(r_call, 1), Float(r_call, 2));
  particle.velocity = Scaled(r_world, Float(r_call, 3), Float(r_call, 4));
  particle.colour = ParticleColourOf(ArgumentToUInt32(r_call.args, 5), Float(r_call, 6));
  particle.category = ArgumentToInt32(r_call.args, 7);
  // The values are tested after scaling, in the form the simulation would receive them. A refused
  // particle leaves the preset -1 as the result.
  if (!CheckValues("physics_particle_create",
                   {particle.position.x, particle.position.y, particle.velocity.x, particle.velocity.y}))
    return;
  SetReal(r_call, r_world.particles.CreateParticle(particle));
}

void DeleteOne(Call& r_call, PhysicsWorld& r_world) {
  r_world.particles.DeleteParticle(ArgumentToInt32(r_call.args, 0));
}

void DeleteInShape(PhysicsWorld& r_world, const b2Shape& p_shape, b2Vec2 p_at) {
  // A bad position simply deletes nothing; the deletion rows return quietly here where the
  // creating rows go through CheckValues.
  if (!Sane(p_at.x) || !Sane(p_at.y)) return;
  // The rotation is zero, so a box region always lies along the axes.
  r_world.particles.DeleteParticlesInShape(p_shape, b2Transform(p_at, b2Rot(0.0f)));
}

void DeleteCircle(Call& r_call, PhysicsWorld& r_world) {
  b2CircleShape circle;
  // A negative radius counts as its size: -20 at a scale of 0.1 gives 2 metres. The circle's own
  // centre stays at its default of zero, since the transform carries the position.
  circle.m_radius = std::fabs(Float(r_call, 2) * r_world.Scale());
  if (Sane(circle.m_radius))
    DeleteInShape(r_world, circle, Scaled(r_world, Float(r_call, 0), Float(r_call, 1)));
}

void DeleteBox(Call& r_call, PhysicsWorld& r_world) {
  const b2Vec2 half = Scaled(r_world, std::fabs(Float(r_call, 2)), std::fabs(Float(r_call, 3)));
  // Written as a negated comparison so that NaN is refused along with 0. A box without extent on
  // one axis has no valid polygon for SetAsBox to build. Arguments 2 and 3 are half sizes, so 10
  // means a box 20 pixels wide.
  if (!Sane(half.x) || !Sane(half.y) || !(half.x > 0.0f) || !(half.y > 0.0f)) return;
  b2PolygonShape box;
  box.SetAsBox(half.x, half.y);
  DeleteInShape(r_world, box, Scaled(r_world, Float(r_call, 0), Float(r_call, 1)));
}

// The list's x, y pairs (an odd last element left out) as the convex polygon Box2D would build.
void DeletePolygon(Call& r_call, PhysicsWorld& r_world) {
  data::CDS_List* list = data::FindDsListByIndex(ArgumentToInt32(r_call.args, 0));
  if (!list) {
    script::ReportRuntimeError("Data structure with index does not exist.");
    return;
  }
  std::vector<b2Vec2> points;
  // The test on i + 1 keeps the second read inside the list: with 7 elements the pairs start at 0,
  // 2 and 4, and i = 6 ends the loop. At most the first 64 elements are used.
  for (int32_t i = 0; i + 1 < list->GetSize() && int32_t(points.size()) < kMaxGroupPolygonPoints; i += 2)
    points.push_back(Scaled(r_world, float(script::RValueToReal(*list->GetItem(i))),
                            float(script::RValueToReal(*list->GetItem(i + 1)))));
  // One bad point refuses the whole polygon, and this is settled before the hull is built or any
  // particle deleted.
  for (const b2Vec2& point : points)
    if (!Sane(point.x) || !Sane(point.y)) return;
  const std::vector<b2Vec2> hull = ConvexHull(points);
  if (hull.empty()) return;
  std::vector<b2PolygonShape> pieces;
  // A hull may have up to 32 corners, while a b2PolygonShape holds 8 by default, so the region is
  // covered by several pieces.
  AddConvexPieces(hull, pieces);
  // The corners are already in world metres, so each piece is placed at the origin; any other
  // position would shift the region.
  for (const b2PolygonShape& piece : pieces) DeleteInShape(r_world, piece, b2Vec2_zero);
}

void SetFlags(Call& r_call, PhysicsWorld& r_world) {
  r_world.particles.SetParticleFlags(ArgumentToInt32(r_call.args, 0), ArgumentToUInt32(r_call.args, 1));
}

void SetCategoryFlags(Call& r_call, PhysicsWorld& r_world) {
  r_world.particles.SetParticleFlagsByCategory(ArgumentToInt32(r_call.args, 0),
                                               ArgumentToUInt32(r_call.args, 1));
}

void Draw(Call& r_call, PhysicsWorld& r_world) {
  // The null stands for no ParticleLook; DrawExt passes one built from its five extra arguments.
  DrawParticles(r_world, ArgumentToUInt32(r_call.args, 0), ArgumentToInt32(r_call.args, 1),
                ArgumentToInt32(r_call.args, 2), ArgumentToInt32(r_call.args, 3), nullptr);
}

void DrawExt(Call& r_call, PhysicsWorld& r_world) {
  // ParticleLook is filled by position. Only the third value is converted, from degrees to
  // radians.
  const ParticleLook look{Float(r_call, 4), Float(r_call, 5), Float(r_call, 6) * kDegreesToRadians,
                          ArgumentToUInt32(r_call.args, 7), Float(r_call, 8)};
  DrawParticles(r_world, ArgumentToUInt32(r_call.args, 0), ArgumentToInt32(r_call.args, 1),
                ArgumentToInt32(r_call.args, 2), ArgumentToInt32(r_call.args, 3), &look);
}

void Count(Call& r_call, PhysicsWorld& r_world) {
  // An empty system gives 0, so -1 is left to mean that there was no world.
  SetReal(r_call, r_world.particles.Count());
}

data::IBuffer* BufferOrReport(const Call& p_call, int32_t p_index) {
  data::IBuffer* buffer = data::FindBufferByIndex(ArgumentToInt32(p_call.args, p_index));
  if (!buffer) script::ReportRuntimeError("Illegal Buffer Index");
  return buffer;
}

// The data rows return -1 even when they wrote.
void GetData(Call& r_call, PhysicsWorld& r_world) {
  // The last two arguments are a half-open range, here from 0 up to but not including the count.
  if (data::IBuffer* buffer = BufferOrReport(r_call, 0))
    WriteParticleData(r_world, *buffer, ArgumentToUInt32(r_call.args, 1), 0, r_world.particles.Count());
}

void GetDataParticle(Call& r_call, PhysicsWorld& r_world) {
  // The particle comes first and the buffer second, the other way round from a reader's guess
  // after GetData. The range index to index + 1 covers that single particle.
  const int32_t index = ArgumentToInt32(r_call.args, 0);
  if (data::IBuffer* buffer = BufferOrReport(r_call, 1))
    WriteParticleData(r_world, *buffer, ArgumentToUInt32(r_call.args, 2), index, index + 1);
}

// --- Groups ---------------------------------------------------------------------------------------

void GroupBegin(Call& r_call, PhysicsWorld& r_world) {
  ParticleGroupDefinition& definition = r_world.group_definition;
  // Everything that can be refused is worked out in locals first, so a refused call leaves the
  // definition as it was. Shape and points are not touched here: they stay from the last group
  // until one of the shape rows replaces them.
  const b2Vec2 position = Scaled(r_world, Float(r_call, 2), Float(r_call, 3));
  const b2Vec2 velocity = Scaled(r_world, Float(r_call, 5), Float(r_call, 6));
  // The sign is turned as well as the unit, so an argument of 30 is stored as about -0.524
  // radians. The spin below keeps its sign.
  const float angle = -Float(r_call, 4) * kDegreesToRadians;
  const float spin = Float(r_call, 7) * kDegreesToRadians;
  if (!CheckValues("physics_particle_group_begin",
                   {position.x, position.y, velocity.x, velocity.y, angle, spin}))
    return;
  definition.flags = ArgumentToUInt32(r_call.args, 0);
  definition.group_flags = ArgumentToUInt32(r_call.args, 1);
  definition.position = position;
  definition.angle = angle;
  definition.linear_velocity = velocity;
  definition.angular_velocity = spin;
  definition.colour = ParticleColourOf(ArgumentToUInt32(r_call.args, 8), Float(r_call, 9));
  definition.strength = Float(r_call, 10);
  definition.category = ArgumentToInt32(r_call.args, 11);
}

void GroupCircle(Call& r_call, PhysicsWorld& r_world) {
  const float radius = std::fabs(r_world.Scale() * Float(r_call, 0));
  // Tested before the definition is changed, so a refused radius keeps the earlier shape.
  if (!CheckValues("physics_particle_group_circle", {radius})) return;
  r_world.group_definition.shape = ParticleGroupDefinition::Shape::Circle;
  r_world.group_definition.radius = radius;
  // Corners collected for an earlier polygon are dropped with the change of shape; GroupBox does
  // the same.
  r_world.group_definition.points.clear();
}

void GroupBox(Call& r_call, PhysicsWorld& r_world) {
  // A half extent of exactly 0 is taken as 1.
  const float w = Float(r_call, 0);
  const float h = Float(r_call, 1);
  const b2Vec2 half = Scaled(r_world, std::fabs(w == 0.0f ? 1.0f : w), std::fabs(h == 0.0f ? 1.0f : h));
  if (!CheckValues("physics_particle_group_box", {half.x, half.y})) return;
  r_world.group_definition.shape = ParticleGroupDefinition::Shape::Box;
  r_world.group_definition.half_extents = half;
  r_world.group_definition.points.clear();
}

void GroupPolygon(Call&, PhysicsWorld& r_world) {
  // This has to come before the points are added, because GroupAddPoint ignores them under another
  // shape. Calling it again starts the outline afresh.
  r_world.group_definition.shape = ParticleGroupDefinition::Shape::Polygon;
  r_world.group_definition.points.clear();
}

void GroupAddPoint(Call& r_call, PhysicsWorld& r_world) {
  ParticleGroupDefinition& definition = r_world.group_definition;
  const b2Vec2 point = Scaled(r_world, Float(r_call, 0), Float(r_call, 1));
  // The shape and the limit are tested ahead of the values, so a point that would be ignored
  // anyway is never put to CheckValues.
  if (definition.shape != ParticleGroupDefinition::Shape::Polygon ||
      int32_t(definition.points.size()) >= kMaxGroupPolygonPoints ||
      !CheckValues("physics_particle_group_add_point", {point.x, point.y}))
    return;
  definition.points.push_back(point);
}

// A polygon is filled as its convex hull (the points keep no order); the collected points stay in
// the definition for the next group.
void GroupEnd(Call& r_call, PhysicsWorld& r_world) {
  const ParticleGroupDefinition& definition = r_world.group_definition;
  // Reached when no circle, box or polygon row has yet set a shape on this world's definition. The
  // result stays -1.
  if (definition.shape == ParticleGroupDefinition::Shape::None) {
    ReportCheck("physics_particle_group_end: the group has no shape to fill");
    return;
  }
  if (definition.shape != ParticleGroupDefinition::Shape::Polygon) {
    SetReal(r_call, r_world.particles.CreateGroup(definition));
    return;
  }
  // The hull goes into a copy, so that the points collected in the world's definition are not
  // replaced by it. Four corners of a square and a point in its middle give a hull of the four
  // corners.
  ParticleGroupDefinition hulled = definition;
  hulled.points = ConvexHull(definition.points);
  if (hulled.points.empty()) {
    ReportCheck("physics_particle_group_end: the polygon has no area to fill");
    return;
  }
  SetReal(r_call, r_world.particles.CreateGroup(hulled));
}

void GroupJoin(Call& r_call, PhysicsWorld& r_world) {
  r_world.particles.JoinGroups(ArgumentToInt32(r_call.args, 0), ArgumentToInt32(r_call.args, 1));
}

void GroupDelete(Call& r_call, PhysicsWorld& r_world) {
  r_world.particles.DeleteGroup(ArgumentToInt32(r_call.args, 0));
}

void GroupGetData(Call& r_call, PhysicsWorld& r_world) {
  const ParticleGroup* group = r_world.particles.FindGroup(ArgumentToInt32(r_call.args, 0));
  // The buffer is looked up even when the group is unknown, so a bad buffer is reported either
  // way, while an unknown group alone passes without a message from here.
  data::IBuffer* buffer = BufferOrReport(r_call, 1);
  // A group's particles lie next to each other in the system: first = 40 and count = 10 write
  // particles 40 to 49.
  if (group && buffer)
    WriteParticleData(r_world, *buffer, ArgumentToUInt32(r_call.args, 2), group->first,
                      group->first + group->count);
}

// A group query: 0 for an id that names no group.
enum class GroupValue {
  Count,
  Flags,
  Mass,
  Inertia,
  CentreX,
  CentreY,
  VelocityX,
  VelocityY,
  Spin,
  X,
  Y,
  Angle
};

template <GroupValue kValue>
void GroupQuery(Call& r_call, PhysicsWorld& r_world) {
  const ParticleGroup* group = r_world.particles.FindGroup(ArgumentToInt32(r_call.args, 0));
  if (!group) {
    SetReal(r_call, 0);
    return;
  }
  const float s = r_world.Scale();
  // Worked out for every query, including those that read only the group's own fields.
  const GroupStatistics figures = r_world.particles.Statistics(*group);
  double value = 0;
  switch (kValue) {
    case GroupValue::Count:
      value = group->count;
      break;
    case GroupValue::Flags:
      value = group->flags;
      break;
    case GroupValue::Mass:
      // Mass and inertia are handed over without conversion; only lengths, velocities and angles
      // change units.
      value = figures.mass;
      break;
    case GroupValue::Inertia:
      value = figures.inertia;
      break;
    case GroupValue::CentreX:
      // Metres back to pixels, the reverse of Scaled: 5 metres at a scale of 0.1 read as 50.
      value = figures.centre.x / s;
      break;
    case GroupValue::CentreY:
      value = figures.centre.y / s;
      break;
    case GroupValue::VelocityX:
      value = figures.linear_velocity.x / s;
      break;
    case GroupValue::VelocityY:
      value = figures.linear_velocity.y / s;
      break;
    case GroupValue::Spin:
      value = figures.angular_velocity * kRadiansToDegrees;
      break;
    case GroupValue::X:
      value = group->position.x / s;
      break;
    case GroupValue::Y:
      value = group->position.y / s;
      break;
    case GroupValue::Angle:
      value = group->angle * kRadiansToDegrees;
      break;
  }
  SetReal(r_call, value);
}

void SetGroupFlags(Call& r_call, PhysicsWorld& r_world) {
  // The whole set of flags is replaced, not added to. To keep the present ones a script must read
  // them first and pass them back combined. An unknown id changes nothing.
  if (ParticleGroup* group = r_world.particles.FindGroup(ArgumentToInt32(r_call.args, 0)))
    group->flags = ArgumentToUInt32(r_call.args, 1);
}

// --- The system's parameters ----------------------------------------------------------------------

enum class Parameter { MaxCount, Radius, Density, Damping, GravityScale };

template <Parameter kWhich>
void GetParameter(Call& r_call, PhysicsWorld& r_world) {
  const ParticleSystem& particles = r_world.particles;
  // The order must match the enumerators of Parameter, since the value is picked by number: Radius
  // is 1 and takes the second entry. The radius is stored in metres and given in pixels. The cast
  // on the count is needed because braces refuse an int that is not constant as a double.
  const double values[] = {double(particles.max_count), particles.radius / r_world.Scale(), particles.density,
                           particles.damping, particles.gravity_scale};
  SetReal(r_call, values[int32_t(kWhich)]);
}

template <Parameter kWhich>
void SetParameter(Call& r_call, PhysicsWorld& r_world) {
  ParticleSystem& particles = r_world.particles;
  // Handled before the float path because a float holds whole numbers exactly only up to 16777216;
  // larger limits could be rounded there. A negative limit becomes 0.
  if (kWhich == Parameter::MaxCount) {
    particles.max_count = std::max(ArgumentToInt32(r_call.args, 0), 0);
    return;
  }
  const float value = Float(r_call, 0);
  if (!CheckValues("physics_particle parameter", {value})) return;
  switch (kWhich) {
    // A radius that is zero or negative after scaling is ignored and the old one kept, whereas
    // density and damping are raised to 0.
    case Parameter::Radius:
      // A radius of nothing would make every grid cell a point.
      if (value * r_world.Scale() > 0.0f) particles.radius = value * r_world.Scale();
      break;
    case Parameter::Density:
      particles.density = std::fmax(value, 0.0f);
      break;
    case Parameter::Damping:
      particles.damping = std::fmax(value, 0.0f);
      break;
    case Parameter::GravityScale:
      // Negative values are kept, so particles can be made to move against the world's gravity.
      particles.gravity_scale = value;
      break;
    // MaxCount has already returned above, so no value reaches this case.
    default:
      break;
  }
}

// Puts the world test around the body. The order of a call is Entry's preset and argument count,
// then OnWorld's look-up, then the body, which may therefore use its arguments and world without
// testing for them.
template <void (*kBody)(Call&, PhysicsWorld&), int32_t kCount, Preset kPreset = Preset::Undefined>
constexpr PhysicsBuiltinRow ParticleRow(const char* p_name) {
  return Row<OnWorld<kBody>, kCount, kPreset>(p_name);
}
// Used for creators and data rows as well as getters: any row where -1 has to mean that nothing
// was obtained.
constexpr Preset kGetter = Preset::MinusOne;

// The count must cover the highest index the body reads: DrawExt reads argument 8 and so asks for
// 9. A smaller number would let Entry pass a call whose last argument is not there.
constexpr PhysicsBuiltinRow kParticleRows[] = {
    ParticleRow<Create, 8, kGetter>("physics_particle_create"),
    ParticleRow<DeleteOne, 1>("physics_particle_delete"),
    ParticleRow<DeleteCircle, 3>("physics_particle_delete_region_circle"),
    ParticleRow<DeleteBox, 4>("physics_particle_delete_region_box"),
    ParticleRow<DeletePolygon, 1>("physics_particle_delete_region_poly"),
    ParticleRow<SetFlags, 2>("physics_particle_set_flags"),
    ParticleRow<SetCategoryFlags, 2>("physics_particle_set_category_flags"),
    ParticleRow<Draw, 4>("physics_particle_draw"),
    ParticleRow<DrawExt, 9>("physics_particle_draw_ext"),
    ParticleRow<Count, 0, kGetter>("physics_particle_count"),
    ParticleRow<GetData, 2, kGetter>("physics_particle_get_data"),
    ParticleRow<GetDataParticle, 3, kGetter>("physics_particle_get_data_particle"),
    ParticleRow<GroupBegin, 12>("physics_particle_group_begin"),
    ParticleRow<GroupCircle, 1>("physics_particle_group_circle"),
    ParticleRow<GroupBox, 2>("physics_particle_group_box"),
    ParticleRow<GroupPolygon, 0>("physics_particle_group_polygon"),
    ParticleRow<GroupAddPoint, 2>("physics_particle_group_add_point"),
    ParticleRow<GroupEnd, 0, kGetter>("physics_particle_group_end"),
    ParticleRow<GroupJoin, 2>("physics_particle_group_join"),
    ParticleRow<GroupDelete, 1>("physics_particle_group_delete"),
    ParticleRow<GroupQuery<GroupValue::Count>, 1, kGetter>("physics_particle_group_count"),
    ParticleRow<GroupGetData, 3, kGetter>("physics_particle_group_get_data"),
    ParticleRow<GroupQuery<GroupValue::Mass>, 1, kGetter>("physics_particle_group_get_mass"),
    ParticleRow<GroupQuery<GroupValue::Inertia>, 1, kGetter>("physics_particle_group_get_inertia"),
    ParticleRow<GroupQuery<GroupValue::CentreX>, 1, kGetter>("physics_particle_group_get_centre_x"),
    ParticleRow<GroupQuery<GroupValue::CentreY>, 1, kGetter>("physics_particle_group_get_centre_y"),
    ParticleRow<GroupQuery<GroupValue::VelocityX>, 1, kGetter>("physics_particle_group_get_vel_x"),
    ParticleRow<GroupQuery<GroupValue::VelocityY>, 1, kGetter>("physics_particle_group_get_vel_y"),
    ParticleRow<GroupQuery<GroupValue::Spin>, 1, kGetter>("physics_particle_group_get_ang_vel"),
    ParticleRow<GroupQuery<GroupValue::X>, 1, kGetter>("physics_particle_group_get_x"),
    ParticleRow<GroupQuery<GroupValue::Y>, 1, kGetter>("physics_particle_group_get_y"),
    ParticleRow<GroupQuery<GroupValue::Angle>, 1, kGetter>("physics_particle_group_get_angle"),
    ParticleRow<GroupQuery<GroupValue::Flags>, 1, kGetter>("physics_particle_get_group_flags"),
    ParticleRow<SetGroupFlags, 2>("physics_particle_set_group_flags"),
    ParticleRow<GetParameter<Parameter::MaxCount>, 0, kGetter>("physics_particle_get_max_count"),
    ParticleRow<GetParameter<Parameter::Radius>, 0, kGetter>("physics_particle_get_radius"),
    ParticleRow<GetParameter<Parameter::Density>, 0, kGetter>("physics_particle_get_density"),
    ParticleRow<GetParameter<Parameter::Damping>, 0, kGetter>("physics_particle_get_damping"),
    ParticleRow<GetParameter<Parameter::GravityScale>, 0, kGetter>("physics_particle_get_gravity_scale"),
    ParticleRow<SetParameter<Parameter::MaxCount>, 1>("physics_particle_set_max_count"),
    ParticleRow<SetParameter<Parameter::Radius>, 1>("physics_particle_set_radius"),
    ParticleRow<SetParameter<Parameter::Density>, 1>("physics_particle_set_density"),
    ParticleRow<SetParameter<Parameter::Damping>, 1>("physics_particle_set_damping"),
    ParticleRow<SetParameter<Parameter::GravityScale>, 1>("physics_particle_set_gravity_scale"),
};

}  // namespace

std::span<const PhysicsBuiltinRow> ParticleBuiltins() {
  // The table has static storage, so the span stays valid after the return.
  return kParticleRows;
}

}  // namespace physics::builtins
