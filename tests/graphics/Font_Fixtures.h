#pragma once
// Fonts for the text tests: a data-file font of fixed advances built with the wad library and
// read through the font table, its glyphs solid blocks on a sheet page of their own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "tests/support/File_Bytes.h"
#include "tools/wad/Wad_Fonts.h"
#include "tools/wad/Wad_Header.h"

namespace font_test {

// Reads a face file whole (the font table's file reader for tests: names are paths).
inline bool ReadFace(const std::string& p_name, std::vector<uint8_t>* out_bytes) {
  return ::testing_support::ReadFileBytes(p_name, out_bytes);
}

// A glyph of the fixture font: every one is a solid block of its width and height.
struct Glyph {
  char ch;
  int16_t shift, width, height;
};

// Writes a file holding one font of p_glyphs (placed left to right on one sheet row) and
// loads it into the table as font 0. The sheet page is made first, so the entry can name it.
class FontFile {
 public:
  FontFile(graphics::Graphics& p_graphics, const std::vector<Glyph>& p_glyphs, int32_t p_line_height,
           float p_scale_x = 1.0f, float p_scale_y = 1.0f) {
    int16_t x = 1;
    for (const Glyph& g : p_glyphs) {
      m_spec.glyphs.push_back({uint16_t(uint8_t(g.ch)), x, 1, g.width, g.height, g.shift, 0, 0, {}});
      x = int16_t(x + g.width + 2);
    }
    m_sheet_width = x;
    const int32_t page = MakeSheet(p_graphics);
    wad::WadWriter writer;
    const wad::Label entry = writer.NewLabel();
    wad::TexturePageEntryDesc desc;
    desc.width = desc.crop_width = desc.full_width = int16_t(m_sheet_width);
    desc.height = desc.crop_height = desc.full_height = 16;
    desc.page = int16_t(page);
    desc.at = entry;
    wad::AddTexturePageEntries(writer, {desc});
    m_spec.name = "fnt_test";
    m_spec.face = "Blocks";
    m_spec.sheet = entry;
    m_spec.line_height = p_line_height;
    m_spec.scale_x = p_scale_x;
    m_spec.scale_y = p_scale_y;
    writer.AddChunk("FONT", wad::BuildFontChunk(writer, std::vector<std::optional<wad::FontSpec>>{m_spec}));
    file = writer.Finish();
    EXPECT_TRUE(file.Ok()) << file.error;
    for (const wad::ChunkPlace& place : file.chunks) {
      if (place.tag != "FONT") continue;
      platform::ByteReader all(file.bytes);
      EXPECT_TRUE(
          p_graphics.fonts.LoadChunk(all.SubView(place.offset + 8, place.size), all, writer.FormatVersion()));
    }
  }

  wad::WadFile file;

 private:
  // White blocks on a transparent sheet, 16 pixels high.
  int32_t MakeSheet(graphics::Graphics& p_graphics) {
    std::vector<uint32_t> pixels(size_t(m_sheet_width) * 16, 0x00FFFFFF);
    for (const wad::FontGlyphSpec& g : m_spec.glyphs)
      for (int y = g.y; y < g.y + g.height; ++y)
        for (int x = g.x; x < g.x + g.width; ++x)
          pixels[size_t(y) * size_t(m_sheet_width) + size_t(x)] = 0xFFFFFFFF;
    return p_graphics.texture_pages.CreateFromPixels(m_sheet_width, 16, pixels.data(), pixels.size() * 4,
                                                     graphics::kFormatRgba8);
  }

  wad::FontSpec m_spec;
  int32_t m_sheet_width = 0;
};

}  // namespace font_test
