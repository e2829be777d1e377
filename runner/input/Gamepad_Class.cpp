// Gamepad records, the slot table and the standard-code translation.
#include "runner/input/Gamepad_Class.h"

#include <algorithm>
#include <cmath>

#include "runner/data/Data.h"
#include "runner/input/Input_Parts.h"
#include "runner/platform/Platform.h"

namespace input {

namespace {

// Holds the state of each pad and answers the queries on it, and keeps the table that maps slots
// to pads. A driver resizes a pad and stores a frame of values, which moves the old frame into the
// previous arrays; pressed and released come from comparing the two, so a pad should be stored
// once per frame. Script codes pass through the translation functions first, which yield an index,
// possibly with flag bits that the readers strip. The table only points at pads and never deletes
// one.
std::vector<CGamepad*>& Slots() {
  return InputSystem::State().pad_slots;
}

// Standard button codes kPadFaceA..kPadDpadRight on the standard-layout pads: bits of its
// button word.
constexpr int32_t kStandardButtonIndex[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
constexpr int32_t kFirstButtonCode = kPadFaceA;
static_assert(kPadDpadRight - kFirstButtonCode + 1 == 16, "one bit for each standard button");
// Codes from here to kPadMisc6 become indices 16 to 27, directly after the sixteen standard
// buttons.
constexpr int32_t kFirstExtraCode = kPadGuide;  // guide, misc, paddles, touchpad: raw pads only
constexpr int32_t kFirstExtraIndex = 16;
// Codes below this are taken as indices already. The flags 0x1000 to 0x4000 also lie below it, so
// a script can pass them through unchanged.
constexpr int32_t kStandardCodeBase = 32768;

void PostConnectionEvent(const CGamepad* p_pad, bool p_connected) {
  const char* keys[] = {"event_type", "pad_index"};
  // The slot is looked up at the moment of posting, so the pad must already be in the table;
  // otherwise the event carries -1.
  const double reals[] = {0, double(GamepadSlotOf(p_pad))};
  const char* texts[] = {p_connected ? "gamepad discovered" : "gamepad lost", nullptr};
  (void)data::PostAsyncEvent(data::CreateDsMapFromPairs(2, keys, reals, texts), kAsyncSubtypeSystem);
}

template <typename T>
void ResizeBoth(std::vector<T>& r_current, std::vector<T>& r_previous, int32_t p_count) {
  // A negative count is treated as 0, since the cast to size_t would make it enormous. Both arrays
  // keep equal lengths, which lets one index check serve for both.
  r_current.resize(size_t(std::max(p_count, 0)), T{});
  r_previous.resize(size_t(std::max(p_count, 0)), T{});
}

template <typename T>
void Shift(std::vector<T>& r_current, std::vector<T>& r_previous, std::span<const T> p_values) {
  // This comes before the empty check: with no new values the previous frame still catches up, so
  // a held button stops reading as just pressed.
  r_previous = r_current;
  if (p_values.empty()) return;
  // Copies no more than the array holds; when fewer values come in, the tail keeps its last ones.
  std::copy_n(p_values.begin(), std::min(p_values.size(), r_current.size()), r_current.begin());
}

// A side of an axis reading as a button value.
float AxisSide(float p_value, bool p_negative, float p_deadzone) {
  // With a dead zone of 0.2, a reading of -0.75 gives 0.75 on the negative side and 0 on the
  // positive one. The value is not rescaled, unlike in GetAxisValue.
  if (p_negative) return p_value < -p_deadzone ? std::fabs(p_value) : 0.0f;
  return p_value > p_deadzone ? p_value : 0.0f;
}

}  // namespace

CGamepad::CGamepad(int32_t p_buttons, int32_t p_axes) {
  Resize(p_buttons, p_axes);
}

CGamepad::~CGamepad() = default;

void CGamepad::SetConnected(bool p_connected) {
  // Drivers call this every frame, so only a real change may post an event.
  if (p_connected != m_connected) {
    m_connected = p_connected;
    PostConnectionEvent(this, p_connected);
  }
  if (p_connected) return;
  // Both frames are cleared, so a lost pad reports no release and a returning one does not see
  // stale input.
  for (auto* values : {&m_buttons, &m_previous_buttons, &m_axes, &m_previous_axes})
    std::fill(values->begin(), values->end(), 0.0f);
  std::fill(m_hats.begin(), m_hats.end(), 0);
  std::fill(m_previous_hats.begin(), m_previous_hats.end(), 0);
}

void CGamepad::SetDescription(std::string_view p_text) {
  m_description = std::string(p_text.substr(0, kDescriptionLimit));
}

void CGamepad::Resize(int32_t p_buttons, int32_t p_axes) {
  if (p_buttons != m_button_count) {
    m_button_count = p_buttons;
    ResizeBoth(m_buttons, m_previous_buttons, p_buttons);
  }
  if (p_axes != m_axis_count) {
    m_axis_count = p_axes;
    ResizeBoth(m_axes, m_previous_axes, p_axes);
  }
}

void CGamepad::ResizeWithHats(int32_t p_buttons, int32_t p_axes, int32_t p_hats) {
  Resize(p_buttons, p_axes);
  if (p_hats != m_hat_count) {
    m_hat_count = p_hats;
    ResizeBoth(m_hats, m_previous_hats, p_hats);
  }
}

void CGamepad::Store(std::span<const float> p_buttons, std::span<const float> p_axes) {
  Shift(m_buttons, m_previous_buttons, p_buttons);
  Shift(m_axes, m_previous_axes, p_axes);
}

void CGamepad::StoreWithHats(std::span<const float> p_buttons, std::span<const float> p_axes,
                             std::span<const int32_t> p_hats) {
  Store(p_buttons, p_axes);
  Shift(m_hats, m_previous_hats, p_hats);
}

void CGamepad::SetGUID(std::span<const uint8_t, 16> p_guid) {
  // The pad's own mapping would outlive its use here: the database lookup below decides m_mapping
  // anew, and a null result means raw indices.
  m_own_mapping.reset();
  m_guid = GuidText(p_guid);
  m_mapping = FindGamepadMapping(p_guid);
  if (!m_mapping) platform::DebugConsole().Output("No gamepad mapping found for GUID %s\n", m_guid->c_str());
}

void CGamepad::SetTestMapping(std::string_view p_line) {
  m_own_mapping = ParseGamepadMapping(p_line);
  // Null when the line did not parse, since m_own_mapping is then empty.
  m_mapping = m_own_mapping.get();
}

void CGamepad::RemoveMapping() {
  m_own_mapping.reset();
  m_mapping = nullptr;
}

std::optional<std::string> CGamepad::GetMappingText() const {
  if (!m_mapping) return std::nullopt;
  return m_mapping->ToText();
}

void CGamepad::SetVibration(float p_left, float p_right) {
  m_left_motor = std::clamp(p_left, 0.0f, 1.0f);
  m_right_motor = std::clamp(p_right, 0.0f, 1.0f);
}

int32_t CGamepad::HatValue(int32_t p_index) const {
  return p_index >= 0 && p_index < m_hat_count ? m_hats[p_index] : 0;
}

CGamepad::ButtonReading CGamepad::ReadButton(int32_t p_code) const {
  // Must come before the flag tests: a negative number such as -1 has the flag bits set and would
  // pass for an axis code.
  if (p_code < 0) return {};
  if (p_code & kCodeAxisAsButton) {
    const bool negative = (p_code & kCodeNegativeSide) != 0;
    // For 0x3001 the flags come off and axis 1 is left, read on its negative side.
    const int32_t axis = p_code & ~(kCodeAxisAsButton | kCodeAxisFlag | kCodeNegativeSide);
    if (axis >= m_axis_count) return {};
    return {true, AxisSide(m_axes[axis], negative, m_deadzone),
            AxisSide(m_previous_axes[axis], negative, m_deadzone)};
  }
  if (p_code >= m_button_count) return {};
  return {true, m_buttons[p_code], m_previous_buttons[p_code]};
}

bool CGamepad::ButtonDown(int32_t p_code) const {
  const ButtonReading reading = ReadButton(p_code);
  // The valid flag matters at a threshold of 0: a missing button's value of 0 would otherwise
  // count as down.
  return reading.valid && reading.current >= m_threshold;
}

bool CGamepad::ButtonPressed(int32_t p_code) const {
  const ButtonReading reading = ReadButton(p_code);
  // An edge between the two stored frames: 0.3 then 0.6 at threshold 0.5 is a press, 0.6 then 0.7
  // is not.
  return reading.valid && reading.current >= m_threshold && reading.previous < m_threshold;
}

bool CGamepad::ButtonReleased(int32_t p_code) const {
  const ButtonReading reading = ReadButton(p_code);
  return reading.valid && reading.current < m_threshold && reading.previous >= m_threshold;
}

float CGamepad::ButtonValue(int32_t p_code) const {
  return ReadButton(p_code).current;
}

float CGamepad::GetAxisValue(int32_t p_code) const {
  if (p_code < 0) return 0.0f;
  if (p_code & kCodeAxisAsButton) {
    // The flag works the other way round here: an axis query reads a button's value, without dead
    // zone or sign.
    const int32_t button = p_code & ~kCodeAxisAsButton;
    return button < m_button_count ? m_buttons[button] : 0.0f;
  }
  float sign = 1.0f;
  if (p_code & kCodeNegate) {
    sign = -1.0f;
    p_code &= ~kCodeNegate;
  }
  if (p_code >= m_axis_count) return 0.0f;
  const float v = m_axes[p_code];
  const float dz = m_deadzone;
  if (dz <= 0.0f) return v * sign;
  const float magnitude = std::fabs(v);
  if (magnitude < dz) return 0.0f;
  const float unit = v >= 0.0f ? 1.0f : -1.0f;
  // Rescales what lies past the dead zone to the full range, so there is no jump at its edge: -0.6
  // with 0.2 gives -(0.6 - 0.2) / 0.8 = -0.5. A dead zone of 1 would divide by zero, so it gives
  // the bare sign.
  const float result = dz >= 1.0f ? unit : unit * (magnitude - dz) / (1.0f - dz);
  return result * sign;
}

// --- The slot table ---------------------------------------------------------------------------------

void SetGamepadCount(int32_t p_count) {
  platform::DebugConsole().Output("Attempting to set gamepadcount to %d\n", p_count);
  std::vector<CGamepad*>& slots = Slots();
  if (p_count <= 0) {
    slots.clear();
    return;
  }
  // New slots are null until a driver fills them; growing or shrinking leaves the surviving slots
  // as they are.
  slots.resize(size_t(p_count), nullptr);
}

int32_t GamepadCount() {
  return int32_t(Slots().size());
}

void SetGamepadSlot(int32_t p_slot, CGamepad* p_pad) {
  if (p_slot >= 0 && p_slot < GamepadCount()) Slots()[size_t(p_slot)] = p_pad;
}

CGamepad* GamepadAt(int32_t p_slot) {
  return p_slot >= 0 && p_slot < GamepadCount() ? Slots()[size_t(p_slot)] : nullptr;
}

int32_t GamepadSlotOf(const CGamepad* p_pad) {
  const std::vector<CGamepad*>& slots = Slots();
  auto found = std::find(slots.begin(), slots.end(), p_pad);
  return found == slots.end() ? -1 : int32_t(found - slots.begin());
}

void PostGamepadDiscoveredEvents() {
  for (CGamepad* pad : Slots())
    if (pad && pad->IsConnected()) PostConnectionEvent(pad, true);
}

int32_t TranslateGamepadButtonCode(int32_t p_slot, int32_t p_code) {
  if (p_code < kStandardCodeBase) return p_code;
  const bool face = p_code >= kFirstButtonCode && p_code <= kPadDpadRight;
  const bool extra = p_code >= kFirstExtraCode && p_code <= kPadMisc6;
  // For kPadStart, 32778, the offset is 9: a standard pad gives bit 4, a raw pad index 9. The
  // extra buttons do not exist on a standard pad, and -1 makes the readers answer 0 or false.
  if (p_slot < kStandardPadSlots) return face ? kStandardButtonIndex[p_code - kFirstButtonCode] : -1;
  if (face) return p_code - kFirstButtonCode;
  if (extra) return kFirstExtraIndex + (p_code - kFirstExtraCode);
  return p_code;
}

int32_t TranslateGamepadAxisCode(int32_t p_slot, int32_t p_code) {
  if (p_code < kStandardCodeBase) return p_code;
  const bool standard = p_code >= kPadLeftX && p_code <= kPadRightY;
  // Raw pads take the offset as it is, 0 to 3, with no negation of the vertical axes.
  if (p_slot >= kStandardPadSlots) return standard ? p_code - kPadLeftX : p_code;
  switch (p_code) {
    case kPadLeftX:
      return 0;
    case kPadLeftY:
      return 1 | kCodeNegate;  // the standard layout's vertical axes point up
    case kPadRightX:
      return 2;
    case kPadRightY:
      return 3 | kCodeNegate;
    default:
      return 0;
  }
}

}  // namespace input
