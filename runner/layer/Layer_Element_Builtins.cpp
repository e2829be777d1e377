// The background and sprite element families: layer_background_* and layer_sprite_*.
#include <strings.h>

#include <cmath>

#include "runner/layer/Layer_Builtin_Args.h"
#include "runner/sequence/Sequence.h"
#include "runner/sprite/Sprite.h"

namespace layer {

namespace {

using world::CBackgroundElement;
using world::CLayerBackground;
using world::CSpriteElement;
using world::LayerElementKind;

// The frames of a sprite index; 0 when no sprite has it.
float SpriteFrameCount(int32_t p_sprite) {
  // A copied index can outlive its sprite, so the look-up is made afresh on each call and a
  // missing sprite is an ordinary case here, not an error.
  const sprite::CSprite* found = sprite::FindSpriteByIndex(p_sprite);
  // The 0 for a missing sprite makes WrapFloat hand its value back unchanged, which is how
  // LayerBackgroundIndex comes to store a frame as given.
  return found ? float(found->frame_count) : 0.0f;
}

// p_value wrapped into [0, p_count); unchanged when p_count <= 0 or already inside.
float WrapFloat(float p_value, float p_count) {
  // Leaving on a count of 0 or less also keeps a zero divisor away from fmod, which would give
  // NaN. A NaN value passes this test, since its comparisons are false, and comes out of the next
  // line still NaN.
  if (p_count <= 0 || (p_value >= 0 && p_value < p_count)) return p_value;
  // fmod keeps the sign of its first argument, so the count is added to lift a negative remainder:
  // with 4 frames, -1 gives -1, then 3, and stays 3. The outer fmod takes the count off again
  // where the remainder was not negative: 9.5 gives 1.5, then 5.5, then 1.5. It also turns -4 into
  // 0 rather than 4, which keeps the upper end open.
  return std::fmod(std::fmod(p_value, p_count) + p_count, p_count);
}

// --- Backgrounds -------------------------------------------------------------------------------

void LayerBackgroundCreate(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // The failure result goes in first, so both early returns below leave -1 and only a finished
  // creation replaces it.
  script::RValueSetReal(&r_result, -1);
  // The count is checked before p_args is touched, as the code below reads two arguments by
  // position.
  if (!CheckArgumentCount("layer_background_create", p_argc, 2)) return;
  world::CRoom* room = world::LayerTargetRoom();
  world::CLayer* layer = CreatorLayer(
      room, p_args, "layer_background_create() - could not find specified layer in current room");
  if (!layer) return;
  // The argument is converted before an element is taken. From TakeElement on there is no early
  // return, so an element once taken does reach AddCreatedElement.
  const int32_t sprite_index = script::ArgumentToInt32(p_args, 1);
  auto* element = world::TakeElement<CBackgroundElement>();
  // The background's fields live in an object of their own, owned by the element.
  // LayerBackgroundIndex and DrawBackgroundElement both test this pointer and do nothing when it
  // is null.
  element->background = std::make_unique<CLayerBackground>();
  // The index is not checked against the sprites. A visible background whose index finds no sprite
  // is drawn by DrawBackgroundElement as its blend colour over the whole target, so such an index
  // still shows something.
  element->background->sprite_index = sprite_index;
  script::RValueSetReal(&r_result, AddCreatedElement(room, layer, element));
}

// The background a room's background layer brought carries the layer's name; created ones have
// none and are not found here.
void LayerBackgroundGetId(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount("layer_background_get_id", p_argc, 1)) return;
  const world::CLayer* layer = ResolveLayer(world::LayerTargetRoom(), p_args, 0);
  // The layer's own name is the search key, so a missing layer and a nameless one both end here
  // with -1.
  if (!layer || layer->name.empty()) return;
  script::RValueSetReal(&r_result,
                        FindElementIdByName(layer, layer->name.c_str(), LayerElementKind::kBackground));
}

// The image index wrapped into the sprite's frames; stored as given for a missing sprite.
void LayerBackgroundIndex(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // This result is not replaced further down: the script gets -1 whether or not the frame was
  // stored.
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount("layer_background_index", p_argc, 2)) return;
  auto* element = ResolveElementOfKind<CBackgroundElement>(world::LayerTargetRoom(), p_args, 0);
  // Two cases end here: the argument resolves to no background element, or the element holds no
  // background object.
  if (!element || !element->background) return;
  const float value = script::ArgumentToFloat(p_args, 1);
  // The count comes from the sprite the background has at this moment. With 8 frames, -1 is stored
  // as 7 and 9.25 as 1.25. The fraction is kept here and dropped only at drawing, where
  // DrawBackgroundElement truncates 1.25 to frame 1.
  element->background->image_index = WrapFloat(value, SpriteFrameCount(element->background->sprite_index));
}

// --- Sprites -----------------------------------------------------------------------------------

