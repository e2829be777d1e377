#include "runner/world/Collision_Query.h"

#include <algorithm>

#include "runner/script/Script.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Room_Main.h"
#include "runner/world/Spatial_Index.h"
#include "runner/world/Spatial_Tree.h"
#include "runner/world/World.h"

namespace world {

namespace {

// Tree searches look this far beyond the query box: the shape tests allow a margin of one pixel
// on the right and bottom edges when boxes are inclusive pixel ranges.
constexpr float kSearchMargin = 1.0f;

bool IsInstanceId(int32_t p_target) {
  return p_target >= kFirstInstanceId;
}

bool TargetMatches(const CInstance* p_candidate, int32_t p_target) {
  if (p_target == kTargetAllInstances) return true;
  if (IsInstanceId(p_target)) return p_candidate->id == p_target;
  return p_candidate->object_index == p_target ||
         (p_candidate->object && p_candidate->object->IsDescendantOf(p_target));
}

// Gathers matches: the first one ends the query unless every match is wanted.
struct Matches {
  QueryHits* hits;
  CInstance* first = nullptr;

  // True when the query should stop.
  bool Add(CInstance* p_instance) {
    if (hits) {
      hits->push_back(p_instance);
      return false;
    }
    first = p_instance;
    return true;
  }
};

// Walks the target's instances in list order until p_visit returns true. -3 walks the room's
// active list, an id its instance, an object index the object's family list.
template <typename Visit>
void ScanTarget(int32_t p_target, Visit&& p_visit) {
  CRoom* room = CurrentRoom();
  if (!room) return;
  if (p_target == kTargetAllInstances) {
    for (CInstance* instance = room->active.first; instance;) {
      CInstance* next = instance->room_list_next;
      if (p_visit(instance)) return;
      instance = next;
    }
  } else if (IsInstanceId(p_target)) {
    if (CInstance* instance = FindInstanceById(p_target)) p_visit(instance);
  } else if (CObjectDef* object = p_target >= 0 ? FindObjectByIndex(p_target) : nullptr) {
    for (InstanceList::Node* node = object->family_instances.head; node;) {
      InstanceList::Node* next = node->next;
      if (p_visit(node->instance)) return;
      node = next;
    }
  }
}

SpatialRect SearchRect(float p_x1, float p_y1, float p_x2, float p_y2) {
  return {std::min(p_x1, p_x2) - kSearchMargin, std::min(p_y1, p_y2) - kSearchMargin,
          std::max(p_x1, p_x2) + kSearchMargin, std::max(p_y1, p_y2) + kSearchMargin};
}

// Visits the entries of tree p_space whose boxes meet p_rect until p_visit returns true; the
// pending box refreshes are flushed first.
template <typename Visit>
void SearchTree(int32_t p_space, const SpatialRect& p_rect, Visit&& p_visit) {
  FlushBBoxRefreshList();
  RTree* tree = SpatialTreeGet(p_space);
  if (!tree) return;
  auto keep_going = [&](CInstance* p_instance) { return !p_visit(p_instance); };
  tree->ForEachOverlap(p_rect, keep_going);
}

// Enters an instance's box in the tree of its space.
void InsertInstance(CInstance* p_instance) {
  p_instance->RefreshBoundingBox(false);
  const BBox box = p_instance->Box();
  SpatialIndexInsertBox(SpatialTreeGet(SpatialTreeOf(p_instance)), std::min(box.left, box.right),
                        std::min(box.top, box.bottom), std::max(box.left, box.right),
                        std::max(box.top, box.bottom), p_instance);
}

bool ObjectIsIndexed(const CObjectDef* p_object) {
  return p_object->flags & (kObjectCollides | kObjectKeptInSpatialIndex);
}

// A shape query over the target: candidates that are live, not the excluded caller, in the
// space when one is given (-1: any), and pass p_test.
template <typename Test>
CInstance* RunShapeQuery(int32_t p_target, const CInstance* p_excluded, int32_t p_space, IndexPlan p_plan,
                         const SpatialRect& p_rect, QueryHits* r_hits, Test&& p_test) {
  Matches matches{r_hits};
  auto consider = [&](CInstance* p_candidate) {
    if (!p_candidate->IsLive() || p_candidate == p_excluded || CollisionFilterHook(p_candidate)) return false;
    if (p_space >= 0 && SpatialTreeOf(p_candidate) != p_space) return false;
    if (!TargetMatches(p_candidate, p_target) || !p_test(p_candidate)) return false;
    return matches.Add(p_candidate);
  };
  if (p_plan == IndexPlan::ScanLinearly)
    ScanTarget(p_target, consider);
  else if (p_plan == IndexPlan::SearchTrees)
    SearchTree(p_space, p_rect, consider);
  return matches.first;
}

// The caller excluded by not-me: self when it is an instance and not-me is asked for.
CInstance* Excluded(script::VVObjectBase* p_self, bool p_not_me) {
  return p_not_me ? AsInstance(p_self) : nullptr;
}

CInstance* RequireCaller(script::VVObjectBase* p_self) {
  CInstance* caller = AsInstance(p_self);
  if (!caller) script::ReportRuntimeError("current self is not an instance");
  return caller;
}

// The caller at (p_x, p_y) against the target's instances of its space.
CInstance* PlaceQuery(CInstance& p_caller, float p_x, float p_y, int32_t p_target, QueryHits* r_hits) {
  const IndexPlan plan = EnsureObjectInSpatialIndex(p_target, nullptr);
  if (plan == IndexPlan::Nothing) return nullptr;
  if (plan == IndexPlan::SearchTrees) {
    FlushBBoxRefreshList();
    p_caller.RefreshBoundingBox(true);
  }
  TrialPlace trial(p_caller, p_x, p_y);
  const BBox box = p_caller.Box();
  auto meets = [&](CInstance* p_candidate) { return p_caller.CollidesWithInstance(p_candidate, true); };
  return RunShapeQuery(p_target, &p_caller, SpatialTreeOf(&p_caller), plan,
                       SearchRect(box.left, box.top, box.right, box.bottom), r_hits, meets);
}

}  // namespace

IndexPlan EnsureObjectInSpatialIndex(int32_t p_target, CObjectDef** out_object) {
  CObjectDef* object = p_target >= 0 && !IsInstanceId(p_target) ? FindObjectByIndex(p_target) : nullptr;
  if (out_object) *out_object = object;
  SpatialIndexSwitches& switches = GetSpatialIndexSwitches();
  if (IsInstanceId(p_target) || (switches.rollback_running && object && (object->flags & kObjectManaged)))
    return IndexPlan::ScanLinearly;
  const uint32_t skip = SpatialIndexSkipMask();
  if (p_target == kTargetAllInstances) {
    if (switches.index_everything) return IndexPlan::SearchTrees;
    switches.index_everything = true;
    ForEachObject([&](CObjectDef* p_object) {
      if (ObjectIsIndexed(p_object)) return;
      p_object->flags |= kObjectKeptInSpatialIndex;
      for (InstanceList::Node* node = p_object->own_instances.head; node; node = node->next)
        if (!(node->instance->flags & skip) && node->instance->CollisionSprite())
          InsertInstance(node->instance);
    });
    return IndexPlan::SearchTrees;
  }
  if (!object || object->family_instances.count == 0) return IndexPlan::Nothing;
  const int32_t count = object->family_instances.count;
  if (count < SpatialTreeGet(0)->RootLevel() || count < SpatialTreeGet(1)->RootLevel())
    return IndexPlan::ScanLinearly;
  if (ObjectIsIndexed(object) || switches.index_everything) return IndexPlan::SearchTrees;
  MarkObjectIndexed(object);
  for (InstanceList::Node* node = object->family_instances.head; node; node = node->next)
    if (!(node->instance->flags & skip)) InsertInstance(node->instance);
  return IndexPlan::SearchTrees;
}

CInstance* CollisionPointQuery(script::VVObjectBase* p_self, float p_x, float p_y, int32_t p_target,
                               bool p_precise, bool p_not_me, QueryHits* r_hits) {
  CInstance* excluded = Excluded(p_self, p_not_me);
  if (excluded && p_target == excluded->id) return nullptr;
  auto test = [&](CInstance* p_candidate) { return p_candidate->CollisionPoint(p_x, p_y, p_precise); };
  return RunShapeQuery(p_target, excluded, -1, IndexPlan::ScanLinearly, {}, r_hits, test);
}

CInstance* CollisionEllipseQuery(script::VVObjectBase* p_self, float p_x1, float p_y1, float p_x2, float p_y2,
                                 int32_t p_target, bool p_precise, bool p_not_me, QueryHits* r_hits) {
  CInstance* excluded = Excluded(p_self, p_not_me);
  if (excluded && p_target == excluded->id) return nullptr;
  auto test = [&](CInstance* p_candidate) {
    return p_candidate->CollisionEllipse(p_x1, p_y1, p_x2, p_y2, p_precise);
  };
  return RunShapeQuery(p_target, excluded, -1, IndexPlan::ScanLinearly, {}, r_hits, test);
}

CInstance* CollisionRectangleQuery(script::VVObjectBase* p_self, float p_x1, float p_y1, float p_x2,
                                   float p_y2, int32_t p_space, int32_t p_target, bool p_precise,
                                   bool p_not_me, QueryHits* r_hits) {
  CInstance* excluded = Excluded(p_self, p_not_me);
  if (excluded && p_target == excluded->id) return nullptr;
  const IndexPlan plan = EnsureObjectInSpatialIndex(p_target, nullptr);
  auto test = [&](CInstance* p_candidate) {
    return p_candidate->CollisionRectangle(p_x1, p_y1, p_x2, p_y2, p_precise);
  };
  return RunShapeQuery(p_target, excluded, p_space, plan, SearchRect(p_x1, p_y1, p_x2, p_y2), r_hits, test);
}

CInstance* CollisionLineQuery(script::VVObjectBase* p_self, float p_x1, float p_y1, float p_x2, float p_y2,
                              int32_t p_space, int32_t p_target, bool p_precise, bool p_not_me,
                              QueryHits* r_hits) {
  CInstance* excluded = Excluded(p_self, p_not_me);
  if (excluded && p_target == excluded->id) return nullptr;
  const IndexPlan plan = EnsureObjectInSpatialIndex(p_target, nullptr);
  auto test = [&](CInstance* p_candidate) {
    return p_candidate->CollisionLine(p_x1, p_y1, p_x2, p_y2, p_precise);
  };
  // The line's own box bounds the search; the shape test then follows the line.
  return RunShapeQuery(p_target, excluded, p_space, plan, SearchRect(p_x1, p_y1, p_x2, p_y2), r_hits, test);
}

CInstance* InstancePlaceQuery(script::VVObjectBase* p_self, float p_x, float p_y, int32_t p_target,
                              QueryHits* r_hits) {
  CInstance* caller = RequireCaller(p_self);
  if (!caller) return nullptr;
  return PlaceQuery(*caller, p_x, p_y, p_target, r_hits);
}

CInstance* InstancePositionQuery(float p_x, float p_y, int32_t p_space, int32_t p_target, QueryHits* r_hits) {
  auto test = [&](CInstance* p_candidate) { return p_candidate->CollisionPoint(p_x, p_y, true); };
  return RunShapeQuery(p_target, nullptr, p_space, IndexPlan::ScanLinearly, {}, r_hits, test);
}

bool PlaceEmpty(script::VVObjectBase* p_self, float p_x, float p_y, int32_t p_target) {
  CInstance* caller = RequireCaller(p_self);
  if (!caller || !CurrentRoom()) return true;
  return PlaceQuery(*caller, p_x, p_y, p_target, nullptr) == nullptr;
}

bool PlaceFree(script::VVObjectBase* p_self, float p_x, float p_y) {
  CInstance* caller = RequireCaller(p_self);
  if (!caller || !CurrentRoom()) return true;
  const bool scan = GetSpatialIndexSwitches().rollback_running;
  if (!scan) {
    FlushBBoxRefreshList();
    caller->RefreshBoundingBox(true);
  }
  TrialPlace trial(*caller, p_x, p_y);
  const BBox box = caller->Box();
  auto blocks = [&](CInstance* p_candidate) {
    return p_candidate->id != caller->id && (p_candidate->flags & kInstanceSolid) &&
           caller->CollidesWithInstance(p_candidate, true);
  };
  const CInstance* found =
      RunShapeQuery(kTargetAllInstances, caller, SpatialTreeOf(caller),
                    scan ? IndexPlan::ScanLinearly : IndexPlan::SearchTrees,
                    SearchRect(box.left, box.top, box.right, box.bottom), nullptr, blocks);
  return found == nullptr;
}

bool PlaceMeeting(script::VVObjectBase* p_self, int32_t p_target, float p_x, float p_y) {
  CInstance* caller = RequireCaller(p_self);
  return caller && PlaceQuery(*caller, p_x, p_y, p_target, nullptr) != nullptr;
}

bool PositionEmpty(float p_x, float p_y, int32_t p_space) {
  return InstancePositionQuery(p_x, p_y, p_space, kTargetAllInstances, nullptr) == nullptr;
}

}  // namespace world
