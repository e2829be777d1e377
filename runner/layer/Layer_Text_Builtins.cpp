// The text item and tile element families: layer_text_* and layer_tile_*.
#include <cmath>

#include "runner/graphics/Graphics_Host.h"
#include "runner/layer/Layer_Builtin_Args.h"

namespace layer {

namespace {

using world::CTextItemElement;
using world::CTileElement;
using world::LayerElementKind;

// Both alignments share one integer, a byte each. The setters mask the script's value before
// storing it, so 257 is kept as 1 and cannot spill into the other byte.
constexpr int32_t kAlignMask = 0xFF;
constexpr int32_t kVerticalAlignShift = 8;

// A font argument: a font reference or index below the font count, else the converter's error.
int32_t FontArgument(const RValue* p_args, int32_t p_index) {
  // Without a graphics host the count is 0, so no font index can be in range.
  const graphics::Graphics* graphics = graphics::Graphics::Get();
  const int32_t count = graphics ? graphics->fonts.Count() : 0;
  return script::ArgumentToRefIndexInRange(p_args, p_index, kRefTagFont, count, nullptr, false, false);
}

// --- Text items --------------------------------------------------------------------------------

void LayerTextCreate(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // The result is set to -1 before anything can fail, so each early return hands the script -1 and
  // only the last line replaces it with the new element's id.
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount("layer_textitem_create", p_argc, 5)) return;
  world::CRoom* room = world::LayerTargetRoom();
  // The room is fetched once and used both for finding the layer and for adding the element, so
  // the two steps cannot disagree about the target room.
  world::CLayer* layer = CreatorLayer(
      room, p_args, "layer_textitem_create() - could not find specified layer in current room\n");
  if (!layer) return;
  // The arguments are converted before the element is taken, so no conversion runs while a
  // half-filled element is waiting for its layer. The font, argument 3, goes first, so its
  // conversion comes ahead of those for x, y and the text.
  const int32_t font = FontArgument(p_args, 3);
  const float x = script::ArgumentToFloat(p_args, 1);
  const float y = script::ArgumentToFloat(p_args, 2);
  const char* text = script::ArgumentToString(p_args, 4);
  auto* element = world::TakeElement<CTextItemElement>();
  element->font_index = font;
  element->x = x;
  element->y = y;
  // The converter's result may be null, and a null pointer must not be assigned to the string, so
  // it becomes an empty text.
  element->text = text ? text : "";
  // The element is filled in before it is handed over with its room and layer. Fields not set
  // above, such as scale, angle and alignment, stay as TakeElement supplied them.
  script::RValueSetReal(&r_result, AddCreatedElement(room, layer, element));
}

// The result is 0 whether or not the element was found, so a script cannot tell a missing element
// from a successful change. The other text setters written out here work the same way.
void LayerTextFont(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, 0);
  if (!CheckArgumentCount("layer_text_font", p_argc, 2)) return;
  // The font is checked only once the element is found.
  if (auto* element = ResolveElementOfKind<CTextItemElement>(world::LayerTargetRoom(), p_args, 0))
    element->font_index = FontArgument(p_args, 1);
}

void LayerTextText(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, 0);
  if (!CheckArgumentCount("layer_text_text", p_argc, 2)) return;
  // The text argument is converted only when the element exists; for a missing element the call
  // ends with 0 and argument 1 is never read.
  if (auto* element = ResolveElementOfKind<CTextItemElement>(world::LayerTargetRoom(), p_args, 0)) {
    const char* text = script::ArgumentToString(p_args, 1);
    // As in LayerTextCreate, a null text is stored as an empty one.
    element->text = text ? text : "";
  }
}

