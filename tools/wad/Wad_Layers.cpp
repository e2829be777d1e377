/*
 * Writes a list of layers into a blob that the caller owns. WriteLayerList puts down the offsets
 * and calls WriteLayer for each layer, which writes the common fields and then a payload chosen by
 * the layer's type. Asset layers go one level deeper: WriteAssets reserves five list offsets, and
 * WriteRecordList fills the lists through one function per record kind. Tilemap cells are packed
 * by EncodeTileRuns, which can also be called alone. Everything is appended in sequence, so the
 * order of the calls is the file format.
 */
#include "tools/wad/Wad_Layers.h"

#include <algorithm>
#include <cmath>

namespace wad {
namespace {

constexpr size_t kMaxLiteralRun = 127;
// One more than a literal run can hold, because a repeat stores its length minus one in the seven
// bits below kRepeatBit. A literal run stores its length itself.
constexpr size_t kMaxRepeatRun = 128;
constexpr uint8_t kRepeatBit = 0x80;

void WriteWordLE(std::vector<uint8_t>& r_bytes, uint32_t p_word) {
  for (int shift = 0; shift < 32; shift += 8) r_bytes.push_back(static_cast<uint8_t>(p_word >> shift));
}

// A position as the file holds it: a whole number.
void WritePosition(Blob& p_blob, float p_coordinate) {
  // Rounds to the nearest whole number, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
  p_blob.I32(static_cast<int32_t>(std::lround(p_coordinate)));
}

void WriteColour(Blob& p_blob, uint32_t p_blend, float p_alpha) {
  p_blob.U32(world::ColourWordOf(p_blend, p_alpha));
}

void WriteBackground(Blob& p_blob, const LayerBackgroundDesc& p_background) {
  WriteBool(p_blob, p_background.visible);
  WriteBool(p_blob, p_background.foreground);
  p_blob.I32(p_background.sprite_index);
  WriteBool(p_blob, p_background.htiled);
  WriteBool(p_blob, p_background.vtiled);
  WriteBool(p_blob, p_background.stretch);
  // Blend and alpha share one word, so the eleven members make ten fields.
  WriteColour(p_blob, p_background.blend, p_background.alpha);
  p_blob.F32(p_background.image_index);
  p_blob.F32(p_background.image_speed);
  p_blob.I32(p_background.speed_type);
}

void WriteTile(Blob& p_blob, const LayerTileDesc& p_tile) {
  WritePosition(p_blob, p_tile.x);
  WritePosition(p_blob, p_tile.y);
  for (int32_t value : {p_tile.sprite_index, p_tile.left, p_tile.top, p_tile.width, p_tile.height})
    p_blob.I32(value);
  // Fills the two words between the height and the scales; the seven words before them take 28
  // bytes, so xscale stands at byte 36.
  p_blob.Zeros(8);
  p_blob.F32(p_tile.xscale);
  p_blob.F32(p_tile.yscale);
  WriteColour(p_blob, p_tile.blend, p_tile.alpha);
}

// The eleven words of a sprite record, which a sequence record shares.
struct SpriteShape {
  // A reference to the description's own name, so a shape must not outlive the description it was
  // built from.
  const std::optional<std::string>& name;
  int32_t index;
  // Shapes are filled by position, and the compiler would not notice two floats swapped, so the
  // lists in WriteSprite and WriteSequence must follow this order.
  float x, y, xscale, yscale;
  uint32_t blend;
  float alpha, image_speed;
  int32_t speed_type;
  float image_index, angle;
};

void WriteSpriteShape(Blob& p_blob, const SpriteShape& p_shape) {
  p_blob.OptionalText(p_shape.name);
  p_blob.I32(p_shape.index);
  WritePosition(p_blob, p_shape.x);
  WritePosition(p_blob, p_shape.y);
  p_blob.F32(p_shape.xscale);
  p_blob.F32(p_shape.yscale);
  WriteColour(p_blob, p_shape.blend, p_shape.alpha);
  p_blob.F32(p_shape.image_speed);
  p_blob.I32(p_shape.speed_type);
  p_blob.F32(p_shape.image_index);
  p_blob.F32(p_shape.angle);
}

void WriteSprite(Blob& p_blob, const LayerSpriteDesc& p_sprite) {
  WriteSpriteShape(p_blob, {p_sprite.name, p_sprite.sprite_index, p_sprite.x, p_sprite.y, p_sprite.xscale,
                            p_sprite.yscale, p_sprite.blend, p_sprite.alpha, p_sprite.image_speed,
                            p_sprite.speed_type, p_sprite.image_index, p_sprite.angle});
}

void WriteSequence(Blob& p_blob, const LayerSequenceDesc& p_sequence) {
  // The sequence's speed scale takes the place of the image speed, and its head position that of
  // the image index.
  WriteSpriteShape(p_blob,
                   {p_sequence.name, p_sequence.sequence_index, p_sequence.x, p_sequence.y, p_sequence.xscale,
                    p_sequence.yscale, p_sequence.blend, p_sequence.alpha, p_sequence.speed_scale,
                    p_sequence.speed_type, p_sequence.head_position, p_sequence.angle});
}

void WriteParticleSystem(Blob& p_blob, const LayerParticleSystemDesc& p_system) {
  p_blob.OptionalText(p_system.name);
  p_blob.I32(p_system.system_asset);
  WritePosition(p_blob, p_system.x);
  WritePosition(p_blob, p_system.y);
  p_blob.F32(p_system.xscale);
  p_blob.F32(p_system.yscale);
  WriteColour(p_blob, p_system.blend, p_system.alpha);
  // The angle follows the colour directly, as this record has no animation fields; that is why it
  // does not go through WriteSpriteShape.
  p_blob.F32(p_system.angle);
}

void WriteTextItem(Blob& p_blob, const LayerTextItemDesc& p_text) {
  p_blob.OptionalText(p_text.name);
  WritePosition(p_blob, p_text.x);
  WritePosition(p_blob, p_text.y);
  p_blob.I32(p_text.font_index);
  p_blob.F32(p_text.xscale);
  p_blob.F32(p_text.yscale);
  // Here the angle comes before the colour, the reverse of a sprite record.
  p_blob.F32(p_text.angle);
  WriteColour(p_blob, p_text.blend, p_text.alpha);
  p_blob.F32(p_text.origin_x);
  p_blob.F32(p_text.origin_y);
  p_blob.Text(p_text.text);
  p_blob.U32(static_cast<uint32_t>(p_text.alignment));
  p_blob.F32(p_text.char_spacing);
  p_blob.F32(p_text.line_spacing);
  p_blob.F32(p_text.frame_width);
  p_blob.F32(p_text.frame_height);
  WriteBool(p_blob, p_text.wrap);
}

// A counted list of record offsets, then the records; nothing (offset 0 was written) when absent.
template <typename Record, typename Write>
void WriteRecordList(WadWriter& p_writer, Blob& p_blob, Label p_list,
                     const std::optional<std::vector<Record>>& p_records, Write&& p_write) {
  // An absent list and an empty one differ: absent writes nothing and leaves p_list unbound, empty
  // writes a count of 0 that the offset points to.
  if (!p_records) return;
  // Aligning after the bind would leave the list's offset pointing at padding.
  p_blob.Align(4);
  p_blob.Bind(p_list);
  std::vector<Label> labels(p_records->size());
  p_blob.U32(static_cast<uint32_t>(labels.size()));
  for (Label& label : labels) {
    label = p_writer.NewLabel();
    p_blob.Ref(Offset::At(label));
  }
  for (size_t i = 0; i < labels.size(); ++i) {
    p_blob.Bind(labels[i]);
    p_write(p_blob, (*p_records)[i]);
  }
}

void WriteAssets(WadWriter& p_writer, Blob& p_blob, const LayerDesc& p_layer) {
  // Index i means the same kind in lists, in present and in the calls below: tiles, sprites,
  // sequences, particle systems, text items. A new kind has to be added in all three.
  Label lists[5];
  const bool present[5] = {p_layer.tiles.has_value(), p_layer.sprites.has_value(),
                           p_layer.sequences.has_value(), p_layer.particle_systems.has_value(),
                           p_layer.text_items.has_value()};
  // All five offsets are written before the first list, so they sit together at the start of the
  // payload.
  for (int i = 0; i < 5; ++i) {
    lists[i] = p_writer.NewLabel();
    p_blob.Ref(present[i] ? Offset::At(lists[i]) : Offset::None());
  }
  WriteRecordList(p_writer, p_blob, lists[0], p_layer.tiles, WriteTile);
  WriteRecordList(p_writer, p_blob, lists[1], p_layer.sprites, WriteSprite);
  WriteRecordList(p_writer, p_blob, lists[2], p_layer.sequences, WriteSequence);
  WriteRecordList(p_writer, p_blob, lists[3], p_layer.particle_systems, WriteParticleSystem);
  WriteRecordList(p_writer, p_blob, lists[4], p_layer.text_items, WriteTextItem);
}

void WriteTilemap(Blob& p_blob, const LayerTilemapDesc& p_tilemap) {
  p_blob.I32(p_tilemap.tileset_index);
  p_blob.I32(p_tilemap.width);
  p_blob.I32(p_tilemap.height);
  // When coded is set, its bytes are written unchanged and cells is ignored.
  p_blob.Append(p_tilemap.coded ? *p_tilemap.coded : EncodeTileRuns(p_tilemap.cells));
}

void WriteLayer(WadWriter& p_writer, Blob& p_blob, const LayerDesc& p_layer) {
  p_blob.OptionalText(p_layer.name);
  p_blob.I32(p_layer.id);
  p_blob.I32(p_layer.type);
  p_blob.I32(p_layer.depth);
  p_blob.F32(p_layer.x_offset);
  p_blob.F32(p_layer.y_offset);
  p_blob.F32(p_layer.hspeed);
  p_blob.F32(p_layer.vspeed);
  WriteBool(p_blob, p_layer.visible);
  WriteBool(p_blob, p_layer.effect_enabled);
  p_blob.OptionalText(p_layer.effect_type);
  // The count is written even when there are no properties, since the type's payload follows
  // directly.
  p_blob.I32(static_cast<int32_t>(p_layer.properties.size()));
  for (const LayerFxPropertyDesc& property : p_layer.properties) {
    p_blob.I32(property.type);
    p_blob.Text(property.name);
    p_blob.Text(property.value);
  }
  // The type was already stored as a plain number, so a value that matches no case yields a layer
  // with the common fields alone.
  switch (static_cast<LayerDescType>(p_layer.type)) {
    case LayerDescType::kBackground:
      WriteBackground(p_blob, p_layer.background);
      break;
    case LayerDescType::kInstances:
      p_blob.U32(static_cast<uint32_t>(p_layer.instances.size()));
      for (int32_t id : p_layer.instances) p_blob.I32(id);
      break;
    case LayerDescType::kAssets:
      WriteAssets(p_writer, p_blob, p_layer);
      break;
    case LayerDescType::kTilemap:
      WriteTilemap(p_blob, p_layer.tilemap);
      break;
    // An effect layer needs no payload: its effect type and properties are among the common
    // fields.
    case LayerDescType::kEffect:
      break;
  }
}

}  // namespace

// Packs greedily from the left. The cells 5 5 5 7 8 become 0x82 and the word 5, then 0x02 and the
// words 7 and 8: 14 bytes instead of 20. No cells give no bytes.
std::vector<uint8_t> EncodeTileRuns(std::span<const uint32_t> p_cells) {
  std::vector<uint8_t> bytes;
  size_t i = 0;
  while (i < p_cells.size()) {
    size_t same = 1;
    while (i + same < p_cells.size() && same < kMaxRepeatRun && p_cells[i + same] == p_cells[i]) ++same;
    // Long runs are split: 200 equal cells give 0xFF for 128 of them and 0xC7 for the other 72.
    if (same >= 2) {
      bytes.push_back(static_cast<uint8_t>(kRepeatBit | (same - 1)));
      WriteWordLE(bytes, p_cells[i]);
      i += same;
      continue;
    }
    // A literal run up to the next pair of equal words.
    size_t count = 1;
    // Stopping before a pair leaves it to the repeat branch: 1 2 3 3 gives a literal run of two
    // and a repeat of two. The inner bounds test lets the last cell join the run.
    while (i + count < p_cells.size() && count < kMaxLiteralRun &&
           !(i + count + 1 < p_cells.size() && p_cells[i + count] == p_cells[i + count + 1]))
      ++count;
    bytes.push_back(static_cast<uint8_t>(count));
    for (size_t k = 0; k < count; ++k) WriteWordLE(bytes, p_cells[i + k]);
    i += count;
  }
  return bytes;
}

// All offsets come before the first layer, and labels[i] stays tied to p_layers[i]. An empty list
// is just a count of 0.
void WriteLayerList(WadWriter& p_writer, Blob& p_blob, const std::vector<LayerDesc>& p_layers) {
  std::vector<Label> labels(p_layers.size());
  p_blob.U32(static_cast<uint32_t>(labels.size()));
  for (Label& label : labels) {
    label = p_writer.NewLabel();
    p_blob.Ref(Offset::At(label));
  }
  for (size_t i = 0; i < labels.size(); ++i) {
    // Packed tile runs can end at any byte, a single repeat taking five, so the next layer has to
    // be brought back to a multiple of 4.
    p_blob.Align(4);
    p_blob.Bind(labels[i]);
    WriteLayer(p_writer, p_blob, p_layers[i]);
  }
}

}  // namespace wad
