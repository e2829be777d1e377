// The runner's debug font and its text: the font's image made from the GUI library's own default
// font (cells of one advance width and the font's height on a 256 x 128 image), outlined text in
// window pixels, and the texture groups' display that draws with it.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runner/graphics/Graphics_Host.h"
#include "runner/ui/Overlay_Host.h"
#include "runner/ui/Ui_Owner.h"

namespace ui {

namespace {

using graphics::Graphics;

// Codes below this keep the zero-size cell they start with, so control characters take no room in
// the image.
constexpr int32_t kFirstGlyph = 32;
// The alpha byte is zero here; CopyGlyph puts the glyph's coverage there.
constexpr uint32_t kWhite = 0x00FFFFFFu;
constexpr float kTextDepth = 0.7f;
// Counted in window pixels from the window's left edge, not from where the text starts.
constexpr int32_t kTabStop = 64;
constexpr int32_t kVerticesPerCharacter = 6;
constexpr size_t kFormattedTextBytes = 2048;
constexpr int32_t kLineHeightGlyph = '@';
constexpr int32_t kLineGap = 2;

// The texture groups' display: a title, then one line per group, its name and its state.
constexpr float kInfoMargin = 8.0f;
constexpr float kInfoColumnGap = 12.0f;
constexpr uint32_t kInfoOutline = 0xFF000000u;
constexpr uint32_t kInfoTitleColour = 0xFFFFFFFFu;
// The label and colour a group's line takes from its state. With red in the low byte and alpha in
// the high one, 0xFF00FFFF is opaque yellow and 0xFF4040FF a light red.
struct GroupStateRow {
  const char* label;
  uint32_t colour;  // packed, red in the low byte
};
constexpr GroupStateRow kUnloadedRow{"unloaded", 0xFFA0A0A0u};
constexpr GroupStateRow kLoadingRow{"loading", 0xFF00FFFFu};
constexpr GroupStateRow kLoadedRow{"loaded", 0xFF00FF00u};
constexpr GroupStateRow kFetchedRow{"fetched", 0xFFFFC000u};
constexpr GroupStateRow kFailedRow{"failed", 0xFF4040FFu};

// The failed flag outranks the status, so a failed group shows as failed whatever its status says.
// The result refers to a namespace constant and stays valid after the call.
const GroupStateRow& StateRowOf(graphics::GroupStatus p_status, bool p_failed) {
  if (p_failed) return kFailedRow;
  switch (p_status) {
    case graphics::GroupStatus::Loading:
      return kLoadingRow;
    case graphics::GroupStatus::Loaded:
      return kLoadedRow;
    case graphics::GroupStatus::Fetched:
      return kFetchedRow;
    default:
      return kUnloadedRow;
  }
}

// Copies the glyph of p_code from the atlas's coverage into the cell at (p_cell_x, p_cell_y).
void CopyGlyph(const ImFontGlyph& p_glyph, const unsigned char* p_atlas, int p_atlas_width,
               int p_atlas_height, int32_t p_cell_x, int32_t p_cell_y, int32_t p_cell_width,
               int32_t p_cell_height, std::vector<uint32_t>& r_pixels) {
  // The glyph's texture coordinates are fractions of the atlas; multiplying by the atlas size and
  // rounding gives back whole texels, where plain truncation could land one short.
  const int x0 = int(std::lround(p_glyph.U0 * float(p_atlas_width)));
  const int y0 = int(std::lround(p_glyph.V0 * float(p_atlas_height)));
  const int width = int(std::lround((p_glyph.U1 - p_glyph.U0) * float(p_atlas_width)));
  const int height = int(std::lround((p_glyph.V1 - p_glyph.V0) * float(p_atlas_height)));
  // X0 and Y0 place the glyph's ink relative to the pen and the line's top, so its bearing is kept
  // inside the cell.
  const int left = int(std::lround(p_glyph.X0)), top = int(std::lround(p_glyph.Y0));
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const int x = left + column, y = top + row;
      // Ink reaching past the cell is cut off; otherwise it would show up in a neighbour's quad or
      // write outside the image.
      if (x < 0 || y < 0 || x >= p_cell_width || y >= p_cell_height) continue;
      const uint32_t coverage = p_atlas[size_t(y0 + row) * size_t(p_atlas_width) + size_t(x0 + column)];
      r_pixels[size_t(p_cell_y + y) * kDebugFontWidth + size_t(p_cell_x + x)] = coverage << 24 | kWhite;
    }
  }
}

