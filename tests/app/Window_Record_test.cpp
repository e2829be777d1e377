// One record of the window: what the host's window procedure records, the renderer and the
// window built-ins read, and what the game asks of the window, the procedure sees.

#include <gtest/gtest.h>

#include "runner/graphics/Graphics_Host.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace app {
namespace {

class WindowRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script::SetMainThread();
    input::IOInit();
    host::GetHostState() = host::HostState{};
    host::GetHostState().running = true;
    ASSERT_TRUE(host::CreateMainWindow(platform::CreateNullWindow(), 320, 240));
    m_window = host::MainWindow();
    m_graphics = &graphics::Graphics::Create();
    m_graphics->Init(m_window, 320, 240, 0);
  }
  void TearDown() override {
    m_graphics->Shutdown();
    graphics::Graphics::Destroy();
    host::DestroyMainWindow();
    host::GetHostState() = host::HostState{};
  }

  void Deliver(platform::WindowEvent p_event) {
    m_window->PostEvent(p_event);
    host::ProcessMessages();
  }

  graphics::GraphicsSystem m_graphics_owner;  // holds the renderer
  platform::PlatformWindow* m_window = nullptr;
  graphics::Graphics* m_graphics = nullptr;
};

TEST_F(WindowRecordTest, TheRendererAndTheWindowProcedureShareOneRecord) {
  EXPECT_EQ(&m_graphics->WindowRecord(), &host::GetWindowState());
  EXPECT_EQ(m_graphics->WindowRecord().client_width, 320);

  Deliver({.kind = platform::WindowEventKind::FocusLost});
  EXPECT_FALSE(m_graphics->WindowRecord().focus);
  Deliver({.kind = platform::WindowEventKind::FocusGained});
  EXPECT_TRUE(m_graphics->WindowRecord().focus);

  // A resize of the windowed window: the record's size follows at once and the countdown runs.
  Deliver({.kind = platform::WindowEventKind::Resized, .x = 400, .y = 300});
  EXPECT_EQ(m_graphics->WindowRecord().client_width, 400);
  EXPECT_EQ(host::GetWindowState().reset_countdown, platform::kDeviceResetFrames);
}

// The game asks for fullscreen: the resize the switch brings is the display's own reset's, so
// the window procedure starts no resize countdown of its own.
TEST_F(WindowRecordTest, FullscreenAskedByTheGameKeepsTheProcedureFromResettingTheDevice) {
  ASSERT_NE(m_graphics->game_window, nullptr);
  m_graphics->game_window->WindowSetFullscreen(true);
  EXPECT_TRUE(host::GetWindowState().fullscreen);
  m_graphics->StepDisplayReset();  // one frame of the display's countdown
  Deliver({.kind = platform::WindowEventKind::Resized, .x = 1024, .y = 768});
  EXPECT_EQ(host::GetWindowState().reset_countdown, platform::kDeviceResetFrames - 1);
  EXPECT_FALSE(host::GetWindowState().resize_pending);
  EXPECT_EQ(m_graphics->WindowRecord().client_width, 1024);
}

// Runs frames as the frame loop does; returns how many display resets freed the surfaces.
uint64_t RunFrames(graphics::Graphics& r_graphics, int p_frames) {
  const uint64_t before = r_graphics.ResetCount();
  for (int frame = 0; frame < p_frames; ++frame) {
    r_graphics.StepDisplayReset();
    (void)r_graphics.BeginFrame();
    (void)r_graphics.PresentFrame(true);
  }
  return r_graphics.ResetCount() - before;
}

// After a resize, whoever made it, one display reset gives the frame, the window target, the
// back buffer and the render size the window's new client size, and the window stays where it
// was (it is not centred again).
void ExpectOneResetTo(graphics::Graphics& r_graphics, const platform::PlatformWindow& p_window,
                      const platform::WindowRect& p_before, int32_t p_width, int32_t p_height) {
  EXPECT_EQ(host::GetWindowState().reset_countdown, platform::kDeviceResetFrames);
  EXPECT_EQ(RunFrames(r_graphics, 3 * platform::kDeviceResetFrames), 1u);
  EXPECT_EQ(host::GetWindowState().reset_countdown, 0);
  EXPECT_FALSE(host::GetWindowState().resize_pending);
  const graphics::Display& display = r_graphics.display;
  EXPECT_EQ(display.FrameWidth(), p_width);
  EXPECT_EQ(display.FrameHeight(), p_height);
  EXPECT_EQ(display.BackBufferWidth(), p_width);
  EXPECT_EQ(display.BackBufferHeight(), p_height);
  ASSERT_NE(r_graphics.textures.WindowTarget(), nullptr);
  EXPECT_EQ(r_graphics.textures.WindowTarget()->width, p_width);
  EXPECT_EQ(r_graphics.textures.WindowTarget()->height, p_height);
  int32_t width = 0;
  int32_t height = 0;
  r_graphics.GetRenderSize(&width, &height);
  EXPECT_EQ(width, p_width);
  EXPECT_EQ(height, p_height);
  EXPECT_EQ(p_window.Frame().x, p_before.x);
  EXPECT_EQ(p_window.Frame().y, p_before.y);
}

TEST_F(WindowRecordTest, TheUsersResizeGivesTheFrameTheNewSize) {
  const platform::WindowRect before = m_window->Frame();
  Deliver({.kind = platform::WindowEventKind::Resized, .x = 400, .y = 300});
  ExpectOneResetTo(*m_graphics, *m_window, before, 400, 300);
}

// The game's size moves the window at once; the resize the window then reports is carried out
// by the reset already counting down, not by a second one.
TEST_F(WindowRecordTest, TheGamesWindowSizeAndTheResizeItBringsAreOneReset) {
  const platform::WindowRect before = m_window->Frame();
  ASSERT_NE(m_graphics->game_window, nullptr);
  m_graphics->game_window->WindowSetSize(400, 300);
  EXPECT_EQ(m_window->ClientWidth(), 400);
  Deliver({.kind = platform::WindowEventKind::Resized, .x = 400, .y = 300});
  ExpectOneResetTo(*m_graphics, *m_window, before, 400, 300);
}

}  // namespace
}  // namespace app
