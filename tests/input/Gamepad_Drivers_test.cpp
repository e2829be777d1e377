// The gamepad drivers over a scripted platform host, and the gamepad built-ins' argument rules.

#include "runner/input/Gamepad_Drivers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <span>

#include "runner/input/Input_Events.h"
#include "runner/platform/Gamepad_Host.h"
#include "tests/host/Log_Capture.h"
#include "tests/input/Gamepad_Fixture.h"
#include "tests/support/Input_Runner.h"

namespace input {
namespace {

using testing_support::DrainPadEvents;
using testing_support::PadEvent;

// A platform whose devices and states the test sets; it notes every rumble.
struct FakePlatform {
  bool supported = true;
  // Set by the test and consumed by the next Update, so one change is reported once.
  bool changed = false;
  std::vector<platform::JoystickInfo> devices;
  // Keyed by the platform's device id, not by the slot. A device with no entry here fails to read,
  // which is how a test unplugs a pad without announcing a device change.
  std::map<int32_t, platform::StandardPadState> standard;
  std::vector<std::tuple<int32_t, uint16_t, uint16_t>> rumbles;
};

// Holds a reference, not a copy: the drivers take ownership of the host, and the test goes on
// changing the platform behind it. The platform must therefore outlive the host. As a fixture
// member it does, because FreeGamepads runs in TearDown, before members are destroyed.
class FakeHost final : public platform::GamepadHost {
 public:
  explicit FakeHost(FakePlatform& r_platform) : m_platform(r_platform) {}
  bool Init() override { return m_platform.supported; }
  bool Update() override { return std::exchange(m_platform.changed, false); }
  std::vector<platform::JoystickInfo> Devices() const override { return m_platform.devices; }
  bool ReadStandard(int32_t p_id, platform::StandardPadState* out_state) override {
    auto found = m_platform.standard.find(p_id);
    // On failure the output is left untouched.
    if (found == m_platform.standard.end()) return false;
    *out_state = found->second;
    return true;
  }
  void Rumble(int32_t p_id, uint16_t p_left, uint16_t p_right) override {
    m_platform.rumbles.emplace_back(p_id, p_left, p_right);
  }

 private:
  FakePlatform& m_platform;
};

// At namespace scope so that the captureless focus callback can read it. It keeps its value from
// test to test, so SetUp sets it back to true.
bool g_focus = true;

class GamepadDriversTest : public testing_support::GamepadTest {
 protected:
  void SetUp() override {
    GamepadTest::SetUp();
    m_runner.focus = [] { return g_focus; };
    g_focus = true;
  }
  // Lists the device, gives it a blank state and raises the change flag. The drivers notice
  // nothing until the next InitGamepads or UpdateGamepads.
  void Plug(int32_t p_id, platform::PadKind p_kind = platform::PadKind::Gamepad) {
    m_platform.devices.push_back({p_id, true, p_kind, 0x045e, 0x028e, "pad"});
    m_platform.standard[p_id] = {};
    m_platform.changed = true;
  }

