// Text drawn on llvmpipe and read back: glyph positions of a fixed-width bitmap font under each
// alignment, the colour gradient across a line, and a FreeType font drawn as a distance field
// with an outline through the SDF effect shader.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/gal/Gal_Fixture.h"
#include "tests/graphics/Font_Fixtures.h"
#include "tools/wad/Wad_Sdf_Shaders.h"

namespace {

constexpr uint32_t kTextClear = 0xFF000000;
constexpr uint32_t kTextWhite = 0xFFFFFFFF;
constexpr char kBoldFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Blocks 5 x 8, advance 6; line height 10.
const std::vector<font_test::Glyph> kDrawGlyphs = {{' ', 6, 0, 0}, {'a', 6, 5, 8}};

struct DrawFixture {
  DrawFixture() {
    if (!r.Ready()) return;
    EXPECT_TRUE(r.graphics->BeginFrame());
    r.graphics->targets.Clear(kTextClear, 1.0f, 0, graphics::kClearColour);
    r.graphics->draw.SetColour(0xFFFFFF);
  }
  // Loads the fixture font of kDrawGlyphs at the scales as font 0 and makes it current.
  graphics::CFontTS& UseBlockFont(float p_scale_x = 1.0f, float p_scale_y = 1.0f) {
    graphics::Graphics& g = *r.graphics;
    font.emplace(g, kDrawGlyphs, 10, p_scale_x, p_scale_y);
    g.text.SetCurrentFont(0, g.fonts);
    return g.text.DrawFont(g);
  }
  // The columns of row p_y that are lit (not the clear colour).
  std::vector<int32_t> LitColumns(int32_t p_y) {
    const std::vector<uint32_t> frame = r.Frame();
    std::vector<int32_t> lit;
    for (int32_t x = 0; x < gal_test::kWidth; ++x)
      if (frame[size_t(p_y) * gal_test::kWidth + size_t(x)] != kTextClear) lit.push_back(x);
    return lit;
  }
  gal_test::Renderer r{"sdl"};
  std::optional<font_test::FontFile> font;  // the font's sheet and glyphs live in its file
};

std::vector<int32_t> Range(int32_t p_from, int32_t p_to) {
  std::vector<int32_t> values;
  for (int32_t v = p_from; v < p_to; ++v) values.push_back(v);
  return values;
}
std::vector<int32_t> Join(std::vector<int32_t> p_a, const std::vector<int32_t>& p_b) {
  p_a.insert(p_a.end(), p_b.begin(), p_b.end());
  return p_a;
}

TEST(TextDraw, FixedWidthGlyphPositionsByAlignment) {
  DrawFixture f;
  if (!f.r.Ready()) GTEST_SKIP() << "no GL device";
  f.UseBlockFont();
  graphics::Graphics& g = *f.r.graphics;
  const struct {
    int32_t halign, valign;
    const char* text;
    float x, y;
    int32_t row;
    std::vector<int32_t> lit;
  } cases[] = {
      {0, 0, "aa", 10, 4, 8, Join(Range(10, 15), Range(16, 21))},
      {0, 0, "a a", 10, 4, 8, Join(Range(10, 15), Range(22, 27))},
      {1, 0, "aa", 32, 4, 8, Join(Range(26, 31), Range(32, 37))},
      {2, 0, "aa", 40, 4, 8, Join(Range(28, 33), Range(34, 39))},
      // Middle: up by 10 / 2 + (2 - 1) x 10 / 2 = 10, so the second line's ink is at rows 14..21.
      {0, 1, "a\na", 10, 14, 17, Range(10, 15)},
      {0, 2, "a", 10, 30, 21, Range(10, 15)},
      {0, 0, "a", 10, 4, 12, {}},  // below the ink
  };
  for (const auto& c : cases) {
    g.targets.Clear(kTextClear, 1.0f, 0, graphics::kClearColour);
    g.text.SetHAlign(c.halign);
    g.text.SetVAlign(c.valign);
    graphics::DrawText(g, c.x, c.y, c.text, -1, -1);
    EXPECT_EQ(f.LitColumns(c.row), c.lit) << c.text << " halign " << c.halign << " valign " << c.valign;
  }
  g.text.SetHAlign(0);
  g.text.SetVAlign(0);
  g.targets.Clear(kTextClear, 1.0f, 0, graphics::kClearColour);
  graphics::DrawText(g, 10, 4, "a", -1, -1);
  EXPECT_TRUE(gal_test::Near(f.r.Pixel(12, 8), kTextWhite, 2)) << std::hex << f.r.Pixel(12, 8);
}

TEST(TextDraw, ColourGradientRunsAcrossTheLine) {
  DrawFixture f;
  if (!f.r.Ready()) GTEST_SKIP() << "no GL device";
  f.UseBlockFont();
  graphics::Graphics& g = *f.r.graphics;
  const graphics::TextCornerColours red_to_blue{{0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF}};
  graphics::DrawTextColour(g, 10, 4, "aaaa", -1, -1, red_to_blue, 1.0f);
  const uint32_t left = f.r.Pixel(11, 8), right = f.r.Pixel(32, 8);
  EXPECT_GT(left & 0xFF, 200u) << std::hex << left;
  EXPECT_LT((left >> 16) & 0xFF, 60u) << std::hex << left;
  EXPECT_GT((right >> 16) & 0xFF, 200u) << std::hex << right;
  EXPECT_LT(right & 0xFF, 60u) << std::hex << right;
  // Four equal corners: every glyph of the line in that one colour, at the alpha given.
  g.targets.Clear(kTextClear, 1.0f, 0, graphics::kClearColour);
  const graphics::TextCornerColours teal{{0xC0A030, 0xC0A030, 0xC0A030, 0xC0A030}};
  graphics::DrawTextColour(g, 10, 4, "aaaa", -1, -1, teal, 1.0f);
  for (int32_t x : {11, 20, 32})
    EXPECT_TRUE(gal_test::Near(f.r.Pixel(x, 8), 0xFFC0A030, 2)) << x << " " << std::hex << f.r.Pixel(x, 8);
}

// Kerning pairs a glyph with the glyph drawn before it. A character without a glyph between them
// breaks the pair in plain text and text items, while the colour routine keeps the glyph before it.
TEST(TextDraw, ACharacterWithoutAGlyphBreaksTheKerningOfPlainText) {
  DrawFixture f;
  if (!f.r.Ready()) GTEST_SKIP() << "no GL device";
  graphics::CFontTS& font = f.UseBlockFont();
  graphics::Graphics& g = *f.r.graphics;
  font.GetGlyph('a', false)->kerning.push_back({'a', -3});  // "aa" draws 3 pixels closer
  const graphics::TextCornerColours white{{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}};
  const std::vector<int32_t> kerned = Range(10, 18), apart = Join(Range(10, 15), Range(16, 21));
  const char* const kBroken = "a\001a";  // U+0001 has no glyph, nor does U+25AF
  const struct {
    const char* text;
    int routine;  // 0 draw_text, 1 draw_text_colour, 2 a text item
    std::vector<int32_t> lit;
  } cases[] = {
      {"aa", 0, kerned},    {kBroken, 0, apart}, {"aa", 1, kerned},
      {kBroken, 1, kerned}, {"aa", 2, kerned},   {kBroken, 2, apart},
  };
  for (const auto& c : cases) {
    g.targets.Clear(kTextClear, 1.0f, 0, graphics::kClearColour);
    if (c.routine == 0) graphics::DrawText(g, 10, 4, c.text, -1, -1);
    if (c.routine == 1) graphics::DrawTextColour(g, 10, 4, c.text, -1, -1, white, 1.0f);
    if (c.routine == 2) {
      graphics::TStringList lines;
      graphics::TextItemLayout(font, c.text, lines, 100, 100, 0, false, 0, 0, 0, nullptr, nullptr);
      graphics::DrawTextItem(g, 10, 4, lines, 0, nullptr, false);
    }
    EXPECT_EQ(f.LitColumns(8), c.lit)
        << "routine " << c.routine << " text " << (c.text[1] == 'a' ? "aa" : "a?a");
  }
}

// A text item in a font drawn at scale 2 x 2: glyph quads are scaled both ways, and the character
// spacing and a justified line's extra space advance the pen by the pixels the layout measured
// them in, so the line ends where its layout put its end.
TEST(TextDraw, TextItemsInAScaledFontKeepTheirLayout) {
  DrawFixture f;
  if (!f.r.Ready()) GTEST_SKIP() << "no GL device";
  graphics::CFontTS& font = f.UseBlockFont(2.0f, 2.0f);
  graphics::Graphics& g = *f.r.graphics;
  const struct {
    const char* text;
    int32_t align, frame_width;
    float spacing;
    std::vector<int32_t> lit;
  } cases[] = {
      // Right-aligned in 60: 12 + 4 + 12 = 28 wide, from 32; each glyph's ink 1 to 10 past its pen.
      {"aa", 2, 60, 4, Join(Range(33, 43), Range(49, 59))},
      // Justified in 50: the first line, "a a", gains 50 - 36 = 14 after its space.
      {"a a a", 3, 50, 0, Join(Range(1, 11), Range(39, 49))},
  };
  for (const auto& c : cases) {
    g.targets.Clear(kTextClear, 1.0f, 0, graphics::kClearColour);
    graphics::TStringList lines;
    // Lines 40 apart: the second line stays below the rows read.
    graphics::TextItemLayout(font, c.text, lines, c.frame_width, 100, c.align, true, c.spacing, 30, 0,
                             nullptr, nullptr);
    graphics::DrawTextItem(g, 0, 0, lines, c.spacing, nullptr, false);
    EXPECT_EQ(f.LitColumns(4), c.lit) << c.text;
    EXPECT_EQ(f.LitColumns(12), c.lit) << c.text << ": the glyph is 16 rows high";
  }
}

// A bold I at size 24: its stem is several pixels wide. With the outline on, the stem's middle
// is the core colour and red appears on both sides of it; without effects there is no red.
TEST(TextDraw, DistanceFieldFontWithAnOutline) {
  DrawFixture f;
  if (!f.r.Ready()) GTEST_SKIP() << "no GL device";
  graphics::Graphics& g = *f.r.graphics;
  g.fonts.Init();
  g.fonts.read_font_file = font_test::ReadFace;
  wad::WadWriter writer;
  std::vector<std::optional<wad::ShaderSpec>> specs;
  for (const wad::ShaderSpec& spec : wad::SdfShaderSpecs()) specs.emplace_back(spec);
  writer.AddChunk("SHDR", wad::BuildShaderChunk(writer, specs));
  const wad::WadFile shaders = writer.Finish();
  platform::ByteReader all(shaders.bytes);
  ASSERT_TRUE(g.shaders.LoadChunk(all.SubView(shaders.chunks[0].offset + 8, shaders.chunks[0].size), all));
  g.fonts.SDFShadersInit();
  const int32_t index = g.fonts.Add(kBoldFace, 24, true, false, 32, 127);
  ASSERT_GE(index, 0);
  graphics::CFontTS& font = *g.fonts.Find(index);
  font.EnableSDF(true);
  font.effects.enabled = true;
  font.effects.outline_enable = true;
  font.effects.outline_distance = 3;
  font.effects.outline_colour = 0x0000FF;
  g.text.SetCurrentFont(index, g.fonts);

  auto classify = [&](int32_t p_row) {
    int32_t white = 0, red = 0, first_white = 99, first_red = 99;
    const std::vector<uint32_t> frame = f.r.Frame();
    for (int32_t x = 0; x < gal_test::kWidth; ++x) {
      const uint32_t p = frame[size_t(p_row) * gal_test::kWidth + size_t(x)];
      const uint32_t r = p & 0xFF, gr = (p >> 8) & 0xFF;
      if (r > 200 && gr > 200) {
        ++white;
        first_white = std::min(first_white, x);
      } else if (r > 150 && gr < 80) {
        ++red;
        first_red = std::min(first_red, x);
      }
    }
    return std::array<int32_t, 4>{white, red, first_white, first_red};
  };
  graphics::DrawText(g, 20, 0, "I", -1, -1);
  const auto outlined = classify(16);
  EXPECT_GT(outlined[0], 0) << "core";
  EXPECT_GE(outlined[1], 2) << "outline on both sides";
  EXPECT_LT(outlined[3], outlined[2]) << "the outline lies outside the core";
  EXPECT_EQ(g.shaders.Applied(), nullptr) << "the SDF shader is unbound after drawing";

  g.targets.Clear(kTextClear, 1.0f, 0, graphics::kClearColour);
  font.effects.enabled = false;
  graphics::DrawText(g, 20, 0, "I", -1, -1);
  const auto plain = classify(16);
  EXPECT_GT(plain[0], 0);
  EXPECT_EQ(plain[1], 0);
}

}  // namespace
