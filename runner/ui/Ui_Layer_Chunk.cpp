// The reader of the game data's "UILR" chunk (Ui.h): the UI layers, their panels and elements.
//
// The chunk is a tree of records that name each other by file offset. It is read in two walks:
// the first checks the whole tree against the file (every record, count and text inside it, no
// record reached twice, the nesting depth capped) and builds nothing; only then the second builds
// the layers. A chunk the first walk refuses changes nothing.
#include <string>
#include <unordered_set>

#include "runner/platform/Platform.h"
#include "runner/ui/Ui.h"
#include "runner/ui/Ui_Element.h"
#include "runner/ui/Ui_Element_Kinds.h"
#include "runner/ui/Ui_Owner.h"
#include "runner/world/World.h"

namespace ui {

using flex::Length;
using flex::Unit;

namespace {

constexpr int32_t kRecordLayer = 0;
constexpr int32_t kRecordPanel = 1;
// The type, the properties offset and the child count, 4 bytes each. The child offsets follow
// directly, 4 bytes each.
constexpr size_t kNodeHeaderSize = 12;
// 12 bytes of the layer's own fields (name, space, visible), then the 64 bytes of container
// properties.
constexpr size_t kLayerPropertiesSize = 76;
// 136 bytes of the panel's own fields, then the 64 bytes of container properties. The Builder's
// offsets must stay within these sizes, because the Checker tests no more than this.
constexpr size_t kPanelPropertiesSize = 200;
constexpr size_t kContainerPropertiesSize = 64;
constexpr int32_t kMaxDepth = 64;
constexpr int32_t kOrderStep = 10;

// One Checker serves all layers of a load, so its set of seen offsets also catches a panel or
// element shared between two layers. Each check returns false on the first refusal and the callers
// pass that straight up, so the message names the first problem found.
struct Checker {
  platform::ByteReader& file;
  std::unordered_set<uint32_t> seen;
  std::string* error;

  bool Refuse(const char* p_what, uint32_t p_offset) {
    *error = std::string(p_what) + " at offset " + std::to_string(p_offset);
    return false;
  }
  bool Fits(uint32_t p_offset, size_t p_size) const {
    // The offset is compared first so that the subtraction cannot wrap. In a file of 100 bytes,
    // offset 96 leaves 4 bytes: a child's type fits there, a 12-byte node header does not.
    return p_offset <= file.Size() && file.Size() - p_offset >= p_size;
  }
  bool TextFits(uint32_t p_offset) {
    // Offset 0 means that there is no text, which is valid here; Container refuses it separately
    // for a layer's name.
    if (p_offset == 0) return true;
    // The lookup runs on a copy of the reader, so a failed one does not mark the reader that the
    // rest of the load uses.
    platform::ByteReader probe = file;
    return probe.TextAt(p_offset).data() != nullptr;
  }
  bool Record(uint32_t p_offset, size_t p_size) {
    if (!Fits(p_offset, p_size)) return Refuse("a record that does not fit in the file", p_offset);
    // Entering each record once is what makes the walk end when a child offset points back to an
    // ancestor. The set holds node and element records, not properties blocks.
    if (!seen.insert(p_offset).second)
      return Refuse("a record reached twice (the tree loops or shares it)", p_offset);
    return true;
  }

  // An element record's size by type, or 0 for a type that is no element.
  static size_t ElementSize(int32_t p_type) {
    switch (p_type) {
      case kRecordInstance:
        return kInstanceRecordSize;
      case kRecordSequence:
      case kRecordSprite:
        return kGraphicRecordSize;
      case kRecordText:
        return kTextRecordSize;
      default:
        // Container takes 0 as the sign to pass over a child without checking it further; the
        // Builder later reports a child that yields no element.
        return 0;
    }
  }

  bool Element(uint32_t p_offset, int32_t p_type) {
    // The whole record is checked first, since the text offsets below are read from inside it.
    if (!Record(p_offset, ElementSize(p_type))) return false;
    // An instance's name is not looked up: the 0 stands for no text and passes TextFits.
    const uint32_t name = p_type == kRecordInstance ? 0 : file.U32At(p_offset + 12);
    const uint32_t text = p_type == kRecordText ? file.U32At(p_offset + 52) : 0;
    if (!TextFits(name) || !TextFits(text))
      return Refuse("an element whose text lies outside the file", p_offset);
    return true;
  }

