// Text layout and measuring with a data-file font of known advances: line splitting (breaks,
// pairs, wrapping, the unfit case), widths with spacing and scale, heights, and text items
// (space collapsing, wrapping, justification, alignment). No device is needed.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "runner/script/Code_StackTrace.h"
#include "runner/script/Script.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/graphics/Font_Fixtures.h"

namespace {

using graphics::CFontTS;
using graphics::TStringList;

// Advances: letters 6, 'W' 20, space 4; line height 15.
const std::vector<font_test::Glyph> kLayoutGlyphs = {{' ', 4, 0, 0}, {'a', 6, 5, 8}, {'b', 6, 5, 8},
                                                     {'c', 6, 5, 8}, {'d', 6, 5, 8}, {'W', 20, 18, 8}};

std::vector<std::u32string> Lines(const TStringList& p_list) {
  std::vector<std::u32string> lines;
  for (size_t i = 0; i < p_list.Count(); ++i)
    lines.emplace_back(reinterpret_cast<const char32_t*>(p_list.Text(i)));
  return lines;
}

struct LayoutFixture {
  LayoutFixture() : font_file(*r.graphics, kLayoutGlyphs, 15) {}
  CFontTS& font() { return *r.graphics->fonts.Find(0); }

  gal_test::Renderer r{"null"};
  font_test::FontFile font_file;
};

TEST(TextLayout, SplitLinesAtBreaksAndWidths) {
  LayoutFixture f;
  ASSERT_NE(f.r.graphics->fonts.Find(0), nullptr);
  const struct {
    const char* text;
    int32_t width;
    std::vector<std::u32string> lines;
  } cases[] = {
      {"ab\r\ncd", -1, {U"ab", U"cd"}},
      {"ab\n\rcd", -1, {U"ab", U"cd"}},
      {"ab\n\ncd", -1, {U"ab", U"", U"cd"}},
      {"ab\r\n\rcd", -1, {U"ab", U"", U"cd"}},
      {"ab\r\r", -1, {U"ab", U""}},
      {"ab\n", -1, {U"ab"}},
      {"", -1, {}},
      {"abc", 10, {U"abc"}},          // a word is never split
      {"ab cd", 10, {U"ab", U"cd"}},  // the space at the wrap is dropped
      {"ab cd", 100, {U"ab cd"}},
      {"abcd abcd", 30, {U"abcd", U"abcd"}},
      {"ab\nWa", 10, {U"ab"}},  // W alone is wider: splitting stops
  };
  for (const auto& c : cases) {
    TStringList list;
    testing::internal::CaptureStdout();
    graphics::TextSplitLines(f.font(), c.text, c.width, list);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Lines(list), c.lines) << '"' << c.text << "\" width " << c.width;
    const bool unfit = std::string(c.text) == "ab\nWa";
    EXPECT_EQ(printed.find("with width 10 - unable to fit") != std::string::npos, unfit) << printed;
  }
}

// The unfit text names the script call stack, innermost frame first.
TEST(TextLayout, UnfitTextCarriesTheCallStack) {
  LayoutFixture f;
  const script::FrameScope outer("gml_Script_outer", 3);
  script::FrameScope inner("gml_Script_inner", 12);
  TStringList list;
  testing::internal::CaptureStdout();
  graphics::TextSplitLines(f.font(), "W", 10, list);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("string \"W\" with width 10 - unable to fit\n"
                         "callstack - gml_Script_inner (line 12)\ngml_Script_outer (line 3)\n"),
            std::string::npos)
      << printed;
}

