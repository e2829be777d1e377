// Skeleton sprites' data: the game data's scrambled texts with their page records, ".json" files
// added through sprite_add with their atlas and PNG pages (made with the PNG encoder) on
// llvmpipe, and the bad files refused with nothing left in the table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"
#include "tests/sprite/Sprite_File_Fixture.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Skeleton_Fixture.h"
#include "tests/support/Temp_Folder.h"

namespace {

using namespace sprite_test;
using script::RValue;
using sprite::SkeletonSpriteData;

// Runs skeleton loading at two levels. The plain tests work in memory: they call the scrambler and
// the name helpers directly, then give LoadFromGameData scrambled bytes with page records and a
// sprite's frames. The SkeletonSprites tests write files into a bundle and a save folder, call
// sprite_add by name, and read the outcome back from the sprite table and the texture pages.
// Scrambling works in place, so a text has to be scrambled before it is loaded as game data.
std::vector<uint8_t> Bytes(std::string_view p_text) {
  return {p_text.begin(), p_text.end()};
}

TEST(SkeletonSpriteData, ScramblingRestartsForEachText) {
  std::vector<uint8_t> json = Bytes("{\"bones\":[]}"), atlas = Bytes("page.png\n");
  // Copies are kept because both calls below overwrite their argument.
  const std::vector<uint8_t> plain_json = json, plain_atlas = atlas;
  sprite::ScrambleSkeletonText(json);
  sprite::ScrambleSkeletonText(atlas);
  EXPECT_NE(json, plain_json);
  // The first byte of each text moves by the seed itself.
  EXPECT_EQ(uint8_t(json[0] - sprite::kSkeletonScrambleSeed), plain_json[0]);
  // The atlas is scrambled second, so this holds only if the key starts again from the seed
  // instead of running on from the end of the JSON.
  EXPECT_EQ(uint8_t(atlas[0] - sprite::kSkeletonScrambleSeed), plain_atlas[0]);
  sprite::UnscrambleSkeletonText(json);
  sprite::UnscrambleSkeletonText(atlas);
  EXPECT_EQ(json, plain_json);
  EXPECT_EQ(atlas, plain_atlas);
}

// SplitPath keeps the folder's trailing separator, so folder and file name can be joined as they
// are. Only the last extension goes ("b.c.json" gives "b.c"), and a dot inside a folder name is
// not taken for one.
TEST(SkeletonSpriteData, PathsAndPageNames) {
  const struct {
    const char* path;
    const char* folder;
    const char* base;
  } paths[] = {{"art/hero/hero.json", "art/hero/", "hero"},
               {"a.b/c", "a.b/", "c"},
               {"a\\b.c.json", "a\\", "b.c"},
               {"hero.json", "", "hero"}};
  for (const auto& c : paths) {
    std::string folder, base;
    SkeletonSpriteData::SplitPath(c.path, &folder, &base);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(base, c.base) << c.path;
  }
  // A ".." counts only as a whole path component, so "..hero.png" passes while "a/../../b.png"
  // does not. Both separators are recognised, and rooted, drive and empty names are refused.
  const struct {
    const char* name;
    bool safe;
  } names[] = {{"hero.png", true},       {"pages/hero.png", true},
               {"..hero.png", true},     {"../hero.png", false},
               {"a/../../b.png", false}, {"a\\..\\b.png", false},
               {"/etc/passwd", false},   {"\\\\host\\x", false},
               {"C:/x.png", false},      {"", false}};
  for (const auto& c : names) EXPECT_EQ(SkeletonSpriteData::IsSafePageName(c.name), c.safe) << c.name;
}

TEST(SkeletonSpriteData, GameDataPagesBindToFramesAndRecords) {
  // Three pages, two records and two frames: the third page takes the last of each.
  const std::string atlas =
      "one.png\nsize: 1,1\nr1\n  bounds: 0, 0, 8, 8\n\ntwo.png\nr2\n  bounds: 0, 0, 8, 8\n"
      "\nthree.png\nr3\n  bounds: 4, 4, 8, 8\n";
  const std::string json =
      R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root","attachment":"r3"}],
    "skins":[{"name":"default","attachments":{"s":{"r3":{"width":8,"height":8}}}}]})";
  std::vector<uint8_t> json_bytes = Bytes(json), atlas_bytes = Bytes(atlas);
  sprite::ScrambleSkeletonText(json_bytes);
  sprite::ScrambleSkeletonText(atlas_bytes);
  // The last number of each entry is the texture that GetPageTexture reports: 7 for the first
  // frame, 9 for the second.
  graphics::TPageEntry entries[2] = {{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 7}, {0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 9}};
  sprite::CSprite frames;
  frames.frames = {&entries[0], &entries[1]};
  // The atlas text states no size for three.png, so its width of 32 can only come from the second
  // record.
  const sprite::SkeletonPageRecord records[] = {{64, 64}, {32, 16}};
  SkeletonSpriteData data;
  ASSERT_TRUE(data.LoadFromGameData(json_bytes, atlas_bytes, records, &frames)) << data.LastError();
  ASSERT_EQ(data.GetPageCount(), 3);
  EXPECT_EQ(data.GetPageTexture(1), 9);
  EXPECT_EQ(data.GetPageTexture(2), 9);
  EXPECT_EQ(data.GetPageTexture(5), 7);  // past the last page: page 0's
  EXPECT_EQ(data.GetPageTexture(-1), 7);
  EXPECT_EQ(data.GetAtlas().pages[2].width, 32);
  // The region starts at x 4 on a page 32 wide, so u is 0.125; the first record's width of 64
  // would give 0.0625.
  EXPECT_FLOAT_EQ(data.GetAtlas().FindRegion("r3")->u, 4.0f / 32.0f);
  EXPECT_FALSE(data.IsPremultiplied());

  // The loader unscrambles whatever it is given, so readable text turns into nonsense and is
  // refused, leaving the object invalid.
  SkeletonSpriteData unscrambled;
  EXPECT_FALSE(unscrambled.LoadFromGameData(Bytes(json), Bytes(atlas), records, &frames));
  EXPECT_FALSE(unscrambled.IsValid());
}

