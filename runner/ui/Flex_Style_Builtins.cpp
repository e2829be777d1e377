// The style getters and setters of the flexpanel_* built-ins (Flex_Builtins_Shared.h). Each style
// property is one row made from a member pointer; lengths are returned as {value, unit} structs.
#include "runner/ui/Flex_Builtins_Shared.h"

namespace ui {

using flex::Length;
using flex::Style;
using flex::Unit;
using script::RValue;
using script::VVObjectBase;

namespace {

// Replaces whatever r_result held with a new struct of two members. The unit is written as its
// number, and a length without a number has NaN as value: a default Length comes out as {NaN, 0},
// auto as {NaN, 3}, 50 percent as {50, 2}.
void SetLengthResult(RValue& r_result, const Length& p_length) {
  script::RValueFree(&r_result);
  script::CreateStructValue(&r_result);
  r_result.pObj->SetMemberReal("value", p_length.value);
  r_result.pObj->SetMemberInt("unit", int32_t(p_length.unit));
}

// The length of argument (value, unit): units 1 points and 2 percent, 3 auto when p_auto allows
// it; any other unit gives p_other (none: the property keeps its value).
std::optional<Length> LengthArguments(const RValue* p_args, int32_t p_index, bool p_auto,
                                      std::optional<Length> p_other) {
  // Both arguments are converted whatever the unit is, so a call that sets auto still passes a
  // value, which is then dropped.
  const float value = script::ArgumentToFloat(p_args, p_index);
  switch (script::ArgumentToInt32(p_args, p_index + 1)) {
    case int32_t(Unit::Point):
      return Length::Points(value);
    case int32_t(Unit::Percent):
      return Length::Percent(value);
    case int32_t(Unit::Auto):
      // With p_auto false, unit 3 is treated like an unknown unit. For width, where p_other is
      // auto, it therefore still gives auto; for min_width, where p_other is none, it changes
      // nothing.
      if (p_auto) return Length::Auto();
      return p_other;
    default:
      return p_other;
  }
}

// An edge or gutter code of argument p_index, or -1 outside the p_count codes (nothing is read or
// changed for it).
int32_t CodeArgument(const RValue* p_args, int32_t p_index, int32_t p_count) {
  const int32_t code = script::ArgumentToInt32(p_args, p_index);
  // The bound belongs to the property: code 3 is an edge (bottom) among the 9 edge codes, but
  // gives -1 for a gap, which has only codes 0 to 2. Callers test for -1 before they index, since
  // as a size_t it would lie far outside the array.
  return code >= 0 && code < p_count ? code : -1;
}

// The member pointer is an auto parameter, so one template serves members of different enumeration
// types. When argument 0 gives no node, r_result is left as the caller passed it; the other
// getters here do the same.
template <auto kMember>
void GetEnum(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  if (FlexNodeInfo* info = NodeArgument(p_args, 0))
    script::RValueSetReal(&r_result, double(int32_t(info->node.GetStyle().*kMember)));
}

template <auto kMember>
void SetEnum(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  FlexNodeInfo* info = NodeArgument(p_args, 0);
  if (info == nullptr) return;
  using Enum = std::remove_reference_t<decltype(std::declval<Style&>().*kMember)>;
  // The style enumerations have int32_t as their fixed underlying type, so any converted number is
  // a valid value to store. A 42 set here is read back as 42 by GetEnum.
  const auto value = Enum(script::ArgumentToInt32(p_args, 1));
  // The argument is converted before EditStyle is called, so the callback does nothing but assign.
  // The other setters follow the same order.
  info->node.EditStyle([&](Style& r_style) { r_style.*kMember = value; });
}

// Returns the stored number, not the one the layout falls back to: a flex_grow that was never set
// comes back as NaN, although it counts as 0 in the layout.
template <float Style::*kMember>
void GetNumber(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  if (FlexNodeInfo* info = NodeArgument(p_args, 0))
    script::RValueSetReal(&r_result, info->node.GetStyle().*kMember);
}

// The number is stored as converted, with no range check. A NaN stored here is the same as an
// undefined property.
template <float Style::*kMember>
void SetNumber(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  FlexNodeInfo* info = NodeArgument(p_args, 0);
  if (info == nullptr) return;
  const float value = script::ArgumentToFloat(p_args, 1);
  info->node.EditStyle([&](Style& r_style) { r_style.*kMember = value; });
}

// Auto and undefined stay distinguishable for scripts through the unit: an untouched width gives
// unit 3, an untouched min_width gives unit 0.
template <Length Style::*kMember>
void GetLength(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  if (FlexNodeInfo* info = NodeArgument(p_args, 0)) SetLengthResult(r_result, info->node.GetStyle().*kMember);
}

// p_auto: the property has an auto form; p_other_auto: a unit outside 1 to 3 sets auto rather than
// changing nothing.
template <Length Style::*kMember, bool kAuto, bool kOtherAuto>
void SetLength(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  FlexNodeInfo* info = NodeArgument(p_args, 0);
  if (info == nullptr) return;
  // An empty optional means that the style is not edited at all. With value 50 and unit 7, width
  // becomes auto (kOtherAuto is true), while flex_basis and min_width keep what they had.
  const std::optional<Length> length =
      LengthArguments(p_args, 1, kAuto, kOtherAuto ? std::optional<Length>(Length::Auto()) : std::nullopt);
  if (length) info->node.EditStyle([&](Style& r_style) { r_style.*kMember = *length; });
}

// Reads the slot of exactly the code asked for, without the fallback of ResolveEdge: after a
// margin of 10 is set for code 8 (all), asking for code 0 (left) still gives {NaN, 0}. A code
// outside the range gives the same struct as an unset edge, so the two cannot be told apart by the
// result.
template <flex::EdgeLengths Style::*kMember>
void GetEdgeLength(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  FlexNodeInfo* info = NodeArgument(p_args, 0);
  if (info == nullptr) return;
  const int32_t edge = CodeArgument(p_args, 1, flex::kEdgeCount);
  SetLengthResult(r_result, edge >= 0 ? (info->node.GetStyle().*kMember)[size_t(edge)] : Length{});
}

// Margins and paddings take points; position offsets take a unit (points or percent).
template <flex::EdgeLengths Style::*kMember, bool kWithUnit>
void SetEdgeLength(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  FlexNodeInfo* info = NodeArgument(p_args, 0);
  if (info == nullptr) return;
  const int32_t edge = CodeArgument(p_args, 1, flex::kEdgeCount);
  // With a unit, arguments 2 and 3 are read, and auto or an unknown unit leaves the optional
  // empty. Without one, only argument 2 is read and the optional is always filled, so just the
  // edge code can stop the change.
  const std::optional<Length> length = kWithUnit ? LengthArguments(p_args, 2, false, std::nullopt)
                                                 : Length::Points(script::ArgumentToFloat(p_args, 2));
  // Must come before the edit: an edge of -1 may not reach the index below, and an empty length
  // may not be dereferenced.
  if (edge < 0 || !length) return;
  info->node.EditStyle([&](Style& r_style) { (r_style.*kMember)[size_t(edge)] = *length; });
}

// Serves border and gap, whose members are plain float arrays of different sizes. kCount is the
// only bound on the index, so it has to match the array that kMember points to: kEdgeCount for
// border, kGutterCount for gap.
template <auto kMember, int32_t kCount>
void GetEdgeNumber(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  FlexNodeInfo* info = NodeArgument(p_args, 0);
  if (info == nullptr) return;
  const int32_t code = CodeArgument(p_args, 1, kCount);
  script::RValueSetReal(&r_result,
                        code >= 0 ? (info->node.GetStyle().*kMember)[size_t(code)] : flex::kUndefined);
}

// Writes one slot only: a gap set for code 2 (all) leaves the column and row slots as they were. A
// code outside kCount changes nothing, though the value argument is still converted.
template <auto kMember, int32_t kCount>
void SetEdgeNumber(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  FlexNodeInfo* info = NodeArgument(p_args, 0);
  if (info == nullptr) return;
  const int32_t code = CodeArgument(p_args, 1, kCount);
  const float value = script::ArgumentToFloat(p_args, 2);
  if (code >= 0) info->node.EditStyle([&](Style& r_style) { (r_style.*kMember)[size_t(code)] = value; });
}

// The number in a row matches the arguments its function reads, the node included: 1 for a plain
// getter, 2 when an edge or gutter code follows, and 4 for set_position, which takes node, edge,
// value and unit. When a function is given a further argument to read, its row has to change with
// it. The two flags of SetLength are kAuto and kOtherAuto, in that order.
constexpr FlexBuiltinRow kStyleBuiltins[] = {
    {"flexpanel_node_style_get_align_content", 1, GetEnum<&Style::align_content>},
    {"flexpanel_node_style_get_align_items", 1, GetEnum<&Style::align_items>},
    {"flexpanel_node_style_get_align_self", 1, GetEnum<&Style::align_self>},
    {"flexpanel_node_style_get_aspect_ratio", 1, GetNumber<&Style::aspect_ratio>},
    {"flexpanel_node_style_get_display", 1, GetEnum<&Style::display>},
    {"flexpanel_node_style_get_flex", 1, GetNumber<&Style::flex>},
    {"flexpanel_node_style_get_flex_grow", 1, GetNumber<&Style::flex_grow>},
    {"flexpanel_node_style_get_flex_shrink", 1, GetNumber<&Style::flex_shrink>},
    {"flexpanel_node_style_get_flex_basis", 1, GetLength<&Style::flex_basis>},
    {"flexpanel_node_style_get_flex_direction", 1, GetEnum<&Style::flex_direction>},
    {"flexpanel_node_style_get_flex_wrap", 1, GetEnum<&Style::flex_wrap>},
    {"flexpanel_node_style_get_gap", 2, GetEdgeNumber<&Style::gap, flex::kGutterCount>},
    {"flexpanel_node_style_get_position", 2, GetEdgeLength<&Style::position>},
    {"flexpanel_node_style_get_justify_content", 1, GetEnum<&Style::justify_content>},
    {"flexpanel_node_style_get_direction", 1, GetEnum<&Style::direction>},
    {"flexpanel_node_style_get_margin", 2, GetEdgeLength<&Style::margin>},
    {"flexpanel_node_style_get_padding", 2, GetEdgeLength<&Style::padding>},
    {"flexpanel_node_style_get_border", 2, GetEdgeNumber<&Style::border, flex::kEdgeCount>},
    {"flexpanel_node_style_get_position_type", 1, GetEnum<&Style::position_type>},
    {"flexpanel_node_style_get_min_width", 1, GetLength<&Style::min_width>},
    {"flexpanel_node_style_get_max_width", 1, GetLength<&Style::max_width>},
    {"flexpanel_node_style_get_min_height", 1, GetLength<&Style::min_height>},
    {"flexpanel_node_style_get_max_height", 1, GetLength<&Style::max_height>},
    {"flexpanel_node_style_get_width", 1, GetLength<&Style::width>},
    {"flexpanel_node_style_get_height", 1, GetLength<&Style::height>},
    {"flexpanel_node_style_set_align_content", 2, SetEnum<&Style::align_content>},
    {"flexpanel_node_style_set_align_items", 2, SetEnum<&Style::align_items>},
    {"flexpanel_node_style_set_align_self", 2, SetEnum<&Style::align_self>},
    {"flexpanel_node_style_set_aspect_ratio", 2, SetNumber<&Style::aspect_ratio>},
    {"flexpanel_node_style_set_display", 2, SetEnum<&Style::display>},
    {"flexpanel_node_style_set_flex", 2, SetNumber<&Style::flex>},
    {"flexpanel_node_style_set_flex_grow", 2, SetNumber<&Style::flex_grow>},
    {"flexpanel_node_style_set_flex_shrink", 2, SetNumber<&Style::flex_shrink>},
    {"flexpanel_node_style_set_flex_basis", 3, SetLength<&Style::flex_basis, true, false>},
    {"flexpanel_node_style_set_flex_direction", 2, SetEnum<&Style::flex_direction>},
    {"flexpanel_node_style_set_flex_wrap", 2, SetEnum<&Style::flex_wrap>},
    {"flexpanel_node_style_set_gap", 3, SetEdgeNumber<&Style::gap, flex::kGutterCount>},
    {"flexpanel_node_style_set_position", 4, SetEdgeLength<&Style::position, true>},
    {"flexpanel_node_style_set_justify_content", 2, SetEnum<&Style::justify_content>},
    {"flexpanel_node_style_set_direction", 2, SetEnum<&Style::direction>},
    {"flexpanel_node_style_set_margin", 3, SetEdgeLength<&Style::margin, false>},
    {"flexpanel_node_style_set_padding", 3, SetEdgeLength<&Style::padding, false>},
    {"flexpanel_node_style_set_border", 3, SetEdgeNumber<&Style::border, flex::kEdgeCount>},
    {"flexpanel_node_style_set_position_type", 2, SetEnum<&Style::position_type>},
    {"flexpanel_node_style_set_min_width", 3, SetLength<&Style::min_width, false, false>},
    {"flexpanel_node_style_set_max_width", 3, SetLength<&Style::max_width, false, false>},
    {"flexpanel_node_style_set_min_height", 3, SetLength<&Style::min_height, false, false>},
    {"flexpanel_node_style_set_max_height", 3, SetLength<&Style::max_height, false, false>},
    {"flexpanel_node_style_set_width", 3, SetLength<&Style::width, false, true>},
    {"flexpanel_node_style_set_height", 3, SetLength<&Style::height, false, true>},
};

}  // namespace

// The span points into a constant array with static lifetime, so callers may keep it.
std::span<const FlexBuiltinRow> FlexStyleBuiltins() {
  return kStyleBuiltins;
}

}  // namespace ui
