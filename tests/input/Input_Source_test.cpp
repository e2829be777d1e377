// Input put into SDL's queue through the platform's input source takes the runner's real path:
// the SDL window, the host's window procedure, the pending state and the frame's update.

#include "runner/platform/Input_Source.h"

#include "tests/input/Sdl_Window_Fixture.h"

namespace input {
namespace {

using InputSourceTest = testing_support::SdlWindowTest;

TEST_F(InputSourceTest, KeysHeldReleasedAndRepeatedFrameByFrame) {
  ASSERT_TRUE(platform::InjectKey('Q', true));
  Frame();
  EXPECT_TRUE(KeyWasPressed('Q'));
  EXPECT_TRUE(KeyIsDown('Q'));
  ASSERT_TRUE(platform::InjectKey('Q', true, false, true));
  Frame();
  EXPECT_FALSE(KeyWasPressed('Q')) << "a repeat is no press";
  EXPECT_TRUE(KeyIsDown('Q'));
  ASSERT_TRUE(platform::InjectKey('Q', false));
  Frame();
  EXPECT_TRUE(KeyWasReleased('Q'));
  EXPECT_FALSE(KeyIsDown('Q'));

  ASSERT_TRUE(platform::InjectKey(16, true));  // left Shift
  Frame();
  EXPECT_TRUE(KeyIsDown(16));
  EXPECT_TRUE(KeyIsDown(kKeyLeftShift));
  EXPECT_FALSE(KeyIsDown(kKeyRightShift));
  ASSERT_TRUE(platform::InjectKey(16, false));
  Frame();
  EXPECT_TRUE(KeyWasReleased(kKeyLeftShift));

  ASSERT_TRUE(platform::InjectKey('W', true));
  ASSERT_TRUE(platform::InjectKey('W', false));
  Frame();
  EXPECT_TRUE(KeyWasPressed('W'));
  EXPECT_TRUE(KeyWasReleased('W'));
  EXPECT_FALSE(KeyIsDown('W')) << "press and release in one frame";
}

// Synthesized keys (keyboard_key_press and _release) go through the platform's queue and arrive as
// typed ones; the keys still held are released at the end.
TEST_F(InputSourceTest, SynthesizedKeysArriveAsTypedAndAreReleasedAtTheEnd) {
  SynthesizeKeyDown(0);
  SynthesizeKeyDown(255);
  Frame();
  EXPECT_FALSE(KeyIsDown(kKeyAny)) << "codes outside 1..254 do nothing";
  SynthesizeKeyDown('A');
  SynthesizeKeyDown('B');
  Frame();
  EXPECT_TRUE(KeyWasPressed('A'));
  EXPECT_TRUE(KeyWasPressed('B'));
  SynthesizeKeyUp('B');
  Frame();
  EXPECT_TRUE(KeyWasReleased('B'));
  EXPECT_TRUE(KeyIsDown('A'));
  ReleaseSynthesizedKeys();
  Frame();
  EXPECT_TRUE(KeyWasReleased('A'));
  EXPECT_FALSE(KeyIsDown('B'));
}

TEST_F(InputSourceTest, TextMouseWheelAndTouchesArrive) {
  ASSERT_TRUE(platform::InjectText("hello, \xC3\xA9t\xC3\xA9 and a long tail of text past one event"));
  ASSERT_TRUE(platform::InjectMouseMove(12, 34));
  ASSERT_TRUE(platform::InjectMouseButton(2, true, 12, 34));
  ASSERT_TRUE(platform::InjectWheel(1));
  Frame();
  EXPECT_EQ(GetKeyboardString(), "hello, \xC3\xA9t\xC3\xA9 and a long tail of text past one event");
  EXPECT_TRUE(MouseButtonWasPressed(2, 0));
  EXPECT_EQ(GetDeviceMouseRawX(0), 12);
  EXPECT_EQ(GetDeviceMouseRawY(0), 34);
  EXPECT_TRUE(MouseWheelWentUp(0));
  EXPECT_FLOAT_EQ(GetDeviceWheelDeltaY(0), 1.0f);
  ASSERT_TRUE(platform::InjectMouseButton(2, false, 12, 34));
  Frame();
  EXPECT_TRUE(MouseButtonWasReleased(2, 0));

  ASSERT_TRUE(platform::InjectTouch(platform::TouchPhase::Down, 5, 0.5f, 0.25f));
  Frame();
  EXPECT_TRUE(MouseButtonWasPressed(1, 0));
  EXPECT_EQ(GetDeviceMouseRawX(0), 160);
  EXPECT_EQ(GetDeviceMouseRawY(0), 60);
  ASSERT_TRUE(platform::InjectTouch(platform::TouchPhase::Up, 5, 0.5f, 0.25f));
  Frame();
  EXPECT_TRUE(MouseButtonWasReleased(1, 0));
}

}  // namespace
}  // namespace input
