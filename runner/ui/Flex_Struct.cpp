// The struct form of flex-panel nodes (Flex_Panel.h): style keys read from a struct and written
// back, children under "nodes", elements under "layerElements".
//
// Keys are matched by their variable slot ids, looked up once. Reading applies each key at once
// in the order of the struct's variables, so a later key overrides an earlier one for the same
// property; the children and elements are applied after the visit.
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "runner/platform/Platform.h"
#include "runner/script/Script_Host.h"
#include "runner/ui/Flex_Panel.h"
#include "runner/ui/Ui_Element.h"
#include "runner/ui/Ui_Layer.h"
#include "runner/ui/Ui_Owner.h"
#include "runner/world/World.h"

namespace ui {

using flex::Align;
using flex::Edge;
using flex::Length;
using flex::Style;
using flex::Unit;
using script::RValue;

namespace {

// --- Keys ----------------------------------------------------------------------------------------

enum class Key : int32_t {
  Name,
  Data,
  AlignContent,
  AlignItems,
  AlignSelf,
  AspectRatio,
  Display,
  Flex,
  FlexGrow,
  FlexShrink,
  FlexBasis,
  FlexDirection,
  FlexWrap,
  GapColumn,
  GapRow,
  RowGap,
  Gap,
  JustifyContent,
  Direction,
  // Blocks of edge keys are addressed as first key plus edge code, so a block must stay contiguous
  // and as long as its edge count. MarginFirst is 19, so "marginRight" (edge 2) is key 21, and
  // MarginInline follows the block at 28.
  MarginFirst,                       // nine margin keys, by edge code
  MarginInline = MarginFirst + 9,    // edges left and right
  PaddingFirst,                      // nine padding keys
  PositionFirst = PaddingFirst + 9,  // eight offset keys (edges 0 to 7)
  Position = PositionFirst + 8,      // read as positionType, written for edge 8
  PositionType,
  BorderFirst,                    // nine border keys
  BorderWidth = BorderFirst + 9,  // edge 8
  MinWidth,
  MaxWidth,
  MinHeight,
  MaxHeight,
  Width,
  Height,
  LayerElements,
  ClipContent,
  Nodes,
  // Serves both as the size of the name and slot tables and as KeyOfSlot's answer for a slot that
  // matches no key, so it has to stay last.
  Count,
};

// Indexed by edge code, the same index the style's margin, padding and border arrays use.
// Reordering these would send a value to another side.
constexpr const char* kEdgeSuffixes[flex::kEdgeCount] = {"Left", "Top",        "Right",    "Bottom", "Start",
                                                         "End",  "Horizontal", "Vertical", ""};
constexpr const char* kOffsetNames[8] = {"left",  "top", "right",      "bottom",
                                         "start", "end", "horizontal", "vertical"};

// The names of the keys in Key order.
std::array<std::string, size_t(Key::Count)> KeyNames() {
  // Each key needs its name from the table or from one of the loops below. An entry set by neither
  // would stay empty and still be given a slot by InitFlexKeySlots.
  std::array<std::string, size_t(Key::Count)> names;
  auto set = [&](Key p_key, std::string p_name) { names[size_t(p_key)] = std::move(p_name); };
  constexpr std::pair<Key, const char*> kSimple[] = {
      {Key::Name, "name"},
      {Key::Data, "data"},
      {Key::AlignContent, "alignContent"},
      {Key::AlignItems, "alignItems"},
      {Key::AlignSelf, "alignSelf"},
      {Key::AspectRatio, "aspectRatio"},
      {Key::Display, "display"},
      {Key::Flex, "flex"},
      {Key::FlexGrow, "flexGrow"},
      {Key::FlexShrink, "flexShrink"},
      {Key::FlexBasis, "flexBasis"},
      {Key::FlexDirection, "flexDirection"},
      {Key::FlexWrap, "flexWrap"},
      {Key::GapColumn, "gapColumn"},
      {Key::GapRow, "gapRow"},
      {Key::RowGap, "rowGap"},
      {Key::Gap, "gap"},
      {Key::JustifyContent, "justifyContent"},
      {Key::Direction, "direction"},
      {Key::MarginInline, "marginInline"},
      {Key::Position, "position"},
      {Key::PositionType, "positionType"},
      {Key::BorderWidth, "borderWidth"},
      {Key::MinWidth, "minWidth"},
      {Key::MaxWidth, "maxWidth"},
      {Key::MinHeight, "minHeight"},
      {Key::MaxHeight, "maxHeight"},
      {Key::Width, "width"},
      {Key::Height, "height"},
      {Key::LayerElements, "layerElements"},
      {Key::ClipContent, "clipContent"},
      {Key::Nodes, "nodes"},
  };
  for (const auto& [key, name] : kSimple) set(key, name);
  // One pass names the same edge in three blocks: edge 5 gives "marginEnd", "paddingEnd" and
  // "borderEnd".
  for (int32_t edge = 0; edge < flex::kEdgeCount; ++edge) {
    set(Key(int32_t(Key::MarginFirst) + edge), std::string("margin") + kEdgeSuffixes[edge]);
    set(Key(int32_t(Key::PaddingFirst) + edge), std::string("padding") + kEdgeSuffixes[edge]);
    set(Key(int32_t(Key::BorderFirst) + edge), std::string("border") + kEdgeSuffixes[edge]);
  }
  // The offsets have bare names and stop at edge 7, because the key after them is Position, which
  // the table above has already named.
  for (int32_t edge = 0; edge < 8; ++edge) set(Key(int32_t(Key::PositionFirst) + edge), kOffsetNames[edge]);
  return names;
}

// Built at the first call and kept for the life of the program. The order is that of Key, which
// InitFlexKeySlots relies on when it fills the slot table.
const std::array<std::string, size_t(Key::Count)>& Names() {
  static const std::array<std::string, size_t(Key::Count)> kNames = KeyNames();
  return kNames;
}

// The slot table and the last unknown-key message live in the UI state, not in statics here, so
// they go when that state goes. This is why the entry points below test for an empty slot table
// before using it.
UiState& StructState() {
  return UiSystem::State();
}

// The index is not checked: the slot table must be filled before this is called. FlexNodeToStruct
// sees to that before any of the writing helpers run.
int32_t Slot(Key p_key) {
  return StructState().key_slots[size_t(p_key)];
}

// The key of a variable slot, or Count for none.
Key KeyOfSlot(int32_t p_slot) {
  // A position in the slot table is the key's number, so the index found converts straight to a
  // Key. With an empty table no slot matches, and every variable would count as unknown.
  const std::vector<int32_t>& slots = StructState().key_slots;
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i] == p_slot) return Key(int32_t(i));
  // Count lies in none of the edge ranges and has no case of its own, so it falls through
  // ApplyStyleKey to false and is reported as an unknown key.
  return Key::Count;
}