  // A layer (p_layer) or panel record and everything below it.
  bool Container(uint32_t p_offset, bool p_layer, int32_t p_depth) {
    // A layer is at depth 0 and each panel one deeper, so 64 nested panels pass and the 65th is
    // refused. This bounds the recursion here and in the Builder, which has no check of its own.
    if (p_depth > kMaxDepth) return Refuse("panels nested too deep", p_offset);
    if (!Record(p_offset, kNodeHeaderSize)) return false;
    const uint32_t properties = file.U32At(p_offset + 4);
    const uint32_t count = file.U32At(p_offset + 8);
    // The count is widened before it is multiplied, so that a huge count is not wrapped to a small
    // size in 32-bit arithmetic. This check must come before the loop that reads the child
    // offsets.
    if (!Fits(p_offset + kNodeHeaderSize, size_t(count) * 4))
      return Refuse("a child count past the end of the file", p_offset);
    if (properties == 0 || !Fits(properties, p_layer ? kLayerPropertiesSize : kPanelPropertiesSize))
      return Refuse("properties that do not fit in the file", p_offset);
    const uint32_t name = file.U32At(properties);
    // A layer must have a name, while a panel may go without one.
    if ((p_layer && name == 0) || !TextFits(name))
      return Refuse("a name that lies outside the file", p_offset);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t child = file.U32At(p_offset + kNodeHeaderSize + 4 * size_t(i));
      // A child offset of 0 is an empty slot, and the Builder skips it in the same way.
      if (child == 0) continue;
      // Four bytes are enough to read the type; the full size is checked once the type is known.
      if (!Fits(child, 4)) return Refuse("a child record that does not fit in the file", child);
      const int32_t type = file.I32At(child);
      if (type == kRecordPanel) {
        if (!Container(child, false, p_depth + 1)) return false;
      } else if (ElementSize(type) != 0 && !Element(child, type)) {
        return false;
      }
    }
    return true;
  }
};

Length LengthOf(const ChunkLength& p_length, bool p_auto) {
  switch (p_length.unit) {
    case uint32_t(Unit::Point):
      return Length::Points(p_length.value);
    case uint32_t(Unit::Percent):
      return Length::Percent(p_length.value);
    case uint32_t(Unit::Auto):
      // Auto counts only where the caller allows it; elsewhere it reads as undefined, like an
      // unknown unit.
      return p_auto ? Length::Auto() : Length{};
    default:
      return Length{};
  }
}

// Sets a length property when the chunk gives it one.
void ApplyLength(Length& r_target, const ChunkLength& p_length, bool p_auto) {
  const Length length = LengthOf(p_length, p_auto);
  // An undefined length leaves the style's present value alone instead of clearing it.
  if (length.unit != Unit::Undefined) r_target = length;
}

ChunkLength ReadLength(platform::ByteReader& p_file, uint32_t p_at) {
  return {p_file.F32At(p_at), p_file.U32At(p_at + 4)};
}

// Reads 64 bytes in a fixed layout, the last field at offset 60; kContainerPropertiesSize has to
// match.
ContainerFlexProperties ReadContainerProperties(platform::ByteReader& p_file, uint32_t p_at) {
  ContainerFlexProperties properties;
  properties.align_items = p_file.I32At(p_at);
  properties.flex_direction = p_file.I32At(p_at + 4);
  properties.flex_wrap = p_file.I32At(p_at + 8);
  properties.align_content = p_file.I32At(p_at + 12);
  properties.gap_row = p_file.F32At(p_at + 16);
  properties.gap_column = p_file.F32At(p_at + 20);
  properties.padding_left = ReadLength(p_file, p_at + 24);
  properties.padding_right = ReadLength(p_file, p_at + 32);
  properties.padding_top = ReadLength(p_file, p_at + 40);
  properties.padding_bottom = ReadLength(p_file, p_at + 48);
  properties.justify_content = p_file.I32At(p_at + 56);
  properties.direction = p_file.I32At(p_at + 60);
  return properties;
}

void ApplyContainerProperties(flex::Node& r_node, const ContainerFlexProperties& p_properties) {
  r_node.EditStyle([&](flex::Style& r_style) {
    // The chunk's numbers are cast straight to the flex enums, so the enum values are part of the
    // file format. Enums and gaps overwrite the style in every case, paddings only when the chunk
    // gives them a length.
    r_style.align_items = flex::Align(p_properties.align_items);
    r_style.flex_direction = flex::FlexDirection(p_properties.flex_direction);
    r_style.flex_wrap = flex::Wrap(p_properties.flex_wrap);
    r_style.align_content = flex::Align(p_properties.align_content);
    r_style.gap[size_t(flex::Gutter::Row)] = p_properties.gap_row;
    r_style.gap[size_t(flex::Gutter::Column)] = p_properties.gap_column;
    ApplyLength(r_style.padding[size_t(flex::Edge::Left)], p_properties.padding_left, false);
    ApplyLength(r_style.padding[size_t(flex::Edge::Right)], p_properties.padding_right, false);
    ApplyLength(r_style.padding[size_t(flex::Edge::Top)], p_properties.padding_top, false);
    ApplyLength(r_style.padding[size_t(flex::Edge::Bottom)], p_properties.padding_bottom, false);
    r_style.justify_content = flex::Justify(p_properties.justify_content);
    r_style.direction = flex::Direction(p_properties.direction);
  });
}

// Auto is allowed for width, height and the margins, but not for the limits and positions. The
// panel's fields and its node must both be set before the call.
void ApplyPanelProperties(UILayerFlexPanel& r_panel) {
  r_panel.node->node.EditStyle([&](flex::Style& r_style) {
    ApplyLength(r_style.width, r_panel.width, true);
    ApplyLength(r_style.height, r_panel.height, true);
    ApplyLength(r_style.min_width, r_panel.min_width, false);
    ApplyLength(r_style.min_height, r_panel.min_height, false);
    ApplyLength(r_style.max_width, r_panel.max_width, false);
    ApplyLength(r_style.max_height, r_panel.max_height, false);
    ApplyLength(r_style.position[size_t(flex::Edge::Left)], r_panel.left, false);
    ApplyLength(r_style.position[size_t(flex::Edge::Right)], r_panel.right, false);
    ApplyLength(r_style.position[size_t(flex::Edge::Top)], r_panel.top, false);
    ApplyLength(r_style.position[size_t(flex::Edge::Bottom)], r_panel.bottom, false);
    r_style.position_type = flex::PositionType(r_panel.position_type);
    r_style.align_self = flex::Align(r_panel.align_self);
    ApplyLength(r_style.margin[size_t(flex::Edge::Left)], r_panel.margin_left, true);
    ApplyLength(r_style.margin[size_t(flex::Edge::Right)], r_panel.margin_right, true);
    ApplyLength(r_style.margin[size_t(flex::Edge::Top)], r_panel.margin_top, true);
    ApplyLength(r_style.margin[size_t(flex::Edge::Bottom)], r_panel.margin_bottom, true);
    r_style.flex_grow = r_panel.flex_grow;
    r_style.flex_shrink = r_panel.flex_shrink;
  });
}

// The second walk: builds what the first one checked.
class Builder {
 public:
  explicit Builder(platform::ByteReader& p_file) : m_file(p_file), m_state(UiSystem::State()) {}

