// The OpenGL device's frame skipping (Gal.h, "Watched frames"): which draws and copies of a
// frame nobody watches are left out, and which texels that leaves stale.
//
// A draw or a copy is left out only in an unwatched frame, and only when every texture it writes
// may be left wrong. A texture must be right for its own sake (a sink) when it keeps texels from
// frame to frame: it was not renewed (cleared whole, or copied into whole, before anything read it
// in that frame) in each of the last two frames, this one counted once it is renewed in it (a
// surface painted once and kept, or painted over without a clear), or it is a staging texture, read
// by the CPU. Draws into a texture before its renewal in a frame do not keep it from being renewed:
// the renewal overwrites what they wrote, which nothing read. A sink needs its texels right for
// kNeedReach frames past the current one; a new sink (first renewed in this frame or the one
// before, so a sink only for want of two frames of renewals: every target in a run's first drawn
// frames, or one made for a new room) for kNewSinkReach. A draw or copy passes on to what it reads
// the last frame its writes are needed in: a sink's own, or the one a renewed texture was given. A
// renewed texture may be left wrong past that frame, or at once when nothing ever needed it: so a
// target whose picture goes only where nobody looks (the window) is left out, so is what feeds only
// it, and a ring of renewed targets feeding one another (a surface drawn into another and back)
// fades out of need, as nothing renews the need; a chain longer than the reach from its sink would
// have its far end left out, which the marks below then catch. The judgement is the same in watched
// frames, where nothing is left out, so that watching a frame does not put the skipping back; only
// a read-back in a watched frame, the watcher's own, passes no need on (else every screenshot would
// have the frames after it drawn whole). Staleness then follows the texels: a draw that samples or
// writes a stale texture leaves every texture it writes stale, a whole copy gives the destination
// its source's mark and a partial one (or a resolve) adds it, one left out makes it stale as a
// draw left out does, a whole clear or upload makes a
// texture fresh, and a map for reading of a stale staging texture is counted. Whole means every
// texel of the texture: a clear or upload of one level of several is not.
#include <algorithm>

#include "runner/gal/gl/Gl_Device.h"