// Horizontal alignment in bits 0-7, vertical in bits 8-15; each setter keeps the other's bits.
void LayerTextHAlign(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, 0);
  if (!CheckArgumentCount("layer_text_halign", p_argc, 2)) return;
  // Clearing only the low byte keeps the vertical half and any higher bits. With alignment 0x0102
  // and a new value of 1, 0x0102 & ~0xFF leaves 0x0100, and the result is 0x0101.
  if (auto* element = ResolveElementOfKind<CTextItemElement>(world::LayerTargetRoom(), p_args, 0))
    element->alignment =
        (element->alignment & ~kAlignMask) | (script::ArgumentToInt32(p_args, 1) & kAlignMask);
}

void LayerTextVAlign(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, 0);
  if (!CheckArgumentCount("layer_text_valign", p_argc, 2)) return;
  // The old value is cut down to its horizontal byte, so bits above 15 are cleared here, while
  // LayerTextHAlign keeps them. The new value is masked before the shift: 2 over an alignment of
  // 0x0001 gives 0x0001 | 0x0200 = 0x0201, and -1 is stored as 0xFF in the vertical byte.
  if (auto* element = ResolveElementOfKind<CTextItemElement>(world::LayerTargetRoom(), p_args, 0))
    element->alignment = (element->alignment & kAlignMask) |
                         ((script::ArgumentToInt32(p_args, 1) & kAlignMask) << kVerticalAlignShift);
}

// The result changes type with the outcome: a font reference carrying kRefTagFont for a found
// element, the plain real 0 for a missing one. The reference form matches what FontArgument
// accepts, so the value can be passed back to layer_text_font.
void LayerTextGetFont(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, 0);
  if (!CheckArgumentCount("layer_text_get_font", p_argc, 1)) return;
  if (const auto* element = ResolveElementOfKind<CTextItemElement>(world::LayerTargetRoom(), p_args, 0))
    SetRef(r_result, kRefTagFont, element->font_index);
}

// A missing element gives the real 0, not an empty string, so a caller that expects text has to
// allow for a number. An element with no text gives an empty string.
void LayerTextGetText(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, 0);
  if (!CheckArgumentCount("layer_text_get_text", p_argc, 1)) return;
  if (const auto* element = ResolveElementOfKind<CTextItemElement>(world::LayerTargetRoom(), p_args, 0))
    script::RValueSetStringCopy(&r_result, element->text.c_str());
}

// One body serves both alignment getters. The name and the shift are template parameters because a
// builtin has a fixed signature with no room for extra arguments; each instantiation is a separate
// function for the table below.
template <BuiltinName kName, int32_t kShift>
void LayerTextGetAlign(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, 0);
  if (!CheckArgumentCount(kName.text, p_argc, 1)) return;
  // The mask must come after the shift, or the horizontal getter would also return the vertical
  // byte. For alignment 0x0201, shift 0 gives 0x0201 & 0xFF = 1 and shift 8 gives 0x02 = 2.
  if (const auto* element = ResolveElementOfKind<CTextItemElement>(world::LayerTargetRoom(), p_args, 0))
    script::RValueInitInt32(&r_result, (element->alignment >> kShift) & kAlignMask);
}

// --- Tiles -------------------------------------------------------------------------------------

// A missing layer is only a warning here.
void LayerTileCreate(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // As with text items, -1 is the answer until the tile has been added.
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount("layer_tile_create", p_argc, 8)) return;
  world::CRoom* room = world::LayerTargetRoom();
  world::CLayer* layer = CreatorLayer(
      room, p_args, "layer_tile_create() - could not find specified layer in current room\n", true);
  if (!layer) return;
  // The conversions are all finished before TakeElement, in the order sprite, x, y, region, which
  // differs from the argument order of layer, x, y, sprite, region.
  const int32_t sprite_index = script::ArgumentToInt32(p_args, 3);
  const float x = script::ArgumentToFloat(p_args, 1);
  const float y = script::ArgumentToFloat(p_args, 2);
  int32_t region[4];
  // Arguments 4 to 7 become left, top, width and height. The assignments below and the array built
  // by LayerTileGetRegion use the same order, so a change to one must be made in all.
  for (int32_t i = 0; i < 4; ++i) region[i] = script::ArgumentToInt32(p_args, 4 + i);
  auto* element = world::TakeElement<CTileElement>();
  element->sprite_index = sprite_index;
  element->x = x;
  element->y = y;
  element->left = region[0];
  element->top = region[1];
  element->width = region[2];
  element->height = region[3];
  // Visibility is set explicitly, so a new tile shows whatever value the taken element carried.
  // Scale, blend and alpha are left as TakeElement supplied them.
  element->visible = true;
  script::RValueSetReal(&r_result, AddCreatedElement(room, layer, element));
}