TEST(TextLayout, WidthsAndHeights) {
  LayoutFixture f;
  CFontTS& font = f.font();
  const struct {
    const char* text;
    int32_t separation, width;
    int32_t string_width, string_height;
  } cases[] = {
      {"", -1, -1, 0, 0},        {"ab", -1, -1, 12, 15},
      {"a\nb", -1, -1, 6, 30},   {"ab\nabc\na", 20, -1, 18, 15 + 2 * 20},
      {"ab cd", -1, 10, 12, 30}, {"a\xe2\x96\xaf", -1, -1, 6, 15},  // no glyph and no fallback: 0 wide
  };
  for (const auto& c : cases) {
    EXPECT_EQ(graphics::GetStringWidth(font, c.text, c.width), c.string_width) << c.text;
    EXPECT_EQ(graphics::StringHeight(font, c.text, c.separation, c.width), c.string_height) << c.text;
  }
  // Truncation after every step: 6 x 1.5 = 9, + 2.5 = 11, + 9 = 20 (not 20.5); unscaled sums.
  font.scale_x = 1.5f;
  const uint32_t ab[] = {'a', 'b', 0};
  EXPECT_EQ(font.TextWidth(ab, 2.5f), 20);
  EXPECT_FLOAT_EQ(font.TextWidthN(ab, 2, 2.5f), 20.5f);
  EXPECT_FLOAT_EQ(font.TextWidthN(ab, 1, 2.5f), 9.0f);
  EXPECT_EQ(font.LineHeight(), 15);
}

TEST(TextLayout, TextItemsCollapseWrapAndJustify) {
  LayoutFixture f;
  CFontTS& font = f.font();
  TStringList list;
  float max_width = 0, total_height = 0;
  graphics::TextItemLayout(font, "a   b", list, 200, 100, 0, true, 0, 0, 0, &max_width, &total_height);
  EXPECT_EQ(Lines(list), (std::vector<std::u32string>{U"a b"}));
  EXPECT_FLOAT_EQ(list.lines[0].width, 6 + 4 + 6);

  // Frame 40: "aa bb" (28) fits, "cc" does not; justified lines stretch except each paragraph's
  // last; the second paragraph starts after the paragraph spacing.
  graphics::TextItemLayout(font, "aa bb cc\ndd", list, 40, 100, 3, true, 0, 2, 5, &max_width, &total_height);
  EXPECT_EQ(Lines(list), (std::vector<std::u32string>{U"aa bb", U"cc", U"dd"}));
  const struct {
    float y, width, gap_extra;
    bool last_line;
  } expected[] = {{0, 28, 12, false}, {17, 12, 0, true}, {39, 12, 0, true}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(list.lines[i].y, expected[i].y) << i;
    EXPECT_FLOAT_EQ(list.lines[i].width, expected[i].width) << i;
    EXPECT_FLOAT_EQ(list.lines[i].gap_extra, expected[i].gap_extra) << i;
    EXPECT_EQ(list.lines[i].last_line, expected[i].last_line) << i;
  }
  EXPECT_FLOAT_EQ(total_height, 39 + 17 + 5 - 2 - 5);
  EXPECT_FLOAT_EQ(max_width, 28);

  // Centred and bottom-aligned: x by the frame, y moved down by what the frame leaves.
  graphics::TextItemLayout(font, "ab", list, 40, 100, 0x201, true, 0, 0, 0, &max_width, &total_height);
  EXPECT_FLOAT_EQ(list.lines[0].x, 14);
  EXPECT_FLOAT_EQ(list.lines[0].y, 85);
  // Without wrap: no vertical alignment; horizontal by the widest line.
  graphics::TextItemLayout(font, "ab\nabcd", list, 40, 100, 0x202, false, 0, 0, 0, &max_width, &total_height);
  EXPECT_FLOAT_EQ(list.lines[0].x, 12);
  EXPECT_FLOAT_EQ(list.lines[0].y, 0);

  graphics::TextItemLayout(font, "", list, 40, 100, 0, true, 0, 3, 4, &max_width, &total_height);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_FLOAT_EQ(total_height, -7);
}

// A wrapped paragraph that is empty or all spaces makes no line but takes a line's height, the
// line spacing and the paragraph spacing: "b" sits at 17 + 5 for "a" and 17 + 5 for the gap.
TEST(TextLayout, EmptyWrappedParagraphsTakeAWholeLine) {
  LayoutFixture f;
  TStringList list;
  float max_width = 0, total_height = 0;
  for (const char* text : {"a\n\nb", "a\n   \nb", "a\r\n\r\nb"}) {
    graphics::TextItemLayout(f.font(), text, list, 0, 100, 0, true, 0, 2, 5, &max_width, &total_height);
    ASSERT_EQ(Lines(list), (std::vector<std::u32string>{U"a", U"b"})) << text;
    EXPECT_FLOAT_EQ(list.lines[0].y, 0) << text;
    EXPECT_FLOAT_EQ(list.lines[1].y, 44) << text;
    EXPECT_FLOAT_EQ(total_height, 44 + 17 + 5 - 2 - 5) << text;
  }
}

