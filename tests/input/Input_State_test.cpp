// The input state frame by frame: window messages between two updates, and what the step reads
// after the update.

#include <gtest/gtest.h>

#include <string>

#include "runner/input/Input_Events.h"
#include "runner/input/Input_Main.h"
#include "tests/support/Input_Runner.h"

namespace input {
namespace {

// Both hooks run the same reset, because the input functions work on state shared by the whole
// process and not on an object the test owns. Without it a key left held by one test would still
// be held when the next begins.
class InputStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventWorldService().Remove();
    IOInit();
  }
  void TearDown() override {
    EventWorldService().Remove();
    IOInit();
  }
  static void Step() { InputUpdate(); }
  // Sends one message for each code point and does not step, so a test can put several characters
  // into one frame; the text is read after the next Step.
  static void Type(std::u32string_view p_text) {
    for (char32_t c : p_text) CharMessage(uint32_t(c));
  }
};

TEST_F(InputStateTest, KeyFlagsFrameByFrame) {
  // Press and release between two steps: the next step sees both edges and nothing held.
  KeyDownMessage('A', 0, false);
  // The release arrives before any update, so the held flag is already down again when the step
  // looks. Both edges must therefore be recorded as the messages come in; comparing the held flags
  // of two steps would miss the key entirely.
  KeyUpMessage('A', 0);
  Step();
  EXPECT_TRUE(KeyWasPressed('A'));
  EXPECT_TRUE(KeyWasReleased('A'));
  EXPECT_FALSE(KeyIsDown('A'));
  Step();
  EXPECT_FALSE(KeyWasPressed('A')) << "edges last one step";
  EXPECT_FALSE(KeyWasReleased('A'));

  // Hold over several steps, with auto-repeat: pressed once, held throughout.
  KeyDownMessage('B', 0, false);
  Step();
  EXPECT_TRUE(KeyWasPressed('B'));
  EXPECT_TRUE(KeyIsDown('B'));
  // The last argument marks the message as auto-repeat. It leaves B held but must not count as a
  // new press, or a script that acts on a press would fire again and again while the key stays
  // down.
  KeyDownMessage('B', 0, true);
  Step();
  EXPECT_FALSE(KeyWasPressed('B')) << "auto-repeat never presses";
  EXPECT_TRUE(KeyIsDown('B'));
  KeyUpMessage('B', 0);
  Step();
  EXPECT_TRUE(KeyWasReleased('B'));
  EXPECT_FALSE(KeyIsDown('B'));

  // A key-up of a key not held changes no flag.
  KeyUpMessage('C', 0);
  Step();
  EXPECT_FALSE(KeyWasReleased('C'));
}

TEST_F(InputStateTest, AutoRepeatMovesKeyboardKeyWithoutPressing) {
  KeyDownMessage('A', 0, false);
  KeyDownMessage('B', 0, false);
  Step();
  // B is the newer key, yet the repeat of A makes A the current and the last key again. No press
  // edge comes with it, since A has been down since the first step.
  KeyDownMessage('A', 0, true);
  Step();
  EXPECT_EQ(GetKeyboardKey(), uint32_t('A'));
  EXPECT_EQ(GetKeyboardLastKey(), uint32_t('A'));
  EXPECT_FALSE(KeyWasPressed('A'));
}

