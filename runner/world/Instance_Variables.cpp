// The built-in variables of instances: getters and setters over the instance's fields and
// setters. The physics view and the values other subsystems keep are in
// Instance_Service_Variables.cpp; RegisterInstanceVariables puts them all in the group's fixed
// order (the order gives the slot ids).
//
// Setter conversions: float (narrowed), flag-nonzero (narrowed, rounded, set when not 0),
// flag-half (rounded, set when above 0.5), flag-plain (set when above 0.5), integer (narrowed,
// then rounded). Rounding is to the nearest integer, ties to even.
#include <cmath>

#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/Room_Main.h"
#include "runner/world/Spatial_Index.h"
#include "runner/world/World_Builtins.h"

namespace world {

namespace {

using script::RValue;
using script::VVObjectBase;

// The tags mark which kind of asset an index belongs to, so the getters hand scripts a typed
// reference instead of a bare number.
constexpr uint32_t kVariablesRefTagObject = script::AssetTag(script::AssetKind::Object);
constexpr uint32_t kRefTagSprite = script::AssetTag(script::AssetKind::Sprite);
constexpr uint32_t kRefTagPath = script::AssetTag(script::AssetKind::Path);
// Has to stay equal to kAlarmCount in Instance_Setters.cpp: AlarmIndex folds indices by this
// count, while GetAlarm and SetAlarm check against the other.
constexpr int32_t kVariablesAlarmCount = 12;

// --- Conversions ---------------------------------------------------------------------------------

double VariableNumber(const RValue* p_value) {
  // Keeps full double precision; the conversions that need single precision go through AsFloat.
  return script::RValueToReal(*p_value);
}
float AsFloat(const RValue* p_value) {
  return script::NarrowToFloat(VariableNumber(p_value));
}
// Negative values count as set: -1 is true. 0.6 rounds to 1 and is true, while 0.5 is a tie that
// goes to the even 0 and is false.
bool FlagNonZero(const RValue* p_value) {
  return std::nearbyint(AsFloat(p_value)) != 0;
}
// Unlike FlagNonZero this takes -1 as false, and it rounds the double without narrowing it first.
bool InstanceFlagHalf(const RValue* p_value) {
  return std::nearbyint(VariableNumber(p_value)) > 0.5;
}
// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Narrowing comes first, so whole
// numbers above 16777216 may already have changed: 16777217 becomes 16777216.
int32_t AsInteger(const RValue* p_value) {
  return script::TruncateToInt32(std::nearbyint(AsFloat(p_value)));
}

void InstanceOutReal(RValue* r_out, double p_value) {
  script::RValueSetReal(r_out, p_value);
}
void InstanceOutRef(RValue* r_out, uint32_t p_tag, int32_t p_index) {
  // The slot may still hold an earlier value, which is released before the reference is written
  // over it.
  script::RValueFree(r_out);
  script::RValueInitRef(r_out, p_tag, p_index);
}

// Getters and setters over fields and setters of the instance; each answers false when self
// is not an instance.
template <float CInstance::*kField>
bool GetFloat(VVObjectBase* p_self, int32_t, RValue* r_out) {
  // The field is a template argument, so each use is a plain function that fits a table row. When
  // self is not an instance, r_out is left untouched.
  const CInstance* instance = AsInstance(p_self);
  if (instance) InstanceOutReal(r_out, instance->*kField);
  return instance != nullptr;
}
// Writes the field and nothing else, so it suits only fields that no other value is derived from,
// such as friction or xstart. Fields with dependants, such as hspeed, need SetThrough.
template <float CInstance::*kField>
bool SetFloat(VVObjectBase* p_self, int32_t, const RValue* p_value) {
  CInstance* instance = AsInstance(p_self);
  if (instance) instance->*kField = AsFloat(p_value);
  return instance != nullptr;
}
template <void (CInstance::*kSetter)(float)>
bool SetThrough(VVObjectBase* p_self, int32_t, const RValue* p_value) {
  // The setter does its own follow-up work, such as recomputing speed or marking the box, so a
  // script write behaves like a call from the runner's code.
  CInstance* instance = AsInstance(p_self);
  if (instance) (instance->*kSetter)(AsFloat(p_value));
  return instance != nullptr;
}
// For setters taking whole numbers: the value is rounded, so writing 1.6 to timeline_index stores
// 2.
template <void (CInstance::*kSetter)(int32_t)>
bool SetThroughInteger(VVObjectBase* p_self, int32_t, const RValue* p_value) {
  CInstance* instance = AsInstance(p_self);
  if (instance) (instance->*kSetter)(AsInteger(p_value));
  return instance != nullptr;
}
template <uint32_t kBit>
bool GetFlag(VVObjectBase* p_self, int32_t, RValue* r_out) {
  const CInstance* instance = AsInstance(p_self);
  // The result is a number, 1 or 0, not a boolean value.
  if (instance) InstanceOutReal(r_out, (instance->flags & kBit) ? 1.0 : 0.0);
  return instance != nullptr;
}
// The conversion is part of the row because the flags differ: -1 switches visible on through
// FlagNonZero, but switches timeline_running off through InstanceFlagHalf.
template <uint32_t kBit, bool (*kConvert)(const RValue*)>
bool SetFlagBy(VVObjectBase* p_self, int32_t, const RValue* p_value) {
  CInstance* instance = AsInstance(p_self);
  if (instance) SetInstanceFlag(instance->flags, kBit, kConvert(p_value));
  return instance != nullptr;
}
// A box edge, recomputed first when the box is out of date.
template <float CInstance::*kField>
bool GetBoxEdge(VVObjectBase* p_self, int32_t, RValue* r_out) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  // The setters only mark the box, so several geometry changes in a row cost one computation, made
  // when an edge is read. Reading the field without this test could return an old edge.
  if (instance->flags & kInstanceBBoxDirty) instance->ComputeBoundingBox(true);
  InstanceOutReal(r_out, instance->*kField);
  return true;
}
// A path or timeline field; p_missing without a record.
template <auto PathState::*kField, int kMissing>
bool GetRecord(VVObjectBase* p_self, int32_t, RValue* r_out) {
  const CInstance* instance = AsInstance(p_self);
  if (instance)
    InstanceOutReal(r_out, instance->path_state ? double(instance->path_state->*kField) : double(kMissing));
  return instance != nullptr;
}

// --- Position and motion -------------------------------------------------------------------------

bool Get_x(VVObjectBase* p_self, int32_t, RValue* r_out) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  InstanceOutReal(r_out, instance->x);
  return true;
}
bool Set_x(VVObjectBase* p_self, int32_t, const RValue* p_value) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  // Goes through SetPosition with the current y, so the box is marked and physics is told. Writing
  // x directly would leave both behind.
  instance->SetPosition(AsFloat(p_value), instance->y);
  return true;
}
bool Get_y(VVObjectBase* p_self, int32_t, RValue* r_out) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  InstanceOutReal(r_out, instance->y);
  return true;
}
bool Set_y(VVObjectBase* p_self, int32_t, const RValue* p_value) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  // The mirror of Set_x: x is passed on as it stands and only y changes.
  instance->SetPosition(instance->x, AsFloat(p_value));
  return true;
}

