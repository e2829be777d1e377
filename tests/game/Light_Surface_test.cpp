// The light surface (o_light_control) on a real frame: the room's darkening published at
// creation, the surface made at the application surface's size and cleared to opaque black, the
// lights added to it where the camera sees them (overlapping lights adding up), nothing without
// the light surface switch, and the surface freed with the instance.

#include <gtest/gtest.h>

#include <memory>

#include "runner/graphics/Graphics.h"
#include "runner/graphics/Graphics_Host.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Test_Colours.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

inline constinit tsl::Function t_surface_get_width{"surface_get_width"};

constexpr int32_t kGreen = 0x00FF00;
constexpr int32_t kLightSize = 8;

class LightSurfaceTest : public GameTest {
 protected:
  LightSurfaceTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_surface_create, &t_surface_set_target, &t_surface_reset_target,
                                       &t_surface_exists, &t_surface_get_width, &t_surface_getpixel_ext,
                                       &t_draw_clear_alpha, &t_sprite_create_from_surface})
                    .empty());
    m_renderer = std::make_unique<gal_test::Renderer>("sdl");
    ASSERT_TRUE(m_renderer->Ready());
    ASSERT_TRUE(m_renderer->graphics->BeginFrame());
    LoadGame();
    for (const game::CodeEntry& entry : game::CodeTable())
      if (entry.kind == game::CodeKind::GlobalScript) tsl::Call(entry.function);
    // The frame's application surface, as the room draw makes it.
    graphics::SurfaceTable& surfaces = m_renderer->graphics->surfaces;
    surfaces.application_surface =
        surfaces.Create(gal_test::kWidth, gal_test::kHeight, -1, graphics::kSurfaceRgba8);
    surfaces.application_width = gal_test::kWidth;
    surfaces.application_height = gal_test::kHeight;
    // A white square to light with; the camera sees half the surface's size from (100, 50).
    const Value square = t_surface_create(kLightSize, kLightSize);
    t_surface_set_target(square);
    t_draw_clear_alpha(kScriptWhite, 1);
    t_surface_reset_target();
    m_light_sprite = t_sprite_create_from_surface(square, 0, 0, kLightSize, kLightSize, false, false, 0, 0);
    tsl::global[v_has_light_surf] = true;
    tsl::global[v_light_surf] = -1;
    tsl::global[v_cam_x] = 100;
    tsl::global[v_cam_y] = 50;
    tsl::global[v_camera_width] = gal_test::kWidth / 2;
    tsl::global[v_camera_height] = gal_test::kHeight / 2;
    tsl::global[v_camera_size] = 1;
  }
  void TearDown() override {
    GameTest::TearDown();
    m_renderer.reset();
  }
  world::CInstance* Make(int32_t p_object, double p_x = 0, double p_y = 0) {
    return world::FindInstanceById(f_instance_create_depth(p_x, p_y, 0, p_object).Int());
  }
  // A light at (p_x, p_y) of the colour, the white square as its sprite.
  void Light(double p_x, double p_y, int32_t p_colour) {
    const tsl::Holder light(Make(game::assets::par_light, p_x, p_y));
    light[v_light_sprite] = m_light_sprite;
    light[v_light_color] = p_colour;
  }
  static void Event(world::CInstance* p_instance, world::EventKind p_kind, int32_t p_subtype) {
    ASSERT_TRUE(world::PerformEventSafe(p_instance, p_instance, p_kind, p_subtype));
  }
  // One frame of the controller's lights: Draw, then Draw End.
  static void DrawLights(world::CInstance* p_control) {
    Event(p_control, world::EventKind::Draw, 0);
    Event(p_control, world::EventKind::Draw, 73);
  }
  static uint32_t LightPixel(int32_t p_x, int32_t p_y) {
    return uint32_t(t_surface_getpixel_ext(tsl::global[v_light_surf], p_x, p_y).Real());
  }

  std::unique_ptr<gal_test::Renderer> m_renderer;
  Value m_light_sprite;
};

TEST_F(LightSurfaceTest, ARoomsDefaultsPublishNoDarkeningAndItsDepthIsSet) {
  tsl::global[v_light_darken_amount] = 0.7;
  tsl::global[v_light_darken_color] = kScriptRed;
  world::CInstance* control = Make(game::assets::o_light_control);
  EXPECT_EQ(Global(v_light_darken_amount).Real(), 0);
  EXPECT_EQ(Global(v_light_darken_color).Real(), 0);
  EXPECT_EQ(Value(tsl::Holder(control)[v_depth]).Real(), -12000);
}

TEST_F(LightSurfaceTest, LightsAddUpOnAnOpaqueBlackSurfaceWhereTheCameraSeesThem) {
  world::CInstance* control = Make(game::assets::o_light_control);
  Light(100, 50, kScriptRed);                             // the camera's top-left corner
  Light(100, 50, kGreen);                                 // on top of it: the colours add
  Light(100 + gal_test::kWidth / 2 - 1, 50, kScriptRed);  // at the camera's right edge
  DrawLights(control);
  ASSERT_TRUE(t_surface_exists(Global(v_light_surf)));
  EXPECT_EQ(t_surface_get_width(Global(v_light_surf)).Real(), gal_test::kWidth)
      << "the application surface's size";
  // Drawn at twice the size: the surface is twice the camera's view.
  EXPECT_EQ(LightPixel(2, 2), 0xFF00FFFFu) << "red and green add to yellow";
  EXPECT_EQ(LightPixel(2 * kLightSize - 2, 2 * kLightSize - 2), 0xFF00FFFFu);
  EXPECT_EQ(LightPixel(2 * kLightSize + 2, 2), 0xFF000000u) << "unlit: opaque black";
  EXPECT_EQ(LightPixel(gal_test::kWidth - 1, 1), 0xFF0000FFu) << "the light at the view's right edge";
  EXPECT_EQ(LightPixel(gal_test::kWidth / 2, gal_test::kHeight - 1), 0xFF000000u);

  // The next frame starts from black again, with only the lights there are then.
  tsl::global[v_cam_x] = 0;
  DrawLights(control);
  EXPECT_EQ(LightPixel(2, 2), 0xFF000000u) << "the lights moved out of this corner";
}

TEST_F(LightSurfaceTest, WithoutTheSwitchNoSurfaceIsMadeAndNothingDrawn) {
  tsl::global[v_has_light_surf] = false;
  world::CInstance* control = Make(game::assets::o_light_control);
  Light(100, 50, kScriptRed);
  DrawLights(control);
  EXPECT_EQ(Global(v_light_surf).Real(), -1);
}

TEST_F(LightSurfaceTest, ALostSurfaceIsMadeAgainAndCleanUpFreesIt) {
  world::CInstance* control = Make(game::assets::o_light_control);
  DrawLights(control);
  const Value first = Global(v_light_surf);
  ASSERT_TRUE(t_surface_exists(first));
  tsl::global[v_light_surf] = -1;  // forgotten, as the controller's reset leaves it
  EXPECT_EQ(Global(v_light_surf).Real(), -1);
  DrawLights(control);
  const Value again = Global(v_light_surf);
  EXPECT_TRUE(t_surface_exists(again));
  f_instance_destroy(int64_t(control->id));
  EXPECT_EQ(Global(v_light_surf).Real(), -1);
  EXPECT_FALSE(t_surface_exists(again)) << "freed with the instance";
}

}  // namespace
