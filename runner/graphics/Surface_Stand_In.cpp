#include "runner/graphics/Surface_Stand_In.h"

#include <algorithm>
#include <iterator>

#include "runner/graphics/Graphics_Host.h"

namespace graphics {

namespace {

// The device texture of p_texture, or null.
gal::Texture2D* DeviceTextureOf(Graphics& p_graphics, GPUTexture* p_texture) {
  if (p_texture == nullptr) return nullptr;
  p_graphics.textures.EnsureDeviceTexture(p_texture, false, -1);
  return p_texture->device ? p_texture->device->texture.get() : nullptr;
}

}  // namespace

void SurfaceStandIn::NoteCopied(GPUTexture* p_surface, GPUTexture* p_surface_depth, GPUTexture* p_window,
                                GPUTexture* p_window_depth) {
  const bool depth_pairs =
      p_surface_depth == nullptr ||
      (p_window_depth != nullptr && p_surface_depth->format == p_window_depth->format &&
       p_surface_depth->width == p_window_depth->width && p_surface_depth->height == p_window_depth->height);
  m_surface = p_surface;
  m_surface_depth = p_surface_depth;
  m_window = p_window;
  m_window_depth = p_window_depth;
  m_holds = depth_pairs && p_surface != nullptr && p_window != nullptr;
  m_stale = false;
  m_clear_owed = false;
  m_level = -1;
}

void SurfaceStandIn::Begin(int p_level, uint32_t p_clear_colour) {
  ++m_begins;
  m_level = p_level;
  m_clear_owed = true;
  m_clear_colour = p_clear_colour;
  m_depth_cleared = false;
}

bool SurfaceStandIn::CompositeInPlace(const GPUTexture* p_surface, const GPUTexture* p_target, int p_level) {
  if (p_level != 0 || !Holds(p_surface, p_target)) return false;
  m_clear_owed = false;
  return true;
}

void SurfaceStandIn::BeforeDraw() {
  if (!m_holds) return;
  const RenderTargets& targets = m_graphics.targets;
  const TargetEntry& top = targets.Top();
  const bool own_level = targets.TopLevel() == m_level;
  for (const GPUTexture* colour : top.colour) {
    if (colour == nullptr) continue;
    if (colour == m_window) {
      if (own_level) {
        m_stale = true;
      } else {
        WindowWritten();
        return;
      }
    } else if (IsSurfaceTexture(colour)) {
      BeforeWrite(colour, false);
      return;
    }
  }
  if (top.depth == m_window_depth && m_window_depth != nullptr && !own_level) {
    WindowWritten();
  } else if (IsSurfaceTexture(top.depth)) {
    BeforeWrite(top.depth, false);
  }
}

void SurfaceStandIn::BeforeWrite(const GPUTexture* p_texture, bool p_whole) {
  if (!m_holds || p_texture == nullptr) return;
  if (p_texture == m_window || p_texture == m_window_depth) {
    const TargetEntry& top = m_graphics.targets.Top();
    const bool own_level =
        m_graphics.targets.TopLevel() == m_level &&
        (std::find(std::begin(top.colour), std::end(top.colour), p_texture) != std::end(top.colour) ||
         top.depth == p_texture);
    if (!own_level) return WindowWritten();
    m_stale = true;
    if (p_texture == m_window_depth && p_whole) m_depth_cleared = true;
    return;
  }
  // The surface written itself: its other texels first, and the window its clear.
  if (IsSurfaceTexture(p_texture)) WindowWritten();
}

void SurfaceStandIn::BeforeRelease(const GPUTexture* p_texture) {
  if (!m_holds || p_texture == nullptr) return;
  if (p_texture == m_window || p_texture == m_window_depth) {
    if (m_stale) Fill();
    Drop();
  } else if (IsSurfaceTexture(p_texture)) {
    GiveOwedClear();
    Drop();
  }
}

void SurfaceStandIn::Settle() {
  if (m_holds) WindowWritten();
}

void SurfaceStandIn::Drop() {
  m_holds = false;
  m_stale = false;
  m_clear_owed = false;
  m_level = -1;
  m_surface = m_surface_depth = m_window = m_window_depth = nullptr;
}

// The surface and the window part: the surface filled, the window's clear given, and the level
// still drawing for the surface (views under way) bound to the surface's own textures.
void SurfaceStandIn::WindowWritten() {
  if (m_stale) Fill();
  m_graphics.targets.Replace(m_level, m_window, m_surface, m_surface_depth ? m_window_depth : nullptr,
                             m_surface_depth);
  GiveOwedClear();
  m_holds = false;
  m_level = -1;
}

// The surface takes the window target's texels, and its depth the window depth's once the views
// cleared it (before that the surface's own depth is what it would hold).
void SurfaceStandIn::Fill() {
  m_stale = false;
  gal::Device* device = m_graphics.Device();
  gal::Texture2D* surface = DeviceTextureOf(m_graphics, m_surface);
  gal::Texture2D* window = DeviceTextureOf(m_graphics, m_window);
  if (device == nullptr || surface == nullptr || window == nullptr) {
    Drop();
    return;
  }
  ++m_fills;
  device->CopySubresourceRegion(*surface, 0, 0, 0, *window, 0, nullptr);
  if (m_surface_depth == nullptr || !m_depth_cleared) return;
  gal::Texture2D* surface_depth = DeviceTextureOf(m_graphics, m_surface_depth);
  gal::Texture2D* window_depth = DeviceTextureOf(m_graphics, m_window_depth);
  if (surface_depth != nullptr && window_depth != nullptr)
    device->CopySubresourceRegion(*surface_depth, 0, 0, 0, *window_depth, 0, nullptr);
}

// The clear the window would have had before the frame's later drawing: colour (alpha 0, as the
// room's clear gives it), depth 1 and stencil 0, over all of it.
void SurfaceStandIn::GiveOwedClear() {
  if (!m_clear_owed) return;
  m_clear_owed = false;
  gal::Device* device = m_graphics.Device();
  if (device == nullptr) return;
  if (m_window != nullptr && m_window->device && m_window->device->target_view) {
    float rgba[4];
    ColourToFloats(m_clear_colour, rgba);
    device->ClearRenderTargetView(*m_window->device->target_view, rgba);
  }
  if (m_window_depth != nullptr && m_window_depth->device && m_window_depth->device->depth_view)
    device->ClearDepthStencilView(*m_window_depth->device->depth_view, gal::kClearDepth | gal::kClearStencil,
                                  1.0f, 0);
}

}  // namespace graphics
