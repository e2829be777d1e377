// Box2D shapes from templates, checked first (Physics_Shapes.h).
#include "runner/physics/Physics_Shapes.h"

#include <algorithm>
#include <cmath>

#include "runner/physics/Physics_Checks.h"

namespace physics {

namespace {

constexpr float kWeldDistance = 0.5f * b2_linearSlop;  // Box2D's own weld distance
constexpr float kMinArea = 16.0f * b2_epsilon;         // well above Box2D's own limit
// Half a slop each way, so the shortest accepted box side is one full b2_linearSlop.
constexpr float kMinHalfExtent = 0.5f * b2_linearSlop;

// Positive when the path from p_o through p_a to p_b turns left, zero when the three points lie on
// one line.
float Cross(b2Vec2 p_o, b2Vec2 p_a, b2Vec2 p_b) {
  return b2Cross(p_a - p_o, p_b - p_o);
}

// Shoelace sum, with the modulo closing the last corner to the first. Anti-clockwise corners give
// a positive area, clockwise ones a negative area.
float Area(const std::vector<b2Vec2>& p_points) {
  float twice = 0;
  for (size_t i = 0; i < p_points.size(); ++i)
    twice += b2Cross(p_points[i], p_points[(i + 1) % p_points.size()]);
  return 0.5f * twice;
}

bool AllSane(const std::vector<b2Vec2>& p_points) {
  return std::all_of(p_points.begin(), p_points.end(), [](b2Vec2 p) { return Sane(p.x) && Sane(p.y); });
}

bool LinksLongEnough(const std::vector<b2Vec2>& p_points, bool p_loop) {
  // An open chain has one link fewer than points, while a loop adds the link from the last point
  // back to the first. With no points the subtraction would wrap round, so BuildChain tests the
  // count before calling this.
  const size_t links = p_loop ? p_points.size() : p_points.size() - 1;
  for (size_t i = 0; i < links; ++i)
    if (b2DistanceSquared(p_points[i], p_points[(i + 1) % p_points.size()]) <= b2_linearSlop * b2_linearSlop)
      return false;
  return true;
}

bool BuildPolygon(const PhysicsFixture& p_fixture, b2Vec2 p_offset, ShapeSet* out_shapes) {
  std::vector<b2Vec2> points = p_fixture.points;
  for (b2Vec2& point : points) point += p_offset;
  // Points that fail Sane never reach the sort in ConvexHull; they yield an empty hull and so
  // share the report below.
  const std::vector<b2Vec2> hull = AllSane(points) ? ConvexHull(points) : std::vector<b2Vec2>();
  if (hull.empty()) {
    ReportCheck("The polygon shape for fixture %d has no area", p_fixture.id);
    return false;
  }
  AddConvexPieces(hull, out_shapes->m_polygons);
  // AddConvexPieces may skip slivers, so a valid hull alone does not prove that a piece was made.
  return !out_shapes->m_polygons.empty();
}

bool BuildChain(const PhysicsFixture& p_fixture, b2Vec2 p_offset, ShapeSet* out_shapes) {
  std::vector<b2Vec2> points = p_fixture.points;
  for (b2Vec2& point : points) point += p_offset;
  const size_t least = p_fixture.chain_loop ? 3 : 2;
  if (points.size() < least || !AllSane(points) || !LinksLongEnough(points, p_fixture.chain_loop)) {
    ReportCheck("The chain shape for fixture %d needs %zu points or more, each apart from the next",
                p_fixture.id, least);
    return false;
  }
  if (p_fixture.chain_loop) {
    out_shapes->m_chain.CreateLoop(points.data(), int32(points.size()));
  } else {
    // Ghost ends continue the first and last links straight on.
    const b2Vec2 before = points[0] + (points[0] - points[1]);
    // For points (0,0) and (1,0) the ghosts are (-1,0) and (2,0).
    const b2Vec2 after = points.back() + (points.back() - points[points.size() - 2]);
    out_shapes->m_chain.CreateChain(points.data(), int32(points.size()), before, after);
  }
  return true;
}

}  // namespace

std::vector<b2Vec2> ConvexHull(std::vector<b2Vec2> p_points) {
  std::vector<b2Vec2> welded;
  // The first point of a close group is kept, and later ones are compared only with kept points,
  // so input order decides which corner survives.
  for (const b2Vec2& point : p_points) {
    const bool near = std::any_of(welded.begin(), welded.end(), [&](b2Vec2 p_kept) {
      return b2DistanceSquared(point, p_kept) < kWeldDistance * kWeldDistance;
    });
    if (!near) welded.push_back(point);
  }
  if (welded.size() < 3) return {};
  // The two passes below rely on this order, by x and then by y, to walk the lower side left to
  // right and the upper side back.
  std::sort(welded.begin(), welded.end(),
            [](b2Vec2 a, b2Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  // Andrew's monotone chain; collinear corners are dropped (<= 0).
  std::vector<b2Vec2> hull(2 * welded.size());
  size_t k = 0;
  for (const b2Vec2& point : welded) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], point) <= 0.0f) --k;
    hull[k++] = point;
  }
  // The walk back begins at the second-last point, since the last already ends the lower side. The
  // bound in lower stops the pops from removing that shared end.
  for (size_t i = welded.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && Cross(hull[k - 2], hull[k - 1], welded[i]) <= 0.0f) --k;
    hull[k++] = welded[i];
  }
  // The walk back ends on the starting point, which is therefore stored twice. A unit square
  // leaves k at 5 and keeps 4 corners.
  hull.resize(k - 1);
  if (hull.size() < 3 || Area(hull) <= kMinArea) return {};
  return hull;
}