// The texture is reused only while its recorded owner is this renderer. Otherwise both fields are
// cleared before anything can fail, so a failed creation leaves no pointer that belongs to another
// renderer. The pixels must have been made by LoadDebugFont first.
bool MakeDebugFontTexture(DebugFont& r_font, Graphics& r_renderer) {
  if (r_font.texture != nullptr && r_font.texture_owner == &r_renderer) return true;
  r_font.texture = nullptr;
  r_font.texture_owner = nullptr;
  if (r_font.pixels.empty()) return false;
  graphics::TextureInfo info;
  r_font.texture = r_renderer.textures.CreateTextureFromPixels(
      r_font.pixels.data(), r_font.pixels.size() * sizeof(uint32_t), kDebugFontWidth, kDebugFontHeight, &info,
      graphics::kFormatRgba8);
  if (r_font.texture != nullptr) r_font.texture_owner = &r_renderer;
  return r_font.texture != nullptr;
}

// Null means a code of 137 or more. Codes 0 to 31 do give a glyph, but one of zero width that
// neither draws nor moves the pen, so a newline does not start a new line.
const DebugGlyph* GlyphOf(const DebugFont& p_font, unsigned char p_code) {
  return p_code < kDebugFontGlyphs ? &p_font.glyphs[p_code] : nullptr;
}

// The six vertices of one glyph's quad, as two triangles.
void WriteGlyphQuad(graphics::Vertex24* out, float p_left, float p_top, float p_right, float p_bottom,
                    const DebugGlyph& p_glyph, uint32_t p_colour) {
  // The byte fields are added as int, so a cell at u 249 with width 7 ends at 256 / 256 = 1.0
  // instead of wrapping round.
  const float u0 = float(p_glyph.u) / kDebugFontWidth,
              u1 = float(p_glyph.u + p_glyph.width) / kDebugFontWidth;
  const float v0 = float(p_glyph.v) / kDebugFontHeight,
              v1 = float(p_glyph.v + p_glyph.height) / kDebugFontHeight;
  const graphics::Vertex24 top_left{u0, v0, p_colour, p_left, p_top, kTextDepth};
  const graphics::Vertex24 top_right{u1, v0, p_colour, p_right, p_top, kTextDepth};
  const graphics::Vertex24 bottom_right{u1, v1, p_colour, p_right, p_bottom, kTextDepth};
  const graphics::Vertex24 bottom_left{u0, v1, p_colour, p_left, p_bottom, kTextDepth};
  // Both triangles share the diagonal from top left to bottom right and turn the same way.
  out[0] = top_left;
  out[1] = top_right;
  out[2] = bottom_right;
  out[3] = bottom_right;
  out[4] = bottom_left;
  out[5] = top_left;
}

}  // namespace

// Rasterises the default font in an atlas of its own, apart from the GUI context, and copies what
// it needs, because the atlas and its coverage go when the function returns. Non-empty pixels mark
// the font as made, so later calls return at once.
void LoadDebugFont() {
  DebugFont& font = Overlay().debug_font;
  if (!font.pixels.empty()) return;
  ImFontAtlas atlas;
  ImFont* source = atlas.AddFontDefault();
  unsigned char* coverage = nullptr;
  int atlas_width = 0, atlas_height = 0;
  atlas.GetTexDataAsAlpha8(&coverage, &atlas_width, &atlas_height);
  // The pixels are still empty here, so the next call tries again.
  if (source == nullptr || coverage == nullptr) return;
  // Texels without ink are white with zero alpha, so blending neighbouring texels at a glyph's
  // edge does not darken the text.
  font.pixels.assign(size_t(kDebugFontWidth) * kDebugFontHeight, kWhite);
  const int32_t cell_height = int32_t(std::ceil(source->FontSize));
  int32_t x = 0, y = 0;
  for (int32_t code = kFirstGlyph; code < kDebugFontGlyphs; ++code) {
    const ImFontGlyph* glyph = source->FindGlyph(ImWchar(code));  // the fallback glyph for none
    if (glyph == nullptr) continue;
    const int32_t cell_width = int32_t(std::lround(glyph->AdvanceX));
    // Cells are laid out left to right without gaps. With cells 7 wide, the 36th ends at 252 and
    // the next would end at 259, past 256, so it opens a new row.
    if (x + cell_width > kDebugFontWidth) {
      x = 0;
      y += cell_height;
    }
    // Once the image is full, the remaining codes keep zero-size cells and are skipped when drawn.
    if (y + cell_height > kDebugFontHeight) break;
    CopyGlyph(*glyph, coverage, atlas_width, atlas_height, x, y, cell_width, cell_height, font.pixels);
    // The two checks above keep x and y inside the image, so both fit in a byte.
    font.glyphs[size_t(code)] = {uint8_t(x), uint8_t(y), uint8_t(cell_width), uint8_t(cell_height)};
    x += cell_width;
  }
  font.line_height = font.glyphs[kLineHeightGlyph].height + kLineGap;
}

