// Sprite fonts: glyphs built from a sprite's frames (the added space, proportional widths,
// separation, the range), the font built-ins that add and replace them, and their text drawn on
// llvmpipe: beside the same text in a TrueType font whose glyph images the frames copy, and
// with the sprite's origin under the plain and the colour routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "runner/sprite/Sprite.h"
#include "runner/sprite/Sprite_Main.h"
#include "runner/sprite/Sprite_Vector.h"
#include "tests/graphics/Font_Fixtures.h"
#include "tests/sprite/Sprite_Draw_Fixture.h"
#include "tests/support/Builtin_Call.h"

namespace {

using namespace sprite_test;
using script::RValue;

constexpr uint32_t kFontTag = 0x1000006;
constexpr char kMonoFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

std::vector<uint32_t> Codes(const std::string& p_text) {
  return {p_text.begin(), p_text.end()};
}

class SpriteFont : public testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    f = std::make_unique<DrawFixture>();
    ASSERT_TRUE(f->r.Ready());
    graphics::RegisterGraphicsBuiltins();
    graphics::RegisterFontBuiltins();
    sprite::RegisterSpriteBuiltins();
    sprite::InstallSpriteSource();  // what sprite fonts read of their sprites, as at start-up
    G().fonts.Init();
    G().draw.SetColour(0xFFFFFF);
  }
  void TearDown() override {
    f.reset();
    BuiltinCallTest::TearDown();
  }
  graphics::Graphics& G() { return *f->r.graphics; }
  // A sprite of the fixture's page entries (frames alternate between its two entries); p_trim
  // gives each frame's drawn columns as x offset and crop width.
  int32_t Sprite(int32_t p_frames, std::vector<std::pair<int16_t, int16_t>> p_trim = {}) {
    std::vector<graphics::TPageEntry*> frames;
    for (int32_t i = 0; i < p_frames; ++i) {
      graphics::TPageEntry entry = f->entries[i % 2];
      if (size_t(i) < p_trim.size()) std::tie(entry.x_offset, entry.crop_width) = p_trim[size_t(i)];
      trimmed.push_back(entry);
      frames.push_back(&trimmed.back());
    }
    return f->Sprite(0, 0, frames).index;
  }
  RValue Ref(uint32_t p_tag, int32_t p_index) {
    RValue value;
    script::RValueInitRef(&value, p_tag, p_index);
    return value;
  }

  std::unique_ptr<DrawFixture> f;
  std::deque<graphics::TPageEntry> trimmed;  // never moves an entry a sprite points at
  sprite::SpriteSystem m_sprites;            // an empty table for each test
};

TEST_F(SpriteFont, GlyphsComeFromFramesWithAnAddedSpace) {
  // Three 4-pixel frames drawn over columns [0, 4), [1, 3) and [2, 3).
  const int32_t sprite = Sprite(3, {{0, 4}, {1, 2}, {2, 1}});
  const struct {
    const char* map;
    bool proportional;
    int32_t separation;
    std::string chars;         // the glyphs in order
    std::vector<int> shifts;   // by glyph
    std::vector<int> offsets;  // by glyph
    uint32_t first, last;
  } cases[] = {
      // Only three frames: D and E get no glyph; the space takes the widest advance.
      {"ABCDE", false, 0, " ABC", {4, 4, 4, 4}, {0, 0, 0, 0}, 32, 36},
      {"ABC", true, 1, " ABC", {5, 5, 3, 2}, {0, 0, -1, -2}, 32, 36},
      // A space in the map (even past the frames) adds none.
      {"XYZ ", true, 0, "XYZ", {4, 2, 1}, {0, -1, -2}, 'X', 'X' + 3},
  };
  for (const auto& c : cases) {
    graphics::CFontTS font;
    font.BuildFromSprite(sprite, Codes(c.map), c.proportional, c.separation);
    ASSERT_TRUE(font.valid) << c.map;
    std::string chars;
    std::vector<int> shifts, offsets;
    for (const graphics::FontGlyph& glyph : font.glyphs) {
      chars += char(glyph.ch);
      shifts.push_back(glyph.shift);
      offsets.push_back(glyph.offset);
    }
    EXPECT_EQ(chars, c.chars) << c.map;
    EXPECT_EQ(shifts, c.shifts) << c.map;
    EXPECT_EQ(offsets, c.offsets) << c.map;
    EXPECT_EQ(font.first, c.first) << c.map;
    EXPECT_EQ(font.last, c.last) << c.map;
    EXPECT_EQ(font.line_height, 4);
    EXPECT_EQ(font.name, "test");
  }
  // Glyph j draws frame j.
  graphics::CFontTS font;
  font.BuildFromSprite(sprite, Codes("ABC"), false, 0);
  EXPECT_EQ(font.GetGlyph('C', false)->width, 2);
  std::vector<uint32_t> text = Codes("AB C");
  text.push_back(0);
  EXPECT_EQ(font.TextWidth(text.data(), 0), 16);
}

