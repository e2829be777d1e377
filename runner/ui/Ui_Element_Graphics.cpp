// Sprite, sequence and text elements of UI layers, and what the kinds share to reach their room
// layer element (Ui_Element_Kinds.h).
#include <algorithm>
#include <cmath>
#include <limits>

#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script_Host.h"
#include "runner/sequence/Sequence.h"
#include "runner/sprite/Sprite.h"
#include "runner/ui/Ui_Element_Kinds.h"
#include "runner/world/World.h"

namespace ui {

namespace {

// Sprite, sequence and text items measure themselves for flex layout, attach to a room layer,
// follow the layout and convert from records and to and from structs. UILayerGraphic holds the
// reading and writing that sprites and sequences share, with a Kind supplying key names and the
// reference tag; texts do their own. Attach creates the room element and stores its id in
// element_id, and ApplyLayout looks the element up by that id, so a layout before the attach
// changes nothing. The items hold no pointer to the room element, and their destructors remove it
// by id.
constexpr float kGraphicFullAlpha = 255.0f;
// The largest finite float, so the first corner compared replaces both starting limits of the box.
constexpr float kBoxStart = 3.4028235e38f;

bool FontExists(int32_t p_index) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  return graphics && graphics->fonts.Exists(p_index);
}

// The top byte is alpha and the rest the colour: 0x80FF0000 gives alpha 128 / 255, about 0.5, and
// blend 0xFF0000. A colour of 0, the default when a struct has no such key, thus gives alpha 0.
float Blend(uint32_t p_colour, uint32_t* out_blend) {
  *out_blend = p_colour & 0xFFFFFFu;
  return float(p_colour >> 24) / kGraphicFullAlpha;
}

// A length of a node's box or an element's frame in whole pixels: NaN is 0, and a value beyond
// the 32-bit range stops at its nearer end.
int32_t WholePixels(float p_value) {
  constexpr float kEnd = 2147483648.0f;  // 2^31
  // NaN has to go first, since it fails both comparisons and converting it to an integer is
  // undefined.
  if (std::isnan(p_value)) return 0;
  // The upper test includes the end itself, as 2^31 is one above the largest int32_t; the lower
  // leaves out -2^31, which fits.
  if (p_value >= kEnd) return std::numeric_limits<int32_t>::max();
  if (p_value < -kEnd) return std::numeric_limits<int32_t>::min();
  return int32_t(p_value);
}

bool Stretching(const FlexElementProperties& p_flex) {
  return p_flex.stretch_width || p_flex.stretch_height;
}

// The sequence asset of an index, or null (also without the sequence engine).
const sequence::CSequence* FindSequence(int32_t p_index) {
  if (!sequence::SequenceSystem::Exists()) return nullptr;
  return sequence::Sequences().GetSequence(p_index);
}

int32_t SequenceSlotCount() {
  return sequence::SequenceSystem::Exists() ? sequence::Sequences().SequenceCount() : 0;
}

void SetRef(script::VVObjectBase* p_struct, const char* p_name, uint32_t p_tag, int32_t p_index) {
  // The index goes through uint32_t so that a negative one does not spread its sign into the tag:
  // tag 0x01000001 with -1 packs as 0x01000001FFFFFFFF.
  p_struct->SetMemberRef(p_name, int64_t(uint64_t(p_tag) << 32 | uint32_t(p_index)));
}

// A new room layer element of the kind with the fields every UI element kind shares set from
// p_item, or null when p_item is attached already or there is no room or layer.
template <class TElement, class TItem>
TElement* TakeSharedElement(const TItem& p_item, world::CLayer* p_layer, float p_angle) {
  // An id of zero or more means attached, so a second Attach does nothing and cannot leave two
  // room elements for one item.
  if (p_item.element_id >= 0 || world::CurrentRoom() == nullptr || p_layer == nullptr) return nullptr;
  auto* element = world::TakeElement<TElement>();
  element->xscale = p_item.xscale;
  element->yscale = p_item.yscale;
  element->angle = p_angle;
  element->alpha = Blend(p_item.colour, &element->blend);
  element->x = p_item.x_offset;
  element->y = p_item.y_offset;
  element->name = p_item.name.value_or("");
  element->order = p_item.element_order;
  return element;
}

// Files p_element on p_layer of the current room; the item keeps its id.
void AddSharedElement(UILayerElement& r_item, world::CLayer* p_layer, world::CLayerElement* p_element) {
  // The element is filed once its fields are set; the id stored here is what ApplyLayout and the
  // destructors use to find it again.
  r_item.element_id = world::CRoom::AddElementToLayer(world::CurrentRoom(), p_layer, p_element, true);
}

}  // namespace

