#pragma once
// The builder of the UI layers' chunk ("UILR") from a description of its layers, panels and
// elements.
//
// UILR: u32 count, one u32 offset a layer record; every record is addressed by its file offset.
//   node record (layer 0, panel 1): type, properties offset, child count, child offsets;
//   layer properties (76 bytes): name, space (1 display, 2 view), visible, container properties;
//   panel properties (200 bytes): name (0: none), ten lengths (width, height, min width, min
//     height, max width, max height, left, right, top, bottom), clip, position type, align self,
//     four margins (left, right, top, bottom), flex grow, flex shrink, container properties;
//   container properties (64 bytes): align items, flex direction, flex wrap, align content, row
//     gap, column gap, four paddings (left, right, top, bottom), justify content, direction;
//   a length is {f32 value, u32 unit: 0 none, 1 points, 2 percent, 3 auto};
//   element records (instance 3: 88 bytes, sequence 4 and sprite 5: 84, text 6: 108) start with
//     the type and two unused words; their fields follow in the runner's order (Ui_Element.h).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/wad/Wad_Writer.h"

namespace wad {

struct UiLengthDesc {
  float value = 0;
  uint32_t unit = 0;
};

struct UiContainerDesc {
  int32_t align_items = 4;  // stretch
  int32_t flex_direction = 0;
  int32_t flex_wrap = 0;
  int32_t align_content = 1;  // flex-start
  float gap_row = 0;
  float gap_column = 0;
  std::array<UiLengthDesc, 4> padding{};  // left, right, top, bottom
  int32_t justify_content = 0;
  int32_t direction = 0;
};

inline constexpr int32_t kUiPanel = 1;
inline constexpr int32_t kUiInstance = 3;
inline constexpr int32_t kUiSequence = 4;
inline constexpr int32_t kUiSprite = 5;
inline constexpr int32_t kUiText = 6;

// A panel (type 1) or an element (types 3 to 6): the fields of its kind are read, the others not.
struct UiNodeDesc {
  int32_t type = kUiPanel;
  std::optional<std::string> name;
  // Panels.
  std::array<UiLengthDesc, 10> lengths{};  // width, height, min/max, left, right, top, bottom
  bool clip = false;
  int32_t position_type = 1;
  int32_t align_self = 0;
  std::array<UiLengthDesc, 4> margins{};  // left, right, top, bottom
  float flex_grow = 0;
  float flex_shrink = 0;
  UiContainerDesc container;
  std::vector<UiNodeDesc> children;
  // Elements.
  int32_t asset = -1;  // object, sequence, sprite or font index
  int32_t x = 0;
  int32_t y = 0;
  int32_t instance_id = -1;
  int32_t creation_code = -1;
  int32_t pre_create_code = -1;
  float xscale = 1;
  float yscale = 1;
  float image_speed = 1;
  float image_index = 0;
  int32_t speed_type = 0;
  uint32_t colour = 0xFFFFFFFFu;
  float angle = 0;
  float origin_x = 0;
  float origin_y = 0;
  std::string text;
  int32_t alignment = 0;
  float char_spacing = 0;
  float line_spacing = 0;
  float frame_width = 0;
  float frame_height = 0;
  bool wrap = false;
  bool visible = true;
  int32_t anchor = 0;
  bool stretch_width = false;
  bool stretch_height = false;
  bool tile_horizontal = false;
  bool tile_vertical = false;
  bool keep_aspect = false;
};

struct UiLayerDesc {
  std::string name;
  int32_t space = 1;
  bool visible = true;
  UiContainerDesc container;
  std::vector<UiNodeDesc> children;
};

// Appends the "UILR" chunk of the layers, in order.
void AddUiLayers(WadWriter& p_writer, const std::vector<UiLayerDesc>& p_layers);

}  // namespace wad
