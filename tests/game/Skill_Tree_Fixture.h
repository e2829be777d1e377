#pragma once
// The skill tree in-process: the game's world with 32-pixel sprites, a null renderer, the node
// particle systems, a level manager and a player; nodes and arrows placed by hand, the set-up
// that turns them into all_skills, and the upgrade station with its Step.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/objects/skills/Upgrade_Area.h"
#include "runner/layer/Layer.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Particle_Assets.h"
#include "tests/game/Shader_Assets.h"

namespace game::testing_support {

using tsl::Value;
namespace assets = game::assets;

inline constinit tsl::Function t_instance_deactivate_object{"instance_deactivate_object"};

constexpr int32_t kSpriteSide = 32;

inline double Num(const Value& p_value) { return p_value.Real(); }
// The numbers of an array, written as whole numbers: "[1,0]".
inline std::string List(const Value& p_array) {
  std::string text = "[";
  for (int32_t i = 0; i < p_array.Length(); ++i) text += (i ? "," : "") + std::to_string(p_array.At(i).Int());
  return text + "]";
}
inline std::string Str(const Value& p_value) { return p_value.Text(); }
constexpr double kInside = 10;  // an arrow's tail lies this far inside its node's box

class SkillTreeTest : public GameTest {
 protected:
  SkillTreeTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_instance_deactivate_object}).empty());
    LoadGame();
    // Sprites of 32 x 32 pixels for every sprite of the manifest, with its frame count, their box
    // the whole frame.
    const auto manifest = assets::Sprites();
    for (int32_t index = 0;; ++index) {
      auto sprite = std::make_unique<sprite::CSprite>();
      sprite->width = sprite->height = kSpriteSide;
      sprite->frame_count = size_t(index) < manifest.size() ? manifest[size_t(index)].frames : 1;
      sprite->bbox_right = sprite->bbox_bottom = kSpriteSide - 1;
      sprite->collision_kind = sprite::CollisionKind::BoundingBox;
      sprite->bbox_mode = sprite::BBoxMode::Manual;
      index = sprite::SpriteAdd(std::move(sprite), "spr_skill");
      if (index >= int32_t(manifest.size()) - 1) break;
    }
    m_renderer = std::make_unique<gal_test::Renderer>("null");
    m_particle_owner.emplace();
    layer::InstallParticleHooks();
    // The affordability stream has an emitter, which the step clears when the money runs short.
    std::vector<std::optional<wad::ParticleSystemDesc>> systems = EmptyParticleSystems(assets::ps_skill_pop + 1);
    systems[assets::ps_skill_stream]->emitters.push_back(0);
    wad::ParticleEmitterDesc stream;
    stream.name = "stream";
    m_particles = LoadParticleSystems(systems, {stream});
    m_shaders = LoadEmptyShaders();
    StartGame();
    // The rainbow backgrounds count as built: their making is not what these tests look at.
    for (const tsl::Variable* name : {&v_skill_bg_rainbow_can_buy, &v_skill_bg_rainbow_cant_buy, &v_skill_bg_rainbow_max})
      tsl::global[*name] = 0;
    tsl::global[v_is_tutorial_finished] = true;
    for (int32_t i = 0; i < 8; ++i) tsl::global[v_all_collectables_info][i][v_show_at_shop] = false;
    tsl::global[v_arrow_max_equals_arrow_any] = true;
    tsl::global[v_cam_x] = 0;
    tsl::global[v_cam_y] = 0;
    m_manager = Spawn(assets::o_level_setup);
    m_player = Spawn(assets::o_turtle_player);
    tsl::Holder{m_player}[v_can_interact] = true;
    tsl::Holder{m_player}[v_collectables_n] = 0;
  }
  // The particle systems go while their room is there, the sprites while their device is.
  void TearDown() override {
    layer::RemoveParticleHooks();
    m_particle_owner.reset();
    GameTest::TearDown();
    sprite::Sprites_Free();
    m_renderer.reset();
  }

  // A node of the object at (x, y) whose skill has the test's currency, prices, type and
  // priority in place of its catalogue row's, completed by the parent's Create.
  world::CInstance* Node(int32_t p_object, double p_x, double p_y, int32_t p_currency, const char* p_prices,
                         int32_t p_type = 0, int32_t p_priority = 0) {
    world::CInstance* node = world::FindInstanceById(f_instance_create_depth(p_x, p_y, 0, p_object).Int());
    tsl::Holder self{node};
    self[v_type] = p_type;
    self[v_priority] = p_priority;
    self[v_skill] = tsl::NewStruct({{v_currency, p_currency}, {v_prices, Parse(p_prices)}});
    tsl_Object_par_skill_Create_0(node, node);
    return node;
  }
  // An arrow from inside the tail node towards the angle, long enough to end inside the head node.
  void Arrow(int32_t p_object, world::CInstance* p_from, double p_angle, double p_reach) {
    world::CInstance* arrow = world::FindInstanceById(
        f_instance_create_depth(p_from->x + kInside, p_from->y + kInside, 0, p_object).Int());
    tsl::Holder self{arrow};
    self[v_sprite_index] = assets::s_skill_mask;
    self[v_image_angle] = p_angle;
    self[v_image_xscale] = (p_reach + 3) / kSpriteSide;
  }
  // The set-up's Create and first Begin Step.
  void SetUpTree() {
    world::CInstance* setup = Spawn(assets::o_skills_setup);
    ASSERT_TRUE(world::PerformEventSafe(setup, setup, world::EventKind::Create, 0));
    ASSERT_TRUE(world::PerformEventSafe(setup, setup, world::EventKind::Step, 1));
    m_setup = setup;
  }
  // root (0) -> a (1) -> b (2), root -> b, root -> c (3, above the root), a's arrow to nowhere.
  // The set-up meets the nodes newest first, so they are made from the last to the first.
  void BuildTree() {
    world::CInstance* c = Node(assets::o_skill_biodiversity_glacial, 100, -100, 4, "[7]");
    world::CInstance* b = Node(assets::o_skill_alchemy_station, 500, 100, 3, "[5,5,5]");
    world::CInstance* a = Node(assets::o_skill_agile_hands_10, 300, 100, 1, "[10,20]", 1);
    world::CInstance* root = Node(assets::o_skill_agile_hands_01, 100, 100, 0, "[0]");
    (void)b;
    (void)c;
    Arrow(assets::o_skill_arrow_any, root, 0, 200);
    Arrow(assets::o_skill_arrow_any, a, 0, 200);
    Arrow(assets::o_skill_arrow_max, root, 0, 400);
    Arrow(assets::o_skill_arrow_any, root, 90, 200);
    Arrow(assets::o_skill_arrow_any, a, 270, 200);  // ends on no node
    SetUpTree();
  }
  world::CInstance* Station() {
    world::CInstance* station = Spawn(assets::o_upgrade_area, 50, 50);
    EXPECT_TRUE(world::PerformEventSafe(station, station, world::EventKind::Create, 0));
    return station;
  }
  // The station's Step, the player set aside (its counters are not what these tests look at).
  void StepStation(world::CInstance* p_station, int p_steps = 1) {
    t_instance_deactivate_object(assets::par_player);
    tsl::Holder{p_station}[v_imagespeed] = 1;
    for (int step = 0; step < p_steps; ++step) {
      ASSERT_TRUE(world::PerformEventSafe(p_station, p_station, world::EventKind::Step, 0)) << step;
      if (tsl::global[v_skill_pop_in_delay_sound] > 0) tsl::global[v_skill_pop_in_delay_sound] -= 1;
    }
  }
  static Value Skill(int32_t p_index) { return tsl::global[v_all_skills][p_index]; }
  static Value Var(world::CInstance* p_instance, const tsl::Variable& p_name) { return tsl::Holder{p_instance}[p_name]; }
  static Value Holder(world::CInstance* p_station, int32_t p_index) { return Var(p_station, v_skill_holders)[p_index]; }
  static Value Call(world::CInstance* p_station, const tsl::Variable& p_method, const Value& p_argument = Value()) {
    return Var(p_station, p_method)(p_argument);
  }

  std::unique_ptr<gal_test::Renderer> m_renderer;
  wad::WadFile m_particles;
  wad::WadFile m_shaders;
  world::CInstance* m_manager = nullptr;
  world::CInstance* m_player = nullptr;
  world::CInstance* m_setup = nullptr;
  std::optional<layer::Particles> m_particle_owner;  // made in set-up, freed in tear-down
};

}  // namespace game::testing_support
