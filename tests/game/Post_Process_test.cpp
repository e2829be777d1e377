// The controller's Post-Draw on a real frame with the demo's own shaders: the application surface
// (translucent in places, as translucent sprites leave it) stretched over the window cleared in
// Pre-Draw, at saturations below and at 1, with and without aberration and the light surface's
// darkening, at full draw alpha (drawn without blending) and at half (blended): every pixel is
// the one that drawing it through the full post-processing shader, blended over the cleared
// window, gives, also where the controller picked a lighter shader for it, and the pass leaves
// blending and every channel's writing on as it found them. Before the game has run for a moment
// the pass writes no pixel (it is drawn through an empty scissor, to have the rasteriser's code
// made early) and leaves the scissor as it was. Every shader is compiled afresh, as on a
// machine's first run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runner/graphics/Graphics.h"
#include "runner/graphics/Graphics_Host.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Shader_Assets.h"
#include "tests/game/Test_Colours.h"
#include "tests/support/Test_Paths.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

inline constinit tsl::Function t_surface_get_texture{"surface_get_texture"};
inline constinit tsl::Function t_draw_set_alpha{"draw_set_alpha"};
inline constinit tsl::Function t_draw_rectangle_colour{"draw_rectangle_colour"};
inline constinit tsl::Function t_draw_surface_stretched{"draw_surface_stretched"};
inline constinit tsl::Function t_shader_get_uniform{"shader_get_uniform"};
inline constinit tsl::Function t_shader_set_uniform_f{"shader_set_uniform_f"};
inline constinit tsl::Function t_texture_get_texel_width{"texture_get_texel_width"};
inline constinit tsl::Function t_texture_get_texel_height{"texture_get_texel_height"};
inline constinit tsl::Function t_gpu_get_blendenable{"gpu_get_blendenable"};
inline constinit tsl::Function t_gpu_get_colourwriteenable{"gpu_get_colourwriteenable"};
inline constinit tsl::Function t_gpu_get_scissor{"gpu_get_scissor"};
inline constinit tsl::Function t_gpu_set_scissor{"gpu_set_scissor"};

constexpr int32_t kPreDraw = 76, kPostDraw = 77;
// The application surface is half the window's size each way, so the pass stretches it.
constexpr int32_t kSurfaceWidth = gal_test::kWidth / 2, kSurfaceHeight = gal_test::kHeight / 2;
constexpr double kSaturation = 0.7, kDarken = 0.6;
constexpr int32_t kTeal = 0xC08040, kPurple = 0x802060, kOrange = 0x2080F0;
// The controller scales the aberration by the window's whole-number zoom of the 640 x 360 base
// picture (none in the test's small window) and by a quarter: at this size, 2 texels apart.
constexpr int32_t kAberrationWindowWidth = 640, kAberrationWindowHeight = 360;
constexpr double kAberration = 2, kAberrationAmount = 4, kAberrationTexels = 2;

struct PassCase {
  const char* name;
  double saturation;
  bool aberration;
  bool lit;
  size_t fewest_colours;  // in the picture the window shows (only the striped corner with aberration)
};
const PassCase kPassCases[] = {
    {"saturation below 1", kSaturation, false, false, 8},
    {"full saturation", 1, false, false, 8},
    {"full saturation with aberration", 1, true, false, 3},
    {"full saturation with the light surface", 1, false, true, 8},
    {"saturation below 1 with the light surface", kSaturation, false, true, 8},
};