bool Get_object_index(VVObjectBase* p_self, int32_t, RValue* r_out) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  InstanceOutRef(r_out, kVariablesRefTagObject, instance->object_index);
  return true;
}

// Unlike most getters here it answers true for a self that is not an instance, with the plain
// number -1 in place of a reference.
bool Get_id(VVObjectBase* p_self, int32_t, RValue* r_out) {
  if (CInstance* instance = AsInstance(p_self))
    InstanceOutRef(r_out, script::kRefTagInstance, instance->id);
  else
    InstanceOutReal(r_out, -1);
  return true;
}

// Elements 0 to 11; any other index (no index included) means alarm 0.
int32_t AlarmIndex(int32_t p_index) {
  // Both 12 and -1 end at alarm 0, so the range checks in GetAlarm and SetAlarm always pass for
  // script access.
  return p_index >= 0 && p_index < kVariablesAlarmCount ? p_index : 0;
}
bool Get_alarm(VVObjectBase* p_self, int32_t p_index, RValue* r_out) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  InstanceOutReal(r_out, instance->GetAlarm(AlarmIndex(p_index)));
  return true;
}
bool Set_alarm(VVObjectBase* p_self, int32_t p_index, const RValue* p_value) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  // Truncated from the double, not rounded as AsInteger does: 2.9 sets the alarm to 2.
  instance->SetAlarm(AlarmIndex(p_index), script::TruncateToInt32(VariableNumber(p_value)));
  return true;
}

