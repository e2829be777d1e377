// Asset tags and the language table: the store's rules, both chunks as wadtool writes them, and
// malformed chunks that must change nothing.
#include "runner/world/Asset_Tags.h"

#include <string>
#include <vector>

#include "runner/world/Language_Table.h"
#include "runner/world/World.h"
#include "tests/world/World_Fixture.h"

namespace world {
namespace {

using Texts = std::vector<const char*>;
// Tags are kept per index and kind together: index 4 as a sprite and index 4 as a room have
// separate lists.
constexpr int32_t kSprite = 1;
constexpr int32_t kRoom = 3;

class TagTest : public testing_support::WorldTest {
 protected:
  // Reads the one chunk of the writer back through p_load, from the bytes as given.
  template <typename Load>
  bool ReadBack(const std::vector<uint8_t>& p_bytes, Load&& p_load) {
    // The chunk's place comes from m_file while the bytes come from the caller, so m_file must
    // hold the layout that p_bytes was made from, even when those bytes were patched or cut.
    const wad::ChunkPlace& chunk = m_file.chunks.front();
    platform::ByteReader file(p_bytes.data(), p_bytes.size());
    // Skips the 8-byte chunk header and limits the payload to the bytes that are left, so a cut
    // buffer gives a short payload instead of a read past its end. The subtraction is unsigned:
    // p_bytes must reach at least to the end of that header.
    platform::ByteReader payload(p_bytes.data() + chunk.offset + 8,
                                 std::min<size_t>(chunk.size, p_bytes.size() - chunk.offset - 8));
    return p_load(payload, file);
  }
  // A missing list and an empty one both come back empty here; a test that must tell them apart
  // asks AssetGetTags or AssetHasTag.
  static std::vector<std::string> Tags(int32_t p_index, int32_t p_kind) {
    std::vector<std::string> tags;
    if (const auto* list = AssetGetTags(p_index, p_kind))
      for (AssetTag tag : *list) tags.push_back(*tag);
    return tags;
  }
};

TEST_F(TagTest, StoreRules) {
  // True means that at least one tag was new. The repeated "enemy" is stored once, which the exact
  // list after the removal below confirms.
  EXPECT_TRUE(AssetAddTags(4, kSprite, Texts{"enemy", "boss", "enemy"}));
  EXPECT_FALSE(AssetAddTags(4, kSprite, Texts{"boss"})) << "already there";
  EXPECT_FALSE(AssetAddTags(5, kSprite, Texts{""})) << "an empty text is never a tag";
  EXPECT_EQ(AssetGetTags(5, kSprite)->size(), 0u) << "the list is made even so";
  EXPECT_FALSE(AssetAddTags(-1, kSprite, Texts{"x"}));
  EXPECT_TRUE(AssetAddTags(4, kRoom, Texts{"boss", "level"}));

  EXPECT_TRUE(AssetHasTag(4, kSprite, Texts{"enemy", "boss"}, true));
  EXPECT_FALSE(AssetHasTag(4, kSprite, Texts{"enemy", "nowhere"}, true)) << "a text that is no tag";
  // With no texts, "all of them" holds and "one of them" does not, but an asset without a list
  // fails even the first.
  EXPECT_TRUE(AssetHasTag(4, kSprite, Texts{}, true));
  EXPECT_TRUE(AssetHasTag(4, kSprite, Texts{"nowhere", "boss"}, false));
  EXPECT_FALSE(AssetHasTag(4, kSprite, Texts{}, false));
  EXPECT_FALSE(AssetHasTag(9, kSprite, Texts{}, true)) << "no list";

  // Kind -1 searches all kinds. Index 4 appears twice because both the sprite and the room carry
  // the tag; the result is not reduced to distinct numbers.
  EXPECT_EQ(TagGetAssetIds(Texts{"boss"}, -1), (std::vector<int32_t>{4, 4}));
  EXPECT_EQ(TagGetAssetIds(Texts{"boss"}, kRoom), (std::vector<int32_t>{4}));
  EXPECT_TRUE(TagGetAssetIds(Texts{"nowhere"}, -1).empty());

  // Removing from the middle moves the last tag into its place.
  EXPECT_TRUE(AssetAddTags(4, kSprite, Texts{"fast"}));
  // The list goes from enemy, boss, fast to fast, boss, so the order of tags does not survive a
  // removal.
  EXPECT_TRUE(AssetRemoveTags(4, kSprite, Texts{"enemy"}));
  EXPECT_EQ(Tags(4, kSprite), (std::vector<std::string>{"fast", "boss"}));
  // "level" is a known tag, but it belongs to room 4 and not to sprite 4, so nothing is removed.
  EXPECT_FALSE(AssetRemoveTags(4, kSprite, Texts{"level"}));
  EXPECT_TRUE(AssetClearTags(4, kSprite));
  EXPECT_TRUE(Tags(4, kSprite).empty());
  EXPECT_FALSE(AssetClearTags(8, kSprite));
}

TEST_F(TagTest, ChunkReadAndMalformedChunksRefused) {
  wad::WadWriter writer(17);
  wad::AddTags(writer, {"enemy", "boss"},
               {{AssetTagKey(2, kSprite), {"boss", "enemy"}}, {AssetTagKey(7, kRoom), {"boss"}}});
  m_file = writer.Finish();
  ASSERT_TRUE(m_file.Ok());
  const std::vector<uint8_t> good = m_file.bytes;
  ASSERT_TRUE(ReadBack(good, TagsLoad));
  EXPECT_EQ(Tags(2, kSprite), (std::vector<std::string>{"boss", "enemy"}));
  EXPECT_EQ(TagGetAssetIds(Texts{"boss"}, kRoom), (std::vector<int32_t>{7}));

  const size_t payload = m_file.chunks.front().offset + 8;
  // Overwrites four bytes, lowest first, in a fresh copy of the good file, so a case has just one
  // wrong field.
  auto patched = [&](size_t p_at, uint32_t p_value) {
    std::vector<uint8_t> bytes = good;
    for (int i = 0; i < 4; ++i) bytes[p_at + size_t(i)] = uint8_t(p_value >> (8 * i));
    return bytes;
  };
  for (const std::vector<uint8_t>& bad :
       {patched(payload + 4, 0x7FFFFFFF), patched(payload + 8, 0xFFFFFFF0), patched(payload + 16, 0x40000000),
        patched(payload + 20, 0xFFFFFFF0)}) {
    EXPECT_FALSE(ReadBack(bad, TagsLoad));
    // The good tags must still be there after a refusal: a loader that filled the store while
    // still checking would fail here.
    EXPECT_EQ(Tags(2, kSprite), (std::vector<std::string>{"boss", "enemy"})) << "the store is unchanged";
  }
  // Another version empties the store without failing the load.
  EXPECT_TRUE(ReadBack(patched(payload, 2), TagsLoad));
  // Checked last, because it empties the store that the malformed cases compare against.
  EXPECT_TRUE(Tags(2, kSprite).empty());
}

TEST_F(TagTest, LanguagesReadWithTheirTexts) {
  wad::WadWriter writer(17);
  wad::AddLanguages(writer, {"hello", "bye"},
                    {{"English", "en", {"Hello", "Bye"}}, {"Deutsch", "de", {"Hallo", "Tschuess"}}});
  m_file = writer.Finish();
  ASSERT_TRUE(ReadBack(m_file.bytes, LanguageLoad));
  EXPECT_EQ(LanguageCount(), 2);
  EXPECT_EQ(LanguageCurrent(), 0);
  EXPECT_EQ(LanguageKey(1), "bye");
  EXPECT_EQ(LanguageName(1), "Deutsch");
  EXPECT_EQ(LanguageText(1, 0), "Hallo");
  // The languages are 0 and 1, so 2 is out of range and gives no value rather than an empty text.
  EXPECT_EQ(LanguageText(2, 0), std::nullopt);

  // A cut table is refused and the loaded one kept.
  std::vector<uint8_t> cut(m_file.bytes.begin(),
                           m_file.bytes.begin() + long(m_file.chunks.front().offset) + 8 + 30);
  // Only 30 payload bytes remain, though m_file still records the full chunk size; ReadBack
  // shortens the payload to match.
  EXPECT_FALSE(ReadBack(cut, LanguageLoad));
  EXPECT_EQ(LanguageCount(), 2);

  // Languages without entries leave no table.
  wad::WadWriter empty(17);
  wad::AddLanguages(empty, {}, {{"English", "en", {}}});
  // m_file must be replaced as well, since ReadBack takes the chunk's place from it.
  m_file = empty.Finish();
  ASSERT_TRUE(ReadBack(m_file.bytes, LanguageLoad));
  EXPECT_EQ(LanguageCount(), 0);
  EXPECT_EQ(LanguageCurrent(), -1);
}

}  // namespace
}  // namespace world
