// The glyph cache: the grid of cells, eviction of the oldest cell, and rendering glyphs with
// FreeType into the CPU copy of the texture.
#include "runner/graphics/Glyph_Cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "runner/graphics/Font_Class.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace graphics {

namespace {

// The colour stays white at alpha 0 so that filtering across a glyph's edge fades the alpha
// without pulling in a dark fringe.
constexpr uint32_t kEmpty = 0x00FFFFFF;  // white, fully transparent

// The number of character codes of the face's current map.
size_t CharacterCount(FT_Face p_face) {
  // FreeType reports the end of the map with glyph index 0, so a face with an empty map counts 0.
  size_t count = 0;
  FT_UInt index = 0;
  for (FT_ULong code = FT_Get_First_Char(p_face, &index); index != 0;
       code = FT_Get_Next_Char(p_face, code, &index))
    ++count;
  return count;
}

// Coverage of pixel p_x of a bitmap row, by the bitmap's pixel mode; -1 for modes not read.
int32_t Coverage(const FT_Bitmap& p_bitmap, const uint8_t* p_row, uint32_t p_x) {
  // Packed modes hold their leftmost pixel in the highest bits. In mono, pixel 10 is bit 0x20 of
  // byte 1; the factors 85 and 17 stretch 0..3 and 0..15 to 0..255.
  switch (p_bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
      return (p_row[p_x >> 3] & (0x80 >> (p_x & 7))) != 0 ? 255 : 0;
    case FT_PIXEL_MODE_GRAY:
    case FT_PIXEL_MODE_LCD:
    case FT_PIXEL_MODE_LCD_V:
      return p_row[p_x];
    case FT_PIXEL_MODE_GRAY2:
      return ((p_row[p_x >> 2] >> (6 - 2 * (p_x & 3))) & 3) * 85;
    case FT_PIXEL_MODE_GRAY4:
      return ((p_row[p_x >> 1] >> (4 - 4 * (p_x & 1))) & 15) * 17;
    default:
      return -1;
  }
}

}  // namespace

bool GlyphCache::Create(Graphics& p_graphics, FT_FaceRec_* p_face, size_t p_glyph_count,
                        int32_t p_line_height, int32_t p_max_advance, int32_t p_page_size) {
  m_face = p_face;
  // The 4 is the padding of kPad pixels on both sides. With a line height and advance of 28 a cell
  // covers 32 * 32 = 1024 pixels; for 99 characters a 1024 page would hold 1024 cells, over the
  // limit of 400, so it is halved once to 512, which holds 256.
  const int64_t cell_area = int64_t{p_line_height + 4} * (p_max_advance + 4);
  const int64_t characters = 1 + int64_t(CharacterCount(p_face));
  int64_t width = std::max(p_page_size, 1);
  while (cell_area > 0 && width * width / cell_area > 4 * characters) width >>= 1;
  m_texture_page =
      p_graphics.texture_pages.CreateEmpty(int32_t(width), int32_t(width), false, false, kFormatRgba8);
  const TexturePage* page = m_texture_page >= 0 ? p_graphics.texture_pages.Find(m_texture_page) : nullptr;
  if (page == nullptr || page->texture == nullptr) {
    m_texture_page = -1;
    script::ReportRuntimeError("Couldn't initialise glyph cache due to missing texture");
    return false;
  }
  m_width = m_height = int32_t(width);
  // No grid exists yet: the first glyph rendered is larger than -1 and makes AddGlyph lay one out.
  m_cell_width = m_cell_height = -1;
  m_pixels.assign(size_t(m_width) * size_t(m_height), kEmpty);
  Upload(p_graphics, 0, 0, m_width, m_height);
  m_cell_of_glyph.assign(p_glyph_count, nullptr);
  return true;
}