// --- Flags ---------------------------------------------------------------------------------------

bool Set_solid(VVObjectBase* p_self, int32_t, const RValue* p_value) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  if (FlagNonZero(p_value)) {
    instance->flags |= kInstanceSolid;
    // No geometry has changed, but marking the box puts the instance in the refresh queue, which
    // becoming solid requires of it.
    instance->InvalidateBBox();
    return true;
  }
  instance->flags &= ~kInstanceSolid;
  // Being solid is only one reason to be in the spatial index. The instance stays when all objects
  // are kept there, or when its object has one of the two flags; without an object only the first
  // reason counts.
  const bool kept =
      AllObjectsInSpatialIndex() ||
      (instance->object && (instance->object->flags & (kObjectCollides | kObjectKeptInSpatialIndex)));
  if (!kept) instance->RemoveFromSpatialIndex();
  return true;
}

bool Get_depth(VVObjectBase* p_self, int32_t, RValue* r_out) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  InstanceOutReal(r_out, instance->depth);
  return true;
}
// An instance on a layer follows its new depth to another layer with the deferred changes.
bool Set_depth(VVObjectBase* p_self, int32_t, const RValue* p_value) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  // The depth has to be stored before the move is queued, because the queue gets only the
  // instance. The layer itself is not changed yet when this returns.
  instance->depth = AsFloat(p_value);
  QueueLayerMove(instance);
  return true;
}

// --- Box, sprite and image -----------------------------------------------------------------------

// A sprite index given as a sprite reference or a number, taken without a range check.
int32_t SpriteIndexOf(const RValue* p_value) {
  // A reference yields its index whatever asset kind it carries; other values are converted as
  // numbers.
  if (script::IsKind(*p_value, script::ValueKind::Ref)) return script::RefIndex(*p_value);
  return script::RValueToInt32(*p_value);
}

bool Get_sprite_index(VVObjectBase* p_self, int32_t, RValue* r_out) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  InstanceOutRef(r_out, kRefTagSprite, instance->sprite_index);
  return true;
}
bool Set_sprite_index(VVObjectBase* p_self, int32_t, const RValue* p_value) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  // SetSpriteIndex also rewinds the image and replaces the skeleton where needed, so the sprite
  // must not be written straight to the field.
  instance->SetSpriteIndex(SpriteIndexOf(p_value));
  return true;
}
bool Get_image_index(VVObjectBase* p_self, int32_t, RValue* r_out) {
  // GetImageIndex copes with a self that is not an instance, so this answers true with 0 in that
  // case.
  InstanceOutReal(r_out, CInstance::GetImageIndex(p_self));
  return true;
}
bool Set_image_index(VVObjectBase* p_self, int32_t, const RValue* p_value) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  instance->image_index = AsFloat(p_value);
  // An offset belonging to the old index would otherwise be added to the next frame taken, and the
  // image would not show the index just set.
  instance->image_wrap = 0;
  return true;
}
bool Get_image_single(VVObjectBase* p_self, int32_t, RValue* r_out) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  // Reads -1 as long as the image is animated, in either direction, and the image index once its
  // speed is 0.
  InstanceOutReal(r_out, instance->image_speed != 0 ? -1.0 : double(CInstance::GetImageIndex(p_self)));
  return true;
}
bool Set_image_single(VVObjectBase* p_self, int32_t, const RValue* p_value) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  const double value = VariableNumber(p_value);
  // A negative value starts the animation again at speed 1 from the present image; an earlier
  // speed is not restored. Writing 3 shows image 3 and stops there.
  if (value < 0) {
    instance->image_speed = 1;
    return true;
  }
  instance->image_wrap = 0;
  instance->image_index = script::NarrowToFloat(value);
  instance->image_speed = 0;
  return true;
}
bool Get_image_number(VVObjectBase* p_self, int32_t, RValue* r_out) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  // For a skeleton sprite even this read may make the skeleton, since the count comes from its
  // animation.
  InstanceOutReal(r_out, instance->GetImageNumber());
  return true;
}

