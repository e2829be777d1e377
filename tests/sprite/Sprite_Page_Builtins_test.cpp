// The sprite built-ins that page textures in and out, save frames as PNG files of the save area,
// and take alpha from another sprite, on llvmpipe with sprites added from PNG and skeleton files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/sprite/Sprite.h"
#include "tests/sprite/Sprite_File_Fixture.h"
#include "tests/support/Builtin_Call.h"
#include "tests/support/Skeleton_Fixture.h"
#include "tests/support/Temp_Folder.h"

namespace {

using namespace sprite_test;
using script::RValue;

// Image pixels as the codecs give them: R, G, B, A bytes, red lowest.
constexpr uint32_t kRed = 0xFF0000FF;
// Equal colour bytes make the average independent of channel order, and the alpha of 0xFF means
// that a 0x60 found in the target's alpha came from the colour.
constexpr uint32_t kGrey = 0xFF606060;  // colour bytes averaging 0x60

// Takes sprites through a full round trip of files: WritePng encodes a picture into the save area,
// Add loads it through sprite_add, a built-in works on it, and Saved with Pixel decode what was
// written back. Files must be in place before Add runs. Sprites that cannot come from a PNG, such
// as vector ones or ones with borrowed frames, are built by hand and put in the table with
// SpriteAdd.
class SpritePageBuiltins : public SpriteFileTest {
 protected:
  // A PNG strip in the save area: each column x of colour p_colours[x % count].
  void WritePng(const char* p_name, int32_t p_width, int32_t p_height, std::vector<uint32_t> p_colours) {
    std::vector<uint32_t> pixels(size_t(p_width) * size_t(p_height));
    for (int32_t y = 0; y < p_height; ++y)
      for (int32_t x = 0; x < p_width; ++x)
        pixels[size_t(y * p_width + x)] = p_colours[size_t(x) % p_colours.size()];
    const auto png = graphics::EncodePng(pixels.data(), p_width, p_height);
    // A failed ASSERT leaves this helper but not the test that called it, so no file is written
    // and the sprite_add that follows has nothing to load.
    ASSERT_TRUE(png.Ok()) << png.error;
    // Built from a pair of iterators, as PNG data contains zero bytes that would end a C string
    // early.
    m_folder.Write(std::string("save/") + p_name, std::string(png.value->begin(), png.value->end()));
  }
  // Gives the bare index taken out of the reference that sprite_add returns; tests that rely on
  // the sprite check that it is not negative.
  int32_t Add(const char* p_name, int32_t p_frames) {
    return script::RefIndex(Call("sprite_add", {Str(p_name), Num(p_frames), Num(0), Num(0), Num(0), Num(0)}));
  }
  // A saved PNG of the save area, decoded.
  graphics::DecodedImage Saved(const char* p_name) {
    const std::string bytes = m_folder.Read(std::string("save/") + p_name);
    auto decoded = graphics::DecodeImage({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    EXPECT_TRUE(decoded.Ok()) << p_name << ": " << decoded.error;
    return decoded.Ok() ? *decoded.value : graphics::DecodedImage{};
  }
  // Puts the four bytes together with red lowest, so results compare directly with kRed on a host
  // of either byte order. Coordinates are not checked and must lie inside the image. For x 3, y 1
  // in an image 4 wide, the first byte is at (1 * 4 + 3) * 4 = 28.
  static uint32_t Pixel(const graphics::DecodedImage& p_image, int32_t p_x, int32_t p_y) {
    const size_t at = (size_t(p_y) * size_t(p_image.width) + size_t(p_x)) * 4;
    return uint32_t(p_image.pixels[at]) | uint32_t(p_image.pixels[at + 1]) << 8 |
           uint32_t(p_image.pixels[at + 2]) << 16 | uint32_t(p_image.pixels[at + 3]) << 24;
  }
};

TEST_F(SpritePageBuiltins, FramesAndStripsAreSavedThroughTheSaveArea) {
  // Two frames of 2 x 2 side by side: columns 0 and 1 are the red frame 0, columns 2 and 3 the
  // green frame 1.
  WritePng("strip.png", 4, 2, {kRed, kRed, 0xFF00FF00, 0xFF00FF00});
  const int32_t strip = Add("strip.png", 2);
  ASSERT_GE(strip, 0);
  // The test never makes the folder "out"; saving has to create it.
  Call("sprite_save", {Num(strip), Num(1), Str("out/frame.png")});
  const graphics::DecodedImage frame = Saved("out/frame.png");
  EXPECT_EQ(frame.width, 2);
  EXPECT_EQ(frame.height, 2);
  EXPECT_EQ(Pixel(frame, 1, 1), 0xFF00FF00u);

  Call("sprite_save_strip", {Num(strip), Str("out/strip.png")});
  const graphics::DecodedImage whole = Saved("out/strip.png");
  // Both frames next to each other again, 2 * 2 = 4 columns, so x 3 below falls in the green
  // frame.
  EXPECT_EQ(whole.width, 4);
  EXPECT_EQ(Pixel(whole, 0, 0), kRed);
  EXPECT_EQ(Pixel(whole, 3, 1), 0xFF00FF00u);
  // Written through a temporary renamed into place: nothing else is left beside it.
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_folder.Path("save/out")))
    ++files;
  // frame.png and strip.png; a temporary left behind would make it 3.
  EXPECT_EQ(files, 2u);

