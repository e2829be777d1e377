// The demo game's rooms as its data file holds them: the island's instances, floor, solids and
// ground, the order of the scene's rooms, the menus, the one camera of every game room and the
// skill tree's nodes, read by the game loader with the world's readers.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "game/assets/Asset_Names.h"
#include "game/objects/skills/Skill_Nodes.h"
#include "runner/app/App.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World_Host.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Demo_Data_Fixture.h"

namespace game {
namespace {

// The island rooms: their placed instances, in the order of their pre-create codes, carry the
// name table's codes of their room, and their creation codes are the rooms' own; the camera, the
// player and the solids stand in the island too.
TEST_F(DemoData, TheIslandRoomsCarryTheirInstancesCodesInOrder) {
  Load();
  // The name of a record's code, as the room's start will run it.
  const auto code_of = [](int32_t p_index) -> std::string {
    const script::CCode* code = script::CodeTableGet(p_index);
    return code ? std::string(code->m_name) : "";
  };
  for (const auto& [room, name, codes] :
       {std::tuple{assets::rm_main_island, "rm_main_island", 9},
        std::tuple{assets::rm_main_island_bkup, "rm_main_island_bkup", 4}}) {
    const world::CRoom* island = world::RoomGet(room);
    ASSERT_NE(island, nullptr) << name;
    ASSERT_NE(island->instance_table, nullptr) << name;
    ASSERT_NE(island->creation_code, nullptr) << name;
    EXPECT_STREQ(island->creation_code->m_name, (std::string("tsl_RoomCC_") + name).c_str());
    int32_t next = 0;
    std::vector<int32_t> objects;
    for (const world::RoomInstanceRecord& record : *island->instance_table) {
      objects.push_back(record.object_index);
      if (code_of(record.pre_create_code).empty()) continue;
      EXPECT_EQ(code_of(record.pre_create_code),
                std::string("tsl_RoomCC_") + name + "_" + std::to_string(next++) + "_PreCreate");
    }
    EXPECT_EQ(next, codes) << name;
    for (int32_t object : {assets::o_camera, assets::o_turtle_player, assets::o_camera_offset})
      EXPECT_NE(std::find(objects.begin(), objects.end(), object), objects.end()) << name << " " << object;
  }
}

// The cells of the tilemap on the room's layer p_name (empty when it has none).
std::vector<uint32_t> LayerCells(const world::CRoom* p_room, const char* p_name, int32_t* out_width) {
  const world::CLayer* layer = world::CRoom::FindLayerByName(const_cast<world::CRoom*>(p_room), p_name);
  if (layer == nullptr) return {};
  for (const world::CLayerElement* element = layer->elements.first; element; element = element->next) {
    if (element->kind != world::LayerElementKind::kTilemap) continue;
    const auto* tilemap = static_cast<const world::CTilemapElement*>(element);
    *out_width = tilemap->width;
    return tilemap->cells;
  }
  return {};
}

// The island's floor is solid from its ground line (y 432) to the room's bottom on the three
// collision layers, which hold nothing above it, but for the two rows under the ground line that
// the jetty's planks take over four columns; the animated weeds stand on the ground line only on
// the two decoration layers, so a walker never meets them.
TEST_F(DemoData, TheIslandFloorFillsBelowTheGroundAndItsWeedsNeverCollide) {
  constexpr int32_t kTile = 16, kGroundRow = 432 / kTile, kIslandRows = 800 / kTile;
  constexpr int32_t kJettyRows = 2, kJettyColumns = 4;
  Load();
  const world::CRoom* island = world::RoomGet(assets::rm_main_island);
  ASSERT_NE(island, nullptr);
  for (const char* solid : {"tl_main", "tl_main_front", "tl_main_back"}) {
    int32_t width = 0;
    const std::vector<uint32_t> cells = LayerCells(island, solid, &width);
    ASSERT_EQ(cells.size(), size_t(width) * size_t(kIslandRows)) << solid;
    for (int32_t row = 0; row < kIslandRows; ++row) {
      const auto begin = cells.begin() + row * width;
      const auto filled = std::count_if(begin, begin + width, [](uint32_t p_cell) { return p_cell != 0; });
      const int32_t jetty = row >= kGroundRow && row < kGroundRow + kJettyRows ? kJettyColumns : 0;
      EXPECT_EQ(filled, row >= kGroundRow ? width - jetty : 0) << solid << " row " << row;
    }
  }
  for (const char* decoration : {"tl_main_dirt", "tl_props_front_grass"}) {
    int32_t width = 0;
    const std::vector<uint32_t> cells = LayerCells(island, decoration, &width);
    ASSERT_FALSE(cells.empty()) << decoration;
    for (size_t at = 0; at < cells.size(); ++at)
      if (cells[at] != 0) {
        EXPECT_EQ(int32_t(at) / width, kGroundRow - 1) << decoration << " cell " << at;
      }
    EXPECT_GT(std::count_if(cells.begin(), cells.end(), [](uint32_t p_cell) { return p_cell != 0; }),
              width / 8)
        << decoration;
  }
}

// Every solid block the island places rests on something: its box's bottom on the ground line or on
// the top of another placed block, or, for the jetty's planks, its top on the ground line over the
// floor's gap, which the planks fill from column to column and row to row; none hangs in the air.
// The hub's stations stand by their feet (their origin at the middle of their bottom edge) on the
// ground line, as the player does.
TEST_F(DemoData, TheIslandsSolidsAndStationsStandOnItsFloor) {
  constexpr int32_t kGround = 432, kJettyStart = 176, kJettyEnd = 240, kJettyBottom = kGround + 32;
  Load();
  const world::CRoom* island = world::RoomGet(assets::rm_main_island);
  ASSERT_NE(island, nullptr);
  ASSERT_NE(island->instance_table, nullptr);
  struct Box {
    int32_t left, top, right, bottom;  // right and bottom one past the box
  };
  // The box of a placed instance's sprite, or none when it is not a solid block.
  const auto solid_box = [](const world::RoomInstanceRecord& p_record) -> std::optional<Box> {
    const world::CObjectDef* object = world::FindObjectByIndex(p_record.object_index);
    while (object != nullptr && object->index != assets::par_block) object = object->parent;
    if (object == nullptr) return std::nullopt;
    const sprite::CSprite* look =
        sprite::FindSpriteByIndex(world::FindObjectByIndex(p_record.object_index)->sprite_index);
    if (look == nullptr) return std::nullopt;
    const int32_t left = p_record.x - look->x_origin, top = p_record.y - look->y_origin;
    return Box{left, top, left + look->width, top + look->height};
  };
  std::vector<Box> solids;
  for (const world::RoomInstanceRecord& record : *island->instance_table)
    if (const std::optional<Box> box = solid_box(record)) solids.push_back(*box);
  ASSERT_GE(solids.size(), 6u) << "the walls, the stair, its pile and the jetty";
  int32_t jetty_width = 0;
  for (const Box& box : solids) {
    SCOPED_TRACE(testing::Message() << "the block at " << box.left << ", " << box.top);
    const bool on_ground = box.bottom == kGround;
    const bool on_block = std::any_of(solids.begin(), solids.end(), [&](const Box& p_under) {
      return p_under.top == box.bottom && p_under.left < box.right && box.left < p_under.right;
    });
    const bool in_jetty = box.top == kGround && box.left >= kJettyStart && box.right <= kJettyEnd;
    EXPECT_TRUE(on_ground || on_block || in_jetty);
    if (!in_jetty) continue;
    EXPECT_EQ(box.bottom, kJettyBottom) << "the planks fill the floor's gap to its bottom";
    jetty_width += box.right - box.left;
  }
  EXPECT_EQ(jetty_width, kJettyEnd - kJettyStart) << "the planks fill the gap from side to side";
  for (const world::RoomInstanceRecord& record : *island->instance_table) {
    const int32_t object = record.object_index;
    if (object != assets::o_upgrade_area && object != assets::o_store_chest &&
        object != assets::o_jellyfish_store && object != assets::o_alchemy_station &&
        object != assets::o_alchemy_chest)
      continue;
    SCOPED_TRACE(world::ObjectGetName(object));
    const sprite::CSprite* look = sprite::FindSpriteByIndex(world::FindObjectByIndex(object)->sprite_index);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(record.y, kGround);
    EXPECT_EQ(look->y_origin, look->height);
    EXPECT_EQ(look->x_origin, look->width / 2);
  }
}

// The island's floor is the ground tile set's: its surface row is sand, tiles 2 to 11, which the
// level tile set's two-column image puts in the first autotile set (material 0, scr_tiles), so a
// walker on it hears the sand's steps, but for bare rock at its left end (x below 128) and the gap
// the jetty's planks fill (x 176 to 240); its bottom rows are rock, tiles 12 to 21, the second set
// (material 2). The set's page shows sand as warm and light, rock as grey and darker, and its
// weeds as green blades on a clear ground.
TEST_F(DemoData, TheIslandStandsOnSandOverRock) {
  constexpr int32_t kTile = 16, kGroundRow = 432 / kTile, kIslandRows = 800 / kTile;
  constexpr uint32_t kFirstSet = 2, kSecondSet = 12, kThirdSet = 22;
  constexpr int32_t kRockEnd = 128 / kTile, kJettyStart = 176 / kTile, kJettyEnd = 240 / kTile;
  gal_test::Renderer r("null");
  ASSERT_TRUE(r.Ready());
  app::RegisterTexturePageSteps();
  Load();
  const world::CRoom* island = world::RoomGet(assets::rm_main_island);
  ASSERT_NE(island, nullptr);
  for (const char* solid : {"tl_main", "tl_main_front", "tl_main_back"}) {
    int32_t width = 0;
    const std::vector<uint32_t> cells = LayerCells(island, solid, &width);
    ASSERT_EQ(cells.size(), size_t(width) * size_t(kIslandRows)) << solid;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t surface = cells[size_t(kGroundRow * width + x)];
      const uint32_t bottom = cells[size_t((kIslandRows - 1) * width + x)];
      if (x < kRockEnd)
        EXPECT_TRUE(surface >= kSecondSet && surface < kThirdSet)
            << solid << " column " << x << ": rock, " << surface;
      else if (x >= kJettyStart && x < kJettyEnd)
        EXPECT_EQ(surface, 0u) << solid << " column " << x << ": the jetty's gap";
      else
        EXPECT_TRUE(surface >= kFirstSet && surface < kSecondSet)
            << solid << " column " << x << ": sand, " << surface;
      EXPECT_TRUE(bottom >= kSecondSet && bottom < kThirdSet)
          << solid << " column " << x << ": rock, " << bottom;
    }
  }
  // The ground set's page: the tile's mean colour, from the cell of tile t (kTileColumns to a row,
  // each padded by its border).
  const world::CBackground* ground = world::FindBackgroundByIndex(assets::ts_ground);
  ASSERT_NE(ground, nullptr);
  graphics::TexturePage* page = r.graphics->texture_pages.Find(ground->entry->texture_page);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->Ready());
  auto decoded = graphics::DecodeImage(std::span<const uint8_t>(page->texture->image_data));
  ASSERT_TRUE(decoded.Ok()) << decoded.error;
  struct Mean {
    double r = 0, g = 0, b = 0, opaque = 0;
  };
  const auto mean_of = [&](uint32_t p_tile) {
    Mean mean;
    const int32_t cell = ground->tile_width + 2 * ground->border_x;
    const int32_t left = int32_t(p_tile) % ground->columns * cell + ground->border_x;
    const int32_t top = int32_t(p_tile) / ground->columns * cell + ground->border_y;
    for (int32_t y = 0; y < ground->tile_height; ++y)
      for (int32_t x = 0; x < ground->tile_width; ++x) {
        const uint8_t* pixel =
            &decoded.value->pixels[(size_t(top + y) * size_t(decoded.value->width) + size_t(left + x)) * 4];
        mean.r += pixel[0], mean.g += pixel[1], mean.b += pixel[2], mean.opaque += pixel[3] == 0xFF;
      }
    const double n = double(ground->tile_width * ground->tile_height);
    return Mean{mean.r / n, mean.g / n, mean.b / n, mean.opaque / n};
  };
  int32_t width = 0;
  const std::vector<uint32_t> cells = LayerCells(island, "tl_main", &width);
  const Mean sand = mean_of(cells[size_t(kGroundRow * width + kJettyEnd)]);
  const Mean rock = mean_of(cells[size_t((kIslandRows - 1) * width)]);
  EXPECT_EQ(sand.opaque, 1.0);
  EXPECT_EQ(rock.opaque, 1.0);
  EXPECT_GT(sand.r, 170) << "light";
  EXPECT_GT(sand.r, sand.g + 15) << "warm";
  EXPECT_GT(sand.g, sand.b + 30) << "warm";
  EXPECT_LT(rock.r, sand.r - 50) << "darker than sand";
  EXPECT_LT(rock.r - rock.b, 40) << "greyish";
  // A weed frame: some green, mostly clear.
  std::vector<uint32_t> weeds = LayerCells(island, "tl_props_front_grass", &width);
  const auto weed = std::find_if(weeds.begin(), weeds.end(), [](uint32_t p_cell) { return p_cell != 0; });
  ASSERT_NE(weed, weeds.end());
  const Mean blade = mean_of(*weed);
  EXPECT_GT(blade.opaque, 0.05);
  EXPECT_LT(blade.opaque, 0.5);
}

