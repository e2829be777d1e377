// Cameras and the room's views: the per-step update of the view cameras, applying a camera to a
// port rectangle (with the cache of recently built port cameras), and the service by which the
// room flow gives each view its camera.
#include "runner/layer/Camera_Views.h"

#include <algorithm>
#include <cmath>

#include "runner/layer/Layer_Effects.h"
#include "runner/layer/Layer_Owner.h"
#include "runner/world/Game_State.h"
#include "runner/world/World.h"

namespace layer {

namespace {

// Whether the cache entry shows the port (x, y, w, h, angle) within the comparison epsilon.
bool Matches(const PortCameraEntry& p_entry, float p_x, float p_y, float p_w, float p_h, float p_angle) {
  const double epsilon = script::CompareEpsilon();
  return std::fabs(double(p_entry.view_height) - p_h) <= epsilon &&
         std::fabs(double(p_entry.view_width) - p_w) <= epsilon &&
         std::fabs(double(p_entry.view_x) - p_x) <= epsilon &&
         std::fabs(double(p_entry.view_y) - p_y) <= epsilon &&
         std::fabs(double(p_entry.angle) - p_angle) <= epsilon;
}

// Without a renderer the stamp is 0, which stays distinct from the -1 of an unused entry.
int64_t FrameStamp() {
  const graphics::Graphics* renderer = graphics::Graphics::Get();
  return renderer ? int64_t(renderer->batch.FrameCounter()) : 0;
}

// The cache is keyed by rectangle and angle alone and shared by all cameras, since an orthographic
// build depends on nothing else of the camera. A hit copies the stored result into the camera; a
// miss builds and stores it.
void ApplyOrthoPort(float p_x, float p_y, float p_w, float p_h, float p_angle, CCamera& r_camera) {
  PortCameraCache& cache = CCameraManager::Get().port_cache;
  const int64_t stamp = FrameStamp();
  for (PortCameraEntry& entry : cache.entries) {
    // An unused entry is zero-filled, so without the stamp test it would match a port of 0, 0, 0,
    // 0 at angle 0.
    if (entry.stamp == -1 || !Matches(entry, p_x, p_y, p_w, p_h, p_angle)) continue;
    entry.stamp = stamp;
    r_camera.matrices = entry.matrices;
    // The entry's own numbers are taken, not the requested ones, so the rectangle agrees exactly
    // with the copied matrices.
    r_camera.SetViewX(entry.view_x);
    r_camera.SetViewY(entry.view_y);
    r_camera.SetViewWidth(entry.view_width);
    r_camera.SetViewHeight(entry.view_height);
    r_camera.SetAngle(entry.angle);
    // Assigning the matrices directly bypasses the setters, so the flag has to be recomputed here.
    r_camera.UpdateSimpleFlag();
    r_camera.needs_rebuild = false;
    r_camera.Apply();
    return;
  }
  r_camera.SetViewX(p_x);
  r_camera.SetViewY(p_y);
  r_camera.SetViewWidth(p_w);
  r_camera.SetViewHeight(p_h);
  r_camera.SetAngle(p_angle);
  r_camera.BuildOrtho(p_x + p_w / 2, p_y + p_h / 2);
  r_camera.Apply();
  // The first unused entry, else the least recently used.
  PortCameraEntry* slot = &cache.entries[0];
  for (PortCameraEntry& entry : cache.entries) {
    if (entry.stamp == -1) {
      slot = &entry;
      break;
    }
    // Stamps 7, 3, 5 pick the second entry; on a tie the earlier one stays.
    if (entry.stamp < slot->stamp) slot = &entry;
  }
  *slot = PortCameraEntry{r_camera.matrices, p_x, p_y, p_w, p_h, p_angle, stamp};
}

void ApplyPerspectivePort(float p_x, float p_y, float p_w, float p_h, float p_angle, CCamera& r_camera) {
  const float radians = -p_angle * kDegreesToRadians;
  // The eye stands one view width back and the projection is 1 wide at distance 1, so the plane z
  // = 0 shows the whole view: 640 by 480 gives 1 by 0.75 at distance 1 and 640 by 480 at distance
  // 640.
  const float eye[3] = {p_x + p_w / 2, p_y + p_h / 2, -p_w};
  const float target[3] = {eye[0], eye[1], 0.0f};
  const float up[3] = {std::sin(radians), std::cos(radians), 0.0f};
  r_camera.SetViewMatrix(graphics::BuildLookAt(eye, target, up));
  r_camera.SetProjMatrix(p_w == 0.0f
                             ? Matrix44::Identity()
                             : graphics::BuildPerspective(1.0f, -(p_h / p_w), 1.0f, platform::kViewFarPlane));
  r_camera.Apply();
  // Apply sets the renderer's region from the camera's own view, which this path does not set, so
  // the port's values go in afterwards.
  if (graphics::Graphics* renderer = graphics::Graphics::Get()) {
    renderer->view_area = graphics::ViewArea{p_x, p_y, p_w, p_h, p_angle};
    renderer->ComputeViewBounds(p_x, p_y, p_w, p_h, p_angle);
  }
}

}  // namespace

// --- The cameras of room views, as the room flow calls them --------------------------------------

int32_t RoomViewCameras::CreateForView(const world::RoomView& p_view) {
  return CCameraManager::Get().CreateFromRoomView(p_view);
}

void RoomViewCameras::RoomsRead() {
  CCameraManager& cameras = CCameraManager::Get();
  // Marked before the default camera is created, because the mark is the cached slot and creating
  // a camera moves it. With cached slot 7 the search starts at 7, finds it taken, and the default
  // camera goes to the next free slot.
  cameras.MarkRoomCamerasRead();
  (void)cameras.CreateDefaultCamera();
}

int32_t RoomViewCameras::Clone(int32_t p_id) {
  const CCamera* copy = CCameraManager::Get().CloneCamera(p_id);
  return copy ? copy->id : -1;
}

void RoomViewCameras::KeepWithDefinition(int32_t p_id) {
  // Without the room-copy mark the manager's EndRoom passes over the camera.
  if (CCamera* camera = CCameraManager::Get().FindCamera(p_id)) camera->room_copy = false;
}

void RoomViewCameras::StartRoom() {
  CCameraManager::Get().StartRoom();
  // Sent after the manager has started the room, so the script instance and the view table are
  // ready when the effects receive the event.
  CallLayerEffectsRoomEvent("room_start", nullptr, false);
}

// The view cameras of a persistent room stay with it; the others go with the room.
void RoomViewCameras::EndRoom(const world::CRoom& p_room) {
  CallLayerEffectsRoomEvent("room_end", nullptr, false);
  CCameraManager& cameras = CCameraManager::Get();
  // The flag must be set before the manager's EndRoom reads it; there it matters only for room
  // copies.
  for (const world::RoomView& view : p_room.views)
    if (CCamera* camera = cameras.FindCamera(view.camera_id)) camera->keep_with_room = p_room.persistent;
  cameras.EndRoom();
}

// The view events read a camera's current inverse view-projection.
bool RoomViewCameras::ViewInverse(int32_t p_id, float out_matrix[16]) {
  CCamera* camera = CCameraManager::Get().FindCamera(p_id);
  if (!camera) return false;
  if (camera->HasAutoView()) camera->Update();
  const Matrix44& inverse = camera->GetInverseViewProjMatrix();
  std::copy(inverse.m.begin(), inverse.m.end(), out_matrix);
  return true;
}

void RoomViewCameras::WriteState(data::IBuffer& r_buffer) {
  WriteCamerasToBuffer(r_buffer);
}

bool RoomViewCameras::ReadState(data::IBuffer& r_buffer, bool p_apply) {
  return ReadCamerasFromBuffer(r_buffer, p_apply);
}

void ApplyCameraToPort(float p_x, float p_y, float p_w, float p_h, float p_angle, CCamera* p_camera) {
  if (!p_camera) return;
  // The camera's present projection picks the path. The orthographic one also overwrites the
  // camera's view and angle; the perspective one sets only its matrices.
  if (p_camera->IsOrthographic())
    ApplyOrthoPort(p_x, p_y, p_w, p_h, p_angle, *p_camera);
  else
    ApplyPerspectivePort(p_x, p_y, p_w, p_h, p_angle, *p_camera);
}

CCamera* ViewCamera(int32_t p_view) {
  const world::CRoom* room = world::CurrentRoom();
  if (!room || p_view < 0 || p_view >= world::kRoomViewCount) return nullptr;
  return CCameraManager::Get().FindCamera(room->views[size_t(p_view)].camera_id);
}

void UpdateViewCameras() {
  const world::CRoom* room = world::CurrentRoom();
  if (!room || !room->views_enabled) return;
  int32_t& current = world::GetGameState().view_current;
  for (int32_t view = 0; view < world::kRoomViewCount; ++view) {
    if (!room->views[size_t(view)].visible) continue;
    current = view;
    // Looked up again for each view: an update script may destroy cameras.
    if (CCamera* camera = ViewCamera(view)) camera->Update();
  }
  current = 0;
}

// Pairs with EndViewSpaceDraw, which takes the two arrays back. The viewport is written only when
// there is a renderer, the view only when a camera is still active after the begin script.
void BeginViewSpaceDraw(std::array<int32_t, 4>& r_saved_viewport, std::array<float, 4>& r_saved_view,
                        float p_scale_x, float p_scale_y) {
  graphics::Graphics* renderer = graphics::Graphics::Get();
  if (renderer) {
    const graphics::ViewportRecord& viewport = renderer->viewport_record;
    r_saved_viewport = {viewport.x, viewport.y, viewport.width, viewport.height};
  }
  CCameraManager& cameras = CCameraManager::Get();
  if (CCamera* camera = cameras.GetActiveCamera()) {
    camera->RunBeginScript();
    // Looked up again: the script may have destroyed it.
    if ((camera = cameras.GetActiveCamera())) {
      camera->Apply();
      r_saved_view = {camera->view_x, camera->view_y, camera->view_width, camera->view_height};
    }
  }
  const world::CRoom* room = world::CurrentRoom();
  if (!room || !room->views_enabled) return;
  const int32_t current = world::GetGameState().view_current;
  const world::RoomView& view =
      room->views[size_t(current >= 0 && current < world::kRoomViewCount ? current : 0)];
  // Scaled in double and cut toward zero: a port width of 641 at scale 1.5 gives 961.
  if (renderer)
    renderer->SetViewport(script::TruncateToInt32(view.port_x * double(p_scale_x)),
                          script::TruncateToInt32(view.port_y * double(p_scale_y)),
                          script::TruncateToInt32(view.port_width * double(p_scale_x)),
                          script::TruncateToInt32(view.port_height * double(p_scale_y)));
  CCamera* camera = cameras.GetActiveCamera();
  const float width = camera ? r_saved_view[2] : float(view.port_width);
  const float height = camera ? r_saved_view[3] : float(view.port_height);
  // Puts the origin at the view's top left: a view of 640 by 360 at (100, 50) is applied as (0, 0,
  // 640, 360). On the orthographic path this overwrites the camera's view, hence the saved copy.
  ApplyCameraToPort(0, 0, width, height, 0, camera);
}

void EndViewSpaceDraw(const std::array<int32_t, 4>& p_saved_viewport,
                      const std::array<float, 4>& p_saved_view) {
  const world::CRoom* room = world::CurrentRoom();
  graphics::Graphics* renderer = graphics::Graphics::Get();
  if (room && room->views_enabled && renderer)
    renderer->SetViewport(p_saved_viewport[0], p_saved_viewport[1], p_saved_viewport[2], p_saved_viewport[3]);
  CCameraManager& cameras = CCameraManager::Get();
  CCamera* camera = cameras.GetActiveCamera();
  if (!camera) return;
  // The end script runs before the saved view is applied again, so it still meets the camera as
  // the drawing left it.
  camera->RunEndScript();
  // Looked up again because the script may have changed the active camera; a null one is ignored.
  ApplyCameraToPort(p_saved_view[0], p_saved_view[1], p_saved_view[2], p_saved_view[3], 0,
                    cameras.GetActiveCamera());
}

void InstallRoomCameras() {
  // Needs a live CameraSystem, whose room_cameras member is what gets installed.
  world::RoomCamerasService().Install(CameraSystem::State().room_cameras);
}

void RemoveRoomCameras() {
  world::RoomCamerasService().Remove();
}

}  // namespace layer
