#pragma once
// Instance geometry: the axis-aligned bounding box an instance keeps, and the oriented box of
// its mask.
//
// The oriented box holds four corners in this order: (L, T), (R, T), (R, B), (L, B) of the
// local mask box after the instance's rotation. Separating-axis tests take a quadrilateral's
// axes from the normals of its edges corner 0 -> 1 and corner 1 -> 2; the normal of an edge
// (dx, dy) is (-dy, dx) over the edge's length. Every test is written as "apart when", so an
// edge of zero length (NaN axes) never separates and the oriented stage passes.
//
// Threads: main thread only.

#include <cstdint>

namespace world {

// The four edges of an axis-aligned box, in the instance's field order.
struct BBox {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};

struct Point2 {
  float x = 0;
  float y = 0;
};

struct Interval {
  float min = 0;
  float max = 0;
};

// The smallest and largest dot product of the points with p_axis.
Interval ProjectPolygon(const Point2* p_points, int32_t p_count, Point2 p_axis);

struct OrientedBox {
  Point2 corners[4];

  // True unless one of the four axes (two from each quadrilateral) separates them; touching
  // counts as overlap.
  [[nodiscard]] bool Overlaps(const Point2 (&p_quad)[4]) const;
  [[nodiscard]] bool Overlaps(const OrientedBox& p_other) const { return Overlaps(p_other.corners); }
  // The ellipse centred at (cx, cy) with radii rx, ry, stretched into a circle of radius |ry|.
  [[nodiscard]] bool OverlapsEllipse(float p_cx, float p_cy, float p_rx, float p_ry) const;
  // On the box's two axes and on the line's normal.
  [[nodiscard]] bool OverlapsLine(float p_x1, float p_y1, float p_x2, float p_y2) const;
  // On both axes, ends included.
  [[nodiscard]] bool ContainsPoint(float p_x, float p_y) const;
};

}  // namespace world
