// Clearing, reading and writing the input state; the keyboard map, the typed text, the virtual
// keys and the synthesized keys.
#include <algorithm>
#include <cstring>

#include "runner/input/Input_Main.h"
#include "runner/input/Input_State.h"
#include "runner/platform/Input_Source.h"
#include "runner/platform/Platform.h"

namespace input {

using detail::Module;
using detail::ValidButton;
using detail::ValidDevice;
using detail::ValidKey;

namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

}  // namespace

// Encodes one code point as one to four bytes. The branch picks the lead byte's marker bits, and
// every following byte carries six bits under 0x80. U+20AC takes the third branch: 0xE0|2,
// 0x80|0x02 and 0x80|0x2C give E2 82 AC. Nothing is validated here, so a caller has to keep
// surrogates and codes past 0x10FFFF away if it needs well-formed text.
void detail::AppendUtf8(std::string& r_text, uint32_t p_code) {
  if (p_code < 0x80) {
    r_text += char(p_code);
  } else if (p_code < 0x800) {
    r_text += char(0xC0 | (p_code >> 6));
    r_text += char(0x80 | (p_code & 0x3F));
  } else if (p_code < 0x10000) {
    r_text += char(0xE0 | (p_code >> 12));
    r_text += char(0x80 | ((p_code >> 6) & 0x3F));
    r_text += char(0x80 | (p_code & 0x3F));
  } else {
    r_text += char(0xF0 | (p_code >> 18));
    r_text += char(0x80 | ((p_code >> 12) & 0x3F));
    r_text += char(0x80 | ((p_code >> 6) & 0x3F));
    r_text += char(0x80 | (p_code & 0x3F));
  }
}

namespace {

// The next code point of UTF-8 text at r_at; a malformed sequence gives U+FFFD and skips a byte.
uint32_t DecodeUtf8(std::string_view p_text, size_t& r_at) {
  // The cast matters: where plain char is signed, a byte from 0x80 up would be negative and fail
  // the shift tests below.
  const auto lead = static_cast<unsigned char>(p_text[r_at++]);
  // The number of continuation bytes, read from the lead's top bits: 110 means one, 1110 two,
  // 11110 three. A stray continuation byte (10xxxxxx) or a lead from 0xF8 up gives -1.
  const int extra = lead < 0x80         ? 0
                    : (lead >> 5) == 6  ? 1
                    : (lead >> 4) == 14 ? 2
                    : (lead >> 3) == 30 ? 3
                                        : -1;
  if (extra < 0) return kReplacementCharacter;
  // Strips the length marker from the lead: the mask is 0x1F, 0x0F or 0x07 for one, two or three
  // further bytes.
  uint32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
  for (int i = 0; i < extra; ++i) {
    // The byte that breaks a sequence is not consumed, so it is decoded afresh as the next lead:
    // E2 41 gives U+FFFD and then "A". The size test comes first, so text cut off in mid-sequence
    // is not read past its end.
    if (r_at >= p_text.size() || (static_cast<unsigned char>(p_text[r_at]) & 0xC0) != 0x80)
      return kReplacementCharacter;
    code = (code << 6) | (static_cast<unsigned char>(p_text[r_at++]) & 0x3F);
  }
  return code;
}

void ClearKeyArrays(uint8_t* r_held, uint8_t* r_pressed, uint8_t* r_released) {
  std::fill(r_held, r_held + kKeyCount, 0);
  std::fill(r_pressed, r_pressed + kKeyCount, 0);
  std::fill(r_released, r_released + kKeyCount, 0);
}

void ClearButtonFlags(MouseDeviceState& r_device, int32_t p_index) {
  r_device.held[p_index] = r_device.pressed[p_index] = r_device.released[p_index] = 0;
}

void SendSystemKey(int32_t p_key, bool p_down) {
  // Synthesized keys go through the platform's queue, down and up like a typed key.
  (void)platform::InjectKey(p_key, p_down);
}

}  // namespace

// --- Clearing ------------------------------------------------------------------------------------

void ClearIOState() {
  // The checks read `state`, and `pending` holds a second copy of much of it. The clearing
  // functions empty both, so neither copy keeps a key or button the other has lost. Of the pointer
  // devices only device 0 is cleared here; the keyboard map, the virtual keys and the
  // synthesized-key marks stay as they are.
  detail::InputModule& module = Module();
  InputState& state = module.state;
  PendingInputState& pending = module.pending;
  module.keyboard_string_length = 0;
  // A zero in the first unit is enough to empty the text, because GetKeyboardString stops at the
  // first zero.
  state.keyboard_string[0] = 0;
  pending.keyboard_string[0] = 0;
  ClearKeyboardState();
  MouseDeviceState& mouse = state.devices[0];
  mouse.mouse_lastbutton = mouse.mouse_button = 0;
  for (int32_t b = 0; b < kMouseButtons; ++b) {
    ClearButtonFlags(mouse, b);
    pending.button_held[b] = pending.button_pressed[b] = pending.button_released[b] = 0;
  }
  pending.mouse_button = pending.mouse_lastbutton = 0;
  pending.touch_held[0] = 0;
  mouse.wheel_up = mouse.wheel_down = 0;
  pending.wheel_up = pending.wheel_down = 0;
}

