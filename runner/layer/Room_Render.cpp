/*
 * Draws one frame of the current room, from the upkeep of the application surface to the cursor.
 * RenderRoom is the driver: it runs Pre-Draw, draws the views into the application surface or the
 * window, runs Post-Draw, puts the surface on the window, and ends with the GUI passes. The steps
 * share RoomRenderState (view scale, GUI settings, surface flags) and the surface table, so their
 * order matters: the upkeep settles sizes that the view scales and the GUI matrices then read.
 * Scripts run between the steps and may destroy cameras or change targets, so cameras are looked
 * up again and the surface stack is checked.
 */
#include "runner/layer/Room_Render.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/layer/Camera_Views.h"
#include "runner/layer/Layer_Render.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/Game_State.h"
#include "runner/world/World.h"

namespace layer {

namespace {

using graphics::Graphics;
using graphics::Matrix44;
using graphics::ViewBounds;
using world::EventKind;

constexpr uint32_t kClearAll = graphics::kClearColour | graphics::kClearDepthBit | graphics::kClearStencilBit;

// Called after each event pass and each layer pass, so what one pass deferred is applied before
// the next pass starts.
void ApplyDeferredChanges() {
  RenderFrameService().Get().DeferredChanges();
}

constexpr float kVirtualKeyDepth = 0.5f;
constexpr uint32_t kVirtualKeyColour = 0xFFFFFFFF;

ViewBounds RectOf(float p_left, float p_top, float p_right, float p_bottom) {
  return ViewBounds{p_left, p_top, p_right, p_bottom};
}

// The view scale saved for the guard's life.
class ViewScaleScope {
 public:
  // Both scales are read on entry and written back on every way out of the scope, including an
  // early return. Copying is deleted because a second guard would write the old values back again
  // at its own end.
  ViewScaleScope() : m_x(GetRoomRenderState().view_scale_x), m_y(GetRoomRenderState().view_scale_y) {}
  ~ViewScaleScope() {
    GetRoomRenderState().view_scale_x = m_x;
    GetRoomRenderState().view_scale_y = m_y;
  }
  ViewScaleScope(const ViewScaleScope&) = delete;
  ViewScaleScope& operator=(const ViewScaleScope&) = delete;

