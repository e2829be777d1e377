// The OpenGL device's swap chain and the window as the back buffer's target.
//
// While the back buffer has the window's size (and clip control lets the origin be chosen), its
// texture is not drawn into: a draw into one of its views goes straight to the window's
// framebuffer, with the lower-left origin and flipped viewports that keep the picture upright
// there, and so does a copy into it from another GPU texture (turned over); `Present` only
// swaps. Anything that needs the texture itself (a copy from it, a copy into it from CPU
// memory, sampling it, other colour targets or a depth test beside it) first brings the
// window's pixels into the texture and leaves the window; the next `Present` goes back to it.
//
// Where the platform keeps the window's pixels from frame to frame (Gl_Window_Keep.cpp) and the
// window keeps eight bits of each channel, the texture last copied whole onto the back buffer (the frame) is
// held by the window too, and its draws are made there while they could be (as the back buffer's: the sole
// colour target, no depth test, not sampled): its own texture then lags, and the next whole copy of it onto
// the back buffer has nothing to do. Anything else that reads or writes it, or writes the window, first
// brings the window's pixels into its texture (if it lags) and ends this. The back buffer's texels are then
// the frame's: its own picture, as the copy left it, is not kept (no caller reads it before the next whole
// copy; Gal.h's swap chain says so).
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>

#include "runner/gal/gl/Gl_Device.h"
#include "runner/gal/gl/Gl_Queries.h"
#include "runner/platform/Window_System.h"

namespace gal::gl {

// ---- The window as the back buffer's target ------------------------------------------------

void GlDevice::EnterWindow(const GlTexture& p_back_buffer) {
  if (!m_caps.clip_control || m_window_texture == &p_back_buffer) return;
  LeaveWindow();
  m_window_texture = &p_back_buffer;
  m_dirty.framebuffer = true;
}

// The window's picture is turned over into the texture (GL keeps the window's bottom row first);
// a held clear of the whole picture stays held, for the texture now.
void GlDevice::LeaveWindow() {
  LeaveWindowCopy();
  const GlTexture* texture = m_window_texture;
  if (texture == nullptr) return;
  m_window_texture = nullptr;
  m_dirty.framebuffer = true;
  if (!texture->pending.colour) ReadWindowInto(*texture);
}

void GlDevice::ReadWindowInto(const GlTexture& p_texture) {
  const auto width = static_cast<GLint>(p_texture.Desc().width);
  const auto height = static_cast<GLint>(p_texture.Desc().height);
  // Read from the buffer draws went to: the window's own read buffer can be another one (an
  // offscreen surface reads its front buffer by default and draws into its back buffer).
  glReadBuffer(WindowDrawBuffer());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_scratch_fbo);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, p_texture.Target(), p_texture.Name(), 0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glDisable(GL_SCISSOR_TEST);
  glBlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glEnable(GL_SCISSOR_TEST);
  m_dirty.framebuffer = true;
}

// ---- The window holding the frame's texels ------------------------------------------------

void GlDevice::EnterWindowCopy(GlTexture& p_source) {
  const Texture2DDesc& desc = p_source.Desc();
  if (!m_caps.window_copy || m_window_texture == nullptr || desc.mip_levels != 1 || desc.sample_count > 1 ||
      desc.width != m_window_texture->Desc().width || desc.height != m_window_texture->Desc().height ||
      (desc.bind_flags & kBindRenderTarget) == 0)
    return;
  m_window_copy = &p_source;
  m_copy_lags = false;
  m_dirty.framebuffer = true;
}

// A held clear of the whole texture is newer than the window's pixels: it stays held, for the
// texture now, and they need not come.
void GlDevice::LeaveWindowCopy() {
  GlTexture* texture = m_window_copy;
  if (texture == nullptr) return;
  const bool lags = m_copy_lags;
  m_window_copy = nullptr;
  m_copy_lags = false;
  m_dirty.framebuffer = true;
  if (lags && !texture->pending.colour) ReadWindowInto(*texture);
}

bool GlDevice::FollowDrawForWindowCopy() {
  const GlBindings& b = m_bind;
  const GlTexture* copy = m_window_copy;
  const auto leave = [this] {
    LeaveWindowCopy();
    return false;
  };
  for (const GlShaderResourceView* view : b.views) {
    if (view != nullptr && view->info.owner == copy) return leave();
  }
  bool into_copy = false;
  for (const GlRenderTargetView* target : b.targets) {
    if (target == nullptr) continue;
    if (target->info.owner != copy && OnWindow(*target->info.owner)) return leave();
    into_copy = into_copy || target->info.owner == copy;
  }
  if (!into_copy) return false;
  // The window serves the copy as the first and only colour target.
  if (!WindowServesBindings()) return leave();
  m_copy_lags = true;
  return true;
}

bool GlDevice::IsWindowView(const GlViewInfo* p_view) const {
  if (p_view == nullptr) return false;
  if (m_window_copy != nullptr && p_view->texture == m_window_copy->Name()) return true;
  return m_window_texture != nullptr && p_view->texture == m_window_texture->Name();
}

// The window stands in for the texture only as the sole colour target, never sampled, and with
// no depth or stencil test (the window has no depth buffer of its own).
bool GlDevice::WindowServesBindings() const {
  const GlBindings& b = m_bind;
  for (const GlShaderResourceView* view : b.views) {
    if (view != nullptr && IsWindowView(&view->info)) return false;
  }
  const bool first_is_window = b.targets[0] != nullptr && IsWindowView(&b.targets[0]->info);
  for (uint32_t i = 1; i < kMaxColourTargets; ++i) {
    if (b.targets[i] == nullptr) continue;
    if (first_is_window || IsWindowView(&b.targets[i]->info)) return false;
  }
  if (!first_is_window || b.depth == nullptr) return true;
  const DepthStencilDesc depth = b.depth_stencil ? b.depth_stencil->desc : DepthStencilDesc{};
  return !depth.depth_enable && !depth.stencil_enable;
}

