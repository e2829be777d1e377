// What the element kinds share (Ui_Element.h): anchors, the names of origins, the struct reader
// that checks required and unknown keys, the common flex keys, and the makers that pick a kind.
#include "runner/ui/Ui_Element.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runner/script/Script_Host.h"
#include "runner/ui/Ui_Element_Kinds.h"

namespace ui {

namespace {

// Turns element data, whether chunk records or script structs, into UI layer elements, and writes
// the keys the kinds have in common back to a struct. For structs, PanelFromElementStructs wraps
// each object in an ElementStructReader; ElementFromStruct picks the kind from the type key, the
// kind reads its own keys, and the reader adds the flex keys. The reader notes the keys it finds,
// and RefuseUnknownKeys then reports one that was not asked for, so it has to run last. The origin
// names are matched with Origin values by position, so their order must follow the enumeration.
constexpr const char* kOriginNames[] = {"TopLeft",      "TopCentre",   "TopRight",   "MiddleLeft",
                                        "MiddleCentre", "MiddleRight", "BottomLeft", "BottomCentre",
                                        "BottomRight",  "Custom"};

}  // namespace

const char* OriginName(Origin p_origin) {
  // The range check matters because chunk records cast an unchecked integer to Origin.
  const auto index = int32_t(p_origin);
  return index >= 0 && index < int32_t(std::size(kOriginNames)) ? kOriginNames[index] : nullptr;
}

// Names match exactly, case included; one that is not in the table gives nullopt, which ReadFlex
// reports as an invalid constant.
std::optional<Origin> OriginOfName(const char* p_name) {
  for (size_t i = 0; i < std::size(kOriginNames); ++i)
    if (std::strcmp(kOriginNames[i], p_name) == 0) return Origin(int32_t(i));
  return std::nullopt;
}

AnchorPoint AnchorPosition(const UiRect& p_rect, float p_dx, float p_dy, Origin p_anchor) {
  const auto anchor = int32_t(p_anchor);
  // Custom and values outside the enumeration have no place on the node, so the offset alone is
  // the position.
  if (anchor < 0 || anchor > int32_t(Origin::BottomRight)) return {p_dx, p_dy};
  const float width = p_rect.right - p_rect.left + 1;
  const float height = p_rect.bottom - p_rect.top + 1;
  // The nine anchors run row by row, three to a row: BottomCentre is 7, so 7 % 3 = 1 is the middle
  // column and 7 / 3 = 2 the bottom row. For sides 0 and 99 the middle is 50 and the far side 99,
  // as sides are inclusive.
  const int32_t column = anchor % 3;
  const int32_t row = anchor / 3;
  const float x = column == 0 ? p_rect.left : column == 1 ? p_rect.left + width * 0.5f : p_rect.right;
  const float y = row == 0 ? p_rect.top : row == 1 ? p_rect.top + height * 0.5f : p_rect.bottom;
  return {x + p_dx, y + p_dy};
}

// --- The struct reader ----------------------------------------------------------------------------

ElementStructReader::ElementStructReader(script::VVObjectBase* p_struct) : m_struct(p_struct) {}

const script::RValue* ElementStructReader::Find(const char* p_key, bool p_required) {
  const int32_t slot = script::VariableSlotLookup(p_key);
  const script::RValue* value = slot >= 0 ? m_struct->FindVariable(slot) : nullptr;
  if (value != nullptr && script::IsUnset(*value)) value = nullptr;
  // Noting the slot marks the key as known to RefuseUnknownKeys, so a new key has to be read
  // through Find or one of its wrappers.
  if (value != nullptr) m_seen.push_back(slot);
  if (value == nullptr && p_required)
    script::ReportRuntimeError("Required key '%s' missing in flexpanel struct", p_key);
  return value;
}

int32_t ElementStructReader::Int(const char* p_key, int32_t p_default) {
  const script::RValue* value = Find(p_key, false);
  return value ? script::ArgumentToInt32(value, 0) : p_default;
}

float ElementStructReader::Number(const char* p_key, float p_default) {
  const script::RValue* value = Find(p_key, false);
  return value ? script::NarrowToFloat(script::ArgumentToReal(value, 0)) : p_default;
}

bool ElementStructReader::Flag(const char* p_key, bool p_default) {
  const script::RValue* value = Find(p_key, false);
  return value ? script::ArgumentToBool(value, 0) : p_default;
}

std::string ElementStructReader::Text(const char* p_key, bool p_required) {
  const script::RValue* value = Find(p_key, p_required);
  return value ? std::string(script::ArgumentToString(value, 0)) : std::string();
}

// Also looks up elementId without using it: ToStruct writes that key, and it would otherwise be
// refused when such a struct is read back.
void ElementStructReader::ReadFlex(FlexElementProperties& r_flex) {
  r_flex.visible = Flag("flexVisible", true);
  // Without this key the anchor keeps the value the element was made with.
  if (const script::RValue* anchor = Find("flexAnchor", false)) {
    const char* name = script::ArgumentToString(anchor, 0);
    if (std::optional<Origin> origin = OriginOfName(name))
      r_flex.anchor = *origin;
    else
      script::ReportRuntimeError("Invalid enum constant '%s' in flexpanel struct", name);
  }
  r_flex.stretch_width = Flag("flexStretchWidth", false);
  r_flex.stretch_height = Flag("flexStretchHeight", false);
  r_flex.tile_horizontal = Flag("flexTileHorizontal", false);
  r_flex.tile_vertical = Flag("flexTileVertical", false);
  r_flex.keep_aspect = Flag("flexStretchKeepAspect", false);
  (void)Find("elementId", false);
}

void ElementStructReader::RefuseUnknownKeys() {
  script::VariableMap* map = m_struct->Variables();
  if (map == nullptr) return;
  const char* unknown = nullptr;
  map->ForEach([&](int32_t p_slot, script::RValue*&) {
    // Keeps the first unknown name and leaves the report until after the walk, so the error is
    // raised outside ForEach.
    if (unknown == nullptr && std::find(m_seen.begin(), m_seen.end(), p_slot) == m_seen.end())
      unknown = script::VariableNameFromSlot(p_slot);
  });
  if (unknown) script::ReportRuntimeError("Unknown property '%s' in flexpanel element data", unknown);
}

// --- Writing the common keys ------------------------------------------------------------------------

void WriteElementCommon(script::VVObjectBase* p_struct, const char* p_type, const UILayerElement& p_element) {
  p_struct->SetMemberString("type", p_type);
  const FlexElementProperties& flex = p_element.flex;
  p_struct->SetMemberBool("flexVisible", flex.visible);
  const char* anchor = OriginName(flex.anchor);
  // An anchor outside the table, as a chunk record can carry, has no name to write and raises an
  // error; the fallback below keeps a null pointer from SetMemberString should the call return.
  if (anchor == nullptr) script::ThrowRuntimeError("Unrecognised constant value", true, false);
  p_struct->SetMemberString("flexAnchor", anchor ? anchor : "");
  p_struct->SetMemberBool("flexStretchWidth", flex.stretch_width);
  p_struct->SetMemberBool("flexStretchHeight", flex.stretch_height);
  p_struct->SetMemberBool("flexTileHorizontal", flex.tile_horizontal);
  p_struct->SetMemberBool("flexTileVertical", flex.tile_vertical);
  p_struct->SetMemberBool("flexStretchKeepAspect", flex.keep_aspect);
  p_struct->SetMemberInt("elementOrder", p_element.element_order);
}

// --- Makers ------------------------------------------------------------------------------------------

std::unique_ptr<UILayerElement> ElementFromRecord(platform::ByteReader& p_file, uint32_t p_offset,
                                                  int32_t p_type, int32_t p_order) {
  std::unique_ptr<UILayerElement> element;
  switch (p_type) {
    case kRecordInstance:
      element = UILayerInstance::FromRecord(p_file, p_offset);
      break;
    case kRecordSequence:
      element = UILayerSequenceGraphic::FromRecord(p_file, p_offset);
      break;
    case kRecordSprite:
      element = UILayerSpriteGraphic::FromRecord(p_file, p_offset);
      break;
    case kRecordText:
      element = UILayerTextItem::FromRecord(p_file, p_offset);
      break;
    default:
      return nullptr;
  }
  // A kind can give null for a record that does not fit, so the order is set on a real element
  // only.
  if (element) element->element_order = p_order;
  return element;
}

namespace {

std::unique_ptr<UILayerElement> ElementFromStruct(ElementStructReader& r_reader) {
  const std::string type = r_reader.Text("type", true);
  std::unique_ptr<UILayerElement> element;
  if (type == "Instance") {
    element = UILayerInstance::FromStruct(r_reader);
  } else if (type == "Sequence") {
    element = UILayerSequenceGraphic::FromStruct(r_reader);
  } else if (type == "Sprite") {
    element = UILayerSpriteGraphic::FromStruct(r_reader);
  } else if (type == "Text") {
    element = UILayerTextItem::FromStruct(r_reader);
  } else {
    script::ReportRuntimeError("Unknown layer element type '%s' in flexpanel element data", type.c_str());
    return nullptr;
  }
  // The common keys are read here rather than by each kind, so that RefuseUnknownKeys finds them
  // noted whatever the type.
  r_reader.ReadFlex(element->flex);
  element->element_order = r_reader.Int("elementOrder", 0);
  return element;
}

}  // namespace

std::unique_ptr<UILayerFlexPanel> PanelFromElementStructs(const script::RValue& p_array, bool p_clip) {
  auto panel = std::make_unique<UILayerFlexPanel>();
  panel->clip = p_clip;
  const int32_t count = script::ArrayLength(p_array);
  for (int32_t i = 0; i < count; ++i) {
    const script::RValue& value = p_array.pArray->m_elements[i];
    // An element that is not a struct names no element: it is passed over.
    if (!script::IsKind(value, script::ValueKind::Object) || value.pObj == nullptr ||
        value.pObj->m_kind == script::ObjectKind::Instance)
      continue;
    ElementStructReader reader(value.pObj);
    std::unique_ptr<UILayerElement> element = ElementFromStruct(reader);
    if (!element) continue;
    panel->elements.push_back(std::move(element));
    // Runs after the reads for this element; earlier, valid keys would still count as unknown. A
    // fresh reader per element keeps one struct's keys from excusing another's.
    reader.RefuseUnknownKeys();
  }
  return panel;
}

}  // namespace ui
