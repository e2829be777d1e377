// The ocean scene's set-up (o_visual_setup): its god rays made on the first unpaused step and
// moved through their phases, the island's sea layers ranked and staggered, and the red vignette
// and the letterbox bars eased and drawn on a real frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "runner/graphics/Graphics.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Test_Colours.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// gpu_set_blendmode_ext's factor that takes a colour in full.
constexpr int32_t kFactorOne = 2;
// The grey the god rays are added to, and its level in each channel.
constexpr int32_t kGrey = 0x404040;
constexpr double kGreyLevel = 64;

class VisualSetupTest : public GameTest {
 protected:
  VisualSetupTest() { m_instance_variables = true; }
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_draw_clear, &t_sprite_assign, &t_gpu_get_blendmode}).empty());
    m_renderer = std::make_unique<gal_test::Renderer>("sdl");
    ASSERT_TRUE(m_renderer->Ready());
    ASSERT_TRUE(m_renderer->graphics->BeginFrame());
    graphics::InstallDataServices();  // buffers read surfaces, as in the runner
    LoadGame();
    // Sprites of the scene's indices (their sizes only: nothing here draws them).
    while (sprite::SpriteAdd(std::make_unique<sprite::CSprite>(), "spr_scene") <
           game::assets::s_island_color_ramp) {
    }
    for (const game::CodeEntry& entry : game::CodeTable())
      if (entry.kind == game::CodeKind::GlobalScript) tsl::Call(entry.function);
    // What the biome tables and the camera module keep, as a dive of three rays has them.
    tsl::global[v_biome_info] =
        Parse(R"({"color_ramp_sprite":0,"color_ramp_intensity":0.5,"foreground_color_in":0,)"
              R"("foreground_color_out":0})");
    tsl::global[v_level_info] = Parse(R"({"godrays_number":3,"godrays_alpha":1})");
    tsl::global[v_game_mode] = 1;
    tsl::global[v_pause] = false;
    tsl::global[v_skill_tree_ui] = false;
    tsl::global[v_cam_x] = 0;
    tsl::global[v_cam_y] = 40;
    tsl::global[v_room_width] = 1000;
    tsl::global[v_parallax_camera_yoffset] = 0;
    tsl::global[v_ui_width] = gal_test::kWidth;
    tsl::global[v_ui_height] = gal_test::kHeight;
    tsl::global[v_ui_scale] = 1;
  }
  void TearDown() override {
    GameTest::TearDown();
    sprite::Sprites_Free();
    m_renderer.reset();
  }
  world::CInstance* MakeSetup() {
    return world::FindInstanceById(f_instance_create_depth(0, 0, 0, game::assets::o_visual_setup).Int());
  }
  static void Event(world::CInstance* p_instance, world::EventKind p_kind, int32_t p_subtype) {
    ASSERT_TRUE(world::PerformEventSafe(p_instance, p_instance, p_kind, p_subtype));
  }
  static Value Var(world::CInstance* p_instance, const tsl::Variable& p_name) {
    return tsl::Holder(p_instance)[p_name];
  }
  uint32_t Pixel(int32_t p_x, int32_t p_y) { return m_renderer->Pixel(p_x, p_y); }
  // The sprite of index p_sprite made a white 4 x 4 square, its origin at its top-left corner.
  static void MakeWhite(int32_t p_sprite) {
    const Value white = f_surface_create(4, 4);
    f_surface_set_target(white);
    f_draw_clear_alpha(16777215, 1);
    f_surface_reset_target();
    t_sprite_assign(p_sprite, f_sprite_create_from_surface(white, 0, 0, 4, 4, false, false, 0, 0));
    f_surface_free(white);
  }

  std::unique_ptr<gal_test::Renderer> m_renderer;
};