class PostProcessTest : public GameTest {
 protected:
  PostProcessTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_surface_create,
                                       &t_surface_set_target,
                                       &t_surface_reset_target,
                                       &t_surface_get_texture,
                                       &t_draw_clear_alpha,
                                       &t_draw_set_alpha,
                                       &t_draw_rectangle_colour,
                                       &t_draw_surface_stretched,
                                       &t_shader_set,
                                       &t_shader_reset,
                                       &t_shader_get_uniform,
                                       &t_shader_set_uniform_f,
                                       &t_shader_get_sampler_index,
                                       &t_texture_set_stage,
                                       &t_texture_get_texel_width,
                                       &t_texture_get_texel_height,
                                       &t_gpu_get_blendenable,
                                       &t_gpu_get_colourwriteenable,
                                       &t_gpu_get_scissor,
                                       &t_gpu_set_scissor})
                    .empty());
    // Every shader compiled afresh: the software rasteriser compiles a program read back from the
    // disk's shader cache to other fast-path code than the same program linked in this process, so
    // a picture taken over a warm cache hangs on what earlier runs left there.
    if (const char* earlier = std::getenv("MESA_SHADER_CACHE_DISABLE")) m_earlier_cache_disable = earlier;
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    m_renderer = std::make_unique<gal_test::Renderer>("sdl");
    ASSERT_TRUE(m_renderer->Ready());
    ASSERT_TRUE(m_renderer->graphics->BeginFrame());
    LoadGame();
    m_shader_bytes = LoadDataFileShaders(test_paths::kDemoData);
    const graphics::ShaderTable& shaders = m_renderer->graphics->shaders;
    ASSERT_TRUE(shaders.Exists(game::assets::sh_post_process) &&
                shaders.Exists(game::assets::sh_post_process_plain));
    for (const game::CodeEntry& entry : game::CodeTable())
      if (entry.kind == game::CodeKind::GlobalScript) tsl::Call(entry.function);
    graphics::SurfaceTable& surfaces = m_renderer->graphics->surfaces;
    surfaces.application_surface =
        surfaces.Create(kSurfaceWidth, kSurfaceHeight, -1, graphics::kSurfaceRgba8);
    surfaces.application_width = kSurfaceWidth;
    surfaces.application_height = kSurfaceHeight;
    const Value picture = surfaces.application_surface;
    // A part-translucent teal, and over its right half a blend of three colours at half alpha;
    // in its top-left corner, which alone a window of the base size shows, columns of one texel
    // in turn purple and orange, which red and blue taken apart change.
    Paint(picture, kTeal, 0.6, [] {
      t_draw_set_alpha(0.5);
      t_draw_rectangle_colour(kSurfaceWidth / 2, 0, kSurfaceWidth, kSurfaceHeight, kPurple, kOrange,
                              kScriptWhite, kPurple, false);
      t_draw_set_alpha(1);
      for (int32_t x = 0; x < 8; ++x) {
        const int32_t colour = x % 2 == 0 ? kPurple : kOrange;
        t_draw_rectangle_colour(x, 0, x + 0.99, 3, colour, colour, colour, colour, false);
      }
    });
    m_light = t_surface_create(kSurfaceWidth, kSurfaceHeight);
    Paint(m_light, kScriptBlack, 1, [] {
      t_draw_rectangle_colour(0, 0, kSurfaceWidth, kSurfaceHeight / 2, kOrange, kScriptWhite, kTeal, kPurple,
                              false);
    });
    m_control = Spawn(game::assets::o_control);
    tsl::global[v_game_initialized] = true;
    tsl::global[v_is_itchio] = false;
    tsl::global[v_aberration] = 0;
    tsl::global[v_aberration_amount] = 1;
    tsl::global[v_saturation] = kSaturation;
    tsl::global[v_light_darken_amount] = kDarken;
    tsl::global[v_light_darken_color] = kPurple;
  }
  void TearDown() override {
    GameTest::TearDown();
    m_renderer.reset();
    if (m_earlier_cache_disable)
      ::setenv("MESA_SHADER_CACHE_DISABLE", m_earlier_cache_disable->c_str(), 1);
    else
      ::unsetenv("MESA_SHADER_CACHE_DISABLE");
  }
  template <class Draw>
  static void Paint(const Value& p_surface, int32_t p_colour, double p_alpha, Draw&& p_draw) {
    t_surface_set_target(p_surface);
    t_draw_clear_alpha(p_colour, p_alpha);
    p_draw();
    t_surface_reset_target();
  }
  static void Event(world::CInstance* p_instance, int32_t p_subtype) {
    ASSERT_TRUE(world::PerformEventSafe(p_instance, p_instance, world::EventKind::Draw, p_subtype));
  }
  static void Uniform(int32_t p_shader, const char* p_name, double p_value) {
    t_shader_set_uniform_f(t_shader_get_uniform(p_shader, p_name), p_value);
  }
  // The pass drawn over the window cleared to transparent black, with blending, through the full
  // post-processing shader with the case's uniforms.
  void DrawReference(const PassCase& p_case) {
    t_draw_clear_alpha(kScriptBlack, 0);
    const Value picture = m_renderer->graphics->surfaces.application_surface;
    const int32_t width = p_case.aberration ? kAberrationWindowWidth : gal_test::kWidth;
    const int32_t height = p_case.aberration ? kAberrationWindowHeight : gal_test::kHeight;
    const int32_t shader = game::assets::sh_post_process;
    t_shader_set(shader);
    const Value texture = t_surface_get_texture(picture);
    t_shader_set_uniform_f(t_shader_get_uniform(shader, "u_texel"), t_texture_get_texel_width(texture),
                           t_texture_get_texel_height(texture));
    Uniform(shader, "u_saturation", p_case.saturation);
    Uniform(shader, "u_aberration", p_case.aberration ? kAberrationTexels : 0);
    Uniform(shader, "u_light_darken", p_case.lit ? kDarken : -1);
    t_shader_set_uniform_f(t_shader_get_uniform(shader, "u_light_darken_color"), 0x60 / 255.0, 0x20 / 255.0,
                           0x80 / 255.0);
    t_texture_set_stage(t_shader_get_sampler_index(shader, "light_texture"), t_surface_get_texture(m_light));
    t_draw_surface_stretched(picture, 0, 0, width, height);
    t_shader_reset();
  }

  [[nodiscard]] graphics::BatchStatistics Statistics() const {
    return m_renderer->graphics->batch.Statistics();
  }

  std::unique_ptr<gal_test::Renderer> m_renderer;
  std::vector<uint8_t> m_shader_bytes;
  Value m_light;
  world::CInstance* m_control = nullptr;
  std::optional<std::string> m_earlier_cache_disable;  // the environment's value before the test
};

