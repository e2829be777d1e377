// scr_draw: managed particle systems (registered with the holders and stepped by the
// controller's End Step until their longest particle life has run out, frozen while paused,
// cleared on request) and the sprites drawn at run time (rings, pies, particle-painted sprites),
// read back through the sprite table and a real frame.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

#include "runner/layer/Layer.h"
#include "runner/script/Script_Exception.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

inline constinit tsl::Function t_part_type_create{"part_type_create"};
inline constinit tsl::Function t_part_type_life{"part_type_life"};
inline constinit tsl::Function t_part_emitter_create{"part_emitter_create"};
inline constinit tsl::Function t_part_emitter_stream{"part_emitter_stream"};
inline constinit tsl::Function t_sprite_get_number{"sprite_get_number"};
inline constinit tsl::Function t_sprite_get_height{"sprite_get_height"};
inline constinit tsl::Function t_draw_sprite{"draw_sprite"};

// --- Managed particle systems ----------------------------------------------------------------------

class ManagedParticlesTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_part_system_create, &t_part_type_create, &t_part_type_life,
                                       &t_part_emitter_create, &t_part_emitter_stream})
                    .empty());
    m_renderer = std::make_unique<gal_test::Renderer>("null");
    m_particle_owner.emplace();
    layer::InstallRoomParticles();
    LoadGame();
    StartGame();
    // The start-up's restart asked for every managed system to go: that pass is made first.
    EndStep();
  }
  void TearDown() override {
    layer::RemoveRoomParticles();
    m_particle_owner.reset();
    GameTest::TearDown();
    m_renderer.reset();
  }
  void EndStep() { ASSERT_TRUE(world::PerformEventSafe(m_control, m_control, world::EventKind::Step, 2)); }

  // A registered system whose one emitter streams a type living up to p_life steps (none without).
  static Value Managed(std::optional<int> p_life) {
    const Value system = t_part_system_create();
    if (p_life) {
      const Value type = t_part_type_create();
      t_part_type_life(type, 1, *p_life);
      t_part_emitter_stream(system, t_part_emitter_create(system), type, 1);
    }
    return Run(tsl_Script_automanage_part_system, system);
  }
  static int32_t Holders() { return Global(v_part_system_holders).Length(); }

  std::unique_ptr<gal_test::Renderer> m_renderer;
  std::optional<layer::Particles> m_particle_owner;  // made in set-up, freed in tear-down
};

TEST_F(ManagedParticlesTest, ASystemGetsOneUpdateMoreThanItsLongestLifeThenGoes) {
  const Value holder = Managed(30);
  EXPECT_EQ(Value(holder[v_time]).Real(), 30);
  EXPECT_EQ(Holders(), 1);
  for (int step = 0; step < 30; ++step) EndStep();
  EXPECT_TRUE(bool(f_part_system_exists(holder[v_id])));
  EXPECT_EQ(Value(holder[v_time]).Real(), 0);
  EndStep();
  EXPECT_FALSE(bool(f_part_system_exists(holder[v_id]))) << "destroyed in its 31st update";
  EXPECT_EQ(Holders(), 0);
}

TEST_F(ManagedParticlesTest, ASystemWithoutEmittersGoesAtTheFirstPass) {
  const Value holder = Managed(std::nullopt);
  EXPECT_EQ(Value(holder[v_time]).Real(), 0);
  EndStep();
  EXPECT_FALSE(bool(f_part_system_exists(holder[v_id])));
  EXPECT_EQ(Holders(), 0);
}

TEST_F(ManagedParticlesTest, WhilePausedNothingCountsAndAClearWaitsForTheFirstUnpausedPass) {
  const Value first = Managed(30);
  const Value second = Managed(5);
  tsl::global[v_pause] = true;
  tsl::global[v_part_system_clear_all] = true;
  for (int step = 0; step < 100; ++step) EndStep();
  EXPECT_EQ(Value(first[v_time]).Real(), 30);
  EXPECT_EQ(Holders(), 2);
  EXPECT_TRUE(bool(Global(v_part_system_clear_all)));
  tsl::global[v_pause] = false;
  EndStep();
  EXPECT_FALSE(bool(f_part_system_exists(first[v_id])));
  EXPECT_FALSE(bool(f_part_system_exists(second[v_id])));
  EXPECT_EQ(Holders(), 0);
  EXPECT_FALSE(bool(Global(v_part_system_clear_all)));
}

