// scr_text: the game's text drawing. draw_text_outline draws a text over a one-unit outline and a
// two-unit drop shadow, all in units of its scale; real_string_width and real_string_height are
// the sizes layouts use for such texts. The markup functions lay out texts with placeholders,
// colour spans ("[name]" up to "[]", nested) and hidden groups ("(name)") word by word on top of
// them, wrapping at a width and optionally revealing them character by character.
//
// Markup the layout has no rule for is drawn or skipped so that the layout always moves on: a
// piece that opens a tag it never closes is drawn as plain text, and a "[]" with no span open
// closes nothing.

#include <algorithm>
#include <vector>

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"

namespace game::text {

// Which colour a copy of an outlined text takes.
enum class OutlinePart { Outline, Shadow, Text };

// The thirteen copies of an outlined text, in drawing order: offsets in units of the scale.
struct OutlineCopy {
  int32_t dx;
  int32_t dy;
  OutlinePart part;
};
constexpr OutlineCopy kOutlineCopies[] = {
    {-1, -1, OutlinePart::Outline}, {0, -1, OutlinePart::Outline}, {1, -1, OutlinePart::Outline},
    {-1, 0, OutlinePart::Outline},  {0, 0, OutlinePart::Outline},  {1, 0, OutlinePart::Outline},
    {-1, 1, OutlinePart::Shadow},   {0, 1, OutlinePart::Shadow},   {1, 1, OutlinePart::Shadow},
    {-1, 2, OutlinePart::Shadow},   {0, 2, OutlinePart::Shadow},   {1, 2, OutlinePart::Shadow},
    {0, 0, OutlinePart::Text},
};

// The measuring corrections of outlined text: one pixel wider, four pixels shorter.
constexpr int32_t kWidthCorrection = 1;
constexpr int32_t kHeightCorrection = -4;
constexpr int32_t kAllColourBits = -1;

// The colours of the markup's tag names (24-bit, red in the low byte); "rainbow" is computed.
struct TagColour {
  const char* name;
  int32_t colour;
};
constexpr TagColour kTagColours[] = {
    {"red", 0x3128D1},      {"orange", 0x0B68F4},   {"yellow", 0x00ECFF},   {"green", 0x22FF00},
    {"blue", 0xE75B46},     {"purple", 0x5A1C5E},   {"pink", 0x925DF4},     {"variable", 0x22FF00},
    {"stats", 0xFFAF9E},    {"stats_ox", 0x99FF06}, {"stats_in", 0x6149FF}, {"stats_jl", 0xCC85F3},
    {"stats_rs", 0xF3858B}, {"stats_pu", 0x376BFF}, {"stats_bb", 0xFFE281}, {"stats_sf", 0xCC85F3},
    {"stats_rb", 0x3072FD}, {"stats_pl", 0x22D7FF}, {"stats_li", 0xF76D81}, {"stats_ms", 0xFACB57},
    {"stats_sb", 0x40CEFF}, {"stats_jt", 0xFFF997}, {"stats_as", 0x62FF21}, {"stats_ov", 0x1975FF},
    {"stats_fl", 0xEE9D1B}, {"stats_pe", 0x22D7FF}, {"silver", 0xEDE8B1},   {"gold", 0x40E9FB},
    {"store", 0x00FFE9},    {"scrap", 0x8EBCF5},    {"crystal", 0x524CEE},  {"mushroom", 0xFFB95F},
    {"obsidian", 0xFF347E}, {"shallows", 0xFFA13D}, {"glacial", 0xDEE473},  {"swamp", 0x53B07F},
    {"magma", 0x4976BA},
};
// The rainbow's hue moves one step every 18 milliseconds.
constexpr int32_t kRainbowHueTime = 18;
constexpr int32_t kHueSteps = 255;

// A revealed character slides in from this offset (drawn pixels) and turns in from this angle.
constexpr int32_t kRevealDx = -2;
constexpr int32_t kRevealDy = 5;
constexpr int32_t kRevealAngle = 10;
constexpr double kRevealCurve = 1.5;

// The defaults of an outlined text's drawing arguments left out: the interface scale (yscale
// after xscale), white on a black outline and shadow, opaque, unrotated.
void OutlineDefaults(Value& r_xscale, Value& r_yscale, Value& r_colour, Value& r_outline, Value& r_alpha,
                     Value& r_angle, Value& r_shadow) {
  if (r_xscale.IsUndefined()) r_xscale = global[v_ui_scale];
  if (r_yscale.IsUndefined()) r_yscale = r_xscale;
  if (r_colour.IsUndefined()) r_colour = kAllColourBits;
  if (r_outline.IsUndefined()) r_outline = 0;
  if (r_alpha.IsUndefined()) r_alpha = 1;
  if (r_angle.IsUndefined()) r_angle = 0;
  if (r_shadow.IsUndefined()) r_shadow = 0;
}

}  // namespace game::text

// The asset's top level: the language's font (scr_language's top level has run).
TSL_GLOBAL_SCRIPT(scr_text) {
  load_base_font();
}

