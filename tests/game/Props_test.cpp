// The props, run as the runner runs their events on a real frame: the swaying plants' bend (one
// per contact, its reversals down to rest) and their drawing (the skewed top, the world matrix put
// back), the bubble corals' releases (when, how long a release lives, the pause, the clean-up), the
// island trees' growth states and drawing order, the island water, the biome backgrounds' factors,
// and the blocks' materials and their hiding behind the skill-tree screen.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "runner/sprite/Sprite.h"
#include "runner/world/World.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Particle_Assets.h"
#include "tests/game/Test_Colours.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

inline constinit tsl::Function t_matrix_get{"matrix_get"};

constexpr int32_t kMatrixWorld = 2;

class PropsTest : public GameTest {
 protected:
  PropsTest() { m_instance_variables = true; }
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_instance_exists, &t_draw_clear, &t_layer_create, &t_matrix_get,
                                       &t_part_system_exists, &t_random_set_seed, &t_sprite_add_from_surface})
                    .empty());
    m_renderer = std::make_unique<gal_test::Renderer>("sdl");
    ASSERT_TRUE(m_renderer->Ready());
    ASSERT_TRUE(m_renderer->graphics->BeginFrame());
    m_particle_owner.emplace();
    layer::InstallRoomParticles();
    m_particles = LoadParticleSystems(EmptyParticleSystems(game::assets::ps_coral_bubbles + 1));
    LoadGame();
    for (const game::CodeEntry& entry : game::CodeTable())
      if (entry.kind == game::CodeKind::GlobalScript) tsl::Call(entry.function);
    for (const tsl::Variable* flag :
         {&v_pause, &v_skill_tree_ui, &v_skill_tree_disable_draw, &v_is_simulating})
      tsl::global[*flag] = false;
    tsl::global[v_flashing_effects_amount] = 1;
    t_draw_clear(0);
  }
  // The particle systems go while their room is there.
  void TearDown() override {
    layer::RemoveRoomParticles();
    m_particle_owner.reset();
    GameTest::TearDown();
    m_renderer.reset();
  }
  // A white sprite of p_frames frames of p_w x p_h pixels, its origin at (p_ox, p_oy).
  static Value WhiteSprite(int p_w, int p_h, int p_ox = 0, int p_oy = 0, int p_frames = 1) {
    const Value surface = f_surface_create(p_w, p_h);
    f_surface_set_target(surface);
    f_draw_clear_alpha(16777215, 1);
    f_surface_reset_target();
    const Value sprite = f_sprite_create_from_surface(surface, 0, 0, p_w, p_h, false, false, p_ox, p_oy);
    for (int i = 1; i < p_frames; ++i)
      t_sprite_add_from_surface(sprite, surface, 0, 0, p_w, p_h, false, false);
    f_surface_free(surface);
    return sprite;
  }
  // An instance of p_object at (p_x, p_y) and p_depth, with p_sprite as its sprite before Create.
  static world::CInstance* Make(int32_t p_object, double p_x, double p_y, const Value& p_sprite,
                                double p_depth = 0) {
    const Value settings = tsl::NewStruct({{v_sprite_index, p_sprite}});
    return world::FindInstanceById(f_instance_create_depth(p_x, p_y, p_depth, p_object, settings).Int());
  }
  static void Event(world::CInstance* p_instance, world::EventKind p_kind, int32_t p_subtype) {
    ASSERT_TRUE(world::PerformEventSafe(p_instance, p_instance, p_kind, p_subtype));
  }
  static void Step(world::CInstance* p_instance) { Event(p_instance, world::EventKind::Step, 0); }
  static void Draw(world::CInstance* p_instance) { Event(p_instance, world::EventKind::Draw, 0); }
  static Value Var(world::CInstance* p_instance, const tsl::Variable& p_name) {
    return tsl::Holder(p_instance)[p_name];
  }
  static void Set(world::CInstance* p_instance, const tsl::Variable& p_name, const Value& p_value) {
    tsl::Holder holder(p_instance);
    holder[p_name] = p_value;
  }
  uint32_t Pixel(int32_t p_x, int32_t p_y) { return m_renderer->Pixel(p_x, p_y); }
  // The volumes the rustles' gain is made of, as the settings give them.
  static void SoundSettings() {
    tsl::global[v_volume_sounds] = 1;
    tsl::global[v_volume_general] = 1;
    tsl::global[v_game_sfx_lowered] = 0;
  }

  std::unique_ptr<gal_test::Renderer> m_renderer;
  wad::WadFile m_particles;
  std::optional<layer::Particles> m_particle_owner;  // made in set-up, freed in tear-down
};

