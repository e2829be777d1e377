// Render states as pixels: blend modes, the alpha test, the depth and stencil tests, culling.
#include "runner/graphics/Graphics_Host.h"
#include "tests/gal/Gal_Fixture.h"

namespace {

using gal_test::kHeight;
using gal_test::kWidth;
using gal_test::Near;
using gal_test::Renderer;
using namespace graphics;

constexpr uint32_t kGrey = 0xFF404040;

void ClearFrame(Renderer& r, uint32_t p_colour) {
  r.graphics->targets.Clear(p_colour, 1.0f, 0, kClearColour | kClearDepthBit | kClearStencilBit);
}

// Source red 255, green 128, blue 0 at alpha 128 over opaque grey 64.
TEST(PipelineState, BlendModesMixSourceAndDestination) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  ASSERT_TRUE(r.graphics->BeginFrame());
  ClearFrame(r, kGrey);
  const struct {
    int mode;
    uint32_t expected;
  } cases[] = {
      {0, 0xBF2060A0},  // normal: 160, 96, 32; alpha 191
      {1, 0xFF4080C0},  // additive: 192, 128, 64; alpha saturates
      {2, 0xBF406080},  // maximum: 128, 96, 64; alpha 191
      {3, 0x7F402000},  // subtractive: 0, 32, 64; alpha 127
  };
  for (const auto& c : cases) {
    r.graphics->render_states.SetBlendMode(c.mode);
    r.Rectangle(static_cast<float>(8 * c.mode), 0, static_cast<float>(8 * c.mode + 8), 8, 0x800080FF);
  }
  for (const auto& c : cases) {
    const uint32_t pixel = r.Pixel(8 * c.mode + 4, 4);
    EXPECT_TRUE(Near(pixel, c.expected, 2)) << "mode " << c.mode << ": " << std::hex << pixel;
  }
}

TEST(PipelineState, AlphaTestDiscardsPixelsNotAboveTheReference) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  ASSERT_TRUE(r.graphics->BeginFrame());
  ClearFrame(r, kGrey);
  RenderStateManager& states = r.graphics->render_states;
  states.SetRenderState(kRsBlendEnable, 0);
  states.SetRenderState(kRsAlphaTest, 1);
  states.SetRenderState(kRsAlphaRef, 128);
  r.Rectangle(0, 0, 8, 8, 0x640000FF);    // alpha 100: discarded
  r.Rectangle(8, 0, 16, 8, 0x800000FF);   // alpha 128: not above the reference
  r.Rectangle(16, 0, 24, 8, 0xC80000FF);  // alpha 200: kept
  EXPECT_EQ(r.Pixel(4, 4), kGrey);
  EXPECT_EQ(r.Pixel(12, 4), kGrey);
  EXPECT_EQ(r.Pixel(20, 4), 0xC80000FFu);
  states.SetRenderState(kRsAlphaTest, 0);
  r.Rectangle(0, 8, 8, 16, 0x640000FF);
  EXPECT_EQ(r.Pixel(4, 12), 0x640000FFu);
}

// The nearer rectangle wins whatever the order; the depth buffer holds its depth.
TEST(PipelineState, DepthTestKeepsTheNearerSurface) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  ASSERT_TRUE(r.graphics->BeginFrame());
  ClearFrame(r, kGrey);
  RenderStateManager& states = r.graphics->render_states;
  states.SetRenderState(kRsDepthTest, 1);
  states.SetRenderState(kRsDepthWrite, 1);
  states.SetRenderState(kRsDepthFunc, 4);       // less or equal
  r.Rectangle(0, 0, 32, 16, 0xFF0000FF, -100);  // near, red
  r.Rectangle(16, 0, 48, 16, 0xFF00FF00, 100);  // far, green
  r.Rectangle(40, 0, 64, 16, 0xFFFF0000, 50);   // nearer than green, blue
  EXPECT_EQ(r.Pixel(20, 8), 0xFF0000FFu);
  EXPECT_EQ(r.Pixel(36, 8), 0xFF00FF00u);
  EXPECT_EQ(r.Pixel(44, 8), 0xFFFF0000u);
  const std::vector<float> depth = r.graphics->ReadDepthAsFloats(r.graphics->textures.WindowDepth());
  ASSERT_FALSE(depth.empty());
  // The view looks from z = -16000 with near 1 and far 32000.
  EXPECT_NEAR(depth[8 * kWidth + 20], (16000.0 - 100 - 1) / 31999.0, 1e-5);
  EXPECT_EQ(depth[20 * kWidth + 20], 1.0f);
}

// A rectangle marks the stencil without colour; a full-screen draw then shows only through it.
TEST(PipelineState, StencilMasksLaterDrawing) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  ASSERT_TRUE(r.graphics->BeginFrame());
  ClearFrame(r, kGrey);
  RenderStateManager& states = r.graphics->render_states;
  states.SetRenderState(kRsStencilEnable, 1);
  states.SetRenderState(kRsStencilFunc, 8);  // always
  states.SetRenderState(kRsStencilPass, 3);  // replace
  states.SetRenderState(kRsStencilRef, 1);
  states.SetRenderState(kRsColourWrite, 0);
  r.Rectangle(8, 8, 24, 24, 0xFF0000FF);
  states.SetRenderState(kRsColourWrite, 15);
  states.SetRenderState(kRsStencilFunc, 3);  // equal
  states.SetRenderState(kRsStencilPass, 1);  // keep
  r.Rectangle(0, 0, kWidth, kHeight, 0xFFFF0000);
  EXPECT_EQ(r.Pixel(4, 4), kGrey);
  EXPECT_EQ(r.Pixel(12, 12), 0xFFFF0000u);
  EXPECT_EQ(r.Pixel(23, 23), 0xFFFF0000u);
  EXPECT_EQ(r.Pixel(24, 24), kGrey);
}

// Cull mode 1 drops triangles that run clockwise on the screen, mode 2 the others.
TEST(PipelineState, CullModesFollowScreenWinding) {
  for (const bool clip_control_off : {false, true}) {
    SCOPED_TRACE(clip_control_off ? "clip control off" : "clip control on");
    GraphicsOptions options;
    options.device.disable_clip_control = clip_control_off;
    Renderer r("sdl", options);
    ASSERT_TRUE(r.Ready());
    ASSERT_TRUE(r.graphics->BeginFrame());
    for (const uint32_t cull : {0u, 1u, 2u}) {
      ClearFrame(r, kGrey);
      r.graphics->render_states.SetRenderState(kRsCullMode, cull);
      auto* v = static_cast<gal_test::PlainVertex*>(
          r.graphics->batch.AllocVerts(kPrimitiveTriangleList, nullptr, 16, 6));
      v[0] = {0, 0, 0, 0xFF0000FF};  // clockwise on screen: right, then down-left
      v[1] = {16, 0, 0, 0xFF0000FF};
      v[2] = {0, 16, 0, 0xFF0000FF};
      v[3] = {32, 0, 0, 0xFF00FF00};  // counter-clockwise on screen
      v[4] = {32, 16, 0, 0xFF00FF00};
      v[5] = {48, 0, 0, 0xFF00FF00};
      EXPECT_EQ(r.Pixel(2, 2), cull == 1 ? kGrey : 0xFF0000FFu) << "cull " << cull;
      EXPECT_EQ(r.Pixel(34, 2), cull == 2 ? kGrey : 0xFF00FF00u) << "cull " << cull;
    }
  }
}

}  // namespace
