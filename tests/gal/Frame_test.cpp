// Clearing and drawing into the frame, read back with rows top-down, on both backends and with
// the clip-control fallback.
#include "runner/graphics/Graphics_Host.h"
#include "tests/gal/Gal_Fixture.h"

namespace {

using gal_test::kHeight;
using gal_test::kWidth;
using gal_test::Renderer;
using graphics::kClearColour;
using graphics::kClearDepthBit;
using graphics::kClearStencilBit;

constexpr uint32_t kBackground = 0xFF302010;
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kGreen = 0xFF00FF00;

// The same picture with and without the platform's clip control: rows stay top-down.
TEST(Frame, TrianglesLandTopDownWithAndWithoutClipControl) {
  for (const bool clip_control_off : {false, true}) {
    SCOPED_TRACE(clip_control_off ? "clip control off" : "clip control on");
    graphics::GraphicsOptions options;
    options.device.disable_clip_control = clip_control_off;
    Renderer r("sdl", options);
    ASSERT_TRUE(r.Ready());
    EXPECT_EQ(r.graphics->Device()->HasFeature(gal::Feature::ClipControl), !clip_control_off);
    ASSERT_TRUE(r.graphics->BeginFrame());
    r.graphics->targets.Clear(kBackground, 1.0f, 0, kClearColour | kClearDepthBit);
    r.Rectangle(0, 0, 16, 8, kRed);
    r.Rectangle(48, 24, 64, 32, kGreen);
    const std::vector<uint32_t> frame = r.Frame();
    ASSERT_EQ(frame.size(), static_cast<size_t>(kWidth * kHeight));
    EXPECT_EQ(frame[0], kRed);
    EXPECT_EQ(frame[7 * kWidth + 15], kRed);
    EXPECT_EQ(frame[8 * kWidth + 15], kBackground);
    EXPECT_EQ(frame[7 * kWidth + 16], kBackground);
    EXPECT_EQ(frame[31 * kWidth + 63], kGreen);
    EXPECT_EQ(frame[23 * kWidth + 63], kBackground);
    EXPECT_EQ(frame[16 * kWidth + 32], kBackground);
    EXPECT_TRUE(r.graphics->PresentFrame(true));
  }
}

// A direct clear keeps colour and alpha exactly, on the GPU and on the headless device.
TEST(Frame, DirectClearKeepsColourAndAlphaOnEveryBackend) {
  for (const char* backend : {"sdl", "null"}) {
    SCOPED_TRACE(backend);
    Renderer r(backend);
    ASSERT_TRUE(r.Ready());
    ASSERT_TRUE(r.graphics->BeginFrame());
    r.graphics->targets.Clear(0x800000FF, 1.0f, 0, kClearColour);
    EXPECT_EQ(r.Pixel(0, 0), 0x800000FFu);
    EXPECT_EQ(r.Pixel(kWidth - 1, kHeight - 1), 0x800000FFu);
    EXPECT_EQ(r.graphics->targets.LastClearColour(), 0x800000FFu);
    EXPECT_TRUE(r.graphics->PresentFrame(true));
    EXPECT_EQ(r.graphics->display.PresentCount(), 1u);
  }
}

// With a viewport over half the target the clear draws a quad: only that half changes, and a
// depth-only clear leaves colour alone.
TEST(Frame, ClearWithAPartialViewportChangesOnlyTheViewport) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  ASSERT_TRUE(r.graphics->BeginFrame());
  r.graphics->targets.Clear(kBackground, 1.0f, 0, kClearColour | kClearDepthBit | kClearStencilBit);
  r.graphics->SetViewport(0, 0, kWidth / 2, kHeight);
  r.graphics->targets.Clear(0x800000FF, 1.0f, 0, kClearColour);
  r.graphics->targets.Clear(0xFF00FF00, 0.5f, 0, kClearDepthBit);
  r.graphics->SetViewport(0, 0, kWidth, kHeight);
  EXPECT_EQ(r.Pixel(0, 0), 0x800000FFu);
  EXPECT_EQ(r.Pixel(kWidth / 2 - 1, kHeight - 1), 0x800000FFu);
  EXPECT_EQ(r.Pixel(kWidth / 2, 0), kBackground);
  const std::vector<float> depth = r.graphics->ReadDepthAsFloats(r.graphics->textures.WindowDepth());
  ASSERT_EQ(depth.size(), static_cast<size_t>(kWidth * kHeight));
  EXPECT_NEAR(depth[0], 0.5f, 1e-6);
  EXPECT_FLOAT_EQ(depth[kWidth / 2], 1.0f);
}

