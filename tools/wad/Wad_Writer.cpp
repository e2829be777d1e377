/*
 * Collects chunk payloads with holes for offsets that are not yet known, then lays them out and
 * fills the holes. Blob writes zero placeholders and records where each text or label reference
 * sits. WadWriter::AddChunk moves a blob in and pools its texts, while Finish builds the string
 * table, places every chunk, and only then copies bytes and patches them. Placing everything first
 * lets a chunk refer to a label or text that lies later in the file. Finish changes nothing in the
 * writer, and the WadFile it returns answers lookups by label or text.
 */
#include "tools/wad/Wad_Writer.h"

#include <bit>
#include <utility>

namespace wad {
namespace {

constexpr size_t kChunkHeaderSize = 8;  // four tag characters and a u32 size, for FORM and chunks
// One byte less than 4 GiB, so every size and offset in an accepted file fits a u32.
constexpr uint64_t kMaxFileSize = UINT32_MAX;
constexpr char kStringTableTag[] = "STRG";

// Overwrites four bytes that must already exist, lowest byte first: 0x12345678 becomes 78 56 34
// 12.
void StoreU32(std::vector<uint8_t>& p_bytes, size_t p_position, uint32_t p_value) {
  for (size_t i = 0; i < 4; ++i) p_bytes[p_position + i] = static_cast<uint8_t>(p_value >> (8 * i));
}

void AppendHeader(std::vector<uint8_t>& p_bytes, std::string_view p_tag, uint32_t p_size) {
  p_bytes.insert(p_bytes.end(), p_tag.begin(), p_tag.end());
  p_bytes.resize(p_bytes.size() + 4);
  StoreU32(p_bytes, p_bytes.size() - 4, p_size);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Blob
// ---------------------------------------------------------------------------------------------

void Blob::Put(uint64_t p_value, size_t p_count) {
  for (size_t i = 0; i < p_count; ++i) m_bytes.push_back(static_cast<uint8_t>(p_value >> (8 * i)));
}

void Blob::F32(float p_value) {
  U32(std::bit_cast<uint32_t>(p_value));
}
void Blob::F64(double p_value) {
  U64(std::bit_cast<uint64_t>(p_value));
}

void Blob::Append(std::span<const uint8_t> p_bytes) {
  m_bytes.insert(m_bytes.end(), p_bytes.begin(), p_bytes.end());
}

void Blob::Align(size_t p_alignment) {
  // With size 13 and alignment 4 the sum is 16 and the mask keeps 16, so three zeros are added. An
  // aligned size stays as it is.
  size_t mask = p_alignment - 1;
  m_bytes.resize((m_bytes.size() + mask) & ~mask, 0);
}

void Blob::Text(std::string_view p_text) {
  // The position must be taken before the placeholder is appended, since Finish patches the four
  // bytes that start there.
  m_texts.push_back({m_bytes.size(), std::string(p_text)});
  U32(0);
}

void Blob::OptionalText(const std::optional<std::string>& p_text) {
  if (p_text) {
    Text(*p_text);
  } else {
    U32(0);
  }
}

void Blob::Ref(const Offset& p_offset) {
  if (p_offset.label) {
    m_refs.push_back({m_bytes.size(), *p_offset.label, p_offset.delta});
    U32(0);
  } else {
    U32(p_offset.raw);
  }
}

// ---------------------------------------------------------------------------------------------
// WadFile
// ---------------------------------------------------------------------------------------------

uint32_t WadFile::LabelOffset(Label p_label) const {
  // The default id UINT32_MAX and ids from a failed layout, where label_offsets is empty, both end
  // here as 0.
  if (p_label.id >= label_offsets.size() || label_offsets[p_label.id] < 0) return 0;
  return static_cast<uint32_t>(label_offsets[p_label.id]);
}

uint32_t WadFile::TextOffset(std::string_view p_text) const {
  auto found = text_offsets.find(p_text);
  return found == text_offsets.end() ? 0 : found->second;
}

// ---------------------------------------------------------------------------------------------
// WadWriter
// ---------------------------------------------------------------------------------------------

void WadWriter::NoteError(std::string p_error) {
  // Only the first error is kept; building goes on, and Finish reports it.
  if (m_error.empty()) m_error = std::move(p_error);
}

uint32_t WadWriter::PoolText(std::string_view p_text) {
  auto found = m_text_index.find(p_text);
  if (found != m_text_index.end()) return found->second;
  // The index is the text's place in m_texts, which must stay append-only because chunks and
  // m_text_index hold these indexes.
  uint32_t index = static_cast<uint32_t>(m_texts.size());
  m_texts.emplace_back(p_text);
  m_text_index.emplace(std::string(p_text), index);
  return index;
}

void WadWriter::AddChunk(std::string_view p_tag, Blob p_payload) {
  if (p_tag.size() != 4) NoteError("chunk tag \"" + std::string(p_tag) + "\" is not four characters");
  Chunk chunk{std::string(p_tag), std::move(p_payload), {}, false};
  // The fixups are read from the chunk because p_payload has been moved from. text_indices runs
  // parallel to m_texts of the payload, and Finish pairs them by position.
  for (const Blob::TextFixup& fixup : chunk.payload.m_texts) {
    chunk.text_indices.push_back(PoolText(fixup.text));
  }
  m_chunks.push_back(std::move(chunk));
}

void WadWriter::AddStringTable() {
  if (m_has_string_table) NoteError("the string table was placed twice");
  m_has_string_table = true;
  // Only a placeholder: chunks added later may still pool texts, so Finish supplies the real
  // payload.
  m_chunks.push_back(Chunk{kStringTableTag, Blob{}, {}, true});
}

// The "STRG" payload for the pool as it stands. out_text_positions receives, for each text,
// the position of its first byte within the payload.
Blob WadWriter::BuildStringTable(std::vector<size_t>& out_text_positions) const {
  Blob table;
  // With 5 labels handed out and 3 texts, the private ids are 5, 6 and 7. m_label_count is not
  // advanced, so a later Finish may use the same ids again.
  Label first = Label{m_label_count};  // private labels past every label handed out
  table.U32(static_cast<uint32_t>(m_texts.size()));
  for (size_t i = 0; i < m_texts.size(); ++i)
    table.Ref(Offset::At(Label{first.id + static_cast<uint32_t>(i)}));
  out_text_positions.clear();
  for (size_t i = 0; i < m_texts.size(); ++i) {
    // For the texts "a" and "bcd", the count and two offsets take 12 bytes. The length words then
    // land at 12 and 20, and the text positions are 16 and 24.
    table.Align(4);
    table.Bind(Label{first.id + static_cast<uint32_t>(i)});
    table.U32(static_cast<uint32_t>(m_texts[i].size()));
    out_text_positions.push_back(table.Size());
    table.Append({reinterpret_cast<const uint8_t*>(m_texts[i].data()), m_texts[i].size()});
    table.U8(0);
  }
  table.Align(4);
  return table;
}

WadFile WadWriter::Finish() const {
  WadFile file;
  if (!m_error.empty()) {
    file.error = m_error;
    return file;
  }

  // The chunk list in file order, with the string table filled in (and appended if needed).
  std::vector<size_t> text_positions;
  Blob string_table = BuildStringTable(text_positions);
  std::vector<const Chunk*> order;
  Chunk appended_table{kStringTableTag, {}, {}, true};
  for (const Chunk& chunk : m_chunks) order.push_back(&chunk);
  // Any pooled text thus has a table in the file. A table placed by AddStringTable stays even with
  // no texts, holding just a zero count.
  if (!m_has_string_table && !m_texts.empty()) order.push_back(&appended_table);
  auto payload_of = [&](const Chunk* p_chunk) -> const Blob& {
    return p_chunk->is_string_table ? string_table : p_chunk->payload;
  };

  // Place every chunk and bind its labels.
  uint32_t label_total = m_label_count + static_cast<uint32_t>(m_texts.size());
  // -1 marks a label not yet bound. The extra entries are for the string table's private labels.
  std::vector<int64_t> label_offsets(label_total, -1);
  std::vector<uint64_t> payload_offsets;
  uint64_t end = kChunkHeaderSize;
  uint64_t string_table_offset = 0;
  for (const Chunk* chunk : order) {
    // No padding goes between chunks, so Blob::Align holds within a payload, not within the file.
    // The first payload starts at 16, after the FORM header and its own.
    uint64_t payload_offset = end + kChunkHeaderSize;
    payload_offsets.push_back(payload_offset);
    if (chunk->is_string_table) string_table_offset = payload_offset;
    for (const Blob::LabelBind& bind : payload_of(chunk).m_binds) {
      if (bind.label.id >= label_total) {
        file.error = "a label that this writer did not make was bound";
        return file;
      }
      if (label_offsets[bind.label.id] >= 0) {
        file.error = "label " + std::to_string(bind.label.id) + " was bound twice";
        return file;
      }
      label_offsets[bind.label.id] = static_cast<int64_t>(payload_offset + bind.position);
    }
    end = payload_offset + payload_of(chunk).Size();
    // Checked in 64 bits before anything is written, so the casts to uint32_t below lose nothing.
    if (end > kMaxFileSize) {
      file.error = "the file would exceed 4 GiB";
      return file;
    }
  }

  // Write the container, then patch texts and labels in place.
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(end));
  AppendHeader(bytes, "FORM", static_cast<uint32_t>(end - kChunkHeaderSize));
  for (size_t c = 0; c < order.size(); ++c) {
    const Chunk* chunk = order[c];
    const Blob& payload = payload_of(chunk);
    AppendHeader(bytes, chunk->tag, static_cast<uint32_t>(payload.Size()));
    bytes.insert(bytes.end(), payload.m_bytes.begin(), payload.m_bytes.end());
    size_t base = static_cast<size_t>(payload_offsets[c]);
    for (size_t i = 0; i < payload.m_texts.size(); ++i) {
      // With the table's payload at 100 and a text at position 16 in it, the field becomes 116,
      // the text's first byte rather than its length word.
      uint64_t text_offset = string_table_offset + text_positions[chunk->text_indices[i]];
      StoreU32(bytes, base + payload.m_texts[i].position, static_cast<uint32_t>(text_offset));
    }
    for (const Blob::LabelFixup& ref : payload.m_refs) {
      int64_t target = ref.label.id < label_total ? label_offsets[ref.label.id] : -1;
      if (target < 0) {
        file.error = "label " + std::to_string(ref.label.id) + " is referred to but never bound";
        return file;
      }
      int64_t value = target + ref.delta;
      // Tests the range of the u32 field, not the file's size; a negative delta may reach back to
      // 0.
      if (value < 0 || value > static_cast<int64_t>(kMaxFileSize)) {
        file.error = "an offset from label " + std::to_string(ref.label.id) + " is out of range";
        return file;
      }
      StoreU32(bytes, base + ref.position, static_cast<uint32_t>(value));
    }
    file.chunks.push_back({chunk->tag, static_cast<uint32_t>(payload_offsets[c] - kChunkHeaderSize),
                           static_cast<uint32_t>(payload.Size())});
  }

  // Drops the private string table labels, which had to stay until every reference was patched.
  label_offsets.resize(m_label_count);
  file.label_offsets = std::move(label_offsets);
  for (size_t i = 0; i < m_texts.size(); ++i) {
    file.text_offsets.emplace(m_texts[i], static_cast<uint32_t>(string_table_offset + text_positions[i]));
  }
  // The bytes are handed over last, so an error return above leaves file.bytes empty, though
  // file.chunks may already list some chunks.
  file.bytes = std::move(bytes);
  return file;
}

}  // namespace wad
