// The platform's game controllers over SDL: devices SDL has a controller mapping for are read
// through the game controller interface in the standard layout, every other joystick raw.
//
// Joystick and controller events are switched off: the host pumps SDL's joystick state itself
// in Update and compares the attached ids, so hot-plugging works without a window and no event
// piles up in SDL's queue when nothing reads it.
#include <SDL.h>

#include <algorithm>
#include <map>

#include "runner/platform/Gamepad_Host.h"

namespace platform {

namespace {

// Types without a case here, the unknown type among them, come out as Unknown; the kind only
// describes a device and has no say in how it is read.
PadKind KindOf(SDL_JoystickType p_type) {
  switch (p_type) {
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER:
      return PadKind::Gamepad;
    case SDL_JOYSTICK_TYPE_WHEEL:
      return PadKind::Wheel;
    case SDL_JOYSTICK_TYPE_ARCADE_STICK:
      return PadKind::ArcadeStick;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK:
      return PadKind::FlightStick;
    case SDL_JOYSTICK_TYPE_DANCE_PAD:
      return PadKind::DancePad;
    case SDL_JOYSTICK_TYPE_GUITAR:
      return PadKind::Guitar;
    case SDL_JOYSTICK_TYPE_DRUM_KIT:
      return PadKind::DrumKit;
    case SDL_JOYSTICK_TYPE_ARCADE_PAD:
      return PadKind::ArcadePad;
    default:
      return PadKind::Unknown;
  }
}

// One standard-layout button and the bit it sets in StandardPadState::buttons.
struct ButtonBit {
  SDL_GameControllerButton button;
  PadButtonBit bit;
};
// ReadStandard polls just these buttons, so a controller button without a row here, such as the
// guide button, is never reported.
constexpr ButtonBit kButtonBits[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButtonBit::DpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButtonBit::DpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButtonBit::DpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButtonBit::DpadRight},
    {SDL_CONTROLLER_BUTTON_START, PadButtonBit::Start},
    {SDL_CONTROLLER_BUTTON_BACK, PadButtonBit::Back},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PadButtonBit::LeftStick},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PadButtonBit::RightStick},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButtonBit::LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButtonBit::RightShoulder},
    {SDL_CONTROLLER_BUTTON_A, PadButtonBit::A},
    {SDL_CONTROLLER_BUTTON_B, PadButtonBit::B},
    {SDL_CONTROLLER_BUTTON_X, PadButtonBit::X},
    {SDL_CONTROLLER_BUTTON_Y, PadButtonBit::Y},
};

// SDL's triggers run 0..32767; the standard layout's 0..255.
uint8_t TriggerByte(Sint16 p_value) {
  // Dropping the low 7 bits maps 32767 to 255, 128 to 1 and 127 to 0. The clamp comes first so
  // that a negative reading gives 0 and does not wrap to a large byte.
  return uint8_t(std::clamp<int32_t>(p_value, 0, 32767) >> 7);
}

// SDL's vertical axes point down, the standard layout's up: -32768..32767 flips onto itself.
int16_t Upward(Sint16 p_value) {
  // The complement equals -v - 1, so -32768 becomes 32767 and 32767 becomes -32768. Plain negation
  // of -32768 would give 32768, which does not fit in 16 bits. The price is that a centred axis
  // reads -1, not 0.
  return int16_t(~p_value);
}

class SdlGamepadHost final : public GamepadHost {
 public:
  // Does nothing more when Shutdown has already run.
  ~SdlGamepadHost() override { Shutdown(); }

  bool Init() override {
    // A repeated Init must not take the subsystem again: SDL counts each take, and Shutdown gives
    // back one.
    if (m_started) return true;
    // Without this hint SDL ignores joystick input while the process has windows but none of them
    // has the keyboard focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
    SDL_GameControllerEventState(SDL_IGNORE);
    SDL_JoystickEventState(SDL_IGNORE);
    m_started = true;
    return true;
  }

  void Shutdown() override {
    if (!m_started) return;
    // The handles belong to the subsystem, so they are closed before it is given back.
    for (auto& [id, device] : m_open) CloseDevice(device);
    m_open.clear();
    m_ids.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    m_started = false;
  }