// (id): any element of that id in the target room; (layer, id): a tile element on that layer.
void LayerTileExists(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, 0);
  // The count is tested by hand because CheckArgumentCount takes a single expected count and this
  // builtin accepts two. The 2 in its table row is the larger of them.
  if (p_argc != 1 && p_argc != 2) {
    script::ReportRuntimeError("layer_tile_exists() - takes one or two parameters");
    return;
  }
  world::CRoom* room = world::LayerTargetRoom();
  if (p_argc == 1) {
    // The kind is not tested in this form, so the id of a text item also gives 1. The comparison's
    // true or false becomes the real 1 or 0.
    script::RValueSetReal(&r_result, ResolveElement(room, p_args, 0) != nullptr);
    return;
  }
  // With two arguments the layer comes first and the element id moves from argument 0 to argument
  // 1. A layer that is not found leaves the result at 0.
  const world::CLayer* layer = ResolveLayer(room, p_args, 0);
  if (!layer) return;
  script::RValueSetReal(
      &r_result, LayerHoldsElementOfKind(layer, script::ArgumentToInt32(p_args, 1), LayerElementKind::kTile));
}

// Visible unless the value is exactly 0 (a NaN shows the tile).
void LayerTileVisible(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // Nothing later in the function touches the result, so the script receives -1 even when the
  // visibility was changed. LayerTileRegion behaves the same way.
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount("\"layer_tile_visible\"", p_argc, 2)) return;
  if (auto* element = ResolveElementOfKind<CTileElement>(world::LayerTargetRoom(), p_args, 0))
    element->visible = script::ArgumentToFloat(p_args, 1) != 0.0f;
}

void LayerTileRegion(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount("layer_tile_region", p_argc, 5)) return;
  // The element is resolved before any region value is read, so a missing tile ends the call with
  // arguments 1 to 4 unconverted.
  auto* element = ResolveElementOfKind<CTileElement>(world::LayerTargetRoom(), p_args, 0);
  if (!element) return;
  element->left = script::ArgumentToInt32(p_args, 1);
  element->top = script::ArgumentToInt32(p_args, 2);
  element->width = script::ArgumentToInt32(p_args, 3);
  element->height = script::ArgumentToInt32(p_args, 4);
}

// A new array [left, top, width, height]; the real -1 for a missing element.
void LayerTileGetRegion(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount("layer_tile_get_region", p_argc, 1)) return;
  const auto* element = ResolveElementOfKind<CTileElement>(world::LayerTargetRoom(), p_args, 0);
  if (!element) return;
  // The four fields are gathered in script order, so array index 0 is left and index 3 is height.
  const int32_t region[4] = {element->left, element->top, element->width, element->height};
  // The result already holds the -1 set above. It is released before the array is initialised over
  // it, since an Init call sets up a value instead of replacing one.
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, 4);
  for (int32_t i = 0; i < 4; ++i) {
    RValue number;
    script::RValueInitReal(&number, region[i]);
    script::ArraySetElement(&r_result, &number, nullptr, i);
  }
}

using CTI = CTextItemElement;
using CTE = CTileElement;
using enum LayerElementKind;

