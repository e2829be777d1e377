#pragma once
// The chunk walk of `wadtool list`: checks that bytes form a FORM container and lists its
// chunks. Reads only through a bounds-checked view, so any input, however malformed or cut
// short, gives either the full list or an error text; never a read outside the bytes.
//
// A valid container: at least 8 bytes, the tag "FORM", a container size equal to the byte
// count less 8, and chunks {four tag characters, u32 size, payload} that tile the rest exactly.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/wad/Wad_Writer.h"

namespace wad {

struct ChunkListing {
  std::vector<ChunkPlace> chunks;
  std::string error;  // empty when the bytes are a valid container

  [[nodiscard]] bool Ok() const { return error.empty(); }
};

[[nodiscard]] ChunkListing ListChunks(std::span<const uint8_t> p_bytes);

// One line of the listing, "TAG OFFSET SIZE"; tag bytes outside printable ASCII are shown as
// \xNN.
[[nodiscard]] std::string FormatChunkLine(const ChunkPlace& p_chunk);

}  // namespace wad