// The island and the dive rooms place the ocean scene after their level manager, whose biome and
// level its Create reads; the island places the turtles' walking strip before the manager, which
// reads it, and three turtle houses.
TEST_F(DemoData, TheSceneAndTheTurtlesStripFollowAndPrecedeTheLevelManager) {
  Load();
  for (const int32_t room :
       {assets::rm_main_island, assets::rm_shallows_01, assets::rm_shallows_02, assets::rm_shallows_03,
        assets::rm_glacial_01, assets::rm_glacial_02, assets::rm_glacial_03, assets::rm_swamp_01,
        assets::rm_swamp_02, assets::rm_swamp_03, assets::rm_magma_01, assets::rm_magma_02,
        assets::rm_magma_03}) {
    const world::CRoom* placed = world::RoomGet(room);
    ASSERT_NE(placed, nullptr);
    ASSERT_NE(placed->instance_table, nullptr);
    std::vector<int32_t> objects;
    for (const world::RoomInstanceRecord& record : *placed->instance_table)
      objects.push_back(record.object_index);
    const auto at = [&](int32_t p_object) {
      return std::find(objects.begin(), objects.end(), p_object) - objects.begin();
    };
    ASSERT_LT(size_t(at(assets::o_level_setup)), objects.size()) << room;
    ASSERT_LT(size_t(at(assets::o_visual_setup)), objects.size()) << room;
    EXPECT_LT(at(assets::o_level_setup), at(assets::o_visual_setup)) << room;
    if (room != assets::rm_main_island) continue;
    EXPECT_LT(at(assets::o_npc_area), at(assets::o_level_setup));
    EXPECT_EQ(std::count_if(objects.begin(), objects.end(),
                            [](int32_t p_object) {
                              return p_object == assets::o_npc_house_01 ||
                                     p_object == assets::o_npc_house_02 || p_object == assets::o_npc_house_03;
                            }),
              3);
  }
}

