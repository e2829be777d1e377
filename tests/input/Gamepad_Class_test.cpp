// The gamepad device table: code translation, connection events, thresholds, dead zones, axis
// sides read as buttons, and the mapping a pad takes from its GUID.
#include "runner/input/Gamepad_Class.h"

#include <gtest/gtest.h>

#include "runner/input/Gamepad_Mapping.h"
#include "tests/host/Log_Capture.h"
#include "tests/input/Gamepad_Events.h"
#include "tests/support/Builtin_Call.h"

namespace input {
namespace {

using testing_support::DrainPadEvents;
using testing_support::PadEvent;

// Twelve slots exist for each test, so the indices 0, 4, 6 and 11 used below are all in range. The
// slot count, the mapping database and the posted events outlive a single test, which is why both
// ends of the fixture reset them.
class GamepadClassTest : public ::testing_support::BuiltinCallTest {
 protected:
  void SetUp() override {
    BuiltinCallTest::SetUp();
    ClearGamepadMappings();
    SetGamepadCount(12);
  }
  void TearDown() override {
    SetGamepadCount(0);
    ClearGamepadMappings();
    // Events that a test posted but never drained are dropped here, otherwise the next test's
    // DrainPadEvents would return them too.
    data::DiscardAsyncEvents();
    BuiltinCallTest::TearDown();
  }
};

TEST_F(GamepadClassTest, StandardCodesTranslatePerSlotKind) {
  struct Row {
    int32_t slot;
    int32_t code;
    int32_t button;
    int32_t axis;
  };
  // Slot 0 stands for the packed layout and slots 4 and 11 for the generic one. In the generic
  // slots the button codes skip the four axis codes 32785 to 32788: 32784 - 32769 = 15, but 32799
  // - 32783 = 16. Axes count from 32785, so 32786 gives 1. A code of the wrong kind comes back
  // unchanged there, while in slot 0 a button code reads as axis 0.
  const Row rows[] = {
      {0, 5, 5, 5},                // raw indices pass through
      {0, 32769, 12, 0},           // face a: bit 12 of the button word
      {0, 32778, 4, 0},            // start
      {0, 32775, 10, 0},           // left trigger
      {0, 32784, 3, 0},            // d-pad right
      {0, 32799, -1, 0},           // guide: not on this layout
      {0, 32785, -1, 0},           // axis codes read no button
      {0, 32786, -1, 1 | 0x8000},  // vertical axes negated
      {0, 32788, -1, 3 | 0x8000},
      {0, 32787, -1, 2},
      {4, 32769, 0, 32769},
      {4, 32784, 15, 32784},
      {4, 32799, 16, 32799},
      {4, 32810, 27, 32810},
      {4, 32786, 32786, 1},  // unchanged as a button: simply out of range
      {11, 32800, 17, 32800},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.slot << " " << row.code);
    EXPECT_EQ(TranslateGamepadButtonCode(row.slot, row.code), row.button);
    EXPECT_EQ(TranslateGamepadAxisCode(row.slot, row.code), row.axis);
  }
}

TEST_F(GamepadClassTest, ConnectionChangesPostEventsAndDisconnectClearsState) {
  CGamepad pad(4, 2);
  // The events carry the slot index as "pad_index", so the pad needs its slot before it first
  // connects.
  SetGamepadSlot(6, &pad);
  pad.SetConnected(true);
  // Connecting a connected pad must post nothing: the list drained below holds a single "gamepad
  // discovered" before the loss.
  pad.SetConnected(true);
  const float buttons[] = {1, 1, 0, 1};
  const float axes[] = {0.5f, -0.5f};
  pad.Store(buttons, axes);
  EXPECT_EQ(pad.ButtonCount(), 4);
  EXPECT_TRUE(pad.ButtonDown(0));
  pad.SetConnected(false);
  EXPECT_EQ(DrainPadEvents(), (std::vector<PadEvent>{{"gamepad discovered", 6}, {"gamepad lost", 6}}));
  EXPECT_EQ(pad.ButtonCount(), 0);
  EXPECT_EQ(pad.AxisCount(), 0);
  pad.SetConnected(true);
  EXPECT_EQ(pad.ButtonCount(), 4) << "the sizes stay";
  EXPECT_FALSE(pad.ButtonDown(0)) << "the values went";
  EXPECT_FLOAT_EQ(pad.GetAxisValue(0), 0.0f);
  // Button 0 was down in the last stored frame. Had that frame survived as the previous one, the
  // button would now read as just released.
  EXPECT_FALSE(pad.ButtonReleased(0)) << "the previous values went as well";

  // A pad that was put in no slot still announces itself, with index -1. The repeat below goes by
  // slots, so it leaves this pad out.
  CGamepad loose(1, 1);
  loose.SetConnected(true);
  PostGamepadDiscoveredEvents();
  EXPECT_EQ(DrainPadEvents(),
            (std::vector<PadEvent>{
                {"gamepad discovered", 6}, {"gamepad discovered", -1}, {"gamepad discovered", 6}}))
      << "the reconnection, the pad in no slot, then the repeat for every connected slot";
  // The slot was given the address of a local pad, so it is emptied before that pad is destroyed.
  SetGamepadSlot(6, nullptr);
}

TEST_F(GamepadClassTest, DeadZoneScalesAxesAndSidesReadAsButtons) {
  CGamepad pad(2, 2);
  pad.SetConnected(true);
  struct Row {
    float deadzone;
    float value;
    float axis;      // GetAxisValue(0)
    float negated;   // GetAxisValue(0 | negate)
    float positive;  // the positive side as a button value
    float negative;
  };
  // Outside the dead zone the rest of the range is stretched back to 0..1: (0.625 - 0.25) / (1 -
  // 0.25) = 0.5. A side read as a button gives the unscaled 0.625 instead, and a value exactly on
  // the edge counts as inside. A dead zone of 1 leaves no range to stretch; a full axis then still
  // reads 1, but its sides read 0.
  const Row rows[] = {
      {0.25f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f},  {0.25f, 0.625f, 0.5f, -0.5f, 0.625f, 0.0f},
      {0.25f, -1.0f, -1.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.3f, 0.3f, -0.3f, 0.3f, 0.0f},
      {0.0f, -0.3f, -0.3f, 0.3f, 0.0f, 0.3f},  {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {1.0f, 1.0f, 1.0f, -1.0f, 0.0f, 0.0f},   {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.deadzone << " " << row.value);
    pad.SetAxisDeadzone(row.deadzone);
    const float axes[] = {row.value, 0};
    // No button values are passed, only axes; the sides below are worked out from the axis alone.
    pad.Store({}, axes);
    EXPECT_NEAR(pad.GetAxisValue(0), row.axis, 1e-6f);
    EXPECT_NEAR(pad.GetAxisValue(0 | kCodeNegate), row.negated, 1e-6f);
    EXPECT_NEAR(pad.ButtonValue(0 | kCodeAxisAsButton), row.positive, 1e-6f);
    EXPECT_NEAR(pad.ButtonValue(0 | kCodeAxisAsButton | kCodeNegativeSide), row.negative, 1e-6f);
  }
  // The pad has axes 0 and 1, so an index past the end or below zero reads as a centred axis.
  EXPECT_FLOAT_EQ(pad.GetAxisValue(2), 0.0f);
  EXPECT_FLOAT_EQ(pad.GetAxisValue(-1), 0.0f);
}

TEST_F(GamepadClassTest, ThresholdDecidesDownPressedAndReleased) {
  CGamepad pad(2, 1);
  pad.SetConnected(true);
  pad.SetButtonThreshold(0.4f);
  struct Frame {
    float button;
    float axis;
    bool down, pressed, released;                 // button 0
    bool side_down, side_pressed, side_released;  // the axis's negative side
  };
  // The frames build on each other, so their order matters: pressed and released compare a frame
  // with the one stored before it. In the third, 0.39 falls below 0.4 after 0.9, which is a
  // release. In the last, 0.9 lies on the positive side, so the negative side stays up.
  const Frame frames[] = {
      {0.4f, -0.4f, true, true, false, true, true, false},  // exactly the threshold counts
      {0.9f, -0.9f, true, false, false, true, false, false},
      {0.39f, -0.1f, false, false, true, false, false, true},
      {0.0f, 0.9f, false, false, false, false, false, false},
  };
  for (const Frame& frame : frames) {
    SCOPED_TRACE(frame.button);
    const float buttons[] = {frame.button, 0};
    const float axes[] = {frame.axis};
    pad.Store(buttons, axes);
    EXPECT_EQ(pad.ButtonDown(0), frame.down);
    EXPECT_EQ(pad.ButtonPressed(0), frame.pressed);
    EXPECT_EQ(pad.ButtonReleased(0), frame.released);
    // Bit flags on the axis index turn it into a button code: axis 0, read as a button, negative
    // side.
    const int32_t side = 0 | kCodeAxisAsButton | kCodeNegativeSide;
    EXPECT_EQ(pad.ButtonDown(side), frame.side_down);
    EXPECT_EQ(pad.ButtonPressed(side), frame.side_pressed);
    EXPECT_EQ(pad.ButtonReleased(side), frame.side_released);
  }
  // Three ways to miss: below zero, past the two buttons, and a side of axis 1 on a pad with one
  // axis.
  for (int32_t code : {-1, 2, 1 | kCodeAxisAsButton}) EXPECT_FALSE(pad.ButtonDown(code)) << code;
  EXPECT_FLOAT_EQ(pad.GetAxisValue(1 | kCodeAxisAsButton), 0.0f) << "a button read through an axis query";
}

TEST_F(GamepadClassTest, HatsResizeAndStoreWithPrevious) {
  CGamepad pad(0, 0);
  pad.SetConnected(true);
  // The last size is the hat count. The pad starts with no inputs at all, so the hats exist only
  // through this call.
  pad.ResizeWithHats(1, 1, 2);
  const int32_t hats[] = {9, 4};
  pad.StoreWithHats({}, {}, hats);
  EXPECT_EQ(pad.HatCount(), 2);
  EXPECT_EQ(pad.HatValue(0), 9);
  EXPECT_EQ(pad.HatValue(1), 4);
  // Hat 2 is one past the end and reads as centred. After the disconnect below, hat 0 reads the
  // same, so hats are cleared like buttons and axes.
  EXPECT_EQ(pad.HatValue(2), 0);
  pad.SetConnected(false);
  EXPECT_EQ(pad.HatValue(0), 0);
}

TEST_F(GamepadClassTest, GuidFindsTheDatabaseMappingAndTestMappingsBelongToThePad) {
  ASSERT_EQ(ParseGamepadMappings(BuiltinGamepadMappingText()), 1);
  CGamepad pad(1, 1);
  EXPECT_FALSE(pad.GetGUID().has_value());
  EXPECT_FALSE(pad.GetMappingText().has_value());
  // The text form writes the sixteen bytes in order, two lower-case hex digits each: 0x30, 0x0f
  // becomes "300f".
  const uint8_t known[16] = {0x03, 0, 0, 0, 0x30, 0x0f, 0, 0, 0x0a, 0x01, 0, 0, 0, 0, 0, 0};
  pad.SetGUID(known);
  EXPECT_EQ(pad.GetGUID(), "03000000300f00000a01000000000000");
  // This compares pointers: the pad refers to the database's own entry and holds no copy of it.
  EXPECT_EQ(pad.Mapping(), GamepadMappings()[0]);

  pad.SetTestMapping("own,Mine,a:b3");
  ASSERT_NE(pad.Mapping(), nullptr);
  EXPECT_FALSE(pad.Mapping()->in_database);
  EXPECT_EQ(pad.GetMappingText(), "own,Mine,platform:Windows,a:b3,");
  // Text that does not parse leaves the pad with no mapping; the earlier "own" mapping does not
  // stay.
  pad.SetTestMapping("not a mapping");
  EXPECT_EQ(pad.Mapping(), nullptr);

  host::testing_support::LogCapture log;
  // The remaining fifteen bytes are zero-initialised, hence "ab" followed by thirty zeros in the
  // log line.
  const uint8_t unknown[16] = {0xAB};
  pad.SetGUID(unknown);
  EXPECT_EQ(pad.Mapping(), nullptr);
  EXPECT_NE(log.Captured().find("No gamepad mapping found for GUID ab000000000000000000000000000000\n"),
            std::string::npos);
  // The known GUID attaches the database entry again, so that RemoveMapping has one to detach.
  pad.SetGUID(known);
  pad.RemoveMapping();
  EXPECT_EQ(pad.Mapping(), nullptr);
  EXPECT_EQ(GamepadMappings().size(), 1u) << "removing detaches a database mapping, never frees it";
}

}  // namespace
}  // namespace input
