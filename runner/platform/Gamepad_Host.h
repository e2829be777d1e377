#pragma once
// The platform's game controllers: the joysticks attached to the system, each read either in
// the standard pad layout (when the platform knows the device's layout) or raw (numbered
// buttons, axes and hats), and the rumble motors of standard pads.
//
// Devices are named by an id that stays the same while the device is attached and is never
// reused for another one. `Update` refreshes the platform's view once a frame and says whether
// devices came or went, so that hot-plugging is seen with or without a window pumping events.
//
// Backends: SDL's joystick and game controller interfaces (runner/platform/sdl/), and this base
// class itself, which has no devices (no platform support, or asked for none).
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// What a standard pad says it is.
enum class PadKind : uint8_t {
  Unknown,
  Gamepad,
  Wheel,
  ArcadeStick,
  FlightStick,
  DancePad,
  Guitar,
  DrumKit,
  ArcadePad,
};

struct JoystickInfo {
  int32_t id = -1;
  bool standard_layout = false;  // readable with ReadStandard
  PadKind kind = PadKind::Unknown;
  uint16_t vendor = 0;  // 0 when unknown
  uint16_t product = 0;
  std::string name;
};

// Standard pad button bits.
enum class PadButtonBit : uint16_t {
  DpadUp = 1u << 0,
  DpadDown = 1u << 1,
  DpadLeft = 1u << 2,
  DpadRight = 1u << 3,
  Start = 1u << 4,
  Back = 1u << 5,
  LeftStick = 1u << 6,
  RightStick = 1u << 7,
  LeftShoulder = 1u << 8,
  RightShoulder = 1u << 9,
  A = 1u << 12,
  B = 1u << 13,
  X = 1u << 14,
  Y = 1u << 15,
};

struct StandardPadState {
  uint16_t buttons = 0;      // PadButtonBit
  uint8_t left_trigger = 0;  // 0..255
  uint8_t right_trigger = 0;
  int16_t thumbs[4] = {};  // left x, left y, right x, right y; y positive up
};

struct RawJoystickState {
  std::vector<uint8_t> buttons;  // 0 or 1
  std::vector<int16_t> axes;     // -32768..32767
  std::vector<uint8_t> hats;     // masks: 1 up, 2 right, 4 down, 8 left
};

class GamepadHost {
 public:
  virtual ~GamepadHost() = default;

  // Starts the platform's controller support; false when there is none (no devices then).
  // Shutdown is safe after a failed Init and when called twice.
  [[nodiscard]] virtual bool Init() { return false; }
  virtual void Shutdown() {}
  // Refreshes the devices and their state; true when the attached set changed since the last
  // call (the first call after Init answers true when any device is attached).
  [[nodiscard]] virtual bool Update() { return false; }
  // The attached devices in the platform's order.
  [[nodiscard]] virtual std::vector<JoystickInfo> Devices() const { return {}; }
  // The device's state; false when it is not attached (or not of that kind).
  [[nodiscard]] virtual bool ReadStandard(int32_t p_id, StandardPadState* out_state) { return false; }
  [[nodiscard]] virtual bool ReadRaw(int32_t p_id, RawJoystickState* out_state) { return false; }
  // Motor strengths 0..65535 (low-frequency left, high-frequency right) until changed.
  virtual void Rumble(int32_t p_id, uint16_t p_left, uint16_t p_right) {}
  // Lets go of a device the caller no longer reads.
  virtual void Close(int32_t p_id) {}
};

// SDL's controllers (defined by runner_platform_sdl).
[[nodiscard]] std::unique_ptr<GamepadHost> CreateSdlGamepadHost();

}  // namespace platform