// The menu rooms: the title room holds a camera and the title screen, the credits room a camera
// and the credits, each on its instances layer; the logo room holds nothing (the controller makes
// the logo there).
TEST_F(DemoData, TheMenuRoomsHoldTheirMenus) {
  Load();
  const struct {
    int32_t room;
    std::vector<int32_t> objects;
  } rooms[] = {{assets::rm_logo, {}},
               {assets::rm_title, {assets::o_camera, assets::o_menu}},
               {assets::rm_credits, {assets::o_camera, assets::o_credits}}};
  for (const auto& expected : rooms) {
    const world::CRoom* room = world::RoomGet(expected.room);
    ASSERT_NE(room, nullptr);
    std::vector<int32_t> objects;
    if (room->instance_table)
      for (const world::RoomInstanceRecord& record : *room->instance_table)
        objects.push_back(record.object_index);
    EXPECT_EQ(objects, expected.objects) << room->name;
    ASSERT_NE(room->layer_state.layers.first, nullptr);
    EXPECT_EQ(room->layer_state.layers.first->name, "Instances");
    EXPECT_EQ(room->layer_state.layers.first->elements.count, int(expected.objects.size())) << room->name;
  }
}

// The camera is persistent and comes with the game: every room that shows the game through its
// view places it under one instance id, which no other placed instance has, so that a room entered
// with the camera carried over keeps that one and makes no second; the start-up rooms place none.
TEST_F(DemoData, EveryGameRoomPlacesTheOneCameraUnderOneId) {
  Load();
  EXPECT_TRUE(world::FindObjectByIndex(assets::o_camera)->flags & world::kObjectPersistent);
  std::set<int32_t> camera_ids;
  std::set<std::string> with_camera;
  std::vector<int32_t> other_ids;
  for (size_t index = 0; index < assets::Rooms().size(); ++index) {
    const world::CRoom* room = world::RoomGet(int32_t(index));
    if (!room || !room->instance_table) continue;
    for (const world::RoomInstanceRecord& record : *room->instance_table) {
      if (record.object_index != assets::o_camera) {
        other_ids.push_back(record.id);
        continue;
      }
      camera_ids.insert(record.id);
      with_camera.insert(room->name);
      EXPECT_TRUE(room->views_enabled) << room->name << ": the camera takes view 0's camera";
    }
  }
  EXPECT_EQ(camera_ids.size(), 1u);
  EXPECT_EQ(with_camera,
            (std::set<std::string>{
                "rm_credits", "rm_glacial_01", "rm_glacial_02", "rm_glacial_03", "rm_magma_01", "rm_magma_02",
                "rm_magma_03", "rm_main_island", "rm_main_island_bkup", "rm_shallows_01", "rm_shallows_02",
                "rm_shallows_03", "rm_swamp_01", "rm_swamp_02", "rm_swamp_03", "rm_title"}));
  ASSERT_FALSE(camera_ids.empty());
  EXPECT_EQ(std::count(other_ids.begin(), other_ids.end(), *camera_ids.begin()), 0);
  EXPECT_EQ(std::set<int32_t>(other_ids.begin(), other_ids.end()).size(), other_ids.size())
      << "every other placed instance has an id of its own";
}

