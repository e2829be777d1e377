// The general layer built-ins: creating, finding, destroying and re-ordering layers, their
// properties, scripts and shader, the forced draw depth and the target room.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runner/layer/Layer.h"
#include "runner/layer/Layer_Builtin_Args.h"
#include "runner/layer/Layer_Owner.h"
#include "runner/world/World.h"

namespace layer {

// Implements the script functions that act on whole layers and publishes them as one table of
// name, argument count and handler. A typical handler writes a fallback into r_result, checks the
// count, resolves argument 0 in the room LayerTargetRoom() gives at that moment, and only then
// reads further arguments and touches the layer. Room layers carry their own offsets, while layers
// of a UI kind go through UiLayersService. The forced draw depth belongs to no layer: it lives in
// the CameraSystem state, and this function returns a reference to it, so the setter and getters
// below work on the same object.
ForcedDrawDepth& GetForcedDrawDepth() {
  return CameraSystem::State().forced_depth;
}

namespace {

using world::CInstanceElement;
using world::CLayer;
using world::CRoom;
using world::LayerElementKind;
using world::LayerKind;

// Index -1 under the layer tag is the "no layer" answer of layer_create and layer_get_id, so their
// result is a layer reference even on failure.
void SetLayerRef(RValue& r_result, int32_t p_id) {
  SetRef(r_result, kRefTagLayer, p_id);
}

// A new array of the layer references of p_layers.
void SetLayerArray(RValue& r_result, const std::vector<int32_t>& p_ids) {
  // The old value is released before the array is built over it; r_result must therefore hold a
  // valid value on entry.
  script::RValueFree(&r_result);
  // The array is sized once and the loop fills slots 0 to size - 1 in the order of p_ids. An empty
  // list gives an array of length 0.
  script::RValueInitNewArray(&r_result, int32_t(p_ids.size()));
  for (size_t i = 0; i < p_ids.size(); ++i) {
    RValue ref;
    script::RValueInitRef(&ref, kRefTagLayer, p_ids[i]);
    script::ArraySetElement(&r_result, &ref, nullptr, int32_t(i));
  }
}

// Calls p_visit for the instance of every instance element of p_layer that has one.
template <typename Visit>
void ForEachLayerInstance(const CLayer* p_layer, Visit&& p_visit) {
  // The next pointer is read after p_visit returns, so a visitor must leave the current element
  // linked and alive. A visitor that needs to move its instance to another layer has to defer
  // that, as LayerDepth does with QueueLayerMove.
  for (world::CLayerElement* element = p_layer->elements.first; element; element = element->next) {
    if (element->kind != LayerElementKind::kInstance) continue;
    if (world::CInstance* instance = static_cast<CInstanceElement*>(element)->instance) p_visit(instance);
  }
}

// The layer of argument 0 in the target room, after the count check; null when either fails.
CLayer* CheckedLayer(const char* p_name, int p_argc, int p_expected, const RValue* p_args) {
  // The count is tested before argument 0 is read, since with no arguments there is nothing at
  // p_args[0]. Callers can't tell a wrong count from a missing layer by the null; only the wrong
  // count has been reported here.
  if (!CheckArgumentCount(p_name, p_argc, p_expected)) return nullptr;
  return ResolveLayer(world::LayerTargetRoom(), p_args, 0);
}

// --- Creating, finding, destroying -------------------------------------------------------------

void LayerCreate(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  SetLayerRef(r_result, -1);
  // At least one argument is required, and anything after the second is ignored.
  if (p_argc < 1) {
    script::ReportRuntimeError("layer_create() - must have at least 1 argument");
    return;
  }
  const int32_t depth = script::ArgumentToInt32(p_args, 0);
  // The name stays null when it was not passed or did not convert to text; both cases get a
  // generated name below.
  const char* name = p_argc >= 2 ? script::ArgumentToString(p_args, 1) : nullptr;
  CLayer* layer = CRoom::CreateLayer(world::LayerTargetRoom(), depth, name, LayerKind::kRoom);
  if (!layer) return;
  // The longer text has to be tested first, because "gui_gui_layer" also contains "gui_layer" and
  // would otherwise become kUiRoom. The match is case-sensitive and may sit anywhere in the name:
  // "my_gui_layer_2" becomes kUiRoom, "GUI_LAYER" stays a room layer.
  if (name) {
    // A UI layer by name keeps the place it got as a room layer.
    if (std::strstr(name, "gui_gui_layer"))
      layer->kind = LayerKind::kUiGui;
    else if (std::strstr(name, "gui_layer"))
      layer->kind = LayerKind::kUiRoom;
  } else {
    // The name can only be made after creation, as it holds the new id in hexadecimal: id 26 gives
    // "_layer_1a". The longest result, with eight hex digits, takes 16 bytes with its terminator,
    // so 32 are enough.
    char made[32];
    std::snprintf(made, sizeof(made), "%s_%x", "_layer", unsigned(layer->id));
    layer->name = made;
  }
  SetLayerRef(r_result, layer->id);
}

// The room is fetched once and used for both the lookup and the removal, so the id is looked up in
// the same room it came from. A missing layer only prints to the console and does not raise a
// script error.
void LayerDestroy(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount("layer_destroy", p_argc, 1)) return;
  CRoom* room = world::LayerTargetRoom();
  if (const CLayer* layer = ResolveLayer(room, p_args, 0))
    CRoom::DestroyLayer(room, layer->id);
  else
    script::DebugConsolePrintf("layer_destroy() - layer not found in current room\n");
}

void LayerExists(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, 0);
  // Both a wrong count and a missing layer leave the 0 set above.
  if (CheckedLayer("layer_exists", p_argc, 1, p_args)) script::RValueSetReal(&r_result, 1);
}

