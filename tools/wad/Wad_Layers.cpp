#include "tools/wad/Wad_Layers.h"

#include <algorithm>

namespace wad {
namespace {

constexpr size_t kMaxLiteralRun = 127;
constexpr size_t kMaxRepeatRun = 128;
constexpr uint8_t kRepeatBit = 0x80;

void WriteBool(Blob& p_blob, bool p_value) {
  p_blob.U32(p_value ? 1 : 0);
}

void WriteWordLE(std::vector<uint8_t>& r_bytes, uint32_t p_word) {
  for (int shift = 0; shift < 32; shift += 8) r_bytes.push_back(static_cast<uint8_t>(p_word >> shift));
}

void WriteBackground(Blob& p_blob, const LayerBackgroundDesc& p_background) {
  WriteBool(p_blob, p_background.visible);
  WriteBool(p_blob, p_background.foreground);
  p_blob.I32(p_background.sprite);
  WriteBool(p_blob, p_background.htiled);
  WriteBool(p_blob, p_background.vtiled);
  WriteBool(p_blob, p_background.stretch);
  p_blob.U32(p_background.colour);
  p_blob.F32(p_background.image_index);
  p_blob.F32(p_background.image_speed);
  p_blob.I32(p_background.speed_type);
}

void WriteTile(Blob& p_blob, const LayerTileDesc& p_tile) {
  for (int32_t value :
       {p_tile.x, p_tile.y, p_tile.sprite, p_tile.left, p_tile.top, p_tile.width, p_tile.height})
    p_blob.I32(value);
  p_blob.Zeros(8);
  p_blob.F32(p_tile.xscale);
  p_blob.F32(p_tile.yscale);
  p_blob.U32(p_tile.colour);
}

// A sprite or sequence record: eleven words.
void WriteSprite(Blob& p_blob, const LayerSpriteDesc& p_sprite) {
  p_blob.OptionalText(p_sprite.name);
  p_blob.I32(p_sprite.index);
  p_blob.I32(p_sprite.x);
  p_blob.I32(p_sprite.y);
  p_blob.F32(p_sprite.xscale);
  p_blob.F32(p_sprite.yscale);
  p_blob.U32(p_sprite.colour);
  p_blob.F32(p_sprite.image_speed);
  p_blob.I32(p_sprite.speed_type);
  p_blob.F32(p_sprite.image_index);
  p_blob.F32(p_sprite.angle);
}

void WriteParticleSystem(Blob& p_blob, const LayerParticleSystemDesc& p_system) {
  p_blob.OptionalText(p_system.name);
  p_blob.I32(p_system.system);
  p_blob.I32(p_system.x);
  p_blob.I32(p_system.y);
  p_blob.F32(p_system.xscale);
  p_blob.F32(p_system.yscale);
  p_blob.U32(p_system.colour);
  p_blob.F32(p_system.angle);
}

void WriteTextItem(Blob& p_blob, const LayerTextItemDesc& p_text) {
  p_blob.OptionalText(p_text.name);
  p_blob.I32(p_text.x);
  p_blob.I32(p_text.y);
  p_blob.I32(p_text.font);
  p_blob.F32(p_text.xscale);
  p_blob.F32(p_text.yscale);
  p_blob.F32(p_text.angle);
  p_blob.U32(p_text.colour);
  p_blob.F32(p_text.origin_x);
  p_blob.F32(p_text.origin_y);
  p_blob.OptionalText(p_text.text);
  p_blob.U32(p_text.alignment);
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
  if (!p_records) return;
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
  Label lists[5];
  const bool present[5] = {p_layer.tiles.has_value(), p_layer.sprites.has_value(),
                           p_layer.sequences.has_value(), p_layer.particle_systems.has_value(),
                           p_layer.text_items.has_value()};
  for (int i = 0; i < 5; ++i) {
    lists[i] = p_writer.NewLabel();
    p_blob.Ref(present[i] ? Offset::At(lists[i]) : Offset::None());
  }
  WriteRecordList(p_writer, p_blob, lists[0], p_layer.tiles, WriteTile);
  WriteRecordList(p_writer, p_blob, lists[1], p_layer.sprites, WriteSprite);
  WriteRecordList(p_writer, p_blob, lists[2], p_layer.sequences, WriteSprite);
  WriteRecordList(p_writer, p_blob, lists[3], p_layer.particle_systems, WriteParticleSystem);
  WriteRecordList(p_writer, p_blob, lists[4], p_layer.text_items, WriteTextItem);
}

void WriteTilemap(Blob& p_blob, const LayerTilemapDesc& p_tilemap) {
  p_blob.I32(p_tilemap.tileset);
  p_blob.I32(p_tilemap.width);
  p_blob.I32(p_tilemap.height);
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
  p_blob.I32(static_cast<int32_t>(p_layer.properties.size()));
  for (const LayerFxPropertyDesc& property : p_layer.properties) {
    p_blob.I32(property.type);
    p_blob.Text(property.name);
    p_blob.Text(property.value);
  }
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
    case LayerDescType::kEffect:
      break;
  }
}

}  // namespace

std::vector<uint8_t> EncodeTileRuns(std::span<const uint32_t> p_cells) {
  std::vector<uint8_t> bytes;
  size_t i = 0;
  while (i < p_cells.size()) {
    size_t same = 1;
    while (i + same < p_cells.size() && same < kMaxRepeatRun && p_cells[i + same] == p_cells[i]) ++same;
    if (same >= 2) {
      bytes.push_back(static_cast<uint8_t>(kRepeatBit | (same - 1)));
      WriteWordLE(bytes, p_cells[i]);
      i += same;
      continue;
    }
    // A literal run up to the next pair of equal words.
    size_t count = 1;
    while (i + count < p_cells.size() && count < kMaxLiteralRun &&
           !(i + count + 1 < p_cells.size() && p_cells[i + count] == p_cells[i + count + 1]))
      ++count;
    bytes.push_back(static_cast<uint8_t>(count));
    for (size_t k = 0; k < count; ++k) WriteWordLE(bytes, p_cells[i + k]);
    i += count;
  }
  return bytes;
}

void WriteLayerList(WadWriter& p_writer, Blob& p_blob, const std::vector<LayerDesc>& p_layers) {
  std::vector<Label> labels(p_layers.size());
  p_blob.U32(static_cast<uint32_t>(labels.size()));
  for (Label& label : labels) {
    label = p_writer.NewLabel();
    p_blob.Ref(Offset::At(label));
  }
  for (size_t i = 0; i < labels.size(); ++i) {
    p_blob.Align(4);
    p_blob.Bind(labels[i]);
    WriteLayer(p_writer, p_blob, p_layers[i]);
  }
}

}  // namespace wad
