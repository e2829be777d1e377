// The flex container algorithm (Flex_Layout_Internal.h): the items' flex base sizes, their lines,
// the resolution of flexible lengths, cross sizes and stretching, the alignment of lines and
// items, and the absolutely positioned children.
//
// Positions are worked out logically, from the content edge on the main-start and cross-start
// sides, and turned into physical offsets from the container's border box at the end.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "runner/ui/Flex_Layout_Internal.h"

namespace ui::flex {

namespace {

struct Item {
  Node* node = nullptr;
  // Its margins (auto ones read 0 and are flagged); its padding and border count through pb_main
  // and pb_cross.
  SideValues margin{};
  std::array<bool, 4> auto_margin{};
  float pb_main = 0;
  float pb_cross = 0;
  float main_margins = 0;
  float cross_margins = 0;
  // The cross constraint the item is measured with before its line is known (MeasureCross).
  Constraint measure_cross;
  bool measure_cross_definite = false;
  float base = 0;
  float hypothetical = 0;
  float target = 0;
  float cross = 0;
  // The content's size when the base came from it: its main size, and its cross size then.
  float content_main = kUndefined;
  float content_cross = kUndefined;
  bool cross_definite = false;
  bool frozen = false;
  float violation = 0;
  float main_position = 0;   // logical, of the border box
  float cross_position = 0;  // logical, of the border box
};

struct Line {
  size_t first = 0;
  size_t end = 0;
  float cross = 0;
  float offset = 0;
};

// The lists of the containers being laid out, one set a nesting depth, kept from layout to layout
// so that a layout allocates nothing once they have grown to the tree's sizes.
struct Lists {
  std::vector<Item> items;
  std::vector<Line> lines;
  std::vector<Node*> absolutes;
};

// Takes the next depth's lists, emptied, for one container layout.
class ListsInUse {
 public:
  ListsInUse() {
    if (t_depth == t_lists.size()) t_lists.push_back(std::make_unique<Lists>());
    m_lists = t_lists[t_depth++].get();
    m_lists->items.clear();
    m_lists->lines.clear();
    m_lists->absolutes.clear();
  }
  ~ListsInUse() { --t_depth; }
  ListsInUse(const ListsInUse&) = delete;
  ListsInUse& operator=(const ListsInUse&) = delete;
  [[nodiscard]] Lists& Get() const { return *m_lists; }

 private:
  static thread_local std::vector<std::unique_ptr<Lists>> t_lists;
  static thread_local size_t t_depth;
  Lists* m_lists = nullptr;
};
thread_local std::vector<std::unique_ptr<Lists>> ListsInUse::t_lists;
thread_local size_t ListsInUse::t_depth = 0;

// Everything one container layout works with.
struct Container {
  explicit Container(Lists& r_lists)
      : items(r_lists.items), lines(r_lists.lines), absolutes(r_lists.absolutes) {}

  Node* node = nullptr;
  const Style* style = nullptr;
  Frame frame;
  Axes axes;
  Direction direction = Direction::LTR;
  float owner[2] = {kUndefined, kUndefined};  // what the container's own percentages resolve against
  bool bound[2] = {true, true};               // whether its own min and max bound a size it finds
  float size[2] = {kUndefined, kUndefined};   // border box
  float inner[2] = {kUndefined, kUndefined};  // content box
  bool height_definite = false;
  float main_gap = 0;
  float cross_gap = 0;
  std::vector<Item>& items;
  std::vector<Line>& lines;
  std::vector<Node*>& absolutes;
  bool overflow = false;