// --- Swaying plants ------------------------------------------------------------------------------

// A bend from rest at the default power: the target changes side and shrinks to 70 % each time the
// force reaches 90 % of it, and after the eleventh reversal (to 0.0989) both come to exactly 0.
TEST_F(PropsTest, APlantsBendReversesElevenTimesAndThenRests) {
  world::CInstance* plant = Make(game::assets::o_grass_03, 20, 40, WhiteSprite(24, 12, 12, 12));
  EXPECT_EQ(Var(plant, v_swing_power).Real(), 5);
  Set(plant, v_swing_held_power, 5);
  int reversals = 0;
  double expected = 5;
  for (int step = 0; step < 200 && Var(plant, v_swing_held_power).Real() != 0; ++step) {
    const double before = Var(plant, v_swing_held_power).Real();
    Step(plant);
    const double after = Var(plant, v_swing_held_power).Real();
    if (after == before) continue;
    ++reversals;
    expected *= -0.7;
    if (after != 0) {
      EXPECT_NEAR(after, expected, 1e-9) << "reversal " << reversals;
    }
  }
  EXPECT_EQ(reversals, 11);
  EXPECT_EQ(Var(plant, v_swing_force).Real(), 0);
  EXPECT_EQ(Var(plant, v_swing_held_power).Real(), 0);
}

// Plants that do not bend by contact never move their spring, and a paused plant's clock stands.
TEST_F(PropsTest, APlantWithoutContactBendingOrPausedKeepsItsSpringAndClock) {
  world::CInstance* flower = Make(game::assets::par_flower, 20, 40, WhiteSprite(24, 12, 12, 12));
  EXPECT_FALSE(bool(Var(flower, v_can_swing_by_contact)));
  EXPECT_TRUE(bool(Var(flower, v_can_swing_by_time)));
  Set(flower, v_swing_held_power, 5);
  const double clock = Var(flower, v_time_offset).Real();
  Step(flower);
  EXPECT_EQ(Var(flower, v_swing_force).Real(), 0);
  EXPECT_NEAR(Var(flower, v_time_offset).Real(), clock + Var(flower, v_time_factor).Real(), 1e-9);
  tsl::global[v_pause] = true;
  Step(flower);
  EXPECT_NEAR(Var(flower, v_time_offset).Real(), clock + Var(flower, v_time_factor).Real(), 1e-9);
}

// One contact, one bend: a moving entity over the plant starts a bend on its side with a rustle
// and disarms the plant; staying, moving or not, does nothing more, and so does a standing one
// after leaving; only a step with nothing over the plant re-arms it. A contact while bending
// turns the target to -5 and keeps the force's side.
TEST_F(PropsTest, APlantBendsOncePerContactAndRearmsOnlyWhenLeftAlone) {
  SoundSettings();
  world::CInstance* plant = Make(game::assets::o_grass_03, 100, 100, WhiteSprite(24, 12, 12, 12));
  world::CInstance* entity = Spawn(game::assets::par_entity, 100, 95);
  Set(entity, v_sprite_index, WhiteSprite(8, 8, 4, 4));
  Set(entity, v_type, 2);
  const struct {
    double x, velh, velv;
    bool armed;  // will_swing after the step
    int sounds;  // rustles so far
  } steps[] = {
      {100, 2, 0, false, 1},         // a moving entity arrives: bend and rustle
      {100, 2, 0, false, 1},         // still moving over it: nothing new
      {100, 0, 0, false, 1},         // standing over it: no re-arming
      {100, 0.000001, 0, false, 1},  // a speed within the runtime's tolerance of 0 is none
      {300, 0, 0, true, 1},          // gone: armed again
      {100, 0, 0, true, 1},          // a standing entity neither triggers nor disarms
      {100, -3, 1, false, 2},        // moving again while the plant still bends: a boost
  };
  const int32_t before = Global(v_emitter_holders).Length();
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    Set(entity, v_x, steps[i].x);
    Set(entity, v_velh, steps[i].velh);
    Set(entity, v_velv, steps[i].velv);
    const double force = Var(plant, v_swing_force).Real();
    Step(plant);
    EXPECT_EQ(bool(Var(plant, v_will_swing)), steps[i].armed);
    EXPECT_EQ(Global(v_emitter_holders).Length() - before, steps[i].sounds);
    if (i == 0) {
      EXPECT_EQ(Var(plant, v_swing_held_power).Real(), 5) << "the side of the entity's motion";
    }
    if (i + 1 == std::size(steps)) {
      EXPECT_EQ(Var(plant, v_swing_held_power).Real(), -5);
      ASSERT_NE(force, 0);
      EXPECT_EQ(std::signbit(Var(plant, v_swing_force).Real()), std::signbit(force)) << "the side kept";
    }
  }
}