// --- Enumeration names ---------------------------------------------------------------------------

struct EnumName {
  // The number is cast directly to and from the matching flex enumeration, so the rows must agree
  // with its values. Several names may share a number; NameOfNumber then writes the earliest row.
  const char* name;
  int32_t number;
};
// "initial" reads as 4, the same as "stretch". Since "stretch" stands first, 4 is written back as
// "stretch".
constexpr EnumName kAlignNames[] = {{"auto", 0},         {"stretch", 4},      {"center", 2},
                                    {"flex-start", 1},   {"flex-end", 3},     {"space-between", 6},
                                    {"space-around", 7}, {"space-evenly", 8}, {"initial", 4}};
constexpr EnumName kDisplayNames[] = {{"flex", 0}, {"none", 1}};
// Column is 0, which is the direction WriteStyle leaves out of the struct.
constexpr EnumName kFlexDirectionNames[] = {
    {"row", 2}, {"row-reverse", 3}, {"column", 0}, {"column-reverse", 1}};
// Both "initial" and "no-wrap" read as 0. WriteStyle treats 0 as the default and writes no key for
// it, so the order of these two rows does not show in the output.
constexpr EnumName kWrapNames[] = {{"initial", 0}, {"no-wrap", 0}, {"wrap", 1}, {"wrap-reverse", 2}};
constexpr EnumName kJustifyNames[] = {{"flex-start", 0},    {"flex-end", 2},     {"center", 1},
                                      {"space-between", 3}, {"space-around", 4}, {"space-evenly", 5}};
