#pragma once
// The draw state and the immediate-mode shapes: the draw colour and alpha, the circle precision
// with its cosine and sine tables, points, lines, rectangles, round rectangles, ellipses and
// circles, triangles, arrows, buttons, health bars, the user-built primitives, the clears of the
// render target, and the per-corner colours of textured quads.
//
// Every shape is appended to the vertex batch at the current draw depth, drawn with the white
// texture; nothing is drawn at once. Shape coordinates get the primitive offset of 1 pixel where
// each routine says (so that integer coordinates cover whole pixels); user primitives get none.
//
// Invariant: the top byte of the draw colour word always equals the alpha byte.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/graphics/Vertex_Batch.h"

namespace graphics {

class Graphics;
struct TPageEntry;

inline constexpr int32_t kPrimitiveBuilderVertices = 1001;
inline constexpr int32_t kMaxCirclePrecision = 64;

// Colours are BGR words (red lowest); alphas reals 0..1 (clamped, x 255, truncated).
[[nodiscard]] uint32_t AlphaToByte(float p_alpha);
// Puts each corner's number of a quad's four colours (top-left, top-right, bottom-right,
// bottom-left) into the low bit of red (bit 0) and of blue (bit 16): 0, 1, 2 and 3.
void ApplyCornerIds(uint32_t io_colours[4]);
[[nodiscard]] constexpr uint32_t PackColourRGB(int32_t p_red, int32_t p_green, int32_t p_blue) {
  return uint32_t(p_red & 255) | uint32_t(p_green & 255) << 8 | uint32_t(p_blue & 255) << 16;
}

class DrawState {
 public:
  explicit DrawState(Graphics& p_graphics);

  // ---- State --------------------------------------------------------------------------------
  void SetColour(uint32_t p_colour) { m_colour = m_alpha << 24 | (p_colour & 0xFFFFFF); }
  void SetAlpha(float p_alpha);
  // Sets the whole word, alpha byte included.
  void SetColourWord(uint32_t p_word);
  [[nodiscard]] uint32_t ColourWord() const { return m_colour; }
  [[nodiscard]] float Alpha() const { return float(m_alpha) / 255.0f; }
  [[nodiscard]] uint32_t AlphaByte() const { return m_alpha; }
  // Below 4 gives 4, above 64 gives 64, else rounded down to a multiple of 4.
  void SetCirclePrecision(int32_t p_sides);
  [[nodiscard]] int32_t CirclePrecision() const { return m_precision; }
  bool corner_id = false;
  // Switches the drawing built-ins keep for the frame loop and the sprite drawing.
  bool draw_event_enabled = true;
  bool svg_aa = false;
  bool swf_aa = false;
  float svg_aa_level = 1.0f;
  float swf_aa_level = 1.0f;
  bool skeleton_blend_modes = false;

  // ---- Shapes -------------------------------------------------------------------------------
  void Point(float p_x, float p_y) { PointColour(p_x, p_y, m_colour); }
  void PointColour(float p_x, float p_y, uint32_t p_colour);
  void Line(float p_x1, float p_y1, float p_x2, float p_y2) {
    LineColour(p_x1, p_y1, p_x2, p_y2, m_colour, m_colour);
  }
  void LineColour(float p_x1, float p_y1, float p_x2, float p_y2, uint32_t p_colour1, uint32_t p_colour2);
  void LineWidth(float p_x1, float p_y1, float p_x2, float p_y2, float p_width) {
    LineWidthColour(p_x1, p_y1, p_x2, p_y2, p_width, m_colour, m_colour);
  }
  void LineWidthColour(float p_x1, float p_y1, float p_x2, float p_y2, float p_width, uint32_t p_colour1,
                       uint32_t p_colour2);
  void Rectangle(float p_x1, float p_y1, float p_x2, float p_y2, bool p_outline);
  // Colours top-left, top-right, bottom-right, bottom-left.
  void RectangleColour(float p_x1, float p_y1, float p_x2, float p_y2, const uint32_t p_colours[4],
                       bool p_outline);
  void RoundRect(float p_x1, float p_y1, float p_x2, float p_y2, float p_rx, float p_ry, bool p_outline);
  void RoundRectColour(float p_x1, float p_y1, float p_x2, float p_y2, float p_rx, float p_ry,
                       uint32_t p_centre, uint32_t p_edge, bool p_outline);
  void Ellipse(float p_x1, float p_y1, float p_x2, float p_y2, bool p_outline);
  void EllipseColour(float p_x1, float p_y1, float p_x2, float p_y2, uint32_t p_centre, uint32_t p_edge,
                     bool p_outline);
  void Circle(float p_x, float p_y, float p_radius, bool p_outline) {
    Ellipse(p_x - p_radius, p_y - p_radius, p_x + p_radius, p_y + p_radius, p_outline);
  }
  void CircleColour(float p_x, float p_y, float p_radius, uint32_t p_centre, uint32_t p_edge,
                    bool p_outline) {
    EllipseColour(p_x - p_radius, p_y - p_radius, p_x + p_radius, p_y + p_radius, p_centre, p_edge,
                  p_outline);
  }
  void Triangle(float p_x1, float p_y1, float p_x2, float p_y2, float p_x3, float p_y3, bool p_outline);
  void TriangleColour(float p_x1, float p_y1, float p_x2, float p_y2, float p_x3, float p_y3,
                      const uint32_t p_colours[3], bool p_outline);
  void Arrow(float p_x1, float p_y1, float p_x2, float p_y2, float p_size);
  void Button(float p_x1, float p_y1, float p_x2, float p_y2, bool p_up);
  // One line strip through p_count points (x, y pairs), in the draw colour at the draw depth, with
  // no primitive offset; nothing for fewer than 2 points.
  void LineStrip(const float* p_xy, uint32_t p_count);
  // p_colours: back, at 0, at 50, at 100.
  void Healthbar(float p_x1, float p_y1, float p_x2, float p_y2, float p_amount, const uint32_t p_colours[4],
                 int32_t p_direction, bool p_show_back, bool p_show_border);