// A measure of the instance's sprite scaled by the instance; 0 without a sprite.
template <typename Measure>
bool SpriteMeasure(VVObjectBase* p_self, RValue* r_out, Measure&& p_measure) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  // The sprite is looked up on each read, so a changed sprite or scale shows at once and nothing
  // has to be kept up to date.
  const sprite::CSprite* sprite = sprite::FindSpriteByIndex(instance->sprite_index);
  InstanceOutReal(r_out, sprite ? p_measure(*sprite, *instance) : 0.0);
  return true;
}
bool Get_sprite_width(VVObjectBase* p_self, int32_t, RValue* r_out) {
  // The sign of the scale is kept: a sprite 32 wide at image_xscale -2 measures -64. The rotation
  // plays no part. The product is formed in single precision and only then widened.
  return SpriteMeasure(p_self, r_out, [](const sprite::CSprite& p_s, const CInstance& p_i) {
    return double(float(p_s.width) * p_i.image_xscale);
  });
}
bool Get_sprite_height(VVObjectBase* p_self, int32_t, RValue* r_out) {
  return SpriteMeasure(p_self, r_out, [](const sprite::CSprite& p_s, const CInstance& p_i) {
    return double(float(p_s.height) * p_i.image_yscale);
  });
}
bool Get_sprite_xoffset(VVObjectBase* p_self, int32_t, RValue* r_out) {
  // The origin is scaled like the width: an origin of 16 at scale 0.5 gives 8.
  return SpriteMeasure(p_self, r_out, [](const sprite::CSprite& p_s, const CInstance& p_i) {
    return double(float(p_s.x_origin) * p_i.image_xscale);
  });
}
bool Get_sprite_yoffset(VVObjectBase* p_self, int32_t, RValue* r_out) {
  return SpriteMeasure(p_self, r_out, [](const sprite::CSprite& p_s, const CInstance& p_i) {
    return double(float(p_s.y_origin) * p_i.image_yscale);
  });
}
bool Set_image_alpha(VVObjectBase* p_self, int32_t, const RValue* p_value) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  // The value is stored without limiting it to 0 and 1. The flag is updated afterwards because it
  // is worked out from the stored fields; the box doesn't depend on alpha and is not marked.
  instance->image_alpha = AsFloat(p_value);
  instance->UpdateSimpleDrawFlag();
  return true;
}
bool Get_image_blend(VVObjectBase* p_self, int32_t, RValue* r_out) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  InstanceOutReal(r_out, instance->image_blend);
  return true;
}
bool Set_image_blend(VVObjectBase* p_self, int32_t, const RValue* p_value) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  // The conversion reads from an argument list, so the value is wrapped in a list of one to get
  // the same treatment as a function argument.
  const RValue args[1] = {*p_value};
  instance->image_blend = script::ArgumentToUInt32(args, 0);
  instance->UpdateSimpleDrawFlag();
  return true;
}
bool Get_mask_index(VVObjectBase* p_self, int32_t, RValue* r_out) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  InstanceOutRef(r_out, kRefTagSprite, instance->mask_index);
  return true;
}
bool Set_mask_index(VVObjectBase* p_self, int32_t, const RValue* p_value) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  // Marks the box as well; the mask's own skeleton follows later, when a collision asks for it.
  instance->SetMaskIndex(SpriteIndexOf(p_value));
  return true;
}