// A vector sprite's proportional glyphs span its frames' bounds: a timeline frame's own for a kind-1
// sprite, the shape list's for a kind-3 one; the advance and the offset are cut toward zero after
// the separation is added. Without proportion they span the sprite's width.
TEST_F(SpriteFont, VectorGlyphsSpanTheirFramesBounds) {
  const auto add = [](sprite::SpriteKind p_kind, std::vector<std::array<float, 2>> p_frames,
                      std::array<float, 2> p_shapes) {
    auto made = std::make_unique<sprite::CSprite>();
    made->kind = p_kind;
    made->width = made->height = 8;
    made->frame_count = int32_t(p_frames.size());
    made->vector = std::make_unique<sprite::VectorData>();
    made->vector->bounds[0] = p_shapes[0], made->vector->bounds[1] = p_shapes[1];
    if (p_kind == sprite::SpriteKind::Swf) made->vector->frames.resize(p_frames.size());
    for (size_t i = 0; i < made->vector->frames.size(); ++i) {
      made->vector->frames[i].bounds[0] = p_frames[i][0];  // left, right, top, bottom
      made->vector->frames[i].bounds[1] = p_frames[i][1];
      made->vector->frames[i].bounds[3] = 8;
    }
    return sprite::SpriteAdd(std::move(made), "vector");
  };
  const int32_t swf = add(sprite::SpriteKind::Swf, {{-2.5f, 3.75f}, {1.5f, 4.25f}}, {0, 8});
  const int32_t svg = add(sprite::SpriteKind::Svg, {{0, 0}, {0, 0}}, {1.25f, 6.5f});
  const struct {
    const char* name;
    int32_t sprite;
    bool proportional;
    std::vector<int> shifts, offsets;  // of A and B
  } cases[] = {
      {"timeline frames", swf, true, {7, 3}, {2, -1}},
      {"shape list", svg, true, {6, 6}, {-1, -1}},
      {"not proportional", swf, false, {9, 9}, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    graphics::CFontTS font;
    font.BuildFromSprite(c.sprite, Codes("AB"), c.proportional, 1);
    ASSERT_TRUE(font.valid);
    std::vector<int> shifts, offsets;
    for (const uint32_t ch : {'A', 'B'}) {
      const graphics::FontGlyph* glyph = font.GetGlyph(ch, false);
      ASSERT_NE(glyph, nullptr);
      shifts.push_back(glyph->shift);
      offsets.push_back(glyph->offset);
    }
    EXPECT_EQ(shifts, c.shifts);
    EXPECT_EQ(offsets, c.offsets);
  }
}

// A skeleton sprite's proportional glyphs span its atlas pages' entries, from the x offset over
// the region's width; a frame past its pages spans nothing but the separation.
TEST_F(SpriteFont, SkeletonGlyphsSpanTheirPagesEntries) {
  graphics::TPageEntry page = f->entries[0];
  page.x_offset = 2, page.width = 5, page.crop_width = 9;
  auto made = std::make_unique<sprite::CSprite>();
  made->kind = sprite::SpriteKind::Skeleton;
  made->width = made->height = 8;
  made->frames = {&page};
  made->frame_count = sprite::kSkeletonFrameCount;
  const int32_t skeleton = sprite::SpriteAdd(std::move(made), "skeleton");
  graphics::CFontTS font;
  font.BuildFromSprite(skeleton, Codes("AB"), true, 1);
  ASSERT_TRUE(font.valid);
  const struct {
    uint32_t character;
    int shift, offset;
  } cases[] = {{'A', 6, -2}, {'B', 1, 0}};
  for (const auto& c : cases) {
    const graphics::FontGlyph* glyph = font.GetGlyph(c.character, false);
    ASSERT_NE(glyph, nullptr) << char(c.character);
    EXPECT_EQ(glyph->shift, c.shift) << char(c.character);
    EXPECT_EQ(glyph->offset, c.offset) << char(c.character);
  }
}

// A map of fewer characters than the sprite has frames gives a glyph to each of its characters
// and no more, through font_add_sprite_ext and font_replace_sprite_ext alike.
TEST_F(SpriteFont, AShortMapGivesGlyphsToItsCharactersOnly) {
  const int32_t digits = Sprite(10);
  const RValue added = Call("font_add_sprite_ext", {Ref(kSpriteTag, digits), Str("ab"), Num(0), Num(0)});
  const auto index = int32_t(uint32_t(added.v64));
  ASSERT_GE(index, 0);
  for (const bool replaced : {false, true}) {
    if (replaced) {
      ASSERT_EQ(Real(Call("font_replace_sprite_ext",
                          {Ref(kFontTag, index), Ref(kSpriteTag, digits), Str("xyz"), Num(0), Num(0)})),
                1);
    }
    const graphics::CFontTS& font = *G().fonts.Find(index);
    std::string chars;
    for (const graphics::FontGlyph& glyph : font.glyphs) chars += char(glyph.ch);
    EXPECT_EQ(chars, replaced ? " xyz" : " ab");
    EXPECT_EQ(font.first, 32u);
    EXPECT_EQ(font.last, replaced ? 36u : 35u);
  }
}

// font_enable_effects sets the enabled flag and takes the effect keys of a struct, clamped; a
// third argument that is no struct is passed over and leaves the parameters as they are.
TEST_F(SpriteFont, EnableEffectsTakesTheParametersOfAStructOnly) {
  const RValue added = Call("font_add_sprite_ext", {Ref(kSpriteTag, Sprite(2)), Str("ab"), Num(0), Num(0)});
  const auto index = int32_t(uint32_t(added.v64));
  ASSERT_GE(index, 0);
  RValue params;
  script::CreateStructValue(&params);
  params.pObj->SetMemberReal("thickness", 50);
  params.pObj->SetMemberReal("coreColor", 0x123456);
  params.pObj->SetMemberBool("glowEnable", true);
  EXPECT_EQ(Raised([&] { Call("font_enable_effects", {Num(index), Num(1), params}); }), "");
  const graphics::FontEffectParams& effects = G().fonts.Find(index)->effects;
  EXPECT_TRUE(effects.enabled);
  EXPECT_EQ(effects.thickness, 32.0f);
  EXPECT_EQ(effects.core_colour, 0x123456u);
  EXPECT_TRUE(effects.glow_enable);
  for (const RValue& other : {Num(5), Str("glowEnable"), Undefined()}) {
    EXPECT_EQ(Raised([&] { Call("font_enable_effects", {Num(index), Num(0), other}); }), "");
    EXPECT_FALSE(effects.enabled);
    EXPECT_EQ(effects.thickness, 32.0f);
    EXPECT_TRUE(effects.glow_enable);
  }
  script::RValueFree(&params);
}

TEST_F(SpriteFont, MissingSpritesAndEmptySpritesMakeNoFont) {
  sprite::CSprite& no_frames = f->Sprite();
  no_frames.frames.clear();
  no_frames.frame_count = 0;
  const int32_t empty = no_frames.index;
  graphics::CFontTS font;
  font.BuildFromSprite(empty, Codes("A"), false, 0);
  EXPECT_FALSE(font.valid);
  const int32_t before = G().fonts.Count();
  EXPECT_EQ(G().fonts.AddSprite(99, Codes("A"), false, 0), -1);
  EXPECT_EQ(G().fonts.AddSprite(empty, Codes("A"), false, 0), -1);
  EXPECT_EQ(G().fonts.Count(), before);
}

// Fonts are assets that scripts find by name: asset_get_index answers a font reference and
// asset_get_type the font kind; a deleted font is found no more.
TEST_F(SpriteFont, FontsAreFoundByNameAmongTheAssets) {
  const RValue added = Call("font_add_sprite", {Ref(kSpriteTag, Sprite(2)), Num(48), Num(0), Num(0)});
  const auto index = int32_t(uint32_t(added.v64));
  ASSERT_GE(index, 0);
  const std::string name = "__newfont" + std::to_string(index);
  const RValue found = Call("asset_get_index", {Str(name.c_str())});
  ASSERT_TRUE(script::IsKind(found, script::ValueKind::Ref));
  EXPECT_EQ(script::RefTag(found), kFontTag);
  EXPECT_EQ(script::RefIndex(found), index);
  EXPECT_EQ(Real(Call("asset_get_type", {Str(name.c_str())})), 6);
  EXPECT_STREQ(script::AssetGetName(index, 6), name.c_str());
  (void)Call("font_delete", {Ref(kFontTag, index)});
  EXPECT_EQ(Real(Call("asset_get_index", {Str(name.c_str())})), -1);
  EXPECT_EQ(script::AssetGetName(index, 6), nullptr);
}

TEST_F(SpriteFont, BuiltinsAddReplaceAndDescribeSpriteFonts) {
  const int32_t digits = Sprite(10);
  const int32_t pair = Sprite(2);
  const RValue added = Call("font_add_sprite", {Ref(kSpriteTag, digits), Num(48), Num(0), Num(0)});
  ASSERT_TRUE(script::IsKind(added, script::ValueKind::Ref));
  const auto index = int32_t(uint32_t(added.v64));
  ASSERT_GE(index, 0);
  EXPECT_EQ(Text(Call("font_get_name", {Ref(kFontTag, index)})), "__newfont" + std::to_string(index));
  graphics::CFontTS& font = *G().fonts.Find(index);
  std::string chars;
  for (const graphics::FontGlyph& glyph : font.glyphs) chars += char(glyph.ch);
  EXPECT_EQ(chars, " 0123456789");
  // font_get_info tells each glyph's frame only.
  const RValue info = Call("font_get_info", {Ref(kFontTag, index)});
  RValue* glyphs = info.pObj->FindVariableByName("glyphs");
  ASSERT_NE(glyphs, nullptr);
  RValue* seven = glyphs->pObj->FindVariableByName("7");
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(Real(*seven->pObj->FindVariableByName("char")), 7);
  EXPECT_EQ(seven->pObj->FindVariableByName("shift"), nullptr);

  const RValue ext = Call("font_add_sprite_ext", {Ref(kSpriteTag, pair), Str("ab"), Num(1), Num(2)});
  EXPECT_GE(int32_t(uint32_t(ext.v64)), 0);
  EXPECT_EQ(Raised([&] {
              (void)Call("font_add_sprite", {Num(99), Num(48), Num(0), Num(0)});
            }),
            "Trying to create font from non-existing sprite.");

  // Replacing keeps the slot's name and takes the new glyphs.
  EXPECT_EQ(Real(Call("font_replace_sprite_ext",
                      {Ref(kFontTag, index), Ref(kSpriteTag, pair), Str("xy"), Num(0), Num(0)})),
            1);
  EXPECT_EQ(G().fonts.Find(index)->GetGlyph('x', false)->width, 0);
  EXPECT_EQ(Text(Call("font_get_name", {Ref(kFontTag, index)})), "__newfont" + std::to_string(index));
  EXPECT_EQ(Real(Call("font_replace_sprite",
                      {Ref(kFontTag, index), Ref(kSpriteTag, digits), Num(65), Num(0), Num(0)})),
            1);
  EXPECT_EQ(G().fonts.Find(index)->first, 32u);
  EXPECT_NE(G().fonts.Find(index)->GetGlyph('J', false), nullptr);
  EXPECT_EQ(Raised([&] {
              EXPECT_EQ(
                  Real(Call("font_replace_sprite", {Ref(kFontTag, index), Num(99), Num(65), Num(0), Num(0)})),
                  0);
            }),
            "Trying to replace font from non-existing sprite.");
  (void)Call("font_delete", {Ref(kFontTag, index)});
  EXPECT_EQ(Raised([&] {
              (void)Call("font_replace_sprite",
                         {Ref(kFontTag, index), Ref(kSpriteTag, digits), Num(65), Num(0), Num(0)});
            }),
            "Trying to replace non-existing font.");
}

// Frames copied from a monospaced TrueType font's own glyph images draw the same text pixel for
// pixel as the TrueType font itself.
TEST_F(SpriteFont, TextMatchesTheTrueTypeFontItsFramesCopy) {
  G().fonts.read_font_file = font_test::ReadFace;
  const int32_t face = G().fonts.Add(kMonoFace, 12, false, false, 32, 127);
  ASSERT_GE(face, 0);
  graphics::CFontTS& ttf = *G().fonts.Find(face);
  const int32_t advance = ttf.GetAdvance('I');
  const int32_t height = ttf.line_height;
  ASSERT_GT(advance, 0);
  ASSERT_LE(height, gal_test::kHeight);
  const std::string map = "ILT";
  auto made = std::make_unique<sprite::CSprite>();
  sprite::CSprite& copied = *made;
  (void)sprite::SpriteAdd(std::move(made), "copied");
  G().text.SetCurrentFont(face, G().fonts);
  for (size_t i = 0; i < map.size(); ++i) {
    G().targets.Clear(0, 1.0f, 0, graphics::kClearColour);
    graphics::DrawText(G(), 0, 0, map.substr(i, 1), -1, -1);
    const std::vector<uint32_t> frame = f->r.Frame();
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < height; ++y)
      pixels.insert(pixels.end(), frame.begin() + y * gal_test::kWidth,
                    frame.begin() + y * gal_test::kWidth + advance);
    const graphics::CBitmap32 image = graphics::CBitmap32::FromPixels(pixels, advance, height);
    if (i == 0)
      copied.SetFromBitmap(image, sprite::CollisionKind::BoundingBox, true, false, true, 0, 0);
    else
      copied.AddFrameFromBitmap(image);
  }
  const int32_t sprite_font = G().fonts.AddSprite(copied.index, Codes(map), false, 0);
  ASSERT_GE(sprite_font, 0);
  const auto draw = [&](int32_t p_font) {
    G().targets.Clear(kClear, 1.0f, 0, graphics::kClearColour);
    G().text.SetCurrentFont(p_font, G().fonts);
    graphics::DrawText(G(), 3, 5, "TILT I", -1, -1);
    return f->r.Frame();
  };
  const std::vector<uint32_t> expected = draw(face);
  const std::vector<uint32_t> drawn = draw(sprite_font);
  EXPECT_GT(std::count(expected.begin(), expected.end(), kWhite), 20);
  EXPECT_EQ(drawn, expected);
}

