// The jellyfish's drawing on the headless renderer: a rainbow jellyfish draws through a surface of
// its sprite's size, kept between draws and made again once lost, and every draw leaves the
// surface target, the shader, the blend mode, the colour write mask and its position as found;
// the light colour follows the rarity; the Clean Up frees the surface.

#include <gtest/gtest.h>

#include "tests/game/Builtin_Names.h"
#include "tests/game/Ocean_Life_Fixture.h"
#include "tests/game/Shader_Assets.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

inline constinit tsl::Function t_surface_width_of{"surface_get_width"};
inline constinit tsl::Function t_surface_height_of{"surface_get_height"};
inline constinit tsl::Function t_target_surface{"surface_get_target"};
inline constinit tsl::Function t_free_surface{"surface_free"};
inline constinit tsl::Function t_current_shader{"shader_current"};
inline constinit tsl::Function t_colour_write{"gpu_get_colorwriteenable"};
inline constinit tsl::Function t_alpha_test{"gpu_get_alphatestenable"};

constexpr int32_t kRainbowColour = 0x12AB34;

class JellyfishDrawTest : public OceanLifeTest {
 protected:
  void SetUp() override {
    OceanLifeTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_surface_width_of, &t_surface_height_of, &t_target_surface,
                                       &t_free_surface, &t_current_shader, &t_gpu_get_blendmode,
                                       &t_colour_write, &t_gpu_get_fog, &t_alpha_test, &t_surface_exists})
                    .empty());
    m_shaders = LoadEmptyShaders();
    tsl::global[v_flashing_effects_amount] = 1;
    tsl::global[v_jellyfish_rainbow_color] = kRainbowColour;
    tsl::global[v_rainbow_jellyfish_sprite] = game::assets::s_player_bubble;
    tsl::global[v_time] = 0;
  }
  static void Event(world::CInstance* p_jellyfish, world::EventKind p_kind, int32_t p_subtype) {
    ASSERT_TRUE(world::PerformEventSafe(p_jellyfish, p_jellyfish, p_kind, p_subtype));
  }
  // The draw state a drawing must leave as it found it, as text (of the fog, whether it is on).
  static std::string DrawState() {
    return Json(tsl::NewArray({t_target_surface(), t_current_shader(), t_gpu_get_blendmode(),
                               t_colour_write(), t_gpu_get_fog()[0], t_alpha_test()}));
  }
  wad::WadFile m_shaders;
};

// Each rarity's light colour and drawing path; the rainbow one's surface made once, kept, and made
// again at the sprite's size once lost; the state as found after every draw, a bubble's included.
TEST_F(JellyfishDrawTest, EachRarity_DrawsItsPathAndLeavesTheDrawStateAsFound) {
  struct Case {
    int32_t rarity;
    Value light;
    bool on_surface;
  };
  const Case cases[] = {{0, -1, false}, {1, -1, false}, {2, 0x40E9FB, false}, {3, kRainbowColour, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rarity);
    world::CInstance* jellyfish = Make(game::assets::o_jellyfish_shallows_green, 300, 200);
    Set(jellyfish, v_jellyfish_type, c.rarity);
    Set(jellyfish, v_red_blink, 0.5);
    Set(jellyfish, v_bubble_white, 5);
    const std::string before = DrawState();
    // The body alone, then the body in its bubble with the overlay and the flash.
    for (const bool bubble : {false, true}) {
      SCOPED_TRACE(bubble ? "in its bubble" : "the body alone");
      Set(jellyfish, v_do_draw_bubble, bubble);
      Set(jellyfish, v_do_draw_bubble_overlay, bubble);
      Event(jellyfish, world::EventKind::Draw, 0);
      EXPECT_EQ(DrawState(), before);
      EXPECT_EQ(Var(jellyfish, v_x).Real(), 300);
      EXPECT_EQ(Var(jellyfish, v_y).Real(), 200);
    }
    EXPECT_TRUE(Var(jellyfish, v_light_color) == c.light);
    EXPECT_EQ(bool(Var(jellyfish, v_draw_on_surface)), c.on_surface);
    EXPECT_EQ(Var(jellyfish, v_bubble_white).Real(), 4) << "the bubble's flash counted down";
    const Value surface = Var(jellyfish, v_surf);
    EXPECT_EQ(bool(t_surface_exists(surface)), c.on_surface);
    if (!c.on_surface) continue;
    EXPECT_EQ(t_surface_width_of(surface).Real(), Var(jellyfish, v_sprite_width).Real());
    EXPECT_EQ(t_surface_height_of(surface).Real(), Var(jellyfish, v_sprite_height).Real());
    Event(jellyfish, world::EventKind::Draw, 0);
    EXPECT_TRUE(Var(jellyfish, v_surf) == surface) << "kept between draws";
    t_free_surface(surface);
    Event(jellyfish, world::EventKind::Draw, 0);
    EXPECT_TRUE(t_surface_exists(Var(jellyfish, v_surf))) << "made again once lost";
    EXPECT_EQ(DrawState(), before);
    const Value remade = Var(jellyfish, v_surf);
    Event(jellyfish, world::EventKind::CleanUp, 0);
    EXPECT_FALSE(t_surface_exists(remade)) << "the Clean Up frees it";
  }
}

}  // namespace
