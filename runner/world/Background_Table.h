#pragma once
// Backgrounds and tile sets: the background table and the `CBackground` record.
//
// A background is an image cut into equal tiles (tile width x tile height, each padded by the
// horizontal and vertical border), laid out `columns` to an image row. Each tile animates through
// `frames_per_tile` frames; the frame table gives, for tile t and frame f, the tile image shown
// at entry t x frames_per_tile + f.
//
// Ownership: a background read from the game data keeps its texture-page entry and its frame
// table as pointers into the loaded file (never freed, never outliving the file); a background
// made from a bitmap owns the bitmap, its own texture (a page of the renderer's table, -1 when
// none) and the entry built for that texture (`entry_owned`).
//
// The table holds one slot per background of the chunk (a slot may be empty) and the name of
// each filled slot. A malformed chunk is refused whole and leaves the table as it was.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace graphics {
class CBitmap32;
struct TPageEntry;
}  // namespace graphics

namespace script {
struct RValue;
class VVObjectBase;
}  // namespace script

namespace world {

// What a background draws from: its texture-page entry when it has one, else a plain texture
// (a page index of the renderer's table, -1 for none).
struct BackgroundTexture {
  graphics::TPageEntry* entry = nullptr;
  int32_t texture = -1;
};

class CBackground {
 public:
  CBackground();
  ~CBackground();
  CBackground(const CBackground&) = delete;
  CBackground& operator=(const CBackground&) = delete;

  // Fills the record from the game data record at p_at of p_file (which must outlive it). False,
  // with the reason, and the record cleared when any part of it lies outside the file.
  [[nodiscard]] bool LoadFromData(std::span<uint8_t> p_file, uint32_t p_at, std::string* out_error);
  // Frees the bitmap, an owned entry and the texture; zeroes the size, flags and tile fields.
  void Clear();
  // Releases the own texture (when there is one); texture = -1.
  void FreeTexture();
  // Keeps an entry of the game data; otherwise builds an owned entry covering the bitmap on the
  // own texture (none without a bitmap).
  void MakeTPageEntry();
  // Draws the part (left, top, width, height) of the image at (x, y), scaled and turned by
  // p_angle degrees, with the corner colours (top-left, top-right, bottom-right, bottom-left)
  // and alpha; nothing when the texture cannot be had.
  void DrawGeneral(float p_left, float p_top, float p_width, float p_height, float p_x, float p_y,
                   float p_x_scale, float p_y_scale, float p_angle, const uint32_t p_colours[4],
                   float p_alpha) const;

  [[nodiscard]] int32_t GetWidth() const { return width; }
  [[nodiscard]] int32_t GetHeight() const { return height; }
  [[nodiscard]] BackgroundTexture GetTexture() const;
  // The tile image of tile p_tile at frame p_frame; 0 (nothing to draw) outside the frame table.
  [[nodiscard]] int32_t FrameImage(int32_t p_tile, int32_t p_frame) const;

  int32_t width = 0;
  int32_t height = 0;
  bool transparent = false;
  bool smooth = false;
  bool preload = false;
  int32_t texture = -1;
  std::unique_ptr<graphics::CBitmap32> bitmap;  // a background made at run time; null otherwise
  graphics::TPageEntry* entry = nullptr;        // in the game data, or `owned_entry`
  bool entry_owned = false;
  int32_t tile_width = 0;
  int32_t tile_height = 0;
  int32_t border_x = 0;
  int32_t border_y = 0;
  int32_t columns = 0;
  int32_t frames_per_tile = 0;
  int32_t tile_count = 0;
  int32_t further = -1;
  int64_t frame_time = 0;                // microseconds per animation frame
  const uint8_t* frame_table = nullptr;  // tile_count x frames_per_tile int32 in the game data
  // The sprite whose frame-0 mask holds the tiles' pixels (tile image k at column k % (sprite
  // width / tile width), row k / that, no borders), -1 for none: cells then collide whole. The
  // game data's record names no sprite, so a loaded tile set has none.
  int32_t sprite_index = -1;

 private:
  std::unique_ptr<graphics::TPageEntry> m_owned_entry;
};

// --- The table ------------------------------------------------------------------------------
// Reads the background chunk: a count and that many record offsets (0 = empty slot). Records,
// entries and frame tables are read in place from p_file. False (the reason in out_error) and
// nothing changed when anything lies outside the file.
[[nodiscard]] bool BackgroundChunkRead(std::span<const uint8_t> p_payload, std::span<uint8_t> p_file,
                                       std::string* out_error);
// Empties the table (before a game data file is read).
void BackgroundModuleInit();
// Frees every name and texture, then every background and the table (shut-down).
void BackgroundModuleFree();
// When the graphics device starts: each background gets a new texture from its bitmap (-1
// without), preloaded when asked, and its entry (`CBackground::MakeTPageEntry`).
void BackgroundsPrepareTextures();
// Appends a background in a new slot under p_name (copied); returns its index.
int32_t BackgroundAdd(std::unique_ptr<CBackground> p_background, const char* p_name);

[[nodiscard]] CBackground* FindBackgroundByIndex(int32_t p_index);
[[nodiscard]] bool BackgroundExists(int32_t p_index);
[[nodiscard]] int32_t BackgroundCount();
// The name of a filled slot, else "<undefined>".
[[nodiscard]] const char* BackgroundGetName(int32_t p_index);
// The first index with exactly that name (case-sensitive), -1 when none.
[[nodiscard]] int32_t BackgroundFind(const char* p_name);
// Appends every index that holds a background, ascending.
void BackgroundIndices(std::vector<int32_t>& r_indices);
// Registers the tile-set kind's look-ups with the asset table.
void RegisterBackgroundAssets();
// tileset_get_name (tile set) and tileset_get_info (tile set), registered with the layer group.
void TilesetGetName(script::RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                    int p_argc, script::RValue* p_args);
void TilesetGetInfo(script::RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                    int p_argc, script::RValue* p_args);

}  // namespace world
