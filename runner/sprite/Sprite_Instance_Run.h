#pragma once
// A run of instances drawn plain (CSprite::DrawForInstanceSimple) one after another with one
// sprite. What that entry finds for every instance without depending on it (the sprite's
// checks, the cull switches and planes, the frame's page entry, page and texels, the colour
// word, the draw depth and room in the vertex batch) the run finds once, so that an instance
// costs its cull compare and its four vertices. Each Draw draws exactly what
// DrawForInstanceSimple draws, in the order of the calls, and reports what it reports; a sprite
// the run cannot take whole (one drawn through its nine-slice grid, or corner ids asked for)
// goes through that entry for each instance.
//
// Invariant: while a run lives it may hold quads it reserved in the batch and has not written;
// nothing else may use the batch, change a render state or a matrix, or run a script until it
// ends (its destructor gives the unwritten quads back).
//
// Threads: main thread only.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "runner/graphics/Graphics_Host.h"
#include "runner/sprite/Sprite_Main.h"

namespace sprite {

class PlainInstanceRun {
 public:
  explicit PlainInstanceRun(const CSprite& p_sprite);
  ~PlainInstanceRun() { GiveBack(); }
  PlainInstanceRun(const PlainInstanceRun&) = delete;
  PlainInstanceRun& operator=(const PlainInstanceRun&) = delete;

  // What m_sprite.DrawForInstanceSimple(p_image_index, p_x, p_y) draws.
  void Draw(float p_image_index, float p_x, float p_y) {
    if (m_way != Way::kRun) return DrawAlone(p_image_index, p_x, p_y);
    if (Culled(p_x, p_y)) return;
    // Truncated, not floored: -0.5 is frame 0.
    const auto frame = int32_t(std::clamp(p_image_index, -2147483648.0f, 2147483520.0f));
    if (frame != m_frame && !TakeFrame(frame)) return;
    if (m_quads_left == 0 && !Reserve()) return;
    const float x = p_x - m_x_origin;
    const float y = p_y - m_y_origin;
    graphics::WriteTexturedRect(m_out, x + m_quad.left, y + m_quad.top, x + m_quad.right, y + m_quad.bottom,
                                m_quad.u0, m_quad.v0, m_quad.u1, m_quad.v1, m_colour, m_depth);
    m_out += graphics::kQuadVertices;
    --m_quads_left;
  }

 private:
  enum class Way {
    kNothing,  // no frames, or neither a bitmap nor a vector sprite: nothing is drawn
    kAlone,    // each instance through DrawForInstanceSimple
    kRun,
  };
  // The frame that the run's quads show: no frame yet, or its page was not ready.
  static constexpr int32_t kNoFrame = INT32_MIN;

  static constexpr int32_t kMostPlanes = 6;
  static constexpr int32_t kSidePlanes = 4;  // what a view without depth planes keeps

  // Four floats worked on at once; each lane's products and sums are those of one float.
  using Lanes = float __attribute__((vector_size(4 * sizeof(float))));

  // Outside any plane: every plane is tested (the test is pure), four side planes at once.
  [[nodiscard]] bool Culled(float p_x, float p_y) const {
    if (m_plane_count == kSidePlanes) {
      const Lanes distance = p_x * m_side_x + p_y * m_side_y + m_side_c;
      const auto outside = distance < m_least_distance;  // all bits of a lane set where outside
      static_assert(sizeof(outside) == 2 * sizeof(uint64_t));
      uint64_t halves[2];
      std::memcpy(halves, &outside, sizeof(halves));
      return (halves[0] | halves[1]) != 0;
    }
    bool culled = false;
    for (int32_t i = 0; i < m_plane_count; ++i)
      culled |= p_x * m_plane_x[i] + p_y * m_plane_y[i] + m_plane_c[i] < m_least_distance;
    return culled;
  }
  void DrawAlone(float p_image_index, float p_x, float p_y);
  // The quad of frame p_frame (the image index truncated); false, after reporting, when its
  // entry or page cannot be had.
  bool TakeFrame(int32_t p_frame);
  // Room for the next quads; false when the batch gives none.
  bool Reserve();
  // The quads reserved and not written go back to the batch.
  void GiveBack();

  const CSprite& m_sprite;
  graphics::Graphics* m_graphics = nullptr;
  Way m_way = Way::kNothing;
  // The cull planes (none while culling is off): a x + b y + c of each, as CullPlanes holds them,
  // and the first four again as lanes.
  Lanes m_side_x{};
  Lanes m_side_y{};
  Lanes m_side_c{};
  int32_t m_plane_count = 0;
  float m_plane_x[kMostPlanes] = {};
  float m_plane_y[kMostPlanes] = {};
  float m_plane_c[kMostPlanes] = {};
  float m_least_distance = 0;  // the cull radius in world units, negated: a plane's limit
  int32_t m_frame = kNoFrame;
  graphics::EntryQuad m_quad;
  float m_x_origin = 0;
  float m_y_origin = 0;
  uint32_t m_colour = 0;
  float m_depth = 0;
  graphics::Vertex24* m_out = nullptr;
  uint32_t m_quads_left = 0;  // reserved at m_out and not written
};

}  // namespace sprite
