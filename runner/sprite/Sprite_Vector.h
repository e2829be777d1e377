#pragma once
// Vector sprites' data (kind 1, the timeline form, and kind 3, one shape list): shapes that were
// triangulated when the game was built, as style groups of fill and line styles and subshapes of
// vertices, per-vertex colours, triangles and anti-aliasing fringes; the timeline's frames of
// display objects; the run-length masks. Also the services the drawing needs: a gradient's colour
// at a position, the decoding of an embedded bitmap and the expansion of the masks.
//
// Bitmap fills name a bitmap item (kind 1) or an entry of the sprite's frame list (kind 3, and
// kind 1's bitmap items of data version 8 through their texture reference). The fill's kind says
// how the bitmap covers the shape: bit 0 set clips it (its edge texels extend past it), clear
// repeats it; bit 1 set samples its texels hard, clear smooths them. An entry that shares its
// texture page is drawn from a copy of its own untrimmed image, so that neither repeating nor
// clipping reaches the page's other entries.
//
// Invariants (checked by the readers, which refuse the whole block otherwise): every triangle
// index names a vertex of its own list, every fringe edge an inner vertex and an outer point of
// its lists, a colour list is empty or one colour per fill vertex, a display object names an item
// of the table. A subshape part of more than kMaxVectorPoints points is kept but marked skipped
// (its message printed once at the read), as the drawing's scratch tables hold no more.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runner/graphics/Graphics.h"

namespace platform {
class ByteReader;
}

namespace sprite {

class CSprite;

inline constexpr size_t kMaxVectorPoints = 65536;
inline constexpr int32_t kVectorFillSolid = 1;
inline constexpr int32_t kVectorFillGradient = 2;
inline constexpr int32_t kVectorFillBitmap = 3;
inline constexpr int32_t kVectorItemShape = 1;
inline constexpr int32_t kVectorItemBitmap = 2;
inline constexpr int32_t kVectorBitmapClipped = 1;  // bits of a bitmap fill's kind
inline constexpr int32_t kVectorBitmapHard = 2;

struct VectorGradientStop {
  int32_t position = 0;  // 0..255
  uint32_t colour = 0;
};

struct VectorFill {
  int32_t type = kVectorFillSolid;
  uint32_t colour = 0;                    // solid
  int32_t gradient_kind = 0;              // 0 linear, 1 radial
  float focal = -1.0f;                    // -1 before data version 8
  float matrix[6] = {1, 0, 0, 0, 1, 0};   // m00, m10, m30, m01, m11, m31
  std::vector<VectorGradientStop> stops;  // ascending positions
  int32_t bitmap_kind = 0;
  int32_t bitmap_id = -1;
  int32_t bitmap_item = -1;        // the item table's index of the bitmap, -1 when not among earlier items
  mutable int32_t ramp_page = -1;  // a gradient's ramp texture page, made at its first draw
};

// One part (the fill or the line) of a subshape: points as x, y pairs, triangles as index
// triples, fringes as (inner vertex, outer point) pairs with their outer points.
struct VectorMesh {
  std::vector<float> points;
  std::vector<uint16_t> triangles;
  std::vector<uint16_t> fringe_edges;
  std::vector<float> fringe_points;
  bool skipped = false;  // more points than the drawing's tables hold