// --- Path and timeline ---------------------------------------------------------------------------

bool Get_path_index(VVObjectBase* p_self, int32_t, RValue* r_out) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  // Without a record this is a path reference with index -1, not a plain number. The table gives
  // the variable no setter, so scripts can only read it.
  InstanceOutRef(r_out, kRefTagPath, instance->path_state ? instance->path_state->path_index : -1);
  return true;
}

// --- Game-wide values kept in this group, layers and sequences ------------------------------------

bool Get_delta_time(VVObjectBase*, int32_t, RValue* r_out) {
  // Self is not used, so the value can be read from any scope.
  InstanceOutReal(r_out, double(host::GetFrameClock().Delta()));
  return true;
}
bool Get_webgl_enabled(VVObjectBase*, int32_t, RValue* r_out) {
  InstanceOutReal(r_out, 1);
  return true;
}

// The id of the room layer the instance is on; -1 for none and for a layer the runner made for
// a depth.
bool Get_layer(VVObjectBase* p_self, int32_t, RValue* r_out) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  // The stored layer id is looked up only while the flag says that the instance is on a layer. The
  // lookup covers the current room, so a layer not found there reads as -1.
  const CLayer* layer =
      (instance->flags & kInstanceOnLayer) ? CRoom::FindLayerById(CurrentRoom(), instance->layer) : nullptr;
  InstanceOutRef(r_out, kRefTagLayer, layer && !layer->dynamic ? instance->layer : -1);
  return true;
}
// The instance leaves its layer for the layer with the given id, when the current room has it.
bool Set_layer(VVObjectBase* p_self, int32_t, const RValue* p_value) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  const int32_t id = script::IsKind(*p_value, script::ValueKind::Ref) ? script::RefIndex(*p_value)
                                                                      : script::RValueToInt32(*p_value);
  CRoom* room = CurrentRoom();
  // An id that the room doesn't have leaves the instance where it is. The write still counts as
  // handled, so no failure is reported to the caller.
  if (CRoom::FindLayerById(room, id)) MoveInstanceToLayer(room, instance, id);
  return true;
}
bool Get_on_ui_layer(VVObjectBase* p_self, int32_t, RValue* r_out) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  // Tests the flag for a layer that is not a room layer, not the one for GUI space, so it is also
  // 1 on such a layer outside GUI space.
  InstanceOutReal(r_out, (instance->flags & kInstanceOnNonRoomLayer) ? 1 : 0);
  return true;
}
bool Get_sequence_instance(VVObjectBase* p_self, int32_t, RValue* r_out) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  // An instance without a sequence reads as undefined, not as -1 like the index variables.
  if (instance->sequence_instance)
    script::RValueSetObject(r_out, instance->sequence_instance);
  else
    script::RValueSetUndefined(r_out);
  return true;
}
bool Set_drawn_by_sequence(VVObjectBase* p_self, int32_t, const RValue* p_value) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  // Takes the script's own truth conversion without rounding or narrowing first, unlike the flags
  // set through SetFlagBy.
  SetInstanceFlag(instance->flags, kInstanceDrawnBySequence, script::RValueToBool(*p_value));
  return true;
}

using I = CInstance;
using P = PathState;