// Leaves the typed text alone; ClearIOState empties that itself before calling this.
void ClearKeyboardState() {
  detail::InputModule& module = Module();
  InputState& state = module.state;
  PendingInputState& pending = module.pending;
  ClearKeyArrays(state.held, state.pressed, state.released);
  ClearKeyArrays(pending.held, pending.pressed, pending.released);
  state.keyboard_key = state.keyboard_lastkey = state.keyboard_lastchar = 0;
  pending.keyboard_key = pending.keyboard_lastkey = pending.keyboard_lastchar = pending.previous_key = 0;
  state.any_key_a = state.any_key_b = state.any_key_c = 0;
}

void ClearMouseDevice(int32_t p_device) {
  if (!ValidDevice(p_device)) return;
  detail::InputModule& module = Module();
  MouseDeviceState& device = module.state.devices[p_device];
  device.mouse_button = device.mouse_lastbutton = 0;
  for (int32_t b = 0; b < kMouseButtons; ++b) ClearButtonFlags(device, b);
  device.wheel_up = device.wheel_down = 0;
  PendingInputState& pending = module.pending;
  // The pending touch bits exist for each device, but the pending button and wheel fields exist
  // once and belong to device 0. That is why other devices return here, before those fields are
  // touched.
  pending.touch_held[p_device] = 0;
  if (p_device != 0) return;
  pending.mouse_button = pending.mouse_lastbutton = 0;
  for (int32_t b = 0; b < kMouseButtons; ++b)
    pending.button_held[b] = pending.button_pressed[b] = pending.button_released[b] = 0;
  pending.wheel_up = pending.wheel_down = 0;
}

void ClearMouseButton(int32_t p_button, int32_t p_device) {
  if (!ValidButton(p_button) || !ValidDevice(p_device)) return;
  detail::InputModule& module = Module();
  // Buttons are numbered from 1 for callers, while the flag arrays and the touch bits count from
  // 0.
  const int32_t b = p_button - 1;
  ClearButtonFlags(module.state.devices[p_device], b);
  PendingInputState& pending = module.pending;
  if (p_device == 0) pending.button_held[b] = pending.button_pressed[b] = pending.button_released[b] = 0;
  // One bit for each button: clearing button 2 gives b = 1, so a mask of 0b111 becomes 0b101 and
  // the other buttons stay held.
  pending.touch_held[p_device] &= ~(1 << b);
}

// Clears only the key's own flags in both copies. The current key, last key and any-key values are
// left as they were.
void ClearKey(int32_t p_key) {
  if (!ValidKey(p_key)) return;
  detail::InputModule& module = Module();
  module.state.held[p_key] = module.state.pressed[p_key] = module.state.released[p_key] = 0;
  module.pending.held[p_key] = module.pending.pressed[p_key] = module.pending.released[p_key] = 0;
}

// --- Reading and writing ---------------------------------------------------------------------------

const InputState& GetInputState() {
  return Module().state;
}
const PendingInputState& GetPendingInputState() {
  return Module().pending;
}

bool KeyIsDown(int32_t p_key) {
  // The range test must stay on the left: it short-circuits, so a bad code answers false without
  // indexing the array. The other readers below follow the same pattern.
  return ValidKey(p_key) && Module().state.held[p_key] != 0;
}
bool KeyWasPressed(int32_t p_key) {
  return ValidKey(p_key) && Module().state.pressed[p_key] != 0;
}
bool KeyWasReleased(int32_t p_key) {
  return ValidKey(p_key) && Module().state.released[p_key] != 0;
}

