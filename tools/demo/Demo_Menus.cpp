// The instances of the demo's menu rooms.
#include "tools/demo/Demo_Menus.h"

#include <iterator>

#include "game/assets/Asset_Names.h"

namespace demo {

namespace {

// One placed instance: its room and object, at the room's origin (the menus draw on the GUI).
struct MenuInstance {
  int32_t room;
  int32_t object;
};
constexpr MenuInstance kMenuInstances[] = {
    {game::assets::rm_logo, game::assets::o_logo},
};

}  // namespace

void PlaceMenuInstances(int32_t p_room, wad::RoomDesc& r_room, int32_t& r_next_id) {
  for (const MenuInstance& placed : kMenuInstances) {
    if (placed.room != p_room) continue;
    wad::RoomInstanceDesc instance;
    instance.object = placed.object;
    instance.id = r_next_id++;
    r_room.instances.push_back(instance);
    r_room.creation_order.push_back(instance.id);
  }
}

int32_t MenuInstanceCount() { return int32_t(std::size(kMenuInstances)); }

}  // namespace demo