void LayerSpriteCreate(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount("layer_sprite_create", p_argc, 4)) return;
  world::CRoom* room = world::LayerTargetRoom();
  world::CLayer* layer =
      CreatorLayer(room, p_args, "layer_sprite_create() - could not find specified layer in current room\n");
  if (!layer) return;
  // Script order is layer, x, y, sprite, so the sprite is argument 3 although it is read first. As
  // in LayerBackgroundCreate, the conversions are done before an element is taken.
  const int32_t sprite_index = script::ArgumentToInt32(p_args, 3);
  const float x = script::ArgumentToFloat(p_args, 1);
  const float y = script::ArgumentToFloat(p_args, 2);
  auto* element = world::TakeElement<CSpriteElement>();
  // Not checked either, but with another outcome than for a background: DrawSpriteElement draws
  // nothing while the index finds no sprite.
  element->sprite_index = sprite_index;
  // The position is relative to the layer: DrawSpriteElement adds the layer's x_offset and
  // y_offset, so 10 on a layer offset by 100 draws at 110.
  element->x = x;
  element->y = y;
  script::RValueSetReal(&r_result, AddCreatedElement(room, layer, element));
}

// The frame of a sprite element. On a sprite whose frames its own sequence times, the frame is
// wrapped into the keys of that sequence's sprite-frames track and the element's position in the
// sequence follows it; otherwise the frame is stored as given. Result 0 in every case.
void LayerSpriteIndex(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, 0);
  if (!CheckArgumentCount("layer_sprite_index", p_argc, 2)) return;
  auto* element = ResolveElementOfKind<CSpriteElement>(world::LayerTargetRoom(), p_args, 0);
  if (!element) return;
  float value = script::ArgumentToFloat(p_args, 1);
  // The sprite may be missing; the null is carried into the next step instead of ending the call,
  // so that the frame is still stored at the end.
  const sprite::CSprite* found = sprite::FindSpriteByIndex(element->sprite_index);
  if (const sequence::IKeyframeStore* frames =
          sequence::SpriteFramesStore(found ? found->sequence : nullptr)) {
    // This counts the track's keys, not the sprite's frames: one key may hold its image for
    // several sequence frames, and the script's value selects a key.
    const auto key_count = float(frames->GetKeyframeCount());
    value = WrapFloat(value, key_count);
    // A NaN frame names no key: the position is left as it was.
    if (value >= 0 && value < key_count) {
      // The test above keeps the truncated index within 0 to key_count - 1. It also fails for a
      // track with no keys, where WrapFloat returns the value as it came, so no key is asked for
      // then.
      const sequence::KeyframeBase* key = frames->At(int32_t(value));
      // The whole part selects the key and the fraction says how far into its length to go. With 4
      // keys, 6.5 wraps to 2.5; if key 2 starts at frame 10 and has length 5, the position becomes
      // 0.5 * 5 + 10 = 12.5.
      element->frame_position = (value - std::trunc(value)) * key->length + key->frame;
    }
  }
  // Reached with and without a sequence: the value is the wrapped one when a sprite-frames track
  // was found, else the script's own, which may lie outside the sprite's frames.
  element->image_index = value;
}

using CBE = CBackgroundElement;
using CLB = CLayerBackground;
using CSE = CSpriteElement;
using enum LayerElementKind;

// A row holds the script name, the argument count and the function. The order of rows has no
// effect on registration, but a name must also stand in kRegistrationOrder (Layer_Register.cpp),
// or it is not registered. The field rows name the element type and a member of the background
// object it holds.
constexpr LayerBuiltinRow kBackgroundBuiltins[] = {
    {"layer_background_get_id", 1, LayerBackgroundGetId},
    {"layer_background_exists", 2, ElementExists<"layer_background_exists", kBackground>},
    {"layer_background_create", 2, LayerBackgroundCreate},
    {"layer_background_destroy", 1, DestroyElement<"layer_background_destroy">},
    {"layer_background_visible", 2, SetElementField<"layer_background_visible", CBE, &CLB::visible>},
    {"layer_background_htiled", 2, SetElementField<"layer_background_htiled", CBE, &CLB::htiled>},
    {"layer_background_vtiled", 2, SetElementField<"layer_background_vtiled", CBE, &CLB::vtiled>},
    {"layer_background_xscale", 2, SetElementField<"layer_background_xscale", CBE, &CLB::xscale>},
    {"layer_background_yscale", 2, SetElementField<"layer_background_yscale", CBE, &CLB::yscale>},
    {"layer_background_stretch", 2, SetElementField<"layer_background_stretch", CBE, &CLB::stretch>},
    {"layer_background_blend", 2, SetElementField<"layer_background_blend", CBE, &CLB::blend>},
    {"layer_background_alpha", 2, SetElementField<"layer_background_alpha", CBE, &CLB::alpha>},
    {"layer_background_index", 2, LayerBackgroundIndex},
    {"layer_background_speed", 2, SetElementField<"layer_background_speed", CBE, &CLB::image_speed>},
    // Two names of one built-in, which words its errors with the first.
    {"layer_background_sprite", 2, SetElementField<"layer_background_sprite", CBE, &CLB::sprite_index>},
    {"layer_background_change", 2, SetElementField<"layer_background_sprite", CBE, &CLB::sprite_index>},
    {"layer_background_get_visible", 1,
     GetElementField<"layer_background_get_visible", CBE, &CLB::visible, 1>},
    {"layer_background_get_sprite", 1,
     GetElementField<"layer_background_get_sprite", CBE, &CLB::sprite_index, -1>},
    {"layer_background_get_htiled", 1, GetElementField<"layer_background_get_htiled", CBE, &CLB::htiled, 0>},
    {"layer_background_get_vtiled", 1, GetElementField<"layer_background_get_vtiled", CBE, &CLB::vtiled, 0>},
    {"layer_background_get_xscale", 1, GetElementField<"layer_background_get_xscale", CBE, &CLB::xscale, 1>},
    {"layer_background_get_yscale", 1, GetElementField<"layer_background_get_yscale", CBE, &CLB::yscale, 1>},
    {"layer_background_get_stretch", 1,
     GetElementField<"layer_background_get_stretch", CBE, &CLB::stretch, 0>},
    {"layer_background_get_blend", 1, GetElementField<"layer_background_get_blend", CBE, &CLB::blend, 0>},
    {"layer_background_get_alpha", 1, GetElementField<"layer_background_get_alpha", CBE, &CLB::alpha, 0>},
    {"layer_background_get_index", 1,
     GetElementField<"layer_background_get_index", CBE, &CLB::image_index, -1>},
    {"layer_background_get_speed", 1,
     GetElementField<"layer_background_get_speed", CBE, &CLB::image_speed, 0>},
};

