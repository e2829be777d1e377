// The sprite chunk: a table of record offsets, each record a fixed head (name, size, box,
// flags, origin, frame count), an optional versioned header (version, kind, playback speed,
// sequence and nine-slice offsets), then the frames' texture-page entry offsets and the masks.
// Every record is staged whole; the table changes only when all of them were read.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string_view>
#include <utility>

#include "runner/platform/Platform.h"
#include "runner/sequence/Sequence.h"
#include "runner/sprite/Sprite_Main.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"
#include "runner/sprite/Sprite_Vector.h"

namespace sprite {

namespace {

constexpr size_t kEntrySize = 22;       // one texture-page entry, read in place
constexpr size_t kPageRecordSize = 12;  // a skeleton page record: width, height, one word unread
constexpr size_t kSkeletonMessageSize = 1024;
constexpr int32_t kVersionedHeader = -1;  // the frame-count field when a header follows
constexpr size_t kHeadSize = 60;          // the fields before the header or the payload
constexpr uint32_t kNineSliceRecordSize = 40;
constexpr int32_t kTileModeCount = 5;
// The vector payload versions from which an entry list precedes the shapes.
constexpr int32_t kVectorEntriesSwf = 8;
constexpr int32_t kVectorEntriesSvg = 1;

struct StagedSprite {
  std::unique_ptr<CSprite> sprite;
  std::string_view name;
  uint32_t sequence_at = 0;  // the record of its own frame sequence, 0 for none
};

class RecordReader {
 public:
  RecordReader(std::span<uint8_t> p_file, std::string* out_error)
      : m_file(p_file), m_view(p_file.data(), p_file.size()), m_error(out_error) {}

  // The frame sequence record the last record named, 0 for none.
  [[nodiscard]] uint32_t SequenceAt() const { return m_sequence_at; }
  // The skeleton records read so far whose skeleton did not read.
  [[nodiscard]] SkeletonLoadErrors& SkeletonErrors() { return m_skeleton_errors; }

  // One record at p_at into p_sprite; false (and the reason) when it does not fit the file.
  bool Read(uint32_t p_at, CSprite& p_sprite, std::string_view* out_name) {
    platform::ByteReader& file = m_view;
    m_sequence_at = 0;
    if (!file.BytesAt(p_at, kHeadSize)) return Fail("sprite record at %u lies outside the file", p_at);
    *out_name = file.TextAt(file.U32At(p_at));
    if (!out_name->data()) return Fail("the name of sprite record at %u lies outside the file", p_at);
    m_name = out_name->data();
    p_sprite.Clear();
    p_sprite.width = file.I32At(p_at + 4);
    p_sprite.height = file.I32At(p_at + 8);
    p_sprite.bbox_left = float(file.I32At(p_at + 12));
    p_sprite.bbox_right = float(file.I32At(p_at + 16));
    p_sprite.bbox_bottom = float(file.I32At(p_at + 20));
    p_sprite.bbox_top = float(file.I32At(p_at + 24));
    p_sprite.transparent = file.U32At(p_at + 28) != 0;
    p_sprite.smooth = file.U32At(p_at + 32) != 0;
    p_sprite.preload = file.U32At(p_at + 36) != 0;
    p_sprite.bbox_mode = BBoxMode(file.I32At(p_at + 40));
    p_sprite.collision_kind = CollisionKind(file.I32At(p_at + 44));
    p_sprite.x_origin = file.I32At(p_at + 48);
    p_sprite.y_origin = file.I32At(p_at + 52);
    p_sprite.from_game_data = true;
    const int32_t count_field = file.I32At(p_at + 56);
    if (count_field != kVersionedHeader) {
      // No header: a bitmap sprite whose count is the field, or the payload's first word when 0.
      p_sprite.kind = SpriteKind::Bitmap;
      if (count_field > 0) return ReadBitmap(p_sprite, p_at + kHeadSize, count_field);
      return ReadBitmap(p_sprite, p_at + kHeadSize, -1);
    }
    return ReadVersioned(p_at, p_sprite);
  }