// A null setter makes the variable read-only. The order of the rows has no effect on the slot ids,
// which follow kInstanceGroupOrder; names found there but not here, such as the phy_ ones, have
// their rows in the other tables.
constexpr script::BuiltinVariableRow kInstanceVariables[] = {
    {"x", Get_x, Set_x},
    {"y", Get_y, Set_y},
    {"xprevious", GetFloat<&I::xprevious>, SetFloat<&I::xprevious>},
    {"yprevious", GetFloat<&I::yprevious>, SetFloat<&I::yprevious>},
    {"xstart", GetFloat<&I::xstart>, SetFloat<&I::xstart>},
    {"ystart", GetFloat<&I::ystart>, SetFloat<&I::ystart>},
    {"hspeed", GetFloat<&I::hspeed>, SetThrough<&I::SetHSpeed>},
    {"vspeed", GetFloat<&I::vspeed>, SetThrough<&I::SetVSpeed>},
    {"direction", GetFloat<&I::direction>, SetThrough<&I::SetDirection>},
    {"speed", GetFloat<&I::speed>, SetThrough<&I::SetSpeed>},
    {"friction", GetFloat<&I::friction>, SetFloat<&I::friction>},
    {"gravity", GetFloat<&I::gravity>, SetFloat<&I::gravity>},
    {"gravity_direction", GetFloat<&I::gravity_direction>, SetFloat<&I::gravity_direction>},
    {"in_collision_tree", GetFlag<kInstanceInSpatialIndex>, nullptr},
    {"object_index", Get_object_index, nullptr},
    {"id", Get_id, nullptr},
    {"alarm", Get_alarm, Set_alarm},
    {"solid", GetFlag<kInstanceSolid>, Set_solid},
    {"visible", GetFlag<kInstanceVisible>, SetFlagBy<kInstanceVisible, FlagNonZero>},
    {"managed", GetFlag<kInstanceManaged>, nullptr},
    {"persistent", GetFlag<kInstancePersistent>, SetFlagBy<kInstancePersistent, FlagNonZero>},
    {"depth", Get_depth, Set_depth},
    {"bbox_left", GetBoxEdge<&I::bbox_left>, nullptr},
    {"bbox_right", GetBoxEdge<&I::bbox_right>, nullptr},
    {"bbox_top", GetBoxEdge<&I::bbox_top>, nullptr},
    {"bbox_bottom", GetBoxEdge<&I::bbox_bottom>, nullptr},
    {"sprite_index", Get_sprite_index, Set_sprite_index},
    {"image_index", Get_image_index, Set_image_index},
    {"image_single", Get_image_single, Set_image_single},
    {"image_number", Get_image_number, nullptr},
    {"sprite_width", Get_sprite_width, nullptr},
    {"sprite_height", Get_sprite_height, nullptr},
    {"sprite_xoffset", Get_sprite_xoffset, nullptr},
    {"sprite_yoffset", Get_sprite_yoffset, nullptr},
    {"image_xscale", GetFloat<&I::image_xscale>, SetThrough<&I::SetImageXScale>},
    {"image_yscale", GetFloat<&I::image_yscale>, SetThrough<&I::SetImageYScale>},
    {"image_angle", GetFloat<&I::image_angle>, SetThrough<&I::SetImageAngle>},
    {"image_alpha", GetFloat<&I::image_alpha>, Set_image_alpha},
    {"image_blend", Get_image_blend, Set_image_blend},
    {"image_speed", GetFloat<&I::image_speed>, SetFloat<&I::image_speed>},
    {"mask_index", Get_mask_index, Set_mask_index},
    {"path_index", Get_path_index, nullptr},
    {"path_position", GetRecord<&P::path_position, 0>, SetThrough<&I::SetPathPosition>},
    {"path_positionprevious", GetRecord<&P::path_positionprevious, 0>,
     SetThrough<&I::SetPathPositionPrevious>},
    {"path_speed", GetRecord<&P::path_speed, 0>, SetThrough<&I::SetPathSpeed>},
    {"path_scale", GetRecord<&P::path_scale, 1>, SetThrough<&I::SetPathScale>},
    {"path_orientation", GetRecord<&P::path_orientation, 0>, SetThrough<&I::SetPathOrientation>},
    {"path_endaction", GetRecord<&P::path_endaction, 0>, SetThroughInteger<&I::SetPathEndAction>},
    {"timeline_index", GetRecord<&P::timeline_index, -1>, SetThroughInteger<&I::SetTimelineIndex>},
    {"timeline_position", GetRecord<&P::timeline_position, -1>, SetThrough<&I::SetTimelinePosition>},
    {"timeline_speed", GetRecord<&P::timeline_speed, -1>, SetThrough<&I::SetTimelineSpeed>},
    {"timeline_running", GetFlag<kInstanceTimelineRunning>,
     SetFlagBy<kInstanceTimelineRunning, InstanceFlagHalf>},
    {"timeline_loop", GetFlag<kInstanceTimelineLoops>, SetFlagBy<kInstanceTimelineLoops, InstanceFlagHalf>},
    {"delta_time", Get_delta_time, nullptr},
    {"webgl_enabled", Get_webgl_enabled, nullptr},
    {"layer", Get_layer, Set_layer},
    {"on_ui_layer", Get_on_ui_layer, nullptr},
    {"in_sequence", GetFlag<kInstanceFromSequence>, nullptr},
    {"sequence_instance", Get_sequence_instance, nullptr},
    {"drawn_by_sequence", GetFlag<kInstanceDrawnBySequence>, Set_drawn_by_sequence},
};

