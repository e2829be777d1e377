#include "runner/world/Spatial_Index.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Object_Lists.h"
#include "runner/world/Room_Main.h"
#include "runner/world/Spatial_Tree.h"
#include "runner/world/World.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

using detail::PairList;
using detail::WorkList;
using SpatialGlobals = detail::SpatialState;

SpatialGlobals& WorldSpatial() {
  return World::State().spatial;
}

// Leaves whatever work list the link is in.
void Unlink(InstanceLink& p_link) {
  if (!p_link.owner) return;
  p_link.previous->next = p_link.next;
  p_link.next->previous = p_link.previous;
  p_link.next = p_link.previous = &p_link;
  --static_cast<WorkList*>(p_link.owner)->count;
  p_link.owner = nullptr;
}

void PushFront(WorkList& p_list, InstanceLink& p_link) {
  Unlink(p_link);
  p_link.owner = &p_list;
  p_link.previous = &p_list.head;
  p_link.next = p_list.head.next;
  p_list.head.next->previous = &p_link;
  p_list.head.next = &p_link;
  ++p_list.count;
}

void UnlinkAll(WorkList& p_list) {
  while (p_list.head.next != &p_list.head) Unlink(*p_list.head.next);
}

SpatialRect Normalised(const BBox& p_box) {
  return {std::min(p_box.left, p_box.right), std::min(p_box.top, p_box.bottom),
          std::max(p_box.left, p_box.right), std::max(p_box.top, p_box.bottom)};
}

bool IsFinite(const SpatialRect& p_rect) {
  return std::isfinite(p_rect.min_x) && std::isfinite(p_rect.min_y) && std::isfinite(p_rect.max_x) &&
         std::isfinite(p_rect.max_y);
}

// Removes p_instance's entry: under p_rect in p_tree first, then anywhere in p_tree, then anywhere
// in the other trees (an instance whose partition changed). False when no tree held it.
bool RemoveEntry(CInstance* p_instance, RTree* p_tree, const SpatialRect& p_rect) {
  if (p_tree && (!p_tree->Remove(p_rect, p_instance) || !p_tree->Remove(p_tree->Cover(), p_instance)))
    return true;
  for (std::unique_ptr<RTree>& tree : WorldSpatial().trees)
    if (tree && tree.get() != p_tree && !tree->Remove(tree->Cover(), p_instance)) return true;
  return false;
}

// Replaces (or, with p_recreate false, drops) the trees. Code a search runs never gets here.
void ReplaceTrees(bool p_recreate) {
  for (std::unique_ptr<RTree>& tree : WorldSpatial().trees) {
    RUNNER_ASSERT(!tree || !tree->IsSearching(), "spatial index replaced during a search");
    tree = p_recreate ? std::make_unique<RTree>() : nullptr;
  }
}

// The room's instances lost their entries with the trees.
void ForgetEntries() {
  CRoom* room = CurrentRoom();
  if (!room) return;
  for (CInstance* instance = room->active.first; instance; instance = instance->room_list_next)
    instance->flags &= ~kInstanceInSpatialIndex;
  for (CInstance* instance = room->deactivated.first; instance; instance = instance->room_list_next)
    instance->flags &= ~kInstanceInSpatialIndex;
}

bool ObjectWantsIndex(const CObjectDef* p_object) {
  return p_object->flags & (kObjectCollides | kObjectKeptInSpatialIndex);
}

}  // namespace

SpatialIndexSwitches& GetSpatialIndexSwitches() {
  return WorldSpatial().switches;
}

// ---------------------------------------------------------------------------------------------
// Trees
// ---------------------------------------------------------------------------------------------

RTree* SpatialTreeGet(int32_t p_tree) {
  if (p_tree < 0 || p_tree >= kSpatialTreeCount) return nullptr;
  std::unique_ptr<RTree>& tree = WorldSpatial().trees[p_tree];
  if (!tree) tree = std::make_unique<RTree>();
  return tree.get();
}

int32_t SpatialTreeOf(const CInstance* p_instance) {
  if (p_instance->flags & kInstanceOnGuiLayer) return 2;
  if (p_instance->flags & kInstanceOnNonRoomLayer) return 1;
  return 0;
}

int32_t SpatialTreeForInstance(const script::VVObjectBase* p_self) {
  if (p_self && p_self->m_kind == script::ObjectKind::Instance)
    return SpatialTreeOf(static_cast<const CInstance*>(p_self));
  return 0;
}

