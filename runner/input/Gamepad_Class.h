#pragma once
// The gamepad device table: one `CGamepad` record per slot, the runner's uniform view of every
// controller. Slots 0-3 hold the four pads of the standard-layout driver, slots 4-11 the pads
// of the raw-joystick driver (none with -nodirectinput). The drivers fill the records once a
// frame (`Store`); scripts read them through the queries after translating the standard codes
// (32769.. buttons, 32785.. axes) into the pad's own indices.
//
// Values: buttons 0..1 (analogue triggers in between), axes -1..1, hats bit masks (1 up,
// 2 right, 4 down, 8 left). A disconnected pad reports no inputs and its arrays are zero.
// Connecting and disconnecting posts a system event ("gamepad discovered" / "gamepad lost").
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace input {

struct GamepadMapping;

inline constexpr int32_t kStandardPadSlots = 4;
inline constexpr int32_t kRawPadSlots = 8;
inline constexpr int32_t kDescriptionLimit = 512;
inline constexpr int32_t kAsyncSubtypeSystem = 75;

// Translated-code flags.
inline constexpr int32_t kCodeAxisAsButton = 0x1000;  // a button query reads an axis side
inline constexpr int32_t kCodeNegativeSide = 0x2000;  // ... its negative side
inline constexpr int32_t kCodeAxisFlag = 0x4000;      // cleared from the axis index
inline constexpr int32_t kCodeNegate = 0x8000;        // an axis query negates its result

// Standard codes scripts use: buttons, then axes, then the raw pads' extra buttons.
inline constexpr int32_t kPadFaceA = 32769;  // the bottom face button
inline constexpr int32_t kPadFaceB = 32770;  // right
inline constexpr int32_t kPadFaceX = 32771;  // left
inline constexpr int32_t kPadFaceY = 32772;  // top
inline constexpr int32_t kPadShoulderLeft = 32773;
inline constexpr int32_t kPadShoulderRight = 32774;
inline constexpr int32_t kPadTriggerLeft = 32775;
inline constexpr int32_t kPadTriggerRight = 32776;
inline constexpr int32_t kPadSelect = 32777;
inline constexpr int32_t kPadStart = 32778;
inline constexpr int32_t kPadStickLeft = 32779;  // the left stick pressed
inline constexpr int32_t kPadStickRight = 32780;
inline constexpr int32_t kPadDpadUp = 32781;
inline constexpr int32_t kPadDpadDown = 32782;
inline constexpr int32_t kPadDpadLeft = 32783;
inline constexpr int32_t kPadDpadRight = 32784;
inline constexpr int32_t kPadLeftX = 32785;
inline constexpr int32_t kPadLeftY = 32786;
inline constexpr int32_t kPadRightX = 32787;
inline constexpr int32_t kPadRightY = 32788;
inline constexpr int32_t kPadGuide = 32799;
inline constexpr int32_t kPadMisc6 = 32810;

class CGamepad {
 public:
  CGamepad(int32_t p_buttons, int32_t p_axes);
  ~CGamepad();  // out of line: the mapping it may own is declared here only
  CGamepad(const CGamepad&) = delete;
  CGamepad& operator=(const CGamepad&) = delete;

  // A change posts "gamepad discovered" or "gamepad lost" with the pad's slot; false (changed or
  // not) zeroes every state array.
  void SetConnected(bool p_connected);
  [[nodiscard]] bool IsConnected() const { return m_connected; }
  // Keeps at most 512 bytes.
  void SetDescription(std::string_view p_text);
  [[nodiscard]] const std::string& Description() const { return m_description; }

  // Counts that differ resize both the current and the previous array (new values zero).
  void Resize(int32_t p_buttons, int32_t p_axes);
  void ResizeWithHats(int32_t p_buttons, int32_t p_axes, int32_t p_hats);
  // Current becomes previous, then the given values become current; an empty span keeps that
  // current array. Values beyond the counts are ignored.
  void Store(std::span<const float> p_buttons, std::span<const float> p_axes);
  void StoreWithHats(std::span<const float> p_buttons, std::span<const float> p_axes,
                     std::span<const int32_t> p_hats);

  // Takes the GUID text and the database's mapping for it (logged when there is none).
  void SetGUID(std::span<const uint8_t, 16> p_guid);
  [[nodiscard]] const std::optional<std::string>& GetGUID() const { return m_guid; }
  // A mapping of this pad alone (none when the line does not parse).
  void SetTestMapping(std::string_view p_line);
  void RemoveMapping();
  [[nodiscard]] const GamepadMapping* Mapping() const { return m_mapping; }
  [[nodiscard]] std::optional<std::string> GetMappingText() const;

  void SetVibration(float p_left, float p_right);
  [[nodiscard]] float LeftMotor() const { return m_left_motor; }
  [[nodiscard]] float RightMotor() const { return m_right_motor; }
  [[nodiscard]] float ButtonThreshold() const { return m_threshold; }
  void SetButtonThreshold(float p_threshold) { m_threshold = p_threshold; }
  [[nodiscard]] float AxisDeadzone() const { return m_deadzone; }
  void SetAxisDeadzone(float p_deadzone) { m_deadzone = p_deadzone; }

  // Queries; 0 counts while disconnected.
  [[nodiscard]] int32_t ButtonCount() const { return m_connected ? m_button_count : 0; }
  [[nodiscard]] int32_t AxisCount() const { return m_connected ? m_axis_count : 0; }
  [[nodiscard]] int32_t HatCount() const { return m_connected ? m_hat_count : 0; }
  [[nodiscard]] int32_t HatValue(int32_t p_index) const;
  [[nodiscard]] bool ButtonDown(int32_t p_code) const;
  [[nodiscard]] bool ButtonPressed(int32_t p_code) const;
  [[nodiscard]] bool ButtonReleased(int32_t p_code) const;
  [[nodiscard]] float ButtonValue(int32_t p_code) const;
  [[nodiscard]] float GetAxisValue(int32_t p_code) const;
  // The pad's own arrays, by its indices: this frame's values and the last frame's.
  [[nodiscard]] std::span<const float> Buttons() const { return m_buttons; }
  [[nodiscard]] std::span<const float> PreviousButtons() const { return m_previous_buttons; }
  [[nodiscard]] std::span<const float> Axes() const { return m_axes; }
  [[nodiscard]] std::span<const float> PreviousAxes() const { return m_previous_axes; }

 private:
  // The current and previous value a button code reads (an axis side for kCodeAxisAsButton).
  struct ButtonReading {
    bool valid = false;
    float current = 0;
    float previous = 0;
  };
  [[nodiscard]] ButtonReading ReadButton(int32_t p_code) const;

  bool m_connected = false;
  int32_t m_button_count = 0;
  int32_t m_axis_count = 0;
  int32_t m_hat_count = 0;
  std::vector<float> m_buttons, m_previous_buttons;
  std::vector<float> m_axes, m_previous_axes;
  std::vector<int32_t> m_hats, m_previous_hats;
  const GamepadMapping* m_mapping = nullptr;  // the database's, or m_own_mapping
  std::unique_ptr<GamepadMapping> m_own_mapping;
  std::optional<std::string> m_guid;
  float m_threshold = 0.5f;
  float m_deadzone = 0.0f;
  float m_left_motor = 0.0f;
  float m_right_motor = 0.0f;
  std::string m_description;
};

// The slot table. Slots may be empty (null); the records belong to the drivers.
void SetGamepadCount(int32_t p_count);
[[nodiscard]] int32_t GamepadCount();
void SetGamepadSlot(int32_t p_slot, CGamepad* p_pad);
[[nodiscard]] CGamepad* GamepadAt(int32_t p_slot);           // null outside the table or for an empty slot
[[nodiscard]] int32_t GamepadSlotOf(const CGamepad* p_pad);  // -1 when in no slot
// "gamepad discovered" again for every connected pad (game restart).
void PostGamepadDiscoveredEvents();

// Standard codes to the pad's own indices; slots below 4 use the standard-layout indices.
[[nodiscard]] int32_t TranslateGamepadButtonCode(int32_t p_slot, int32_t p_code);
[[nodiscard]] int32_t TranslateGamepadAxisCode(int32_t p_slot, int32_t p_code);

}  // namespace input
