// Debug drawing: the world as Box2D describes it, drawn with the runner's primitives, and one
// body's outline with its joints in the current draw colour.
#include "runner/physics/Physics_Debug_Draw.h"

#include <cmath>

#include "runner/graphics/Graphics_Host.h"
#include "runner/physics/Physics_Body.h"
#include "runner/physics/Physics_Joint.h"
#include "runner/physics/Physics_World.h"
#include "runner/world/World.h"

namespace physics {

namespace {

// Script flags to Box2D's draw flags; the other bits (particles among them) draw nothing.
constexpr struct {
  // The two numberings differ beyond the first two bits, so the script's flags cannot be handed to
  // Box2D directly: script bit 4 asks for mass centres, while in Box2D 4 means bounding boxes.
  uint32_t script;
  uint32 library;
} kDrawFlags[] = {
    {1, b2Draw::e_shapeBit}, {2, b2Draw::e_jointBit}, {4, b2Draw::e_centerOfMassBit},
    {8, b2Draw::e_aabbBit},  {64, b2Draw::e_pairBit},
};

// Given in metres, so it is added before the conversion to pixels: at scale 0.1 each axis is 4
// pixels long.
constexpr float kTransformAxis = 0.4f;       // metres
constexpr uint32_t kAxisXColour = 0x0000FF;  // red
constexpr uint32_t kAxisYColour = 0xFF0000;  // blue
// Applied after the conversion, so the mark has the same size at every scale.
constexpr float kJointMark = 2.0f;           // pixels

// Box2D's colour in 0..1 as a colour word: each component times 256, truncated, low 8 bits.
uint32_t ColourOf(const b2Color& p_colour) {
  return graphics::PackColourRGB(int32_t(p_colour.r * 256.0f), int32_t(p_colour.g * 256.0f),
                                 int32_t(p_colour.b * 256.0f));
}

// Draws in p_colour, the draw colour restored afterwards; nothing without a renderer.
template <typename Draw>
void WithColour(uint32_t p_colour, Draw&& p_draw) {
  graphics::Graphics* renderer = graphics::Graphics::Get();
  if (!renderer) return;
  graphics::DrawState& state = renderer->draw;
  // The whole colour word is saved and put back through SetColourWord, so the script's own drawing
  // carries on in its colour after the debug shapes.
  const uint32_t saved = state.ColourWord();
  state.SetColour(p_colour);
  p_draw(state);
  state.SetColourWord(saved);
}

}  // namespace

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* p_vertices, int32 p_count, const b2Color& p_colour) {
  // The inverse of the scale takes Box2D's units back to the script's: at scale 0.1 the factor is
  // 10, and a vertex at (3.2, 1.5) is drawn at (32, 15).
  const float f = 1.0f / m_world.Scale();
  WithColour(ColourOf(p_colour), [&](graphics::DrawState& r_draw) {
    for (int32 i = 0; i < p_count; ++i) {
      const b2Vec2& a = p_vertices[i];
      // The remainder closes the outline: with 4 vertices, the last edge runs from vertex 3 to
      // vertex 0.
      const b2Vec2& b = p_vertices[(i + 1) % p_count];
      r_draw.Line(a.x * f, a.y * f, b.x * f, b.y * f);
    }
  });
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* p_vertices, int32 p_count, const b2Color& p_colour) {
  const float f = 1.0f / m_world.Scale();
  WithColour(ColourOf(p_colour), [&](graphics::DrawState& r_draw) {
    // A fan around vertex 0: four vertices give the triangles 0-1-2 and 0-2-3. This works because
    // Box2D's polygons are convex. Fewer than three vertices draw nothing.
    for (int32 k = 1; k + 1 < p_count; ++k)
      r_draw.Triangle(p_vertices[0].x * f, p_vertices[0].y * f, p_vertices[k].x * f, p_vertices[k].y * f,
                      p_vertices[k + 1].x * f, p_vertices[k + 1].y * f, false);
  });
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& p_centre, float p_radius, const b2Color& p_colour) {
  const float f = 1.0f / m_world.Scale();
  WithColour(ColourOf(p_colour), [&](graphics::DrawState& r_draw) {
    // Ellipse takes the corners of the bounding box, hence centre minus and plus radius. The last
    // argument is true for this outline and false for the filled circle below.
    r_draw.Ellipse((p_centre.x - p_radius) * f, (p_centre.y - p_radius) * f, (p_centre.x + p_radius) * f,
                   (p_centre.y + p_radius) * f, true);
  });
}

