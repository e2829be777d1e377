/*
 * Keeps instances in a balanced R-tree whose nodes come from a block pool. Insertion descends by
 * least growth; a node that overflows is split, and the split travels back up, at times giving a
 * new root. Removal takes out underfilled nodes and inserts their branches again at the old level.
 * Both reserve pool nodes first, so that a lack of memory shows before the tree is half changed.
 * While a search runs no node may move, so a removal then only clears the entry's instance; such
 * entries are purged after the outermost search or at a later change.
 */
#include "runner/world/Spatial_Tree.h"

#include <algorithm>
#include <cmath>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace world {

namespace {

// A full node plus the branch that overflowed it.
constexpr int32_t kSplitBranches = RTree::kMaxBranches + 1;
// A group of a split takes at most this many branches, so that the other keeps the minimum.
constexpr int32_t kSplitGroupLimit = kSplitBranches - RTree::kMinBranches;

float Area(const SpatialRect& p_rect) {
  return (p_rect.max_x - p_rect.min_x) * (p_rect.max_y - p_rect.min_y);
}

SpatialRect Combine(const SpatialRect& p_a, const SpatialRect& p_b) {
  return {std::min(p_a.min_x, p_b.min_x), std::min(p_a.min_y, p_b.min_y), std::max(p_a.max_x, p_b.max_x),
          std::max(p_a.max_y, p_b.max_y)};
}

// Touching edges count: x ranges 0 to 5 and 5 to 9 overlap if the y ranges meet too. Removal
// relies on this, since the box of an entry without width or height must still overlap the covers
// above it.
bool Overlap(const SpatialRect& p_a, const SpatialRect& p_b) {
  return !(p_a.min_x > p_b.max_x || p_b.min_x > p_a.max_x || p_a.min_y > p_b.max_y || p_b.min_y > p_a.max_y);
}

// Exact comparison works for covers because Combine only picks existing coordinates and never
// rounds.
bool SameRect(const SpatialRect& p_a, const SpatialRect& p_b) {
  return p_a.min_x == p_b.min_x && p_a.min_y == p_b.min_y && p_a.max_x == p_b.max_x && p_a.max_y == p_b.max_y;
}

// The cover of a node's branches; the node has at least one.
SpatialRect NodeCover(const RTree::Node* p_node) {
  // Starts from a real branch; starting from a zero rectangle would stretch the cover to the
  // origin.
  SpatialRect cover = p_node->branches[0].rect;
  for (int32_t i = 1; i < p_node->count; ++i) cover = Combine(cover, p_node->branches[i].rect);
  return cover;
}

// The branch whose rectangle grows least to take p_rect; then the smaller; then the first.
int32_t PickBranch(const SpatialRect& p_rect, const RTree::Node* p_node) {
  int32_t best = 0;
  float best_growth = 0;
  float best_area = 0;
  for (int32_t i = 0; i < p_node->count; ++i) {
    const SpatialRect& rect = p_node->branches[i].rect;
    float area = Area(rect);
    // For a box (12,0)-(14,10), a branch (0,0)-(10,10) grows from 100 to 140, by 40, while a
    // branch (20,0)-(30,10) grows from 100 to 180, by 80; the first is taken.
    float growth = Area(Combine(p_rect, rect)) - area;
    if (i == 0 || growth < best_growth || (growth == best_growth && area < best_area)) {
      best = i;
      best_growth = growth;
      best_area = area;
    }
  }
  return best;
}

// Replaces branch p_index by the node's last branch.
void DisconnectBranch(RTree::Node* p_node, int32_t p_index) {
  // Branch order is not kept, so an index held across this call may name another branch. Callers
  // return right after it.
  p_node->branches[p_index] = p_node->branches[p_node->count - 1];
  --p_node->count;
}

// The two groups of a split being formed.
struct SplitGroups {
  // Holds -1 for a branch without a group. SplitNode fills it before the seeds are picked, because
  // the struct leaves it unset.
  int32_t group[kSplitBranches];
  int32_t count[2] = {0, 0};
  SpatialRect cover[2];
  float area[2] = {0, 0};

