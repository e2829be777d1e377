// FreeType fonts and their glyph cache: load-time metrics and limits, lazy rendering into a grid
// of cells, the reset a taller glyph causes, eviction of the oldest cell, a glyph larger than the
// cache, and the SDF mode switch.
#include "runner/graphics/Glyph_Cache.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/gal/Gal_Fixture.h"
#include "tests/graphics/Font_Fixtures.h"

namespace {

using graphics::CFontTS;
using graphics::FontGlyph;
using graphics::GlyphCache;

constexpr char kFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct CacheFixture {
  CacheFixture() {
    r.graphics->fonts.Init();
    r.graphics->fonts.read_font_file = font_test::ReadFace;
  }
  CFontTS* Add(float p_size, int32_t p_first = 32, int32_t p_last = 127) {
    const int32_t index = r.graphics->fonts.Add(kFace, p_size, false, false, p_first, p_last);
    return r.graphics->fonts.Find(index);
  }
  gal_test::Renderer r{"null"};
};

TEST(GlyphCache, LoadingAFaceAndItsLimits) {
  CacheFixture f;
  const int32_t count = f.r.graphics->fonts.Count();
  testing::internal::CaptureStdout();
  EXPECT_EQ(f.r.graphics->fonts.Add("/nonexistent/face.ttf", 12, false, false, 32, 127), -1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "FreeType :: unable to find font file /nonexistent/face.ttf"),
            std::string::npos);
  EXPECT_EQ(f.r.graphics->fonts.Count(), count) << "a failed add leaves no slot";

  CFontTS* font = f.Add(16, -5, 300);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->first, 0u);
  EXPECT_EQ(font->last, 255u);
  EXPECT_STREQ(f.r.graphics->fonts.GetName(count), ("__newfont" + std::to_string(count)).c_str());
  EXPECT_TRUE(font->IsFreeType());
  EXPECT_GT(font->line_height, 16);
  bool sorted = true;
  for (size_t i = 1; i < font->glyphs.size(); ++i)
    sorted = sorted && font->glyphs[i - 1].ch <= font->glyphs[i].ch;
  EXPECT_TRUE(sorted);
  const FontGlyph* v = font->GetGlyph('V', false);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->x, -1) << "measuring does not render";
  const FontGlyph* a = font->GetGlyph('A', false);
  EXPECT_NE(CFontTS::FindKerning('V', *a), nullptr) << "the pair V A is kerned in this face";
  EXPECT_EQ(font->GetGlyph(0x10FFFD, false), font->GetGlyph(0x25AF, false)) << "a missing code falls back";

  EXPECT_TRUE(f.r.graphics->fonts.Delete(count));
  EXPECT_FALSE(f.r.graphics->fonts.Exists(count));
  EXPECT_STREQ(f.r.graphics->fonts.GetName(count), "<undefined>");
  EXPECT_EQ(f.r.graphics->fonts.Add(kFace, 12, false, false, 32, 127), count + 1) << "slots are not reused";
}

TEST(GlyphCache, CellsResetsAndEviction) {
  CacheFixture f;
  f.r.graphics->fonts.texture_page_size = 64;
  CFontTS* font = f.Add(12);
  ASSERT_NE(font, nullptr);
  GlyphCache& cache = *font->Cache();
  EXPECT_EQ(cache.CellCount(), 0u) << "no grid before the first glyph";

  FontGlyph* dot = font->GetGlyph('.', true);
  ASSERT_GE(dot->x, 0);
  const int32_t step_x = cache.CellWidth() + 4;
  EXPECT_EQ((dot->x - 2) % step_x, 0) << "cells start at 2 and are 4 pixels apart";
  uint32_t ink = 0;
  for (int32_t y = dot->y; y < dot->y + dot->height; ++y)
    for (int32_t x = dot->x; x < dot->x + dot->width; ++x) ink = std::max(ink, cache.Pixel(x, y) >> 24);
  EXPECT_GT(ink, 128u) << "the dot is rendered";

  FontGlyph* tall = font->GetGlyph('|', true);
  EXPECT_EQ(dot->x, -1) << "a taller glyph resets the cache";
  EXPECT_GE(tall->x, 0);
  EXPECT_GE(cache.CellHeight(), tall->height);

  // More distinct glyphs than cells: each lands in a cell when fetched; the oldest are evicted
  // and no two cached glyphs share a cell.
  // The first round settles the cell size (wider and taller glyphs reset the grid); in the
  // second every glyph is evicted in turn.
  for (int round = 0; round < 2; ++round)
    for (const char* ch = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"; *ch != 0; ++ch)
      ASSERT_GE(font->GetGlyph(uint32_t(*ch), true)->x, 0) << *ch;
  std::set<std::pair<int, int>> places;
  size_t cached = 0;
  for (const FontGlyph& glyph : font->glyphs) {
    if (glyph.x == -1 || glyph.width * glyph.height == 0) continue;  // the leading space is never cached
    ++cached;
    places.insert({glyph.x, glyph.y});
  }
  EXPECT_LT(cache.CellCount(), 52u);
  EXPECT_EQ(cached, cache.CellCount());
  EXPECT_EQ(places.size(), cached);
  EXPECT_EQ(font->GetGlyph('a', false)->x, -1) << "the oldest glyph gave its cell away";
  tall = font->GetGlyph('|', true);
  ASSERT_GE(tall->x, 0);

  font->EnableSDF(true);
  EXPECT_EQ(tall->x, -1) << "switching SDF mode resets the cache";
  tall = font->GetGlyph('|', true);
  ASSERT_GE(tall->x, 0);
  font->EnableSDF(true);
  EXPECT_GE(tall->x, 0) << "switching it on again changes nothing";
}

TEST(GlyphCache, AGlyphLargerThanTheCacheIsReportedAndSkipped) {
  CacheFixture f;
  f.r.graphics->fonts.texture_page_size = 16;
  CFontTS* font = f.Add(48);
  ASSERT_NE(font, nullptr);
  for (int attempt = 0; attempt < 2; ++attempt) {
    testing::internal::CaptureStdout();
    const FontGlyph* glyph = font->GetGlyph('W', true);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR: Font cache too small for font glyph"),
              std::string::npos)
        << attempt;
    EXPECT_EQ(glyph->x, -1);
  }
}

}  // namespace
