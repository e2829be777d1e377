// SDL events, pushed into SDL's queue under the dummy video driver, reach the input state and
// the window record through the SDL window backend and the host's window procedure.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace app {
namespace {

// Fixture that gives each test a new 320 x 240 window on the SDL backend with a reset host state.
// The helpers fill in an SDL event and hand it to Deliver, after which a test reads the input
// state or the window record directly.
class SdlEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script::SetMainThread();
    input::ClearIOState();
    host::GetHostState() = host::HostState{};
    host::GetHostState().running = true;
    ASSERT_TRUE(host::CreateMainWindow(platform::CreatePlatformWindow("sdl"), 320, 240));
    host::ProcessMessages();  // what the platform reported about the new window itself
    // Cleared a second time because the messages just pumped may have left reports behind, and a
    // test has to start with no key or button recorded.
    input::ClearIOState();
    // Window() stamps this id on its events, since window events that carry another id are
    // dropped.
    m_window_id = SDL_GetWindowID(static_cast<SDL_Window*>(host::MainWindow()->NativeHandle()));
  }
  void TearDown() override { host::DestroyMainWindow(); }

  // Pushes p_event, pumps the messages and makes the reports the frame's state.
  static void Deliver(SDL_Event p_event) {
    // SDL copies the event into its queue and returns 1 only when it was added, 0 when a filter
    // dropped it. A failed assertion leaves Deliver alone, so the calling test still runs on.
    ASSERT_EQ(SDL_PushEvent(&p_event), 1) << SDL_GetError();
    host::ProcessMessages();
    input::InputUpdate();
  }
  // p_type has to be SDL_KEYDOWN or SDL_KEYUP: the state is derived from it, and anything but a
  // key down counts as released.
  static void Key(Uint32 p_type, SDL_Scancode p_scancode, SDL_Keycode p_keycode, Uint16 p_mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = p_type;
    event.key.state = p_type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = p_scancode;
    event.key.keysym.sym = p_keycode;
    event.key.keysym.mod = p_mod;
    Deliver(event);
  }
  // p_data1 and p_data2 are the new width and height for a size change; focus and close events
  // leave them 0.
  void Window(SDL_WindowEventID p_id, int p_data1 = 0, int p_data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = m_window_id;
    event.window.event = p_id;
    event.window.data1 = p_data1;
    event.window.data2 = p_data2;
    Deliver(event);
  }

  Uint32 m_window_id = 0;
};

struct KeyRow {
  const char* name;
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  int32_t key;        // the runner's code reported
  int32_t sided_key;  // the left or right code reported after it, 0 for none
};

TEST_F(SdlEventsTest, KeysReachTheInputStateAsVirtualKeyCodes) {
  // The first row pairs the physical Q key with the keycode for a and expects 'A', so the layout's
  // keycode decides and not the key's place. The modifier rows expect two codes, the general one
  // and then the sided one.
  const KeyRow rows[] = {
      {"letter by layout", SDL_SCANCODE_Q, SDLK_a, 'A', 0},
      {"digit", SDL_SCANCODE_7, SDLK_7, '7', 0},
      {"function key", SDL_SCANCODE_F1, SDLK_F1, 112, 0},
      {"arrow", SDL_SCANCODE_LEFT, SDLK_LEFT, 37, 0},
      {"keypad digit", SDL_SCANCODE_KP_5, SDLK_KP_5, 101, 0},
      {"right ctrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, 17, 0xA3},
      {"left alt", SDL_SCANCODE_LALT, SDLK_LALT, 18, 0xA4},
  };
  for (const KeyRow& row : rows) {
    SCOPED_TRACE(row.name);
    Key(SDL_KEYDOWN, row.scancode, row.keycode);
    EXPECT_TRUE(input::KeyWasPressed(row.key));
    EXPECT_TRUE(input::KeyIsDown(row.key));
    // The code reported last wins: right ctrl reports 17 and then 0xA3, so 0xA3 is expected, while
    // the digit row has no sided code and expects '7'.
    EXPECT_EQ(input::GetKeyboardLastKey(), uint32_t(row.sided_key ? row.sided_key : row.key));
    if (row.sided_key) {
      EXPECT_TRUE(input::KeyIsDown(row.sided_key));
    }
    // The release also leaves nothing held for the next row.
    Key(SDL_KEYUP, row.scancode, row.keycode);
    EXPECT_FALSE(input::KeyIsDown(row.key));
    EXPECT_TRUE(input::KeyWasReleased(row.key));
    if (row.sided_key) {
      EXPECT_FALSE(input::KeyIsDown(row.sided_key));
    }
  }
}

TEST_F(SdlEventsTest, TypedTextArrives) {
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "h\xC3\xA9");
  Deliver(text);
  EXPECT_EQ(input::GetKeyboardString(), "h\xC3\xA9");
  // The last character is a code point and not a byte: the UTF-8 pair C3 A9 decodes to 0xE9.
  EXPECT_EQ(input::GetKeyboardLastChar(), 0xE9u);
}

