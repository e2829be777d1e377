#pragma once
// Builders of fonts for game data files: the "FONT" chunk (records in the layout of the file's
// format version, glyphs sorted by character) and bitmap fonts rendered with FreeType from a
// TrueType face onto a glyph sheet, as the demo's placeholder fonts are made at build time.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/wad/Wad_Writer.h"

namespace wad {

struct FontGlyphSpec {
  uint16_t ch = 0;
  int16_t x = 0, y = 0, width = 0, height = 0, shift = 0, offset = 0, yoffset = 0;
  std::vector<std::pair<int16_t, int16_t>> kerning;  // {preceding character, amount}
};

struct FontSpec {
  std::string name;  // the asset name
  std::string face;  // the typeface name
  float size = 12;
  bool bold = false, italic = false;
  uint32_t first = 32, last = 127;
  uint8_t char_set = 1;
  uint8_t anti_alias = 2;      // stored + 1; 0 leaves the level unset
  std::optional<Label> sheet;  // the texture-page entry holding the glyphs
  float scale_x = 1, scale_y = 1;
  int32_t ascender_offset = 0, ascender = 0, sdf_spread = 0, line_height = 0;
  std::vector<FontGlyphSpec> glyphs;
};

// The "FONT" chunk for the writer's format version; an absent entry is an empty slot.
[[nodiscard]] Blob BuildFontChunk(WadWriter& p_writer, std::span<const std::optional<FontSpec>> p_fonts);

// A bitmap font of the characters p_first to p_last of a TrueType face at p_size (96 dots per
// inch), glyphs packed in rows on a sheet of 32-bit pixels (white, alpha = coverage, red lowest).
struct RenderedFont {
  FontSpec spec;  // glyph places relative to the sheet; no sheet label yet
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
};
[[nodiscard]] std::optional<RenderedFont> RenderBitmapFont(const std::vector<uint8_t>& p_face, float p_size,
                                                           uint32_t p_first, uint32_t p_last,
                                                           std::string* out_error);

}  // namespace wad