  FakePlatform m_platform;
  ::testing_support::InputRunnerStandIn m_runner;
};

TEST_F(GamepadDriversTest, ThumbValuesSpanMinusOneToOneWithACentreJustAboveZero) {
  struct Row {
    int16_t thumb;
    float axis;
  };
  // The expected values follow (2 * thumb + 1) / 65535: the thumb range has one more negative
  // value than positive, so no integer lands exactly on zero. For 0 that gives 1 / 65535 =
  // 1.5259022e-5, and for -32768 exactly -1.
  const Row rows[] = {{-32768, -1.0f}, {32767, 1.0f}, {0, 1.5259022e-5f}, {-1, -1.5259022e-5f}};
  for (const Row& row : rows) EXPECT_FLOAT_EQ(ThumbToAxis(row.thumb), row.axis) << row.thumb;
}

TEST_F(GamepadDriversTest, StandardPadsConnectOnDeviceChangesAndFreezeInTheBackground) {
  Plug(7, platform::PadKind::Guitar);
  InitGamepads(std::make_unique<FakeHost>(m_platform), true);
  EXPECT_EQ(GamepadCount(), 12);
  // Device id 7 lands in slot 0, the first free one. From here on the built-ins use the slot,
  // while the platform and the rumbles use the id.
  EXPECT_EQ(DrainPadEvents(), (std::vector<PadEvent>{{"gamepad discovered", 0}}));
  EXPECT_EQ(GamepadAt(0)->Description(), "XInput GUITAR");

  m_platform.standard[7].buttons = uint16_t(platform::PadButtonBit::A);
  m_platform.standard[7].left_trigger = 255;
  UpdateGamepads();
  EXPECT_EQ(Pad("gamepad_button_check_pressed", 0, 32769), 1);
  EXPECT_FLOAT_EQ(float(Pad("gamepad_button_value", 0, 32775)), 1.0f);

  g_focus = false;
  // The button is let go while the window has no focus, so the drivers must not see it yet.
  m_platform.standard[7].buttons = 0;
  UpdateGamepads();
  EXPECT_EQ(Pad("gamepad_button_check_pressed", 0, 32769), 1) << "in the background the last frame stays";
  Call("gamepad_set_vibration", {Num(0), Num(1), Num(0.25)});
  UpdateGamepads();
  // The single entry dates from before the focus was lost; the vibration just set has not been
  // sent.
  EXPECT_EQ(m_platform.rumbles.size(), 1u) << "and the motors get nothing";
  g_focus = true;
  UpdateGamepads();
  // The release shows only now, because the new state is compared with the frame frozen when the
  // focus went.
  EXPECT_EQ(Pad("gamepad_button_check_released", 0, 32769), 1);
  ASSERT_EQ(m_platform.rumbles.size(), 2u);
  // Strengths scale to 16 bits and are cut, not rounded: 0.25 * 65535 = 16383.75 gives 16383.
  EXPECT_EQ(m_platform.rumbles.back(), std::make_tuple(7, uint16_t(65535), uint16_t(16383)));

  // Unplugged and back between device changes: the pad stays lost until the next change.
  m_platform.standard.erase(7);
  // The read for id 7 fails, and that alone makes the pad lost, without any device change.
  UpdateGamepads();
  m_platform.standard[7] = {};
  // The state can be read again, but the change flag is down, so nobody looks for the device.
  UpdateGamepads();
  EXPECT_EQ(DrainPadEvents(), (std::vector<PadEvent>{{"gamepad lost", 0}}));
  EXPECT_EQ(GamepadAt(0)->Description(), "");
  Call("gamepad_set_vibration", {Num(0), Num(0.5), Num(0)});
  // Cleared so that the count below covers only what is sent after the reconnection.
  m_platform.rumbles.clear();
  m_platform.changed = true;
  UpdateGamepads();
  EXPECT_EQ(DrainPadEvents(), (std::vector<PadEvent>{{"gamepad discovered", 0}}));
  ASSERT_EQ(m_platform.rumbles.size(), 1u) << "vibration set while disconnected is sent once polled";
  EXPECT_EQ(std::get<1>(m_platform.rumbles[0]), 32767);

  Plug(8);
  Plug(9);
  // One update finds both new devices. Id 7 keeps slot 0, and the others take the next free slots
  // in the order of the device list.
  UpdateGamepads();
  EXPECT_EQ(DrainPadEvents(), (std::vector<PadEvent>{{"gamepad discovered", 1}, {"gamepad discovered", 2}}));
}

TEST_F(GamepadDriversTest, WithoutSupportOrRawPadsTheSlotsStillExist) {
  m_platform.supported = false;
  // A device is present, to show that it stays unconnected when the host's Init fails.
  Plug(1);
  InitGamepads(std::make_unique<FakeHost>(m_platform), false);
  // Without raw pads there are four slots instead of twelve.
  EXPECT_EQ(Real(Call("gamepad_get_device_count")), 4);
  EXPECT_EQ(Real(Call("gamepad_is_supported")), 0);
  UpdateGamepads();
  EXPECT_EQ(Real(Call("gamepad_is_connected", {Num(0)})), 0);
  // The two queries below differ in built-in and slot, yet together they must log the warning
  // once.
  host::testing_support::LogCapture log;
  (void)Pad("gamepad_button_check", 0, 32769);
  (void)Pad("gamepad_axis_value", 1, 32785);
  EXPECT_EQ(log.CountOf("Gamepad support disabled\n"), 1u) << "warned once a run, as a line of its own";
  EXPECT_EQ(log.CountOf("!!!!! "), 1u);
}

TEST_F(GamepadDriversTest, BuiltinsKeepTheirDefaultsForBadSlotsAndCheckTheirRanges) {
  InitGamepads(std::make_unique<FakeHost>(m_platform), true);
  // No device is plugged in. An index outside the slots gets the out-of-range text, while slot 0
  // exists but is empty and gets "none" or "no mapping".
  EXPECT_EQ(Text(Call("gamepad_get_guid", {Num(99)})), "device index out of range");
  EXPECT_EQ(Text(Call("gamepad_get_mapping", {Num(-1)})), "device index out of range");
  EXPECT_EQ(Text(Call("gamepad_get_guid", {Num(0)})), "none");
  EXPECT_EQ(Text(Call("gamepad_get_mapping", {Num(0)})), "no mapping");
  // With slots 0 to 11, 12 is the first index out of range.
  EXPECT_EQ(Text(Call("gamepad_get_description", {Num(12)})), "");
  EXPECT_EQ(Real(Call("gamepad_get_button_threshold", {Num(12)})), 0);
  EXPECT_FLOAT_EQ(float(Real(Call("gamepad_get_button_threshold", {Num(0)}))), 0.5f);

  struct Row {
    const char* setter;
    const char* getter;
    double value;
    const char* error;  // "" when accepted
  };
  // Both ends of the range belong to it, and -0.0 compares equal to 0, so it passes. A refused
  // value must leave the setting as it was.
  const Row rows[] = {
      {"gamepad_set_axis_deadzone", "gamepad_get_axis_deadzone", 1, ""},
      {"gamepad_set_axis_deadzone", "gamepad_get_axis_deadzone", -0.0, ""},
      {"gamepad_set_axis_deadzone", "gamepad_get_axis_deadzone", 1.01,
       "Axis dead zone is outside the accepted range"},
      {"gamepad_set_button_threshold", "gamepad_get_button_threshold", 0.2, ""},
      {"gamepad_set_button_threshold", "gamepad_get_button_threshold", -0.5,
       "Button threshold is outside the accepted range"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    const double before = Real(Call(row.getter, {Num(3)}));
    const std::string error = LastError([&] { Call(row.setter, {Num(3), Num(row.value)}); });
    // An empty expected text is found in any string, so for accepted rows the getter check on the
    // next line is what decides.
    EXPECT_NE(error.find(row.error), std::string::npos) << error;
    EXPECT_FLOAT_EQ(float(Real(Call(row.getter, {Num(3)}))), float(*row.error ? before : row.value));
  }

  host::testing_support::LogCapture log;
  EXPECT_EQ(Real(Call("gamepad_set_option", {Num(2), Str("led"), Num(1)})), 0);
  EXPECT_TRUE(script::IsUndefined(Call("gamepad_get_option", {Num(2), Str("led")})));
  EXPECT_NE(log.Captured().find("Failed to set option 'led' for gamepad 2.\n"), std::string::npos);
  EXPECT_NE(log.Captured().find("Could not get option 'led' for gamepad 2.\n"), std::string::npos);
  EXPECT_EQ(Real(Call("gamepad_add_hardware_mapping_from_file", {Str("no_such_file.txt")})), 0);
  Call("gamepad_add_hardware_mapping_from_string", {Str("lonely")});
  EXPECT_NE(log.Captured().find("Unable to parse mapping string - lonely\n"), std::string::npos);
  Call("gamepad_add_hardware_mapping_from_string", {Str("abc,Added,a:b0")});
  const std::string all = Text(Call("gamepad_get_hardware_mappings"));
  // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
  // mapping added last comes first, ahead of the built-in row.
  EXPECT_EQ(all.rfind("abc,Added,platform:Windows,a:b0,\n03000000300f00000a01000000000000,3 In 1", 0), 0u)
      << all;
}

}  // namespace
}  // namespace input

namespace input {
namespace {

// A world whose objects listen to the Mouse subtypes given, noting each event raised.
class ListeningWorld final : public IEventWorld {
 public:
  explicit ListeningWorld(std::vector<int32_t> p_listened) : m_listened(std::move(p_listened)) {}
  // A fixed stamp is enough here, since nothing in this world is created or destroyed between
  // steps.
  int64_t TakePhaseStamp() const override { return 1; }
  // The comparison result becomes the count, so a listed subtype has one listener and anything
  // else none.
  int32_t ListenerCount(InputEventKind p_kind, int32_t p_subtype) const override {
    return p_kind == InputEventKind::Mouse &&
           std::find(m_listened.begin(), m_listened.end(), p_subtype) != m_listened.end();
  }
  void ForEachListed(InputEventKind, int32_t, int64_t, const Visit&) const override {}
  void RaiseOnListed(InputEventKind p_kind, int32_t p_subtype, int64_t, const Filter&) const override {
    if (p_kind == InputEventKind::Mouse) raised.push_back(p_subtype);
  }
  void RaiseOnIds(InputEventKind, int32_t, int64_t, std::span<const int32_t>) const override {}
  void RaiseAsyncEvent(int32_t) const override {}