// The plain routine draws each frame about the sprite's origin; the colour routine draws it as a
// part without origin after moving the pen back by the origin: both land on the same pixels.
TEST_F(SpriteFont, OriginPlacesFramesAlikeInPlainAndColourText) {
  const int32_t sprite = f->Sprite(2, 2).index;
  const int32_t font = G().fonts.AddSprite(sprite, Codes("ab"), false, 0);
  ASSERT_GE(font, 0);
  G().text.SetCurrentFont(font, G().fonts);
  const auto lit = [&] {
    std::vector<std::pair<int32_t, int32_t>> points;
    const std::vector<uint32_t> frame = f->r.Frame();
    for (int32_t y = 0; y < gal_test::kHeight; ++y)
      for (int32_t x = 0; x < gal_test::kWidth; ++x)
        if (frame[size_t(y * gal_test::kWidth + x)] != kClear) points.emplace_back(x, y);
    return points;
  };
  graphics::DrawText(G(), 10, 10, "ab", -1, -1);
  const auto plain = lit();
  ASSERT_EQ(plain.size(), 32u);
  EXPECT_EQ(plain.front(), std::make_pair(8, 8));  // the frame's top-left, 2 left and up of the pen
  G().targets.Clear(kClear, 1.0f, 0, graphics::kClearColour);
  graphics::DrawTextColour(G(), 10, 10, "ab", -1, -1, {{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}}, 1.0f);
  EXPECT_EQ(lit(), plain);
  EXPECT_EQ(f->Pixel(12, 8), kRed);  // frame 1's top-left quadrant: the second glyph
}

}  // namespace