// --- Shared -----------------------------------------------------------------------------------------

world::CLayerElement* AttachedLayerElement(int32_t p_element_id) {
  // Gives null for an item that was not attached, which the callers here treat as nothing to lay
  // out or measure.
  if (p_element_id < 0) return nullptr;
  return world::CRoom::FindElementById(world::CurrentRoom(), p_element_id);
}

void SetElementClip(world::CLayerElement& r_element, const UiRect& p_clip) {
  if (!r_element.clip_rect) r_element.clip_rect = std::make_unique<world::ElementClipRect>();
  *r_element.clip_rect = {p_clip.left, p_clip.top, p_clip.right, p_clip.bottom};
}

// Starts from the box on stretched axes and the natural size on the others, then fits the ratio.
// With 100 by 50 stretched both ways and kept in proportion, a box of 300 by 100 gives matched =
// 200 and a size of 200 by 100; a box of 150 by 100 gives 150 by 75.
StretchedSize StretchGraphic(const FlexElementProperties& p_flex, float p_natural_w, float p_natural_h,
                             float p_w, float p_h) {
  StretchedSize size{p_flex.stretch_width ? p_w : p_natural_w, p_flex.stretch_height ? p_h : p_natural_h};
  if (!p_flex.keep_aspect || p_natural_h == 0) return size;
  const float ratio = p_natural_w / p_natural_h;
  if (p_flex.stretch_height) {
    const float matched = ratio * size.height;
    if (!p_flex.stretch_width || size.width > matched)
      size.width = matched;
    else if (ratio != 0)
      size.height = size.width / ratio;
  } else if (p_flex.stretch_width && ratio != 0) {
    // Width alone is stretched, so the height follows it: 100 by 50 in a box 300 wide becomes 300
    // by 150. With no stretch set neither branch runs and the natural size stands.
    size.height = size.width / ratio;
  }
  return size;
}

// Reads seven 4-byte fields, 28 bytes, with no size check of its own. The graphic and text records
// end with them, 56 + 28 = 84 and 80 + 28 = 108, and check their whole size first. The anchor is
// cast unchecked; AnchorPosition takes a value outside the nine anchors as a plain offset.
void ReadRecordFlex(platform::ByteReader& p_file, uint32_t p_at, FlexElementProperties& r_flex) {
  r_flex.visible = p_file.U32At(p_at) != 0;
  r_flex.anchor = Origin(p_file.I32At(p_at + 4));
  r_flex.stretch_width = p_file.U32At(p_at + 8) != 0;
  r_flex.stretch_height = p_file.U32At(p_at + 12) != 0;
  r_flex.tile_horizontal = p_file.U32At(p_at + 16) != 0;
  r_flex.tile_vertical = p_file.U32At(p_at + 20) != 0;
  r_flex.keep_aspect = p_file.U32At(p_at + 24) != 0;
}

// Offset 0 stands for no text and gives nullopt, which is distinct from an empty string; a null
// data pointer from TextAt is treated the same way.
std::optional<std::string> RecordText(platform::ByteReader& p_file, uint32_t p_offset) {
  if (p_offset == 0) return std::nullopt;
  const std::string_view text = p_file.TextAt(p_offset);
  if (text.data() == nullptr) return std::nullopt;
  return std::string(text);
}