bool MouseButtonIsDown(int32_t p_button, int32_t p_device) {
  return ValidButton(p_button) && ValidDevice(p_device) &&
         Module().state.devices[p_device].held[p_button - 1];
}
bool MouseButtonWasPressed(int32_t p_button, int32_t p_device) {
  return ValidButton(p_button) && ValidDevice(p_device) &&
         Module().state.devices[p_device].pressed[p_button - 1];
}
bool MouseButtonWasReleased(int32_t p_button, int32_t p_device) {
  return ValidButton(p_button) && ValidDevice(p_device) &&
         Module().state.devices[p_device].released[p_button - 1];
}
bool MouseWheelWentUp(int32_t p_device) {
  return ValidDevice(p_device) && Module().state.devices[p_device].wheel_up;
}
bool MouseWheelWentDown(int32_t p_device) {
  return ValidDevice(p_device) && Module().state.devices[p_device].wheel_down;
}
float GetDeviceWheelDeltaX(int32_t p_device) {
  return ValidDevice(p_device) ? Module().state.devices[p_device].wheel_x : 0.0f;
}
float GetDeviceWheelDeltaY(int32_t p_device) {
  return ValidDevice(p_device) ? Module().state.devices[p_device].wheel_y : 0.0f;
}
int32_t GetDeviceMouseRawX(int32_t p_device) {
  return ValidDevice(p_device) ? Module().state.devices[p_device].x : 0;
}
int32_t GetDeviceMouseRawY(int32_t p_device) {
  return ValidDevice(p_device) ? Module().state.devices[p_device].y : 0;
}
// On an invalid device the outputs are not written, so the caller has to look at the result before
// using them.
bool DeviceMouseToGui(int32_t p_device, float* out_x, float* out_y) {
  if (!ValidDevice(p_device)) return false;
  detail::WindowToGui(float(Module().state.devices[p_device].x), float(Module().state.devices[p_device].y),
                      out_x, out_y);
  return true;
}

int32_t KeyboardMapGet(int32_t p_key) {
  // A code outside the table maps to itself.
  return ValidKey(p_key) ? Module().keyboard_map[p_key] : p_key;
}
void KeyboardMapSet(int32_t p_key, int32_t p_code) {
  // Only the key is range-checked. The code is stored as given, so KeyboardMapGet can return a
  // value that is not a valid key.
  if (ValidKey(p_key)) Module().keyboard_map[p_key] = p_code;
}
void KeyboardMapReset() {
  // The reset state is the identity map, each key standing for itself, not a map of zeros.
  for (int32_t key = 0; key < kKeyCount; ++key) Module().keyboard_map[key] = key;
}

uint32_t GetKeyboardKey() {
  return Module().state.keyboard_key;
}
void SetKeyboardKey(uint32_t p_code) {
  // The comparison is unsigned, so a negative number converted by the caller (-1 becomes
  // 4294967295) is ignored like any other code above the table.
  if (p_code < uint32_t(kKeyCount)) Module().state.keyboard_key = p_code;
}
uint32_t GetKeyboardLastKey() {
  return Module().state.keyboard_lastkey;
}
void SetKeyboardLastKey(uint32_t p_code) {
  detail::InputModule& module = Module();
  // Unlike SetKeyboardKey, this takes any code and writes both copies; it also zeroes the pending
  // current key.
  module.state.keyboard_lastkey = module.pending.keyboard_lastkey = p_code;
  module.pending.keyboard_key = 0;
}
uint32_t GetKeyboardLastChar() {
  return Module().state.keyboard_lastchar;
}
void SetKeyboardLastChar(int32_t p_code) {
  // Only the low byte is kept, and it is sign-extended: 0x41 stays 0x41, but 0xE9 is stored as
  // 0xFFFFFFE9.
  const auto widened = uint32_t(int32_t(int8_t(p_code)));
  Module().state.keyboard_lastchar = Module().pending.keyboard_lastchar = widened;
}

