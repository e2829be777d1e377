// The view set-up, the render size, matrix inversion, the window's size requests and the display
// reset, on the headless backend.
#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

#include "runner/graphics/Graphics_Host.h"
#include "runner/input/Input.h"
#include "runner/platform/Window_System.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/support/Room_Drawing.h"

namespace {

using gal_test::kHeight;
using gal_test::kWidth;
using gal_test::Renderer;
using namespace graphics;

TEST(View, BoundsUseAMarginBelowOneThousandthOfADegree) {
  Renderer r("null");
  ASSERT_TRUE(r.Ready());
  // Below 0.001 degrees the rectangle counts as not rotated and grows by 0.999 on its sides: the
  // left edge is 10 - 0.999 and the bottom 20 + 50 + 0.999.
  r.graphics->ComputeViewBounds(10, 20, 100, 50, 0.0009f);
  EXPECT_FLOAT_EQ(r.graphics->view_bounds.left, 10 - 0.999f);
  EXPECT_FLOAT_EQ(r.graphics->view_bounds.bottom, 70 + 0.999f);
  // The rectangle turns about its centre (60, 45), and a quarter turn swaps its sides to 50 x 100.
  // That gives 60 - 25 = 35 to 85 across and 45 - 50 = -5 to 95 down, with no margin added.
  r.graphics->ComputeViewBounds(10, 20, 100, 50, 90.0f);
  EXPECT_NEAR(r.graphics->view_bounds.left, 35, 1e-3);
  EXPECT_NEAR(r.graphics->view_bounds.top, -5, 1e-3);
  EXPECT_NEAR(r.graphics->view_bounds.right, 85, 1e-3);
  EXPECT_NEAR(r.graphics->view_bounds.bottom, 95, 1e-3);
}

TEST(View, CameraMatricesGiveTheViewAreaBack) {
  Renderer r("null");
  ASSERT_TRUE(r.Ready());
  r.graphics->SetViewRectangle(100, 50, 320, 240, 0);
  const Matrix44 view = r.graphics->targets.GetMatrix(kMatrixView);
  const Matrix44 projection = r.graphics->targets.GetMatrix(kMatrixProjection);
  // The area is emptied first, so the values below must have been worked out from the two matrices
  // and cannot be left over from SetViewRectangle.
  r.graphics->view_area = ViewArea{};
  r.graphics->SetViewFromMatrices(view, projection, nullptr, nullptr);
  EXPECT_NEAR(r.graphics->view_area.x, 100, 1e-2);
  EXPECT_NEAR(r.graphics->view_area.y, 50, 1e-2);
  EXPECT_NEAR(r.graphics->view_area.width, 320, 1e-2);
  EXPECT_NEAR(r.graphics->view_area.height, 240, 1e-2);
  // A perspective projection shows the whole room, 1 x 1 without one.
  Matrix44 perspective = projection;
  // This element feeds z into the w of a row vector, which is what marks the projection as a
  // perspective one.
  perspective.m[11] = 1;
  r.graphics->SetViewFromMatrices(view, perspective, nullptr, nullptr);
  EXPECT_EQ(r.graphics->view_area.width, 1.0f);
  ::testing_support::RoomDrawingStandIn room(*r.graphics);
  room.room_size = [](int32_t* out_width, int32_t* out_height) {
    *out_width = 800;
    *out_height = 600;
    return true;
  };
  r.graphics->SetViewFromMatrices(view, perspective, nullptr, nullptr);
  EXPECT_EQ(r.graphics->view_area.width, 800.0f);
  EXPECT_EQ(r.graphics->view_area.height, 600.0f);
}

TEST(View, InvertingASingularMatrixChangesNothing) {
  Matrix44 singular = Matrix44::Identity();
  // A zero y scale makes the determinant 0, so there is no inverse. Invert works in place and must
  // find this out before it writes, as the caller's matrix has to survive a failure.
  singular.m[5] = 0;
  const Matrix44 copy = singular;
  EXPECT_FALSE(Invert(&singular));
  EXPECT_EQ(singular, copy);
  const float eye[3] = {1, 2, -3};
  const float target[3] = {0, 0, 0};
  const float up[3] = {0, 1, 0};
  Matrix44 m = BuildLookAt(eye, target, up);
  // Scaling one element stops the matrix from being a plain rotation and move, so an inverse made
  // by transposing the rotation would fail the check below.
  m.m[0] *= 2;
  Matrix44 inverse = m;
  ASSERT_TRUE(Invert(&inverse));
  const Matrix44 product = m * inverse;
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], Matrix44::Identity().m[i], 1e-5) << i;
}