// Works on the host it is given because the host's destructor calls it. The texture is freed only
// if its owner is still the current renderer; otherwise the pointer is just forgotten. The pixels
// stay, so a new texture needs no new rasterising.
void DropDebugFontTexture(OverlayHost& r_host) {
  DebugFont& font = r_host.debug_font;
  if (font.texture != nullptr && font.texture_owner == Graphics::Get())
    font.texture_owner->textures.FreeTexture(font.texture);
  font.texture = nullptr;
  font.texture_owner = nullptr;
}

// The state must be saved before the overlay's own is set up, or the destructor would put back the
// overlay's. A font texture that could not be made is tolerated: DrawDebugText then measures
// without drawing.
ScreenOverlayDraw::ScreenOverlayDraw() : m_renderer(Graphics::Get()) {
  if (m_renderer == nullptr) return;
  LoadDebugFont();
  static_cast<void>(MakeDebugFontTexture(Overlay().debug_font, *m_renderer));
  m_saved = SaveOverlayRenderState(*m_renderer);
  DebugOverlaySetupRenderState(*m_renderer, m_renderer->display.FrameWidth(),
                               m_renderer->display.FrameHeight());
}

ScreenOverlayDraw::~ScreenOverlayDraw() {
  // Without a renderer nothing was saved, so this test also covers the null pointer.
  if (m_saved) RestoreOverlayRenderState(*m_renderer, *m_saved);
}

UiScreenOverlay::UiScreenOverlay() = default;
UiScreenOverlay::~UiScreenOverlay() = default;

// The reset has to be a step of its own: assignment alone would construct the new scope before
// destroying the old one, and the saves and restores would no longer nest.
void UiScreenOverlay::BeginScreenOverlayDraw() {
  m_draw.reset();  // an end that did not come: its state goes back first
  m_draw = std::make_unique<ScreenOverlayDraw>();
}

void UiScreenOverlay::EndScreenOverlayDraw() {
  m_draw.reset();
}

// Returns the pen's advance in pixels, and does so even when no renderer or texture lets it draw.
// It does not make the font or its texture; ScreenOverlayDraw does that beforehand.
int32_t DrawDebugText(float p_x, float p_y, float p_scale_x, float p_scale_y, uint32_t p_colour,
                      const char* p_text, int32_t p_max_characters) {
  if (!UiSystem::Exists() || p_text == nullptr) return 0;
  const DebugFont& font = Overlay().debug_font;
  // Reads no further than the limit, so a text cut by p_max_characters needs no terminator; a
  // negative limit counts as 0.
  const int32_t count = int32_t(strnlen(p_text, size_t(std::max(p_max_characters, 0))));
  Graphics* renderer = Graphics::Get();
  graphics::Vertex24* out = nullptr;
  // Reserves room for a quad per character, the most the text can need; the surplus is returned
  // after the loop.
  if (renderer != nullptr && font.texture != nullptr && font.texture_owner == renderer && count > 0)
    out = static_cast<graphics::Vertex24*>(
        renderer->batch.AllocVerts(graphics::kPrimitiveTriangleList, font.texture, sizeof(graphics::Vertex24),
                                   uint32_t(count * kVerticesPerCharacter)));
  // Truncating the start to a whole pixel keeps texels and pixels aligned at scale 1.
  const float start = float(int32_t(p_x));
  const float top = float(int32_t(p_y));
  float pen = start;
  int32_t quads = 0;
  for (int32_t i = 0; i < count; ++i) {
    const auto code = static_cast<unsigned char>(p_text[i]);
    if (code == '\t') {
      // Moves up to the next multiple of 64: a pen at 10 gives floor(73 / 64) * 64 = 64, and one
      // at 65 gives 128. A pen already at 64 stays there.
      pen = std::floor((pen + (kTabStop - 1)) / kTabStop) * kTabStop;
      continue;
    }
    const DebugGlyph* glyph = GlyphOf(font, code);
    if (glyph == nullptr) continue;
    const float right = pen + float(glyph->width) * p_scale_x;
    // Spaces move the pen but use no quad.
    if (out != nullptr && code != ' ' && glyph->width > 0) {
      WriteGlyphQuad(out + size_t(quads) * kVerticesPerCharacter, pen, top, right,
                     top + float(glyph->height) * p_scale_y, *glyph, p_colour);
      ++quads;
    }
    pen = right;
  }
  // Quads are packed from the front, so the unused part is the tail. For "a b", count is 3 and
  // quads 2, and 6 vertices go back.
  if (out != nullptr && quads < count)
    renderer->batch.ReturnVerts(uint32_t((count - quads) * kVerticesPerCharacter));
  // Measured from the untruncated p_x: from 10.6, two glyphs 7 wide end at 24, and 13.4 becomes
  // 13.
  return int32_t(pen - p_x);
}

