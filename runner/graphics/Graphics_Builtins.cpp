// The graphics subsystem's built-ins so far: colours and texture queries.
//
// A texture argument is a page index (a number) or a pointer value to a texture-page entry, as
// the sprite, font, surface and tile-set "get texture" built-ins give it. A number is never read
// as an address; a pointer value up to the page count (or -1) is a page index, as a font
// without a glyph sheet gives it.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "runner/graphics/Colour_Convert.h"
#include "runner/graphics/Graphics_Builtin_Args.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/script/Script.h"

namespace graphics {

namespace {

using script::RValue;

uint32_t ColourArgument(RValue* p_args, int p_index) {
  return uint32_t(script::ArgumentToInt32(p_args, p_index));
}

GRAPHICS_BUILTIN(ColourRed) {
  script::RValueSetReal(&r_result, ColourGetRed(ColourArgument(p_args, 0)));
}
GRAPHICS_BUILTIN(ColourGreen) {
  script::RValueSetReal(&r_result, ColourGetGreen(ColourArgument(p_args, 0)));
}
GRAPHICS_BUILTIN(ColourBlue) {
  script::RValueSetReal(&r_result, ColourGetBlue(ColourArgument(p_args, 0)));
}
GRAPHICS_BUILTIN(ColourHue) {
  script::RValueSetReal(&r_result, ColourToHSV(ColourArgument(p_args, 0)).hue);
}
GRAPHICS_BUILTIN(ColourSaturation) {
  script::RValueSetReal(&r_result, ColourToHSV(ColourArgument(p_args, 0)).saturation);
}
GRAPHICS_BUILTIN(ColourValue) {
  script::RValueSetReal(&r_result, ColourToHSV(ColourArgument(p_args, 0)).value);
}
GRAPHICS_BUILTIN(MakeRgb) {
  script::RValueSetReal(
      &r_result, double(MakeColourRGB(script::ArgumentToInt32(p_args, 0), script::ArgumentToInt32(p_args, 1),
                                      script::ArgumentToInt32(p_args, 2))));
}
GRAPHICS_BUILTIN(MakeHsv) {
  const Hsv hsv{script::ArgumentToFloat(p_args, 0), script::ArgumentToFloat(p_args, 1),
                script::ArgumentToFloat(p_args, 2)};
  script::RValueSetReal(&r_result, HSVToColour(ClampHSV(hsv)));
}
GRAPHICS_BUILTIN(Merge) {
  script::RValueSetReal(&r_result, MergeColour(ColourArgument(p_args, 0), ColourArgument(p_args, 1),
                                               script::ArgumentToFloat(p_args, 2)));
}

TexturePageTable* Pages() {
  Graphics* graphics = Graphics::Get();
  return graphics != nullptr ? &graphics->texture_pages : nullptr;
}

// Whether a pointer value holds a page index rather than an entry: font_get_texture gives a font
// without a glyph sheet its page index this way, and -1 stands for no texture.
bool HoldsPageIndex(const RValue& p_value) {
  const auto bits = reinterpret_cast<intptr_t>(p_value.ptr);
  const TexturePageTable* pages = Pages();
  return bits == -1 || (bits >= 0 && bits <= intptr_t(pages != nullptr ? pages->AllocatedCount() : 0));
}

// The entry a pointer argument names, or null for any other kind or a page index.
TPageEntry* EntryArgument(const RValue* p_args, int p_index) {
  if (!script::IsKind(p_args[p_index], script::ValueKind::Ptr) || HoldsPageIndex(p_args[p_index]))
    return nullptr;
  return static_cast<TPageEntry*>(p_args[p_index].ptr);
}

// The page a texture argument names: the entry's page for a pointer, else the number.
int32_t PageArgument(RValue* p_args, int p_index) {
  if (script::IsKind(p_args[p_index], script::ValueKind::Ptr)) {
    if (HoldsPageIndex(p_args[p_index])) return int32_t(reinterpret_cast<intptr_t>(p_args[p_index].ptr));
    return EntryArgument(p_args, p_index)->texture_page;
  }
  return int32_t(script::ArgumentToInt64(p_args, p_index));
}

GRAPHICS_BUILTIN(TextureWidth) {
  TexturePageTable* pages = Pages();
  script::RValueSetReal(&r_result, pages != nullptr ? pages->GetUVWidth(PageArgument(p_args, 0)) : 1.0);
}
GRAPHICS_BUILTIN(TextureHeight) {
  TexturePageTable* pages = Pages();
  script::RValueSetReal(&r_result, pages != nullptr ? pages->GetUVHeight(PageArgument(p_args, 0)) : 1.0);
}

// [x / W, y / H, (x + width) / W, (y + height) / H, x offset, y offset, crop width / full width,
// crop height / full height] for an entry whose page can be had; [0, 0, 1, 1, 0, 0, 1, 1] else.
GRAPHICS_BUILTIN(TextureUvs) {
  float values[8] = {0, 0, 1, 1, 0, 0, 1, 1};
  TexturePageTable* pages = Pages();
  const TPageEntry* entry = EntryArgument(p_args, 0);
  TexturePage* page = pages != nullptr && entry != nullptr ? pages->Get(entry->texture_page) : nullptr;
  if (page != nullptr && page->texture_width > 0 && page->texture_height > 0) {
    const auto w = float(page->texture_width);
    const auto h = float(page->texture_height);
    const float full_width = entry->full_width != 0 ? float(entry->full_width) : 1.0f;
    const float full_height = entry->full_height != 0 ? float(entry->full_height) : 1.0f;
    const float found[8] = {float(entry->x) / w,
                            float(entry->y) / h,
                            float(entry->x + entry->width) / w,
                            float(entry->y + entry->height) / h,
                            float(entry->x_offset),
                            float(entry->y_offset),
                            float(entry->crop_width) / full_width,
                            float(entry->crop_height) / full_height};
    std::copy_n(found, 8, values);
  }
  script::RValueInitNewArray(&r_result, 8);
  for (int32_t i = 0; i < 8; ++i) {
    if (RValue* element = script::ArrayGetElementForWrite(&r_result, i))
      script::RValueSetReal(element, values[i]);
  }
}

GRAPHICS_BUILTIN(TextureGlobalScale) {
  const int32_t scale = script::ArgumentToInt32(p_args, 0);
  if (scale <= 0 || (scale & (scale - 1)) != 0) {
    script::ReportRuntimeError(
        "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
    return;
  }
  if (Graphics* graphics = Graphics::Get()) graphics->textures.SetGlobalScale(scale);
}
GRAPHICS_BUILTIN(TexturePreload) {
  if (TexturePageTable* pages = Pages()) pages->Preload(script::ArgumentToInt32(p_args, 0));
}
GRAPHICS_BUILTIN(TextureSetPriority) {
  if (TexturePageTable* pages = Pages())
    pages->SetPriority(script::ArgumentToInt32(p_args, 0), script::ArgumentToInt32(p_args, 1));
}

struct GraphicsRow {
  const char* name;
  int32_t argument_count;
  script::BuiltinRoutine function;
};

constexpr GraphicsRow kGraphicsRows[] = {
    {"colour_get_red", 1, ColourRed},
    {"color_get_red", 1, ColourRed},
    {"colour_get_green", 1, ColourGreen},
    {"color_get_green", 1, ColourGreen},
    {"colour_get_blue", 1, ColourBlue},
    {"color_get_blue", 1, ColourBlue},
    {"colour_get_hue", 1, ColourHue},
    {"color_get_hue", 1, ColourHue},
    {"colour_get_saturation", 1, ColourSaturation},
    {"color_get_saturation", 1, ColourSaturation},
    {"colour_get_value", 1, ColourValue},
    {"color_get_value", 1, ColourValue},
    {"make_colour_rgb", 3, MakeRgb},
    {"make_color_rgb", 3, MakeRgb},
    {"make_colour_hsv", 3, MakeHsv},
    {"make_color_hsv", 3, MakeHsv},
    {"merge_colour", 3, Merge},
    {"merge_color", 3, Merge},
    {"texture_get_width", 1, TextureWidth},
    {"texture_get_height", 1, TextureHeight},
    {"texture_get_uvs", 1, TextureUvs},
    {"texture_global_scale", 1, TextureGlobalScale},
    {"texture_preload", 1, TexturePreload},
    {"texture_set_priority", 2, TextureSetPriority},
};

}  // namespace

bool TexturePointerArgument(const RValue& p_value, TexturePointer* out_texture) {
  if (!script::IsKind(p_value, script::ValueKind::Ptr)) return false;
  *out_texture = TexturePointer{};
  if (HoldsPageIndex(p_value)) {
    out_texture->page = int32_t(reinterpret_cast<intptr_t>(p_value.ptr));
    return true;
  }
  out_texture->is_entry = true;
  out_texture->entry = static_cast<TPageEntry*>(p_value.ptr);
  if (out_texture->entry != nullptr) out_texture->page = out_texture->entry->texture_page;
  return true;
}

void RegisterGraphicsBuiltins(void (*p_register_sprite_drawing)()) {
  for (const GraphicsRow& row : kGraphicsRows)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
  RegisterSurfaceBuiltins();
  RegisterDrawBuiltins(p_register_sprite_drawing);
  RegisterTextBuiltins();
  RegisterWindowBuiltins();
  RegisterVertexBuiltins();
}

}  // namespace graphics