// Names only: the argument is always taken as text.
void LayerGetId(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  SetLayerRef(r_result, -1);
  CRoom* room = world::LayerTargetRoom();
  // The room is checked before the count, so without a target room even a wrong count passes
  // unreported and the result is reference -1.
  if (!room) return;
  if (!CheckArgumentCountWith("layer_get_id() - takes a single argument", p_argc, 1)) return;
  const char* name = script::ArgumentToString(p_args, 0);
  if (const CLayer* layer = name ? CRoom::FindLayerByName(room, name) : nullptr)
    SetLayerRef(r_result, layer->id);
}

// The layers of that depth that are not dynamic; [layer -1] when there are none.
void LayerGetIdAtDepth(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  if (!CheckArgumentCountWith("layer_get_id_at_depth() - takes a single argument", p_argc, 1)) return;
  const int32_t depth = script::ArgumentToInt32(p_args, 0);
  std::vector<int32_t> ids;
  // A missing room skips the loop and ends up as the "none" answer below. Ids are collected in the
  // order of the room's layer list.
  if (const CRoom* room = world::LayerTargetRoom())
    for (const CLayer* layer = room->layer_state.layers.first; layer; layer = layer->next)
      if (layer->depth == depth && !layer->dynamic) ids.push_back(layer->id);
  // This keeps the array from ever being empty, so a script can read element 0 without checking
  // the length. If layers 3 and 7 lie at the depth and 7 is dynamic, the result is [3]; if only 7
  // does, it is [-1].
  if (ids.empty()) ids.push_back(-1);
  SetLayerArray(r_result, ids);
}

void LayerGetAll(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue*) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCountWith("layer_get_all() - doesn't take any arguments", p_argc, 0)) return;
  const CRoom* room = world::LayerTargetRoom();
  if (!room) return;
  // Unlike the lookup by depth, no placeholder is added: a room with only dynamic layers gives an
  // empty array, while a missing room leaves the plain number -1.
  std::vector<int32_t> ids;
  for (const CLayer* layer = room->layer_state.layers.first; layer; layer = layer->next)
    if (!layer->dynamic) ids.push_back(layer->id);
  SetLayerArray(r_result, ids);
}

void LayerGetName(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // A found layer gives a string and every failure the number -1, so scripts can tell them apart
  // by type.
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCountWith("layer_get_name() - takes a layer name or ID", p_argc, 1)) return;
  if (const CLayer* layer = ResolveLayer(world::LayerTargetRoom(), p_args, 0))
    script::RValueSetStringCopy(&r_result, layer->name.c_str());
}