constexpr EnumName kDirectionNames[] = {{"ltr", 1}, {"rtl", 2}, {"inherit", 0}};
constexpr EnumName kPositionTypeNames[] = {{"static", 0}, {"relative", 1}, {"absolute", 2}};

// The match is exact, including case. When it fails, out_number keeps what the caller put there.
template <size_t N>
bool NumberOfName(const EnumName (&p_table)[N], std::string_view p_text, int32_t* out_number) {
  for (const EnumName& entry : p_table)
    if (p_text == entry.name) {
      *out_number = entry.number;
      return true;
    }
  return false;
}

// The first name of a number; "" for one without a name.
template <size_t N>
const char* NameOfNumber(const EnumName (&p_table)[N], int32_t p_number) {
  for (const EnumName& entry : p_table)
    if (entry.number == p_number) return entry.name;
  return "";
}

// --- Reading values ------------------------------------------------------------------------------

std::string ValueText(const RValue& p_value) {
  // The text is copied out by length before the local buffer goes, so the result stays valid for
  // the caller and is not cut at a null byte.
  script::TextTriple text(32);
  text.AppendValue(p_value);
  return std::string(text.Text(), text.Length());
}

float ValueNumber(const RValue& p_value) {
  return script::NarrowToFloat(script::RValueToReal(p_value));
}

// A length: a number is points; a text is auto (when p_auto and it begins "auto"), else its leading
// number (0 without one), as percent when a '%' follows it and as points otherwise.
Length ValueLength(const RValue& p_value, bool p_auto) {
  // Values of any kind but text take the numeric path. For text, "50%" parses 50 and stops at '%',
  // giving 50 percent; "12px" gives 12 points; "abc" parses nothing and gives 0 points. "50 %" is
  // 50 points, because the '%' must follow the number directly.
  if (!script::IsKind(p_value, script::ValueKind::String)) return Length::Points(ValueNumber(p_value));
  const std::string text = ValueText(p_value);
  // With p_auto false, "auto" goes on to the number parse, finds no digits and becomes 0 points.
  if (p_auto && text.compare(0, 4, "auto") == 0) return Length::Auto();
  const char* start = text.c_str();
  char* end = nullptr;
  const double number = std::strtod(start, &end);
  const float value = end == start ? 0.0f : script::NarrowToFloat(number);
  return end != start && *end == '%' ? Length::Percent(value) : Length::Points(value);
}

// An unrecognised name leaves the field as it was. The caller still reports the key as known,
// since only the value was not understood. The match is made on text, so a numeric code such as 2
// is not accepted in place of a name.
template <size_t N, typename Enum>
void ReadEnum(const EnumName (&p_table)[N], const RValue& p_value, Enum* r_field) {
  int32_t number = 0;
  if (NumberOfName(p_table, ValueText(p_value), &number)) *r_field = Enum(number);
}

// Instances and script references also have the Object kind, so the kind test alone would let them
// through as structs. The pointer returned is borrowed from the value.
script::VVObjectBase* StructOf(const RValue& p_value) {
  if (!script::IsKind(p_value, script::ValueKind::Object) || p_value.pObj == nullptr) return nullptr;
  const script::ObjectKind kind = p_value.pObj->m_kind;
  return kind == script::ObjectKind::Instance || kind == script::ObjectKind::ScriptRef ? nullptr
                                                                                       : p_value.pObj;
}