  void Layer(uint32_t p_offset) {
    auto owned = std::make_unique<UILayer>();
    // The raw pointer stays usable after the move because the node's record now owns the
    // container. The list of layers keeps this same pointer and owns nothing.
    UILayer* layer = owned.get();
    FlexNodeInfo* info = FlexNodeCreate(std::move(owned));
    Children(*info, p_offset);
    const uint32_t properties = m_file.U32At(p_offset + 4);
    // The container properties start after the name offset, the space and the visible flag, 4
    // bytes each.
    layer->properties = ReadContainerProperties(m_file, properties + 12);
    layer->name = std::string(m_file.TextAt(m_file.U32At(properties)));
    layer->space = m_file.I32At(properties + 4);
    layer->visible = m_file.U32At(properties + 8) != 0;
    ApplyContainerProperties(info->node, layer->properties);
    FlexNodeSetName(info, layer->name.c_str());
    m_state.layers.push_back(layer);
    // Element orders start again for each layer. The reset stands at the end, so the first layer
    // uses the value the state already holds.
    m_state.next_chunk_element_order = kOrderStep;
  }

 private:
  // Panels become child nodes, while elements go into the parent's own container. Recursing into a
  // panel in the middle of the loop makes the element orders follow the records depth first,
  // across the whole layer.
  void Children(FlexNodeInfo& r_parent, uint32_t p_offset) {
    const uint32_t count = m_file.U32At(p_offset + 8);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t child = m_file.U32At(p_offset + kNodeHeaderSize + 4 * size_t(i));
      if (child == 0) continue;
      const int32_t type = m_file.I32At(child);
      if (type == kRecordPanel) {
        Panel(r_parent, child);
        continue;
      }
      std::unique_ptr<UILayerElement> element =
          ElementFromRecord(m_file, child, type, m_state.next_chunk_element_order);
      // A type that gives no element is reported and skipped. It uses up no order and gets no
      // chunk record, and the load goes on.
      if (!element) {
        platform::StartupConsole().Output("Unexpected node type %d in UILR chunk\n", type);
        continue;
      }
      // Every element gets an entry, but only an instance fills in its object and creation code.
      ChunkElementRecord record{type};
      if (type == kRecordInstance) {
        const auto* instance = static_cast<const UILayerInstance*>(element.get());
        record.object_index = instance->object_index;
        record.creation_code = instance->creation_code;
      }
      m_state.chunk_elements.push_back(record);
      r_parent.container->elements.push_back(std::move(element));
      // The counter is shared by all panels of a layer. Counting from 10, a text, a panel holding
      // one sprite and a second text get 10, 20 and 30.
      m_state.next_chunk_element_order += kOrderStep;
    }
  }