// The glyphs belong to the font and outlive the cells, so their positions are set back to -1
// before the cells go.
void GlyphCache::Release(Graphics& p_graphics) {
  for (Cell& cell : m_cells) {
    if (cell.glyph != nullptr) cell.glyph->x = cell.glyph->y = -1;
  }
  m_cells.clear();
  std::fill(m_cell_of_glyph.begin(), m_cell_of_glyph.end(), nullptr);
  if (m_texture_page >= 0) p_graphics.texture_pages.Unload(m_texture_page);
  m_texture_page = -1;
}

void GlyphCache::Reset(Graphics& p_graphics) {
  // Draws still queued refer to the old cells' places in the texture and must go out before those
  // are reused.
  p_graphics.FlushBatch();
  for (Cell& cell : m_cells) {
    if (cell.glyph != nullptr) cell.glyph->x = cell.glyph->y = -1;
  }
  m_cells.clear();
  std::fill(m_cell_of_glyph.begin(), m_cell_of_glyph.end(), nullptr);
  if (m_cell_width <= 0 || m_cell_height <= 0) return;
  const int32_t step_x = m_cell_width + 2 * kPad;
  const int32_t step_y = m_cell_height + 2 * kPad;
  // A 256 pixel texture with cells of 20 by 28 has steps of 24 and 32, giving 8 rows of 10. At
  // least one cell is made even when it does not fit; AddGlyph catches that case.
  const int32_t count = std::max(1, (m_height / step_y) * (m_width / step_x));
  int32_t x = kPad;
  int32_t y = kPad;
  for (int32_t i = 0; i < count; ++i) {
    // AddGlyph takes cells from the back, so a new grid fills from its last cell towards its
    // first.
    m_cells.push_back({nullptr, x, y, 0});
    x += step_x;
    if (x > m_width - kPad - m_cell_width) {
      x = kPad;
      y += step_y;
    }
  }
}

// The stamp does not protect the cell from reuse; it tells AddGlyph whether queued draws may still
// need the old pixels.
void GlyphCache::Touch(size_t p_index, uint64_t p_frame) {
  if (p_index < m_cell_of_glyph.size() && m_cell_of_glyph[p_index] != nullptr)
    m_cell_of_glyph[p_index]->last_used = p_frame;
}

