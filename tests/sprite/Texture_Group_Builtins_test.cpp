// The texture-page and texture-group built-ins over the fixture's two groups: readiness,
// prefetching and flushing (which cancels the loads in flight), the groups' lists, loading and
// unloading, status, mode, and the console lines of missing groups and of texture debug messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/sprite/Sprite.h"
#include "tests/graphics/Image_Fixtures.h"
#include "tests/graphics/Texture_Load_Fixture.h"
#include "tests/support/Builtin_Call.h"

namespace texture_load_test {
namespace {

using script::RValue;

class TextureGroupBuiltins : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    f = std::make_unique<LoadFixture>();
    sprite::RegisterTextureGroupBuiltins();
    g_files["tex/level1_0.png"] = image_test::Png(kRedImage, 2, 2);
    g_files["tex/level1_3.png"] = image_test::Png(kRedImage, 2, 2);
  }
  void TearDown() override {
    sprite::GetTextureDebugSettings() = {};
    f.reset();
    BuiltinCallTest::TearDown();
  }
  template <typename Work>
  static std::string Printed(Work&& p_work) {
    ::testing::internal::CaptureStdout();
    p_work();
    return ::testing::internal::GetCapturedStdout();
  }
  std::unique_ptr<LoadFixture> f;
  sprite::SpriteSystem m_sprites;  // an empty table for each test
};

TEST_F(TextureGroupBuiltins, GroupsAreListedLoadedTestedAndUnloaded) {
  EXPECT_EQ(Contents(Call("texturegroup_get_textures", {Str("Level1")})),
            (std::vector<double>{double(f->indices[0]), double(f->indices[1])}));
  EXPECT_EQ(script::ArrayLength(Call("texturegroup_get_sprites", {Str("level1")})), 0);
  EXPECT_EQ(
      Printed([&] { EXPECT_EQ(script::ArrayLength(Call("texturegroup_get_fonts", {Str("nowhere")})), 0); }),
      "");
  EXPECT_EQ(Raised([&] { Call("texturegroup_get_tilesets", {}); }),
            "texturegroup_get_tilesets() - needs the name of the texture group");
  const RValue& names = Call("texturegroup_get_names");
  ASSERT_EQ(script::ArrayLength(names), 2);
  EXPECT_EQ(Text(names.pArray->m_elements[1]), "Default");

  EXPECT_EQ(Real(Call("texture_is_ready", {Str("LEVEL1")})), 0);
  EXPECT_EQ(Real(Call("texturegroup_get_status", {Str("level1")})), 0);
  EXPECT_EQ(Real(Call("texturegroup_load", {Str("level1"), Num(1)})), 0);
  for (int i = 0; i < 16 && f->loads.PendingRequests() > 0; ++i) {
    f->loads.Update();
    RunJobs();
  }
  EXPECT_EQ(Real(Call("texture_is_ready", {Str("level1")})), 1);
  EXPECT_EQ(Real(Call("texture_is_ready", {Num(f->indices[0])})), 1);
  EXPECT_EQ(Real(Call("texturegroup_unload", {Str("level1")})), 0);
  EXPECT_EQ(Real(Call("texture_is_ready", {Num(f->indices[0])})), 0);
  EXPECT_EQ(Real(Call("texturegroup_unload", {Str("Default")})), -1) << "the game file's pages stay";

  EXPECT_EQ(Printed([&] { EXPECT_EQ(Real(Call("texturegroup_load", {Str("gone")})), -1); }),
            "texturegroup_load(): Texture group \"gone\" not found\n");
  EXPECT_EQ(Printed([&] { EXPECT_EQ(Real(Call("texturegroup_unload", {Str("gone")})), -1); }),
            "texturegroup_load(): Texture group gone not found\n");
  EXPECT_EQ(Printed([&] { EXPECT_EQ(Real(Call("texturegroup_load", {Num(3)})), -1); }), "");
  EXPECT_EQ(Printed([&] { Call("texture_is_ready", {Str("gone")}); }),
            "texture_is_ready(): Texture group gone not found\n");
}

TEST_F(TextureGroupBuiltins, PrefetchFlushModeAndDebugMessages) {
  EXPECT_EQ(Real(Call("texture_prefetch", {Str("level1")})), -1);
  EXPECT_EQ(Real(Call("texture_is_ready", {Str("level1")})), 1) << "prefetched at once";
  Call("texture_debug_messages", {Num(1)});
  const std::string flushed = Printed([&] { Call("texture_flush", {Num(f->indices[0])}); });
  EXPECT_NE(flushed.find("Texture flushed - Group: \"level1\", Texture ID: " + std::to_string(f->indices[0]) +
                         ", Width: 2, Height 2"),
            std::string::npos)
      << flushed;
  EXPECT_EQ(Real(Call("texture_is_ready", {Num(f->indices[0])})), 0);
  EXPECT_EQ(Real(Call("texture_is_ready", {Num(f->indices[1])})), 1);

  EXPECT_EQ(Printed([&] {
              Call("texturegroup_set_mode", {Num(1), Num(0), Num(99)});
            }),
            "texturegroup_mode: Specified sprite 99 does not exist, switching back to default\n");
  EXPECT_TRUE(f->loads.IsExplicit());
  EXPECT_EQ(f->loads.PlaceholderSprite(), -1);
  Call("texturegroup_set_mode", {Num(0)});
  EXPECT_FALSE(f->loads.IsExplicit());
}

