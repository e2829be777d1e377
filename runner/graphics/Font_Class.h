#pragma once
// One font (`CFontTS`): its glyph records sorted by character, its metrics, where its glyph
// images come from (a glyph sheet on a texture page, or the glyph cache of a FreeType face), and
// its distance-field and effect settings.
//
// Kinds: fonts of the game data file (glyphs on a sheet), the built-in default font (its own
// sheet), FreeType fonts loaded at run time (glyph images rendered on first use into the font's
// glyph cache), and sprite fonts, whose glyphs are the frames of a sprite (a glyph's `width`
// holds its frame). A font whose construction failed has `valid` false and is discarded by the
// font table at once.
//
// Invariants: `glyphs` is sorted by ascending character code and never changes order after
// construction; a FreeType glyph is in the cache exactly when its x and y are not -1.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runner/graphics/Sprite_Source.h"
#include "runner/platform/Platform.h"

namespace graphics {

class Graphics;
class GlyphCache;
struct TPageEntry;

struct FontKerningPair {
  int16_t other = 0;   // the preceding character
  int16_t amount = 0;  // added to the pen when that character precedes this glyph
};

struct FontGlyph {
  uint16_t ch = 0;
  int16_t x = 0, y = 0;  // place on the sheet (relative to its entry) or in the cache texture
  int16_t width = 0, height = 0;
  int16_t shift = 0;                     // horizontal advance
  int16_t offset = 0;                    // pen to the glyph's left edge
  int16_t yoffset = 0;                   // line top to the glyph's top edge
  std::vector<FontKerningPair> kerning;  // sorted by preceding character
};

struct FontEffectParams {
  bool enabled = false;
  float thickness = 0;
  uint32_t core_colour = 0xFFFFFFFF;
  float core_alpha = 1;
  bool glow_enable = false;
  float glow_start = 0;
  float glow_end = 32;
  uint32_t glow_colour = 0xFFFFFFFF;
  float glow_alpha = 1;
  bool outline_enable = false;
  float outline_distance = 1;
  uint32_t outline_colour = 0xFFFFFFFF;
  float outline_alpha = 1;
  bool drop_shadow_enable = false;
  float drop_shadow_softness = 0;
  float drop_shadow_offset_x = 0;
  float drop_shadow_offset_y = 0;
  uint32_t drop_shadow_colour = 0xFF000000;
  float drop_shadow_alpha = 1;
};

// The font module's FreeType library and the distance-field spread new fonts take.
struct FreeTypeState;

class CFontTS {
 public:
  // The resolution FreeType faces are rasterised at, in dots per inch across and down.
  static constexpr unsigned kRasterDpi = 96;

  CFontTS();
  virtual ~CFontTS();
  CFontTS(const CFontTS&) = delete;
  CFontTS& operator=(const CFontTS&) = delete;

  // Fills the font from its record in the game data file (p_file is the whole file; the sheet
  // entry is kept as a pointer into it). False when the record does not fit the file.
  [[nodiscard]] bool LoadFromChunk(platform::ByteReader& p_file, uint32_t p_record, uint8_t p_format_version,
                                   int32_t p_default_spread);
  // Loads a TrueType or OpenType face from p_bytes (kept by the font) with its metrics and
  // kerning, and makes the glyph cache. Sets valid false on any failure (reported).
  void LoadFreeType(Graphics& p_graphics, FreeTypeState& p_freetype, std::vector<uint8_t> p_bytes);
  // A sprite font: glyph j of p_map is frame j (as many as there are frames), each as wide as
  // its frame's drawn columns when p_proportional, else as the sprite, plus p_separation; a
  // space is added when the map has none. Invalid without a sprite or frames.
  void BuildFromSprite(int32_t p_sprite, const std::vector<uint32_t>& p_map, bool p_proportional,
                       int32_t p_separation);
  [[nodiscard]] bool IsSpriteFont() const { return sprite >= 0; }

  // The glyph of p_ch, else the U+25AF glyph, else null. With p_cache_it a FreeType glyph is
  // rendered into the cache when it is not there and its cell stamped with the frame.
  [[nodiscard]] FontGlyph* GetGlyph(uint32_t p_ch, bool p_cache_it);
  [[nodiscard]] static const FontKerningPair* FindKerning(int32_t p_other, const FontGlyph& p_glyph);
  [[nodiscard]] int32_t GetAdvance(uint32_t p_ch);
  // Width in whole pixels, truncated after every step; kerning is not applied.
  [[nodiscard]] int32_t TextWidth(const uint32_t* p_text, float p_spacing);
  [[nodiscard]] float TextWidthN(const uint32_t* p_text, int32_t p_count, float p_spacing);
  [[nodiscard]] int32_t LineHeight() const { return int32_t(float(line_height) * scale_y); }

  void EnableSDF(bool p_on);
  void SetSDFSpread(int32_t p_spread);
  [[nodiscard]] bool IsFreeType() const { return m_cache != nullptr; }
  [[nodiscard]] GlyphCache* Cache() const { return m_cache.get(); }
  // The texture page the glyphs are drawn from: the sheet's page, else the cache's; -1 none.
  [[nodiscard]] int32_t GlyphTexturePage() const;
  void ReleaseTexture(Graphics& p_graphics);

  std::string name;
  const TPageEntry* sheet = nullptr;        // read in place from the game data file, or owned_sheet
  std::unique_ptr<TPageEntry> owned_sheet;  // the built-in font's sheet
  std::vector<FontGlyph> glyphs;
  float size = 12.0f;
  int32_t ascender_offset = 0;
  int32_t ascender = 0;
  int32_t sdf_spread = 8;
  FontEffectParams effects;
  int32_t char_set = 0;
  int32_t anti_alias = 0;
  uint32_t first = 32;
  uint32_t last = 128;
  int32_t sprite = -1;
  int32_t line_height = 0;
  int32_t texture = -1;  // texture page owned by the font (the glyph cache's)
  float scale_x = 1.0f, scale_y = 1.0f;
  bool bold = false, italic = false;
  bool valid = true;
  bool sdf_enabled = false;

 private:
  static constexpr uint32_t kIndexedCodes = 128;  // codes found through m_index
  static constexpr uint16_t kNotIndexed = 0xFFFF;
  void IndexGlyphs();
  // The position in glyphs of p_ch's first glyph, or glyphs.size() when it has none.
  [[nodiscard]] size_t GlyphPosition(uint32_t p_ch);

  std::vector<uint16_t> m_index;  // the first glyph's position of each code below kIndexedCodes
  std::vector<uint8_t> m_file;    // the face's bytes; outlives the face
  std::unique_ptr<GlyphCache> m_cache;
  int32_t m_tallest = 0;
};

// ceil(v / 64) of a 26.6 value: (v + 63) >> 6 with the sign kept.
[[nodiscard]] constexpr int32_t Ceil26Dot6(int64_t p_value) {
  return int32_t((p_value + 63) >> 6);
}

}  // namespace graphics