  [[nodiscard]] size_t PointCount() const { return points.size() / 2; }
};

struct VectorSubshape {
  int32_t fill_style = -1;
  int32_t line_style = -1;
  int32_t third_index = -1;
  VectorMesh fill;
  std::vector<uint32_t> colours;  // per fill vertex, or empty
  std::vector<uint16_t> edges;    // kept, not drawn
  VectorMesh line;
};

struct VectorStyleGroup {
  std::vector<VectorFill> fills;
  std::vector<uint32_t> lines;  // line colours
  std::vector<VectorSubshape> subshapes;
};

struct VectorItem {
  int32_t type = 0;  // kVectorItemShape, kVectorItemBitmap, else a placeholder
  int32_t id = 0;
  float bounds[4] = {};
  std::vector<VectorStyleGroup> groups;
  int32_t bitmap_kind = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t texture_reference = -1;                   // version 8 and later: a frame entry's index
  std::vector<uint8_t> image, alpha, colour_table;  // the embedded bitmap before version 8
  mutable int32_t page = -1;                        // the embedded bitmap's page, made at its first draw
  mutable bool decode_tried = false;                // a bitmap that does not decode is tried once
};

struct VectorObject {
  bool visible = false;
  int32_t item = 0;
  int32_t depth = 0;
  int32_t clip_depth = 0;      // > 0: a clip layer up to that depth
  int32_t multiplier[4] = {};  // red, green, blue, alpha
  int32_t adder[4] = {};
  int32_t second_adder[4] = {};  // red 0, the first adder's green, blue and alpha
  float kept[4] = {};
  float matrix[6] = {1, 0, 0, 0, 1, 0};
  int32_t kept_words[3] = {};
};

struct VectorFrame {
  float bounds[4] = {};
  std::vector<VectorObject> objects;
};

// A frame entry's own page, copied off the page it shares, for the bitmap fills that name it.
struct VectorEntryPage {
  const graphics::TPageEntry* entry = nullptr;
  int32_t page = -1;  // -1: the entry's texels could not be copied
};

struct VectorData {
  int32_t version = 4;
  std::vector<uint8_t> shared;  // the block of the bitmap decoder (JPEG tables)
  std::vector<VectorItem> items;
  int32_t timeline_value = 0;
  float bounds[4] = {};  // left, right, top, bottom (the timeline's, or the shape list's)
  std::vector<VectorFrame> frames;
  std::vector<VectorStyleGroup> groups;  // the SVG shape list
  int32_t width = 0;
  int32_t height = 0;
  std::vector<std::vector<uint8_t>> masks;  // run-length encoded, one per frame
  mutable std::vector<int32_t> made_pages;  // every ramp and bitmap page made, unloaded with the data
  mutable std::vector<VectorEntryPage> entry_pages;  // made at an entry's first fill, pages in made_pages
};

// Unloads the ramp and bitmap pages the drawing made (while there is a renderer).
void FreeVectorTextures(const VectorData& p_data);

// Reads a kind-1 block (p_svg false) or a kind-3 block from the view's position into r_data;
// false with the reason (r_data unchanged) for a block that does not hold together.
[[nodiscard]] bool ReadVectorBlock(platform::ByteReader& p_view, bool p_svg, VectorData& r_data,
                                   std::string& r_error);

// Makes r_sprite (its kind, box, origin and collision kind already set) a vector sprite over
// p_data: its frame count, transparency, size (the block's, or from its bounds when it has no
// masks), its masks expanded when it collides precisely, and its cull radius. False with the
// reason (r_sprite without data) when a mask does not fill the box or the masks would be larger
// than a sprite's masks may be.
[[nodiscard]] bool SetVectorData(CSprite& r_sprite, std::unique_ptr<VectorData> p_data, std::string& r_error);
// A kind-1 sprite made at run time from a vector file's bytes (a kind-1 block alone): its box the
// timeline's bounds, its origin as given, precise collision when the block has masks. Null with
// the reason for bytes that are not a whole block.
[[nodiscard]] std::unique_ptr<CSprite> MakeVectorFileSprite(std::span<const uint8_t> p_bytes,
                                                            int32_t p_x_origin, int32_t p_y_origin,
                                                            std::string& r_error);

// The gradient's colour at p_position (clamped to 0..255); 0 without stops.
[[nodiscard]] uint32_t VectorGradientColour(const VectorFill& p_gradient, int32_t p_position);

// Embedded bitmap kinds.
inline constexpr int32_t kVectorJpegTables = 0;  // JPEG data whose tables are the shared block
inline constexpr int32_t kVectorJpeg = 1;
inline constexpr int32_t kVectorJpegAlpha = 2;  // JPEG and a zlib-packed alpha plane
inline constexpr int32_t kVectorPng = 3;
inline constexpr int32_t kVectorGif = 4;
inline constexpr int32_t kVectorMapped = 5;  // 5 and 8: a byte a texel into a colour table
inline constexpr int32_t kVectorMappedToo = 8;
inline constexpr int32_t kVectorLastKind = 9;  // 6, 7 and 9: four bytes a texel
// Decodes a bitmap item's embedded image into 32-bit pixels (R, G, B, A bytes in memory);
// p_tables is the block's shared data (a kind-0 JPEG's tables). Colour-mapped texels index a table
// of four-byte entries (rows padded to four bytes); a raw texel's bytes and a table entry's are
// stored blue, green, red, alpha. The reason when it does not decode.
[[nodiscard]] graphics::ImageResult<graphics::DecodedImage> DecodeVectorBitmap(
    const VectorItem& p_item, std::span<const uint8_t> p_tables);

// Draws frame p_frame of a vector sprite (the timeline's frame for kind 1, the shape list for
// kind 3) at (p_x, p_y) with its origin (none without p_use_origin), scale, angle in degrees,
// colour (0xBBGGRR) and alpha.
void DrawVectorFrame(const CSprite& p_sprite, int32_t p_frame, float p_x, float p_y, float p_xscale,
                     float p_yscale, float p_angle, uint32_t p_colour, float p_alpha,
                     bool p_use_origin = true);
// Copies of the frame over p_region (x, y, width, height) along the tiled axes, one at p_x or p_y
// on an axis that is not tiled.
void DrawVectorTiled(const CSprite& p_sprite, int32_t p_frame, float p_x, float p_y, float p_xscale,
                     float p_yscale, bool p_tile_x, bool p_tile_y, const float p_region[4], uint32_t p_colour,
                     float p_alpha);

// Expands a run-length mask into p_mask (every bit, most significant first); false when the runs
// end before the mask is full (the rest is left clear).
[[nodiscard]] bool ExpandVectorMask(std::span<const uint8_t> p_runs, std::span<uint8_t> p_mask);

}  // namespace sprite
