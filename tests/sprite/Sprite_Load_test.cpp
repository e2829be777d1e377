// The sprite chunk read into the sprite table: record forms with and without the versioned
// header, frames read in place, shared and per-frame masks, nine-slice records, empty slots,
// the name lookup and deletion, and chunks whose offsets leave the file.
#include <gtest/gtest.h>

#include <algorithm>

#include "runner/graphics/Graphics.h"
#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"
#include "tools/wad/Wad_Header.h"
#include "tools/wad/Wad_Sprites.h"

namespace {

using sprite::CSprite;

// A file of four texture-page entries (entry i at x = 10 i) and the sprite chunk of p_slots,
// whose frames name the entries by position.
struct SpriteFile {
  explicit SpriteFile(std::vector<std::optional<wad::SpriteDesc>> p_slots,
                      const std::vector<std::vector<int>>& p_frames = {}) {
    wad::WadWriter writer;
    std::vector<wad::TexturePageEntryDesc> entries(4);
    std::vector<wad::Label> labels;
    for (size_t i = 0; i < entries.size(); ++i) {
      entries[i].x = int16_t(10 * i);
      entries[i].width = entries[i].crop_width = entries[i].full_width = 8;
      labels.push_back(writer.NewLabel());
      entries[i].at = labels.back();
    }
    for (size_t slot = 0; slot < p_frames.size() && slot < p_slots.size(); ++slot)
      for (int entry : p_frames[slot])
        p_slots[slot]->frames.push_back(entry < 0 ? std::nullopt : std::optional(labels[size_t(entry)]));
    wad::AddTexturePageEntries(writer, entries);
    wad::AddSprites(writer, p_slots);
    file = writer.Finish();
    EXPECT_TRUE(file.Ok()) << file.error;
    for (const wad::ChunkPlace& chunk : file.chunks)
      if (chunk.tag == "SPRT") payload = {file.bytes.data() + chunk.offset + 8, chunk.size};
  }
  bool Load(std::string* out_error = nullptr) {
    std::string error;
    return sprite::Sprite_LoadChunk(payload, file.bytes, out_error ? out_error : &error);
  }
  wad::WadFile file;
  std::span<const uint8_t> payload;
};

wad::SpriteDesc Named(const char* p_name, int32_t p_version = 3) {
  wad::SpriteDesc desc;
  desc.name = p_name;
  desc.width = 16;
  desc.height = 8;
  desc.bbox_left = 2, desc.bbox_top = 1, desc.bbox_right = 9, desc.bbox_bottom = 2;
  desc.version = p_version;
  return desc;
}

class SpriteLoad : public ::testing::Test {
 protected:
  void TearDown() override { sprite::Sprites_Free(); }
  sprite::SpriteSystem m_sprites;  // an empty table for each test
};

TEST_F(SpriteLoad, RecordFormsReadTheirFramesAndFields) {
  wad::SpriteDesc plain = Named("plain", 0);  // count in the head
  wad::SpriteDesc old = Named("old", 1);      // header without sequence and nine-slice
  wad::SpriteDesc full = Named("full");
  full.x_origin = 3, full.y_origin = 4, full.speed = 12.5f, full.speed_type = 1, full.bbox_mode = 2;
  full.transparent = false, full.smooth = true, full.preload = false, full.collision_kind = 0;
  full.nine_slice = wad::NineSliceDesc{1, 2, 3, 4, true, {0, 1, 2, 3, 4}};
  SpriteFile f({plain, old, std::nullopt, full}, {{2, 1, 0}, {3}, {}, {1, -1}});
  ASSERT_TRUE(f.Load());
  ASSERT_EQ(sprite::SpriteCount(), 4);
  EXPECT_EQ(sprite::Sprite_CountUsed(), 3);
  const struct {
    int32_t index;
    const char* name;
    std::vector<int> frame_x;  // x of each frame's entry, -1 for a missing one
  } cases[] = {{0, "plain", {20, 10, 0}}, {1, "old", {30}}, {3, "full", {10, -1}}};
  for (const auto& c : cases) {
    const CSprite* s = sprite::FindSpriteByIndex(c.index);
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_STREQ(s->name, c.name);
    EXPECT_EQ(s->index, c.index);
    EXPECT_EQ(sprite::Sprite_Find(c.name), c.index);
    ASSERT_EQ(s->frame_count, int32_t(c.frame_x.size())) << c.name;
    for (size_t i = 0; i < c.frame_x.size(); ++i) {
      const graphics::TPageEntry* entry = s->GetTexture(int32_t(i));
      EXPECT_EQ(entry ? entry->x : -1, c.frame_x[i]) << c.name << " frame " << i;
    }
    EXPECT_EQ(s->MaskBox().left, 2.0f);
    EXPECT_EQ(s->MaskBox().right, 9.0f);
    EXPECT_EQ(s->MaskBox().top, 1.0f);
    EXPECT_EQ(s->MaskBox().bottom, 2.0f);
  }
  const CSprite& full_sprite = *sprite::FindSpriteByIndex(3);
  EXPECT_EQ(full_sprite.x_origin, 3);
  EXPECT_EQ(full_sprite.y_origin, 4);
  EXPECT_EQ(full_sprite.playback_speed, 12.5f);
  EXPECT_EQ(full_sprite.playback_speed_type, 1);
  EXPECT_EQ(full_sprite.bbox_mode, sprite::BBoxMode::Manual);
  EXPECT_EQ(full_sprite.collision_kind, sprite::CollisionKind::BoundingBox);
  EXPECT_FALSE(full_sprite.transparent);
  EXPECT_TRUE(full_sprite.smooth);
  EXPECT_FALSE(full_sprite.preload);
  EXPECT_TRUE(full_sprite.from_game_data);
  EXPECT_TRUE(full_sprite.nine_slice.enabled);
  EXPECT_EQ(full_sprite.nine_slice.bottom, 4);
  EXPECT_EQ(full_sprite.nine_slice.tile_modes[4], sprite::NineSliceTileMode::Hide);
  // Origin (3, 4) in 16 x 8: the far corner is sqrt(13^2 + 4^2) = 13.6 away.
  EXPECT_EQ(full_sprite.cull_radius, 14);
  // Frames wrap both ways.
  EXPECT_EQ(sprite::FindSpriteByIndex(0)->GetTexture(-1)->x, 0);
  EXPECT_EQ(sprite::FindSpriteByIndex(0)->GetTexture(4)->x, 10);
}

TEST_F(SpriteLoad, MaskCountChoosesSharedOrSeparateMasks) {
  // The box is 8 x 2 pixels: two rows of one byte each.
  const std::vector<uint8_t> first = wad::MaskFromRows({"x.......", ".......x"});
  const std::vector<uint8_t> second = wad::MaskFromRows({"xxxxxxxx", "........"});
  wad::SpriteDesc shared = Named("shared");
  shared.masks = {first};
  wad::SpriteDesc separate = Named("separate");
  separate.masks = {first, second};
  wad::SpriteDesc none = Named("none");
  SpriteFile f({shared, separate, none}, {{0, 1}, {0, 1}, {0, 1}});
  ASSERT_TRUE(f.Load());
  const CSprite& s0 = *sprite::FindSpriteByIndex(0);
  const CSprite& s1 = *sprite::FindSpriteByIndex(1);
  const CSprite& s2 = *sprite::FindSpriteByIndex(2);
  EXPECT_FALSE(s0.separate_masks);
  EXPECT_TRUE(s1.separate_masks);
  EXPECT_TRUE(s2.separate_masks);
  EXPECT_TRUE(s2.GetMaskData(0).empty());
  const struct {
    const CSprite* sprite;
    int32_t frame;
    int64_t x, y;
    bool set;
  } cases[] = {{&s0, 1, 2, 1, true},  {&s0, 1, 3, 1, false}, {&s0, 0, 9, 2, true},  {&s1, 1, 3, 1, true},
               {&s1, 1, 9, 2, false}, {&s1, 2, 9, 2, true},  {&s1, 0, 10, 2, false}};
  for (const auto& c : cases)
    EXPECT_EQ(c.sprite->MaskPixelSet(c.x, c.y, c.sprite->GetMaskData(c.frame)), c.set)
        << c.sprite->name << " " << c.frame << " " << c.x << "," << c.y;
}

TEST_F(SpriteLoad, NamesFollowDeletion) {
  SpriteFile f({Named("a"), Named("b"), Named("c")});
  ASSERT_TRUE(f.Load());
  EXPECT_TRUE(sprite::Sprite_Delete(1));
  EXPECT_FALSE(sprite::Sprite_Delete(1));
  EXPECT_FALSE(sprite::Sprite_Delete(7));
  EXPECT_STREQ(sprite::Sprite_GetName(1), "<undefined>");
  EXPECT_STREQ(sprite::Sprite_GetName(-1), "<undefined>");
  EXPECT_STREQ(sprite::Sprite_GetName(2), "c");
  EXPECT_EQ(sprite::Sprite_Find("b"), -1);
  EXPECT_EQ(sprite::SpriteCount(), 3);
  std::vector<int32_t> indices;
  sprite::Sprite_ListIndices(indices);
  EXPECT_EQ(indices, (std::vector<int32_t>{0, 2}));
}

// Each case breaks one offset or count of a valid file; the load is refused and the table that
// was there before stays.
TEST_F(SpriteLoad, OffsetsOutsideTheFileRefuseTheChunk) {
  SpriteFile before({Named("kept")});
  ASSERT_TRUE(before.Load());
  wad::SpriteDesc masked = Named("masked");
  masked.masks = {wad::MaskFromRows({"x", "x"})};
  const struct {
    const char* what;
    size_t field;  // byte of the first record to overwrite, counted from the record's start
    uint32_t value;
  } cases[] = {{"name offset", 0, 0xFFFFFF00u},  {"frame count", 84, 0x7FFFFFFFu},
               {"frame entry", 88, 0xFFFFFFF0u}, {"odd frame entry", 88, 1},
               {"mask count", 92, 0x40000000u},  {"nine-slice offset", 80, 0xFFFFFF00u}};
  for (const auto& c : cases) {
    SpriteFile f({masked}, {{0}});
    const uint32_t record =
        uint32_t(f.payload[4] | f.payload[5] << 8 | f.payload[6] << 16 | f.payload[7] << 24);
    uint8_t* at = f.file.bytes.data() + record + c.field;
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(c.value >> (8 * i));
    std::string error;
    EXPECT_FALSE(f.Load(&error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(sprite::Sprite_Find("kept"), 0) << c.what;
  }
  // A count the chunk cannot hold.
  SpriteFile f({Named("x")});
  std::vector<uint8_t> short_payload = {0xFF, 0xFF, 0, 0};
  std::string error;
  EXPECT_FALSE(sprite::Sprite_LoadChunk(short_payload, f.file.bytes, &error));
}

TEST_F(SpriteLoad, SkeletonRecordsReadTheirScrambledTexts) {
  const std::string json =
      R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root","attachment":"r"}],
    "skins":[{"name":"default","attachments":{"s":{"r":{"width":8,"height":8}}}}]})";
  const std::string atlas = "a.png\nr\n  bounds: 0, 0, 8, 8\n\nb.png\nq\n  bounds: 0, 0, 4, 4\n";
  const struct {
    uint32_t format;
    std::string json;
    bool valid;
  } cases[] = {
      {0, json, true}, {2, json, true}, {3, json, true}, {4, json, false}, {2, "{\"bones\": [", false}};
  for (const auto& c : cases) {
    wad::SpriteDesc desc = Named("hero");
    desc.kind = 2;
    desc.skeleton = wad::SkeletonDesc{c.format, c.json, atlas, {{16, 16}, {8, 4}}};
    SpriteFile f({desc}, {{1, 2}});
    std::string error;
    ASSERT_TRUE(f.Load(&error)) << c.format << ": " << error;  // a bad skeleton keeps the sprite
    const CSprite* hero = sprite::FindSpriteByIndex(0);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->kind, sprite::SpriteKind::Skeleton);
    EXPECT_EQ(hero->frame_count, sprite::kSkeletonFrameCount);
    EXPECT_EQ(hero->skeleton != nullptr, c.valid) << c.format;
    if (!hero->skeleton) continue;
    EXPECT_EQ(hero->skeleton->GetPageCount(), 2);
    // Page i is frame i's entry; formats 0 and 1 give every page the one size.
    EXPECT_EQ(hero->skeleton->PageTexture(1)->entry, hero->frames[1]);
    EXPECT_EQ(hero->skeleton->GetAtlas().pages[1].width, c.format <= 1 ? 16 : 8);
  }
  // Texts longer than the file refuse the chunk.
  wad::SpriteDesc desc = Named("hero");
  desc.kind = 2;
  desc.skeleton = wad::SkeletonDesc{2, json, atlas, {{16, 16}}};
  SpriteFile f({desc});
  const uint32_t record =
      uint32_t(f.payload[4] | f.payload[5] << 8 | f.payload[6] << 16 | f.payload[7] << 24);
  uint8_t* json_length = f.file.bytes.data() + record + 88 + 8;  // after the entry count, format, unread word
  json_length[3] = 0x7F;
  std::string error;
  EXPECT_FALSE(f.Load(&error));
  EXPECT_FALSE(error.empty());
}