// Reads its argument whatever the count.
void LayerGetType(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  // The result is the numeric value of LayerKind, so renumbering that enum changes what scripts
  // see.
  if (const CLayer* layer = ResolveLayer(world::LayerTargetRoom(), p_args, 0))
    script::RValueSetReal(&r_result, double(layer->kind));
}

// --- Depth and visibility ----------------------------------------------------------------------

void LayerGetDepth(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // A layer may itself lie at depth -1, so the number alone does not show failure; the console
  // line does.
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount("layer_get_depth", p_argc, 1)) return;
  if (const CLayer* layer = ResolveLayer(world::LayerTargetRoom(), p_args, 0))
    script::RValueSetReal(&r_result, layer->depth);
  else
    script::DebugConsolePrintf("layer_get_depth() - layer not found in current room\n");
}

// Moves the layer to the new depth; its instances take that depth and follow it at the next
// deferred-change pass.
void LayerDepth(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCountWith("layer_depth() - wrong number of parameters", p_argc, 2)) return;
  CRoom* room = world::LayerTargetRoom();
  if (!room) return;
  CLayer* layer = ResolveLayer(room, p_args, 0);
  if (!layer) {
    script::DebugConsolePrintf("layer_depth() - can't find specified layer\n");
    return;
  }
  const int32_t depth = script::ArgumentToInt32(p_args, 1);
  // Setting the same depth ends here, so the instances are neither given the layer's depth again
  // nor queued.
  if (depth == layer->depth) return;
  // The layer is moved first and its instances are handled afterwards, through the same pointer,
  // so SetLayerDepth must keep the layer object and its element list usable.
  CRoom::SetLayerDepth(room, layer, depth, false);
  ForEachLayerInstance(layer, [depth](world::CInstance* p_instance) {
    // The instance's own depth changes at once, while its move between layers is only queued,
    // which leaves the element list intact during the walk.
    world::SetInstanceDepth(*p_instance, float(depth));
    world::QueueLayerMove(p_instance);
  });
}

void LayerGetVisible(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // The fallback is 0, so a wrong count or a missing layer reads as hidden.
  script::RValueSetReal(&r_result, 0);
  if (!CheckArgumentCount("layer_get_visible", p_argc, 1)) return;
  if (const CLayer* layer = ResolveLayer(world::LayerTargetRoom(), p_args, 0))
    script::RValueSetReal(&r_result, layer->visible);
  else
    script::DebugConsolePrintf("layer_get_visible() - could not find specified layer in current room\n");
}

// On a UI layer the instances follow: activated when shown, deactivated when hidden.
void LayerSetVisible(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount("layer_set_visible", p_argc, 2)) return;
  CLayer* layer = ResolveLayer(world::LayerTargetRoom(), p_args, 0);
  if (!layer) {
    script::DebugConsolePrintf("layer_set_visible() - could not find specified layer in current room\n");
    return;
  }
  const bool visible = script::ArgumentToBool(p_args, 1);
  layer->visible = visible;
  // For a room layer the flag is the whole change; its instances keep their active state.
  if (world::IsRoomLayerKind(layer->kind)) return;
  // The UI service is told before the instances are activated, and only on showing. Hiding just
  // clears the flag and deactivates the instances. Showing a layer that is already visible runs
  // all of this again, as the old flag is not compared.
  if (visible) UiLayersService().Get().LayerShown(*layer);
  ForEachLayerInstance(
      layer, [visible](world::CInstance* p_instance) { world::SetInstanceActive(*p_instance, visible); });
}

// --- Offsets and speeds ------------------------------------------------------------------------

// Offsets of room layers; on a layer of a UI kind (kOffsetAxis 0 or 1) the offsets of the UI
// layer that wraps it, which read 0 when none does.
template <BuiltinName kName, float CLayer::*kField, int32_t kOffsetAxis>
void LayerSetFloat(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  CLayer* layer = CheckedLayer(kName.text, p_argc, 2, p_args);
  if (!layer) return;
  const float value = script::ArgumentToFloat(p_args, 1);
  // Speeds pass axis -1 and so write the layer's field whatever its kind. For axis 0 or 1 on a UI
  // kind the layer's own field stays untouched and the service gets the value; its answer is
  // dropped, so a layer without a wrapper is passed over silently.
  if (kOffsetAxis < 0 || world::IsRoomLayerKind(layer->kind))
    layer->*kField = value;
  else
    (void)UiLayersService().Get().SetOffset(*layer, kOffsetAxis, value);
}

