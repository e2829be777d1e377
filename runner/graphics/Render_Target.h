#pragma once
// Render targets, clearing and the matrix table.
//
// The render-target stack has 9 levels; level 0 is the frame (the window target and its depth
// while a frame is begun). Each level holds four colour targets and one depth texture; a colour
// target given as its own depth texture supplies no depth view, so such a level draws without
// depth. A level with no colour target and no depth draws into the window's back buffer.
//
// The matrix table holds view, projection, world, world x view and world x view x projection,
// products taken with row vectors (world first). The two products are kept current by every
// setter.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/graphics/Matrix44.h"

namespace graphics {

class Graphics;
struct GPUTexture;

enum MatrixKind : int {
  kMatrixView = 0,
  kMatrixProjection = 1,
  kMatrixWorld = 2,
  kMatrixWorldView = 3,
  kMatrixWorldViewProjection = 4,
};

struct MatrixTable {
  Matrix44 matrix[5] = {Matrix44::Identity(), Matrix44::Identity(), Matrix44::Identity(),
                        Matrix44::Identity(), Matrix44::Identity()};
  bool view_changed = true;
};

inline constexpr int kTargetLevels = 9;
inline constexpr int kColourSlots = 4;

// Clear flags.
inline constexpr uint32_t kClearColour = 1;
inline constexpr uint32_t kClearDepthBit = 2;
inline constexpr uint32_t kClearStencilBit = 4;

// The colour word's four bytes, lowest first, as 0..1.
void ColourToFloats(uint32_t p_colour, float out_rgba[4]);

struct TargetEntry {
  GPUTexture* colour[kColourSlots] = {};
  GPUTexture* depth = nullptr;
};

class RenderTargets {
 public:
  explicit RenderTargets(Graphics& p_graphics) : m_graphics(p_graphics) {}

  // False when the top is already level 8.
  bool PushRenderTarget();
  // False for a slot above 3. Slot 0 without depth: colour is also the level's depth texture.
  bool SetRenderTarget(int p_slot, GPUTexture* p_colour, GPUTexture* p_depth);
  // Always true; level 0 is never popped.
  bool RestoreRenderTarget();
  void ApplyRenderTargets();
  // Empties every level and goes back to level 0 (start-up, device reset).
  void Reset();

  [[nodiscard]] int TopLevel() const { return m_top; }
  [[nodiscard]] const TargetEntry& Top() const { return m_levels[m_top]; }
  [[nodiscard]] bool IsColourTargetAnywhere(const GPUTexture* p_texture) const;
  // Removes the texture from every level, colour and depth slots alike.
  void Forget(const GPUTexture* p_texture);
  // Level p_level names p_to wherever it named p_from (colour and depth slots), then p_depth_to
  // wherever it named p_depth_from (when not null); bound again once when it is the top. The batch
  // must hold nothing for that level.
  void Replace(int p_level, const GPUTexture* p_from, GPUTexture* p_to,
               const GPUTexture* p_depth_from = nullptr, GPUTexture* p_depth_to = nullptr);

  // colour: alpha << 24 | blue << 16 | green << 8 | red. Flags kClearColour, kClearDepthBit,
  // kClearStencilBit. A viewport short of the target is cleared by a quad drawn with the
  // built-in shaders, a script shader set being set again after it.
  void Clear(uint32_t p_colour, float p_depth, int32_t p_stencil, uint32_t p_flags);
  [[nodiscard]] uint32_t LastClearColour() const { return m_last_clear_colour; }

  // ---- Matrices ---------------------------------------------------------------------------
  [[nodiscard]] const MatrixTable& Matrices() const { return m_matrices; }
  [[nodiscard]] const Matrix44& GetMatrix(int p_kind) const { return m_matrices.matrix[p_kind]; }
  // Kinds 0..2; flushes the batch and recomputes the products.
  void SetMatrix(int p_kind, const Matrix44& p_matrix);
  // Any of the three may be null.
  void SetViewProjection(const Matrix44* p_world, const Matrix44* p_view, const Matrix44* p_projection);
  // Reads and clears the view-changed flag.
  bool TakeViewChanged();

 private:
  void AfterMatrixChange();
  bool ClearDirect(uint32_t p_colour, float p_depth, int32_t p_stencil, uint32_t p_flags);
  void ClearWithQuad(uint32_t p_colour, float p_depth, int32_t p_stencil, uint32_t p_flags);
  void DrawClearQuad(uint32_t p_colour, float p_depth);

  Graphics& m_graphics;
  TargetEntry m_levels[kTargetLevels];
  int m_top = 0;
  uint32_t m_last_clear_colour = 0;
  MatrixTable m_matrices;
};

}  // namespace graphics