TEST_F(InputStateTest, KeyboardKeyFallsBackToTheKeyHeldBefore) {
  struct Row {
    const char* name;
    const char* script;  // upper case: down, lower case: up; each move is one step
    uint32_t key_after;
  };
  // In "ABb" B is current until its release, and A, still held, takes over again. In "ABa" the
  // released key is not the current one, so B stays. Once no key is held the result is 0.
  const Row rows[] = {
      {"release the newer", "ABb", 'A'},
      {"then the older", "ABba", 0},
      {"release the older first", "ABa", 'B'},
      {"release the only key", "Aa", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A row can end with a key still held, as "ABb" does with A, so each row needs its own reset
    // before its first key goes down.
    IOInit();
    for (const char* move = row.script; *move; ++move) {
      const bool down = *move >= 'A' && *move <= 'Z';
      // Both cases give the same key code: 'b' is 98, and 98 - 97 + 65 is 66, the code of 'B'.
      const int32_t key = down ? *move : *move - 'a' + 'A';
      if (down)
        KeyDownMessage(key, 0, false);
      else
        KeyUpMessage(key, 0);
      Step();
    }
    EXPECT_EQ(GetKeyboardKey(), row.key_after);
  }
}

TEST_F(InputStateTest, TheKeyboardMapRenamesOrDropsKeys) {
  KeyboardMapSet(65, 66);
  KeyDownMessage(65, 0, false);
  Step();
  EXPECT_TRUE(KeyIsDown(66));
  EXPECT_FALSE(KeyIsDown(65));
  EXPECT_EQ(KeyboardMapGet(65), 66);
  EXPECT_EQ(KeyboardMapGet(300), 300) << "codes outside the map pass through";

  // The release is sent while 65 still maps to 66, so it names the key that the press put down.
  // Only then does the mapping change to a code outside the key range.
  KeyUpMessage(65, 0);
  KeyboardMapSet(65, 300);
  KeyDownMessage(65, 0, false);
  Step();
  EXPECT_FALSE(KeyIsDown(65));
  EXPECT_EQ(GetKeyboardLastKey(), 66u) << "a key mapped outside 0..255 is ignored";
}

TEST_F(InputStateTest, SidedShiftFollowsTheSystemWhileShiftIsHeld) {
  // The key message carries just the general Shift code; which side is down comes from the
  // system's key state. That state is set before the step, which then derives the sided keys and
  // their own press and release edges.
  SystemKeyChange(kKeyShift, true);
  SystemKeyChange(kKeyLeftShift, true);
  KeyDownMessage(kKeyShift, 0, false);
  Step();
  EXPECT_TRUE(KeyIsDown(kKeyShift));
  EXPECT_TRUE(KeyIsDown(kKeyLeftShift));
  EXPECT_TRUE(KeyWasPressed(kKeyLeftShift));
  EXPECT_FALSE(KeyIsDown(kKeyRightShift));
  EXPECT_FALSE(KeyWasReleased(kKeyRightShift)) << "a key never held is not released";
  Step();
  EXPECT_TRUE(KeyIsDown(kKeyLeftShift));
  EXPECT_FALSE(KeyWasPressed(kKeyLeftShift));

  // The system state is cleared along with the general key, so this step sees the left side go
  // from held to up and reports a release for it.
  SystemKeyChange(kKeyShift, false);
  SystemKeyChange(kKeyLeftShift, false);
  KeyUpMessage(kKeyShift, 0);
  Step();
  EXPECT_FALSE(KeyIsDown(kKeyLeftShift));
  EXPECT_TRUE(KeyWasReleased(kKeyLeftShift));
}

TEST_F(InputStateTest, TypedTextWithEditingKeys) {
  // Two letters and a backspace within one frame are applied in order, so "ab" loses its b before
  // the step ends.
  Type(U"ab\b");
  Step();
  EXPECT_EQ(GetKeyboardString(), "a");
  Type(U"\b\b\b");
  Step();
  EXPECT_EQ(GetKeyboardString(), "") << "backspace on an empty text leaves it empty";
  // The last character records the raw code that was typed, even when it is a backspace that found
  // nothing to remove or a control character that adds no text.
  EXPECT_EQ(GetKeyboardLastChar(), 8u);

  Type(U"x\x01");
  Step();
  EXPECT_EQ(GetKeyboardString(), "x") << "control characters add nothing";
  EXPECT_EQ(GetKeyboardLastChar(), 1u);

  // The text is kept as UTF-8: the first character takes two bytes and the second four. A
  // backspace must take all four bytes of the second, since removing a single byte would leave a
  // broken sequence behind.
  Type(U"\u00E9\U0001F600");
  Step();
  EXPECT_EQ(GetKeyboardString(), "x\xC3\xA9\xF0\x9F\x98\x80");
  Type(U"\b");
  Step();
  EXPECT_EQ(GetKeyboardString(), "x\xC3\xA9") << "backspace removes a whole character";
}

TEST_F(InputStateTest, TheTextIsBounded) {
  // The cut from 2,000 to 1,024 shows at once, before any step. The step that follows must not
  // bring the longer text back from the pending state.
  SetKeyboardString(std::string(2000, 'q'));
  EXPECT_EQ(GetKeyboardString(), std::string(1024, 'q')) << "the setter keeps 1,024 characters";
  Step();
  EXPECT_EQ(GetKeyboardString().size(), 1024u) << "the pending text took the same";
  Type(U"z");
  Step();
  EXPECT_EQ(GetKeyboardString(), "z") << "typing at the limit starts the text again";
  // All 3,000 characters arrive in one frame, so the text starts again more than once on the way.
  // The bounds leave open where that happens and ask only for a text that is neither empty nor
  // longer than 1,023 bytes.
  for (int i = 0; i < 3000; ++i) CharMessage('w');
  Step();
  EXPECT_LE(GetKeyboardString().size(), 1023u);
  EXPECT_GE(GetKeyboardString().size(), 1u);

  SetKeyboardString("caf\xC3\xA9");
  EXPECT_EQ(GetKeyboardString(), "caf\xC3\xA9");
  ClearIOState();
  EXPECT_EQ(GetKeyboardString(), "");
}

TEST_F(InputStateTest, SettersIgnoreValuesOutOfRange) {
  KeyDownMessage('K', 0, false);
  Step();
  // Setters act without a step. The value 300 is outside the key range and leaves K in place,
  // while 7 is accepted though no such key was pressed.
  SetKeyboardKey(300);
  EXPECT_EQ(GetKeyboardKey(), uint32_t('K'));
  SetKeyboardKey(7);
  EXPECT_EQ(GetKeyboardKey(), 7u);

  MouseButtonDownMessage(2, 0, 0);
  Step();
  // Button 0 is not accepted, so the 2 from the message stays. Device 10 does not exist: setting
  // it has no effect and reading it gives 0.
  SetMouseButton(0, 0);
  EXPECT_EQ(GetMouseButton(0), 2u);
  SetMouseButton(3, 0);
  EXPECT_EQ(GetMouseButton(0), 3u);
  SetMouseButton(3, 10);
  EXPECT_EQ(GetMouseButton(10), 0u);

  SetKeyboardLastChar(0xE9);  // a signed 8-bit character
  // As a signed 8-bit value 0xE9 is -23, and widening that to 32 bits fills the upper bytes with
  // ones.
  EXPECT_EQ(GetKeyboardLastChar(), 0xFFFFFFE9u);
}

TEST_F(InputStateTest, MouseButtonsAndWheelFrameByFrame) {
  MouseMoveMessage(30, 40);
  MouseButtonDownMessage(1, 30, 40);
  MouseButtonUpMessage(1, 30, 40);
  Step();
  // Mouse buttons differ from keys here: a key pressed and released between two steps reports both
  // edges, a button just the release.
  EXPECT_FALSE(MouseButtonWasPressed(1, 0)) << "a click between two steps is only a release";
  EXPECT_TRUE(MouseButtonWasReleased(1, 0));
  EXPECT_FALSE(MouseButtonIsDown(1, 0));
  EXPECT_EQ(GetDeviceMouseRawX(0), 30);
  EXPECT_EQ(GetDeviceMouseRawY(0), 40);

  MouseButtonDownMessage(2, 30, 40);
  Step();
  EXPECT_TRUE(MouseButtonWasPressed(2, 0));
  EXPECT_TRUE(MouseButtonIsDown(2, 0));
  EXPECT_EQ(GetMouseLastButton(0), 2u);
  Step();
  EXPECT_FALSE(MouseButtonWasPressed(2, 0));
  EXPECT_TRUE(MouseButtonIsDown(2, 0));

  // A wheel notch counts 120, so 240 reads as a delta of 2.0.
  MouseWheelMessage(240);
  Step();
  EXPECT_TRUE(MouseWheelWentUp(0));
  EXPECT_FLOAT_EQ(GetDeviceWheelDeltaY(0), 2.0f);
  Step();
  EXPECT_FALSE(MouseWheelWentUp(0)) << "the wheel counts for one step";
  EXPECT_FLOAT_EQ(GetDeviceWheelDeltaY(0), 0.0f);

  // A button or device number out of range reads as not held.
  EXPECT_FALSE(MouseButtonIsDown(6, 0));
  EXPECT_FALSE(MouseButtonIsDown(1, 10));
}

TEST_F(InputStateTest, TouchesDriveTheirDevicesAndPushTheMouseAside) {
  ASSERT_TRUE(TouchPointerDown(77, 5, 6));
  Step();
  EXPECT_TRUE(MouseButtonWasPressed(1, 0)) << "the touch holds slot 0";
  EXPECT_TRUE(MouseButtonIsDown(1, 0));

  MouseMoveMessage(50, 60);
  // The touch already holds slot 0, so the mouse's left button has to use the next slot. Its slot
  // carries pointer id 0, which tells it from the touch with id 77, and becomes inactive again
  // after the release.
  MouseButtonDownMessage(1, 50, 60);
  Step();
  EXPECT_TRUE(MouseButtonWasPressed(1, 1)) << "the mouse takes device 1 for its click";
  EXPECT_EQ(GetDeviceMouseRawX(1), 50);
  EXPECT_EQ(GetTouchSlot(1).pointer_id, 0);
  MouseButtonUpMessage(1, 50, 60);
  Step();
  EXPECT_TRUE(MouseButtonWasReleased(1, 1));
  EXPECT_FALSE(TouchActive(GetTouchSlot(1).state));

  // The result tells whether the pointer was known. Pointer 77 went down earlier and is accepted;
  // 12345 never did.
  EXPECT_TRUE(TouchPointerMove(77, 8, 9));
  EXPECT_FALSE(TouchPointerMove(12345, 1, 1)) << "an unknown pointer goes to the system";
  EXPECT_TRUE(TouchPointerUp(77, 8, 9));
  Step();
  EXPECT_TRUE(MouseButtonWasReleased(1, 0)) << "a touch lifted from device 0 releases it";
  EXPECT_FALSE(MouseButtonIsDown(1, 0));
}

TEST_F(InputStateTest, ClearsTouchOnlyWhatTheyName) {
  KeyDownMessage('A', 0, false);
  MouseButtonDownMessage(1, 0, 0);  // the mouse's left button takes touch slot 0
  MouseButtonDownMessage(3, 0, 0);
  ASSERT_TRUE(TouchPointerDown(1, 0, 0));  // so the touch is device 1
  Step();
  ClearKey('A');
  EXPECT_FALSE(KeyIsDown('A'));
  Step();
  EXPECT_FALSE(KeyIsDown('A')) << "the pending state was cleared too";
  ClearMouseButton(3, 0);
  Step();
  EXPECT_FALSE(MouseButtonIsDown(3, 0));
  ClearIOState();
  EXPECT_FALSE(MouseButtonIsDown(1, 0));
  EXPECT_TRUE(MouseButtonIsDown(1, 1)) << "devices 1..9 are not touched by io_clear";
}

TEST_F(InputStateTest, VirtualKeysPressTheirKeyWhileTouched) {
  // The loop includes its upper limit, so it makes one key more than can be hit. All of them cover
  // the same rectangle around the touch at (10, 10), which leaves the position in the table as the
  // reason why the last one, 'Z', stays up.
  for (int32_t i = 0; i <= kVirtualKeyHittable; ++i) {
    VirtualKey* key = VirtualKeyAlloc();
    ASSERT_NE(key, nullptr);
    *key = VirtualKey{
        kVirtualKeyInUse, int16_t(i), 0, 0, 100, 100, 100, 100, i == kVirtualKeyHittable ? 'Z' : 'V'};
  }
  ASSERT_TRUE(TouchPointerDown(9, 10, 10));
  // Virtual keys are tested against a snapshot of the touch table, so a touch that starts or ends
  // is copied before the step. The later step without a new copy still finds the old touch there
  // and keeps V held.
  CopyTouchTableToSnapshot();
  Step();
  EXPECT_TRUE(KeyWasPressed('V'));
  EXPECT_TRUE(KeyIsDown('V'));
  EXPECT_FALSE(KeyIsDown('Z')) << "a virtual key past the first 32 never presses";
  Step();
  EXPECT_TRUE(KeyIsDown('V'));
  EXPECT_FALSE(KeyWasPressed('V'));
  ASSERT_TRUE(TouchPointerUp(9, 10, 10));
  CopyTouchTableToSnapshot();
  Step();
  EXPECT_TRUE(KeyWasReleased('V'));
  EXPECT_FALSE(KeyIsDown('V'));
}

TEST_F(InputStateTest, TheLockedMouseReportsItsMovementFromTheCentre) {
  ::testing_support::InputRunnerStandIn runner;
  // A client area of 200 by 100 puts the centre at (100, 50), from which movement is measured once
  // the mouse is locked.
  runner.client_size = [](int32_t* out_width, int32_t* out_height) {
    *out_width = 200;
    *out_height = 100;
  };
  MouseMoveMessage(10, 10);
  Step();
  // While unlocked, movement is the difference between two steps: 15 - 10 is 5 and 7 - 10 is -3.
  MouseMoveMessage(15, 7);
  Step();
  EXPECT_EQ(MouseDeltaX(), 5);
  EXPECT_EQ(MouseDeltaY(), -3);
  SetMouseLocked(true);
  MouseMoveMessage(130, 40);
  for (int i = 0; i < kMouseLockSkipSteps; ++i) {
    Step();
    EXPECT_EQ(MouseDeltaX(), 0) << "the first steps after locking report no movement";
  }
  Step();
  // The position sent before the skipped steps still stands, and now counts from the centre: 130 -
  // 100 is 30 and 40 - 50 is -10.
  EXPECT_EQ(MouseDeltaX(), 30);
  EXPECT_EQ(MouseDeltaY(), -10);
}

}  // namespace
}  // namespace input
