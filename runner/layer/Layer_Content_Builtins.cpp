// The layer built-ins about what layers hold: element queries and moves, instances on layers
// and their (de)activation by layer, tilemap elements, and the sequence element query.
#include <algorithm>
#include <vector>

#include "runner/layer/Layer_Builtin_Args.h"
#include "runner/world/World.h"

namespace layer {

namespace {

using world::CInstance;
using world::CInstanceElement;
using world::CLayer;
using world::CLayerElement;
using world::CRoom;
using world::CTilemapElement;
using world::LayerElementKind;
using world::LayerKind;

// Null covers two cases for the callers: an element of another kind, and an instance element whose
// own pointer is null.
CInstance* InstanceOf(CLayerElement* p_element) {
  return p_element->kind == LayerElementKind::kInstance ? static_cast<CInstanceElement*>(p_element)->instance
                                                        : nullptr;
}

// --- Elements ----------------------------------------------------------------------------------

// The ids of the layer's elements, leaving out instances that are deleted or about to be.
void LayerGetAllElements(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // The -1 is set first, so each early return below leaves it as the answer without setting it
  // again.
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCountWith("layer_get_all_elements() - takes one argument", p_argc, 1)) return;
  const CLayer* layer = ResolveLayer(world::LayerTargetRoom(), p_args, 0);
  if (!layer) {
    script::DebugConsolePrintf("layer_get_all_elements() - can't find specified layer\n");
    return;
  }
  // Collected in a list first, because the script array is created with its final length and the
  // skipped instances make that length unknown until the walk is over.
  std::vector<int32_t> ids;
  for (CLayerElement* element = layer->elements.first; element; element = element->next) {
    const CInstance* instance = InstanceOf(element);
    // The flag test needs an instance to look at, so an instance element without one is still
    // listed by its element id.
    if (instance && (world::InstanceFlags(*instance) & world::kInstanceNotPresent)) continue;
    ids.push_back(element->id);
  }
  // The result still holds -1 and is released before it is initialised anew as an array. A layer
  // with no listed elements therefore gives an array of length 0, which a script can tell from the
  // -1 of a failure.
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, int32_t(ids.size()));
  for (size_t i = 0; i < ids.size(); ++i) {
    RValue id;
    script::RValueInitReal(&id, ids[i]);
    script::ArraySetElement(&r_result, &id, nullptr, int32_t(i));
  }
}

// The element of argument 0 in the target room, with the messages of p_name for a missing room
// or element.
CLayerElement* ElementForQuery(const char* p_name, const RValue* p_args) {
  CRoom* room = world::LayerTargetRoom();
  if (!room) {
    script::DebugConsolePrintf("%s() - room is invalid\n", p_name);
    return nullptr;
  }
  CLayerElement* element = ResolveElement(room, p_args, 0);
  if (!element) script::DebugConsolePrintf("%s() - can't find specified element\n", p_name);
  return element;
}

// The answer is -1 for a wrong argument count, a missing room or element, and an element that has
// no layer. The messages for the room and the element come from ElementForQuery.
void LayerGetElementLayer(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCountWith("layer_get_element_layer() - takes a single parameter", p_argc, 1)) return;
  const CLayerElement* element = ElementForQuery("layer_get_element_layer", p_args);
  if (!element) return;
  if (element->layer)
    script::RValueSetReal(&r_result, element->layer->id);
  else
    script::DebugConsolePrintf("layer_get_element_layer() - element is not on a valid layer\n");
}

// The number handed to the script is the enumerator value of LayerElementKind, so renumbering that
// enum would change what scripts receive.
void LayerGetElementType(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCountWith("layer_get_element_type() - takes a single parameter", p_argc, 1)) return;
  if (const CLayerElement* element = ElementForQuery("layer_get_element_type", p_args))
    script::RValueSetReal(&r_result, double(element->kind));
}

// Moves an element to another layer of the same room; an instance keeps its depth.
void LayerElementMove(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCountWith("layer_element_move() - takes two parameters", p_argc, 2)) return;
  CLayerElement* element = ElementForQuery("layer_element_move", p_args);
  if (!element) return;
  // ElementForQuery has already returned null for a missing target room, so the room is known to
  // exist here.
  CRoom* room = world::LayerTargetRoom();
  CLayer* target = ResolveLayer(room, p_args, 1);
  if (!target) {
    script::DebugConsolePrintf("layer_element_move() - can't find target layer\n");
    return;
  }
  // The result is not touched after a move, so a script sees -1 on success as well as on failure.
  CRoom::MoveElementToLayer(room, element, target);
}

