// Vector sprites drawn into the vertex batch: a frame's display objects (kind 1) or the shape list
// (kind 3), each subshape's fill and line triangles (solid, gradient or bitmap) with the draw colour
// and the object's colour transform, the fringes when anti-aliasing is on, clip layers on the stencil, and
// the tiled form.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "runner/sprite/Sprite_Main.h"
#include "runner/sprite/Sprite_Vector.h"

namespace sprite {

namespace {

constexpr float kTwipScale = 0.05f;
constexpr float kRadiansPerDegree = 3.14159265f / 180.0f;
constexpr int32_t kIdentityMultiplier[4] = {255, 255, 255, 255};
constexpr int32_t kZeroAdder[4] = {0, 0, 0, 0};

// x' = m00 x + m10 y + m30, y' = m01 x + m11 y + m31.
struct Affine {
  float m00 = 1, m10 = 0, m30 = 0, m01 = 0, m11 = 1, m31 = 0;

  static Affine From(const float p_m[6]) { return {p_m[0], p_m[1], p_m[2], p_m[3], p_m[4], p_m[5]}; }
  void Apply(float p_x, float p_y, float* out_x, float* out_y) const {
    *out_x = m00 * p_x + m10 * p_y + m30;
    *out_y = m01 * p_x + m11 * p_y + m31;
  }
  // This map, then p_next.
  [[nodiscard]] Affine Then(const Affine& p_next) const {
    Affine r;
    r.m00 = p_next.m00 * m00 + p_next.m10 * m01;
    r.m10 = p_next.m00 * m10 + p_next.m10 * m11;
    r.m30 = p_next.m00 * m30 + p_next.m10 * m31 + p_next.m30;
    r.m01 = p_next.m01 * m00 + p_next.m11 * m01;
    r.m11 = p_next.m01 * m10 + p_next.m11 * m11;
    r.m31 = p_next.m01 * m30 + p_next.m11 * m31 + p_next.m31;
    return r;
  }
};

// The placement of a drawn frame: origin, scale, rotation (counter-clockwise on screen), position.
Affine FramePlacement(float p_x_origin, float p_y_origin, float p_unit, float p_x, float p_y, float p_xscale,
                      float p_yscale, float p_angle) {
  const float c = std::cos(p_angle * kRadiansPerDegree), s = std::sin(p_angle * kRadiansPerDegree);
  const Affine origin{1, 0, -p_x_origin / p_unit, 0, 1, -p_y_origin / p_unit};
  const Affine scale{p_xscale * p_unit, 0, 0, 0, p_yscale * p_unit, 0};
  const Affine turn{c, s, 0, -s, c, 0};
  const Affine move{1, 0, p_x, 0, 1, p_y};
  return origin.Then(scale).Then(turn).Then(move);
}

// The draw colour's vector (red, green, blue, alpha byte) and an object's colour transform, and
// the scratch table a part's points are transformed into (one for the frame's draw).
struct Tint {
  int32_t draw[4];
  const int32_t* multiplier;
  const int32_t* adder;
  const int32_t* fringe_adder;
  std::vector<graphics::Vertex24>* scratch;
};

uint32_t Transform(uint32_t p_colour, const int32_t* p_draw, const int32_t* p_multiplier,
                   const int32_t* p_adder) {
  uint32_t out = 0;
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t c1 = (int32_t(p_colour >> (8 * k) & 0xFF) * p_draw[k]) >> 8;
    out |= uint32_t(std::clamp(((p_multiplier[k] * c1) >> 8) + p_adder[k], 0, 255)) << (8 * k);
  }
  return out;
}

// A texture for a part: white for colours alone, or a gradient's ramp with the map from shape
// points to its coordinates.
struct Paint {
  graphics::GPUTexture* texture = nullptr;
  Affine uv{0, 0, 0, 0, 0, 0};
};

// A part of this many triangle indices or more is drawn through its indices in a draw of its own
// (its points written once); smaller ones join the batch as list vertices, many parts a draw.
constexpr size_t kIndexedMeshIndices = 1536;

// One part of a subshape: its triangles, then (anti-aliasing on) each pair of fringe edges as a
// quad from the inner vertices to their outer points, widened by p_fringe.
void DrawMesh(graphics::Graphics& r_graphics, const VectorMesh& p_mesh, uint32_t p_colour,
              const std::vector<uint32_t>* p_colours, const Affine& p_at, const Tint& p_tint, float p_fringe,
              const Paint& p_paint = {}) {
  if (p_mesh.skipped || p_mesh.triangles.empty()) return;
  graphics::GPUTexture* texture =
      p_paint.texture != nullptr ? p_paint.texture : r_graphics.textures.WhiteTexture();
  const float z = r_graphics.CurrentDrawDepth();
  auto colour_of = [&](uint16_t p_index) {
    return p_colours != nullptr && !p_colours->empty() ? (*p_colours)[p_index] : p_colour;
  };
  auto at = [&](float p_x, float p_y, uint32_t p_word) {
    graphics::Vertex24 out{0, 0, p_word, 0, 0, z};
    p_at.Apply(p_x, p_y, &out.x, &out.y);
    p_paint.uv.Apply(p_x, p_y, &out.u, &out.v);
    return out;
  };
  auto vertex = [&](uint16_t p_index) {
    return at(p_mesh.points[2 * size_t(p_index)], p_mesh.points[2 * size_t(p_index) + 1],
              Transform(colour_of(p_index), p_tint.draw, p_tint.multiplier, p_tint.adder));
  };
  // Each point once through the maps, then the triangles drawn from the table.
  std::vector<graphics::Vertex24>& table = *p_tint.scratch;
  table.resize(p_mesh.PointCount());
  for (size_t i = 0; i < table.size(); ++i) table[i] = vertex(uint16_t(i));
  if (p_mesh.triangles.size() >= kIndexedMeshIndices) {
    r_graphics.batch.DrawIndexedTriangles(texture, table.data(), uint32_t(table.size()),
                                          p_mesh.triangles.data(), uint32_t(p_mesh.triangles.size()));
  } else {
    auto* out = static_cast<graphics::Vertex24*>(r_graphics.batch.AllocVerts(
        graphics::kPrimitiveTriangleList, texture, 24, uint32_t(p_mesh.triangles.size())));
    for (uint16_t index : p_mesh.triangles) *out++ = table[index];
  }
  if (p_fringe <= 0.0f || p_mesh.fringe_edges.size() < 4) return;
  const int32_t fringe_draw[4] = {p_tint.draw[0], p_tint.draw[1], p_tint.draw[2], 0};
  auto outer = [&](uint16_t p_inner, uint16_t p_outer) {
    const float ix = p_mesh.points[2 * size_t(p_inner)], iy = p_mesh.points[2 * size_t(p_inner) + 1];
    const float ox = p_mesh.fringe_points[2 * size_t(p_outer)],
                oy = p_mesh.fringe_points[2 * size_t(p_outer) + 1];
    return at(ix + (ox - ix) * p_fringe, iy + (oy - iy) * p_fringe,
              Transform(colour_of(p_inner), fringe_draw, p_tint.multiplier, p_tint.fringe_adder));
  };
  const size_t quads = p_mesh.fringe_edges.size() / 4;
  const size_t quads_per_run = graphics::kMaxBatchVertices / 6;
  for (size_t first = 0; first < quads; first += quads_per_run) {
    const size_t count = std::min(quads_per_run, quads - first);
    auto* out = static_cast<graphics::Vertex24*>(
        r_graphics.batch.AllocVerts(graphics::kPrimitiveTriangleList, texture, 24, uint32_t(count * 6)));
    for (size_t q = first; q < first + count; ++q) {
      const uint16_t* e = &p_mesh.fringe_edges[q * 4];  // inner 0, outer 0, inner 1, outer 1
      const graphics::Vertex24 a = table[e[0]], b = table[e[2]], c = outer(e[2], e[3]), d = outer(e[0], e[1]);
      for (const graphics::Vertex24& v : {a, b, c, a, c, d}) *out++ = v;
    }
  }
}

// Stage 0's addressing (both axes) and, when given, its filtering for the scope; what they were
// comes back after.
class SamplerScope {
 public:
  static constexpr uint32_t kAddressWrap = 0;
  static constexpr uint32_t kAddressClamp = 3;
  static constexpr uint32_t kFilterPoint = 0;
  static constexpr uint32_t kFilterLinear = 1;

