#pragma once
// The debug overlay as the rest of the runner calls it: its switches (the window mask, the
// collapsed mask, scale and alpha), the frame hooks the main loop calls, the input-capture
// queries, the typed characters the window reports, and the console text it shows in its Log
// window. The overlay draws with Dear ImGui over the runner's own vertex batch; its tool windows
// and the script debug views live behind this header (Overlay_*.h, Debug_View*.h).
//
// Window mask: bit 30 (kOverlayShown) shows the overlay; each tool window has one bit (below),
// and 0x80 draws the texture groups' information. The collapsed mask holds the bits of the
// windows shown collapsed. Both start at 0; the command line and the debug built-ins write them.
//
// Frame: DebugOverlayBeginFrame at the turn's start (it resets the timing spans of
// host/Frame_Spans.h and opens "Total"), DebugOverlayEndFrame before the frame is presented
// (closes "Total", updates the frame rate, and while shown draws the windows). The GUI context
// and the seven tool windows are made at the first begin and live for the run.
//
// Without the UI owner (start-up before it, tests without it) the hooks, switches and queries do
// nothing and answer false.
//
// Threads: main thread only, but DebugOverlayLogText, which any printing thread may call.

#include <cstdint>

namespace ui {

inline constexpr uint32_t kOverlayShown = 0x40000000;
inline constexpr uint32_t kOverlayFpsWindow = 0x2;
inline constexpr uint32_t kOverlayLogWindow = 0x4;
inline constexpr uint32_t kOverlayAudioWindow = 0x10;
inline constexpr uint32_t kOverlayTextureGroupInfo = 0x80;
inline constexpr uint32_t kOverlayDebugViewWindow = 0x100;
inline constexpr uint32_t kOverlayMemoryWindow = 0x200;
inline constexpr uint32_t kOverlayTextureWindow = 0x400;
inline constexpr uint32_t kOverlayFlexPanelWindow = 0x1000;

inline constexpr float kOverlayMinScale = 0.5f;
inline constexpr float kOverlayMaxScale = 4.0f;

struct OverlaySwitches {
  uint32_t window_mask = 0;
  uint32_t collapsed_mask = 0;
  float scale = 1.0f;
  float alpha = 0.8f;
};
[[nodiscard]] OverlaySwitches& DebugOverlaySwitches();

// The start-up's masks from -debug, -audiodebug and options.ini's "Debug".
void DebugOverlaySetMasks(uint32_t p_window_mask, uint32_t p_collapsed_mask);

// show_debug_overlay: p_minimised < 0 when not given; scale and alpha NaN when not given.
void ShowDebugOverlay(bool p_enable, int32_t p_minimised, float p_scale, float p_alpha);
void ShowDebugLog(bool p_show);
[[nodiscard]] bool IsDebugOverlayOpen();
// Adds p_bits to the window mask (the debug views show their window this way).
void DebugOverlayOpenWindows(uint32_t p_bits);

// The frame hooks.
void DebugOverlayInitGraphics();
void DebugOverlayBeginFrame();
void DebugOverlayEndFrame();

// Whether the shown overlay takes the keyboard or holds the mouse (false before its first frame
// and while hidden).
[[nodiscard]] bool DebugOverlayUsesKeyboard();
[[nodiscard]] bool DebugOverlayIsMouseOver();
// A character typed into the game window.
void DebugOverlayAddInputCharacter(uint32_t p_character);

// Runs the callbacks the debug views' buttons queued (the step's asynchronous phase).
void DebugOverlayRunCallbacks();

// Every text the printing consoles print; kept for the Log window once the overlay has started.
void DebugOverlayLogText(const char* p_text);

// --- Debug text: the runner's own small font, drawn in window pixels over the finished frame ------
// Draws up to p_max_characters of p_text at (p_x, p_y), each glyph scaled by (p_scale_x,
// p_scale_y), in the packed colour p_colour (alpha high, red low); a tab moves to the next
// multiple of 64 pixels. Returns the width drawn, in pixels. Nothing is drawn without a renderer
// or outside a ScreenOverlayDraw (Overlay_Host.h).
int32_t DrawDebugText(float p_x, float p_y, float p_scale_x, float p_scale_y, uint32_t p_colour,
                      const char* p_text, int32_t p_max_characters);
// The formatted text (cut to 2,047 characters) drawn at scale 1 in p_outline one pixel off each
// diagonal, then in p_colour on top; returns the width + 2. A null format draws nothing: 0.
int32_t DrawDebugTextOutlined(float p_x, float p_y, uint32_t p_outline, uint32_t p_colour,
                              const char* p_format, ...) __attribute__((format(printf, 5, 6)));
// The sum of the glyph widths of the first p_max_characters characters of p_text.
[[nodiscard]] int32_t DebugTextWidth(const char* p_text, int32_t p_max_characters);
// The debug font's line height, in pixels.
[[nodiscard]] int32_t DebugTextLineHeight();

}  // namespace ui
