/*
 * Writes small wad files with chosen background slots, reads their background chunk into the
 * global table and checks the records, the lookups and the textures prepared from them. Loading
 * and reading are separate steps, so a test can damage the bytes in between and read again. A
 * refused chunk must leave the table as it was. The table outlives a single read, so the fixture
 * frees it after a test.
 */
#include "runner/world/Background_Table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runner/graphics/Graphics.h"
#include "runner/script/Script.h"
#include "runner/world/World_Owner.h"
#include "tools/wad/Wad_Header.h"
#include "tools/wad/Wad_Sprites.h"

namespace world {
namespace {

class BackgroundTableTest : public ::testing::Test {
 protected:
  // Runs before the fixture's members are destroyed, so m_world still exists while the module is
  // freed.
  void TearDown() override { BackgroundModuleFree(); }

  // Writes the slots (and one 40 x 24 texture-page entry that every background with an entry
  // shares) and reads the background chunk back; false when it is refused.
  bool Load(std::vector<std::optional<wad::BackgroundDesc>> p_slots, std::string* out_error = nullptr) {
    wad::WadWriter writer;
    // The label stands for the entry's place in the file, which is not known yet. The slots take
    // it before the entry itself is written, and the writer fills in the position when it
    // finishes.
    wad::TexturePageEntryDesc entry{0, 0, 40, 24, 0, 0, 40, 24, 40, 24, 0, writer.NewLabel()};
    // The name "no entry" works as a marker: such a slot is written without a texture-page entry.
    // An empty slot is left alone and still takes up an index. p_slots is a copy, so the caller's
    // descriptions do not change.
    for (std::optional<wad::BackgroundDesc>& slot : p_slots)
      if (slot && slot->name != "no entry") slot->entry = entry.at;
    wad::AddBackgrounds(writer, p_slots);
    wad::AddTexturePageEntries(writer, {entry});
    m_file = writer.Finish();
    EXPECT_TRUE(m_file.Ok()) << m_file.error;
    return Read(out_error);
  }
  // Reads m_file as it stands, including bytes a test has overwritten since Load. The background
  // chunk must be the first one in the file, which Load ensures by writing it first.
  bool Read(std::string* out_error = nullptr) {
    const wad::ChunkPlace& chunk = m_file.chunks.front();
    std::string error;
    // The reader gets the payload without its 8-byte header, and the whole file too, because the
    // offsets in the records count from the start of the file.
    const bool read =
        BackgroundChunkRead({m_file.bytes.data() + chunk.offset + 8, chunk.size}, m_file.bytes, &error);
    if (out_error) *out_error = error;
    return read;
  }
  uint32_t RecordOffset(uint32_t p_slot) {
    // After the chunk header come a 4-byte slot count and one 4-byte offset per slot, so the
    // offset of slot 2 lies 12 bytes into the payload.
    const size_t at = m_file.chunks.front().offset + 8 + 4 + 4 * p_slot;
    return uint32_t(m_file.bytes[at] | m_file.bytes[at + 1] << 8 | m_file.bytes[at + 2] << 16 |
                    m_file.bytes[at + 3] << 24);
  }