namespace game::text {

// draw_set_align(halign, valign).
TSL_SCRIPT_IN(game::text, draw_set_align, halign, valign) {
  f_draw_set_halign(halign);
  f_draw_set_valign(valign);
}

// real_string_width(text): string_width plus one pixel, unscaled.
TSL_SCRIPT_IN(game::text, real_string_width, text) {
  return f_string_width(text) + kWidthCorrection;
}

// real_string_height(text): string_height less four pixels, unscaled.
TSL_SCRIPT_IN(game::text, real_string_height, text) {
  return f_string_height(text) + kHeightCorrection;
}

// set_text_outline_shader(): the outline needs no shader.
TSL_SCRIPT_IN(game::text, set_text_outline_shader) {}

// draw_text_outline(x, y, text, xscale = ui_scale, yscale = xscale, colour = white,
// outline_colour = black, alpha = 1, angle = 0, shadow_colour = black, flag = true): the text
// drawn thirteen times, outline copies around it and shadow copies below; the offsets are not
// rotated with the angle. The flag changes nothing.
TSL_SCRIPT_IN(game::text, draw_text_outline, x, y, text, xscale, yscale, colour, outline_colour, alpha, angle,
              shadow_colour, flag) {
  OutlineDefaults(xscale, yscale, colour, outline_colour, alpha, angle, shadow_colour);
  for (const OutlineCopy& copy : kOutlineCopies) {
    const Value& tint = copy.part == OutlinePart::Outline  ? outline_colour
                        : copy.part == OutlinePart::Shadow ? shadow_colour
                                                           : colour;
    f_draw_text_transformed_colour(x + copy.dx * xscale, y + copy.dy * yscale, text, xscale, yscale, angle,
                                   tint, tint, tint, tint, alpha);
  }
}

// text_mode_get_color(name): the colour of a tag name, white for a name not in the table.
TSL_SCRIPT_IN(game::text, text_mode_get_color, name) {
  if (name == "rainbow"_s)
    return Value(f_make_colour_hsv((global[v_current_time] / kRainbowHueTime) % kHueSteps, 255, 255));
  for (const TagColour& tag : kTagColours)
    if (name == Value(tag.name)) return Value(tag.colour);
  return Value(kWhite);
}

// text_mod_info(text, values): {length, width} of the text as it shows, its placeholders filled
// and every "[...]" and "(...)" removed (a kind whose first closer comes before its first opener
// is left as it is).
TSL_SCRIPT_IN(game::text, text_mod_info, text, values) {
  Value shown = f_string_ext(text, values);
  const struct {
    const char* open;
    const char* close;
  } kinds[] = {{"[", "]"}, {"(", ")"}};
  bool removing[] = {true, true};
  while (removing[0] || removing[1]) {
    for (int32_t kind = 0; kind < 2; ++kind) {
      if (!removing[kind]) continue;
      const int32_t open = f_string_pos(kinds[kind].open, shown).Int();
      const int32_t close = f_string_pos(kinds[kind].close, shown).Int();
      if (open > 0 && close > open)
        shown = f_string_delete(shown, open, close - open + 1);
      else
        removing[kind] = false;
    }
  }
  return tsl::NewStruct({{v_length, f_string_length(shown)}, {v_width, real_string_width(shown)}});
}

// The layout state of one draw_text_mod call.
struct MarkupLayout {
  Value colour;          // the default colour
  Value current_colour;  // the colour of the next piece
  Value current_tag;     // the innermost open span's name, or ""
  std::vector<Value> open_tags;
  int32_t applied_at = -1;  // the text position of the last tag whose effect was applied
};

// The effect of a bracket tag piece at text position p_at, applied once even when a wrap reads it
// again: a closing "[]" closes the innermost span; an opening "[name]" opens one. A group ("(name)"
// or "()") changes nothing, whatever tags follow it in the piece, so it never comes here.
void ApplyTag(MarkupLayout& r_layout, const Value& p_piece, int32_t p_close, int32_t p_at) {
  if (r_layout.applied_at == p_at) return;
  r_layout.applied_at = p_at;
  if (p_close <= 2) {
    if (r_layout.open_tags.empty()) return;
    r_layout.open_tags.pop_back();
    r_layout.current_tag = r_layout.open_tags.empty() ? Value(""_s) : r_layout.open_tags.back();
    if (r_layout.open_tags.empty()) r_layout.current_colour = r_layout.colour;
  } else {
    r_layout.current_tag = f_string_copy(p_piece, 2, p_close - 2);
  }
  if (r_layout.current_tag != ""_s) {
    r_layout.current_colour = text_mode_get_color(r_layout.current_tag);
    if (p_close > 2) r_layout.open_tags.push_back(r_layout.current_tag);
  }
}

// What to do with the piece cut at a text position.
enum class PieceKind { Draw, Skip };

// Cuts the piece at text position p_at (0-based) into r_piece and r_count, applying a tag it
// starts with: text up to and including the first space; text before a tag; a tag followed by a
// space becomes that space; any other tag is skipped.
PieceKind CutPiece(MarkupLayout& r_layout, const Value& p_text, int32_t p_length, int32_t p_at,
                   Value& r_piece, int32_t& r_count) {
  const Value rest = f_string_copy(p_text, p_at + 1, p_length - p_at);
  const int32_t space = f_string_pos(" "_s, rest).Int();
  r_piece = space > 0 ? Value(f_string_copy(rest, 1, space)) : rest;
  r_count = f_string_length(r_piece).Int();
  const int32_t sq = f_string_pos("["_s, r_piece).Int();
  const int32_t pa = f_string_pos("("_s, r_piece).Int();
  if (sq == 0 && pa == 0) return PieceKind::Draw;
  const int32_t opener = sq > 0 && pa > 0 ? std::min(sq, pa) : std::max(sq, pa);
  if (opener > 1) {
    r_piece = f_string_copy(r_piece, 1, opener - 1);
    r_count = opener - 1;
    return PieceKind::Draw;
  }
  const int32_t rb = f_string_pos("]"_s, r_piece).Int();
  const int32_t rp = f_string_pos(")"_s, r_piece).Int();
  const int32_t close = sq > 0 && pa > 0 ? std::min(rb, rp) : std::max(rb, rp);
  if (close == 0) return PieceKind::Draw;  // an unclosed tag: plain text
  const int32_t spaced = f_string_char_at(r_piece, close + 1) == " "_s ? 1 : 0;
  const Value tag = f_string_copy(r_piece, 1, close);
  r_count = close + spaced;
  if (sq == 1) ApplyTag(r_layout, tag, close, p_at);
  if (spaced == 0) return PieceKind::Skip;
  r_piece = " "_s;
  return PieceKind::Draw;
}

// draw_text_mod(x, y, text, values = [], max_width = -1, sep = 0, xscale = ui_scale,
// yscale = xscale, colour = white, variables = false, outline_colour = black, alpha = 1,
// angle = 0, shadow_colour = black, reveal = -1): the text laid out piece by piece from x,
// wrapped at max_width (drawn pixels, -1 none), each piece drawn outlined in its span's colour,
// or character by character with the reveal array's values; returns the y below the last line.
TSL_SCRIPT_IN(game::text, draw_text_mod, x, y, text, values, max_width, sep, xscale, yscale, colour,
              variables, outline_colour, alpha, angle, shadow_colour, reveal) {
  if (values.IsUndefined()) values = tsl::NewArray();
  if (max_width.IsUndefined()) max_width = -1;
  if (sep.IsUndefined()) sep = 0;
  OutlineDefaults(xscale, yscale, colour, outline_colour, alpha, angle, shadow_colour);
  if (reveal.IsUndefined()) reveal = -1;
  if (variables) {
    text = f_string_replace_all(text, "{"_s, "[variable]{"_s);
    text = f_string_replace_all(text, "}"_s, "}[]"_s);
  }
  text = f_string_ext(text, values);
  const int32_t length = f_string_length(text).Int();
  const Value start_x = x;
  const Value line_height = real_string_height("a"_s) * yscale + sep;
  Value used = 0;
  MarkupLayout layout{colour, colour, ""_s, {}, -1};
  int32_t revealed = 0;
  for (int32_t i = 0; i < length; ++i) {
    Value piece;
    int32_t count = 0;
    if (CutPiece(layout, text, length, i, piece, count) == PieceKind::Skip) {
      i += count - 1;
      continue;
    }
    const Value width = (real_string_width(piece) - 1) * xscale;
    if (max_width != -1 && used > 0 && used + width > max_width) {
      Value word_width = width;
      const int32_t space = f_string_pos(" "_s, piece).Int();
      if (space > 0) word_width = real_string_width(f_string_copy(piece, 1, space - 1)) * xscale;
      if (used + word_width > max_width) {
        x = start_x;
        y += line_height;
        used = 0;
        --i;  // the same piece again, on the new line
        continue;
      }
    }
    if (!f_is_array(reveal)) {
      draw_text_outline(x + width * 0.5 * f_draw_get_halign(), y, piece, xscale, yscale,
                        layout.current_colour, outline_colour, alpha, angle, shadow_colour, false);
    } else {
      Value at = x;
      const int32_t characters = f_string_length(piece).Int();
      for (int32_t c = 1; c <= characters; ++c) {
        const Value ch = f_string_char_at(piece, c);
        const Value t = f_power(reveal[revealed], kRevealCurve);
        draw_text_outline(at + kRevealDx * (t - 1), y + kRevealDy * (t - 1), ch, xscale, yscale,
                          layout.current_colour, outline_colour, alpha * (1 - f_abs(t - 1)),
                          angle + kRevealAngle * (t - 1), shadow_colour, false);
        at += (real_string_width(ch) - 1) * xscale;
        ++revealed;
      }
    }
    if (layout.current_tag == ""_s) layout.current_colour = colour;
    i += count - 1;
    x += width;
    used += width;
  }
  f_shader_reset();
  return y + line_height;
}

}  // namespace game::text