  void Panel(FlexNodeInfo& r_parent, uint32_t p_offset) {
    auto owned = std::make_unique<UILayerFlexPanel>();
    UILayerFlexPanel* panel = owned.get();
    FlexNodeInfo* info = FlexNodeCreate(std::move(owned));
    // Inserting at the current child count appends, which keeps the panels in record order.
    r_parent.node.InsertChild(&info->node, r_parent.node.ChildCount());
    Children(*info, p_offset);
    const uint32_t at = m_file.U32At(p_offset + 4);
    // Unlike a layer, a panel does not keep these properties in a field; they go only into the
    // node's style.
    ApplyContainerProperties(info->node, ReadContainerProperties(m_file, at + 136));
    if (const uint32_t name = m_file.U32At(at); name != 0)
      FlexNodeSetName(info, std::string(m_file.TextAt(name)).c_str());
    // The array's order is the file's order. Ten lengths of 8 bytes fill offsets 4 to 83, right up
    // to the clip flag at 84, so reordering the entries would mix up the fields.
    ChunkLength* lengths[] = {&panel->width,     &panel->height,     &panel->min_width, &panel->min_height,
                              &panel->max_width, &panel->max_height, &panel->left,      &panel->right,
                              &panel->top,       &panel->bottom};
    for (size_t i = 0; i < std::size(lengths); ++i)
      *lengths[i] = ReadLength(m_file, at + 4 + uint32_t(8 * i));
    panel->clip = m_file.U32At(at + 84) != 0;
    panel->position_type = m_file.I32At(at + 88);
    panel->align_self = m_file.I32At(at + 92);
    // Four more lengths fill offsets 96 to 127, in the order left, right, top, bottom.
    ChunkLength* margins[] = {&panel->margin_left, &panel->margin_right, &panel->margin_top,
                              &panel->margin_bottom};
    for (size_t i = 0; i < std::size(margins); ++i)
      *margins[i] = ReadLength(m_file, at + 96 + uint32_t(8 * i));
    panel->flex_grow = m_file.F32At(at + 128);
    panel->flex_shrink = m_file.F32At(at + 132);
    // Comes last because it copies the panel's fields, read above, into the node's style.
    ApplyPanelProperties(*panel);
  }

  platform::ByteReader& m_file;
  UiState& m_state;
};

}  // namespace

// The payload holds the count and the layer offsets, but those offsets count from the start of the
// whole file, hence the two readers. out_error is written only on a refusal and must not be null.
bool LoadUILayerChunk(platform::ByteReader p_payload, platform::ByteReader p_file, std::string* out_error) {
  const uint32_t count = p_payload.U32At(0);
  // Dividing the size avoids an overflow that multiplying the count could cause: a payload of 16
  // bytes has room for (16 - 4) / 4 = 3 offsets. A failed read of the count is tested first,
  // before 4 is taken from the size.
  if (p_payload.Failed() || count > (p_payload.Size() - 4) / 4) {
    *out_error = "a record count past the end of the chunk at offset 0";
    return false;
  }
  std::vector<uint32_t> layers;
  Checker checker{p_file, {}, out_error};
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = p_payload.U32At(4 + 4 * size_t(i));
    if (offset == 0) continue;
    if (!checker.Fits(offset, 4))
      return checker.Refuse("a layer record that does not fit in the file", offset);
    // Records of another type are passed over without an error and are not built.
    if (p_file.I32At(offset) != kRecordLayer) continue;
    if (!checker.Container(offset, true, 0)) return false;
    layers.push_back(offset);
  }
  // The state is first touched here, after every layer has passed, so a refusal in the last layer
  // leaves nothing of the earlier ones behind. A chunk without layers still sets has_chunk.
  UiState& state = UiSystem::State();
  state.has_chunk = true;
  Builder builder(p_file);
  for (uint32_t offset : layers) builder.Layer(offset);
  return true;
}

}  // namespace ui
