#pragma once
// The debug overlay's inner parts: the tool-window base, the overlay state its owner holds, and
// what the host, the backends (Overlay_Backend.cpp) and the windows call of each other.
//
// Invariants: the GUI context exists from the first overlay frame on and the seven tool windows
// with it, in their menu order; a GUI frame is open from a begin until an end that drew it (while
// the overlay is hidden the open frame stays open); the font texture, when made, belongs to the
// renderer recorded beside it.
//
// Threads: main thread only, except the log text (Overlay_Log.h), which has its own lock.

#include <imgui.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/graphics/Graphics.h"
#include "runner/ui/Debug_Overlay.h"
#include "runner/ui/Debug_Views.h"

namespace ui {

struct FlexNodeInfo;

// One tool window of the overlay: its Debug-menu entry, whether it is drawn, and its bit in the
// window and collapsed masks.
struct TSDebugWindowBase {
  TSDebugWindowBase(const char* p_name, uint32_t p_bit) : name(p_name), window_bit(p_bit) {}
  virtual ~TSDebugWindowBase() = default;
  TSDebugWindowBase(const TSDebugWindowBase&) = delete;
  TSDebugWindowBase& operator=(const TSDebugWindowBase&) = delete;

  void SyncOpenFromMask();
  // Collapsed state and background alpha for the window begun next.
  void PreBegin();
  virtual void Draw() = 0;
  virtual void PostDraw() {}
  // Called by Draw while its window is current, just before ending it.
  void SyncCollapsedToMask();
  void WriteOpenToMask();

  std::string name;
  bool open = false;
  uint32_t window_bit = 0;
};

// A dbg_add_font_glyphs request, served at the next overlay frame's begin.
struct FontGlyphRequest {
  std::vector<uint8_t> data;
  int32_t pixel_size = 8;
  int32_t range_kind = -1;
};

// The debug font: a 256 x 128 image of white glyphs (coverage in alpha) and the cell of each
// character code that has one, {u, v, width, height} in texels; made once, its texture for each
// renderer that draws it.
inline constexpr int32_t kDebugFontWidth = 256;
inline constexpr int32_t kDebugFontHeight = 128;
inline constexpr int32_t kDebugFontGlyphs = 137;  // codes 0 to 136; 32 to 136 have glyphs
struct DebugGlyph {
  uint8_t u = 0, v = 0, width = 0, height = 0;
};
struct DebugFont {
  std::vector<uint32_t> pixels;  // empty until made
  std::array<DebugGlyph, kDebugFontGlyphs> glyphs{};
  int32_t line_height = 0;  // the height of '@' + 2
  graphics::GPUTexture* texture = nullptr;
  graphics::Graphics* texture_owner = nullptr;
};

struct OverlayHost {
  OverlayHost();
  ~OverlayHost();
  OverlayHost(const OverlayHost&) = delete;
  OverlayHost& operator=(const OverlayHost&) = delete;

