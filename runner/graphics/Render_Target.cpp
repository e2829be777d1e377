/*
 * Directs drawing to a stack of target levels, clears the top level, and keeps the matrices that
 * drawing uses. Changes to the top level end in ApplyRenderTargets, which turns texture pointers
 * into device views, while matrix changes end in AfterMatrixChange, which renews the last product
 * and uploads. Clear first tries the device's own clear and falls back to a quad, and that quad
 * path borrows the matrix setters, the state shadow and, for several targets, the level stack
 * itself. Queued vertices belong to the old targets and matrices, so the setters flush the batch
 * before they change anything.
 */
#include "runner/graphics/Render_Target.h"

#include <algorithm>
#include <cstring>

#include "runner/graphics/Device_State.h"
#include "runner/graphics/Graphics_Host.h"

namespace graphics {

// Byte i of the word becomes element i. For 0x80FF0033 the result is red 0x33 / 255 = 0.2, green
// 0, blue 1 and alpha 128 / 255, about 0.502.
void ColourToFloats(uint32_t p_colour, float out_rgba[4]) {
  for (int i = 0; i < 4; ++i) out_rgba[i] = static_cast<float>((p_colour >> (8 * i)) & 0xFF) / 255.0f;
}

namespace {

struct ClearVertex {
  float x, y, z;
  uint32_t colour;
};
// DrawClearQuad asks the batch for four vertices of 16 bytes and copies this struct over them raw,
// so any padding or added field would break the layout.
static_assert(sizeof(ClearVertex) == 16, "the plain vertex is 16 bytes");

}  // namespace

// The new level starts as a copy of the one below, so what is bound on the device still matches
// and neither a flush nor a rebind is needed.
bool RenderTargets::PushRenderTarget() {
  if (m_top >= kTargetLevels - 1) return false;
  m_levels[m_top + 1] = m_levels[m_top];
  ++m_top;
  return true;
}

bool RenderTargets::SetRenderTarget(int p_slot, GPUTexture* p_colour, GPUTexture* p_depth) {
  if (p_slot < 0 || p_slot >= kColourSlots) return false;
  m_graphics.FlushBatch();
  TargetEntry& entry = m_levels[m_top];
  entry.colour[p_slot] = p_colour;
  // Only slot 0 decides the depth; for slots 1 to 3 p_depth is ignored. Null for both colour and
  // depth in slot 0 leaves the level without depth.
  if (p_slot == 0) entry.depth = p_depth != nullptr ? p_depth : p_colour;
  ApplyRenderTargets();
  return true;
}

bool RenderTargets::RestoreRenderTarget() {
  m_graphics.FlushBatch();
  if (m_top > 0) m_graphics.surfaces.stand_in.LevelPopped(m_top--);
  ApplyRenderTargets();
  return true;
}

// Clears the records without binding anything; the device keeps its current targets until
// ApplyRenderTargets next runs.
void RenderTargets::Reset() {
  for (TargetEntry& level : m_levels) level = TargetEntry{};
  m_top = 0;
  m_graphics.surfaces.stand_in.Drop();
}

// Looks at levels 0 to the top, not at leftovers from popped levels above it, and ignores depth
// slots. Pass a real texture, since null compares equal to an empty slot.
bool RenderTargets::IsColourTargetAnywhere(const GPUTexture* p_texture) const {
  for (int level = 0; level <= m_top; ++level) {
    const GPUTexture* const* colour = m_levels[level].colour;
    if (std::find(colour, colour + kColourSlots, p_texture) != colour + kColourSlots) return true;
  }
  return false;
}

namespace {

// The level names p_to in every slot, colour or depth, that named p_from.
void ReplaceIn(TargetEntry& r_level, const GPUTexture* p_from, GPUTexture* p_to) {
  for (GPUTexture*& colour : r_level.colour) {
    if (colour == p_from) colour = p_to;
  }
  if (r_level.depth == p_from) r_level.depth = p_to;
}

}  // namespace

// Covers all nine levels, including entries left above the top by earlier pops, so no stale
// pointer stays in the table. The device binding is not touched.
void RenderTargets::Forget(const GPUTexture* p_texture) {
  for (TargetEntry& level : m_levels) ReplaceIn(level, p_texture, nullptr);
}

void RenderTargets::Replace(int p_level, const GPUTexture* p_from, GPUTexture* p_to,
                            const GPUTexture* p_depth_from, GPUTexture* p_depth_to) {
  // A null p_from would match the empty slots and fill them with p_to, so it is refused here.
  if (p_level < 0 || p_level > m_top || p_from == nullptr) return;
  ReplaceIn(m_levels[p_level], p_from, p_to);
  if (p_depth_from != nullptr) ReplaceIn(m_levels[p_level], p_depth_from, p_depth_to);
  if (p_level == m_top) ApplyRenderTargets();
}

// Binds the top level: its colour views (no texture is left bound to a stage that reads it) and
// its depth view, or the back buffer and the window depth when the level names nothing.
void RenderTargets::ApplyRenderTargets() {
  // Without a device the levels are still recorded; a later call binds them.
  gal::Device* device = m_graphics.Device();
  if (device == nullptr) return;
  TextureStore& textures = m_graphics.textures;
  const TargetEntry& entry = m_levels[m_top];
  gal::RenderTargetView* views[kColourSlots] = {};
  bool any_colour = false;
  for (int slot = 0; slot < kColourSlots; ++slot) {
    GPUTexture* texture = entry.colour[slot];
    if (texture == nullptr) continue;
    textures.EnsureDeviceTexture(texture, false, -1);
    if (!texture->device) continue;
    // Whatever is drawn next lands in the multisampled surface, so the texture is marked for a
    // resolve as soon as it is bound as a target.
    if ((texture->device->flags & kDevMultisampled) != 0) texture->device->flags |= kDevNeedsResolve;
    views[slot] = texture->device->target_view.get();
    any_colour = any_colour || views[slot] != nullptr;
    for (int stage = 0; stage < kTextureStages; ++stage) {
      if (textures.StageTexture(stage) == texture) textures.BindTexture(stage, nullptr, true);
    }
  }
  gal::DepthStencilView* depth = nullptr;
  if (entry.depth != nullptr) {
    textures.EnsureDeviceTexture(entry.depth, false, -1);
    depth = entry.depth->device ? entry.depth->device->depth_view.get() : nullptr;
  }
  if (!any_colour && depth == nullptr) {
    gal::RenderTargetView* back_buffer = m_graphics.display.BackBufferView();
    device->OMSetRenderTargets(std::span<gal::RenderTargetView* const>(&back_buffer, 1),
                               m_graphics.display.BackBufferDepthView());
    return;
  }
  device->OMSetRenderTargets(views, depth);
}

// ---- Clearing -----------------------------------------------------------------------------

void RenderTargets::Clear(uint32_t p_colour, float p_depth, int32_t p_stencil, uint32_t p_flags) {
  if (m_graphics.Device() == nullptr || p_flags == 0) return;
  // The direct path returns false before it has cleared anything, so the quad then does the whole
  // job and no part is cleared twice.
  if (!ClearDirect(p_colour, p_depth, p_stencil, p_flags))
    ClearWithQuad(p_colour, p_depth, p_stencil, p_flags);
}

// Clears the views directly when the viewport covers the whole first target; false otherwise.
bool RenderTargets::ClearDirect(uint32_t p_colour, float p_depth, int32_t p_stencil, uint32_t p_flags) {
  gal::Device& device = *m_graphics.Device();
  const TargetEntry& entry = m_levels[m_top];
  std::vector<gal::RenderTargetView*> colour_views;
  std::vector<GPUTexture*> multisampled;
  int32_t width = 0;
  int32_t height = 0;
  for (GPUTexture* texture : entry.colour) {
    if (texture == nullptr) continue;
    m_graphics.textures.EnsureDeviceTexture(texture, false, -1);
    if (!texture->device || !texture->device->target_view) continue;
    // The first usable colour target sets the size that the viewport is compared with.
    if (colour_views.empty()) {
      width = texture->width;
      height = texture->height;
    }
    colour_views.push_back(texture->device->target_view.get());
    if ((texture->device->flags & kDevMultisampled) != 0) multisampled.push_back(texture);
  }
  gal::DepthStencilView* depth_view = nullptr;
  if (entry.depth != nullptr && entry.depth->device) depth_view = entry.depth->device->depth_view.get();
  if (colour_views.empty()) {
    colour_views.push_back(m_graphics.display.BackBufferView());
    if (depth_view == nullptr) depth_view = m_graphics.display.BackBufferDepthView();
    width = m_graphics.display.BackBufferWidth();
    height = m_graphics.display.BackBufferHeight();
  }
  const ViewportRecord& viewport = m_graphics.viewport_record;
  // A direct view clear ignores the viewport and fills the whole surface. With a 640 x 360
  // viewport on a 1280 x 720 target it would wipe pixels outside the viewport, so the quad has to
  // do it.
  if (viewport.x != 0 || viewport.y != 0 || viewport.width != width || viewport.height != height)
    return false;
  SurfaceStandIn& stand_in = m_graphics.surfaces.stand_in;
  if ((p_flags & kClearColour) != 0) {
    for (GPUTexture* texture : entry.colour) stand_in.BeforeWrite(texture, true);
    m_last_clear_colour = p_colour;
    float rgba[4];
    ColourToFloats(p_colour, rgba);
    for (gal::RenderTargetView* view : colour_views) {
      if (view != nullptr) device.ClearRenderTargetView(*view, rgba);
    }
    for (GPUTexture* texture : multisampled) texture->device->flags |= kDevNeedsResolve;
  }
  const uint32_t depth_flags = ((p_flags & kClearDepthBit) != 0 ? gal::kClearDepth : 0) |
                               ((p_flags & kClearStencilBit) != 0 ? gal::kClearStencil : 0);
  // With no depth view to clear, the depth and stencil request is skipped and the clear still
  // counts as handled. The stencil value keeps its low eight bits, so 0x1FF clears to 0xFF.
  if (depth_flags != 0 && depth_view != nullptr) {
    stand_in.BeforeWrite(entry.depth, (depth_flags & gal::kClearDepth) != 0);
    device.ClearDepthStencilView(*depth_view, depth_flags, p_depth, static_cast<uint8_t>(p_stencil));
  }
  return true;
}

// Clears only the viewport by drawing one quad over it with the states a clear needs.
void RenderTargets::ClearWithQuad(uint32_t p_colour, float p_depth, int32_t p_stencil, uint32_t p_flags) {
  m_graphics.FlushBatch();
  // The quad draws with the built-in shaders; set before the identity matrices, so that those are
  // not uploaded into the script shader.
  ShaderTable& shaders = m_graphics.shaders;
  ShaderRecord* const applied = shaders.Applied();
  ShaderRecord* const pending = shaders.Pending();
  const bool script_shader = shaders.AppliedNative() != nullptr;
  if (script_shader) {
    shaders.SetPending(nullptr);
    shaders.Apply();
  }
  // Copies, not references: SetViewProjection overwrites the table on the next lines. Identity
  // matrices let the quad's corners at -1 and 1 span exactly the viewport.
  const Matrix44 view = m_matrices.matrix[kMatrixView];
  const Matrix44 projection = m_matrices.matrix[kMatrixProjection];
  const Matrix44 world = m_matrices.matrix[kMatrixWorld];
  const Matrix44 identity = Matrix44::Identity();
  SetViewProjection(&identity, &identity, &identity);
  StateManager& states = m_graphics.states;
  // Paired with RestoreShadow below; the state changes in between must not outlive the clear.
  states.SaveShadow();
  states.SetRenderState(kRsCullMode, 0);
  states.SetRenderState(kRsAlphaTest, 0);
  states.SetRenderState(kRsBlendEnable, 0);
  // With 0 the quad leaves colour untouched, as a depth-only or stencil-only clear requires.
  states.SetRenderState(kRsColourWrite, (p_flags & kClearColour) != 0 ? 15 : 0);
  const bool depth = (p_flags & kClearDepthBit) != 0;
  states.SetRenderState(kRsDepthTest, depth ? 1 : 0);
  states.SetRenderState(kRsDepthFunc, 8);
  states.SetRenderState(kRsDepthWrite, depth ? 1 : 0);
  const bool stencil = (p_flags & kClearStencilBit) != 0;
  states.SetRenderState(kRsStencilEnable, stencil ? 1 : 0);
  states.SetRenderState(kRsStencilFunc, 8);
  states.SetRenderState(kRsStencilReadMask, 0xFFFFFFFF);
  states.SetRenderState(kRsStencilWriteMask, 0xFFFFFFFF);
  states.SetRenderState(kRsStencilPass, 3);
  states.SetRenderState(kRsStencilRef, static_cast<uint32_t>(p_stencil));
  // A copy, so that the loop can walk the original slots while the top level is being rewritten.
  const TargetEntry entry = m_levels[m_top];
  const int colour_count =
      static_cast<int>(std::count_if(std::begin(entry.colour), std::end(entry.colour),
                                     [](const GPUTexture* p_texture) { return p_texture != nullptr; }));
  // Each target is cleared alone in slot 0 of a temporary level. With A and B set, the quad is
  // drawn into A, then into B, and the pop binds both again.
  if (colour_count > 1) {
    PushRenderTarget();
    for (GPUTexture* texture : entry.colour) {
      if (texture == nullptr) continue;
      for (int slot = 1; slot < kColourSlots; ++slot) m_levels[m_top].colour[slot] = nullptr;
      SetRenderTarget(0, texture, texture);
      DrawClearQuad(p_colour, p_depth);
    }
    RestoreRenderTarget();
  } else {
    DrawClearQuad(p_colour, p_depth);
  }
  // Puts the matrices back, but also leaves view_changed set, so TakeViewChanged answers true
  // after a quad clear.
  SetViewProjection(&world, &view, &projection);
  states.RestoreShadow();
  // Last, so that the shader's built-in uniforms are the restored matrices and states.
  if (script_shader) {
    shaders.SetPending(applied);
    shaders.Apply();
    shaders.SetPending(pending);
  }
}

// The corners run bottom left, top left, bottom right, top right, the order a strip needs to form
// two triangles. The flush draws the quad at once, before the caller changes the target or
// restores its states.
void RenderTargets::DrawClearQuad(uint32_t p_colour, float p_depth) {
  void* memory = m_graphics.batch.AllocVerts(kPrimitiveTriangleStrip, nullptr, 16, 4);
  const ClearVertex corners[4] = {{-1, -1, p_depth, p_colour},
                                  {-1, 1, p_depth, p_colour},
                                  {1, -1, p_depth, p_colour},
                                  {1, 1, p_depth, p_colour}};
  std::memcpy(memory, corners, sizeof(corners));
  m_graphics.FlushBatch();
}

// ---- Matrices -----------------------------------------------------------------------------

void RenderTargets::AfterMatrixChange() {
  m_matrices.matrix[kMatrixWorldViewProjection] =
      m_matrices.matrix[kMatrixWorldView] * m_matrices.matrix[kMatrixProjection];
  m_graphics.shaders.UploadMatrices();
  m_graphics.states.MarkDirty(kDirtyMatrices);
  m_graphics.frustum_dirty = true;
}

// Accepts only the three source matrices; the two products are derived and cannot be set. A world
// change does not count as a view change.
void RenderTargets::SetMatrix(int p_kind, const Matrix44& p_matrix) {
  if (m_graphics.Device() == nullptr || p_kind < kMatrixView || p_kind > kMatrixWorld) return;
  m_graphics.FlushBatch();
  m_matrices.matrix[p_kind] = p_matrix;
  m_matrices.matrix[kMatrixWorldView] = m_matrices.matrix[kMatrixWorld] * m_matrices.matrix[kMatrixView];
  if (p_kind == kMatrixView || p_kind == kMatrixProjection) m_matrices.view_changed = true;
  AfterMatrixChange();
}

// Replaces up to three matrices with a single flush and upload. A null pointer leaves its matrix
// as it is.
void RenderTargets::SetViewProjection(const Matrix44* p_world, const Matrix44* p_view,
                                      const Matrix44* p_projection) {
  if (m_graphics.Device() == nullptr) return;
  m_graphics.FlushBatch();
  if (p_view != nullptr) m_matrices.matrix[kMatrixView] = *p_view;
  if (p_projection != nullptr) m_matrices.matrix[kMatrixProjection] = *p_projection;
  if (p_world != nullptr) m_matrices.matrix[kMatrixWorld] = *p_world;
  if (p_view != nullptr || p_world != nullptr) {
    m_matrices.matrix[kMatrixWorldView] = m_matrices.matrix[kMatrixWorld] * m_matrices.matrix[kMatrixView];
  }
  if (p_view != nullptr || p_projection != nullptr) m_matrices.view_changed = true;
  AfterMatrixChange();
}

// Reading resets the flag, so a second caller gets false until the view or projection is set
// again.
bool RenderTargets::TakeViewChanged() {
  const bool changed = m_matrices.view_changed;
  m_matrices.view_changed = false;
  return changed;
}

}  // namespace graphics