std::string GetKeyboardString() {
  const uint32_t* units = Module().state.keyboard_string;
  std::string text;
  // The text ends at the first zero unit or at the end of the array, so a completely filled array
  // needs no terminator.
  for (int32_t i = 0; i < kKeyboardStringUnits && units[i] != 0; ++i) {
    uint32_t unit = units[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    // The index test guards the look-ahead when a high surrogate sits in the last unit.
    const bool low_next = i + 1 < kKeyboardStringUnits && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
    if (high && low_next) {
      // Joins a surrogate pair and, through ++i, consumes its low half: D83D DE00 gives 0x10000 +
      // 0xF400 + 0x200 = U+1F600.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      // A surrogate without its partner has no valid UTF-8 form, so it reads as U+FFFD.
      unit = kReplacementCharacter;
    }
    detail::AppendUtf8(text, unit);
  }
  return text;
}

void SetKeyboardString(std::string_view p_text) {
  detail::InputModule& module = Module();
  uint32_t* units = module.state.keyboard_string;
  int32_t length = 0;
  size_t at = 0;
  while (at < p_text.size()) {
    const uint32_t code = DecodeUtf8(p_text, at);
    // An embedded zero would act as the terminator for every reader, so the text is cut there.
    if (code == 0) break;
    const int32_t needed = code > 0xFFFF ? 2 : 1;
    // Tested for the whole character before anything is written: with one unit left, a character
    // that needs a pair is dropped and the text ends, so a pair is never split.
    if (length + needed > kKeyboardStringMaxSet) break;
    if (needed == 2) {
      // The inverse of the joining in GetKeyboardString: U+1F600 less 0x10000 is 0xF600, whose top
      // ten bits give D83D and low ten bits DE00.
      units[length++] = 0xD800 + ((code - 0x10000) >> 10);
      units[length++] = 0xDC00 + ((code - 0x10000) & 0x3FF);
    } else {
      units[length++] = code;
    }
  }
  // The terminator can land at index kKeyboardStringMaxSet, so the array must be longer than that
  // limit.
  units[length] = 0;
  module.keyboard_string_length = length;
  // Copies as many bytes as the pending array holds, so the two arrays have to keep the same size.
  // Old units behind the terminator are copied too, but are not read as text.
  std::memcpy(module.pending.keyboard_string, units, sizeof(module.pending.keyboard_string));
}

uint32_t GetMouseButton(int32_t p_device) {
  return ValidDevice(p_device) ? Module().state.devices[p_device].mouse_button : 0;
}
uint32_t GetMouseLastButton(int32_t p_device) {
  return ValidDevice(p_device) ? Module().state.devices[p_device].mouse_lastbutton : 0;
}
void SetMouseButton(uint32_t p_value, int32_t p_device) {
  // Zero is refused along with everything above the last button, so this cannot be used to reset
  // the value; the clearing functions do that.
  if (p_value >= 1 && p_value <= uint32_t(kMouseButtons) && ValidDevice(p_device))
    Module().state.devices[p_device].mouse_button = p_value;
}
void SetMouseLastButton(uint32_t p_value, int32_t p_device) {
  if (p_value >= 1 && p_value <= uint32_t(kMouseButtons) && ValidDevice(p_device))
    Module().state.devices[p_device].mouse_lastbutton = p_value;
}

void SetMouseLocked(bool p_locked) {
  MouseLock& lock = Module().state.lock;
  // The skip count restarts only when the lock really changes. A game that sets the same value at
  // every step does not keep restarting it.
  if (lock.locked != p_locked) lock.skip = kMouseLockSkipSteps;
  lock.locked = p_locked;
}
bool MouseLocked() {
  return Module().state.lock.locked;
}
int32_t MouseDeltaX() {
  return Module().state.lock.delta_x;
}
int32_t MouseDeltaY() {
  return Module().state.lock.delta_y;
}

const TouchSlot& GetTouchSlot(int32_t p_slot) {
  // Returned by reference for a bad slot, so it has to outlive the call; callers get an empty slot
  // and need no null check.
  static const TouchSlot kNone{};
  return p_slot >= 0 && p_slot < kTouchSlotCount ? Module().touches[p_slot] : kNone;
}
const TouchSlot& GetTouchSnapshot(int32_t p_slot) {
  static const TouchSlot kNone{};
  return p_slot >= 0 && p_slot < kTouchSlotCount ? Module().snapshot[p_slot] : kNone;
}

// --- Virtual keys -------------------------------------------------------------------------------------

VirtualKey* VirtualKeyAlloc() {
  // Finds a free record but does not claim it: until the caller sets its flags, the next call
  // returns the same one. Null means the table is full.
  for (VirtualKey& key : Module().virtual_keys)
    if (key.flags == 0) return &key;
  return nullptr;
}
void VirtualKeyFree(int32_t p_index) {
  // Zero flags are what marks a record as free; its other fields keep their old values until the
  // record is filled again.
  if (p_index >= 0 && p_index < kVirtualKeyCount) Module().virtual_keys[p_index].flags = 0;
}
void VirtualKeysClear() {
  for (VirtualKey& key : Module().virtual_keys) key.flags = 0;
}
VirtualKey* GetVirtualKey(int32_t p_index) {
  // Also returns free records, so a caller that needs a live key must test the flags.
  return p_index >= 0 && p_index < kVirtualKeyCount ? &Module().virtual_keys[p_index] : nullptr;
}

// --- Synthesized keys ---------------------------------------------------------------------------------

void SynthesizeKeyDown(int32_t p_key) {
  if (p_key < 1 || p_key > 254) return;
  SendSystemKey(p_key, true);
  // The mark records that the key is down by synthesis, so that ReleaseSynthesizedKeys can send
  // the up event a script never sent.
  Module().synthesized[p_key] = 1;
}

void SynthesizeKeyUp(int32_t p_key) {
  if (p_key < 1 || p_key > 254) return;
  SendSystemKey(p_key, false);
  Module().synthesized[p_key] = 0;
}

void ReleaseSynthesizedKeys() {
  // SynthesizeKeyUp clears each mark as it goes, so a second call sends nothing.
  for (int32_t key = 1; key < kKeyCount - 1; ++key)
    if (Module().synthesized[key]) SynthesizeKeyUp(key);
}

}  // namespace input
