// Absolutely positioned children (Flex_Layout_Internal.h): sized from their own size, their two
// opposite offsets or their content, and placed by an offset or, without one, where the container
// would put them were they its only item (justify-content along the main axis, the item's
// alignment across it).
#include <algorithm>

#include "runner/ui/Flex_Layout_Internal.h"

namespace ui::flex {

namespace {

struct Insets {
  float side[4] = {kUndefined, kUndefined, kUndefined, kUndefined};  // left, top, right, bottom
};

Insets ResolveInsets(const Style& p_style, bool p_rtl, float p_width, float p_height) {
  Insets insets;
  constexpr Edge kSides[] = {Edge::Left, Edge::Top, Edge::Right, Edge::Bottom};
  for (size_t i = 0; i < 4; ++i) {
    const Length inset = ResolveEdge(p_style.position, kSides[i], p_rtl, Length{},
                                     [](const Length& p_l) { return p_l.IsLength(); });
    insets.side[i] = inset.Resolve(i % 2 == 0 ? p_width : p_height);
  }
  return insets;
}

// The child's border box along an axis before its content: its own size, the space between two
// offsets, or (undefined) its content's.
float AxisSize(const Style& p_style, const Frame& p_frame, const Insets& p_insets, int p_axis, float p_box) {
  const float pb = p_frame.PaddingBorder(p_axis);
  const float own = StyleSize(p_style, p_axis).Resolve(p_box);
  if (IsDefined(own)) return BoundSize(p_style, p_axis, own, p_box, pb);
  const float lead = p_insets.side[p_axis];
  const float trail = p_insets.side[p_axis + 2];
  if (IsDefined(lead) && IsDefined(trail))
    return BoundSize(p_style, p_axis, p_box - lead - trail - p_frame.Margins(p_axis), p_box, pb);
  return kUndefined;
}

// The static position's logical offset of an outer size in a content box of p_inner.
float StaticOffset(float p_inner, float p_outer, bool p_center, bool p_end) {
  if (p_center) return (p_inner - p_outer) / 2;
  return p_end ? p_inner - p_outer : 0;
}

}  // namespace

void LayoutAbsoluteChild(const Node& p_container, const Frame& p_frame, Size p_size, Node& p_child) {
  const Style& container = p_container.GetStyle();
  const Style& style = p_child.GetStyle();
  const Direction direction = p_frame.rtl ? Direction::RTL : Direction::LTR;
  const bool rtl = ResolveRtl(style, direction);
  const float box[2] = {std::max(0.0f, p_size.width - p_frame.border[0] - p_frame.border[2]),
                        std::max(0.0f, p_size.height - p_frame.border[1] - p_frame.border[3])};
  const Frame frame = ResolveFrame(style, box[kAxisH], rtl);
  const Insets insets = ResolveInsets(style, rtl, box[kAxisH], box[kAxisV]);
  float width = AxisSize(style, frame, insets, kAxisH, box[kAxisH]);
  float height = AxisSize(style, frame, insets, kAxisV, box[kAxisV]);
  const float ratio = style.aspect_ratio;
  if (IsDefined(ratio) && ratio > 0) {
    if (IsDefined(width) && !IsDefined(height))
      height = BoundSize(style, kAxisV, width / ratio, box[kAxisV], frame.PaddingBorder(kAxisV));
    else if (IsDefined(height) && !IsDefined(width))
      width = BoundSize(style, kAxisH, height * ratio, box[kAxisH], frame.PaddingBorder(kAxisH));
  }
  // Without a width the box shrinks to fit the space its offsets leave; without either offset,
  // the container's content box, where it would sit as an item.
  Constraint width_constraint{width, MeasureMode::Exactly};
  if (!IsDefined(width)) {
    float space = p_size.width - p_frame.PaddingBorder(kAxisH);
    if (IsDefined(insets.side[0]) || IsDefined(insets.side[2])) {
      const float left = IsDefined(insets.side[0]) ? insets.side[0] : 0;
      const float right = IsDefined(insets.side[2]) ? insets.side[2] : 0;
      space = box[kAxisH] - left - right;
    }
    width_constraint = {std::max(0.0f, space - frame.Margins(kAxisH)), MeasureMode::AtMost};
  }
  const Constraint height_constraint =
      IsDefined(height) ? Constraint{height, MeasureMode::Exactly} : Constraint{};
  const Size size = LayoutNode(p_child, width_constraint, height_constraint, box[kAxisH], box[kAxisV],
                               direction, true, IsDefined(height));

  const Axes axes = ContainerAxes(container, p_frame.rtl);
  const float child_size[2] = {size.width, size.height};
  const float container_size[2] = {p_size.width, p_size.height};
  float position[2] = {0, 0};
  for (int axis = kAxisH; axis <= kAxisV; ++axis) {
    const float lead = insets.side[axis];
    const float trail = insets.side[axis + 2];
    // With both offsets and the size given, the left one gives way in a right-to-left container.
    if (IsDefined(lead) && !(axis == kAxisH && p_frame.rtl && IsDefined(trail))) {
      position[axis] = p_frame.border[size_t(axis)] + lead + frame.margin[size_t(axis)];
      continue;
    }
    if (IsDefined(trail)) {
      position[axis] = container_size[axis] - p_frame.border[size_t(axis + 2)] - trail -
                       frame.margin[size_t(axis + 2)] - child_size[axis];
      continue;
    }
    const bool is_main = axis == axes.main;
    const bool reversed = is_main ? axes.main_reversed : axes.cross_reversed;
    const size_t start = StartSide(axis, reversed);
    const float inner = container_size[axis] - p_frame.PaddingBorder(axis);
    const float outer = child_size[axis] + frame.Margins(axis);
    bool center = false;
    bool at_end = false;
    if (is_main) {
      const Justify justify = container.justify_content;
      center =
          justify == Justify::Center || justify == Justify::SpaceAround || justify == Justify::SpaceEvenly;
      at_end = justify == Justify::FlexEnd;
    } else {
      const Align align = ItemAlign(container, style);
      center = align == Align::Center;
      at_end = align == Align::FlexEnd;
    }
    const float logical = StaticOffset(inner, outer, center, at_end) + frame.margin[start];
    const float from_start = p_frame.border[start] + p_frame.padding[start] + logical;
    position[axis] = reversed ? container_size[axis] - from_start - child_size[axis] : from_start;
  }
  LayoutResults& results = LayoutAccess::Results(p_child);
  results.left = position[kAxisH];
  results.top = position[kAxisV];
}

}  // namespace ui::flex