  // A name leaving the save area writes nothing anywhere.
  Call("sprite_save", {Num(strip), Num(0), Str("../../escaped.png")});
  // Two steps up from "save" end beside the test folder, which the next line checks; this one
  // catches a path that climbed a single step.
  EXPECT_FALSE(std::filesystem::exists(m_folder.Path("escaped.png")));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_folder.Root()).parent_path() / "escaped.png"));

  // A sprite without its own pixels (as the game data's are) saves no strip.
  auto borrowed = std::make_unique<sprite::CSprite>();
  graphics::TPageEntry entry{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, -1};
  // The sprite holds a pointer to the local entry and no bitmaps of its own, which is what makes
  // sprite_save_strip write nothing.
  borrowed->frames = {&entry};
  borrowed->frame_count = 1;
  const int32_t from_file = sprite::SpriteAdd(std::move(borrowed), "from_file");
  Call("sprite_save_strip", {Num(from_file), Str("out/none.png")});
  EXPECT_FALSE(std::filesystem::exists(m_folder.Path("save/out/none.png")));
}

TEST_F(SpritePageBuiltins, PrefetchAndFlushAnswers) {
  WritePng("one.png", 2, 2, {kRed});
  const int32_t bitmap = Add("one.png", 1);
  // The skeleton is spread over three files with the same stem, and all of them must exist before
  // arm.json is added.
  m_folder.Write("save/arm.json", skeleton_fixture::kSkeleton);
  m_folder.Write("save/arm.atlas", skeleton_fixture::kAtlas);
  WritePng("arm.png", 64, 64, {kRed});
  const int32_t skeleton = Add("arm.json", 1);
  ASSERT_GE(bitmap, 0);
  ASSERT_GE(skeleton, 0);
  auto vector_sprite = std::make_unique<sprite::CSprite>();
  // The kind alone marks it as a vector sprite; it needs no shape data for the refusals tested
  // here.
  vector_sprite->kind = sprite::SpriteKind::Svg;
  const int32_t vector = sprite::SpriteAdd(std::move(vector_sprite), "shape");
  const double missing = 999;
  // A missing sprite answers 0 just as a bitmap does, while an existing sprite of an unsupported
  // kind answers -1.
  const struct {
    const char* name;
    double sprite;
    double answer;
  } singles[] = {
      {"sprite_prefetch", double(bitmap), 0},    {"sprite_flush", double(bitmap), 0},
      {"sprite_prefetch", double(skeleton), -1}, {"sprite_flush", double(skeleton), -1},
      {"sprite_prefetch", double(vector), -1},   {"sprite_flush", double(vector), -1},
      {"sprite_prefetch", missing, 0},           {"sprite_flush", missing, 0},
  };
  for (const auto& c : singles)
    EXPECT_EQ(Real(Call(c.name, {Num(c.sprite)})), c.answer) << c.name << " " << c.sprite;
  // Listing a sprite twice is accepted, but one unsupported sprite turns the whole answer into -1,
  // even with bitmaps on both sides of it.
  const struct {
    const char* name;
    RValue array;
    double answer;
  } multis[] = {
      {"sprite_flush_multi", Numbers({double(bitmap), double(bitmap)}), 0},
      {"sprite_prefetch_multi", Numbers({double(bitmap)}), 0},
      {"sprite_flush_multi", Numbers({double(bitmap), double(skeleton), double(bitmap)}), -1},
      {"sprite_prefetch_multi", Numbers({double(bitmap), double(vector)}), -1},
      {"sprite_prefetch_multi", Num(double(bitmap)), -1},  // not an array
      {"sprite_prefetch_multi", Numbers({}), -1},          // an array without element storage
      {"sprite_flush_multi", Numbers({}), -1},
  };
  for (const auto& c : multis) EXPECT_EQ(Real(Call(c.name, {c.array})), c.answer) << c.name;
  // The bitmap's page is back on the device when drawn again.
  const graphics::TPageEntry* entry = sprite::FindSpriteByIndex(bitmap)->GetTexture(0);
  // Asks for a synchronous load, so that the page can be checked at once instead of after some
  // frames.
  EXPECT_NE(f->r.graphics->texture_pages.Get(entry->texture_page, {.synchronous = true}), nullptr);
}