// texture_flush of a group whose pages are still on their way cancels their loads, whatever step
// they have reached: no texture is built after the flush.
TEST_F(TextureGroupBuiltins, FlushOfAGroupCancelsItsPageLoadsInFlight) {
  for (int frames_before : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(testing::Message() << "frames before the flush " << frames_before);
    EXPECT_EQ(Real(Call("texturegroup_unload", {Str("level1")})), 0);  // each case starts unloaded
    EXPECT_EQ(Real(Call("texturegroup_load", {Str("level1"), Num(1)})), 0);
    // The flush comes with the reads on their way, the files in, the decodes on their way, or
    // the pixels in: the jobs queued before the last frame have run.
    for (int i = 0; i < frames_before; ++i) {
      if (i > 0) RunJobs();
      f->loads.Update();
    }
    Call("texture_flush", {Str("level1")});
    for (int i = 0; i < 16 && f->loads.PendingRequests() > 0; ++i) {
      RunJobs();
      f->loads.Update();
    }
    EXPECT_EQ(f->loads.PendingRequests(), 0u);
    EXPECT_FALSE(f->Page(0).Ready());
    EXPECT_FALSE(f->Page(1).Ready());
    EXPECT_EQ(Real(Call("texturegroup_get_status", {Str("level1")})), 0);
  }
}

// texture_flush of a group, or of one of its pages, leaves a loaded group loaded but no longer
// fetched, and a fetching load then puts its pages back on the device.
TEST_F(TextureGroupBuiltins, FlushedGroupIsLoadedButNotFetched) {
  const std::vector<RValue> flushed = {Str("level1"), Num(f->indices[1])};
  for (const RValue& argument : flushed) {
    SCOPED_TRACE(script::IsKind(argument, script::ValueKind::String) ? "group" : "page");
    EXPECT_EQ(Real(Call("texturegroup_load", {Str("level1"), Num(1)})), 0);
    for (int i = 0; i < 16 && f->loads.PendingRequests() > 0; ++i) {
      RunJobs();
      f->loads.Update();
    }
    ASSERT_EQ(Real(Call("texturegroup_get_status", {Str("level1")})), 3);
    Call("texture_flush", {argument});
    EXPECT_EQ(Real(Call("texturegroup_get_status", {Str("level1")})), 2);
    EXPECT_EQ(Real(Call("texturegroup_load", {Str("level1"), Num(1)})), 0);
    for (int i = 0; i < 16 && f->loads.PendingRequests() > 0; ++i) f->loads.Update();
    EXPECT_EQ(Real(Call("texturegroup_get_status", {Str("level1")})), 3);
    EXPECT_EQ(Real(Call("texture_is_ready", {Str("level1")})), 1);
  }
}

// A page still loading borrows the texture of the first frame of the sprite that
// texturegroup_set_mode names, until its own texture arrives.
TEST_F(TextureGroupBuiltins, LoadingPageShowsThePlaceholderSpritesFirstFrame) {
  sprite::InstallSpriteSource();  // the sprites become what graphics reads of them
  graphics::TexturePageTable& pages = f->r.graphics->texture_pages;
  const std::vector<uint32_t> blue(4, 0xFFFF0000);
  const int32_t blue_page =
      pages.CreateFromPixels(2, 2, blue.data(), blue.size() * 4, graphics::kFormatRgba8);
  graphics::TPageEntry frame{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, int16_t(blue_page)};
  auto made = std::make_unique<sprite::CSprite>();
  made->width = made->height = 2;
  made->frames = {&frame};
  made->frame_count = 1;
  const int32_t by_entry = sprite::SpriteAdd(std::move(made), "placeholder");
  // A sprite without entries gives the first page it made.
  made = std::make_unique<sprite::CSprite>();
  made->own_textures = {blue_page};
  const int32_t by_page = sprite::SpriteAdd(std::move(made), "placeholder_pages");
  const graphics::TexturePage* page = nullptr;
  for (int32_t placeholder : {by_entry, by_page}) {
    Call("texturegroup_set_mode", {Num(0), Num(0), Num(placeholder)});
    ASSERT_EQ(f->loads.PlaceholderSprite(), placeholder);
    page = pages.Get(f->indices[0]);
    ASSERT_NE(page, nullptr) << placeholder;
    EXPECT_TRUE(page->borrowed) << placeholder;
    EXPECT_EQ(page->texture, pages.Find(blue_page)->texture) << placeholder;
  }
  for (int i = 0; i < 16 && f->loads.PendingRequests() > 0; ++i) {
    f->loads.Update();
    RunJobs();
  }
  page = pages.Get(f->indices[0]);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->Ready());
  EXPECT_NE(page->texture, pages.Find(blue_page)->texture);
}

}  // namespace
}  // namespace texture_load_test