TEST_F(VisualSetupTest, TheGodRays_AreMadeOnTheFirstUnpausedStepAndPlacedAcrossTheRoom) {
  world::CInstance* setup = MakeSetup();
  EXPECT_EQ(Var(setup, v_depth).Real(), -9999);
  EXPECT_EQ(Var(setup, v_godrays_number).Real(), 3);
  EXPECT_EQ(Global(v_ocean_surf).Real(), -1);
  tsl::global[v_pause] = true;
  Event(setup, world::EventKind::Step, 0);
  EXPECT_EQ(Var(setup, v_godrays).Length(), 0) << "none while paused";
  tsl::global[v_pause] = false;
  Event(setup, world::EventKind::Step, 0);
  const Value rays = Var(setup, v_godrays);
  ASSERT_EQ(rays.Length(), 3);
  const std::set<std::string> phases{"in", "wait", "out", "gone"};
  for (int32_t i = 0; i < 3; ++i) {
    const Value ray = rays.At(i);
    const std::string state = Value(ray[v_state]).Text();
    EXPECT_EQ(phases.count(state), 1u) << state;
    EXPECT_TRUE(Value(ray[v_sprite_index]) == game::assets::s_godray)
        << "the ocean's rays are all of one kind";
    EXPECT_GE(Value(ray[v_x]).Real(), 64 - 0.2);
    EXPECT_LE(Value(ray[v_x]).Real(), 1000 - 128 + 0.2);
    EXPECT_EQ(Value(ray[v_y]).Real(), 40) << "placed at the camera's top";
    const double scale = Value(ray[v_image_xscale]).Real();
    EXPECT_GE(scale, 0.8);
    EXPECT_LE(scale, 1);
    EXPECT_EQ(Value(ray[v_image_yscale]).Real(), scale);
    EXPECT_GE(Value(ray[v_timer]).Real(), 60) << "every phase chose its length";
    EXPECT_GE(Value(ray[v_delay]).Real(), 0);
    EXPECT_LE(Value(ray[v_delay]).Real(), Value(ray[v_timer]).Real())
        << "a random start inside its first phase";
    if (state == "in" || state == "out") {
      EXPECT_EQ(Value(ray[v_image_alpha]).Real(), 0) << "the timer's step only";
    }
  }
}

TEST_F(VisualSetupTest, TheGodRays_CycleThroughTheirFourPhases) {
  tsl::global[v_level_info] = Parse(R"({"godrays_number":1,"godrays_alpha":1})");
  world::CInstance* setup = MakeSetup();
  std::set<std::string> seen;
  for (int step = 0; step < 2000; ++step) {
    Event(setup, world::EventKind::Step, 0);
    const Value ray = Var(setup, v_godrays).At(0);
    seen.insert(Value(ray[v_state]).Text());
    const double alpha = Value(ray[v_image_alpha]).Real();
    ASSERT_GE(alpha, 0) << step;
    ASSERT_LE(alpha, 1) << step;
  }
  EXPECT_EQ(seen.size(), 4u);
}

TEST_F(VisualSetupTest, NoGodRays_NothingIsMadeOrAnimated) {
  tsl::global[v_level_info] = Parse(R"({"godrays_number":0,"godrays_alpha":1})");
  world::CInstance* setup = MakeSetup();
  Event(setup, world::EventKind::Step, 0);
  EXPECT_EQ(Var(setup, v_godrays).Length(), 0);
}