// Skeleton records whose skeleton does not read are counted with the last one's message; the
// next chunk read counts afresh.
TEST_F(SpriteLoad, SkeletonsThatDoNotReadAreCountedWithTheLastMessage) {
  const std::string json = R"({"bones":[{"name":"root"}]})";
  const std::string atlas = "a.png\nr\n  bounds: 0, 0, 8, 8\n";
  auto skeleton = [&](const char* p_name, uint32_t p_format, const std::string& p_json) {
    wad::SpriteDesc desc = Named(p_name);
    desc.kind = 2;
    desc.skeleton = wad::SkeletonDesc{p_format, p_json, atlas, {{16, 16}}};
    return std::optional(desc);
  };
  SpriteFile bad(
      {skeleton("first", 4, json), skeleton("fine", 2, json), Named("plain"), skeleton("second", 9, json)},
      {{1}, {1}, {}, {1}});
  ASSERT_TRUE(bad.Load());
  EXPECT_EQ(sprite::GetSkeletonLoadErrors().count, 2);
  EXPECT_EQ(sprite::GetSkeletonLoadErrors().last, "Spine Error Detected: second - unknown skeleton format\n");
  SpriteFile fine({skeleton("fine", 2, json)}, {{1}});
  ASSERT_TRUE(fine.Load());
  EXPECT_EQ(sprite::GetSkeletonLoadErrors().count, 0);
  EXPECT_EQ(sprite::GetSkeletonLoadErrors().last, "");
}

}  // namespace
