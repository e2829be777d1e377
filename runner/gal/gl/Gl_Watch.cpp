// The OpenGL device's frame skipping (Gal_Device.h, "Watched frames"): which draws of a frame
// nobody watches are left out, and which texels that leaves stale.
//
// A draw is left out only in an unwatched frame, and only when every texture it writes may be
// left wrong: it was renewed (cleared whole, or copied into whole, before any other use) in
// this frame and in the one before, a target painted afresh every frame, and nothing that must
// be right took its texels in the frame before. What must be right: a staging texture, a
// texture not renewed so (a surface painted once and kept, or painted over without a clear),
// and whatever a draw or copy into one of these reads. So a target whose picture goes only
// where nobody looks (a screen nobody reads back) is left out, and what feeds only it is left
// out from the next frame on, one link of the chain a frame. The judgement is the same in
// watched frames, where nothing is left out, so that watching a frame does not put the skipping
// back. Staleness then follows the texels: a draw that samples or writes a stale texture leaves
// every texture it writes stale, a whole copy gives the destination its source's mark
// and a partial one (or a resolve) adds it, a whole clear or upload makes a texture fresh, and
// a map for reading of a stale staging texture is counted. Whole means every texel of the
// texture: a clear or upload of one level of several is not.
#include "runner/gal/gl/Gl_Device.h"

namespace gal::gl {

namespace {

// Whether a texture may be left wrong in frame p_frame (see the top of the file).
bool MayBeLeftWrong(const GlTexture& p_texture, uint64_t p_frame) {
  const GlTextureWatch& watch = p_texture.watch;
  return !p_texture.IsStaging() && p_frame > 1 && watch.renewed == p_frame &&
         watch.renewed_before == p_frame - 1 && watch.needed + 1 < p_frame;
}

}  // namespace

void GlDevice::BeginFrame(bool p_watched) {
  m_skip.on = true;
  m_skip.watched = p_watched;
  ++m_skip.frame;
}

GlDevice::DrawTextures GlDevice::BoundDrawTextures() const {
  DrawTextures textures;
  for (const GlRenderTargetView* target : m_bind.targets) {
    if (target != nullptr) textures.written[textures.written_count++] = target->info.owner;
  }
  if (m_bind.depth != nullptr && DepthStateUsed())
    textures.written[textures.written_count++] = m_bind.depth->info.owner;
  if (m_bind.pixel_shader == nullptr) return textures;
  for (const auto& [name, slot] : m_bind.pixel_shader->info.samplers) {
    const GlShaderResourceView* view = slot < kStageSlots ? m_bind.views[slot] : nullptr;
    if (view != nullptr) textures.sampled[textures.sampled_count++] = view->info.owner;
  }
  return textures;
}

bool GlDevice::LeaveOutDraw() {
  const DrawTextures textures = BoundDrawTextures();
  bool may_be_wrong = textures.written_count > 0;
  bool stale = false;
  uint32_t must_be_right = 0;  // how many of the written textures must be right
  for (uint32_t i = 0; i < textures.written_count; ++i) {
    if (!MayBeLeftWrong(*textures.written[i], m_skip.frame)) ++must_be_right;
    stale = stale || textures.written[i]->watch.stale;
  }
  may_be_wrong = may_be_wrong && must_be_right == 0;
  const bool leave_out = may_be_wrong && m_skip.on && !m_skip.watched;
  for (uint32_t i = 0; i < textures.sampled_count; ++i) {
    GlTextureWatch& watch = textures.sampled[i]->watch;
    stale = stale || watch.stale;
    watch.touched = m_skip.frame;
    if (!may_be_wrong) watch.needed = m_skip.frame;
  }
  // A texture written beside one that must be right must be right too (a depth target tested
  // by the draw); one that must be right only by itself does not make itself needed.
  for (uint32_t i = 0; i < textures.written_count; ++i) {
    GlTextureWatch& watch = textures.written[i]->watch;
    const bool itself = !MayBeLeftWrong(*textures.written[i], m_skip.frame);
    if (must_be_right > (itself ? 1u : 0u)) watch.needed = m_skip.frame;
    watch.stale = watch.stale || stale || leave_out;
    watch.touched = m_skip.frame;
  }
  if (leave_out) ++m_skip.counts.draws_skipped;
  return leave_out;
}

void GlDevice::NoteOverwrite(GlTexture& p_texture) {
  GlTextureWatch& watch = p_texture.watch;
  if (watch.touched != m_skip.frame && m_skip.frame != 0) {
    watch.renewed_before = watch.renewed;
    watch.renewed = m_skip.frame;
  }
}

void GlDevice::NoteClear(GlTexture& p_texture, bool p_whole) {
  if (p_whole) {
    NoteOverwrite(p_texture);
    p_texture.watch.stale = false;
  }
  p_texture.watch.touched = m_skip.frame;
}

void GlDevice::NoteUpload(GlTexture& p_texture, bool p_whole) {
  if (p_whole) p_texture.watch.stale = false;
  p_texture.watch.touched = m_skip.frame;
}

void GlDevice::NoteCopy(GlTexture& p_destination, GlTexture& p_source, bool p_whole) {
  GlTextureWatch& watch = p_destination.watch;
  if (p_whole) NoteOverwrite(p_destination);
  watch.stale = p_source.watch.stale || (watch.stale && !p_whole);
  if (!MayBeLeftWrong(p_destination, m_skip.frame)) p_source.watch.needed = m_skip.frame;
  watch.touched = m_skip.frame;
  p_source.watch.touched = m_skip.frame;
}

void GlDevice::NoteMap(GlTexture& p_texture, MapType p_type) {
  const bool reads = p_type == MapType::Read || p_type == MapType::ReadWrite;
  if (reads && p_texture.watch.stale) ++m_skip.counts.stale_read_backs;
  p_texture.watch.touched = m_skip.frame;
}

}  // namespace gal::gl
