// The embedded-image table.
#include "runner/graphics/Texture_Embedded.h"

#include <cstring>

namespace graphics {

namespace {

// Turns a chunk of offset pairs into a table of images whose names and entries point straight into
// the file's bytes, then searches it in file order. Load checks each offset before it makes a
// pointer from it and builds the list aside, so lookups see only a chunk that passed whole.
// Nothing is copied, so the file buffer must outlive the table.
constexpr uint32_t kEmbeddedVersion = 1;

uint32_t EmbeddedLe32(const uint8_t* p) {
  // The last byte is widened first, so that 128 or more does not shift into the sign bit of an
  // int. Bytes 1, 2, 0, 0 give 513.
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

bool EmbeddedImages::Load(std::span<const uint8_t> p_payload, std::span<uint8_t> p_file,
                          std::string* out_error) {
  // Cleared before the first check, so every refusal leaves an empty table.
  m_images.clear();
  if (p_payload.size() < 8 || EmbeddedLe32(p_payload.data()) != kEmbeddedVersion) {
    *out_error = "the embedded-image chunk is not of version 1";
    return false;
  }
  const uint32_t count = EmbeddedLe32(p_payload.data() + 4);
  // Dividing avoids an overflow that count * 8 could have: a chunk of 24 bytes holds at most (24 -
  // 8) / 8 = 2 pairs.
  if (count > (p_payload.size() - 8) / 8) {
    *out_error = "the embedded-image count runs past the chunk";
    return false;
  }
  std::vector<EmbeddedImage> images;
  for (uint32_t i = 0; i < count; ++i) {
    // Pair 1 has its name offset at byte 16 and its entry offset at byte 20.
    const uint32_t name_at = EmbeddedLe32(p_payload.data() + 8 + 8 * size_t(i));
    const uint32_t entry_at = EmbeddedLe32(p_payload.data() + 12 + 8 * size_t(i));
    EmbeddedImage image;
    if (name_at != 0) {
      const void* end = name_at < p_file.size()
                            ? std::memchr(p_file.data() + name_at, 0, p_file.size() - name_at)
                            : nullptr;
      if (end == nullptr) {
        *out_error = "an embedded image's name lies outside the file";
        return false;
      }
      image.name = std::string_view(reinterpret_cast<const char*>(p_file.data() + name_at),
                                    static_cast<const uint8_t*>(end) - (p_file.data() + name_at));
    }
    if (entry_at != 0) {
      // The entry is read in place, hence the alignment test. The range test comes before the
      // subtraction, which would wrap for an offset past the end.
      if (entry_at % alignof(TPageEntry) != 0 || entry_at > p_file.size() ||
          p_file.size() - entry_at < sizeof(TPageEntry)) {
        *out_error = "an embedded image's entry lies outside the file";
        return false;
      }
      image.entry = reinterpret_cast<TPageEntry*>(p_file.data() + entry_at);
    }
    images.push_back(image);
  }
  m_images = std::move(images);
  return true;
}

const EmbeddedImage* EmbeddedImages::Find(std::string_view p_name, bool p_partial) const {
  for (const EmbeddedImage& image : m_images) {
    // With p_partial an empty p_name matches the first image; without it, the first image that has
    // no name.
    if (p_partial ? image.name.find(p_name) != std::string_view::npos : image.name == p_name) return &image;
  }
  return nullptr;
}

TPageEntry* EmbeddedImages::FindFallback() const {
  const EmbeddedImage* image = Find("fallbacktexture", true);
  // Null also when the image was found but its record has no entry.
  return image != nullptr ? image->entry : nullptr;
}

}  // namespace graphics