  void Assign(const RTree::Branch* p_branches, int32_t p_index, int32_t p_group) {
    group[p_index] = p_group;
    // The first member sets the cover outright, as cover means nothing while the group's count is
    // 0.
    cover[p_group] =
        count[p_group] == 0 ? p_branches[p_index].rect : Combine(cover[p_group], p_branches[p_index].rect);
    area[p_group] = Area(cover[p_group]);
    ++count[p_group];
  }
  int32_t Assigned() const { return count[0] + count[1]; }
};

// Seeds: the pair that would waste the most area together; the first such pair on ties.
void PickSeeds(const RTree::Branch* p_branches, SplitGroups& r_groups) {
  int32_t seed0 = 0;
  int32_t seed1 = 1;
  float worst = 0;
  // Waste can be negative, so comparing with 0 alone would ignore such pairs: two equal unit
  // squares give 1 - 1 - 1 = -1. Unit squares at x 0 to 1 and 9 to 10 on the same row give 10 - 1
  // - 1 = 8.
  bool first = true;
  for (int32_t i = 0; i < kSplitBranches - 1; ++i)
    for (int32_t j = i + 1; j < kSplitBranches; ++j) {
      const SpatialRect& a = p_branches[i].rect;
      const SpatialRect& b = p_branches[j].rect;
      float waste = Area(Combine(a, b)) - Area(a) - Area(b);
      if (first || waste > worst) {
        worst = waste;
        seed0 = i;
        seed1 = j;
        first = false;
      }
    }
  r_groups.Assign(p_branches, seed0, 0);
  r_groups.Assign(p_branches, seed1, 1);
}

// Hands out the other branches, the one with the strongest preference first.
void DistributeBranches(const RTree::Branch* p_branches, SplitGroups& r_groups) {
  // Stops early once a group is at its limit, since every branch still free is then needed to
  // bring the other group up to the minimum.
  while (r_groups.Assigned() < kSplitBranches && r_groups.count[0] < kSplitGroupLimit &&
         r_groups.count[1] < kSplitGroupLimit) {
    float biggest = -1;
    int32_t chosen = -1;
    int32_t chosen_group = 0;
    for (int32_t i = 0; i < kSplitBranches; ++i) {
      if (r_groups.group[i] != -1) continue;
      const SpatialRect& rect = p_branches[i].rect;
      float growth0 = Area(Combine(rect, r_groups.cover[0])) - r_groups.area[0];
      float growth1 = Area(Combine(rect, r_groups.cover[1])) - r_groups.area[1];
      // Growth of 40 in group 0 and 10 in group 1 gives -30: group 1 is preferred with strength
      // 30. Equal growth prefers group 0.
      float difference = growth1 - growth0;
      int32_t preferred = difference >= 0 ? 0 : 1;
      float strength = std::fabs(difference);
      // Testing for -1 first ensures that some branch is chosen even if overflowing areas make the
      // strength NaN, which fails every comparison. Equal strengths go to the group with fewer
      // branches.
      if (chosen == -1 || strength > biggest ||
          (strength == biggest && r_groups.count[preferred] < r_groups.count[chosen_group])) {
        biggest = strength;
        chosen = i;
        chosen_group = preferred;
      }
    }
    r_groups.Assign(p_branches, chosen, chosen_group);
  }
  if (r_groups.Assigned() < kSplitBranches) {
    int32_t rest = r_groups.count[0] >= kSplitGroupLimit ? 1 : 0;
    for (int32_t i = 0; i < kSplitBranches; ++i)
      if (r_groups.group[i] == -1) r_groups.Assign(p_branches, i, rest);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The node pool
// ---------------------------------------------------------------------------------------------

RTree::NodePool::~NodePool() {
  for (Node* block : blocks) script::MemFree(block);
}

// Makes sure that p_count calls of Take can succeed, counting both the free list and the unused
// tail of the newest block. False means the allocation failed; nodes already in use are untouched.
bool RTree::NodePool::Reserve(int32_t p_count) {
  while (free_count + (kNodesPerBlock - used_in_newest) < p_count) {
    // Room for the pointer is made before the block is allocated, so push_back cannot throw and
    // leak the block.
    blocks.reserve(blocks.size() + 1);
    auto* block = static_cast<Node*>(script::MemAlloc(sizeof(Node) * kNodesPerBlock, false));
    if (!block) return false;
    // What is left of the newest block goes to the free list before the new block takes over.
    while (used_in_newest < kNodesPerBlock) Release(blocks.back() + used_in_newest++);
    blocks.push_back(block);
    used_in_newest = 0;
  }
  return true;
}

RTree::Node* RTree::NodePool::Take() {
  Node* node;
  if (free_list) {
    node = free_list;
    // Free nodes are chained through the child pointer of their first branch, so the list needs no
    // memory of its own.
    free_list = node->branches[0].child;
    --free_count;
  } else {
    RUNNER_ASSERT(used_in_newest < kNodesPerBlock, "spatial index node taken beyond the reserve");
    node = blocks.back() + used_in_newest++;
  }
  node->count = 0;
  // The level stays invalid until the caller sets it; each caller does so before the node joins
  // the tree.
  node->level = -1;
  return node;
}

// Overwrites the first branch with the list link, so a caller must copy whatever it still needs
// from the node beforehand.
void RTree::NodePool::Release(Node* p_node) {
  p_node->count = 0;
  p_node->level = -1;
  p_node->branches[0].child = free_list;
  free_list = p_node;
  ++free_count;
}

// ---------------------------------------------------------------------------------------------
// The tree
// ---------------------------------------------------------------------------------------------

RTree::RTree() {
  bool reserved = m_pool.Reserve(1);
  RUNNER_ASSERT(reserved, "no memory for a spatial index tree");
  m_root = m_pool.Take();
  m_root->level = 0;
}

RTree::~RTree() = default;

int32_t RTree::SpareNeeded() const {
  // An insertion splits at most once a level and adds a root; a removal reinserts at most one
  // branch a level.
  int32_t per_insert = m_root->level + 2;
  // A root at level 2 has three levels that may split plus a new root, so 4 nodes an insertion and
  // 4 * 4 + 1 = 17 in reserve. A lone leaf root gives 2 * 2 + 1 = 5.
  return per_insert * per_insert + 1;
}

SpatialRect RTree::Cover() const {
  return m_root->count ? NodeCover(m_root) : SpatialRect{};
}

// Returns false, with the entry not added, when nodes cannot be reserved. Not allowed from a
// search callback, because a split would move branches the search is walking over.
bool RTree::Insert(const SpatialRect& p_rect, CInstance* p_instance) {
  RUNNER_ASSERT(!m_searching, "spatial index insertion during a search");
  // Purging comes before the reservation, since it can itself use nodes and change the root's
  // level, on which the reserve depends.
  if (m_has_detached) PurgeDetached();
  if (!m_pool.Reserve(SpareNeeded())) return false;
  return InsertAtLevel({p_rect, nullptr, p_instance}, 0);
}

// Level 0 takes an instance entry; a higher level takes a subtree whose root is one level lower.
// Removal uses the latter to put back the branches of an underfilled inner node.
bool RTree::InsertAtLevel(const Branch& p_branch, int32_t p_level) {
  Node* split = nullptr;
  if (!InsertInto(p_branch, m_root, &split, p_level)) return true;
  Node* root = m_pool.Take();
  // The tree grows only at the top, which keeps all leaves at the same depth.
  root->level = m_root->level + 1;
  AddBranch({NodeCover(m_root), m_root, nullptr}, root, nullptr);
  AddBranch({NodeCover(split), split, nullptr}, root, nullptr);
  m_root = root;
  return true;
}

// Adds p_branch at p_level below p_node; true when p_node split (the new node in out_split).
bool RTree::InsertInto(const Branch& p_branch, Node* p_node, Node** out_split, int32_t p_level) {
  RUNNER_ASSERT(p_node->level >= p_level, "spatial index insertion below the leaves");
  if (p_node->level == p_level) return AddBranch(p_branch, p_node, out_split);
  RUNNER_ASSERT(p_node->count > 0, "empty inner node in the spatial index");
  int32_t index = PickBranch(p_branch.rect, p_node);
  Node* child = p_node->branches[index].child;
  Node* sibling = nullptr;
  if (!InsertInto(p_branch, child, &sibling, p_level)) {
    // Without a split the child only gained p_branch, so widening the old cover gives the exact
    // new one.
    p_node->branches[index].rect = Combine(p_branch.rect, p_node->branches[index].rect);
    return false;
  }
  // The child gave branches to its sibling, so its cover may have shrunk and is computed anew.
  // This must precede AddBranch, which may split p_node and move this branch elsewhere.
  p_node->branches[index].rect = NodeCover(child);
  return AddBranch({NodeCover(sibling), sibling, nullptr}, p_node, out_split);
}

bool RTree::AddBranch(const Branch& p_branch, Node* p_node, Node** out_split) {
  if (p_node->count < kMaxBranches) {
    p_node->branches[p_node->count++] = p_branch;
    return false;
  }
  RUNNER_ASSERT(out_split, "a new root cannot split");
  SplitNode(p_node, p_branch, out_split);
  return true;
}

// Quadratic split of a full node and one more branch: group 0 stays, group 1 moves to a new node
// of the same level.
void RTree::SplitNode(Node* p_node, const Branch& p_extra, Node** out_split) {
  // Works on a copy because p_node is refilled from it while it is being split.
  Branch branches[kSplitBranches];
  std::copy(p_node->branches, p_node->branches + kMaxBranches, branches);
  branches[kMaxBranches] = p_extra;
  SplitGroups groups;
  std::fill(groups.group, groups.group + kSplitBranches, -1);
  PickSeeds(branches, groups);
  DistributeBranches(branches, groups);
  Node* sibling = m_pool.Take();
  sibling->level = p_node->level;
  p_node->count = 0;
  for (int32_t i = 0; i < kSplitBranches; ++i) {
    Node* target = groups.group[i] == 0 ? p_node : sibling;
    target->branches[target->count++] = branches[i];
  }
  *out_split = sibling;
}

// Returns true when the entry was not found, the reverse of Insert. The rectangle only steers the
// descent and the leaf match is by instance alone, so a rectangle that misses the entry's covers
// can miss the entry.
bool RTree::Remove(const SpatialRect& p_rect, CInstance* p_instance) {
  // A null instance is the purge's own call; the test keeps it from starting another purge.
  if (!m_searching && m_has_detached && p_instance) PurgeDetached();
  if (m_searching || !m_pool.Reserve(SpareNeeded())) {
    // No restructuring now: the entry is detached and removed later.
    return !Detach(m_root, p_instance);
  }
  std::vector<Node*> orphans;
  if (RemoveFrom(p_rect, p_instance, m_root, orphans)) return true;
  for (Node* orphan : orphans) {
    Branch branches[kMaxBranches];
    int32_t count = orphan->count;
    int32_t level = orphan->level;
    // The branches are copied out first, since releasing overwrites one of them and the insertions
    // below may reuse the node.
    std::copy(orphan->branches, orphan->branches + count, branches);
    m_pool.Release(orphan);
    for (int32_t i = 0; i < count; ++i) InsertAtLevel(branches[i], level);
  }
  // Done after the reinsertions, which need the old levels and may give the root more branches
  // again.
  if (m_root->level > 0 && m_root->count == 1) {
    Node* old_root = m_root;
    m_root = old_root->branches[0].child;
    m_pool.Release(old_root);
  }
  return false;
}

// True when no entry was found below p_node. Children left with too few branches are taken out
// and collected in r_orphans.
bool RTree::RemoveFrom(const SpatialRect& p_rect, CInstance* p_instance, Node* p_node,
                       std::vector<Node*>& r_orphans) {
  if (p_node->level == 0) {
    for (int32_t i = 0; i < p_node->count; ++i)
      if (p_node->branches[i].instance == p_instance) {
        DisconnectBranch(p_node, i);
        return false;
      }
    return true;
  }
  for (int32_t i = 0; i < p_node->count; ++i) {
    if (!Overlap(p_rect, p_node->branches[i].rect)) continue;
    Node* child = p_node->branches[i].child;
    // Covers may overlap, so a miss in one child does not end the search; the next overlapping
    // branch is tried.
    if (RemoveFrom(p_rect, p_instance, child, r_orphans)) continue;
    if (child->count >= kMinBranches) {
      p_node->branches[i].rect = NodeCover(child);
    } else {
      r_orphans.push_back(child);
      // Taking out the child may leave p_node underfilled in turn; its parent makes the same check
      // on return. The root has no parent and is handled in Remove.
      DisconnectBranch(p_node, i);
    }
    return false;
  }
  return true;
}

// Walks the tree without using rectangles and returns true when found. Branch and covers stay in
// place, so a running search keeps valid positions.
bool RTree::Detach(Node* p_node, CInstance* p_instance) {
  for (int32_t i = 0; i < p_node->count; ++i) {
    Branch& branch = p_node->branches[i];
    if (p_node->level > 0) {
      if (Detach(branch.child, p_instance)) return true;
    } else if (branch.instance == p_instance && p_instance) {
      branch.instance = nullptr;
      m_has_detached = true;
      return true;
    }
  }
  return false;
}

void RTree::PurgeDetached() {
  m_has_detached = false;
  while (true) {
    if (!m_pool.Reserve(SpareNeeded())) {
      m_has_detached = true;  // try again with the next change
      return;
    }
    // Each call removes one cleared entry, and true means none is left. The cover of the whole
    // tree overlaps every branch, so no leaf is passed over.
    if (Remove(Cover(), nullptr)) return;
  }
}

// Returns the number of entries reported, including the one whose callback returned false to stop
// the search. The callback may be null for counting alone. Callbacks may remove instances or
// search again.
int32_t RTree::Search(const SpatialRect& p_rect, SearchCallback p_callback, void* p_user) {
  // Put the flag back on every exit, a callback's exception included.
  struct SearchingScope {
    explicit SearchingScope(bool& p_flag) : flag(p_flag), was(p_flag) { flag = true; }
    ~SearchingScope() { flag = was; }
    SearchingScope(const SearchingScope&) = delete;
    SearchingScope& operator=(const SearchingScope&) = delete;
    bool& flag;
    bool was;
  };
  int32_t found;
  bool outermost = !m_searching;
  {
    SearchingScope searching(m_searching);
    bool stop = false;
    found = SearchNode(m_root, p_rect, p_callback, p_user, stop);
  }
  // Only the outermost search purges, as an inner one would restructure nodes an outer one is
  // still reading. If a callback throws, this is skipped and a later change does the purge.
  if (outermost && m_has_detached) PurgeDetached();
  return found;
}

int32_t RTree::SearchNode(const Node* p_node, const SpatialRect& p_rect, SearchCallback p_callback,
                          void* p_user, bool& r_stop) const {
  int32_t found = 0;
  for (int32_t i = 0; i < p_node->count; ++i) {
    const Branch& branch = p_node->branches[i];
    if (!Overlap(p_rect, branch.rect)) continue;
    if (p_node->level > 0) {
      found += SearchNode(branch.child, p_rect, p_callback, p_user, r_stop);
      if (r_stop) return found;
      continue;
    }
    if (!branch.instance) continue;  // detached during this search
    ++found;
    if (p_callback && !p_callback(branch.instance, p_user)) {
      r_stop = true;
      return found;
    }
  }
  return found;
}

// Walks down to the leaves on every call, and includes detached entries not yet purged.
int32_t RTree::Count() const {
  struct Counter {
    static int32_t Of(const Node* p_node) {
      if (p_node->level == 0) return p_node->count;
      int32_t total = 0;
      for (int32_t i = 0; i < p_node->count; ++i) total += Of(p_node->branches[i].child);
      return total;
    }
  };
  return Counter::Of(m_root);
}

// Checks that leaves share one depth, branch counts are within limits, and each stored rectangle
// equals its child's cover exactly. An empty tree, a leaf root with count 0, passes.
bool RTree::CheckInvariants() const {
  struct Checker {
    static bool Check(const RTree::Node* p_node, int32_t p_level, bool p_root) {
      if (p_node->level != p_level) return false;
      if (p_node->count > kMaxBranches || (!p_root && p_node->count < kMinBranches)) return false;
      if (p_level == 0) return true;
      // An inner root with one child should have been replaced by that child in Remove.
      if (p_root && p_node->count < 2) return false;
      for (int32_t i = 0; i < p_node->count; ++i) {
        const RTree::Node* child = p_node->branches[i].child;
        // The child is checked first, so its count is known to be in range before NodeCover reads
        // its branches.
        if (!Check(child, p_level - 1, false) || !SameRect(p_node->branches[i].rect, NodeCover(child)))
          return false;
      }
      return true;
    }
  };
  return Checker::Check(m_root, m_root->level, true);
}

}  // namespace world