 private:
  bool ReadVersioned(uint32_t p_at, CSprite& p_sprite) {
    platform::ByteReader& file = m_view;
    const int32_t version = file.I32At(p_at + 60);
    p_sprite.kind = SpriteKind(file.I32At(p_at + 64));
    p_sprite.playback_speed = file.F32At(p_at + 68);
    p_sprite.playback_speed_type = file.I32At(p_at + 72);
    size_t payload = p_at + 76;
    uint32_t nine_slice_at = 0;
    if (version >= 2) {
      m_sequence_at = file.U32At(p_at + 76);
      payload += 4;
    }
    if (version >= 3) {
      nine_slice_at = file.U32At(p_at + 80);
      payload += 4;
    }
    if (file.Failed()) return Fail("the header of sprite record at %u lies outside the file", p_at);
    if (nine_slice_at != 0 && !ReadNineSlice(nine_slice_at, p_sprite.nine_slice)) return false;
    if (m_sequence_at != 0) {
      // Checked whole now; made once every record of the chunk was read.
      std::string error;
      if (!sequence::CheckFrameSequence(m_file, m_sequence_at, &error))
        return Fail("the frame sequence of sprite \"%s\" is malformed: %s", m_name, error.c_str());
    }
    if (p_sprite.kind == SpriteKind::Bitmap) return ReadBitmap(p_sprite, payload, -1);
    if (p_sprite.kind == SpriteKind::Swf || p_sprite.kind == SpriteKind::Svg)
      return ReadVector(p_sprite, payload);
    if (p_sprite.kind == SpriteKind::Skeleton) return ReadSkeleton(p_sprite, payload);
    return true;
  }

  // A vector block at p_at: the shapes, the frame count, its size, and the masks expanded when
  // precise.
  bool ReadVector(CSprite& p_sprite, size_t p_at) {
    platform::ByteReader& file = m_view;
    // The payload's version, then from its threshold on the entries of the bitmaps the shapes use.
    const int32_t version = file.I32At(p_at);
    if (file.Failed()) return Fail("the shapes of sprite \"%s\" lie outside the file", m_name);
    p_at += 4;
    if (version >= (p_sprite.kind == SpriteKind::Svg ? kVectorEntriesSvg : kVectorEntriesSwf)) {
      if (!ReadEntryList(p_at, p_sprite, "vector")) return false;
      p_at += 4 + p_sprite.frames.size() * 4;
    }
    if (p_at > file.Size()) return Fail("the shapes of sprite \"%s\" lie outside the file", m_name);
    platform::ByteReader block(file.Data() + p_at, file.Size() - p_at);
    auto data = std::make_unique<VectorData>();
    std::string error;
    if (!ReadVectorBlock(block, p_sprite.kind == SpriteKind::Svg, *data, error))
      return Fail("the shapes of sprite \"%s\" are malformed: %s", m_name, error.c_str());
    if (!SetVectorData(p_sprite, std::move(data), error))
      return Fail("sprite \"%s\": %s", m_name, error.c_str());
    return true;
  }

  // A count at p_at and that many texture-page entry offsets into the sprite's frame list (0: no
  // entry).
  bool ReadEntryList(size_t p_at, CSprite& p_sprite, const char* p_kind) {
    platform::ByteReader& file = m_view;
    const int32_t entries = file.I32At(p_at);
    if (file.Failed() || entries < 0 || !Fits(p_at + 4, uint64_t(entries) * 4))
      return Fail("the pages of %s sprite \"%s\" lie outside the file", p_kind, m_name);
    p_sprite.frames.assign(size_t(entries), nullptr);
    for (int32_t i = 0; i < entries; ++i) {
      const uint32_t entry = file.U32At(p_at + 4 + size_t(i) * 4);
      if (entry == 0) continue;
      if ((entry & 1) != 0 || !Fits(entry, kEntrySize))
        return Fail("page %d of %s sprite \"%s\" lies outside the file", i, p_kind, m_name);
      p_sprite.frames[size_t(i)] = reinterpret_cast<graphics::TPageEntry*>(m_file.data() + entry);
    }
    return true;
  }