  OverlaySwitches switches;
  ImGuiContext* context = nullptr;
  bool frame_begun = false;
  bool gui_frame_open = false;
  float graph_full_scale_us = 66666.664f;
  float frame_rate = 0.0f;
  std::vector<std::unique_ptr<TSDebugWindowBase>> windows;  // menu order
  DebugViewList views;
  // Newest first: each request goes to the front.
  std::vector<FontGlyphRequest> glyph_requests;
  // Fonts merged so far; the atlas reads them again whenever it is built.
  std::vector<std::vector<uint8_t>> merged_font_data;
  DebugFont debug_font;
  graphics::GPUTexture* font_texture = nullptr;
  graphics::Graphics* font_texture_owner = nullptr;
  std::string clipboard_text;  // what the GUI library last read of the clipboard
  uint32_t texture_swaps = 0;  // of the last frame, for the frame-time window's title
  uint32_t vertex_batches = 0;
  uint64_t vertex_batches_at_frame_start = 0;
  uint64_t texture_swaps_at_frame_start = 0;
};

[[nodiscard]] OverlayHost& Overlay();
// The window of a kind, or null before the first frame.
[[nodiscard]] TSDebugWindowBase* OverlayWindow(uint32_t p_bit);

// --- Backends (Overlay_Backend.cpp) ---------------------------------------------------------------
void DebugOverlayInstallBackends(ImGuiIO& r_io);
void DebugOverlayPlatformNewFrame();
void ServeFontGlyphRequests();
void DebugOverlayCreateFontsTexture();
// Frees the GUI font's texture (while its renderer lives); r_host may be the overlay going.
void DebugOverlayDropFontsTexture(OverlayHost& r_host);
void DebugOverlayRenderDrawData(const ImDrawData* p_draw_data);

// What the overlay's drawing changes of the renderer, pushed and recorded before it draws and
// put back after.
struct OverlayRenderState {
  uint32_t depth_test, cull_mode, lighting, fog;
  graphics::Matrix44 view, projection;
  graphics::ViewportRecord viewport;
};
// Flushes, pushes the GPU state and records it.
[[nodiscard]] OverlayRenderState SaveOverlayRenderState(graphics::Graphics& r_renderer);
// Flushes, puts the recorded state back (blending on) and pops the GPU state.
void RestoreOverlayRenderState(graphics::Graphics& r_renderer, const OverlayRenderState& p_saved);
// Window pixels from the top-left corner, no depth test, culling, lighting or fog; blending on.
void DebugOverlaySetupRenderState(graphics::Graphics& r_renderer, int32_t p_width, int32_t p_height);

// --- Debug text (Overlay_Debug_Text.cpp) ------------------------------------------------------------
// Drawing in window pixels from the top-left corner over the finished frame for the scope's life,
// with the debug font's texture made: the renderer's state is pushed and recorded at its start and
// put back at its end. Nothing without a renderer.
class ScreenOverlayDraw {
 public:
  ScreenOverlayDraw();
  ~ScreenOverlayDraw();
  ScreenOverlayDraw(const ScreenOverlayDraw&) = delete;
  ScreenOverlayDraw& operator=(const ScreenOverlayDraw&) = delete;

 private:
  graphics::Graphics* m_renderer = nullptr;
  std::optional<OverlayRenderState> m_saved;
};
// Makes the debug font's image and glyphs once (at the graphics' start).
void LoadDebugFont();
// Frees the debug font's texture (while its renderer lives); r_host may be the overlay going.
void DropDebugFontTexture(OverlayHost& r_host);
// The texture groups' display of the window mask's bit 0x80, in window pixels.
void DrawTextureGroupInfo();

// --- Tool windows (Overlay_Windows.cpp, Overlay_Log_Window.cpp) -------------------------------------
[[nodiscard]] std::unique_ptr<TSDebugWindowBase> MakeFpsWindow();
[[nodiscard]] std::unique_ptr<TSDebugWindowBase> MakeLogWindow();
[[nodiscard]] std::unique_ptr<TSDebugWindowBase> MakeAudioWindow();
[[nodiscard]] std::unique_ptr<TSDebugWindowBase> MakeMemoryView();
[[nodiscard]] std::unique_ptr<TSDebugWindowBase> MakeTextureView();       // Overlay_Tool_Windows.cpp
[[nodiscard]] std::unique_ptr<TSDebugWindowBase> MakeFlexPanelView();     // Overlay_Tool_Windows.cpp
[[nodiscard]] std::unique_ptr<TSDebugWindowBase> MakeDebugViewControl();  // Debug_Views.cpp
// The "Views" menu's items (Debug_Views.cpp).
void DebugViewsMenuItems();

// The flex-panel tester's parse: p_source as JSON applied to a root made anew in *r_root (a text
// that does not parse leaves the root as it was). Returns the text the tester shows in place of
// "ok": the JSON error, the unknown style key's message, or empty for none.
[[nodiscard]] std::string FlexPanelTesterParse(const char* p_source, FlexNodeInfo** r_root);

// A header line of text with a rule after it, aligned by p_align (0 left, 0.5 centre, 1 right):
// 1.86 has no separator text of its own.
void SeparatorText(const char* p_text, float p_align);

}  // namespace ui
