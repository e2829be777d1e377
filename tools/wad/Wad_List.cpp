/*
 * Walks a FORM container from its header to the last chunk and turns each chunk header into a
 * ChunkPlace, or stops with one error text. ListChunks checks the outer header first, then steps
 * from chunk header to chunk header without reading payloads. Tags stay raw in the listing;
 * PrintableTag escapes them where they are shown, in errors and in FormatChunkLine.
 */
#include "tools/wad/Wad_List.h"

#include <cstdio>

#include "runner/platform/Platform.h"

namespace wad {
namespace {

constexpr size_t kHeaderSize = 8;

std::string TagAt(platform::ByteReader& p_reader, size_t p_offset) {
  const uint8_t* tag = p_reader.BytesAt(p_offset, 4);
  return tag ? std::string(reinterpret_cast<const char*>(tag), 4) : std::string();
}

// A tag as text: printable ASCII as it is, any other byte (and the backslash) as \xNN.
std::string PrintableTag(std::string_view p_tag) {
  std::string text;
  for (unsigned char c : p_tag) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  return text;
}

}  // namespace

ChunkListing ListChunks(std::span<const uint8_t> p_bytes) {
  ChunkListing listing;
  platform::ByteReader reader(p_bytes);
  if (reader.Size() < kHeaderSize) {
    listing.error = "file of " + std::to_string(reader.Size()) + " bytes is too short for a FORM header";
    return listing;
  }
  if (TagAt(reader, 0) != "FORM") {
    listing.error = "file does not start with \"FORM\"";
    return listing;
  }
  uint32_t container_size = reader.U32At(4);
  // Summed in 64 bits, so a declared 0xFFFFFFFF cannot wrap to 7. Equality also caps the file
  // size, so the offset of a whole chunk header fits the 32-bit cast below.
  if (uint64_t{container_size} + kHeaderSize != reader.Size()) {
    listing.error = "container size " + std::to_string(container_size) + " does not match the file size " +
                    std::to_string(reader.Size()) + " less 8";
    return listing;
  }

  // Kept apart until the walk ends, so a failed listing carries no partial chunks.
  std::vector<ChunkPlace> chunks;
  size_t offset = kHeaderSize;
  while (offset < reader.Size()) {
    size_t remaining = reader.Size() - offset;
    if (remaining < kHeaderSize) {
      listing.error = "chunk header at offset " + std::to_string(offset) + " is cut off";
      return listing;
    }
    ChunkPlace chunk{TagAt(reader, offset), static_cast<uint32_t>(offset), reader.U32At(offset + 4)};
    // At least 8 bytes remain here, so the subtraction cannot wrap. In a 20-byte file the chunk at
    // offset 8 may declare at most 4.
    if (chunk.size > remaining - kHeaderSize) {
      listing.error = "chunk " + PrintableTag(chunk.tag) + " at offset " + std::to_string(offset) +
                      " declares " + std::to_string(chunk.size) + " bytes but only " +
                      std::to_string(remaining - kHeaderSize) + " remain";
      return listing;
    }
    chunks.push_back(chunk);
    offset += kHeaderSize + chunk.size;
  }
  if (reader.Failed()) {
    listing.error = "unreadable container";
    return listing;
  }
  listing.chunks = std::move(chunks);
  return listing;
}

std::string FormatChunkLine(const ChunkPlace& p_chunk) {
  return PrintableTag(p_chunk.tag) + ' ' + std::to_string(p_chunk.offset) + ' ' +
         std::to_string(p_chunk.size);
}

}  // namespace wad