void SpatialIndexInsertBox(RTree* p_tree, float p_min_x, float p_min_y, float p_max_x, float p_max_y,
                           CInstance* p_instance) {
  const SpatialRect rect{p_min_x, p_min_y, p_max_x, p_max_y};
  if (!p_tree || !IsFinite(rect) || p_tree->IsSearching()) return;
  if (p_instance->flags & kInstanceInSpatialIndex)
    RemoveEntry(p_instance, p_tree, Normalised(p_instance->Box()));
  if (p_tree->Insert(rect, p_instance))
    p_instance->flags |= kInstanceInSpatialIndex;
  else
    p_instance->flags &= ~kInstanceInSpatialIndex;
}

void InheritAncestorCollisions(CObjectDef& p_object) {
  if (ObjectWantsIndex(&p_object)) return;
  for (const CObjectDef* ancestor = p_object.parent; ancestor; ancestor = ancestor->parent)
    if (ObjectWantsIndex(ancestor)) {
      p_object.flags |= kObjectKeptInSpatialIndex;
      return;
    }
}

void MarkObjectIndexed(CObjectDef* p_object) {
  if (ObjectWantsIndex(p_object)) return;
  p_object->flags |= kObjectKeptInSpatialIndex;
  p_object->children->ForEach([](int32_t, CObjectDef*& p_child) { MarkObjectIndexed(p_child); });
}

// ---------------------------------------------------------------------------------------------
// Entries and work lists
// ---------------------------------------------------------------------------------------------

void QueueBBoxRefresh(CInstance* p_instance) {
  const CObjectDef* object = p_instance->object;
  if (!object || (!ObjectWantsIndex(object) && !(p_instance->flags & kInstanceSolid))) return;
  PushFront(WorldSpatial().refresh, p_instance->bbox_link);
  p_instance->QueueForCollision();
}

void CInstance::QueueForCollision() {
  if (object && (object->flags & kObjectCollides)) PushFront(WorldSpatial().collision, collision_link);
}

bool CInstance::UpdateSpatialIndex(const BBox& p_old) {
  if (!object) return false;
  if (!(flags & kInstanceInSpatialIndex) && (flags & kInstanceNotLive)) return false;
  RTree* tree = SpatialTreeGet(SpatialTreeOf(this));
  if (tree->IsSearching()) return false;  // the next removal's whole-tree retry cleans up
  if (!(object->flags & kObjectSpatialIndexed)) return false;
  const SpatialIndexSwitches& switches = WorldSpatial().switches;
  if (!switches.index_everything && !ObjectWantsIndex(object) && !(flags & kInstanceSolid)) return false;
  if ((flags & kInstanceManaged) && switches.rollback_running) return false;
  const SpatialRect rect = Normalised(Box());
  if (!IsFinite(rect)) return false;
  if (flags & kInstanceInSpatialIndex) RemoveEntry(this, tree, Normalised(p_old));
  if (!tree->Insert(rect, this)) {
    flags &= ~kInstanceInSpatialIndex;
    return false;
  }
  flags |= kInstanceInSpatialIndex;
  return true;
}

void CInstance::RemoveFromSpatialIndex() {
  if (flags & kInstanceInSpatialIndex) {
    std::unique_ptr<RTree>& own = WorldSpatial().trees[SpatialTreeOf(this)];
    RemoveEntry(this, own.get(), Normalised(Box()));
    flags &= ~kInstanceInSpatialIndex;
  }
  world::Unlink(bbox_link);
  world::Unlink(collision_link);
}

void RemoveFromSpatialIndex(CInstance* p_instance) {
  p_instance->RemoveFromSpatialIndex();
}

bool AllObjectsInSpatialIndex() {
  return WorldSpatial().switches.index_everything;
}

void FlushBBoxRefreshList() {
  WorkList& list = WorldSpatial().refresh;
  while (list.head.next != &list.head) {
    CInstance* instance = list.head.next->instance;
    // Off the list first, so that an error raised by the box leaves the rest queued.
    Unlink(instance->bbox_link);
    if (instance->IsLive()) instance->ComputeBoundingBox(true);
  }
}

int32_t BBoxRefreshCount() {
  return WorldSpatial().refresh.count;
}
int32_t CollisionListCount() {
  return WorldSpatial().collision.count;
}

// ---------------------------------------------------------------------------------------------
// Whole-index operations
// ---------------------------------------------------------------------------------------------

