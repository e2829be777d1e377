#pragma once
// The window target standing in for the application surface.
//
// Right after the surface's texture was copied whole onto the window target, the two hold the
// same texels. While that lasts, a frame may draw its views straight into the window target in
// place of the surface (the level pushed for the surface binds the window target, and the window
// depth where the surface has a depth texture); the surface's copy to the window then has
// nothing to do. The surface's own textures lag behind from the first such draw on ("stale"):
// they are filled from the window target's before anything reads them (a texture stage, a read
// back, a copy, the surface bound as a target of its own) and before anything else writes the
// window target (a draw or a clear outside the views, its release). A write into the surface
// itself or into the window outside the views ends the stand-in: the surface filled, views still
// under way drawing on into the surface. The window's clear the frame owes after its views is
// given when the stand-in ends before the surface's copy (also when the surface goes, or the
// window's pixels are read back after the views), or dropped when that copy covers the window. A
// read of the window's pixels while the views are under way sees what they drew so far (the
// window's clear once a write ended the stand-in): what the window showed before them is nowhere
// else once the surface lags.
//
// Every hook returns at once while the window target does not hold the surface's texels.
//
// Threads: main thread only.

#include <cstdint>

namespace graphics {

class Graphics;
struct GPUTexture;

class SurfaceStandIn {
 public:
  explicit SurfaceStandIn(Graphics& p_graphics) : m_graphics(p_graphics) {}

  // The surface's colour texture was just copied whole onto the window target (same size and
  // format). The depth textures may be null.
  void NoteCopied(GPUTexture* p_surface, GPUTexture* p_surface_depth, GPUTexture* p_window,
                  GPUTexture* p_window_depth);
  // Whether the window target holds the surface's texels.
  [[nodiscard]] bool Holds(const GPUTexture* p_surface, const GPUTexture* p_window) const {
    return m_holds && p_surface == m_surface && p_window == m_window && p_surface != nullptr;
  }
  // What the level pushed for the surface binds in its place.
  [[nodiscard]] GPUTexture* Window() const { return m_window; }
  [[nodiscard]] GPUTexture* WindowDepthFor() const { return m_surface_depth ? m_window_depth : m_window; }
  [[nodiscard]] bool IsSurfaceColour(const GPUTexture* p_texture) const {
    return p_texture != nullptr && p_texture == m_surface;
  }
  [[nodiscard]] bool IsSurfaceDepth(const GPUTexture* p_texture) const {
    return p_texture != nullptr && p_texture == m_surface_depth;
  }
  [[nodiscard]] bool IsSurfaceTexture(const GPUTexture* p_texture) const {
    return IsSurfaceColour(p_texture) || IsSurfaceDepth(p_texture);
  }
  // The render-target level p_level (just pushed) draws for the surface into the window target;
  // the window owes a clear to p_clear_colour (colour, depth and stencil) before anything else
  // draws into it.
  void Begin(int p_level, uint32_t p_clear_colour);
  // The level p_level is gone (popped): a level pushed there later is not the surface's.
  void LevelPopped(int p_level) {
    if (p_level <= m_level) m_level = -1;
  }
  // Whether the top level draws into the window target for the surface.
  [[nodiscard]] bool StandsInAt(int p_level) const { return m_holds && p_level == m_level; }
  // The surface's copy onto the window target at level 0: true when the window already holds
  // it (the owed clear then goes: the copy would have covered it).
  bool CompositeInPlace(const GPUTexture* p_surface, const GPUTexture* p_target, int p_level);

  // Before the top level is drawn into.
  void BeforeDraw();
  // Before p_texture is written other than by a draw: cleared (p_whole: all of it) or copied into.
  void BeforeWrite(const GPUTexture* p_texture, bool p_whole);
  // Before p_texture is read (sampled, read back, copied from, bound as a target).
  void BeforeRead(const GPUTexture* p_texture) {
    if (m_stale && IsSurfaceTexture(p_texture)) Fill();
  }
  // Before the frame being drawn is read back (the screen's pixels): after the views, the window
  // has its owed clear first.
  void BeforeScreenRead() {
    if (m_holds && m_clear_owed && m_level < 0) WindowWritten();
  }
  // Before p_texture is released.
  void BeforeRelease(const GPUTexture* p_texture);
  // The window is the window again: the surface filled if stale, the owed clear given.
  void Settle();
  // Forgets everything (the device's targets reset).
  void Drop();

  [[nodiscard]] bool Stale() const { return m_stale; }
  // How often views were drawn into the window target for the surface, and the surface filled.
  [[nodiscard]] int64_t Begins() const { return m_begins; }
  [[nodiscard]] int64_t Fills() const { return m_fills; }

  // Whether frames may draw their views into the window target (off: always into the surface).
  bool allowed = true;

 private:
  void WindowWritten();
  void Fill();
  void GiveOwedClear();

  Graphics& m_graphics;
  GPUTexture* m_surface = nullptr;
  GPUTexture* m_surface_depth = nullptr;
  GPUTexture* m_window = nullptr;
  GPUTexture* m_window_depth = nullptr;
  bool m_holds = false;
  bool m_stale = false;          // the surface's texels are only in the window target
  bool m_depth_cleared = false;  // the window depth was cleared for the surface since Begin
  bool m_clear_owed = false;
  uint32_t m_clear_colour = 0;
  int m_level = -1;
  int64_t m_begins = 0;
  int64_t m_fills = 0;
};

}  // namespace graphics