TEST(TextLayout, TextStateAlignmentAndFonts) {
  LayoutFixture f;
  graphics::TextState& text = f.r.graphics->text;
  const struct { int32_t code, stored; } aligns[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {5, 0}, {-1, 0}};
  for (const auto& a : aligns) {
    text.SetHAlign(a.code);
    text.SetVAlign(a.code);
    EXPECT_EQ(int32_t(text.GetHAlign()), a.stored) << a.code;
    EXPECT_EQ(int32_t(text.GetVAlign()), a.stored) << a.code;
  }
  text.SetCurrentFont(0, f.r.graphics->fonts);
  EXPECT_EQ(&text.DrawFont(*f.r.graphics), &f.font());
  EXPECT_TRUE(f.r.graphics->fonts.Delete(0));
  EXPECT_NE(&text.DrawFont(*f.r.graphics), nullptr) << "a deleted font falls back to the built-in one";
  EXPECT_EQ(text.DrawFont(*f.r.graphics).GetAdvance('W'), 9);
  text.SetCurrentFont(7, f.r.graphics->fonts);
  EXPECT_EQ(text.CurrentFont(), -1);
}

// A game's end leaves the built-in font current, the text aligned left and top, and the draw
// colour the game's default at full alpha.
TEST(TextLayout, GameEndResetsTextAndDrawColour) {
  LayoutFixture f;
  graphics::Graphics& g = *f.r.graphics;
  g.text.SetCurrentFont(0, g.fonts);
  g.text.SetHAlign(2);
  g.text.SetVAlign(1);
  g.draw.SetColour(0x123456);
  g.draw.SetAlpha(0.25f);
  graphics::Text_Reset(g, 0xAB00CDEF);
  EXPECT_EQ(g.text.CurrentFont(), -1);
  EXPECT_EQ(g.text.GetHAlign(), graphics::HAlign::Left);
  EXPECT_EQ(g.text.GetVAlign(), graphics::VAlign::Top);
  EXPECT_EQ(g.draw.ColourWord(), 0xFF00CDEFu);
  EXPECT_EQ(g.draw.AlphaByte(), 255u);
}

// A glyph is found by its code before and after glyphs are added: the first of two with the same
// code, codes past the indexed range, the fallback for a missing code, and a glyph added in front
// of the others (every later glyph moves) or for a code that had none.
TEST(TextLayout, GlyphLookUpFollowsTheGlyphList) {
  auto glyph = [](uint16_t p_ch, int16_t p_shift) {
    graphics::FontGlyph made;
    made.ch = p_ch;
    made.shift = p_shift;
    return made;
  };
  CFontTS font;
  font.glyphs = {glyph('A', 1), glyph('B', 2), glyph('B', 3), glyph(200, 4), glyph(0x25AF, 5)};
  struct Case {
    uint32_t ch;
    int16_t shift;  // of the glyph found
  };
  auto expect = [&](std::initializer_list<Case> p_cases) {
    for (const Case& c : p_cases) {
      const graphics::FontGlyph* found = font.GetGlyph(c.ch, false);
      ASSERT_NE(found, nullptr) << c.ch;
      EXPECT_EQ(found->shift, c.shift) << c.ch;
    }
  };
  expect({{'A', 1}, {'B', 2}, {200, 4}, {'Z', 5}, {0x10FFFD, 5}, {0x25AF, 5}});
  font.glyphs.insert(font.glyphs.begin(), glyph('!', 6));
  font.glyphs.insert(font.glyphs.begin() + 4, glyph('C', 7));
  expect({{'!', 6}, {'A', 1}, {'B', 2}, {'C', 7}, {200, 4}, {'Z', 5}});
  font.glyphs.clear();
  EXPECT_EQ(font.GetGlyph('A', false), nullptr) << "no glyph and no fallback";
}

}  // namespace