 private:
  float m_x;
  float m_y;
};

// The frame's application surface: created at its size when missing, resized on request, freed
// while disabled (its size then following the frame's).
void ApplicationSurfaceUpkeep(Graphics& p_graphics) {
  RoomRenderState& state = GetRoomRenderState();
  graphics::SurfaceTable& surfaces = p_graphics.surfaces;
  const int32_t frame_width = p_graphics.display.FrameWidth();
  const int32_t frame_height = p_graphics.display.FrameHeight();
  if (state.application_surface_enabled) {
    // Enabled now but not in use last frame means the surface has just been switched on. While it
    // was off the table's size followed the frame, so the size saved by ApplicationSurfaceEnable
    // is put back before anything is created from it.
    if (!state.application_surface_in_use) {
      surfaces.application_width = state.saved_application_width;
      surfaces.application_height = state.saved_application_height;
    }
    // A size never set follows the frame.
    if (surfaces.application_width <= 0 || surfaces.application_height <= 0) {
      surfaces.application_width = frame_width;
      surfaces.application_height = frame_height;
    }
    if (surfaces.application_surface < 0 || !surfaces.Exists(surfaces.application_surface)) {
      // The size is held in locals across the creation and written back only when it succeeds. The
      // windowed size then follows the new surface.
      const int32_t width = surfaces.application_width;
      const int32_t height = surfaces.application_height;
      const int32_t id = surfaces.Create(width, height, -1, graphics::kSurfaceRgba8);
      surfaces.application_surface = id;
      if (id >= 0) {
        surfaces.application_width = width;
        surfaces.application_height = height;
        p_graphics.display.windowed_size = graphics::Size{width, height};
      }
    }
    if (surfaces.resize_requested) {
      // The request is dropped before the attempt, so a resize that fails is not tried again every
      // frame. The recorded size changes only on success and so keeps matching the surface.
      surfaces.resize_requested = false;
      if (surfaces.Resize(surfaces.application_surface, surfaces.requested_width,
                          surfaces.requested_height)) {
        surfaces.application_width = surfaces.requested_width;
        surfaces.application_height = surfaces.requested_height;
      }
    }
  } else {
    // With the surface off, its recorded size stands for the frame's, which lets
    // UpdateViewsForDraw use one scale formula in both cases.
    surfaces.application_width = frame_width;
    surfaces.application_height = frame_height;
    if (surfaces.Exists(surfaces.application_surface)) {
      surfaces.Free(surfaces.application_surface, true);
      // The id must be reset along with the free, because ComputeGuiMatrices compares it with this
      // value to choose between the surface's size and the frame's.
      surfaces.application_surface = graphics::kNoApplicationSurface;
    }
  }
  // Takes over the setting once a frame, so a script that toggles it while drawing has no effect
  // until the next upkeep. It is set even when creation failed, which is why its readers also ask
  // whether the surface exists.
  state.application_surface_in_use = state.application_surface_enabled;
}

// The camera drawing goes through when none is set: the default camera id's, else the fallback.
CCamera* DefaultCamera() {
  CCameraManager& cameras = CCameraManager::Get();
  // The lookup is made on each call because scripts can destroy or replace the camera between two
  // uses.
  if (CCamera* camera = cameras.FindCamera(cameras.DefaultCameraId())) return camera;
  return cameras.GetDefaultCamera();
}

// Makes p_camera_id the active camera; with one, runs its begin script and applies it, and the
// view size becomes its view's. Otherwise the size stays as given.
void BeginViewCamera(int32_t p_camera_id, float* r_width, float* r_height) {
  CCameraManager& cameras = CCameraManager::Get();
  cameras.SetActiveCamera(p_camera_id);
  CCamera* camera = cameras.GetActiveCamera();
  if (camera == nullptr) return;
  (void)camera->RunBeginScript();
  // The begin script may have destroyed it.
  camera = cameras.GetActiveCamera();
  // On this return the caller's width and height are untouched, so the view is drawn with the port
  // or surface size it passed in.
  if (camera == nullptr) return;
  camera->Apply();
  *r_width = camera->GetViewWidth();
  *r_height = camera->GetViewHeight();
}

// The end script of the view's camera; no camera is active afterwards.
void EndViewCamera(CCamera* p_camera) {
  CCameraManager& cameras = CCameraManager::Get();
  if (p_camera != nullptr) {
    // Events drawn in the view may have changed the active camera, so the view's own is made
    // active again before its end script runs.
    cameras.SetActiveCamera(p_camera->GetId());
    if (CCamera* camera = cameras.GetActiveCamera()) (void)camera->RunEndScript();
  }
  cameras.SetActiveCamera(-1);
}

// One visible view: its target (its own surface, else its port of the current target), the room
// through it, and its target popped.
void DrawOneView(Graphics& p_graphics, const world::RoomView& p_view) {
  RoomRenderState& state = GetRoomRenderState();
  // Scripts run inside the view, and a view scale they change must not carry over into the next
  // view's port.
  const ViewScaleScope scale;
  graphics::SurfaceTable& surfaces = p_graphics.surfaces;
  bool pushed = false;
  if (p_view.surface_id != -1 && surfaces.Exists(p_view.surface_id)) {
    // Vertices already queued belong to the old target, so they are drawn before the target
    // changes.
    p_graphics.FlushBatch();
    CCameraManager::Get().SetActiveCamera(p_view.camera_id);
    // Whether the push worked decides both the view size below and whether a target is popped at
    // the end; popping without a push would take away somebody else's target.
    pushed = surfaces.SetTargetStage(0, p_view.surface_id, -1);
    p_graphics.SetViewport(0, 0, surfaces.GetWidth(p_view.surface_id), surfaces.GetHeight(p_view.surface_id));
  } else {
    // Ports are given in room units and scaled to the target. With a scale of 1.5, a port at x 640
    // and 640 wide becomes a viewport at 960 and 960 wide; fractions are cut off.
    p_graphics.SetViewport(int32_t(float(p_view.port_x) * state.view_scale_x),
                           int32_t(float(p_view.port_y) * state.view_scale_y),
                           int32_t(float(p_view.port_width) * state.view_scale_x),
                           int32_t(float(p_view.port_height) * state.view_scale_y));
  }
  // This is the size before scaling: the scale affects the viewport alone. It stands only when the
  // view has no camera, since BeginViewCamera replaces it with the camera's view size.
  float width = float(pushed ? surfaces.GetWidth(p_view.surface_id) : p_view.port_width);
  float height = float(pushed ? surfaces.GetHeight(p_view.surface_id) : p_view.port_height);
  BeginViewCamera(p_view.camera_id, &width, &height);
  DrawView(p_graphics.view_bounds, width, height);
  // Looked up by id again rather than kept from the start, because an event in the view may have
  // destroyed the camera; the end script is then skipped.
  EndViewCamera(CCameraManager::Get().FindCamera(p_view.camera_id));
  if (pushed) (void)surfaces.ResetTarget();
}

void DrawViews(Graphics& p_graphics, const world::CRoom& p_room) {
  RoomRenderState& state = GetRoomRenderState();
  if (p_room.views_enabled) {
    // Cleared once ahead of the loop. Clearing inside it would wipe the views already drawn into
    // the same target.
    if (p_room.clear_view_background) ClearWithWindowColour();
    for (int32_t i = 0; i < world::kRoomViewCount; ++i) {
      // Set before the visibility test and before any script of the view runs, so camera scripts
      // and draw events see the number of the view they belong to.
      world::GetGameState().view_current = i;
      const world::RoomView& view = p_room.views[size_t(i)];
      if (view.visible) DrawOneView(p_graphics, view);
    }
    p_graphics.FlushBatch();
    world::GetGameState().view_current = 0;
    return;
  }
  // Without views the whole room is drawn once, through the default camera, into the full surface
  // or frame.
  world::GetGameState().view_current = 0;
  p_graphics.FlushBatch();
  const graphics::SurfaceTable& surfaces = p_graphics.surfaces;
  // The same test RenderRoom uses to choose the target, so the viewport matches what is being
  // drawn into.
  const bool on_surface = state.application_surface_in_use && surfaces.Exists(surfaces.application_surface);
  const int32_t width = on_surface ? surfaces.application_width : p_graphics.display.FrameWidth();
  const int32_t height = on_surface ? surfaces.application_height : p_graphics.display.FrameHeight();
  p_graphics.SetViewport(0, 0, width, height);
  // Spans the whole room and makes the default camera active, which is the camera the next test
  // finds.
  SetViewToPort(0, 0, float(p_room.width), float(p_room.height), 0);
  float view_width = float(width);
  float view_height = float(height);
  if (CCamera* camera = CCameraManager::Get().GetActiveCamera())
    BeginViewCamera(camera->GetId(), &view_width, &view_height);
  DrawView(p_graphics.view_bounds, view_width, view_height);
  // Found afresh, since the draw events may have removed the camera or made another one the
  // default.
  EndViewCamera(DefaultCamera());
}

// Draw GUI Begin to Draw GUI End in GUI space, each pass followed by the deferred changes.
void DrawGuiPasses(Graphics& p_graphics) {
  RoomRenderState& state = GetRoomRenderState();
  // Raised before the GUI space is set and lowered after the last pass; only in between does
  // ReapplyGuiSpace do anything.
  state.gui_pass = true;
  ApplyGuiSpace();
  // ApplyGuiSpace has just stored the visible GUI rectangle here, so the read has to come after
  // it.
  const ViewBounds gui = p_graphics.view_bounds;
  UiLayersService().Get().LayoutPass(gui, int32_t(world::LayerKind::kUiGui));
  struct Step {
    int32_t subtype;
    uint32_t mask;
  };
  // The order is part of the behaviour: Draw Begin and Draw End run here for the GUI layers only,
  // while the three Draw GUI events run for the view layers, with the GUI layers themselves drawn
  // between the two lists.
  constexpr Step kBefore[] = {{kDrawBegin, kGuiLayers}, {kDrawGuiBegin, kViewLayers}};
  constexpr Step kAfter[] = {{kDrawGui, kViewLayers}, {kDrawEnd, kGuiLayers}, {kDrawGuiEnd, kViewLayers}};
  for (const Step& step : kBefore) {
    DrawEventPass(gui, EventKind::Draw, step.subtype, step.mask);
    ApplyDeferredChanges();
  }
  DrawLayers(p_graphics.view_bounds, kGuiLayers);
  ApplyDeferredChanges();
  for (const Step& step : kAfter) {
    // The bounds are read again for each step, unlike in the first loop, so a GUI space changed by
    // an earlier event counts for the later ones.
    DrawEventPass(p_graphics.view_bounds, EventKind::Draw, step.subtype, step.mask);
    ApplyDeferredChanges();
  }
  state.gui_pass = false;
}

// The cursor sprite in window pixels, animated by the frame counter.
void DrawCursor(Graphics& p_graphics) {
  const sprite::CSprite* cursor = sprite::FindSpriteByIndex(world::GetGameState().cursor_sprite);
  if (cursor == nullptr) return;
  const int32_t width = p_graphics.display.FrameWidth();
  const int32_t height = p_graphics.display.FrameHeight();
  Matrix44 view = Matrix44::Identity();
  // Moves the origin from the centre of the frame to its top left corner: at a width of 1280,
  // window pixel 0 lands on -640. The projection is the one ApplyGuiSpace left, so this has to
  // follow the GUI passes.
  view.m[12] = -float(width) / 2;
  view.m[13] = -float(height) / 2;
  view.m[14] = platform::kOrthoEyeDistance;
  p_graphics.targets.SetMatrix(graphics::kMatrixView, view);
  sprite::DrawSettings& settings = sprite::GetDrawSettings();
  const bool cull = settings.cull;
  // The draw settings are shared, so the flag is turned off for this one draw and put back
  // afterwards.
  settings.cull = false;
  // The running count goes in as the image number, so the cursor advances one image for each frame
  // run.
  const int64_t frame = host::GetFrameCounts().frames_run;
  cursor->DrawExt(float(frame), float(input::GetDeviceMouseRawX(0)), float(input::GetDeviceMouseRawY(0)), 1,
                  1, 0, 0xFFFFFF, 1);
  settings.cull = cull;
}

// The application surface's rectangle in the window: the whole frame, or letterboxed when the
// aspect is kept and the surface is in use.
ViewBounds ApplicationSurfaceRect(const Graphics& p_graphics) {
  const float width = float(p_graphics.display.FrameWidth());
  const float height = float(p_graphics.display.FrameHeight());
  const graphics::SurfaceTable& surfaces = p_graphics.surfaces;
  const RoomRenderState& state = GetRoomRenderState();
  // Any one of these gives the full frame. The existence test comes last and also protects
  // LetterboxRect, which divides by the surface's size.
  if (!p_graphics.display.KeepAspect() || !state.application_surface_in_use ||
      !surfaces.Exists(surfaces.application_surface))
    return RectOf(0, 0, width, height);
  return LetterboxRect(width, height, surfaces.application_width, surfaces.application_height);
}

}  // namespace

namespace {

// The window's colour with alpha 0, as the room's clear gives it.
uint32_t WindowClearColour(const Graphics& p_graphics) {
  // Black when there is no window. The mask drops the top byte, leaving alpha at 0.
  return (p_graphics.game_window ? p_graphics.game_window->WindowGetColour() : 0) & 0xFFFFFFu;
}

// Whether the window target holds the application surface's texels (Surface_Stand_In.h).
bool WindowHoldsApplicationSurface(Graphics& p_graphics) {
  graphics::SurfaceTable& surfaces = p_graphics.surfaces;
  // A surface without a texture page gives null here and counts as not held, so RenderRoom takes
  // the ordinary path.
  const graphics::TexturePage* page =
      p_graphics.texture_pages.Find(surfaces.GetTexture(surfaces.application_surface));
  return page != nullptr && surfaces.stand_in.Holds(page->texture, p_graphics.textures.WindowTarget());
}

}  // namespace

// Clears whatever target is current, colour, depth and stencil together, so the caller decides by
// its timing whether the window or a surface is wiped. The batch is flushed first; otherwise draws
// queued before the clear would appear on top of it.
void ClearWithWindowColour() {
  Graphics& graphics = *Graphics::Get();
  graphics.FlushBatch();
  graphics.targets.Clear(WindowClearColour(graphics), 1.0f, 0, kClearAll);
}

// Draws the room through the camera already applied: interface layout, Draw Begin, the layers,
// then Draw End. The layout comes first so the layers are drawn at positions that fit this view's
// size. p_cull also becomes the current view bounds.
void DrawView(const ViewBounds& p_cull, float p_view_width, float p_view_height) {
  Graphics& graphics = *Graphics::Get();
  graphics.view_bounds = p_cull;
  const world::CRoom* room = world::CurrentRoom();
  // Only depth and stencil are cleared, so the colour of views drawn earlier stays, while their
  // depth cannot hide anything in this one.
  if (room != nullptr && room->clear_display_buffer)
    graphics.targets.Clear(0, 1.0f, 0, graphics::kClearDepthBit | graphics::kClearStencilBit);
  UiLayersService().Get().LayoutPass(RectOf(0, 0, p_view_width, p_view_height),
                                     int32_t(world::LayerKind::kUiRoom));
  DrawEventPass(p_cull, EventKind::Draw, kDrawBegin, kViewLayers);
  ApplyDeferredChanges();
  DrawLayers(p_cull, kViewLayers);
  ApplyDeferredChanges();
  DrawEventPass(p_cull, EventKind::Draw, kDrawEnd, kViewLayers);
  ApplyDeferredChanges();
}

// Copies the visible views into the window's view table and works out the scale from port units to
// the application surface. Has to run after the surface upkeep, whose sizes it divides, and before
// DrawViews, which uses the scales.
void UpdateViewsForDraw() {
  const world::CRoom* room = world::CurrentRoom();
  const Graphics* graphics = Graphics::Get();
  if (room == nullptr || graphics == nullptr) return;
  if (!room->views_enabled) {
    for (int32_t view = 0; view < world::kRoomViewCount; ++view) ClearWindowViewEntry(view);
    return;
  }
  // Comes before the loop so that the entries are filled from the views as the camera update
  // leaves them.
  UpdateViewCameras();
  // The box starts inside out, so the first visible port replaces all four sides. With no visible
  // view it stays inverted, and the test after the loop leaves the scales alone.
  float left = 999999;
  float top = 999999;
  float right = -999999;
  float bottom = -999999;
  for (int32_t index = 0; index < world::kRoomViewCount; ++index) {
    // Every entry is emptied first, so a view hidden since the last frame leaves nothing behind.
    ClearWindowViewEntry(index);
    const world::RoomView& view = room->views[size_t(index)];
    if (!view.visible) continue;
    SetWindowViewEntry(index, {.view_x = view.view_x,
                               .view_y = view.view_y,
                               .view_width = view.view_width,
                               .view_height = view.view_height,
                               .port_x = float(view.port_x),
                               .port_y = float(view.port_y),
                               .port_width = float(view.port_width),
                               .port_height = float(view.port_height),
                               .angle = view.angle,
                               .surface_id = view.surface_id,
                               .camera_id = view.camera_id});
    left = std::min(left, float(view.port_x));
    top = std::min(top, float(view.port_y));
    right = std::max(right, float(view.port_x + view.port_width));
    bottom = std::max(bottom, float(view.port_y + view.port_height));
  }
  if (right <= left || bottom <= top) return;  // no visible port
  RoomRenderState& state = GetRoomRenderState();
  const graphics::SurfaceTable& surfaces = graphics->surfaces;
  // The box around all visible ports is stretched over the surface. Two ports of 640 side by side
  // make a box 1280 wide; on a surface 1920 wide the scale is 1.5.
  state.view_scale_x = float(surfaces.application_width) / (right - left);
  state.view_scale_y = float(surfaces.application_height) / (bottom - top);
}

// Points the default camera at the given rectangle and makes it active, or leaves no camera active
// when there is none. The one active before is returned so that a caller can put it back.
CCamera* SetViewToPort(float p_x, float p_y, float p_width, float p_height, float p_angle) {
  CCameraManager& cameras = CCameraManager::Get();
  CCamera* previous = cameras.GetActiveCamera();
  CCamera* camera = DefaultCamera();
  ApplyCameraToPort(p_x, p_y, p_width, p_height, p_angle, camera);
  cameras.SetActiveCamera(camera != nullptr ? camera->GetId() : -1);
  return previous;
}

// Builds the matrix from GUI units to the centred window space, and its inverse from window pixels
// back to GUI units. It changes no state, so it also serves plain queries.
GuiMatrices ComputeGuiMatrices() {
  const Graphics& graphics = *Graphics::Get();
  const RoomRenderState& state = GetRoomRenderState();
  const graphics::SurfaceTable& surfaces = graphics.surfaces;
  const int32_t frame_width = graphics.display.FrameWidth();
  const int32_t frame_height = graphics.display.FrameHeight();
  const bool no_surface = surfaces.application_surface == graphics::kNoApplicationSurface;
  int32_t gui_width = state.gui_width;
  int32_t gui_height = state.gui_height;
  // A negative GUI size means none was set: it then follows the application surface, or the frame
  // when there is no surface.
  if (gui_width < 0) gui_width = no_surface ? frame_width : surfaces.GetWidth(surfaces.application_surface);
  if (gui_height < 0)
    gui_height = no_surface ? frame_height : surfaces.GetHeight(surfaces.application_surface);
  const ViewBounds rect = ApplicationSurfaceRect(graphics);
  const float rect_width = rect.right - rect.left;
  const float rect_height = rect.bottom - rect.top;
  GuiMatrices gui;
  if (state.gui_maximise) {
    // Rounded down so the origin falls on a whole pixel: half of 1281 is 640.5, giving -640. In
    // this mode the script's own scale and offset apply, and the letterbox is ignored.
    gui.offset_x = -std::floor(float(frame_width) * 0.5f);
    gui.offset_y = -std::floor(float(frame_height) * 0.5f);
    if (state.gui_offset_x != kGuiOffsetUnset) gui.offset_x += state.gui_offset_x;
    if (state.gui_offset_y != kGuiOffsetUnset) gui.offset_y += state.gui_offset_y;
    gui.scale_x = state.gui_scale_x;
    gui.scale_y = state.gui_scale_y;
  } else {
    // Stretches the GUI over the surface's rectangle: 1280 pixels for a GUI 320 wide gives a scale
    // of 4. A size of 0 gives 1 and avoids the division.
    gui.scale_x = gui_width > 0 ? rect_width / float(gui_width) : 1.0f;
    gui.scale_y = gui_height > 0 ? rect_height / float(gui_height) : 1.0f;
    // Half the drawn rectangle, not half the frame, so GUI point 0,0 sits at the corner of the
    // letterboxed picture rather than in a band.
    gui.offset_x = -(rect_width * 0.5f);
    gui.offset_y = -(rect_height * 0.5f);
  }
  // Scales the x and y outputs of the first three groups only. Entries 12 and 13 hold the
  // translation, which is in window pixels and must stay unscaled.
  for (int column = 0; column < 3; ++column) {
    gui.view.m[size_t(column * 4)] *= gui.scale_x;
    gui.view.m[size_t(column * 4 + 1)] *= gui.scale_y;
  }
  gui.view.m[12] += gui.offset_x;
  gui.view.m[13] += gui.offset_y;
  gui.view.m[14] += platform::kOrthoEyeDistance;
  gui.inverse.m[0] = 1.0f / gui.scale_x;
  gui.inverse.m[5] = 1.0f / gui.scale_y;
  // Undoes the centring and the offset before the scale. With a frame of 1280, an offset of -640
  // and a scale of 4, this term is 0 and window pixel 640 maps to GUI 160.
  gui.inverse.m[12] = -(float(frame_width) * 0.5f + gui.offset_x) / gui.scale_x;
  gui.inverse.m[13] = -(float(frame_height) * 0.5f + gui.offset_y) / gui.scale_y;
  gui.inverse.m[14] = -1;
  return gui;
}

ViewBounds GuiVisibleRect(const GuiMatrices& p_gui) {
  const Graphics& graphics = *Graphics::Get();
  const float width = float(graphics.display.FrameWidth());
  const float height = float(graphics.display.FrameHeight());
  // Solves for the GUI coordinate at each window edge, rounding outwards so nothing partly visible
  // is culled. At width 1280, offset -640 and scale 3, the right edge is 1280 / 3 = 426.67, stored
  // as 427. With an offset of -480 the left edge is -53.33, stored as -54: letterbox bands have
  // negative coordinates.
  return RectOf(std::trunc(std::floor((-width / 2 - p_gui.offset_x) / p_gui.scale_x)),
                std::trunc(std::floor((-height / 2 - p_gui.offset_y) / p_gui.scale_y)),
                std::trunc(std::ceil((width / 2 - p_gui.offset_x) / p_gui.scale_x)),
                std::trunc(std::ceil((height / 2 - p_gui.offset_y) / p_gui.scale_y)));
}

// The stored inverse, the view bounds and the view matrix come from one computation, so input
// mapping, culling and drawing agree with each other.
void ApplyGuiMatrices() {
  Graphics& graphics = *Graphics::Get();
  const GuiMatrices gui = ComputeGuiMatrices();
  GetRoomRenderState().gui_inverse = gui.inverse;
  graphics.view_bounds = GuiVisibleRect(gui);
  graphics.targets.SetMatrix(graphics::kMatrixView, gui.view);
}

void ApplyGuiSpace() {
  Graphics& graphics = *Graphics::Get();
  const int32_t width = graphics.display.FrameWidth();
  const int32_t height = graphics.display.FrameHeight();
  graphics.SetViewport(0, 0, width, height);
  // The projection covers the frame in pixels around its centre, which is what the offsets in
  // ComputeGuiMatrices assume. The negative height makes y grow downwards.
  graphics.targets.SetMatrix(
      graphics::kMatrixProjection,
      graphics::BuildOrtho(float(width), -float(height), 1.0f, platform::kViewFarPlane));
  ApplyGuiMatrices();
}

void ApplicationSurfaceEnable(bool p_on) {
  RoomRenderState& state = GetRoomRenderState();
  // The size is saved only while the surface is on. Once it is off, the upkeep overwrites the
  // table's size with the frame's, so a second call to switch it off must not save again. Creating
  // and freeing are left to the next upkeep.
  if (state.application_surface_enabled) {
    const graphics::SurfaceTable& surfaces = Graphics::Get()->surfaces;
    state.saved_application_width = surfaces.application_width;
    state.saved_application_height = surfaces.application_height;
  }
  state.application_surface_enabled = p_on;
}

// Fits the surface's shape into the window, centred. A 1920 by 1080 surface in a 1280 by 1024
// window is drawn 720 high from y 152 to 872; a 640 by 480 surface in a 1920 by 1080 window is
// drawn 1440 wide from x 240 to 1680. Both surface sizes must be positive, as each is used as a
// divisor.
ViewBounds LetterboxRect(float p_width, float p_height, int32_t p_surface_width, int32_t p_surface_height) {
  const float aspect = float(p_surface_width) / float(p_surface_height);
  if (p_height > p_width / aspect) {
    const float drawn = float(p_surface_height) / float(p_surface_width) * p_width;
    const float top = std::rint((p_height - drawn) * 0.5f);
    return RectOf(0, top, p_width, std::rint(top + drawn));
  }
  if (p_width / aspect > p_height) {
    const float drawn = aspect * p_height;
    const float left = std::rint((p_width - drawn) * 0.5f);
    return RectOf(left, 0, std::rint(left + drawn), p_height);
  }
  return RectOf(0, 0, p_width, p_height);
}

ViewBounds ApplicationSurfaceArea() {
  return ApplicationSurfaceRect(*Graphics::Get());
}

// Reports the setting as last requested, which can differ from what the current frame uses until
// the next upkeep.
bool ApplicationSurfaceIsEnabled() {
  return GetRoomRenderState().application_surface_enabled;
}

// Read again by RenderRoom after Post-Draw, so a script can still turn the copy off in that event.
void SetApplicationSurfaceDrawn(bool p_on) {
  GetRoomRenderState().application_surface_draw_enabled = p_on;
}

// Computed from the current settings without applying them, so it can be asked outside the GUI
// passes.
ViewBounds GuiVisibleArea() {
  return GuiVisibleRect(ComputeGuiMatrices());
}

void NoScreenOverlay::BeginScreenOverlayDraw() {
  Graphics* graphics = Graphics::Get();
  if (graphics == nullptr) return;
  const float width = float(graphics->display.FrameWidth());
  const float height = float(graphics->display.FrameHeight());
  // Frame content still in the batch has to be drawn with the old view before the window-pixel
  // view replaces it.
  graphics->FlushBatch();
  graphics->SetViewport(0, 0, int32_t(width), int32_t(height));
  graphics->SetViewRectangle(0, 0, width, height, 0);
}

namespace {

// The overlay's screen state for a scope's life.
class ScreenOverlayScope {
 public:
  // The end call sits in the destructor so that the early return in DrawVirtualKeys is covered
  // too.
  ScreenOverlayScope() { ScreenOverlayService().Get().BeginScreenOverlayDraw(); }
  ~ScreenOverlayScope() { ScreenOverlayService().Get().EndScreenOverlayDraw(); }
  ScreenOverlayScope(const ScreenOverlayScope&) = delete;
  ScreenOverlayScope& operator=(const ScreenOverlayScope&) = delete;
};

}  // namespace

void DrawVirtualKeys() {
  // The keys are gathered before any drawing state is touched, so a frame without visible keys
  // costs no flush and no view change.
  std::vector<const input::VirtualKey*> shown;
  for (int32_t i = 0; i < input::kVirtualKeyCount; ++i) {
    const input::VirtualKey* key = input::GetVirtualKey(i);
    if (key != nullptr && (key->flags & input::kVirtualKeyInUse) && (key->flags & input::kVirtualKeyShown))
      shown.push_back(key);
  }
  Graphics* graphics = Graphics::Get();
  if (shown.empty() || graphics == nullptr) return;
  const RoomRenderState& state = GetRoomRenderState();
  const float window_width = float(graphics->display.FrameWidth());
  const float window_height = float(graphics->display.FrameHeight());
  // Without a GUI size, key positions are taken as window pixels and the division below cancels
  // out.
  const float gui_width = state.gui_width > 0 ? float(state.gui_width) : window_width;
  const float gui_height = state.gui_height > 0 ? float(state.gui_height) : window_height;
  const ViewBounds area = ApplicationSurfaceRect(*graphics);
  const float ox = area.left, oy = area.top;
  // Maps GUI units onto the drawn picture between its bands, which are equal on both sides. With a
  // GUI 640 wide, a window of 1280 and a band of 160, x 100 becomes 100 / 640 * 960 + 160 = 310.
  const auto to_x = [&](int32_t p_x) { return float(p_x) / gui_width * (window_width - 2 * ox) + ox; };
  const auto to_y = [&](int32_t p_y) { return float(p_y) / gui_height * (window_height - 2 * oy) + oy; };
  // Window space: one unit a window pixel, over the finished frame.
  const ScreenOverlayScope screen;
  for (const input::VirtualKey* key : shown) {
    auto* out = static_cast<graphics::Vertex16*>(graphics->batch.AllocVerts(
        graphics::kPrimitiveTriangleList, graphics->textures.WhiteTexture(), sizeof(graphics::Vertex16), 6));
    if (out == nullptr) return;
    const float left = to_x(key->x), right = to_x(key->right);
    const float top = to_y(key->y), bottom = to_y(key->bottom);
    // Two triangles that share the diagonal from top left to bottom right.
    const float corners[6][2] = {{left, top},     {right, top},   {right, bottom},
                                 {right, bottom}, {left, bottom}, {left, top}};
    for (int32_t v = 0; v < 6; ++v)
      out[v] = {corners[v][0], corners[v][1], kVirtualKeyDepth, kVirtualKeyColour};
  }
  graphics->FlushBatch();
}

// Lets a GUI setting changed inside a GUI event take effect at once. Outside those passes it does
// nothing and returns false, so the view in use is not disturbed.
bool ReapplyGuiSpace() {
  if (!GetRoomRenderState().gui_pass) return false;
  ApplyGuiSpace();
  return true;
}

namespace {

// A surface drawn whole at its own size over the whole target, one texel to a pixel, is copied
// there when nothing on the way would change its texels (Graphics::CopyInPlaceOfQuad).
bool CopySurfaceInPlace(Graphics& p_graphics, int32_t p_id, float p_x, float p_y, float p_width,
                        float p_height) {
  graphics::SurfaceTable& surfaces = p_graphics.surfaces;
  const graphics::TexturePage* page = p_graphics.texture_pages.Find(surfaces.GetTexture(p_id));
  if (page == nullptr || page->texture == nullptr || p_graphics.draw.corner_id) return false;
  const float width = float(page->width);
  const float height = float(page->height);
  // Each condition rules out a case where a plain copy would differ from the drawn quad: an
  // offset, any scaling, a texture larger than its page, or a transform that does not cover the
  // viewport exactly.
  if (p_x != 0 || p_y != 0 || p_width != width || p_height != height || page->texture->width != page->width ||
      page->texture->height != page->height || !p_graphics.TransformCoversViewport(width, height)) {
    return false;
  }
  graphics::RenderTargets& targets = p_graphics.targets;
  graphics::GPUTexture* window = p_graphics.textures.WindowTarget();
  // The bottom of the target stack alone is not enough; the colour target bound there must also be
  // the window's.
  const bool onto_window = targets.TopLevel() == 0 && targets.Top().colour[0] == window;
  // The views were drawn into the window target in the surface's place: its texels are there.
  if (onto_window && p_graphics.InPlaceDestination(*page->texture) != nullptr &&
      surfaces.stand_in.CompositeInPlace(page->texture, window, targets.TopLevel()))
    return true;
  // Returning false leaves the drawing to the caller, which falls back to a stretched quad.
  if (!p_graphics.CopyInPlaceOfQuad(*page->texture)) return false;
  if (onto_window) {
    const graphics::TexturePage* depth = p_graphics.texture_pages.Find(surfaces.GetDepthTexture(p_id));
    // Records that the window now has this surface's texels. WindowHoldsApplicationSurface asks
    // the same object about the same texture and target when a later frame decides where to draw
    // its views.
    surfaces.stand_in.NoteCopied(page->texture, depth != nullptr ? depth->texture : nullptr, window,
                                 p_graphics.textures.WindowDepth());
  }
  return true;
}

}  // namespace

void DrawApplicationSurface(int32_t p_id, float p_x, float p_y, float p_width, float p_height,
                            bool p_keep_aspect, bool p_reset_states) {
  Graphics& graphics = *Graphics::Get();
  // Draws queued earlier must go out under their own states, before the ones below are switched
  // off.
  graphics.FlushBatch();
  graphics::SurfaceTable& surfaces = graphics.surfaces;
  if (surfaces.GetTexture(p_id) < 0) return;
  const float surface_width = float(surfaces.GetWidth(p_id));
  const float surface_height = float(surfaces.GetHeight(p_id));
  // Taken before the reset so the shader that was pending can be put back at the end.
  graphics::ShaderRecord* shader = graphics.shaders.Pending();
  if (p_reset_states) {
    constexpr int kOff[] = {graphics::kRsCullMode,     graphics::kRsDepthTest,   graphics::kRsLighting,
                            graphics::kRsFogEnable,    graphics::kRsBlendEnable, graphics::kRsAlphaTest,
                            graphics::kRsStencilEnable};
    // Turned off on the device so the surface is put down as a plain opaque picture. The values
    // recorded in render_states are what ApplyAll brings back afterwards.
    for (int state : kOff) graphics.SetDeviceRenderState(state, 0);
    graphics.shaders.SetPending(nullptr);
    graphics.shaders.Apply();
  }
  float left = 0;
  float top = 0;
  float right = p_width;
  float bottom = p_height;
  // Makes the same choice as LetterboxRect but keeps fractions. The height test avoids a division
  // by zero; without a height the surface fills the given area.
  if (p_keep_aspect && surface_height > 0) {
    const float aspect = surface_width / surface_height;
    if (p_height > p_width / aspect) {
      const float drawn = surface_height / surface_width * p_width;
      top = (p_height - drawn) * 0.5f;
      bottom = top + drawn;
    } else if (p_width / aspect > p_height) {
      const float drawn = aspect * p_height;
      left = (p_width - drawn) * 0.5f;
      right = left + drawn;
    }
  }
  // The copy is tried first and the quad is drawn only when the copy refuses, so the surface lands
  // once.
  if (!CopySurfaceInPlace(graphics, p_id, p_x + left, p_y + top, right - left, bottom - top))
    surfaces.DrawStretchedExt(p_id, p_x + left, p_y + top, right - left, bottom - top, 0xFFFFFF, 1.0f);
  // The quad may still be queued; restoring the states first would draw it with the old blending
  // and shader.
  graphics.FlushBatch();
  if (p_reset_states) {
    graphics.render_states.ApplyAll();
    graphics.shaders.SetPending(shader);
    graphics.shaders.Apply();
  }
}

void RenderRoom() {
  Graphics* graphics = Graphics::Get();
  world::CRoom* room = world::CurrentRoom();
  // Nothing has been changed at this point, so a frame without a device or a room leaves all state
  // as it was.
  if (graphics == nullptr || graphics->Device() == nullptr || room == nullptr) return;
  RoomRenderState& state = GetRoomRenderState();
  graphics::SurfaceTable& surfaces = graphics->surfaces;
  // Runs before anything reads the surface, because it may create, resize or free it.
  ApplicationSurfaceUpkeep(*graphics);
  const int32_t frame_width = graphics->display.FrameWidth();
  const int32_t frame_height = graphics->display.FrameHeight();
  const ViewBounds window = RectOf(0, 0, float(frame_width), float(frame_height));
  graphics->SetViewport(0, 0, frame_width, frame_height);
  (void)SetViewToPort(0, 0, float(frame_width), float(frame_height), 0);
  // Pre-Draw sees a scale of 1. UpdateViewsForDraw sets the real one later, and the 1 stays when
  // no port is visible.
  state.view_scale_x = state.view_scale_y = 1.0f;

  // Decided once for the frame, so that the target set for the views and the reset after them stay
  // paired.
  const bool on_surface = state.application_surface_in_use && surfaces.Exists(surfaces.application_surface);
  const bool cleared = PreDrawEventPass(window, EventKind::Draw, kDrawPre, room->clear_display_buffer);
  ApplyDeferredChanges();
  bool deferred_clear = false;
  // With a surface in use the window's clear can wait until after the views, since they are drawn
  // elsewhere. Without one the views go straight to the window, so it has to be cleared now.
  if (room->clear_display_buffer && !cleared) {
    if (on_surface)
      deferred_clear = true;
    else
      ClearWithWindowColour();
  }
  // While the window target holds the surface's texels and the surface will be copied over the
  // whole window, the views go straight into the window target; the clear of the window after
  // them is then owed, and given whenever the stand-in ends before the surface's copy
  // (Surface_Stand_In.h).
  bool in_window = on_surface && deferred_clear && state.application_surface_draw_enabled &&
                   surfaces.stand_in.allowed && surfaces.StackDepth() == 0 &&
                   WindowHoldsApplicationSurface(*graphics);
  if (in_window)
    in_window = surfaces.SetApplicationTargetInWindow(WindowClearColour(*graphics));
  else if (on_surface)
    (void)surfaces.SetTargetStage(0, surfaces.application_surface, -1);
  // The scales must be ready before DrawViews turns ports into viewports.
  UpdateViewsForDraw();
  DrawViews(*graphics, *room);
  if (on_surface) (void)surfaces.ResetTarget();

  graphics->SetViewport(0, 0, frame_width, frame_height);
  graphics->SetViewRectangle(0, 0, float(frame_width), float(frame_height), 0);
  {
    // Post-Draw works in window pixels, so the scale is 1 here, and the views' scale comes back
    // when the block ends.
    const ViewScaleScope scale;
    state.view_scale_x = state.view_scale_y = 1.0f;
    if (deferred_clear && !in_window) ClearWithWindowColour();
    DrawEventPass(window, EventKind::Draw, kDrawPost, kViewLayers);
    ApplyDeferredChanges();
    // A depth above 0 means a script set a target without resetting it. The error is reported and
    // the frame stops there, before the surface copy, the GUI and the cursor, which would
    // otherwise land in the wrong target.
    if (const int32_t depth = surfaces.StackDepth(); depth > 0) {
      // No copy of the surface follows: the window shows what it would without the stand-in.
      surfaces.stand_in.Settle();
      script::ReportRuntimeError(
          "Unbalanced surface stack. You MUST use surface_reset_target() for each set. {%d}\n", depth);
      return;
    }
  }
  graphics->SetCurrentDrawDepth(0);
  // The draw flag is read after Post-Draw on purpose: in_window was decided with its earlier
  // value, and the branch below handles the case where it has changed since.
  if (on_surface && state.application_surface_draw_enabled)
    DrawApplicationSurface(surfaces.application_surface, 0, 0, float(frame_width), float(frame_height),
                           graphics->display.KeepAspect(), true);
  else if (in_window)
    surfaces.stand_in.Settle();  // the Post-Draw turned the copy off: the window gets its clear
  // The GUI comes after the surface copy, which would cover it, and the cursor goes on top of
  // both.
  DrawGuiPasses(*graphics);
  DrawCursor(*graphics);
  world::GetGameState().view_current = 0;
}

}  // namespace layer