// Applies one style key to the style; false for a key that is none of the style's.
bool ApplyStyleKey(Key p_key, const RValue& p_value, Style& r_style) {
  // Most edge keys have no enumerator of their own, so their blocks are tested as ranges before
  // the switch can look at the rest.
  const int32_t key = int32_t(p_key);
  // Key 21 gives index 2, the right margin. MarginInline (28) lies just past the range and is
  // handled in the switch, because it sets two edges.
  if (key >= int32_t(Key::MarginFirst) && key < int32_t(Key::MarginFirst) + 9) {
    r_style.margin[size_t(key - int32_t(Key::MarginFirst))] = ValueLength(p_value, false);
    return true;
  }
  if (key >= int32_t(Key::PaddingFirst) && key < int32_t(Key::PaddingFirst) + 9) {
    r_style.padding[size_t(key - int32_t(Key::PaddingFirst))] = ValueLength(p_value, false);
    return true;
  }
  // The range ends before Position, whose key sets the position type in the switch rather than an
  // offset.
  if (key >= int32_t(Key::PositionFirst) && key < int32_t(Key::PositionFirst) + 8) {
    r_style.position[size_t(key - int32_t(Key::PositionFirst))] = ValueLength(p_value, false);
    return true;
  }
  // This range takes ten keys for nine entries: "border" is offset 8 and "borderWidth" offset 9,
  // and the minimum folds both onto entry 8. Borders are plain numbers, not lengths with a unit.
  if (key >= int32_t(Key::BorderFirst) && key <= int32_t(Key::BorderWidth)) {
    r_style.border[size_t(std::min(key - int32_t(Key::BorderFirst), 8))] = ValueNumber(p_value);
    return true;
  }
  // True means the key belongs to the style, not that its value was usable; the caller stores the
  // style and reports nothing in either case.
  switch (p_key) {
    case Key::AlignContent:
      ReadEnum(kAlignNames, p_value, &r_style.align_content);
      return true;
    case Key::AlignItems:
      ReadEnum(kAlignNames, p_value, &r_style.align_items);
      return true;
    case Key::AlignSelf:
      ReadEnum(kAlignNames, p_value, &r_style.align_self);
      return true;
    case Key::AspectRatio:
      r_style.aspect_ratio = ValueNumber(p_value);
      return true;
    case Key::Display:
      ReadEnum(kDisplayNames, p_value, &r_style.display);
      return true;
    case Key::Flex:
      r_style.flex = ValueNumber(p_value);
      return true;
    case Key::FlexGrow:
      r_style.flex_grow = ValueNumber(p_value);
      return true;
    case Key::FlexShrink:
      r_style.flex_shrink = ValueNumber(p_value);
      return true;
    // Flex basis, width and height are the three properties that accept "auto"; the other lengths
    // pass false.
    case Key::FlexBasis:
      r_style.flex_basis = ValueLength(p_value, true);
      return true;
    case Key::FlexDirection:
      ReadEnum(kFlexDirectionNames, p_value, &r_style.flex_direction);
      return true;
    case Key::FlexWrap:
      ReadEnum(kWrapNames, p_value, &r_style.flex_wrap);
      return true;
    case Key::GapColumn:
      r_style.gap[size_t(flex::Gutter::Column)] = ValueNumber(p_value);
      return true;
    // Two spellings for one property. WriteStyle uses GapRow, so a struct read with "rowGap" is
    // written back with "gapRow".
    case Key::GapRow:
    case Key::RowGap:
      r_style.gap[size_t(flex::Gutter::Row)] = ValueNumber(p_value);
      return true;
    case Key::Gap:
      r_style.gap[size_t(flex::Gutter::All)] = ValueNumber(p_value);
      return true;
    case Key::JustifyContent:
      ReadEnum(kJustifyNames, p_value, &r_style.justify_content);
      return true;
    case Key::Direction:
      ReadEnum(kDirectionNames, p_value, &r_style.direction);
      return true;
    // A shorthand with no storage of its own: it is written back as separate left and right
    // margins. With marginLeft 4 visited first and marginInline 10 after it, both sides end at 10;
    // in the opposite order left is 4 and right is 10.
    case Key::MarginInline:
      r_style.margin[size_t(Edge::Left)] = r_style.margin[size_t(Edge::Right)] = ValueLength(p_value, false);
      return true;
    case Key::Position:
    case Key::PositionType:
      ReadEnum(kPositionTypeNames, p_value, &r_style.position_type);
      return true;
    case Key::MinWidth:
      r_style.min_width = ValueLength(p_value, false);
      return true;
    case Key::MaxWidth:
      r_style.max_width = ValueLength(p_value, false);
      return true;
    case Key::MinHeight:
      r_style.min_height = ValueLength(p_value, false);
      return true;
    case Key::MaxHeight:
      r_style.max_height = ValueLength(p_value, false);
      return true;
    case Key::Width:
      r_style.width = ValueLength(p_value, true);
      return true;
    case Key::Height:
      r_style.height = ValueLength(p_value, true);
      return true;
    default:
      return false;
  }
}