TEST_F(PostProcessTest, ThePassDrawsWhatBlendingTheFullShaderOverTheClearedWindowDraws) {
  for (const PassCase& pass : kPassCases) {
    if (pass.aberration) m_renderer->window->SetClientSize(kAberrationWindowWidth, kAberrationWindowHeight);
    for (const double alpha : {1.0, 0.5}) {
      SCOPED_TRACE(std::string(pass.name) + ", draw alpha " + std::to_string(alpha));
      tsl::global[v_saturation] = pass.saturation;
      tsl::global[v_aberration] = pass.aberration ? kAberration : 0;
      tsl::global[v_aberration_amount] = kAberrationAmount;
      tsl::global[v_light_surf] = pass.lit ? m_light : Value(-1);
      t_draw_set_alpha(alpha);
      const uint64_t white_before = Statistics().white_batches;
      Event(m_control, kPreDraw);
      Event(m_control, kPostDraw);
      EXPECT_TRUE(bool(t_gpu_get_blendenable()));
      const Value writes = t_gpu_get_colourwriteenable();
      for (int32_t channel = 0; channel < 4; ++channel)
        EXPECT_TRUE(bool(writes[channel])) << "channel " << channel << " left unwritten by the pass";
      const std::vector<uint32_t> drawn = m_renderer->Frame();
      // Only the opaque pass that changes no colour is the built-in shader's texel copy.
      const bool copy = pass.saturation == 1 && !pass.aberration && !pass.lit && alpha == 1;
      EXPECT_EQ(Statistics().white_batches, white_before + (copy ? 1 : 0));
      DrawReference(pass);
      EXPECT_EQ(drawn, m_renderer->Frame());
      t_draw_set_alpha(1);
      EXPECT_GE(std::set<uint32_t>(drawn.begin(), drawn.end()).size(), pass.fewest_colours)
          << "a picture of many colours";
    }
    if (pass.aberration) m_renderer->window->SetClientSize(gal_test::kWidth, gal_test::kHeight);
  }
}

TEST_F(PostProcessTest, BeforeTheGameHasRunForAMomentThePassWritesNoPixel) {
  struct ScissorCase {
    const char* name;
    int32_t x, y, w, h;  // the scissor the pass finds
  };
  const ScissorCase scissors[] = {{"the whole window", 0, 0, gal_test::kWidth, gal_test::kHeight},
                                  {"a corner", 2, 3, 10, 7}};
  const PassCase& plain = kPassCases[0];
  const PassCase& copy = kPassCases[1];
  tsl::global[v_game_initialized] = false;
  tsl::global[v_light_surf] = -1;  // as the controller's Create leaves it
  for (const PassCase* pass : {&plain, &copy})
    for (const ScissorCase& scissor : scissors) {
      SCOPED_TRACE(std::string(pass->name) + ", " + scissor.name);
      tsl::global[v_saturation] = pass->saturation;
      t_gpu_set_scissor(scissor.x, scissor.y, scissor.w, scissor.h);
      const graphics::BatchStatistics before = Statistics();
      Event(m_control, kPreDraw);
      Event(m_control, kPostDraw);
      const Value kept = t_gpu_get_scissor();
      EXPECT_EQ(Value(kept[v_x]).Int(), scissor.x);
      EXPECT_EQ(Value(kept[v_y]).Int(), scissor.y);
      EXPECT_EQ(Value(kept[v_w]).Int(), scissor.w);
      EXPECT_EQ(Value(kept[v_h]).Int(), scissor.h);
      t_gpu_set_scissor(0, 0, gal_test::kWidth, gal_test::kHeight);
      const std::vector<uint32_t> drawn = m_renderer->Frame();
      // The pass is drawn all the same, through the empty scissor, with the shader it will be
      // shown with.
      EXPECT_EQ(Statistics().batches, before.batches + 1);
      EXPECT_EQ(Statistics().white_batches, before.white_batches + (pass == &copy ? 1 : 0));
      ASSERT_FALSE(drawn.empty());
      EXPECT_EQ(std::set<uint32_t>(drawn.begin(), drawn.end()), std::set<uint32_t>{0})
          << "only the transparent black of Pre-Draw's clear";
    }
}

}  // namespace