namespace gal::gl {

namespace {

// Frames past the current one that a sink needs its texels right in, and a new sink (see the top
// of the file).
constexpr uint64_t kNeedReach = 16;
constexpr uint64_t kNewSinkReach = 2;

// Renewed in the frame p_frame and in the one before it.
bool RenewedIn(const GlTextureWatch& p_watch, uint64_t p_frame) {
  return p_frame >= 2 && p_watch.renewed == p_frame && p_watch.renewed_before == p_frame - 1;
}

bool IsSink(const GlTexture& p_texture, uint64_t p_frame) {
  const GlTextureWatch& watch = p_texture.watch;
  return p_texture.IsStaging() || !(RenewedIn(watch, p_frame) || RenewedIn(watch, p_frame - 1));
}

// A sink only for want of two frames of renewals: first renewed in this frame or the one before.
bool IsNewSink(const GlTexture& p_texture, uint64_t p_frame) {
  const GlTextureWatch& watch = p_texture.watch;
  return !p_texture.IsStaging() && watch.renewed != 0 && watch.renewed_before == 0 &&
         watch.renewed + 1 >= p_frame;
}

// The last frame the texture's texels must be right in for a sink's sake (0: none). Before the
// first frame is begun nothing is left out, and nothing needed for later.
uint64_t NeededTo(const GlTexture& p_texture, uint64_t p_frame) {
  if (p_frame == 0) return 0;
  if (!IsSink(p_texture, p_frame)) return p_texture.watch.needed_to;
  return p_frame + (IsNewSink(p_texture, p_frame) ? kNewSinkReach : kNeedReach);
}

void PassNeed(GlTextureWatch& r_watch, uint64_t p_needed_to) {
  r_watch.needed_to = std::max(r_watch.needed_to, p_needed_to);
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
  textures.depth_tested = m_bind.depth != nullptr && DepthStateUsed();
  if (textures.depth_tested) textures.written[textures.written_count++] = m_bind.depth->info.owner;
  if (m_bind.pixel_shader == nullptr) return textures;
  for (const auto& [name, slot] : m_bind.pixel_shader->info.samplers) {
    const GlShaderResourceView* view = slot < kStageSlots ? m_bind.views[slot] : nullptr;
    if (view != nullptr) textures.sampled[textures.sampled_count++] = view->info.owner;
  }
  return textures;
}

// What the draw reads, and the textures it writes beside one another (a depth target tested by
// the draw), are needed as long as the neediest texture it writes.
bool GlDevice::LeaveOutDraw() {
  const DrawTextures textures = BoundDrawTextures();
  bool stale = false;
  uint64_t needed = 0;
  for (uint32_t i = 0; i < textures.written_count; ++i) {
    needed = std::max(needed, NeededTo(*textures.written[i], m_skip.frame));
    stale = stale || textures.written[i]->watch.stale;
  }
  const bool leave_out = textures.written_count > 0 && needed < m_skip.frame && m_skip.on && !m_skip.watched;
  for (uint32_t i = 0; i < textures.sampled_count; ++i) {
    GlTextureWatch& watch = textures.sampled[i]->watch;
    stale = stale || watch.stale;
    watch.read = m_skip.frame;
    PassNeed(watch, needed);
  }
  for (uint32_t i = 0; i < textures.written_count; ++i) {
    GlTextureWatch& watch = textures.written[i]->watch;
    PassNeed(watch, needed);
    watch.stale = watch.stale || stale || leave_out;
  }
  // A depth target the draw tests decides which colour texels it writes: its texels are read.
  if (textures.depth_tested) textures.written[textures.written_count - 1]->watch.read = m_skip.frame;
  if (leave_out) ++m_skip.counts.draws_skipped;
  return leave_out;
}

// A whole overwrite renews the texture unless something read it earlier in the frame (then its
// texels went somewhere from one frame to the next); a second one in the frame changes nothing.
void GlDevice::NoteOverwrite(GlTexture& p_texture) {
  GlTextureWatch& watch = p_texture.watch;
  if (watch.read != m_skip.frame && watch.renewed != m_skip.frame && m_skip.frame != 0) {
    watch.renewed_before = watch.renewed;
    watch.renewed = m_skip.frame;
  }
}

void GlDevice::NoteClear(GlTexture& p_texture, bool p_whole) {
  if (!p_whole) return;
  NoteOverwrite(p_texture);
  p_texture.watch.stale = false;
}

void GlDevice::NoteUpload(GlTexture& p_texture, bool p_whole) {
  if (p_whole) p_texture.watch.stale = false;
}

bool GlDevice::NoteCopy(GlTexture& p_destination, GlTexture& p_source, bool p_whole) {
  GlTextureWatch& watch = p_destination.watch;
  p_source.watch.read = m_skip.frame;
  if (p_whole) NoteOverwrite(p_destination);
  const uint64_t needed = NeededTo(p_destination, m_skip.frame);
  const bool leave_out = needed < m_skip.frame && m_skip.on && !m_skip.watched;
  watch.stale = p_source.watch.stale || (watch.stale && !p_whole) || leave_out;
  // A read-back in a watched frame is the watcher's: that frame is drawn whole, and the frames
  // after it need nothing for its sake.
  const bool watchers_read_back = p_destination.IsStaging() && m_skip.watched;
  if (!watchers_read_back) PassNeed(p_source.watch, needed);
  if (leave_out) ++m_skip.counts.copies_skipped;
  return leave_out;
}

void GlDevice::NoteMap(GlTexture& p_texture, MapType p_type) {
  const bool reads = p_type == MapType::Read || p_type == MapType::ReadWrite;
  if (reads && p_texture.watch.stale) ++m_skip.counts.stale_read_backs;
  if (reads) p_texture.watch.read = m_skip.frame;
}

}  // namespace gal::gl