TEST_F(SdlEventsTest, MouseButtonsAndWheelArrive) {
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 10;
  move.motion.y = 20;
  Deliver(move);
  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.button = SDL_BUTTON_RIGHT;
  button.button.state = SDL_PRESSED;
  button.button.x = 10;
  button.button.y = 20;
  Deliver(button);
  // The runner numbers the right button 2, where SDL's own constant is 3.
  EXPECT_TRUE(input::MouseButtonIsDown(2, 0));
  EXPECT_TRUE(input::MouseButtonWasPressed(2, 0));
  EXPECT_EQ(input::GetDeviceMouseRawX(0), 10);
  EXPECT_EQ(input::GetDeviceMouseRawY(0), 20);
  // The press takes one mouse capture and the release below gives it back, so the count returns to
  // 0.
  EXPECT_EQ(host::GetWindowState().capture_count, 1);
  button.type = SDL_MOUSEBUTTONUP;
  button.button.button = SDL_BUTTON_RIGHT;
  button.button.state = SDL_RELEASED;
  Deliver(button);
  EXPECT_FALSE(input::MouseButtonIsDown(2, 0));
  EXPECT_EQ(host::GetWindowState().capture_count, 0);

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -2;
  Deliver(wheel);
  EXPECT_TRUE(input::MouseWheelWentDown(0));
  EXPECT_FALSE(input::MouseWheelWentUp(0));
  // The steps are those of the latest delivery and not a running sum: -2 here, then 1 after the
  // next event, not -1.
  EXPECT_EQ(host::GetWindowState().wheel_steps, -2);
  wheel.wheel.y = 1;
  Deliver(wheel);
  EXPECT_TRUE(input::MouseWheelWentUp(0));
  EXPECT_EQ(host::GetWindowState().wheel_steps, 1);
}

TEST_F(SdlEventsTest, FocusAndResizeChangeTheWindowRecord) {
  // Left down on purpose, with no key up, so that only the focus loss can release it.
  Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE, SDLK_SPACE);
  Window(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_FALSE(host::GetWindowState().focus);
  EXPECT_FALSE(input::KeyIsDown(32)) << "held keys are let go when the focus goes";
  Window(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_TRUE(host::GetWindowState().focus);

  Window(SDL_WINDOWEVENT_SIZE_CHANGED, 400, 300);
  const platform::WindowState& window = host::GetWindowState();
  EXPECT_TRUE(window.resize_pending);
  EXPECT_EQ(window.new_width, 400);
  EXPECT_EQ(window.new_height, 300);
  // The resize is only noted as pending here, and the countdown still has its full value after one
  // delivery.
  EXPECT_EQ(window.reset_countdown, platform::kDeviceResetFrames);
}

TEST_F(SdlEventsTest, WindowCloseEndsTheRun) {
  Window(SDL_WINDOWEVENT_CLOSE);
  EXPECT_FALSE(host::GetHostState().running);
  EXPECT_TRUE(host::GetHostState().quit_received);
}

TEST_F(SdlEventsTest, QuitEndsTheRun) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Deliver(quit);
  EXPECT_FALSE(host::GetHostState().running);
  EXPECT_TRUE(host::GetHostState().quit_received);
}

TEST_F(SdlEventsTest, WindowEventsOfAnotherWindowAreDropped) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  // Built by hand because Window() would stamp the fixture's own id.
  event.window.windowID = m_window_id + 1;
  event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  Deliver(event);
  // This tells something only because the window already has the focus after set-up; an accepted
  // event would have cleared it.
  EXPECT_TRUE(host::GetWindowState().focus);
}

// The dummy video driver has no GL: the window is a plain one that no GL device can take. Size and
// position requests reach the SDL window; a size below 1 x 1 becomes 1.
TEST_F(SdlEventsTest, TheWindowTakesSizeAndPositionRequestsAndHasNoGlSurfaceWithoutGl) {
  platform::PlatformWindow& window = *host::MainWindow();
  EXPECT_TRUE(window.HasFeature(platform::WindowFeature::RealDisplay));
  EXPECT_FALSE(window.HasFeature(platform::WindowFeature::GlSurface));
  window.SetClientSize(0, -4);
  EXPECT_EQ(window.ClientWidth(), 1);
  EXPECT_EQ(window.ClientHeight(), 1);
  window.SetClientSize(200, 100);
  window.SetPosition(30, 40);
  // The frame is expected to equal the client area, 200 x 100, with no border added.
  const platform::WindowRect frame = window.Frame();
  EXPECT_EQ(frame.x, 30);
  EXPECT_EQ(frame.y, 40);
  EXPECT_EQ(frame.width, 200);
  EXPECT_EQ(frame.height, 100);
  const platform::DisplayInfo display = window.Display();
  EXPECT_GT(display.width, 0);
  EXPECT_GT(display.height, 0);
}

}  // namespace
}  // namespace app
