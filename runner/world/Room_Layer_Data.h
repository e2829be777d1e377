#pragma once
// The layers a room record carries in the game data, read into plain records before any layer is
// made (Room_Layer_Data.cpp), and the run-length coding of tilemap cells.
//
// The reader checks every offset, count and text against the file and builds each layer's effect
// description as it goes; a damaged list is refused whole with a message and nothing is made.
// CRoom::LoadLayers (Room_Layer_Copy.cpp) then turns the records into layers and elements.
//
// Threads: main thread only (the reader is pure apart from the release console's message about
// tilemap data that stands for more cells than the map holds).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runner/world/Layer_Types.h"

namespace platform {
class ByteReader;
}  // namespace platform

namespace world {

// The stored layer types; any other value is a layer without elements.
enum class StoredLayerType : int32_t {
  kBackground = 1,
  kInstances = 2,
  kAssets = 3,
  kTilemap = 4,
  kEffect = 6,
};

// The stored elements: each the definition of its kind (Layer_Element_Defs.h), with the name the
// file gives it. A tile's file record has no name; a tilemap's is the layer's.
using StoredTile = TileElementDef;
struct StoredSprite : SpriteElementDef {
  std::string name;
};
struct StoredSequence : SequenceElementDef {
  std::string name;
};
struct StoredParticleSystem : ParticleSystemElementDef {
  std::string name;
};
struct StoredTextItem : TextItemElementDef {
  std::string name;
};
using StoredTilemap = TilemapElementDef;

struct StoredLayer {
  std::string name;
  int32_t id = 0;
  int32_t type = 0;  // StoredLayerType, or another value for a layer without elements
  int32_t depth = 0;
  float x_offset = 0;
  float y_offset = 0;
  float hspeed = 0;
  float vspeed = 0;
  bool visible = true;
  bool effect_enabled = true;
  std::optional<LayerFxInfo> fx_info;  // when the record names an effect type
  std::optional<CLayerBackground> background;
  std::vector<int32_t> instance_ids;
  std::vector<StoredTile> tiles;
  std::vector<StoredSprite> sprites;
  std::vector<StoredSequence> sequences;
  std::vector<StoredParticleSystem> particle_systems;
  std::vector<StoredTextItem> text_items;
  std::optional<StoredTilemap> tilemap;  // none for a negative tileset index
};

// Reads the layer list at file offset p_list (0: no layers). False, with *out_error set and
// *out_layers untouched, when any part lies outside the file or cannot be read.
[[nodiscard]] bool ReadStoredLayers(platform::ByteReader p_file, uint32_t p_list,
                                    std::vector<StoredLayer>* out_layers, std::string* out_error);

// What decoding a run-length coded cell block gave.
struct TileRunResult {
  bool complete = false;  // the blocks reached the expected count before the coded bytes ran out
  int64_t words = 0;      // the cells the blocks read stand for
};

// Decodes blocks from p_coded (from its position) into out_cells until its size is reached; a
// block that reaches past the end is cut there, and a release console message reports the
// mismatch. Stops short, incomplete, when the coded bytes run out.
[[nodiscard]] TileRunResult DecodeTileRuns(platform::ByteReader& p_coded, std::span<uint32_t> out_cells);

}  // namespace world
