// Building a room definition's layers from the stored records (CRoom::LoadLayers) and making a
// playing room's layers as a copy of its definition's (CRoom::CopyLayersFrom).
//
// Both link elements with CRoom::InsertElement (no append) and leave their run-time parts unbuilt:
// the room's start sets them up. Loaded layers keep their stored ids; copies keep the ids of the
// layers and elements they copy, so a playing room and its definition share them.
#include <algorithm>
#include <vector>

#include "runner/script/Script.h"
#include "runner/sequence/Sequence.h"
#include "runner/world/Layer_State.h"
#include "runner/world/Room_Main.h"

namespace world {

namespace {

// Layers are taken from a shared pool; LoadLayers calls InitLayerPools before its first take.
CLayer* TakeLayer() {
  return detail::Pools().layers.Take();
}

// A new element of kind Element holding p_def, the definition of its kind.
template <typename Element, typename Def>
Element* TakeDefined(const Def& p_def) {
  auto* element = TakeElement<Element>();
  // The cast picks the definition part of the element, so the assignment leaves the id, the name,
  // the list links and the run-time fields as TakeElement gave them. Def must be a base of
  // Element, and callers set whatever lies outside it.
  static_cast<Def&>(*element) = p_def;
  return element;
}

// --- From the stored records ----------------------------------------------------------------------

// A new element holding p_stored's definition, named as the record names it.
template <typename Element, typename Def, typename Stored>
Element* TakeStored(const Stored& p_stored) {
  // The whole record is passed where a Def is expected, so a stored type must derive from the
  // definition and also carry a name.
  auto* element = TakeDefined<Element, Def>(p_stored);
  element->name = p_stored.name;
  return element;
}

void AddLoaded(CRoom* p_room, CLayer* p_layer, CLayerElement* p_element) {
  // Stored elements receive a new id as they are loaded, before they are linked. Copies do not
  // come through here, since they keep the id of their source.
  p_element->id = TakeElementId();
  CRoom::InsertElement(p_room, p_layer, p_element, false);
}

// The elements are linked kind by kind in the order of these loops, so moving a loop changes the
// order of the elements in the layer's list.
void LoadAssets(CRoom* p_room, CLayer* p_layer, const StoredLayer& p_stored) {
  for (const StoredTile& stored : p_stored.tiles) {
    auto* tile = TakeDefined<CTileElement, TileElementDef>(stored);
    // Visibility lies outside the definition part, which is why it is set by hand here and copied
    // by hand in CopyTile.
    tile->visible = true;
    AddLoaded(p_room, p_layer, tile);
  }
  for (const StoredSprite& stored : p_stored.sprites) {
    auto* sprite = TakeStored<CSpriteElement, SpriteElementDef>(stored);
    // Playback starts at the defined frame: a sprite stored with image_index 2 begins at position
    // 2.
    sprite->frame_position = sprite->image_index;
    AddLoaded(p_room, p_layer, sprite);
  }
  for (const StoredSequence& stored : p_stored.sequences)
    AddLoaded(p_room, p_layer, TakeStored<CSequenceElement, SequenceElementDef>(stored));
  for (const StoredParticleSystem& stored : p_stored.particle_systems)
    AddLoaded(p_room, p_layer, TakeStored<CParticleSystemElement, ParticleSystemElementDef>(stored));
  for (const StoredTextItem& stored : p_stored.text_items)
    AddLoaded(p_room, p_layer, TakeStored<CTextItemElement, TextItemElementDef>(stored));
}

void LoadElements(CRoom* p_room, CLayer* p_layer, const StoredLayer& p_stored) {
  if (p_stored.background) {
    auto* background = TakeElement<CBackgroundElement>();
    // A background has no name of its own in the record and takes the layer's; the tile map below
    // does the same.
    background->name = p_stored.name;
    background->background = std::make_unique<CLayerBackground>(*p_stored.background);
    AddLoaded(p_room, p_layer, background);
  }
  for (int32_t id : p_stored.instance_ids) {
    auto* instance = TakeElement<CInstanceElement>();
    // The element keeps the instance's id and not a pointer, so it can be made before any instance
    // exists.
    instance->instance_id = id;
    AddLoaded(p_room, p_layer, instance);
  }
  LoadAssets(p_room, p_layer, p_stored);
  if (p_stored.tilemap) {
    auto* tilemap = TakeDefined<CTilemapElement, TilemapElementDef>(*p_stored.tilemap);
    tilemap->name = p_stored.name;
    AddLoaded(p_room, p_layer, tilemap);
  }
}

// --- Copies -----------------------------------------------------------------------------------------

CLayerElement* CopyBackground(const CBackgroundElement& p_source) {
  // Null tells CopyElement and CopyLayersFrom to skip the element. The test comes before
  // TakeElement, so no pool element is taken and then dropped.
  if (!p_source.background) return nullptr;
  auto* copy = TakeElement<CBackgroundElement>();
  // The copy owns its own picture record, so changes made to it in the playing room do not reach
  // the definition.
  copy->background = std::make_unique<CLayerBackground>(*p_source.background);
  return copy;
}

CLayerElement* CopyInstance(const CInstanceElement& p_source) {
  auto* copy = TakeElement<CInstanceElement>();
  copy->instance_id = p_source.instance_id;
  return copy;
}

CLayerElement* CopyOldTileGroup(const COldTileGroupElement& p_source) {
  // A group is left out only when both its source data and its tiles are empty; either one alone
  // is enough for a copy.
  if (p_source.source.empty() && p_source.tiles.empty()) return nullptr;
  auto* copy = TakeElement<COldTileGroupElement>();
  copy->source = p_source.source;
  copy->tile_count = p_source.tile_count;
  copy->tiles = p_source.tiles;
  // A group with built tiles counts as ready at once, while one that has just its source data is
  // marked as not ready.
  copy->runtime_ready = !p_source.tiles.empty();
  return copy;
}

CLayerElement* CopySprite(const CSpriteElement& p_source) {
  auto* copy = TakeDefined<CSpriteElement, SpriteElementDef>(p_source);
  // The copy starts from the defined frame and not from the source's position: a source with
  // image_index 2 that has reached 5.5 gives a copy at 2.
  copy->frame_position = p_source.image_index;
  return copy;
}

CLayerElement* CopyParticleSystem(const CParticleSystemElement& p_source) {
  auto* copy = TakeDefined<CParticleSystemElement, ParticleSystemElementDef>(p_source);
  // The number is carried over unchanged, so the copy refers to the same system instance as its
  // source.
  copy->system_instance = p_source.system_instance;
  return copy;
}

CLayerElement* CopyTile(const CTileElement& p_source) {
  auto* copy = TakeDefined<CTileElement, TileElementDef>(p_source);
  copy->visible = p_source.visible;
  return copy;
}

CLayerElement* CopySequence(const CSequenceElement& p_source) {
  auto* copy = TakeDefined<CSequenceElement, SequenceElementDef>(p_source);
  copy->instance_index = p_source.instance_index;
  return copy;
}

// A new element of p_source's kind with its fields, id and name; null for an element that is not
// copied (a background without its picture, old-style tiles without tiles).
CLayerElement* CopyElement(const CLayerElement& p_source) {
  CLayerElement* copy = nullptr;
  switch (p_source.kind) {
    case LayerElementKind::kBackground:
      copy = CopyBackground(static_cast<const CBackgroundElement&>(p_source));
      break;
    case LayerElementKind::kInstance:
      copy = CopyInstance(static_cast<const CInstanceElement&>(p_source));
      break;
    case LayerElementKind::kOldTileGroup:
      copy = CopyOldTileGroup(static_cast<const COldTileGroupElement&>(p_source));
      break;
    case LayerElementKind::kSprite:
      copy = CopySprite(static_cast<const CSpriteElement&>(p_source));
      break;
    case LayerElementKind::kTilemap:
      // Tile maps and text items need nothing beyond their definition part, so they have no copy
      // function of their own.
      copy = TakeDefined<CTilemapElement, TilemapElementDef>(static_cast<const CTilemapElement&>(p_source));
      break;
    case LayerElementKind::kParticleSystem:
      copy = CopyParticleSystem(static_cast<const CParticleSystemElement&>(p_source));
      break;
    case LayerElementKind::kTile:
      copy = CopyTile(static_cast<const CTileElement&>(p_source));
      break;
    case LayerElementKind::kSequence:
      copy = CopySequence(static_cast<const CSequenceElement&>(p_source));
      break;
    case LayerElementKind::kTextItem:
      copy =
          TakeDefined<CTextItemElement, TextItemElementDef>(static_cast<const CTextItemElement&>(p_source));
      break;
    case LayerElementKind::kNone:
      break;
  }
  // The id and name are set here for all kinds, because the functions above leave them unset.
  if (copy) {
    copy->id = p_source.id;
    copy->name = p_source.name;
  }
  return copy;
}

// The layer's own values: place, look, scripts, effect and shader. The script values go through
// the layer's setters, so that a struct or method gets the layer's proxy.
void CopyLayerValues(CLayer* p_copy, const CLayer& p_source) {
  p_copy->id = p_source.id;
  p_copy->depth = p_source.depth;
  p_copy->kind = p_source.kind;
  p_copy->x_offset = p_source.x_offset;
  p_copy->y_offset = p_source.y_offset;
  p_copy->hspeed = p_source.hspeed;
  p_copy->vspeed = p_source.vspeed;
  p_copy->visible = p_source.visible;
  p_copy->name = p_source.name;
  // A reference that fails the check is not passed on, and the copy keeps the begin script a new
  // layer has. The end script is treated alike.
  if (ValidateScriptReference(p_source.begin_script, "layer_script_begin"))
    p_copy->SetBeginScript(p_source.begin_script);
  if (ValidateScriptReference(p_source.end_script, "layer_script_end"))
    p_copy->SetEndScript(p_source.end_script);
  p_copy->effect_enabled = p_source.effect_enabled;
  p_copy->effect_to_be_enabled = p_source.effect_to_be_enabled;
  p_copy->SetEffect(p_source.effect);
  p_copy->shader = p_source.shader;
  // The effect data is duplicated, so the two layers can change their parameters independently.
  if (p_source.fx_info) p_copy->fx_info = std::make_unique<LayerFxInfo>(*p_source.fx_info);
  // The question is put to the copy after its setters have run, so a source script that was
  // refused above does not count.
  if (p_copy->HasBeginScript() || p_copy->HasEndScript()) EnsureLayerScriptInstance();
}

}  // namespace

void CRoom::LoadLayers(CRoom* p_room, std::span<const StoredLayer> p_layers) {
  if (!p_room) return;
  InitLayerPools();
  for (const StoredLayer& stored : p_layers) {
    CLayer* layer = TakeLayer();
    layer->name = stored.name;
    layer->id = stored.id;
    layer->depth = stored.depth;
    layer->x_offset = stored.x_offset;
    layer->y_offset = stored.y_offset;
    layer->hspeed = stored.hspeed;
    layer->vspeed = stored.vspeed;
    layer->visible = stored.visible;
    layer->effect_enabled = stored.effect_enabled;
    // The record has one flag for both fields, so a loaded layer starts with the two equal.
    layer->effect_to_be_enabled = stored.effect_enabled;
    if (stored.fx_info) layer->fx_info = std::make_unique<LayerFxInfo>(*stored.fx_info);
    LoadElements(p_room, layer, stored);
    // The position depends on layer->depth, so the depth must be set before this call.
    detail::PlaceLayerByDepth(p_room, layer);
    // Loaded ids need not come in order: after 4, 9 and 2 the highest is still 9.
    RaiseHighestLoadedLayerId(stored.id);
  }
}

void AddRoomSequenceElements(CRoom* p_room, std::span<const int32_t> p_sequences) {
  if (!p_room || p_sequences.empty()) return;
  // One layer at depth 0 takes every sequence of the list. It is made before the checks below, so
  // it stays, empty, when no sequence system exists or no index is usable.
  CLayer* layer = CRoom::CreateLayer(p_room, 0, "Sequence", LayerKind::kRoom);
  RaiseHighestLoadedLayerId(layer->id);
  if (!sequence::SequenceSystem::Exists()) return;
  const sequence::SequenceManager& sequences = sequence::Sequences();
  for (const int32_t index : p_sequences) {
    // The range is tested before the lookup, so GetSequence is not called with an index outside
    // the table. An unusable index is skipped and the rest still get their elements.
    if (index < 0 || index >= sequences.SequenceCount() || index >= sequences.SequenceCapacity() ||
        !sequences.GetSequence(index))
      continue;
    auto* element = TakeElement<CSequenceElement>();
    element->sequence_index = index;
    // No playing instance belongs to the element yet; CopySequence carries this -1 into the
    // playing room.
    element->instance_index = -1;
    AddLoaded(p_room, layer, element);
  }
}

void CRoom::CopyLayersFrom(CRoom* p_room, const CRoom* p_source) {
  if (!p_room || !p_source) return;
  // The room's old layers go first, so the copies replace them instead of joining them. The two
  // rooms must therefore be different ones.
  ClearLayers(p_room);
  p_room->ClearEffectLayerIds();
  for (const CLayer* source = p_source->layer_state.layers.first; source; source = source->next) {
    CLayer* layer = TakeLayer();
    CopyLayerValues(layer, *source);
    // The source lists each layer to which an effect instance was given.
    const std::vector<int32_t>& effect_ids = p_source->effect_layer_ids;
    // The test looks at the copy's effect, so it has to follow CopyLayerValues. A layer is listed
    // only if its effect is an object and the source lists it too.
    if (script::IsKind(layer->effect, script::ValueKind::Object) &&
        std::find(effect_ids.begin(), effect_ids.end(), source->id) != effect_ids.end())
      p_room->AddEffectLayerId(layer->id);
    for (const CLayerElement* element = source->elements.first; element; element = element->next)
      if (CLayerElement* copy = CopyElement(*element)) InsertElement(p_room, layer, copy, false);
    // The layers are appended in the source's order and not placed by depth again, so layers of
    // equal depth keep their order. The list and the id map are separate, and a layer must be
    // entered in both.
    detail::ListAppend(p_room->layer_state.layers, layer);
    p_room->layer_state.layer_map.Insert(layer->id, layer);
  }
}

}  // namespace world