// Every skill node's object carries the icon of what the node improves (the tree draws the
// object's sprite as the node's icon), and the node shape sheet has its flash, plate and rim.
TEST_F(DemoData, EveryNodeObjectShowsTheIconOfWhatItImproves) {
  Load();
  // The first fragment of a node's name that matches names its family.
  const struct {
    const char* fragment;
    int32_t icon;
  } families[] = {
      {"plasma_lightning", assets::s_skill_icon_plasma_arc},
      {"plasma_chain", assets::s_skill_icon_plasma_arc},
      {"plasma_damage", assets::s_skill_icon_plasma_damage},
      {"plasma_explosion", assets::s_skill_icon_plasma_damage},
      {"plasma_overheat_damage", assets::s_skill_icon_plasma_damage},
      {"double_plasma", assets::s_skill_icon_plasma_cell},
      {"plasma_capacity", assets::s_skill_icon_plasma_cell},
      {"plasma_tank", assets::s_skill_icon_plasma_cell},
      {"plasma_tool", assets::s_skill_icon_plasma_cell},
      {"plasma_reload", assets::s_skill_icon_plasma_cell},
      {"plasma_ultra_reload", assets::s_skill_icon_plasma_cell},
      {"plasma_firerate", assets::s_skill_icon_plasma_cell},
      {"plasma_charge", assets::s_skill_icon_plasma_cell},
      {"plasma_ultra_charge", assets::s_skill_icon_plasma_cell},
      {"plasma_range", assets::s_skill_icon_plasma_cell},
      {"plasma_overheat_speed", assets::s_skill_icon_plasma_cell},
      {"friendly_bubble", assets::s_skill_icon_bubble_shot},
      {"chain_bubble", assets::s_skill_icon_bubble_shot},
      {"homing_bubbles", assets::s_skill_icon_bubble_shot},
      {"bubble_size", assets::s_skill_icon_bubble_shot},
      {"bubble_speed", assets::s_skill_icon_bubble_shot},
      {"bubble_duration", assets::s_skill_icon_bubble_shot},
      {"bubble_doppel", assets::s_skill_icon_bubble_shot},
      {"bubble_penetration", assets::s_skill_icon_bubble_shot},
      {"bubble_damage", assets::s_skill_icon_bubble_damage},
      {"bubble_critical", assets::s_skill_icon_bubble_damage},
      {"bubble_execute", assets::s_skill_icon_bubble_damage},
      {"bubble_smite", assets::s_skill_icon_bubble_damage},
      {"bubble_first_strike", assets::s_skill_icon_bubble_damage},
      {"bubble_capacity", assets::s_skill_icon_bubble_ammo},
      {"bubble_tank", assets::s_skill_icon_bubble_ammo},
      {"bubble_reload", assets::s_skill_icon_bubble_ammo},
      {"bubble_ultra_reload", assets::s_skill_icon_bubble_ammo},
      {"bubble_firerate", assets::s_skill_icon_bubble_ammo},
      {"mult_reload", assets::s_skill_icon_bubble_ammo},
      {"oxygen", assets::s_skill_icon_oxygen},
      {"deep_breath", assets::s_skill_icon_oxygen},
      {"movement_speed", assets::s_skill_icon_movement},
      {"pickup_range", assets::s_skill_icon_movement},
      {"shock_", assets::s_skill_icon_movement},
      {"transmut", assets::s_skill_icon_transmutator},
      {"faster_output", assets::s_skill_icon_transmutator},
      {"store_", assets::s_skill_icon_store},
      {"agile_hands", assets::s_skill_icon_store},
      {"global_chest", assets::s_skill_icon_store},
      {"expedition_demand", assets::s_skill_icon_store},
      {"slot", assets::s_skill_icon_inventory},
      {"storage_", assets::s_skill_icon_inventory},
      {"robot_", assets::s_skill_icon_companion},
      {"starfish_", assets::s_skill_icon_companion},
      {"jellyfish_", assets::s_skill_icon_catch},
      {"biovalue", assets::s_skill_icon_catch},
      {"biodiversity", assets::s_skill_icon_catch},
      {"entity_", assets::s_skill_icon_catch},
      {"scrap_", assets::s_skill_icon_resources},
      {"crystal_", assets::s_skill_icon_resources},
      {"mushroom_", assets::s_skill_icon_resources},
      {"obsidian_", assets::s_skill_icon_resources},
      {"submarine", assets::s_skill_icon_submarine},
      {"alchemy", assets::s_skill_icon_alchemy},
      {"flask_final", assets::s_skill_icon_alchemy},
      {"chest_speed", assets::s_skill_icon_alchemy},
      {"hammock", assets::s_skill_icon_hub},
      {"cellphone", assets::s_skill_icon_hub},
  };
  constexpr size_t kIconCount = 17;
  std::set<int32_t> shown;
  for (std::span<const skills::Node> group : skills::AllNodes()) {
    for (const skills::Node& node : group) {
      const std::string name = node.name;
      const auto family = std::find_if(std::begin(families), std::end(families), [&](const auto& p_family) {
        return name.find(p_family.fragment) != name.npos;
      });
      ASSERT_NE(family, std::end(families)) << name << " belongs to no family";
      const world::CObjectDef* object = world::FindObjectByIndex(world::ObjectFindByName(node.name));
      ASSERT_NE(object, nullptr) << name;
      EXPECT_EQ(object->sprite_index, family->icon) << name;
      const sprite::CSprite* icon = sprite::FindSpriteByIndex(object->sprite_index);
      ASSERT_NE(icon, nullptr) << name;
      EXPECT_EQ(icon->frame_count, 1) << name;
      shown.insert(object->sprite_index);
    }
  }
  EXPECT_EQ(shown.size(), kIconCount) << "every family's icon shows on some node";
  const sprite::CSprite* shape = sprite::FindSpriteByIndex(assets::s_skill_base_shape);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->frame_count, 3) << "the flash, the plate and the rim";
}

}  // namespace
}  // namespace game
