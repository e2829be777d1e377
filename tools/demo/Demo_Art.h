#pragma once
// The demo game's placeholder art: one texture page holding a small procedurally drawn image for
// every sprite of the asset manifest, in sprite-index order, and the texture-page entry of each.
//
// Named sprites get a shaded disc in a hue of their own with an outline and a highlight, so
// that each is told apart on screen; placeholder sprites get a grey checker.

#include <string>
#include <vector>

#include "tools/wad/Wad_Header.h"

namespace demo {

inline constexpr int32_t kArtCell = 32;  // each sprite's image is kArtCell x kArtCell

struct PlaceholderArt {
  wad::TexturePageDesc page;
  std::vector<wad::TexturePageEntryDesc> entries;  // one per sprite, on page 0
};

// Empty page (and the reason) when the page cannot be encoded.
[[nodiscard]] PlaceholderArt DrawPlaceholderArt(std::string* out_error);

}  // namespace demo
