#pragma once
// Drawing text: the string-level routines behind the draw_text built-ins (lines split, aligned,
// drawn in one pass, or two when an SDF font's drop shadow needs a blurred pass first) and the
// line routines that put one quad a glyph into the vertex batch.
//
// A glyph quad covers the glyph with a one-pixel border on every side; its texture is the
// font's sheet page or its glyph cache. Distance-field glyphs carry `sdf_spread` pixels of field
// around the ink, which the placement takes off.
//
// The draw colour, the draw alpha and the corner-identifier switch are the draw state's.
//
// Threads: main thread only.

#include <cstdint>
#include <string_view>

namespace graphics {

class CFontTS;
class Graphics;
struct FontEffectParams;
struct TStringList;

// The four corner colours of a gradient: top-left, top-right, bottom-right, bottom-left.
struct TextCornerColours {
  uint32_t c[4];
};

void DrawText(Graphics& p_graphics, float p_x, float p_y, std::string_view p_text, int32_t p_separation,
              int32_t p_width);
void DrawTextColour(Graphics& p_graphics, float p_x, float p_y, std::string_view p_text, int32_t p_separation,
                    int32_t p_width, const TextCornerColours& p_colours, float p_alpha);
void DrawTextTransformed(Graphics& p_graphics, float p_x, float p_y, std::string_view p_text,
                         int32_t p_separation, int32_t p_width, float p_xscale, float p_yscale,
                         float p_angle);
void DrawTextTransformedColour(Graphics& p_graphics, float p_x, float p_y, std::string_view p_text,
                               int32_t p_separation, int32_t p_width, float p_xscale, float p_yscale,
                               float p_angle, const TextCornerColours& p_colours, float p_alpha);
// A laid-out text item in the draw colour; the caller made the item's font current.
void DrawTextItem(Graphics& p_graphics, float p_x, float p_y, const TStringList& p_lines,
                  float p_char_spacing, const FontEffectParams* p_params, bool p_baseline);

}  // namespace graphics