// The instance group in its fixed order.
constexpr const char* kInstanceGroupOrder[] = {
    "x",
    "y",
    "xprevious",
    "yprevious",
    "xstart",
    "ystart",
    "hspeed",
    "vspeed",
    "direction",
    "speed",
    "friction",
    "gravity",
    "gravity_direction",
    "in_collision_tree",
    "object_index",
    "id",
    "alarm",
    "solid",
    "visible",
    "managed",
    "persistent",
    "depth",
    "bbox_left",
    "bbox_right",
    "bbox_top",
    "bbox_bottom",
    "sprite_index",
    "image_index",
    "image_single",
    "image_number",
    "sprite_width",
    "sprite_height",
    "sprite_xoffset",
    "sprite_yoffset",
    "image_xscale",
    "image_yscale",
    "image_angle",
    "image_alpha",
    "image_blend",
    "image_speed",
    "mask_index",
    "path_index",
    "path_position",
    "path_positionprevious",
    "path_speed",
    "path_scale",
    "path_orientation",
    "path_endaction",
    "timeline_index",
    "timeline_position",
    "timeline_speed",
    "timeline_running",
    "timeline_loop",
    "async_load",
    "event_data",
    "phy_rotation",
    "phy_position_x",
    "phy_position_y",
    "phy_angular_velocity",
    "phy_linear_velocity_x",
    "phy_linear_velocity_y",
    "phy_speed_x",
    "phy_speed_y",
    "phy_angular_damping",
    "phy_linear_damping",
    "phy_bullet",
    "phy_fixed_rotation",
    "phy_active",
    "phy_mass",
    "phy_inertia",
    "phy_com_x",
    "phy_com_y",
    "phy_speed",
    "phy_dynamic",
    "phy_kinematic",
    "phy_sleeping",
    "phy_position_xprevious",
    "phy_position_yprevious",
    "phy_collision_points",
    "phy_collision_x",
    "phy_collision_y",
    "phy_col_normal_x",
    "phy_col_normal_y",
    "display_aa",
    "delta_time",
    "webgl_enabled",
    "layer",
    "on_ui_layer",
    "in_sequence",
    "sequence_instance",
    "drawn_by_sequence",
};
// A name inserted in the middle moves the slot ids of all names after it. The check makes a
// changed count a deliberate act, but it can't notice two names that swapped places.
static_assert(std::size(kInstanceGroupOrder) == 91, "the instance group holds 91 variables");

}  // namespace

// Joins the rows of three tables under the one order list. A new variable therefore needs both a
// row in one of the tables and its name in kInstanceGroupOrder.
void RegisterInstanceVariables() {
  script::RegisterBuiltinVariablesInOrder(
      kInstanceGroupOrder, {kInstanceVariables, InstanceServiceVariableRows(), data::DataVariableRows()});
}

}  // namespace world
