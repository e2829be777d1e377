// The scene's shared objects: the one-shot sprite effect (o_vfx: freezing, start delays, the two
// kill rules, its drawing passes and blend mode), the light parent's fallback light and the
// parallax layers' placement, run as the runner runs their events, on a real frame.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runner/world/World_Host.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Test_Colours.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// Draws effects, lights and parallax layers on a real frame and checks them by pixel and by
// variable. SetUp resolves names, opens the frame, loads the game and runs its global scripts,
// then sets the pause, camera and skill tree globals the tests start from. A test creates an
// instance, gives it settings or a sprite, raises single events on it and reads the outcome. The
// frame and the globals last for the whole test, so earlier drawing stays until t_draw_clear and a
// changed global stays changed.
class SceneObjectsTest : public GameTest {
 protected:
  // GoogleTest runs the constructor before SetUp, so the flag is already on when GameTest::SetUp
  // starts.
  SceneObjectsTest() { m_instance_variables = true; }
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_instance_exists, &t_draw_clear, &t_sprite_add_from_surface,
                                       &t_gpu_get_blendmode, &t_layer_create})
                    .empty());
    // The renderer has to be ready and its frame begun before anything is drawn, including the
    // surfaces that WhiteSprite fills and the clear at the end of SetUp.
    m_renderer = std::make_unique<gal_test::Renderer>("sdl");
    ASSERT_TRUE(m_renderer->Ready());
    ASSERT_TRUE(m_renderer->graphics->BeginFrame());
    LoadGame();
    // The global scripts run before the assignments below, so nothing they assign can replace the
    // values the tests rely on.
    for (const game::CodeEntry& entry : game::CodeTable())
      if (entry.kind == game::CodeKind::GlobalScript) tsl::Call(entry.function);
    tsl::global[v_pause] = false;
    tsl::global[v_skill_tree_disable_draw] = false;
    tsl::global[v_parallax_camera_yoffset] = 0;
    // A camera away from the origin makes a room position and a GUI position differ: room (110,
    // 70) is (10, 20) on the GUI.
    tsl::global[v_cam_x] = 100;
    tsl::global[v_cam_y] = 50;
    t_draw_clear(0);
  }
  // The base clean-up goes first, while the renderer still exists, and the renderer is released
  // last.
  void TearDown() override {
    GameTest::TearDown();
    m_renderer.reset();
  }
  // A white sprite of p_frames frames of p_w x p_h pixels, its origin at its top-left corner.
  static Value WhiteSprite(int p_frames, int p_w = 4, int p_h = 4) {
    const Value surface = f_surface_create(p_w, p_h);
    f_surface_set_target(surface);
    // The surface is filled with opaque white, and the target is reset before the surface is
    // copied into a sprite.
    f_draw_clear_alpha(16777215, 1);
    f_surface_reset_target();
    const Value sprite = f_sprite_create_from_surface(surface, 0, 0, p_w, p_h, false, false, 0, 0);
    // The sprite already has one frame, so the loop starts at 1 and adds p_frames - 1 more. The
    // surface is freed only after the last copy.
    for (int i = 1; i < p_frames; ++i)
      t_sprite_add_from_surface(sprite, surface, 0, 0, p_w, p_h, false, false);
    f_surface_free(surface);
    return sprite;
  }
  // An instance of p_object made with p_settings applied before its Create event.
  static world::CInstance* Make(int32_t p_object, double p_x, double p_y, const Value& p_settings) {
    return world::FindInstanceById(f_instance_create_depth(p_x, p_y, 0, p_object, p_settings).Int());
  }
  // An o_vfx made as gameplay makes one: created, then given its sprite.
  static world::CInstance* Effect(int p_frames, double p_x = 0, double p_y = 0) {
    world::CInstance* effect =
        world::FindInstanceById(f_instance_create_depth(p_x, p_y, 0, game::assets::o_vfx).Int());
    Set(effect, v_sprite_index, WhiteSprite(p_frames));
    return effect;
  }
  // One step as the runner runs it: the Step event, then the motion pass.
  static void Step(world::CInstance* p_instance) {
    // A failed ASSERT_TRUE leaves only this helper: the motion pass is skipped, but the calling
    // test goes on. The order matters too, since a speed changed in the Step event counts in the
    // same step's motion.
    ASSERT_TRUE(world::PerformEventSafe(p_instance, p_instance, world::EventKind::Step, 0));
    world::MoveInstances();
  }
  static void Event(world::CInstance* p_instance, world::EventKind p_kind, int32_t p_subtype) {
    ASSERT_TRUE(world::PerformEventSafe(p_instance, p_instance, p_kind, p_subtype));
  }
  static Value Var(world::CInstance* p_instance, const tsl::Variable& p_name) {
    return tsl::Holder(p_instance)[p_name];
  }
  static void Set(world::CInstance* p_instance, const tsl::Variable& p_name, const Value& p_value) {
    tsl::Holder holder(p_instance);
    holder[p_name] = p_value;
  }
  // The view at the 640 x 360 design size at the room's origin, the game's time at 0.
  static void ViewAtDesignSize() {
    // Replaces the camera position that SetUp chose, so a test that needs another one must set it
    // after this call.
    tsl::global[v_camera_width] = 640;
    tsl::global[v_camera_height] = 360;
    tsl::global[v_cam_x] = 0;
    tsl::global[v_cam_y] = 0;
    tsl::global[v_time] = 0;
  }
  static bool Exists(world::CInstance* p_instance) { return bool(t_instance_exists(p_instance->id)); }
  uint32_t Pixel(int32_t p_x, int32_t p_y) { return m_renderer->Pixel(p_x, p_y); }

  std::unique_ptr<gal_test::Renderer> m_renderer;
};