TEST_F(ManagedParticlesTest, RemovalsNeitherSkipNorRepeatAHolder) {
  const Value gone = Managed(30);
  const Value a = Managed(std::nullopt);
  const Value b = Managed(std::nullopt);
  const Value kept = Managed(5);
  f_part_system_destroy(gone[v_id]);
  EXPECT_EQ(Holders(), 4) << "a system destroyed elsewhere keeps its holder until the next pass";
  EndStep();
  ASSERT_EQ(Holders(), 1);
  EXPECT_EQ(Value(Global(v_part_system_holders)[0][v_id]).Real(), Value(kept[v_id]).Real());
  EXPECT_EQ(Value(kept[v_time]).Real(), 4) << "visited once";
  EXPECT_FALSE(bool(f_part_system_exists(a[v_id])));
  EXPECT_FALSE(bool(f_part_system_exists(b[v_id])));
}

TEST_F(ManagedParticlesTest, CreatePartSystem_OfAMissingAssetRegistersNothing) {
  EXPECT_THROW(Run(tsl_Script_create_part_system, 10, 20, 0, 9999), script::VVTSLException);
  EXPECT_EQ(Holders(), 0);
}

int g_prop_steps = 0;
void CountPropStep(script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int,
                   script::RValue*) {
  ++g_prop_steps;
  script::RValueSetReal(&r_result, 0);
}

TEST_F(ManagedParticlesTest, TheParticlePropsStepOnlyWhileRunning) {
  script::RegisterBuiltinFunction("scr_draw_test_prop_step", CountPropStep, 0);
  int32_t index = -1;
  ASSERT_TRUE(script::FindFunctionIndexByName("scr_draw_test_prop_step", &index));
  g_prop_steps = 0;
  world::CInstance* prop = Spawn(game::assets::par_bubble_coral);
  tsl::Holder holder(prop);
  holder[v_particles_step] = f_method(undefined, index);
  tsl::global[v_pause] = true;
  ASSERT_TRUE(world::PerformEventSafe(prop, prop, world::EventKind::Step, 0));
  EXPECT_EQ(g_prop_steps, 0);
  tsl::global[v_pause] = false;
  ASSERT_TRUE(world::PerformEventSafe(prop, prop, world::EventKind::Step, 0));
  EXPECT_EQ(g_prop_steps, 1) << "a child runs its parent's Step";
}

// --- Sprites drawn at run time, on a real frame --------------------------------------------------

class RunTimeSpritesTest : public GameTest {
 protected:
  RunTimeSpritesTest() { m_instance_variables = true; }
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_sprite_get_number, &t_sprite_get_width, &t_sprite_get_height,
                                       &t_sprite_get_xoffset, &t_sprite_get_yoffset, &t_draw_sprite,
                                       &t_draw_clear, &t_instance_number})
                    .empty());
    m_renderer = std::make_unique<gal_test::Renderer>("sdl");
    ASSERT_TRUE(m_renderer->Ready());
    ASSERT_TRUE(m_renderer->graphics->BeginFrame());
    LoadGame();
    for (const game::CodeEntry& entry : game::CodeTable())
      if (entry.kind == game::CodeKind::GlobalScript) tsl::Call(entry.function);
    tsl::global[v_pause] = false;
    f_draw_set_colour(16777215);
  }
  void TearDown() override {
    GameTest::TearDown();
    m_renderer.reset();
  }
  // Frame p_frame of the sprite drawn at the frame's centre on black; the pixel at (dx, dy) from it.
  uint32_t Drawn(const Value& p_sprite, int32_t p_frame, int32_t p_dx, int32_t p_dy) {
    t_draw_clear(0);
    t_draw_sprite(p_sprite, p_frame, kCx, kCy);
    return m_renderer->Pixel(kCx + p_dx, kCy + p_dy);
  }
  static constexpr int32_t kCx = gal_test::kWidth / 2;
  static constexpr int32_t kCy = gal_test::kHeight / 2;
  static constexpr uint32_t kBlack = 0xFF000000;
  static constexpr uint32_t kWhite = 0xFFFFFFFF;
  std::unique_ptr<gal_test::Renderer> m_renderer;
};

TEST_F(RunTimeSpritesTest, TheRing_Has15FramesFromAFullDiscToAThinningRing) {
  const Value ring = Run(tsl_Script_create_explosion_sprite, 10);
  EXPECT_EQ(t_sprite_get_number(ring).Real(), 15);
  EXPECT_EQ(t_sprite_get_width(ring).Real(), 22);
  EXPECT_EQ(t_sprite_get_height(ring).Real(), 22);
  EXPECT_EQ(t_sprite_get_xoffset(ring).Real(), 11);
  EXPECT_EQ(t_sprite_get_yoffset(ring).Real(), 11);
  EXPECT_EQ(Drawn(ring, 0, 0, 0), kWhite) << "frame 0 is the full disc";
  EXPECT_EQ(Drawn(ring, 0, 12, 0), kBlack) << "outside the radius";
  EXPECT_EQ(Drawn(ring, 1, 0, 0), kBlack) << "frame 1 has a hole of 2.75";
  EXPECT_EQ(Drawn(ring, 1, 6, 0), kWhite);
  EXPECT_EQ(Drawn(ring, 14, 6, 0), kBlack) << "the last ring's hole is 9.8 wide";
}