// An entity whose only horizontal speed is the size of the side's random nudge gets side 0 or 1:
// with side 0 the plant rustles and is disarmed but does not bend.
TEST_F(PropsTest, APlantTouchedWithoutASideRustlesButDoesNotBend) {
  SoundSettings();
  t_random_set_seed(3);
  world::CInstance* plant = Make(game::assets::o_grass_03, 100, 100, WhiteSprite(24, 12, 12, 12));
  world::CInstance* entity = Spawn(game::assets::par_entity, 100, 95);
  Set(entity, v_sprite_index, WhiteSprite(8, 8, 4, 4));
  Set(entity, v_type, 2);
  Set(entity, v_velh, 0.01);
  Set(entity, v_velv, 1);
  int unbent = 0;
  int bent = 0;
  for (int trial = 0; trial < 24; ++trial) {
    SCOPED_TRACE(trial);
    Set(plant, v_swing_force, 0);
    Set(plant, v_swing_held_power, 0);
    Set(entity, v_x, 100);
    const int32_t before = Global(v_emitter_holders).Length();
    Step(plant);
    EXPECT_EQ(Global(v_emitter_holders).Length(), before + 1) << "a rustle either way";
    EXPECT_FALSE(bool(Var(plant, v_will_swing)));
    const double held = Var(plant, v_swing_held_power).Real();
    EXPECT_TRUE(held == 0 || held == 5) << held;
    ++(held == 0 ? unbent : bent);
    Set(entity, v_x, 300);
    Step(plant);  // left alone: armed again
  }
  EXPECT_GT(unbent, 0);
  EXPECT_GT(bent, 0);
}

// A 24 x 12 plant with its origin at its bottom middle, swayed by its clock at phase 0: its top
// row is shifted by the sway's size (max(floor(24/3 - 12/3), floor(24/6)) = 4 pixels), its bottom
// row stays; the world matrix is put back.
TEST_F(PropsTest, APlantIsDrawnWithItsTopSkewedAndTheWorldMatrixPutBack) {
  world::CInstance* plant = Make(game::assets::o_grass_03, 30, 20, WhiteSprite(24, 12, 12, 12));
  EXPECT_EQ(Var(plant, v_offset_base).Real(), 4);
  Set(plant, v_time_offset, 0);
  const std::string before = Json(t_matrix_get(kMatrixWorld));
  Draw(plant);
  EXPECT_EQ(Json(t_matrix_get(kMatrixWorld)), before);
  EXPECT_EQ(Pixel(20, 9), kPixelBlack) << "the top's left edge moved right";
  EXPECT_EQ(Pixel(23, 9), kPixelWhite);
  EXPECT_EQ(Pixel(44, 9), kPixelWhite) << "and its right edge";
  EXPECT_EQ(Pixel(47, 9), kPixelBlack);
  EXPECT_EQ(Pixel(19, 19), kPixelWhite) << "the bottom stays";
  EXPECT_EQ(Pixel(44, 19), kPixelBlack);
  t_draw_clear(0);
  tsl::global[v_skill_tree_disable_draw] = true;
  Draw(plant);
  EXPECT_EQ(Pixel(30, 15), kPixelBlack);
}

// --- Bubble corals -------------------------------------------------------------------------------

