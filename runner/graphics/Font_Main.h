#pragma once
// The font table: the fonts of the game data file's "FONT" chunk and the fonts scripts add at
// run time, the FreeType library they share, and the three distance-field shaders with the
// routine that binds one of them, with its uniforms, around the drawing of SDF text.
//
// "FONT" payload (little-endian; offsets from the start of the game data file): a count n and n
// record offsets (0 = empty slot). A record (format version 17 and later): name, typeface name,
// f32 size (negative stored as its absolute value), bold, italic, first character with the
// character set and anti-alias level + 1 in its upper bytes, last character, sheet entry offset,
// f32 x and y scale, ascender offset, ascender, SDF spread (> 0: the sheet holds distance
// fields), line height (0: the tallest glyph's), glyph count g and g glyph record offsets.
// Before version 17 the size is an i32 and the glyph count follows the scales. A glyph record:
// u16 character, i16 x, y, width, height, shift, offset, y offset, kerning pair count k, then k
// pairs {i16 preceding character, i16 amount}.
//
// Invariants: a slot holds a valid font or nothing; slots are never reused and the count never
// shrinks, except that a failed add gives its new slot back. Between `SDFBegin` and `SDFEnd`
// `m_active_kind` is the bound SDF shader's kind and a second `SDFBegin` does nothing.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runner/graphics/Font_Class.h"
#include "runner/platform/Platform.h"

struct FT_LibraryRec_;

namespace graphics {

class Graphics;
struct ShaderRecord;

struct FreeTypeState {
  FT_LibraryRec_* library = nullptr;
  int32_t current_spread = 8;  // the "bsdf" module's spread as last read or set
};

// How a font name given to font_add becomes the face's bytes. False when no file of that name can
// be read.
using FontFileReader = bool (*)(const std::string& p_name, std::vector<uint8_t>* out_bytes);
// font_add's file by name: the save area, the game's files, then the system font folder by a plain
// file name.
[[nodiscard]] bool ReadFontFile(const std::string& p_name, std::vector<uint8_t>* out_bytes);

class FontTable {
 public:
  explicit FontTable(Graphics& p_graphics) : m_graphics(p_graphics) {}
  ~FontTable();
  FontTable(const FontTable&) = delete;
  FontTable& operator=(const FontTable&) = delete;

  // Starts FreeType (once), reads the spread, and deletes every font.
  void Init();
  // Starts the FreeType library when it is not running (the built-in font may come first).
  void EnsureLibrary();
  // Shut-down: releases every font's texture and deletes every font.
  void Free();
  // Builds the table from the chunk; false, with nothing changed, when a record does not fit.
  [[nodiscard]] bool LoadChunk(platform::ByteReader p_payload, platform::ByteReader p_file,
                               uint8_t p_version);

  // font_add: a FreeType font from the named file. The new index, or -1.
  int32_t Add(const std::string& p_name, float p_size, bool p_bold, bool p_italic, int32_t p_first,
              int32_t p_last);
  // A sprite font over p_map (a code point a frame). The new index, or -1.
  int32_t AddSprite(int32_t p_sprite, const std::vector<uint32_t>& p_map, bool p_proportional,
                    int32_t p_separation);
  // A sprite font built as AddSprite takes the filled slot p_index (its name kept), the old font
  // deleted; false, with nothing changed, when the slot is empty or the new font is invalid.
  bool ReplaceSprite(int32_t p_index, int32_t p_sprite, const std::vector<uint32_t>& p_map,
                     bool p_proportional, int32_t p_separation);
  bool Delete(int32_t p_index);
  [[nodiscard]] CFontTS* Find(int32_t p_index) const;
  [[nodiscard]] bool Exists(int32_t p_index) const { return Find(p_index) != nullptr; }
  [[nodiscard]] int32_t Count() const { return int32_t(m_fonts.size()); }
  [[nodiscard]] int32_t CountLoaded() const;
  [[nodiscard]] const char* GetName(int32_t p_index) const;
  [[nodiscard]] int32_t FindByName(std::string_view p_name) const;
  void CollectIds(std::vector<int32_t>& out_ids) const;

  // ---- Distance-field drawing --------------------------------------------------------------
  void SDFShadersInit();
  void SDFBegin(CFontTS* p_font, bool p_shadow_pass, const FontEffectParams* p_params);
  void SDFEnd();
  [[nodiscard]] bool NeedsShadowPass(const CFontTS* p_font, const FontEffectParams* p_params) const;
  [[nodiscard]] int32_t ActiveKind() const { return m_active_kind; }

  [[nodiscard]] FreeTypeState& FreeType() { return m_freetype; }
  FontFileReader read_font_file = ReadFontFile;  // never null; a test may give its own
  bool add_anti_alias = false;                   // font_add_enable_aa
  int32_t texture_page_size = 1024;              // font_texture_page_size

 private:
  // Appends p_font as a new slot named "__newfont<index>" when it is valid; -1 otherwise.
  int32_t Append(std::unique_ptr<CFontTS> p_font);
  void SetSpread(const CFontTS& p_font);

  struct SDFShader {
    ShaderRecord* shader = nullptr;
    std::vector<int32_t> handles;
  };

  Graphics& m_graphics;
  std::vector<std::unique_ptr<CFontTS>> m_fonts;
  std::vector<std::string> m_names;
  FreeTypeState m_freetype;
  SDFShader m_sdf[3];
  int32_t m_active_kind = -1;
  uint32_t m_saved_mag = 0, m_saved_min = 0;
};

}  // namespace graphics
