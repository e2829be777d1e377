/*
 * Serialises sprite and background descriptions into the "SPRT" and "BGND" chunks, and a lone
 * vector block into plain bytes. Both chunk builders pass over the slots twice: the first pass
 * writes the offset table from fresh labels, the second binds the label of a filled slot where its
 * record starts. AddRecord writes a sprite's head and then picks the skeleton payload, the vector
 * block or the bitmap payload. The helpers append to one shared Blob, so the order of the calls is
 * the file layout, and moving a call moves the bytes.
 */
#include "tools/wad/Wad_Sprites.h"

namespace wad {

namespace {

constexpr int32_t kFillFringesVersion = 5;
// Also the version a kind 3 shape list is written with, whatever VectorDesc::version says.
constexpr int32_t kLineFringesVersion = 6;
constexpr int32_t kReferenceVersion = 8;  // focal values and texture references from here on
// The payload versions that carry the frame list before the block.
constexpr int32_t kSwfPayloadVersion = 8;
constexpr int32_t kSvgPayloadVersion = 1;

// A fill's nine matrix floats: the six used, three unused.
void WriteFillMatrix(Blob& p_blob, const std::array<float, 6>& p_matrix) {
  for (float value : p_matrix) p_blob.F32(value);
  for (int32_t i = 0; i < 3; ++i) p_blob.F32(0);
}

// One style group: a fill and a subshape of it for each shape; p_focal: gradients carry their
// focal value.
void WriteVectorGroup(Blob& p_blob, const VectorDesc& p_vector, int32_t p_version, bool p_focal) {
  const int32_t count = int32_t(p_vector.shapes.size());
  // The first count is that of the fills, the last that of the subshapes after them. They are
  // equal because a shape brings exactly one fill, which lets subshape i name fill i.
  p_blob.I32(count);
  p_blob.I32(0);
  p_blob.I32(count);
  for (const VectorShapeDesc& shape : p_vector.shapes) {
    if (shape.bitmap) {
      p_blob.I32(3);
      p_blob.I32(shape.bitmap->kind);
      p_blob.I32(shape.bitmap->bitmap);
      WriteFillMatrix(p_blob, shape.bitmap->matrix);
    } else if (shape.gradient) {
      p_blob.I32(2);
      p_blob.I32(shape.gradient->kind);
      // Left out rather than zeroed when p_focal is false: the field moves all that follows by
      // four bytes, so the flag has to agree with the version the block states.
      if (p_focal) p_blob.F32(shape.gradient->focal);
      WriteFillMatrix(p_blob, shape.gradient->matrix);
      p_blob.I32(int32_t(shape.gradient->stops.size()));
      for (const auto& [position, colour] : shape.gradient->stops) {
        p_blob.I32(position);
        p_blob.U32(colour);
      }
    } else {
      p_blob.I32(1);
      p_blob.U32(shape.colour);
    }
  }
  const bool fill_fringes = p_version >= kFillFringesVersion;
  for (int32_t i = 0; i < count; ++i) {
    const VectorShapeDesc& shape = p_vector.shapes[size_t(i)];
    // Below version 5 there are no fringe counts in the subshape, so both sizes become 0 and the
    // loops at the end write no data that was not announced.
    const size_t fringes = fill_fringes ? shape.fringe_edges.size() : 0;
    const size_t fringe_points = fill_fringes ? shape.fringe_points.size() : 0;
    // The divisions turn element counts into points and triangles: a square of 8 floats and 6
    // indices gives 4 and 2. They round down while the loops below write all elements, so points
    // must hold whole pairs and triangles whole triples.
    for (int32_t field : {i, -1, -1, int32_t(shape.points.size() / 2), int32_t(shape.colours.size()), 0,
                          int32_t(shape.triangles.size() / 3), 0, 0})
      p_blob.I32(field);
    if (fill_fringes) {
      p_blob.I32(int32_t(fringes / 2));
      p_blob.I32(int32_t(fringe_points / 2));
    }
    if (p_version >= kLineFringesVersion)
      for (int32_t field : {0, 0}) p_blob.I32(field);
    for (float value : shape.points) p_blob.F32(value);
    for (uint32_t colour : shape.colours) p_blob.U32(colour);
    // Indices are 16 bits in the description but take 32 bits in the block, as the fringe edges
    // do.
    for (uint16_t index : shape.triangles) p_blob.U32(index);
    for (size_t k = 0; k < fringes; ++k) p_blob.U32(shape.fringe_edges[k]);
    for (size_t k = 0; k < fringe_points; ++k) p_blob.F32(shape.fringe_points[k]);
  }
}

// The leading 2 marks a bitmap item; the shape item written after the bitmaps starts with 1.
void WriteBitmapItem(Blob& p_blob, const VectorBitmapDesc& p_bitmap, int32_t p_version) {
  for (int32_t field : {2, p_bitmap.id, p_bitmap.kind, p_bitmap.width, p_bitmap.height}) p_blob.I32(field);
  if (p_version >= kReferenceVersion) {
    p_blob.I32(p_bitmap.texture_reference);
    return;
  }
  // The three lengths come first, then the three bodies with no padding between them; only their
  // end is aligned. Bodies of 5, 2 and 0 bytes make 7, followed by one byte of padding.
  for (const std::vector<uint8_t>* block : {&p_bitmap.image, &p_bitmap.alpha, &p_bitmap.colour_table})
    p_blob.I32(int32_t(block->size()));
  for (const std::vector<uint8_t>* block : {&p_bitmap.image, &p_bitmap.alpha, &p_bitmap.colour_table})
    p_blob.Append(*block);
  p_blob.Align(4);
}

void WriteVectorBlock(Blob& p_blob, const VectorDesc& p_vector, bool p_svg) {
  if (p_svg) {
    p_blob.I32(0);
    for (float bound : p_vector.bounds) p_blob.F32(bound);
    p_blob.I32(1);
    // The focal flag is passed as true on its own, since version 6 would not switch it on by the
    // kind 1 rule (8 and up).
    WriteVectorGroup(p_blob, p_vector, kLineFringesVersion, true);
  } else {
    // The top bit is a flag beside the length of the shared bytes: 20 of them give 0x80000014.
    p_blob.U32(0x80000000u | uint32_t(p_vector.shared.size()));  // the version follows
    p_blob.I32(p_vector.version);
    p_blob.Append(p_vector.shared);
    p_blob.Align(4);
    // One more than the bitmaps, for the shape item that closes the list.
    p_blob.I32(int32_t(p_vector.bitmaps.size()) + 1);
    for (const VectorBitmapDesc& bitmap : p_vector.bitmaps) WriteBitmapItem(p_blob, bitmap, p_vector.version);
    for (int32_t field : {1, 0}) p_blob.I32(field);  // the shape, id 0
    for (float bound : p_vector.bounds) p_blob.F32(bound);
    p_blob.I32(1);
    WriteVectorGroup(p_blob, p_vector, p_vector.version, p_vector.version >= kReferenceVersion);
    p_blob.I32(0);  // the timeline
    p_blob.I32(p_vector.frames);
    // The timeline's bounds are scaled here, the shape's above are not: a bound of 16 is written
    // as 320.
    for (float bound : p_vector.bounds) p_blob.F32(bound * kVectorTwipsPerPixel);
  }
  p_blob.I32(int32_t(p_vector.masks.size()));
  p_blob.I32(p_vector.width);
  p_blob.I32(p_vector.height);
  // Items are named by position, so the shape comes right after the bitmaps: with two of them at 0
  // and 1 it is item 2.
  const int32_t shape_item = int32_t(p_vector.bitmaps.size());
  // Kind 3 writes no frame records, even though VectorDesc::frames starts at 1.
  for (int32_t frame = 0; !p_svg && frame < p_vector.frames; ++frame) {
    p_blob.I32(1);
    for (float bound : p_vector.bounds) p_blob.F32(bound * kVectorTwipsPerPixel);
    // Visible, the shape item, depth 1, no clip; multiplier 255 and adder 0 (blue first); the identity.
    for (int32_t field : {1, shape_item, 1, 0, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0}) p_blob.I32(field);
    for (float value : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}) p_blob.F32(value);
    for (int32_t i = 0; i < 3; ++i) p_blob.I32(0);
  }
  // Here a mask has its length in front and is padded by itself, unlike the bitmap payload's masks
  // in AddRecord.
  for (const std::vector<uint8_t>& mask : p_vector.masks) {
    p_blob.I32(int32_t(mask.size()));
    p_blob.Append(mask);
    p_blob.Align(4);
  }
}

}  // namespace

