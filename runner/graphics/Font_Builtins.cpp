// The text and font built-ins: drawing and measuring text, alignment, the current font, and the
// font queries, settings and run-time fonts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Utf8_Text.h"

namespace graphics {

namespace {

using script::RValue;

// The tag that marks a value as a font reference. Results such as those of font_add and
// draw_get_font are built with it, and the font arguments of other built-ins are read back against
// the same value, so the two sides must agree.
constexpr uint32_t kFontTag = 0x1000006;
// The matching tag for sprite references, used when a sprite font names its source and for
// spriteIndex in font_get_info.
constexpr uint32_t kSpriteTag = 0x1000001;
// Both bounds are inclusive in FontSdfSpread: 2 and 32 are accepted, while 1 and 33 are reported
// and leave the font as it was.
constexpr int32_t kSpreadMin = 2;
constexpr int32_t kSpreadMax = 32;

// Gives a built-in the signature that Row::function expects, so its address can go straight into
// the tables below. The two object parameters stay unnamed because no body here uses them.
#define TEXT_BUILTIN(name) \
  void name(RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int p_argc, RValue* p_args)
// The casts do nothing at run time. They keep the compiler quiet about parameters that a given
// built-in leaves unread, since the signature is the same for all of them.
#define UNUSED_ARGS static_cast<void>(r_result), static_cast<void>(p_argc), static_cast<void>(p_args)

// Dereferences without a test, so a built-in may run only while a Graphics instance exists. The
// callbacks in RegisterFontBuiltins can be asked earlier and therefore test Graphics::Get()
// themselves.
Graphics& G() {
  return *Graphics::Get();
}
float Real(RValue* p_args, int p_index) {
  return script::ArgumentToFloat(p_args, p_index);
}
int32_t Int(RValue* p_args, int p_index) {
  return script::ArgumentToInt32(p_args, p_index);
}
// Reads the colour as a signed integer and keeps its bits, so an argument of -1 becomes
// 0xFFFFFFFF.
uint32_t FontColour(RValue* p_args, int p_index) {
  return uint32_t(script::ArgumentToInt32(p_args, p_index));
}
// Takes four consecutive arguments, p_first to p_first + 3, so the caller's next argument is
// p_first + 4. The braced list also fixes the order of evaluation from left to right, which keeps
// any conversion errors in argument order.
TextCornerColours Corners(RValue* p_args, int p_first) {
  return {{FontColour(p_args, p_first), FontColour(p_args, p_first + 1), FontColour(p_args, p_first + 2),
           FontColour(p_args, p_first + 3)}};
}

// A font argument: range-checked against the table (reported), the index returned in any case.
int32_t FontArgument(RValue* p_args, int p_index) {
  // Since an out-of-range index is still returned, callers must pass it through fonts.Find and
  // handle null, rather than take a returned index as proof that the font exists.
  return script::ArgumentToRefIndexInRange(p_args, p_index, kFontTag, G().fonts.Count(), nullptr, false,
                                           false);
}

// ---- Drawing ------------------------------------------------------------------------------

TEXT_BUILTIN(DrawTextBuiltin) {
  UNUSED_ARGS;
  // The two -1 values fill the places that draw_text_ext reads from arguments 3 and 4.
  DrawText(G(), Real(p_args, 0), Real(p_args, 1), script::ArgumentToString(p_args, 2), -1, -1);
}
TEXT_BUILTIN(DrawTextExt) {
  UNUSED_ARGS;
  DrawText(G(), Real(p_args, 0), Real(p_args, 1), script::ArgumentToString(p_args, 2), Int(p_args, 3),
           Int(p_args, 4));
}
TEXT_BUILTIN(DrawTextColourBuiltin) {
  UNUSED_ARGS;
  // The corner colours take arguments 3 to 6, which leaves the last real at 7.
  DrawTextColour(G(), Real(p_args, 0), Real(p_args, 1), script::ArgumentToString(p_args, 2), -1, -1,
                 Corners(p_args, 3), Real(p_args, 7));
}
TEXT_BUILTIN(DrawTextExtColour) {
  UNUSED_ARGS;
  // The two extra integers push the colours to 5 to 8 and the last real to 9, hence the argument
  // count of 10 in the table.
  DrawTextColour(G(), Real(p_args, 0), Real(p_args, 1), script::ArgumentToString(p_args, 2), Int(p_args, 3),
                 Int(p_args, 4), Corners(p_args, 5), Real(p_args, 9));
}
TEXT_BUILTIN(DrawTextTransformedBuiltin) {
  UNUSED_ARGS;
  DrawTextTransformed(G(), Real(p_args, 0), Real(p_args, 1), script::ArgumentToString(p_args, 2), -1, -1,
                      Real(p_args, 3), Real(p_args, 4), Real(p_args, 5));
}
TEXT_BUILTIN(DrawTextExtTransformed) {
  UNUSED_ARGS;
  DrawTextTransformed(G(), Real(p_args, 0), Real(p_args, 1), script::ArgumentToString(p_args, 2),
                      Int(p_args, 3), Int(p_args, 4), Real(p_args, 5), Real(p_args, 6), Real(p_args, 7));
}
TEXT_BUILTIN(DrawTextTransformedColourBuiltin) {
  UNUSED_ARGS;
  // Three reals at 3 to 5 come before the colours at 6 to 9, with the closing real at 10.
  DrawTextTransformedColour(G(), Real(p_args, 0), Real(p_args, 1), script::ArgumentToString(p_args, 2), -1,
                            -1, Real(p_args, 3), Real(p_args, 4), Real(p_args, 5), Corners(p_args, 6),
                            Real(p_args, 10));
}
TEXT_BUILTIN(DrawTextExtTransformedColour) {
  UNUSED_ARGS;
  // The longest layout: integers at 3 and 4, reals at 5 to 7, colours at 8 to 11 and a last real
  // at 12. A change to one position here has to be matched in the count of 13 in kTextRows.
  DrawTextTransformedColour(G(), Real(p_args, 0), Real(p_args, 1), script::ArgumentToString(p_args, 2),
                            Int(p_args, 3), Int(p_args, 4), Real(p_args, 5), Real(p_args, 6), Real(p_args, 7),
                            Corners(p_args, 8), Real(p_args, 12));
}

TEXT_BUILTIN(DrawSetFont) {
  UNUSED_ARGS;
  // Reads the reference in the same quiet way as QuietFont, not through FontArgument, so an index
  // outside the table is not reported at this point.
  G().text.SetCurrentFont(int32_t(script::ArgumentToRef(p_args, 0, kFontTag, true)), G().fonts);
}
TEXT_BUILTIN(DrawGetFont) {
  UNUSED_ARGS;
  // Returned as a tagged reference, not a plain number, so a script can save it and hand it back
  // to draw_set_font later.
  script::RValueInitRef(&r_result, kFontTag, G().text.CurrentFont());
}
TEXT_BUILTIN(DrawSetHalign) {
  UNUSED_ARGS;
  G().text.SetHAlign(Int(p_args, 0));
}
TEXT_BUILTIN(DrawSetValign) {
  UNUSED_ARGS;
  G().text.SetVAlign(Int(p_args, 0));
}
TEXT_BUILTIN(DrawGetHalign) {
  UNUSED_ARGS;
  script::RValueSetReal(&r_result, double(G().text.GetHAlign()));
}
TEXT_BUILTIN(DrawGetValign) {
  UNUSED_ARGS;
  script::RValueSetReal(&r_result, double(G().text.GetVAlign()));
}

// ---- Measuring ----------------------------------------------------------------------------

// A real clamped to the 32-bit range and rounded half away from zero.
int32_t RoundedInt(RValue* p_args, int p_index) {
  // The clamp has to come before the cast, because converting a double outside the int32_t range
  // is undefined. For example 3e9 gives 2147483647, while 2.5 gives 3 and -2.5 gives -3.
  const double value =
      std::clamp(script::ArgumentToReal(p_args, p_index), double(INT32_MIN), double(INT32_MAX));
  return int32_t(std::round(value));
}

TEXT_BUILTIN(StringWidth) {
  UNUSED_ARGS;
  const std::string text = script::ArgumentToString(p_args, 0);
  // DrawFont chooses the font to measure with, so the result follows the current text state. The
  // -1 takes the place of the width that string_width_ext reads from argument 2.
  script::RValueSetReal(&r_result, GetStringWidth(G().text.DrawFont(G()), text, -1));
}
TEXT_BUILTIN(StringHeightBuiltin) {
  UNUSED_ARGS;
  const std::string text = script::ArgumentToString(p_args, 0);
  script::RValueSetReal(&r_result, StringHeight(G().text.DrawFont(G()), text, -1, -1));
}
TEXT_BUILTIN(StringWidthExt) {
  UNUSED_ARGS;
  const char* text = script::ArgumentToString(p_args, 0);
  // Argument 1 is passed over on purpose of layout: the script gives the same three arguments as
  // for string_height_ext, but the width is measured from the text and argument 2 alone.
  script::RValueSetReal(&r_result, GetStringWidth(G().text.DrawFont(G()), text, RoundedInt(p_args, 2)));
}
TEXT_BUILTIN(StringHeightExt) {
  UNUSED_ARGS;
  const char* text = script::ArgumentToString(p_args, 0);
  script::RValueSetReal(
      &r_result, StringHeight(G().text.DrawFont(G()), text, RoundedInt(p_args, 1), RoundedInt(p_args, 2)));
}

// ---- Font queries -------------------------------------------------------------------------

// The font of the argument, or null after the runtime error p_missing.
CFontTS* ExistingFont(RValue* p_args, int p_index, const char* p_missing) {
  // An index outside the table can therefore cause two reports, one from the range check in
  // FontArgument and then p_missing. The message goes through "%s" so that a percent sign in it is
  // not read as a format.
  CFontTS* font = G().fonts.Find(FontArgument(p_args, p_index));
  if (font == nullptr) script::ReportRuntimeError("%s", p_missing);
  return font;
}

// Shared by font_get_texture, font_get_uvs and font_cache_glyph, so all three report a missing
// font in the same words.
constexpr const char kNoTexture[] = "trying to get texture from non-existing font";

TEXT_BUILTIN(FontGetTexture) {
  UNUSED_ARGS;
  CFontTS* font = ExistingFont(p_args, 0, kNoTexture);
  if (font == nullptr) return;
  // The result has two forms: a pointer to the sheet's page entry, or, for a font without a sheet,
  // the texture index itself stored in the pointer's bits. The second form must not be
  // dereferenced; an index of -1 shows up as a pointer with all bits set.
  if (font->sheet != nullptr)
    script::RValueInitPtr(&r_result, const_cast<TPageEntry*>(font->sheet), false);
  else
    script::RValueInitPtr(&r_result, reinterpret_cast<void*>(intptr_t(font->texture)), false);
}

TEXT_BUILTIN(FontGetUvs) {
  UNUSED_ARGS;
  CFontTS* font = ExistingFont(p_args, 0, kNoTexture);
  if (font == nullptr) return;
  // The whole texture is the answer when the font has no sheet, its page cannot be found or the
  // page has no size.
  double uvs[4] = {0, 0, 1, 1};
  const TexturePage* page =
      font->sheet != nullptr ? G().texture_pages.Find(font->sheet->texture_page) : nullptr;
  // The size test keeps the divisions below from dividing by zero.
  if (page != nullptr && page->width > 0 && page->height > 0) {
    const TPageEntry& e = *font->sheet;
    const double w = page->width, h = page->height;
    // Left, top, right and bottom as fractions of the page. A 256 by 128 entry at (64, 0) on a 512
    // by 512 page gives 0.125, 0, 0.625 and 0.25. The page size is held as double so that the
    // divisions are not integer ones.
    const double found[4] = {e.x / w, e.y / h, (e.x + e.width) / w, (e.y + e.height) / h};
    std::copy_n(found, 4, uvs);
  }
  script::RValueInitNewArray(&r_result, 4);
  for (int32_t i = 0; i < 4; ++i)
    if (RValue* element = script::ArrayGetElementForWrite(&r_result, i))
      script::RValueSetReal(element, uvs[i]);
}

TEXT_BUILTIN(FontCacheGlyph) {
  UNUSED_ARGS;
  CFontTS* font = ExistingFont(p_args, 0, kNoTexture);
  if (font == nullptr) return;
  // Passing true makes GetGlyph put the glyph on the font's cache texture if it is not there yet.
  // A code the font lacks, including a negative one turned into a large unsigned value, yields the
  // fallback glyph, so null means that this one is missing too.
  const FontGlyph* glyph = font->GetGlyph(uint32_t(Int(p_args, 1)), true);
  if (glyph == nullptr) return;
  // Glyph positions are relative to the font's sheet, so the sheet's own corner is added to get a
  // position on the texture page. Without a sheet the glyph position is used unchanged.
  const int32_t sheet_x = font->sheet != nullptr ? font->sheet->x : 0;
  const int32_t sheet_y = font->sheet != nullptr ? font->sheet->y : 0;
  RValue result;
  script::CreateStructValue(&result);
  result.pObj->SetMemberReal("x", glyph->x + sheet_x);
  result.pObj->SetMemberReal("y", glyph->y + sheet_y);
  script::RValueAssign(&r_result, &result);
}

// The effect parameters as a struct, in their fixed member order.
void EffectStruct(const FontEffectParams& p, RValue* r_value) {
  // The member names are the ones EffectsFromStruct looks up, so a script can change what
  // font_get_info returned and pass it to font_enable_effects. Rename a key in both places or that
  // round trip breaks.
  script::CreateStructValue(r_value);
  script::VVObjectBase* s = r_value->pObj;
  s->SetMemberReal("thickness", p.thickness);
  s->SetMemberReal("coreColour", p.core_colour);
  s->SetMemberReal("coreAlpha", p.core_alpha);
  s->SetMemberBool("glowEnable", p.glow_enable);
  s->SetMemberReal("glowStart", p.glow_start);
  s->SetMemberReal("glowEnd", p.glow_end);
  s->SetMemberReal("glowColour", p.glow_colour);
  s->SetMemberReal("glowAlpha", p.glow_alpha);
  s->SetMemberBool("outlineEnable", p.outline_enable);
  s->SetMemberReal("outlineDistance", p.outline_distance);
  s->SetMemberReal("outlineColour", p.outline_colour);
  s->SetMemberReal("outlineAlpha", p.outline_alpha);
  s->SetMemberBool("dropShadowEnable", p.drop_shadow_enable);
  s->SetMemberReal("dropShadowSoftness", p.drop_shadow_softness);
  s->SetMemberReal("dropShadowOffsetX", p.drop_shadow_offset_x);
  s->SetMemberReal("dropShadowOffsetY", p.drop_shadow_offset_y);
  s->SetMemberReal("dropShadowColour", p.drop_shadow_colour);
  s->SetMemberReal("dropShadowAlpha", p.drop_shadow_alpha);
}

// Describes one glyph for font_get_info. The set of members depends on the font: a sprite font
// gives a single one, and kerning appears only for glyphs that have pairs.
void GlyphStruct(const CFontTS& p_font, const FontGlyph& p_glyph, RValue* r_value) {
  script::CreateStructValue(r_value);
  script::VVObjectBase* s = r_value->pObj;
  const int32_t sheet_x = p_font.sheet != nullptr ? p_font.sheet->x : 0;
  const int32_t sheet_y = p_font.sheet != nullptr ? p_font.sheet->y : 0;
  // CFontTS::BuildFromSprite stores the frame index in width, which is why width is reported under
  // "char" here. For a space it adds itself, the number is one past the last mapped frame.
  if (p_font.IsSpriteFont()) {
    s->SetMemberReal("char", p_glyph.width);  // a sprite font's glyph tells its frame only
    return;
  }
  // In a FreeType font -1, -1 marks a glyph that is not on the cache texture yet, and that mark
  // must reach the script without a sheet offset added. In other fonts the values are taken as
  // ordinary coordinates.
  const bool cached = !(p_font.IsFreeType() && p_glyph.x == -1 && p_glyph.y == -1);
  s->SetMemberReal("char", p_glyph.ch);
  s->SetMemberReal("x", cached ? p_glyph.x + sheet_x : -1);
  s->SetMemberReal("y", cached ? p_glyph.y + sheet_y : -1);
  s->SetMemberReal("w", p_glyph.width);
  s->SetMemberReal("h", p_glyph.height);
  s->SetMemberReal("shift", p_glyph.shift);
  s->SetMemberReal("offset", p_glyph.offset);
  s->SetMemberReal("yoffset", p_glyph.yoffset);
  // The key is left out rather than set to an empty array, so scripts have to test for it.
  if (p_glyph.kerning.empty()) return;
  RValue pairs;
  // A flat array of alternating code and amount: the pairs (65, -1) and (86, -2) become 65, -1,
  // 86, -2. Hence twice the number of pairs, with pair i at 2 * i and 2 * i + 1.
  script::RValueInitNewArray(&pairs, int32_t(2 * p_glyph.kerning.size()));
  for (size_t i = 0; i < p_glyph.kerning.size(); ++i) {
    if (RValue* e = script::ArrayGetElementForWrite(&pairs, int32_t(2 * i)))
      script::RValueSetReal(e, p_glyph.kerning[i].other);
    if (RValue* e = script::ArrayGetElementForWrite(&pairs, int32_t(2 * i + 1)))
      script::RValueSetReal(e, p_glyph.kerning[i].amount);
  }
  script::GcContextScope scope(s);
  s->SetMemberRValue("kerning", &pairs);
  // Freed only after the member has been set; the other order would store a released value.
  script::RValueFree(&pairs);
}

TEXT_BUILTIN(FontGetInfo) {
  UNUSED_ARGS;
  CFontTS* font = G().fonts.Find(FontArgument(p_args, 0));
  // No font means no result: r_result is left as it came, and the only report is the one
  // FontArgument may have made.
  if (font == nullptr) return;
  RValue result;
  script::CreateStructValue(&result);
  // r_result is given the struct while it is still empty, and the members are added through s
  // afterwards. This works because both values refer to one object; assigning at the end or in the
  // middle would also have to respect the frees below.
  script::RValueAssign(&r_result, &result);
  script::VVObjectBase* s = result.pObj;
  script::GcContextScope scope(s);
  s->SetMemberReal("ascenderOffset", font->ascender_offset);
  s->SetMemberReal("ascender", font->ascender);
  s->SetMemberReal("size", font->size);
  RValue sprite;
  script::RValueInitRef(&sprite, kSpriteTag, font->sprite);
  s->SetMemberRValue("spriteIndex", &sprite);
  // GlyphTexturePage gives the sheet's page when there is a sheet and otherwise the font's own
  // texture index.
  s->SetMemberReal("texture", font->GlyphTexturePage());
  s->SetMemberString("name", font->name.c_str());
  s->SetMemberBool("bold", font->bold);
  s->SetMemberBool("italic", font->italic);
  s->SetMemberBool("freetype", font->IsFreeType());
  s->SetMemberReal("sdfSpread", font->sdf_spread);
  s->SetMemberBool("sdfEnabled", font->sdf_enabled);
  s->SetMemberBool("effectsEnabled", font->effects.enabled);
  RValue effects;
  EffectStruct(font->effects, &effects);
  s->SetMemberRValue("effectParams", &effects);
  script::RValueFree(&effects);
  RValue glyphs;
  script::CreateStructValue(&glyphs);
  {
    script::GcContextScope glyph_scope(glyphs.pObj);
    for (const FontGlyph& glyph : font->glyphs) {
      // Zeroed so that the encoded name is terminated. Glyph codes are filled from 16-bit values
      // and need at most three bytes in UTF-8, for example E2 96 AF for 0x25AF, which leaves room
      // in the eight.
      char name[8] = {};
      script::Utf8Encode(name, glyph.ch);
      RValue entry;
      GlyphStruct(*font, glyph, &entry);
      // The character itself is the key, so a second glyph with the same code writes to the same
      // member again.
      glyphs.pObj->SetMemberRValue(name, &entry);
      script::RValueFree(&entry);
    }
  }
  s->SetMemberRValue("glyphs", &glyphs);
  script::RValueFree(&glyphs);
  script::RValueFree(&result);
}

// ---- Effects and distance fields ----------------------------------------------------------

// Copies the keys the struct holds into the font's effects, clamped (a NaN takes the upper bound).
void EffectsFromStruct(CFontTS& p_font, script::VVObjectBase* p_struct) {
  FontEffectParams& e = p_font.effects;
  auto member = [&](const char* p_name, const char* p_alias = nullptr) -> RValue* {
    RValue* value = p_struct->FindVariableByName(p_name);
    // The alias is tried only when the first name is absent, so a struct with both coreColour and
    // coreColor takes the value of coreColour.
    if (value == nullptr && p_alias != nullptr) value = p_struct->FindVariableByName(p_alias);
    return value;
  };
  auto clamped = [&](const char* p_name, float p_low, float p_high, float* out_value) {
    if (RValue* value = member(p_name)) {
      const auto real = float(script::RValueToReal(*value));
      *out_value = std::isnan(real) ? p_high : std::clamp(real, p_low, p_high);
    }
  };
  auto colour = [&](const char* p_name, const char* p_alias, uint32_t* out_value) {
    // Goes through int64_t because casting a negative double straight to an unsigned type is
    // undefined. In this way -1 gives 0xFFFFFFFF. Colours are not clamped.
    if (RValue* value = member(p_name, p_alias)) *out_value = uint32_t(int64_t(script::RValueToReal(*value)));
  };
  auto flag = [&](const char* p_name, bool* out_value) {
    // The threshold is strict: 0.5 counts as false and 0.6 as true, and negative numbers are
    // false.
    if (RValue* value = member(p_name)) *out_value = script::RValueToReal(*value) > 0.5;
  };
  // Unlike the other clamped values, thickness may be negative. An input of 40 is stored as 32 and
  // -50 as -32.
  clamped("thickness", -32, 32, &e.thickness);
  colour("coreColour", "coreColor", &e.core_colour);
  clamped("coreAlpha", 0, 1, &e.core_alpha);
  flag("glowEnable", &e.glow_enable);
  clamped("glowStart", 0, 64, &e.glow_start);
  clamped("glowEnd", 0, 64, &e.glow_end);
  colour("glowColour", "glowColor", &e.glow_colour);
  clamped("glowAlpha", 0, 1, &e.glow_alpha);
  flag("outlineEnable", &e.outline_enable);
  clamped("outlineDistance", 0, 64, &e.outline_distance);
  colour("outlineColour", "outlineColor", &e.outline_colour);
  clamped("outlineAlpha", 0, 1, &e.outline_alpha);
  flag("dropShadowEnable", &e.drop_shadow_enable);
  clamped("dropShadowSoftness", 0, 64, &e.drop_shadow_softness);
  // The shadow offsets are stored without limits, so they can point in either direction.
  if (RValue* value = member("dropShadowOffsetX"))
    e.drop_shadow_offset_x = float(script::RValueToReal(*value));
  if (RValue* value = member("dropShadowOffsetY"))
    e.drop_shadow_offset_y = float(script::RValueToReal(*value));
  colour("dropShadowColour", "dropShadowColor", &e.drop_shadow_colour);
  clamped("dropShadowAlpha", 0, 1, &e.drop_shadow_alpha);
}

TEXT_BUILTIN(FontEnableEffects) {
  UNUSED_ARGS;
  // Reads a plain integer, without the tag and range check of FontArgument, so a miss is reported
  // by the message below alone.
  CFontTS* font = G().fonts.Find(Int(p_args, 0));
  if (font == nullptr) {
    script::ReportRuntimeError("font_enable_effects() - font not found");
    return;
  }
  // Set before the third argument is looked at, so the switch takes effect even if that argument
  // is ignored. Parameters given together with false are still stored in the font.
  font->effects.enabled = script::ArgumentToBool(p_args, 1);
  // Parameters come only from a struct; any other third argument is passed over.
  const RValue* params = p_argc > 2 ? &p_args[2] : nullptr;
  // An instance is also a value of kind Object, so it has to be excluded by its object kind. The
  // null test comes first because m_kind is read through pObj.
  if (params != nullptr && script::IsKind(*params, script::ValueKind::Object) && params->pObj != nullptr &&
      params->pObj->m_kind != script::ObjectKind::Instance)
    EffectsFromStruct(*font, params->pObj);
}

TEXT_BUILTIN(FontEnableSdf) {
  UNUSED_ARGS;
  CFontTS* font = ExistingFont(p_args, 0, "font_enable_sdf() - font not found");
  if (font == nullptr) return;
  // EnableSDF works on the glyph cache, which FreeType fonts have, and returns without effect when
  // there is none. The test here turns that silent case into an error the script can see.
  if (!font->IsFreeType()) {
    script::ReportRuntimeError(
        "font_enable_sdf() - SDF rendering mode can only be dynamically enabled\\disabled for freetype fonts "
        "added "
        "using font_add()");
    return;
  }
  font->EnableSDF(script::ArgumentToBool(p_args, 1));
}

TEXT_BUILTIN(FontGetSdfEnabled) {
  UNUSED_ARGS;
  CFontTS* font = ExistingFont(p_args, 0, "font_get_sdf_enabled() - font not found");
  // With a missing font the error is reported and r_result is left unset.
  if (font != nullptr) script::RValueSetReal(&r_result, font->sdf_enabled ? 1.0 : 0.0);
}

TEXT_BUILTIN(FontGetSdfSpread) {
  UNUSED_ARGS;
  CFontTS* font = ExistingFont(p_args, 0, "font_get_sdf_spread() - font not found");
  if (font != nullptr) script::RValueSetReal(&r_result, font->sdf_spread);
}

TEXT_BUILTIN(FontSdfSpread) {
  UNUSED_ARGS;
  CFontTS* font = ExistingFont(p_args, 0, "font_sdf_spread() - font not found");
  if (font == nullptr) return;
  if (!font->IsFreeType()) {
    script::ReportRuntimeError(
        "font_sdf_spread() - SDF spread value can only be changed for freetype fonts added using font_add()");
    return;
  }
  // Checked after the font itself, so a wrong font is reported before a wrong spread. An
  // out-of-range spread is a console message, not a runtime error, and the script goes on with the
  // old value.
  const int32_t spread = Int(p_args, 1);
  if (spread < kSpreadMin || spread > kSpreadMax) {
    platform::DebugConsole().Output(
        "font_sdf_spread() - specified spread value %d out of range (must be between %d and %d)\n", spread,
        kSpreadMin, kSpreadMax);
    return;
  }
  font->SetSDFSpread(spread);
}

// ---- Font assets --------------------------------------------------------------------------

// A font argument read without reference or range errors (other kinds count as no font).
CFontTS* QuietFont(RValue* p_args, int p_index) {
  return G().fonts.Find(int32_t(script::ArgumentToRef(p_args, p_index, kFontTag, true)));
}

TEXT_BUILTIN(FontExists) {
  UNUSED_ARGS;
  // Uses the quiet look-up because a missing font is a normal answer here, not an error.
  script::RValueSetReal(&r_result, QuietFont(p_args, 0) != nullptr ? 1 : 0);
}
TEXT_BUILTIN(FontGetName) {
  UNUSED_ARGS;
  // Takes the name from the font table by index, while font_get_fontname returns the name held in
  // the font object.
  script::RValueSetStringCopy(&r_result,
                              G().fonts.GetName(int32_t(script::ArgumentToRef(p_args, 0, kFontTag, false))));
}
TEXT_BUILTIN(FontGetFontname) {
  UNUSED_ARGS;
  const CFontTS* font = G().fonts.Find(FontArgument(p_args, 0));
  script::RValueSetStringCopy(&r_result, font != nullptr ? font->name.c_str() : "");
}
TEXT_BUILTIN(FontGetSize) {
  UNUSED_ARGS;
  const CFontTS* font = G().fonts.Find(FontArgument(p_args, 0));
  script::RValueSetReal(&r_result, font != nullptr ? font->size : 0);
}
TEXT_BUILTIN(FontGetBold) {
  UNUSED_ARGS;
  const CFontTS* font = G().fonts.Find(FontArgument(p_args, 0));
  script::RValueSetReal(&r_result, font != nullptr && font->bold ? 1 : 0);
}
TEXT_BUILTIN(FontGetItalic) {
  UNUSED_ARGS;
  const CFontTS* font = G().fonts.Find(FontArgument(p_args, 0));
  script::RValueSetReal(&r_result, font != nullptr && font->italic ? 1 : 0);
}
TEXT_BUILTIN(FontGetFirst) {
  UNUSED_ARGS;
  const CFontTS* font = G().fonts.Find(FontArgument(p_args, 0));
  // The cast makes the whole conditional a double. Mixed with an unsigned field, -1 would turn
  // into a large positive number instead of staying the mark for no font.
  script::RValueSetReal(&r_result, font != nullptr ? double(font->first) : -1);
}
TEXT_BUILTIN(FontGetLast) {
  UNUSED_ARGS;
  const CFontTS* font = G().fonts.Find(FontArgument(p_args, 0));
  script::RValueSetReal(&r_result, font != nullptr ? double(font->last) : -1);
}
TEXT_BUILTIN(FontAddEnableAa) {
  UNUSED_ARGS;
  // Kept on the font table, so it is one setting for the whole program and not a property of a
  // single font.
  G().fonts.add_anti_alias = script::ArgumentToBool(p_args, 0);
}
TEXT_BUILTIN(FontAddGetEnableAa) {
  UNUSED_ARGS;
  script::RValueSetReal(&r_result, G().fonts.add_anti_alias ? 1 : 0);
}
TEXT_BUILTIN(FontAdd) {
  UNUSED_ARGS;
  const std::string name = script::ArgumentToString(p_args, 0);
  // Whatever index Add returns is wrapped in a reference below without a test here, so the script
  // also sees its failure value in that form.
  const int32_t index = G().fonts.Add(name, Real(p_args, 1), script::ArgumentToBool(p_args, 2),
                                      script::ArgumentToBool(p_args, 3), Int(p_args, 4), Int(p_args, 5));
  script::RValueInitRef(&r_result, kFontTag, index);
}
// The character map of a sprite font made from first: one code point a frame, counting up.
std::vector<uint32_t> ConsecutiveMap(const SpriteFontSprite& p_sprite, int32_t p_first) {
  std::vector<uint32_t> map;
  // With p_first 65 and three frames the map is 65, 66, 67. A sprite without frames gives an empty
  // map, and BuildFromSprite refuses such a sprite.
  for (int32_t i = 0; i < p_sprite.frame_count; ++i) map.push_back(uint32_t(p_first + i));
  return map;
}

// The character map of a sprite font given as text: its code points, without the terminator.
std::vector<uint32_t> TextMap(RValue* p_args, int p_index) {
  std::vector<uint32_t> map = DecodeText(script::ArgumentToString(p_args, p_index));
  // DecodeText ends its result with a terminator, and this step relies on that even for empty
  // text, as pop_back on an empty vector is undefined. Left in, the terminator would claim a frame
  // of its own.
  map.pop_back();
  return map;
}

// The sprite of argument p_index, or false after the runtime error p_missing.
bool SpriteArgument(RValue* p_args, int p_index, const char* p_missing, int32_t* out_sprite,
                    SpriteFontSprite* out_source) {
  *out_sprite = int32_t(script::ArgumentToRef(p_args, p_index, kSpriteTag, true));
  // Tests and fills in one step, so out_source is meant to be read only after true. Callers return
  // at once on false, since the error has been reported by then.
  if (Sprites().Find(*out_sprite, out_source)) return true;
  script::ReportRuntimeError("%s", p_missing);
  return false;
}

constexpr const char kNoSpriteToAdd[] = "Trying to create font from non-existing sprite.";
constexpr const char kNoSpriteToReplace[] = "Trying to replace font from non-existing sprite.";

// font_add_sprite and font_add_sprite_ext: p_ext reads the map from argument 1, else first.
void AddSpriteFont(RValue& r_result, RValue* p_args, bool p_ext) {
  int32_t sprite = -1;
  SpriteFontSprite source;
  if (!SpriteArgument(p_args, 0, kNoSpriteToAdd, &sprite, &source)) return;
  // The sprite has to be found first, because the consecutive map takes its length from the frame
  // count.
  const std::vector<uint32_t> map = p_ext ? TextMap(p_args, 1) : ConsecutiveMap(source, Int(p_args, 1));
  const int32_t index = G().fonts.AddSprite(sprite, map, script::ArgumentToBool(p_args, 2), Int(p_args, 3));
  script::RValueInitRef(&r_result, kFontTag, index);
}

// font_replace_sprite and font_replace_sprite_ext: the map from argument 2, or from first.
void ReplaceSpriteFont(RValue& r_result, RValue* p_args, bool p_ext) {
  // Set before the checks so that both early returns leave 0, the answer for a failed replacement.
  script::RValueSetReal(&r_result, 0);
  const int32_t index = FontArgument(p_args, 0);
  // The font is checked before the sprite, so when both are missing only the font is reported.
  if (G().fonts.Find(index) == nullptr) {
    script::ReportRuntimeError("Trying to replace non-existing font.");
    return;
  }
  int32_t sprite = -1;
  SpriteFontSprite source;
  if (!SpriteArgument(p_args, 1, kNoSpriteToReplace, &sprite, &source)) return;
  const std::vector<uint32_t> map = p_ext ? TextMap(p_args, 2) : ConsecutiveMap(source, Int(p_args, 2));
  const bool replaced =
      G().fonts.ReplaceSprite(index, sprite, map, script::ArgumentToBool(p_args, 3), Int(p_args, 4));
  script::RValueSetReal(&r_result, replaced ? 1 : 0);
}

TEXT_BUILTIN(FontAddSprite) {
  UNUSED_ARGS;
  AddSpriteFont(r_result, p_args, false);
}
TEXT_BUILTIN(FontAddSpriteExt) {
  UNUSED_ARGS;
  AddSpriteFont(r_result, p_args, true);
}
TEXT_BUILTIN(FontReplaceSprite) {
  UNUSED_ARGS;
  ReplaceSpriteFont(r_result, p_args, false);
}
TEXT_BUILTIN(FontReplaceSpriteExt) {
  UNUSED_ARGS;
  ReplaceSpriteFont(r_result, p_args, true);
}
TEXT_BUILTIN(FontDelete) {
  UNUSED_ARGS;
  const int32_t index = FontArgument(p_args, 0);
  const bool deleted = G().fonts.Delete(index);
  // The result is 0 in this case as well, so a script can test it besides seeing the error.
  if (!deleted) script::ReportRuntimeError("Trying to delete non-existing font.");
  script::RValueSetReal(&r_result, deleted ? 1 : 0);
}
TEXT_BUILTIN(FontSetCacheSize) {
  UNUSED_ARGS;
  // The argument is read just for the range report it may cause. The size in argument 1 is not
  // read, no font is changed and the result is 0 in each case.
  static_cast<void>(FontArgument(p_args, 0));
  script::RValueSetReal(&r_result, 0);
}

#undef TEXT_BUILTIN
#undef UNUSED_ARGS

// One script name with its function. Two rows may share a function, which is how the colour and
// color spellings are offered.
struct Row {
  const char* name;
  // For the drawing rows this is one more than the highest argument index the function reads, so
  // it has to change together with the function's layout.
  int32_t argument_count;
  script::BuiltinRoutine function;
};

constexpr Row kTextRows[] = {
    {"draw_text", 3, DrawTextBuiltin},
    {"draw_text_ext", 5, DrawTextExt},
    {"draw_text_colour", 8, DrawTextColourBuiltin},
    {"draw_text_color", 8, DrawTextColourBuiltin},
    {"draw_text_ext_colour", 10, DrawTextExtColour},
    {"draw_text_ext_color", 10, DrawTextExtColour},
    {"draw_text_transformed", 6, DrawTextTransformedBuiltin},
    {"draw_text_ext_transformed", 8, DrawTextExtTransformed},
    {"draw_text_transformed_colour", 11, DrawTextTransformedColourBuiltin},
    {"draw_text_transformed_color", 11, DrawTextTransformedColourBuiltin},
    {"draw_text_ext_transformed_colour", 13, DrawTextExtTransformedColour},
    {"draw_text_ext_transformed_color", 13, DrawTextExtTransformedColour},
    {"draw_set_font", 1, DrawSetFont},
    {"draw_get_font", 0, DrawGetFont},
    {"draw_set_halign", 1, DrawSetHalign},
    {"draw_set_valign", 1, DrawSetValign},
    {"draw_get_halign", 0, DrawGetHalign},
    {"draw_get_valign", 0, DrawGetValign},
    {"string_width", 1, StringWidth},
    {"string_height", 1, StringHeightBuiltin},
    {"string_width_ext", 3, StringWidthExt},
    {"string_height_ext", 3, StringHeightExt},
    {"font_get_texture", 1, FontGetTexture},
    {"font_get_uvs", 2, FontGetUvs},
    {"font_cache_glyph", 2, FontCacheGlyph},
    {"font_get_info", 1, FontGetInfo},
    {"font_enable_effects", 2, FontEnableEffects},
    {"font_enable_sdf", 2, FontEnableSdf},
    {"font_get_sdf_enabled", 1, FontGetSdfEnabled},
    {"font_get_sdf_spread", 1, FontGetSdfSpread},
    {"font_sdf_spread", 2, FontSdfSpread},
};

// Separate from kTextRows because RegisterFontBuiltins registers these together with the font
// asset kind.
constexpr Row kFontAssetRows[] = {
    {"font_exists", 1, FontExists},
    {"font_get_name", 1, FontGetName},
    {"font_get_fontname", 1, FontGetFontname},
    {"font_get_size", 1, FontGetSize},
    {"font_get_bold", 1, FontGetBold},
    {"font_get_italic", 1, FontGetItalic},
    {"font_get_first", 1, FontGetFirst},
    {"font_get_last", 1, FontGetLast},
    {"font_add_enable_aa", 1, FontAddEnableAa},
    {"font_add_get_enable_aa", 0, FontAddGetEnableAa},
    {"font_add", 6, FontAdd},
    {"font_add_sprite", 4, FontAddSprite},
    {"font_add_sprite_ext", 4, FontAddSpriteExt},
    {"font_replace_sprite", 5, FontReplaceSprite},
    {"font_replace_sprite_ext", 5, FontReplaceSpriteExt},
    {"font_delete", 1, FontDelete},
    {"font_set_cache_size", 2, FontSetCacheSize},
};

}  // namespace

// Hands over names, functions and counts without calling G(), so nothing in this loop needs a
// Graphics instance.
void RegisterTextBuiltins() {
  for (const Row& row : kTextRows)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

// Besides the functions, registers two callbacks for fonts as assets: index to name and name to
// index. They answer null and -1 for an unknown font, and also while there is no Graphics
// instance.
void RegisterFontBuiltins() {
  script::RegisterAssetKind(
      script::AssetKind::Font,
      [](int32_t p_index) -> const char* {
        const Graphics* graphics = Graphics::Get();
        // Exists is asked first so that an unknown index yields null, whatever GetName would
        // return for it.
        return graphics && graphics->fonts.Exists(p_index) ? graphics->fonts.GetName(p_index) : nullptr;
      },
      [](const char* p_name) {
        const Graphics* graphics = Graphics::Get();
        return graphics ? graphics->fonts.FindByName(p_name) : -1;
      });
  for (const Row& row : kFontAssetRows)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

}  // namespace graphics
