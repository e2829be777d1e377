// The skill tree's fixture: the game's world with 32-pixel sprites and the node particle systems,
// nodes and arrows placed by hand, the tree's set-up and the upgrade station stepped.
#include "tests/game/Skill_Tree_Fixture.h"

#include "tests/game/Particle_Assets.h"
#include "tests/game/Shader_Assets.h"

namespace game::testing_support {
namespace {

// Builds a small skill tree in a running game and steps an upgrade station over it without drawing
// anything real. SetUp loads sprites, particles and shaders before it starts the game, then spawns
// the manager and player that the helpers rely on. A test places nodes first, then arrows measured
// from them, then calls SetUpTree, which fills the global all_skills; Station and StepStation come
// after that. The helpers share state through script globals and the fixture's instance pointers,
// and the read helpers at the end look into both.
constinit tsl::Function t_skill_instance_deactivate_object{"instance_deactivate_object"};

}  // namespace

// The comma goes before each element except the first, so an empty array gives "[]" and the
// numbers 1 and 0 give "[1,0]".
std::string List(const Value& p_array) {
  std::string text = "[";
  for (int32_t i = 0; i < p_array.Length(); ++i) text += (i ? "," : "") + std::to_string(p_array.At(i).Int());
  return text + "]";
}

// Set in the constructor because gtest runs it before SetUp, so the flag already holds when
// GameTest::SetUp is entered.
SkillTreeTest::SkillTreeTest() {
  m_runner_variables = true;
}
SkillTreeTest::~SkillTreeTest() = default;

void SkillTreeTest::SetUp() {
  GameTest::SetUp();
  ASSERT_TRUE(tsl::ResolveNames({}, {&t_skill_instance_deactivate_object}).empty());
  LoadGame();
  // Sprites of 32 x 32 pixels for every sprite of the manifest, with its frame count, their box
  // the whole frame.
  const auto manifest = assets::Sprites();
  // The frame count is picked before SpriteAdd hands back the real index, so the two agree only
  // while sprites land in consecutive slots from 0. The loop then continues from the returned
  // index. An empty manifest still adds one sprite with a single frame, since 0 >= -1 ends the
  // loop.
  for (int32_t index = 0;; ++index) {
    auto sprite = std::make_unique<sprite::CSprite>();
    sprite->width = sprite->height = kSkillSpriteSide;
    sprite->frame_count = size_t(index) < manifest.size() ? manifest[size_t(index)].frames : 1;
    // The box edges are inclusive: 31 is the last pixel of a 32-pixel side.
    sprite->bbox_right = sprite->bbox_bottom = kSkillSpriteSide - 1;
    sprite->collision_kind = sprite::CollisionKind::BoundingBox;
    sprite->bbox_mode = sprite::BBoxMode::Manual;
    index = sprite::SpriteAdd(std::move(sprite), "spr_skill");
    if (index >= int32_t(manifest.size()) - 1) break;
  }
  m_renderer = std::make_unique<gal_test::Renderer>("null");
  m_particle_owner.emplace();
  layer::InstallRoomParticles();
  // The affordability stream has an emitter, which the step clears when the money runs short.
  std::vector<std::optional<wad::ParticleSystemDesc>> systems =
      EmptyParticleSystems(assets::ps_skill_pop + 1);
  // The 0 is the position of the stream emitter in the one-element list passed to
  // LoadParticleSystems below.
  systems[assets::ps_skill_stream]->emitters.push_back(0);
  wad::ParticleEmitterDesc stream;
  stream.name = "stream";
  m_particles = LoadParticleSystems(systems, {stream});
  m_shaders = LoadEmptyShaders();
  StartGame();
  // The rainbow backgrounds count as built: their making is not what these tests look at.
  for (const tsl::Variable* name :
       {&v_skill_bg_rainbow_can_buy, &v_skill_bg_rainbow_cant_buy, &v_skill_bg_rainbow_max})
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
void SkillTreeTest::TearDown() {
  layer::RemoveRoomParticles();
  m_particle_owner.reset();
  GameTest::TearDown();
  sprite::Sprites_Free();
  m_renderer.reset();
}

// Type, priority and skill are written before par_skill's Create is called directly, because that
// event works from them; p_prices is array text such as "[10,20]".
world::CInstance* SkillTreeTest::Node(int32_t p_object, double p_x, double p_y, int32_t p_currency,
                                      const char* p_prices, int32_t p_type, int32_t p_priority) {
  world::CInstance* node = world::FindInstanceById(f_instance_create_depth(p_x, p_y, 0, p_object).Int());
  tsl::Holder self{node};
  self[v_type] = p_type;
  self[v_priority] = p_priority;
  self[v_skill] = tsl::NewStruct({{v_currency, p_currency}, {v_prices, Parse(p_prices)}});
  tsl_Object_par_skill_Create_0(node, node);
  return node;
}
void SkillTreeTest::Arrow(int32_t p_object, world::CInstance* p_from, double p_angle, double p_reach) {
  world::CInstance* arrow = world::FindInstanceById(
      f_instance_create_depth(p_from->x + kInside, p_from->y + kInside, 0, p_object).Int());
  tsl::Holder self{arrow};
  self[v_sprite_index] = assets::s_skill_mask;
  self[v_image_angle] = p_angle;
  // Scales the 32-pixel mask to p_reach + 3 pixels. With a reach of 200 from a node at x = 100,
  // the tail is at 110 and the tip near 110 + 203 = 313, inside a node that spans 300 to 332.
  self[v_image_xscale] = (p_reach + 3) / kSkillSpriteSide;
}
// Nodes and arrows must already be placed. A failed event returns from this helper only, leaving
// m_setup unassigned while the calling test carries on.
void SkillTreeTest::SetUpTree() {
  world::CInstance* setup = Spawn(assets::o_skills_setup);
  ASSERT_TRUE(world::PerformEventSafe(setup, setup, world::EventKind::Create, 0));
  ASSERT_TRUE(world::PerformEventSafe(setup, setup, world::EventKind::Step, 1));
  m_setup = setup;
}
void SkillTreeTest::BuildTree() {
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
// EXPECT rather than ASSERT, since gtest's fatal assertions cannot be used in a function that
// returns a value.
world::CInstance* SkillTreeTest::Station() {
  world::CInstance* station = Spawn(assets::o_upgrade_area, 50, 50);
  EXPECT_TRUE(world::PerformEventSafe(station, station, world::EventKind::Create, 0));
  return station;
}
void SkillTreeTest::StepStation(world::CInstance* p_station, int p_steps) {
  // The player stays deactivated after this returns, so a test that needs its events again must
  // activate par_player itself.
  t_skill_instance_deactivate_object(assets::par_player);
  tsl::Holder{p_station}[v_imagespeed] = 1;
  for (int step = 0; step < p_steps; ++step) {
    ASSERT_TRUE(world::PerformEventSafe(p_station, p_station, world::EventKind::Step, 0)) << step;
    // Counts the pop sound's delay down once per step, as nothing else in this loop does, and
    // stops once it is no longer above zero.
    if (tsl::global[v_skill_pop_in_delay_sound] > 0) tsl::global[v_skill_pop_in_delay_sound] -= 1;
  }
}
Value SkillTreeTest::Skill(int32_t p_index) {
  return tsl::global[v_all_skills][p_index];
}
Value SkillTreeTest::Var(world::CInstance* p_instance, const tsl::Variable& p_name) {
  return tsl::Holder{p_instance}[p_name];
}
Value SkillTreeTest::Holder(world::CInstance* p_station, int32_t p_index) {
  return Var(p_station, v_skill_holders)[p_index];
}
// Looks the method up in the instance's own variable at each call, so it must have been assigned
// by then, as by the Create that Station performs.
Value SkillTreeTest::Call(world::CInstance* p_station, const tsl::Variable& p_method,
                          const Value& p_argument) {
  return Var(p_station, p_method)(p_argument);
}

}  // namespace game::testing_support
