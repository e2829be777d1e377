#pragma once
// The writer of game data files: chunks are built one by one as blobs and then laid out into
// one FORM container.
//
// File layout: "FORM", u32 container size (= file size - 8), then the chunks back to back,
// each {four tag characters, u32 payload size, payload}. Numbers are little-endian. Every
// reference inside a payload is a u32 offset from the start of the file; 0 means "none".
//
// Texts: every text a blob refers to goes into one pool, once per distinct text, in the order
// in which chunks first use it (or WadWriter::PoolText is called). The pool is the payload of
// the "STRG" chunk: u32 count, count u32 offsets, then the texts. Each text is stored as
// {u32 byte length, bytes, NUL}, starting at a multiple of 4 within the chunk. The table's
// offsets point at the length word; every other reference to a text points at its first byte
// (4 bytes further), so that it reads as a NUL-terminated text in place.
//
// Labels: a label names a place in a payload (Blob::Bind) whose file offset is known only
// after layout; Blob::Ref writes a u32 that layout patches to that offset (plus a delta).
// Labels are global to one writer, so chunks may refer to each other.
//
// Nothing is laid out before Finish(); a writer can be finished any number of times. Misuse
// (a tag that is not four characters, a label bound twice or never bound, a file over 4 GiB)
// is reported by Finish() as an error and yields no bytes.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wad {

// The format version written by default: the newest layouts of every chunk.
inline constexpr uint8_t kDefaultFormatVersion = 17;

// A place in the file; made by WadWriter::NewLabel, bound by Blob::Bind.
struct Label {
  uint32_t id = UINT32_MAX;
};

// The value of a u32 offset field: a number as it is (0 = none), or the file offset of a label
// moved by a delta.
struct Offset {
  uint32_t raw = 0;
  std::optional<Label> label;
  int64_t delta = 0;

  [[nodiscard]] static Offset None() { return {}; }
  [[nodiscard]] static Offset Raw(uint32_t p_value) { return {p_value, std::nullopt, 0}; }
  [[nodiscard]] static Offset At(Label p_label, int64_t p_delta = 0) { return {0, p_label, p_delta}; }
};

// The payload of one chunk under construction: bytes plus the places layout must patch.
class Blob {
 public:
  void U8(uint8_t p_value) { Put(p_value, 1); }
  void U16(uint16_t p_value) { Put(p_value, 2); }
  void I16(int16_t p_value) { Put(static_cast<uint16_t>(p_value), 2); }
  void U32(uint32_t p_value) { Put(p_value, 4); }
  void I32(int32_t p_value) { Put(static_cast<uint32_t>(p_value), 4); }
  void U64(uint64_t p_value) { Put(p_value, 8); }
  void F32(float p_value);
  void F64(double p_value);
  void Append(std::span<const uint8_t> p_bytes);
  void Zeros(size_t p_count) { m_bytes.resize(m_bytes.size() + p_count, 0); }
  // Pads with zeros up to the next multiple of p_alignment (a power of two).
  void Align(size_t p_alignment);

  // A u32 that becomes the file offset of the pooled text.
  void Text(std::string_view p_text);
  // The same, or 0 when there is no text.
  void OptionalText(const std::optional<std::string>& p_text);
  // A u32 that becomes the offset's value.
  void Ref(const Offset& p_offset);
  // The label names the current end of the blob.
  void Bind(Label p_label) { m_binds.push_back({m_bytes.size(), p_label}); }

  [[nodiscard]] size_t Size() const { return m_bytes.size(); }
  [[nodiscard]] const std::vector<uint8_t>& Data() const { return m_bytes; }

 private:
  friend class WadWriter;
  struct TextFixup {
    size_t position;
    std::string text;
  };
  struct LabelFixup {
    size_t position;
    Label label;
    int64_t delta;
  };
  struct LabelBind {
    size_t position;
    Label label;
  };

  void Put(uint64_t p_value, size_t p_count);

  std::vector<uint8_t> m_bytes;
  std::vector<TextFixup> m_texts;
  std::vector<LabelFixup> m_refs;
  std::vector<LabelBind> m_binds;
};