  [[nodiscard]] float PercentBase(int p_axis) const {
    return p_axis == kAxisH ? inner[kAxisH] : (height_definite ? inner[kAxisV] : kUndefined);
  }
  [[nodiscard]] Direction ChildDirection() const { return direction; }
};

float MainMargins(const Container&, const Item& p_item) {
  return p_item.main_margins;
}
float CrossMargins(const Container&, const Item& p_item) {
  return p_item.cross_margins;
}

// Whether an item is stretched across its line.
bool Stretches(const Container& p_c, const Item& p_item) {
  const Style& style = p_item.node->GetStyle();
  if (ItemAlign(*p_c.style, style) != Align::Stretch) return false;
  if (StyleSize(style, p_c.axes.cross).IsLength()) return false;
  const int cross = p_c.axes.cross;
  return !p_item.auto_margin[size_t(cross)] && !p_item.auto_margin[size_t(cross + 2)];
}

// The item's border box along an axis from its style, or undefined.
float StyleSizeOf(const Container& p_c, const Item& p_item, int p_axis) {
  const Style& style = p_item.node->GetStyle();
  const float size = StyleSize(style, p_axis).Resolve(p_c.PercentBase(p_axis));
  if (!IsDefined(size)) return kUndefined;
  const float pb = p_axis == p_c.axes.main ? p_item.pb_main : p_item.pb_cross;
  return BoundSize(style, p_axis, size, p_c.PercentBase(p_axis), pb);
}

// Lays out (or measures) an item with a constraint per axis given as main and cross.
Size LayoutItem(const Container& p_c, const Item& p_item, Constraint p_main, Constraint p_cross,
                bool p_perform, bool p_main_definite, bool p_cross_definite) {
  const bool row = p_c.axes.main == kAxisH;
  const Constraint width = row ? p_main : p_cross;
  const Constraint height = row ? p_cross : p_main;
  const bool height_definite =
      height.mode == MeasureMode::Exactly && (row ? p_cross_definite : p_main_definite);
  return LayoutNode(*p_item.node, width, height, p_c.PercentBase(kAxisH), p_c.PercentBase(kAxisV),
                    p_c.ChildDirection(), p_perform, height_definite);
}

float MainOf(const Container& p_c, Size p_size) {
  return p_c.axes.main == kAxisH ? p_size.width : p_size.height;
}
float CrossOf(const Container& p_c, Size p_size) {
  return p_c.axes.main == kAxisH ? p_size.height : p_size.width;
}

// The cross constraint an item is measured with before its line is known: its own size, the
// container's when it stretches in a single line, else at most the container's.
Constraint MeasureCross(const Container& p_c, const Item& p_item, bool* out_definite) {
  const int cross = p_c.axes.cross;
  const float own = StyleSizeOf(p_c, p_item, cross);
  *out_definite = false;
  if (IsDefined(own)) {
    *out_definite = cross == kAxisH || p_c.height_definite ||
                    StyleSize(p_item.node->GetStyle(), cross).unit == Unit::Point;
    return {own, MeasureMode::Exactly};
  }
  const float available = p_c.inner[cross];
  if (!IsDefined(available)) return {};
  const float space = std::max(0.0f, available - CrossMargins(p_c, p_item));
  if (!p_c.axes.multi_line && Stretches(p_c, p_item)) {
    *out_definite = cross == kAxisH || p_c.height_definite;
    const Style& style = p_item.node->GetStyle();
    return {BoundSize(style, cross, space, p_c.PercentBase(cross), p_item.pb_cross), MeasureMode::Exactly};
  }
  return {space, MeasureMode::AtMost};
}

// Sizes through the aspect ratio: the cross size from a main size, or the reverse.
float CrossFromMain(const Container& p_c, float p_ratio, float p_main) {
  return p_c.axes.main == kAxisH ? p_main / p_ratio : p_main * p_ratio;
}
float MainFromCross(const Container& p_c, float p_ratio, float p_cross) {
  return p_c.axes.main == kAxisH ? p_cross * p_ratio : p_cross / p_ratio;
}
bool HasRatio(const Style& p_style) {
  return IsDefined(p_style.aspect_ratio) && p_style.aspect_ratio > 0;
}

// --- Items and their flex base sizes -------------------------------------------------------------

void ComputeBase(Container& p_c, Item& p_item) {
  const Style& style = p_item.node->GetStyle();
  const int main = p_c.axes.main;
  float base = UsedFlexBasis(style).Resolve(p_c.inner[main]);
  if (!IsDefined(base)) base = StyleSize(style, main).Resolve(p_c.PercentBase(main));
  bool cross_definite = false;
  const Constraint cross = MeasureCross(p_c, p_item, &cross_definite);
  p_item.measure_cross = cross;
  p_item.measure_cross_definite = cross_definite;
  if (!IsDefined(base) && HasRatio(style) && cross.mode == MeasureMode::Exactly)
    base = MainFromCross(p_c, style.aspect_ratio, cross.size);
  if (!IsDefined(base)) {
    const Size content =
        LayoutItem(p_c, p_item, {kUndefined, kContentMode}, cross, false, false, cross_definite);
    base = p_item.content_main = MainOf(p_c, content);
    p_item.content_cross = CrossOf(p_c, content);
  }
  // A border box holds at least its padding and border, whatever the basis says.
  p_item.base = std::max(base, p_item.pb_main);
  p_item.hypothetical = BoundSize(style, main, base, p_c.PercentBase(main), p_item.pb_main);
}

void CollectItems(Container& p_c, bool p_perform) {
  const float owner_width = p_c.inner[kAxisH];
  p_c.items.reserve(p_c.node->ChildCount());
  for (Node* child : p_c.node->Children()) {
    const Style& style = child->GetStyle();
    if (style.display == Display::None) {
      if (p_perform) HideSubtree(*child);
      continue;
    }
    if (style.position_type == PositionType::Absolute) {
      p_c.absolutes.push_back(child);
      continue;
    }
    // The item's children lay out with the lists of the next depth: this list stays where it is.
    Item& item = p_c.items.emplace_back();
    item.node = child;
    const Frame& frame = NodeFrame(*child, owner_width, ResolveRtl(style, p_c.direction));
    item.margin = frame.margin;
    item.auto_margin = frame.auto_margin;
    item.pb_main = frame.PaddingBorder(p_c.axes.main);
    item.pb_cross = frame.PaddingBorder(p_c.axes.cross);
    item.main_margins = frame.Margins(p_c.axes.main);
    item.cross_margins = frame.Margins(p_c.axes.cross);
    ComputeBase(p_c, item);
  }
}

// Lines break where the next item would pass the container's main size (its maximum when it has
// none yet), only in a multi-line container. Sizes that add up to the limit exactly fit, float
// rounding aside.
void CollectLines(Container& p_c) {
  constexpr float kFitTolerance = 0.01f;
  const int main = p_c.axes.main;
  float limit = p_c.inner[main];
  if (!IsDefined(limit)) {
    const Length& max = main == kAxisH ? p_c.style->max_width : p_c.style->max_height;
    const float max_size = max.Resolve(p_c.owner[main]);
    if (IsDefined(max_size)) limit = std::max(0.0f, max_size - p_c.frame.PaddingBorder(main));
  }
  if (IsDefined(limit)) limit += kFitTolerance;
  Line line;
  float used = 0;
  for (size_t i = 0; i < p_c.items.size(); ++i) {
    const Item& item = p_c.items[i];
    const float outer = item.hypothetical + MainMargins(p_c, item);
    const float gap = i > line.first ? p_c.main_gap : 0;
    if (p_c.axes.multi_line && IsDefined(limit) && i > line.first && used + gap + outer > limit) {
      line.end = i;
      p_c.lines.push_back(line);
      line = Line{};
      line.first = i;
      used = outer;
      continue;
    }
    used += gap + outer;
  }
  line.end = p_c.items.size();
  p_c.lines.push_back(line);
}

float LineMainUsed(const Container& p_c, const Line& p_line, bool p_targets) {
  float used = 0;
  for (size_t i = p_line.first; i < p_line.end; ++i) {
    const Item& item = p_c.items[i];
    used += (p_targets ? item.target : item.hypothetical) + MainMargins(p_c, item);
  }
  if (p_line.end > p_line.first) used += p_c.main_gap * float(p_line.end - p_line.first - 1);
  return used;
}

// --- Flexible lengths ----------------------------------------------------------------------------

// One round of distributing the free space over the unfrozen items, clamping them, and freezing
// those the clamp moved in the direction of the total violation (or all of them).
bool FlexRound(Container& p_c, const Line& p_line, bool p_grow, float p_initial_free) {
  float free = p_c.inner[p_c.axes.main] - p_c.main_gap * float(p_line.end - p_line.first - 1);
  float factors = 0;
  float scaled_factors = 0;
  bool any_unfrozen = false;
  for (size_t i = p_line.first; i < p_line.end; ++i) {
    Item& item = p_c.items[i];
    free -= (item.frozen ? item.target : item.base) + MainMargins(p_c, item);
    if (item.frozen) continue;
    any_unfrozen = true;
    const Style& style = item.node->GetStyle();
    factors += p_grow ? GrowFactor(style) : ShrinkFactor(style);
    scaled_factors += ShrinkFactor(style) * std::max(0.0f, item.base - item.pb_main);
  }
  if (!any_unfrozen) return false;
  if (factors < 1 && std::fabs(p_initial_free * factors) < std::fabs(free)) free = p_initial_free * factors;
  float total_violation = 0;
  for (size_t i = p_line.first; i < p_line.end; ++i) {
    Item& item = p_c.items[i];
    if (item.frozen) continue;
    const Style& style = item.node->GetStyle();
    float target = item.base;
    if (p_grow && factors > 0) {
      target += free * GrowFactor(style) / factors;
    } else if (!p_grow && scaled_factors > 0) {
      target += free * ShrinkFactor(style) * std::max(0.0f, item.base - item.pb_main) / scaled_factors;
    }
    const int main = p_c.axes.main;
    const float clamped = BoundSize(style, main, target, p_c.PercentBase(main), item.pb_main);
    item.violation = clamped - target;
    item.target = clamped;
    total_violation += item.violation;
  }
  // A violation that is no number (factors or sizes out of range) freezes every item, as none
  // would freeze by its sign and the rounds would never end.
  const bool freeze_all = total_violation == 0 || std::isnan(total_violation);
  for (size_t i = p_line.first; i < p_line.end; ++i) {
    Item& item = p_c.items[i];
    if (item.frozen) continue;
    if (freeze_all || (total_violation > 0 && item.violation > 0) ||
        (total_violation < 0 && item.violation < 0))
      item.frozen = true;
  }
  return true;
}

void ResolveFlexibleLengths(Container& p_c, const Line& p_line) {
  const float used = LineMainUsed(p_c, p_line, false);
  const float inner = p_c.inner[p_c.axes.main];
  const bool grow = used < inner;
  float initial_free = inner - p_c.main_gap * float(p_line.end - p_line.first - 1);
  for (size_t i = p_line.first; i < p_line.end; ++i) {
    Item& item = p_c.items[i];
    const Style& style = item.node->GetStyle();
    const float factor = grow ? GrowFactor(style) : ShrinkFactor(style);
    item.target = item.hypothetical;
    item.frozen =
        factor == 0 || (grow && item.base > item.hypothetical) || (!grow && item.base < item.hypothetical);
    initial_free -= (item.frozen ? item.target : item.base) + MainMargins(p_c, item);
  }
  // Each round freezes one item at least, so there are no more rounds than items.
  for (size_t round = p_line.first; round <= p_line.end && FlexRound(p_c, p_line, grow, initial_free);
       ++round) {
  }
  if (inner - LineMainUsed(p_c, p_line, true) < 0) p_c.overflow = true;
}

// --- Cross sizes and alignment -------------------------------------------------------------------

// Whether an item's height along a column counts as definite for its children: in a container of
// definite height, or given in points directly or through its aspect ratio.
bool MainDefinite(const Container& p_c, const Item& p_item) {
  if (p_c.axes.main == kAxisH || p_c.height_definite) return true;
  const Style& style = p_item.node->GetStyle();
  return style.height.unit == Unit::Point || (HasRatio(style) && style.width.unit == Unit::Point);
}

void ComputeCrossSizes(Container& p_c) {
  for (Item& item : p_c.items) {
    const Style& style = item.node->GetStyle();
    // The container's cross size and the item's style have not changed since its base was found.
    const bool definite = item.measure_cross_definite;
    const Constraint cross = item.measure_cross;
    item.cross_definite = definite;
    if (cross.mode != MeasureMode::Exactly && HasRatio(style)) {
      item.cross = BoundSize(style, p_c.axes.cross, CrossFromMain(p_c, style.aspect_ratio, item.target),
                             p_c.PercentBase(p_c.axes.cross), item.pb_cross);
      item.cross_definite = true;
      continue;
    }
    // A cross size given exactly is the size; an item that kept the main size of its content has
    // the cross size that content had (unless a definite height now changes its percentages).
    if (cross.mode == MeasureMode::Exactly) {
      item.cross = cross.size;
      continue;
    }
    const bool main_definite = MainDefinite(p_c, item);
    if (item.target == item.content_main && (p_c.axes.main == kAxisH || !main_definite)) {
      item.cross = item.content_cross;
      continue;
    }
    const Constraint main{item.target, MeasureMode::Exactly};
    item.cross = CrossOf(p_c, LayoutItem(p_c, item, main, cross, false, main_definite, definite));
  }
}

// The lines' cross sizes, and the container's cross size when it is not given.
void SizeLines(Container& p_c) {
  const float owner_cross = p_c.owner[p_c.axes.cross];
  const int cross = p_c.axes.cross;
  for (Line& line : p_c.lines) {
    line.cross = 0;
    for (size_t i = line.first; i < line.end; ++i)
      line.cross = std::max(line.cross, p_c.items[i].cross + CrossMargins(p_c, p_c.items[i]));
  }
  const float pb = p_c.frame.PaddingBorder(cross);
  if (IsDefined(p_c.inner[cross])) {
    if (!p_c.axes.multi_line) p_c.lines[0].cross = p_c.inner[cross];
    return;
  }
  float total = p_c.cross_gap * float(p_c.lines.size() - 1);
  for (const Line& line : p_c.lines) total += line.cross;
  const float size =
      p_c.bound[cross] ? BoundSize(*p_c.style, cross, total + pb, owner_cross, pb) : total + pb;
  p_c.size[cross] = size;
  p_c.inner[cross] = std::max(0.0f, size - pb);
  if (!p_c.axes.multi_line && p_c.bound[cross]) {
    // A single line keeps to the container's min and max cross size.
    p_c.lines[0].cross = BoundSize(*p_c.style, cross, p_c.lines[0].cross + pb, owner_cross, pb) - pb;
  }
}

// The offset before the first of p_count things and the extra space between them, for free space
// p_free distributed by p_mode. Negative space is never distributed: space-between then keeps to
// the axis's start, space-around and space-evenly to the start of the text direction (the axis's
// end when p_text_start_at_end: a reversed axis, or a horizontal one right to left). Centring
// stays centring and may overflow both sides.
void Distribute(Justify p_mode, float p_free, size_t p_count, bool p_text_start_at_end, float* out_lead,
                float* out_between) {
  *out_lead = 0;
  *out_between = 0;
  switch (p_mode) {
    case Justify::FlexStart:
      return;
    case Justify::FlexEnd:
      *out_lead = p_free;
      return;
    case Justify::Center:
      *out_lead = p_free / 2;
      return;
    case Justify::SpaceBetween:
      if (p_free > 0 && p_count > 1) *out_between = p_free / float(p_count - 1);
      return;
    case Justify::SpaceAround:
      if (p_free <= 0 || p_count == 0) {
        *out_lead = p_text_start_at_end ? p_free : 0;
      } else {
        *out_between = p_free / float(p_count);
        *out_lead = *out_between / 2;
      }
      return;
    case Justify::SpaceEvenly:
      if (p_free <= 0 || p_count == 0) {
        *out_lead = p_text_start_at_end ? p_free : 0;
      } else {
        *out_between = p_free / float(p_count + 1);
        *out_lead = *out_between;
      }
      return;
  }
}

// Whether the start of the text direction along an axis is the axis's end side.
bool TextStartAtEnd(const Container& p_c, int p_axis, bool p_reversed) {
  const size_t text_start = p_axis == kAxisH && p_c.frame.rtl ? size_t(Edge::Right) : size_t(p_axis);
  return StartSide(p_axis, p_reversed) != text_start;
}

Justify ContentDistribution(Align p_align) {
  switch (p_align) {
    case Align::FlexEnd:
      return Justify::FlexEnd;
    case Align::Center:
      return Justify::Center;
    case Align::SpaceBetween:
      return Justify::SpaceBetween;
    case Align::SpaceAround:
      return Justify::SpaceAround;
    case Align::SpaceEvenly:
      return Justify::SpaceEvenly;
    default:
      return Justify::FlexStart;
  }
}

void AlignLines(Container& p_c) {
  const int cross = p_c.axes.cross;
  const size_t count = p_c.lines.size();
  float used = p_c.cross_gap * float(count - 1);
  for (const Line& line : p_c.lines) used += line.cross;
  const float free = p_c.inner[cross] - used;
  float lead = 0;
  float between = 0;
  if (p_c.axes.multi_line) {
    if (p_c.style->align_content == Align::Stretch) {
      if (free > 0)
        for (Line& line : p_c.lines) line.cross += free / float(count);
    } else {
      Distribute(ContentDistribution(p_c.style->align_content), free, count,
                 TextStartAtEnd(p_c, cross, p_c.axes.cross_reversed), &lead, &between);
    }
  }
  float offset = lead;
  for (Line& line : p_c.lines) {
    line.offset = offset;
    offset += line.cross + p_c.cross_gap + between;
  }
}

// Main-axis positions of a line's items: auto margins take the free space first, then
// justify-content.
void JustifyLine(Container& p_c, const Line& p_line) {
  const int main = p_c.axes.main;
  const size_t start = StartSide(main, p_c.axes.main_reversed);
  const size_t end = EndSide(main, p_c.axes.main_reversed);
  float free = p_c.inner[main] - LineMainUsed(p_c, p_line, true);
  int auto_margins = 0;
  for (size_t i = p_line.first; i < p_line.end; ++i)
    auto_margins += int(p_c.items[i].auto_margin[start]) + int(p_c.items[i].auto_margin[end]);
  float auto_share = 0;
  float lead = 0;
  float between = 0;
  if (auto_margins > 0) {
    auto_share = std::max(0.0f, free) / float(auto_margins);
  } else {
    const Justify justify = p_c.style->justify_content;
    const bool known = int32_t(justify) >= 0 && int32_t(justify) <= int32_t(Justify::SpaceEvenly);
    Distribute(known ? justify : Justify::FlexStart, free, p_line.end - p_line.first,
               TextStartAtEnd(p_c, main, p_c.axes.main_reversed), &lead, &between);
  }
  float position = lead;
  for (size_t i = p_line.first; i < p_line.end; ++i) {
    Item& item = p_c.items[i];
    position += item.auto_margin[start] ? auto_share : item.margin[start];
    item.main_position = position;
    position += item.target + (item.auto_margin[end] ? auto_share : item.margin[end]);
    position += p_c.main_gap + between;
  }
}

// Cross sizes after stretching, the final layout of each item, and its cross position.
void PlaceLineItems(Container& p_c, const Line& p_line) {
  const int cross = p_c.axes.cross;
  const size_t start = StartSide(cross, p_c.axes.cross_reversed);
  const size_t end = EndSide(cross, p_c.axes.cross_reversed);
  for (size_t i = p_line.first; i < p_line.end; ++i) {
    Item& item = p_c.items[i];
    const Style& style = item.node->GetStyle();
    bool definite = item.cross_definite;
    if (Stretches(p_c, item)) {
      item.cross = BoundSize(style, cross, p_line.cross - CrossMargins(p_c, item), p_c.PercentBase(cross),
                             item.pb_cross);
      definite = true;
    }
    (void)LayoutItem(p_c, item, {item.target, MeasureMode::Exactly}, {item.cross, MeasureMode::Exactly}, true,
                     MainDefinite(p_c, item), definite);
    const float outer = item.cross + CrossMargins(p_c, item);
    float offset = 0;
    const bool auto_start = item.auto_margin[start];
    const bool auto_end = item.auto_margin[end];
    if (auto_start || auto_end) {
      const float free = std::max(0.0f, p_line.cross - outer);
      offset = auto_start && auto_end ? free / 2 : auto_start ? free : 0;
    } else {
      switch (ItemAlign(*p_c.style, style)) {
        case Align::Center:
          offset = (p_line.cross - outer) / 2;
          break;
        case Align::FlexEnd:
          offset = p_line.cross - outer;
          break;
        default:
          break;
      }
    }
    item.cross_position = p_line.offset + offset + item.margin[start];
  }
}

// The physical offset of a border box of p_size placed p_logical past the content start of an axis.
float Physical(const Container& p_c, int p_axis, bool p_reversed, float p_logical, float p_size) {
  const size_t start = StartSide(p_axis, p_reversed);
  const float from_start = p_c.frame.border[start] + p_c.frame.padding[start] + p_logical;
  return p_reversed ? p_c.size[p_axis] - from_start - p_size : from_start;
}

// The shift of a relatively positioned node by its offsets; the left (or, right to left, the
// right) and the top win when both sides are given.
void RelativeShift(const Container& p_c, Node& p_child, float* r_x, float* r_y) {
  const Style& style = p_child.GetStyle();
  if (style.position_type == PositionType::Static || !p_child.HasOffsets()) return;
  const bool rtl = ResolveRtl(style, p_c.direction);
  auto inset = [&](Edge p_side, float p_base) {
    return ResolveEdge(style.position, p_side, rtl, Length{},
                       [](const Length& p_l) { return p_l.IsLength(); })
        .Resolve(p_base);
  };
  const float left = inset(Edge::Left, p_c.inner[kAxisH]);
  const float right = inset(Edge::Right, p_c.inner[kAxisH]);
  const float top = inset(Edge::Top, p_c.PercentBase(kAxisV));
  const float bottom = inset(Edge::Bottom, p_c.PercentBase(kAxisV));
  const bool right_wins = p_c.frame.rtl && IsDefined(right);
  if (IsDefined(left) && !right_wins)
    *r_x += left;
  else if (IsDefined(right))
    *r_x -= right;
  if (IsDefined(top))
    *r_y += top;
  else if (IsDefined(bottom))
    *r_y -= bottom;
}

void PositionItems(Container& p_c) {
  for (Item& item : p_c.items) {
    const bool row = p_c.axes.main == kAxisH;
    const float main = Physical(p_c, p_c.axes.main, p_c.axes.main_reversed, item.main_position, item.target);
    const float cross =
        Physical(p_c, p_c.axes.cross, p_c.axes.cross_reversed, item.cross_position, item.cross);
    float x = row ? main : cross;
    float y = row ? cross : main;
    RelativeShift(p_c, *item.node, &x, &y);
    LayoutResults& results = LayoutAccess::Results(*item.node);
    results.left = x;
    results.top = y;
    if (results.had_overflow) p_c.overflow = true;
  }
}

}  // namespace

Size LayoutContainer(Node& p_node, const Frame& p_frame, Constraint p_width, Constraint p_height,
                     float p_owner_width, float p_owner_height, Direction p_owner_direction, bool p_perform,
                     bool p_height_definite) {
  const ListsInUse in_use;
  Container c(in_use.Get());
  c.node = &p_node;
  c.style = &p_node.GetStyle();
  c.frame = p_frame;
  c.direction = p_frame.rtl ? Direction::RTL : Direction::LTR;
  c.axes = ContainerAxes(*c.style, p_frame.rtl);
  c.owner[kAxisH] = p_owner_width;
  c.owner[kAxisV] = p_owner_height;
  c.bound[kAxisH] = p_width.mode != kContentMode;
  c.bound[kAxisV] = p_height.mode != kContentMode;
  const float pb_w = p_frame.PaddingBorder(kAxisH);
  const float pb_h = p_frame.PaddingBorder(kAxisV);
  // The width first: given, or fit-content within what is available.
  if (p_width.mode == MeasureMode::Exactly) {
    c.size[kAxisH] = p_width.size;
  } else {
    float fit = IntrinsicWidth(p_node, true, p_owner_width, p_owner_direction);
    // A column container that wraps in a height it is given exactly is as wide as its lines.
    if (c.axes.main == kAxisV && c.axes.multi_line && p_height.mode == MeasureMode::Exactly)
      fit = ColumnLinesWidth(p_node, true, p_frame.rtl, std::max(0.0f, p_height.size - pb_h)) + pb_w;
    if (p_width.mode == MeasureMode::AtMost)
      fit = std::max(IntrinsicWidth(p_node, false, p_owner_width, p_owner_direction),
                     std::min(fit, p_width.size));
    c.size[kAxisH] =
        c.bound[kAxisH] ? BoundSize(*c.style, kAxisH, fit, p_owner_width, pb_w) : std::max(fit, pb_w);
  }
  c.inner[kAxisH] = std::max(0.0f, c.size[kAxisH] - pb_w);
  if (p_height.mode == MeasureMode::Exactly) {
    c.size[kAxisV] = p_height.size;
    c.inner[kAxisV] = std::max(0.0f, p_height.size - pb_h);
    c.height_definite = p_height_definite;
  }
  c.main_gap = GapAlong(*c.style, c.axes.main);
  c.cross_gap = GapAlong(*c.style, c.axes.cross);

  CollectItems(c, p_perform);
  if (!c.items.empty()) {
    CollectLines(c);
    const int main = c.axes.main;
    if (!IsDefined(c.inner[main])) {
      // A column's height follows all its items as one line (lines wrap at a maximum height only).
      const float used = LineMainUsed(c, Line{0, c.items.size()}, false);
      c.size[main] =
          c.bound[main] ? BoundSize(*c.style, main, used + pb_h, p_owner_height, pb_h) : used + pb_h;
      c.inner[main] = std::max(0.0f, c.size[main] - pb_h);
    }
    for (const Line& line : c.lines) ResolveFlexibleLengths(c, line);
    ComputeCrossSizes(c);
    SizeLines(c);
  } else if (!IsDefined(c.size[kAxisV])) {
    c.size[kAxisV] = c.bound[kAxisV] ? BoundSize(*c.style, kAxisV, pb_h, p_owner_height, pb_h) : pb_h;
    c.inner[kAxisV] = std::max(0.0f, c.size[kAxisV] - pb_h);
  }
  const Size size{c.size[kAxisH], c.size[kAxisV]};
  if (!p_perform) return size;

  if (!c.items.empty()) {
    AlignLines(c);
    for (const Line& line : c.lines) {
      JustifyLine(c, line);
      PlaceLineItems(c, line);
    }
    PositionItems(c);
  }
  for (Node* child : c.absolutes) LayoutAbsoluteChild(p_node, p_frame, size, *child);
  LayoutAccess::Results(p_node).had_overflow = c.overflow;
  return size;
}

}  // namespace ui::flex
