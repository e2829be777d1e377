// The level manager's fixture: the game started in-process with sprites up to the markers', the
// biomes' tables, and the hub's or a dive's room entered with the layers the manager reads.
#include "tests/game/Level_Setup_Fixture.h"

#include <algorithm>
#include <utility>

#include "tests/game/Script_Table.h"

namespace game::testing_support {
// Constant-initialised with just a name. SetUp resolves it against the loaded names before a test
// can index an instance with it.
constinit tsl::Variable t_rainbow_chance{"bonus_jellyfish_rainbow_chance"};
constinit tsl::Variable t_golden_chance{"bonus_jellyfish_golden_chance"};

LevelSetupTest::LevelSetupTest() {
  // Set in the constructor because gtest builds the fixture before it calls SetUp, so the base's
  // SetUp already finds the flag on.
  m_runner_variables = true;
}
LevelSetupTest::~LevelSetupTest() = default;

void LevelSetupTest::SetUp() {
  GameTest::SetUp();
  // The returned list must be empty. A fatal assertion leaves SetUp here, before the game is
  // loaded.
  ASSERT_TRUE(tsl::ResolveNames({&t_rainbow_chance, &t_golden_chance},
                                {&t_random_set_seed, &t_layer_create, &t_layer_exists})
                  .empty());
  LoadGame();
  LoadScriptTable();
  // Sprites up to the markers', the results buttons' frame and the title's sparkle, of 32 x 32
  // pixels, their box the whole frame.
  while (true) {
    auto sprite = std::make_unique<sprite::CSprite>();
    sprite->width = sprite->height = kLevelSpriteSide;
    // The box edges are inclusive: a side of 32 gives a right and bottom of 31.
    sprite->bbox_right = sprite->bbox_bottom = kLevelSpriteSide - 1;
    sprite->collision_kind = sprite::CollisionKind::BoundingBox;
    sprite->bbox_mode = sprite::BBoxMode::Manual;
    // SpriteAdd takes the sprite over and returns its index, so each pass builds a new one.
    // Stopping at the largest of the three indices leaves the smaller ones valid too.
    if (sprite::SpriteAdd(std::move(sprite), "spr_level") >=
        std::max({assets::s_area_marker, assets::s_results_button_frame, assets::s_hud_title_sparkle}))
      break;
  }
  StartGame();
  // Two biomes' tables as the biome script makes them: biome 0 and 2 (and the island at 5)
  // with one level each.
  tsl::global[v_ocean_biomes] = Parse(R"([
    {"name":"shallows_title","discord_name":"ds_shallows","current_music_options":[],
        "level_info":[{"room_level":4,"oxygen_drain_amount":1,"oxygen_drain_interval":60,
     "jellyfish_extra_health":1,"resource_extra_health":2,"jellyfish_frequency_decrease":0,
     "jellyfish_interval":60,"resource_interval":60,"jellyfish_chance":100,"resource_chance":0,
     "jellyfish_options":[{"jellyfish":116,"weight":1}],"resource_options":[{"resource":211,"weight":1}]}]},
    0, 0, 0, 0,
    {"name":"shallows_title","discord_name":"ds_island","current_music_options":[],
        "level_info":[{"room_level":4,"oxygen_drain_amount":1,"oxygen_drain_interval":60,
     "jellyfish_extra_health":0,"resource_extra_health":0,"jellyfish_frequency_decrease":0,
     "jellyfish_interval":60,"resource_interval":60,"jellyfish_chance":0,"resource_chance":0,
     "jellyfish_options":[],"resource_options":[]}]}])");
  tsl::global[v_ocean_biomes][1] = tsl::global[v_ocean_biomes][0];
  // A clone, unlike biomes 1 and 3, so that the two names set next do not rename biome 0 as well.
  tsl::global[v_ocean_biomes][2] = f_variable_clone(tsl::global[v_ocean_biomes][0]);
  tsl::global[v_ocean_biomes][2][v_discord_name] = "ds_swamp"_s;
  tsl::global[v_ocean_biomes][2][v_name] = "swamp_title"_s;
  tsl::global[v_ocean_biomes][3] = tsl::global[v_ocean_biomes][0];
  tsl::global[v_ocean_depth] = 0;
  // The silent entry lies outside the dives' music ranges, so a manager made in a dive starts with
  // v_update_music true.
  tsl::global[v_current_music] = 0;
  tsl::global[v_pause] = false;
  // While this is false, a dive's manager has no restart button, the hub starts the tutorial and
  // save requests are dropped.
  tsl::global[v_is_tutorial_finished] = true;
  // The hub leaves this value alone, so -1 tells it from a dive's write, 3 in biome 0 and 5 in
  // biome 2.
  tsl::global[v_resource_type] = -1;
}
void LevelSetupTest::TearDown() {
  script::Script_Free();
  GameTest::TearDown();
  sprite::Sprites_Free();
}

world::CInstance* LevelSetupTest::Make(int32_t p_object, double p_x, double p_y) {
  world::CInstance* made = world::FindInstanceById(f_instance_create_depth(p_x, p_y, 0, p_object).Int());
  // The markers wear the demo's marker sprite, which sizes their areas.
  if (p_object == assets::o_jellyfish_area || p_object == assets::o_resource_area ||
      p_object == assets::o_npc_area)
    tsl::Holder{made}[v_sprite_index] = assets::s_area_marker;
  return made;
}
void LevelSetupTest::EnterRoom(bool p_in_hub) {
  const int32_t room = p_in_hub ? assets::rm_main_island : assets::rm_shallows_01;
  // No switch when the room is already current. A test can therefore enter it, place markers or a
  // submarine, and keep them when MakeManager calls this again.
  if (world::CurrentRoomIndex() != room) (void)world::SwitchRoom(room);
  // This one layer stands for all four, which are created together, so a repeated call adds no
  // duplicates.
  if (!bool(t_layer_exists("inst_props_back"_s)))
    for (const auto& [depth, name] : {std::pair{0, "inst_player"},
                                      {60, "inst_props_back"},
                                      {80, "inst_background_front"},
                                      {50, "tl_main"}})
      t_layer_create(depth, name);
}
world::CInstance* LevelSetupTest::MakeManager(int32_t p_biome, bool p_in_hub) {
  EnterRoom(p_in_hub);
  // Must precede the creation, as the manager's Create looks the biome up. In the hub it replaces
  // this value with 5.
  tsl::global[v_ocean_biome] = p_biome;
  return Make(assets::o_level_setup);
}

// Runs this one instance's Step event and no other part of a frame. A failed assertion ends this
// helper but not the calling test.
void LevelSetupTest::Step(world::CInstance* p_instance, int p_frames) {
  for (int frame = 0; frame < p_frames; ++frame)
    ASSERT_TRUE(world::PerformEventSafe(p_instance, p_instance, world::EventKind::Step, 0)) << frame;
}

void LevelSetupTest::PlayerAndManagerStep(world::CInstance* p_manager, int p_frames) {
  for (int frame = 0; frame < p_frames; ++frame) {
    world::CInstance* player = world::FindInstanceById(f_instance_find(assets::par_player, 0).Int());
    ASSERT_TRUE(world::PerformEventSafe(player, player, world::EventKind::Step, 1)) << frame;
    // One Step per pass keeps the two events alternating: 31 frames are 31 pairs, each manager
    // Step seeing totals rebuilt just before it.
    Step(p_manager);
  }
}

}  // namespace game::testing_support