  SamplerScope(graphics::Graphics& r_graphics, uint32_t p_address, std::optional<uint32_t> p_filter = {})
      : m_graphics(r_graphics) {
    r_graphics.FlushBatch();
    for (size_t i = 0; i < std::size(kStates); ++i)
      m_saved[i] = r_graphics.render_states.GetSamplerState(0, kStates[i]);
    const uint32_t filter = p_filter.value_or(m_saved[2]);
    const uint32_t values[] = {p_address, p_address, filter, p_filter.value_or(m_saved[3])};
    for (size_t i = 0; i < std::size(kStates); ++i)
      r_graphics.render_states.SetSamplerState(0, kStates[i], values[i]);
  }
  ~SamplerScope() {
    m_graphics.FlushBatch();
    for (size_t i = 0; i < std::size(kStates); ++i)
      m_graphics.render_states.SetSamplerState(0, kStates[i], m_saved[i]);
  }
  SamplerScope(const SamplerScope&) = delete;
  SamplerScope& operator=(const SamplerScope&) = delete;

 private:
  static constexpr int kStates[] = {graphics::kSsAddressU, graphics::kSsAddressV, graphics::kSsMagFilter,
                                    graphics::kSsMinFilter};
  graphics::Graphics& m_graphics;
  uint32_t m_saved[std::size(kStates)] = {};
};

// The side of the square a gradient's fill matrix maps onto its ramp, in twentieths of a pixel.
constexpr float kGradientHalfSide = 16384.0f;
constexpr int32_t kLinearRampWidth = 256;
constexpr int32_t kRadialRampSide = 64;
constexpr int32_t kRadialRampCentre = 31;

// The gradient's ramp page, made at its first draw: 256 x 1 along a linear gradient, 64 x 64
// around a radial one's centre.
graphics::GPUTexture* RampTexture(graphics::Graphics& r_graphics, const VectorData& p_data,
                                  const VectorFill& p_fill) {
  if (p_fill.ramp_page < 0) {
    std::vector<uint32_t> pixels;
    int32_t width = kLinearRampWidth, height = 1;
    if (p_fill.gradient_kind == 1) {
      width = height = kRadialRampSide;
      for (int32_t y = -kRadialRampCentre; y < kRadialRampSide - kRadialRampCentre; ++y)
        for (int32_t x = -kRadialRampCentre; x < kRadialRampSide - kRadialRampCentre; ++x)
          pixels.push_back(VectorGradientColour(
              p_fill, int32_t(std::sqrt(float(x * x + y * y)) / float(kRadialRampCentre) * 255.0f)));
    } else {
      for (int32_t i = 0; i < kLinearRampWidth; ++i) pixels.push_back(VectorGradientColour(p_fill, i));
    }
    p_fill.ramp_page = r_graphics.texture_pages.CreateFromPixels(width, height, pixels.data(),
                                                                 pixels.size() * 4, graphics::kFormatRgba8);
    if (p_fill.ramp_page >= 0) p_data.made_pages.push_back(p_fill.ramp_page);
  }
  const graphics::TexturePage* page = r_graphics.texture_pages.Get(p_fill.ramp_page);
  return page != nullptr ? page->texture : nullptr;
}

// Shape points to a bitmap's pixels: the inverse of the fill matrix (which places the bitmap's
// pixels in the shape).
Affine InverseFill(const VectorFill& p_fill) {
  const Affine fill = Affine::From(p_fill.matrix);
  const float det = fill.m00 * fill.m11 - fill.m10 * fill.m01;
  if (det == 0.0f) return {0, 0, 0, 0, 0, 0};
  return {fill.m11 / det,  -fill.m10 / det, (fill.m10 * fill.m31 - fill.m11 * fill.m30) / det,
          -fill.m01 / det, fill.m00 / det,  (fill.m01 * fill.m30 - fill.m00 * fill.m31) / det};
}

// Shape points to ramp coordinates: through the inverse of the fill matrix into the gradient's
// square, then across the ramp (linear) or out from its centre (radial).
Affine RampMap(const VectorFill& p_fill) {
  const Affine inverse = InverseFill(p_fill);
  if (p_fill.gradient_kind == 1) {
    const float scale = float(kRadialRampCentre) / (kGradientHalfSide * float(kRadialRampSide));
    const float centre = (float(kRadialRampCentre) + 0.5f) / float(kRadialRampSide);
    return inverse.Then({scale, 0, centre, 0, scale, centre});
  }
  return inverse.Then({0.5f / kGradientHalfSide, 0, 0.5f, 0, 0, 0.5f});
}

// An embedded bitmap's page, decoded at its first draw (a bitmap that does not decode says why
// once and draws nothing).
graphics::TexturePage* EmbeddedPage(graphics::Graphics& r_graphics, const VectorData& p_data,
                                    const VectorItem& p_item) {
  if (!p_item.decode_tried) {
    p_item.decode_tried = true;
    graphics::ImageResult<graphics::DecodedImage> decoded = DecodeVectorBitmap(p_item, p_data.shared);
    if (decoded.Ok()) {
      const graphics::DecodedImage& image = *decoded.value;
      p_item.page = r_graphics.texture_pages.CreateFromPixels(image.width, image.height, image.pixels.data(),
                                                              image.pixels.size(), graphics::kFormatRgba8);
      if (p_item.page >= 0) p_data.made_pages.push_back(p_item.page);
    } else {
      platform::DebugConsole().Output("Vector bitmap %d does not decode: %s\n", p_item.id,
                                      decoded.error.c_str());
    }
  }
  return p_item.page >= 0 ? r_graphics.texture_pages.Get(p_item.page) : nullptr;
}

// A whole page's texture, its pixels spread over p_width x p_height bitmap pixels.
std::optional<Paint> PagePaint(const graphics::TexturePage* p_page, int32_t p_width, int32_t p_height,
                               const VectorFill& p_fill) {
  if (p_page == nullptr || p_page->texture == nullptr || p_width <= 0 || p_height <= 0) return {};
  return Paint{p_page->texture,
               InverseFill(p_fill).Then({1.0f / float(p_width), 0, 0, 0, 1.0f / float(p_height), 0})};
}

// The entry's untrimmed image (its trimmed margins transparent, its region at its drawn size) as
// a page of its own, made at the entry's first fill; -1 when its texels cannot be read.
int32_t MakeEntryPage(graphics::Graphics& r_graphics, const graphics::TPageEntry& p_entry,
                      graphics::GPUTexture& r_texture) {
  const int32_t width = p_entry.full_width, height = p_entry.full_height;
  if (r_texture.format != graphics::kFormatRgba8 || width <= 0 || height <= 0 || p_entry.width <= 0 ||
      p_entry.height <= 0)
    return -1;
  const std::vector<uint8_t> region =
      r_graphics.ReadTextureRect(&r_texture, p_entry.x, p_entry.y, p_entry.width, p_entry.height);
  if (region.size() != size_t(p_entry.width) * size_t(p_entry.height) * 4) return -1;
  std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
  for (int32_t row = 0; row < p_entry.crop_height; ++row) {
    const int32_t y = p_entry.y_offset + row;
    if (y < 0 || y >= height) continue;
    const size_t source_row = size_t(row) * size_t(p_entry.height) / size_t(p_entry.crop_height);
    for (int32_t column = 0; column < p_entry.crop_width; ++column) {
      const int32_t x = p_entry.x_offset + column;
      if (x < 0 || x >= width) continue;
      const size_t source = source_row * size_t(p_entry.width) +
                            size_t(column) * size_t(p_entry.width) / size_t(p_entry.crop_width);
      std::memcpy(&pixels[size_t(y) * size_t(width) + size_t(x)], &region[source * 4], 4);
    }
  }
  return r_graphics.texture_pages.CreateFromPixels(width, height, pixels.data(), pixels.size() * 4,
                                                   graphics::kFormatRgba8);
}

// The page an entry's fill samples and the entry's map onto it: the entry's own page when it
// shares its page with others (made once), else its page with its region folded in.
std::optional<Paint> EntryPaint(graphics::Graphics& r_graphics, const VectorData& p_data,
                                graphics::TPageEntry* p_entry, const VectorFill& p_fill) {
  graphics::EntryQuad quad;
  if (r_graphics.texture_pages.EntryQuadAt(p_entry, &quad) == nullptr || quad.texture == nullptr) return {};
  const bool whole_page = p_entry->x == 0 && p_entry->y == 0 && p_entry->width == quad.texture->width &&
                          p_entry->height == quad.texture->height && p_entry->x_offset == 0 &&
                          p_entry->y_offset == 0 && p_entry->crop_width == p_entry->full_width &&
                          p_entry->crop_height == p_entry->full_height;
  if (!whole_page) {
    auto own = std::find_if(p_data.entry_pages.begin(), p_data.entry_pages.end(),
                            [&](const VectorEntryPage& p_made) { return p_made.entry == p_entry; });
    if (own == p_data.entry_pages.end()) {
      const int32_t page = MakeEntryPage(r_graphics, *p_entry, *quad.texture);
      if (page >= 0) p_data.made_pages.push_back(page);
      own = p_data.entry_pages.insert(own, {p_entry, page});
    }
    if (own->page >= 0)
      return PagePaint(r_graphics.texture_pages.Get(own->page), p_entry->full_width, p_entry->full_height,
                       p_fill);
  }
  // The cropped region's pixels onto its texels.
  const float across = (quad.u1 - quad.u0) / (quad.right - quad.left);
  const float down = (quad.v1 - quad.v0) / (quad.bottom - quad.top);
  return Paint{quad.texture, InverseFill(p_fill).Then({across, 0, quad.u0 - quad.left * across, 0, down,
                                                       quad.v0 - quad.top * down})};
}

// A bitmap fill's texture and the map from shape points to its coordinates: an entry of the
// sprite's frame list or an embedded bitmap's page; white, unmapped, for a fill whose bitmap is
// not among the items. None when the texture cannot be had.
std::optional<Paint> BitmapPaint(graphics::Graphics& r_graphics, const CSprite& p_sprite,
                                 const VectorFill& p_fill) {
  const VectorData& data = *p_sprite.vector;
  int32_t entry = p_fill.bitmap_id;  // the shape list names frame entries
  if (p_sprite.kind == SpriteKind::Swf) {
    if (p_fill.bitmap_item < 0) return Paint{};
    const VectorItem& item = data.items[size_t(p_fill.bitmap_item)];
    entry = item.texture_reference;
    if (entry < 0) {
      const graphics::TexturePage* page = EmbeddedPage(r_graphics, data, item);
      return PagePaint(page, page != nullptr ? page->width : 0, page != nullptr ? page->height : 0, p_fill);
    }
  }
  if (entry < 0 || size_t(entry) >= p_sprite.frames.size()) return {};
  return EntryPaint(r_graphics, data, p_sprite.frames[size_t(entry)], p_fill);
}

void DrawGroups(graphics::Graphics& r_graphics, const CSprite& p_sprite,
                const std::vector<VectorStyleGroup>& p_groups, const Affine& p_at, const Tint& p_tint,
                float p_fringe) {
  const VectorData& data = *p_sprite.vector;
  for (const VectorStyleGroup& group : p_groups)
    for (const VectorSubshape& shape : group.subshapes) {
      if (shape.fill_style >= 0) {
        const VectorFill& fill = group.fills[size_t(shape.fill_style)];
        if (fill.type == kVectorFillSolid) {
          DrawMesh(r_graphics, shape.fill, fill.colour, nullptr, p_at, p_tint, p_fringe);
        } else if (fill.type == kVectorFillGradient && !shape.colours.empty()) {
          DrawMesh(r_graphics, shape.fill, fill.colour, &shape.colours, p_at, p_tint, p_fringe);
        } else if (fill.type == kVectorFillGradient) {
          const Paint ramp{RampTexture(r_graphics, data, fill), RampMap(fill)};
          if (ramp.texture != nullptr) {
            const SamplerScope clamp(r_graphics, SamplerScope::kAddressClamp);  // past the square: its ends
            DrawMesh(r_graphics, shape.fill, 0xFFFFFFFF, nullptr, p_at, p_tint, p_fringe, ramp);
          }
        } else if (const std::optional<Paint> bitmap = BitmapPaint(r_graphics, p_sprite, fill)) {
          const bool clipped = (fill.bitmap_kind & kVectorBitmapClipped) != 0;
          const bool hard = (fill.bitmap_kind & kVectorBitmapHard) != 0;
          const SamplerScope sampling(r_graphics,
                                      clipped ? SamplerScope::kAddressClamp : SamplerScope::kAddressWrap,
                                      hard ? SamplerScope::kFilterPoint : SamplerScope::kFilterLinear);
          DrawMesh(r_graphics, shape.fill, 0xFFFFFFFF, nullptr, p_at, p_tint, p_fringe, *bitmap);
        }
      }
      if (shape.line_style >= 0)
        DrawMesh(r_graphics, shape.line, group.lines[size_t(shape.line_style)], nullptr, p_at, p_tint,
                 p_fringe);
    }
}

// A room point through the world, view and projection matrices and the viewport, in pixels;
// none where it has no place on the screen (w of 0).
std::optional<std::array<float, 2>> OnScreen(const graphics::Graphics& p_graphics, float p_x, float p_y) {
  const float in[4] = {p_x, p_y, p_graphics.CurrentDrawDepth(), 1.0f};
  float clip[4];
  graphics::TransformRow(p_graphics.targets.GetMatrix(graphics::kMatrixWorldViewProjection), in, clip);
  if (clip[3] == 0.0f) return std::nullopt;
  const graphics::ViewportRecord& port = p_graphics.viewport_record;
  return std::array<float, 2>{clip[0] / clip[3] * 0.5f * float(port.width),
                              clip[1] / clip[3] * 0.5f * float(port.height)};
}

// The fringe's widening: the anti-alias level over half the longer screen length (in pixels) of
// the map's unit vectors, so that fringes keep their width on the screen whatever the view's
// zoom; 1 when that length is 0, 0 with anti-aliasing off.
float FringeWidth(const graphics::Graphics& p_graphics, const Affine& p_at, bool p_on, float p_level) {
  if (!p_on) return 0.0f;
  const auto origin = OnScreen(p_graphics, p_at.m30, p_at.m31);
  const auto across = OnScreen(p_graphics, p_at.m30 + p_at.m00, p_at.m31 + p_at.m01);
  const auto down = OnScreen(p_graphics, p_at.m30 + p_at.m10, p_at.m31 + p_at.m11);
  float longer = 0.0f;
  if (origin && across) longer = std::hypot((*across)[0] - (*origin)[0], (*across)[1] - (*origin)[1]);
  if (origin && down)
    longer = std::max(longer, std::hypot((*down)[0] - (*origin)[0], (*down)[1] - (*origin)[1]));
  const float half = 0.5f * longer;
  return half > 0.0f && std::isfinite(half) ? p_level / half : 1.0f;
}

// The render-state codes of the clip layers' stencil.
constexpr uint32_t kCompareLessEqual = 4;
constexpr uint32_t kCompareAlways = 8;
constexpr uint32_t kStencilKeep = 1;
constexpr uint32_t kStencilIncrement = 7;
constexpr uint32_t kStencilDecrement = 8;
constexpr int kClipStates[] = {graphics::kRsStencilRef,  graphics::kRsStencilEnable, graphics::kRsStencilFunc,
                               graphics::kRsStencilPass, graphics::kRsColourWrite,   graphics::kRsDepthWrite};
enum ClipSlot : size_t { kSlotRef, kSlotEnable, kSlotFunc, kSlotPass, kSlotColour, kSlotDepth };

// A frame's clip layers on the stencil: a layer's shape raises the stencil where it covers (colour
// and depth writes off), later objects draw where any open layer covers, and a closed layer's
// shape lowers it again. The states it changes come back when it goes.
class ClipLayers {
 public:
  explicit ClipLayers(graphics::Graphics& r_graphics) : m_graphics(r_graphics) {
    for (size_t i = 0; i < std::size(kClipStates); ++i)
      m_saved[i] = r_graphics.render_states.GetRenderState(kClipStates[i]);
  }
  ~ClipLayers() {
    if (m_touched) Set(m_saved);
  }
  ClipLayers(const ClipLayers&) = delete;
  ClipLayers& operator=(const ClipLayers&) = delete;

