// The built-in default font: the printable ASCII characters 32 to 127 of a monospaced face at
// size 11, 9 pixels apart, rendered with FreeType onto a glyph sheet of its own the first time
// it is needed. Without the face the font still measures (every advance 9) and draws nothing.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"

namespace graphics {

namespace {

constexpr const char kFacePath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr uint32_t kFirst = 32;
constexpr uint32_t kLast = 127;
constexpr int32_t kAdvance = 9;
constexpr int32_t kColumns = 16;
constexpr int32_t kGap = 2;  // transparent pixels between glyphs (quads take a one-pixel border)

// Empty without the face.
std::vector<uint8_t> ReadFace() {
  return platform::ReadRegularFile(kFacePath, platform::kAnyFileSize).bytes;
}

// Renders the glyphs into a sheet, filling in their places and the font's line height; the
// sheet's texture page, or -1.
int32_t RenderSheet(Graphics& p_graphics, CFontTS& p_font, FT_Face p_face) {
  const int32_t ascender = Ceil26Dot6(p_face->size->metrics.ascender);
  const int32_t height = Ceil26Dot6(p_face->size->metrics.height);
  const int32_t rows = int32_t(p_font.glyphs.size() + kColumns - 1) / kColumns;
  const int32_t width = kColumns * (kAdvance + kGap) + kGap;
  const int32_t sheet_height = rows * (height + kGap) + kGap;
  std::vector<uint32_t> pixels(size_t(width) * size_t(sheet_height), 0x00FFFFFF);
  for (size_t i = 0; i < p_font.glyphs.size(); ++i) {
    FontGlyph& glyph = p_font.glyphs[i];
    glyph.x = int16_t(kGap + int32_t(i % kColumns) * (kAdvance + kGap));
    glyph.y = int16_t(kGap + int32_t(i / kColumns) * (height + kGap));
    glyph.width = kAdvance;
    glyph.height = int16_t(height);
    if (FT_Load_Char(p_face, glyph.ch, FT_LOAD_RENDER) != 0) continue;
    const FT_Bitmap& bitmap = p_face->glyph->bitmap;
    for (int32_t row = 0; row < int32_t(bitmap.rows); ++row) {
      const int32_t y = ascender - p_face->glyph->bitmap_top + row;
      if (y < 0 || y >= height) continue;
      for (int32_t column = 0; column < int32_t(bitmap.width); ++column) {
        const int32_t x = p_face->glyph->bitmap_left + column;
        if (x < 0 || x >= kAdvance) continue;
        const uint8_t coverage = bitmap.buffer[row * bitmap.pitch + column];
        pixels[size_t(glyph.y + y) * size_t(width) + size_t(glyph.x + x)] = 0x00FFFFFFu | uint32_t(coverage)
                                                                                              << 24;
      }
    }
  }
  p_font.line_height = height;
  p_font.ascender = ascender;
  const int32_t page = p_graphics.texture_pages.CreateFromPixels(width, sheet_height, pixels.data(),
                                                                 pixels.size() * 4, kFormatRgba8);
  if (page < 0) return -1;
  auto entry = std::make_unique<TPageEntry>();
  *entry = TPageEntry{0,
                      0,
                      int16_t(width),
                      int16_t(sheet_height),
                      0,
                      0,
                      int16_t(width),
                      int16_t(sheet_height),
                      int16_t(width),
                      int16_t(sheet_height),
                      int16_t(page)};
  p_font.owned_sheet = std::move(entry);
  p_font.sheet = p_font.owned_sheet.get();
  return page;
}

}  // namespace

CFontTS& TextState::BuiltinFont(Graphics& p_graphics) {
  if (m_builtin) return *m_builtin;
  auto font = std::make_unique<CFontTS>();
  font->name = "DejaVu Sans Mono";
  font->size = 11;
  font->bold = true;
  font->first = kFirst;
  font->last = kLast;
  font->char_set = 1;
  font->anti_alias = 2;
  for (uint32_t ch = kFirst; ch <= kLast; ++ch) {
    FontGlyph glyph;
    glyph.ch = uint16_t(ch);
    glyph.shift = kAdvance;
    font->glyphs.push_back(glyph);
  }
  p_graphics.fonts.EnsureLibrary();
  FT_Library library = p_graphics.fonts.FreeType().library;
  std::vector<uint8_t> face_bytes = ReadFace();
  FT_Face face = nullptr;
  if (library != nullptr && !face_bytes.empty() &&
      FT_New_Memory_Face(library, face_bytes.data(), FT_Long(face_bytes.size()), 0, &face) == 0) {
    if (FT_Set_Char_Size(face, 0, 11 * 64, CFontTS::kRasterDpi, CFontTS::kRasterDpi) == 0)
      static_cast<void>(RenderSheet(p_graphics, *font, face));
    FT_Done_Face(face);
  }
  if (font->line_height == 0) font->line_height = 17;
  m_builtin = std::move(font);
  return *m_builtin;
}

}  // namespace graphics
