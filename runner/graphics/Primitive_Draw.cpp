// The draw state, the shapes, the user primitives and the clears.
#include "runner/graphics/Primitive_Draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/graphics/Graphics_Host.h"
#include "runner/script/Script.h"

namespace graphics {

namespace {

constexpr float kOffset = 1.0f;  // the primitive offset added to shape coordinates
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kPrimitiveWhite = 0xFFFFFF;
constexpr uint32_t kCornerRedBit = 0x1;
constexpr uint32_t kCornerBlueBit = 0x10000;
constexpr uint32_t kCornerBits = kCornerRedBit | kCornerBlueBit;

// A coordinate with no fractional part moves 0.01 on, so that the far edge covers its pixel.
float PastWhole(float p_value) {
  // A whole 21.0 becomes 21.01 while 20.5 stays as it is. The nudge goes towards larger values for
  // negative numbers too, so -3 becomes -2.99.
  return p_value == std::floor(p_value) ? p_value + 0.01f : p_value;
}

void CornerIdSet(uint32_t p_word, uint32_t out_colours[4]) {
  // All four corners start from one word and then differ only in bits 0 and 16. For 0xFFFFFFFF the
  // result is 0xFFFEFFFE, 0xFFFEFFFF, 0xFFFFFFFE and 0xFFFFFFFF.
  std::fill_n(out_colours, 4, p_word);
  ApplyCornerIds(out_colours);
}

}  // namespace

uint32_t AlphaToByte(float p_alpha) {
  // The clamp comes before the cast because converting a negative float to an unsigned integer is
  // undefined. The cast truncates, so 0.5 (127.5) gives 127 and only a full 1.0 gives 255.
  return uint32_t(std::clamp(p_alpha, 0.0f, 1.0f) * 255.0f);
}

void ApplyCornerIds(uint32_t io_colours[4]) {
  constexpr uint32_t kCornerIds[4] = {0, kCornerRedBit, kCornerBlueBit, kCornerRedBit | kCornerBlueBit};
  // Both marker bits are cleared before the number is put in, so low bits already present in the
  // colour cannot change the corner number. Green, alpha and the other red and blue bits pass
  // through.
  for (int corner = 0; corner < 4; ++corner)
    io_colours[corner] = (io_colours[corner] & ~kCornerBits) | kCornerIds[corner];
}

// The tables start as zeros, so they must be built for the default precision before any round
// shape is drawn. The white corner set must be filled here as well: the remembered white alpha
// starts at 1.0, so a first call of PrepareVertexColours with that alpha returns the set without
// refilling it.
DrawState::DrawState(Graphics& p_graphics) : m_graphics(p_graphics) {
  BuildTables();
  CornerIdSet(0xFFFFFFFF, m_white_corner);
}

void DrawState::SetAlpha(float p_alpha) {
  m_alpha = AlphaToByte(p_alpha);
  // The alpha byte and the top byte of the colour word change together; shapes read either one,
  // through WithAlpha or straight from m_colour.
  m_colour = m_alpha << 24 | (m_colour & 0xFFFFFF);
}

void DrawState::SetColourWord(uint32_t p_word) {
  m_colour = p_word;
  // The alpha byte is taken over from the word, so a later SetColour keeps this alpha.
  m_alpha = p_word >> 24;
}

void DrawState::SetCirclePrecision(int32_t p_sides) {
  // The upper limit keeps table indices within the arrays. The multiple of 4 lets the round
  // rectangle split the circle into four equal arcs and the filled ellipse pair its triangles into
  // quads. A request for 30 gives 28.
  m_precision = p_sides < 4 ? 4 : p_sides > kMaxCirclePrecision ? kMaxCirclePrecision : p_sides & ~3;
  BuildTables();
}

void DrawState::BuildTables() {
  // The loop includes m_precision itself, so the last entry repeats the first angle one full turn
  // later. Users of the tables can read entry i + 1 or k + 2 and close a circle without wrapping
  // the index. With 24 sides, entry 6 is 90 degrees and entry 24 is 360.
  for (int32_t i = 0; i <= m_precision; ++i) {
    const float angle = float(2 * i) * 3.1415927f / float(m_precision);
    m_cos[i] = std::cos(angle);
    m_sin[i] = std::sin(angle);
  }
}

// ---- Vertex writers ---------------------------------------------------------------------------

Vertex16* DrawState::Plain(int32_t p_type, uint32_t p_count) {
  return static_cast<Vertex16*>(
      m_graphics.batch.AllocVerts(p_type, m_graphics.textures.WhiteTexture(), sizeof(Vertex16), p_count));
}

Vertex24* DrawState::Textured(int32_t p_type, uint32_t p_count) {
  return static_cast<Vertex24*>(
      m_graphics.batch.AllocVerts(p_type, m_graphics.textures.WhiteTexture(), sizeof(Vertex24), p_count));
}

void DrawState::TexturedQuad(const float p_xy[8], const uint32_t p_colours[4]) {
  auto* out = static_cast<Vertex24*>(
      m_graphics.batch.AllocQuads(m_graphics.textures.WhiteTexture(), sizeof(Vertex24), 1));
  const float z = m_graphics.CurrentDrawDepth();
  // Colour i belongs to the coordinate pair i, so both arrays must run around the quad in the same
  // order.
  for (uint32_t i = 0; i < kQuadVertices; ++i)
    out[i] = Vertex24{0, 0, p_colours[i], p_xy[2 * i], p_xy[2 * i + 1], z};
}

// ---- Points and lines -------------------------------------------------------------------------

void DrawState::PointColour(float p_x, float p_y, uint32_t p_colour) {
  const float z = m_graphics.CurrentDrawDepth();
  *Plain(kPrimitivePointList, 1) = Vertex16{p_x + kOffset, p_y + kOffset, z, WithAlpha(p_colour)};
}

void DrawState::LineColour(float p_x1, float p_y1, float p_x2, float p_y2, uint32_t p_colour1,
                           uint32_t p_colour2) {
  const float z = m_graphics.CurrentDrawDepth();
  Vertex16* out = Plain(kPrimitiveLineList, 2);
  // Each end has its own colour, but the top byte of the colours passed in is dropped and the
  // current draw alpha takes its place.
  out[0] = Vertex16{p_x1 + kOffset, p_y1 + kOffset, z, WithAlpha(p_colour1)};
  out[1] = Vertex16{p_x2 + kOffset, p_y2 + kOffset, z, WithAlpha(p_colour2)};
}

void DrawState::LineWidthColour(float p_x1, float p_y1, float p_x2, float p_y2, float p_width,
                                uint32_t p_colour1, uint32_t p_colour2) {
  const float length = std::hypot(p_x2 - p_x1, p_y2 - p_y1);
  // A line with no length has no direction to widen along, and the divisions below would be by
  // zero.
  if (length == 0.0f) return;
  const float x1 = p_x1 + kOffset, y1 = p_y1 + kOffset, x2 = p_x2 + kOffset, y2 = p_y2 + kOffset;
  // (dx, dy) is the line's direction scaled to half the width, and (-dy, dx) is that vector turned
  // by a right angle. A line from (0, 0) to (10, 0) with width 4 gives dx = 2 and dy = 0, so the
  // box runs from x 1 to 11 and from y -1 to 3 once the offset is in.
  const float half = p_width * 0.5f;
  const float dx = (x2 - x1) * half / length;
  const float dy = (y2 - y1) * half / length;
  const uint32_t a = WithAlpha(p_colour1), b = WithAlpha(p_colour2);
  const float z = m_graphics.CurrentDrawDepth();
  // A triangle list shares no vertices, so the two corners on the diagonal are written twice.
  Vertex16* out = Plain(kPrimitiveTriangleList, 6);
  out[0] = Vertex16{x1 - dy, y1 + dx, z, a};
  out[1] = Vertex16{x2 - dy, y2 + dx, z, b};
  out[2] = Vertex16{x2 + dy, y2 - dx, z, b};
  out[3] = Vertex16{x2 + dy, y2 - dx, z, b};
  out[4] = Vertex16{x1 + dy, y1 - dx, z, a};
  out[5] = Vertex16{x1 - dy, y1 + dx, z, a};
}

void DrawState::LineStrip(const float* p_xy, uint32_t p_count) {
  if (p_count < 2) return;
  const float z = m_graphics.CurrentDrawDepth();
  Vertex16* out = Plain(kPrimitiveLineStrip, p_count);
  for (uint32_t i = 0; i < p_count; ++i) out[i] = Vertex16{p_xy[2 * i], p_xy[2 * i + 1], z, m_colour};
}

// ---- Rectangles -------------------------------------------------------------------------------

void DrawState::Rectangle(float p_x1, float p_y1, float p_x2, float p_y2, bool p_outline) {
  const uint32_t colours[4] = {m_colour, m_colour, m_colour, m_colour};
  RectangleColour(p_x1, p_y1, p_x2, p_y2, colours, p_outline);
}

void DrawState::RectangleColour(float p_x1, float p_y1, float p_x2, float p_y2, const uint32_t p_colours[4],
                                bool p_outline) {
  // Only the second corner gets the offset, and it gets it before the sorting. From 10 to 20, left
  // is 10 and right is 21, which PastWhole moves to 21.01. The colours follow the sorted corners:
  // the first one is top-left whichever way round the points were given.
  const float x2 = p_x2 + kOffset, y2 = p_y2 + kOffset;
  const float left = std::min(p_x1, x2), top = std::min(p_y1, y2);
  const float right = PastWhole(std::max(p_x1, x2)), bottom = PastWhole(std::max(p_y1, y2));
  const uint32_t c[4] = {WithAlpha(p_colours[0]), WithAlpha(p_colours[1]), WithAlpha(p_colours[2]),
                         WithAlpha(p_colours[3])};
  if (!p_outline) {
    const float xy[8] = {left, top, right, top, right, bottom, left, bottom};
    TexturedQuad(xy, c);
    return;
  }
  // The edge as a closed strip, then its corners as points.
  const float z = m_graphics.CurrentDrawDepth();
  const Vertex24 corners[4] = {{0, 0, c[0], left, top, z},
                               {0, 0, c[1], right, top, z},
                               {0, 0, c[2], right, bottom, z},
                               {0, 0, c[3], left, bottom, z}};
  Vertex24* strip = Textured(kPrimitiveLineStrip, 5);
  std::copy_n(corners, 4, strip);
  strip[4] = corners[0];
  std::copy_n(corners, 4, Textured(kPrimitivePointList, 4));
}

void DrawState::RoundRect(float p_x1, float p_y1, float p_x2, float p_y2, float p_rx, float p_ry,
                          bool p_outline) {
  RoundRectColour(p_x1, p_y1, p_x2, p_y2, p_rx, p_ry, m_colour, m_colour, p_outline);
}

void DrawState::RoundRectColour(float p_x1, float p_y1, float p_x2, float p_y2, float p_rx, float p_ry,
                                uint32_t p_centre, uint32_t p_edge, bool p_outline) {
  // Here both corners get the offset, after the sorting and the nudge. From 10 to 20 the edges are
  // 11 and 21.01.
  const float x1 = std::min(p_x1, p_x2) + kOffset, y1 = std::min(p_y1, p_y2) + kOffset;
  const float x2 = PastWhole(std::max(p_x1, p_x2)) + kOffset, y2 = PastWhole(std::max(p_y1, p_y2)) + kOffset;
  const float width = std::fabs(x2 - x1), height = std::fabs(y2 - y1);
  const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
  // p_rx and p_ry act as the full width and height of a corner's ellipse, since the arcs below use
  // half of them. Limiting them to the box keeps the arc centres from crossing. With width 100 and
  // p_rx 20, hw is 40 and the arc radius 10, which together reach the edge at 50.
  const float a = std::min(width, p_rx), b = std::min(height, p_ry);
  const float hw = width * 0.5f - a * 0.5f, hh = height * 0.5f - b * 0.5f;
  const int32_t n = m_precision, q = n / 4;
  // The arc centres are listed in the order in which the table's angles pass through the quarters:
  // both signs positive, x negative, both negative, y negative. Another order would pair an arc
  // with the wrong corner.
  const float corner_x[4] = {cx + hw, cx - hw, cx - hw, cx + hw};
  const float corner_y[4] = {cy + hh, cy + hh, cy - hh, cy - hh};
  const uint32_t centre = WithAlpha(p_centre), edge = WithAlpha(p_edge);
  const float z = m_graphics.CurrentDrawDepth();
  // The edge: four quarter arcs of q + 1 points each, closed by the first point again (n + 5).
  Vertex24 points[kMaxCirclePrecision + 5];
  uint32_t count = 0;
  for (int32_t arc = 0; arc < 4; ++arc) {
    // Both ends of each quarter are included, so a shared angle appears once for each of two
    // neighbouring corners. The segment between those two points is the straight side. With 24
    // sides there are 4 x 7 points, and the closing one makes 29.
    for (int32_t i = arc * q; i <= (arc + 1) * q; ++i) {
      points[count++] =
          Vertex24{0, 0, edge, corner_x[arc] + a * m_cos[i] * 0.5f, corner_y[arc] + b * m_sin[i] * 0.5f, z};
    }
  }
  points[count++] = points[0];
  if (p_outline) {
    std::copy_n(points, count, Textured(kPrimitiveLineStrip, count));
    return;
  }
  // Written straight into the batch: one triangle from the centre to each edge segment.
  Vertex24* out = Textured(kPrimitiveTriangleList, 3 * (count - 1));
  const Vertex24 middle{0, 0, centre, cx, cy, z};
  // Each step joins two neighbouring edge points, so 29 points give 28 triangles and 84 vertices,
  // matching the room asked for.
  for (uint32_t i = 0; i + 1 < count; ++i, out += 3) {
    out[0] = middle;
    out[1] = points[i];
    out[2] = points[i + 1];
  }
}

// ---- Ellipses ---------------------------------------------------------------------------------

void DrawState::Ellipse(float p_x1, float p_y1, float p_x2, float p_y2, bool p_outline) {
  EllipseColour(p_x1, p_y1, p_x2, p_y2, m_colour, m_colour, p_outline);
}

void DrawState::EllipseColour(float p_x1, float p_y1, float p_x2, float p_y2, uint32_t p_centre,
                              uint32_t p_edge, bool p_outline) {
  const float x1 = p_x1 + kOffset, y1 = p_y1 + kOffset, x2 = p_x2 + kOffset, y2 = p_y2 + kOffset;
  // The absolute values let the box corners come in either order. Both corners are shifted alike,
  // so the offset moves the centre but not the radius: from 10 to 30 the centre is 21 and the
  // radius 10.
  const float rx = std::fabs(x1 - x2) * 0.5f, ry = std::fabs(y1 - y2) * 0.5f;
  const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
  const uint32_t centre = WithAlpha(p_centre), edge = WithAlpha(p_edge);
  const auto n = uint32_t(m_precision);
  const float z = m_graphics.CurrentDrawDepth();
  GPUTexture* white = m_graphics.textures.WhiteTexture();
  // Written straight into the batch: a strip of n + 1 edge points, or the n triangles from the
  // centre as n / 2 quads of the quad batch (the precision is always a multiple of 4).
  if (p_outline) {
    // The extra point comes from the repeated last table entry and closes the outline. The stride
    // of 16 must stay equal to the size of Vertex16.
    auto* out = static_cast<Vertex16*>(m_graphics.batch.AllocVerts(kPrimitiveLineStrip, white, 16, n + 1));
    for (uint32_t i = 0; i <= n; ++i) out[i] = Vertex16{rx * m_cos[i] + cx, ry * m_sin[i] + cy, z, edge};
    return;
  }
  // A quad of the centre and edge points k, k + 1 and k + 2 is drawn as the triangles (centre,
  // k, k + 1) and (k + 1, k + 2, centre): the fan's triangles k and k + 1, turned the same way.
  // Each quad takes 4 vertices for the fan's 6.
  auto* out = static_cast<Vertex16*>(m_graphics.batch.AllocQuads(white, sizeof(Vertex16), n / 2));
  const Vertex16 middle{cx, cy, z, centre};
  Vertex16 first{rx * m_cos[0] + cx, ry * m_sin[0] + cy, z, edge};
  // The last round has k = n - 2 and reads table entry n, the repeat of the first angle, which
  // closes the shape.
  for (uint32_t k = 0; k < n; k += 2, out += kQuadVertices) {
    const Vertex16 second{rx * m_cos[k + 1] + cx, ry * m_sin[k + 1] + cy, z, edge};
    const Vertex16 third{rx * m_cos[k + 2] + cx, ry * m_sin[k + 2] + cy, z, edge};
    out[0] = middle;
    out[1] = first;
    out[2] = second;
    out[3] = third;
    // The end point of this quad is the start of the next, so neighbouring quads share exactly the
    // same edge point and leave no gap.
    first = third;
  }
}

// ---- Triangles, arrows, buttons, health bars ----------------------------------------------------

void DrawState::Triangle(float p_x1, float p_y1, float p_x2, float p_y2, float p_x3, float p_y3,
                         bool p_outline) {
  const uint32_t colours[3] = {m_colour, m_colour, m_colour};
  TriangleColour(p_x1, p_y1, p_x2, p_y2, p_x3, p_y3, colours, p_outline);
}

void DrawState::TriangleColour(float p_x1, float p_y1, float p_x2, float p_y2, float p_x3, float p_y3,
                               const uint32_t p_colours[3], bool p_outline) {
  const float z = m_graphics.CurrentDrawDepth();
  const Vertex24 corners[3] = {{0, 0, WithAlpha(p_colours[0]), p_x1 + kOffset, p_y1 + kOffset, z},
                               {0, 0, WithAlpha(p_colours[1]), p_x2 + kOffset, p_y2 + kOffset, z},
                               {0, 0, WithAlpha(p_colours[2]), p_x3 + kOffset, p_y3 + kOffset, z}};
  if (!p_outline) {
    std::copy_n(corners, 3, Textured(kPrimitiveTriangleList, 3));
    return;
  }
  // The first corner is repeated as a fourth point because a line strip does not close itself.
  Vertex24* strip = Textured(kPrimitiveLineStrip, 4);
  std::copy_n(corners, 3, strip);
  strip[3] = corners[0];
}

void DrawState::Arrow(float p_x1, float p_y1, float p_x2, float p_y2, float p_size) {
  const float length = std::hypot(p_x2 - p_x1, p_y2 - p_y1);
  if (length == 0.0f) return;
  // The head is never longer than the line, so it cannot reach back past the start point.
  const float s = std::min(length, p_size);
  const float dx = (p_x2 - p_x1) * s / length, dy = (p_y2 - p_y1) * s / length;
  Line(p_x1, p_y1, p_x2, p_y2);
  const float z = m_graphics.CurrentDrawDepth();
  Vertex24* head = Textured(kPrimitiveTriangleList, 3);
  // (dx, dy) runs along the line for the length of the head, and the base lies a third of that
  // length to each side. For a line from (0, 0) to (30, 0) with size 9, the tip is (30, 0) and the
  // base points are (21, 3) and (21, -3), before the offset. Line adds the same offset itself, so
  // head and shaft meet.
  head[0] = Vertex24{0, 0, m_colour, p_x2 - dx - dy / 3 + kOffset, p_y2 - dy + dx / 3 + kOffset, z};
  head[1] = Vertex24{0, 0, m_colour, p_x2 + kOffset, p_y2 + kOffset, z};
  head[2] = Vertex24{0, 0, m_colour, p_x2 - dx + dy / 3 + kOffset, p_y2 - dy - dx / 3 + kOffset, z};
}

void DrawState::Button(float p_x1, float p_y1, float p_x2, float p_y2, bool p_up) {
  // The first colour goes to the top-left half and the second to the bottom-right half. A raised
  // button is white above and grey below, and a pressed one swaps them.
  const uint32_t first = WithAlpha(p_up ? kPrimitiveWhite : kGrey),
                 second = WithAlpha(p_up ? kGrey : kPrimitiveWhite);
  const uint32_t c1[3] = {first, first, first}, c2[3] = {second, second, second};
  TriangleColour(p_x1, p_y1, p_x2, p_y1, p_x1, p_y2, c1, false);
  TriangleColour(p_x1, p_y2, p_x2, p_y1, p_x2, p_y2, c2, false);
  // The face in the draw colour is inset by 2 on each side and must come last, so that only a rim
  // of the two triangles stays visible.
  Rectangle(p_x1 + 2, p_y1 + 2, p_x2 - 2, p_y2 - 2, false);
}

void DrawState::Healthbar(float p_x1, float p_y1, float p_x2, float p_y2, float p_amount,
                          const uint32_t p_colours[4], int32_t p_direction, bool p_show_back,
                          bool p_show_border) {
  const uint32_t black[4] = {kBlack, kBlack, kBlack, kBlack};
  if (p_show_back) {
    const uint32_t back[4] = {p_colours[0], p_colours[0], p_colours[0], p_colours[0]};
    RectangleColour(p_x1, p_y1, p_x2, p_y2, back, false);
    if (p_show_border) RectangleColour(p_x1, p_y1, p_x2, p_y2, black, true);
  }
  const float amount = std::clamp(p_amount, 0.0f, 100.0f);
  // An empty bar stops here with at most its back and border drawn. Negative amounts have already
  // been clamped to 0 and end here too.
  if (amount == 0.0f) return;
  const float f = amount / 100.0f;
  float x1 = p_x1, y1 = p_y1, x2 = p_x2, y2 = p_y2;
  // One side of the box moves and the opposite side stays fixed. Direction 1 fills from the x2
  // side, 2 from the y1 side, 3 from the y2 side, and other values from the x1 side. With
  // direction 1, x from 0 to 200 and an amount of 25, x1 becomes 150.
  switch (p_direction) {
    case 1:
      x1 = x2 - (x2 - x1) * f;
      break;
    case 2:
      y2 = y1 + (y2 - y1) * f;
      break;
    case 3:
      y1 = y2 - (y2 - y1) * f;
      break;
    default:
      x2 = x1 + (x2 - x1) * f;
      break;
  }
  // The colour scale has two halves that meet at 50. An amount of 75 passes colours 2 and 3 with
  // weight 0.5, 25 passes colours 1 and 2 with weight 0.5, and exactly 50 takes the lower half
  // with weight 1.
  const uint32_t colour = amount > 50.0f ? MergeColour(p_colours[2], p_colours[3], (amount - 50.0f) / 50.0f)
                                         : MergeColour(p_colours[1], p_colours[2], amount / 50.0f);
  const uint32_t bar[4] = {colour, colour, colour, colour};
  RectangleColour(x1, y1, x2, y2, bar, false);
  // This border goes around the filled part, whereas the one above goes around the whole box.
  if (p_show_border) RectangleColour(x1, y1, x2, y2, black, true);
}

// ---- User primitives --------------------------------------------------------------------------

bool DrawState::PrimitiveBegin(int32_t p_kind, int32_t p_page, TPageEntry* p_entry) {
  // The builder is reset before the texture is checked, so a failed call leaves no vertices or
  // texture from the previous primitive behind.
  m_primitive_kind = p_kind;
  m_primitive_count = 0;
  m_primitive_entry = nullptr;
  m_primitive_page = -1;
  TexturePageTable& pages = m_graphics.texture_pages;
  if (p_entry != nullptr) {
    const TexturePage* page = pages.Get(p_entry->texture_page);
    if (page == nullptr) {
      script::ReportRuntimeError("Illegal texture supplied.");
      return false;
    }
    // Only the pointer is kept, and PrimitiveVertex reads the entry through it, so the entry must
    // stay alive until the last textured vertex is added.
    m_primitive_entry = p_entry;
    m_primitive_page = p_entry->texture_page;
    // The page size is a divisor in PrimitiveVertex, so a size of zero or less is replaced by 1.
    m_page_width = page->texture_width > 0 ? float(page->texture_width) : 1.0f;
    m_page_height = page->texture_height > 0 ? float(page->texture_height) : 1.0f;
    return true;
  }
  if (p_page == -1) return true;
  if (!pages.EnsureLoaded(p_page)) {
    script::ReportRuntimeError("Illegal texture supplied.");
    return false;
  }
  m_primitive_page = p_page;
  return true;
}

void DrawState::PrimitiveVertex(float p_x, float p_y, float p_u, float p_v, uint32_t p_colour_word,
                                bool p_textured) {
  // Vertices beyond the size of the builder are dropped without an error, and the ones already
  // collected are still drawn.
  if (m_primitive_count >= kPrimitiveBuilderVertices) return;
  float u = 0, v = 0;
  if (p_textured) {
    u = p_u;
    v = p_v;
    // With an entry, the coordinates are fractions of its rectangle and are turned into fractions
    // of the page. For x 64, width 32 and page width 256, a p_u of 0.5 gives (16 + 64) / 256 =
    // 0.3125. With a plain page they are used as given.
    if (const TPageEntry* entry = m_primitive_entry) {
      u = (p_u * float(entry->width) + float(entry->x)) / m_page_width;
      v = (p_v * float(entry->height) + float(entry->y)) / m_page_height;
    }
  }
  // The colour word is stored whole, with its own alpha rather than the draw alpha. The depth is
  // read for each vertex, so a depth change between calls shows within one primitive.
  m_primitive[m_primitive_count++] = Vertex24{u, v, p_colour_word, p_x, p_y, m_graphics.CurrentDrawDepth()};
}

void DrawState::PrimitiveEnd() {
  const int32_t n = m_primitive_count;
  // This counts complete shapes only to decide whether there is anything to draw; all n vertices
  // are then submitted. It is signed so that a strip with too few points gives zero or less: one
  // point in a line strip gives 0, and an empty triangle strip gives -2.
  int32_t whole = 0;
  switch (m_primitive_kind) {
    case kPrimitivePointList:
      whole = n;
      break;
    case kPrimitiveLineList:
      whole = n / 2;
      break;
    case kPrimitiveLineStrip:
      whole = n - 1;
      break;
    case kPrimitiveTriangleList:
      whole = n / 3;
      break;
    case kPrimitiveTriangleStrip:
    case kPrimitiveTriangleFan:
      whole = n - 2;
      break;
    default:
      return;
  }
  if (whole <= 0) return;
  // A primitive without a page is batched with a null texture, not with the white texture the
  // shapes use.
  GPUTexture* texture =
      m_primitive_page >= 0 ? m_graphics.texture_pages.GetNative(m_primitive_page) : nullptr;
  void* out = m_graphics.batch.AllocVerts(m_primitive_kind, texture, 24, uint32_t(n));
  // The batch can return null, in which case nothing is copied. The vertices stay in the builder
  // afterwards; PrimitiveBegin is what resets the count.
  if (out != nullptr) std::memcpy(out, m_primitive, sizeof(Vertex24) * size_t(n));
}

// ---- Clears -----------------------------------------------------------------------------------

void DrawState::Clear(uint32_t p_colour_word) {
  ClearExt(true, p_colour_word, true, 1.0f, true, 0);
}

void DrawState::ClearAlpha(uint32_t p_colour, float p_alpha) {
  // The alpha given here replaces the top byte of the colour; the draw alpha plays no part.
  ClearExt(true, (p_colour & 0xFFFFFF) | AlphaToByte(p_alpha) << 24, true, 1.0f, true, 0);
}

void DrawState::ClearDepth(float p_depth) {
  // The colour and stencil arguments are placeholders, since their flags are off.
  ClearExt(false, 0, true, p_depth, false, 0);
}

void DrawState::ClearStencil(int32_t p_stencil) {
  ClearExt(false, 0, false, 1.0f, true, p_stencil);
}

void DrawState::ClearExt(bool p_colour, uint32_t p_colour_word, bool p_depth, float p_depth_value,
                         bool p_stencil, int32_t p_stencil_value) {
  const uint32_t flags =
      (p_colour ? kClearColour : 0) | (p_depth ? kClearDepthBit : 0) | (p_stencil ? kClearStencilBit : 0);
  // Shapes drawn earlier may still be waiting in the batch. They must reach the target before the
  // clear, or they would appear on top of it. The flush happens even when no flag is set.
  m_graphics.FlushBatch();
  if (flags != 0) m_graphics.targets.Clear(p_colour_word, p_depth_value, p_stencil_value, flags);
}

// ---- Quad colours -----------------------------------------------------------------------------

const uint32_t* DrawState::PrepareVertexColours(uint32_t p_colour, float p_alpha) {
  const uint32_t alpha = uint32_t(std::clamp(int32_t(p_alpha * 255.0f), 0, 255));
  if ((p_colour & 0xFFFFFF) == kPrimitiveWhite) {
    // White is cached for the last alpha used, and differences up to 0.0001 reuse the stored
    // words. The stored alpha changes only on a refill, so a slow fade in tiny steps still
    // triggers one once the steps add up. Both sets are refilled together, so corner_id can be
    // switched without a rebuild.
    if (std::fabs(p_alpha - m_white_alpha) > 0.0001f) {
      m_white_alpha = p_alpha;
      std::fill_n(m_white_plain, 4, alpha << 24 | kPrimitiveWhite);
      CornerIdSet(alpha << 24 | kPrimitiveWhite, m_white_corner);
    }
    return corner_id ? m_white_corner : m_white_plain;
  }
  const uint32_t word = alpha << 24 | (p_colour & 0xFFFFFF);
  if (corner_id)
    CornerIdSet(word, m_quad_colours);
  else
    std::fill_n(m_quad_colours, 4, word);
  // The result points into this object, and the next call with a colour other than white
  // overwrites it. The white sets are likewise rewritten when their alpha changes, so a caller
  // that needs the colours for longer must copy them.
  return m_quad_colours;
}

}  // namespace graphics
