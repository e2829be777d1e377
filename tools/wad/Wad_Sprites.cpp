#include "tools/wad/Wad_Sprites.h"

namespace wad {

namespace {

void AddRecord(WadWriter& p_writer, Blob& p_blob, const SpriteDesc& p_sprite) {
  p_blob.Text(p_sprite.name);
  for (int32_t field :
       {p_sprite.width, p_sprite.height, p_sprite.bbox_left, p_sprite.bbox_right, p_sprite.bbox_bottom,
        p_sprite.bbox_top, int32_t(p_sprite.transparent), int32_t(p_sprite.smooth), int32_t(p_sprite.preload),
        p_sprite.bbox_mode, p_sprite.collision_kind, p_sprite.x_origin, p_sprite.y_origin})
    p_blob.I32(field);
  std::optional<Label> nine_slice;
  std::optional<Label> frame_sequence;
  if (p_sprite.version == 0) {
    p_blob.I32(int32_t(p_sprite.frames.size()));
  } else {
    p_blob.I32(-1);
    p_blob.I32(p_sprite.version);
    p_blob.I32(p_sprite.kind);
    p_blob.F32(p_sprite.speed);
    p_blob.I32(p_sprite.speed_type);
    if (p_sprite.version >= 2) {
      if (p_sprite.frame_sequence) frame_sequence = p_writer.NewLabel();
      p_blob.Ref(frame_sequence ? Offset::At(*frame_sequence) : Offset::None());
    }
    if (p_sprite.version >= 3) {
      if (p_sprite.nine_slice) nine_slice = p_writer.NewLabel();
      p_blob.Ref(nine_slice ? Offset::At(*nine_slice) : Offset::None());
    }
    p_blob.I32(int32_t(p_sprite.frames.size()));
  }
  for (const std::optional<Label>& frame : p_sprite.frames)
    p_blob.Ref(frame ? Offset::At(*frame) : Offset::None());
  p_blob.I32(int32_t(p_sprite.masks.size()));
  for (const std::vector<uint8_t>& mask : p_sprite.masks) p_blob.Append(mask);
  p_blob.Align(4);
  if (nine_slice) {
    const NineSliceDesc& desc = *p_sprite.nine_slice;
    p_blob.Bind(*nine_slice);
    for (int32_t field : {desc.left, desc.top, desc.right, desc.bottom, int32_t(desc.enabled)})
      p_blob.I32(field);
    for (int32_t mode : desc.tile_modes) p_blob.I32(mode);
  }
  if (frame_sequence) {
    p_blob.Align(4);
    p_blob.Bind(*frame_sequence);
    WriteSequenceRecord(p_blob, *p_sprite.frame_sequence);
  }
}

}  // namespace

void AddSprites(WadWriter& p_writer, const std::vector<std::optional<SpriteDesc>>& p_slots) {
  Blob blob;
  blob.U32(uint32_t(p_slots.size()));
  std::vector<Label> labels;
  for (const std::optional<SpriteDesc>& slot : p_slots) {
    labels.push_back(p_writer.NewLabel());
    blob.Ref(slot ? Offset::At(labels.back()) : Offset::None());
  }
  for (size_t i = 0; i < p_slots.size(); ++i) {
    if (!p_slots[i]) continue;
    blob.Align(4);
    blob.Bind(labels[i]);
    AddRecord(p_writer, blob, *p_slots[i]);
  }
  p_writer.AddChunk("SPRT", std::move(blob));
}

void AddBackgrounds(WadWriter& p_writer, const std::vector<std::optional<BackgroundDesc>>& p_slots) {
  Blob blob;
  blob.U32(uint32_t(p_slots.size()));
  std::vector<Label> labels;
  for (const std::optional<BackgroundDesc>& slot : p_slots) {
    labels.push_back(p_writer.NewLabel());
    blob.Ref(slot ? Offset::At(labels.back()) : Offset::None());
  }
  for (size_t i = 0; i < p_slots.size(); ++i) {
    if (!p_slots[i]) continue;
    const BackgroundDesc& background = *p_slots[i];
    blob.Align(4);
    blob.Bind(labels[i]);
    blob.Text(background.name);
    for (bool flag : {background.transparent, background.smooth, background.preload}) blob.U32(flag ? 1 : 0);
    blob.Ref(background.entry ? Offset::At(*background.entry) : Offset::None());
    blob.I32(background.version);
    if (background.version <= 1) continue;
    for (int32_t field :
         {background.tile_width, background.tile_height, background.border_x, background.border_y,
          background.columns, background.frames_per_tile, background.tile_count, background.further})
      blob.I32(field);
    blob.U64(uint64_t(background.frame_time));
    for (int32_t image : background.frame_table) blob.I32(image);
  }
  p_writer.AddChunk("BGND", std::move(blob));
}

std::vector<uint8_t> MaskFromRows(const std::vector<std::string>& p_rows) {
  std::vector<uint8_t> mask;
  for (const std::string& row : p_rows) {
    std::vector<uint8_t> bytes((row.size() + 7) / 8, 0);
    for (size_t column = 0; column < row.size(); ++column)
      if (row[column] != '.') bytes[column / 8] |= uint8_t(0x80u >> (column % 8));
    mask.insert(mask.end(), bytes.begin(), bytes.end());
  }
  return mask;
}

}  // namespace wad
