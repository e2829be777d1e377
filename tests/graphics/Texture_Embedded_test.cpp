// The embedded-image table: lookup by name, the fallback entry, and refused chunks.
#include "runner/graphics/Texture_Embedded.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using graphics::EmbeddedImages;

// Builds a game file image in memory and a chunk whose records point into it by byte offset. The
// four leading zero bytes keep every name and entry off offset 0, which the first test uses for a
// record without an entry.
struct EmbeddedFile {
  std::vector<uint8_t> file = std::vector<uint8_t>(4, 0);
  void U32(std::vector<uint8_t>& p_out, uint32_t p_value) {
    for (int i = 0; i < 4; ++i) p_out.push_back(uint8_t(p_value >> (8 * i)));
  }
  // Appends the text with its terminating zero and returns its offset, which stays valid when the
  // vector grows and moves.
  uint32_t Name(const char* p_text) {
    const auto at = uint32_t(file.size());
    file.insert(file.end(), p_text, p_text + std::strlen(p_text) + 1);
    return at;
  }
  uint32_t Entry(int16_t p_page) {
    // Entries start at even offsets: in the first test the names end at 33, so one zero byte is
    // added and the entry starts at 34.
    if (file.size() % 2 != 0) file.push_back(0);
    const auto at = uint32_t(file.size());
    const graphics::TPageEntry entry{1, 2, 3, 4, 0, 0, 3, 4, 3, 4, p_page};
    file.resize(file.size() + sizeof(entry));
    std::memcpy(file.data() + at, &entry, sizeof(entry));
    return at;
  }
  // Lays out version, pair count, then name and entry offsets, low byte first: three pairs take 8
  // + 3 * 8 = 32 bytes.
  std::vector<uint8_t> Chunk(uint32_t p_version, const std::vector<std::pair<uint32_t, uint32_t>>& p_pairs) {
    std::vector<uint8_t> chunk;
    U32(chunk, p_version);
    U32(chunk, uint32_t(p_pairs.size()));
    for (auto [name, entry] : p_pairs) U32(chunk, name), U32(chunk, entry);
    return chunk;
  }
};

TEST(EmbeddedImages, FindsByNameAndTheFallback) {
  EmbeddedFile f;
  const uint32_t spark = f.Name("spark"), fallback = f.Name("__vv_fallbacktexture"), none = f.Name("x");
  const uint32_t first = f.Entry(3), second = f.Entry(7);
  const std::vector<uint8_t> chunk = f.Chunk(1, {{spark, first}, {fallback, second}, {none, 0}});
  EmbeddedImages images;
  std::string error;
  ASSERT_TRUE(images.Load(chunk, f.file, &error)) << error;
  EXPECT_EQ(images.Count(), 3u);
  ASSERT_NE(images.Find("spark", false), nullptr);
  EXPECT_EQ(images.Find("spark", false)->entry->texture_page, 3);
  EXPECT_EQ(images.Find("spar", false), nullptr);
  EXPECT_NE(images.Find("spar", true), nullptr);
  ASSERT_NE(images.FindFallback(), nullptr);
  EXPECT_EQ(images.FindFallback()->texture_page, 7);
  // A record with entry offset 0 is still found by name and counted, but its entry is null.
  EXPECT_EQ(images.Find("x", false)->entry, nullptr);
}

TEST(EmbeddedImages, OtherVersionsAndRecordsOutsideTheFileAreRefused) {
  EmbeddedFile f;
  const uint32_t name = f.Name("spark"), entry = f.Entry(3);
  // The entry at size - 4 starts inside the file but runs past its end; the last chunk claims five
  // pairs and holds none.
  const struct {
    const char* what;
    std::vector<uint8_t> chunk;
  } cases[] = {
      {"version 2", f.Chunk(2, {{name, entry}})},
      {"name outside", f.Chunk(1, {{9999, entry}})},
      {"entry outside", f.Chunk(1, {{name, uint32_t(f.file.size() - 4)}})},
      {"entry at an odd offset", f.Chunk(1, {{name, entry + 1}})},
      {"count past the chunk", {1, 0, 0, 0, 5, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // A new table for each case, so the zero count below comes from that refused load alone.
    EmbeddedImages images;
    std::string error;
    EXPECT_FALSE(images.Load(c.chunk, f.file, &error)) << c.what;
    EXPECT_EQ(images.Count(), 0u) << c.what;
    EXPECT_EQ(images.FindFallback(), nullptr) << c.what;
  }
}

}  // namespace