// --- o_vfx ---------------------------------------------------------------------------------------

TEST_F(SceneObjectsTest, TheEffect_StaysFrozenThroughItsStartDelayThenMovesAndSlows) {
  world::CInstance* effect = Effect(6, 10, 10);
  Set(effect, v_delay_start, 10);
  Set(effect, v_speed, 3);
  // A delay of 10 covers exactly ten steps; the eleventh, after the loop, is the first active one.
  for (int step = 0; step < 10; ++step) {
    Step(effect);
    EXPECT_NEAR(effect->x, 10, 1e-4) << step;
    EXPECT_EQ(Var(effect, v_image_speed).Real(), 0) << step;
  }
  Step(effect);
  // The slowing takes a fifth of the speed, not 0.2 pixels: 3 * 0.8 = 2.4, so x goes from 10 to
  // 12.4. It comes before the motion, or x would reach 13.
  EXPECT_NEAR(effect->x, 12.4, 1e-4) << "active: 3 slowed by 0.2, then the motion pass";
  EXPECT_EQ(Var(effect, v_image_speed).Real(), 1);
}

TEST_F(SceneObjectsTest, TheEffect_WhilePausedKeepsItsPlaceAndSpeed) {
  world::CInstance* effect = Effect(6, 10, 10);
  Set(effect, v_speed, 3);
  Set(effect, v_direction, 90);
  tsl::global[v_pause] = true;
  // Step includes the motion pass, so the effect has to hold its place there as well, while its
  // speed still reads 3.
  for (int step = 0; step < 5; ++step) Step(effect);
  EXPECT_NEAR(effect->y, 10, 1e-4);
  EXPECT_NEAR(Var(effect, v_speed).Real(), 3, 1e-9);
  EXPECT_EQ(Var(effect, v_image_speed).Real(), 0);
  tsl::global[v_pause] = false;
  Step(effect);
  // Direction 90 points up and y grows downwards, so the first running step takes 3 * 0.8 = 2.4
  // away from y.
  EXPECT_NEAR(effect->y, 10 - 2.4, 1e-4) << "up, once running again";
}

TEST_F(SceneObjectsTest, TheEffect_EndsWhenFadedOrWhenItsAnimationEnds) {
  world::CInstance* faded = Effect(1);
  Set(faded, v_image_alpha, 0);
  Step(faded);
  EXPECT_FALSE(Exists(faded)) << "alpha 0 ends it in its first active step";

  world::CInstance* kept = Effect(1);
  // Same sprite and alpha as the effect above; only v_alpha_kills differs, so that switch alone
  // decides whether it survives.
  Set(kept, v_image_alpha, 0);
  Set(kept, v_alpha_kills, false);
  Step(kept);
  EXPECT_TRUE(Exists(kept));

  world::CInstance* single = Effect(1);
  // Subtype 7 of the Other events is the animation end. A one-frame sprite reaches its end all the
  // time, so without the exception a still effect would vanish at once.
  Event(single, world::EventKind::Other, 7);
  EXPECT_TRUE(Exists(single)) << "a single frame never ends by its animation";
  world::CInstance* animated = Effect(6);
  Event(animated, world::EventKind::Other, 7);
  EXPECT_FALSE(Exists(animated));
}