  // Before drawing a layer's shape into the stencil (p_raise) or out of it.
  void Mask(bool p_raise) {
    Set({1, 1, kCompareAlways, p_raise ? kStencilIncrement : kStencilDecrement, 0, 0});
  }
  // Before drawing an object: clipped while any layer is open.
  void Show(bool p_clipped) {
    if (p_clipped)
      Set({1, 1, kCompareLessEqual, kStencilKeep, m_saved[kSlotColour], m_saved[kSlotDepth]});
    else if (m_touched)
      Set(m_saved);
  }

 private:
  void Set(const std::array<uint32_t, std::size(kClipStates)>& p_values) {
    m_graphics.FlushBatch();
    m_touched = true;
    for (size_t i = 0; i < std::size(kClipStates); ++i)
      m_graphics.render_states.SetRenderState(kClipStates[i], p_values[i]);
  }

  graphics::Graphics& m_graphics;
  std::array<uint32_t, std::size(kClipStates)> m_saved{};
  bool m_touched = false;
};

}  // namespace

void DrawVectorFrame(const CSprite& p_sprite, int32_t p_frame, float p_x, float p_y, float p_xscale,
                     float p_yscale, float p_angle, uint32_t p_colour, float p_alpha, bool p_use_origin) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  const VectorData* data = p_sprite.vector.get();
  if (graphics == nullptr || data == nullptr) return;
  const int32_t alpha = std::clamp(int32_t(p_alpha * 255.0f), 0, 255);
  std::vector<graphics::Vertex24> scratch;
  Tint tint{{int32_t(p_colour & 0xFF), int32_t(p_colour >> 8 & 0xFF), int32_t(p_colour >> 16 & 0xFF), alpha},
            kIdentityMultiplier,
            kZeroAdder,
            kZeroAdder,
            &scratch};
  const float x_origin = p_use_origin ? float(p_sprite.x_origin) : 0.0f;
  const float y_origin = p_use_origin ? float(p_sprite.y_origin) : 0.0f;
  if (p_sprite.kind == SpriteKind::Svg) {
    const Affine at = FramePlacement(x_origin, y_origin, 1.0f, p_x, p_y, p_xscale, p_yscale, p_angle);
    DrawGroups(*graphics, p_sprite, data->groups, at, tint,
               FringeWidth(*graphics, at, graphics->draw.svg_aa, graphics->draw.svg_aa_level));
    return;
  }
  if (data->frames.empty()) return;
  const int32_t count = int32_t(data->frames.size());
  const VectorFrame& frame = data->frames[size_t(((p_frame % count) + count) % count)];
  const Affine placed = FramePlacement(x_origin, y_origin, kTwipScale, p_x, p_y, p_xscale, p_yscale, p_angle);
  auto draw = [&](const VectorObject& p_object) {
    const VectorItem& item = data->items[size_t(p_object.item)];
    if (item.type != kVectorItemShape) return;
    const Affine at = Affine::From(p_object.matrix).Then(placed);
    tint.multiplier = p_object.multiplier;
    tint.adder = p_object.adder;
    tint.fringe_adder = p_object.second_adder;
    DrawGroups(*graphics, p_sprite, item.groups, at, tint,
               FringeWidth(*graphics, at, graphics->draw.swf_aa, graphics->draw.swf_aa_level));
  };
  ClipLayers clips(*graphics);
  std::vector<const VectorObject*> open;
  auto close_below = [&](int32_t p_depth) {
    for (size_t i = open.size(); i-- > 0;)
      if (open[i]->clip_depth < p_depth) {
        clips.Mask(false);
        draw(*open[i]);
        open.erase(open.begin() + ptrdiff_t(i));
      }
  };
  for (const VectorObject& object : frame.objects) {
    if (!object.visible) continue;
    close_below(object.depth);
    if (object.clip_depth > 0) {
      clips.Mask(true);
      draw(object);
      open.push_back(&object);
      continue;
    }
    clips.Show(!open.empty());
    draw(object);
  }
  close_below(INT32_MAX);
}

