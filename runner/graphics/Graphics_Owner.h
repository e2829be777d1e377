#pragma once
// The graphics subsystem's owner: the renderer while it exists, the script-side matrix stack and
// the slot through which graphics reaches the sprites (sprite fonts, the placeholder page). A new
// owner has no renderer, a stack holding the identity alone and no sprite source.
//
// Order: the runner's start-up makes the owner at the start of each cycle, before the sprites'
// owner (whose built-ins' registration installs the sprite source here); the renderer is
// made in it at "Init Graphics" (`Graphics::Create`) and freed by `Graphics::Destroy` in the
// cycle's shut-down, which frees the owner last, after the sprites' owner. An owner that goes
// with its renderer still made frees the renderer first. Tests make one per test that draws,
// registers the sprite built-ins or uses the matrix stack (the renderer fixture makes one when
// the test has none).
//
// Invariants: `Graphics::Get()` is the owner's renderer, or null while there is no owner or no
// renderer; the stack's top stays within 0..kMatrixStackTop and entry 0 is the identity whenever
// the top is 0 after a clear or an over-pop.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics.h"
#include "runner/graphics/Matrix44.h"
#include "runner/graphics/Sprite_Source.h"
#include "runner/graphics/Video_Player.h"
#include "runner/platform/Platform.h"

namespace graphics {

inline constexpr int32_t kMatrixStackTop = 50;  // entries 0..50

// The matrix stack of the matrix_stack_* built-ins.
struct MatrixStack {
  MatrixStack() { entries[0] = Matrix44::Identity(); }

  Matrix44 entries[kMatrixStackTop + 1];
  int32_t top = 0;
};

// The renderer's surfaces and vertex buffers as buffers read and write them; each answers as
// missing while there is no renderer.
class RendererForBuffers final : public data::BufferGraphics {
 public:
  bool SurfaceExists(int32_t p_surface) override;
  bool SurfaceShape(int32_t p_surface, bool p_depth, int32_t* out_width, int32_t* out_height,
                    int32_t* out_bytes_per_pixel) override;
  unsigned char* ReadBack(int32_t p_surface, bool p_depth) override;
  bool Upload(int32_t p_surface, bool p_depth, const unsigned char* p_bytes) override;
  bool FindVertexBuffer(int32_t p_vertex_buffer, data::VertexBufferView* out_view) override;
};

struct GraphicsParts {
  std::unique_ptr<Graphics> renderer;  // from "Init Graphics" to the cycle's shut-down
  MatrixStack matrix_stack;
  RendererForBuffers for_buffers;  // what data's buffers call
  SpriteSlot sprites;              // installed at start-up by the sprites' owner
  VideoPlayback video;             // the video player and video_draw's surface
};

}  // namespace graphics
