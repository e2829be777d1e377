// Building a room definition's layers from the stored records (CRoom::LoadLayers) and making a
// playing room's layers as a copy of its definition's (CRoom::CopyLayersFrom).
//
// Both link elements with CRoom::InsertElement (no append) and leave their run-time parts unbuilt:
// the room's start sets them up. Loaded layers keep their stored ids; copies keep the ids of the
// layers and elements they copy, so a playing room and its definition share them.
#include "runner/script/Script.h"
#include "runner/world/Layer_State.h"
#include "runner/world/Room_Main.h"

namespace world {

namespace {

CLayer* TakeLayer() {
  return detail::Pools().layers.Take();
}

void SetColour(uint32_t p_word, uint32_t* out_blend, float* out_alpha) {
  *out_blend = BlendOfColourWord(p_word);
  *out_alpha = AlphaOfColourWord(p_word);
}

// --- From the stored records ----------------------------------------------------------------------

// An element of a stored asset record with the placement every such record has: name, position,
// scale, colour and angle.
template <typename Element, typename Stored>
Element* TakePlaced(const Stored& p_stored) {
  auto* element = TakeElement<Element>();
  element->name = p_stored.name;
  element->x = p_stored.x;
  element->y = p_stored.y;
  element->xscale = p_stored.xscale;
  element->yscale = p_stored.yscale;
  SetColour(p_stored.colour, &element->blend, &element->alpha);
  element->angle = p_stored.angle;
  return element;
}

void AddLoaded(CRoom* p_room, CLayer* p_layer, CLayerElement* p_element) {
  p_element->id = TakeElementId();
  CRoom::InsertElement(p_room, p_layer, p_element, false);
}

void LoadAssets(CRoom* p_room, CLayer* p_layer, const StoredLayer& p_stored) {
  for (const StoredTile& stored : p_stored.tiles) {
    auto* tile = TakeElement<CTileElement>();
    tile->visible = true;
    tile->sprite_index = stored.sprite_index;
    tile->x = stored.x;
    tile->y = stored.y;
    tile->left = stored.left;
    tile->top = stored.top;
    tile->width = stored.width;
    tile->height = stored.height;
    tile->xscale = stored.xscale;
    tile->yscale = stored.yscale;
    SetColour(stored.colour, &tile->blend, &tile->alpha);
    AddLoaded(p_room, p_layer, tile);
  }
  for (const StoredSprite& stored : p_stored.sprites) {
    auto* sprite = TakePlaced<CSpriteElement>(stored);
    sprite->sprite_index = stored.index;
    sprite->image_speed = stored.image_speed;
    sprite->speed_type = stored.speed_type;
    sprite->image_index = stored.image_index;
    sprite->frame_position = stored.image_index;
    AddLoaded(p_room, p_layer, sprite);
  }
  for (const StoredSprite& stored : p_stored.sequences) {
    auto* sequence = TakePlaced<CSequenceElement>(stored);
    sequence->sequence_index = stored.index;
    sequence->instance_index = -1;
    sequence->speed_scale = stored.image_speed;
    sequence->head_position = stored.image_index;
    AddLoaded(p_room, p_layer, sequence);
  }
  for (const StoredParticleSystem& stored : p_stored.particle_systems) {
    auto* system = TakePlaced<CParticleSystemElement>(stored);
    system->system_asset = stored.system_asset;
    system->system_instance = -1;
    AddLoaded(p_room, p_layer, system);
  }
  for (const StoredTextItem& stored : p_stored.text_items) {
    auto* text = TakePlaced<CTextItemElement>(stored);
    text->font_index = stored.font_index;
    text->origin_x = stored.origin_x;
    text->origin_y = stored.origin_y;
    text->text = stored.text;
    text->alignment = stored.alignment;
    text->char_spacing = stored.char_spacing;
    text->line_spacing = stored.line_spacing;
    text->frame_width = stored.frame_width;
    text->frame_height = stored.frame_height;
    text->wrap = stored.wrap;
    AddLoaded(p_room, p_layer, text);
  }
}

void LoadElements(CRoom* p_room, CLayer* p_layer, const StoredLayer& p_stored) {
  if (p_stored.background) {
    auto* background = TakeElement<CBackgroundElement>();
    background->name = p_stored.name;
    background->background = std::make_unique<CLayerBackground>(*p_stored.background);
    AddLoaded(p_room, p_layer, background);
  }
  for (int32_t id : p_stored.instance_ids) {
    auto* instance = TakeElement<CInstanceElement>();
    instance->instance_id = id;
    AddLoaded(p_room, p_layer, instance);
  }
  LoadAssets(p_room, p_layer, p_stored);
  if (p_stored.tilemap) {
    auto* tilemap = TakeElement<CTilemapElement>();
    tilemap->name = p_stored.name;
    tilemap->tileset_index = p_stored.tilemap->tileset_index;
    tilemap->width = p_stored.tilemap->width;
    tilemap->height = p_stored.tilemap->height;
    tilemap->cells = p_stored.tilemap->cells;
    AddLoaded(p_room, p_layer, tilemap);
  }
}

// --- Copies -----------------------------------------------------------------------------------------

CLayerElement* CopyBackground(const CBackgroundElement& p_source) {
  if (!p_source.background) return nullptr;
  auto* copy = TakeElement<CBackgroundElement>();
  copy->background = std::make_unique<CLayerBackground>(*p_source.background);
  return copy;
}

CLayerElement* CopyInstance(const CInstanceElement& p_source) {
  auto* copy = TakeElement<CInstanceElement>();
  copy->instance_id = p_source.instance_id;
  return copy;
}

CLayerElement* CopyOldTileGroup(const COldTileGroupElement& p_source) {
  if (p_source.source.empty() && p_source.tiles.empty()) return nullptr;
  auto* copy = TakeElement<COldTileGroupElement>();
  copy->source = p_source.source;
  copy->tile_count = p_source.tile_count;
  copy->tiles = p_source.tiles;
  copy->runtime_ready = !p_source.tiles.empty();
  return copy;
}

CLayerElement* CopySprite(const CSpriteElement& p_source) {
  auto* copy = TakeElement<CSpriteElement>();
  copy->sprite_index = p_source.sprite_index;
  copy->image_index = p_source.image_index;
  copy->frame_position = p_source.image_index;
  copy->image_speed = p_source.image_speed;
  copy->speed_type = p_source.speed_type;
  copy->xscale = p_source.xscale;
  copy->yscale = p_source.yscale;
  copy->angle = p_source.angle;
  copy->blend = p_source.blend;
  copy->alpha = p_source.alpha;
  copy->x = p_source.x;
  copy->y = p_source.y;
  return copy;
}

CLayerElement* CopyTilemap(const CTilemapElement& p_source) {
  auto* copy = TakeElement<CTilemapElement>();
  copy->tileset_index = p_source.tileset_index;
  copy->x = p_source.x;
  copy->y = p_source.y;
  copy->width = p_source.width;
  copy->height = p_source.height;
  copy->frame = p_source.frame;
  copy->cells = p_source.cells;
  return copy;
}

CLayerElement* CopyParticleSystem(const CParticleSystemElement& p_source) {
  auto* copy = TakeElement<CParticleSystemElement>();
  copy->system_instance = p_source.system_instance;
  copy->system_asset = p_source.system_asset;
  copy->xscale = p_source.xscale;
  copy->yscale = p_source.yscale;
  copy->angle = p_source.angle;
  copy->blend = p_source.blend;
  copy->alpha = p_source.alpha;
  copy->x = p_source.x;
  copy->y = p_source.y;
  return copy;
}

CLayerElement* CopyTile(const CTileElement& p_source) {
  auto* copy = TakeElement<CTileElement>();
  copy->visible = p_source.visible;
  copy->sprite_index = p_source.sprite_index;
  copy->x = p_source.x;
  copy->y = p_source.y;
  copy->width = p_source.width;
  copy->height = p_source.height;
  copy->xscale = p_source.xscale;
  copy->yscale = p_source.yscale;
  copy->blend = p_source.blend;
  copy->alpha = p_source.alpha;
  copy->left = p_source.left;
  copy->top = p_source.top;
  return copy;
}

CLayerElement* CopySequence(const CSequenceElement& p_source) {
  auto* copy = TakeElement<CSequenceElement>();
  copy->sequence_index = p_source.sequence_index;
  copy->instance_index = p_source.instance_index;
  copy->x = p_source.x;
  copy->y = p_source.y;
  copy->speed_scale = p_source.speed_scale;
  copy->xscale = p_source.xscale;
  copy->yscale = p_source.yscale;
  copy->angle = p_source.angle;
  copy->blend = p_source.blend;
  copy->alpha = p_source.alpha;
  copy->head_position = p_source.head_position;
  return copy;
}

CLayerElement* CopyTextItem(const CTextItemElement& p_source) {
  auto* copy = TakeElement<CTextItemElement>();
  copy->x = p_source.x;
  copy->y = p_source.y;
  copy->font_index = p_source.font_index;
  copy->xscale = p_source.xscale;
  copy->yscale = p_source.yscale;
  copy->angle = p_source.angle;
  copy->blend = p_source.blend;
  copy->alpha = p_source.alpha;
  copy->origin_x = p_source.origin_x;
  copy->origin_y = p_source.origin_y;
  copy->text = p_source.text;
  copy->alignment = p_source.alignment;
  copy->char_spacing = p_source.char_spacing;
  copy->line_spacing = p_source.line_spacing;
  copy->frame_width = p_source.frame_width;
  copy->frame_height = p_source.frame_height;
  copy->wrap = p_source.wrap;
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
      copy = CopyTilemap(static_cast<const CTilemapElement&>(p_source));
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
      copy = CopyTextItem(static_cast<const CTextItemElement&>(p_source));
      break;
    case LayerElementKind::kNone:
      break;
  }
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
  if (ValidateScriptReference(p_source.begin_script, "layer_script_begin"))
    p_copy->SetBeginScript(p_source.begin_script);
  if (ValidateScriptReference(p_source.end_script, "layer_script_end"))
    p_copy->SetEndScript(p_source.end_script);
  p_copy->effect_enabled = p_source.effect_enabled;
  p_copy->effect_to_be_enabled = p_source.effect_to_be_enabled;
  p_copy->SetEffect(p_source.effect);
  p_copy->shader = p_source.shader;
  if (p_source.fx_info) p_copy->fx_info = std::make_unique<LayerFxInfo>(*p_source.fx_info);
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
    layer->effect_to_be_enabled = stored.effect_enabled;
    if (stored.fx_info) layer->fx_info = std::make_unique<LayerFxInfo>(*stored.fx_info);
    LoadElements(p_room, layer, stored);
    detail::PlaceLayerByDepth(p_room, layer);
    RaiseHighestLoadedLayerId(stored.id);
  }
}

void CRoom::CopyLayersFrom(CRoom* p_room, const CRoom* p_source) {
  if (!p_room || !p_source) return;
  ClearLayers(p_room);
  p_room->ClearEffectLayerIds();
  for (const CLayer* source = p_source->layer_state.layers.first; source; source = source->next) {
    CLayer* layer = TakeLayer();
    CopyLayerValues(layer, *source);
    for (const CLayerElement* element = source->elements.first; element; element = element->next)
      if (CLayerElement* copy = CopyElement(*element)) InsertElement(p_room, layer, copy, false);
    detail::ListAppend(p_room->layer_state.layers, layer);
    p_room->layer_state.layer_map.Insert(layer->id, layer);
  }
}

}  // namespace world