void DrawVectorTiled(const CSprite& p_sprite, int32_t p_frame, float p_x, float p_y, float p_xscale,
                     float p_yscale, bool p_tile_x, bool p_tile_y, const float p_region[4], uint32_t p_colour,
                     float p_alpha) {
  if (p_xscale == 0.0f || p_yscale == 0.0f) return;
  struct Axis {
    float start;
    int32_t count;
  };
  auto axis = [](bool p_tiled, float p_at, float p_origin, float p_scale, float p_size, float p_low,
                 float p_extent) {
    if (!p_tiled) return Axis{p_at, 1};
    const float tile = std::fabs(p_scale) * p_size;
    if (!(tile > 0.0f)) return Axis{p_at, 1};
    float origin = p_origin * p_scale;
    if (p_scale < 0.0f) origin += tile;
    float r = std::fmod(p_at - p_low - origin, tile);
    if (r < 0.0f) r += tile;
    if (r > 0.0f) r -= tile;
    return Axis{origin + p_low + r, int32_t(std::ceil(p_extent / tile)) + 1};
  };
  const Axis across = axis(p_tile_x, p_x, float(p_sprite.x_origin), p_xscale, float(p_sprite.width),
                           p_region[0], p_region[2]);
  const Axis down = axis(p_tile_y, p_y, float(p_sprite.y_origin), p_yscale, float(p_sprite.height),
                         p_region[1], p_region[3]);
  const float tile_width = std::fabs(p_xscale) * float(p_sprite.width);
  const float tile_height = std::fabs(p_yscale) * float(p_sprite.height);
  for (int32_t j = 0; j < down.count; ++j)
    for (int32_t i = 0; i < across.count; ++i)
      DrawVectorFrame(p_sprite, p_frame, across.start + float(i) * tile_width,
                      down.start + float(j) * tile_height, p_xscale, p_yscale, 0.0f, p_colour, p_alpha);
}

void FreeVectorTextures(const VectorData& p_data) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (graphics != nullptr)
    for (int32_t page : p_data.made_pages) graphics->texture_pages.Unload(page);
  p_data.made_pages.clear();
  p_data.entry_pages.clear();
}

}  // namespace sprite
