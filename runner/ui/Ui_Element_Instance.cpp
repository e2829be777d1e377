// Instance elements of UI layers (Ui_Element_Kinds.h): an object's instance made on the UI
// layer's room layer, sized by its sprite's box and placed by its anchor.
#include <algorithm>

#include "runner/script/Script_Host.h"
#include "runner/sprite/Sprite.h"
#include "runner/ui/Ui_Element_Kinds.h"
#include "runner/world/World_Host.h"

namespace ui {

namespace {

// Divisor that turns the top byte of a packed colour into an alpha from 0 to 1, so a byte of 128
// gives about 0.502.
constexpr float kInstanceFullAlpha = 255.0f;

bool ObjectIndexExists(int32_t p_index) {
  return world::ObjectExists(p_index);
}

// The sprite that decides an instance's stretch: its mask when it has one, else its sprite.
const sprite::CSprite* BoxSprite(const world::CInstance& p_instance) {
  // A mask index that finds no sprite falls through to the instance's own sprite. That can be null
  // too, which ApplyLayout handles by placing without stretching.
  if (const sprite::CSprite* mask = sprite::FindSpriteByIndex(p_instance.mask_index)) return mask;
  return sprite::FindSpriteByIndex(p_instance.sprite_index);
}

}  // namespace

// Undoes what Attach and FromStruct registered. The element id is non-negative only once Attach
// has found the layer element, and the variables struct is taken out of the container it was added
// to when copied.
UILayerInstance::~UILayerInstance() {
  if (element_id >= 0) world::CRoom::RemoveElementById(world::CurrentRoom(), element_id, false, false);
  if (variables) script::RemoveFromObjectContainer(variables);
}

std::unique_ptr<UILayerInstance> UILayerInstance::FromRecord(platform::ByteReader& p_file,
                                                             uint32_t p_offset) {
  // The whole record is checked before any field is read, so a record that doesn't fit yields no
  // element rather than a half-filled one.
  if (p_file.BytesAt(p_offset, kInstanceRecordSize) == nullptr) return nullptr;
  auto element = std::make_unique<UILayerInstance>();
  // Offsets, like the image index further on, are stored as integers and converted, while scales,
  // speed and angle are stored as floats.
  element->x_offset = float(p_file.I32At(p_offset + 12));
  element->y_offset = float(p_file.I32At(p_offset + 16));
  element->object_index = p_file.I32At(p_offset + 20);
  element->instance_id = p_file.I32At(p_offset + 24);
  element->creation_code = script::CodeTableAdd(p_file.I32At(p_offset + 28), 0);
  element->xscale = p_file.F32At(p_offset + 32);
  element->yscale = p_file.F32At(p_offset + 36);
  element->image_speed = p_file.F32At(p_offset + 40);
  element->image_index = float(p_file.I32At(p_offset + 44));
  element->colour = p_file.U32At(p_offset + 48);
  element->angle = p_file.F32At(p_offset + 52);
  element->pre_create_code = script::CodeTableAdd(p_file.I32At(p_offset + 56), 0);
  ReadRecordFlex(p_file, p_offset + 60, element->flex);
  return element;
}

// Builds the element from a script struct. The number passed with each read is the value used when
// that member is absent, so a struct without scales gets 1 for both.
std::unique_ptr<UILayerInstance> UILayerInstance::FromStruct(ElementStructReader& r_reader) {
  auto element = std::make_unique<UILayerInstance>();
  if (const script::RValue* object = r_reader.Find("instanceObjectIndex", true))
    element->object_index =
        script::ArgumentToRefIndexChecked(object, 0, kRefTagObject, ObjectIndexExists, false, false);
  (void)r_reader.Find("instanceId", false);
  if (const script::RValue* variables = r_reader.Find("instanceVariables", false)) {
    if (script::VVObjectBase* source = script::ArgumentToStruct(variables, 0)) {
      // The variables go into a fresh struct, so later assignments to the caller's struct don't
      // change this element. The pointer outlives the local value, hence its registration in the
      // object container until the destructor removes it.
      script::RValue copy;
      script::CreateStructValue(&copy);
      copy.pObj->CopyVariablesFrom(source, false);
      element->variables = copy.pObj;
      script::AddToObjectContainer(element->variables);
    }
  }
  element->x_offset = r_reader.Number("instanceOffsetX", 0);
  element->y_offset = r_reader.Number("instanceOffsetY", 0);
  element->xscale = r_reader.Number("instanceScaleX", 1);
  element->yscale = r_reader.Number("instanceScaleY", 1);
  element->image_speed = r_reader.Number("instanceImageSpeed", 1);
  element->image_index = r_reader.Number("instanceImageIndex", 1);
  element->colour = uint32_t(r_reader.Int("instanceColour", 0));
  element->angle = r_reader.Number("instanceAngle", 0);
  return element;
}

// Creates the live instance once: an element that already has a layer element id returns at once.
// Appearance is set before the physics body is built from it, and variables are copied before the
// events run, so event code can read them.
void UILayerInstance::Attach(world::CLayer* p_layer, bool p_perform_events) {
  world::CRoom* room = world::CurrentRoom();
  if (element_id >= 0 || room == nullptr || p_layer == nullptr) return;
  if (!world::ObjectExists(object_index)) {
    script::DebugConsolePrintf("UI layer instance of object %d not created: no such object\n", object_index);
    return;
  }
  // A stored id that another instance holds already is not taken twice.
  const bool stored_id = instance_id >= 0 && world::FindInstanceById(instance_id) == nullptr;
  // If the stored id is 100005 and a live instance already has it, a new id is drawn instead. The
  // id in use is kept in made_instance, which later lookups rely on.
  const int32_t id = stored_id ? instance_id : world::NextInstanceId();
  auto* instance = new world::CInstance(x_offset, y_offset, id, object_index, true);
  instance->creation_code = script::CodeTableGet(creation_code);
  instance->pre_create_code = script::CodeTableGet(pre_create_code);
  instance->image_xscale = xscale;
  instance->image_yscale = yscale;
  instance->image_speed = image_speed;
  instance->image_index = image_index;
  // The low 24 bits are the blend colour and the top byte is alpha: 0x80FFFFFF gives blend
  // 0xFFFFFF and alpha 128/255.
  instance->image_blend = colour & 0xFFFFFFu;
  instance->image_alpha = float(colour >> 24) / kInstanceFullAlpha;
  // A stretched instance is kept unrotated, because ApplyLayout fits an upright box to the
  // rectangle.
  instance->image_angle = flex.stretch_width || flex.stretch_height ? 0 : angle;
  // Its body in a physics room, from its object's settings and the scales just set.
  if (room->physics) world::Physics().RebuildBody(*room, *instance);
  world::CRoom::AddInstanceToLayer(room, p_layer, instance, element_order);
  room->AddInstance(instance);
  // The map is keyed by instance id, so this lookup has to follow the adding of the instance.
  if (world::CInstanceElement** found = room->layer_state.instance_map.Find(id)) element_id = (*found)->id;
  made_instance = id;
  if (variables) instance->CopyVariablesFrom(variables, true);
  if (p_perform_events) {
    world::PerformEventSafe(instance, instance, world::EventKind::PreCreate, 0);
    instance->flags |= world::kInstanceCreateStarted;
    world::PerformEventSafe(instance, instance, world::EventKind::Create, 0);
  }
  // Deactivation comes last, so an instance on a hidden layer still runs its creation events.
  if (!p_layer->visible) instance->Deactivate();
}

// Reports the size at the element's own scale, not the live one, since ApplyLayout overwrites the
// live scale and would otherwise feed its result back into the next measurement. A box 64 wide at
// live scale 2 with element scale 1 measures 32. A live scale of 0 is treated as 1 to avoid
// dividing by zero.
flex::Size UILayerInstance::Measure(const FlexNodeInfo&, float, float) {
  world::CInstance* instance = world::FindInstanceById(made_instance);
  if (instance == nullptr) return {};
  (void)instance->ComputeBoundingBox(false);
  const float xscale_now = instance->image_xscale != 0 ? instance->image_xscale : 1;
  const float yscale_now = instance->image_yscale != 0 ? instance->image_yscale : 1;
  return {(instance->bbox_right - instance->bbox_left) / xscale_now * xscale,
          (instance->bbox_bottom - instance->bbox_top) / yscale_now * yscale};
}

void UILayerInstance::ApplyLayout(const FlexNodeInfo&, const UiRect& p_rect, const UiRect& p_clip,
                                  bool p_clip_on) {
  world::CLayerElement* element = AttachedLayerElement(element_id);
  world::CInstance* instance = world::FindInstanceById(made_instance);
  if (element == nullptr || instance == nullptr) return;
  // Edges are inclusive, so left 10 and right 109 make a width of 100. The sprite's box is counted
  // the same way.
  const float width = p_rect.right - p_rect.left + 1;
  const float height = p_rect.bottom - p_rect.top + 1;
  const sprite::CSprite* sprite = BoxSprite(*instance);
  const float gw = sprite ? sprite->bbox_right - sprite->bbox_left + 1 : 0;
  const float gh = sprite ? sprite->bbox_bottom - sprite->bbox_top + 1 : 0;
  const float ox = sprite ? float(sprite->x_origin) : 0;
  const float oy = sprite ? float(sprite->y_origin) : 0;
  // Guards the divisions below; without a usable box, placement falls to the anchor branch even if
  // stretching is on.
  const bool sized = sprite && gw > 0 && gh > 0;
  float x = 0;
  float y = 0;
  if (sized && flex.stretch_width && flex.stretch_height) {
    float w = width;
    float h = height;
    if (flex.keep_aspect) {
      // The width that the full height would need at the sprite's proportions. With a 50x100 box
      // in a 200x100 rectangle, m is 50, so w shrinks to 50 and h stays 100.
      const float m = h * gw / gh;
      if (w > m)
        w = m;
      else
        h = w / (gw / gh);
    }
    instance->image_xscale = w / gw;
    instance->image_yscale = h / gh;
    // The position is that of the origin, so the scaled origin is added to the rectangle's corner:
    // origin 16 at scale 2 lies 32 in.
    x = ox * instance->image_xscale;
    y = oy * instance->image_yscale;
    if (flex.keep_aspect) {
      // Centres the fitted box: with w 50 in a width of 200, x moves right by 75.
      x -= (w - width) * 0.5f;
      y -= (h - height) * 0.5f;
    }
    x += p_rect.left;
    y += p_rect.top;
  } else if (sized && flex.stretch_width) {
    // Only the width is stretched, so x comes from the rectangle and y from the anchor.
    instance->image_xscale = width / gw;
    x = ox * instance->image_xscale;
    if (flex.keep_aspect) {
      instance->image_yscale = instance->image_xscale;
      // The height follows the width's scale and may differ from the rectangle's, so the
      // difference is split evenly: 100 in a height of 80 moves y up by 10.
      y = oy * instance->image_yscale - (instance->image_yscale * gh - height) * 0.5f;
    } else {
      y = y_offset;
    }
    y = AnchorPosition(p_rect, x, y, flex.anchor).y;
    x += p_rect.left;
  } else if (sized && flex.stretch_height) {
    // Mirror of the width case: y comes from the rectangle and x from the anchor.
    instance->image_yscale = height / gh;
    y = oy * instance->image_yscale;
    if (flex.keep_aspect) {
      instance->image_xscale = instance->image_yscale;
      x = ox * instance->image_xscale - (instance->image_xscale * gw - width) * 0.5f;
    } else {
      x = x_offset;
    }
    x = AnchorPosition(p_rect, x, y, flex.anchor).x;
    y += p_rect.top;
  } else {
    // Without stretching the live scales stay as they are, and only the offsets and the anchor
    // decide the position.
    const AnchorPoint point = AnchorPosition(p_rect, x_offset, y_offset, flex.anchor);
    x = point.x;
    y = point.y;
  }
  instance->SetPosition(x, y);
  if (p_clip_on) SetElementClip(*element, p_clip);
}

void UILayerInstance::ToStruct(script::RValue* r_result) const {
  script::RValueFree(r_result);
  script::CreateStructValue(r_result);
  script::VVObjectBase* result = r_result->pObj;
  WriteElementCommon(result, "Instance", *this);
  // A reference packs its kind tag in the high 32 bits and the index in the low 32. The cast to
  // uint32_t keeps a negative index from sign-extending over the tag.
  result->SetMemberRef("instanceObjectIndex",
                       int64_t(uint64_t(kRefTagObject) << 32 | uint32_t(object_index)));
  // Writes the id the instance was actually given, which can differ from the stored one.
  result->SetMemberRef("instanceId", int64_t(uint64_t(kRefTagInstance) << 32 | uint32_t(made_instance)));
  script::RValue values;
  script::CreateStructValue(&values);
  if (variables) {
    // Without a variables struct, the pre-create code is run with the new struct as both self and
    // other, so what it assigns to self lands there. That code therefore runs on each such call.
    values.pObj->CopyVariablesFrom(variables, false);
  } else if (script::CCode* code = script::CodeTableGet(pre_create_code)) {
    script::RValue ignored;
    script::RValueInitUndefined(&ignored);
    (void)script::ExecuteCodeReportingError(values.pObj, values.pObj, code, &ignored, 0);
    script::RValueFree(&ignored);
  }
  result->SetMemberRValue("instanceVariables", &values);
  script::RValueFree(&values);
  // These are the element's configured values, not the live instance's, so scales changed by
  // layout don't appear here.
  result->SetMemberReal("instanceOffsetX", x_offset);
  result->SetMemberReal("instanceOffsetY", y_offset);
  result->SetMemberReal("instanceScaleX", xscale);
  result->SetMemberReal("instanceScaleY", yscale);
  result->SetMemberReal("instanceImageSpeed", image_speed);
  result->SetMemberReal("instanceImageIndex", image_index);
  // A double holds every 32-bit value exactly, including colours with the top alpha bit set.
  result->SetMemberReal("instanceColour", double(colour));
  result->SetMemberReal("instanceAngle", angle);
  result->SetMemberInt("elementId", element_id);
}

}  // namespace ui
