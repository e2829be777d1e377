// The tools' fixture: the game started with empty particle systems, the tools' sprites, a bare
// player holding stat totals and targets of each entity kind.
#include "tests/game/Tools_Fixture.h"

#include <span>
#include <string>
#include <vector>

namespace game::testing_support {

// The flag is set in the constructor, so it is already in place when SetUp hands over to
// GameTestOn::SetUp.
ToolsTest::ToolsTest() {
  m_runner_variables = true;
}
ToolsTest::~ToolsTest() = default;

// Order matters here. The camera function's name is resolved before it is called, the particle
// owner exists before the room's particles are installed, and the particle assets and the game are
// loaded before StartGame. The player comes last, once the sprites and globals it is used with are
// there.
void ToolsTest::SetUp() {
  GameTestOn::SetUp();
  ASSERT_TRUE(tsl::ResolveNames({}, {&t_camera_create_view}).empty());
  m_renderer = std::make_unique<gal_test::Renderer>("null");
  m_particle_owner.emplace();
  layer::InstallRoomParticles();
  LoadParticleAssets();
  LoadGame();
  AddToolSprites();
  StartGame();
  // These globals are written after StartGame, so the values here stand over whatever the start
  // left in them.
  tsl::global[v_all_collisions] = assets::par_block;
  tsl::global[v_pause] = false;
  tsl::global[v_sleep_holders] = tsl::NewArray();
  tsl::global[v_reduced_flashing_effects] = false;
  // A 640 x 360 view at the room's corner, for the explosions' hit-stop test.
  tsl::global[v_camera] = t_camera_create_view(0, 0, 640, 360);
  tsl::global[v_camera_width] = 640;
  tsl::global[v_camera_height] = 360;
  tsl::global[v_camera_size] = 1;
  m_player = MakePlayer();
}

// Undoes SetUp from the inside out: the room's particles go before their owner, and the renderer
// outlives the game's own teardown.
void ToolsTest::TearDown() {
  layer::RemoveRoomParticles();
  m_particle_owner.reset();
  GameTestOn::TearDown();
  m_renderer.reset();
}

// Builds a small data file in memory and loads it back through the runner's own loaders. It holds
// one system for each named particle asset, in the table's order, so a system's index matches its
// asset constant. The systems carry only a name and the emitter list is empty, so scripts can
// refer to them without anything being emitted.
void ToolsTest::LoadParticleAssets() {
  std::vector<std::optional<wad::ParticleSystemDesc>> systems;
  for (const assets::Asset& asset : assets::ParticleSystems()) {
    wad::ParticleSystemDesc system;
    system.name = asset.name;
    systems.emplace_back(system);
  }
  wad::WadWriter writer;
  wad::AddParticleEmitters(writer, {});
  wad::AddParticleSystems(writer, systems);
  // Kept in a member because the payload spans below point into these bytes, which therefore stay
  // alive after this function returns.
  m_particles = writer.Finish();
  ASSERT_TRUE(m_particles.Ok()) << m_particles.error;
  std::string error;
  for (const wad::ChunkPlace& chunk : m_particles.chunks) {
    // The payload begins 8 bytes past the chunk's offset, after its four-letter tag and its 32-bit
    // size.
    const std::span<const uint8_t> payload(m_particles.bytes.data() + chunk.offset + 8, chunk.size);
    if (chunk.tag == "PSEM") {
      ASSERT_TRUE(layer::ParticleEmitterAssetsLoad(payload, m_particles.bytes, &error)) << error;
    }
    if (chunk.tag == "PSYS") {
      ASSERT_TRUE(layer::ParticleSystemAssetsLoad(payload, m_particles.bytes, &error)) << error;
    }
  }
}

// Fills the sprite table up to the length of the asset list, so that each sprite constant the
// tools use is a valid index. Sprites already present are kept: with 3 loaded and 10 named, the
// loop adds indices 3 to 9.
void ToolsTest::AddToolSprites() {
  const auto count = int32_t(assets::Sprites().size());
  for (int32_t index = sprite::SpriteCount(); index < count; index = sprite::SpriteCount()) {
    SpriteShape shape{.width = 16, .height = 16, .x_origin = 8, .y_origin = 8};
    // The beam's origin is the middle of its left edge, so it reaches 16 pixels forward from where
    // it is placed, with 2 on either side.
    if (index == assets::s_plasma_beam) shape = {.width = 16, .height = 4, .x_origin = 0, .y_origin = 2};
    if (index == assets::s_bubble_explosion || index == assets::s_bubble_explosion_overlay ||
        index == assets::s_plasma_explosion)
      shape = {.width = 64, .height = 64, .x_origin = 32, .y_origin = 32};
    // This follows the shape choices because those replace the whole shape, frame count included.
    if (index == assets::s_plasma_hit) shape.frames = kHitFrames;
    // A sprite landing on another index would shift all the later ones away from their constants,
    // so the filling stops at once.
    ASSERT_EQ(AddSprite(shape), index);
  }
  sprite::CSprite* hit = sprite::FindSpriteByIndex(assets::s_plasma_hit);
  hit->playback_speed_type = 1;
  hit->playback_speed = kHitSpeed;
  m_box = assets::s_bubble;
  // The tools' objects with their default sprites, as the demo data gives them.
  const int32_t defaults[][2] = {{assets::o_bubble_gun, assets::s_bubble_gun},
                                 {assets::o_plasma_gun, assets::s_plasma_gun},
                                 {assets::o_bubble_projectile, assets::s_bubble},
                                 {assets::o_plasma_projectile, assets::s_plasma_hit},
                                 {assets::o_bubble_explosion_, assets::s_bubble_explosion}};
  for (const auto& [object, sprite] : defaults) world::FindObjectByIndex(object)->sprite_index = sprite;
}

// Makes an instance by hand and runs no Create event, so the callers set the variables that
// scripts will read.
world::CInstance* ToolsTest::Place(int32_t p_object, float p_x, float p_y) {
  auto* instance = new world::CInstance(p_x, p_y, world::InstanceIdCounter() + 1, p_object, true);
  // The counter moves on to the id just used, or the next instance would get the same one: from
  // 100, the first gets 101 and the next 102.
  world::SetInstanceIdCounter(instance->id);
  instance->flags |= world::kInstanceCreateStarted;
  m_room.AddInstance(instance);
  // Rooted so that the collector keeps the instance while a test holds it only by a C++ pointer.
  script::AddGCRoot(instance->m_generation, instance);
  return instance;
}

world::CInstance* ToolsTest::MakePlayer() {
  world::CInstance* player = Place(assets::o_turtle_player, 300, 300);
  tsl::Holder self(player);
  self[v_type] = kPlayerKind;
  self[v_depth] = 0;
  self[v_when_hit] = tsl::NewArray();
  self[v_when_kill] = tsl::NewArray();
  self[v_when_critical] = tsl::NewArray();
  // Each total starts as a real 0, so a script that reads one finds a number and no bonus; a test
  // then raises just the totals it is about. The list holds pointers because an initializer list
  // cannot hold references.
  for (const tsl::Variable* total : {&v_total_bonus_bubble_critical_damage,
                                     &v_total_bonus_bubble_projectile_size,
                                     &v_total_bonus_bubble_execute_threshold,
                                     &v_bubble_smite_threshold,
                                     &v_total_bonus_bubble_first_strike,
                                     &v_total_bonus_bubble_smite,
                                     &v_total_bonus_bubble_penetration,
                                     &v_total_bonus_bubble_damage,
                                     &v_total_bonus_bubble_projectile_speed,
                                     &v_total_bonus_bubble_life_time,
                                     &v_total_bonus_bubble_critical_chance,
                                     &v_total_bonus_doppel_bubble_chance,
                                     &v_total_bonus_chain_bubble_chance,
                                     &v_multbubble_number,
                                     &v_total_bonus_bubble_fire_rate,
                                     &v_total_bonus_bubble_reload_speed,
                                     &v_total_bonus_bubble_ammo,
                                     &v_total_bonus_plasma_lightning_chance,
                                     &v_total_bonus_plasma_lightning_damage,
                                     &v_total_bonus_plasma_lightning_range,
                                     &v_total_bonus_plasma_damage,
                                     &v_total_bonus_plasma_chain_number,
                                     &v_total_bonus_plasma_chain_damage,
                                     &v_total_bonus_plasma_overheat_damage,
                                     &v_total_bonus_plasma_overheat_speed,
                                     &v_total_bonus_plasma_start_speed,
                                     &v_total_bonus_plasma_fire_rate,
                                     &v_total_bonus_plasma_reload_speed,
                                     &v_total_bonus_plasma_ammo,
                                     &v_total_bonus_plasma_range,
                                     &v_plasma_chain_further_damage,
                                     &v_double_laser})
    self[*total] = 0;
  self[v_homing_bubbles] = false;
  self[v_state] = "swim"_s;
  self[v_aim_dir] = 0;
  self[v_middle_xoffset] = 0;
  self[v_middle_yoffset] = -6;
  self[v_do_draw_self] = true;
  self[v_do_ignore_ammo_consumption] = false;
  // The input flags live on their own object, not on the player. All start off, so no tool is in
  // use until a test turns one on.
  tsl::Holder input(m_input);
  input[v_is_moving_any] = false;
  input[v_use_bubble_gun] = false;
  input[v_use_plasma_gun] = false;
  input[v_reload_tool] = false;
  self[v_can_use_tool] = true;
  self[v_bubbles] = 0;
  self[v_plasma] = 0;
  return player;
}

// Scripts refer to an instance by its id as a number; a double holds any 32-bit id exactly.
tsl::Value ToolsTest::Player() const {
  return tsl::Value(double(m_player->id));
}

void ToolsTest::SetPlayer(const tsl::Variable& p_name, const tsl::Value& p_value) {
  tsl::Holder{m_player}[p_name] = p_value;
}

// The target starts at full life: a p_life of 50 gives 50 of 50. Its kind is a variable separate
// from its object, so a test chooses the two independently.
world::CInstance* ToolsTest::Target(int32_t p_object, int32_t p_kind, float p_x, float p_y, double p_life) {
  world::CInstance* target = Place(p_object, p_x, p_y);
  // The box sprite is 16 by 16 with a centred origin, which agrees with the bbox_width and
  // bbox_height set below.
  target->SetSpriteIndex(m_box);
  tsl::Holder self(target);
  self[v_type] = p_kind;
  self[v_life] = p_life;
  self[v_life_max] = p_life;
  self[v_invulnerable] = false;
  self[v_state] = "move"_s;
  self[v_projectile_life_damage] = 1;
  self[v_knockback_resistance] = 0;
  self[v_knockvelh] = 0;
  self[v_knockvelv] = 0;
  self[v_bbox_width] = 16;
  self[v_bbox_height] = 16;
  self[v_delay_collect] = 5;
  self[v_extra_pitch] = 0;
  self[v_entity_has_started] = true;
  self[v_is_on_chain_laser] = false;
  self[v_is_on_lightning] = false;
  // Gives scripts something callable when the target is hurt, bound to the target and without
  // effect.
  self[v_when_hurt] = tsl::Method(Nothing, target);
  return target;
}

// The signature is the one script methods are called with. The result is set to undefined
// explicitly, so the caller does not read what the slot held before.
script::RValue& ToolsTest::Nothing(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result,
                                   int, script::RValue**) {
  script::RValueInitUndefined(&r_result);
  return r_result;
}

// The instance is both self and other. A failed assertion leaves only this helper, with the
// failure recorded, and the calling test runs on.
void ToolsTest::Event(world::CInstance* p_instance, world::EventKind p_kind, int32_t p_subtype) {
  ASSERT_TRUE(world::PerformEventSafe(p_instance, p_instance, p_kind, p_subtype));
}

world::CInstance* ToolsTest::At(const tsl::Value& p_id) {
  return world::FindInstanceById(p_id.Int());
}

// For numbers only; Var returns the value unconverted, for text, arrays and structs.
double ToolsTest::Get(world::CInstance* p_instance, const tsl::Variable& p_name) {
  return tsl::Holder{p_instance}[p_name].Get().Real();
}

tsl::Value ToolsTest::Var(world::CInstance* p_instance, const tsl::Variable& p_name) {
  return tsl::Holder{p_instance}[p_name];
}

void ToolsTest::Set(world::CInstance* p_instance, const tsl::Variable& p_name, const tsl::Value& p_value) {
  tsl::Holder{p_instance}[p_name] = p_value;
}

// Takes the id rather than a pointer, so a test can ask about an instance that has since been
// destroyed, provided it noted the id beforehand.
bool ToolsTest::Exists(int32_t p_id) {
  return bool(f_instance_exists(tsl::Value(double(p_id))));
}

int32_t ToolsTest::Count(int32_t p_object) {
  return f_instance_number(p_object).Int();
}

// p_n counts from 0, so the instances of an object run from 0 to Count(p_object) - 1.
world::CInstance* ToolsTest::Find(int32_t p_object, int32_t p_n) {
  return At(f_instance_find(p_object, p_n));
}

}  // namespace game::testing_support
