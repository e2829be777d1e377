// A full-screen tilemap drawn each frame on Mesa's software rasteriser: 80 x 45 cells of 16 x 16
// tiles covering 1280 x 720, beside the same number of 16 x 16 sprites drawn through the sprite
// path from the same page (the same-run baseline). Each frame is presented and read back, so the
// time per frame includes the rasterising; the "Fill" forms time only filling the vertex batch.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

#include "bench/Bench_Renderer.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/layer/Layer_Host.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World_Host.h"

namespace {

constexpr int32_t kWidth = 1280, kHeight = 720, kTile = 16, kColumns = 16, kTiles = 256;
constexpr int32_t kCellsX = kWidth / kTile, kCellsY = kHeight / kTile;

struct TileScene : bench::RendererScene {
  std::optional<world::World> world_owner;

  TileScene() : RendererScene(kWidth, kHeight) {
    world_owner.emplace();  // the tilemap masks live in the world's layer state
    if (!Ready()) return;
    graphics->view_bounds = {0, 0, float(kWidth), float(kHeight)};
    // A 256 x 256 tile set image: tile t a flat colour of its own.
    const int32_t side = kColumns * kTile;
    std::vector<uint32_t> texels(size_t(side) * side);
    for (int32_t y = 0; y < side; ++y)
      for (int32_t x = 0; x < side; ++x)
        texels[size_t(y) * side + x] = 0xFF000000u | uint32_t((y / kTile) * kColumns + x / kTile) * 0x010305u;
    const int32_t page = graphics->texture_pages.CreateFromPixels(side, side, texels.data(),
                                                                  texels.size() * 4, graphics::kFormatRgba8);
    entry = {0,
             0,
             int16_t(side),
             int16_t(side),
             0,
             0,
             int16_t(side),
             int16_t(side),
             int16_t(side),
             int16_t(side),
             int16_t(page)};
    for (int32_t t = 0; t < kTiles; ++t) {
      frame_table.push_back(t);
      tile_entries.push_back({int16_t((t % kColumns) * kTile), int16_t((t / kColumns) * kTile), kTile, kTile,
                              0, 0, kTile, kTile, kTile, kTile, int16_t(page)});
    }
    auto tileset = std::make_unique<world::CBackground>();
    tileset->width = tileset->height = side;
    tileset->entry = &entry;
    tileset->tile_width = tileset->tile_height = kTile;
    tileset->columns = kColumns;
    tileset->tile_count = kTiles;
    tileset->frames_per_tile = 1;
    tileset->frame_table = reinterpret_cast<const uint8_t*>(frame_table.data());
    tilemap.tileset_index = world::BackgroundAdd(std::move(tileset), "ts_bench");
    tilemap.width = kCellsX;
    tilemap.height = kCellsY;
    for (int32_t i = 0; i < kCellsX * kCellsY; ++i) tilemap.cells.push_back(uint32_t(1 + i % (kTiles - 1)));
    for (graphics::TPageEntry& tile : tile_entries) sprite.frames.push_back(&tile);
    sprite.frame_count = kTiles;
    sprite.width = sprite.height = kTile;
    sprite.ComputeCullRadius();
  }
  ~TileScene() {
    world::BackgroundModuleFree();
    world_owner.reset();
  }

  graphics::TPageEntry entry{};
  std::vector<graphics::TPageEntry> tile_entries;
  std::vector<int32_t> frame_table;
  world::CTilemapElement tilemap;
  sprite::CSprite sprite;
};

template <typename Draw>
void RunFrames(benchmark::State& p_state, bool p_fill_only, Draw&& p_draw) {
  TileScene scene;
  if (!scene.Ready()) return p_state.SkipWithError("no device");
  bench::RunDrawFrames(p_state, scene, p_fill_only, p_draw);
  p_state.counters["cells/frame"] = double(kCellsX * kCellsY);
}

void DrawTilemap(TileScene& p_scene) {
  layer::DrawTilemapElement(p_scene.graphics->view_bounds, nullptr, p_scene.tilemap, 0, 0, 0);
}
// The baseline: one sprite draw per cell, the tile's image as the frame, at the cell's place.
void DrawSprites(TileScene& p_scene) {
  for (int32_t i = 0; i < kCellsX * kCellsY; ++i)
    p_scene.sprite.Draw(float(p_scene.tilemap.cells[size_t(i)]), float((i % kCellsX) * kTile),
                        float((i / kCellsX) * kTile));
}

void BM_FullScreenTilemap(benchmark::State& p_state) {
  RunFrames(p_state, false, DrawTilemap);
}
void BM_FullScreenSprites(benchmark::State& p_state) {
  RunFrames(p_state, false, DrawSprites);
}
void BM_FullScreenTilemapFill(benchmark::State& p_state) {
  RunFrames(p_state, true, DrawTilemap);
}
void BM_FullScreenSpritesFill(benchmark::State& p_state) {
  RunFrames(p_state, true, DrawSprites);
}
BENCHMARK(BM_FullScreenTilemap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullScreenSprites)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullScreenTilemapFill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullScreenSpritesFill)->Unit(benchmark::kMicrosecond);

}  // namespace
