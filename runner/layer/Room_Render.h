#pragma once
// The draw of one frame of the current room and the state frames share.
//
// `RenderRoom` runs, in this fixed order: the application surface's upkeep, Pre-Draw (into the
// window), every visible view (into the application surface while it is in use, or into the
// view's own surface) with Draw Begin, the layers with their instances' Draw events and Draw
// End, Post-Draw (into the window), the application surface drawn over the window, the six GUI
// steps in window pixels scaled by the GUI size, and the cursor sprite. The deferred instance
// changes are applied after every event pass and layer walk.
//
// Invariants: `view_current` (the game state's) is the index of the view being drawn and 0 outside the view
// loop; `gui_pass` is true only while the GUI steps run; after `RenderRoom` the surface stack is as it was
// before, unless a draw event left a surface pushed (reported, and the frame then ends after Post-Draw).
//
// Threads: main thread only, while the frame holds the buffer lock.

#include <cstdint>

#include "runner/graphics/Graphics.h"
#include "runner/layer/Camera_Main.h"
#include "runner/layer/Layer.h"
#include "runner/layer/View_Mapping.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"

namespace layer {

// Masks of layer kinds a pass walks: room layers and UI layers laid out in the views, or UI
// layers laid out in GUI space.
inline constexpr uint32_t kViewLayers = 3;
inline constexpr uint32_t kGuiLayers = 4;

// GUI maximise offsets hold this while unset.
inline constexpr float kGuiOffsetUnset = 2147483648.0f;

struct RoomRenderState {
  // The application surface: enabled by the game, in use this frame (the enabled flag sampled
  // at the frame's start), composited into the window, and the size it had when disabled.
  bool application_surface_enabled = true;
  bool application_surface_in_use = true;
  bool application_surface_draw_enabled = true;
  int32_t saved_application_width = -1;
  int32_t saved_application_height = -1;
  // Port coordinates to application-surface pixels.
  float view_scale_x = 1.0f;
  float view_scale_y = 1.0f;
  bool gui_pass = false;
  graphics::Matrix44 gui_inverse = graphics::Matrix44::Identity();  // window pixels to GUI space
  // GUI size (-1: the application surface's) and the maximised GUI's offsets and scales.
  int32_t gui_width = -1;
  int32_t gui_height = -1;
  bool gui_maximise = false;
  float gui_offset_x = kGuiOffsetUnset;
  float gui_offset_y = kGuiOffsetUnset;
  float gui_scale_x = 1.0f;
  float gui_scale_y = 1.0f;
  // The layer whose script or effect runs while the layers draw; -1 outside.
  int32_t current_layer_id = -1;
  // The views the last frame drew, for mapping window points.
  WindowViewTable window_views;
};
// The layer owner's room drawing state (a new owner's is at the start values).
[[nodiscard]] RoomRenderState& GetRoomRenderState();

// The forced draw depth: while `on`, layers and single tiles are drawn at `depth` (kept within
// the draw depth limit) instead of their own. The layer owner holds it (off in a new owner).
struct ForcedDrawDepth {
  bool on = false;
  float depth = 0;
};
ForcedDrawDepth& GetForcedDrawDepth();

// One view's content into the current target: Draw Begin, the layers, Draw End.
void DrawView(const graphics::ViewBounds& p_cull, float p_view_width, float p_view_height);
// Runs draw event (p_type, p_subtype) on the room's instances layer by layer, through the
// layers whose kind has a bit in p_mask.
void DrawEventPass(const graphics::ViewBounds& p_cull, world::EventKind p_type, int32_t p_subtype,
                   uint32_t p_mask);
// The same over every visible layer, without draw depths; with p_clear the current target is
// cleared with the window colour right before the first event runs. True when it cleared.
bool PreDrawEventPass(const graphics::ViewBounds& p_cull, world::EventKind p_type, int32_t p_subtype,
                      bool p_clear);
// Runs a layer's begin or end script: a method with the global struct as self, or a script
// index as the layer-script instance; the real -1 runs nothing.
void RunLayerScript(int32_t p_layer_id, const script::RValue& p_script, world::EventKind p_type,
                    int32_t p_subtype);
// Records each visible view's mapping (the room's eight entries cleared first; only cleared
// while views are off) and the view scale of the application surface.
void UpdateViewsForDraw();
// Shows the rectangle (x, y, w, h, angle) of the room in the current viewport through the default
// camera, which becomes the active one; the camera active before.
CCamera* SetViewToPort(float p_x, float p_y, float p_width, float p_height, float p_angle);
// The GUI view matrix, the window-to-GUI inverse, the scale and the offset.
struct GuiMatrices {
  graphics::Matrix44 view = graphics::Matrix44::Identity();
  graphics::Matrix44 inverse = graphics::Matrix44::Identity();
  float scale_x = 1.0f;
  float scale_y = 1.0f;
  float offset_x = 0.0f;
  float offset_y = 0.0f;
};
[[nodiscard]] GuiMatrices ComputeGuiMatrices();
// Registers the GUI size built-ins (display_set_gui_size, display_get_gui_width, ...).
void RegisterGuiSizeBuiltins();
// The GUI rectangle visible in the window (left, top, right, bottom).
[[nodiscard]] graphics::ViewBounds GuiVisibleRect(const GuiMatrices& p_gui);
// Recomputes the GUI view matrix and the cull rectangle (GUI size changes during the GUI steps).
void ApplyGuiMatrices();
// Viewport, projection and view of GUI space.
void ApplyGuiSpace();
// Draws the application surface over (x, y, w, h), letterboxed with p_keep_aspect; with
// p_reset_states culling, depth, lighting, fog, blending, alpha test, stencil and the shader are
// off for the copy and restored after it. Drawn at its own size over the whole target with
// nothing that changes texels, it is copied there on the device instead of drawn.
void DrawApplicationSurface(int32_t p_id, float p_x, float p_y, float p_width, float p_height,
                            bool p_keep_aspect, bool p_reset_states);
// Where a surface of the given size is shown in a frame of the given size keeping its aspect
// (bars above and below, or at the sides), its edges rounded to whole pixels.
[[nodiscard]] graphics::ViewBounds LetterboxRect(float p_width, float p_height, int32_t p_surface_width,
                                                 int32_t p_surface_height);
// Clears the current target with the window colour (alpha 0), depth 1 and stencil 0.
void ClearWithWindowColour();

}  // namespace layer