// --- Instances ---------------------------------------------------------------------------------

// Another room than the current one holds placeholders: an instance id on a layer, bound when
// that room starts. A placeholder of that id elsewhere in the room goes first.
void PlaceInstanceIdOnLayer(CRoom* p_room, CLayer* p_layer, int32_t p_instance_id) {
  if (CInstanceElement** found = p_room->layer_state.instance_map.Find(p_instance_id)) {
    CInstanceElement* old = *found;
    // The layer is read from the element before the removal, since the element should not be
    // relied on once it has been taken out of the room.
    CLayer* old_layer = old->layer;
    CRoom::RemoveElement(p_room, old_layer, old, false);
    if (old_layer && old_layer->dynamic && old_layer->elements.count == 0)
      CRoom::DestroyLayer(p_room, old_layer->id);
  }
  auto* element = world::TakeElement<CInstanceElement>();
  // Only the id is written, and nothing checks that an instance of that id exists. The path for
  // the current room in LayerAddInstance does check it and reports an error.
  element->instance_id = p_instance_id;
  CRoom::AddElementToLayer(p_room, p_layer, element, false);
}

// Works in two ways: in the current room a live instance is looked up and moved, in another target
// room only its id is placed on the layer. A missing layer or instance goes to ReportRuntimeError,
// not to the debug console as in most queries here. The result stays -1 in all cases.
void LayerAddInstance(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount("layer_add_instance", p_argc, 2)) return;
  CRoom* room = world::LayerTargetRoom();
  CLayer* layer = ResolveLayer(room, p_args, 0);
  if (!layer) {
    script::ReportRuntimeError("layer_add_instance() - could not find specified layer in current room");
    return;
  }
  const int32_t id = script::ArgumentToInt32(p_args, 1);
  // Decided before the instance lookup, because in a room that is not running the id need not
  // belong to a live instance.
  if (room != world::CurrentRoom()) {
    PlaceInstanceIdOnLayer(room, layer, id);
    return;
  }
  CInstance* instance = world::FindInstanceById(id);
  if (!instance) {
    script::ReportRuntimeError("layer_add_instance() - could not find specified instance");
    return;
  }
  world::MoveInstanceToLayer(room, instance, layer->id);
}

// (layer, instance id): that instance is on the layer; (layer, object): an instance of the object
// or of a descendant is.
void LayerHasInstance(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetBool(&r_result, false);
  if (!CheckArgumentCount("layer_has_instance", p_argc, 2)) return;
  const CLayer* layer = ResolveLayer(world::LayerTargetRoom(), p_args, 0);
  if (!layer) {
    script::DebugConsolePrintf("layer_has_instance() - could not find specified layer in current room\n");
    return;
  }
  const int32_t target = script::ArgumentToInt32(p_args, 1);
  // The second argument has two meanings, told apart by size alone: 100000 and above is an
  // instance id, 99999 and below an object index. So 100001 looks up one instance, while 12 starts
  // the walk over the layer.
  if (target > 99999) {
    const CInstance* instance = world::FindInstanceById(target);
    if (!instance) {
      script::DebugConsolePrintf("layer_has_instance() - could not find specified instance\n");
      return;
    }
    script::RValueSetBool(&r_result, world::InstanceIsOnLayer(*instance, layer->id));
    return;
  }
  // Stops at the first match. The instance flags are not tested in this loop, unlike in
  // LayerGetAllElements.
  for (CLayerElement* element = layer->elements.first; element; element = element->next) {
    const CInstance* instance = InstanceOf(element);
    if (!instance) continue;
    if (world::InstanceIsOf(*instance, target)) {
      script::RValueSetBool(&r_result, true);
      return;
    }
  }
}