void AddConvexPieces(const std::vector<b2Vec2>& p_hull, std::vector<b2PolygonShape>& r_pieces) {
  // A fan from the first corner: each piece holds up to six of its triangles.
  constexpr size_t kTrianglesPerPiece = b2_maxPolygonVertices - 2;
  // Neighbouring pieces share corner first and the diagonal to corner 0, so no gap opens between
  // them. With 10 corners and b2_maxPolygonVertices at 8, the pieces are 0 to 7, then 0, 7, 8 and
  // 9.
  for (size_t first = 1; first + 1 < p_hull.size(); first += kTrianglesPerPiece) {
    const size_t last = std::min(first + kTrianglesPerPiece, p_hull.size() - 1);
    std::vector<b2Vec2> piece{p_hull[0]};
    piece.insert(piece.end(), p_hull.begin() + std::ptrdiff_t(first),
                 p_hull.begin() + std::ptrdiff_t(last) + 1);
    // A sliver of a nearly straight run is left out rather than handed to Box2D degenerate.
    if (ConvexHull(piece).size() != piece.size()) continue;
    b2PolygonShape& shape = r_pieces.emplace_back();
    shape.Set(piece.data(), int32(piece.size()));
  }
}

// Pass a fresh ShapeSet: polygons are appended to m_polygons, and m_kind is set even when the
// build then fails.
bool BuildShapes(const PhysicsFixture& p_fixture, b2Vec2 p_offset, ShapeSet* out_shapes) {
  out_shapes->m_kind = p_fixture.shape;
  switch (p_fixture.shape) {
    case FixtureShape::Circle:
      if (!CheckValues("circle radius", {p_fixture.radius, p_offset.x, p_offset.y})) return false;
      // A negative radius counts as its absolute value, as negative box sizes do below.
      out_shapes->m_circle.m_radius = std::fabs(p_fixture.radius);
      out_shapes->m_circle.m_p = p_offset;
      return true;
    case FixtureShape::Box: {
      const float hx = std::fabs(p_fixture.half_width);
      const float hy = std::fabs(p_fixture.half_height);
      if (!CheckValues("box size", {hx, hy, p_offset.x, p_offset.y})) return false;
      if (hx < kMinHalfExtent || hy < kMinHalfExtent) {
        ReportCheck("The box shape for fixture %d has no area", p_fixture.id);
        return false;
      }
      out_shapes->m_polygons.emplace_back().SetAsBox(hx, hy, p_offset, 0.0f);
      return true;
    }
    case FixtureShape::Edge: {
      const b2Vec2 a = p_fixture.points[0] + p_offset;
      const b2Vec2 b = p_fixture.points[1] + p_offset;
      if (!CheckValues("edge points", {a.x, a.y, b.x, b.y})) return false;
      // The same limit as for chain links: a length of exactly one slop is refused too.
      if (b2DistanceSquared(a, b) <= b2_linearSlop * b2_linearSlop) {
        ReportCheck("The edge shape for fixture %d has no length", p_fixture.id);
        return false;
      }
      out_shapes->m_edge.SetTwoSided(a, b);
      return true;
    }
    case FixtureShape::Polygon:
      return BuildPolygon(p_fixture, p_offset, out_shapes);
    case FixtureShape::Chain:
      return BuildChain(p_fixture, p_offset, out_shapes);
    // The kind stays None, so ForEach visits nothing in this set.
    case FixtureShape::None:
      break;
  }
  return false;
}

}  // namespace physics