// The stored message is replaced at each unknown key, while the console receives every one of
// them. The text goes through "%s" because it contains a name chosen by the script, which may hold
// a percent sign.
void NoteUnknownKey(int32_t p_slot) {
  std::string& message = StructState().last_key_message;
  message = std::string("unknown flexpanel style key ") + script::VariableNameFromSlot(p_slot);
  platform::StartupConsole().Output("%s\n", message.c_str());
}

// Reads "nodes": the current children leave (they are not destroyed) and a child is made for each
// element, a struct element applied to it. False when a struct below had an unknown key.
bool ApplyNodes(FlexNodeInfo* p_info, const RValue& p_nodes) {
  // This check comes before the children are removed, so a value of the wrong kind leaves the
  // present children in place. The result is still true, as it speaks of unknown keys and not of
  // malformed values.
  if (!script::IsKind(p_nodes, script::ValueKind::Array)) {
    script::ReportRuntimeError("'nodes' property in flexpanel data must be an array");
    return true;
  }
  // The removed children keep their registry records and ids, so handles to them still resolve;
  // they are merely no longer part of this tree.
  p_info->node.RemoveAllChildren();
  bool known = true;
  const int32_t count = script::ArrayLength(p_nodes);
  // Each element yields a child even when it is not a struct: FlexNodeApplyStruct then changes
  // nothing and the child keeps a new node's style. Child positions therefore match array
  // positions.
  for (int32_t i = 0; i < count; ++i) {
    FlexNodeInfo* child = FlexNodeCreate(nullptr);
    p_info->node.InsertChild(&child->node, p_info->node.ChildCount());
    const RValue& element = p_nodes.pArray->m_elements[i];
    // An unknown key in one child does not stop the others from being built. The call also
    // recurses, as a child's own "nodes" comes back here, so one failure deep in the tree reaches
    // the topmost result.
    if (!FlexNodeApplyStruct(child, element)) known = false;
  }
  return known;
}

}  // namespace

void InitFlexKeySlots() {
  std::vector<int32_t>& slots = StructState().key_slots;
  // Clearing first lets a repeated call rebuild the table instead of appending a second set, which
  // keeps index and Key number equal.
  slots.clear();
  for (const std::string& name : Names()) slots.push_back(script::VariableSlotFromName(name.c_str()));
}

// The reference is to the live string in the UI state, so the next unknown key changes its text. A
// caller that wants to keep a message must copy it.
const std::string& LastFlexStyleKeyMessage() {
  return StructState().last_key_message;
}

