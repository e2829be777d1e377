#pragma once
// The demo's ground tile set (ts_ground): sand over rock, for the island's floor. Its still
// tiles are numbered to fall in the level tile set's autotile sets (scr_tiles counts two columns
// on the level tile set's image, so tiles 2 to 11 are set 0 and 12 to 21 set 1): the sand tiles
// in set 0 and the rock in set 1, so that a walker hears the sand's steps on sand and the rock's
// where bare rock comes up to the surface.
// Its animated tiles are a weed swaying in four frames. Drawn once by demo_wad, on its thread.

#include <cstdint>

namespace demo {

// The tile set's name in the asset manifest.
inline constexpr const char* kGroundTileset = "ts_ground";

// Pixel (x, y) of tile p_tile (1 up; the last p_animated of p_count tiles are the weed's frames)
// of the ground tile set, red in the low byte, p_size pixels square.
[[nodiscard]] uint32_t GroundTilePixel(int32_t p_tile, int32_t p_x, int32_t p_y, int32_t p_size,
                                       int32_t p_count, int32_t p_animated);

// What a column's surface is: sand, bare rock (the rock's tiles come up to the ground line), or a
// wooden jetty (the ground's top rows are left empty for the jetty's planks, which are solids of
// their own).
enum class GroundSurface { kSand, kRock, kJetty };

// The rows under the ground line a jetty's planks take.
inline constexpr int32_t kJettyRows = 2;

// The tile of the floor's cell in column p_column, p_depth rows below the ground line (0: the
// surface row), under a surface of kind p_surface (0 for an empty cell).
[[nodiscard]] uint32_t GroundCell(int32_t p_column, int32_t p_depth,
                                  GroundSurface p_surface = GroundSurface::kSand);

}  // namespace demo