void RebuildSpatialIndex(bool p_reset_object_marks) {
  SpatialGlobals& globals = WorldSpatial();
  ReplaceTrees(true);
  globals.switches.index_everything = false;
  CRoom* room = CurrentRoom();
  if (!room) return;
  if (p_reset_object_marks)
    ForEachObject([](CObjectDef* p_object) { p_object->flags &= ~kObjectKeptInSpatialIndex; });
  const uint32_t skip = SpatialIndexSkipMask();
  for (CInstance* instance = room->active.first; instance;) {
    CInstance* next = instance->room_list_next;
    instance->flags = (instance->flags & ~kInstanceInSpatialIndex) | kInstanceBBoxDirty;
    const CObjectDef* object = instance->object;
    if ((object && ObjectWantsIndex(object)) || (instance->flags & kInstanceSolid)) {
      PushFront(globals.refresh, instance->bbox_link);
      instance->QueueForCollision();
    }
    if (!(instance->flags & skip) && object && (object->flags & kObjectSpatialIndexed))
      instance->ComputeBoundingBox(true);
    instance = next;
  }
  for (CInstance* instance = room->deactivated.first; instance; instance = instance->room_list_next)
    instance->flags &= ~kInstanceInSpatialIndex;
}

void SpatialIndexReset() {
  SpatialGlobals& globals = WorldSpatial();
  ReplaceTrees(true);
  ForgetEntries();
  UnlinkAll(globals.refresh);
  UnlinkAll(globals.collision);
}

void SpatialIndexFree() {
  ReplaceTrees(false);
  ForgetEntries();
}

uint32_t SpatialIndexSkipMask() {
  return kRebuildSkipMask | (WorldSpatial().switches.rollback_mode ? kInstanceManaged : 0u);
}

void SpatialIndexEnterRollbackMode() {
  WorldSpatial().switches.rollback_mode = true;
  RebuildSpatialIndex(true);
}

void SpatialIndexLeaveRollbackMode() {
  WorldSpatial().switches.rollback_mode = false;
  RebuildSpatialIndex(true);
}

// ---------------------------------------------------------------------------------------------
// The collision pass
// ---------------------------------------------------------------------------------------------

