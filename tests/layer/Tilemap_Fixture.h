#pragma once
// Tilemaps for tests: a tile set in the background table (tile size, count, columns and frames
// as the test asks, its frame table held here) and tilemap elements on a room layer of the
// world fixture's current room; the tilemap built-ins registered. Tear-down takes the layers
// and the tile sets down.

#include <memory>
#include <string>
#include <vector>

#include "runner/layer/Layer_Host.h"
#include "runner/world/World.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/World_Fixture.h"

namespace layer::testing_support {

inline constexpr uint32_t kTilemapTag = script::AssetTag(script::AssetKind::Tilemap);

struct TilesetShape {
  int32_t tile_width = 16;
  int32_t tile_height = 16;
  int32_t tile_count = 256;
  int32_t columns = 16;
  int32_t frames = 1;
  int32_t border = 0;
};

class TilemapTest : public ::testing_support::BuiltinCallTestOn<world::testing_support::WorldTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    world::InitLayerPools();
    world::SetLayerTargetRoomIndex(-1);
    RegisterLayerBuiltins();
    m_layer = world::CRoom::CreateLayer(&m_room, 0, "tiles", world::LayerKind::kRoom);
  }
  void TearDown() override {
    while (world::CLayer* layer = m_room.layer_state.layers.first) {
      while (world::CLayerElement* element = layer->elements.first)
        world::CRoom::RemoveElement(&m_room, layer, element, false);
      world::CRoom::DestroyLayer(&m_room, layer->id);
    }
    world::BackgroundModuleFree();
    world::SetGlobalTilemapMask(world::kTilemapDefaultMask);
    BuiltinCallTestOn::TearDown();
  }

  // A tile set of that shape whose tile t shows image t at frame 0 and the next images after
  // (wrapping within the tile count) at later frames; its index.
  int32_t AddTileset(const TilesetShape& p_shape = {}) {
    auto tileset = std::make_unique<world::CBackground>();
    tileset->tile_width = p_shape.tile_width;
    tileset->tile_height = p_shape.tile_height;
    tileset->tile_count = p_shape.tile_count;
    tileset->columns = p_shape.columns;
    tileset->frames_per_tile = p_shape.frames;
    tileset->border_x = tileset->border_y = p_shape.border;
    const int32_t cell_w = p_shape.tile_width + 2 * p_shape.border,
                  cell_h = p_shape.tile_height + 2 * p_shape.border;
    tileset->width = p_shape.columns * cell_w;
    tileset->height = ((p_shape.tile_count + p_shape.columns - 1) / p_shape.columns) * cell_h;
    auto& table = m_frame_tables.emplace_back(std::make_unique<std::vector<int32_t>>());
    for (int32_t tile = 0; tile < p_shape.tile_count; ++tile)
      for (int32_t frame = 0; frame < p_shape.frames; ++frame)
        table->push_back(tile == 0 ? 0 : 1 + (tile - 1 + frame) % (p_shape.tile_count - 1));
    tileset->frame_table = reinterpret_cast<const uint8_t*>(table->data());
    return world::BackgroundAdd(std::move(tileset), ("ts_" + std::to_string(m_frame_tables.size())).c_str());
  }

  // A p_width x p_height tilemap of empty cells on the fixture's layer; its element id.
  int32_t AddTilemap(int32_t p_tileset, int32_t p_width, int32_t p_height, float p_x = 0, float p_y = 0) {
    auto* tilemap = world::TakeElement<world::CTilemapElement>();
    tilemap->tileset_index = p_tileset;
    tilemap->width = p_width;
    tilemap->height = p_height;
    tilemap->x = p_x;
    tilemap->y = p_y;
    tilemap->cells.assign(size_t(p_width) * size_t(p_height), 0);
    return world::CRoom::AddElementToLayer(&m_room, m_layer, tilemap, false);
  }
  world::CTilemapElement& Tilemap(int32_t p_id) {
    return *static_cast<world::CTilemapElement*>(world::CRoom::FindElementById(&m_room, p_id));
  }

  layer::CameraSystem m_cameras;  // the forced draw depth the tile drawing reads
  world::CLayer* m_layer = nullptr;
  std::vector<std::unique_ptr<std::vector<int32_t>>> m_frame_tables;
};

}  // namespace layer::testing_support
