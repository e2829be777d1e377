#pragma once
// Shape queries for collision tests: a table row naming a point, rectangle, ellipse or line and
// the instance it should meet, and the world's query that answers it.

#include <cstdint>

#include "runner/world/Collision_Query.h"

namespace world::testing_support {

enum class Shape { Point, Rectangle, Ellipse, Line };

struct ShapeCase {
  const char* what;
  Shape shape;
  float x1, y1, x2, y2;  // a point uses x1, y1
  bool precise;
  int expected;  // which instance of the test's list it meets; 0 for none
};

// The first instance of p_target (in collision space 0) that the case's shape meets.
inline CInstance* QueryShape(const ShapeCase& p_case, int32_t p_target) {
  const ShapeCase& c = p_case;
  switch (c.shape) {
    case Shape::Point:
      return CollisionPointQuery(nullptr, c.x1, c.y1, p_target, c.precise, false, nullptr);
    case Shape::Rectangle:
      return CollisionRectangleQuery(nullptr, c.x1, c.y1, c.x2, c.y2, 0, p_target, c.precise, false, nullptr);
    case Shape::Ellipse:
      return CollisionEllipseQuery(nullptr, c.x1, c.y1, c.x2, c.y2, p_target, c.precise, false, nullptr);
    case Shape::Line:
      return CollisionLineQuery(nullptr, c.x1, c.y1, c.x2, c.y2, 0, p_target, c.precise, false, nullptr);
  }
  return nullptr;
}

}  // namespace world::testing_support
