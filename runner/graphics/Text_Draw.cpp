// Text drawing: passes, alignment and the glyph quads of one line.
#include "runner/graphics/Text_Draw.h"

#include <algorithm>
#include <cmath>

#include "runner/graphics/Graphics_Host.h"

namespace graphics {

namespace {

uint32_t WithAlpha(uint32_t p_colour, float p_alpha) {
  const float scaled = std::trunc(p_alpha * 255.0f);
  return (p_colour & 0xFFFFFF) | uint32_t(std::clamp(scaled, 0.0f, 255.0f)) << 24;
}

// How one line is placed: the pen, the vectors of one unscaled pixel along and down the line.
struct LinePlacement {
  float x, y;
  float along_x, along_y;
  float down_x, down_y;
  bool simple;                          // unrotated: the border pixel is not scaled
  float sx = 1, sy = 1, angle = 0;      // what sprite-font frames are drawn with (degrees)
  bool top_unscaled = false;            // text items: the glyph's y offset is not scaled
  bool missing_breaks_kerning = false;  // plain text and text items: no pair across a missing glyph
};

// Where a sprite font's pen starts against the sprite's origin, by line routine: the plain
// routines draw frames about their origin; the colour routines draw frames as parts without
// origin, so the pen moves back by it; text items move it forward; the rotated transformed
// routine moves it forward along the line and along (s, c) times the x scale.
enum class SpriteOrigin { Kept, Back, Forward, RotatedForward };

// The colours of the line's glyphs: one word, or a gradient over the line's width.
struct LineColours {
  bool gradient = false;
  uint32_t colour = 0;
  TextCornerColours corners{};
  float alpha = 1;
  float line_width = 1;  // in pixels of the line
};

// The four corner colours of a glyph p_distance along its line and p_advance wide, alpha in
// p_alpha_bits (the top byte, or 0 for a colour passed apart from its alpha).
void GradientCorners(const LineColours& p_colours, float p_distance, float p_advance, uint32_t p_alpha_bits,
                     uint32_t out_colours[4]) {
  const float w = p_colours.line_width != 0 ? p_colours.line_width : 1.0f;
  const float from = p_distance / w, to = (p_distance + p_advance) / w;
  const TextCornerColours& k = p_colours.corners;
  // Four equal corners merge back to their colour wherever the glyph lies on the line.
  const uint32_t first = k.c[0] & 0xFFFFFF;
  if (first == (k.c[1] & 0xFFFFFF) && first == (k.c[2] & 0xFFFFFF) && first == (k.c[3] & 0xFFFFFF) &&
      from >= 0.0f && to <= 1.0f && from <= to) {
    for (int i = 0; i < 4; ++i) out_colours[i] = first | p_alpha_bits;
    return;
  }
  out_colours[0] = (MergeColour(k.c[0], k.c[1], from) & 0xFFFFFF) | p_alpha_bits;
  out_colours[1] = (MergeColour(k.c[0], k.c[1], to) & 0xFFFFFF) | p_alpha_bits;
  out_colours[2] = (MergeColour(k.c[3], k.c[2], to) & 0xFFFFFF) | p_alpha_bits;
  out_colours[3] = (MergeColour(k.c[3], k.c[2], from) & 0xFFFFFF) | p_alpha_bits;
}

// A sprite font's line: each glyph but a space draws its frame at the pen plus its offsets.
void DrawSpriteGlyphs(CFontTS& p_font, const uint32_t* p_text, LinePlacement p_at,
                      const LineColours& p_colours, float p_spacing, SpriteOrigin p_origin) {
  SpriteSource& sprites = Sprites();
  SpriteFontSprite source;
  if (!sprites.Find(p_font.sprite, &source)) return;
  const float r = p_at.angle * 0.017453292f;
  const float s = std::sin(r), c = std::cos(r);
  const float ox = float(source.x_origin), oy = float(source.y_origin);
  if (p_origin == SpriteOrigin::Back || p_origin == SpriteOrigin::Forward) {
    const float sign = p_origin == SpriteOrigin::Back ? -1.0f : 1.0f;
    p_at.x += sign * (ox * c * p_at.sx + oy * s * p_at.sy);
    p_at.y += sign * (-ox * s * p_at.sx + oy * c * p_at.sy);
  } else if (p_origin == SpriteOrigin::RotatedForward) {
    p_at.x += ox * p_at.along_x + oy * s * p_at.sx;
    p_at.y += ox * p_at.along_y + oy * c * p_at.sx;
  }
  float distance = 0;
  for (const uint32_t* ch = p_text; *ch != 0; ++ch) {
    const FontGlyph* glyph = p_font.GetGlyph(*ch, true);
    if (glyph == nullptr) {
      p_at.x += p_spacing;
      continue;
    }
    if (glyph->ch != 32) {
      const float x = p_at.x + float(glyph->offset) * p_at.along_x + float(glyph->yoffset) * p_at.down_x;
      const float y = p_at.y + float(glyph->offset) * p_at.along_y + float(glyph->yoffset) * p_at.down_y;
      if (p_colours.gradient) {
        uint32_t colours[4];
        GradientCorners(p_colours, distance, float(glyph->shift), 0, colours);
        sprites.DrawFramePart(p_font.sprite, glyph->width, x, y, p_at.sx, p_at.sy, p_at.angle, colours,
                              p_colours.alpha);
      } else {
        sprites.DrawFrame(p_font.sprite, glyph->width, x, y, p_at.sx, p_at.sy, p_at.angle, p_colours.colour,
                          p_colours.alpha);
      }
    }
    p_at.x += float(glyph->shift) * p_at.along_x + p_spacing;
    p_at.y += float(glyph->shift) * p_at.along_y;
    distance += float(glyph->shift);
  }
}

// Draws the glyphs of one line; p_space_extra is added to the pen after a space, and
// p_spacing after every code point. Both are pixels of a text item's layout, which is never
// rotated here (its transform is the world matrix), so they move the pen along x unscaled.
void DrawGlyphs(Graphics& p_graphics, CFontTS& p_font, const uint32_t* p_text, LinePlacement p_at,
                const LineColours& p_colours, float p_spacing = 0, float p_space_extra = 0,
                SpriteOrigin p_origin = SpriteOrigin::Kept) {
  if (p_font.IsSpriteFont()) return DrawSpriteGlyphs(p_font, p_text, p_at, p_colours, p_spacing, p_origin);
  const int32_t page_index = p_font.GlyphTexturePage();
  TexturePage* page = page_index >= 0 ? p_graphics.texture_pages.Get(page_index) : nullptr;
  if (page == nullptr || page->texture == nullptr) return;
  const float t = p_font.sdf_enabled ? float(p_font.sdf_spread) : 0.0f;
  const float sheet_x = p_font.sheet != nullptr ? p_font.sheet->x : 0;
  const float sheet_y = p_font.sheet != nullptr ? p_font.sheet->y : 0;
  const bool corner_ids = p_graphics.draw.corner_id;
  const uint32_t flat = WithAlpha(p_colours.colour, p_colours.alpha);
  float distance = 0;  // along the line, in its pixels
  int32_t previous = -1;
  for (const uint32_t* c = p_text; *c != 0; ++c) {
    const FontGlyph* glyph = p_font.GetGlyph(*c, true);
    if (glyph == nullptr) {
      p_at.x += p_spacing;
      if (p_at.missing_breaks_kerning) previous = -1;
      continue;
    }
    if (previous >= 0 && !glyph->kerning.empty()) {
      if (const FontKerningPair* pair = CFontTS::FindKerning(previous, *glyph)) {
        p_at.x += float(pair->amount) * p_at.along_x;
        p_at.y += float(pair->amount) * p_at.along_y;
        distance += float(pair->amount);
      }
    }
    if (int32_t(glyph->width) * int32_t(glyph->height) > 0) {
      const float into = float(glyph->offset) - t;
      const float below = float(glyph->yoffset) - t;
      float left = p_at.x + (into - 1) * p_at.along_x + (below - 1) * p_at.down_x;
      float top = p_at.y + (into - 1) * p_at.along_y + (below - 1) * p_at.down_y;
      if (p_at.simple) {
        left = p_at.x + into * p_at.along_x - 1;
        top = p_at.y + below * (p_at.top_unscaled ? 1.0f : p_at.down_y) - 1;
      }
      const float wx = float(glyph->width + 2) * p_at.along_x, wy = float(glyph->width + 2) * p_at.along_y;
      const float hx = float(glyph->height + 2) * p_at.down_x, hy = float(glyph->height + 2) * p_at.down_y;
      const float corners[8] = {left,           top,           left + wx, top + wy,
                                left + wx + hx, top + wy + hy, left + hx, top + hy};
      uint32_t colours[4] = {flat, flat, flat, flat};
      if (p_colours.gradient)
        GradientCorners(p_colours, distance, float(glyph->shift), WithAlpha(0, p_colours.alpha), colours);
      if (corner_ids) ApplyCornerIds(colours);
      const float u0 = (sheet_x + float(glyph->x) - 1) * page->texel_width;
      const float v0 = (sheet_y + float(glyph->y) - 1) * page->texel_height;
      const float u1 = u0 + float(glyph->width + 2) * page->texel_width;
      const float v1 = v0 + float(glyph->height + 2) * page->texel_height;
      p_graphics.AddTexturedQuad(page->texture, corners, u0, v0, u1, v1, colours);
    }
    p_at.x += float(glyph->shift) * p_at.along_x + p_spacing + (*c == 32 ? p_space_extra : 0);
    p_at.y += float(glyph->shift) * p_at.along_y;
    distance += float(glyph->shift);
    previous = glyph->ch;
  }
}

LinePlacement Unrotated(const CFontTS& p_font, float p_x, float p_y, float p_sx, float p_sy) {
  return {p_x, p_y - float(p_font.ascender_offset) * p_sy, p_sx, 0, 0, p_sy, true, p_sx, p_sy, 0};
}

// The rotated form: the pen moves up by the ascender offset along the down vector.
LinePlacement Rotated(const CFontTS& p_font, float p_x, float p_y, float p_sx, float p_sy, float p_angle) {
  const float r = p_angle * 0.017453292f;
  const float s = std::sin(r), c = std::cos(r);
  const float offset = float(p_font.ascender_offset);
  return {p_x - offset * s * p_sy,
          p_y - offset * c * p_sy,
          c * p_sx,
          -s * p_sx,
          s * p_sy,
          c * p_sy,
          false,
          p_sx,
          p_sy,
          p_angle};
}

struct Passes {
  int count;
  bool sdf;
};

Passes PassesFor(Graphics& p_graphics, CFontTS& p_font, const FontEffectParams* p_params) {
  return {p_graphics.fonts.NeedsShadowPass(&p_font, p_params) ? 2 : 1, p_font.sdf_enabled};
}

// Runs p_draw once a pass, shadow pass first, between the SDF shader's begin and end.
template <class Draw>
void RunPasses(Graphics& p_graphics, CFontTS& p_font, const FontEffectParams* p_params, Draw&& p_draw) {
  const Passes passes = PassesFor(p_graphics, p_font, p_params);
  for (int pass = 0; pass < passes.count; ++pass) {
    const bool shadow = passes.count == 2 && pass == 0;
    if (passes.sdf) p_graphics.fonts.SDFBegin(&p_font, shadow, p_params);
    p_draw(shadow);
    if (passes.sdf) p_graphics.fonts.SDFEnd();
  }
}

// The line's start for horizontal alignment (integer halving, as the line widths are whole).
int32_t AlignedOffset(HAlign p_align, int32_t p_width) {
  if (p_align == HAlign::Centre) return -(p_width / 2);
  if (p_align == HAlign::Right) return -p_width;
  return 0;
}

// The shared body of DrawText and DrawTextColour; the colour form aligns by the line count only.
void DrawLines(Graphics& p_graphics, float p_x, float p_y, std::string_view p_text, int32_t p_separation,
               int32_t p_width, const LineColours& p_colours) {
  CFontTS& font = p_graphics.text.DrawFont(p_graphics);
  TStringList list;
  TextSplitLines(font, p_text, p_width, list);
  const int32_t h = font.LineHeight();
  const int32_t sep = p_separation < 0 ? h : p_separation;
  const auto count = int32_t(list.Count());
  const VAlign valign = p_graphics.text.GetVAlign();
  if (!p_colours.gradient) {
    if (valign == VAlign::Middle) p_y -= float(h / 2 + (count - 1) * sep / 2);
    if (valign == VAlign::Bottom) p_y -= float(h + (count - 1) * sep);
  } else {
    if (valign == VAlign::Middle) p_y -= float(count * sep / 2);
    if (valign == VAlign::Bottom) p_y -= float(count * sep);
  }
  RunPasses(p_graphics, font, nullptr, [&](bool p_shadow) {
    const float x0 = p_x + (p_shadow ? font.effects.drop_shadow_offset_x : 0);
    const float y0 = p_y + (p_shadow ? font.effects.drop_shadow_offset_y : 0);
    for (int32_t j = 0; j < count; ++j) {
      const uint32_t* line = list.Text(size_t(j));
      if (*line == 0) continue;
      const int32_t w = font.TextWidth(line, 0);
      LineColours colours = p_colours;
      colours.line_width = float(w);
      const float start = x0 + float(AlignedOffset(p_graphics.text.GetHAlign(), w));
      LinePlacement at = Unrotated(font, start, y0 + float(j * sep), font.scale_x, font.scale_y);
      at.missing_breaks_kerning = !p_colours.gradient;
      DrawGlyphs(p_graphics, font, line, at, colours, 0, 0,
                 p_colours.gradient ? SpriteOrigin::Back : SpriteOrigin::Kept);
    }
  });
}

void DrawLinesTransformed(Graphics& p_graphics, float p_x, float p_y, std::string_view p_text,
                          int32_t p_separation, int32_t p_width, float p_xscale, float p_yscale,
                          float p_angle, const LineColours& p_colours) {
  CFontTS& font = p_graphics.text.DrawFont(p_graphics);
  TStringList list;
  TextSplitLines(font, p_text, p_width, list);
  const int32_t sep = p_separation < 0 ? font.LineHeight() : p_separation;
  const float r = p_angle * 3.14159265f / 180.0f;
  const float s = std::sin(r), c = std::cos(r);
  const float step_x = s * p_yscale * float(sep), step_y = c * p_yscale * float(sep);
  const auto count = float(list.Count());
  const VAlign valign = p_graphics.text.GetVAlign();
  const float back = valign == VAlign::Middle ? count * 0.5f : valign == VAlign::Bottom ? count : 0.0f;
  p_x -= back * step_x;
  p_y -= back * step_y;
  const float sx = p_xscale * font.scale_x, sy = p_yscale * font.scale_y;
  const bool rotated = p_colours.gradient || std::fabs(p_angle) >= 0.001f;
  RunPasses(p_graphics, font, nullptr, [&](bool p_shadow) {
    const float ox = p_shadow ? font.effects.drop_shadow_offset_x * sx : 0;
    const float oy = p_shadow ? font.effects.drop_shadow_offset_y * sy : 0;
    const float x0 = p_x + ox * c + oy * s, y0 = p_y - ox * s + oy * c;
    for (size_t j = 0; j < list.Count(); ++j) {
      const uint32_t* line = list.Text(j);
      if (*line == 0) continue;
      const int32_t w = font.TextWidth(line, 0);
      const HAlign halign = p_graphics.text.GetHAlign();
      const float dx = halign == HAlign::Centre  ? -(float(w) * p_xscale * 0.5f)
                       : halign == HAlign::Right ? -(float(w) * p_xscale)
                                                 : 0.0f;
      const float lx = x0 + float(j) * step_x + dx * c, ly = y0 + float(j) * step_y - dx * s;
      LineColours colours = p_colours;
      colours.line_width = float(w);
      LinePlacement at = Rotated(font, lx, ly, sx, sy, p_angle);
      SpriteOrigin origin = p_colours.gradient ? SpriteOrigin::Back : SpriteOrigin::RotatedForward;
      if (!rotated) {
        at = Unrotated(font, lx, ly, sx, sy);
        at.simple = false;
        origin = SpriteOrigin::Kept;
      }
      DrawGlyphs(p_graphics, font, line, at, colours, 0, 0, origin);
    }
  });
}

}  // namespace

void DrawText(Graphics& p_graphics, float p_x, float p_y, std::string_view p_text, int32_t p_separation,
              int32_t p_width) {
  LineColours colours;
  colours.colour = p_graphics.draw.ColourWord();
  colours.alpha = p_graphics.draw.Alpha();
  DrawLines(p_graphics, p_x, p_y, p_text, p_separation, p_width, colours);
}

void DrawTextColour(Graphics& p_graphics, float p_x, float p_y, std::string_view p_text, int32_t p_separation,
                    int32_t p_width, const TextCornerColours& p_colours, float p_alpha) {
  LineColours colours;
  colours.gradient = true;
  colours.corners = p_colours;
  colours.alpha = p_alpha;
  DrawLines(p_graphics, p_x, p_y, p_text, p_separation, p_width, colours);
}

void DrawTextTransformed(Graphics& p_graphics, float p_x, float p_y, std::string_view p_text,
                         int32_t p_separation, int32_t p_width, float p_xscale, float p_yscale,
                         float p_angle) {
  LineColours colours;
  colours.colour = p_graphics.draw.ColourWord();
  colours.alpha = p_graphics.draw.Alpha();
  DrawLinesTransformed(p_graphics, p_x, p_y, p_text, p_separation, p_width, p_xscale, p_yscale, p_angle,
                       colours);
}

void DrawTextTransformedColour(Graphics& p_graphics, float p_x, float p_y, std::string_view p_text,
                               int32_t p_separation, int32_t p_width, float p_xscale, float p_yscale,
                               float p_angle, const TextCornerColours& p_colours, float p_alpha) {
  LineColours colours;
  colours.gradient = true;
  colours.corners = p_colours;
  colours.alpha = p_alpha;
  DrawLinesTransformed(p_graphics, p_x, p_y, p_text, p_separation, p_width, p_xscale, p_yscale, p_angle,
                       colours);
}

void DrawTextItem(Graphics& p_graphics, float p_x, float p_y, const TStringList& p_lines,
                  float p_char_spacing, const FontEffectParams* p_params, bool p_baseline) {
  CFontTS& font = p_graphics.text.DrawFont(p_graphics);
  LineColours colours;
  colours.colour = p_graphics.draw.ColourWord();
  colours.alpha = p_graphics.draw.Alpha();
  RunPasses(p_graphics, font, p_params, [&](bool p_shadow) {
    const FontEffectParams& effects = p_params != nullptr ? *p_params : font.effects;
    const float x0 = p_x + (p_shadow ? effects.drop_shadow_offset_x : 0);
    const float y0 = p_y + (p_shadow ? effects.drop_shadow_offset_y : 0);
    for (size_t j = 0; j < p_lines.Count(); ++j) {
      const uint32_t* line = p_lines.Text(j);
      if (*line == 0) continue;
      const TextLine& placed = p_lines.lines[j];
      float y = y0 + placed.y;
      if (p_baseline) y += float(font.line_height - font.ascender - font.ascender_offset) * font.scale_y;
      LinePlacement at{x0 + placed.x, y, font.scale_x, 0, 0, font.scale_y, true, font.scale_x,
                       font.scale_y,  0};
      at.top_unscaled = !font.IsSpriteFont();  // frames are placed as draw_text places them
      at.missing_breaks_kerning = true;
      DrawGlyphs(p_graphics, font, line, at, colours, p_char_spacing, placed.gap_extra,
                 SpriteOrigin::Forward);
    }
  });
}

}  // namespace graphics