// Works as a merge: properties the struct does not mention keep their present values. One visit
// applies name, data and style keys and sets aside elements, clipping and children, which are
// handled once the whole struct has been seen.
bool FlexNodeApplyStruct(FlexNodeInfo* p_info, const RValue& p_value) {
  script::VVObjectBase* object = StructOf(p_value);
  // With nothing to read there is no unknown key either, hence true.
  if (p_info == nullptr || object == nullptr || object->Variables() == nullptr) return true;
  if (StructState().key_slots.empty()) InitFlexKeySlots();
  bool known = true;
  // These point at the struct's own values rather than at copies, so the struct has to keep them
  // until the end of this function.
  const RValue* nodes = nullptr;
  const RValue* elements = nullptr;
  // Gathered during the visit because "clipContent" may come before or after "layerElements". It
  // is used when a panel is built below, so without "layerElements" it has no effect.
  bool clip = false;
  // One working copy collects the changes of the whole visit. Starting from a default style
  // instead would reset every property the struct leaves out.
  Style style = p_info->node.GetStyle();
  object->Variables()->ForEach([&](int32_t p_slot, RValue*& r_cell) {
    const RValue& value = *r_cell;
    const Key key = KeyOfSlot(p_slot);
    switch (key) {
      case Key::Name:
        FlexNodeSetName(p_info, ValueText(value).c_str());
        return;
      case Key::Data:
        // A value that is not a struct raises the error and leaves the node's present data
        // attached.
        if (script::VVObjectBase* data = StructOf(value))
          FlexNodeSetData(p_info, data);
        else
          script::ReportRuntimeError("flexpanel data must be a struct");
        return;
      case Key::Nodes:
        nodes = &value;
        return;
      case Key::LayerElements:
        elements = &value;
        return;
      case Key::ClipContent:
        clip = script::RValueToBool(value);
        return;
      default:
        // The style is stored after each accepted key, so what was read before an unknown key is
        // already on the node, and the visit goes on to the keys after it.
        if (ApplyStyleKey(key, value, style)) {
          p_info->node.SetStyle(style);
          return;
        }
        NoteUnknownKey(p_slot);
        known = false;
    }
  });
  if (elements) {
    if (!script::IsKind(*elements, script::ValueKind::Array)) {
      script::ReportRuntimeError("'layerElements' property in flexpanel data must be an array");
    } else {
      // The new panel is complete before the assignment below destroys the container it replaces.
      // Its node pointer is set first, keeping the rule that a node's container points back at
      // that node.
      std::unique_ptr<UILayerFlexPanel> panel = PanelFromElementStructs(*elements, clip);
      panel->node = p_info;
      p_info->container = std::move(panel);
    }
  }
  // ApplyNodes stands on the left of the result, so the children are built even when this struct
  // itself already had an unknown key.
  if (nodes && !ApplyNodes(p_info, *nodes)) known = false;
  return known;
}

// --- Writing -------------------------------------------------------------------------------------

