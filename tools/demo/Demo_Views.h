#pragma once
// The one view the demo's rooms are shown through: the game's design size, 640 x 360, with views
// enabled. The game scales it to the window (its camera sets the view's size each step).

#include <cstdint>

#include "tools/wad/Wad_Assets.h"

namespace demo {

inline constexpr int32_t kDesignViewWidth = 640;
inline constexpr int32_t kDesignViewHeight = 360;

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