TEST_F(VisualSetupTest, TheIslandsSeaLayers_AreRankedOnceAndFollowTheCameraLessTheFurtherBack) {
  tsl::global[v_room] = game::assets::rm_main_island;
  const Value ranked = f_instance_create_depth(
      0, 0, 0, game::assets::par_ocean, tsl::NewStruct({{v_sprite_index, 0}, {v_parallax_xfactor, 1}}));
  const Value kept = f_instance_create_depth(
      0, 0, 0, game::assets::par_ocean,
      tsl::NewStruct({{v_sprite_index, 0}, {v_parallax_xfactor, 1}, {v_ocean_depth, 5}}));
  world::CInstance* setup = MakeSetup();
  Event(setup, world::EventKind::Draw, 72);
  EXPECT_EQ(ranked[v_ocean_depth].Get().Real(), 1);
  EXPECT_EQ(kept[v_ocean_depth].Get().Real(), 5) << "a rank given stays";
  EXPECT_NEAR(ranked[v_yoffset].Get().Real(), -40 * 0.12, 1e-9);
  EXPECT_NEAR(kept[v_yoffset].Get().Real(), -40 * 0.12 * 5, 1e-9);

  tsl::global[v_room] = game::assets::rm_shallows_01;
  tsl::global[v_cam_y] = 100;
  Event(setup, world::EventKind::Draw, 72);
  EXPECT_NEAR(ranked[v_yoffset].Get().Real(), -40 * 0.12, 1e-9) << "only on the island";
}

// Each ray is added at its place shifted by a fifth of the camera's, at its alpha to the power 1.5
// times its size factor (0.48 at scale 0.8, 0.4 at scale 1), the pass's factor (1 when missing)
// and the level's; only the first godrays_number rays are drawn, and the blend mode is put back.
TEST_F(VisualSetupTest, TheGodRays_AreAddedAtTheirAlphaSizeAndPassFactors) {
  MakeWhite(game::assets::s_godray);
  world::CInstance* setup = MakeSetup();
  Event(setup, world::EventKind::Step, 0);
  const Value rays = Var(setup, v_godrays);
  ASSERT_EQ(rays.Length(), 3);
  const struct { double x, scale, alpha; } placed[] = {{0, 0.8, 1}, {15, 1, 1}, {30, 1, 0.25}};
  for (int32_t i = 0; i < 3; ++i) {
    Value ray = rays.At(i);
    ray[v_sprite_index] = game::assets::s_godray;
    ray[v_x] = placed[i].x;
    ray[v_y] = 0;
    ray[v_image_xscale] = placed[i].scale;
    ray[v_image_yscale] = placed[i].scale;
    ray[v_image_alpha] = placed[i].alpha;
  }
  tsl::global[v_cam_x] = 50;
  tsl::global[v_cam_y] = 40;  // the rays land 10 right of and 8 below their places
  const struct {
    Value pass;
    double level_alpha;
    int32_t number;
    double strength[3];  // of the white each ray adds
  } cases[] = {
      {undefined, 1, 3, {0.48, 0.4, 0.05}},
      {1.5, 1, 3, {0.72, 0.6, 0.075}},
      {0.4, 0.5, 3, {0.096, 0.08, 0.01}},
      {1, 1, 2, {0.48, 0.4, 0}},  // the third is beyond the level's number
  };
  for (const auto& row : cases) {
    tsl::global[v_level_info] = Parse(R"({"godrays_number":3,"godrays_alpha":1})");
    tsl::global[v_level_info][v_godrays_alpha] = row.level_alpha;
    tsl::Holder{setup}[v_godrays_number] = row.number;
    // On grey, adding differs from blending: the grey stays whole under each ray.
    t_draw_clear(kGrey);
    const Value draw = Var(setup, v_godrays_draw);
    if (row.pass.IsUndefined()) {
      draw();
    } else {
      draw(row.pass);
    }
    for (int32_t i = 0; i < 3; ++i) {
      const uint32_t pixel = Pixel(int32_t(placed[i].x) + 11, 9);
      EXPECT_NEAR(double(pixel & 0xFF), std::min(255.0, kGreyLevel + 255 * row.strength[i]), 1.5)
          << "ray " << i << " pass " << row.pass.Text();
      EXPECT_EQ(pixel & 0xFF, (pixel >> 8) & 0xFF) << "white";
    }
    EXPECT_EQ(t_gpu_get_blendmode().Real(), 0) << "normal blending again";
  }
}

