// Tile materials and footstep sounds: the autotile set of a tile, its material, and the sound of
// the ground under an actor (a block's own material first, then the three tile layers front to
// back, the feet at the bounding box's edges when the centre stands over a gap).

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "runner/layer/Layer.h"
#include "tests/game/Game_Fixture.h"
#include "tests/world/Collision_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

inline constinit tsl::Function t_layer_tilemap_get_id{"layer_tilemap_get_id"};

constexpr int32_t kTile = 16;
// The level tile set's image is 480 pixels (30 tiles) wide: tile data t is autotile position t - 30.
constexpr int32_t kTilesetWidth = 480;
constexpr int32_t kFirstRow = kTilesetWidth / kTile;

class TilesTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  TilesTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTestOn::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_layer_tilemap_get_id}).empty());
    LoadGame();
    while (AddSprite({}) < game::assets::s_tileset_level - 1) {
    }
    ASSERT_EQ(AddSprite({.width = kTilesetWidth}), game::assets::s_tileset_level);
    world::InitLayerPools();
    world::SetLayerTargetRoomIndex(-1);
    m_tileset = AddTileset();
    const char* names[] = {"tl_main_front", "tl_main", "tl_main_back"};
    const tsl::Variable* globals[] = {&v_tile_main_front_layer, &v_tile_main_layer, &v_tile_main_back_layer};
    for (int layer = 0; layer < 3; ++layer) {
      world::CLayer* room_layer =
          world::CRoom::CreateLayer(&m_room, layer, names[layer], world::LayerKind::kRoom);
      m_maps[layer] = AddTilemap(room_layer);
      tsl::global[*globals[layer]] = t_layer_tilemap_get_id(names[layer]);
    }
    m_walker = Spawn(game::assets::o_turtle_player, 24, 31);
    // 40 pixels wide, its origin at its bottom centre: its feet reach 20 pixels to either side.
    m_walker->SetSpriteIndex(AddSprite({.width = 40, .height = 8, .x_origin = 20, .y_origin = 7}));
  }
  void TearDown() override {
    while (world::CLayer* layer = m_room.layer_state.layers.first) {
      while (world::CLayerElement* element = layer->elements.first)
        world::CRoom::RemoveElement(&m_room, layer, element, false);
      world::CRoom::DestroyLayer(&m_room, layer->id);
    }
    world::BackgroundModuleFree();
    GameTestOn::TearDown();
  }
  int32_t AddTileset() {
    auto tileset = std::make_unique<world::CBackground>();
    tileset->tile_width = tileset->tile_height = kTile;
    tileset->tile_count = 512;
    tileset->columns = 32;
    tileset->frames_per_tile = 1;
    tileset->width = 32 * kTile;
    tileset->height = 16 * kTile;
    for (int32_t tile = 0; tile < 512; ++tile) m_frames.push_back(tile);
    tileset->frame_table = reinterpret_cast<const uint8_t*>(m_frames.data());
    return world::BackgroundAdd(std::move(tileset), "ts_level");
  }
  // A 4 x 4 tilemap of empty cells at the origin.
  world::CTilemapElement* AddTilemap(world::CLayer* p_layer) {
    auto* tilemap = world::TakeElement<world::CTilemapElement>();
    tilemap->tileset_index = m_tileset;
    tilemap->width = tilemap->height = 4;
    tilemap->cells.assign(16, 0);
    world::CRoom::AddElementToLayer(&m_room, p_layer, tilemap, false);
    return tilemap;
  }
  // Tile data t in cell (column, 2) of a layer (0 front, 1 main, 2 back): the row under the walker.
  void PutTile(int p_layer, int32_t p_column, uint32_t p_tile) {
    m_maps[p_layer]->cells[size_t(2 * 4 + p_column)] = p_tile;
  }
  // The tile data of autotile set `set` (its first tile).
  static uint32_t TileOfSet(int32_t p_set) {
    return uint32_t(kFirstRow + (p_set / 3) * 150 + (p_set % 3) * 10);
  }
  Value StepSound() { return tsl::Method(tsl_Script_get_step_sound, m_walker)(); }
  // The sounds get_step_sound answered over a few draws.
  std::set<int32_t> Sounds() {
    std::set<int32_t> found;
    for (int draw = 0; draw < 64; ++draw) found.insert(StepSound().Int());
    return found;
  }

  int32_t m_tileset = -1;
  std::vector<int32_t> m_frames;
  world::CTilemapElement* m_maps[3] = {};
  world::CInstance* m_walker = nullptr;
};