// Where one chunk landed: the offset of its header and its payload size.
struct ChunkPlace {
  std::string tag;
  uint32_t offset = 0;
  uint32_t size = 0;
};

// A laid-out file, or the reason it could not be laid out (then bytes is empty).
struct WadFile {
  std::vector<uint8_t> bytes;
  std::string error;
  std::vector<ChunkPlace> chunks;
  // File offset of each label by id; -1 for a label never bound.
  std::vector<int64_t> label_offsets;
  // File offset of the first byte of each pooled text.
  std::map<std::string, uint32_t, std::less<>> text_offsets;

  [[nodiscard]] bool Ok() const { return error.empty(); }
  // The file offset of a bound label; 0 for an unknown one.
  [[nodiscard]] uint32_t LabelOffset(Label p_label) const;
  // The file offset of a pooled text; 0 when the text is not in the pool.
  [[nodiscard]] uint32_t TextOffset(std::string_view p_text) const;
};

class WadWriter {
 public:
  explicit WadWriter(uint8_t p_format_version = kDefaultFormatVersion) : m_format_version(p_format_version) {}

  // The format version that the chunk builders follow and the general settings record.
  [[nodiscard]] uint8_t FormatVersion() const { return m_format_version; }

  [[nodiscard]] Label NewLabel() { return Label{m_label_count++}; }

  // Appends a chunk in file order. The tag must be four characters. The blob's texts join the
  // pool and its labels are bound to places in this chunk.
  void AddChunk(std::string_view p_tag, Blob p_payload);
  // Puts the "STRG" chunk here in file order. Without this call it follows the last chunk
  // when any text was pooled, and is left out when none was.
  void AddStringTable();
  // Pools a text (once) and returns its index in the string table.
  uint32_t PoolText(std::string_view p_text);

  [[nodiscard]] WadFile Finish() const;

 private:
  struct Chunk {
    std::string tag;
    Blob payload;
    std::vector<uint32_t> text_indices;  // pool index of each of the payload's text fixups
    bool is_string_table = false;
  };

  void NoteError(std::string p_error);
  [[nodiscard]] Blob BuildStringTable(std::vector<size_t>& out_text_positions) const;

  uint8_t m_format_version;
  uint32_t m_label_count = 0;
  std::vector<Chunk> m_chunks;
  std::vector<std::string> m_texts;
  std::map<std::string, uint32_t, std::less<>> m_text_index;
  bool m_has_string_table = false;
  std::string m_error;
};

// A flag written as u32 0 or 1.
inline void WriteBool(Blob& p_blob, bool p_value) {
  p_blob.U32(p_value ? 1 : 0);
}

// The slot table of an asset chunk: u32 N, then one u32 per slot, the offset of a fresh label for
// a filled slot and 0 for an empty one. Returns the labels (unused for empty slots).
template <typename T>
std::vector<Label> SlotTable(WadWriter& p_writer, Blob& p_blob,
                             const std::vector<std::optional<T>>& p_slots) {
  std::vector<Label> labels;
  p_blob.U32(static_cast<uint32_t>(p_slots.size()));
  for (const std::optional<T>& slot : p_slots) {
    labels.push_back(p_writer.NewLabel());
    p_blob.Ref(slot ? Offset::At(labels.back()) : Offset::None());
  }
  return labels;
}

// An asset chunk: the word readers skip, the slot table, then each filled slot's record at a
// multiple of 4, written by p_write.
template <typename Desc>
void AddSlotChunk(WadWriter& p_writer, std::string_view p_tag,
                  const std::vector<std::optional<Desc>>& p_slots,
                  void (*p_write)(Blob& p_blob, const Desc& p_desc)) {
  Blob blob;
  blob.U32(0);
  std::vector<Label> labels = SlotTable(p_writer, blob, p_slots);
  for (size_t i = 0; i < p_slots.size(); ++i) {
    if (!p_slots[i]) continue;
    blob.Align(4);
    blob.Bind(labels[i]);
    p_write(blob, *p_slots[i]);
  }
  p_writer.AddChunk(p_tag, std::move(blob));
}

}  // namespace wad