TEST_F(SceneObjectsTest, TheEffect_DrawsInOneOfItsTwoPassesAndPutsTheBlendModeBack) {
  world::CInstance* effect = Effect(1, 100 + 10, 50 + 20);
  Set(effect, v_draw_on_gui, true);
  Set(effect, v_bm_mode, 1);
  Event(effect, world::EventKind::Draw, 0);
  EXPECT_EQ(Pixel(11, 21), kPixelBlack) << "the world pass leaves a GUI effect out";
  // This is the GUI pass: 110 - 100 and 70 - 50 put the 4 x 4 sprite at (10, 20), and the pixel
  // read lies one in from its corner.
  Event(effect, world::EventKind::Draw, 74);
  EXPECT_EQ(Pixel(11, 21), kPixelWhite) << "on the GUI, less the camera";
  // The effect drew with mode 1, so reading 0 here shows it restored the normal mode; otherwise
  // whatever is drawn next would be blended the same way.
  EXPECT_EQ(t_gpu_get_blendmode().Real(), 0);

  // Without this clear the white left by the draw above would remain in the frame.
  t_draw_clear(0);
  // With the offset off, the camera is not subtracted. If it were, (30, 5) would land at (-70,
  // -45), outside the frame.
  Set(effect, v_draw_on_gui_offset, false);
  Set(effect, v_x, 30);
  Set(effect, v_y, 5);
  Event(effect, world::EventKind::Draw, 74);
  EXPECT_EQ(Pixel(31, 6), kPixelWhite) << "its raw room position";

  t_draw_clear(0);
  Set(effect, v_do_draw_self, false);
  Event(effect, world::EventKind::Draw, 74);
  EXPECT_EQ(Pixel(31, 6), kPixelBlack);
}

// --- par_light ------------------------------------------------------------------------------------

TEST_F(SceneObjectsTest, TheLight_WithoutALightSurfaceShowsAndDrawsItselfAdded) {
  tsl::global[v_has_light_surf] = false;
  const Value light = WhiteSprite(1);
  // Made invisible through its settings, so the visible flag read next must have been switched on
  // during creation, for want of a light surface.
  world::CInstance* glow = Make(game::assets::par_light, 20, 4, tsl::NewStruct({{v_visible, false}}));
  EXPECT_TRUE(bool(Var(glow, v_visible)));
  EXPECT_EQ(Var(glow, v_light_scale).Real(), 1);
  Set(glow, v_light_sprite, light);
  Set(glow, v_light_scale, 2);
  Set(glow, v_light_xscale, 0.5);
  // Colours keep red in the lowest byte, so this is pure red. Added to the grey 0x404040, red is
  // capped at 0xFF while green and blue stay at 0x40.
  Set(glow, v_light_color, 0x0000FF);
  t_draw_clear(0x404040);
  Event(glow, world::EventKind::Draw, 0);
  EXPECT_EQ(Pixel(21, 10), 0xFF4040FFu) << "red added to the grey: 4 wide, 8 high";
  // Width is 4 * 2 * 0.5 = 4, so the light covers x 20 to 23. Were v_light_xscale ignored, it
  // would reach 27 and colour this pixel.
  EXPECT_EQ(Pixel(25, 5), 0xFF404040u) << "2 times 0.5 wide";
  // Height is 4 * 2 = 8, so the light covers y 4 to 11 and this pixel lies below it.
  EXPECT_EQ(Pixel(21, 13), 0xFF404040u) << "2 high scales";
  EXPECT_EQ(t_gpu_get_blendmode().Real(), 0);

  tsl::global[v_has_light_surf] = true;
  world::CInstance* hidden = Make(game::assets::par_light, 40, 4, tsl::NewStruct({{v_visible, false}}));
  EXPECT_FALSE(bool(Var(hidden, v_visible)));
  Set(hidden, v_light_sprite, light);
  t_draw_clear(0);
  // The event is raised by hand although the light is invisible, so the black pixel speaks for the
  // Draw event itself.
  Event(hidden, world::EventKind::Draw, 0);
  EXPECT_EQ(Pixel(41, 5), kPixelBlack) << "the light controller draws it";
}

// --- par_parallax -----------------------------------------------------------------------------------