  World m_world;  // holds the background table
  wad::WadFile m_file;
};

wad::BackgroundDesc Tiled(std::string p_name) {
  wad::BackgroundDesc tiled;
  tiled.name = std::move(p_name);
  tiled.tile_width = 8;
  tiled.tile_height = 6;
  tiled.border_x = 1;
  tiled.border_y = 2;
  tiled.columns = 4;
  tiled.frames_per_tile = 2;
  tiled.tile_count = 3;
  tiled.further = 7;
  tiled.frame_time = 250000;
  // Three tiles with two frames make six numbers, stored tile by tile: tile 1 has 1, 2 and tile 2
  // has 2, 1. The length must equal tile_count times frames_per_tile.
  tiled.frame_table = {0, 0, 1, 2, 2, 1};
  return tiled;
}

TEST_F(BackgroundTableTest, TheChunkFillsTheTableWithRecordsOfBothVersions) {
  wad::BackgroundDesc plain;
  plain.name = "bg_plain";
  plain.version = 1;
  plain.smooth = true;
  plain.tile_width = 16;  // not written at version 1
  wad::BackgroundDesc bare;
  bare.name = "no entry";
  bare.version = 1;
  ASSERT_TRUE(Load({plain, std::nullopt, Tiled("ts_blocks"), bare}));
  // The empty slot counts too, so the tiled background keeps index 2.
  EXPECT_EQ(BackgroundCount(), 4);
  const CBackground* first = FindBackgroundByIndex(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetWidth(), 40);
  EXPECT_EQ(first->GetHeight(), 24);
  EXPECT_TRUE(first->smooth);
  EXPECT_EQ(first->tile_width, 0);
  EXPECT_EQ(first->tile_height, 0);
  EXPECT_EQ(first->frames_per_tile, 0);
  // A version 1 record has no tile fields. Most of them read as 0, but this one falls back to -1.
  EXPECT_EQ(first->further, -1);
  const CBackground* tiled = FindBackgroundByIndex(2);
  ASSERT_NE(tiled, nullptr);
  EXPECT_EQ(tiled->tile_width, 8);
  EXPECT_EQ(tiled->tile_height, 6);
  EXPECT_EQ(tiled->border_x, 1);
  EXPECT_EQ(tiled->border_y, 2);
  EXPECT_EQ(tiled->columns, 4);
  EXPECT_EQ(tiled->tile_count, 3);
  EXPECT_EQ(tiled->further, 7);
  EXPECT_EQ(tiled->frame_time, 250000);
  // Tile 1, frame 0 is number 1 * 2 + 0 = 2 of the table, which holds 1. Tile 0, frame 2 would
  // reach that same number, so the frame has to be checked against frames_per_tile by itself; a
  // check of the final position alone would let it through.
  EXPECT_EQ(tiled->FrameImage(1, 0), 1);
  EXPECT_EQ(tiled->FrameImage(1, 1), 2);
  EXPECT_EQ(tiled->FrameImage(2, 1), 1);
  // Outside the frame table nothing is drawn.
  for (auto [tile, frame] : {std::pair{3, 0}, std::pair{-1, 0}, std::pair{0, 2}, std::pair{0, -1}})
    EXPECT_EQ(tiled->FrameImage(tile, frame), 0) << tile << "," << frame;
  const CBackground* without = FindBackgroundByIndex(3);
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(without->GetWidth(), 0);
  EXPECT_EQ(without->GetTexture().entry, nullptr);
  EXPECT_EQ(without->GetTexture().texture, -1);
  EXPECT_EQ(tiled->GetTexture().entry, tiled->entry);
}

TEST_F(BackgroundTableTest, LookupsByIndexAndNameAndTheAssetTable) {
  ASSERT_TRUE(Load({Tiled("ts_a"), std::nullopt, Tiled("ts_b"), Tiled("ts_b")}));
  EXPECT_FALSE(BackgroundExists(1));
  EXPECT_FALSE(BackgroundExists(-1));
  EXPECT_FALSE(BackgroundExists(4));
  EXPECT_EQ(FindBackgroundByIndex(1), nullptr);
  EXPECT_STREQ(BackgroundGetName(-1), "<undefined>");
  EXPECT_STREQ(BackgroundGetName(1), "<undefined>");
  EXPECT_STREQ(BackgroundGetName(2), "ts_b");
  // Two slots share this name, and the lower index wins.
  EXPECT_EQ(BackgroundFind("ts_b"), 2);
  EXPECT_EQ(BackgroundFind("TS_B"), -1);
  EXPECT_EQ(BackgroundFind("ts_c"), -1);
  // Starts with a number in it to show that the indices are appended. The empty slot 1 is skipped.
  std::vector<int32_t> indices{9};
  BackgroundIndices(indices);
  EXPECT_EQ(indices, (std::vector<int32_t>{9, 0, 2, 3}));
  RegisterBackgroundAssets();
  EXPECT_STREQ(script::AssetGetName(0, int32_t(script::AssetKind::Tileset)), "ts_a");
  // An empty slot gives null here, whereas BackgroundGetName gives the placeholder text.
  EXPECT_EQ(script::AssetGetName(1, int32_t(script::AssetKind::Tileset)), nullptr);
  int32_t kind = -1;
  EXPECT_EQ(script::AssetFindByName("ts_b", &kind), 2);
  EXPECT_EQ(kind, int32_t(script::AssetKind::Tileset));
  BackgroundModuleInit();
  EXPECT_EQ(BackgroundCount(), 0);
  EXPECT_EQ(BackgroundFind("ts_a"), -1);
}

TEST_F(BackgroundTableTest, MalformedRecordsAreRefusedAndLeaveTheTableAsItWas) {
  ASSERT_TRUE(Load({Tiled("ts_kept")}));
  struct Case {
    const char* what;
    uint32_t field;  // byte of the record to overwrite
    uint32_t value;
  };
  for (const Case& c :
       {Case{"a name outside the file", 0, 0x7FFFFFF0u}, Case{"an entry outside the file", 16, 0x7FFFFFF0u},
        Case{"an odd entry offset", 16, 1}, Case{"a frame table past the end", 48, 0x10000000u},
        Case{"a negative tile count", 48, 0xFFFFFFFFu}}) {
    // The previous case damaged m_file, so good bytes are built again. That also puts ts_new into
    // the table, which is why the table is reset and given ts_kept before the read under test.
    ASSERT_TRUE(Load({Tiled("ts_new")}));
    BackgroundModuleInit();
    (void)BackgroundAdd(std::make_unique<CBackground>(), "ts_kept");
    // The record's offset counts from the start of the file, so adding the field gives a direct
    // position in m_file.bytes.
    const uint32_t at = RecordOffset(0) + c.field;
    for (int byte = 0; byte < 4; ++byte) m_file.bytes[at + byte] = uint8_t(c.value >> (8 * byte));
    std::string error;
    EXPECT_FALSE(Read(&error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    // Finding ts_kept at 0 and no ts_new shows that the refused read neither cleared the table nor
    // added to it.
    EXPECT_EQ(BackgroundFind("ts_kept"), 0) << c.what;
    EXPECT_EQ(BackgroundFind("ts_new"), -1) << c.what;
  }
  // A count larger than the chunk.
  ASSERT_TRUE(Load({Tiled("ts_new")}));
  // The count is stored lowest byte first. Changing its second byte turns 1 into 0x1001, or 4097
  // slots, whose offsets alone would need 16388 bytes.
  m_file.bytes[m_file.chunks.front().offset + 8 + 1] = 0x10;
  EXPECT_FALSE(Read());
}

// Without a renderer: a data background keeps the file's entry and has no texture of its own; a
// bitmap background gets an owned entry covering its bitmap.
TEST_F(BackgroundTableTest, PreparingTexturesKeepsDataEntriesAndBuildsOwnedOnes) {
  ASSERT_TRUE(Load({Tiled("ts_data")}));
  CBackground* data = FindBackgroundByIndex(0);
  // Kept to show that preparing leaves the very same entry in place, not just an equal one.
  graphics::TPageEntry* file_entry = data->entry;
  auto made = std::make_unique<CBackground>();
  made->bitmap = std::make_unique<graphics::CBitmap32>(graphics::CBitmap32::FromColour(12, 5, 0xFFFFFFFF));
  // Taken before the move. The table owns the background from then on, and the pointer stays
  // usable because the object itself does not move.
  CBackground* bitmap = made.get();
  EXPECT_EQ(BackgroundAdd(std::move(made), "bg_made"), 1);
  BackgroundsPrepareTextures();
  EXPECT_EQ(data->entry, file_entry);
  EXPECT_FALSE(data->entry_owned);
  EXPECT_EQ(data->texture, -1);
  ASSERT_NE(bitmap->entry, nullptr);
  EXPECT_TRUE(bitmap->entry_owned);
  EXPECT_EQ(bitmap->entry->full_width, 12);
  EXPECT_EQ(bitmap->entry->crop_height, 5);
  EXPECT_EQ(bitmap->entry->texture_page, -1);  // no renderer, so no texture
  // Building again frees the owned entry and makes a new one; Clear drops everything.
  BackgroundsPrepareTextures();
  EXPECT_TRUE(bitmap->entry_owned);
  // Clear empties the background's fields but leaves the object in the table, so it can still be
  // examined.
  bitmap->Clear();
  EXPECT_EQ(bitmap->entry, nullptr);
  EXPECT_EQ(bitmap->bitmap, nullptr);
  EXPECT_FALSE(bitmap->entry_owned);
}

}  // namespace
}  // namespace world
