#pragma once
// The player in-process: the game started on a world with sprites, the player made on a 640-wide
// floor whose top is at y = 300, its sprites all one 16 x 16 body, and the input manager's keys
// set by the test; a frame runs the player's Begin Step, Step and End Step.
//
// Threads: main thread only (the tests').

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/layer/Layer.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Particle_Assets.h"
#include "tests/game/Script_Table.h"
#include "tests/world/Collision_Fixture.h"
#include "tools/wad/Wad_Particles.h"

namespace game::testing_support {

// A test's own variable: how often the submarine was entered.
inline constinit tsl::Variable t_entered{"entered"};

class PlayerStepTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  PlayerStepTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTestOn::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({&t_entered}, {}).empty());
    m_renderer = std::make_unique<gal_test::Renderer>("null");
    m_particle_owner.emplace();
    layer::InstallRoomParticles();
    LoadParticleAssets();
    LoadGame();
    LoadScriptTable();  // the island's turtles are made with constructors
    StartGame();
    tsl::global[v_all_collisions] = game::assets::par_block;
    tsl::global[v_all_skills] = tsl::NewArray();
    m_body = AddSprite({.width = 16, .height = 16, .x_origin = 8, .y_origin = 16});
    // The sprites the player's Create measures (its bubble and the bubble's overlay) exist.
    while (AddSprite({}) < game::assets::s_player_bubble_overlay) {
    }
    // The floor: its top at y = 300.
    world::CInstance* floor = Spawn(game::assets::par_block, 0, 300);
    floor->SetSpriteIndex(AddSprite({.width = 640, .height = 32}));
    tsl::Holder{floor}[v_material_type] = -1;  // as the block's Create gives it: no material of its own
    Keys({});
  }
  void TearDown() override {
    layer::RemoveRoomParticles();
    m_particle_owner.reset();
    GameTestOn::TearDown();
    m_renderer.reset();
  }
  // Empty particle systems at the indices the player's bubbles, dust and bursts (and an emptied
  // inventory slot's) use.
  void LoadParticleAssets() {
    std::vector<std::optional<wad::ParticleSystemDesc>> systems(
        std::max(game::assets::ps_swim_bubbles, game::assets::ps_slot_burst) + 1);
    wad::ParticleSystemDesc empty;
    empty.name = "ps_test";
    for (int32_t index :
         {game::assets::ps_breath_bubbles, game::assets::ps_travel_bubbles, game::assets::ps_player_death,
          game::assets::ps_swim_bubbles, game::assets::ps_slot_burst})
      systems[size_t(index)] = empty;
    m_particles_file = game::testing_support::LoadParticleSystems(systems);
  }
  // The player at (x, y) in the island (game_mode 0) or a dive (1), its Create run; its sprites
  // all the test's body.
  void MakePlayer(int64_t p_game_mode, float p_x = 100, float p_y = 300) {
    tsl::global[v_game_mode] = p_game_mode;
    m_player = Spawn(game::assets::o_turtle_player, p_x, p_y);
    m_player->SetSpriteIndex(m_body);
    ASSERT_TRUE(world::PerformEventSafe(m_player, m_player, world::EventKind::Create, 0));
    tsl::Holder self(m_player);
    const tsl::Value sprites = self[v_sprites];
    const tsl::Value names = f_struct_get_names(sprites);
    for (int32_t i = 0; i < names.Length(); ++i) f_variable_struct_set(sprites, names.At(i), m_body);
    self[v_mask_index] = m_body;
    self[v_sprite_index] = m_body;
    // The dive runs without tool instances; a test that needs them spawns its own.
    self[v_create_tools] = false;
  }
  // The input manager's state this step: the keys held.
  struct Held {
    bool left = false, right = false, up = false, down = false, jump = false, jump_pressed = false,
         open_inventory = false, interact = false, open_skilltree = false, crouch = false;
  };
  void Keys(const Held& p_held) {
    tsl::Holder input(m_input);
    input[v_state] = 0;
    input[v_left] = int(p_held.left);
    input[v_right] = int(p_held.right);
    input[v_up] = int(p_held.up);
    input[v_down] = int(p_held.down);
    input[v_jump] = p_held.jump;
    input[v_jump_pressed] = p_held.jump_pressed;
    input[v_crouch] = p_held.crouch;
    input[v_open_inventory] = p_held.open_inventory;
    input[v_interact] = p_held.interact;
    input[v_open_skilltree] = p_held.open_skilltree;
    input[v_move_force] = 1;
    const int h = int(p_held.right) - int(p_held.left);
    const int v = int(p_held.down) - int(p_held.up);
    input[v_is_moving_horizontal] = h != 0;
    input[v_is_moving_any] = h != 0 || v != 0;
    input[v_dir_move] = f_point_direction(0, 0, h, v);
  }
  // One frame of the player: Begin Step (the stat rebuild), Step, End Step.
  void Frame() {
    for (int32_t subtype : {1, 0, 2})
      ASSERT_TRUE(world::PerformEventSafe(m_player, m_player, world::EventKind::Step, subtype));
  }
  double Get(const tsl::Variable& p_name) const { return tsl::Holder{m_player}[p_name].Get().Real(); }
  std::string State() const { return tsl::Value(tsl::Holder{m_player}[v_state]).Text(); }
  void Set(const tsl::Variable& p_name, const tsl::Value& p_value) {
    tsl::Holder{m_player}[p_name] = p_value;
  }

  std::unique_ptr<gal_test::Renderer> m_renderer;
  wad::WadFile m_particles_file;
  int32_t m_body = -1;
  world::CInstance* m_player = nullptr;
  std::optional<layer::Particles> m_particle_owner;  // made in set-up, freed in tear-down
};

}  // namespace game::testing_support