namespace {

// An undefined value leaves no key at all, so the struct lists just the lengths that were set. The
// forms written are those ValueLength reads: a number for points, text ending in '%' for percent.
void WriteLength(script::VVObjectBase* p_struct, Key p_key, const Length& p_length) {
  if (!flex::IsDefined(p_length.value)) return;
  const int32_t slot = Slot(p_key);
  switch (p_length.unit) {
    case Unit::Point:
      p_struct->SetSlotReal(slot, p_length.value);
      return;
    case Unit::Percent: {
      // The number passes through a script value so that it is formatted by the same text
      // conversion scripts use.
      RValue number;
      script::RValueInitReal(&number, p_length.value);
      std::string text = ValueText(number) + "%";
      p_struct->SetSlotString(slot, text.c_str());
      return;
    }
    case Unit::Auto:
      p_struct->SetSlotString(slot, "auto");
      return;
    case Unit::Undefined:
      return;
  }
}

// A defined 0 is still written; only an undefined number is skipped.
void WriteNumber(script::VVObjectBase* p_struct, Key p_key, float p_value) {
  if (flex::IsDefined(p_value)) p_struct->SetSlotReal(Slot(p_key), p_value);
}

// A value equal to p_default gets no key, so whoever reads the struct must take a missing key as
// that default.
template <size_t N>
void WriteEnum(script::VVObjectBase* p_struct, Key p_key, const EnumName (&p_table)[N], int32_t p_value,
               int32_t p_default) {
  if (p_value != p_default) p_struct->SetSlotString(Slot(p_key), NameOfNumber(p_table, p_value));
}

// The edge order of the written form: left, right, bottom, top, start, end, horizontal, vertical, all.
constexpr Edge kWriteOrder[flex::kEdgeCount] = {Edge::Left,       Edge::Right,    Edge::Bottom,
                                                Edge::Top,        Edge::Start,    Edge::End,
                                                Edge::Horizontal, Edge::Vertical, Edge::All};

void WriteStyle(script::VVObjectBase* p_struct, const Style& p_style) {
  WriteEnum(p_struct, Key::AlignContent, kAlignNames, int32_t(p_style.align_content),
            int32_t(Align::FlexStart));
  WriteEnum(p_struct, Key::AlignItems, kAlignNames, int32_t(p_style.align_items), int32_t(Align::Stretch));
  WriteEnum(p_struct, Key::AlignSelf, kAlignNames, int32_t(p_style.align_self), int32_t(Align::Auto));
  WriteNumber(p_struct, Key::AspectRatio, p_style.aspect_ratio);
  WriteEnum(p_struct, Key::Display, kDisplayNames, int32_t(p_style.display), 0);
  WriteNumber(p_struct, Key::Flex, p_style.flex);
  // Unlike the other numbers, grow and shrink are left out at 0 as well as when undefined.
  if (flex::IsDefined(p_style.flex_grow) && p_style.flex_grow != 0)
    WriteNumber(p_struct, Key::FlexGrow, p_style.flex_grow);
  if (flex::IsDefined(p_style.flex_shrink) && p_style.flex_shrink != 0)
    WriteNumber(p_struct, Key::FlexShrink, p_style.flex_shrink);
  WriteLength(p_struct, Key::FlexBasis, p_style.flex_basis);
  WriteEnum(p_struct, Key::FlexDirection, kFlexDirectionNames, int32_t(p_style.flex_direction), 0);
  WriteEnum(p_struct, Key::FlexWrap, kWrapNames, int32_t(p_style.flex_wrap), 0);
  WriteNumber(p_struct, Key::GapColumn, p_style.gap[size_t(flex::Gutter::Column)]);
  WriteNumber(p_struct, Key::GapRow, p_style.gap[size_t(flex::Gutter::Row)]);
  WriteNumber(p_struct, Key::Gap, p_style.gap[size_t(flex::Gutter::All)]);
  WriteEnum(p_struct, Key::JustifyContent, kJustifyNames, int32_t(p_style.justify_content), 0);
  WriteEnum(p_struct, Key::Direction, kDirectionNames, int32_t(p_style.direction), 0);
  for (Edge edge : kWriteOrder)
    WriteLength(p_struct, Key(int32_t(Key::MarginFirst) + int32_t(edge)), p_style.margin[size_t(edge)]);
  for (Edge edge : kWriteOrder)
    WriteLength(p_struct, Key(int32_t(Key::PaddingFirst) + int32_t(edge)), p_style.padding[size_t(edge)]);
  for (Edge edge : kWriteOrder) {
    // Position equals PositionFirst + 8, so both branches follow the same numbering; naming it
    // shows that the last edge goes under "position" and not under an offset name.
    const Key key = edge == Edge::All ? Key::Position : Key(int32_t(Key::PositionFirst) + int32_t(edge));
    WriteLength(p_struct, key, p_style.position[size_t(edge)]);
  }
  // The last edge gives BorderFirst + 8, so the overall border is written as "border" and not as
  // "borderWidth".
  for (Edge edge : kWriteOrder)
    WriteNumber(p_struct, Key(int32_t(Key::BorderFirst) + int32_t(edge)), p_style.border[size_t(edge)]);
  // The default here is 1, "relative", so "static" (0) is written out although 0 is the omitted
  // value in several calls above.
  WriteEnum(p_struct, Key::PositionType, kPositionTypeNames, int32_t(p_style.position_type), 1);
  WriteLength(p_struct, Key::MinWidth, p_style.min_width);
  WriteLength(p_struct, Key::MaxWidth, p_style.max_width);
  WriteLength(p_struct, Key::MinHeight, p_style.min_height);
  WriteLength(p_struct, Key::MaxHeight, p_style.max_height);
  WriteLength(p_struct, Key::Width, p_style.width);
  WriteLength(p_struct, Key::Height, p_style.height);
}

}  // namespace