TEST_F(TilesTest, AutotileSetsAndTheirMaterials) {
  const struct {
    Value tile;
    double set;
  } sets[] = {{0, -1},
              {-3, -1},
              {kFirstRow, 0},
              {kFirstRow + 9, 0},
              {kFirstRow + 10, 1},
              {kFirstRow + 29, 2},
              {kFirstRow + 30, 0},
              {kFirstRow + 150, 3},
              {kFirstRow + 175, 5},
              {kFirstRow - 5, -4}};
  for (const auto& c : sets) EXPECT_EQ(Run(tsl_Script_get_autotile_id, c.tile).Real(), c.set) << Json(c.tile);
  const double materials[] = {0, 2, 2, 1, 1, 1};
  for (int set = 0; set < 6; ++set)
    EXPECT_EQ(Run(tsl_Script_autotile_get_material, set).Real(), materials[set]) << set;
  for (double other : {-1.0, -4.0, 6.0, 100.0})
    EXPECT_EQ(Run(tsl_Script_autotile_get_material, other).Real(), -1) << other;
}

TEST_F(TilesTest, ABlockUnderTheFeetDecidesWhateverTilesLieBehindIt) {
  PutTile(1, 1, TileOfSet(0));
  world::CInstance* platform = Spawn(game::assets::o_platform, 16, 32);
  platform->SetSpriteIndex(AddSprite({}));
  ASSERT_TRUE(world::PerformEventSafe(platform, platform, world::EventKind::Create, 0));
  EXPECT_EQ(Sounds(), (std::set<int32_t>{135, 136, 137, 138}));
  tsl::Holder{platform}[v_material_type] = -1;
  EXPECT_EQ(StepSound().Real(), -1) << "a plain block has no sound although a tile lies under it";
}

TEST_F(TilesTest, TheFrontLayerFirstThenTheMainLayerThenTheBack) {
  EXPECT_EQ(StepSound().Real(), -1) << "no tile anywhere";
  PutTile(2, 1, TileOfSet(3));
  EXPECT_EQ(Sounds(), (std::set<int32_t>{123, 124, 125, 126})) << "the back layer alone";
  PutTile(1, 1, TileOfSet(0));
  EXPECT_EQ(Sounds(), (std::set<int32_t>{131, 132, 133, 134})) << "the main layer before the back";
  PutTile(0, 1, TileOfSet(1));
  EXPECT_EQ(Sounds(), (std::set<int32_t>{127, 128, 129, 130})) << "the front layer first";
  PutTile(0, 1, kFirstRow - 5);
  PutTile(1, 1, 0);
  PutTile(2, 1, 0);
  EXPECT_EQ(StepSound().Real(), -1) << "a tile of the first row has no material";
}

TEST_F(TilesTest, OverAGapTheFeetAtTheBoxsEdgesDecideAndTheSmallerSetWins) {
  // At x = 40 the centre stands over column 2, the left foot (x 20) over column 1 and the right
  // foot (x 59) over column 3.
  tsl::Holder{m_walker}[v_x] = 40;
  PutTile(1, 1, TileOfSet(4));
  PutTile(1, 3, TileOfSet(1));
  EXPECT_EQ(Sounds(), (std::set<int32_t>{127, 128, 129, 130})) << "set 1 over set 4: material 2";
  PutTile(1, 1, 0);
  PutTile(1, 3, TileOfSet(0));
  EXPECT_EQ(Sounds(), (std::set<int32_t>{131, 132, 133, 134})) << "the right foot alone";
}

}  // namespace
