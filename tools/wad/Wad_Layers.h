#pragma once
// The layer list of a room record: the layers a room is built with and their elements, written
// where the room record's layer field points.
//
// Layout (u32 words, offsets from the start of the file, 0 for none):
//   list:   count N, then N offsets of layer records
//   layer:  name, id, type, depth, x offset, y offset, hspeed, vspeed (floats), visible, effect
//           enabled, effect type name, property count P, P properties {type, name, value}, then
//           the type's data:
//     1 background: visible, foreground, sprite, htiled, vtiled, stretch, colour, image index,
//                   image speed (floats), speed type
//     2 instances:  count N, N instance ids
//     3 assets:     offsets of five lists (tiles, sprites, sequences, particle systems, text
//                   items), each a count and record offsets
//     4 tilemap:    tileset, width, height, then the run-length coded cells
//     6 effect:     nothing
// A colour word holds the blend colour in its low 24 bits and the alpha byte on top.
//
// Cell coding: blocks, each a control byte c; with bit 7 clear, (c & 0x7F) literal words follow;
// with it set, one word follows that stands for (c & 0x7F) + 1 cells.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runner/world/Layer_Element_Defs.h"
#include "tools/wad/Wad_Writer.h"

namespace wad {

enum class LayerDescType : int32_t {
  kBackground = 1,
  kInstances = 2,
  kAssets = 3,
  kTilemap = 4,
  kEffect = 6,
};

// An effect property: type 0 number, 1 colour ("#AABBGGRR" style hex), 2 text.
struct LayerFxPropertyDesc {
  int32_t type = 0;
  std::string name;
  std::string value;
};

// The elements: each the definition of its kind as the runner holds it, with the record's name
// where the record has one. Positions are written as whole numbers (rounded), a blend colour and
// alpha as one colour word.
using LayerBackgroundDesc = world::CLayerBackground;
using LayerTileDesc = world::TileElementDef;
struct LayerSpriteDesc : world::SpriteElementDef {
  std::optional<std::string> name;
};
// Written in a sprite record's shape.
struct LayerSequenceDesc : world::SequenceElementDef {
  std::optional<std::string> name;
};
struct LayerParticleSystemDesc : world::ParticleSystemElementDef {
  std::optional<std::string> name;
};
struct LayerTextItemDesc : world::TextItemElementDef {
  std::optional<std::string> name;
};

// The tilemap's cells are coded by EncodeTileRuns; its position and frame are not written.
struct LayerTilemapDesc : world::TilemapElementDef {
  // Written in place of the coded cells when set (fixtures of damaged data).
  std::optional<std::vector<uint8_t>> coded;
};

struct LayerDesc {
  std::optional<std::string> name;
  int32_t id = 0;
  int32_t type = int32_t(LayerDescType::kInstances);
  int32_t depth = 0;
  float x_offset = 0.0f;
  float y_offset = 0.0f;
  float hspeed = 0.0f;
  float vspeed = 0.0f;
  bool visible = true;
  bool effect_enabled = true;
  std::optional<std::string> effect_type;
  std::vector<LayerFxPropertyDesc> properties;
  // The type's data; only the part of the layer's type is written.
  LayerBackgroundDesc background;
  std::vector<int32_t> instances;
  // Assets lists; an absent list is written as offset 0.
  std::optional<std::vector<LayerTileDesc>> tiles;
  std::optional<std::vector<LayerSpriteDesc>> sprites;
  std::optional<std::vector<LayerSequenceDesc>> sequences;
  std::optional<std::vector<LayerParticleSystemDesc>> particle_systems;
  std::optional<std::vector<LayerTextItemDesc>> text_items;
  LayerTilemapDesc tilemap;
};

// The run-length coding of p_cells: runs of two or more equal words become repeat blocks (at
// most 128 words each), the rest literal blocks (at most 127 words each).
[[nodiscard]] std::vector<uint8_t> EncodeTileRuns(std::span<const uint32_t> p_cells);

// Writes the layer list (count, offsets, then the records) at the blob's end.
void WriteLayerList(WadWriter& p_writer, Blob& p_blob, const std::vector<LayerDesc>& p_layers);

}  // namespace wad