TEST_F(RunTimeSpritesTest, ThePie_FillsClockwiseFromItsStartAndNoStepsIsNoSprite) {
  const Value pie = Run(tsl_Script_create_pie_sprite, 10, 0, 20, 90);
  EXPECT_EQ(t_sprite_get_number(pie).Real(), 20);
  EXPECT_EQ(t_sprite_get_width(pie).Real(), 22);
  for (const auto& [dx, dy] : {std::pair{4, -4}, {-4, -4}, {4, 4}, {-4, 4}})
    EXPECT_EQ(Drawn(pie, 0, dx, dy), kBlack) << "frame 0 is empty " << dx << "," << dy;
  EXPECT_EQ(Drawn(pie, 10, 4, -4), kWhite) << "half: the right side, from straight up clockwise";
  EXPECT_EQ(Drawn(pie, 10, 4, 4), kWhite);
  EXPECT_EQ(Drawn(pie, 10, -4, -4), kBlack);
  EXPECT_EQ(Drawn(pie, 10, -4, 4), kBlack);
  EXPECT_EQ(Drawn(pie, 19, -4, 4), kWhite) << "the last frame is nearly whole";
  EXPECT_EQ(Run(tsl_Script_create_pie_sprite, 10, 0, 0, 90).Real(), -1);
}

TEST_F(RunTimeSpritesTest, ThePiesHole_CutsTheMiddle) {
  const Value pie = Run(tsl_Script_create_pie_sprite, 10, 5, 4, 0);
  EXPECT_EQ(Drawn(pie, 3, 0, 3), kBlack) << "inside the hole";
  EXPECT_EQ(Drawn(pie, 3, 0, 8), kWhite) << "the fan beyond it";
}

// The calls of the painted sprites' test methods.
int g_sparkle_steps = 0;
int g_sparkle_draws = 0;
void CountSparkleStep(script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int,
                      script::RValue*) {
  ++g_sparkle_steps;
  script::RValueSetReal(&r_result, 0);
}
void CountSparkleDraw(script::RValue& r_result, script::VVObjectBase*, script::VVObjectBase*, int,
                      script::RValue*) {
  ++g_sparkle_draws;
  script::RValueSetReal(&r_result, 0);
}
// A method value of the built-in p_name.
Value BuiltinMethod(const char* p_name) {
  int32_t index = -1;
  EXPECT_TRUE(script::FindFunctionIndexByName(p_name, &index)) << p_name;
  return f_method(undefined, index);
}

TEST_F(RunTimeSpritesTest, ThePaintedSprite_RecordsAFrameAStepAfterTheWarmUpAndDrawsEverySparkle) {
  script::RegisterBuiltinFunction("scr_draw_test_sparkle_step", CountSparkleStep, 0);
  script::RegisterBuiltinFunction("scr_draw_test_sparkle_draw", CountSparkleDraw, 2);
  const Value step = BuiltinMethod("scr_draw_test_sparkle_step");
  const Value draw = BuiltinMethod("scr_draw_test_sparkle_draw");
  g_sparkle_steps = g_sparkle_draws = 0;
  const Value one = Run(tsl_Script_skill_sprite_create, 0, step, draw, 97, undefined, undefined, false);
  EXPECT_EQ(t_sprite_get_number(one).Real(), 1) << "the 97th step is the first recorded";
  EXPECT_EQ(t_sprite_get_width(one).Real(), 48);
  EXPECT_EQ(t_sprite_get_height(one).Real(), 48);
  EXPECT_EQ(t_sprite_get_xoffset(one).Real(), 24);
  EXPECT_EQ(g_sparkle_draws, 97) << "after that step's spawning, before its update";
  EXPECT_EQ(g_sparkle_steps, 97 * 98 / 2) << "every live sparkle once a step";
  EXPECT_EQ(t_instance_number(game::assets::o_vfx).Real(), 0) << "no sparkle is left in the room";

  EXPECT_EQ(Run(tsl_Script_skill_sprite_create, 0, step, draw, 96, 8, 8, false).Real(), -1);

  // A frame wide enough that no sparkle, which slows from 1.4 by a tenth a step, leaves it.
  g_sparkle_draws = 0;
  const Value two = Run(tsl_Script_skill_sprite_create, 0, step, draw, 98, 32, 32, false, 2);
  EXPECT_EQ(t_sprite_get_number(two).Real(), 2);
  EXPECT_EQ(t_sprite_get_width(two).Real(), 32);
  EXPECT_EQ(g_sparkle_draws, 2 * 97 + 2 * 98) << "two spawned a step, every one drawn in both frames";
}

}  // namespace
