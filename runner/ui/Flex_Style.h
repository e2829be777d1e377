#pragma once
// The style of a flex-panel layout node: every property the flexbox engine reads, with the
// numbers scripts and the game data file give for them, and the edge and gutter rules.
//
// Numbers are 32-bit floats; an undefined number is NaN. A length carries its unit: undefined,
// points, percent or auto. Enumerations are stored as the numbers they are set with; a number
// outside an enumeration's range is kept as it is and read as the property's default by the
// layout.
//
// Edges: a property given per edge (margin, padding, border, position offset) is stored for the
// nine edge codes; the value the layout uses for a physical side is the first defined of: the
// logical edge that side is in the node's direction (start or end, horizontal sides only), the
// side itself, the axis (horizontal or vertical), all.
//
// Threads: main thread only.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ui::flex {

inline constexpr float kUndefined = std::numeric_limits<float>::quiet_NaN();
[[nodiscard]] inline bool IsDefined(float p_value) {
  return !std::isnan(p_value);
}

enum class Unit : uint32_t {
  Undefined = 0,
  Point = 1,
  Percent = 2,
  Auto = 3,
};

struct Length {
  float value = kUndefined;
  Unit unit = Unit::Undefined;

  [[nodiscard]] static constexpr Length Points(float p_value) { return {p_value, Unit::Point}; }
  [[nodiscard]] static constexpr Length Percent(float p_value) { return {p_value, Unit::Percent}; }
  [[nodiscard]] static constexpr Length Auto() { return {kUndefined, Unit::Auto}; }
  [[nodiscard]] bool IsAuto() const { return unit == Unit::Auto; }
  // Points or percent with a number: a length the layout can resolve.
  [[nodiscard]] bool IsLength() const {
    return (unit == Unit::Point || unit == Unit::Percent) && IsDefined(value);
  }
  // The length in points: percent of p_base (undefined when the base is), undefined otherwise.
  [[nodiscard]] float Resolve(float p_base) const {
    if (!IsDefined(value)) return kUndefined;
    if (unit == Unit::Point) return value;
    if (unit == Unit::Percent) return IsDefined(p_base) ? value * p_base * 0.01f : kUndefined;
    return kUndefined;
  }
};

// Edge codes of the per-edge properties.
enum class Edge : int32_t {
  Left = 0,
  Top = 1,
  Right = 2,
  Bottom = 3,
  Start = 4,
  End = 5,
  Horizontal = 6,
  Vertical = 7,
  All = 8,
};
inline constexpr int32_t kEdgeCount = 9;
[[nodiscard]] inline bool IsEdgeCode(int32_t p_code) {
  return p_code >= 0 && p_code < kEdgeCount;
}

// Gap codes: the gap between columns (along a row), between rows, or both.
enum class Gutter : int32_t {
  Column = 0,
  Row = 1,
  All = 2,
};
inline constexpr int32_t kGutterCount = 3;

enum class Align : int32_t {
  Auto = 0,
  FlexStart = 1,
  Center = 2,
  FlexEnd = 3,
  Stretch = 4,
  Baseline = 5,  // laid out as flex-start: boxes carry no text baseline
  SpaceBetween = 6,
  SpaceAround = 7,
  SpaceEvenly = 8,
};

enum class Direction : int32_t {
  Inherit = 0,
  LTR = 1,
  RTL = 2,
};

enum class FlexDirection : int32_t {
  Column = 0,
  ColumnReverse = 1,
  Row = 2,
  RowReverse = 3,
};

enum class Justify : int32_t {
  FlexStart = 0,
  Center = 1,
  FlexEnd = 2,
  SpaceBetween = 3,
  SpaceAround = 4,
  SpaceEvenly = 5,
};

enum class Wrap : int32_t {
  NoWrap = 0,
  Wrap = 1,
  WrapReverse = 2,
};

enum class PositionType : int32_t {
  Static = 0,  // laid out as relative: offsets still apply
  Relative = 1,
  Absolute = 2,
};

enum class Display : int32_t {
  Flex = 0,
  None = 1,
};

// How a measured size is bounded: not at all, to exactly the given size, or to at most it.
enum class MeasureMode : int32_t {
  Undefined = 0,
  Exactly = 1,
  AtMost = 2,
};

using EdgeLengths = std::array<Length, kEdgeCount>;

// Every member is four bytes wide, so two styles compare by their bytes (NaN included).
struct Style {
  Direction direction = Direction::Inherit;
  FlexDirection flex_direction = FlexDirection::Column;
  Justify justify_content = Justify::FlexStart;
  Align align_content = Align::FlexStart;
  Align align_items = Align::Stretch;
  Align align_self = Align::Auto;
  PositionType position_type = PositionType::Relative;
  Wrap flex_wrap = Wrap::NoWrap;
  Display display = Display::Flex;
  float flex = kUndefined;
  float flex_grow = kUndefined;    // reads 0 while undefined
  float flex_shrink = kUndefined;  // reads 0 while undefined
  Length flex_basis = Length::Auto();
  EdgeLengths margin{};
  EdgeLengths position{};
  EdgeLengths padding{};
  std::array<float, kEdgeCount> border{kUndefined, kUndefined, kUndefined, kUndefined, kUndefined,
                                       kUndefined, kUndefined, kUndefined, kUndefined};
  std::array<float, kGutterCount> gap{kUndefined, kUndefined, kUndefined};
  Length width = Length::Auto();
  Length height = Length::Auto();
  Length min_width{};
  Length min_height{};
  Length max_width{};
  Length max_height{};
  float aspect_ratio = kUndefined;
};

// The value a physical side (Left, Top, Right or Bottom) takes from per-edge values, by the rule
// of the header; p_rtl says whether start is the right side. p_is_set tells a value that is set.
template <typename Value, typename IsSet>
[[nodiscard]] Value ResolveEdge(const std::array<Value, kEdgeCount>& p_values, Edge p_side, bool p_rtl,
                                const Value& p_none, IsSet&& p_is_set) {
  const bool horizontal = p_side == Edge::Left || p_side == Edge::Right;
  if (horizontal) {
    const bool is_start = (p_side == Edge::Left) != p_rtl;
    const Value& logical = p_values[size_t(is_start ? Edge::Start : Edge::End)];
    if (p_is_set(logical)) return logical;
  }
  const Edge order[] = {p_side, horizontal ? Edge::Horizontal : Edge::Vertical, Edge::All};
  for (Edge edge : order)
    if (p_is_set(p_values[size_t(edge)])) return p_values[size_t(edge)];
  return p_none;
}

}  // namespace ui::flex
