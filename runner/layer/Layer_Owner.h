#pragma once
// What the layer subsystem's owner (`CameraSystem`, Camera_Main.h) holds: the cameras' manager,
// the room's drawing state (application surface, view scales, GUI space, the layer being drawn)
// with the slots of the runner's frame, the UI layers and the overlay's screen state it calls, the cameras it
// lends the world's room flow, the forced draw depth, the text items' clip stack and the sequences' clip-mask
// depth. A new owner has no camera, the drawing state at its start values, no frame installed, no forced
// depth, an empty clip stack and no clip-mask level; so each test and each cycle of the runner starts from
// these.
//
// Order: start-up makes the owner before the world's rooms and the services' installation;
// shut-down frees it after the final collection, once the manager has been cleared.
//
// Threads: main thread only.

#include "runner/layer/Camera_Views.h"
#include "runner/layer/Layer.h"
#include "runner/layer/Room_Render.h"
#include "runner/layer/Text_Item_Draw.h"

namespace layer {

struct LayerState {
  CCameraManager cameras;
  RoomRenderState room_render;
  RenderFrameSlot render_frame;
  UiLayersSlot ui_layers;
  ScreenOverlaySlot screen_overlay;
  RoomViewCameras room_cameras;  // what the world's room flow calls
  ForcedDrawDepth forced_depth;
  TextClipStack text_clip;
  int32_t sequence_clip_depth = 0;  // the clip-mask levels of sequences being drawn
};

}  // namespace layer
