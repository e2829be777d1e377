#pragma once
// The glyph ranges of dbg_add_font_glyphs by range kind: 0 Greek, 1 Korean, 2 Japanese, 3 Chinese
// (full), 4 Chinese (simplified common), 5 Cyrillic, 6 Thai, 7 Vietnamese, any other the default
// (Basic Latin and Latin-1 Supplement). The GUI library 1.86 has no Greek range: ours stands in.
//
// Threads: main thread only.

#include <imgui.h>

#include <cstdint>

namespace ui {

// Basic Latin, Latin-1 Supplement, and Greek and Coptic; zero-terminated pairs.
inline constexpr ImWchar kGreekGlyphRanges[] = {0x0020, 0x00FF, 0x0370, 0x03FF, 0};

[[nodiscard]] inline const ImWchar* GlyphRangesOfKind(ImFontAtlas& r_atlas, int32_t p_kind) {
  switch (p_kind) {
    case 0:
      return kGreekGlyphRanges;
    case 1:
      return r_atlas.GetGlyphRangesKorean();
    case 2:
      return r_atlas.GetGlyphRangesJapanese();
    case 3:
      return r_atlas.GetGlyphRangesChineseFull();
    case 4:
      return r_atlas.GetGlyphRangesChineseSimplifiedCommon();
    case 5:
      return r_atlas.GetGlyphRangesCyrillic();
    case 6:
      return r_atlas.GetGlyphRangesThai();
    case 7:
      return r_atlas.GetGlyphRangesVietnamese();
    default:
      return r_atlas.GetGlyphRangesDefault();
  }
}

}  // namespace ui
