#pragma once
// The demo game's placeholder art: one texture page holding a small procedurally drawn image for
// every frame of every sprite of the asset manifest, in sprite-index and frame order, and below
// them the large images (the soft light and rays of Demo_Lights.h, the title's logo) at their own
// size; and the texture-page entry of each frame.
//
// Named sprites get a shaded disc in a hue of their own with an outline and a highlight, so
// that each is told apart on screen; the mouse cursor (s_cursor) is a white arrow with its tip
// on the sprite's origin; the island's blocks, platforms, stairs, trees, turtle and camera zones are drawn
// as what they are; a jellyfish is a translucent bell over tentacles in its species' colour, a
// coin or currency icon a disc in its currency's colour, a block's debris a shard in its kind's
// colour, a resource block a faceted rock in its kind's colour and size; placeholder sprites get a
// grey checker.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/wad/Wad_Header.h"
#include "tools/wad/Wad_Sprites.h"

namespace demo {

inline constexpr int32_t kArtCell = 32;  // each sprite's image is kArtCell x kArtCell

// The size a sprite shows its cell at when it is not the cell's own: the cell stretched to it.
struct ArtSize {
  int32_t width;
  int32_t height;
};

struct PlaceholderArt {
  wad::TexturePageDesc page;
  std::vector<wad::TexturePageEntryDesc> entries;  // one per frame of each sprite, on page 0
  std::vector<int32_t> first_entry;                // by sprite: the entry of its first frame
};

// The size of a sprite drawn as one large image below the cells' grid, at its own size rather
// than a cell's: the light and the rays (Demo_Lights.h) and the title's logo, which carries the
// game's name. Its origin is its centre.
[[nodiscard]] std::optional<ArtSize> LargeArtSize(std::string_view p_name);

// Empty page (and the reason) when the page cannot be encoded.
[[nodiscard]] PlaceholderArt DrawPlaceholderArt(std::string* out_error);

// Whether the sprite's origin is its top-left corner rather than its centre: the title's
// background layers, which the title stretches from their corner over the screen.
[[nodiscard]] bool ArtOriginAtTopLeft(std::string_view p_name);

// Whether the sprite's origin is the middle of its left edge: the resource blocks' life bar, whose
// frame is drawn from the bar's left end and whose fill empties toward it.
[[nodiscard]] bool ArtOriginAtLeft(std::string_view p_name);

// Whether the sprite's origin is at the middle of its bottom edge: the diver's body, which stands
// on the ground by its feet, so that what lies under its origin is the ground it treads, and the
// hub's stations, which stand on the same ground, so that their range reaches the player's feet
// along it.
[[nodiscard]] bool ArtOriginAtFeet(std::string_view p_name);

// The collision mask of a frame of a sprite whose masks are its frames' shapes, one string a row of
// the cell with '#' for a solid pixel: the island's stairs (s_stair), a block and a ramp falling one
// pixel per pixel to the right, which walkers climb and descend. Empty for every other sprite, which
// collides by its whole cell.
[[nodiscard]] std::vector<std::string> ArtMaskRows(std::string_view p_name, int32_t p_frame);

// The tile sets: each on a page of its own, kTileSize tiles padded by kTileBorder, kTileColumns
// to a row. Tile 0 is empty; the last kAnimatedTiles tiles are the frames of one animation that
// each of them starts at its own frame; the others show themselves.
inline constexpr int32_t kTileSize = 16;
inline constexpr int32_t kTileBorder = 2;
inline constexpr int32_t kTileColumns = 8;
inline constexpr int32_t kTileCount = 32;
inline constexpr int32_t kAnimatedTiles = 4;
inline constexpr int64_t kTileFrameMicroseconds = 250000;

struct TilesetArt {
  wad::TexturePageDesc page;
  wad::BackgroundDesc tileset;  // its entry is left for the writer to bind
};

// One per tile set of the manifest, in index order; empty (and the reason) on failure.
[[nodiscard]] std::vector<TilesetArt> DrawTilesetArt(std::string* out_error);

}  // namespace demo