  // ---- User primitives ----------------------------------------------------------------------
  // p_page: a texture page index (-1 none) unless p_entry is given. False after "Illegal texture
  // supplied." (the kind is kept, no vertices, no texture).
  bool PrimitiveBegin(int32_t p_kind, int32_t p_page, TPageEntry* p_entry);
  void PrimitiveVertex(float p_x, float p_y, float p_u, float p_v, uint32_t p_colour_word, bool p_textured);
  void PrimitiveEnd();
  [[nodiscard]] int32_t PrimitiveCount() const { return m_primitive_count; }

  // ---- Clears (flush first) -----------------------------------------------------------------
  void Clear(uint32_t p_colour_word);
  void ClearAlpha(uint32_t p_colour, float p_alpha);
  void ClearDepth(float p_depth);
  void ClearStencil(int32_t p_stencil);
  void ClearExt(bool p_colour, uint32_t p_colour_word, bool p_depth, float p_depth_value, bool p_stencil,
                int32_t p_stencil_value);

  // Four vertex colours (top-left, top-right, bottom-right, bottom-left) for a textured quad;
  // with the corner-id flag the low bits of red and blue carry the corner number.
  [[nodiscard]] const uint32_t* PrepareVertexColours(uint32_t p_colour, float p_alpha);

 private:
  [[nodiscard]] uint32_t WithAlpha(uint32_t p_colour) const { return m_alpha << 24 | (p_colour & 0xFFFFFF); }
  // Room in the batch for p_count untextured (16-byte) or textured (24-byte) vertices drawn with
  // the white texture; the shapes write their vertices straight into it.
  [[nodiscard]] Vertex16* Plain(int32_t p_type, uint32_t p_count);
  [[nodiscard]] Vertex24* Textured(int32_t p_type, uint32_t p_count);
  // One quad, corners in order around it, with the white texture: 4 vertices of the quad batch.
  void TexturedQuad(const float p_xy[8], const uint32_t p_colours[4]);
  void BuildTables();

  Graphics& m_graphics;
  // White at start-up: the 3D built-ins' registration sets the draw colour so, and it runs before
  // the renderer exists, so the renderer starts where that setting leaves it.
  uint32_t m_colour = 0xFFFFFFFF;
  uint32_t m_alpha = 255;
  int32_t m_precision = 24;
  float m_cos[kMaxCirclePrecision + 1] = {};
  float m_sin[kMaxCirclePrecision + 1] = {};
  // The white quad colours for the last alpha given.
  float m_white_alpha = 1.0f;
  uint32_t m_white_plain[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  uint32_t m_white_corner[4] = {};
  uint32_t m_quad_colours[4] = {};
  // The primitive builder.
  int32_t m_primitive_kind = 0;
  int32_t m_primitive_page = -1;
  TPageEntry* m_primitive_entry = nullptr;
  float m_page_width = 1.0f;
  float m_page_height = 1.0f;
  int32_t m_primitive_count = 0;
  Vertex24 m_primitive[kPrimitiveBuilderVertices] = {};
};

}  // namespace graphics