// --- Graphics -----------------------------------------------------------------------------------------

namespace {

// These values set the two kinds apart when keys are built: the frame is read from
// spriteImageIndex for a sprite and from sequenceHeadPosition for a sequence.
constexpr UILayerGraphic::Kind kSpriteKind{"Sprite", "sprite", "ImageIndex", kRefTagSprite};
constexpr UILayerGraphic::Kind kSequenceKind{"Sequence", "sequence", "HeadPosition", kRefTagSequence};

// A kind's key: its prefix, then p_suffix.
struct GraphicKey {
  GraphicKey(const UILayerGraphic::Kind& p_kind, const char* p_suffix)
      : text(std::string(p_kind.prefix) + p_suffix) {}
  // The pointer belongs to this object. In GraphicKey(...)() the temporary lives to the end of the
  // full expression, so the pointer may be passed to a call but not kept.
  [[nodiscard]] const char* operator()() const { return text.c_str(); }
  std::string text;
};

}  // namespace

UILayerGraphic::~UILayerGraphic() {
  // The item owns its attachment: destroying it also takes its element out of the current room,
  // while an unattached item has nothing to remove.
  if (element_id >= 0) world::CRoom::RemoveElementById(world::CurrentRoom(), element_id, false, false);
}

bool UILayerGraphic::ReadRecord(platform::ByteReader& p_file, uint32_t p_offset) {
  // The whole record is checked once here, ahead of the field reads below, so a record cut short
  // by the end of the file gives no element.
  if (p_file.BytesAt(p_offset, kGraphicRecordSize) == nullptr) return false;
  name = RecordText(p_file, p_file.U32At(p_offset + 12));
  asset = p_file.I32At(p_offset + 16);
  x_offset = float(p_file.I32At(p_offset + 20));
  y_offset = float(p_file.I32At(p_offset + 24));
  xscale = p_file.F32At(p_offset + 28);
  yscale = p_file.F32At(p_offset + 32);
  colour = p_file.U32At(p_offset + 36);
  image_speed = p_file.F32At(p_offset + 40);
  speed_type = p_file.I32At(p_offset + 44);
  frame = p_file.F32At(p_offset + 48);
  angle = p_file.F32At(p_offset + 52);
  ReadRecordFlex(p_file, p_offset + 56, flex);
  return true;
}

void UILayerGraphic::ReadStruct(ElementStructReader& r_reader, int32_t p_asset_count) {
  // The index is the one required key here and is checked against the kind's tag and asset count.
  // The rest fall back to 1 for the scales and speed and to 0 elsewhere.
  if (const script::RValue* index = r_reader.Find(GraphicKey(m_kind, "Index")(), true))
    asset = script::ArgumentToRefIndexInRange(index, 0, m_kind.ref_tag, p_asset_count, nullptr, false, false);
  x_offset = r_reader.Number(GraphicKey(m_kind, "OffsetX")(), 0);
  y_offset = r_reader.Number(GraphicKey(m_kind, "OffsetY")(), 0);
  xscale = r_reader.Number(GraphicKey(m_kind, "ScaleX")(), 1);
  yscale = r_reader.Number(GraphicKey(m_kind, "ScaleY")(), 1);
  colour = uint32_t(r_reader.Int(GraphicKey(m_kind, "Colour")(), 0));
  image_speed = r_reader.Number(GraphicKey(m_kind, "ImageSpeed")(), 1);
  speed_type = r_reader.Int(GraphicKey(m_kind, "SpeedType")(), 0);
  frame = r_reader.Number(GraphicKey(m_kind, m_kind.frame_key)(), 0);
  angle = r_reader.Number(GraphicKey(m_kind, "Angle")(), 0);
}

