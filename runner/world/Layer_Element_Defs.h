#pragma once
// The definition of each room-layer element kind: one struct a kind, with its defaults, holding
// what a room record gives the element, what a playing room copies from its definition and what
// wadtool writes. The stored record (Room_Layer_Data.h), the run-time element (Layer_Types.h,
// which derives from it) and wadtool's layer description all hold the same struct and copy it by
// assignment, so a new field is added here, and to the file's reader and writer if the file
// carries it.
//
// What is not in a definition belongs to the run: names and ids, an element's place in its
// layer, the drawing frame of a sprite, a tile's visibility (its creators set it), the mask of a
// tilemap, the handles of a playing sequence or particle system. An instance element's only
// definition is its instance id.
//
// A colour the file holds as one word is kept as a blend colour and an alpha (SplitColourWord;
// ColourWordOf the other way); positions are floats here and whole numbers in
// the file.
//
// Definitions compare equal field by field. This header includes nothing of the runner, so tools
// can use it. Threads: plain data.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace world {

// A colour word: the blend colour in the low 24 bits, the alpha byte on top.
[[nodiscard]] inline uint32_t BlendOfColourWord(uint32_t p_word) {
  return p_word & 0xFFFFFFu;
}
[[nodiscard]] inline float AlphaOfColourWord(uint32_t p_word) {
  return float(p_word >> 24) / 255.0f;
}
// Sets *out_blend and *out_alpha from a colour word.
inline void SplitColourWord(uint32_t p_word, uint32_t* out_blend, float* out_alpha) {
  *out_blend = BlendOfColourWord(p_word);
  *out_alpha = AlphaOfColourWord(p_word);
}
// The word of a blend colour and an alpha (kept within 0 to 1); the inverse of the two above for
// every alpha byte.
[[nodiscard]] inline uint32_t ColourWordOf(uint32_t p_blend, float p_alpha) {
  const float alpha = p_alpha < 0 ? 0.0f : p_alpha > 1 ? 1.0f : p_alpha;
  return (p_blend & 0xFFFFFFu) | uint32_t(std::lround(alpha * 255.0f)) << 24;
}

// The picture of a background element.
struct CLayerBackground {
  bool visible = true;
  bool foreground = false;
  int32_t sprite_index = -1;
  bool htiled = false;
  bool vtiled = false;
  float xscale = 1.0f;  // not in the file
  float yscale = 1.0f;  // not in the file
  bool stretch = false;
  uint32_t blend = 0xFFFFFFFFu;
  float alpha = 1.0f;
  float image_index = 0;
  float image_speed = 1.0f;
  int32_t speed_type = 0;  // 0 when made by a script

  bool operator==(const CLayerBackground&) const = default;
};

struct SpriteElementDef {
  int32_t sprite_index = -1;
  float x = 0;
  float y = 0;
  float xscale = 1.0f;
  float yscale = 1.0f;
  float angle = 0;
  uint32_t blend = 0xFFFFFFFFu;
  float alpha = 1.0f;
  float image_index = 0;
  float image_speed = 1.0f;
  int32_t speed_type = 0;

  bool operator==(const SpriteElementDef&) const = default;
};

// The file stores a sequence record in a sprite record's shape: its index names the sequence, its
// image speed is the speed scale, its image index the head position.
struct SequenceElementDef {
  int32_t sequence_index = -1;
  float x = 0;
  float y = 0;
  float xscale = 1.0f;
  float yscale = 1.0f;
  float angle = 0;
  uint32_t blend = 0xFFFFFFFFu;
  float alpha = 1.0f;
  float speed_scale = 1.0f;
  int32_t speed_type = 0;   // kept for room_get_info; nothing plays by it
  float head_position = 0;  // initial

  bool operator==(const SequenceElementDef&) const = default;
};

struct ParticleSystemElementDef {
  int32_t system_asset = -1;
  float x = 0;
  float y = 0;
  float xscale = 1.0f;
  float yscale = 1.0f;
  float angle = 0;
  uint32_t blend = 0xFFFFFFu;
  float alpha = 1.0f;

  bool operator==(const ParticleSystemElementDef&) const = default;
};

// The file's tile record has no name.
struct TileElementDef {
  int32_t sprite_index = -1;
  float x = 0;
  float y = 0;
  int32_t left = 0;  // of the source region
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  float xscale = 1.0f;
  float yscale = 1.0f;
  uint32_t blend = 0xFFFFFFFFu;
  float alpha = 1.0f;

  bool operator==(const TileElementDef&) const = default;
};

// Text item alignment: horizontal in bits 0-7, vertical in bits 8-15.
struct TextItemElementDef {
  float x = 0;
  float y = 0;
  int32_t font_index = -1;
  float xscale = 1.0f;
  float yscale = 1.0f;
  float angle = 0;
  uint32_t blend = 0xFFFFFFu;
  float alpha = 1.0f;
  float origin_x = 0;
  float origin_y = 0;
  std::string text;
  int32_t alignment = 0;
  float char_spacing = 0;
  float line_spacing = 0;
  float frame_width = -1.0f;
  float frame_height = -1.0f;
  bool wrap = false;

  bool operator==(const TextItemElementDef&) const = default;
};

// The file's tilemap record has no position or animation frame; a copy takes them.
struct TilemapElementDef {
  int32_t tileset_index = -1;
  float x = 0;
  float y = 0;
  int32_t width = 0;            // in cells
  int32_t height = 0;           // in cells
  float frame = 0;              // position in the tile set's animation
  std::vector<uint32_t> cells;  // width x height tile words, row by row

  bool operator==(const TilemapElementDef&) const = default;
};

}  // namespace world