// The axis parameter is unnamed and unused, so the drawn disc does not show the body's rotation.
void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& p_centre, float p_radius, const b2Vec2&,
                                          const b2Color& p_colour) {
  const float f = 1.0f / m_world.Scale();
  WithColour(ColourOf(p_colour), [&](graphics::DrawState& r_draw) {
    r_draw.Ellipse((p_centre.x - p_radius) * f, (p_centre.y - p_radius) * f, (p_centre.x + p_radius) * f,
                   (p_centre.y + p_radius) * f, false);
  });
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p_1, const b2Vec2& p_2, const b2Color& p_colour) {
  const float f = 1.0f / m_world.Scale();
  WithColour(ColourOf(p_colour),
             [&](graphics::DrawState& r_draw) { r_draw.Line(p_1.x * f, p_1.y * f, p_2.x * f, p_2.y * f); });
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& p_transform) {
  const float f = 1.0f / m_world.Scale();
  const b2Vec2 origin = p_transform.p;
  const b2Vec2 x_end = origin + kTransformAxis * p_transform.q.GetXAxis();
  const b2Vec2 y_end = origin + kTransformAxis * p_transform.q.GetYAxis();
  WithColour(kAxisXColour, [&](graphics::DrawState& r_draw) {
    r_draw.Line(origin.x * f, origin.y * f, x_end.x * f, x_end.y * f);
  });
  WithColour(kAxisYColour, [&](graphics::DrawState& r_draw) {
    r_draw.Line(origin.x * f, origin.y * f, y_end.x * f, y_end.y * f);
  });
}

// Box2D marks contact points so; a point of the size in pixels.
void CPhysicsDebugRender::DrawPoint(const b2Vec2& p_point, float, const b2Color& p_colour) {
  const float f = 1.0f / m_world.Scale();
  WithColour(ColourOf(p_colour),
             [&](graphics::DrawState& r_draw) { r_draw.Point(p_point.x * f, p_point.y * f); });
}

void PhysicsWorld::DrawDebug(uint32_t p_flags) {
  uint32 library = 0;
  // Each known script bit adds its Box2D counterpart: 5 asks for shapes and mass centres. If no
  // known bit is set, the world is not walked at all.
  for (const auto& flag : kDrawFlags)
    if (p_flags & flag.script) library |= flag.library;
  if (library == 0) return;
  m_drawer.SetFlags(library);
  m_world.DebugDraw();
  // The flags hold for this one pass only; left at 0, the drawer has nothing to draw until the
  // next request.
  m_drawer.SetFlags(0);
}

// --- One body -----------------------------------------------------------------------------------

