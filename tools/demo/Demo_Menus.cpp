// The instances of the demo's menu rooms.
#include "tools/demo/Demo_Menus.h"

#include <iterator>

#include "game/assets/Asset_Names.h"
#include "tools/demo/Demo_Views.h"

namespace demo {

namespace {

// One placed instance: its room and object, at the room's origin (the menus draw on the GUI). The
// title and the credits place the game camera (made by the first of them entered, Demo_Views.h),
// which publishes the view's corner that the title's background is drawn from; the logo room holds nothing of
// its own: the controller makes the logo there.
struct MenuInstance {
  int32_t room;
  int32_t object;
};
constexpr MenuInstance kMenuInstances[] = {
    {game::assets::rm_title, game::assets::o_camera},
    {game::assets::rm_title, game::assets::o_menu},
    {game::assets::rm_credits, game::assets::o_camera},
    {game::assets::rm_credits, game::assets::o_credits},
};

}  // namespace

void PlaceMenuInstances(int32_t p_room, wad::RoomDesc& r_room, int32_t& r_next_id) {
  // The menu rooms with a camera show the room through the design view.
  if (p_room == game::assets::rm_title || p_room == game::assets::rm_credits) ShowThroughDesignView(r_room);
  for (const MenuInstance& placed : kMenuInstances) {
    if (placed.room != p_room) continue;
    wad::RoomInstanceDesc instance;
    instance.object = placed.object;
    instance.id = PlacedInstanceId(placed.object, r_next_id);
    r_room.instances.push_back(instance);
    r_room.creation_order.push_back(instance.id);
  }
}

int32_t MenuInstanceCount() {
  return OwnIdCount(kMenuInstances);
}

}  // namespace demo