void GlDevice::SetWindowOrigin(bool p_on_window) {
  if (p_on_window == m_drawing_on_window) return;
  m_drawing_on_window = p_on_window;
  glClipControl(p_on_window ? GL_LOWER_LEFT : GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  m_dirty.viewport = true;
  m_dirty.states = true;  // the winding GL sees turns with the origin
}

int32_t GlDevice::WindowRow(int32_t p_top, int32_t p_height) const {
  return static_cast<int32_t>(m_window_texture->Desc().height) - p_top - p_height;
}

// ---- Swap chain ---------------------------------------------------------------------------

Made<SwapChain> GlDevice::CreateSwapChain(const SwapChainDesc& p_desc, platform::PlatformWindow& p_window) {
  if (IsLost()) return {kDeviceRemoved, nullptr};
  if (&p_window != &m_window || p_desc.format != gal::Format::B8G8R8A8Unorm) return {kInvalidArg, nullptr};
  const Texture2DDesc desc{.width = std::max(p_desc.width, 1u),
                           .height = std::max(p_desc.height, 1u),
                           .format = p_desc.format,
                           .bind_flags = kBindRenderTarget | kBindShaderResource};
  Made<Texture2D> back_buffer = CreateTexture2D(desc, nullptr);
  if (back_buffer.result.Failed()) return {back_buffer.result, nullptr};
  std::unique_ptr<GlTexture> texture(static_cast<GlTexture*>(back_buffer.object.release()));
  auto chain = std::make_unique<GlSwapChain>(*this, m_window, std::move(texture));
  chain->FollowWindow();
  return {kOk, std::move(chain)};
}

Result GlSwapChain::ResizeBuffers(uint32_t p_width, uint32_t p_height) {
  if (m_device.IsLost()) return kDeviceRemoved;
  Texture2DDesc desc = m_back_buffer->Desc();
  desc.width = std::max(p_width, 1u);
  desc.height = std::max(p_height, 1u);
  m_back_buffer.reset();
  Made<Texture2D> back_buffer = m_device.CreateTexture2D(desc, nullptr);
  if (back_buffer.result.Failed()) return back_buffer.result;
  m_back_buffer.reset(static_cast<GlTexture*>(back_buffer.object.release()));
  FollowWindow();
  return kOk;
}

// The window serves as the back buffer while their sizes agree.
void GlSwapChain::FollowWindow() {
  int width = 0;
  int height = 0;
  SDL_GL_GetDrawableSize(Handle(), &width, &height);
  const Texture2DDesc& desc = m_back_buffer->Desc();
  if (static_cast<uint32_t>(width) == desc.width && static_cast<uint32_t>(height) == desc.height) {
    m_device.EnterWindow(*m_back_buffer);
  } else if (m_device.OnWindow(*m_back_buffer)) {
    m_device.LeaveWindow();
  }
}

// A frame drawn into the texture is copied to the window upside down (GL shows framebuffer row 0
// at the bottom, the back buffer keeps its top row first); one drawn on the window is there.
Result GlSwapChain::Present(uint32_t p_sync_interval) {
  if (m_device.IsLost()) return kDeviceRemoved;
  const int interval = p_sync_interval > 0 ? 1 : 0;
  if (interval != m_swap_interval) {
    SDL_GL_SetSwapInterval(interval);  // a driver that refuses keeps its own pacing
    m_swap_interval = interval;
  }
  m_device.GiveHeldClear(*m_back_buffer);
  if (!m_device.OnWindow(*m_back_buffer)) {
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(Handle(), &width, &height);
    m_device.BindReadTexture(*m_back_buffer, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    const auto source_width = static_cast<GLint>(m_back_buffer->Desc().width);
    const auto source_height = static_cast<GLint>(m_back_buffer->Desc().height);
    // A copy at the same size takes each texel as it is: nearest gives the same pixels as
    // linear, on the rasteriser's cheaper path.
    const bool same_size = source_width == width && source_height == height;
    glBlitFramebuffer(0, 0, source_width, source_height, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                      same_size ? GL_NEAREST : GL_LINEAR);
    glEnable(GL_SCISSOR_TEST);
  }
  SDL_GL_SwapWindow(Handle());
  WaitForFrameBefore();
  m_device.MarkAllDirty();
  FollowWindow();
  return kOk;
}

// One frame in flight: the frame before this one is drawn before the next is begun (a swap that
// waits for nothing would let the driver queue frames without end).
void GlSwapChain::WaitForFrameBefore() {
  if (m_frame_drawn != nullptr) {
    auto* fence = static_cast<GLsync>(m_frame_drawn);
    glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, kFrameWaitNanoseconds);
    glDeleteSync(fence);
  }
  m_frame_drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

GlSwapChain::~GlSwapChain() {
  if (m_frame_drawn != nullptr) glDeleteSync(static_cast<GLsync>(m_frame_drawn));
}

Result GlSwapChain::SetFullscreenState(bool p_fullscreen) {
  if (m_device.IsLost()) return kDeviceRemoved;
  m_window.SetFullscreen(p_fullscreen, true);
  return kOk;
}

}  // namespace gal::gl
