#pragma once
// The one view the demo's rooms are shown through: the game's design size, 640 x 360, with views
// enabled. The game scales it to the window (its camera sets the view's size each step). And the
// game camera's placement: the camera is persistent, and every room that shows the game through
// its view places it under one instance id, so that the first such room entered makes it and the
// others, finding that id carried over, keep the one that came with the game. Start-up's rooms
// place none: the camera never takes their views.

#include <cstdint>

#include "game/assets/Asset_Names.h"
#include "tools/wad/Wad_Assets.h"

namespace demo {

inline constexpr int32_t kDesignViewWidth = 640;
inline constexpr int32_t kDesignViewHeight = 360;

// The camera's instance id in every room that places it: the one after the start room's two.
inline constexpr int32_t kCameraInstanceId = 100003;

// The id of a placed instance of p_object: the camera's own, else the next one of r_next_id.
inline int32_t PlacedInstanceId(int32_t p_object, int32_t& r_next_id) {
  return p_object == game::assets::o_camera ? kCameraInstanceId : r_next_id++;
}

// How many ids of their own the placed instances take (the camera takes none).
template <typename Placed, size_t N>
constexpr int32_t OwnIdCount(const Placed (&p_placed)[N]) {
  int32_t count = 0;
  for (const Placed& placed : p_placed)
    if (placed.object != game::assets::o_camera) ++count;
  return count;
}

// Turns views on in r_room and gives it the design view as its only one.
inline void ShowThroughDesignView(wad::RoomDesc& r_room) {
  r_room.flags = wad::kRoomFlagViewsEnabled;
  wad::RoomViewDesc view;
  view.visible = true;
  view.view_width = view.port_width = kDesignViewWidth;
  view.view_height = view.port_height = kDesignViewHeight;
  r_room.views = {view};
}

}  // namespace demo
