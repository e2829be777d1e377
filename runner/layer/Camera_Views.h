#pragma once
// Cameras and the room's views: the view cameras' per-step update, applying a camera to a port
// rectangle, the camera of a view, and the service that gives room views their cameras as rooms
// are read, copied, started and ended.
//
// Threads: main thread only.

#include <array>
#include <cstdint>

#include "runner/layer/Camera_Main.h"
#include "runner/layer/Layer.h"

namespace layer {

// Gives p_camera the view of the port (x, y, w, h, angle) and applies it; nothing for null. An
// orthographic camera reuses a cached state for a port met recently (within the comparison
// epsilon) instead of rebuilding its matrices; any other camera gets a perspective that shows
// exactly w by h units on z = 0, and the renderer's view area becomes the port.
void ApplyCameraToPort(float p_x, float p_y, float p_w, float p_h, float p_angle, CCamera* p_camera);
// The camera of view p_view (0 to 7) of the current room, or null.
[[nodiscard]] CCamera* ViewCamera(int32_t p_view);
// The brackets around drawing a UI layer laid out in the room display (the layer keeps the two
// saved records). Begin saves the viewport; with an active camera runs its begin script, applies
// it and saves its view rectangle; with the room's views on, sets the viewport to the current
// view's port (times the window-to-port scales, truncated) and shows the camera (or none) at
// (0, 0) with the saved view size (the port's size without a camera). End restores the viewport
// (views on) and, with an active camera, runs its end script and gives it back the saved view.
void BeginViewSpaceDraw(std::array<int32_t, 4>& r_saved_viewport, std::array<float, 4>& r_saved_view,
                        float p_scale_x, float p_scale_y);
void EndViewSpaceDraw(const std::array<int32_t, 4>& p_saved_viewport,
                      const std::array<float, 4>& p_saved_view);
// The cameras behind the room views, as the world's room table, room flow and saved games call them
// (world::RoomCameras); the layer owner holds one.
class RoomViewCameras final : public world::RoomCameras {
 public:
  int32_t CreateForView(const world::RoomView& p_view) override;
  void RoomsRead() override;
  int32_t Clone(int32_t p_id) override;
  void KeepWithDefinition(int32_t p_id) override;
  void StartRoom() override;                          // with the layer effects' room start
  void EndRoom(const world::CRoom& p_room) override;  // with the layer effects' room end
  bool ViewInverse(int32_t p_id, float out_matrix[16]) override;
  void WriteState(data::IBuffer& r_buffer) override;
  bool ReadState(data::IBuffer& r_buffer, bool p_apply) override;
};

}  // namespace layer
