// The layout's entry, the sizing of leaves, the intrinsic widths of subtrees and the resolved
// sides (Flex_Layout_Internal.h).
#include <algorithm>
#include <cstring>

#include "runner/ui/Flex_Layout_Internal.h"

namespace ui::flex {

namespace {

// Undefined and negative values both become 0, so callers can add the result without a test of
// their own.
float Positive(float p_value) {
  return IsDefined(p_value) && p_value > 0 ? p_value : 0;
}

// Compares the bits, so that two undefined widths match even if undefined is a NaN, which == never
// finds equal to itself. With == such a width would empty the intrinsic slots on each request.
bool SameOwnerWidth(float p_a, float p_b) {
  return std::memcmp(&p_a, &p_b, sizeof(float)) == 0;
}

// An auto length counts as set, which is how ResolveFrame gets to see auto margins.
bool IsLengthSet(const Length& p_length) {
  return p_length.unit != Unit::Undefined;
}
bool IsNumberSet(float p_value) {
  return IsDefined(p_value);
}

// A leaf's size: exact sizes stand, a measured content or nothing fills the rest.
Size LayoutLeaf(Node& p_node, const Frame& p_frame, Constraint p_width, Constraint p_height,
                float p_owner_width, float p_owner_height) {
  const Style& style = p_node.GetStyle();
  const float pb_w = p_frame.PaddingBorder(kAxisH);
  const float pb_h = p_frame.PaddingBorder(kAxisV);
  const bool exact_w = p_width.mode == MeasureMode::Exactly;
  const bool exact_h = p_height.mode == MeasureMode::Exactly;
  Size content;
  // With both axes exact the measured content would not be used, so the call is skipped.
  if (MeasureFunction measure = p_node.GetMeasureFunction(); measure && !(exact_w && exact_h)) {
    // The measure function is never shown kContentMode; it sees an axis without a limit instead.
    auto mode = [](MeasureMode p_mode) { return p_mode == kContentMode ? MeasureMode::Undefined : p_mode; };
    auto inner = [&](Constraint p_c, float p_pb) {
      // The function measures content, so padding and border come off first: 100 with 20 of them
      // leaves 80, and 10 with 20 leaves 0, not -10.
      return mode(p_c.mode) == MeasureMode::Undefined ? kUndefined : std::max(0.0f, p_c.size - p_pb);
    };
    content = measure(&p_node, inner(p_width, pb_w), mode(p_width.mode), inner(p_height, pb_h),
                      mode(p_height.mode));
  }
  auto axis_size = [&](Constraint p_c, int p_axis, float p_content, float p_pb, float p_owner) {
    if (p_c.mode == MeasureMode::Exactly) return p_c.size;
    const float size = Positive(p_content) + p_pb;
    // Content mode returns the size before the minimum and maximum apply; the other modes bound it
    // here. Content of 40 with 10 of padding and border gives 50 before any bound.
    return p_c.mode == kContentMode ? size : BoundSize(style, p_axis, size, p_owner, p_pb);
  };
  return {axis_size(p_width, kAxisH, content.width, pb_w, p_owner_width),
          axis_size(p_height, kAxisV, content.height, pb_h, p_owner_height)};
}

// Left, top and the overflow flag are not written here. CalculateLayout sets the root's offsets
// once its layout is done.
void StoreResults(Node& p_node, const Frame& p_frame, Size p_size) {
  LayoutResults& results = LayoutAccess::Results(p_node);
  results.width = p_size.width;
  results.height = p_size.height;
  results.margin = p_frame.margin;
  results.padding = p_frame.padding;
  results.border = p_frame.border;
  results.direction = p_frame.rtl ? Direction::RTL : Direction::LTR;
}

// The root's constraint in an axis: its own size, else at most its maximum, else the space given.
Constraint RootConstraint(const Style& p_style, int p_axis, float p_available, float p_margins) {
  const float own = StyleSize(p_style, p_axis).Resolve(p_available);
  // The root's own size wins over the space given, but is still held within its minimum and
  // maximum.
  if (IsDefined(own)) return {BoundSize(p_style, p_axis, own, p_available, 0), MeasureMode::Exactly};
  // Reached only without an own size. The maximum then becomes the limit by itself, whatever space
  // is available.
  const Length& max = p_axis == kAxisH ? p_style.max_width : p_style.max_height;
  if (const float max_size = max.Resolve(p_available); IsDefined(max_size))
    return {max_size, MeasureMode::AtMost};
  // Only this case takes the margins off: 300 available with margins of 20 makes the root exactly
  // 280, and margins wider than the space give 0.
  if (IsDefined(p_available)) return {std::max(0.0f, p_available - p_margins), MeasureMode::Exactly};
  return {};
}

// --- Intrinsic widths ------------------------------------------------------------------------

// A width given in points, or through the aspect ratio from a height in points (a border box at
// least as tall as its padding and border); undefined otherwise.
float PreferredWidth(const Style& p_style, Direction p_direction) {
  // Only points count here: the callers want a width that does not depend on the owner's size, and
  // a percentage would.
  if (p_style.width.unit == Unit::Point) return p_style.width.value;
  if (!IsDefined(p_style.aspect_ratio) || p_style.aspect_ratio <= 0 || p_style.height.unit != Unit::Point)
    return kUndefined;
  const Frame frame = ResolveFrame(p_style, kUndefined, ResolveRtl(p_style, p_direction));
  // With a height of 30, padding and border of 40 and a ratio of 2, the width is 80 and not 60.
  return std::max(p_style.height.value, frame.PaddingBorder(kAxisV)) * p_style.aspect_ratio;
}

// An item's width as its row container counts it: its preferred width or content, within its min
// and max width, and (with p_clamp_to_base) held at its flex base size where it may not grow or
// shrink past it: always for the sum of a line, not for the widest item of lines that wrap.
float RowContribution(Node& p_child, bool p_max, bool p_rtl, bool p_clamp_to_base) {
  const Style& style = p_child.GetStyle();
  const Direction direction = p_rtl ? Direction::RTL : Direction::LTR;
  const float preferred = PreferredWidth(style, direction);
  const float content =
      IsDefined(preferred) ? preferred : IntrinsicWidth(p_child, p_max, kUndefined, direction);
  float contribution = content;
  const Length basis = UsedFlexBasis(style);
  float base = basis.unit == Unit::Point ? basis.value : kUndefined;
  // Without a basis in points the base is the preferred width, else the max-content width, even
  // when the min-content width was asked for.
  if (!IsDefined(base))
    base = IsDefined(preferred) ? preferred : IntrinsicWidth(p_child, true, kUndefined, direction);
  // With a base of 50, content of 80 comes down to 50 when the item may not grow, and content of
  // 30 goes up to 50 when it may not shrink. An item that may do neither always ends at its base.
  if (p_clamp_to_base && GrowFactor(style) == 0) contribution = std::min(contribution, base);
  if (p_clamp_to_base && ShrinkFactor(style) == 0) contribution = std::max(contribution, base);
  const Frame frame = ResolveFrame(style, kUndefined, ResolveRtl(style, direction));
  // The minimum and maximum bound the border box, so the margins are added after them.
  return BoundSize(style, kAxisH, contribution, kUndefined, frame.PaddingBorder(kAxisH)) +
         frame.Margins(kAxisH);
}

// An item's width as its column container takes the largest: preferred width or content.
float ColumnContribution(Node& p_child, bool p_max, bool p_rtl) {
  // The flex basis plays no part: in a column it runs along the height, so the width comes from
  // the style or the content alone.
  const Style& style = p_child.GetStyle();
  const Direction direction = p_rtl ? Direction::RTL : Direction::LTR;
  const float preferred = PreferredWidth(style, direction);
  const float content =
      IsDefined(preferred) ? preferred : IntrinsicWidth(p_child, p_max, kUndefined, direction);
  const Frame frame = ResolveFrame(style, kUndefined, ResolveRtl(style, direction));
  return BoundSize(style, kAxisH, content, kUndefined, frame.PaddingBorder(kAxisH)) + frame.Margins(kAxisH);
}

// The height a column container's item takes before flexing, when its width is its max-content.
float ColumnItemHeight(Node& p_child, bool p_rtl) {
  const Style& style = p_child.GetStyle();
  const Frame frame =
      ResolveFrame(style, kUndefined, ResolveRtl(style, p_rtl ? Direction::RTL : Direction::LTR));
  const float pb = frame.PaddingBorder(kAxisV);
  const Length basis = UsedFlexBasis(style);
  // The sources are tried from the cheapest on: basis, height, the width through the aspect ratio,
  // and a layout of the item only when none of them is given in points.
  float height = basis.unit == Unit::Point ? basis.value : kUndefined;
  if (!IsDefined(height) && style.height.unit == Unit::Point) height = style.height.value;
  if (!IsDefined(height) && IsDefined(style.aspect_ratio) && style.aspect_ratio > 0 &&
      style.width.unit == Unit::Point)
    height = style.width.value / style.aspect_ratio;
  if (!IsDefined(height))
    height = LayoutNode(p_child, {}, {}, kUndefined, kUndefined, p_rtl ? Direction::RTL : Direction::LTR,
                        false, false)
                 .height;
  return BoundSize(style, kAxisV, std::max(height, pb), kUndefined, pb) + frame.Margins(kAxisV);
}

}  // namespace

// Fills lines from the top as wrapping would, then adds up the widest item of each line. With an
// inner height of 100, a row gap of 10 and three items 40 high, the first two take 90 and the
// third would reach 140, so it opens a second line. Item widths of 50, 60 and 30 then give 60 + 30
// plus one column gap.
float ColumnLinesWidth(Node& p_node, bool p_max, bool p_rtl, float p_inner_height) {
  const Style& style = p_node.GetStyle();
  const float row_gap = GapAlong(style, kAxisV);
  float total = 0;
  float line_width = 0;
  float used = 0;
  int in_line = 0;
  int lines = 0;
  for (Node* child : p_node.Children()) {
    const Style& child_style = child->GetStyle();
    // Hidden and absolutely placed children take no room in a line, so they must not count towards
    // its height or the gaps.
    if (child_style.display == Display::None || child_style.position_type == PositionType::Absolute) continue;
    const float height = ColumnItemHeight(*child, p_rtl);
    // The test for in_line lets an item taller than the limit stand alone on its line; without it
    // an empty line would be counted before that item.
    if (in_line > 0 && used + row_gap + height > p_inner_height) {
      total += line_width;
      ++lines;
      line_width = used = 0;
      in_line = 0;
    }
    used += (in_line > 0 ? row_gap : 0) + height;
    line_width = std::max(line_width, ColumnContribution(*child, p_max, p_rtl));
    ++in_line;
  }
  // The loop closes a line only when the next item overflows it, so the last one is closed here. A
  // container without items in flow has no line and gets 0.
  if (in_line > 0) {
    total += line_width;
    ++lines;
  }
  return total + (lines > 1 ? GapAlong(style, kAxisH) * float(lines - 1) : 0);
}

namespace {

// The inner height a column container's lines wrap in: its height or maximum height in points.
float WrapHeight(const Style& p_style, const Frame& p_frame) {
  // A height in points comes before the maximum height. With neither in points there is nothing to
  // wrap against, and the caller falls back to the widest item.
  const Length& limit = p_style.height.unit == Unit::Point ? p_style.height : p_style.max_height;
  if (limit.unit != Unit::Point || !IsDefined(limit.value)) return kUndefined;
  const float pb = p_frame.PaddingBorder(kAxisV);
  // The bounds apply to the border box, so padding and border come off last: a limit of 120 with
  // 20 of them leaves 100.
  return std::max(0.0f, BoundSize(p_style, kAxisV, limit.value, kUndefined, pb) - pb);
}

// The result includes the node's padding and border but not its margins, which the two
// contribution functions add for their container.
float ComputeIntrinsicWidth(Node& p_node, bool p_max, float p_owner_width, Direction p_owner_direction) {
  const Style& style = p_node.GetStyle();
  if (style.display == Display::None) return 0;
  const bool rtl = ResolveRtl(style, p_owner_direction);
  const Frame frame = ResolveFrame(style, p_owner_width, rtl);
  const float pb = frame.PaddingBorder(kAxisH);
  if (p_node.ChildCount() == 0) {
    MeasureFunction measure = p_node.GetMeasureFunction();
    if (!measure) return pb;
    // Max-content measures without any limit. Min-content offers a width of 0, so that the content
    // reports the narrowest it can be.
    const Size content =
        p_max ? measure(&p_node, kUndefined, MeasureMode::Undefined, kUndefined, MeasureMode::Undefined)
              : measure(&p_node, 0, MeasureMode::AtMost, kUndefined, MeasureMode::Undefined);
    return Positive(content.width) + pb;
  }
  const bool row = IsRowDirection(style.flex_direction);
  const bool one_line = style.flex_wrap == Wrap::NoWrap;
  // Only the max-content width of a wrapping column depends on how many lines it breaks into;
  // other columns take their widest item below.
  if (!row && !one_line && p_max) {
    if (const float wrap_height = WrapHeight(style, frame); IsDefined(wrap_height))
      return ColumnLinesWidth(p_node, p_max, rtl, wrap_height) + pb;
  }
  float total = 0;
  int items = 0;
  for (Node* child : p_node.Children()) {
    const Style& child_style = child->GetStyle();
    if (child_style.display == Display::None || child_style.position_type == PositionType::Absolute) continue;
    ++items;
    if (!row) {
      total = std::max(total, ColumnContribution(*child, p_max, rtl));
    } else if (p_max || one_line) {
      // Items that share one line add up: widths of 40, 60 and 30 with a gap of 10 give 130 here
      // and 150 once the two gaps are added.
      total += RowContribution(*child, p_max, rtl, true);
    } else {
      // At its narrowest a wrapping row can put each item on a line of its own, so the widest
      // decides: 60 for widths of 40, 60 and 30, without gaps.
      total = std::max(total, RowContribution(*child, p_max, rtl, false));
    }
  }
  if (row && (p_max || one_line) && items > 1) total += GapAlong(style, kAxisH) * float(items - 1);
  return total + pb;
}

}  // namespace

// --- Shared rules ------------------------------------------------------------------------------

float* LayoutAccess::IntrinsicSlot(Node& p_node, bool p_max, float p_owner_width) {
  // A node remembers its widths for one owner width at a time. Another owner width empties both
  // slots, since percentages may now resolve differently.
  if (!SameOwnerWidth(p_node.m_intrinsic_owner_width, p_owner_width)) {
    p_node.m_intrinsic_owner_width = p_owner_width;
    p_node.m_intrinsic_width = {kUndefined, kUndefined};
  }
  return &p_node.m_intrinsic_width[p_max ? 1 : 0];
}

Frame ResolveFrame(const Style& p_style, float p_owner_width, bool p_rtl) {
  Frame frame;
  frame.rtl = p_rtl;
  constexpr Edge kSides[] = {Edge::Left, Edge::Top, Edge::Right, Edge::Bottom};
  for (size_t i = 0; i < 4; ++i) {
    // The style's edge is picked with p_rtl, so the four results are physical sides whatever the
    // direction.
    const Length margin = ResolveEdge(p_style.margin, kSides[i], p_rtl, Length{}, IsLengthSet);
    // The flag is kept apart because an auto margin has no length and counts as 0 in the sums.
    frame.auto_margin[i] = margin.IsAuto();
    const float margin_value = margin.Resolve(p_owner_width);
    // Margins may stay negative, unlike padding and border, which Positive holds at 0 or more.
    frame.margin[i] = IsDefined(margin_value) ? margin_value : 0;
    // Percentages of the top and bottom sides also resolve against the owner's width, not its
    // height.
    frame.padding[i] = Positive(
        ResolveEdge(p_style.padding, kSides[i], p_rtl, Length{}, IsLengthSet).Resolve(p_owner_width));
    frame.border[i] = Positive(ResolveEdge(p_style.border, kSides[i], p_rtl, kUndefined, IsNumberSet));
  }
  return frame;
}

// The frame is stored in the node and returned by reference, so the next call for the same node
// overwrites what an earlier caller still holds.
const Frame& ResolveNodeFrame(Node& p_node, float p_owner_width, bool p_rtl) {
  ResolvedSides& sides = LayoutAccess::Sides(p_node);
  sides = {ResolveFrame(p_node.GetStyle(), p_owner_width, p_rtl), p_owner_width, true};
  return sides.frame;
}

// --- Layout with caches ------------------------------------------------------------------------

Size LayoutNode(Node& p_node, Constraint p_width, Constraint p_height, float p_owner_width,
                float p_owner_height, Direction p_owner_direction, bool p_perform, bool p_height_definite) {
  LayoutAccess::Refresh(p_node);
  // The owner's size reaches the result only through the node's own percentages.
  const bool owner_matters = p_node.HasPercentages();
  // Holds the inputs the size can depend on. For a node without percentages the owner sizes are
  // entered as undefined, so a call under an owner 300 wide can reuse the size found under one 200
  // wide.
  LayoutKey key{p_width.size,
                p_height.size,
                p_width.mode,
                p_height.mode,
                owner_matters ? p_owner_width : kUndefined,
                owner_matters ? p_owner_height : kUndefined,
                p_owner_direction,
                p_height_definite ? 1u : 0u};
  // A hit returns before StoreResults, so the results in the node remain those of an earlier pass.
  if (const Size* cached = LayoutAccess::FindCached(p_node, key, p_perform)) return *cached;

  const Style& style = p_node.GetStyle();
  // Only the node's own owner resolves its sides again: the reference lasts through its layout.
  const Frame& frame = NodeFrame(p_node, p_owner_width, ResolveRtl(style, p_owner_direction));
  Size size;
  if (style.display == Display::None) {
    // Runs before StoreCached below: hiding drops the node's caches, and the other order would
    // throw the new entry away at once.
    if (p_perform) HideSubtree(p_node);
  } else if (p_node.ChildCount() == 0) {
    size = LayoutLeaf(p_node, frame, p_width, p_height, p_owner_width, p_owner_height);
    // A leaf has no children that could stick out, and a flag left from a time when it had some
    // must be cleared.
    if (p_perform) LayoutAccess::Results(p_node).had_overflow = false;
  } else {
    size = LayoutContainer(p_node, frame, p_width, p_height, p_owner_width, p_owner_height, p_owner_direction,
                           p_perform, p_height_definite);
  }
  // A measuring pass leaves the stored results alone but still enters its size in the cache.
  if (p_perform) StoreResults(p_node, frame, size);
  LayoutAccess::StoreCached(p_node, key, size, p_perform);
  return size;
}

float IntrinsicWidth(Node& p_node, bool p_max, float p_owner_width, Direction p_owner_direction) {
  LayoutAccess::Refresh(p_node);
  float* slot = LayoutAccess::IntrinsicSlot(p_node, p_max, p_owner_width);
  // An undefined slot means not computed yet. The computation descends into the children and not
  // back into this node, so the pointer still names the right slot when the value is written.
  if (!IsDefined(*slot)) *slot = ComputeIntrinsicWidth(p_node, p_max, p_owner_width, p_owner_direction);
  return *slot;
}

void HideSubtree(Node& p_node) {
  // Its caches go: a node displayed again is laid out in full.
  LayoutAccess::Invalidate(p_node);
  LayoutResults& results = LayoutAccess::Results(p_node);
  results = LayoutResults{};
  // Zero is a defined width, so flexpanel_node_layout_get_position does not take a hidden
  // descendant for one without a layout.
  results.width = results.height = 0;
  // Descendants are reset as well; otherwise they would keep the places of the last layout in
  // which they were shown.
  for (Node* child : p_node.Children()) HideSubtree(*child);
}

void Node::CalculateLayout(float p_width, float p_height, Direction p_direction) {
  // Everything other than RTL becomes LTR, so the direction handed down the tree is always one of
  // the two.
  const Direction direction = p_direction == Direction::RTL ? Direction::RTL : Direction::LTR;
  const Frame frame = ResolveFrame(m_style, p_width, ResolveRtl(m_style, direction));
  const Constraint width = RootConstraint(m_style, kAxisH, p_width, frame.Margins(kAxisH));
  const Constraint height = RootConstraint(m_style, kAxisV, p_height, frame.Margins(kAxisV));
  (void)LayoutNode(*this, width, height, p_width, p_height, direction, true,
                   height.mode == MeasureMode::Exactly);
  // The root has no owner to place it, so its own margins become its offset: a left margin of 10
  // puts it at left 10. This follows the layout because hiding a root resets all of its results.
  m_layout.left = frame.margin[size_t(Edge::Left)];
  m_layout.top = frame.margin[size_t(Edge::Top)];
}

}  // namespace ui::flex
