#pragma once
// The R-tree of instance boxes: Guttman's tree with the quadratic split, at most 6 and at least
// 2 branches a node, float rectangles.
//
// Invariants:
//   - every leaf is at level 0 and every inner node one level above its children;
//   - a node other than the root holds 2 to 6 branches; the root holds up to 6;
//   - an inner branch's rectangle covers every rectangle below it (it is the cover of its child
//     after each change);
//   - rectangles are closed: two overlap unless one's minimum exceeds the other's maximum on an
//     axis, so touching rectangles overlap.
// An entry's instance is never dereferenced here. While a search runs the tree takes no
// insertion; a removal asked for meanwhile only detaches the entry (its instance becomes null and
// is skipped), and the entries so detached are removed when the outermost search ends.
//
// Nodes come from a pool of blocks of 1,024; released nodes are reused first, last released
// first reused, and the blocks are freed only with the tree. Before each change the pool makes
// sure it holds enough spare nodes for the whole change, so a change that cannot get memory is
// refused before anything moves.
//
// Threads: main thread only.

#include <cstdint>
#include <vector>

namespace world {

class CInstance;

struct SpatialRect {
  float min_x = 0;
  float min_y = 0;
  float max_x = 0;
  float max_y = 0;
};

class RTree {
 public:
  static constexpr int32_t kMaxBranches = 6;
  static constexpr int32_t kMinBranches = 2;
  static constexpr int32_t kNodesPerBlock = 1024;

  struct Node;
  struct Branch {
    SpatialRect rect;
    Node* child;          // inner nodes
    CInstance* instance;  // leaves
  };
  struct Node {
    int32_t count;
    int32_t level;  // 0 for a leaf, -1 while in the pool
    Branch branches[kMaxBranches];
  };

  // Visits one overlapping entry; false stops the whole search.
  using SearchCallback = bool (*)(CInstance* p_instance, void* p_user);

  RTree();
  virtual ~RTree();
  RTree(const RTree&) = delete;
  RTree& operator=(const RTree&) = delete;

  // Adds an entry; false (tree unchanged) when no node could be had.
  bool Insert(const SpatialRect& p_rect, CInstance* p_instance);
  // Removes the first entry of p_instance found under branches overlapping p_rect; true when
  // none was found.
  bool Remove(const SpatialRect& p_rect, CInstance* p_instance);
  // The number of entries overlapping p_rect met; p_callback (may be null) sees each one.
  int32_t Search(const SpatialRect& p_rect, SearchCallback p_callback, void* p_user);
  template <typename Visit>
  int32_t ForEachOverlap(const SpatialRect& p_rect, Visit& p_visit);

  [[nodiscard]] bool IsSearching() const { return m_searching; }
  // The cover of the root's branches: every entry lies within it.
  [[nodiscard]] SpatialRect Cover() const;
  [[nodiscard]] int32_t RootLevel() const { return m_root->level; }
  [[nodiscard]] const Node* Root() const { return m_root; }
  // Entries held (detached ones included).
  [[nodiscard]] int32_t Count() const;
  // Walks the tree and checks the invariants above; false on the first broken one.
  [[nodiscard]] bool CheckInvariants() const;

 private:
  struct NodePool {
    std::vector<Node*> blocks;
    int32_t used_in_newest = kNodesPerBlock;
    Node* free_list = nullptr;  // linked through branches[0].child
    int32_t free_count = 0;

    ~NodePool();
    // Grows until p_count nodes can be taken without allocating; false when memory ran out.
    bool Reserve(int32_t p_count);
    Node* Take();
    void Release(Node* p_node);
  };

  bool InsertAtLevel(const Branch& p_branch, int32_t p_level);
  bool InsertInto(const Branch& p_branch, Node* p_node, Node** out_split, int32_t p_level);
  bool AddBranch(const Branch& p_branch, Node* p_node, Node** out_split);
  void SplitNode(Node* p_node, const Branch& p_extra, Node** out_split);
  bool RemoveFrom(const SpatialRect& p_rect, CInstance* p_instance, Node* p_node,
                  std::vector<Node*>& r_orphans);
  int32_t SearchNode(const Node* p_node, const SpatialRect& p_rect, SearchCallback p_callback, void* p_user,
                     bool& r_stop) const;
  bool Detach(Node* p_node, CInstance* p_instance);
  void PurgeDetached();
  int32_t SpareNeeded() const;

  bool m_searching = false;
  bool m_has_detached = false;
  NodePool m_pool;
  Node* m_root = nullptr;
};

template <typename Visit>
int32_t RTree::ForEachOverlap(const SpatialRect& p_rect, Visit& p_visit) {
  return Search(
      p_rect,
      [](CInstance* p_instance, void* p_user) -> bool { return (*static_cast<Visit*>(p_user))(p_instance); },
      &p_visit);
}

}  // namespace world