// Builds the struct for this node and calls itself for each child, so the whole subtree is
// described. The result is released first, which is why it must arrive initialised.
void FlexNodeToStruct(const FlexNodeInfo* p_info, RValue* r_result) {
  if (StructState().key_slots.empty()) InitFlexKeySlots();
  script::RValueFree(r_result);
  script::CreateStructValue(r_result);
  // A null node gives an empty struct, not an undefined value.
  if (p_info == nullptr) return;
  script::VVObjectBase* result = r_result->pObj;
  // A name that was set to empty text is still written; the key is missing only when no name was
  // ever set.
  if (p_info->name) result->SetSlotString(Slot(Key::Name), p_info->name->c_str());
  if (p_info->data) {
    RValue data;
    script::RValueInitObject(&data, p_info->data);
    result->SetSlotRValue(Slot(Key::Data), &data);
  }
  WriteStyle(result, p_info->node.GetStyle());
  // A node without children gets no "nodes" key at all. Applying such a struct to another node
  // therefore leaves that node's children alone, whereas an empty array would remove them.
  if (const size_t count = p_info->node.ChildCount(); count > 0) {
    RValue nodes;
    script::RValueInitNewArray(&nodes, 0);
    for (size_t i = 0; i < count; ++i) {
      RValue child;
      // Needed because the recursive call frees its result before filling it.
      script::RValueInitUndefined(&child);
      FlexNodeToStruct(InfoOf(p_info->node.ChildAt(i)), &child);
      script::ArraySetElement(&nodes, &child, nullptr, int32_t(i));
      script::RValueFree(&child);
    }
    result->SetSlotRValue(Slot(Key::Nodes), &nodes);
    script::RValueFree(&nodes);
  }
  if (const UILayerContainer* container = p_info->container.get()) {
    RValue elements;
    script::RValueInitUndefined(&elements);
    container->ElementsToArray(&elements);
    result->SetSlotRValue(Slot(Key::LayerElements), &elements);
    script::RValueFree(&elements);
    // Written along with the elements, so a node without a container has neither key. A root
    // container reports false whatever its own clip flag holds.
    result->SetSlotBool(Slot(Key::ClipContent), container->IsRoot() ? false : container->clip);
  }
}

void FlexNodeStructForDebugger(int32_t p_id, RValue* r_result) {
  script::RValueFree(r_result);
  // The lookup gives null when no UI system exists, as well as for an id out of range or
  // destroyed, so the debugger may ask at any of those times without the UI state being touched.
  if (FlexNodeInfo* info = FlexNodeById(p_id)) {
    FlexNodeToStruct(info, r_result);
    return;
  }
  // Unset keeps a missing node apart from a live one, which yields a struct.
  script::RValueInitUnset(r_result);
}

}  // namespace ui