template <BuiltinName kName, float CLayer::*kField, int32_t kOffsetAxis>
void LayerGetFloat(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // Failure reads as 0 here, not the -1 that the matching setters return.
  script::RValueSetReal(&r_result, 0);
  const CLayer* layer = CheckedLayer(kName.text, p_argc, 1, p_args);
  if (!layer) return;
  if (kOffsetAxis < 0 || world::IsRoomLayerKind(layer->kind)) {
    script::RValueSetReal(&r_result, layer->*kField);
    return;
  }
  // Both offsets are fetched together and kOffsetAxis picks one: with offsets 12 and 30,
  // layer_get_y uses axis 1 and returns 30. Axis -1 never reaches this index, because the branch
  // above has already returned.
  float offsets[2] = {0, 0};
  if (UiLayersService().Get().GetOffsets(*layer, &offsets[0], &offsets[1]))
    script::RValueSetReal(&r_result, offsets[kOffsetAxis]);
}

// --- Scripts and shader ------------------------------------------------------------------------

// Stores the script and makes the instance layer scripts run as when the layer now has one.
template <BuiltinName kName, bool kBegin>
void LayerScript(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  CLayer* layer = CheckedLayer(kName.text, p_argc, 2, p_args);
  if (!layer) return;
  if (kBegin)
    layer->SetBeginScript(p_args[1]);
  else
    layer->SetEndScript(p_args[1]);
  // The layer is asked after the store, so the answer reflects the new value: passing a value that
  // counts as no script creates no instance.
  const bool has_script = kBegin ? layer->HasBeginScript() : layer->HasEndScript();
  // The instance is shared, so it is made only if none exists yet. Clearing a script does not
  // remove it here.
  if (has_script && !world::LayerScriptInstance()) world::EnsureLayerScriptInstance();
}

template <BuiltinName kName, bool kBegin>
void LayerGetScript(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // This script reference with index -1 is the answer for a wrong count or a missing layer;
  // otherwise the stored value replaces it as it is, with no conversion.
  SetRef(r_result, script::kRefTagScript, -1);
  const CLayer* layer = CheckedLayer(kName.text, p_argc, 1, p_args);
  if (layer) script::RValueAssign(&r_result, kBegin ? &layer->begin_script : &layer->end_script);
}

void LayerShader(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  // Only the index is kept on the layer; layer_get_shader puts the shader tag back on when it
  // reads it.
  if (CLayer* layer = CheckedLayer("layer_shader", p_argc, 2, p_args))
    layer->shader = script::ArgumentToInt32(p_args, 1);
}

void LayerGetShader(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  SetRef(r_result, kRefTagShader, -1);
  if (const CLayer* layer = CheckedLayer("layer_get_shader", p_argc, 1, p_args))
    SetRef(r_result, kRefTagShader, layer->shader);
}

// --- Forced draw depth, target room, UI layers -------------------------------------------------

void LayerForceDrawDepth(RValue&, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  if (!CheckArgumentCountWith("layer_force_draw_depth() - takes two parameters", p_argc, 2)) return;
  ForcedDrawDepth& forced = GetForcedDrawDepth();
  // The depth is stored even when the flag is being turned off, so both arguments are needed in
  // either case.
  forced.on = script::ArgumentToBool(p_args, 0);
  // The depth is taken as an integer and then clamped, so layer_get_forced_depth may return a
  // smaller magnitude than the script passed.
  forced.depth = ClampDepth(float(script::ArgumentToInt32(p_args, 1)));
}

void LayerIsDrawDepthForced(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  script::RValueSetReal(&r_result, GetForcedDrawDepth().on);
}

void LayerGetForcedDepth(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  // The stored depth is returned whether or not forcing is on; layer_is_draw_depth_forced tells
  // which.
  script::RValueSetReal(&r_result, GetForcedDrawDepth().depth);
}

