#pragma once
// The run-wide layer state: the record pools, the id counters, the layers kept between rooms,
// the layer-script instance and the layer built-ins' target room. Private to the world's layer
// files (Room_Layers.cpp, Room_Layer_Elements.cpp, Room_Layer_Copy.cpp).
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "runner/world/Layer_Pool.h"
#include "runner/world/Layer_Types.h"
#include "runner/world/Room_Layers.h"

namespace world {

class CInstance;

namespace detail {

struct LayerPools {
  LayerObjectPool<CLayer> layers{32};
  LayerObjectPool<CBackgroundElement> backgrounds{32};
  LayerObjectPool<CInstanceElement> instances{256};
  LayerObjectPool<COldTileGroupElement> old_tiles{32};
  LayerObjectPool<CSpriteElement> sprites{64};
  LayerObjectPool<CTilemapElement> tilemaps{32};
  LayerObjectPool<CParticleSystemElement> particle_systems{32};
  LayerObjectPool<CTileElement> tiles{1024};
  LayerObjectPool<CSequenceElement> sequences{32};
  LayerObjectPool<CTextItemElement> text_items{32};
};

struct LayerRunState {
  std::unique_ptr<LayerPools> pools;  // made by InitLayerPools (or the first take)
  int32_t last_layer_id = 0;
  int32_t highest_loaded_layer_id = 0;
  int32_t next_element_id = 0;
  LayerList kept_layers;
  CInstance* script_instance = nullptr;
  int32_t target_room_index = -1;
  uint32_t global_tilemap_mask = kTilemapDefaultMask;
  std::vector<CInstance*> layer_moves;  // instances whose depth changed, by the deferred changes
};

// The state, with the pools made.
LayerRunState& Layers();
LayerPools& Pools();

// Links of the intrusive lists of layers (LayerList of CLayer) and of elements (ElementList of
// CLayerElement): first, last and count in the list, next and prev in the node.
template <typename List>
using ListNode = decltype(List::first);
template <typename List>
void ListInsertBefore(List& p_list, ListNode<List> p_before,
                      ListNode<List> p_node) {  // p_before null: append
  p_node->next = p_before;
  p_node->prev = p_before ? p_before->prev : p_list.last;
  if (p_node->prev)
    p_node->prev->next = p_node;
  else
    p_list.first = p_node;
  if (p_before)
    p_before->prev = p_node;
  else
    p_list.last = p_node;
  ++p_list.count;
}
template <typename List>
void ListAppend(List& p_list, ListNode<List> p_node) {
  ListInsertBefore(p_list, nullptr, p_node);
}
template <typename List>
void ListRemove(List& p_list, ListNode<List> p_node) {
  if (p_node->prev)
    p_node->prev->next = p_node->next;
  else
    p_list.first = p_node->next;
  if (p_node->next)
    p_node->next->prev = p_node->prev;
  else
    p_list.last = p_node->prev;
  p_node->next = p_node->prev = nullptr;
  --p_list.count;
}
// Puts p_layer into p_room's list by the depth rule and enters it in the layer map under its id.
void PlaceLayerByDepth(CRoom* p_room, CLayer* p_layer);

}  // namespace detail
}  // namespace world
