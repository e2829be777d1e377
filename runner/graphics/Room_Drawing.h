#pragma once
// What the renderer asks of the room drawn above it, which the runner installs when it makes the
// renderer (the form: runner/platform/Service_Slot.h): the room's size, the active camera's
// projection, the GUI pass's space, the passes a filter runs around the layer it is drawn
// with, and where the application surface is shown. Without one the neutral answers stand.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/platform/Service_Slot.h"

namespace graphics {

class FilterHost;

// Neutral answers beside each.
class RoomDrawing {
 public:
  virtual ~RoomDrawing() = default;
  // The current room's size; false without a room.
  [[nodiscard]] virtual bool RoomSize(int32_t* out_width, int32_t* out_height) = 0;  // false
  // Whether an active camera's projection has perspective.
  [[nodiscard]] virtual bool ActiveCameraPerspective() = 0;  // false
  // In the GUI pass: the GUI space is applied again and the answer is true; false outside it.
  [[nodiscard]] virtual bool ReapplyGuiSpace() = 0;  // false
  // A filter's host's "layer_begin" and "layer_end": the room drawing's passes around the layer
  // being drawn. Nothing.
  virtual void FilterLayerBegin(FilterHost& p_host) = 0;
  virtual void FilterLayerEnd(FilterHost& p_host) = 0;
  // The window area the application surface is shown in, in whole pixels (left, top, right,
  // bottom); false, out_rect as it was, when there is no room drawing to ask.
  [[nodiscard]] virtual bool ApplicationSurfaceRect(int32_t out_rect[4]) = 0;  // false
};

class NoRoomDrawing : public RoomDrawing {
 public:
  bool RoomSize(int32_t*, int32_t*) override { return false; }
  bool ActiveCameraPerspective() override { return false; }
  bool ReapplyGuiSpace() override { return false; }
  void FilterLayerBegin(FilterHost&) override {}
  void FilterLayerEnd(FilterHost&) override {}
  bool ApplicationSurfaceRect(int32_t[4]) override { return false; }
};

using RoomDrawingSlot = platform::ServiceSlot<RoomDrawing, NoRoomDrawing>;

}  // namespace graphics
