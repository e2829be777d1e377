#pragma once
// What the layout's files share (Flex_Layout.cpp: the entry, leaves and intrinsic widths;
// Flex_Layout_Container.cpp: the flex container algorithm; Flex_Layout_Absolute.cpp: absolutely
// positioned children): the node caches and resolved sides, and the small size rules, inline.
//
// Conventions: axis 0 is horizontal (widths), axis 1 vertical (heights); sides are the physical
// Left, Top, Right, Bottom of Edge. Every size is a border-box size. Widths are resolved before a
// node's content is laid out (fit-content when not given exactly); a height not given exactly is
// the content's and is never bounded by the space available, as in block layout.
//
// Threads: main thread only.

#include <algorithm>
#include <array>
#include <cstring>

#include "runner/ui/Flex_Node.h"

namespace ui::flex {

inline constexpr int kAxisH = 0;
inline constexpr int kAxisV = 1;

// A constraint of no size whose result is the content's size, not bounded by the node's own minimum
// and maximum (an item's flex base size). Measure functions see it as Undefined.
inline constexpr MeasureMode kContentMode = MeasureMode(3);

struct Constraint {
  float size = kUndefined;
  MeasureMode mode = MeasureMode::Undefined;
};

[[nodiscard]] inline bool IsRowDirection(FlexDirection p_direction) {
  return p_direction == FlexDirection::Row || p_direction == FlexDirection::RowReverse;
}

// A container's main and cross axes, and the sides they start at.
struct Axes {
  int main = kAxisV;
  int cross = kAxisH;
  bool main_reversed = false;   // main-start is the right or bottom side
  bool cross_reversed = false;  // cross-start is the right or bottom side
  bool multi_line = false;
};

inline Axes ContainerAxes(const Style& p_style, bool p_rtl) {
  Axes axes;
  const bool row = IsRowDirection(p_style.flex_direction);
  const bool reverse = p_style.flex_direction == FlexDirection::RowReverse ||
                       p_style.flex_direction == FlexDirection::ColumnReverse;
  const bool wrap_reverse = p_style.flex_wrap == Wrap::WrapReverse;
  axes.main = row ? kAxisH : kAxisV;
  axes.cross = row ? kAxisV : kAxisH;
  axes.main_reversed = row ? reverse != p_rtl : reverse;
  axes.cross_reversed = row ? wrap_reverse : p_rtl != wrap_reverse;
  axes.multi_line = p_style.flex_wrap == Wrap::Wrap || wrap_reverse;
  return axes;
}

// The physical side where an axis starts.
inline size_t StartSide(int p_axis, bool p_reversed) {
  return size_t(p_axis + (p_reversed ? 2 : 0));
}
inline size_t EndSide(int p_axis, bool p_reversed) {
  return size_t(p_axis + (p_reversed ? 0 : 2));
}

struct LayoutAccess {
  [[nodiscard]] static Node& Mut(const Node& p_node) { return const_cast<Node&>(p_node); }
  [[nodiscard]] static LayoutResults& Results(Node& p_node) { return p_node.m_layout; }
  // Clears a dirty node's caches and mark: what the node laid out before is void.
  static void Refresh(Node& p_node) {
    if (p_node.m_dirty) Invalidate(p_node);
  }
  // Clears the node's caches and dirty mark unconditionally. Its resolved sides stay: only a new
  // style voids them (Node::SetStyle), and they are kept for one owner width and direction.
  static void Invalidate(Node& p_node) {
    p_node.m_dirty = false;
    p_node.m_last_layout.valid = false;
    p_node.m_measure_count = 0;
    p_node.m_next_measure = 0;
    p_node.m_intrinsic_width = {kUndefined, kUndefined};
  }
  // The cached size of a layout (p_perform) or measurement with p_key, or null.
  [[nodiscard]] static const Size* FindCached(Node& p_node, const LayoutKey& p_key, bool p_perform) {
    // A full layout also answers a measurement with the same inputs.
    if (p_node.m_last_layout.valid && p_node.m_last_layout.key == p_key) return &p_node.m_last_layout.size;
    if (p_perform) return nullptr;
    for (int i = 0; i < p_node.m_measure_count; ++i)
      if (p_node.m_measures[size_t(i)].key == p_key) return &p_node.m_measures[size_t(i)].size;
    return nullptr;
  }
  static void StoreCached(Node& p_node, const LayoutKey& p_key, Size p_size, bool p_perform) {
    if (p_perform) {
      p_node.m_last_layout = {p_key, p_size, true};
      return;
    }
    p_node.m_measures[size_t(p_node.m_next_measure)] = {p_key, p_size, true};
    p_node.m_next_measure = (p_node.m_next_measure + 1) % kMeasureCacheSize;
    p_node.m_measure_count = std::min(p_node.m_measure_count + 1, kMeasureCacheSize);
  }
  [[nodiscard]] static ResolvedSides& Sides(Node& p_node) { return p_node.m_sides; }
  // The intrinsic width cache (min-content at 0, max-content at 1) for p_owner_width.
  [[nodiscard]] static float* IntrinsicSlot(Node& p_node, bool p_max, float p_owner_width);
};

// The direction a node lays out in: its own, or the inherited one (LTR for none).
[[nodiscard]] inline bool ResolveRtl(const Style& p_style, Direction p_inherited) {
  if (p_style.direction == Direction::LTR) return false;
  if (p_style.direction == Direction::RTL) return true;
  return p_inherited == Direction::RTL;
}
// The node's sides, percentages of p_owner_width.
[[nodiscard]] Frame ResolveFrame(const Style& p_style, float p_owner_width, bool p_rtl);
// Resolves and keeps a node's sides for p_owner_width and p_rtl (NodeFrame's slow path).
[[nodiscard]] const Frame& ResolveNodeFrame(Node& p_node, float p_owner_width, bool p_rtl);
// The same for a node, kept between layouts until its style changes (valid until the node's sides
// are resolved for another owner width or direction).
[[nodiscard]] inline const Frame& NodeFrame(Node& p_node, float p_owner_width, bool p_rtl) {
  LayoutAccess::Refresh(p_node);
  const ResolvedSides& sides = LayoutAccess::Sides(p_node);
  // The owner widths compare by their bits, so that undefined equals undefined.
  if (sides.valid && sides.frame.rtl == p_rtl &&
      std::memcmp(&sides.owner_width, &p_owner_width, sizeof(float)) == 0)
    return sides.frame;
  return ResolveNodeFrame(p_node, p_owner_width, p_rtl);
}
// The style size of an axis, its minimum and its maximum.
[[nodiscard]] inline const Length& StyleSize(const Style& p_style, int p_axis) {
  return p_axis == kAxisH ? p_style.width : p_style.height;
}
// p_value within the axis's min and max size (the minimum wins), and at least p_padding_border.
[[nodiscard]] inline float BoundSize(const Style& p_style, int p_axis, float p_value, float p_owner_size,
                                     float p_padding_border) {
  const Length& min = p_axis == kAxisH ? p_style.min_width : p_style.min_height;
  const Length& max = p_axis == kAxisH ? p_style.max_width : p_style.max_height;
  float value = p_value;
  if (const float max_size = max.Resolve(p_owner_size); IsDefined(max_size) && max_size >= 0)
    value = std::min(value, max_size);
  if (const float min_size = min.Resolve(p_owner_size); IsDefined(min_size))
    value = std::max(value, min_size);
  return std::max(value, p_padding_border);
}
// The used grow and shrink factors (the flex number stands in for a factor left undefined).
[[nodiscard]] inline float GrowFactor(const Style& p_style) {
  if (IsDefined(p_style.flex_grow)) return std::max(0.0f, p_style.flex_grow);
  if (IsDefined(p_style.flex) && p_style.flex > 0) return p_style.flex;
  return 0;
}
[[nodiscard]] inline float ShrinkFactor(const Style& p_style) {
  if (IsDefined(p_style.flex_shrink)) return std::max(0.0f, p_style.flex_shrink);
  if (IsDefined(p_style.flex) && p_style.flex < 0) return -p_style.flex;
  return 0;
}
// The flex basis with the flex number applied: a positive flex gives 0 points to an auto basis.
[[nodiscard]] inline Length UsedFlexBasis(const Style& p_style) {
  if (p_style.flex_basis.IsLength()) return p_style.flex_basis;
  if (IsDefined(p_style.flex) && p_style.flex > 0) return Length::Points(0);
  return Length::Auto();
}
// The gap between items along p_axis of a container (column gap along a row).
[[nodiscard]] inline float GapAlong(const Style& p_style, int p_axis) {
  const float own = p_style.gap[size_t(p_axis == kAxisH ? Gutter::Column : Gutter::Row)];
  const float gap = IsDefined(own) ? own : p_style.gap[size_t(Gutter::All)];
  return IsDefined(gap) && gap > 0 ? gap : 0;
}
// The item alignment an item uses in its container.
[[nodiscard]] inline Align ItemAlign(const Style& p_container, const Style& p_item) {
  const Align align = p_item.align_self == Align::Auto ? p_container.align_items : p_item.align_self;
  return align == Align::Auto ? Align::Stretch : align;
}

// Lays out or measures p_node (see Flex_Layout.cpp); p_height_definite says whether an exact height
// counts as definite for the percentages of the node's children.
Size LayoutNode(Node& p_node, Constraint p_width, Constraint p_height, float p_owner_width,
                float p_owner_height, Direction p_owner_direction, bool p_perform, bool p_height_definite);
// The node's min-content or max-content border-box width.
[[nodiscard]] float IntrinsicWidth(Node& p_node, bool p_max, float p_owner_width,
                                   Direction p_owner_direction);
// The content width of a column container whose items wrap within p_inner_height: its lines side by
// side (the max-content width; its min-content width is its widest item's).
[[nodiscard]] float ColumnLinesWidth(Node& p_node, bool p_max, bool p_rtl, float p_inner_height);
// The flex container algorithm on a node with children.
Size LayoutContainer(Node& p_node, const Frame& p_frame, Constraint p_width, Constraint p_height,
                     float p_owner_width, float p_owner_height, Direction p_owner_direction, bool p_perform,
                     bool p_height_definite);
// Lays out and places an absolutely positioned child of a container of border box p_size
// (Flex_Layout_Absolute.cpp). Its percentages resolve against the container's padding box.
void LayoutAbsoluteChild(const Node& p_container, const Frame& p_frame, Size p_size, Node& p_child);
// Zeroes the results of a node that is not displayed, and of its subtree.
void HideSubtree(Node& p_node);

}  // namespace ui::flex
