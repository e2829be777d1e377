#pragma once
// The demo's glyphs of the bindable inputs (the sprites named s_input_<family>_<input>): a key
// cap with the key's letter, digit, short name or arrow; a mouse with its pressed button in red;
// a pad's face button in its colour with its letter or symbol, its D-pad with the pressed arm
// lit, and its shoulder buttons and triggers as dark plates with their names. Each stays within
// the middle sixteen rows or so of its cell, so that a glyph sits in a row of text. The on-screen
// guides' glyphs (s_glyph_<family>_<role>) are the glyphs of the inputs that play their roles.

#include <cstdint>
#include <optional>
#include <string_view>

namespace demo {

// The pixel (red in the low byte) of the glyph p_name, or none when p_name is no input's or
// guide's glyph.
[[nodiscard]] std::optional<uint32_t> InputGlyphPixel(std::string_view p_name, int32_t p_x, int32_t p_y);

// Whether p_label (capitals and digits), drawn centred across the cell in the glyphs' 3 x 5 pixel
// letters at p_scale pixels a letter pixel, about row p_centre_y, covers (p_x, p_y).
[[nodiscard]] bool GlyphLabelCovers(std::string_view p_label, int32_t p_scale, int32_t p_centre_y,
                                    int32_t p_x, int32_t p_y);
// The same, centred on (p_centre_x, p_centre_y) of an image of any size.
[[nodiscard]] bool GlyphTextCovers(std::string_view p_label, int32_t p_scale, int32_t p_centre_x,
                                   int32_t p_centre_y, int32_t p_x, int32_t p_y);

}  // namespace demo