// The block holds no label references, so its bytes are complete without a WadWriter to resolve
// offsets.
std::vector<uint8_t> VectorFileBytes(const VectorDesc& p_vector) {
  Blob blob;
  WriteVectorBlock(blob, p_vector, false);
  return blob.Data();
}

namespace {

// The skeleton texts' scrambling, as the runner's reader undoes it: each text from the same key.
constexpr uint8_t kSkeletonKey = 0x5D;
void AppendScrambled(Blob& p_blob, const std::string& p_text) {
  std::vector<uint8_t> bytes(p_text.begin(), p_text.end());
  uint8_t key = kSkeletonKey;
  for (uint8_t& byte : bytes) {
    // The sum wraps at 256, and the next key depends on the position alone, not on the text. The
    // keys run 0x5D, 0x26, 0xCA, so "{}" (0x7B, 0x7D) becomes 0xD8, 0xA3. The length stays the
    // same, which keeps the lengths written before the texts true.
    byte = uint8_t(byte + key);
    key = uint8_t(key * (key + 1));
  }
  p_blob.Append(bytes);
}

// Needs p_sprite.skeleton to be set; AddRecord tests it before the call.
void AddSkeletonPayload(Blob& p_blob, const SpriteDesc& p_sprite) {
  const SkeletonDesc& skeleton = *p_sprite.skeleton;
  p_blob.I32(int32_t(p_sprite.frames.size()));
  for (const std::optional<Label>& frame : p_sprite.frames)
    p_blob.Ref(frame ? Offset::At(*frame) : Offset::None());
  p_blob.U32(skeleton.format);
  p_blob.U32(0);
  p_blob.U32(uint32_t(skeleton.json.size()));
  p_blob.U32(uint32_t(skeleton.atlas.size()));
  const std::array<int32_t, 2> first =
      skeleton.pages.empty() ? std::array<int32_t, 2>{0, 0} : skeleton.pages[0];
  // Formats 0 and 1 have room for one page size, so further pages are dropped and an empty list
  // writes 0 by 0. Later formats write the count here and the sizes after both texts.
  if (skeleton.format <= 1) {
    for (int32_t field : {0, first[0], first[1]}) p_blob.I32(field);
  } else {
    p_blob.U32(uint32_t(skeleton.pages.size()));
  }
  AppendScrambled(p_blob, skeleton.json);
  AppendScrambled(p_blob, skeleton.atlas);
  if (skeleton.format >= 2)
    for (const std::array<int32_t, 2>& page : skeleton.pages)
      for (int32_t field : {page[0], page[1], 0}) p_blob.I32(field);
}

void AddRecord(WadWriter& p_writer, Blob& p_blob, const SpriteDesc& p_sprite) {
  p_blob.Text(p_sprite.name);
  // The box goes out as left, right, bottom, top, which is not the order of SpriteDesc's fields.
  for (int32_t field :
       {p_sprite.width, p_sprite.height, p_sprite.bbox_left, p_sprite.bbox_right, p_sprite.bbox_bottom,
        p_sprite.bbox_top, int32_t(p_sprite.transparent), int32_t(p_sprite.smooth), int32_t(p_sprite.preload),
        p_sprite.bbox_mode, p_sprite.collision_kind, p_sprite.x_origin, p_sprite.y_origin})
    p_blob.I32(field);
  // Set only when the header has an offset field for the record, so the tail follows the version:
  // a nine-slice given with version 2 is left out.
  std::optional<Label> nine_slice;
  std::optional<Label> frame_sequence;
  if (p_sprite.version == 0) {
    p_blob.I32(int32_t(p_sprite.frames.size()));
  } else {
    // Stands where a version 0 record has its frame count; a count is never negative, so -1 tells
    // the two layouts apart.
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
    if (p_sprite.skeleton) {
      AddSkeletonPayload(p_blob, p_sprite);
      p_blob.Align(4);
      return;
    }
    if (p_sprite.vector) {
      // This is the payload's version, not the block's: a kind 1 sprite with data version 6 gets 8
      // here and 6 inside the block.
      p_blob.I32(p_sprite.kind == 3 ? kSvgPayloadVersion : kSwfPayloadVersion);
      p_blob.I32(int32_t(p_sprite.frames.size()));
      for (const std::optional<Label>& frame : p_sprite.frames)
        p_blob.Ref(frame ? Offset::At(*frame) : Offset::None());
      WriteVectorBlock(p_blob, *p_sprite.vector, p_sprite.kind == 3);
    } else {
      p_blob.I32(int32_t(p_sprite.frames.size()));
    }
  }
  if (p_sprite.vector) {
    p_blob.Align(4);
  } else {
    // The frame count is already written, by the version 0 head or by the branch above.
    for (const std::optional<Label>& frame : p_sprite.frames)
      p_blob.Ref(frame ? Offset::At(*frame) : Offset::None());
    p_blob.I32(int32_t(p_sprite.masks.size()));
    // No length precedes a mask, so its size has to be the one the sprite's box gives.
    for (const std::vector<uint8_t>& mask : p_sprite.masks) p_blob.Append(mask);
    p_blob.Align(4);
  }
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
    // An empty slot takes a label too, unused, so that labels[i] belongs to p_slots[i] in the
    // second pass.
    labels.push_back(p_writer.NewLabel());
    blob.Ref(slot ? Offset::At(labels.back()) : Offset::None());
  }
  for (size_t i = 0; i < p_slots.size(); ++i) {
    if (!p_slots[i]) continue;
    // Padding has to come before Bind, or the label would name the padding instead of the record.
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
    // A record of version 1 or lower ends with its version word.
    if (background.version <= 1) continue;
    for (int32_t field :
         {background.tile_width, background.tile_height, background.border_x, background.border_y,
          background.columns, background.frames_per_tile, background.tile_count, background.further})
      blob.I32(field);
    blob.U64(uint64_t(background.frame_time));
    // The table has no count of its own: its length must equal tile_count x frames_per_tile, so 4
    // tiles of 2 frames need 8 entries.
    for (int32_t image : background.frame_table) blob.I32(image);
  }
  p_writer.AddChunk("BGND", std::move(blob));
}

// A '.' is a clear bit, another character a set one. Rows start on a fresh byte: "#.#" gives 0xA0,
// and ten columns take two bytes. Rows should be equally long, since the stride comes from each
// row's own length.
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