// Gives each test the same relative art folder in both file areas, so a test chooses which area
// supplies a file.
class SkeletonSprites : public SpriteFileTest {
 protected:
  void SetUp() override {
    SpriteFileTest::SetUp();
    std::filesystem::create_directories(m_folder.Path("bundle/art"));
    std::filesystem::create_directories(m_folder.Path("save/art"));
  }
  // A failed assertion here returns from this helper only; the calling test runs on without the
  // page. Every pixel is the same, so tests tell pages apart by size.
  void WritePng(const std::string& p_path, int32_t p_width, int32_t p_height) {
    std::vector<uint32_t> pixels(size_t(p_width) * size_t(p_height), 0xFF00FF00);
    const auto png = graphics::EncodePng(pixels.data(), p_width, p_height);
    ASSERT_TRUE(png.Ok()) << png.error;
    m_folder.Write(p_path, std::string(png.value->begin(), png.value->end()));
  }
  void WriteSkeleton(const std::string& p_folder, const std::string& p_json, const std::string& p_atlas) {
    m_folder.Write(p_folder + "/arm.json", p_json);
    m_folder.Write(p_folder + "/arm.atlas", p_atlas);
  }
  // Asks for one frame with the origin at 0, 0 and unwraps the returned reference to a plain
  // index, which is -1 when the file was refused.
  int32_t Add(const char* p_name) {
    return script::RefIndex(Call("sprite_add", {Str(p_name), Num(1), Num(0), Num(0), Num(0), Num(0)}));
  }
};