void LayerSetTargetRoom(RValue&, VVObjectBase*, VVObjectBase*, int, RValue* p_args) {
  // The index is passed on as given, so layer_set_target_room(-1) does the same as
  // layer_reset_target_room().
  world::SetLayerTargetRoomIndex(script::ArgumentToInt32(p_args, 0));
}

void LayerGetTargetRoom(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue*) {
  script::RValueSetReal(&r_result, world::LayerTargetRoomIndex());
}

void LayerResetTargetRoom(RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) {
  world::SetLayerTargetRoomIndex(-1);
}

// The flex-panel node of the UI layer of that name, or undefined.
void LayerGetFlexpanelNode(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount("layer_get_flexpanel_node", p_argc, 1)) return;
  const int32_t node = UiLayersService().Get().RootNodeOfName(script::ArgumentToString(p_args, 0));
  // Node 0 is a valid node; only negative values mean none. The three outcomes differ in type: -1
  // for a wrong count, undefined for no node, a flex-panel reference for a hit.
  if (node < 0) {
    script::RValueSetUndefined(&r_result);
    return;
  }
  SetRef(r_result, kRefTagFlexPanel, node);
}

// For the templated handlers the name appears twice, as the row's name and as the template
// argument used in error texts, so both must be changed together. The count is the registered one
// and may differ from what the handler accepts: layer_create is listed with 2 but also runs with
// 1.
constexpr LayerBuiltinRow kGeneralBuiltins[] = {
    {"layer_get_id", 1, LayerGetId},
    {"layer_get_id_at_depth", 1, LayerGetIdAtDepth},
    {"layer_get_depth", 1, LayerGetDepth},
    {"layer_create", 2, LayerCreate},
    {"layer_destroy", 1, LayerDestroy},
    {"layer_set_visible", 2, LayerSetVisible},
    {"layer_get_visible", 1, LayerGetVisible},
    {"layer_exists", 1, LayerExists},
    {"layer_x", 2, LayerSetFloat<"layer_x", &CLayer::x_offset, 0>},
    {"layer_y", 2, LayerSetFloat<"layer_y", &CLayer::y_offset, 1>},
    {"layer_get_x", 1, LayerGetFloat<"layer_get_x", &CLayer::x_offset, 0>},
    {"layer_get_y", 1, LayerGetFloat<"layer_get_y", &CLayer::y_offset, 1>},
    {"layer_hspeed", 2, LayerSetFloat<"layer_hspeed", &CLayer::hspeed, -1>},
    {"layer_vspeed", 2, LayerSetFloat<"layer_vspeed", &CLayer::vspeed, -1>},
    {"layer_get_hspeed", 1, LayerGetFloat<"layer_get_hspeed", &CLayer::hspeed, -1>},
    {"layer_get_vspeed", 1, LayerGetFloat<"layer_get_vspeed", &CLayer::vspeed, -1>},
    {"layer_get_flexpanel_node", 1, LayerGetFlexpanelNode},
    {"layer_script_begin", 2, LayerScript<"layer_script_begin", true>},
    {"layer_script_end", 2, LayerScript<"layer_script_end", false>},
    {"layer_shader", 2, LayerShader},
    {"layer_get_script_begin", 1, LayerGetScript<"layer_get_script_begin", true>},
    {"layer_get_script_end", 1, LayerGetScript<"layer_get_script_end", false>},
    {"layer_get_shader", 1, LayerGetShader},
    {"layer_set_target_room", 1, LayerSetTargetRoom},
    {"layer_get_target_room", 0, LayerGetTargetRoom},
    {"layer_reset_target_room", 0, LayerResetTargetRoom},
    {"layer_get_all", 0, LayerGetAll},
    {"layer_get_name", 1, LayerGetName},
    {"layer_depth", 2, LayerDepth},
    {"layer_force_draw_depth", 2, LayerForceDrawDepth},
    {"layer_is_draw_depth_forced", 0, LayerIsDrawDepthForced},
    {"layer_get_forced_depth", 0, LayerGetForcedDepth},
    {"layer_get_type", 1, LayerGetType},
};

}  // namespace

std::span<const LayerBuiltinRow> LayerGeneralBuiltins() {
  // The span points into a constant array with static storage, so callers may keep it for the life
  // of the program.
  return kGeneralBuiltins;
}

}  // namespace layer