TEST(View, RenderSizeIsClampedToTheWindowAndAnUnchangedSizeKeepsTheView) {
  Renderer r("null");
  ASSERT_TRUE(r.Ready());
  // The two sizes are limited separately: 1000 is cut to the window's width while 20 is kept.
  r.graphics->SetRenderSize(1000, 20);
  int32_t width = 0;
  int32_t height = 0;
  r.graphics->GetRenderSize(&width, &height);
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, 20);
  EXPECT_EQ(r.graphics->viewport_record.height, 20);
  r.graphics->SetViewRectangle(5, 5, 10, 10, 0);
  // This asks for the size already in force, so the view set on the line before must stay as it
  // is.
  r.graphics->SetRenderSize(kWidth, 20);
  EXPECT_EQ(r.graphics->view_area.x, 5.0f);
}

// The game's window hands its caption to the input subsystem's dialogs, so each window test holds
// the input owner, as the runner does for the whole run.
class Window : public ::testing::Test {
 protected:
  // As a fixture member it is made before the test body runs and destroyed after it, so it
  // outlives the GameWindow objects that the tests create as locals.
  input::InputSystem m_input;
};

TEST_F(Window, SizeRequestsWaitForTheDisplayReset) {
  Renderer r("null");
  ASSERT_TRUE(r.Ready());
  const uint64_t resets_before = r.graphics->ResetCount();
  // This surface exists to show what a reset does to it: its id is no longer valid afterwards.
  const int32_t surface = r.graphics->surfaces.Create(8, 8, -1, kSurfaceRgba8);
  ASSERT_TRUE(r.graphics->surfaces.Exists(surface));
  GameWindow window(*r.graphics, *r.window);
  window.WindowSetSize(kWidth, kHeight);  // the current size: recorded, no reset
  EXPECT_EQ(r.graphics->display.pending_size, (Size{kWidth, kHeight}));
  EXPECT_EQ(r.graphics->display.ResetCountdown(), 0);

  window.WindowSetSize(100, 40);
  EXPECT_EQ(r.graphics->display.ResetCountdown(), platform::kDeviceResetFrames);
  EXPECT_EQ(window.WindowGetClientWidth(), 100);  // the window follows at once
  // The width is checked before the step, so the old target must still be there at the start of
  // all ten rounds. The reset therefore falls in the tenth step.
  for (int frame = 0; frame < 10; ++frame) {
    EXPECT_EQ(r.graphics->textures.WindowTarget()->width, kWidth) << frame;
    r.graphics->StepDisplayReset();
    ASSERT_TRUE(r.graphics->BeginFrame());
    ASSERT_TRUE(r.graphics->PresentFrame(true));
  }
  EXPECT_EQ(r.graphics->display.ResetCountdown(), 0);
  // The count is compared with the one taken at the start, so resets during the renderer's set-up
  // do not matter.
  EXPECT_EQ(r.graphics->ResetCount() - resets_before, 1u) << "one display reset";
  EXPECT_FALSE(r.graphics->surfaces.Exists(surface)) << "the reset freed the surfaces";
  EXPECT_EQ(r.graphics->display.FrameWidth(), 100);
  EXPECT_EQ(r.graphics->textures.WindowTarget()->width, 100);
  EXPECT_EQ(r.graphics->textures.WindowTarget()->height, 40);
  EXPECT_EQ(r.graphics->display.PresentCount(), 9u);  // the frame at countdown 1 is not shown
  window.WindowSetCaption("caption");
  EXPECT_EQ(window.WindowGetCaption(), "caption");
  window.WindowSetColour(0x123456);
  EXPECT_EQ(window.WindowGetColour(), 0x123456u);
}