  // The skeleton payload at p_at: the page entries, the format, the two text lengths, the page
  // size or page records, the scrambled texts. Skeleton data that does not read keeps the sprite
  // (without data) and says why on the release console.
  bool ReadSkeleton(CSprite& p_sprite, size_t p_at) {
    platform::ByteReader& file = m_view;
    if (!ReadEntryList(p_at, p_sprite, "skeleton")) return false;
    const size_t at = p_at + 4 + p_sprite.frames.size() * 4;
    const uint32_t format = file.U32At(at);
    const uint32_t json_length = file.U32At(at + 8);
    const uint32_t atlas_length = file.U32At(at + 12);
    std::vector<SkeletonPageRecord> pages;
    size_t texts = 0;
    if (format <= 1) {
      pages.push_back({file.I32At(at + 20), file.I32At(at + 24)});
      texts = at + 28;
    } else {
      const uint32_t count = file.U32At(at + 16);
      texts = at + 20;
      const uint64_t records_at = uint64_t(texts) + json_length + atlas_length;
      if (!Fits(records_at, uint64_t(count) * kPageRecordSize))
        return Fail("the page records of skeleton sprite \"%s\" lie outside the file", m_name);
      for (uint32_t i = 0; i < count; ++i)
        pages.push_back({file.I32At(size_t(records_at) + i * kPageRecordSize),
                         file.I32At(size_t(records_at) + i * kPageRecordSize + 4)});
    }
    if (file.Failed() || !Fits(texts, uint64_t(json_length) + atlas_length))
      return Fail("the texts of skeleton sprite \"%s\" lie outside the file", m_name);
    p_sprite.frame_count = kSkeletonFrameCount;
    auto data = std::make_unique<SkeletonSpriteData>();
    const bool read =
        format <= 3 &&
        data->LoadFromGameData({m_file.data() + texts, json_length},
                               {m_file.data() + texts + json_length, atlas_length}, pages, &p_sprite);
    if (read) {
      p_sprite.skeleton = std::move(data);
      return true;
    }
    const std::string why = format > 3 ? "unknown skeleton format" : data->LastError();
    char message[kSkeletonMessageSize];
    std::snprintf(message, sizeof message, "Spine Error Detected: %s - %s\n", m_name, why.c_str());
    const std::string rule(77, '!');
    platform::ReleaseConsole().Output("%s\n%s\n\n%s%s\n%s\n", rule.c_str(), rule.c_str(), message,
                                      rule.c_str(), rule.c_str());
    ++m_skeleton_errors.count;
    m_skeleton_errors.last = message;
    return true;
  }

  // The bitmap payload at p_at: the frame count (p_count, or the first word when negative), the
  // entry offsets, the mask count and the masks.
  bool ReadBitmap(CSprite& p_sprite, size_t p_at, int32_t p_count) {
    platform::ByteReader& file = m_view;
    if (p_count < 0) {
      p_count = file.I32At(p_at);
      p_at += 4;
    }
    if (file.Failed() || p_count < 0 || p_at > file.Size() || !Fits(p_at, uint64_t(p_count) * 4 + 4))
      return Fail("the frames of sprite \"%s\" lie outside the file", m_name);
    p_sprite.frames.resize(size_t(p_count));
    for (int32_t frame = 0; frame < p_count; ++frame) {
      const uint32_t entry = file.U32At(p_at + size_t(frame) * 4);
      if (entry == 0) continue;  // drawn as a missing page
      // Entries are read in place as records of 16-bit fields.
      if ((entry & 1) != 0 || !Fits(entry, kEntrySize))
        return Fail("frame %d of sprite \"%s\" lies outside the file", frame, m_name);
      p_sprite.frames[size_t(frame)] = reinterpret_cast<graphics::TPageEntry*>(m_file.data() + entry);
    }
    p_sprite.frame_count = p_count;
    p_at += size_t(p_count) * 4;
    const int32_t masks = file.I32At(p_at);
    p_at += 4;
    if (masks > 0) {
      const uint64_t size = p_sprite.MaskSize();
      const uint64_t bytes = uint64_t(masks) * size;
      if ((size != 0 && uint64_t(masks) > m_file.size() / size) || !Fits(p_at, bytes))
        return Fail("the masks of sprite \"%s\" lie outside the file", m_name);
      p_sprite.mask_data = m_file.data() + p_at;
      p_sprite.mask_data_size = size_t(bytes);
      p_sprite.mask_count = masks;
      p_sprite.separate_masks = masks == p_count;
    }
    p_sprite.ComputeCullRadius();
    return !file.Failed() || Fail("sprite \"%s\" lies outside the file", m_name);
  }

