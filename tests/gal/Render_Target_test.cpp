// The render-target stack, drawing into surfaces, freeing them, and the matrix table.
#include "runner/graphics/Graphics_Host.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/host/Log_Capture.h"

namespace {

using gal_test::kWidth;
using gal_test::Renderer;
using namespace graphics;

// Eight levels are the stack's limit: the refused ninth push returns false and leaves TopLevel at
// 8.
TEST(RenderTargets, EightPushesFitAndTheNinthIsRefused) {
  Renderer r("null");
  ASSERT_TRUE(r.Ready());
  for (int push = 1; push <= 8; ++push) EXPECT_TRUE(r.graphics->targets.PushRenderTarget()) << push;
  EXPECT_FALSE(r.graphics->targets.PushRenderTarget());
  EXPECT_EQ(r.graphics->targets.TopLevel(), 8);
  // Ten pops meet eight pushes. The last two find an empty stack, yet still return true, and the
  // level stops at 0 instead of going negative.
  for (int pop = 0; pop < 10; ++pop) EXPECT_TRUE(r.graphics->targets.RestoreRenderTarget());
  EXPECT_EQ(r.graphics->targets.TopLevel(), 0);
  EXPECT_FALSE(r.graphics->targets.SetRenderTarget(4, nullptr, nullptr));
}

TEST(RenderTargets, SurfaceDrawsIntoItsOwnTextureAndIsGuardedWhileSet) {
  host::testing_support::LogCapture log;
  // The GL device is needed because the test reads back a drawn rectangle, and the headless device
  // draws no triangles.
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  GPUTexture* surface =
      r.graphics->textures.CreateTexture(32, 16, 0, kCreateNoCpuCopy | kCreateTarget, kFormatRgba8);
  ASSERT_TRUE(r.graphics->BeginFrame());
  r.graphics->targets.Clear(0xFF000000, 1.0f, 0, kClearColour);
  ASSERT_TRUE(r.graphics->targets.PushRenderTarget());
  ASSERT_TRUE(r.graphics->targets.SetRenderTarget(0, surface, nullptr));
  // The view is set to the surface's own 32 x 16, so one drawing unit covers one texel and the
  // rectangle fills texels 0 to 7 both ways.
  r.graphics->SetViewport(0, 0, 32, 16);
  r.graphics->SetViewRectangle(0, 0, 32, 16, 0);
  r.graphics->targets.Clear(0xFFFF0000, 1.0f, 0, kClearColour);
  r.Rectangle(0, 0, 8, 8, 0xFF0000FF);

  // While the surface is target 0, binding it for sampling is refused: the message is logged and
  // stage 1 stays null.
  r.graphics->textures.BindTexture(1, surface, false);
  EXPECT_EQ(log.CountOf("Trying to set texture that is also bound as surface - bailing...\n"), 1u);
  EXPECT_EQ(r.graphics->textures.StageTexture(1), nullptr);
  r.graphics->textures.FreeTexture(surface);
  EXPECT_EQ(log.CountOf("Cannot free this surface - call surface_reset_target before calling surface_free"),
            1u);

  EXPECT_TRUE(r.graphics->targets.RestoreRenderTarget());
  r.graphics->SetViewport(0, 0, gal_test::kWidth, gal_test::kHeight);
  r.graphics->SetViewRectangle(0, 0, gal_test::kWidth, gal_test::kHeight, 0);
  const std::vector<uint8_t> bytes = r.graphics->ReadTextureRect(surface, 0, 0, 32, 16);
  ASSERT_EQ(bytes.size(), 32u * 16u * 4u);
  std::vector<uint32_t> texels(32 * 16);
  std::memcpy(texels.data(), bytes.data(), bytes.size());
  // Texel (1, 1) lies inside the 8 x 8 rectangle; texel (20, 10) lies outside it and keeps the
  // clear colour.
  EXPECT_EQ(texels[1 * 32 + 1], 0xFF0000FFu);
  EXPECT_EQ(texels[10 * 32 + 20], 0xFFFF0000u);
  EXPECT_EQ(r.Pixel(1, 1), 0xFF000000u);  // the frame was not drawn into

  // The surface drawn onto the frame.
  const float corners[8] = {32, 0, 64, 0, 64, 16, 32, 16};
  const uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  r.graphics->render_states.SetStagePreset(false);
  r.graphics->AddTexturedQuad(surface, corners, 0, 0, 1, 1, white);
  // The quad starts at x = 32 and is not scaled, so frame pixels 33 and 52 show surface columns 1
  // and 20, the texels checked above.
  EXPECT_EQ(r.Pixel(33, 1), 0xFF0000FFu);
  EXPECT_EQ(r.Pixel(52, 10), 0xFFFF0000u);
  r.graphics->textures.FreeTexture(surface);  // no longer a target: freed without a message
  EXPECT_EQ(log.CountOf("Cannot free this surface"), 1u);
}

TEST(RenderTargets, MatrixProductsFollowEverySetter) {
  Renderer r("null");
  ASSERT_TRUE(r.Ready());
  // Vectors are rows multiplied from the left, so this matrix takes x to 2x + 5. Not being the
  // identity, it has to show up in both products.
  Matrix44 world = Matrix44::Identity();
  world.m[12] = 5;
  world.m[0] = 2;
  RenderTargets& targets = r.graphics->targets;
  // Taking the flag also clears it. This call drops any change left by the set-up, so the next one
  // reports on the world matrix alone.
  targets.TakeViewChanged();
  targets.SetMatrix(kMatrixWorld, world);
  EXPECT_FALSE(targets.TakeViewChanged());
  EXPECT_EQ(targets.GetMatrix(kMatrixWorldView), world * targets.GetMatrix(kMatrixView));
  EXPECT_EQ(targets.GetMatrix(kMatrixWorldViewProjection),
            world * targets.GetMatrix(kMatrixView) * targets.GetMatrix(kMatrixProjection));
  r.graphics->SetViewRectangle(10, 20, 30, 40, 0);
  EXPECT_TRUE(targets.TakeViewChanged());
  EXPECT_EQ(targets.GetMatrix(kMatrixWorldViewProjection),
            world * targets.GetMatrix(kMatrixView) * targets.GetMatrix(kMatrixProjection));
  // The view rectangle maps its corners to the corners of clip space, top row up.
  float corner[4] = {10, 20, 0, 1};
  float clip[4];
  TransformRow(targets.GetMatrix(kMatrixView) * targets.GetMatrix(kMatrixProjection), corner, clip);
  EXPECT_NEAR(clip[0], -1.0f, 1e-4);
  EXPECT_NEAR(clip[1], 1.0f, 1e-4);
}

}  // namespace
