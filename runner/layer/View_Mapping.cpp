// Window points through the room's views.

#include "runner/layer/View_Mapping.h"

#include <array>
#include <cmath>

#include "runner/graphics/Graphics_Host.h"
#include "runner/layer/Camera_Main.h"
#include "runner/layer/Room_Render.h"
#include "runner/world/World.h"

namespace layer {
namespace {

using graphics::Graphics;

WindowViewTable& Table() {
  return GetRoomRenderState().window_views;
}

// The window's letterbox offsets and the scales from window pixels to application-surface
// pixels (the surface's size over the window's less its bars).
struct WindowScale {
  float offset_x = 0, offset_y = 0;
  float scale_x = 1, scale_y = 1;
};

WindowScale SurfaceScale() {
  WindowScale scale;
  const Graphics* graphics = Graphics::Get();
  if (graphics == nullptr) return scale;
  const graphics::ViewBounds rect = ApplicationSurfaceArea();
  scale.offset_x = rect.left;
  scale.offset_y = rect.top;
  const float width = float(graphics->display.FrameWidth()) - 2 * rect.left;
  const float height = float(graphics->display.FrameHeight()) - 2 * rect.top;
  const graphics::SurfaceTable& surfaces = graphics->surfaces;
  if (width > 0) scale.scale_x = float(surfaces.application_width) / width;
  if (height > 0) scale.scale_y = float(surfaces.application_height) / height;
  return scale;
}

// The window point in port pixels: through the letterbox and the application surface's scale,
// then the view scale.
void PortPoint(const WindowScale& p_scale, float p_x, float p_y, float* out_x, float* out_y) {
  const RoomRenderState& state = GetRoomRenderState();
  *out_x = std::trunc((p_x - p_scale.offset_x) * p_scale.scale_x / state.view_scale_x);
  *out_y = std::trunc((p_y - p_scale.offset_y) * p_scale.scale_y / state.view_scale_y);
}

bool Holds(const WindowViewEntry& p_entry, float p_x, float p_y) {
  return p_entry.port_x <= p_x && p_x < p_entry.port_x + p_entry.port_width && p_entry.port_y <= p_y &&
         p_y < p_entry.port_y + p_entry.port_height;
}

// Whether view p_view of the current room maps window points: recorded this frame, one of the
// room's eight, visible, drawn into the window and through a port with an area.
bool Mappable(const world::CRoom& p_room, int32_t p_view) {
  const WindowViewEntry& entry = Table().entries[size_t(p_view)];
  const world::RoomView& view = p_room.views[size_t(p_view)];
  return entry.active && view.visible && view.surface_id == -1 && entry.port_width > 0 &&
         entry.port_height > 0;
}

// The view that maps the port point (p_px, p_py): the topmost mappable view whose port holds it,
// else the lowest mappable view; -1 when none maps.
int32_t MappingView(const world::CRoom& p_room, float p_px, float p_py) {
  int32_t lowest = -1;
  for (int32_t view = world::kRoomViewCount - 1; view >= 0; --view) {
    if (!Mappable(p_room, view)) continue;
    if (Holds(Table().entries[size_t(view)], p_px, p_py)) return view;
    lowest = view;
  }
  return lowest;
}

// The port point (p_px, p_py) in the room through the port and camera of p_entry, which has an
// area; in port pixels from the port's corner when its camera is gone.
void PortToView(const WindowViewEntry& p_entry, float p_px, float p_py, float* out_x, float* out_y) {
  const float px = p_px - std::trunc(p_entry.port_x);
  const float py = p_py - std::trunc(p_entry.port_y);
  *out_x = px;
  *out_y = py;
  CCamera* camera = CCameraManager::Get().FindCamera(p_entry.camera_id);
  if (camera == nullptr) return;
  if (camera->HasAutoView()) camera->Rebuild();
  const float u = px / p_entry.port_width * 2 - 1;
  const float v = py / p_entry.port_height * 2 - 1;
  const std::array<float, 16>& m = camera->GetInverseViewProjMatrix().m;
  *out_x = std::trunc(m[0] * u + m[4] * v + m[12] + 0.5f);
  *out_y = std::trunc(m[1] * u + m[5] * v + m[13] + 0.5f);
}

}  // namespace

void SetWindowViewEntry(int32_t p_view, const WindowViewEntry& p_entry) {
  if (p_view < 0 || p_view >= kWindowViewCount) return;
  WindowViewEntry& entry = Table().entries[size_t(p_view)];
  if (!entry.active) ++Table().count;
  entry = p_entry;
  entry.active = true;
}

void ClearWindowViewEntry(int32_t p_view) {
  if (p_view < 0 || p_view >= kWindowViewCount) return;
  WindowViewEntry& entry = Table().entries[size_t(p_view)];
  if (entry.active) --Table().count;
  entry.active = false;
}

void InitWindowViews() {
  Table() = WindowViewTable{};
}

const WindowViewTable& WindowViews() {
  return Table();
}

void WindowToViewCoords(int32_t p_view, float p_x, float p_y, float* out_x, float* out_y) {
  if (p_view < 0 || p_view >= kWindowViewCount) return;
  const WindowViewEntry& entry = Table().entries[size_t(p_view)];
  if (!entry.active || entry.port_width == 0 || entry.port_height == 0) return;
  float px = 0, py = 0;
  PortPoint(SurfaceScale(), p_x, p_y, &px, &py);
  PortToView(entry, px, py, out_x, out_y);
}

void WindowToRoomCoords(float p_x, float p_y, float* out_x, float* out_y) {
  const WindowScale scale = SurfaceScale();
  const world::CRoom* room = world::CurrentRoom();
  float px = 0, py = 0;
  PortPoint(scale, p_x, p_y, &px, &py);
  const int32_t view = room != nullptr ? MappingView(*room, px, py) : -1;
  if (view >= 0) {
    PortToView(Table().entries[size_t(view)], px, py, out_x, out_y);
    return;
  }
  float sx = 1, sy = 1;
  if (room != nullptr) {
    // The room spread over the window less its bars.
    const Graphics* graphics = Graphics::Get();
    const float width = graphics != nullptr ? float(graphics->display.FrameWidth()) - 2 * scale.offset_x : 0;
    const float height =
        graphics != nullptr ? float(graphics->display.FrameHeight()) - 2 * scale.offset_y : 0;
    if (width > 0) sx = float(room->width) / width;
    if (height > 0) sy = float(room->height) / height;
  }
  *out_x = std::trunc((p_x - scale.offset_x) * sx);
  *out_y = std::trunc((p_y - scale.offset_y) * sy);
}

void WindowToGui(float p_x, float p_y, float* out_x, float* out_y) {
  const graphics::Matrix44& inverse = GetRoomRenderState().gui_inverse;
  *out_x = p_x * inverse.m[0] + p_y * inverse.m[4] + inverse.m[12];
  *out_y = p_x * inverse.m[1] + p_y * inverse.m[5] + inverse.m[13];
}

int32_t FindViewAtWindowPoint(float p_x, float p_y) {
  const world::CRoom* room = world::CurrentRoom();
  if (room == nullptr) return -1;
  float px = 0, py = 0;
  PortPoint(SurfaceScale(), p_x, p_y, &px, &py);
  for (int32_t view = world::kRoomViewCount - 1; view >= 0; --view)
    if (Mappable(*room, view) && Holds(Table().entries[size_t(view)], px, py)) return view;
  return -1;
}

}  // namespace layer