namespace {

void AppendPair(PairList& r_pairs, CInstance* p_first, CInstance* p_second) {
  if (r_pairs.count == r_pairs.capacity) {
    if (r_pairs.capacity > INT32_MAX / 4) return;
    int32_t capacity = 2 * std::max(r_pairs.capacity, 32);
    auto* items = static_cast<CollisionPair*>(
        script::MemRealloc(r_pairs.items, sizeof(CollisionPair) * size_t(capacity)));
    if (!items) return;
    r_pairs.items = items;
    r_pairs.capacity = capacity;
  }
  r_pairs.items[r_pairs.count++] = {p_first, p_second, p_first->id, p_second->id};
}

bool HasCollisionEventWith(CInstance* p_instance, const CInstance* p_other) {
  return p_instance->object && p_instance->object->HasEvent(EventKind::Collision, p_other->object_index);
}

// An instance whose precise box comes from a sprite of several frames may change shape without
// moving: it is examined again next pass.
bool HasAnimatedMask(const CInstance* p_instance) {
  if (!(p_instance->flags & kInstancePreciseBBox)) return false;
  const sprite::CSprite* sprite = p_instance->CollisionSprite();
  return sprite && sprite->frame_count > 1;
}

// Forms the pairs of A: every entry met in A's tree, other than A, not examined yet this pass,
// whose object or A's has a collision event for the other.
void CollectPairs(CInstance* p_a, uint32_t p_pass, PairList& r_pairs) {
  RTree* tree = SpatialTreeGet(SpatialTreeOf(p_a));
  auto visit = [&](CInstance* p_b) {
    if (p_b != p_a && p_b->collision_stamp != int32_t(p_pass) && p_b->object &&
        (HasCollisionEventWith(p_a, p_b) || HasCollisionEventWith(p_b, p_a)))
      AppendPair(r_pairs, p_a, p_b);
    return true;
  };
  tree->ForEachOverlap(Normalised(p_a->Box()), visit);
}

bool StillExists(const CInstance* p_instance, int32_t p_id) {
  return FindInstanceById(p_id) == p_instance;
}

void MoveBack(CInstance* p_instance) {
  p_instance->SetPosition(p_instance->xprevious, p_instance->yprevious);
  if (p_instance->path_state)
    p_instance->path_state->path_position = p_instance->path_state->path_positionprevious;
}

bool EitherSolid(const CInstance* p_a, const CInstance* p_b) {
  return ((p_a->flags | p_b->flags) & kInstanceSolid) != 0;
}

// The events of a colliding pair: solid pairs are put back where they were first; the last test
// refreshes the boxes when p_refresh_last is set.
void RunPairEvents(CollisionPair p_pair, bool p_refresh_last) {
  CInstance* p = p_pair.first;
  CInstance* q = p_pair.second;
  if (EitherSolid(p, q)) {
    MoveBack(p);
    MoveBack(q);
  }
  PerformEventSafe(p, q, EventKind::Collision, q->object_index);
  // Script code ran: the pair is looked up again before each further use.
  if (!StillExists(p, p_pair.first_id) || !StillExists(q, p_pair.second_id)) return;
  PerformEventSafe(q, p, EventKind::Collision, p->object_index);
  if (!StillExists(p, p_pair.first_id) || !StillExists(q, p_pair.second_id)) return;
  if (!sprite::GetCollisionSettings().inclusive_bounds || !EitherSolid(p, q)) return;
  // Whole-pixel boxes: the pair takes its step again (path, then speed) from where it was put back.
  (void)p->AdvancePath();
  (void)q->AdvancePath();
  p->SetPosition(p->x + p->hspeed, p->y + p->vspeed);
  q->SetPosition(q->x + q->hspeed, q->y + q->vspeed);
  if (p->CollidesWithInstance(q, p_refresh_last)) {
    MoveBack(p);
    MoveBack(q);
  }
}

// Runs the collision events of one pair the pass formed, when it still collides.
void DispatchPair(CollisionPair p_pair) {
  CInstance* p = p_pair.first;
  CInstance* q = p_pair.second;
  if (!StillExists(p, p_pair.first_id) || !StillExists(q, p_pair.second_id)) return;
  if (!p->CollidesWithInstance(q, false) || ((p->flags | q->flags) & kInstanceDeactivated)) return;
  q->QueueForCollision();
  RunPairEvents(p_pair, false);
}

// The live instances whose object is exactly p_object, with their ids.
std::vector<std::pair<CInstance*, int32_t>> OwnLiveInstances(CObjectDef& p_object) {
  std::vector<std::pair<CInstance*, int32_t>> live;
  for (InstanceList::Node* node = p_object.own_instances.head; node; node = node->next)
    if (node->instance && node->instance->IsLive()) live.emplace_back(node->instance, node->instance->id);
  return live;
}

// In a rollback game managed instances stay out of the index, so the pass cannot pair them: every
// object pair with a collision event, one of them managed, is tested instance by instance.
void DispatchManagedPairs() {
  if (!WorldSpatial().switches.rollback_running) return;
  for (const auto& [low, high] : CollisionPairList()) {
    CObjectDef* low_object = FindObjectByIndex(low);
    CObjectDef* high_object = FindObjectByIndex(high);
    if (!low_object || !high_object || !((low_object->flags | high_object->flags) & kObjectManaged)) continue;
    const auto firsts = OwnLiveInstances(*low_object);
    const auto seconds = OwnLiveInstances(*high_object);
    for (const auto& [e, e_id] : firsts)
      for (const auto& [f, f_id] : seconds) {
        // Events already run may have destroyed or changed either.
        if (e == f || !StillExists(e, e_id) || !StillExists(f, f_id) || !e->IsLive() || !f->IsLive())
          continue;
        if (e->CollidesWithInstance(f, true)) RunPairEvents({e, f, e_id, f_id}, true);
      }
  }
}

}  // namespace

void HandleCollisionEvents() {
  SpatialGlobals& globals = WorldSpatial();
  globals.pairs.count = 0;
  globals.kept_aside.clear();
  FlushBBoxRefreshList();
  WorkList& list = globals.collision;
  for (InstanceLink* link = list.head.next; link != &list.head;) {
    InstanceLink* next = link->next;
    CInstance* a = link->instance;
    if (a->IsLive()) {
      // A managed instance of a rollback game is queued when it moves, but it is not in the
      // index: its pairs are run by object pair below, and pairing it here would run them twice.
      if (!(globals.switches.rollback_running && (a->flags & kInstanceManaged)))
        CollectPairs(a, globals.pass, globals.pairs);
      if (HasAnimatedMask(a)) globals.kept_aside.push_back(a);
      a->collision_stamp = int32_t(globals.pass);
    }
    Unlink(*link);
    link = next;
  }
  ++globals.pass;
  UnlinkAll(list);
  for (CInstance* instance : globals.kept_aside) PushFront(list, instance->collision_link);
  globals.kept_aside.clear();
  for (int32_t i = 0; i < globals.pairs.count; ++i) DispatchPair(globals.pairs.items[i]);
  DispatchManagedPairs();
}

std::span<const CollisionPair> LastCollisionPairs() {
  const PairList& pairs = WorldSpatial().pairs;
  return {pairs.items, size_t(pairs.count)};
}

}  // namespace world