// After the reset the whole chain has the new size: the frame, the window target and the back
// buffer, so what is drawn beyond the old size is presented, one texel to a pixel (on the GL
// device; the headless one draws no triangles).
TEST_F(Window, AResizedWindowDrawsAndPresentsAtItsNewSize) {
  // The window grows both ways, which leaves a corner beyond the old size that the old target
  // could not have held.
  constexpr int32_t kNewWidth = kWidth + 36;
  constexpr int32_t kNewHeight = kHeight + 8;
  constexpr uint32_t kBackground = 0xFF302010;
  constexpr uint32_t kRed = 0xFF0000FF;
  struct Backend {
    std::string_view name;
    bool draws;
  };
  for (const Backend backend : {Backend{"null", false}, Backend{"sdl", true}}) {
    SCOPED_TRACE(backend.name);
    Renderer r(backend.name);
    ASSERT_TRUE(r.Ready());
    GameWindow window(*r.graphics, *r.window);
    window.WindowSetSize(kNewWidth, kNewHeight);
    // One step a frame runs the countdown to 0, so the reset is done when the loop ends and the
    // sizes can be compared.
    for (int frame = 0; frame < platform::kDeviceResetFrames; ++frame) {
      r.graphics->StepDisplayReset();
      ASSERT_TRUE(r.graphics->BeginFrame());
      ASSERT_TRUE(r.graphics->PresentFrame(true));
    }
    const Display& display = r.graphics->display;
    EXPECT_EQ((Size{display.FrameWidth(), display.FrameHeight()}), (Size{kNewWidth, kNewHeight}));
    EXPECT_EQ((Size{display.BackBufferWidth(), display.BackBufferHeight()}), (Size{kNewWidth, kNewHeight}));
    const GPUTexture* target = r.graphics->textures.WindowTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ((Size{target->width, target->height}), (Size{kNewWidth, kNewHeight}));
    if (!backend.draws) continue;

    // A further frame after the reset is the first one drawn by this test; the headless case has
    // already moved on.
    r.graphics->StepDisplayReset();
    ASSERT_TRUE(r.graphics->BeginFrame());
    r.graphics->targets.Clear(kBackground, 1.0f, 0, kClearColour);
    r.Rectangle(kWidth, kHeight, kNewWidth, kNewHeight, kRed);  // wholly outside the old size
    ASSERT_TRUE(r.graphics->PresentFrame(true));
    const std::vector<uint32_t> back_buffer = gal_test::BackBuffer(*r.graphics);
    ASSERT_EQ(back_buffer.size(), size_t(kNewWidth * kNewHeight));
    EXPECT_EQ(back_buffer[0], kBackground);
    // These points surround the red corner, with y * kNewWidth + x as the index: just above it,
    // just left of it, then its first pixel at (kWidth, kHeight). A frame stretched or shifted on
    // its way to the back buffer would move that border and fail one of them.
    EXPECT_EQ(back_buffer[size_t((kHeight - 1) * kNewWidth + kNewWidth - 1)], kBackground);
    EXPECT_EQ(back_buffer[size_t(kHeight * kNewWidth + kWidth - 1)], kBackground);
    EXPECT_EQ(back_buffer[size_t(kHeight * kNewWidth + kWidth)], kRed);
    EXPECT_EQ(back_buffer.back(), kRed);
  }
}

// Position requests move a windowed window only; the focus flag follows the window's events.
TEST_F(Window, PositionAndCentreApplyToAWindowedWindowAndFocusFollowsEvents) {
  Renderer r("null");
  ASSERT_TRUE(r.Ready());
  GameWindow window(*r.graphics, *r.window);
  window.WindowSetPosition(7, 9);
  EXPECT_EQ(r.window->Frame().x, 7);
  EXPECT_EQ(r.window->Frame().y, 9);
  window.WindowCenter();  // on the headless 1024 x 768 display
  EXPECT_EQ(r.window->Frame().x, (1024 - kWidth) / 2);
  EXPECT_EQ(r.window->Frame().y, (768 - kHeight) / 2);

  window.WindowSetFullscreen(true);
  EXPECT_TRUE(window.WindowIsFullscreen());
  EXPECT_EQ(r.graphics->display.ResetCountdown(), platform::kDeviceResetFrames);
  // Once full screen has been asked for, both requests are ignored, even though the reset is still
  // counting down. The frame keeps the x it got from centring.
  window.WindowSetPosition(1, 1);
  window.WindowCenter();
  EXPECT_EQ(r.window->Frame().x, (1024 - kWidth) / 2);

  r.window->PostEvent({.kind = platform::WindowEventKind::FocusLost});
  r.window->PostEvent({.kind = platform::WindowEventKind::KeyDown, .key = 65});
  platform::WindowEvent event;
  // Events come out one a call in the order they were posted. Losing the focus updates the window
  // record on the way, and the key event after it arrives with its key intact.
  ASSERT_TRUE(window.PollEvent(&event));
  EXPECT_FALSE(r.graphics->WindowRecord().focus);
  ASSERT_TRUE(window.PollEvent(&event));
  EXPECT_EQ(event.key, 65);
  // An empty queue returns false, which is how a polling loop knows when to stop.
  EXPECT_FALSE(window.PollEvent(&event));
  r.window->PostEvent({.kind = platform::WindowEventKind::FocusGained});
  ASSERT_TRUE(window.PollEvent(&event));
  EXPECT_TRUE(r.graphics->WindowRecord().focus);
}

