// Gamepads driven through SDL's virtual joysticks: a standard-layout pad in slot 0 and raw
// joysticks in slots 4 and up (one the built-in database maps), read by the gamepad built-ins,
// with hot-plug events and vibration.

#include <SDL.h>
#include <gtest/gtest.h>

#include "runner/platform/Gamepad_Host.h"
#include "tests/input/Gamepad_Fixture.h"

namespace input {
namespace {

using testing_support::DrainPadEvents;
using testing_support::PadEvent;

// The motor levels last passed to the virtual device, each from 0 to 65535.
struct Motors {
  Uint16 low = 0;
  Uint16 high = 0;
};

// SDL calls this when the device is told to rumble. The user pointer is the one stored in the
// description, and a result of 0 reports success.
int RecordRumble(void* p_user, Uint16 p_low, Uint16 p_high) {
  *static_cast<Motors*>(p_user) = Motors{p_low, p_high};
  return 0;
}

// A virtual joystick attached for the life of the object, opened to set its inputs.
class VirtualJoystick {
 public:
  // The description is taken by value because the callback fields are filled in here. SDL keeps a
  // pointer to the motors member, so the object must stay at its address while attached; that is
  // why copying is deleted.
  explicit VirtualJoystick(SDL_VirtualJoystickDesc p_desc) {
    p_desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    p_desc.userdata = &motors;
    p_desc.Rumble = RecordRumble;
    m_index = SDL_JoystickAttachVirtualEx(&p_desc);
    EXPECT_GE(m_index, 0) << SDL_GetError();
    m_joystick = SDL_JoystickOpen(m_index);
    EXPECT_NE(m_joystick, nullptr) << SDL_GetError();
  }
  // Detaching comes before the members go away, so SDL no longer holds the pointer to motors.
  // After an earlier call to Detach this does nothing.
  ~VirtualJoystick() { Detach(); }
  VirtualJoystick(const VirtualJoystick&) = delete;
  VirtualJoystick& operator=(const VirtualJoystick&) = delete;