// A generator one call from its period releases on its next call; the new system is first updated
// on the call after, lives until its timer runs out, and is then destroyed and dropped; a paused
// coral stands still; a destroyed coral takes its systems with it.
TEST_F(PropsTest, ABubbleCoralReleasesOnItsPeriodAndItsSystemsLiveOutTheirTimer) {
  tsl::global[v_is_simulating] = true;  // no sound
  world::CInstance* coral = Make(game::assets::o_coral_bubble_01, 100, 100, WhiteSprite(8, 8));
  ASSERT_EQ(Var(coral, v_bubble_generators_n).Real(), 2);
  EXPECT_EQ(Json(Var(coral, v_bubble_generators)),
            R"([{"delay_bubble":-1.0,"timer_bubble":-1.0,"xoffset":-4.0,"yoffset":-8.0},)"
            R"({"delay_bubble":-1.0,"timer_bubble":-1.0,"xoffset":3.0,"yoffset":-10.0}])");
  const Value generators = Var(coral, v_bubble_generators);
  const Value first = generators.At(0);
  const Value second = generators.At(1);
  first[v_timer_bubble] = 360;
  first[v_delay_bubble] = 359;
  second[v_timer_bubble] = 720;
  second[v_delay_bubble] = 0;
  Step(coral);
  EXPECT_EQ(Var(coral, v_bubbles_n).Real(), 0);
  Step(coral);
  ASSERT_EQ(Var(coral, v_bubbles_n).Real(), 1) << "released on the call whose count had reached the period";
  EXPECT_EQ(Value(first[v_delay_bubble]).Real(), 0);
  EXPECT_EQ(Value(first[v_timer_bubble]).Real(), -1);
  const Value entry = Var(coral, v_bubbles).At(0);
  EXPECT_EQ(Value(entry[v_timer]).Real(), 2400) << "not updated on the call that made it";
  Step(coral);
  EXPECT_EQ(Value(entry[v_timer]).Real(), 2399);
  tsl::global[v_pause] = true;
  Step(coral);
  EXPECT_EQ(Value(entry[v_timer]).Real(), 2399) << "paused";
  tsl::global[v_pause] = false;
  entry[v_timer] = 0;
  const Value system = entry[v_bubble];
  Step(coral);
  EXPECT_FALSE(bool(t_part_system_exists(system)));
  EXPECT_EQ(Var(coral, v_bubbles_n).Real(), 0);

  first[v_timer_bubble] = 360;
  first[v_delay_bubble] = 360;
  Step(coral);
  ASSERT_EQ(Var(coral, v_bubbles_n).Real(), 1);
  const Value kept = Var(coral, v_bubbles).At(0)[v_bubble];
  f_instance_destroy(coral->id);
  EXPECT_FALSE(bool(t_part_system_exists(kept))) << "the clean-up destroys the live systems";
}

// A release point follows the sign of the coral's horizontal scale, not its size: its x offset is
// mirrored at -1, dropped at 0 and kept at 2 (give or take the 2-pixel jitter); its y offset stays.
TEST_F(PropsTest, ABubbleCoralsReleasePointsFollowTheSignOfItsScale) {
  tsl::global[v_is_simulating] = true;  // no sound
  const struct {
    double xscale;
    double x;  // the point's x before the jitter
  } cases[] = {{1, 96}, {-1, 104}, {0, 100}, {2, 96}, {-3, 104}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xscale);
    world::CInstance* coral = Make(game::assets::o_coral_bubble_01, 100, 100, WhiteSprite(8, 8));
    Set(coral, v_image_xscale, c.xscale);
    const Value first = Var(coral, v_bubble_generators).At(0);
    first[v_timer_bubble] = 360;
    first[v_delay_bubble] = 360;
    Step(coral);
    ASSERT_EQ(Var(coral, v_bubbles_n).Real(), 1);
    const Value info = f_part_system_get_info(Var(coral, v_bubbles).At(0)[v_bubble]);
    EXPECT_LE(std::abs(f_variable_struct_get(info, "xorigin").Real() - c.x), 2 + 1e-9);
    EXPECT_EQ(f_variable_struct_get(info, "yorigin").Real(), 92);
    f_instance_destroy(Value(int(coral->id)));
  }
}

// A coral with no release points never releases.
TEST_F(PropsTest, ABubbleCoralWithoutPointsHasNoGenerators) {
  const Value settings = tsl::NewStruct({{v_sprite_index, WhiteSprite(8, 8)}});
  world::CInstance* coral = world::FindInstanceById(
      f_instance_create_depth(0, 0, 0, game::assets::par_bubble_coral, settings).Int());
  EXPECT_EQ(Var(coral, v_bubble_generators_n).Real(), 0);
  for (int i = 0; i < 800; ++i) Step(coral);
  EXPECT_EQ(Var(coral, v_bubbles_n).Real(), 0);
}

// --- Island trees --------------------------------------------------------------------------------

