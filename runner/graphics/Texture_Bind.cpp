// Texture stages, freeing and unloading textures, and the default textures.
#include <algorithm>

#include "runner/graphics/Device_State.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_State.h"
#include "runner/script/Script.h"

namespace graphics {

namespace {

// Keeps a record of the texture on each of the eight pixel-shader stages and passes changes to the
// device. Binding goes through BindTexture, which shows the white texture where there is no
// texture or no view of one. FreeTexture and UnbindTexture walk the same records to take a texture
// off its stages before its device side is released. The white texture and the window's colour and
// depth textures are also made here, and rebuilding them frees the old ones first.
constexpr int kStages = 8;

}  // namespace

GPUTexture* TextureStore::StageTexture(int p_stage) const {
  return (p_stage >= 0 && p_stage < kStages) ? m_stages[p_stage] : nullptr;
}

// p_view may be null, which leaves the slot empty. The one-element span points at the parameter,
// so it holds only for the length of this call.
void TextureStore::BindStageView(int p_stage, gal::ShaderResourceView* p_view) {
  m_graphics.Device()->PSSetShaderResources(static_cast<uint32_t>(p_stage),
                                            std::span<gal::ShaderResourceView* const>(&p_view, 1));
}

gal::ShaderResourceView* TextureStore::WhiteView() {
  if (m_white == nullptr) return nullptr;
  // The white texture goes on the device when a view is first wanted. Null comes back when there
  // is no white texture or it got no device texture.
  EnsureDeviceTexture(m_white, false, -1);
  return m_white->device ? m_white->device->view.get() : nullptr;
}

// Binds a texture (null: the white texture) to a pixel-shader stage. A texture that the current
// surface draws into is refused with a message: the device cannot read and write it at once.
void TextureStore::BindTexture(int p_stage, GPUTexture* p_texture, bool p_force) {
  if (p_stage < 0 || p_stage >= kStages) return;
  // A forced bind skips both this check and the unchanged-texture shortcut below. A refusal
  // returns before the stage record changes, so the earlier texture stays bound.
  if (!p_force && p_texture != nullptr && m_graphics.targets.TopLevel() > 0) {
    const TargetEntry& top = m_graphics.targets.Top();
    // The application surface counts as bound where the window target stands in for it.
    const SurfaceStandIn& stand_in = m_graphics.surfaces.stand_in;
    const bool standing = stand_in.StandsInAt(m_graphics.targets.TopLevel());
    if (std::find(std::begin(top.colour), std::end(top.colour), p_texture) != std::end(top.colour) ||
        (standing && stand_in.IsSurfaceColour(p_texture))) {
      platform::DebugConsole().Output("Trying to set texture that is also bound as surface - bailing...\n");
      return;
    }
    if (top.depth == p_texture || (standing && stand_in.IsSurfaceDepth(p_texture))) {
      platform::DebugConsole().Output(
          "Trying to set texture that is also bound as depth buffer - bailing...\n");
      return;
    }
  }
  // The texture is already recorded here, so neither the device nor the swap count is touched.
  if (!p_force && p_texture == m_stages[p_stage]) return;
  if (m_graphics.Device() == nullptr) return;
  // Read before the record is overwritten; the sampler test below needs the old state.
  const bool was_empty = m_stages[p_stage] == nullptr;
  m_stages[p_stage] = p_texture;
  if (p_texture == nullptr) {
    BindStageView(p_stage, WhiteView());
  } else {
    const int mip_mode =
        static_cast<int>(m_graphics.render_states.GetAppliedSamplerState(p_stage, kSsMipEnable));
    EnsureDeviceTexture(p_texture, true, mip_mode);
    gal::ShaderResourceView* view = p_texture->device ? p_texture->device->view.get() : nullptr;
    if (view == nullptr) {
      // Recording null instead of the texture lets a later bind of it pass the unchanged-texture
      // shortcut and try again.
      m_stages[p_stage] = nullptr;
      view = WhiteView();
    }
    BindStageView(p_stage, view);
    // Only a stage that goes from empty to filled has its sampler marked: stage 3 sets
    // kDirtySamplerBase << 3.
    if (was_empty && m_stages[p_stage] != nullptr) m_graphics.states.MarkDirty(kDirtySamplerBase << p_stage);
  }
  ++m_texture_swaps;
}

void TextureStore::SetTextureStage(int p_stage, GPUTexture* p_texture) {
  m_graphics.render_states.SetStageTexture(p_stage, p_texture);
  BindTexture(p_stage, p_texture, false);
}

void TextureStore::ResetTextureStages() {
  // The records are cleared even without a device. The textures themselves are neither released
  // nor freed.
  for (GPUTexture*& stage : m_stages) stage = nullptr;
  if (m_graphics.Device() == nullptr) return;
  gal::ShaderResourceView* white = WhiteView();
  for (int stage = 0; stage < kStages; ++stage) BindStageView(stage, white);
}

// ---- Freeing and unloading ----------------------------------------------------------------

void TextureStore::FreeTexture(GPUTexture* p_texture) {
  if (p_texture == nullptr) return;
  m_graphics.surfaces.stand_in.BeforeRelease(p_texture);
  // The batch goes first: its last submission binds its texture, which the stage records keep.
  m_graphics.batch.ForgetTexture(p_texture);
  m_graphics.render_states.ForgetTexture(p_texture);
  // A colour target in use is refused and stays allocated, so the caller's pointer remains valid.
  // The window target is exempt, which lets RecreateWindowTarget replace it at any time.
  if (p_texture != m_window_target && m_graphics.targets.IsColourTargetAnywhere(p_texture)) {
    script::ReportRuntimeError(
        "Cannot free this surface - call surface_reset_target before calling surface_free\n");
    return;
  }
  m_graphics.targets.Forget(p_texture);
  for (int stage = 0; stage < kStages; ++stage) {
    if (m_stages[stage] != p_texture) continue;
    m_graphics.render_states.SetStageTexture(stage, nullptr);
    BindTexture(stage, nullptr, false);
  }
  ReleaseDeviceTexture(p_texture);
  // The store's own pointers are cleared before the delete; WhiteView, for one, tests m_white for
  // null.
  if (p_texture == m_white) m_white = nullptr;
  if (p_texture == m_window_target) m_window_target = nullptr;
  if (p_texture == m_window_depth) m_window_depth = nullptr;
  // EvictAllTextures follows the list through next, so the texture must leave it before it is
  // deleted.
  Unlink(p_texture);
  delete p_texture;
}

// Drops the device side only: the object stays in the list, and its next bind goes through
// EnsureDeviceTexture again. Unlike in FreeTexture, its stages are left with an empty slot, not
// the white texture.
void TextureStore::UnbindTexture(GPUTexture* p_texture) {
  if (p_texture == nullptr) return;
  m_graphics.surfaces.stand_in.BeforeRelease(p_texture);
  m_graphics.batch.ForgetTexture(p_texture);
  m_graphics.targets.Forget(p_texture);
  for (int stage = 0; stage < kStages; ++stage) {
    if (m_stages[stage] != p_texture) continue;
    m_stages[stage] = nullptr;
    if (m_graphics.Device() != nullptr) BindStageView(stage, nullptr);
  }
  ReleaseDeviceTexture(p_texture);
}

void TextureStore::EvictAllTextures(bool p_all) {
  // Reading next after the call works because UnbindTexture neither unlinks nor deletes.
  for (GPUTexture* texture = m_head; texture != nullptr; texture = texture->next) {
    if (p_all || (texture->flags & kTexKeep) == 0) UnbindTexture(texture);
  }
}

// ---- Default textures ---------------------------------------------------------------------

void TextureStore::CreateWhiteTexture() {
  // 16 texels a side, or fewer when the largest texture size is smaller. Every byte is 255, so all
  // four channels are full.
  const int32_t side = std::min(m_max_texture_size, 16);
  m_white = CreateTexture(side, side, 0, 0, kFormatRgba8);
  std::fill(m_white->pixels.begin(), m_white->pixels.end(), uint8_t{255});
}

void TextureStore::CreateWindowTarget() {
  // A client area of zero, as a minimised window can have, still gives a texture of 1 by 1.
  const int32_t width = std::max(m_graphics.WindowRecord().client_width, 1);
  const int32_t height = std::max(m_graphics.WindowRecord().client_height, 1);
  m_window_target =
      CreateTexture(width, height, 0, kCreateKeep | kCreateTarget | kCreateNoCpuCopy, kFormatRgba8);
  m_window_depth = CreateTexture(width, height, 0, kCreateKeep | kCreateTarget, kFormatDepth);
  SetupD3DTexture(m_window_target, -1, nullptr, 0, 0);
  SetupD3DTexture(m_window_depth, -1, nullptr, 0, 0);
}

void TextureStore::FreeDefaultTextures() {
  FreeTexture(m_white);
  FreeTexture(m_window_target);
  FreeTexture(m_window_depth);
}

void TextureStore::RecreateDefaultTextures() {
  // The old textures go first because the create calls overwrite the only members that point to
  // them. FreeTexture accepts null, so this also works before any exist.
  FreeDefaultTextures();
  CreateWhiteTexture();
  CreateWindowTarget();
}

void TextureStore::RecreateWindowTarget() {
  FreeTexture(m_window_target);
  FreeTexture(m_window_depth);
  CreateWindowTarget();
}

}  // namespace graphics