// Each row gives the script name, the argument count and the function. The name appears again as a
// template argument, which supplies the text for error messages, so a renamed builtin needs both
// changed. A setter and its getter must point at the same member, as layer_text_xorigin and
// layer_text_get_xorigin do with origin_x. Font, text and the packed alignments have functions of
// their own because a plain field access would miss the reference conversion, the null check or
// the bit handling.
constexpr LayerBuiltinRow kTextItemBuiltins[] = {
    {"layer_text_get_id", 2, ElementIdByName<"layer_text_get_id", kTextItem>},
    {"layer_text_exists", 2, ElementExists<"layer_text_exists", kTextItem>},
    {"layer_text_create", 5, LayerTextCreate},
    {"layer_text_destroy", 1, DestroyElement<"layer_text_destroy">},
    {"layer_text_x", 2, SetElementField<"layer_text_x", CTI, &CTI::x>},
    {"layer_text_y", 2, SetElementField<"layer_text_y", CTI, &CTI::y>},
    {"layer_text_angle", 2, SetElementField<"layer_text_angle", CTI, &CTI::angle>},
    {"layer_text_xscale", 2, SetElementField<"layer_text_xscale", CTI, &CTI::xscale>},
    {"layer_text_yscale", 2, SetElementField<"layer_text_yscale", CTI, &CTI::yscale>},
    {"layer_text_blend", 2, SetElementField<"layer_text_blend", CTI, &CTI::blend>},
    {"layer_text_alpha", 2, SetElementField<"layer_text_alpha", CTI, &CTI::alpha>},
    {"layer_text_font", 2, LayerTextFont},
    {"layer_text_xorigin", 2, SetElementField<"layer_text_xorigin", CTI, &CTI::origin_x>},
    {"layer_text_yorigin", 2, SetElementField<"layer_text_yorigin", CTI, &CTI::origin_y>},
    {"layer_text_text", 2, LayerTextText},
    {"layer_text_halign", 2, LayerTextHAlign},
    {"layer_text_valign", 2, LayerTextVAlign},
    {"layer_text_charspacing", 2, SetElementField<"layer_text_charspacing", CTI, &CTI::char_spacing>},
    {"layer_text_linespacing", 2, SetElementField<"layer_text_linespacing", CTI, &CTI::line_spacing>},
    {"layer_text_framew", 2, SetElementField<"layer_text_framew", CTI, &CTI::frame_width>},
    {"layer_text_frameh", 2, SetElementField<"layer_text_frameh", CTI, &CTI::frame_height>},
    {"layer_text_wrap", 2, SetElementField<"layer_text_wrap", CTI, &CTI::wrap>},
    {"layer_text_get_x", 1, GetElementField<"layer_text_get_x", CTI, &CTI::x, 0>},
    {"layer_text_get_y", 1, GetElementField<"layer_text_get_y", CTI, &CTI::y, 0>},
    {"layer_text_get_xscale", 1, GetElementField<"layer_text_get_xscale", CTI, &CTI::xscale, 1>},
    {"layer_text_get_yscale", 1, GetElementField<"layer_text_get_yscale", CTI, &CTI::yscale, 1>},
    {"layer_text_get_angle", 1, GetElementField<"layer_text_get_angle", CTI, &CTI::angle, 0>},
    {"layer_text_get_blend", 1, GetElementField<"layer_text_get_blend", CTI, &CTI::blend, 16777215>},
    {"layer_text_get_alpha", 1, GetElementField<"layer_text_get_alpha", CTI, &CTI::alpha, 1>},
    {"layer_text_get_font", 1, LayerTextGetFont},
    {"layer_text_get_xorigin", 1, GetElementField<"layer_text_get_xorigin", CTI, &CTI::origin_x, 0>},
    {"layer_text_get_yorigin", 1, GetElementField<"layer_text_get_yorigin", CTI, &CTI::origin_y, 0>},
    {"layer_text_get_text", 1, LayerTextGetText},
    {"layer_text_get_halign", 1, LayerTextGetAlign<"layer_text_get_halign", 0>},
    {"layer_text_get_valign", 1, LayerTextGetAlign<"layer_text_get_valign", kVerticalAlignShift>},
    {"layer_text_get_charspacing", 1,
     GetElementField<"layer_text_get_charspacing", CTI, &CTI::char_spacing, 0>},
    {"layer_text_get_linespacing", 1,
     GetElementField<"layer_text_get_linespacing", CTI, &CTI::line_spacing, 0>},
    {"layer_text_get_framew", 1, GetElementField<"layer_text_get_framew", CTI, &CTI::frame_width, -1>},
    {"layer_text_get_frameh", 1, GetElementField<"layer_text_get_frameh", CTI, &CTI::frame_height, -1>},
    {"layer_text_get_wrap", 1, GetElementField<"layer_text_get_wrap", CTI, &CTI::wrap, 0>},
};

