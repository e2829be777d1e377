// The key and mouse-button constants of game code against the SDL window backend: the keys and
// buttons SDL reports reach the input state under the codes the constants give.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "game/tsl/Tsl_Builtin_Constants.h"
#include "runner/host/Host.h"
#include "runner/input/Input.h"
#include "runner/platform/Platform.h"
#include "runner/platform/Window_System.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace {

// Pushes made-up SDL events through the real path, from SDL's queue through the host's message
// handling to the input state, and reads that state back by the game's constants. SetUp opens an
// "sdl" window under SDL's dummy video driver, so no display is needed. Key and Button each build
// one event and hand it to Deliver, which has finished the whole path when it returns. The rows of
// a test share one input state, so each press is followed by its release.
class SdlBuiltinConstantsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The driver is the process's: the tests after these get back the one they had.
    if (const char* driver = std::getenv("SDL_VIDEODRIVER")) m_driver = driver;
    // Has to come before the window is created, because SDL picks its video driver when video
    // starts.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    script::SetMainThread();
    input::ClearIOState();
    // The host state is global to the process, so it starts afresh rather than as an earlier test
    // left it.
    host::GetHostState() = host::HostState{};
    host::GetHostState().running = true;
    ASSERT_TRUE(host::CreateMainWindow(platform::CreatePlatformWindow("sdl"), 320, 240));
    // Handles the events that opening the window may have queued, then clears the input again so
    // that none of them counts as a key or button press.
    host::ProcessMessages();
    input::ClearIOState();
  }
  void TearDown() override {
    host::DestroyMainWindow();
    if (m_driver) {
      setenv("SDL_VIDEODRIVER", m_driver->c_str(), 1);
    } else {
      unsetenv("SDL_VIDEODRIVER");
    }
  }
  // Empty when the variable wasn't set, in which case TearDown unsets it rather than leaving it
  // blank. It is a copy because setenv may invalidate the pointer getenv returned.
  std::optional<std::string> m_driver;

  static void Deliver(SDL_Event p_event) {
    // SDL_PushEvent answers 1 when the event was queued, 0 when a filter dropped it and a negative
    // number on error, so a plain truth test would accept errors.
    ASSERT_EQ(SDL_PushEvent(&p_event), 1) << SDL_GetError();
    host::ProcessMessages();
    input::InputUpdate();
  }
  static void Key(Uint32 p_type, SDL_Scancode p_scancode) {
    SDL_Event event{};
    event.type = p_type;
    event.key.state = p_type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = p_scancode;
    // The key code follows from the scancode under the current layout, so the event's two key
    // fields agree.
    event.key.keysym.sym = SDL_GetKeyFromScancode(p_scancode);
    Deliver(event);
  }
  static void Button(Uint32 p_type, Uint8 p_button) {
    SDL_Event event{};
    event.type = p_type;
    event.button.button = p_button;
    event.button.state = p_type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    Deliver(event);
  }
};

TEST_F(SdlBuiltinConstantsTest, KeysArriveUnderTheirConstants) {
  struct Row {
    SDL_Scancode scancode;
    int32_t key;
    int32_t sided;  // the left or right code reported beside it, or 0
  };
  // The modifiers have two rows each: either side must report the common key as well as its own
  // code.
  const Row rows[] = {
      {SDL_SCANCODE_RETURN, vk_enter, 0},
      {SDL_SCANCODE_ESCAPE, vk_escape, 0},
      {SDL_SCANCODE_SPACE, vk_space, 0},
      {SDL_SCANCODE_BACKSPACE, vk_backspace, 0},
      {SDL_SCANCODE_TAB, vk_tab, 0},
      {SDL_SCANCODE_LEFT, vk_left, 0},
      {SDL_SCANCODE_UP, vk_up, 0},
      {SDL_SCANCODE_RIGHT, vk_right, 0},
      {SDL_SCANCODE_DOWN, vk_down, 0},
      {SDL_SCANCODE_PAGEUP, vk_pageup, 0},
      {SDL_SCANCODE_PAGEDOWN, vk_pagedown, 0},
      {SDL_SCANCODE_HOME, vk_home, 0},
      {SDL_SCANCODE_END, vk_end, 0},
      {SDL_SCANCODE_INSERT, vk_insert, 0},
      {SDL_SCANCODE_DELETE, vk_delete, 0},
      {SDL_SCANCODE_PAUSE, vk_pause, 0},
      {SDL_SCANCODE_KP_0, vk_numpad0, 0},
      {SDL_SCANCODE_KP_9, vk_numpad9, 0},
      {SDL_SCANCODE_KP_MULTIPLY, vk_multiply, 0},
      {SDL_SCANCODE_KP_PLUS, vk_add, 0},
      {SDL_SCANCODE_KP_MINUS, vk_subtract, 0},
      {SDL_SCANCODE_KP_PERIOD, vk_decimal, 0},
      {SDL_SCANCODE_KP_DIVIDE, vk_divide, 0},
      {SDL_SCANCODE_F1, vk_f1, 0},
      {SDL_SCANCODE_F12, vk_f12, 0},
      {SDL_SCANCODE_LSHIFT, vk_shift, vk_lshift},
      {SDL_SCANCODE_RSHIFT, vk_shift, vk_rshift},
      {SDL_SCANCODE_LCTRL, vk_control, vk_lcontrol},
      {SDL_SCANCODE_RCTRL, vk_control, vk_rcontrol},
      {SDL_SCANCODE_LALT, vk_alt, vk_lalt},
      {SDL_SCANCODE_RALT, vk_alt, vk_ralt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(SDL_GetScancodeName(row.scancode));
    Key(SDL_KEYDOWN, row.scancode);
    EXPECT_TRUE(input::KeyIsDown(row.key));
    if (row.sided) {
      EXPECT_TRUE(input::KeyIsDown(row.sided));
    }
    // The release also prepares the next row: without it, the right shift would find vk_shift
    // still held from the left one.
    Key(SDL_KEYUP, row.scancode);
    EXPECT_FALSE(input::KeyIsDown(row.key));
  }
}

TEST_F(SdlBuiltinConstantsTest, MouseButtonsArriveUnderTheirConstants) {
  struct Row {
    Uint8 button;
    int32_t constant;
  };
  for (const Row& row :
       {Row{SDL_BUTTON_LEFT, mb_left}, Row{SDL_BUTTON_RIGHT, mb_right}, Row{SDL_BUTTON_MIDDLE, mb_middle},
        Row{SDL_BUTTON_X1, mb_side1}, Row{SDL_BUTTON_X2, mb_side2}}) {
    Button(SDL_MOUSEBUTTONDOWN, row.button);
    EXPECT_TRUE(input::MouseButtonIsDown(row.constant, 0)) << int(row.button);
    // mb_any and mb_none ask about all buttons at once, so they must swap answers between press
    // and release.
    EXPECT_TRUE(input::DeviceMouseCheckButton(mb_any, 0));
    EXPECT_FALSE(input::DeviceMouseCheckButton(mb_none, 0));
    Button(SDL_MOUSEBUTTONUP, row.button);
    EXPECT_FALSE(input::MouseButtonIsDown(row.constant, 0));
    EXPECT_TRUE(input::DeviceMouseCheckButton(mb_none, 0));
  }
}

}  // namespace
