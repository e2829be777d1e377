#pragma once
// The sprite chunk ("SPRT"): u32 N, N u32 offsets of sprite records (0 for an empty slot), the
// records after the table, each at a multiple of 4.
//
// A record: u32 name, then int32 width, height, box left, right, bottom, top, transparent,
// smooth, preload, box mode, collision kind, origin x, origin y; then -1 and the versioned
// header (version, kind, float speed, speed type, sequence offset from version 2, nine-slice
// offset from version 3), or the frame count itself for a record without a header. The bitmap
// payload follows: the frame count (unless the head held it), one u32 texture-page entry offset
// a frame (0 for none), the mask count and the masks back to back; then the nine-slice record and
// the frame sequence (a sequence record as the sequence chunk writes it) when the header names
// them. A vector sprite's block (VectorDesc) stands in place of the bitmap payload.
// A skeleton record (kind 2) has instead: the page entry count and offsets, the format, an
// unread word, the JSON and atlas text lengths, then for formats 0 and 1 an unread word and the
// page's width and height, else the page record count; the two texts scrambled; for formats 2
// and 3 the page records (width, height, an unread word).
//
// The background chunk ("BGND"): u32 N, N u32 offsets of background records (0 for an empty
// slot). A record: u32 name, transparent, smooth, preload, the texture-page entry offset and the
// version; above version 1 the tile width and height, the two borders, columns, frames per tile,
// tile count, a further value, the u64 frame time in microseconds and the frame table (tile count
// x frames per tile int32 tile images).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/wad/Wad_Sequences.h"
#include "tools/wad/Wad_Writer.h"