// Draws the text four times in the outline colour, shifted one pixel along each diagonal, then
// once in its own colour on top, so the order matters. Text beyond 2047 bytes is cut by the
// buffer. The 2 added to the width stands for the outline's pixel on either side.
int32_t DrawDebugTextOutlined(float p_x, float p_y, uint32_t p_outline, uint32_t p_colour,
                              const char* p_format, ...) {
  if (p_format == nullptr) return 0;
  char text[kFormattedTextBytes];
  va_list arguments;
  va_start(arguments, p_format);
  std::vsnprintf(text, sizeof text, p_format, arguments);
  va_end(arguments);
  constexpr int32_t kAll = int32_t(kFormattedTextBytes);
  for (const auto& [dx, dy] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}})
    static_cast<void>(DrawDebugText(p_x + dx, p_y + dy, 1.0f, 1.0f, p_outline, text, kAll));
  return DrawDebugText(p_x, p_y, 1.0f, 1.0f, p_colour, text, kAll) + 2;
}

// Sums cell widths at scale 1. Unlike DrawDebugText it makes the font if needed and gives a tab no
// width.
int32_t DebugTextWidth(const char* p_text, int32_t p_max_characters) {
  if (!UiSystem::Exists() || p_text == nullptr) return 0;
  LoadDebugFont();
  const DebugFont& font = Overlay().debug_font;
  int32_t width = 0;
  for (int32_t i = 0; i < p_max_characters && p_text[i] != '\0'; ++i)
    if (const DebugGlyph* glyph = GlyphOf(font, static_cast<unsigned char>(p_text[i]))) width += glyph->width;
  return width;
}

void DrawTextureGroupInfo() {
  Graphics* renderer = Graphics::Get();
  if (renderer == nullptr) return;
  graphics::TextureLoadManager& loads = renderer->texture_loads;
  const float line = float(DebugTextLineHeight());
  // A first pass finds the widest name, so the state column starts at the same x on each line.
  float name_column = 0;
  for (int32_t i = 0; i < loads.GroupCount(); ++i)
    name_column = std::max(name_column, float(DebugTextWidth(loads.Group(i)->name.c_str(), INT32_MAX)));
  float y = kInfoMargin;
  static_cast<void>(DrawDebugTextOutlined(kInfoMargin, y, kInfoOutline, kInfoTitleColour,
                                          "Texture groups: %d", loads.GroupCount()));
  for (int32_t i = 0; i < loads.GroupCount(); ++i) {
    // Stepping before drawing leaves the title its own line: with a line height of 15 the first
    // group is at 8 + 15 = 23.
    y += line;
    const graphics::TextureGroup& group = *loads.Group(i);
    const GroupStateRow& row = StateRowOf(loads.GetGroupStatus(i), group.failed);
    static_cast<void>(
        DrawDebugTextOutlined(kInfoMargin, y, kInfoOutline, row.colour, "%s", group.name.c_str()));
    static_cast<void>(DrawDebugTextOutlined(kInfoMargin + name_column + kInfoColumnGap, y, kInfoOutline,
                                            row.colour, "%s, %zu pages", row.label, group.textures.size()));
  }
}

int32_t DebugTextLineHeight() {
  if (!UiSystem::Exists()) return 0;
  LoadDebugFont();
  return Overlay().debug_font.line_height;
}

}  // namespace ui