// Same row layout as above, but the members named here belong to the sprite element itself, with
// no held object between. The frame setter has its own function because it may also have to move
// frame_position.
constexpr LayerBuiltinRow kSpriteBuiltins[] = {
    {"layer_sprite_get_id", 2, ElementIdByName<"layer_sprite_get_id", kSprite>},
    {"layer_sprite_exists", 2, ElementExists<"layer_sprite_exists", kSprite>},
    {"layer_sprite_create", 4, LayerSpriteCreate},
    {"layer_sprite_destroy", 1, DestroyElement<"layer_sprite_destroy">},
    {"layer_sprite_change", 2, SetElementField<"layer_sprite_change", CSE, &CSE::sprite_index>},
    {"layer_sprite_index", 2, LayerSpriteIndex},
    {"layer_sprite_speed", 2, SetElementField<"layer_sprite_speed", CSE, &CSE::image_speed>},
    {"layer_sprite_xscale", 2, SetElementField<"layer_sprite_xscale", CSE, &CSE::xscale>},
    {"layer_sprite_yscale", 2, SetElementField<"layer_sprite_yscale", CSE, &CSE::yscale>},
    {"layer_sprite_angle", 2, SetElementField<"layer_sprite_angle", CSE, &CSE::angle>},
    {"layer_sprite_blend", 2, SetElementField<"layer_sprite_blend", CSE, &CSE::blend>},
    {"layer_sprite_alpha", 2, SetElementField<"layer_sprite_alpha", CSE, &CSE::alpha>},
    {"layer_sprite_x", 2, SetElementField<"layer_sprite_x", CSE, &CSE::x>},
    {"layer_sprite_y", 2, SetElementField<"layer_sprite_y", CSE, &CSE::y>},
    {"layer_sprite_get_sprite", 1, GetElementField<"layer_sprite_get_sprite", CSE, &CSE::sprite_index, -1>},
    {"layer_sprite_get_index", 1, GetElementField<"layer_sprite_get_index", CSE, &CSE::image_index, -1>},
    {"layer_sprite_get_speed", 1, GetElementField<"layer_sprite_get_speed", CSE, &CSE::image_speed, 0>},
    {"layer_sprite_get_xscale", 1, GetElementField<"layer_sprite_get_xscale", CSE, &CSE::xscale, 1>},
    {"layer_sprite_get_yscale", 1, GetElementField<"layer_sprite_get_yscale", CSE, &CSE::yscale, 1>},
    {"layer_sprite_get_angle", 1, GetElementField<"layer_sprite_get_angle", CSE, &CSE::angle, 0>},
    {"layer_sprite_get_blend", 1, GetElementField<"layer_sprite_get_blend", CSE, &CSE::blend, 0>},
    {"layer_sprite_get_alpha", 1, GetElementField<"layer_sprite_get_alpha", CSE, &CSE::alpha, 0>},
    {"layer_sprite_get_x", 1, GetElementField<"layer_sprite_get_x", CSE, &CSE::x, 0>},
    {"layer_sprite_get_y", 1, GetElementField<"layer_sprite_get_y", CSE, &CSE::y, 0>},
};

}  // namespace

// The table has internal linkage, so this span is how the registration reaches it. It views a
// constant array that lives for the whole run, so pointers to its rows stay valid.
std::span<const LayerBuiltinRow> BackgroundElementBuiltins() {
  return kBackgroundBuiltins;
}
// Used like BackgroundElementBuiltins, through kRowTables in Layer_Register.cpp; the span must go
// on viewing static storage, as the registration keeps row addresses while it works.
std::span<const LayerBuiltinRow> SpriteElementBuiltins() {
  return kSpriteBuiltins;
}

}  // namespace layer