// Each tree's child values, and its Step showing the sprite of its state and advancing its clock,
// both frozen while paused.
TEST_F(PropsTest, ATreeShowsTheSpriteOfItsStateAndFreezesWhilePaused) {
  const Value grown = WhiteSprite(4, 4, 0, 0, 3);
  world::CInstance* first = Make(game::assets::o_island_tree_01, 0, 0, grown);
  world::CInstance* third = Make(game::assets::o_island_tree_03, 0, 0, grown);
  world::CInstance* last = Make(game::assets::o_island_tree_08, 0, 0, grown);
  EXPECT_EQ(Var(first, v_state).Text(), "bloomed");
  EXPECT_TRUE(bool(Var(first, v_log_below)));
  EXPECT_EQ(Var(first, v_tree_shader).Int(), game::assets::sh_menu_bg);
  EXPECT_EQ(Var(first, v_seedling_planted_sprite).Int(), game::assets::s_seedling_planted_01);
  EXPECT_FALSE(bool(Var(third, v_log_below)));
  EXPECT_EQ(Var(third, v_tree_shader).Int(), game::assets::sh_tree_sway);
  EXPECT_EQ(Var(third, v_seedling_planted_sprite).Int(), game::assets::s_seedling_planted_02);
  EXPECT_EQ(Var(last, v_seedling_planted_sprite).Int(), game::assets::s_seedling_planted_04);

  Set(third, v_state, "grounded"_s);
  Step(third);
  EXPECT_EQ(Var(third, v_sprite_index).Int(), game::assets::s_seedling_empty);
  EXPECT_EQ(Var(third, v_time).Real(), 10);
  Set(third, v_state, "planted"_s);
  tsl::global[v_pause] = true;
  Step(third);
  EXPECT_EQ(Var(third, v_sprite_index).Int(), game::assets::s_seedling_empty) << "not switched while paused";
  EXPECT_EQ(Var(third, v_time).Real(), 10);
  tsl::global[v_pause] = false;
  Step(third);
  EXPECT_EQ(Var(third, v_sprite_index).Int(), game::assets::s_seedling_planted_02);
  Set(third, v_state, "bloomed"_s);
  Step(third);
  EXPECT_EQ(Var(third, v_sprite_index).Int(), grown.Int());
}

// A seedling (a sprite of one frame) is drawn plainly at the tree's place; nothing while another
// object draws the tree or while the skill-tree screen covers the world. (The grown tree's crown
// needs its shader: the demo's island shows it.)
TEST_F(PropsTest, ATreeDrawsItselfUnlessAnotherObjectOrTheSkillTreeTakesOver) {
  world::CInstance* tree = Make(game::assets::o_island_tree_03, 10, 10, WhiteSprite(4, 4));
  Draw(tree);
  EXPECT_EQ(Pixel(11, 11), kPixelWhite);
  t_draw_clear(0);
  Set(tree, v_do_draw_self, false);
  Draw(tree);
  EXPECT_EQ(Pixel(11, 11), kPixelBlack);
  Set(tree, v_do_draw_self, true);
  tsl::global[v_skill_tree_disable_draw] = true;
  Draw(tree);
  EXPECT_EQ(Pixel(11, 11), kPixelBlack);
}

// self_draw, as another object calls it: its alpha, or the tree's image_alpha without one, for a
// one-frame (seedling) sprite drawn plainly; nothing at all while the skill tree hides the world.
TEST_F(PropsTest, ATreesSelfDrawTakesItsCallersAlphaOrItsOwn) {
  world::CInstance* tree = Make(game::assets::o_island_tree_03, 10, 10, WhiteSprite(4, 4));
  Set(tree, v_do_draw_self, false);
  const struct {
    Value alpha;  // self_draw's argument
    double image_alpha;
    bool hidden;  // skill_tree_disable_draw
    int red;      // the pixel's red channel after the draw on black
  } cases[] = {
      {Value(), 1, false, 255}, {0.5, 1, false, 128}, {Value(), 0.25, false, 64},
      {1, 0.25, false, 255},    {1, 1, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << Json(c.alpha) << " " << c.image_alpha << " " << c.hidden);
    t_draw_clear(0);
    Set(tree, v_image_alpha, c.image_alpha);
    tsl::global[v_skill_tree_disable_draw] = c.hidden;
    if (c.alpha.IsUndefined()) {
      Var(tree, v_self_draw)();
    } else {
      Var(tree, v_self_draw)(c.alpha);
    }
    EXPECT_NEAR(int(Pixel(11, 11) & 0xFF), c.red, 2);
  }
}

// --- Island water, backgrounds, blocks -----------------------------------------------------------

