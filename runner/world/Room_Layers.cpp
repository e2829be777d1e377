// Layers of a room: the run-wide counters and pools, the depth rule, creating, moving, merging,
// destroying and clearing layers, lookups, the layer record's script slots and its proxy.

#include "runner/world/Room_Layers.h"

#include <strings.h>

#include <algorithm>

#include "runner/script/Script.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Layer_Proxy.h"
#include "runner/world/Layer_State.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/Room_Main.h"
#include "runner/world/Room_Table.h"
#include "runner/world/World_State.h"

namespace world {

namespace detail {

LayerRunState& Layers() {
  return World::State().layers;
}

// The pools are made on first use, so a layer can be taken or given back even when InitLayerPools
// has not run yet.
LayerPools& Pools() {
  LayerRunState& state = Layers();
  if (!state.pools) state.pools = std::make_unique<LayerPools>();
  return *state.pools;
}

}  // namespace detail

using detail::Layers;
using detail::ListInsertBefore;
using detail::ListRemove;
using detail::Pools;

namespace {

// Where a new layer of p_kind and p_depth goes: before the returned layer, or at the end (null).
// Layers that are not room layers come first by ascending depth, then the room layers by
// ascending depth; a new layer goes behind those of equal depth.
CLayer* DepthRulePlace(const LayerList& p_list, LayerKind p_kind, int32_t p_depth) {
  // For a list of non-room depths 10, 500 followed by room depths 0, 100, 300, a new room layer of
  // depth 100 skips both non-room layers and lands before 300. A new non-room layer of depth 600
  // passes 10 and 500 and stops at the first room layer, whatever that one's depth is.
  for (CLayer* layer = p_list.first; layer; layer = layer->next) {
    if (IsRoomLayerKind(p_kind)) {
      if (IsRoomLayerKind(layer->kind) && layer->depth > p_depth) return layer;
    } else if (layer->depth > p_depth || IsRoomLayerKind(layer->kind)) {
      return layer;
    }
  }
  return nullptr;
}

// Reads the id, kind and depth of the layer, so all three must be set before the call. The list
// and the id map are filled together, and code that takes a layer out must undo both.
void PlaceLayer(CRoom* p_room, CLayer* p_layer) {
  RoomLayerState& state = p_room->layer_state;
  ListInsertBefore(state.layers, DepthRulePlace(state.layers, p_layer->kind, p_layer->depth), p_layer);
  state.layer_map.Insert(p_layer->id, p_layer);
}

int32_t NextLayerId() {
  detail::LayerRunState& state = Layers();
  // Taking the larger of the two counters keeps new ids clear of loaded ones: with 5 handed out
  // last and 12 the highest loaded, the next ids are 13 and 14.
  state.last_layer_id = std::max(state.last_layer_id, state.highest_loaded_layer_id) + 1;
  return state.last_layer_id;
}

// Pools a layer taken out of its room: its elements must be gone.
void PoolLayer(CLayer* p_layer) {
  p_layer->Release();
  Pools().layers.Give(p_layer);
}

// Moves p_layer, in p_list, to stand right after p_after (the front when null).
void MoveLayerAfter(LayerList& p_list, CLayer* p_layer, CLayer* p_after) {
  // The layer is unlinked before the neighbour is read. Otherwise p_after->next or p_list.first
  // could be p_layer itself, and it would be inserted before itself.
  ListRemove(p_list, p_layer);
  ListInsertBefore(p_list, p_after ? p_after->next : p_list.first, p_layer);
}

// Elements of other kinds, and instance elements whose instance pointer is null, count as not
// deactivated.
bool InDeactivatedList(const CLayerElement* p_element) {
  if (p_element->kind != LayerElementKind::kInstance) return false;
  const CInstance* instance = static_cast<const CInstanceElement*>(p_element)->instance;
  return instance && (instance->flags & kInstanceInDeactivatedList);
}

// A chain of elements cut out of a list: first to last, linked among themselves.
struct ElementRun {
  CLayerElement* first = nullptr;
  CLayerElement* last = nullptr;
};

// Splices a whole run in front of p_before, or at the end of the list when p_before is null. An
// empty run changes nothing. The element count is left alone, so the caller has to correct it.
void LinkRunBefore(ElementList& p_list, CLayerElement* p_before, const ElementRun& p_run) {
  if (!p_run.first) return;
  CLayerElement* after = p_before ? p_before->prev : p_list.last;
  p_run.first->prev = after;
  p_run.last->next = p_before;
  if (after)
    after->next = p_run.first;
  else
    p_list.first = p_run.first;
  if (p_before)
    p_before->prev = p_run.last;
  else
    p_list.last = p_run.last;
}

// Merges the elements of p_from into p_into keeping the room-layer shape (active instances,
// other elements, deactivated instances), then pools p_from.
void MergeLayerInto(CRoom* p_room, CLayer* p_from, CLayer* p_into) {
  // The elements keep their addresses and ids, so the room's element and instance maps stay valid.
  // Only the back pointer of each element and the layer id stored in its instance have to change.
  for (CLayerElement* element = p_from->elements.first; element; element = element->next) {
    element->layer = p_into;
    if (element->kind == LayerElementKind::kInstance)
      if (CInstance* instance = static_cast<CInstanceElement*>(element)->instance)
        instance->layer = p_into->id;
  }
  // The three runs of p_from.
  ElementRun runs[3];
  CLayerElement* element = p_from->elements.first;
  // All three calls share the cursor, so each run starts where the one before it stopped. The last
  // predicate accepts everything, so no element of p_from is left behind.
  auto take_while = [&](ElementRun& p_run, auto&& p_keep) {
    while (element && p_keep(element)) {
      if (!p_run.first) p_run.first = element;
      p_run.last = element;
      element = element->next;
    }
  };
  take_while(runs[0], [](CLayerElement* p_element) {
    return p_element->kind == LayerElementKind::kInstance && !InDeactivatedList(p_element);
  });
  take_while(runs[1], [](CLayerElement* p_element) { return !InDeactivatedList(p_element); });
  take_while(runs[2], [](CLayerElement*) { return true; });

  // Where they go in p_into.
  CLayerElement* first_deactivated = p_into->elements.first;
  // Both landmarks are found before anything is linked, so they describe p_into alone. If it has
  // no deactivated instance, first_deactivated is null and the third run goes to the end.
  while (first_deactivated && !InDeactivatedList(first_deactivated))
    first_deactivated = first_deactivated->next;
  CLayerElement* last_active_instance = nullptr;
  for (CLayerElement* at = p_into->elements.first; at && at != first_deactivated; at = at->next)
    if (at->kind == LayerElementKind::kInstance) last_active_instance = at;

  // The incoming runs go in front of their counterparts. With p_into holding a1 a2, s, d1 and
  // p_from holding b1, t, e1 (active, other, deactivated), the result is b1 a1 a2 t s e1 d1.
  LinkRunBefore(p_into->elements, p_into->elements.first, runs[0]);
  // Evaluated after the first run is linked. When p_into had no active instance, the second run
  // must follow the newly linked one, and runs[0].last->next already points at the right
  // neighbour, or is null for an empty p_into.
  CLayerElement* after_second = last_active_instance ? last_active_instance->next
                                : runs[0].last       ? runs[0].last->next
                                                     : p_into->elements.first;
  LinkRunBefore(p_into->elements, after_second, runs[1]);
  LinkRunBefore(p_into->elements, first_deactivated, runs[2]);
  p_into->elements.count += p_from->elements.count;
  // The chain now belongs to p_into, so the old list head is emptied before the layer goes back to
  // the pool.
  p_from->elements = ElementList{};

  RoomLayerState& state = p_room->layer_state;
  ListRemove(state.layers, p_from);
  state.layer_map.Remove(p_from->id);
  PoolLayer(p_from);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Instances whose depth changed
// ---------------------------------------------------------------------------------------------

void QueueLayerMove(CInstance* p_instance) {
  // Instances that are not on a layer are ignored, and one that is already queued is not added
  // again, so several depth changes before the next ApplyLayerMoves lead to one move.
  if (!p_instance || !(p_instance->flags & kInstanceOnLayer)) return;
  std::vector<CInstance*>& moves = Layers().layer_moves;
  if (std::find(moves.begin(), moves.end(), p_instance) == moves.end()) moves.push_back(p_instance);
}

// The queue holds plain pointers, so an instance has to be taken out before its memory goes away.
void ForgetLayerMove(CInstance* p_instance) {
  std::vector<CInstance*>& moves = Layers().layer_moves;
  if (moves.empty()) return;
  moves.erase(std::remove(moves.begin(), moves.end(), p_instance), moves.end());
}

void ApplyLayerMoves(CRoom* p_room) {
  std::vector<CInstance*>& moves = Layers().layer_moves;
  // Indexing with a fresh size() check stays valid if the vector grows during the loop, where an
  // iterator could dangle.
  for (size_t i = 0; i < moves.size(); ++i) {  // a move can queue no other, but stay safe
    CInstance* instance = moves[i];
    if (!(instance->flags & kInstanceDeleted)) CRoom::FollowInstanceDepth(p_room, instance);
  }
  moves.clear();
}

void ClearLayerMoves() {
  Layers().layer_moves.clear();
}

void detail::PlaceLayerByDepth(CRoom* p_room, CLayer* p_layer) {
  PlaceLayer(p_room, p_layer);
}

// ---------------------------------------------------------------------------------------------
// Run-wide values
// ---------------------------------------------------------------------------------------------

int32_t LastLayerId() {
  return Layers().last_layer_id;
}
int32_t HighestLoadedLayerId() {
  return Layers().highest_loaded_layer_id;
}
void RaiseHighestLoadedLayerId(int32_t p_id) {
  int32_t& highest = Layers().highest_loaded_layer_id;
  highest = std::max(highest, p_id);
}
// Unlike RaiseHighestLoadedLayerId this can also lower the value. Ids already handed out are still
// not repeated, because NextLayerId also looks at last_layer_id.
void SetLayerIdFloor(int32_t p_value) {
  Layers().highest_loaded_layer_id = p_value;
}
int32_t NextElementId() {
  return Layers().next_element_id;
}
// Returns the current value and then advances the counter, whereas NextElementId only looks at it.
int32_t TakeElementId() {
  return Layers().next_element_id++;
}

void InitLayerPools() {
  detail::LayerRunState& state = Layers();
  if (!state.pools) {
    state.pools = std::make_unique<detail::LayerPools>();
    DropLayerScriptInstance();
  }
  // The mask goes back to its default on every call, also when the pools already exist.
  state.global_tilemap_mask = kTilemapDefaultMask;
}
void FreeKeptLayers() {
  LayerList& kept = Layers().kept_layers;
  while (CLayer* layer = kept.first) {
    ListRemove(kept, layer);
    while (CLayerElement* element = layer->elements.first) {
      ElementList& list = layer->elements;
      // Only the front of the list is kept up to date while it drains; last and count are put
      // right by the reset after the loop. The element is cut from its neighbours before it is
      // handed back.
      list.first = element->next;
      if (list.first) list.first->prev = nullptr;
      element->next = nullptr;
      ReturnLayerElement(element);
    }
    layer->elements = ElementList{};
    PoolLayer(layer);
  }
}

uint32_t GlobalTilemapMask() {
  return Layers().global_tilemap_mask;
}
void SetGlobalTilemapMask(uint32_t p_mask) {
  Layers().global_tilemap_mask = p_mask;
}

CInstance* LayerScriptInstance() {
  return Layers().script_instance;
}

// Creates the shared instance on first need and registers it in the object container; later calls
// return the same one until DropLayerScriptInstance lets it go.
CInstance* EnsureLayerScriptInstance() {
  detail::LayerRunState& state = Layers();
  if (!state.script_instance) {
    state.script_instance = new CInstance(0, 0, 0, InternalObjectIndex(), false);
    script::AddToObjectContainer(state.script_instance);
  }
  return state.script_instance;
}

// The collector frees the instance once nothing refers to it.
void DropLayerScriptInstance() {
  detail::LayerRunState& state = Layers();
  if (!state.script_instance) return;
  script::RemoveFromObjectContainer(state.script_instance);
  state.script_instance = nullptr;
}

int32_t LayerTargetRoomIndex() {
  return Layers().target_room_index;
}
void SetLayerTargetRoomIndex(int32_t p_room_index) {
  Layers().target_room_index = p_room_index;
}

CRoom* LayerTargetRoom() {
  const int32_t index = Layers().target_room_index;
  // An index of -1 means no explicit target. Otherwise a live persistent room wins over the room's
  // definition, and the current room is the fallback when neither is found.
  if (index == -1) return CurrentRoom();
  if (CRoom* live = LiveRoom(index); live && live->persistent) return live;
  if (CRoom* definition = RoomGet(index)) return definition;
  return CurrentRoom();
}

// ---------------------------------------------------------------------------------------------
// Layers of a room
// ---------------------------------------------------------------------------------------------

CLayer* CRoom::CreateLayer(CRoom* p_room, int32_t p_depth, const char* p_name, LayerKind p_kind) {
  // With a null p_room the layer gets an id but is in no list or map; detail::PlaceLayerByDepth
  // can place it later. Placement comes last because it reads the id, depth and kind set here.
  CLayer* layer = Pools().layers.Take();
  layer->id = NextLayerId();
  layer->depth = p_depth;
  layer->dynamic = false;
  layer->kind = p_kind;
  if (p_name) layer->name = p_name;
  if (p_room) PlaceLayer(p_room, layer);
  return layer;
}

CLayer* CRoom::CreateDynamicLayer(CRoom* p_room, int32_t p_depth) {
  CLayer* layer = CreateLayer(p_room, p_depth, nullptr, LayerKind::kRoom);
  // Setting the flag after placement is fine, since the depth rule does not look at it. The flag
  // is what lets SetLayerDepth merge this layer with another dynamic one.
  layer->dynamic = true;
  return layer;
}

// Moves the layer by walking from its present position instead of searching the whole list. When
// p_merge is set and a dynamic layer of the new depth is met, p_layer is merged into it and
// pooled, so the caller must not use p_layer afterwards.
void CRoom::SetLayerDepth(CRoom* p_room, CLayer* p_layer, int32_t p_depth, bool p_merge) {
  if (!p_room || !p_layer || p_layer->depth == p_depth) return;
  const int32_t old_depth = p_layer->depth;
  p_layer->depth = p_depth;
  const bool can_merge = p_merge && p_layer->dynamic;
  LayerList& list = p_room->layer_state.layers;
  if (p_depth < old_depth) {
    // Going down, the layer ends up in front of those of equal depth: with 100, 200, 200, 300,
    // changing 300 to 200 walks back past both 200s and stops right after 100.
    for (CLayer* q = p_layer->prev;; q = q->prev) {
      if (!q) {
        MoveLayerAfter(list, p_layer, nullptr);
        return;
      }
      if (q->depth < p_depth) {
        if (p_layer->prev != q) MoveLayerAfter(list, p_layer, q);
        return;
      }
      if (can_merge && q->depth == p_depth && q->dynamic) {
        MergeLayerInto(p_room, p_layer, q);
        return;
      }
    }
  }
  // Going up, it ends up behind those of equal depth: with 100, 200, 200, 300, changing 100 to 200
  // passes both 200s and stops right before 300.
  for (CLayer* q = p_layer->next;; q = q->next) {
    if (!q) {
      ListRemove(list, p_layer);
      detail::ListAppend(list, p_layer);
      return;
    }
    if (q->depth > p_depth) {
      if (p_layer->next != q) {
        ListRemove(list, p_layer);
        ListInsertBefore(list, q, p_layer);
      }
      return;
    }
    if (can_merge && q->depth == p_depth && q->dynamic) {
      MergeLayerInto(p_room, p_layer, q);
      return;
    }
  }
}

void CRoom::DestroyLayer(CRoom* p_room, int32_t p_layer_id) {
  CLayer* layer = FindLayerById(p_room, p_layer_id);
  if (!layer || layer->destroying) return;
  // Marks the layer while its elements are removed, so a nested request to destroy the same layer
  // returns at the check above.
  layer->destroying = true;
  while (CLayerElement* element = layer->elements.first) {
    RemoveElement(p_room, layer, element, true);
    if (layer->elements.first == element) break;  // an element of an unknown kind stays
  }
  RoomLayerState& state = p_room->layer_state;
  ListRemove(state.layers, layer);
  state.layer_map.Remove(layer->id);
  PoolLayer(layer);
}

void CRoom::ClearLayers(CRoom* p_room) {
  if (!p_room) return;
  RoomLayerState& state = p_room->layer_state;
  while (CLayer* layer = state.layers.first) {
    ListRemove(state.layers, layer);
    // Room layers are emptied and pooled. Layers of other kinds keep their elements and wait in
    // kept_layers until AttachCarriedLayers gives them to a room or FreeKeptLayers disposes of
    // them.
    if (IsRoomLayerKind(layer->kind)) {
      while (CLayerElement* element = layer->elements.first) {
        RemoveElement(p_room, layer, element, false);
        if (layer->elements.first == element) break;
      }
      PoolLayer(layer);
    } else {
      detail::ListAppend(Layers().kept_layers, layer);
    }
  }
  // The maps are cleared in one go, which also drops the entries of carried layers; those are
  // entered again when the layers are attached.
  state.layer_map.Clear();
  state.element_map.Clear();
  state.instance_map.Clear();
  state.element_cache = nullptr;
}

void CRoom::AttachCarriedLayers(CRoom* p_room) {
  if (!p_room) return;
  LayerList& kept = Layers().kept_layers;
  // Layers are taken from the front and the depth rule puts each behind its equals, so carried
  // layers of the same kind and depth keep their relative order.
  while (CLayer* layer = kept.first) {
    ListRemove(kept, layer);
    PlaceLayer(p_room, layer);
    RoomLayerState& state = p_room->layer_state;
    for (CLayerElement* element = layer->elements.first; element; element = element->next) {
      // PlaceLayer registers only the layer itself, so its elements are entered by hand: by
      // element id, instances also by instance id, and sequences also in the room's own list of
      // ids.
      state.element_map.Insert(element->id, element);
      if (element->kind == LayerElementKind::kInstance) {
        auto* instance_element = static_cast<CInstanceElement*>(element);
        state.instance_map.Insert(instance_element->instance_id, instance_element);
      } else if (element->kind == LayerElementKind::kSequence) {
        p_room->AddSequenceElementId(element->id);
      }
    }
  }
}

CLayer* CRoom::FindLayerById(CRoom* p_room, int32_t p_layer_id) {
  if (!p_room) return nullptr;
  CLayer** found = p_room->layer_state.layer_map.Find(p_layer_id);
  return found ? *found : nullptr;
}

CLayer* CRoom::FindLayerByName(CRoom* p_room, const char* p_name) {
  if (!p_room || !p_name) return nullptr;
  // The comparison ignores case and the first match in list order wins. Unnamed layers are
  // skipped, so an empty p_name finds nothing.
  for (CLayer* layer = p_room->layer_state.layers.first; layer; layer = layer->next)
    if (!layer->name.empty() && strcasecmp(layer->name.c_str(), p_name) == 0) return layer;
  return nullptr;
}

CLayer* CRoom::FindLayerAtDepth(CRoom* p_room, int32_t p_depth, bool p_dynamic_only) {
  if (!p_room) return nullptr;
  for (CLayer* layer = p_room->layer_state.layers.first; layer; layer = layer->next) {
    if (layer->depth > p_depth) break;
    if (layer->depth == p_depth && (!p_dynamic_only || layer->dynamic)) return layer;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The layer record
// ---------------------------------------------------------------------------------------------

CLayer::CLayer() {
  // The slots must hold valid values from the start, because Reset and the destructor free them.
  // -1 stands for no script, since SlotHoldsScript accepts numbers from 0 up.
  script::RValueInitReal(&begin_script, -1);
  script::RValueInitReal(&end_script, -1);
  script::RValueInitUndefined(&effect);
}

CLayer::~CLayer() {
  for (script::RValue* value : {&begin_script, &end_script, &effect}) script::RValueFree(value);
}

void CLayer::Reset() {
  for (script::RValue* value : {&begin_script, &end_script, &effect}) script::RValueFree(value);
  script::RValueInitReal(&begin_script, -1);
  script::RValueInitReal(&end_script, -1);
  script::RValueInitUndefined(&effect);
  id = -1;
  depth = 0;
  x_offset = y_offset = hspeed = vspeed = 0;
  visible = true;
  destroying = false;
  dynamic = false;
  kind = LayerKind::kRoom;
  name.clear();
  effect_enabled = effect_to_be_enabled = true;
  fx_info.reset();
  shader = -1;
  effect_particle_system = -1;
  elements = ElementList{};
  next = prev = nullptr;
  // The proxy pointer and the element list are just forgotten here, not released, so Release must
  // have run and the elements must be gone beforehand.
  proxy = nullptr;
  saved_viewport = {};
  saved_view = {};
}

void CLayer::Release() {
  name.clear();
  fx_info.reset();
  if (proxy) {
    proxy->Release();
    proxy = nullptr;
  }
}

void CLayer::StoreValue(script::RValue* p_slot, const script::RValue& p_value) {
  // The proxy is made the first time an object is stored; numbers alone do not need one. It then
  // stays with the layer until Release.
  if (!proxy && script::IsKind(p_value, script::ValueKind::Object)) proxy = new Layer_GCProxy(this);
  script::GcContextScope scope(proxy);
  script::RValueFree(p_slot);
  script::RValueCopyConstruct(p_slot, &p_value);
  // The collector has to be told about the new reference from the proxy to the object, and this
  // must happen while the scope above is still active.
  if (proxy && script::IsKind(p_value, script::ValueKind::Object))
    script::GCWriteBarrier(script::GCContextStackTop(), p_value.pObj);
}

void CLayer::SetBeginScript(const script::RValue& p_value) {
  // A rejected value leaves the slot as it was; the error has already been reported by then.
  if (ValidateScriptReference(p_value, "layer_script_begin")) StoreValue(&begin_script, p_value);
}
void CLayer::SetEndScript(const script::RValue& p_value) {
  if (ValidateScriptReference(p_value, "layer_script_end")) StoreValue(&end_script, p_value);
}
void CLayer::SetEffect(const script::RValue& p_value) {
  StoreValue(&effect, p_value);
}

namespace {

bool SlotHoldsScript(const script::RValue& p_slot) {
  if (script::IsKind(p_slot, script::ValueKind::Object))
    return p_slot.pObj && p_slot.pObj->m_kind == script::ObjectKind::ScriptRef;
  // Index 0 is a valid script, so only negative numbers count as empty.
  return script::RValueToInt32(p_slot) >= 0;
}

}  // namespace

bool CLayer::HasBeginScript() const {
  return SlotHoldsScript(begin_script);
}
bool CLayer::HasEndScript() const {
  return SlotHoldsScript(end_script);
}

bool ValidateScriptReference(const script::RValue& p_value, const char* p_builtin) {
  using script::ValueKind;
  // Any number passes without a range check, so -1 can be stored to clear a slot.
  if (script::IsNumberKind(p_value)) return true;
  if (script::IsKind(p_value, ValueKind::Object) && p_value.pObj &&
      p_value.pObj->m_kind == script::ObjectKind::ScriptRef)
    return true;
  if (script::IsKind(p_value, ValueKind::Ref) && script::RefTag(p_value) == script::kRefTagScript)
    return true;
  script::ReportRuntimeError("%s :: invalid script reference", p_builtin);
  return false;
}

}  // namespace world