GlyphCache::Cell* GlyphCache::AddGlyph(Graphics& p_graphics, FontGlyph& p_glyph, size_t p_index,
                                       uint64_t p_frame, bool p_anti_aliased) {
  FT_Face face = m_face;
  bool rendered = false;
  int32_t top = 0;
  // A character the face lacks has index 0 and renders as the face's missing-glyph shape. Without
  // a face, or when loading fails, the glyph still gets a cell, left blank.
  if (face != nullptr && FT_Load_Glyph(face, FT_Get_Char_Index(face, p_glyph.ch), FT_LOAD_DEFAULT) == 0 &&
      FT_Render_Glyph(face->glyph, p_anti_aliased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
    rendered = true;
    if (m_sdf) static_cast<void>(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF));
    // FreeType's metrics are in 64ths of a pixel: an ascender of 1280 less a bearing of 960 puts
    // the glyph 5 rows down. A glyph rising above the ascender gives a negative number, held at 0
    // here and kept in yoffset below.
    const int32_t raw_top = Ceil26Dot6(face->size->metrics.ascender - face->glyph->metrics.horiBearingY);
    top = std::max(0, raw_top);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const int32_t needed = top + int32_t(bitmap.rows);
    // Cells only grow, and each growth evicts every glyph; the rendered bitmap stays in the face's
    // slot, untouched by Reset.
    if (int32_t(bitmap.width) > m_cell_width || needed > m_cell_height) {
      m_cell_width = std::max(m_cell_width, int32_t(bitmap.width));
      m_cell_height = std::max(m_cell_height, needed);
      Reset(p_graphics);
    }
  }
  // A blank glyph such as a space, if it comes first, gives a cell width of 0 and therefore no
  // grid.
  if (m_cells.empty()) return nullptr;
  // Splicing relinks the list node without moving the Cell, so the pointers in m_cell_of_glyph
  // stay valid.
  m_cells.splice(m_cells.begin(), m_cells, std::prev(m_cells.end()));
  Cell& cell = m_cells.front();
  if (cell.glyph != nullptr) {
    // The old glyph was drawn this frame, so its queued quads must be drawn before its pixels are
    // replaced.
    if (cell.last_used == p_frame) p_graphics.FlushBatch();
    cell.glyph->x = cell.glyph->y = -1;
    for (Cell*& owner : m_cell_of_glyph)
      if (owner == &cell) owner = nullptr;
  }
  cell.glyph = &p_glyph;
  cell.last_used = p_frame;
  p_glyph.x = int16_t(cell.x);
  p_glyph.y = int16_t(cell.y);
  if (p_index < m_cell_of_glyph.size()) m_cell_of_glyph[p_index] = &cell;

  const int32_t left = cell.x - kPad, region_top = cell.y - kPad;
  const int32_t width = m_cell_width + 2 * kPad, height = m_cell_height + 2 * kPad;
  // The glyph goes back to uncached here although a cell is returned, so a non-null result alone
  // does not mean it has pixels.
  if (left < 0 || region_top < 0 || left + width > m_width || region_top + height > m_height) {
    platform::DebugConsole().Output(
        "ERROR: Font cache too small for font glyph - cache size is %dx%d, glyph bounds are %d,%d to %d,%d\n",
        m_width, m_height, left, region_top, left + width, region_top + height);
    p_glyph.x = p_glyph.y = -1;
    return &cell;
  }
  // The padding is cleared too, so nothing of a larger former glyph shows beside a smaller one.
  for (int32_t row = 0; row < height; ++row)
    std::fill_n(m_pixels.begin() + (region_top + row) * m_width + left, width, kEmpty);
  if (rendered) {
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    p_glyph.width = int16_t(bitmap.width);
    p_glyph.shift = int16_t(Ceil26Dot6(slot->advance.x));
    p_glyph.offset = int16_t(Ceil26Dot6(slot->metrics.horiBearingX));
    const int32_t raw_top = Ceil26Dot6(face->size->metrics.ascender - slot->metrics.horiBearingY);
    if (raw_top < 0) p_glyph.yoffset = int16_t(raw_top);
    p_glyph.height = int16_t(top + int32_t(bitmap.rows));
    const int32_t rows = std::min(int32_t(bitmap.rows), m_cell_height - top);
    for (int32_t row = 0; row < rows; ++row) {
      // The pitch is the byte distance between rows and can differ from the width.
      const uint8_t* source = bitmap.buffer + int64_t{row} * bitmap.pitch;
      uint32_t* target = m_pixels.data() + size_t(cell.y + top + row) * size_t(m_width) + size_t(cell.x);
      for (uint32_t x = 0; x < bitmap.width && int32_t(x) < m_cell_width; ++x) {
        const int32_t coverage = Coverage(bitmap, source, x);
        if (coverage < 0) break;
        target[x] = 0x00FFFFFFu | (uint32_t(coverage) << 24);
      }
    }
  }
  Upload(p_graphics, left, region_top, width, height);
  return &cell;
}

void GlyphCache::Upload(Graphics& p_graphics, int32_t p_left, int32_t p_top, int32_t p_width,
                        int32_t p_height) {
  const TexturePage* page = p_graphics.texture_pages.Find(m_texture_page);
  if (page == nullptr || page->texture == nullptr) return;
  // The region is packed without gaps, so its rows are p_width apart while those of m_pixels are
  // m_width apart.
  std::vector<uint32_t> region(size_t(p_width) * size_t(p_height));
  for (int32_t row = 0; row < p_height; ++row)
    std::copy_n(m_pixels.begin() + (p_top + row) * m_width + p_left, p_width, region.begin() + row * p_width);
  p_graphics.WriteTextureRect(region.data(), page->texture, p_left, p_top, p_width, p_height);
}

}  // namespace graphics
