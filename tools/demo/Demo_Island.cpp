// The island rooms of the demo game.
#include "tools/demo/Demo_Island.h"

#include <iterator>
#include <optional>
#include <string>

#include "game/Name_Table.h"
#include "game/assets/Asset_Names.h"
#include "tools/demo/Demo_Art.h"
#include "tools/demo/Demo_Views.h"

namespace demo {

namespace {

using namespace game::assets;

// The island is two views wide and over two views high: the camera follows the player with the
// view's top about 200 pixels above the ground line (the parallax layers' reference), so solid
// floor fills the view below the ground.
constexpr int32_t kIslandWidth = 1280;
constexpr int32_t kIslandHeight = 800;
// The top of the sea floor's tiles, and the y at which a 32-pixel sprite centred on its origin
// stands on it.
constexpr int32_t kGround = 432;
constexpr int32_t kStanding = kGround - 16;
// The player, its markers and the stations stand by their feet: on the ground line itself.
constexpr int32_t kFeet = kGround;
// The turtles' walking strip: a marker whose bottom edge is their standing line, stretched from
// beside the first tree to short of the stair, the island's first obstacle on the ground.
constexpr int32_t kStripLeft = 40, kStripRight = 992;
constexpr int32_t kStripY = kStanding - 15;  // the marker's 32-pixel mask ends 15 below its centre
constexpr float kStripStretch = float(kStripRight - kStripLeft) / 32.0f;
// The turtles' three houses, on the strip between the stations.
constexpr int32_t kHouseXs[] = {40, 416, 700};
// The hub submarine's mooring, at the island's left shore.
constexpr int32_t kSubmarineX = 200;
// The store chest, beside the trees in the island's middle.
constexpr int32_t kStoreChestX = 860;
// The hammock, hung on the second tree (it takes over the drawing of the trees it overlaps).
constexpr int32_t kHammockX = 316;
// The jellyfish store, left of the store chest that its sales fill; the alchemy station and its
// chest on the island's right.
constexpr int32_t kStoreX = 790;
constexpr int32_t kAlchemyStationX = 960, kAlchemyChestX = 1010;
// The upgrade station, between the hammock's tree and the middle trees, more than its range of 50
// from the player's placed start (640) and from both wake-up markers (360, 900).
constexpr int32_t kUpgradeStationX = 480;
// The jellyfish transmutator, between the middle trees and the player's placed start, more than
// its range of 50 from the upgrade station and the store.
constexpr int32_t kTransmutatorX = 596;
// The storage crate's resting spot, floating beside the submarine.
constexpr int32_t kStorageX = 150, kStorageY = kStanding - 24;
// An offset zone's sprite is stretched this many times across.
constexpr float kZoneStretch = 4.0f;
// The floor's surface: bare rock from the left wall to kRockEnd, the jetty's planks (32-pixel
// blocks flush with the ground line, centred on their origin) from kJettyStart to kJettyEnd under
// the submarine, sand elsewhere.
constexpr int32_t kRockEnd = 128;
constexpr int32_t kJettyStart = 176, kJettyEnd = 240;
constexpr int32_t kPlankY = kGround + 16;
// The walls at the room's ends, two blocks high, which keep walkers on the island; the stair and
// the block pile beside it past the turtles' strip, standing on the ground too; past the pile, a
// ramp falling from the top of the pile's first block to the ground, one pixel per pixel, and a
// spawn marker (the debug one) on the ground beyond it, from which a walker reaches the ramp.
constexpr int32_t kLeftWallX = 16, kRightWallX = kIslandWidth - 16;
constexpr int32_t kWallLowY = kGround - 16, kWallHighY = kGround - 48;
constexpr int32_t kStairX = 1040, kPileX = 1072, kRampX = 1104, kRampSpawnX = 1200;
// The stairs' frames (s_stair): each instance shows one of them, still.
constexpr int32_t kAnimated = -1, kStairStep = 0, kIslandStairRamp = 1;

struct IslandPlaced {
  int32_t object;
  int32_t x;
  int32_t y;
  bool has_code;  // takes the room's next instance pre-create code
  float xscale = 1.0f;
  int32_t still_frame = kAnimated;  // the frame it shows, unanimated, when not kAnimated
};

// rm_main_island, in the order of its pre-create codes: the two spawn markers, the two offset
// zones, the five trees; then the turtles' walking strip and the level manager (whose Create
// reads the strip and gives the collision targets the player's takes), the ocean scene (whose
// Create reads the manager's biome and level), the camera, the upgrade station (whose Create works
// the prestige out of a loaded game's skills, which the player's Create reads to let it use the
// stations), the player, the stair and blocks, the submarine, the store chest, the hammock
// (after the trees it hangs on and the player it hands its sprites to), the storage crate's
// resting spot, the jellyfish store, the alchemy chest and station, the three turtle houses, the
// walls, the jetty's planks, the ramp and its spawn marker, and the jellyfish transmutator. Stations
// and props that come later go at the end of this list, so the instances before them keep their ids.
const IslandPlaced kIsland[] = {
    {o_turtle_player_spawn_fixed, 900, kFeet, true},
    {o_turtle_player_spawn_fixed, 360, kFeet, true},
    {o_camera_offset, 160, 200, true, kZoneStretch},
    {o_camera_offset, 992, 200, true, kZoneStretch},
    {o_island_tree_01, 96, kStanding, true},
    {o_island_tree_02, 300, kStanding, true},
    {o_island_tree_03, 560, kStanding, true},
    {o_island_tree_04, 760, kStanding, true},
    {o_island_tree_05, 1180, kStanding, true},
    {o_npc_area, kStripLeft, kStripY, false, kStripStretch},
    {o_level_setup, 0, 0, false},
    {o_visual_setup, 0, 0, false},
    {o_camera, 0, 0, false},
    {o_upgrade_area, kUpgradeStationX, kFeet, false},
    {o_turtle_player, 640, kFeet, false},
    {o_stair, kStairX, kWallLowY, false, 1.0f, kStairStep},
    {par_block, kPileX, kWallLowY, false},
    {par_block, kPileX, kWallHighY, false},
    {o_submarine_travel, kSubmarineX, kStanding, false},
    {o_store_chest, kStoreChestX, kFeet, false},
    {o_hammock, kHammockX, kStanding, false},
    {o_storage_position, kStorageX, kStorageY, false},
    {o_jellyfish_store, kStoreX, kFeet, false},
    {o_alchemy_chest, kAlchemyChestX, kFeet, false},
    {o_alchemy_station, kAlchemyStationX, kFeet, false},
    {o_npc_house_01, kHouseXs[0], kStanding, false},
    {o_npc_house_02, kHouseXs[1], kStanding, false},
    {o_npc_house_03, kHouseXs[2], kStanding, false},
    {par_block, kLeftWallX, kWallLowY, false},
    {par_block, kLeftWallX, kWallHighY, false},
    {par_block, kRightWallX, kWallLowY, false},
    {par_block, kRightWallX, kWallHighY, false},
    {o_platform, kJettyStart + 16, kPlankY, false},
    {o_platform, kJettyEnd - 16, kPlankY, false},
    {o_stair, kRampX, kWallLowY, false, 1.0f, kIslandStairRamp},
    {o_turtle_player_spawn_debug, kRampSpawnX, kFeet, false},
    {o_jellyfish_transmutator, kTransmutatorX, kFeet, false},
};

// rm_main_island_bkup: fewer instances, each with its code.
const IslandPlaced kIslandBackup[] = {
    {o_camera_offset, 992, 200, true, kZoneStretch},
    {o_turtle_player_spawn_fixed, 900, kFeet, true},
    {o_turtle_player_spawn_fixed, 360, kFeet, true},
    {o_camera_offset, 160, 200, true, kZoneStretch},
    {o_camera, 0, 0, false},
    {o_turtle_player, 640, kFeet, false},
};

struct IslandSpriteRow {
  int32_t object;
  int32_t sprite;
};
constexpr IslandSpriteRow kIslandObjectSprites[] = {
    {par_block, s_block},
    {o_platform, s_platform},
    {o_stair, s_stair},
    {o_island_tree_01, s_island_tree},
    {o_island_tree_02, s_island_tree},
    {o_island_tree_03, s_island_tree},
    {o_island_tree_04, s_island_tree},
    {o_island_tree_05, s_island_tree},
    {o_camera_offset, s_camera_zone},
    {o_turtle_player, s_player_idle_ground},
};

template <size_t N>
void PlaceAll(const char* p_room, const IslandPlaced (&p_placed)[N], wad::RoomDesc& r_room,
              int32_t& r_next_id) {
  int32_t code = 0;
  for (const IslandPlaced& placed : p_placed) {
    wad::RoomInstanceDesc instance;
    instance.object = placed.object;
    instance.x = placed.x;
    instance.y = placed.y;
    instance.xscale = placed.xscale;
    if (placed.still_frame != kAnimated) {
      instance.image_index = placed.still_frame;
      instance.image_speed = 0.0f;
    }
    instance.id = PlacedInstanceId(placed.object, r_next_id);
    if (placed.has_code)
      instance.pre_create_code = game::CodeIndexOf("tsl_RoomCC_" + std::string(p_room) + "_" +
                                                   std::to_string(code++) + "_PreCreate");
    r_room.instances.push_back(instance);
    r_room.creation_order.push_back(instance.id);
  }
}

}  // namespace

void ShapeIslandRoom(int32_t p_room, wad::RoomDesc& r_room, int32_t& r_next_id) {
  if (p_room != rm_main_island && p_room != rm_main_island_bkup) return;
  r_room.width = kIslandWidth;
  r_room.height = kIslandHeight;
  ShowThroughDesignView(r_room);
  if (p_room == rm_main_island)
    PlaceAll("rm_main_island", kIsland, r_room, r_next_id);
  else
    PlaceAll("rm_main_island_bkup", kIslandBackup, r_room, r_next_id);
}

std::optional<int32_t> IslandGroundLine(int32_t p_room) {
  if (p_room != rm_main_island && p_room != rm_main_island_bkup) return std::nullopt;
  return kGround;
}

GroundSurface IslandSurface(int32_t p_room, int32_t p_column) {
  const int32_t x = p_column * kTileSize;
  if (p_room != rm_main_island) return GroundSurface::kSand;
  if (x < kRockEnd) return GroundSurface::kRock;
  if (x >= kJettyStart && x < kJettyEnd) return GroundSurface::kJetty;
  return GroundSurface::kSand;
}

int32_t IslandInstanceCount() {
  return OwnIdCount(kIsland) + OwnIdCount(kIslandBackup);
}

int32_t IslandObjectSprite(int32_t p_object) {
  for (const IslandSpriteRow& row : kIslandObjectSprites)
    if (row.object == p_object) return row.sprite;
  return -1;
}

}  // namespace demo
