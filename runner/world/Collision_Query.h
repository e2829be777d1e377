#pragma once
// Collision queries: the instances that meet a point, a rectangle, an ellipse, a line or a
// caller placed elsewhere, found by a linear scan or through the spatial index.
//
// Targets: -3 every instance; above 99999 one instance by id; any other value an object index,
// meaning the instances of that object and of its descendants. A negative target other than -3
// matches nothing. Candidates that are deleted, deactivated or pending a managed destroy never
// match.
//
// Lazy index: objects enter the trees the first time a query names them
// (EnsureObjectInSpatialIndex); a query for every instance enters every object once. From then
// on the index keeps their instances' entries up to date as they move, and every tree search
// flushes the pending box refreshes first.
//
// Results: without a hit list a query returns the first match (list order for scans, tree order
// for searches); with one it appends every match and returns null.
//
// Not re-entrant: a shape test never starts another query. Main thread only.

#include <cstdint>
#include <vector>

#include "runner/world/Instance_Class.h"

namespace script {
class VVObjectBase;
}

namespace world {

class CInstance;
class CObjectDef;

using QueryHits = std::vector<CInstance*>;

// How a target is to be searched.
enum class IndexPlan : int32_t {
  Nothing = -1,      // nothing can match
  SearchTrees = 1,   // its instances are in the trees
  ScanLinearly = 2,  // walk its instances
};

// Moves an instance to a trial place for a scope, its box computed there without touching the
// index; puts the position and the box back on every exit.
class TrialPlace {
 public:
  TrialPlace(CInstance& p_instance, float p_x, float p_y)
      : m_instance(p_instance),
        m_x(p_instance.x),
        m_y(p_instance.y),
        m_box(p_instance.Box()),
        m_dirty(p_instance.flags & kInstanceBBoxDirty) {
    p_instance.SetPosition(p_x, p_y);
    p_instance.ComputeBoundingBox(false);
  }
  ~TrialPlace() {
    m_instance.SetPosition(m_x, m_y);
    m_instance.bbox_left = m_box.left;
    m_instance.bbox_top = m_box.top;
    m_instance.bbox_right = m_box.right;
    m_instance.bbox_bottom = m_box.bottom;
    m_instance.flags = (m_instance.flags & ~kInstanceBBoxDirty) | m_dirty;
  }
  TrialPlace(const TrialPlace&) = delete;
  TrialPlace& operator=(const TrialPlace&) = delete;

 private:
  CInstance& m_instance;
  float m_x;
  float m_y;
  BBox m_box;
  uint32_t m_dirty;
};

// Enters the target's instances into the trees when that is worth it, and says how to search.
// out_object (may be null) receives the target's object when it names one.
[[nodiscard]] IndexPlan EnsureObjectInSpatialIndex(int32_t p_target, CObjectDef** out_object);

// The shape queries. p_self is the caller (any collected object, or null); p_not_me excludes
// it when it is an instance. The rectangle and line queries see only instances of p_space.
CInstance* CollisionPointQuery(script::VVObjectBase* p_self, float p_x, float p_y, int32_t p_target,
                               bool p_precise, bool p_not_me, QueryHits* r_hits);
CInstance* CollisionRectangleQuery(script::VVObjectBase* p_self, float p_x1, float p_y1, float p_x2,
                                   float p_y2, int32_t p_space, int32_t p_target, bool p_precise,
                                   bool p_not_me, QueryHits* r_hits);
// The ellipse inscribed in the box (x1, y1) - (x2, y2).
CInstance* CollisionEllipseQuery(script::VVObjectBase* p_self, float p_x1, float p_y1, float p_x2, float p_y2,
                                 int32_t p_target, bool p_precise, bool p_not_me, QueryHits* r_hits);
CInstance* CollisionLineQuery(script::VVObjectBase* p_self, float p_x1, float p_y1, float p_x2, float p_y2,
                              int32_t p_space, int32_t p_target, bool p_precise, bool p_not_me,
                              QueryHits* r_hits);

// The instances of the target (other than the caller, in the caller's space) that the caller
// would meet at (p_x, p_y). The caller is put back exactly as it was, box included. A caller
// that is not an instance raises "current self is not an instance" and finds nothing.
CInstance* InstancePlaceQuery(script::VVObjectBase* p_self, float p_x, float p_y, int32_t p_target,
                              QueryHits* r_hits);
// The instances of the target in p_space whose precise shape covers the point.
CInstance* InstancePositionQuery(float p_x, float p_y, int32_t p_space, int32_t p_target, QueryHits* r_hits);

// True when the caller at (p_x, p_y) meets no instance of the target; true without a room, for
// a target naming no object, and (after the error) for a caller that is not an instance.
[[nodiscard]] bool PlaceEmpty(script::VVObjectBase* p_self, float p_x, float p_y, int32_t p_target);
// True when the caller at (p_x, p_y) meets no solid instance of its space but itself.
[[nodiscard]] bool PlaceFree(script::VVObjectBase* p_self, float p_x, float p_y);
// True when InstancePlaceQuery finds something; false (after the error) for a non-instance.
[[nodiscard]] bool PlaceMeeting(script::VVObjectBase* p_self, int32_t p_target, float p_x, float p_y);
// True when no instance of p_space covers the point.
[[nodiscard]] bool PositionEmpty(float p_x, float p_y, int32_t p_space);

}  // namespace world