void LayerInstanceGetInstance(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // The default is an instance reference with the no-instance index, so a script gets a value of
  // the same type whether or not the element is found.
  SetRef(r_result, script::kRefTagInstance, kNoInstanceIndex);
  if (!CheckArgumentCount("layer_instance_get_instance", p_argc, 1)) return;
  const auto* element = ResolveElementOfKind<CInstanceElement>(world::LayerTargetRoom(), p_args, 0);
  // The id is taken from the element and not through its instance pointer, so an element that so
  // far holds only an id answers too.
  if (element) SetRef(r_result, script::kRefTagInstance, element->instance_id);
}

// Destroys every instance of the layer (Destroy and Clean Up run); the layer stays.
void LayerDestroyInstances(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCountWith("layer_destroy_instances() - takes one argument", p_argc, 1)) return;
  CRoom* room = world::LayerTargetRoom();
  const CLayer* layer = ResolveLayer(room, p_args, 0);
  if (!layer) {
    script::DebugConsolePrintf("layer_destroy_instances() - can't find specified layer\n");
    return;
  }
  // Ids first: the events that run may change the list.
  std::vector<int32_t> ids;
  // These are element ids, not instance ids, as RemoveElementById looks the element up in the
  // room. The layer pointer is not read again after this loop, so the events can change the list
  // freely.
  for (const CLayerElement* element = layer->elements.first; element; element = element->next)
    if (element->kind == LayerElementKind::kInstance) ids.push_back(element->id);
  for (int32_t id : ids) CRoom::RemoveElementById(room, id, false, true);
}

// Deactivated instances sit at the end of a room layer: the walk from the end covers them.
void InstanceActivateLayer(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, 0);
  if (!CheckArgumentCount("instance_activate_layer", p_argc, 1)) return;
  const CLayer* layer = ResolveLayer(world::LayerTargetRoom(), p_args, 0);
  if (!layer) return;
  for (CLayerElement* element = layer->elements.last; element; element = element->prev) {
    CInstance* instance = InstanceOf(element);
    if (!instance) continue;
    // The first instance that is not deactivated ends the walk, while elements of other kinds are
    // passed over. With the order A active, B deactivated, C deactivated, the walk queues C, then
    // B, and stops at A. A deactivated instance placed before an active one would be missed, so
    // code that inserts into the list has to keep this order.
    if (!(world::InstanceFlags(*instance) & world::kInstanceDeactivated)) break;
    world::QueueInstanceActivation(*instance, true);
  }
}

// The mirror of InstanceActivateLayer: it walks from the front and stops at the first instance
// that is already deactivated, relying on the same list order. The result is 0 whatever happens.
void InstanceDeactivateLayer(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, 0);
  if (!CheckArgumentCount("instance_deactivate_layer", p_argc, 1)) return;
  const CLayer* layer = ResolveLayer(world::LayerTargetRoom(), p_args, 0);
  if (!layer) return;
  for (CLayerElement* element = layer->elements.first; element; element = element->next) {
    CInstance* instance = InstanceOf(element);
    if (!instance) continue;
    if (world::InstanceFlags(*instance) & world::kInstanceDeactivated) break;
    world::QueueInstanceActivation(*instance, false);
  }
}

// --- Tilemap elements --------------------------------------------------------------------------

void LayerTilemapCreate(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // Failure gives a tilemap reference with id -1, not a plain number.
  SetRef(r_result, kRefTagTilemap, -1);
  if (!CheckArgumentCount("layer_tilemap_create", p_argc, 6)) return;
  CRoom* room = world::LayerTargetRoom();
  CLayer* layer =
      CreatorLayer(room, p_args, "layer_tilemap_create() - could not find specified layer in current room\n");
  if (!layer) return;
  // The script's argument order is layer, x, y, tileset, width, height, so the tileset sits
  // between the position and the size.
  const int32_t tileset = script::ArgumentToInt32(p_args, 3);
  const float x = script::ArgumentToFloat(p_args, 1);
  const float y = script::ArgumentToFloat(p_args, 2);
  const int32_t width = script::ArgumentToInt32(p_args, 4);
  const int32_t height = script::ArgumentToInt32(p_args, 5);
  auto* element = world::TakeElement<CTilemapElement>();
  element->tileset_index = tileset;
  element->x = x;
  element->y = y;
  // Width and height are stored as given, even when negative; only the cell count is clamped. A
  // size of 4 by 3 gives 12 zero cells, and -4 by 3 gives none while width still reads -4.
  element->width = width;
  element->height = height;
  // A negative size holds no cells.
  element->cells.assign(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), 0u);
  SetRef(r_result, kRefTagTilemap, AddCreatedElement(room, layer, element));
}

