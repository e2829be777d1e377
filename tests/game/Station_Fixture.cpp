// The hub stations' fixture: the game started with a bare player by the stations, their inventories
// and a view, and the flights of handed-over jellyfish played to their landings.
#include "tests/game/Station_Fixture.h"

#include <algorithm>

#include "tests/game/Particle_Assets.h"
#include "tests/game/Script_Table.h"
#include "tests/game/Shader_Assets.h"

namespace game::testing_support {

StationTest::StationTest() {
  m_runner_variables = true;
}
StationTest::~StationTest() = default;

void StationTest::SetUp() {
  GameTest::SetUp();
  // Both names must resolve before anything below runs, because the view is made later through
  // t_camera_create_view. A failed assertion leaves SetUp at this point, with no renderer, player
  // or inventories made.
  ASSERT_TRUE(tsl::ResolveNames({&t_calls}, {&t_camera_create_view}).empty());
  m_renderer = std::make_unique<gal_test::Renderer>("null");
  m_particle_owner.emplace();
  layer::InstallRoomParticles();
  // Slots count from zero, so the file needs one system more than the higher slot: slots 3 and 7
  // would need 8 systems.
  const int32_t systems = std::max(assets::ps_slot_burst, assets::ps_store_front_slot) + 1;
  m_particles = LoadParticleSystems(EmptyParticleSystems(systems));
  LoadGame();
  LoadScriptTable();
  m_shaders = LoadEmptyShaders();
  // The sprites of the hub's stations, with their frame counts, of 32 x 32 pixels.
  for (const assets::Asset& asset : assets::Sprites()) {
    auto sprite = std::make_unique<sprite::CSprite>();
    sprite->width = sprite->height = kStationSpriteSide;
    // The box's right and bottom edges are inclusive, so a side of 32 pixels ends at 31.
    sprite->bbox_right = sprite->bbox_bottom = kStationSpriteSide - 1;
    // An asset listed with 0 frames still gets one.
    sprite->frame_count = std::max(asset.frames, 1);
    // Sprites are added in the asset table's order, and the loop ends once the index handed back
    // reaches s_jellyfish_store.
    if (sprite::SpriteAdd(std::move(sprite), "spr_station") >= assets::s_jellyfish_store) break;
  }
  // The globals below are written after the start, so they replace whatever the start left in
  // them.
  StartGame();
  tsl::global[v_pause] = false;
  tsl::global[v_game_mode] = 0;
  tsl::global[v_can_use_store] = true;
  tsl::global[v_submarine_storage_available] = true;
  tsl::global[v_storage_position_x] = 100;
  tsl::global[v_storage_position_y] = 100;
  tsl::global[v_jellyfish_store_delay_sound] = 0;
  tsl::global[v_total_all_inventory_slot_capacity] = 4;
  tsl::global[v_cam_x] = 0;
  tsl::global[v_cam_y] = 0;
  tsl::global[v_camera_width] = 960;
  tsl::global[v_camera_height] = 540;
  // The view has the same origin and size as the camera globals above; change them together.
  tsl::global[v_camera] = t_camera_create_view(0, 0, 960, 540);
  tsl::global[v_camera_size] = 1;
  m_player = Spawn(assets::par_player, 100, 116);
  tsl::Holder player(m_player);
  player[v_can_interact] = true;
  player[v_can_use_ui] = true;
  player[v_lerp_inventory_side] = 0;
  for (const tsl::Variable* bonus :
       {&v_total_bonus_jellyfish_store, &v_total_bonus_station_output, &v_total_bonus_store_sell_speed,
        &v_total_bonus_store_expedition_sell_speed_times, &v_total_bonus_jellyfish_value,
        &v_total_bonus_store_transmutate_chance, &v_total_bonus_store_extra_sell_chance})
    player[*bonus] = 0;
  player[v_bonus_store_extra_sell_amount] = 1;
  player[v_total_bonus_store_inventory_slot_number] = 4;
  player[v_store_slot_base_number] = 4;
  player[v_store_slot_base_capacity] = 4;
  player[v_storage_auto_output] = false;
  // The four stacks fill all four slots, yet each stays below the capacity of 5, the largest
  // holding 3.
  player[v_submarine_inventory] =
      Make("submarine_inventory", 4, 5, {{0, 1, 2}, {1, 0, 1}, {2, 1, 1}, {3, 1, 3}});
  player[v_inventory] = Make("player_inventory", 4, 5);
}
void StationTest::TearDown() {
  // The room's particles are removed while their owner still exists, and the renderer outlives the
  // base fixture's tear-down.
  layer::RemoveRoomParticles();
  m_particle_owner.reset();
  GameTest::TearDown();
  m_renderer.reset();
}

tsl::Value StationTest::Make(const char* p_name, int p_slots, int p_capacity,
                             std::vector<std::vector<int>> p_stacks) {
  const tsl::Value inventory = Run(tsl_Script_inventory_create, tsl::Value(p_name), p_slots, p_capacity);
  // Needs no more stacks than p_slots, and at least three numbers in each, as neither is checked
  // here. The slot refers to the inventory's own struct, so these writes show in the returned
  // value. A row {3, 1, 3} sets id 3, type 1 and all three quantity fields to 3.
  for (size_t i = 0; i < p_stacks.size(); ++i) {
    const tsl::Value slot = Slot(inventory, int(i));
    slot[v_jellyfish][v_id] = p_stacks[i][0];
    slot[v_jellyfish][v_type] = p_stacks[i][1];
    slot[v_jellyfish][v_quantity] = p_stacks[i][2];
    slot[v_text_quantity] = p_stacks[i][2];
    slot[v_show_quantity] = p_stacks[i][2];
  }
  return inventory;
}

tsl::Value StationTest::Slot(const tsl::Value& p_inventory, int p_index) {
  return tsl::Value(p_inventory[v_slots]).At(p_index);
}

world::CInstance* StationTest::Create(int32_t p_object, double p_x, double p_y) {
  return world::FindInstanceById(f_instance_create_depth(p_x, p_y, 0, p_object).Int());
}

void StationTest::Hold(bool p_held) {
  tsl::Holder{m_input}[v_interact_hold] = p_held;
}

bool StationTest::Land(const tsl::Value& p_flying, int p_steps) {
  return StepFlight(p_flying, {}, p_steps);
}

tsl::Value StationTest::Flying() {
  const tsl::Value count = f_instance_number(assets::o_vfx);
  // With three in the room the index asked for is 2; with none, the search is skipped.
  return count > 0 ? tsl::Value(f_instance_find(assets::o_vfx, count - 1)) : tsl::Value(-1);
}

std::vector<int> StationTest::Gaps(const std::vector<int>& p_steps) {
  std::vector<int> gaps;
  // Starts at the second step, so 3, 7, 12 gives 4, 5, while an empty or single-step list gives no
  // gaps.
  for (size_t i = 1; i < p_steps.size(); ++i) gaps.push_back(p_steps[i] - p_steps[i - 1]);
  return gaps;
}

}  // namespace game::testing_support
