#pragma once
// The game started in-process with the ocean's creatures and blocks in its room, on a headless
// renderer, with empty particle systems at every index the game names: every sprite the
// manifest names stands as a 32 x 32 box of six frames (origin at its centre), and a player stands
// in as a bare instance of the diver's object whose events do not run, carrying the values the
// ocean's objects read of the player (position, state, resistance, oxygen with an oxygen_change
// method, catch rewards, bonuses, and its own jellyfish inventory of one slot for four); the room and the
// camera's view are 4000 pixels square. A step runs the image animation of every instance, then the Begin
// Step, Step and End Step of the ocean's instances, as the runner's step does.
//
// Threads: main thread only.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "runner/layer/Layer.h"
#include "runner/sprite/Sprite.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Particle_Assets.h"
#include "tests/world/Collision_Fixture.h"

namespace game::testing_support {

inline constexpr int32_t kBoxSide = 32;
inline constexpr int32_t kBoxFrames = 6;
// Sprites up to this index are boxes; the run-time sprites of the start come after them.
inline constexpr int32_t kBoxSprites = 960;
inline constexpr int32_t kViewSide = 4000;

// oxygen_change(amount): the stand-in player's oxygen within [0, oxygen_max]; true when it moved.
inline script::RValue& StandInOxygenChange(script::VVObjectBase* p_self, script::VVObjectBase*,
                                           script::RValue& r_result, int, script::RValue** p_args) {
  tsl::Holder player{p_self};
  const tsl::Value before = player[v_oxygen];
  player[v_oxygen] = f_clamp(before + tsl::Value::Copy(*p_args[0]), 0, player[v_oxygen_max]);
  script::RValueInitBool(&r_result, player[v_oxygen] != before);
  return r_result;
}

class OceanLifeTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  OceanLifeTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTestOn::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_camera_create_view}).empty());
    m_renderer = std::make_unique<gal_test::Renderer>("null");
    m_particle_owner.emplace();
    layer::InstallRoomParticles();
    // Empty particle systems at every index the manifest names, so the game can make them.
    m_particles = LoadParticleSystems(EmptyParticleSystems(game::assets::kParticleSystemCount));
    LoadGame();
    while (sprite::SpriteAdd(BoxSprite(), "spr_box") < kBoxSprites - 1) {
    }
    StartGame();
    // A room as large as a dive's, so that nothing here leaves it by accident.
    m_room.width = kViewSide;
    m_room.height = kViewSide;
    tsl::global[v_pause] = false;
    tsl::global[v_jellyfish_extra_health] = 0;
    tsl::global[v_resource_extra_health] = 0;
    tsl::global[v_jellyfish_speed_increase] = 0;
    tsl::global[v_jellyfish_slow_increase] = 0;
    tsl::global[v_entity_arrival_speed] = 0;
    tsl::global[v_jellyfish_execute_threshold] = 0;
    tsl::global[v_plasma_explosion_range] = -1;
    tsl::global[v_is_simulating] = false;
    tsl::global[v_all_collisions] = tsl::NewArray();
    // A view over the whole play area: every hit is seen.
    tsl::global[v_camera] = t_camera_create_view(0, 0, kViewSide, kViewSide);
    tsl::global[v_camera_width] = kViewSide;
    tsl::global[v_camera_height] = kViewSide;
    tsl::global[v_camera_size] = 1;
    m_player = MakePlayer();
  }

  // The particle systems go while their room is there, the sprites while their device is.
  void TearDown() override {
    layer::RemoveRoomParticles();
    m_particle_owner.reset();
    GameTestOn::TearDown();
    m_renderer.reset();
  }

  static std::unique_ptr<sprite::CSprite> BoxSprite() {
    auto box = std::make_unique<sprite::CSprite>();
    box->width = box->height = kBoxSide;
    box->x_origin = box->y_origin = kBoxSide / 2;
    box->frame_count = kBoxFrames;
    box->bbox_right = box->bbox_bottom = float(kBoxSide - 1);
    return box;
  }

  // The stand-in player at (p_x, p_y), swimming, with full oxygen and no bonuses.
  world::CInstance* MakePlayer(double p_x = 2000, double p_y = 2000) {
    world::CInstance* player = Spawn(game::assets::o_turtle_player);
    tsl::Holder self{player};
    self[v_sprite_index] = game::assets::s_player_idle_water;
    self[v_x] = p_x;
    self[v_y] = p_y;
    self[v_depth] = 0;
    self[v_state] = "swim"_s;
    self[v_invulnerable] = false;
    self[v_oxygen_max] = 100000;
    self[v_oxygen] = 100000;
    self[v_oxygen_change] = tsl::Method(StandInOxygenChange, player);
    self[v_total_bonus_damage_resistance] = 0;
    self[v_total_bonus_shock_frequency] = 0;
    self[v_total_bonus_plasma_explosion_chance] = 0;
    self[v_total_bonus_plasma_explosion_damage] = 0;
    self[v_resource_oxygen_max_increase] = 0;
    self[v_catch_oxygen] = 0;
    self[v_jellyfish_oxygen_max_increase] = 0;
    self[v_springxscale] = 1;
    self[v_springyscale] = 1;
    self[v_delay_white] = 0;
    self[v_is_inventory_full] = false;
    self[v_inventory] = inventory_create("player_inventory"_s, 1, 4);
    self[v_total_bonus_player_pickup_range] = 0;
    self[v_collect_sound] = -1;
    return player;
  }

  // A new instance of p_object at (p_x, p_y), its Create events run; p_variables (a struct) are
  // in place before them.
  static world::CInstance* Make(int32_t p_object, double p_x = 500, double p_y = 500,
                                const tsl::Value& p_variables = tsl::Value()) {
    const tsl::Value id = p_variables.IsUndefined()
                              ? f_instance_create_depth(p_x, p_y, 0, p_object)
                              : f_instance_create_depth(p_x, p_y, 0, p_object, p_variables);
    return world::FindInstanceById(id.Int());
  }
  static tsl::Value Var(world::CInstance* p_instance, const tsl::Variable& p_name) {
    return tsl::Holder{p_instance}[p_name];
  }
  static void Set(world::CInstance* p_instance, const tsl::Variable& p_name, const tsl::Value& p_value) {
    tsl::Holder{p_instance}[p_name] = p_value;
  }
  // The sounds played from a place so far, in order (play_sound_at records each one's emitter).
  static std::vector<double> SoundsPlayed() {
    std::vector<double> sounds;
    const tsl::Value holders = tsl::global[v_emitter_holders];
    for (int32_t i = 0; i < holders.Length(); ++i)
      sounds.push_back(tsl::Value(holders.At(i)[v_sound]).Real());
    return sounds;
  }
  // Whether the instance of this id is still live (not destroyed).
  static bool Alive(int32_t p_id) {
    const world::CInstance* instance = world::FindInstanceById(p_id);
    return instance && instance->IsLive();
  }

  // One step of the listed instances (those still alive): every instance's image animation,
  // then their Begin Step, Step and End Step.
  static void StepOcean(const std::vector<int32_t>& p_ids) {
    (void)world::StepInstanceImages();
    for (uint32_t sub : {1u, 0u, 2u})
      for (int32_t id : p_ids) {
        world::CInstance* instance = world::FindInstanceById(id);
        if (instance && instance->IsLive()) {
          ASSERT_TRUE(world::PerformEventSafe(instance, instance, world::EventKind::Step, sub));
        }
      }
  }

  world::CInstance* m_player = nullptr;
  std::unique_ptr<gal_test::Renderer> m_renderer;
  wad::WadFile m_particles;
  std::optional<layer::Particles> m_particle_owner;  // made in set-up, freed in tear-down
};

}  // namespace game::testing_support