namespace wad {

struct NineSliceDesc {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool enabled = true;
  std::array<int32_t, 5> tile_modes{};
};

// A vector sprite's shapes (kind 1 or 3) from triangle lists: each shape one fill (solid, a
// gradient or a bitmap) of one style group, with per-vertex colours and fringes when given. Kind 1 writes a
// block of its data version holding its bitmap items, then one shape item shown by every frame
// of its timeline; kind 3 the shape list. The sprite's frames are the entries its bitmap fills
// may name (written before the block).
// Kind 1's shapes and timeline are in twentieths of a pixel.
inline constexpr float kVectorTwipsPerPixel = 20.0f;

struct VectorBitmapFillDesc {
  int32_t kind = 0;                               // bit 0 clipped, bit 1 hard
  int32_t bitmap = 0;                             // kind 1: a bitmap item's id; kind 3: a frame's index
  std::array<float, 6> matrix{1, 0, 0, 0, 1, 0};  // m00, m10, m30, m01, m11, m31: pixels into the shape
};
// A gradient fill: its points' colours (VectorShapeDesc::colours) shade it; without them the
// runner draws the stops' ramp through the matrix.
struct VectorGradientFillDesc {
  int32_t kind = 0;                                 // 0 linear, 1 radial
  float focal = 0;                                  // kind 3, and kind 1 from data version 8
  std::array<float, 6> matrix{1, 0, 0, 0, 1, 0};    // m00, m10, m30, m01, m11, m31: the gradient's square
  std::vector<std::pair<int32_t, uint32_t>> stops;  // (position 0..255, colour word), ascending
};
struct VectorShapeDesc {
  uint32_t colour = 0xFFFFFFFF;
  std::optional<VectorBitmapFillDesc> bitmap;      // in place of the solid colour
  std::optional<VectorGradientFillDesc> gradient;  // in place of the solid colour (when no bitmap)
  std::vector<float> points;                       // x, y pairs: pixels (kind 3), twentieths of one (kind 1)
  std::vector<uint16_t> triangles;                 // index triples
  std::vector<uint32_t> colours;                   // one a point, or none
  std::vector<uint16_t> fringe_edges;              // (inner point, outer point) pairs
  std::vector<float> fringe_points;                // x, y pairs
};
// A kind-1 bitmap item: from data version 8 a frame's index, before it the embedded image.
struct VectorBitmapDesc {
  int32_t id = 0;
  int32_t kind = 1;  // the embedded image's kind
  int32_t width = 0;
  int32_t height = 0;
  int32_t texture_reference = -1;
  std::vector<uint8_t> image, alpha, colour_table;
};
struct VectorDesc {
  std::vector<VectorShapeDesc> shapes;
  std::array<float, 4> bounds{};  // left, right, top, bottom in pixels
  int32_t width = 0;
  int32_t height = 0;
  int32_t frames = 1;                       // kind 1
  std::vector<std::vector<uint8_t>> masks;  // run-length encoded, one a frame
  int32_t version = 8;                      // kind 1's data version, 4 to 8
  std::vector<uint8_t> shared;              // kind 1: the block of a kind-0 JPEG's tables
  std::vector<VectorBitmapDesc> bitmaps;    // kind 1's bitmap items, before the shape
};

// A vector file (".vvs", added at run time): the kind-1 block of p_vector alone, as the game data
// holds it after a sprite's header.
[[nodiscard]] std::vector<uint8_t> VectorFileBytes(const VectorDesc& p_vector);

struct SkeletonDesc {
  uint32_t format = 2;
  std::string json;
  std::string atlas;
  std::vector<std::array<int32_t, 2>> pages;  // width, height; formats 0 and 1 write the first
};

struct SpriteDesc {
  std::string name;
  int32_t width = 1;
  int32_t height = 1;
  int32_t bbox_left = 0;
  int32_t bbox_top = 0;
  int32_t bbox_right = 0;
  int32_t bbox_bottom = 0;
  bool transparent = true;
  bool smooth = false;
  bool preload = true;
  int32_t bbox_mode = 0;
  int32_t collision_kind = 1;
  int32_t x_origin = 0;
  int32_t y_origin = 0;
  // 0 writes the record without a header: the frame count in the head.
  int32_t version = 3;
  int32_t kind = 0;
  float speed = 30.0f;
  int32_t speed_type = 0;
  std::optional<SequenceDesc> frame_sequence;  // version 2 on: its own frame sequence
  std::optional<NineSliceDesc> nine_slice;     // version 3 on
  std::vector<std::optional<Label>> frames;    // texture-page entries (bound by their writer)
  // Each (rows x stride) bytes of the box; one a frame, or one for all.
  std::vector<std::vector<uint8_t>> masks;
  std::optional<VectorDesc> vector;      // kinds 1 and 3: written after the header, in place of the frames
  std::optional<SkeletonDesc> skeleton;  // kind 2's payload in place of the bitmap one
};
void AddSprites(WadWriter& p_writer, const std::vector<std::optional<SpriteDesc>>& p_slots);

// A vector sprite of p_kind (1 or 3) named p_name from a triangle list's text (Wad_Vectors.cpp):
//   # ...                    a comment; blank lines are skipped
//   fill AABBGGRR            starts a shape filled with that colour word (hex: alpha on top, red
//                            lowest)
//   X0 Y0 X1 Y1 X2 Y2        a triangle of the current shape, in pixels
// Corners at the same place in one shape share a point. The sprite's size and box are the
// points' bounds from (0, 0); kind 1 shows the shapes in one frame. The reason (with its line)
// in out_error when the text does not read, a shape names more points than a shape may hold, or
// there is no triangle.
[[nodiscard]] std::optional<SpriteDesc> VectorSpriteFromTriangles(const std::string& p_name, int32_t p_kind,
                                                                  std::string_view p_text,
                                                                  std::string* out_error);

struct BackgroundDesc {
  std::string name;
  bool transparent = false;
  bool smooth = false;
  bool preload = true;
  std::optional<Label> entry;  // the image's texture-page entry (bound by its writer)
  int32_t version = 2;         // 1 writes no tile fields
  int32_t tile_width = 0;
  int32_t tile_height = 0;
  int32_t border_x = 0;
  int32_t border_y = 0;
  int32_t columns = 1;
  int32_t frames_per_tile = 1;
  int32_t tile_count = 0;
  int32_t further = 0;
  int64_t frame_time = 0;
  std::vector<int32_t> frame_table;  // written as given: tile_count x frames_per_tile entries
};
void AddBackgrounds(WadWriter& p_writer, const std::vector<std::optional<BackgroundDesc>>& p_slots);

// The mask of a box from one bit a pixel: stride (columns + 7) / 8, bit 7 leftmost.
[[nodiscard]] std::vector<uint8_t> MaskFromRows(const std::vector<std::string>& p_rows);

}  // namespace wad
