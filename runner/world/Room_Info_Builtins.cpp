// room_get_info: a room definition described as a plain struct, with its views, its layers and
// their elements (tile maps with their cells), and its instance records, each part optional.
#include <cmath>

#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Room_Asset_Builtins.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/Room_Table.h"

namespace world {

namespace {

using script::RValue;
using script::VVObjectBase;

// These tags become the upper half of the references Ref builds, so a sprite and a font with the
// same index still give different values.
constexpr uint32_t kInfoSpriteTag = script::AssetTag(script::AssetKind::Sprite);
constexpr uint32_t kShaderTag = script::AssetTag(script::AssetKind::Shader);
constexpr uint32_t kSequenceTag = script::AssetTag(script::AssetKind::Sequence);
constexpr uint32_t kFontTag = script::AssetTag(script::AssetKind::Font);
constexpr uint32_t kTilesetTag = script::AssetTag(script::AssetKind::Tileset);
constexpr uint32_t kInfoObjectTag = script::AssetTag(script::AssetKind::Object);
constexpr uint32_t kParticleSystemRefTag = 0x4000004;
// Followed values from here on are instance ids, below it object indices.
constexpr int32_t kFirstInstanceIdNumber = 100000;

// The tag fills the upper 32 bits and the index the lower 32. The index passes through uint32_t
// first, because a negative one would otherwise be sign-extended over the tag: tag 1 with index -1
// gives 0x00000001FFFFFFFF.
int64_t Ref(uint32_t p_tag, int32_t p_index) {
  return int64_t((uint64_t(p_tag) << 32) | uint32_t(p_index));
}

// A new plain struct held by a value the caller hands on.
VVObjectBase* NewStruct(RValue* r_value) {
  script::CreateStructValue(r_value);
  // The pointer is a shortcut into r_value and not a hold of its own. Callers fill the struct
  // through it while their value still holds the object, then hand the value on.
  return r_value->pObj;
}

// Appends p_value (handed over) to the array value.
void AppendValue(RValue& r_array, RValue& p_value) {
  // The index written is the current length, one past the last element: with two elements present
  // the value lands at index 2. No copy is made, so the caller must not free its value afterwards;
  // the array holds the same thing.
  script::ArraySetElementNoCopy(&r_array, &p_value, nullptr, script::ArrayLength(r_array));
}

// Stores the array (handed over) as member p_name.
void SetArrayMember(VVObjectBase* p_object, const char* p_name, RValue& p_array) {
  p_object->SetMemberRValue(p_name, &p_array);
  // Unlike in AppendValue, the local value is released once it is stored, so a caller must neither
  // use nor free p_array after this call.
  script::RValueFree(&p_array);
}

// A value that is not a method gives -1, so a reader of the struct cannot tell a layer with no
// script from one whose script is held in another form.
int32_t MethodIndex(const RValue& p_value) {
  return script::IsMethodValue(p_value) ? script::MethodFunctionIndex(p_value) : -1;
}

// A code-table entry as a script number: the entry + 100000, or -1 for none.
double CodeScriptNumber(int32_t p_entry) {
  // The sign is tested before the offset is added: entry 0 gives 100000 and entry 12 gives 100012,
  // while -1 would otherwise come out as 99999.
  return p_entry < 0 ? -1.0 : double(p_entry + script::kFirstScriptFunction);
}

// The member strings are the names scripts read, and some differ from the fields behind them:
// border_x goes out as hborder and speed_x as hspeed. Renaming a field is harmless to scripts,
// renaming a string is not.
void AddView(RValue& r_views, const RoomView& p_view) {
  RValue value;
  VVObjectBase* view = NewStruct(&value);
  view->SetMemberBool("visible", p_view.visible);
  view->SetMemberReal("xview", p_view.view_x);
  view->SetMemberReal("yview", p_view.view_y);
  view->SetMemberReal("wview", p_view.view_width);
  view->SetMemberReal("hview", p_view.view_height);
  view->SetMemberReal("xport", p_view.port_x);
  view->SetMemberReal("yport", p_view.port_y);
  view->SetMemberReal("wport", p_view.port_width);
  view->SetMemberReal("hport", p_view.port_height);
  view->SetMemberReal("hborder", p_view.border_x);
  view->SetMemberReal("vborder", p_view.border_y);
  view->SetMemberReal("hspeed", p_view.speed_x);
  view->SetMemberReal("vspeed", p_view.speed_y);
  // The followed object or instance, with the bits of its reference, as a 64-bit integer.
  const uint32_t high =
      p_view.object_followed < kFirstInstanceIdNumber ? kInfoObjectTag : script::kRefTagInstance;
  // 100005 gets the instance tag and 7 the object tag. A negative number also lies below the
  // limit, so -1 goes out as the object tag with 0xFFFFFFFF in the lower half.
  view->SetMemberInt64("object", Ref(high, p_view.object_followed));
  view->SetMemberReal("cameraID", p_view.camera_id);
  AppendValue(r_views, value);
}

// The struct is built from the inside out: the values array goes into its parameter's record, the
// record into the params array, and that array into the info struct. Each container is complete
// before it is handed on, since the local value is given up at that point.
void AddEffectInfo(VVObjectBase* p_layer, const LayerFxInfo& p_info) {
  RValue value;
  VVObjectBase* info = NewStruct(&value);
  info->SetMemberString("name", p_info.type_name.c_str());
  info->SetMemberBool("singleLayerOnly", p_info.single_layer_only);
  RValue params;
  script::RValueInitNewArray(&params, 0);
  for (const LayerFxParam& param : p_info.params) {
    RValue entry;
    VVObjectBase* record = NewStruct(&entry);
    record->SetMemberString("name", param.name.c_str());
    RValue values;
    script::RValueInitNewArray(&values, 0);
    // Text parameters keep their values in texts and the other types in numbers. The count has to
    // come from the same vector the switch below indexes: a text parameter with two texts and no
    // numbers must give 2.
    const size_t count = param.type == LayerFxParamType::kText ? param.texts.size() : param.numbers.size();
    for (size_t i = 0; i < count; ++i) {
      RValue element;
      // One numbers vector serves several types, so the parameter's type decides what the script
      // receives: a stored 1 becomes a real, a 32-bit integer or the boolean true.
      switch (param.type) {
        case LayerFxParamType::kFloat:
          script::RValueInitReal(&element, param.numbers[i]);
          break;
        case LayerFxParamType::kInt:
          script::RValueInitInt32(&element, int32_t(param.numbers[i]));
          break;
        case LayerFxParamType::kBool:
          script::RValueInitBool(&element, param.numbers[i] != 0);
          break;
        case LayerFxParamType::kText:
          script::RValueInitStringCopy(&element, param.texts[i].c_str());
          break;
        case LayerFxParamType::kNone:
          // The stored number is not passed on for an untyped parameter, but one zero is written
          // for each, so the length of the array still tells how many there were.
          script::RValueInitReal(&element, 0);
          break;
      }
      AppendValue(values, element);
    }
    SetArrayMember(record, "values", values);
    AppendValue(params, entry);
  }
  SetArrayMember(info, "effectParams", params);
  // This is the store and release of SetArrayMember done by hand, for a struct instead of an
  // array. The layer's member keeps the struct after the local value is freed.
  p_layer->SetMemberRValue("effectInfo", &value);
  script::RValueFree(&value);
}

void DescribeBackground(VVObjectBase* p_out, const CBackgroundElement& p_element) {
  // An element without a picture is described from a default-built one, so scripts find the same
  // members in both cases. The stand-by object lives in the function's scope because b may refer
  // to it until the last line.
  const CLayerBackground empty;
  const CLayerBackground& b = p_element.background ? *p_element.background : empty;
  p_out->SetMemberBool("visible", b.visible);
  p_out->SetMemberRef("sprite_index", Ref(kInfoSpriteTag, b.sprite_index));
  p_out->SetMemberBool("htiled", b.htiled);
  p_out->SetMemberBool("vtiled", b.vtiled);
  p_out->SetMemberReal("xscale", b.xscale);
  p_out->SetMemberReal("yscale", b.yscale);
  p_out->SetMemberBool("stretch", b.stretch);
  p_out->SetMemberReal("blendColour", b.blend);
  p_out->SetMemberReal("blendAlpha", b.alpha);
  p_out->SetMemberReal("image_index", b.image_index);
  p_out->SetMemberReal("image_speed", b.image_speed);
  p_out->SetMemberReal("speed_type", b.speed_type);
}

// The frame reported is image_index, the one the element is defined with. The separate
// frame_position, which LoadAssets and CopySprite start from it, is not part of the struct.
void DescribeSprite(VVObjectBase* p_out, const CSpriteElement& p_element) {
  p_out->SetMemberRef("sprite_index", Ref(kInfoSpriteTag, p_element.sprite_index));
  p_out->SetMemberReal("image_index", p_element.image_index);
  p_out->SetMemberReal("image_speed", p_element.image_speed);
  p_out->SetMemberReal("speed_type", p_element.speed_type);
  p_out->SetMemberReal("image_xscale", p_element.xscale);
  p_out->SetMemberReal("image_yscale", p_element.yscale);
  p_out->SetMemberReal("image_angle", p_element.angle);
  p_out->SetMemberReal("image_blend", p_element.blend);
  p_out->SetMemberReal("image_alpha", p_element.alpha);
  p_out->SetMemberReal("x", p_element.x);
  p_out->SetMemberReal("y", p_element.y);
}

void DescribeTilemap(VVObjectBase* p_out, const CTilemapElement& p_element, bool p_tiles) {
  p_out->SetMemberReal("x", p_element.x);
  p_out->SetMemberReal("y", p_element.y);
  p_out->SetMemberReal("width", p_element.width);
  p_out->SetMemberReal("height", p_element.height);
  p_out->SetMemberReal("data_mask", p_element.mask);
  p_out->SetMemberRef("tileset_index", Ref(kTilesetTag, p_element.tileset_index));
  // Without the cells the tiles member is absent, not an empty array, so a script has to test for
  // the member before reading it.
  if (!p_tiles) return;
  const int64_t count = int64_t(p_element.width) * p_element.height;
  RValue tiles;
  // A map with a width or height of 0, or a negative product, gets an empty array instead of a
  // negative length.
  script::RValueInitNewArray(&tiles, int32_t(count > 0 ? count : 0));
  // The loop ends at the smaller of the map's size and the stored cells. A 4 by 3 map holding 10
  // cells still gives 12 entries, of which the last two stay as the new array made them. The array
  // is flat, in the order of the cells.
  for (int32_t i = 0; i < int32_t(count) && size_t(i) < p_element.cells.size(); ++i)
    script::RValueSetInt64(script::ArrayElementAt(&tiles, i), int64_t(p_element.cells[size_t(i)]));
  SetArrayMember(p_out, "tiles", tiles);
}

void DescribeParticleSystem(VVObjectBase* p_out, const CParticleSystemElement& p_element) {
  p_out->SetMemberReal("x", p_element.x);
  p_out->SetMemberReal("y", p_element.y);
  p_out->SetMemberRef("ps", Ref(kParticleSystemRefTag, p_element.system_instance));
  p_out->SetMemberReal("xscale", p_element.xscale);
  p_out->SetMemberReal("yscale", p_element.yscale);
  p_out->SetMemberReal("angle", p_element.angle);
  p_out->SetMemberReal("blend", p_element.blend);
  p_out->SetMemberReal("alpha", p_element.alpha);
}

void DescribeTile(VVObjectBase* p_out, const CTileElement& p_element) {
  p_out->SetMemberBool("visible", p_element.visible);
  p_out->SetMemberRef("sprite_index", Ref(kInfoSpriteTag, p_element.sprite_index));
  p_out->SetMemberReal("x", p_element.x);
  p_out->SetMemberReal("y", p_element.y);
  p_out->SetMemberReal("width", p_element.width);
  p_out->SetMemberReal("height", p_element.height);
  p_out->SetMemberReal("image_xscale", p_element.xscale);
  p_out->SetMemberReal("image_yscale", p_element.yscale);
  // The angle is a fixed 0 and not read from the element; the member is there so that a tile
  // offers the same image members as a sprite.
  p_out->SetMemberReal("image_angle", 0);
  p_out->SetMemberReal("image_blend", p_element.blend);
  // The fraction is cut off, so an alpha of 0.75 is reported as 0 and an alpha of 1 as 1.
  // DescribeSprite gives its alpha uncut.
  p_out->SetMemberReal("image_alpha", std::trunc(p_element.alpha));
  p_out->SetMemberReal("xo", p_element.left);
  p_out->SetMemberReal("yo", p_element.top);
}

// Its alpha, position and head position are given as whole numbers, the rest as they are.
void DescribeSequence(VVObjectBase* p_out, const CSequenceElement& p_element) {
  p_out->SetMemberRef("seq_id", Ref(kSequenceTag, p_element.sequence_index));
  p_out->SetMemberReal("image_speed", p_element.speed_scale);
  // The key is spelled speedType here but speed_type for sprites and backgrounds, so a script
  // cannot read the kinds through one name.
  p_out->SetMemberReal("speedType", p_element.speed_type);
  p_out->SetMemberReal("image_xscale", p_element.xscale);
  p_out->SetMemberReal("image_yscale", p_element.yscale);
  p_out->SetMemberReal("image_angle", p_element.angle);
  p_out->SetMemberReal("image_blend", p_element.blend);
  p_out->SetMemberReal("image_alpha", std::trunc(p_element.alpha));
  // Truncation goes toward zero, so an x of -3.7 is given as -3, where rounding down would give
  // -4.
  p_out->SetMemberReal("x", std::trunc(p_element.x));
  p_out->SetMemberReal("y", std::trunc(p_element.y));
  p_out->SetMemberReal("head_position", std::trunc(p_element.head_position));
}

void DescribeText(VVObjectBase* p_out, const CTextItemElement& p_element) {
  p_out->SetMemberReal("x", p_element.x);
  p_out->SetMemberReal("y", p_element.y);
  p_out->SetMemberRef("font_index", Ref(kFontTag, p_element.font_index));
  p_out->SetMemberReal("xscale", p_element.xscale);
  p_out->SetMemberReal("yscale", p_element.yscale);
  p_out->SetMemberReal("angle", p_element.angle);
  p_out->SetMemberReal("blend", p_element.blend);
  p_out->SetMemberReal("alpha", p_element.alpha);
  p_out->SetMemberReal("xorigin", p_element.origin_x);
  p_out->SetMemberReal("yorigin", p_element.origin_y);
  p_out->SetMemberString("text", p_element.text.c_str());
  // One number packs both alignments: the lowest byte is the horizontal one and the next byte the
  // vertical one. 0x0201 gives h_align 1 and v_align 2, and higher bits are dropped.
  p_out->SetMemberReal("h_align", p_element.alignment & 0xFF);
  p_out->SetMemberReal("v_align", (p_element.alignment >> 8) & 0xFF);
  p_out->SetMemberReal("char_spacing", p_element.char_spacing);
  p_out->SetMemberReal("line_spacing", p_element.line_spacing);
  p_out->SetMemberReal("frame_width", p_element.frame_width);
  p_out->SetMemberReal("frame_height", p_element.frame_height);
  p_out->SetMemberBool("wrap", p_element.wrap);
}

void AddElement(RValue& r_elements, const CLayerElement& p_element, bool p_tiles) {
  RValue value;
  VVObjectBase* out = NewStruct(&value);
  // An unnamed element has no name member at all. Tiles and instance elements built from the
  // stored records are given no name, so this is an ordinary case.
  if (!p_element.name.empty()) out->SetMemberString("name", p_element.name.c_str());
  out->SetMemberReal("id", p_element.id);
  // Scripts see the enumerator's number, so renumbering LayerElementKind would change what they
  // read.
  out->SetMemberReal("type", int32_t(p_element.kind));
  // The kind alone decides the cast, with no check at run time, so an element's kind must match
  // the class it was made as.
  switch (p_element.kind) {
    case LayerElementKind::kBackground:
      DescribeBackground(out, static_cast<const CBackgroundElement&>(p_element));
      break;
    case LayerElementKind::kInstance:
      // An instance element gives just a reference. It is built in the same way as the id member
      // in AddInstance, so a script can use it to find the matching record in the instances array.
      out->SetMemberRef("inst_id", Ref(script::kRefTagInstance,
                                       static_cast<const CInstanceElement&>(p_element).instance_id));
      break;
    case LayerElementKind::kSprite:
      DescribeSprite(out, static_cast<const CSpriteElement&>(p_element));
      break;
    case LayerElementKind::kTilemap:
      DescribeTilemap(out, static_cast<const CTilemapElement&>(p_element), p_tiles);
      break;
    case LayerElementKind::kParticleSystem:
      DescribeParticleSystem(out, static_cast<const CParticleSystemElement&>(p_element));
      break;
    case LayerElementKind::kTile:
      DescribeTile(out, static_cast<const CTileElement&>(p_element));
      break;
    case LayerElementKind::kSequence:
      DescribeSequence(out, static_cast<const CSequenceElement&>(p_element));
      break;
    case LayerElementKind::kTextItem:
      DescribeText(out, static_cast<const CTextItemElement&>(p_element));
      break;
    case LayerElementKind::kNone:
    case LayerElementKind::kOldTileGroup:
      // These kinds add no members of their own, yet they are still appended below, so the array
      // has one entry for each element in the layer's list.
      break;
  }
  AppendValue(r_elements, value);
}

// p_tiles has an effect only together with p_elements, since the cells are reached through the
// elements.
void AddLayer(RValue& r_layers, const CLayer& p_layer, bool p_elements, bool p_tiles) {
  RValue value;
  VVObjectBase* layer = NewStruct(&value);
  layer->SetMemberReal("id", p_layer.id);
  layer->SetMemberString("name", p_layer.name.c_str());
  layer->SetMemberReal("depth", p_layer.depth);
  layer->SetMemberReal("xoffset", p_layer.x_offset);
  layer->SetMemberReal("yoffset", p_layer.y_offset);
  layer->SetMemberReal("hspeed", p_layer.hspeed);
  layer->SetMemberReal("vspeed", p_layer.vspeed);
  layer->SetMemberBool("visible", p_layer.visible);
  layer->SetMemberReal("beginScript", MethodIndex(p_layer.begin_script));
  layer->SetMemberReal("endScript", MethodIndex(p_layer.end_script));
  layer->SetMemberReal("effect", MethodIndex(p_layer.effect));
  layer->SetMemberBool("effectEnabled", p_layer.effect_enabled);
  layer->SetMemberBool("effectToBeEnabled", p_layer.effect_to_be_enabled);
  layer->SetMemberRef("shaderID", Ref(kShaderTag, p_layer.shader));
  // A layer without effect data has no effectInfo member, while the effect members above are
  // present for every layer.
  if (p_layer.fx_info) AddEffectInfo(layer, *p_layer.fx_info);
  if (p_elements) {
    RValue elements;
    script::RValueInitNewArray(&elements, 0);
    for (const CLayerElement* element = p_layer.elements.first; element; element = element->next)
      AddElement(elements, *element, p_tiles);
    SetArrayMember(layer, "elements", elements);
  }
  AppendValue(r_layers, value);
}

// The values come from the room's stored record and not from a live instance, so what happens to
// an instance during play does not show here.
void AddInstance(RValue& r_instances, const RoomInstanceRecord& p_record) {
  RValue value;
  VVObjectBase* out = NewStruct(&value);
  out->SetMemberReal("x", p_record.x);
  out->SetMemberReal("y", p_record.y);
  // A record whose object is gone names no object: its name is empty.
  const char* object = ObjectExists(p_record.object_index) ? ObjectGetName(p_record.object_index) : nullptr;
  // Despite its key, this member is a string with the object's name and not a number. The null
  // test also covers an existing object for which no name is returned.
  out->SetMemberString("object_index", object ? object : "");
  out->SetMemberReal("creation_code", CodeScriptNumber(p_record.creation_code));
  out->SetMemberReal("pre_creation_code", CodeScriptNumber(p_record.pre_create_code));
  out->SetMemberReal("xscale", p_record.image_xscale);
  out->SetMemberReal("yscale", p_record.image_yscale);
  out->SetMemberReal("image_speed", p_record.image_speed);
  out->SetMemberReal("image_index", p_record.image_index);
  out->SetMemberReal("colour", p_record.colour);
  out->SetMemberReal("angle", p_record.image_angle);
  out->SetMemberRef("id", Ref(script::kRefTagInstance, p_record.id));
  AppendValue(r_instances, value);
}

}  // namespace

// The room's plain values are always written, and each optional part is built in its own array and
// stored when complete. The result is replaced at the very end, so the way out for an unknown room
// has nothing to undo.
void RoomGetInfo(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  bool flags[5] = {true, true, true, true, true};  // views, instances, layers, elements, tiles
  // Argument i sets flag i - 1, and flags without an argument stay true: a call with a room and
  // one false leaves out the views and keeps the rest. Arguments after the sixth are ignored.
  for (int i = 1; i < p_argc && i <= 5; ++i) flags[i - 1] = script::ArgumentToBool(p_args, i);
  const CRoom* room = RoomGet(RoomAssetArgument(p_args, 0));
  // For an unknown room r_result stays as the caller passed it.
  if (!room) return;
  RValue value;
  VVObjectBase* info = NewStruct(&value);
  info->SetMemberReal("width", room->width);
  info->SetMemberReal("height", room->height);
  info->SetMemberBool("persistent", room->persistent);
  // A room without creation code has a null pointer here, so it is tested before the index is read
  // and reported as -1, the same number CodeScriptNumber gives for no entry.
  info->SetMemberReal("creationCode",
                      room->creation_code ? CodeScriptNumber(room->creation_code->m_code_index) : -1.0);
  info->SetMemberBool("physicsWorld", room->physics_world);
  info->SetMemberReal("physicsGravityX", room->physics_gravity_x);
  info->SetMemberReal("physicsGravityY", room->physics_gravity_y);
  info->SetMemberReal("physicsPixToMeters", room->physics_pixels_to_metres);
  info->SetMemberBool("enableViews", room->views_enabled);
  info->SetMemberBool("clearViewportBackground", room->clear_view_background);
  if (flags[0]) {
    RValue views;
    script::RValueInitNewArray(&views, 0);
    for (const RoomView& view : room->views) AddView(views, view);
    SetArrayMember(info, "views", views);
  }
  // When layers are left out, the flags for elements and tiles no longer matter, because AddLayer
  // is the one place that uses them.
  if (flags[2]) {
    RValue layers;
    script::RValueInitNewArray(&layers, 0);
    for (const CLayer* layer = room->layer_state.layers.first; layer; layer = layer->next)
      AddLayer(layers, *layer, flags[3], flags[4]);
    SetArrayMember(info, "layers", layers);
  }
  if (flags[1]) {
    RValue instances;
    script::RValueInitNewArray(&instances, 0);
    // A room without an instance table gives an empty instances array, whereas a false flag gives
    // no member at all.
    if (room->instance_table)
      for (const RoomInstanceRecord& record : *room->instance_table) AddInstance(instances, record);
    SetArrayMember(info, "instances", instances);
  }
  // The old result is released before it is overwritten. The assignment then passes the struct on
  // as it is, so value must not be freed here.
  script::RValueFree(&r_result);
  r_result = value;  // handed over
}

}  // namespace world
