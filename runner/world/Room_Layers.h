#pragma once
// A room's layers: the depth-ordered layer list and the three lookup maps a room keeps (layer
// id, element id, instance id, plus a one-entry element cache), and the run-wide layer values
// (the id counters, the layers kept between rooms, the layer-script instance).
//
// The operations are static members of `CRoom` (Room_Main.h, defined in Room_Layers.cpp and
// Room_Layer_Elements.cpp); every one of them accepts a null room, layer, element or instance
// and then does nothing (the adders return -1).
//
// Order of the layer list: the layers that are not room layers first, by ascending depth, then
// the room layers by ascending depth; among equal depths a newer layer stands behind (after) the
// older ones. The room drawing walks it from last to first.
//
// Invariants:
//   - every layer of the list is in the layer map under its id; every element of those layers is
//     in the element map under its id; every instance element is in the instance map under its
//     instance id;
//   - on a room layer, the instance elements of active instances come first, then the other
//     elements, then the instance elements of deactivated instances;
//   - an instance on a layer carries kInstanceOnLayer, the layer's id in `layer`,
//     kInstanceOnNonRoomLayer when the layer is not a room layer and kInstanceOnGuiLayer when the
//     layer is laid out in GUI space.
//
// Threads: main thread only.

#include <cstdint>
#include <span>

#include "runner/script/Script.h"
#include "runner/world/Layer_Types.h"

namespace world {

class CRoom;

struct LayerList {
  CLayer* first = nullptr;
  CLayer* last = nullptr;
  int32_t count = 0;
};

using LayerIdMap = script::RobinHoodMap<int32_t, CLayer*, script::Int32KeyTraits>;
using ElementIdMap = script::RobinHoodMap<int32_t, CLayerElement*, script::Int32KeyTraits>;
using InstanceElementMap = script::RobinHoodMap<int32_t, CInstanceElement*, script::Int32KeyTraits>;

// The layer part of a room. A definition and its playing copy each hold their own records.
struct RoomLayerState {
  LayerList layers;
  LayerIdMap layer_map;
  ElementIdMap element_map;
  InstanceElementMap instance_map;
  CLayerElement* element_cache = nullptr;
};

// The reference tag of layer ids in script values.
inline constexpr uint32_t kRefTagLayer = 0x8000006;

// p_instance leaves its layer for the layer p_layer_id names (nothing when it is already there).
// Leaving a dynamic layer it was alone on destroys that layer; when that was the target, the
// instance goes to the layer its depth names instead.
void MoveInstanceToLayer(CRoom* p_room, CInstance* p_instance, int32_t p_layer_id);

// --- Instances whose depth changed -----------------------------------------------------------
// The depth setter queues an instance on a layer; the deferred changes move each queued live
// instance of the current room to the layer of its new depth (CRoom::FollowInstanceDepth).
void QueueLayerMove(CInstance* p_instance);
void ApplyLayerMoves(CRoom* p_room);
// An instance leaving the room leaves the queue.
void ForgetLayerMove(CInstance* p_instance);
void ClearLayerMoves();

// --- Run-wide values ---------------------------------------------------------------------------

// The id the last run-time layer received; the highest id of a layer read from the game data.
// A run-time layer gets max(both) + 1.
[[nodiscard]] int32_t LastLayerId();
[[nodiscard]] int32_t HighestLoadedLayerId();
void RaiseHighestLoadedLayerId(int32_t p_id);
// SetLayerIdFloor: the floor a new layer id is counted from (the sequences' layer of a room).
void SetLayerIdFloor(int32_t p_value);
// The id the next element receives; ids are never reused.
[[nodiscard]] int32_t NextElementId();
int32_t TakeElementId();

// Releases the layers kept between rooms and their elements (shut-down, before the final
// collection: their proxies leave the object container).
void FreeKeptLayers();
// Makes the pools on the first call; every call sets the run-wide tilemap mask to its default.
void InitLayerPools();
[[nodiscard]] uint32_t GlobalTilemapMask();
void SetGlobalTilemapMask(uint32_t p_mask);

// The instance that layer scripts run as (self and other), made on first need; null until then.
[[nodiscard]] CInstance* LayerScriptInstance();
CInstance* EnsureLayerScriptInstance();
void DropLayerScriptInstance();

// The room the layer built-ins act on: the current room when the target room index is -1;
// else the playing copy of that room when it is held and persistent; else its definition; else
// the current room.
[[nodiscard]] CRoom* LayerTargetRoom();
[[nodiscard]] int32_t LayerTargetRoomIndex();
void SetLayerTargetRoomIndex(int32_t p_room_index);

// The room's sequence list: a room layer "Sequence" at depth 0 holding one sequence element
// (at 0, 0, its instance not made yet) for each index that names a sequence; nothing for an
// empty list.
void AddRoomSequenceElements(CRoom* p_room, std::span<const int32_t> p_sequences);

// Takes an element of p_kind from its pool (defaults, id -1, unlinked); null for a kind outside
// 1..9. The Alloc* forms are typed.
CLayerElement* TakeLayerElement(LayerElementKind p_kind);
template <typename Element>
Element* TakeElement() {
  return static_cast<Element*>(TakeLayerElement(Element::kKind));
}
// Resets p_element and returns it to its pool. It must be unlinked and out of every map.
void ReturnLayerElement(CLayerElement* p_element);

}  // namespace world
