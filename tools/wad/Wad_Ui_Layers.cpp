/*
 * Serialises UI layers into the "UILR" chunk as a tree of records linked by offsets. AddUiLayers
 * writes the layer table, then each layer's record, properties and children; WriteNode does the
 * same for a panel and recurses through WriteChildren, while an element ends the recursion.
 * Offsets are written through labels before their targets exist, and a label is bound when its
 * target reaches the blob's end, so a label that was referenced needs its record written later.
 */
#include "tools/wad/Wad_Ui_Layers.h"

namespace wad {

namespace {

void WriteLength(Blob& p_blob, const UiLengthDesc& p_length) {
  p_blob.F32(p_length.value);
  p_blob.U32(p_length.unit);
}

// Shared by layers and panels. Six words, four paddings of two words and two more words make the
// 64 bytes.
void WriteContainer(Blob& p_blob, const UiContainerDesc& p_container) {
  p_blob.I32(p_container.align_items);
  p_blob.I32(p_container.flex_direction);
  p_blob.I32(p_container.flex_wrap);
  p_blob.I32(p_container.align_content);
  p_blob.F32(p_container.gap_row);
  p_blob.F32(p_container.gap_column);
  for (const UiLengthDesc& padding : p_container.padding) WriteLength(p_blob, padding);
  p_blob.I32(p_container.justify_content);
  p_blob.I32(p_container.direction);
}

void WriteFlexFlags(Blob& p_blob, const UiNodeDesc& p_node) {
  WriteBool(p_blob, p_node.visible);
  p_blob.I32(p_node.anchor);
  for (bool flag : {p_node.stretch_width, p_node.stretch_height, p_node.tile_horizontal, p_node.tile_vertical,
                    p_node.keep_aspect})
    WriteBool(p_blob, flag);
}

// An instance shows how the sizes add up: 3 leading words, 12 of its own and 7 from WriteFlexFlags
// are 22 words, or 88 bytes. A field added to one branch changes that type's size.
void WriteElement(Blob& p_blob, const UiNodeDesc& p_node) {
  p_blob.I32(p_node.type);
  p_blob.U32(0);
  p_blob.U32(0);
  if (p_node.type == kUiInstance) {
    for (int32_t value : {p_node.x, p_node.y, p_node.asset, p_node.instance_id, p_node.creation_code})
      p_blob.I32(value);
    p_blob.F32(p_node.xscale);
    p_blob.F32(p_node.yscale);
    p_blob.F32(p_node.image_speed);
    // Instances store a whole frame number, so 2.7 is cut to 2; the last branch keeps the
    // fraction.
    p_blob.I32(int32_t(p_node.image_index));
    p_blob.U32(p_node.colour);
    p_blob.F32(p_node.angle);
    p_blob.I32(p_node.pre_create_code);
  } else if (p_node.type == kUiText) {
    p_blob.OptionalText(p_node.name);
    p_blob.I32(p_node.x);
    p_blob.I32(p_node.y);
    p_blob.I32(p_node.asset);
    for (float value : {p_node.xscale, p_node.yscale, p_node.angle}) p_blob.F32(value);
    p_blob.U32(p_node.colour);
    p_blob.F32(p_node.origin_x);
    p_blob.F32(p_node.origin_y);
    p_blob.Text(p_node.text);
    p_blob.I32(p_node.alignment);
    for (float value : {p_node.char_spacing, p_node.line_spacing, p_node.frame_width, p_node.frame_height})
      p_blob.F32(value);
    WriteBool(p_blob, p_node.wrap);
  } else {
    // Sequences and sprites share this layout. The asset comes before the position here, after it
    // in the other two branches.
    p_blob.OptionalText(p_node.name);
    p_blob.I32(p_node.asset);
    p_blob.I32(p_node.x);
    p_blob.I32(p_node.y);
    p_blob.F32(p_node.xscale);
    p_blob.F32(p_node.yscale);
    p_blob.U32(p_node.colour);
    p_blob.F32(p_node.image_speed);
    p_blob.I32(p_node.speed_type);
    p_blob.F32(p_node.image_index);  // a sequence's head position
    p_blob.F32(p_node.angle);
  }
  WriteFlexFlags(p_blob, p_node);
}

// Writes a node record (and its properties and children after it) at the blob's end.
void WriteNode(WadWriter& p_writer, Blob& p_blob, const UiNodeDesc& p_node, Label p_label);

// r_labels must hold one label a child in the same order, the ones the parent's offset table
// already refers to.
void WriteChildren(WadWriter& p_writer, Blob& p_blob, const std::vector<UiNodeDesc>& p_children,
                   std::vector<Label>& r_labels) {
  for (size_t i = 0; i < p_children.size(); ++i) WriteNode(p_writer, p_blob, p_children[i], r_labels[i]);
}

void WriteNode(WadWriter& p_writer, Blob& p_blob, const UiNodeDesc& p_node, Label p_label) {
  p_blob.Bind(p_label);
  // Only panels have children in the file; those given to an element are not written.
  if (p_node.type != kUiPanel) {
    WriteElement(p_blob, p_node);
    return;
  }
  const Label properties = p_writer.NewLabel();
  std::vector<Label> children;
  // The offset table precedes the children, so their labels are taken first. With two children the
  // record is 5 words (type, properties offset, count, two offsets), and the properties start
  // right behind it.
  for (size_t i = 0; i < p_node.children.size(); ++i) children.push_back(p_writer.NewLabel());
  p_blob.I32(kUiPanel);
  p_blob.Ref(Offset::At(properties));
  p_blob.U32(uint32_t(children.size()));
  for (Label child : children) p_blob.Ref(Offset::At(child));
  p_blob.Bind(properties);
  p_blob.OptionalText(p_node.name);
  for (const UiLengthDesc& length : p_node.lengths) WriteLength(p_blob, length);
  WriteBool(p_blob, p_node.clip);
  p_blob.I32(p_node.position_type);
  p_blob.I32(p_node.align_self);
  for (const UiLengthDesc& margin : p_node.margins) WriteLength(p_blob, margin);
  p_blob.F32(p_node.flex_grow);
  p_blob.F32(p_node.flex_shrink);
  WriteContainer(p_blob, p_node.container);
  // Depth first: a child panel's whole subtree is written before its next sibling, which the
  // offsets make possible.
  WriteChildren(p_writer, p_blob, p_node.children, children);
}

}  // namespace

void AddUiLayers(WadWriter& p_writer, const std::vector<UiLayerDesc>& p_layers) {
  Blob blob;
  std::vector<Label> layers;
  for (size_t i = 0; i < p_layers.size(); ++i) layers.push_back(p_writer.NewLabel());
  blob.U32(uint32_t(layers.size()));
  for (Label layer : layers) blob.Ref(Offset::At(layer));
  for (size_t i = 0; i < p_layers.size(); ++i) {
    const UiLayerDesc& layer = p_layers[i];
    const Label properties = p_writer.NewLabel();
    std::vector<Label> children;
    for (size_t c = 0; c < layer.children.size(); ++c) children.push_back(p_writer.NewLabel());
    blob.Bind(layers[i]);
    // Node type 0 marks a layer, where a panel has kUiPanel.
    blob.I32(0);
    blob.Ref(Offset::At(properties));
    blob.U32(uint32_t(children.size()));
    for (Label child : children) blob.Ref(Offset::At(child));
    blob.Bind(properties);
    blob.Text(layer.name);
    blob.I32(layer.space);
    WriteBool(blob, layer.visible);
    WriteContainer(blob, layer.container);
    WriteChildren(p_writer, blob, layer.children, children);
  }
  p_writer.AddChunk("UILR", std::move(blob));
}

}  // namespace wad
