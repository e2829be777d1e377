// Sprites painted by sparkles, in-process on a real renderer: the painting ends a sparkle once its
// whole drawing lies beyond an edge of the frame (it can no longer show in any frame), and keeps
// one that still reaches into it.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/world/Collision_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// The test's sparkle: a white square of kSparkle pixels about its centre, so that its drawing
// reaches hypot(4, 4) from its place.
constexpr int32_t kSparkle = 8;
constexpr double kSparkleReach = 5.656854249492381;

// The sparkles' places when drawn, and where the teleporting step puts them (relative to the
// frame's centre). Both are compiled functions, as the game's methods are, so that the painting
// binds them to each sparkle.
std::vector<std::pair<float, float>> g_drawn;
float g_place_x = 0, g_place_y = 0;
script::RValue& RecordSparkleDraw(script::VVObjectBase* p_self, script::VVObjectBase*,
                                  script::RValue& r_result, int, script::RValue**) {
  if (p_self == nullptr) {
    ADD_FAILURE() << "the draw method runs with its sparkle as self";
    return r_result;
  }
  const auto* sparkle = static_cast<const world::CInstance*>(p_self);
  g_drawn.emplace_back(sparkle->x, sparkle->y);
  return r_result;
}
script::RValue& PlaceSparkle(script::VVObjectBase* p_self, script::VVObjectBase*, script::RValue& r_result,
                             int, script::RValue**) {
  if (p_self == nullptr) {
    ADD_FAILURE() << "the step method runs with its sparkle as self";
    return r_result;
  }
  static_cast<world::CInstance*>(p_self)->SetPosition(g_place_x, g_place_y);
  return r_result;
}

class PaintedSpriteTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  PaintedSpriteTest() { m_instance_variables = true; }
  void SetUp() override {
    GameTestOn::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_instance_number}).empty());
    m_renderer = std::make_unique<gal_test::Renderer>("sdl");
    ASSERT_TRUE(m_renderer->Ready());
    ASSERT_TRUE(m_renderer->graphics->BeginFrame());
    // The sprites before the sparkle are shapes without pixels; the sparkle is drawn.
    while (AddSprite({}) < game::assets::s_hud_title_sparkle - 1) {
    }
    const Value surface = f_surface_create(kSparkle, kSparkle);
    f_surface_set_target(surface);
    f_draw_clear_alpha(0xFFFFFF, 1);
    f_surface_reset_target();
    ASSERT_EQ(f_sprite_create_from_surface(surface, 0, 0, kSparkle, kSparkle, false, false, kSparkle / 2,
                                           kSparkle / 2)
                  .Real(),
              game::assets::s_hud_title_sparkle);
    f_surface_free(surface);
    LoadGame();
    g_drawn.clear();
  }
  void TearDown() override {
    GameTestOn::TearDown();
    m_renderer.reset();
  }
  std::unique_ptr<gal_test::Renderer> m_renderer;
};

// A sparkle put at a place after its first step: beyond an edge by its whole reach it ends then
// and is drawn only in the frame of its spawning; one that still reaches into the frame is kept.
TEST_F(PaintedSpriteTest, ASparkleEnds_OnlyWhenItsWholeDrawingIsBeyondAnEdge) {
  constexpr int32_t kSmall = 16;
  const double edge = kSmall / 2 + kSparkleReach;
  const struct {
    double x, y;
    bool ends;
  } cases[] = {{0, 0, false},         {-edge - 0.1, 0, true}, {-edge + 0.1, 0, false},
               {edge + 0.1, 0, true}, {edge - 0.1, 0, false}, {0, -edge - 0.1, true},
               {0, edge + 0.1, true}, {0, edge - 0.1, false}};
  for (const auto& place : cases) {
    g_place_x = float(place.x);
    g_place_y = float(place.y);
    g_drawn.clear();
    // Two frames: at the 97th and 98th steps, one sparkle spawned a step.
    Run(tsl_Script_skill_sprite_create, 0, tsl::Method(PlaceSparkle, nullptr),
        tsl::Method(RecordSparkleDraw, nullptr), 98, kSmall, kSmall, false);
    EXPECT_EQ(g_drawn.size(), place.ends ? 2u : 97u + 98u) << "placed at " << place.x << "," << place.y;
    EXPECT_EQ(t_instance_number(game::assets::o_vfx).Real(), 0) << "no sparkle left in the room";
  }
}

}  // namespace