// Most tile members word their count errors with their name in double quotes.
constexpr LayerBuiltinRow kTileBuiltins[] = {
    {"layer_tile_exists", 2, LayerTileExists},
    {"layer_tile_create", 8, LayerTileCreate},
    {"layer_tile_destroy", 1, DestroyElement<"layer_tile_destroy">},
    {"layer_tile_change", 2, SetElementField<"\"layer_tile_change\"", CTE, &CTE::sprite_index>},
    {"layer_tile_xscale", 2, SetElementField<"\"layer_tile_xscale\"", CTE, &CTE::xscale>},
    {"layer_tile_yscale", 2, SetElementField<"\"layer_tile_yscale\"", CTE, &CTE::yscale>},
    {"layer_tile_blend", 2, SetElementField<"\"layer_tile_blend\"", CTE, &CTE::blend>},
    {"layer_tile_alpha", 2, SetElementField<"\"layer_tile_alpha\"", CTE, &CTE::alpha>},
    {"layer_tile_x", 2, SetElementField<"\"layer_tile_x\"", CTE, &CTE::x>},
    {"layer_tile_y", 2, SetElementField<"\"layer_tile_y\"", CTE, &CTE::y>},
    {"layer_tile_region", 5, LayerTileRegion},
    {"layer_tile_visible", 2, LayerTileVisible},
    {"layer_tile_get_sprite", 1, GetElementField<"\"layer_tile_get_sprite\"", CTE, &CTE::sprite_index, -1>},
    {"layer_tile_get_xscale", 1, GetElementField<"\"layer_tile_get_xscale\"", CTE, &CTE::xscale, 1>},
    {"layer_tile_get_yscale", 1, GetElementField<"\"layer_tile_get_yscale\"", CTE, &CTE::yscale, 1>},
    {"layer_tile_get_blend", 1, GetElementField<"\"layer_tile_get_blend\"", CTE, &CTE::blend, 0>},
    {"layer_tile_get_alpha", 1, GetElementField<"\"layer_tile_get_alpha\"", CTE, &CTE::alpha, 0>},
    {"layer_tile_get_x", 1, GetElementField<"\"layer_tile_get_x\"", CTE, &CTE::x, 0>},
    {"layer_tile_get_y", 1, GetElementField<"\"layer_tile_get_y\"", CTE, &CTE::y, 0>},
    {"layer_tile_get_region", 1, LayerTileGetRegion},
    {"layer_tile_get_visible", 1, GetElementField<"\"layer_tile_get_visible\"", CTE, &CTE::visible, 0>},
};

}  // namespace

// The span views a constexpr array with static storage, so it stays valid for the whole run and
// the caller owns nothing.
std::span<const LayerBuiltinRow> TextItemElementBuiltins() {
  return kTextItemBuiltins;
}
std::span<const LayerBuiltinRow> TileElementBuiltins() {
  return kTileBuiltins;
}

}  // namespace layer
