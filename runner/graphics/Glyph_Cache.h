#pragma once
// The glyph cache of a FreeType font: one square texture divided into a grid of equal cells,
// each holding one rendered glyph (plain coverage, or a distance field in SDF mode). A glyph is
// rendered into a cell the first time it is drawn; when every cell is taken, the cell assigned
// longest ago is given to the new glyph (using a glyph does not move its cell).
//
// Invariants: a glyph is in the cache exactly when its x and y are not -1, and they then equal
// its cell's; `m_cells` runs from the cell assigned most recently to the one assigned longest
// ago. A CPU copy of the texture's pixels is kept; only a changed cell is uploaded.
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

struct FT_FaceRec_;

namespace graphics {

class Graphics;
struct FontGlyph;

class GlyphCache {
 public:
  struct Cell {
    FontGlyph* glyph = nullptr;
    int32_t x = 0, y = 0;
    uint64_t last_used = 0;  // the frame the glyph was last drawn in
  };
  static constexpr int32_t kPad = 2;
  // The distance field's spread in pixels until the font that made the cache sets its own.
  static constexpr int32_t kDefaultSpread = 8;

  // Makes the cache texture for a face whose font has p_glyph_count glyphs (a line height of
  // p_line_height, a widest advance of p_max_advance pixels): halved from p_page_size while it
  // holds more than four cells for every character of the face. False without a texture.
  [[nodiscard]] bool Create(Graphics& p_graphics, FT_FaceRec_* p_face, size_t p_glyph_count,
                            int32_t p_line_height, int32_t p_max_advance, int32_t p_page_size);
  // Evicts every glyph and lays out a new grid for the current cell size (none while it is -1).
  void Reset(Graphics& p_graphics);
  // Renders p_glyph (index p_index of the font's glyphs) into a cell, taking the oldest cell,
  // and uploads the cell; the cell, or null while there is no grid to take one from.
  Cell* AddGlyph(Graphics& p_graphics, FontGlyph& p_glyph, size_t p_index, uint64_t p_frame,
                 bool p_anti_aliased);
  // Stamps the glyph's cell with the frame it is drawn in.
  void Touch(size_t p_index, uint64_t p_frame);

  void SetSDFMode(bool p_on) { m_sdf = p_on; }
  [[nodiscard]] bool SDFMode() const { return m_sdf; }
  int32_t applied_spread = kDefaultSpread;

  [[nodiscard]] FT_FaceRec_* Face() const { return m_face; }
  [[nodiscard]] int32_t TexturePageIndex() const { return m_texture_page; }
  [[nodiscard]] int32_t TextureWidth() const { return m_width; }
  [[nodiscard]] int32_t CellWidth() const { return m_cell_width; }
  [[nodiscard]] int32_t CellHeight() const { return m_cell_height; }
  [[nodiscard]] size_t CellCount() const { return m_cells.size(); }
  // The pixel at (x, y) of the CPU copy (red lowest, alpha highest).
  [[nodiscard]] uint32_t Pixel(int32_t p_x, int32_t p_y) const {
    return m_pixels[size_t(p_y) * size_t(m_width) + size_t(p_x)];
  }
  void ForgetFace() { m_face = nullptr; }
  void Release(Graphics& p_graphics);

 private:
  void Upload(Graphics& p_graphics, int32_t p_left, int32_t p_top, int32_t p_width, int32_t p_height);

  FT_FaceRec_* m_face = nullptr;
  int32_t m_texture_page = -1;
  int32_t m_width = 0, m_height = 0;
  int32_t m_cell_width = -1, m_cell_height = -1;
  bool m_sdf = false;
  std::list<Cell> m_cells;
  std::vector<Cell*> m_cell_of_glyph;
  std::vector<uint32_t> m_pixels;
};

}  // namespace graphics
