// Font records and bitmap fonts rendered from TrueType faces.
#include "tools/wad/Wad_Fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>

namespace wad {

// Writes the slot table first and the records after it, joined by labels. An empty slot gets a
// label too, which is neither referred to nor bound, so that records[i] belongs to p_fonts[i].
Blob BuildFontChunk(WadWriter& p_writer, std::span<const std::optional<FontSpec>> p_fonts) {
  const bool current = p_writer.FormatVersion() >= 17;
  Blob chunk;
  std::vector<Label> records;
  chunk.U32(uint32_t(p_fonts.size()));
  for (const std::optional<FontSpec>& font : p_fonts) {
    records.push_back(p_writer.NewLabel());
    chunk.Ref(font ? Offset::At(records.back()) : Offset::None());
  }
  for (size_t i = 0; i < p_fonts.size(); ++i) {
    if (!p_fonts[i]) continue;
    FontSpec font = *p_fonts[i];
    // Sorts a copy, so the caller's spec keeps its order; glyphs with equal characters stay in the
    // order given.
    std::stable_sort(font.glyphs.begin(), font.glyphs.end(),
                     [](const FontGlyphSpec& a, const FontGlyphSpec& b) { return a.ch < b.ch; });
    std::vector<Label> glyphs;
    chunk.Bind(records[i]);
    chunk.Text(font.name);
    chunk.Text(font.face);
    // Before version 17 the size is a whole number and loses its fraction: 12.5 is stored as 12.
    if (current)
      chunk.F32(font.size);
    else
      chunk.I32(int32_t(font.size));
    chunk.U32(font.bold ? 1 : 0);
    chunk.U32(font.italic ? 1 : 0);
    // Three values share this word: first in the low 16 bits, char_set in the next 8 and
    // anti_alias in the top 8. The defaults 32, 1 and 2 give 0x02010020.
    chunk.U32((font.first & 0xFFFF) | uint32_t(font.char_set) << 16 | uint32_t(font.anti_alias) << 24);
    chunk.U32(font.last);
    chunk.Ref(font.sheet ? Offset::At(*font.sheet) : Offset::None());
    chunk.F32(font.scale_x);
    chunk.F32(font.scale_y);
    if (current) {
      chunk.I32(font.ascender_offset);
      chunk.I32(font.ascender);
      chunk.I32(font.sdf_spread);
      chunk.I32(font.line_height);
    }
    chunk.U32(uint32_t(font.glyphs.size()));
    for (size_t g = 0; g < font.glyphs.size(); ++g) {
      glyphs.push_back(p_writer.NewLabel());
      chunk.Ref(Offset::At(glyphs.back()));
    }
    for (size_t g = 0; g < font.glyphs.size(); ++g) {
      const FontGlyphSpec& glyph = font.glyphs[g];
      chunk.Bind(glyphs[g]);
      chunk.U16(glyph.ch);
      for (int16_t value :
           {glyph.x, glyph.y, glyph.width, glyph.height, glyph.shift, glyph.offset, glyph.yoffset})
        chunk.I16(value);
      chunk.I16(int16_t(glyph.kerning.size()));
      for (const auto& [other, amount] : glyph.kerning) {
        chunk.I16(other);
        chunk.I16(amount);
      }
      chunk.Align(2);
    }
    // A glyph without kerning takes 18 bytes, so a record with one such glyph needs two bytes of
    // padding before the next.
    chunk.Align(4);
  }
  return chunk;
}

namespace {

struct Library {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Library() {
    // The face goes first, because FT_Done_FreeType also destroys the library's remaining faces.
    // The null checks cover an opening that stopped halfway.
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

// Rounds 26.6 fixed point up to whole pixels: 64 gives 1, 65 gives 2.
int32_t Ceil64(FT_Pos p_value) {
  return int32_t((p_value + 63) >> 6);
}

}  // namespace

// Places the glyphs in one pass and paints them in a second, since the sheet's height is known
// only after the last row. out_error must point to a string; it is written only on failure.
std::optional<RenderedFont> RenderBitmapFont(const std::vector<uint8_t>& p_face, float p_size,
                                             uint32_t p_first, uint32_t p_last, std::string* out_error) {
  Library ft;
  // Each call needs the one before it. A size of 12 points at 96 dots per inch makes 16 pixels.
  if (FT_Init_FreeType(&ft.library) != 0 ||
      FT_New_Memory_Face(ft.library, p_face.data(), FT_Long(p_face.size()), 0, &ft.face) != 0 ||
      FT_Set_Char_Size(ft.face, 0, FT_F26Dot6(p_size * 64), 96, 96) != 0) {
    *out_error = "the face cannot be read";
    return std::nullopt;
  }
  RenderedFont font;
  font.spec.size = p_size;
  font.spec.first = p_first;
  font.spec.last = p_last;
  const int32_t ascender = Ceil64(ft.face->size->metrics.ascender);
  const int32_t line_height = Ceil64(ft.face->size->metrics.height);
  font.spec.ascender = ascender;
  font.spec.line_height = line_height;
  constexpr int32_t kGap = 2;
  constexpr int32_t kRowWidth = 256;
  struct Placed {
    FontGlyphSpec glyph;
    std::vector<uint8_t> coverage;
    int32_t pitch = 0, left = 0, top = 0, rows = 0, columns = 0;
  };
  std::vector<Placed> placed;
  int32_t x = kGap, y = kGap;
  for (uint32_t ch = p_first; ch <= p_last; ++ch) {
    // Index 0 means the face lacks the character, which then gets no glyph record.
    if (FT_Get_Char_Index(ft.face, ch) == 0 || FT_Load_Char(ft.face, ch, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = ft.face->glyph;
    Placed p;
    p.columns = int32_t(slot->bitmap.width);
    p.rows = int32_t(slot->bitmap.rows);
    p.pitch = slot->bitmap.pitch;
    // The next load reuses the slot's bitmap, so the coverage is copied now, without any padding
    // between rows.
    for (int32_t row = 0; row < p.rows; ++row)
      p.coverage.insert(p.coverage.end(), slot->bitmap.buffer + row * p.pitch,
                        slot->bitmap.buffer + row * p.pitch + p.columns);
    p.glyph.ch = uint16_t(ch);
    p.glyph.shift = int16_t(Ceil64(slot->advance.x));
    p.glyph.offset = int16_t(slot->bitmap_left);
    p.glyph.width = int16_t(p.columns);
    // Each glyph's image runs from the line's top, so its y offset is 0 and its height covers
    // the ascender above the ink.
    p.top = std::max(0, ascender - slot->bitmap_top);
    p.glyph.height = int16_t(p.columns > 0 ? p.top + p.rows : 0);
    // A 10-column glyph still fits at x = 244, as 244 + 10 + 2 is exactly 256; at 245 it starts a
    // new row.
    if (x + p.columns + kGap > kRowWidth) {
      x = kGap;
      y += line_height + kGap;
    }
    p.glyph.x = int16_t(x);
    p.glyph.y = int16_t(y);
    x += p.columns + kGap;
    placed.push_back(std::move(p));
  }
  font.width = kRowWidth;
  font.height = uint32_t(y + line_height + kGap);
  font.pixels.assign(size_t(font.width) * font.height, 0x00FFFFFF);
  for (const Placed& p : placed) {
    for (int32_t row = 0; row < p.rows; ++row) {
      const int32_t ty = p.glyph.y + p.top + row;
      // Ink deeper than the row and its gap is left out, or it would run into the glyphs of the
      // next row.
      if (ty >= int32_t(font.height) || p.top + row >= line_height + kGap) continue;
      for (int32_t column = 0; column < p.columns; ++column)
        font.pixels[size_t(ty) * font.width + size_t(p.glyph.x + column)] =
            0x00FFFFFFu | uint32_t(p.coverage[size_t(row * p.columns + column)]) << 24;
    }
    font.spec.glyphs.push_back(p.glyph);
  }
  return font;
}

}  // namespace wad