// The window decides the device: the GL device for an SDL window made for GL, the headless one
// for the headless window, none for a window that can show nothing yet. A device draws only into
// its own window.
TEST_F(Window, TheWindowPicksItsDevice) {
  std::unique_ptr<platform::PlatformWindow> headless = platform::CreatePlatformWindow("null");
  ASSERT_TRUE(headless->Init({.caption = "headless", .width = 16, .height = 16}));
  std::unique_ptr<gal::Device> null_device = gal::CreateDevice(*headless);
  ASSERT_NE(null_device, nullptr);
  EXPECT_EQ(null_device->GetDriverType(), gal::DriverType::Null);

  // This window is created but Init is not called, so there is nothing to draw into and
  // CreateDevice returns null.
  std::unique_ptr<platform::PlatformWindow> unmade = platform::CreatePlatformWindow("sdl");
  EXPECT_EQ(gal::CreateDevice(*unmade), nullptr);

  std::unique_ptr<platform::PlatformWindow> sdl = platform::CreatePlatformWindow("sdl");
  ASSERT_TRUE(sdl->Init({.caption = "sdl", .width = 16, .height = 16, .hidden = true}));
  ASSERT_TRUE(sdl->HasFeature(platform::WindowFeature::GlSurface));
  {
    // The device and its swap chain live in an inner scope, so they are destroyed before the
    // window is shut down below. The chain is declared after the device and therefore goes first.
    std::unique_ptr<gal::Device> gl_device = gal::CreateDevice(*sdl);
    ASSERT_NE(gl_device, nullptr);
    // llvmpipe is Mesa's software renderer, so this check needs a machine where GL runs on it; a
    // hardware driver would fail here.
    EXPECT_NE(std::string_view(gl_device->Description()).find("llvmpipe"), std::string_view::npos);
    const gal::SwapChainDesc desc{.width = 16, .height = 16};
    // Both wrong pairings are tried, GL device with headless window and the reverse. They return
    // kInvalidArg, and the matching pair then succeeds with the same description.
    EXPECT_EQ(gl_device->CreateSwapChain(desc, *headless).result, gal::kInvalidArg);
    EXPECT_EQ(null_device->CreateSwapChain(desc, *sdl).result, gal::kInvalidArg);
    gal::Made<gal::SwapChain> chain = gl_device->CreateSwapChain(desc, *sdl);
    ASSERT_EQ(chain.result, gal::kOk);
    EXPECT_EQ(chain.object->Present(0), gal::kOk);
  }
  sdl->Shutdown();
}

TEST_F(Window, SurfaceFormatSupportWithAndWithoutADevice) {
  {
    Renderer r("null");
    ASSERT_TRUE(r.Ready());
    EXPECT_TRUE(r.graphics->IsSurfaceFormatSupported(6));
    EXPECT_FALSE(r.graphics->IsSurfaceFormatSupported(11));
    EXPECT_FALSE(r.graphics->IsSurfaceFormatSupported(99));
  }
  // The owner is declared before Create and outlives the Destroy at the end of the test. No window
  // is given to this Graphics, so it has no device.
  const graphics::GraphicsSystem owner;
  Graphics& graphics = Graphics::Create();
  EXPECT_EQ(graphics.Device(), nullptr);
  // Without a device both frame calls report failure through their result, so a caller can test it
  // and skip the frame.
  EXPECT_FALSE(graphics.BeginFrame());
  EXPECT_FALSE(graphics.PresentFrame(true));
  // The answer comes without a device to ask. Of the formats 0 to 17, seven are supported: 6, 9,
  // 10 and 12 to 15. For 6 and 11 this agrees with the answers given with a device above.
  for (uint32_t format = 0; format < 18; ++format) {
    const bool supported = format == 6 || format == 9 || format == 10 || (format >= 12 && format <= 15);
    EXPECT_EQ(graphics.IsSurfaceFormatSupported(format), supported) << format;
  }
  Graphics::Destroy();
}

}  // namespace
