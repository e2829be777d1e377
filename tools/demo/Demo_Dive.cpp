// The dive rooms of the demo game.
#include "tools/demo/Demo_Dive.h"

#include <iterator>

#include "game/assets/Asset_Names.h"
#include "tools/demo/Demo_Views.h"

namespace demo {

namespace {

using namespace game::assets;

// A dive room is two views wide and two high.
constexpr int32_t kDiveWidth = 1280;
constexpr int32_t kDiveHeight = 720;

// Every depth level of every biome that the ocean's table names (scr_biomes).
constexpr int32_t kDiveRooms[] = {rm_shallows_01, rm_shallows_02, rm_shallows_03, rm_glacial_01,
                                  rm_glacial_02,  rm_glacial_03,  rm_swamp_01,    rm_swamp_02,
                                  rm_swamp_03,    rm_magma_01,    rm_magma_02,    rm_magma_03};

struct Placed {
  int32_t object;
  int32_t x;
  int32_t y;
  float xscale = 1.0f;
  float yscale = 1.0f;
};

// The manager first, so that its Create finds the markers (and the submarine) placed after it,
// and the ocean scene after it, whose Create reads the manager's biome and level; two jellyfish
// areas in the open water, two resource areas lower down, and four landing points
// for the starfish.
const Placed kDive[] = {
    {o_level_setup, 0, 0},
    {o_visual_setup, 0, 0},
    {o_camera, 0, 0},
    {o_submarine_leave, 640, 96},
    {o_jellyfish_area, 96, 160, 14.0f, 6.0f},
    {o_jellyfish_area, 704, 160, 14.0f, 6.0f},
    {o_resource_area, 160, 400, 10.0f, 4.0f},
    {o_resource_area, 768, 400, 10.0f, 4.0f},
    // The starfish companions' landing points, beside the submarine.
    {o_starfish_goal, 560, 150},
    {o_starfish_goal, 720, 150},
    {o_starfish_goal, 600, 200},
    {o_starfish_goal, 680, 200},
};

// The spawn-area markers cover their area with the camera zones' sprite (a 32-pixel square drawn
// from its centre, never drawn for a marker); the skill tree's card owns s_area_marker.
struct ObjectSprite {
  int32_t object;
  int32_t sprite;
};
constexpr ObjectSprite kObjectSprites[] = {
    {o_jellyfish_area, s_camera_zone}, {o_resource_area, s_camera_zone}, {o_npc_area, s_camera_zone}};

bool IsDiveRoom(int32_t p_room) {
  for (int32_t room : kDiveRooms)
    if (room == p_room) return true;
  return false;
}

}  // namespace

void ShapeDiveRoom(int32_t p_room, wad::RoomDesc& r_room, int32_t& r_next_id) {
  if (!IsDiveRoom(p_room)) return;
  r_room.width = kDiveWidth;
  r_room.height = kDiveHeight;
  ShowThroughDesignView(r_room);
  for (const Placed& placed : kDive) {
    wad::RoomInstanceDesc instance;
    instance.object = placed.object;
    instance.x = placed.x;
    instance.y = placed.y;
    instance.xscale = placed.xscale;
    instance.yscale = placed.yscale;
    instance.id = PlacedInstanceId(placed.object, r_next_id);
    r_room.instances.push_back(instance);
    r_room.creation_order.push_back(instance.id);
  }
}

int32_t DiveInstanceCount() {
  return OwnIdCount(kDive) * int32_t(std::size(kDiveRooms));
}

int32_t DiveObjectSprite(int32_t p_object) {
  for (const ObjectSprite& row : kObjectSprites)
    if (row.object == p_object) return row.sprite;
  return -1;
}

}  // namespace demo
