// The collision built-ins: shape queries, places and positions, distances, and their list forms.
// Each converts its arguments, resolves the target (a number, an instance or object reference, a
// tilemap reference, or an array of them tried in order) and hands plain coordinates to the
// collision queries, or, for a tilemap, to the tilemap tests.
#include <algorithm>
#include <cmath>
#include <utility>

#include "runner/data/Data.h"
#include "runner/data/Ds_Containers.h"
#include "runner/script/Script.h"
#include "runner/world/Collision_Query.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/Instance_Iterator.h"
#include "runner/world/Spatial_Index.h"
#include "runner/world/Tilemap_Collision.h"
#include "runner/world/World_Builtins.h"

namespace world {

namespace {

using script::RValue;
using script::VVObjectBase;

// Turns the arguments of the collision built-ins into query calls and packs the answers into
// script values. For shapes, ReadShape fills a ShapeQuery and returns where the target argument
// sits; ForEachTarget then resolves that target and calls one callback for instances or another
// for tilemaps. A callback returning true ends the search, so single forms stop at their first
// Hit, while list forms return false throughout, gather a HitList and pass it to FinishList. The
// place functions share FirstPlaceHit, which InstancePlaceHit also offers outside this namespace.
// CollisionBuiltins binds script names to handlers.
constexpr uint32_t kRefTagObject = script::AssetTag(script::AssetKind::Object);
constexpr uint32_t kRefTagTilemap = script::AssetTag(script::AssetKind::Tilemap);
constexpr char kGenericName[] = "Collision test";

// Tries each target p_value names until a search returns true: p_search(target) for instances,
// p_tilemap(element id) for a tilemap reference. An array is tried element by element; a single
// reference that is neither an instance, an object nor a tilemap is reported under p_name and
// then searched by its index.
template <typename Search, typename TilemapSearch>
void ForEachTarget(RValue& p_value, const char* p_name, Search&& p_search, TilemapSearch&& p_tilemap) {
  // Handles one target value; p_alone is false for array elements, which keeps the report for
  // single references only. Both callbacks must return the same type, because this lambda's return
  // type is deduced from both calls.
  auto one = [&](RValue& p_target, bool p_alone) {
    if (script::IsKind(p_target, script::ValueKind::Ref)) {
      const uint32_t tag = script::RefTag(p_target);
      // A tilemap reference has to leave here, or its element id would be searched below as if it
      // were an instance or object number.
      if (tag == kRefTagTilemap) return p_tilemap(script::RefIndex(p_target));
      if (p_alone && tag != script::kRefTagInstance && tag != kRefTagObject)
        script::ReportRuntimeError(
            "%s being called with handle that isn't a tilemap, instance or object %d\n", p_name,
            int32_t(tag));
    }
    return p_search(script::RValueToInt32(p_target));
  };
  if (script::IsKind(p_value, script::ValueKind::Array)) {
    const int32_t length = script::ArrayLength(p_value);
    // Elements are tried in array order and missing ones are skipped. For [a, b, c], a match on b
    // returns before c is looked at. An element that is itself an array is not expanded but
    // converted to a number like any other value.
    for (int32_t i = 0; i < length; ++i)
      if (RValue* element = script::RValueArrayElement(&p_value, i); element && one(*element, false)) return;
    return;
  }
  one(p_value, true);
}

// What a query met: an instance, or a tilemap by its element id.
struct Hit {
  // At most one of the two fields is set; null together with -1 means nothing was met.
  CInstance* instance = nullptr;
  int32_t tilemap = -1;
};
using HitList = std::vector<Hit>;

void AddInstanceHits(const QueryHits& p_instances, HitList* r_hits) {
  for (CInstance* instance : p_instances) r_hits->push_back({instance, -1});
}

// The result of a single query: the instance's reference, the tilemap's, or noone.
void SetHitResult(RValue& r_result, const Hit& p_hit) {
  // Tilemaps are tested first because a null instance also has to reach SetInstanceResult, which
  // writes the answer for no hit.
  if (p_hit.tilemap >= 0) {
    script::RValueFree(&r_result);
    script::RValueInitRef(&r_result, kRefTagTilemap, p_hit.tilemap);
  } else {
    SetInstanceResult(r_result, p_hit.instance);
  }
}

// A shape with its coordinates and switches, as the built-ins give them.
enum class Shape { Point, Rectangle, Ellipse, Line };
// A point has both corners equal and a circle is stored as its bounding box, so the four
// coordinates are set for every shape.
struct ShapeQuery {
  Shape shape;
  float x1, y1, x2, y2;
  bool precise;
  bool not_me;
  VVObjectBase* self;
};

// With r_hits null the return value is the match; the list forms pass a vector and ignore the
// return value. The space is handed on only for rectangles and lines, as the other two queries
// take none. The final return covers a value outside the enum.
CInstance* RunQuery(const ShapeQuery& p_query, int32_t p_target, QueryHits* r_hits) {
  const int32_t space = SpatialTreeForInstance(p_query.self);
  switch (p_query.shape) {
    case Shape::Point:
      return CollisionPointQuery(p_query.self, p_query.x1, p_query.y1, p_target, p_query.precise,
                                 p_query.not_me, r_hits);
    case Shape::Rectangle:
      return CollisionRectangleQuery(p_query.self, p_query.x1, p_query.y1, p_query.x2, p_query.y2, space,
                                     p_target, p_query.precise, p_query.not_me, r_hits);
    case Shape::Ellipse:
      return CollisionEllipseQuery(p_query.self, p_query.x1, p_query.y1, p_query.x2, p_query.y2, p_target,
                                   p_query.precise, p_query.not_me, r_hits);
    case Shape::Line:
      return CollisionLineQuery(p_query.self, p_query.x1, p_query.y1, p_query.x2, p_query.y2, space, p_target,
                                p_query.precise, p_query.not_me, r_hits);
  }
  return nullptr;
}

// Uses the same coordinates as RunQuery, but self and not_me play no part against a tilemap, and a
// point test takes no precise switch.
bool RunTilemapQuery(const ShapeQuery& p_query, int32_t p_element) {
  switch (p_query.shape) {
    case Shape::Point:
      return TilemapPointPlace(p_query.x1, p_query.y1, p_element);
    case Shape::Rectangle:
      return TilemapCollisionRect(p_query.x1, p_query.y1, p_query.x2, p_query.y2, p_element, p_query.precise);
    case Shape::Ellipse:
      return TilemapCollisionEllipse(p_query.x1, p_query.y1, p_query.x2, p_query.y2, p_element,
                                     p_query.precise);
    case Shape::Line:
      return TilemapCollisionLine(p_query.x1, p_query.y1, p_query.x2, p_query.y2, p_element, p_query.precise);
  }
  return false;
}

// Reads the shape's coordinates (two for a point, three for a circle, four otherwise) from the
// front of the arguments and the two switches after the target. Returns the target's position.
int32_t ReadShape(Shape p_shape, bool p_circle, VVObjectBase* p_self, RValue* p_args, ShapeQuery* out_query) {
  ShapeQuery& query = *out_query;
  query.shape = p_shape;
  query.self = p_self;
  int32_t next = 0;
  if (p_shape == Shape::Point) {
    query.x1 = query.x2 = script::ArgumentToFloat(p_args, 0);
    query.y1 = query.y2 = script::ArgumentToFloat(p_args, 1);
    next = 2;
  } else if (p_circle) {
    const float x = script::ArgumentToFloat(p_args, 0), y = script::ArgumentToFloat(p_args, 1);
    const float r = script::ArgumentToFloat(p_args, 2);
    // Replaces the whole query, so both switches are false only until they are read below. A
    // circle at (100, 50) with radius 10 becomes the box (90, 40) to (110, 60), which the ellipse
    // queries then treat as a circle.
    query = {p_shape, x - r, y - r, x + r, y + r, false, false, p_self};
    next = 3;
  } else {
    query.x1 = script::ArgumentToFloat(p_args, 0);
    query.y1 = script::ArgumentToFloat(p_args, 1);
    query.x2 = script::ArgumentToFloat(p_args, 2);
    query.y2 = script::ArgumentToFloat(p_args, 3);
    next = 4;
  }
  // The target sits at next, with precise and not-me right after it. For a rectangle these are
  // arguments 4, 5 and 6.
  query.precise = script::ArgumentToBool(p_args, next + 1);
  // Not-me only means something when self is an instance.
  query.not_me = script::ArgumentToBool(p_args, next + 2) && AsInstance(p_self);
  return next;
}

// Appends the hits to a ds_list (instances and tilemaps as their references), nearest to (p_x, p_y)
// first when ordered; the result is the number of hits. A missing list is reported and changes
// nothing.
void FinishList(RValue& r_result, RValue* p_args, int32_t p_list_arg, bool p_ordered, float p_x, float p_y,
                HitList& p_hits) {
  data::CDS_List* list = data::FindDsListByIndex(script::RValueToInt32(p_args[p_list_arg]));
  if (!list) return;
  if (p_ordered) {
    // The squared distance is enough for ordering and saves a square root: offsets of 3 and 4 give
    // 25. Instances are measured from their x and y, not from their bounding box.
    auto distance = [&](const Hit& p_hit) {
      float x = 0, y = 0;
      if (p_hit.instance) {
        x = p_hit.instance->x;
        y = p_hit.instance->y;
      } else if (!TilemapPosition(p_hit.tilemap, &x, &y)) {
        // A tilemap whose position cannot be had counts as distance 0 and so sorts to the front.
        return 0.0f;
      }
      const float dx = x - p_x, dy = y - p_y;
      return dx * dx + dy * dy;
    };
    // The sort is not stable, so hits at equal distance may come out in any order.
    std::sort(p_hits.begin(), p_hits.end(),
              [&](const Hit& p_a, const Hit& p_b) { return distance(p_a) < distance(p_b); });
  }
  for (const Hit& hit : p_hits) {
    RValue value;
    if (hit.instance)
      script::RValueInitRef(&value, script::kRefTagInstance, hit.instance->id);
    else
      script::RValueInitRef(&value, kRefTagTilemap, hit.tilemap);
    list->Add(value);
  }
  script::RValueFree(&r_result);
  // Counts the hits of this call, not the list's size: a list of 2 entries that gains 3 gives 3.
  script::RValueInitReal(&r_result, double(p_hits.size()));
}

// Ellipse and circle queries pass false, so a bad handle there is reported under the generic text
// instead of the built-in's own name.
const char* NameOrGeneric(bool p_named) {
  return p_named ? script::CurrentBuiltinName() : kGenericName;
}

// The single shape queries: the first match of the first target that has one, or noone.
template <Shape kShape, bool kCircle = false>
void SingleQuery(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  ShapeQuery query{};
  const int32_t target_arg = ReadShape(kShape, kCircle, p_self, p_args, &query);
  Hit found;
  ForEachTarget(
      p_args[target_arg], NameOrGeneric(kShape != Shape::Ellipse),
      [&](int32_t p_target) { return (found.instance = RunQuery(query, p_target, nullptr)) != nullptr; },
      [&](int32_t p_element) {
        if (!RunTilemapQuery(query, p_element)) return false;
        found.tilemap = p_element;
        return true;
      });
  SetHitResult(r_result, found);
}

// The list forms: every match of every target, then (list, ordered) after the switches.
template <Shape kShape, bool kCircle = false>
void ListQuery(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  ShapeQuery query{};
  const int32_t target_arg = ReadShape(kShape, kCircle, p_self, p_args, &query);
  HitList hits;
  ForEachTarget(
      p_args[target_arg], NameOrGeneric(kShape != Shape::Ellipse),
      [&](int32_t p_target) {
        // A fresh vector for each target keeps earlier matches from being added to hits a second
        // time. Duplicates across targets are not removed: an instance matched through two array
        // elements is listed twice.
        QueryHits instances;
        RunQuery(query, p_target, &instances);
        AddInstanceHits(instances, &hits);
        return false;
      },
      [&](int32_t p_element) {
        if (RunTilemapQuery(query, p_element)) hits.push_back({nullptr, p_element});
        return false;
      });
  // The order's reference point: the point, the circle's centre, the box's centre, the line's start.
  float x = query.x1, y = query.y1;
  // A line or point keeps its first coordinate pair. A box from (0, 0) to (10, 20) is ordered from
  // (5, 10), and a circle's stored box gives back its centre.
  if (kShape == Shape::Rectangle || kShape == Shape::Ellipse) {
    x = (query.x1 + query.x2) / 2;
    y = (query.y1 + query.y2) / 2;
  }
  // The list and the ordering switch follow target, precise and not-me. For a point the target is
  // argument 2, so these are arguments 5 and 6 of the 7 registered.
  FinishList(r_result, p_args, target_arg + 3, script::ArgumentToBool(p_args, target_arg + 4), x, y, hits);
}

// -1 and -2 given as plain numbers name self and other.
int32_t SelfOrOther(const RValue& p_value, int32_t p_target, VVObjectBase* p_self, VVObjectBase* p_other) {
  // The kind is taken from the script value and not from the converted number, so a reference
  // whose index is -1 or -2 is left alone. The number also stays unchanged when self or other is
  // not an instance.
  if (!script::IsNumberKind(p_value)) return p_target;
  if (p_target == -1 && AsInstance(p_self)) return AsInstance(p_self)->id;
  if (p_target == -2 && AsInstance(p_other)) return AsInstance(p_other)->id;
  return p_target;
}

// Self placed at (x, y) against a tilemap; a caller that is not an instance meets no tilemap.
bool PlaceMeetsTilemap(VVObjectBase* p_self, float p_x, float p_y, int32_t p_element) {
  CInstance* self = AsInstance(p_self);
  return self && TilemapInstancePlace(*self, p_x, p_y, p_element, true);
}

// The first thing self placed at (x, y) meets of the target, searched under p_name.
Hit FirstPlaceHit(VVObjectBase* p_self, float p_x, float p_y, RValue& p_target, const char* p_name) {
  // The array's order decides the answer, not distance: a tilemap listed before an instance wins
  // when both are met.
  Hit found;
  ForEachTarget(
      p_target, p_name,
      [&](int32_t p_one) {
        return (found.instance = InstancePlaceQuery(p_self, p_x, p_y, p_one, nullptr)) != nullptr;
      },
      [&](int32_t p_element) {
        if (!PlaceMeetsTilemap(p_self, p_x, p_y, p_element)) return false;
        found.tilemap = p_element;
        return true;
      });
  return found;
}

// Element id 0 counts as a tilemap hit; only negative ids mean none.
bool IsHit(const Hit& p_hit) {
  return p_hit.instance || p_hit.tilemap >= 0;
}

void InstancePlace(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  const float x = script::ArgumentToFloat(p_args, 0), y = script::ArgumentToFloat(p_args, 1);
  SetHitResult(r_result, FirstPlaceHit(p_self, x, y, p_args[2], kGenericName));
}

void InstancePlaceList(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  const float x = script::ArgumentToFloat(p_args, 0), y = script::ArgumentToFloat(p_args, 1);
  HitList hits;
  ForEachTarget(
      p_args[2], script::CurrentBuiltinName(),
      [&](int32_t p_target) {
        QueryHits instances;
        InstancePlaceQuery(p_self, x, y, p_target, &instances);
        AddInstanceHits(instances, &hits);
        return false;
      },
      [&](int32_t p_element) {
        if (PlaceMeetsTilemap(p_self, x, y, p_element)) hits.push_back({nullptr, p_element});
        return false;
      });
  // Distances are taken from the tested position, which may differ from where self currently
  // stands.
  FinishList(r_result, p_args, 3, script::ArgumentToBool(p_args, 4), x, y, hits);
}

void PlaceMeetingBuiltin(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int, RValue* p_args) {
  const float x = script::ArgumentToFloat(p_args, 0), y = script::ArgumentToFloat(p_args, 1);
  bool met = false;
  // A plain number goes straight to PlaceMeeting after -1 and -2 are replaced by the ids of self
  // and other. References and arrays take the target search instead, where no such replacement
  // happens.
  if (script::IsNumberKind(p_args[2]))
    met =
        PlaceMeeting(p_self, SelfOrOther(p_args[2], script::RValueToInt32(p_args[2]), p_self, p_other), x, y);
  else
    met = IsHit(FirstPlaceHit(p_self, x, y, p_args[2], kGenericName));
  script::RValueFree(&r_result);
  script::RValueInitBool(&r_result, met);
}

void PlaceEmptyBuiltin(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int p_argc, RValue* p_args) {
  const float x = script::ArgumentToFloat(p_args, 0), y = script::ArgumentToFloat(p_args, 1);
  // The target is an optional third argument, so p_args[2] may be read only when p_argc says it
  // was passed. Without it the test runs against all instances.
  const bool empty = p_argc < 3 ? PlaceEmpty(p_self, x, y, kTargetAllInstances)
                                : !IsHit(FirstPlaceHit(p_self, x, y, p_args[2], kGenericName));
  script::RValueFree(&r_result);
  script::RValueInitBool(&r_result, empty);
}

void PlaceFreeBuiltin(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  const bool free = PlaceFree(p_self, script::ArgumentToFloat(p_args, 0), script::ArgumentToFloat(p_args, 1));
  script::RValueFree(&r_result);
  script::RValueInitBool(&r_result, free);
}

// True when the value lies within 0.001 of a multiple of the snap (a snap of 0 or less always does).
bool IsSnapped(double p_value, double p_snap) {
  // Written as a negated comparison so that a NaN snap also returns here, and so that the division
  // below never sees 0.
  if (!(p_snap > 0)) return true;
  // For value 32.0004 and snap 16 the nearest multiple is 32, and the difference of 0.0004 passes.
  // For value 40 the quotient 2.5 rounds to 2 in the default rounding mode, which leaves a
  // difference of 8, so it fails.
  return std::fabs(p_value - std::nearbyint(p_value / p_snap) * p_snap) < 0.001;
}

void PlaceSnapped(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  const double hsnap = script::ArgumentToReal(p_args, 0), vsnap = script::ArgumentToReal(p_args, 1);
  const CInstance* self = AsInstance(p_self);
  // A caller that is not an instance has no position, so the answer is false whatever the snaps
  // are.
  const bool snapped = self && IsSnapped(self->x, hsnap) && IsSnapped(self->y, vsnap);
  script::RValueFree(&r_result);
  script::RValueInitBool(&r_result, snapped);
}

void InstancePosition(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  const float x = script::ArgumentToFloat(p_args, 0), y = script::ArgumentToFloat(p_args, 1);
  Hit found;
  ForEachTarget(
      p_args[2], script::CurrentBuiltinName(),
      [&](int32_t p_target) {
        // Self serves only to choose the space to search; it is not passed on, so the query cannot
        // leave it out.
        return (found.instance = InstancePositionQuery(x, y, SpatialTreeForInstance(p_self), p_target,
                                                       nullptr)) != nullptr;
      },
      [&](int32_t p_element) {
        if (!TilemapPointPlace(x, y, p_element)) return false;
        found.tilemap = p_element;
        return true;
      });
  SetHitResult(r_result, found);
}

// Registered with four arguments: the ordering switch is a fifth, read only when given.
void InstancePositionList(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int p_argc, RValue* p_args) {
  const float x = script::ArgumentToFloat(p_args, 0), y = script::ArgumentToFloat(p_args, 1);
  HitList hits;
  ForEachTarget(
      p_args[2], script::CurrentBuiltinName(),
      [&](int32_t p_target) {
        QueryHits instances;
        InstancePositionQuery(x, y, SpatialTreeForInstance(p_self), p_target, &instances);
        AddInstanceHits(instances, &hits);
        return false;
      },
      [&](int32_t p_element) {
        if (TilemapPointPlace(x, y, p_element)) hits.push_back({nullptr, p_element});
        return false;
      });
  // The argument count is tested first, so the fifth argument is never read when the script gave
  // only four.
  FinishList(r_result, p_args, 3, p_argc > 4 && script::ArgumentToBool(p_args, 4), x, y, hits);
}

void PositionMeeting(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int, RValue* p_args) {
  const float x = script::ArgumentToFloat(p_args, 0), y = script::ArgumentToFloat(p_args, 1);
  bool met = false;
  ForEachTarget(
      p_args[2], script::CurrentBuiltinName(),
      [&](int32_t p_target) {
        // The kind is checked on the whole argument, so -1 and -2 are replaced only when passed as
        // a plain number; for an array the elements go through unchanged.
        const int32_t target = SelfOrOther(p_args[2], p_target, p_self, p_other);
        // The comparison binds tighter than the assignment, so met receives the boolean, which
        // also ends the search. Precise testing is on and not-me is off, so self can be the
        // instance met.
        return met = CollisionPointQuery(p_self, x, y, target, true, false, nullptr) != nullptr;
      },
      [&](int32_t p_element) { return met = TilemapPointPlace(x, y, p_element); });
  script::RValueFree(&r_result);
  script::RValueInitBool(&r_result, met);
}

void PositionEmptyBuiltin(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  const bool empty = PositionEmpty(script::ArgumentToFloat(p_args, 0), script::ArgumentToFloat(p_args, 1),
                                   SpatialTreeForInstance(p_self));
  script::RValueFree(&r_result);
  script::RValueInitBool(&r_result, empty);
}

void PositionDestroyBuiltin(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  PositionDestroy(script::ArgumentToFloat(p_args, 0), script::ArgumentToFloat(p_args, 1));
}

void PositionChangeBuiltin(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  PositionChange(script::ArgumentToFloat(p_args, 0), script::ArgumentToFloat(p_args, 1),
                 script::RValueToInt32(p_args[2]), script::ArgumentToBool(p_args, 3));
}

// The gap between two intervals; 0 when they overlap.
double Gap(float p_low_a, float p_high_a, float p_low_b, float p_high_b) {
  // Intervals 0 to 10 and 15 to 20 give 5, in either order. Edges that just touch give 0, because
  // the comparison is strict.
  if (p_high_a < p_low_b) return double(p_low_b) - p_high_a;
  if (p_high_b < p_low_a) return double(p_low_a) - p_high_b;
  return 0;
}

void DistanceToObject(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int, RValue* p_args) {
  // This value is returned unchanged when self is not an instance or no other live instance
  // matches, and it also caps larger distances.
  double best = 1000000;
  CInstance* self = AsInstance(p_self);
  if (self) {
    self->RefreshBoundingBox(true);
    InstanceIterator it(script::RValueToInt32(p_args[0]), p_self, p_other, false);
    for (VVObjectBase* current = it.Current(); current; current = it.Current()) {
      // The iterator moves on before the instance is examined; otherwise the continue below would
      // meet the same instance forever.
      it.Advance();
      CInstance* instance = AsInstance(current);
      if (!instance || instance == self || !instance->IsLive()) continue;
      // Both boxes must be refreshed before the gaps are read, or the distance could come from an
      // outdated position. Self was refreshed once before the loop.
      instance->RefreshBoundingBox(true);
      const double dx = Gap(self->bbox_left, self->bbox_right, instance->bbox_left, instance->bbox_right);
      const double dy = Gap(self->bbox_top, self->bbox_bottom, instance->bbox_top, instance->bbox_bottom);
      // Gaps of 3 across and 4 down give 5. Boxes that overlap on both axes give 0, and with
      // overlap on one axis only the other gap counts.
      best = std::min(best, std::sqrt(dx * dx + dy * dy));
    }
  }
  script::RValueFree(&r_result);
  script::RValueInitReal(&r_result, best);
}

void DistanceToPoint(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  const double x = script::ArgumentToReal(p_args, 0), y = script::ArgumentToReal(p_args, 1);
  // Stays 0 when self is not an instance, unlike DistanceToObject, which then returns its large
  // starting value.
  double distance = 0;
  if (CInstance* self = AsInstance(p_self)) {
    self->RefreshBoundingBox(true);
    // Measures to the nearest edge, and is 0 between the edges. For a box from 10 to 20, x = 25
    // gives 5 and x = 4 gives -6; the sign disappears when squared.
    const double dx = x < self->bbox_left    ? x - self->bbox_left
                      : x > self->bbox_right ? x - self->bbox_right
                                             : 0;
    const double dy = y < self->bbox_top      ? y - self->bbox_top
                      : y > self->bbox_bottom ? y - self->bbox_bottom
                                              : 0;
    distance = std::sqrt(dx * dx + dy * dy);
  }
  script::RValueFree(&r_result);
  script::RValueInitReal(&r_result, distance);
}

}  // namespace

// Writes r_hit only on success and does not free its old content first, so the caller must pass a
// value that holds nothing needing release. After false the value is as it was.
bool InstancePlaceHit(VVObjectBase* p_self, float p_x, float p_y, RValue& p_target, RValue* r_hit) {
  const Hit found = FirstPlaceHit(p_self, p_x, p_y, p_target, kGenericName);
  if (!IsHit(found)) return false;
  if (found.instance)
    script::RValueInitRef(r_hit, script::kRefTagInstance, found.instance->id);
  else
    script::RValueInitRef(r_hit, kRefTagTilemap, found.tilemap);
  return true;
}

std::span<const WorldBuiltinRow> CollisionBuiltins() {
  // The rows are static so that the returned span stays valid after the call. The number is the
  // registered argument count and must agree with what the handler reads: collision_rectangle
  // takes four coordinates, the target and two switches, so 7, and its list form adds the list and
  // the ordering switch, so 9.
  static constexpr WorldBuiltinRow kRows[] = {
      {"place_free", 2, PlaceFreeBuiltin},
      {"place_empty", 2, PlaceEmptyBuiltin},
      {"place_meeting", 3, PlaceMeetingBuiltin},
      {"place_snapped", 2, PlaceSnapped},
      {"distance_to_point", 2, DistanceToPoint},
      {"distance_to_object", 1, DistanceToObject},
      {"collision_point", 5, SingleQuery<Shape::Point>},
      {"collision_point_list", 7, ListQuery<Shape::Point>},
      {"collision_rectangle", 7, SingleQuery<Shape::Rectangle>},
      {"collision_rectangle_list", 9, ListQuery<Shape::Rectangle>},
      {"collision_circle", 6, SingleQuery<Shape::Ellipse, true>},
      {"collision_circle_list", 8, ListQuery<Shape::Ellipse, true>},
      {"collision_ellipse", 7, SingleQuery<Shape::Ellipse>},
      {"collision_ellipse_list", 9, ListQuery<Shape::Ellipse>},
      {"collision_line", 7, SingleQuery<Shape::Line>},
      {"collision_line_list", 9, ListQuery<Shape::Line>},
      {"instance_position", 3, InstancePosition},
      {"instance_position_list", 4, InstancePositionList},
      {"instance_place", 3, InstancePlace},
      {"instance_place_list", 5, InstancePlaceList},
      {"position_empty", 2, PositionEmptyBuiltin},
      {"position_meeting", 3, PositionMeeting},
      {"position_destroy", 2, PositionDestroyBuiltin},
      {"position_change", 4, PositionChangeBuiltin},
  };
  return kRows;
}

}  // namespace world