// The vignette's alpha is a quarter of the summed strengths up to 1 and of their square root above
// it, in pure red over the whole screen, and nothing is drawn at 0.01 or less.
TEST_F(VisualSetupTest, TheVignette_TintsTheScreenRedByTheSummedStrengths) {
  MakeWhite(game::assets::s_vignette);
  world::CInstance* setup = MakeSetup();
  const struct {
    double low_oxygen, hurt;
    double alpha;  // of the red drawn over black
  } cases[] = {
      {0.5, 0, 0.125},                    // up to 1 the sum itself
      {0.25, 0.25, 0.125},                // both strengths count
      {4, 0, 0.5},                        // above 1 its square root
      {0, 2.25, 0.375},    {0.01, 0, 0},  // too faint: nothing
      {0, 0, 0},
  };
  for (const auto& row : cases) {
    tsl::global[v_low_oxygen_lerp] = row.low_oxygen;
    tsl::global[v_on_hurt_lerp] = row.hurt;
    t_draw_clear(0);
    // Where nothing may be drawn, source and destination both count in full, so that a vignette
    // drawn however faintly adds full red.
    const bool nothing = row.alpha == 0;
    if (nothing) f_gpu_set_blendmode_ext(kFactorOne, kFactorOne);
    Event(setup, world::EventKind::Draw, 74);
    if (nothing) f_gpu_set_blendmode(0);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{gal_test::kWidth - 1, gal_test::kHeight - 1}}) {
      const uint32_t pixel = Pixel(x, y);
      if (nothing) {
        EXPECT_EQ(pixel & 0xFF, 0u) << "nothing drawn " << row.low_oxygen << " " << row.hurt;
      } else {
        EXPECT_NEAR(double(pixel & 0xFF), 255 * row.alpha, 1.5) << row.low_oxygen << " " << row.hurt;
      }
      EXPECT_EQ(pixel & 0xFFFF00, 0u) << "pure red " << row.low_oxygen << " " << row.hurt;
    }
  }
}

TEST_F(VisualSetupTest, TheLetterbox_EasesTowardsItsGoalAndDrawsTwoBars) {
  world::CInstance* setup = MakeSetup();
  const struct {
    double letterbox, goal, debug;
    bool paused;
    double expected;
  } cases[] = {
      {0, 1, 0, false, 0.1},    // a whole unit away: 0.1 of the way
      {1, 1, 0, false, 1},      // at its goal it stays
      {0, 0, 1, false, 0.3},    // the debug switch alone, its speed taken from the goal 0
      {0.5, 1, 0, true, 0.5},   // paused: frozen
      {0.5, 0, 0, false, 0.4},  // half a unit away: 0.2 of the way back
  };
  for (const auto& row : cases) {
    tsl::global[v_letterbox] = row.letterbox;
    tsl::global[v_letterbox_goal] = row.goal;
    tsl::global[v_dbg_is_letterbox_enabled] = row.debug;
    tsl::global[v_pause] = row.paused;
    Event(setup, world::EventKind::Draw, 64);
    EXPECT_NEAR(Global(v_letterbox).Real(), row.expected, 1e-9) << row.letterbox << " " << row.goal;
  }
  // Bars of 32 x 4 x 0.5 x (32 / 360) = 5.7 pixels, each overhanging its edge by 2.
  tsl::global[v_pause] = true;
  tsl::global[v_letterbox] = 0.5;
  tsl::global[v_ui_scale] = 4;
  t_draw_clear(255);
  Event(setup, world::EventKind::Draw, 64);
  EXPECT_EQ(Pixel(10, 0), kPixelBlack);
  EXPECT_EQ(Pixel(10, 2), kPixelBlack);
  EXPECT_EQ(Pixel(10, 5), kPixelRed);
  EXPECT_EQ(Pixel(10, 16), kPixelRed);
  EXPECT_EQ(Pixel(10, 27), kPixelRed);
  EXPECT_EQ(Pixel(10, 30), kPixelBlack);
  EXPECT_EQ(Pixel(0, 31), kPixelBlack) << "across the whole width";
}

}  // namespace
