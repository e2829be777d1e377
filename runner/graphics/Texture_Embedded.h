#pragma once
// The embedded images of the game data file ("EMBI"): named texture-page entries that the
// runner itself draws (particle shapes, the fallback texture shown while a page loads).
//
// Invariant: names and entries point into the loaded game data file, which outlives the table;
// every entry lies wholly inside the file at an even offset, as texture-page entries are read in
// place. A refused chunk leaves the table as it was.
//
// Threads: main thread only.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runner/graphics/Texture_Page.h"

namespace graphics {

struct EmbeddedImage {
  std::string_view name;        // empty when the record has none
  TPageEntry* entry = nullptr;  // null when the record has none
};

class EmbeddedImages {
 public:
  // Reads the chunk (u32 version 1, u32 count, count pairs {u32 name offset, u32 entry offset},
  // offsets from the file's start, 0 none). False with the reason for another version or a
  // record outside the file; the table is then left empty.
  [[nodiscard]] bool Load(std::span<const uint8_t> p_payload, std::span<uint8_t> p_file,
                          std::string* out_error);
  // The first image whose name equals p_name (or, with p_partial, contains it); null for none.
  [[nodiscard]] const EmbeddedImage* Find(std::string_view p_name, bool p_partial) const;
  // The entry of the first image whose name contains "fallbacktexture", or null.
  [[nodiscard]] TPageEntry* FindFallback() const;
  void Clear() { m_images.clear(); }
  [[nodiscard]] size_t Count() const { return m_images.size(); }

 private:
  std::vector<EmbeddedImage> m_images;
};

}  // namespace graphics