namespace {

// Draws in the colour already set, without WithColour. Circles and polygons get an outline; edges
// and chains match neither branch and draw nothing.
void DrawBodyFixture(graphics::DrawState& r_draw, const b2Fixture& p_fixture, float p_factor) {
  const b2Transform& at = p_fixture.GetBody()->GetTransform();
  const b2Shape* shape = p_fixture.GetShape();
  if (shape->GetType() == b2Shape::e_circle) {
    const auto* circle = static_cast<const b2CircleShape*>(shape);
    // Shape coordinates are relative to the body, so the centre is turned and moved by the body's
    // transform. The radius is unaffected by either.
    const b2Vec2 c = b2Mul(at, circle->m_p);
    const float r = circle->m_radius;
    r_draw.Ellipse((c.x - r) * p_factor, (c.y - r) * p_factor, (c.x + r) * p_factor, (c.y + r) * p_factor,
                   true);
  } else if (shape->GetType() == b2Shape::e_polygon) {
    const auto* polygon = static_cast<const b2PolygonShape*>(shape);
    for (int32 i = 0; i < polygon->m_count; ++i) {
      const b2Vec2 a = b2Mul(at, polygon->m_vertices[i]);
      const b2Vec2 b = b2Mul(at, polygon->m_vertices[(i + 1) % polygon->m_count]);
      r_draw.Line(a.x * p_factor, a.y * p_factor, b.x * p_factor, b.y * p_factor);
    }
  }
}

}  // namespace

// The lines are returned in script units instead of being drawn, so they can be worked out without
// a renderer.
std::vector<DebugLine> BodyJointLines(const InstancePhysicsBody& p_record) {
  const float factor = 1.0f / p_record.world->Scale();
  const b2Body& body = *p_record.body;
  std::vector<DebugLine> lines;
  const auto line = [&](b2Vec2 p_from, b2Vec2 p_to) {
    lines.push_back({p_from.x, p_from.y, p_to.x, p_to.y});
  };
  // Box2D lists a joint with both of its bodies, so drawing the two bodies in turn draws their
  // shared joint twice.
  for (const b2JointEdge* edge = body.GetJointList(); edge; edge = edge->next) {
    b2Joint& joint = *edge->joint;
    const b2Vec2 a = factor * joint.GetAnchorA();
    const b2Vec2 b = factor * joint.GetAnchorB();
    switch (joint.GetType()) {
      case e_revoluteJoint:
        // Two diagonals form a cross on anchor A. For an anchor at (100, 50) the first runs from
        // (98, 48) to (102, 52).
        line({a.x - kJointMark, a.y - kJointMark}, {a.x + kJointMark, a.y + kJointMark});
        line({a.x - kJointMark, a.y + kJointMark}, {a.x + kJointMark, a.y - kJointMark});
        break;
      case e_prismaticJoint:
        line(a, factor * body.GetPosition());
        break;
      case e_distanceJoint: {
        // A rope is a distance joint underneath; ropes are not marked.
        const PhysicsJoint* record = FindJointByLibraryJoint(&joint);
        // A distance joint with no record of its own is still drawn; only one known to be a rope
        // is left out.
        if (!record || record->kind != kJointRope) line(a, b);
        break;
      }
      case e_pulleyJoint: {
        const auto& pulley = static_cast<const b2PulleyJoint&>(joint);
        const b2Vec2 ground_a = factor * pulley.GetGroundAnchorA();
        const b2Vec2 ground_b = factor * pulley.GetGroundAnchorB();
        // Only this body's side of the pulley is drawn, from its anchor up to its ground anchor.
        // The line between the two ground anchors follows in either case.
        if (joint.GetBodyA() == &body)
          line(a, ground_a);
        else
          line(b, ground_b);
        line(ground_a, ground_b);
        break;
      }
      default:
        break;
    }
  }
  return lines;
}

void PhysicsBodyDrawDebug(const InstancePhysicsBody& p_record) {
  graphics::Graphics* renderer = graphics::Graphics::Get();
  if (!renderer) return;
  const float factor = 1.0f / p_record.world->Scale();
  for (const b2Fixture* fixture = p_record.body->GetFixtureList(); fixture; fixture = fixture->GetNext())
    DrawBodyFixture(renderer->draw, *fixture, factor);
  // The joints come after the fixtures, so their lines lie on top of the outlines.
  for (const DebugLine& line : BodyJointLines(p_record))
    renderer->draw.Line(line.x1, line.y1, line.x2, line.y2);
}

}  // namespace physics