TEST_F(SpritePageBuiltins, AlphaFromAnotherSprite) {
  WritePng("target.png", 2, 2, {kRed});
  // Column 0 is grey and column 1 white, so the two target pixels must end up with different
  // alphas.
  WritePng("source.png", 2, 2, {kGrey, 0xFFFFFFFF});
  const int32_t target = Add("target.png", 1);
  const int32_t source = Add("source.png", 1);
  // The sprite to change comes first and the one giving the alpha second.
  Call("sprite_set_alpha_from_sprite", {Num(target), Num(source)});
  const sprite::CSprite* changed = sprite::FindSpriteByIndex(target);
  ASSERT_FALSE(changed->bitmaps.empty());
  // The shift leaves the alpha byte: the grey averages (0x60 + 0x60 + 0x60) / 3 = 0x60, and white
  // gives 0xFF in the next pixel.
  EXPECT_EQ(changed->bitmaps[0].GetPixels()[0] >> 24, 0x60u);
  EXPECT_EQ(changed->bitmaps[0].GetPixels()[1] >> 24, 0xFFu);
  // Saving afterwards shows that the new alpha also reaches the written file, not just the bitmap
  // in memory.
  Call("sprite_save", {Num(target), Num(0), Str("alpha.png")});
  EXPECT_EQ(Pixel(Saved("alpha.png"), 0, 0) >> 24, 0x60u);

  auto shape = std::make_unique<sprite::CSprite>();
  shape->kind = sprite::SpriteKind::Svg;
  const int32_t vector = sprite::SpriteAdd(std::move(shape), "shape");
  // Vector sprites are refused in either position, each with its own message, so both orders are
  // tried.
  EXPECT_EQ(Raised([&] {
              Call("sprite_set_alpha_from_sprite", {Num(vector), Num(source)});
            }),
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector "
            "sprite");
  EXPECT_EQ(Raised([&] {
              Call("sprite_set_alpha_from_sprite", {Num(target), Num(vector)});
            }),
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency "
            "from is "
            "a vector sprite");
  auto borrowed = std::make_unique<sprite::CSprite>();
  graphics::TPageEntry entry{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, -1};
  borrowed->frames = {&entry};
  borrowed->frame_count = 1;
  const int32_t from_file = sprite::SpriteAdd(std::move(borrowed), "from_file");
  // The source is a valid bitmap sprite, so the error comes from the destination: its frames are
  // borrowed and it has no bitmap whose alpha could be rewritten.
  EXPECT_EQ(Raised([&] {
              Call("sprite_set_alpha_from_sprite", {Num(from_file), Num(source)});
            }),
            "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
}

}  // namespace