  // Inputs set here and in the two methods below are taken in at SDL's next joystick update, so a
  // test calls UpdateGamepads before it reads them.
  void Button(int p_button, bool p_down) {
    EXPECT_EQ(SDL_JoystickSetVirtualButton(m_joystick, p_button, p_down), 0);
  }
  void Axis(int p_axis, Sint16 p_value) {
    EXPECT_EQ(SDL_JoystickSetVirtualAxis(m_joystick, p_axis, p_value), 0);
  }
  void Hat(int p_hat, Uint8 p_value) { EXPECT_EQ(SDL_JoystickSetVirtualHat(m_joystick, p_hat, p_value), 0); }
  void Detach() {
    if (!m_joystick) return;
    // The instance id has to be read while the joystick is still open, since the handle is invalid
    // after the close.
    const SDL_JoystickID id = SDL_JoystickInstanceID(m_joystick);
    SDL_JoystickClose(m_joystick);
    m_joystick = nullptr;
    // Device indices shift when another joystick comes or goes, so the index from the constructor
    // may by now name a different device. The instance id does not change, and the search finds
    // the current index by it.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }

  Motors motors;

 private:
  int m_index = -1;
  SDL_Joystick* m_joystick = nullptr;
};

SDL_VirtualJoystickDesc StandardPad() {
  SDL_VirtualJoystickDesc desc{};
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  // Shifting 1 by the count and subtracting 1 sets one bit for each button; six axes, for example,
  // give 0x3F. The masks tell SDL which standard controls the pad has, from which it builds the
  // mapping.
  desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
  desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  desc.name = "Virtual Pad";
  return desc;
}

// The type is left unknown, so SDL treats the device as a gamepad only if its mapping database has
// an entry for the ids given here.
SDL_VirtualJoystickDesc RawStick(Uint16 p_vendor, Uint16 p_product, Uint16 p_buttons, const char* p_name) {
  SDL_VirtualJoystickDesc desc{};
  desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
  desc.naxes = 4;
  desc.nbuttons = p_buttons;
  desc.nhats = 1;
  desc.vendor_id = p_vendor;
  desc.product_id = p_product;
  desc.name = p_name;
  return desc;
}

class SdlGamepadTest : public testing_support::GamepadTest {
 protected:
  // The gamepad host is created after the base set-up, and events from pads found at that point
  // are dropped, so that a test sees just those it causes itself.
  void SetUp() override {
    GamepadTest::SetUp();
    InitGamepads(platform::CreateSdlGamepadHost(), true);
    ASSERT_TRUE(IsXInputLoaded()) << SDL_GetError();
    (void)DrainPadEvents();
  }
};

TEST_F(SdlGamepadTest, StandardPadReadsButtonsTriggersSticksAndVibrates) {
  VirtualJoystick stick(StandardPad());
  UpdateGamepads();
  // Draining empties the list, so each such check covers the events since the one before it. The
  // pad was attached earlier but is discovered by the poll.
  EXPECT_EQ(DrainPadEvents(), (std::vector<PadEvent>{{"gamepad discovered", 0}}));
  EXPECT_EQ(Pad("gamepad_is_connected", 0), 1);
  EXPECT_EQ(Text(Call("gamepad_get_description", {Num(0)})), "XInput STANDARD GAMEPAD");
  EXPECT_EQ(Text(Call("gamepad_get_guid", {Num(0)})), "none");
  EXPECT_EQ(Pad("gamepad_button_count", 0), 16);

  stick.Button(SDL_CONTROLLER_BUTTON_A, true);
  stick.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  stick.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed up
  stick.Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
  stick.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  UpdateGamepads();
  // The pressed A button answers to 32769 and the d-pad's left to 32783, while 32770 belongs to a
  // button left up.
  EXPECT_EQ(Pad("gamepad_button_check", 0, 32769), 1);
  EXPECT_EQ(Pad("gamepad_button_check_pressed", 0, 32769), 1);
  EXPECT_EQ(Pad("gamepad_button_check", 0, 12), 1) << "raw index 12 is the same button";
  EXPECT_EQ(Pad("gamepad_button_check", 0, 32783), 1);
  EXPECT_EQ(Pad("gamepad_button_check", 0, 32770), 0);
  EXPECT_FLOAT_EQ(float(Pad("gamepad_button_value", 0, 32776)), 1.0f);
  EXPECT_FLOAT_EQ(float(Pad("gamepad_button_value", 0, 32775)), 0.0f);
  EXPECT_FLOAT_EQ(float(Pad("gamepad_axis_value", 0, 32786)), -1.0f) << "up reads negative";
  EXPECT_FLOAT_EQ(float(Pad("gamepad_axis_value", 0, 32787)), 1.0f);
  // The range -32768..32767 is spread evenly over -1..1, which has no exact zero: for 0 the result
  // is 2 * 32768 / 65535 - 1, about 0.000015.
  EXPECT_NEAR(Pad("gamepad_axis_value", 0, 32785), 1.5259e-5, 1e-9) << "a centred thumb is not quite 0";

  EXPECT_EQ(Real(Call("gamepad_set_vibration", {Num(0), Num(0.5), Num(2)})), 0);
  stick.Button(SDL_CONTROLLER_BUTTON_A, false);
  UpdateGamepads();
  // Half of 65535 is 32767.5, which is cut to 32767. The levels are checked after the poll that
  // follows the call.
  EXPECT_EQ(stick.motors.low, 32767);
  EXPECT_EQ(stick.motors.high, 65535) << "clamped to 1";
  EXPECT_EQ(Pad("gamepad_button_check_released", 0, 32769), 1);

  stick.Detach();
  UpdateGamepads();
  EXPECT_EQ(DrainPadEvents(), (std::vector<PadEvent>{{"gamepad lost", 0}}));
  EXPECT_EQ(Pad("gamepad_is_connected", 0), 0);
  EXPECT_EQ(Text(Call("gamepad_get_description", {Num(0)})), "");
  // The stick was at 1.0 when the pad went away, so a 0 here shows that the old reading is not
  // kept.
  EXPECT_EQ(Pad("gamepad_axis_value", 0, 32787), 0);
}

TEST_F(SdlGamepadTest, RawJoysticksTakePoolPadsAndAMappedOneReportsTheStandardLayout) {
  VirtualJoystick mapped(RawStick(0x0f30, 0x010a, 14, "Converter"));
  VirtualJoystick plain(RawStick(0x1234, 0x5678, 3, "Plain Stick"));
  UpdateGamepads();
  // Raw joysticks are given pads from 4 upwards in the order they were attached.
  EXPECT_EQ(DrainPadEvents(), (std::vector<PadEvent>{{"gamepad discovered", 4}, {"gamepad discovered", 5}}));
  // The ids are stored low byte first: vendor 0x0f30 appears as 300f and product 0x010a as 0a01.
  // The description comes from the database entry and replaces the device's own name.
  EXPECT_EQ(Text(Call("gamepad_get_guid", {Num(4)})), "03000000300f00000a01000000000000");
  EXPECT_EQ(Text(Call("gamepad_get_description", {Num(4)})), "3 In 1 Conversion Box");
  EXPECT_EQ(Text(Call("gamepad_get_description", {Num(5)})), "Plain Stick");
  EXPECT_EQ(Text(Call("gamepad_get_mapping", {Num(5)})), "no mapping");
  EXPECT_EQ(Pad("gamepad_button_count", 4), 30) << "28 standard buttons and the two raw ones left out";
  EXPECT_EQ(Pad("gamepad_axis_count", 4), 4);
  EXPECT_EQ(Pad("gamepad_hat_count", 4), 0) << "a mapped pad passes no hats on";
  EXPECT_EQ(Pad("gamepad_button_count", 5), 3);
  EXPECT_EQ(Pad("gamepad_hat_count", 5), 1);

  mapped.Button(2, true);   // a:b2
  mapped.Button(13, true);  // left out by the mapping: after button 27
  // One hat value with two direction bits turns into two d-pad buttons, up and right, while down
  // stays released.
  mapped.Hat(0, SDL_HAT_UP | SDL_HAT_RIGHT);
  mapped.Axis(3, 16384);  // rightx:a3
  plain.Hat(0, SDL_HAT_LEFT);
  plain.Button(1, true);
  UpdateGamepads();
  EXPECT_EQ(Pad("gamepad_button_check", 4, 32769), 1);
  EXPECT_EQ(Pad("gamepad_button_check", 4, 32781), 1) << "d-pad up from the hat's diagonal";
  EXPECT_EQ(Pad("gamepad_button_check", 4, 32784), 1);
  EXPECT_EQ(Pad("gamepad_button_check", 4, 32782), 0);
  // The two raw buttons without a mapping follow the 28 standard ones as 28 and 29, and raw button
  // 13 is the second of them.
  EXPECT_EQ(Pad("gamepad_button_check", 4, 29), 1);
  // A raw axis is divided by 32768, so 16384 gives exactly 0.5.
  EXPECT_FLOAT_EQ(float(Pad("gamepad_axis_value", 4, 32787)), 0.5f);
  EXPECT_EQ(Pad("gamepad_hat_value", 5, 0), SDL_HAT_LEFT);
  EXPECT_EQ(Pad("gamepad_button_check", 5, 1), 1);
  EXPECT_EQ(Pad("gamepad_button_check", 5, 32770), 1) << "standard codes read an unmapped pad's raw buttons";

  Call("gamepad_set_axis_deadzone", {Num(4), Num(0.25)});
  // The rest of the range is stretched after the dead zone is taken off, so 0.25 reads as 0 and 1
  // stays 1; 0.5 becomes about 0.333.
  EXPECT_NEAR(Pad("gamepad_axis_value", 4, 32787), (0.5 - 0.25) / 0.75, 1e-6);

  // Raw button 1 is still held from before, so once the mapping applies it reads as the standard
  // button 32769. The text read back has a platform field added after the name.
  Call("gamepad_test_mapping", {Num(5), Str("own,Own,a:b1,")});
  UpdateGamepads();
  EXPECT_EQ(Pad("gamepad_button_check", 5, 32769), 1) << "the test mapping applies from the next poll";
  EXPECT_EQ(Text(Call("gamepad_get_mapping", {Num(5)})), "own,Own,platform:Windows,a:b1,");

  mapped.Detach();
  UpdateGamepads();
  EXPECT_EQ(DrainPadEvents(), (std::vector<PadEvent>{{"gamepad lost", 4}}));
  VirtualJoystick next(RawStick(0x2222, 0x3333, 2, "Next Stick"));
  UpdateGamepads();
  // Pad 5 is still in use, so the new device gets the freed pad 4 and not the next higher one.
  EXPECT_EQ(DrainPadEvents(), (std::vector<PadEvent>{{"gamepad discovered", 4}}))
      << "the freed pad serves again";
  EXPECT_EQ(Text(Call("gamepad_get_description", {Num(4)})), "Next Stick");
  EXPECT_EQ(Text(Call("gamepad_get_description", {Num(5)})), "Plain Stick") << "a device kept keeps its pad";
}

}  // namespace
}  // namespace input
