#pragma once
// Small pieces the layer drawing files share: the plain vertex of the batch, the guard that sets
// a layer's shader for one layer's drawing, and the depth a layer draws at.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/graphics/Graphics.h"
#include "runner/layer/Layer.h"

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

// The depth a layer draws at: the forced draw depth while one is on, else the layer's own.
[[nodiscard]] inline float LayerDrawDepth(const world::CLayer& p_layer) {
  const ForcedDrawDepth& forced = GetForcedDrawDepth();
  return forced.on ? forced.depth : float(p_layer.depth);
}

}  // namespace layer
