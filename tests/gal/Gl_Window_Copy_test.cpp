// The window holding the frame's texels across presents (runner/gal/gl/Gl_Window.cpp): each way
// the frame is drawn, read or overwritten gives the pixels that keeping it in its own texture
// gives, in the window and in the frame's texture.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runner/gal/gl/Gl_Device.h"
#include "runner/graphics/Graphics_Host.h"
#include "tests/gal/Gal_Fixture.h"

namespace {

using gal_test::kHeight;
using gal_test::kWidth;
using gal_test::Renderer;
using graphics::GPUTexture;
using graphics::Graphics;

constexpr int kFrames = 4;
constexpr int kShownFrame = 2;                    // read back as presented (the frames after it start anew)
constexpr uint32_t kKeptBackground = 0x00302010;  // alpha 0, as the room's clear gives it
constexpr uint32_t kKeptRed = 0xFF0000FF;
constexpr uint32_t kKeptGreen = 0x8000FF00;  // half covering: the frame's alpha shows
constexpr uint32_t kKeptBlue = 0xFFFF0000;

GPUTexture* Frame(Graphics& p_graphics) {
  return p_graphics.textures.WindowTarget();
}

std::vector<uint32_t> KeptTexels(Graphics& p_graphics, GPUTexture* p_texture) {
  const std::vector<uint8_t> bytes = p_graphics.ReadTextureRect(p_texture, 0, 0, kWidth, kHeight);
  std::vector<uint32_t> texels(bytes.size() / 4);
  if (!bytes.empty()) std::memcpy(texels.data(), bytes.data(), bytes.size());
  return texels;
}

gal::Texture2D& DeviceTexture(GPUTexture* p_texture) {
  return *p_texture->device->texture;
}

// A colour target of p_width x p_height cleared blue.
GPUTexture* BlueTarget(Graphics& p_graphics, int32_t p_width, int32_t p_height) {
  GPUTexture* target = gal_test::ColourTarget(p_graphics, p_width, p_height);
  gal_test::IntoTarget(p_graphics, target, kKeptBlue, [] {});
  return target;
}

// The swap chain made again at p_width x p_height, the frame's target bound again after it.
void ResizeBackBuffer(Graphics& p_graphics, int32_t p_width, int32_t p_height) {
  p_graphics.FlushBatch();
  p_graphics.targets.PushRenderTarget();
  p_graphics.display.SetupSwapChain(p_width, p_height);
  p_graphics.targets.RestoreRenderTarget();
  p_graphics.SetViewport(0, 0, kWidth, kHeight);
}

bool HeldByWindow(Graphics& p_graphics) {
  auto* device = dynamic_cast<gal::gl::GlDevice*>(p_graphics.Device());
  GPUTexture* frame = Frame(p_graphics);
  return device != nullptr && frame != nullptr && frame->device && frame->device->texture &&
         device->IsWindowCopy(static_cast<const gal::gl::GlTexture&>(*frame->device->texture));
}

// What a run ends with: the window (the back buffer) as frame kShownFrame presented it and at the
// end, the frame's texture, what the case read, and in how many frames the window held the
// frame's texels when the frame began.
struct Seen {
  std::vector<uint32_t> shown;
  std::vector<uint32_t> window;
  std::vector<uint32_t> frame;
  std::vector<uint32_t> read;
  int held = 0;
};

struct Case {
  const char* name;
  bool clears;  // each frame clears the frame whole first (else only the first frame does)
  // What frame p_frame does after its own rectangle; may set r_read.
  std::function<void(Renderer&, int p_frame, std::vector<uint32_t>& r_read)> extra;
  int frames = kFrames;
  int cleared_only = -1;  // a frame that clears the frame whole and draws nothing
};

// kFrames frames, each drawing a red rectangle 8 pixels further right and a half-covering green
// one over it, then the case's own work, then presenting (the case's cleared-only frame clears and
// presents).
Seen RunFrames(bool p_window_road, const Case& p_case) {
  graphics::GraphicsOptions options;
  options.device.disable_window_copy = !p_window_road;
  Renderer r("sdl", options);
  Seen seen;
  if (!r.Ready()) {
    ADD_FAILURE() << "no renderer";
    return seen;
  }
  Graphics& g = *r.graphics;
  const int cleared_only = p_case.cleared_only;
  for (int frame = 0; frame < p_case.frames; ++frame) {
    seen.held += HeldByWindow(g) ? 1 : 0;
    EXPECT_TRUE(g.BeginFrame());
    if (frame == 0 || p_case.clears || frame == cleared_only)
      g.targets.Clear(kKeptBackground, 1.0f, 0, graphics::kClearColour);
    if (frame != cleared_only) {
      r.Rectangle(float(8 * frame), 2, float(8 * frame + 6), 10, kKeptRed);
      r.Rectangle(float(8 * frame + 3), 6, float(8 * frame + 12), 14, kKeptGreen);
      if (p_case.extra) p_case.extra(r, frame, seen.read);
    }
    g.FlushBatch();
    EXPECT_TRUE(g.PresentFrame(true));
    if (frame == kShownFrame) seen.shown = gal_test::BackBuffer(g);
  }
  seen.frame = KeptTexels(g, Frame(g));
  seen.window = gal_test::BackBuffer(g);
  return seen;
}

// Each case runs on both roads; both end with the same window, the same frame texels and the
// same reads, and the window road has the window hold the frame's texels.
TEST(WindowCopy, EveryFrameAndReadIsTheSameAsWithTheFrameInItsTexture) {
  const Case cases[] = {
      {"every frame cleared whole", true, nullptr},
      {"frames drawn over the frame before", false, nullptr},
      {"the frame read back after its draws, then drawn on", false,
       [](Renderer& p_r, int p_frame, std::vector<uint32_t>& r_read) {
         if (p_frame != 2) return;
         r_read = KeptTexels(*p_r.graphics, Frame(*p_r.graphics));
         p_r.Rectangle(40, 16, 48, 24, kKeptBlue);
       }},
      {"the frame cleared again after its draws, its clear held to the copy", false,
       [](Renderer& p_r, int p_frame, std::vector<uint32_t>&) {
         if (p_frame != 2) return;
         p_r.graphics->FlushBatch();
         p_r.graphics->targets.Clear(kKeptBlue, 1.0f, 0, graphics::kClearColour);
       }},
      {"the frame sampled into another target", false,
       [](Renderer& p_r, int p_frame, std::vector<uint32_t>& r_read) {
         Graphics& g = *p_r.graphics;
         if (p_frame != 2) return;
         GPUTexture* other = gal_test::ColourTarget(g);
         gal_test::IntoTarget(g, other, 0xFF000000u, [&] {
           g.AddTexturedRect(Frame(g), 0, 0, kWidth, kHeight, 0, 0, 1, 1, 0xFFFFFFFF);
         });
         r_read = KeptTexels(g, other);
       }},
      {"the frame written from the CPU between draws", false,
       [](Renderer& p_r, int p_frame, std::vector<uint32_t>&) {
         if (p_frame != 1) return;
         p_r.graphics->FlushBatch();
         const std::vector<uint32_t> blue(8 * 8, kKeptBlue);
         p_r.graphics->WriteTextureRect(blue.data(), Frame(*p_r.graphics), 30, 20, 8, 8);
         p_r.Rectangle(34, 24, 42, 30, kKeptRed);
       }},
      {"the back buffer drawn on after the frame's copy", false,
       [](Renderer& p_r, int p_frame, std::vector<uint32_t>&) {
         if (p_frame != 2) return;
         Graphics& g = *p_r.graphics;
         g.FlushBatch();
         gal::Device& device = *g.Device();
         device.CopyResource(*g.display.SwapChain()->GetBuffer(), *Frame(g)->device->texture);
         graphics::RenderTargets& targets = g.targets;
         targets.PushRenderTarget();
         for (int slot = 0; slot < graphics::kColourSlots; ++slot)
           targets.SetRenderTarget(slot, nullptr, nullptr);
         p_r.Rectangle(50, 20, 60, 30, kKeptBlue);
         g.FlushBatch();
         targets.RestoreRenderTarget();
       }},
      {"part of the frame copied over from another texture", false,
       [](Renderer& p_r, int p_frame, std::vector<uint32_t>&) {
         Graphics& g = *p_r.graphics;
         if (p_frame != 2) return;
         GPUTexture* blue = BlueTarget(g, 16, 16);
         const gal::Box box{.left = 0, .top = 0, .right = 8, .bottom = 8};
         g.Device()->CopySubresourceRegion(DeviceTexture(Frame(g)), 0, 20, 4, DeviceTexture(blue), 0, &box);
         p_r.Rectangle(24, 8, 32, 16, kKeptRed);
       }},
      {"the whole frame copied over from another texture", false,
       [](Renderer& p_r, int p_frame, std::vector<uint32_t>&) {
         Graphics& g = *p_r.graphics;
         if (p_frame != 2) return;
         GPUTexture* blue = BlueTarget(g, kWidth, kHeight);
         g.Device()->CopyResource(DeviceTexture(Frame(g)), DeviceTexture(blue));
         p_r.Rectangle(24, 8, 32, 16, kKeptRed);
       }},
      {"the back buffer cleared and presented after the frame's copy", false,
       [](Renderer& p_r, int p_frame, std::vector<uint32_t>&) {
         Graphics& g = *p_r.graphics;
         if (p_frame != 2) return;
         g.FlushBatch();
         gal::Device& device = *g.Device();
         device.CopyResource(*g.display.SwapChain()->GetBuffer(), DeviceTexture(Frame(g)));
         constexpr float kBlue[4] = {0, 0, 1, 1};
         device.ClearRenderTargetView(*g.display.BackBufferView(), kBlue);
         EXPECT_TRUE(g.display.SwapChain()->Present(0).Succeeded());
       }},
      {"the back buffer made again at another size, the frame drawn on meanwhile", false,
       [](Renderer& p_r, int p_frame, std::vector<uint32_t>&) {
         if (p_frame != 2) return;
         ResizeBackBuffer(*p_r.graphics, kWidth + 8, kHeight);
         p_r.Rectangle(40, 16, 48, 24, kKeptBlue);
         ResizeBackBuffer(*p_r.graphics, kWidth, kHeight);
       }},
      // The back buffer read after frame kShownFrame ends the hold; it begins again at the
      // second present after.
      {"a frame that only clears the frame, the hold just begun", false, nullptr, kShownFrame + 4,
       kShownFrame + 3},
      {"a multisampled target resolved into the frame", false,
       [](Renderer& p_r, int p_frame, std::vector<uint32_t>&) {
         Graphics& g = *p_r.graphics;
         if (p_frame != 2) return;
         g.FlushBatch();
         gal::Device& device = *g.Device();
         gal::Texture2DDesc desc = DeviceTexture(Frame(g)).Desc();
         desc.sample_count = 4;
         desc.bind_flags = gal::kBindRenderTarget;
         gal::Made<gal::Texture2D> samples = device.CreateTexture2D(desc, nullptr);
         ASSERT_TRUE(samples.result.Succeeded());
         gal::Made<gal::RenderTargetView> view = device.CreateRenderTargetView(*samples.object, nullptr);
         ASSERT_TRUE(view.result.Succeeded());
         constexpr float kBlue[4] = {0, 0, 1, 1};
         device.ClearRenderTargetView(*view.object, kBlue);
         device.ResolveSubresource(DeviceTexture(Frame(g)), *samples.object);
         p_r.Rectangle(24, 8, 32, 16, kKeptRed);
       }},
      {"the window resized after the frame's draws", false,
       [](Renderer& p_r, int p_frame, std::vector<uint32_t>&) {
         if (p_frame != 2) return;
         p_r.graphics->FlushBatch();
         p_r.window->SetClientSize(kWidth + 16, kHeight + 8);
       }},
      {"the window made full screen after the frame's draws", false,
       [](Renderer& p_r, int p_frame, std::vector<uint32_t>&) {
         if (p_frame != 2) return;
         p_r.graphics->FlushBatch();
         // On a display of a fixed size full screen covers it: the window changes size.
         p_r.window->SetDisplaySize(kWidth + 16, kHeight + 8);
         p_r.window->SetFullscreen(true, false);
         EXPECT_EQ(p_r.window->ClientWidth(), kWidth + 16);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Seen present_road = RunFrames(false, c);
    const Seen window_road = RunFrames(true, c);
    EXPECT_EQ(present_road.held, 0);
    EXPECT_GT(window_road.held, 0);
    ASSERT_EQ(present_road.window.size(), size_t(kWidth * kHeight));
    ASSERT_EQ(present_road.frame.size(), size_t(kWidth * kHeight));
    EXPECT_EQ(window_road.shown, present_road.shown);
    EXPECT_EQ(window_road.window, present_road.window);
    EXPECT_EQ(window_road.frame, present_road.frame);
    EXPECT_EQ(window_road.read, present_road.read);
  }
}

}  // namespace