// Both the layer and the kind must fit: the id of an element of another kind on this layer does
// not count as a tilemap.
void LayerTilemapExists(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetReal(&r_result, 0);
  if (!CheckArgumentCount("layer_tilemap_exists", p_argc, 2)) return;
  const CLayer* layer = ResolveLayer(world::LayerTargetRoom(), p_args, 0);
  if (!layer) {
    script::DebugConsolePrintf("layer_tilemap_exists() - specified tilemap not found\n");
    return;
  }
  script::RValueSetReal(&r_result, LayerHoldsElementOfKind(layer, script::ArgumentToInt32(p_args, 1),
                                                           LayerElementKind::kTilemap));
}

// The last tilemap of the layer in list order.
void LayerTilemapGetId(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // The default is the plain number -1, while a hit replaces it with a tilemap reference. A layer
  // without tilemaps keeps -1 and prints no message.
  script::RValueSetReal(&r_result, -1);
  if (!CheckArgumentCount("layer_tilemap_get_id", p_argc, 1)) return;
  const CLayer* layer = ResolveLayer(world::LayerTargetRoom(), p_args, 0);
  if (!layer) {
    script::DebugConsolePrintf("layer_tilemap_get_id() - specified tilemap not found\n");
    return;
  }
  // Walking back from the end makes the first hit the last tilemap, so with tilemaps 7 and 9 in
  // that order the answer is 9.
  for (const CLayerElement* element = layer->elements.last; element; element = element->prev) {
    if (element->kind != LayerElementKind::kTilemap) continue;
    SetRef(r_result, kRefTagTilemap, element->id);
    return;
  }
}

// --- Sequence elements -------------------------------------------------------------------------

// True when a set-up sequence element of the target room plays that sequence.
void SequenceInstanceExists(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  script::RValueSetBool(&r_result, false);
  if (!CheckArgumentCount("sequence_instance_exists", p_argc, 1)) return;
  const int32_t sequence = script::ArgumentToInt32(p_args, 0);
  CRoom* room = world::LayerTargetRoom();
  if (!room) return;
  // The room keeps the ids of its sequence elements apart, which spares a walk over all layers. An
  // id that no longer finds an element is passed over, and the kind is tested before the cast,
  // since the lookup returns the base type.
  for (int32_t id : room->sequence_element_ids) {
    const CLayerElement* element = CRoom::FindElementById(room, id);
    if (element && element->kind == LayerElementKind::kSequence &&
        static_cast<const world::CSequenceElement*>(element)->sequence_index == sequence) {
      script::RValueSetBool(&r_result, true);
      return;
    }
  }
}

// Each row gives the script name, the argument count and the function. The functions above check
// the count themselves, so a changed count must be changed in both places. The tilemap destroy row
// uses a shared template that takes the script name as its template argument.
constexpr LayerBuiltinRow kContentBuiltins[] = {
    {"layer_destroy_instances", 1, LayerDestroyInstances},
    {"layer_add_instance", 2, LayerAddInstance},
    {"layer_has_instance", 2, LayerHasInstance},
    {"layer_get_all_elements", 1, LayerGetAllElements},
    {"layer_get_element_layer", 1, LayerGetElementLayer},
    {"layer_get_element_type", 1, LayerGetElementType},
    {"layer_element_move", 2, LayerElementMove},
    {"instance_activate_layer", 1, InstanceActivateLayer},
    {"instance_deactivate_layer", 1, InstanceDeactivateLayer},
    {"layer_tilemap_get_id", 1, LayerTilemapGetId},
    {"layer_tilemap_exists", 2, LayerTilemapExists},
    {"layer_tilemap_create", 6, LayerTilemapCreate},
    {"layer_tilemap_destroy", 1, DestroyElement<"layer_tilemap_destroy">},
    {"layer_instance_get_instance", 1, LayerInstanceGetInstance},
    {"sequence_instance_exists", 1, SequenceInstanceExists},
};

}  // namespace

// The span points at a table with static storage, so it stays valid for the whole run and the
// caller owns nothing.
std::span<const LayerBuiltinRow> LayerContentBuiltins() {
  return kContentBuiltins;
}

}  // namespace layer