void UILayerGraphic::ToStruct(script::RValue* r_result) const {
  script::RValueFree(r_result);
  script::CreateStructValue(r_result);
  script::VVObjectBase* result = r_result->pObj;
  WriteElementCommon(result, m_kind.type, *this);
  SetRef(result, GraphicKey(m_kind, "Index")(), m_kind.ref_tag, asset);
  result->SetMemberReal(GraphicKey(m_kind, "OffsetX")(), x_offset);
  result->SetMemberReal(GraphicKey(m_kind, "OffsetY")(), y_offset);
  result->SetMemberReal(GraphicKey(m_kind, "ScaleX")(), xscale);
  result->SetMemberReal(GraphicKey(m_kind, "ScaleY")(), yscale);
  // Written as a real so that a colour with its top bit set stays positive: 0xFF000000 is
  // 4278190080, beyond a signed 32-bit integer.
  result->SetMemberReal(GraphicKey(m_kind, "Colour")(), double(colour));
  result->SetMemberReal(GraphicKey(m_kind, "ImageSpeed")(), image_speed);
  result->SetMemberInt(GraphicKey(m_kind, "SpeedType")(), speed_type);
  result->SetMemberReal(GraphicKey(m_kind, m_kind.frame_key)(), frame);
  result->SetMemberReal(GraphicKey(m_kind, "Angle")(), angle);
  result->SetMemberInt("elementId", element_id);
}

// --- Sprites ------------------------------------------------------------------------------------------

UILayerSpriteGraphic::UILayerSpriteGraphic() : UILayerGraphic(kSpriteKind) {}

std::unique_ptr<UILayerSpriteGraphic> UILayerSpriteGraphic::FromRecord(platform::ByteReader& p_file,
                                                                       uint32_t p_offset) {
  auto element = std::make_unique<UILayerSpriteGraphic>();
  return element->ReadRecord(p_file, p_offset) ? std::move(element) : nullptr;
}

std::unique_ptr<UILayerSpriteGraphic> UILayerSpriteGraphic::FromStruct(ElementStructReader& r_reader) {
  auto element = std::make_unique<UILayerSpriteGraphic>();
  element->ReadStruct(r_reader, sprite::SpriteCount());
  return element;
}

void UILayerSpriteGraphic::Attach(world::CLayer* p_layer, bool) {
  // Stretching sizes the graphic along the box's sides, so a stretched sprite is attached
  // unrotated and its angle is dropped.
  auto* element = TakeSharedElement<world::CSpriteElement>(*this, p_layer, Stretching(flex) ? 0 : angle);
  if (element == nullptr) return;
  element->sprite_index = asset;
  element->image_index = frame;
  element->image_speed = image_speed;
  element->speed_type = speed_type;
  element->htiled = flex.tile_horizontal;
  element->vtiled = flex.tile_vertical;
  AddSharedElement(*this, p_layer, element);
  if (element_id == -1)
    platform::StartupConsole().Output("Attempting to add a sprite element with an index of -1\n");
}