  // Refreshes the state that the read methods return and tells whether the set of attached devices
  // changed.
  bool Update() override {
    if (!m_started) return false;
    SDL_GameControllerUpdate();  // also updates the joysticks
    std::vector<int32_t> ids;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) ids.push_back(SDL_JoystickGetDeviceInstanceID(i));
    // The lists are compared in order. m_ids starts empty, so the first Update after Init reports
    // a change if a device is already attached. A device unplugged and put back gets a new
    // instance id, so it counts as a change even when both happen between two calls.
    const bool changed = ids != m_ids;
    m_ids = std::move(ids);
    return changed;
  }

  // Asks SDL by device index, which opens no device. The index holds only until the device list
  // changes, so callers are given the instance id to use with the other methods.
  std::vector<JoystickInfo> Devices() const override {
    std::vector<JoystickInfo> devices;
    if (!m_started) return devices;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      JoystickInfo info;
      info.id = SDL_JoystickGetDeviceInstanceID(i);
      // Open makes the same test to pick the handle, so this flag tells the caller which of
      // ReadStandard and ReadRaw suits the device.
      info.standard_layout = SDL_IsGameController(i) == SDL_TRUE;
      info.kind = KindOf(SDL_JoystickGetDeviceType(i));
      info.vendor = SDL_JoystickGetDeviceVendor(i);
      info.product = SDL_JoystickGetDeviceProduct(i);
      const char* name = SDL_JoystickNameForIndex(i);
      // SDL gives null for a device whose name it cannot tell.
      info.name = name ? name : "";
      devices.push_back(std::move(info));
    }
    return devices;
  }

  // Returns false and leaves out_state untouched when the host is not started, the device is gone
  // or could not be opened, or it is one that is read raw.
  bool ReadStandard(int32_t p_id, StandardPadState* out_state) override {
    SDL_GameController* controller = Open(p_id).controller;
    if (!controller) return false;
    *out_state = StandardPadState{};
    for (const ButtonBit& entry : kButtonBits)
      if (SDL_GameControllerGetButton(controller, entry.button)) out_state->buttons |= uint16_t(entry.bit);
    out_state->left_trigger =
        TriggerByte(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    out_state->right_trigger =
        TriggerByte(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    // The order is left x, left y, right x, right y; only the two vertical axes are flipped.
    out_state->thumbs[0] = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    out_state->thumbs[1] = Upward(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
    out_state->thumbs[2] = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX);
    out_state->thumbs[3] = Upward(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTY));
    return true;
  }

  // The counterpart of ReadStandard: a device opened as a game controller has no joystick handle
  // here and gives false.
  bool ReadRaw(int32_t p_id, RawJoystickState* out_state) override {
    SDL_Joystick* joystick = Open(p_id).joystick;
    if (!joystick) return false;
    // SDL reports a failed count as a negative number, which would turn into a huge size when
    // cast; it is taken as 0. The arrays are sized anew on each read, so they follow the device
    // being read.
    out_state->buttons.assign(size_t(std::max(SDL_JoystickNumButtons(joystick), 0)), 0);
    out_state->axes.assign(size_t(std::max(SDL_JoystickNumAxes(joystick), 0)), 0);
    out_state->hats.assign(size_t(std::max(SDL_JoystickNumHats(joystick), 0)), 0);
    for (size_t i = 0; i < out_state->buttons.size(); ++i)
      out_state->buttons[i] = SDL_JoystickGetButton(joystick, int(i)) ? 1 : 0;
    for (size_t i = 0; i < out_state->axes.size(); ++i)
      out_state->axes[i] = SDL_JoystickGetAxis(joystick, int(i));
    // A hat value is SDL's direction mask passed on unchanged: up is 1 and right is 2, so up-right
    // is 3.
    for (size_t i = 0; i < out_state->hats.size(); ++i)
      out_state->hats[i] = SDL_JoystickGetHat(joystick, int(i));
    return true;
  }

  void Rumble(int32_t p_id, uint16_t p_left, uint16_t p_right) override {
    // Renewed every frame while the pad is read; SDL only refreshes the timeout of an unchanged
    // strength.
    constexpr Uint32 kRumbleMs = 1000;
    // Raw joysticks have no controller handle and are passed over. When the calls stop coming, the
    // motors run down after kRumbleMs. The result is dropped because a pad without motors is no
    // error here.
    if (SDL_GameController* controller = Open(p_id).controller)
      (void)SDL_GameControllerRumble(controller, p_left, p_right, kRumbleMs);
  }

  // An id that is not open is ignored. Closing is not final: the next read or rumble of an
  // attached device opens it again.
  void Close(int32_t p_id) override {
    auto found = m_open.find(p_id);
    if (found == m_open.end()) return;
    CloseDevice(found->second);
    m_open.erase(found);
  }

 private:
  // In every entry of m_open exactly one of the two handles is set, since Open picks one kind and
  // stores nothing when opening fails.
  struct OpenDevice {
    SDL_GameController* controller = nullptr;  // standard-layout devices
    SDL_Joystick* joystick = nullptr;          // the others
  };

  // Takes the entry by reference and empties it, so no closed handle is left behind in the map.
  static void CloseDevice(OpenDevice& r_device) {
    if (r_device.controller) SDL_GameControllerClose(r_device.controller);
    if (r_device.joystick) SDL_JoystickClose(r_device.joystick);
    r_device = OpenDevice{};
  }

  // Indices shift as devices come and go, so the index is looked up right before opening and never
  // kept.
  static int DeviceIndexOf(int32_t p_id) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == p_id) return i;
    return -1;
  }

  // The open handle of an attached device (opened on first use); empty when it is gone.
  OpenDevice Open(int32_t p_id) {
    if (!m_started) return {};
    auto found = m_open.find(p_id);
    if (found != m_open.end()) {
      OpenDevice& device = found->second;
      // With no controller the joystick handle must be set, which the rule on OpenDevice
      // guarantees.
      const bool attached = device.controller ? SDL_GameControllerGetAttached(device.controller) == SDL_TRUE
                                              : SDL_JoystickGetAttached(device.joystick) == SDL_TRUE;
      if (attached) return device;
      CloseDevice(device);
      m_open.erase(found);
      // Not looked up again: a device that comes back has another instance id and is opened under
      // that.
      return {};
    }
    const int index = DeviceIndexOf(p_id);
    if (index < 0) return {};
    OpenDevice device;
    if (SDL_IsGameController(index))
      device.controller = SDL_GameControllerOpen(index);
    else
      device.joystick = SDL_JoystickOpen(index);
    // A failed open is not remembered, so the next call tries again.
    if (!device.controller && !device.joystick) return {};
    // The map owns the handle. The caller gets a copy of the pointers that must not be closed, and
    // that goes stale after Close or Shutdown.
    m_open[p_id] = device;
    return device;
  }

  bool m_started = false;
  std::vector<int32_t> m_ids;  // attached at the last Update
  // Keyed by SDL instance id.
  std::map<int32_t, OpenDevice> m_open;
};

}  // namespace

// The host comes back not started: until Init succeeds it lists no devices and its reads return
// false.
std::unique_ptr<GamepadHost> CreateSdlGamepadHost() {
  return std::make_unique<SdlGamepadHost>();
}

}  // namespace platform
