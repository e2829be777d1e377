#pragma once
// A stand-in for the room that the renderer asks about its size, its camera, its GUI space, the
// filter passes around a layer and the application surface's place: each answer a test gives
// replaces the neutral one, and the stand-in is the renderer's room while it lives.

#include <cstdint>
#include <functional>

#include "runner/graphics/Graphics.h"

namespace testing_support {

class RoomDrawingStandIn final : public graphics::NoRoomDrawing {
 public:
  explicit RoomDrawingStandIn(graphics::Graphics& r_graphics) : m_graphics(r_graphics) {
    m_graphics.room.Install(*this);
  }
  ~RoomDrawingStandIn() override { m_graphics.room.Remove(); }
  RoomDrawingStandIn(const RoomDrawingStandIn&) = delete;
  RoomDrawingStandIn& operator=(const RoomDrawingStandIn&) = delete;

  bool RoomSize(int32_t* out_width, int32_t* out_height) override {
    return room_size ? room_size(out_width, out_height) : NoRoomDrawing::RoomSize(out_width, out_height);
  }
  bool ActiveCameraPerspective() override {
    return perspective ? perspective() : NoRoomDrawing::ActiveCameraPerspective();
  }
  bool ReapplyGuiSpace() override { return gui_space ? gui_space() : NoRoomDrawing::ReapplyGuiSpace(); }
  void FilterLayerBegin(graphics::FilterHost& p_host) override {
    if (filter_begin) filter_begin(p_host);
  }
  void FilterLayerEnd(graphics::FilterHost& p_host) override {
    if (filter_end) filter_end(p_host);
  }
  bool ApplicationSurfaceRect(int32_t out_rect[4]) override {
    return application_rect ? application_rect(out_rect) : NoRoomDrawing::ApplicationSurfaceRect(out_rect);
  }

  std::function<bool(int32_t*, int32_t*)> room_size;
  std::function<bool()> perspective;
  std::function<bool()> gui_space;
  std::function<void(graphics::FilterHost&)> filter_begin;
  std::function<void(graphics::FilterHost&)> filter_end;
  std::function<bool(int32_t*)> application_rect;

 private:
  graphics::Graphics& m_graphics;
};

}  // namespace testing_support
