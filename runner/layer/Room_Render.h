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
#include "runner/layer/View_Mapping.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"

namespace layer {

// Subtypes of the Draw event (type 8) that the passes run.
inline constexpr int32_t kDrawNormal = 0;
inline constexpr int32_t kDrawGui = 64;
inline constexpr int32_t kDrawBegin = 72;
inline constexpr int32_t kDrawEnd = 73;
inline constexpr int32_t kDrawGuiBegin = 74;
inline constexpr int32_t kDrawGuiEnd = 75;
inline constexpr int32_t kDrawPre = 76;
inline constexpr int32_t kDrawPost = 77;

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

// What the room drawing asks of the runner's frame (the form: runner/platform/Service_Slot.h).
class RenderFrame {
 public:
  virtual ~RenderFrame() = default;
  // Between the draw passes: the frame's deferred step (the deferred instance changes and what
  // the frame does with them). Neutral: the world's deferred instance changes alone.
  virtual void DeferredChanges() = 0;
};

class NoRenderFrame : public RenderFrame {
 public:
  void DeferredChanges() override;
};

using RenderFrameSlot = platform::ServiceSlot<RenderFrame, NoRenderFrame>;
// The layer owner's slot (empty in a new owner).
[[nodiscard]] RenderFrameSlot& RenderFrameService();

// What the room drawing and the layer built-ins ask of the UI layers above them (the form:
// runner/platform/Service_Slot.h). Without a provider no layer is a UI layer's.
class UiLayers {
 public:
  virtual ~UiLayers() = default;
  // Lays out the UI layers of a pass: p_kind 2 with a view's rectangle {0, 0, view size} before
  // its layers are drawn, 4 with the GUI rectangle before the GUI events. Neutral: nothing.
  virtual void LayoutPass(const graphics::ViewBounds& p_rect, int32_t p_kind) = 0;
  // The flex-panel node id of the root of the UI layer named p_name, or -1. Neutral: -1.
  virtual int32_t RootNodeOfName(const char* p_name) = 0;
  // The x and y offsets of the UI layer whose room layer is p_layer; false for none. Neutral: false.
  virtual bool GetOffsets(const world::CLayer& p_layer, float* out_x, float* out_y) = 0;
  // Sets the x (p_axis 0) or y offset of that UI layer; false for none. Neutral: false.
  virtual bool SetOffset(const world::CLayer& p_layer, int32_t p_axis, float p_value) = 0;
  // A UI kind of room layer was made visible: the UI layer of its name is laid out again.
  // Neutral: nothing.
  virtual void LayerShown(const world::CLayer& p_layer) = 0;
};

class NoUiLayers final : public UiLayers {
 public:
  void LayoutPass(const graphics::ViewBounds&, int32_t) override {}
  int32_t RootNodeOfName(const char*) override { return -1; }
  bool GetOffsets(const world::CLayer&, float*, float*) override { return false; }
  bool SetOffset(const world::CLayer&, int32_t, float) override { return false; }
  void LayerShown(const world::CLayer&) override {}
};

using UiLayersSlot = platform::ServiceSlot<UiLayers, NoUiLayers>;
// The layer owner's slot (empty in a new owner).
[[nodiscard]] UiLayersSlot& UiLayersService();

// What the on-screen virtual keys ask of the debug overlay above them (the form:
// runner/platform/Service_Slot.h): its screen state, in which they are drawn over the finished
// frame.
class ScreenOverlay {
 public:
  virtual ~ScreenOverlay() = default;
  // Flushes, saves the renderer's state and draws in window pixels from the top-left corner,
  // without depth test, culling, lighting or fog, blending on. Neutral: the viewport and the view
  // in window pixels, the render states as they are.
  virtual void BeginScreenOverlayDraw() = 0;
  // Flushes and puts back what the begin saved. Neutral: nothing.
  virtual void EndScreenOverlayDraw() = 0;
};

class NoScreenOverlay final : public ScreenOverlay {
 public:
  void BeginScreenOverlayDraw() override;
  void EndScreenOverlayDraw() override {}
};

using ScreenOverlaySlot = platform::ServiceSlot<ScreenOverlay, NoScreenOverlay>;
// The layer owner's slot (empty in a new owner).
[[nodiscard]] ScreenOverlaySlot& ScreenOverlayService();

// Draws the frame of the current room (nothing without a room or a device): see the header.
void RenderRoom();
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
// application_surface_enable: on or off from the next draw; switching off keeps the size it had,
// which it takes again when switched on.
void ApplicationSurfaceEnable(bool p_on);
// The application surface's rectangle in the window (the whole frame, or letterboxed).
[[nodiscard]] graphics::ViewBounds ApplicationSurfaceArea();
// The shown virtual keys as white rectangles over the frame, in window pixels: GUI coordinates
// mapped onto the application surface's area in the window, drawn in the overlay's screen state
// (ScreenOverlay). Called by the frame after the draw.
void DrawVirtualKeys();
// While the GUI steps run: GUI space applied again (an emptied surface stack returns to it), and
// true; false at other times. The renderer's `reapply_gui_space` service.
bool ReapplyGuiSpace();
// Draws the application surface over (x, y, w, h), letterboxed with p_keep_aspect; with
// p_reset_states culling, depth, lighting, fog, blending, alpha test, stencil and the shader are
// off for the copy and restored after it. Drawn at its own size over the whole target with
// nothing that changes texels, it is copied there on the device instead of drawn.
void DrawApplicationSurface(int32_t p_id, float p_x, float p_y, float p_width, float p_height,
                            bool p_keep_aspect, bool p_reset_states);
// Clears the current target with the window colour (alpha 0), depth 1 and stencil 0.
void ClearWithWindowColour();

}  // namespace layer
