#pragma once
// The spatial index of instance bounding boxes, its two work lists, and the collision pass.
//
// Trees: three R-trees (Spatial_Tree.h), one a partition, each made on first use. An instance
// belongs to tree 2 when flag 0x4000000 is set, else to tree 1 when 0x2000000 is set, else to
// tree 0; instances of different trees never meet.
//
// Who is indexed: an instance's entry is made or moved only when its box is recomputed with an
// index update, and only when its object is indexable (object flag 0x10) and either takes part in
// collision events (0x08), was asked for by a query (0x20), or the index-everything switch is on,
// or the instance is solid. Managed instances stay out while a rollback game runs. Instance flag
// 0x8000 is set exactly while the instance has an entry; leaving the index (destroy, free, a
// change to a non-solid object) removes the entry, trying the whole tree (and then the other
// trees) when the entry is not where the box says.
//
// Work lists: intrusive lists with sentinel heads; an instance joins through its own link, which
// records the list it is in, so joining a list first leaves the previous one.
//   - the box-refresh list (`bbox_link`): instances whose box and entry must be recomputed;
//     flushed before the index is searched;
//   - the collision list (`collision_link`): instances the next collision pass examines.
//
// The collision pass (once a step) examines the instances of the collision list, forms each
// overlapping pair whose objects have a collision event for one another once (the collision
// stamps of the pass keep the second sighting out), then runs the pair's two collision events.
// The second instance of a colliding pair is queued again, so resting pairs are seen every step.
//
// Threads: main thread only.

#include <cstdint>
#include <span>

namespace script {
class VVObjectBase;
}

namespace world {

class CInstance;
class CObjectDef;
class RTree;

inline constexpr int32_t kSpatialTreeCount = 3;
// Instances with any of these flags are left out of a rebuild: deleted, deactivated, already
// indexed, pending a managed destroy. Managed instances (0x200000) join while in rollback mode.
inline constexpr uint32_t kRebuildSkipMask = 0x108003;

struct SpatialIndexSwitches {
  bool index_everything = false;  // a query asked for all instances: every object counts as asked for
  bool rollback_running = false;  // a rollback game runs: managed instances stay out of the index
  bool rollback_mode = false;     // rebuilds leave managed instances out
};
SpatialIndexSwitches& GetSpatialIndexSwitches();

// --- Trees -------------------------------------------------------------------------------------
// Tree p_tree (0 to 2), made when missing; null for any other number.
RTree* SpatialTreeGet(int32_t p_tree);
// The tree number of an instance, from its partition flags.
int32_t SpatialTreeOf(const CInstance* p_instance);
// The tree a query from p_self searches: self's when it is an instance, else 0.
int32_t SpatialTreeForInstance(const script::VVObjectBase* p_self);
// Enters p_instance under the box (min x, min y) - (max x, max y) and sets 0x8000; an existing
// entry is removed first. A box that is not finite is refused.
void SpatialIndexInsertBox(RTree* p_tree, float p_min_x, float p_min_y, float p_max_x, float p_max_y,
                           CInstance* p_instance);
// Marks an object asked for by a query (0x20), and its descendants, unless already marked.
void MarkObjectIndexed(CObjectDef* p_object);
// An object with neither 0x08 nor 0x20 whose ancestor has one of them gets 0x20 (only itself), so
// that its instances are indexed as the ancestor's are.
void InheritAncestorCollisions(CObjectDef& p_object);
// Collision queries consult this before testing a candidate; it excludes none.
[[nodiscard]] inline bool CollisionFilterHook(const CInstance* p_candidate) {
  return false;
}

// --- Work lists --------------------------------------------------------------------------------
// Moves p_instance to the front of the box-refresh list and queues it for collision, when its
// object takes part in collisions or was asked for, or it is solid.
void QueueBBoxRefresh(CInstance* p_instance);
// Takes p_instance out of its tree and off both work lists.
void RemoveFromSpatialIndex(CInstance* p_instance);
// True once a query asked for every instance.
bool AllObjectsInSpatialIndex();
// Recomputes the box of every queued live instance (moving its entry) and empties the list.
void FlushBBoxRefreshList();
int32_t BBoxRefreshCount();
int32_t CollisionListCount();

// --- Whole-index operations --------------------------------------------------------------------
// New empty trees; without a current room nothing else. Otherwise (with p_reset_object_marks the
// query marks cleared first) every active instance is marked out of date, queued, and entered
// anew unless a skip flag is set; deactivated instances lose their entries.
void RebuildSpatialIndex(bool p_reset_object_marks);
// New empty trees and empty work lists (room end, game end); the current room's instances
// lose flag 0x8000 with their entries.
void SpatialIndexReset();
// Deletes the trees and leaves them absent until next used; entries are forgotten as above.
void SpatialIndexFree();
// The rebuild skip mask: kRebuildSkipMask, plus managed in rollback mode.
uint32_t SpatialIndexSkipMask();
void SpatialIndexEnterRollbackMode();
void SpatialIndexLeaveRollbackMode();

// --- The collision pass ------------------------------------------------------------------------
struct CollisionPair {
  CInstance* first;
  CInstance* second;
  int32_t first_id;  // checked before each dispatch: an instance freed meanwhile is skipped
  int32_t second_id;
};
// Forms this step's pairs and runs their collision events.
void HandleCollisionEvents();
// The pairs the last pass formed, in dispatch order, until the next pass. Their instances may
// have gone since: check the ids before following the pointers.
std::span<const CollisionPair> LastCollisionPairs();

}  // namespace world
