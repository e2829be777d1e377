#pragma once
// Box2D shapes made from a template's shape, checked so that none reaches an assert of Box2D: a
// polygon is welded and hulled as Box2D does it, must keep three corners and an area, and with
// more than 8 corners becomes a fan of convex pieces of at most 8; edges and chain links must be
// longer than Box2D's slop; circles and boxes must have a real size.
//
// Threads: main thread only.

#include <box2d/box2d.h>

#include <vector>

#include "runner/physics/Physics_Fixture.h"

namespace physics {

// The shapes of one fixture: one circle, edge, chain or box, or one to five convex polygons.
class ShapeSet {
 public:
  template <typename Visit>
  void ForEach(Visit&& p_visit) const {
    switch (m_kind) {
      case FixtureShape::Circle:
        p_visit(m_circle);
        break;
      case FixtureShape::Edge:
        p_visit(m_edge);
        break;
      case FixtureShape::Chain:
        p_visit(m_chain);
        break;
      case FixtureShape::Box:
      case FixtureShape::Polygon:
        for (const b2PolygonShape& polygon : m_polygons) p_visit(polygon);
        break;
      case FixtureShape::None:
        break;
    }
  }

  FixtureShape m_kind = FixtureShape::None;
  b2CircleShape m_circle;
  b2EdgeShape m_edge;
  b2ChainShape m_chain;
  std::vector<b2PolygonShape> m_polygons;
};

// The template's shape moved by p_offset (metres); false (reported) when it is degenerate.
[[nodiscard]] bool BuildShapes(const PhysicsFixture& p_fixture, b2Vec2 p_offset, ShapeSet* out_shapes);

// The convex hull of the points, welded as Box2D welds them, anti-clockwise (y up), no collinear
// corner; empty when fewer than three corners or no area remain.
[[nodiscard]] std::vector<b2Vec2> ConvexHull(std::vector<b2Vec2> p_points);
// A convex polygon of any number of corners as pieces of at most b2_maxPolygonVertices.
void AddConvexPieces(const std::vector<b2Vec2>& p_hull, std::vector<b2PolygonShape>& r_pieces);

}  // namespace physics
