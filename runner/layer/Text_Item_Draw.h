#pragma once
// Text items: a text in a font laid out in a frame (alignment, wrapping, character and line
// spacing) and drawn with its own transform, colour and alpha. A wrapped text that overflows its
// frame by more than 2 pixels is clipped to the frame through the stencil buffer.
//
// The clip stack: each clipped item pushes an entry of render states; the states the first entry
// changes are captured before it and put back when the stack empties, so after an item every
// render state it touched has its former value.
//
// Threads: main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "runner/world/World.h"

namespace layer {

// The render states a clip entry sets (their order is Text_Item_Draw.cpp's).
inline constexpr size_t kTextClipStateCount = 9;
using TextClipValues = std::array<uint32_t, kTextClipStateCount>;

// The clip stack, held by the layer owner: an entry per clipped item being drawn, and the states
// captured before the first.
struct TextClipStack {
  std::vector<TextClipValues> entries;
  TextClipValues captured{};
};

// What one text item draws, besides its text.
struct TextItemStyle {
  int32_t font = -1;
  uint32_t colour = 0xFFFFFF;
  float alpha = 1.0f;
  int32_t frame_width = -1;
  int32_t frame_height = -1;
  int32_t alignment = 0;  // horizontal in bits 0-7, vertical in bits 8-15
  bool wrap = false;
  float char_spacing = 0;
  float line_spacing = 0;
  float paragraph_spacing = 0;
  const graphics::FontEffectParams* effects = nullptr;
  bool baseline = false;
};

// Lays p_text out and draws it at the origin of the current world transform; the font, draw
// colour and alpha are restored afterwards.
void RenderTextItem(std::string_view p_text, const TextItemStyle& p_style);
// A text element of a layer, at its own position (the layer's offset does not move it); nothing
// without a text. The cull rectangle is not used.
void DrawTextItemElement(const graphics::ViewBounds& p_cull, const world::CLayer& p_layer,
                         const world::CTextItemElement& p_element);
// Entries of the text clip stack (0 when none is pushed).
[[nodiscard]] int32_t TextClipDepth();

}  // namespace layer