  bool ReadNineSlice(uint32_t p_at, NineSliceSettings& r_settings) {
    platform::ByteReader& file = m_view;
    if (!Fits(p_at, kNineSliceRecordSize))
      return Fail("a nine-slice record at %u lies outside the file", p_at);
    r_settings.left = file.I32At(p_at);
    r_settings.top = file.I32At(p_at + 4);
    r_settings.right = file.I32At(p_at + 8);
    r_settings.bottom = file.I32At(p_at + 12);
    r_settings.enabled = file.U32At(p_at + 16) != 0;
    for (int32_t mode = 0; mode < kTileModeCount; ++mode)
      r_settings.tile_modes[size_t(mode)] = NineSliceTileMode(file.I32At(p_at + 20 + 4 * size_t(mode)));
    return true;
  }

  [[nodiscard]] bool Fits(uint64_t p_at, uint64_t p_size) const {
    return p_at <= m_file.size() && p_size <= m_file.size() - p_at;
  }

  bool Fail(const char* p_format, ...) __attribute__((format(printf, 2, 3))) {
    char text[256];
    va_list arguments;
    va_start(arguments, p_format);
    std::vsnprintf(text, sizeof text, p_format, arguments);
    va_end(arguments);
    *m_error = text;
    return false;
  }

 private:
  const char* m_name = "";
  uint32_t m_sequence_at = 0;
  SkeletonLoadErrors m_skeleton_errors;
  std::span<uint8_t> m_file;
  platform::ByteReader m_view;
  std::string* m_error;
};

}  // namespace

bool Sprite_LoadChunk(std::span<const uint8_t> p_payload, std::span<uint8_t> p_file, std::string* out_error) {
  platform::ByteReader payload(p_payload);
  const uint32_t count = payload.U32();
  if (payload.Failed() || !payload.Fits(count, 4)) {
    *out_error = "the sprite count does not fit the chunk";
    return false;
  }
  RecordReader reader(p_file, out_error);
  std::vector<StagedSprite> staged(count);
  for (uint32_t slot = 0; slot < count; ++slot) {
    const uint32_t at = payload.U32();
    if (at == 0) continue;
    StagedSprite& entry = staged[slot];
    entry.sprite = std::make_unique<CSprite>();
    if (!reader.Read(at, *entry.sprite, &entry.name)) return false;
    entry.sequence_at = reader.SequenceAt();
  }
  Sprite_Init();
  SetSkeletonLoadErrors(std::move(reader.SkeletonErrors()));
  for (StagedSprite& entry : staged) {
    if (entry.sequence_at != 0) {
      std::string error;
      if (sequence::CSequence* frames = sequence::LoadFrameSequence(p_file, entry.sequence_at, &error)) {
        entry.sprite->sequence = frames;
        // The frame sequence's origin is the sprite's.
        entry.sprite->x_origin = int32_t(frames->xorigin);
        entry.sprite->y_origin = int32_t(frames->yorigin);
      }
    }
    const std::string name(entry.name);
    (void)SpriteAdd(std::move(entry.sprite), name.c_str());
  }
  return true;
}

}  // namespace sprite
