#pragma once
// The demo game's placeholder fonts: one bitmap font rendered from DejaVu Sans at build time onto
// a texture page of its own, carried by every font of the asset manifest under its name.

#include <optional>
#include <string>
#include <vector>

#include "tools/wad/Wad_Fonts.h"
#include "tools/wad/Wad_Header.h"

namespace demo {

struct DemoFonts {
  wad::TexturePageDesc page;
  wad::TexturePageEntryDesc entry;  // the whole page, bound to the fonts' sheet label
  std::vector<std::optional<wad::FontSpec>> fonts;
};

// The fonts on page p_page; nullopt (and the reason) when the face cannot be read.
[[nodiscard]] std::optional<DemoFonts> RenderDemoFonts(wad::WadWriter& p_writer, int16_t p_page,
                                                       std::string* out_error);

}  // namespace demo