// The back buffer is drawn on the window while it can be: a clear of its lower half through a
// quad lands in the lower rows, on the window (colour only) and in the texture once a depth test
// needs it (the window's pixels come along), and both read back the same.
TEST(Frame, TheBackBufferKeepsItsRowsOnTheWindowAndInItsTexture) {
  for (const uint32_t flags : {kClearColour, kClearColour | kClearDepthBit}) {
    SCOPED_TRACE(flags);
    Renderer r("sdl");
    ASSERT_TRUE(r.Ready());
    ASSERT_TRUE(r.graphics->BeginFrame());
    ASSERT_TRUE(r.graphics->PresentFrame(true));
    ASSERT_TRUE(r.graphics->BeginFrame());
    graphics::RenderTargets& targets = r.graphics->targets;
    targets.PushRenderTarget();
    for (int slot = 0; slot < graphics::kColourSlots; ++slot) targets.SetRenderTarget(slot, nullptr, nullptr);
    targets.Clear(kBackground, 1.0f, 0, kClearColour | kClearDepthBit);
    r.graphics->SetViewport(0, kHeight / 2, kWidth, kHeight / 2);
    targets.Clear(kRed, 0.5f, 0, flags);
    r.graphics->SetViewport(0, 0, kWidth, kHeight);
    targets.RestoreRenderTarget();
    r.graphics->FlushBatch();
    const std::vector<uint32_t> back_buffer = gal_test::BackBuffer(*r.graphics);
    ASSERT_EQ(back_buffer.size(), static_cast<size_t>(kWidth * kHeight));
    EXPECT_EQ(back_buffer[0], kBackground);
    EXPECT_EQ(back_buffer[(kHeight / 2 - 1) * kWidth + kWidth - 1], kBackground);
    EXPECT_EQ(back_buffer[(kHeight / 2) * kWidth], kRed);
    EXPECT_EQ(back_buffer[kWidth * kHeight - 1], kRed);
  }
}

TEST(Frame, PresentCopiesTheFrameToTheBackBufferTopDown) {
  Renderer r("sdl");
  ASSERT_TRUE(r.Ready());
  for (int frame = 1; frame <= 3; ++frame) {
    ASSERT_TRUE(r.graphics->BeginFrame());
    EXPECT_TRUE(r.graphics->display.FrameBegun());
    r.graphics->targets.Clear(kBackground, 1.0f, 0, kClearColour);
    r.Rectangle(0, 0, 16, 8, kRed);
    ASSERT_TRUE(r.graphics->PresentFrame(true));
    const std::vector<uint32_t> back_buffer = gal_test::BackBuffer(*r.graphics);
    ASSERT_EQ(back_buffer.size(), static_cast<size_t>(kWidth * kHeight));
    EXPECT_EQ(back_buffer[0], kRed);
    EXPECT_EQ(back_buffer[7 * kWidth + 15], kRed);
    EXPECT_EQ(back_buffer[8 * kWidth], kBackground);
    EXPECT_EQ(back_buffer[kWidth * kHeight - 1], kBackground);
    EXPECT_FALSE(r.graphics->display.FrameBegun());
    EXPECT_EQ(r.graphics->display.PresentCount(), static_cast<uint64_t>(frame));
    EXPECT_EQ(r.graphics->batch.FrameCounter(), static_cast<uint64_t>(frame));
  }
  // The frame with the display-reset countdown at 1 is not presented.
  r.graphics->display.ResetCountdown() = 1;
  ASSERT_TRUE(r.graphics->BeginFrame());
  ASSERT_TRUE(r.graphics->PresentFrame(true));
  EXPECT_EQ(r.graphics->display.PresentCount(), 3u);
}

}  // namespace
