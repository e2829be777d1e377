#pragma once
// Small pieces the layer drawing files share: the plain vertex of the batch, the render states'
// comparison and stencil codes, the guards that set a layer's shader for one layer's drawing, the
// world matrix and the current layer and event for a scope, and the depth a layer draws at.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/graphics/Graphics_Host.h"
#include "runner/layer/Room_Render.h"
#include "runner/world/World.h"

namespace layer {

// A vertex of the batch's plain format: position and colour word.
struct PlainVertex {
  float x, y, z;
  uint32_t colour;
};
inline constexpr uint32_t kPlainVertexFormat = 16;

// The shader a layer carries (-1: none) set for the guard's life and reset after it.
class LayerShaderScope {
 public:
  explicit LayerShaderScope(int32_t p_shader) : m_set(p_shader != -1) {
    if (m_set) graphics::Graphics::Get()->shaders.Set(p_shader);
  }
  ~LayerShaderScope() {
    if (m_set) graphics::Graphics::Get()->shaders.Reset();
  }
  LayerShaderScope(const LayerShaderScope&) = delete;
  LayerShaderScope& operator=(const LayerShaderScope&) = delete;

 private:
  bool m_set;
};

// Comparison and stencil-action codes of the render states.
inline constexpr uint32_t kCompareEqual = 3;
inline constexpr uint32_t kCompareLessEqual = 4;
inline constexpr uint32_t kCompareGreater = 5;
inline constexpr uint32_t kStencilKeep = 1;
inline constexpr uint32_t kStencilZero = 2;
inline constexpr uint32_t kStencilReplace = 3;
inline constexpr uint32_t kStencilIncrement = 7;
inline constexpr uint32_t kStencilDecrement = 8;

// Sets the world matrix for a scope and puts the one before back on every exit.
class WorldMatrixScope {
 public:
  WorldMatrixScope(graphics::Graphics& p_graphics, const graphics::Matrix44& p_world)
      : m_graphics(p_graphics), m_saved(p_graphics.targets.GetMatrix(graphics::kMatrixWorld)) {
    m_graphics.targets.SetMatrix(graphics::kMatrixWorld, p_world);
  }
  ~WorldMatrixScope() { m_graphics.targets.SetMatrix(graphics::kMatrixWorld, m_saved); }
  WorldMatrixScope(const WorldMatrixScope&) = delete;
  WorldMatrixScope& operator=(const WorldMatrixScope&) = delete;

 private:
  graphics::Graphics& m_graphics;
  graphics::Matrix44 m_saved;
};

// The current layer and event that a layer's script or effect method runs as, put back on every
// exit. The event's object stays the running one.
class LayerEventScope {
 public:
  LayerEventScope(int32_t p_layer_id, int32_t p_type, int32_t p_subtype)
      : m_layer_id(GetRoomRenderState().current_layer_id), m_event(p_type, p_subtype, world::EventObject()) {
    GetRoomRenderState().current_layer_id = p_layer_id;
  }
  ~LayerEventScope() { GetRoomRenderState().current_layer_id = m_layer_id; }
  LayerEventScope(const LayerEventScope&) = delete;
  LayerEventScope& operator=(const LayerEventScope&) = delete;

 private:
  int32_t m_layer_id;
  world::EventContextScope m_event;
};

// The depth a layer draws at: the forced draw depth while one is on, else the layer's own.
[[nodiscard]] inline float LayerDrawDepth(const world::CLayer& p_layer) {
  const ForcedDrawDepth& forced = GetForcedDrawDepth();
  return forced.on ? forced.depth : float(p_layer.depth);
}

}  // namespace layer