TEST_F(SceneObjectsTest, TheLayers_FollowTheCameraByTheirFactorAndWrapEverySpriteWidth) {
  ViewAtDesignSize();
  const Value wide = WhiteSprite(1, 64, 4);
  // The expected values follow cam_x plus the remainder of anchor_x - cam_x * (1 - factor) by the
  // width 64, where the remainder keeps its sign. For the last row: 0 - 130 * 0.5 = -65, remainder
  // -1, and 130 - 1 = 129.
  const struct {
    double cam_x, anchor_x, factor, expected_xx;
  } cases[] = {
      {0, 70, 1, 6},        // a non-negative anchor wrapped into [0, 64)
      {200, 70, 1, 206},    // moves with the camera
      {200, 70, 0.5, 170},  // half as far: -30 from the view stays within one width
      {130, 0, 0.5, 129},   // -65 wraps to -1 from the view's left
  };
  for (const auto& row : cases) {
    tsl::global[v_cam_x] = row.cam_x;
    world::CInstance* layer = Make(game::assets::par_parallax, row.anchor_x, 0,
                                   tsl::NewStruct({{v_sprite_index, wide}, {v_parallax_yfactor, 1}}));
    // The horizontal factor is set after creation and before the Draw event, which is where v_xx
    // is worked out.
    Set(layer, v_parallax_xfactor, row.factor);
    Event(layer, world::EventKind::Draw, 0);
    EXPECT_NEAR(Var(layer, v_xx).Real(), row.expected_xx, 1e-9) << row.cam_x << " " << row.factor;
  }
  world::CInstance* swamp =
      Make(game::assets::o_swamp_bg_01, 100, 50, tsl::NewStruct({{v_sprite_index, wide}}));
  EXPECT_DOUBLE_EQ(Var(swamp, v_parallax_xfactor).Real(), 0.9);
  Set(swamp, v_x, 400);
  EXPECT_EQ(Var(swamp, v_parallax_xoffset).Real(), 100) << "the anchor stays where it was made";
}

TEST_F(SceneObjectsTest, TheSeaLayers_RepeatAcrossFiveViewWidthsAndFillDownwards) {
  ViewAtDesignSize();
  const Value sea_art = WhiteSprite(1, 640, 100);
  world::CInstance* sea = Make(game::assets::par_ocean, 0, 0,
                               tsl::NewStruct({{v_sprite_index, sea_art}, {v_parallax_xfactor, 1}}));
  EXPECT_DOUBLE_EQ(Var(sea, v_parallax_yfactor).Real(), 0.8);
  Event(sea, world::EventKind::Draw, 0);
  // The art is as wide as the view, so five view widths are a scale of 5. Starting two widths to
  // the left, at -1280, it reaches 1920 and leaves two widths spare on either side of the view.
  EXPECT_DOUBLE_EQ(Var(sea, v_xscl).Real(), 5);
  EXPECT_DOUBLE_EQ(Var(sea, v_xx).Real(), -1280);
  // The view is 360 high and the art 100, which leaves 260: 1.5 + 2.6 = 4.1.
  EXPECT_DOUBLE_EQ(Var(sea, v_yscl).Real(), 1.5 + 260.0 / 100) << "the view's height past the sprite's";

  tsl::global[v_skill_tree_disable_draw] = true;
  // The camera moves so that a layer still being updated would get a new v_xx; the old value
  // proves that the draw was skipped.
  tsl::global[v_cam_x] = 300;
  Event(sea, world::EventKind::Draw, 0);
  EXPECT_DOUBLE_EQ(Var(sea, v_xx).Real(), -1280) << "hidden by the skill tree: nothing is updated";
}

TEST_F(SceneObjectsTest, TheIslandWater_KnowsWhetherItLiesBehindThePlayersLayer) {
  ViewAtDesignSize();
  const Value water_art = WhiteSprite(1, 64, 16);
  // The layer must exist before the water is made, because the comparison is already settled when
  // creation returns.
  t_layer_create(100, Value(std::string("inst_player")));
  const struct {
    double depth;
    // A larger depth lies further back. The row at 100 fixes the edge: water at the same depth as
    // the player's layer does not count as behind.
    bool behind;
  } cases[] = {{150, true}, {100, false}, {50, false}};
  for (const auto& row : cases) {
    world::CInstance* water =
        world::FindInstanceById(f_instance_create_depth(0, 0, row.depth, game::assets::o_island_water,
                                                        tsl::NewStruct({{v_sprite_index, water_art}}))
                                    .Int());
    EXPECT_EQ(bool(Var(water, v_is_water_behind)), row.behind) << row.depth;
    EXPECT_EQ(Var(water, v_parallax_width).Real(), 64) << "the layer's own set-up ran first";
  }
}

}  // namespace
