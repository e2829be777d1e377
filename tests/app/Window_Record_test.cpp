// One record of the window: what the host's window procedure records, the renderer and the
// window built-ins read, and what the game asks of the window, the procedure sees.

#include <gtest/gtest.h>

#include "runner/graphics/Graphics.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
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
  Deliver({.kind = platform::WindowEventKind::Resized, .x = 1024, .y = 768});
  EXPECT_EQ(host::GetWindowState().reset_countdown, 0);
  EXPECT_FALSE(host::GetWindowState().resize_pending);
  EXPECT_EQ(m_graphics->WindowRecord().client_width, 1024);
}

}  // namespace
}  // namespace app