TEST_F(SkeletonSprites, AJsonFileBecomesASkeletonSpriteWithItsPages) {
  WriteSkeleton("bundle/art", skeleton_fixture::kSkeleton, skeleton_fixture::kAtlas);
  WritePng("bundle/art/arm.png", 64, 64);
  WritePng("save/art/arm.png", 32, 32);  // the save area's copy wins
  const int32_t index = Add("art/arm.json");
  ASSERT_GE(index, 0);
  const sprite::CSprite* made = sprite::FindSpriteByIndex(index);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->kind, sprite::SpriteKind::Skeleton);
  EXPECT_EQ(made->frame_count, sprite::kSkeletonFrameCount);
  ASSERT_TRUE(made->skeleton && made->skeleton->IsValid());
  // The JSON and atlas exist only in the bundle, yet the page is the 32 wide one from the save
  // folder: each file is looked up on its own.
  EXPECT_EQ(made->skeleton->GetAtlas().pages[0].width, 32);
  const int32_t page = made->skeleton->GetPageTexture(0);
  ASSERT_GE(page, 0);
  EXPECT_NE(f->r.graphics->texture_pages.Find(page), nullptr);
  // The set-up pose's box: the upper arm from x 0, the hand's trimmed region to 98 (8 either side
  // of it), the mesh 10 above the root.
  EXPECT_EQ(made->bbox_mode, sprite::BBoxMode::FullImage);
  const float box[4] = {made->bbox_left, made->bbox_top, made->bbox_right, made->bbox_bottom};
  const float expected[4] = {0, -10, 98, 8};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(box[i], expected[i]) << i;
  // The size is the box's extent with no extra pixel: 98 - 0 wide and 8 - (-10) = 18 high.
  EXPECT_EQ(made->width, 98);
  EXPECT_EQ(made->height, 18);
  EXPECT_EQ(Call("sprite_get_number", {Num(index)}).val, double(sprite::kSkeletonFrameCount));
}

TEST_F(SkeletonSprites, BadSkeletonFilesAddNothing) {
  const std::string good = skeleton_fixture::kSkeleton;
  // Replaces the first match only. If the fixture no longer contains p_from, find gives npos and
  // replace throws, so a case cannot quietly run on the unedited text.
  const auto edited = [&](std::string_view p_from, std::string_view p_to) {
    std::string text = good;
    text.replace(text.find(p_from), p_from.size(), p_to);
    return text;
  };
  // The atlas with its page named p_page (the fixture's first 8 characters: a line break, the name).
  const auto paged = [](std::string_view p_page) {
    std::string text = "\n";
    text += p_page;
    // Skips the line break and the seven letters of "arm.png"; the line break after the old name
    // stays and ends the new one.
    text += skeleton_fixture::kAtlas + 8;
    return text;
  };
  const struct {
    const char* what;
    std::string json;
    std::string atlas;
  } cases[] = {
      {"malformed JSON", edited("\"slots\": [", "\"slots\" ["), skeleton_fixture::kAtlas},
      {"a parent after its child",
       edited("\"parent\": \"root\", \"length\": 50", "\"parent\": \"hand\", \"length\": 50"),
       skeleton_fixture::kAtlas},
      {"a mesh index past its vertices", edited("2, 3, 0 ]", "2, 7, 0 ]"), skeleton_fixture::kAtlas},
      {"a page name with ..", good, paged("../arm.png")},
      {"an absolute page name", good, paged("/tmp/arm.png")},
  };
  // Puts a real image where "../arm.png" leads from the art folder, so that case cannot fail
  // merely because the file is absent.
  WritePng("save/arm.png", 8, 8);
  for (const auto& c : cases) {
    WriteSkeleton("save/art", c.json, c.atlas);
    // Both counts are taken afresh for each case, after its files have replaced the previous ones.
    const int32_t before = sprite::SpriteCount();
    const int32_t pages_before = f->r.graphics->texture_pages.AllocatedCount();
    EXPECT_EQ(Add("art/arm.json"), -1) << c.what;
    EXPECT_EQ(sprite::SpriteCount(), before) << c.what;
    // A page allocated before the refusal must have been given back by now.
    EXPECT_EQ(f->r.graphics->texture_pages.AllocatedCount(), pages_before) << c.what;
  }
  EXPECT_EQ(Add("art/missing.json"), -1);
}

}  // namespace