flex::Size UILayerSpriteGraphic::Measure(const FlexNodeInfo&, float, float) {
  const sprite::CSprite* sprite = sprite::FindSpriteByIndex(asset);
  if (sprite == nullptr) return {};
  const float width = float(sprite->width) * xscale;
  const float height = float(sprite->height) * yscale;
  if (std::fabs(angle) <= float(script::CompareEpsilon())) return {width, height};
  // The box of the scaled rectangle turned by -angle about its scaled origin.
  const float radians = -angle * float(M_PI) / 180.0f;
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  const float ox = float(sprite->x_origin) * xscale;
  const float oy = float(sprite->y_origin) * yscale;
  float min_x = kBoxStart, min_y = kBoxStart, max_x = -kBoxStart, max_y = -kBoxStart;
  // Each corner is taken relative to the origin, turned, and folded into the limits. A 20 by 10
  // sprite with its origin at the top left and an angle of 90 spans about 10 by 20, and the added
  // 1 makes the size 11 by 21.
  for (const auto& [px, py] :
       {std::pair{-ox, -oy}, {width - ox, -oy}, {-ox, height - oy}, {width - ox, height - oy}}) {
    const float x = px * c - py * s;
    const float y = px * s + py * c;
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
  return {max_x - min_x + 1, max_y - min_y + 1};
}

void UILayerSpriteGraphic::ApplyLayout(const FlexNodeInfo&, const UiRect& p_rect, const UiRect& p_clip,
                                       bool p_clip_on) {
  auto* element = static_cast<world::CSpriteElement*>(AttachedLayerElement(element_id));
  // static_cast does not check the type, so kind is tested before any sprite field is touched.
  if (element == nullptr || element->kind != world::LayerElementKind::kSprite) return;
  const float width = p_rect.right - p_rect.left + 1;
  const float height = p_rect.bottom - p_rect.top + 1;
  const AnchorPoint point = AnchorPosition(p_rect, x_offset, y_offset, flex.anchor);
  element->x = point.x;
  element->y = point.y;
  const sprite::CSprite* sprite = sprite::FindSpriteByIndex(asset);
  // Without stretching the scales set by Attach stand. Otherwise the wanted size is divided by the
  // sprite's unscaled size, so 64 pixels stretched over 128 get a scale of 2; the size test keeps
  // the divisions from zero.
  if (Stretching(flex) && sprite && sprite->width > 0 && sprite->height > 0) {
    const StretchedSize size =
        StretchGraphic(flex, float(sprite->width) * xscale, float(sprite->height) * yscale, width, height);
    element->xscale = size.width / float(sprite->width);
    element->yscale = size.height / float(sprite->height);
  }
  // Holds left, top, width and height, not four sides as the clip does.
  element->tiling_area = {WholePixels(p_rect.left), WholePixels(p_rect.top), WholePixels(width),
                          WholePixels(height)};
  const bool tiled = flex.tile_horizontal || flex.tile_vertical;
  if (p_clip_on) {
    // On a tiled axis the clip is cut down to the node, so tiles do not show beyond it; on the
    // other axis it stays as given.
    UiRect clip = p_clip;
    if (flex.tile_horizontal) {
      clip.left = std::max(clip.left, p_rect.left);
      clip.right = std::min(clip.right, p_rect.right);
    }
    if (flex.tile_vertical) {
      clip.top = std::max(clip.top, p_rect.top);
      clip.bottom = std::min(clip.bottom, p_rect.bottom);
    }
    SetElementClip(*element, clip);
  } else if (tiled) {
    // Tiling sets a clip even when p_clip_on is false: tiled axes take the node's sides and the
    // others the sides of p_clip.
    const UiRect clip{flex.tile_horizontal ? p_rect.left : p_clip.left,
                      flex.tile_vertical ? p_rect.top : p_clip.top,
                      flex.tile_horizontal ? p_rect.right : p_clip.right,
                      flex.tile_vertical ? p_rect.bottom : p_clip.bottom};
    SetElementClip(*element, clip);
  }
}

// --- Sequences ----------------------------------------------------------------------------------------

UILayerSequenceGraphic::UILayerSequenceGraphic() : UILayerGraphic(kSequenceKind) {}

std::unique_ptr<UILayerSequenceGraphic> UILayerSequenceGraphic::FromRecord(platform::ByteReader& p_file,
                                                                           uint32_t p_offset) {
  auto element = std::make_unique<UILayerSequenceGraphic>();
  return element->ReadRecord(p_file, p_offset) ? std::move(element) : nullptr;
}

std::unique_ptr<UILayerSequenceGraphic> UILayerSequenceGraphic::FromStruct(ElementStructReader& r_reader) {
  auto element = std::make_unique<UILayerSequenceGraphic>();
  element->ReadStruct(r_reader, SequenceSlotCount());
  return element;
}

void UILayerSequenceGraphic::Attach(world::CLayer* p_layer, bool) {
  auto* element = TakeSharedElement<world::CSequenceElement>(*this, p_layer, Stretching(flex) ? 0 : angle);
  if (element == nullptr) return;
  element->sequence_index = asset;
  element->head_position = frame;
  element->speed_scale = image_speed;
  AddSharedElement(*this, p_layer, element);
}

flex::Size UILayerSequenceGraphic::Measure(const FlexNodeInfo&, float, float) {
  const sequence::CSequence* played = FindSequence(asset);
  if (played == nullptr) return {};
  // The asset's own size is reported, with xscale, yscale and angle playing no part, unlike a
  // sprite's.
  return {played->width, played->height};
}

void UILayerSequenceGraphic::ApplyLayout(const FlexNodeInfo&, const UiRect& p_rect, const UiRect& p_clip,
                                         bool p_clip_on) {
  auto* element = static_cast<world::CSequenceElement*>(AttachedLayerElement(element_id));
  if (element == nullptr || element->kind != world::LayerElementKind::kSequence) return;
  const AnchorPoint point = AnchorPosition(p_rect, x_offset, y_offset, flex.anchor);
  // Compared before the new position is stored, since afterwards the difference would be gone. The
  // flag is raised for real moves alone, so a layout that changes nothing leaves it untouched.
  if (element->x != point.x || element->y != point.y) element->changed |= world::kSequenceChangedPosition;
  element->x = point.x;
  element->y = point.y;
  const sequence::CSequence* played = FindSequence(asset);
  if (Stretching(flex) && played && played->width > 0 && played->height > 0) {
    const float width = p_rect.right - p_rect.left + 1;
    const float height = p_rect.bottom - p_rect.top + 1;
    const StretchedSize size = StretchGraphic(flex, played->width, played->height, width, height);
    const float stretched_x = size.width / played->width;
    const float stretched_y = size.height / played->height;
    // The same rule for the scale: flag first, then store. The stretch starts from the sequence's
    // unscaled size, so the item's own scale is replaced.
    if (element->xscale != stretched_x || element->yscale != stretched_y)
      element->changed |= world::kSequenceChangedScale;
    element->xscale = stretched_x;
    element->yscale = stretched_y;
  }
  if (p_clip_on) SetElementClip(*element, p_clip);
}

// --- Texts --------------------------------------------------------------------------------------------

UILayerTextItem::~UILayerTextItem() {
  if (element_id >= 0) world::CRoom::RemoveElementById(world::CurrentRoom(), element_id, false, false);
}

std::unique_ptr<UILayerTextItem> UILayerTextItem::FromRecord(platform::ByteReader& p_file,
                                                             uint32_t p_offset) {
  if (p_file.BytesAt(p_offset, kTextRecordSize) == nullptr) return nullptr;
  auto element = std::make_unique<UILayerTextItem>();
  element->name = RecordText(p_file, p_file.U32At(p_offset + 12));
  element->x_offset = float(p_file.I32At(p_offset + 16));
  element->y_offset = float(p_file.I32At(p_offset + 20));
  element->font_index = p_file.I32At(p_offset + 24);
  element->xscale = p_file.F32At(p_offset + 28);
  element->yscale = p_file.F32At(p_offset + 32);
  element->angle = p_file.F32At(p_offset + 36);
  element->colour = p_file.U32At(p_offset + 40);
  element->origin_x = p_file.F32At(p_offset + 44);
  element->origin_y = p_file.F32At(p_offset + 48);
  element->text = RecordText(p_file, p_file.U32At(p_offset + 52)).value_or("");
  element->alignment = p_file.I32At(p_offset + 56);
  element->char_spacing = p_file.F32At(p_offset + 60);
  element->line_spacing = p_file.F32At(p_offset + 64);
  element->frame_width = p_file.F32At(p_offset + 68);
  element->frame_height = p_file.F32At(p_offset + 72);
  element->wrap = p_file.U32At(p_offset + 76) != 0;
  ReadRecordFlex(p_file, p_offset + 80, element->flex);
  return element;
}

std::unique_ptr<UILayerTextItem> UILayerTextItem::FromStruct(ElementStructReader& r_reader) {
  auto element = std::make_unique<UILayerTextItem>();
  if (const script::RValue* font = r_reader.Find("textFontIndex", true))
    element->font_index = script::ArgumentToRefIndexChecked(font, 0, kRefTagFont, FontExists, false, false);
  element->x_offset = r_reader.Number("textOffsetX", 0);
  element->y_offset = r_reader.Number("textOffsetY", 0);
  element->xscale = r_reader.Number("textScaleX", 1);
  element->yscale = r_reader.Number("textScaleY", 1);
  element->angle = r_reader.Number("textAngle", 0);
  element->colour = uint32_t(r_reader.Int("textColour", 0));
  element->origin_x = r_reader.Number("textOriginX", 0);
  element->origin_y = r_reader.Number("textOriginY", 0);
  element->text = r_reader.Text("textText", true);
  element->alignment = r_reader.Int("textAlignment", 0);
  element->char_spacing = r_reader.Number("textCharacterSpacing", 0);
  element->line_spacing = r_reader.Number("textLineSpacing", 0);
  element->frame_width = r_reader.Number("textFrameWidth", 0);
  element->frame_height = r_reader.Number("textFrameHeight", 0);
  element->wrap = r_reader.Flag("textWrap", false);
  return element;
}

void UILayerTextItem::Attach(world::CLayer* p_layer, bool) {
  auto* element = TakeSharedElement<world::CTextItemElement>(*this, p_layer, angle);
  if (element == nullptr) return;
  element->font_index = font_index;
  element->origin_x = origin_x;
  element->origin_y = origin_y;
  element->text = text;
  element->alignment = alignment;
  element->char_spacing = char_spacing;
  element->line_spacing = line_spacing;
  element->frame_width = frame_width;
  element->frame_height = frame_height;
  element->wrap = wrap;
  AddSharedElement(*this, p_layer, element);
}

// Measures the item's own text, yet gives a zero size until the item is attached, so the attach
// has to come before the layout.
flex::Size UILayerTextItem::MeasureText(const FlexNodeInfo& p_node, float p_width, float p_height) const {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (graphics == nullptr || AttachedLayerElement(element_id) == nullptr) return {};
  graphics::CFontTS* font = graphics->fonts.Find(font_index);
  graphics::CFontTS& measured = font ? *font : graphics->text.BuiltinFont(*graphics);
  // Line height plus spacing, cut to whole pixels: 20 with a spacing of 1.5 gives 21. The built-in
  // font, used when the index finds none, goes with -1 instead.
  const int32_t separation = font ? int32_t(float(font->LineHeight()) + line_spacing) : -1;
  flex::Size size;
  if (wrap) {
    // A wrapped text breaks at the frame width and its size is left unscaled; an unwrapped one
    // passes -1 for the limit and is multiplied by the scales.
    const int32_t limit = WholePixels(frame_width);
    size = {float(graphics::GetStringWidth(measured, text, limit)),
            float(graphics::StringHeight(measured, text, separation, limit))};
  } else {
    size = {float(graphics::GetStringWidth(measured, text, -1)) * xscale,
            float(graphics::StringHeight(measured, text, separation, -1)) * yscale};
  }
  if (wrap || !flex.keep_aspect || !Stretching(flex) || size.height == 0 || size.width == 0) return size;
  // A kept aspect follows the box's given side.
  const flex::Style& style = p_node.node.GetStyle();
  const float ratio = size.width / size.height;
  const bool width_auto = !style.width.IsLength();
  const bool height_auto = !style.height.IsLength();
  // Only the automatic side follows the box. A text of 200 by 50 has ratio 4: with the height
  // given as 100 the width becomes 400, and with the width given as 400 the height becomes 100.
  // The given side returns the text's own measure.
  if (width_auto && !height_auto) return {std::fabs(ratio * p_height), std::fabs(size.width / ratio)};
  if (width_auto && height_auto) return size;
  return {size.width, std::fabs(p_width / ratio)};
}

flex::Size UILayerTextItem::Measure(const FlexNodeInfo& p_node, float p_width, float p_height) {
  return MeasureText(p_node, p_width, p_height);
}

void UILayerTextItem::ApplyLayout(const FlexNodeInfo& p_node, const UiRect& p_rect, const UiRect& p_clip,
                                  bool p_clip_on) {
  auto* element = static_cast<world::CTextItemElement*>(AttachedLayerElement(element_id));
  if (element == nullptr || element->kind != world::LayerElementKind::kTextItem) return;
  const float width = p_rect.right - p_rect.left + 1;
  const float height = p_rect.bottom - p_rect.top + 1;
  const flex::Size measured = MeasureText(p_node, width, height);
  // Starting again from the item's own scales keeps the stretch of one layout from building on the
  // last.
  element->xscale = xscale;
  element->yscale = yscale;
  // Wrapped text keeps its scale; stretching reaches it through the frame size set below.
  if (Stretching(flex) && !wrap && measured.width > 0 && measured.height > 0) {
    float w = flex.stretch_width ? width : measured.width;
    float h = flex.stretch_height ? height : measured.height;
    const float ratio = measured.width / measured.height;
    const float r0 = w / measured.width;
    if (flex.keep_aspect) {
      if (flex.stretch_height) {
        if (!flex.stretch_width || w > ratio * h) {
          element->xscale = ratio * h / measured.width;
        } else {
          element->xscale = r0;
          h = w / ratio;
        }
      } else {
        element->xscale = r0;
        h = w / ratio;
      }
    } else if (flex.stretch_width) {
      element->xscale = r0;
    }
    // measured.height already holds yscale, so it is multiplied back in: at yscale 2 a text
    // measured 40 high and wanted 60 high gets 3.
    if (flex.stretch_height || flex.keep_aspect) element->yscale = h * yscale / measured.height;
  }
  const AnchorPoint point = AnchorPosition(p_rect, x_offset, y_offset, flex.anchor);
  element->x = point.x;
  element->y = point.y;
  // Dividing by the scale makes frame times scale equal the box: 200 at scale 2 gives 100. An
  // unstretched side or a scale of 0 keeps the item's own frame.
  element->frame_width = flex.stretch_width && element->xscale != 0 ? width / element->xscale : frame_width;
  element->frame_height =
      flex.stretch_height && element->yscale != 0 ? height / element->yscale : frame_height;
  if (p_clip_on) SetElementClip(*element, p_clip);
}

// Writes the keys that FromStruct and ReadFlex accept, elementId included, so the struct can be
// read back; a key added to this side has to be added to the reading side, or it is refused as
// unknown.
void UILayerTextItem::ToStruct(script::RValue* r_result) const {
  script::RValueFree(r_result);
  script::CreateStructValue(r_result);
  script::VVObjectBase* result = r_result->pObj;
  WriteElementCommon(result, "Text", *this);
  SetRef(result, "textFontIndex", kRefTagFont, font_index);
  result->SetMemberReal("textOffsetX", x_offset);
  result->SetMemberReal("textOffsetY", y_offset);
  result->SetMemberReal("textScaleX", xscale);
  result->SetMemberReal("textScaleY", yscale);
  result->SetMemberReal("textAngle", angle);
  result->SetMemberReal("textColour", double(colour));
  result->SetMemberReal("textOriginX", origin_x);
  result->SetMemberReal("textOriginY", origin_y);
  result->SetMemberString("textText", text.c_str());
  result->SetMemberInt("textAlignment", alignment);
  result->SetMemberReal("textCharacterSpacing", char_spacing);
  result->SetMemberReal("textLineSpacing", line_spacing);
  result->SetMemberReal("textFrameWidth", frame_width);
  result->SetMemberReal("textFrameHeight", frame_height);
  result->SetMemberBool("textWrap", wrap);
  result->SetMemberInt("elementId", element_id);
}

}  // namespace ui
