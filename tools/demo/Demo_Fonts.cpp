#include "tools/demo/Demo_Fonts.h"

#include <fstream>
#include <iterator>

#include "game/assets/Asset_Manifest.h"
#include "tools/wad/Wad_Textures.h"

namespace demo {

namespace {

constexpr char kFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// 9 points at 96 dots an inch: 12-pixel glyphs on 14-pixel lines, the line spacing the game's
// layouts assume (the skill card's description lines stand 12 pixels apart).
constexpr float kSize = 9;
// The characters drawn: printable ASCII and Latin-1, enough for the demo's English and French texts.
constexpr uint32_t kFirstGlyph = 32;
constexpr uint32_t kLastGlyph = 255;

}  // namespace

std::optional<DemoFonts> RenderDemoFonts(wad::WadWriter& p_writer, int16_t p_page, std::string* out_error) {
  std::ifstream file(kFace, std::ios::binary);
  const std::vector<uint8_t> face{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::optional<wad::RenderedFont> rendered =
      wad::RenderBitmapFont(face, kSize, kFirstGlyph, kLastGlyph, out_error);
  if (!rendered) return std::nullopt;
  std::optional<wad::TexturePageDesc> page =
      wad::TexturePageFromPixels(rendered->pixels, rendered->width, rendered->height, out_error);
  if (!page) return std::nullopt;
  DemoFonts fonts;
  fonts.page = std::move(*page);
  fonts.entry = wad::WholePageEntry(fonts.page, p_page);
  fonts.entry.at = p_writer.NewLabel();
  for (const game::assets::Asset& asset : game::assets::Fonts()) {
    if (asset.placeholder) {
      fonts.fonts.emplace_back(std::nullopt);
      continue;
    }
    wad::FontSpec spec = rendered->spec;
    spec.name = asset.name;
    spec.face = "DejaVu Sans";
    spec.sheet = fonts.entry.at;
    fonts.fonts.emplace_back(std::move(spec));
  }
  return fonts;
}

}  // namespace demo