  // Mutable because the interface raises events through const methods.
  mutable std::vector<int32_t> raised;

 private:
  std::vector<int32_t> m_listened;
};

TEST_F(GamepadDriversTest, TheFeatureFlagGatesStandardPads) {
  Plug(3);
  InitGamepads(std::make_unique<FakeHost>(m_platform), true);
  // An assertion that stops the test: without a connected pad the checks after it would prove
  // nothing.
  ASSERT_TRUE(GamepadAt(0)->IsConnected());
  SetGamepadPollingGate(false);
  // Shutting the gate disconnects the pad at once, with no update in between.
  EXPECT_FALSE(GamepadAt(0)->IsConnected());
  m_platform.changed = true;
  UpdateGamepads();
  EXPECT_FALSE(GamepadAt(0)->IsConnected()) << "a device change finds nothing while the gate is shut";
  SetGamepadPollingGate(true);
  // Opening it finds the device again, also without waiting for an update.
  EXPECT_TRUE(GamepadAt(0)->IsConnected());
}

// A pad pushed left (X = 10000 of 0..65535) with buttons 1 and 3 (A and X) down runs subtypes
// 16, 21 and 23 of joystick 1, in that order, every step.
TEST_F(GamepadDriversTest, LegacyJoystickEventsFollowTheFirstJoystick) {
  Plug(3);
  // The joystick position is the thumb value shifted by 32768: -22768 + 32768 = 10000.
  m_platform.standard[3].thumbs[0] = -22768;
  m_platform.standard[3].buttons = uint16_t(platform::PadButtonBit::A) | uint16_t(platform::PadButtonBit::X);
  InitGamepads(std::make_unique<FakeHost>(m_platform), true);
  // Subtype 31 has a listener too but must not appear in the result: a listener alone raises
  // nothing.
  ListeningWorld world({16, 21, 23, 31});
  EventWorldService().Install(world);
  UpdateLegacyJoysticks();
  // Nothing changes between the two steps, so the repeated subtypes show that held inputs raise
  // events again, not just new ones.
  UpdateLegacyJoysticks();
  EXPECT_EQ(world.raised, (std::vector<int32_t>{16, 21, 23, 16, 21, 23}));
}

// Whether anything listens is decided at the first step, and raw pads off means no events.
TEST_F(GamepadDriversTest, LegacyJoystickEventsNeedListenersAtTheFirstStepAndRawPads) {
  Plug(3);
  m_platform.standard[3].buttons = uint16_t(platform::PadButtonBit::A);
  ListeningWorld none({});
  ListeningWorld some({21});
  // In the first pass raw pads are on, but the world installed at the first step has no listeners,
  // so the listener installed afterwards comes too late. In the second pass the listener is there
  // from the start, but raw pads are off.
  for (bool raw_pads : {true, false}) {
    InitGamepads(std::make_unique<FakeHost>(m_platform), raw_pads);
    EventWorldService().Install(raw_pads ? none : some);
    UpdateLegacyJoysticks();
    EventWorldService().Install(some);
    UpdateLegacyJoysticks();
  }
  EXPECT_TRUE(some.raised.empty());
}

}  // namespace
}  // namespace input