// Water deeper than the player's layer takes the back-water sprite and keeps its own height; water
// at the layer's depth keeps its sprite. Its clock stands while paused.
TEST_F(PropsTest, TheIslandWaterBehindThePlayersLayerTakesTheBackWater) {
  t_layer_create(0, "inst_player"_s);
  const Value sprite = WhiteSprite(8, 8);
  world::CInstance* behind = Make(game::assets::o_island_water, 0, 30, sprite, 60);
  world::CInstance* level = Make(game::assets::o_island_water, 0, 30, sprite, 0);
  EXPECT_TRUE(bool(Var(behind, v_is_water_behind)));
  EXPECT_EQ(Var(behind, v_sprite_index).Int(), game::assets::s_island_water_back);
  EXPECT_FALSE(bool(Var(level, v_is_water_behind)));
  EXPECT_EQ(Var(level, v_sprite_index).Int(), sprite.Int());
  EXPECT_FALSE(bool(Var(behind, v_do_draw_self)));
  Step(behind);
  EXPECT_EQ(Var(behind, v_time).Real(), 10);
  tsl::global[v_pause] = true;
  Step(behind);
  EXPECT_EQ(Var(behind, v_time).Real(), 10);
}

// Every background layer's factors, drift and repetition, as its Create leaves them.
TEST_F(PropsTest, EachBiomeBackgroundLayerFollowsTheCameraAtItsShare) {
  struct Row {
    int32_t object;
    double xfactor, yfactor, drift;
    bool repeat;
  };
  const Row rows[] = {
      {o_glacial_bg_01, 0.95, 0.9, 0, true},     {o_glacial_bg_02, 0.9, 0.9, 0, true},
      {o_glacial_bg_03, 0.85, 0.9, 0, true},     {o_glacial_bg_04, 0.75, 0.9, 0, true},
      {o_glacial_bg_05, 0.5, 0.9, 0, true},      {o_island_bg_01, 0.95, 0.9, 0, true},
      {o_island_bg_02, 0.9, 0.9, 0, true},       {o_island_bg_03, 0.85, 0.9, -0.002, true},
      {o_island_bg_04, 0.75, 0.9, -0.005, true}, {o_island_bg_05, 0.5, 0.9, -0.009, true},
      {o_magma_bg_01, 0.9, 0.8, 0, true},        {o_magma_bg_04, 0.5, 0.8, 0, true},
      {o_shallows_bg_01, 0.95, 0.9, 0, true},    {o_shallows_bg_05, 0.5, 0.9, 0, true},
      {o_swamp_bg_02, 0.85, 0.8, 0, true},
  };
  const Value sprite = WhiteSprite(8, 8);
  for (const Row& row : rows) {
    world::CInstance* layer = Make(row.object, 0, 0, sprite);
    EXPECT_DOUBLE_EQ(Var(layer, v_parallax_xfactor).Real(), row.xfactor) << row.object;
    EXPECT_DOUBLE_EQ(Var(layer, v_parallax_yfactor).Real(), row.yfactor) << row.object;
    EXPECT_DOUBLE_EQ(Var(layer, v_move_xfactor).Real(), row.drift) << row.object;
    EXPECT_EQ(bool(Var(layer, v_repeat_horizontally)), row.repeat) << row.object;
  }
}

// Stairs and platforms sound of material 3, a plain block of none; blocks and props go undrawn
// while the skill-tree screen covers the world.
TEST_F(PropsTest, BlocksCarryTheirMaterialAndHideBehindTheSkillTree) {
  const Value sprite = WhiteSprite(4, 4);
  world::CInstance* block = Make(game::assets::par_block, 10, 10, sprite);
  world::CInstance* stair = Make(game::assets::o_stair, 20, 10, sprite);
  world::CInstance* prop = Make(game::assets::par_prop, 30, 10, sprite);
  EXPECT_EQ(Var(block, v_material_type).Int(), -1);
  EXPECT_EQ(Var(stair, v_material_type).Int(), 3);
  for (world::CInstance* instance : {block, stair, prop}) Draw(instance);
  EXPECT_EQ(Pixel(11, 11), kPixelWhite);
  EXPECT_EQ(Pixel(21, 11), kPixelWhite);
  EXPECT_EQ(Pixel(31, 11), kPixelWhite);
  t_draw_clear(0);
  tsl::global[v_skill_tree_disable_draw] = true;
  for (world::CInstance* instance : {block, stair, prop}) Draw(instance);
  EXPECT_EQ(Pixel(11, 11), kPixelBlack);
  EXPECT_EQ(Pixel(31, 11), kPixelBlack);
}

}  // namespace
