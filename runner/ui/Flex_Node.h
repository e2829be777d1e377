#pragma once
// The flexbox engine's layout node: one box of a layout tree with its style, its children, its
// owner (parent), a context pointer for the node's user, an optional measure function for leaves
// whose content has a size of its own, and the results of the last layout.
//
// Layout (Flex_Layout.cpp) follows the CSS flexible box model with box-sizing border-box and no
// automatic minimum size; CalculateLayout lays a tree out from its root. Results are relative to
// the owner's border box and are not rounded.
//
// Invariants:
//   - a node has at most one owner, and is among its owner's children exactly when it has one;
//   - a node is dirty when its style, children or measure function changed since its last layout,
//     and every owner of a dirty node is dirty. A layout visits only dirty nodes and nodes whose
//     constraints changed: laying out a tree that has not changed does no work.
//
// Destroying a node detaches it from its owner and leaves its children without an owner.
//
// Threads: main thread only.

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "runner/ui/Flex_Style.h"

namespace ui::flex {

class Node;

struct Size {
  float width = 0;
  float height = 0;
};

// The content size of a leaf, given the space inside its padding and border in each axis and how
// that space bounds it (a size is undefined where its mode is Undefined).
using MeasureFunction = Size (*)(Node* p_node, float p_width, MeasureMode p_width_mode, float p_height,
                                 MeasureMode p_height_mode);

// Physical sides of the layout results: left, top, right, bottom.
using SideValues = std::array<float, 4>;

struct LayoutResults {
  float left = 0;
  float top = 0;
  float width = kUndefined;  // undefined until the node's first layout
  float height = kUndefined;
  SideValues margin{};
  SideValues padding{};
  SideValues border{};
  Direction direction = Direction::Inherit;  // the resolved direction (LTR or RTL)
  bool had_overflow = false;                 // the content did not fit the box
};

// The inputs of one layout of a node and what it gave; a node keeps the last full layout and a few
// measurements.
struct LayoutKey {
  float width = kUndefined;
  float height = kUndefined;
  MeasureMode width_mode = MeasureMode::Undefined;
  MeasureMode height_mode = MeasureMode::Undefined;
  float owner_width = kUndefined;
  float owner_height = kUndefined;
  Direction owner_direction = Direction::Inherit;
  uint32_t definite = 0;
  // Floats compare by their bits (undefined equals undefined), the rest by value: both are the bytes.
  [[nodiscard]] bool operator==(const LayoutKey& p_other) const {
    return std::memcmp(this, &p_other, sizeof(LayoutKey)) == 0;
  }
};
static_assert(sizeof(LayoutKey) == 8 * 4 && std::is_trivially_copyable_v<LayoutKey>,
              "layout keys compare by their bytes: eight four-byte members, no padding");
struct CachedLayout {
  LayoutKey key;
  Size size;
  bool valid = false;
};
inline constexpr int kMeasureCacheSize = 8;

// A node's resolved sides for one layout: its direction, margins (auto ones read 0 and are
// flagged), padding and border.
struct Frame {
  bool rtl = false;
  SideValues margin{};
  std::array<bool, 4> auto_margin{};
  SideValues padding{};
  SideValues border{};

  [[nodiscard]] float PaddingBorder(int p_axis) const {
    return padding[size_t(p_axis)] + padding[size_t(p_axis + 2)] + border[size_t(p_axis)] +
           border[size_t(p_axis + 2)];
  }
  [[nodiscard]] float Margins(int p_axis) const {
    return margin[size_t(p_axis)] + margin[size_t(p_axis + 2)];
  }
};

// A node's sides resolved for one owner width and direction.
struct ResolvedSides {
  Frame frame;
  float owner_width = kUndefined;
  bool valid = false;
};

class Node {
 public:
  Node() = default;
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  [[nodiscard]] const Style& GetStyle() const { return m_style; }
  // Whether any of the style's lengths is a percentage (of the owner's size, for the node's own).
  [[nodiscard]] bool HasPercentages() const { return m_has_percentages; }
  // Whether the style gives any position offset a length.
  [[nodiscard]] bool HasOffsets() const { return m_has_offsets; }
  // Changes the style through p_change(Style&); the node becomes dirty when the style differs.
  template <typename Change>
  void EditStyle(Change&& p_change) {
    Style changed = m_style;
    p_change(changed);
    SetStyle(changed);
  }
  void SetStyle(const Style& p_style);

  [[nodiscard]] size_t ChildCount() const { return m_children.size(); }
  [[nodiscard]] Node* ChildAt(size_t p_index) const {
    return p_index < m_children.size() ? m_children[p_index] : nullptr;
  }
  [[nodiscard]] const std::vector<Node*>& Children() const { return m_children; }
  [[nodiscard]] Node* Owner() const { return m_owner; }
  // p_child must have no owner and p_index must be at most the child count.
  void InsertChild(Node* p_child, size_t p_index);
  // Removes p_child when it is a child of this node (it keeps its own subtree).
  void RemoveChild(Node* p_child);
  void RemoveAllChildren();

  void SetContext(void* p_context) { m_context = p_context; }
  [[nodiscard]] void* Context() const { return m_context; }
  void SetMeasureFunction(MeasureFunction p_measure);
  [[nodiscard]] MeasureFunction GetMeasureFunction() const { return m_measure; }

  // Marks this node and its owners dirty.
  void MarkDirty();
  [[nodiscard]] bool IsDirty() const { return m_dirty; }

  [[nodiscard]] const LayoutResults& Layout() const { return m_layout; }

  // Lays out the tree of this node in the available width and height (undefined: no limit) with
  // p_direction as the direction the root inherits.
  void CalculateLayout(float p_width, float p_height, Direction p_direction);

 private:
  friend struct LayoutAccess;

  Style m_style;
  bool m_has_percentages = false;
  bool m_has_offsets = false;
  std::vector<Node*> m_children;
  Node* m_owner = nullptr;
  void* m_context = nullptr;
  MeasureFunction m_measure = nullptr;
  bool m_dirty = true;
  LayoutResults m_layout;
  CachedLayout m_last_layout;
  std::array<CachedLayout, kMeasureCacheSize> m_measures{};  // the first m_measure_count are valid
  int m_next_measure = 0;
  int m_measure_count = 0;
  std::array<float, 2> m_intrinsic_width{kUndefined, kUndefined};  // min-content, max-content
  float m_intrinsic_owner_width = kUndefined;
  ResolvedSides m_sides;
};

}  // namespace ui::flex
