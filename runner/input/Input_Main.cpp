// The window messages into the pending state, and the once-a-frame update that makes the step's
// state of it.
#include "runner/input/Input_Main.h"

#include <algorithm>
#include <cstring>

#include "runner/input/Gamepad_Drivers.h"
#include "runner/input/Input_Parts.h"
#include "runner/input/Input_Record.h"
#include "runner/input/Input_State.h"
#include "runner/platform/Platform.h"

namespace input {

namespace detail {

// One InputModule holds the step's state, the pending state, the touch table, the system's keys
// and the virtual keys, and the functions below work on it through this reference.
InputModule& Module() {
  return InputSystem::State().module;
}

void ClientSize(int32_t* out_width, int32_t* out_height) {
  Runner().ClientSize(out_width, out_height);
}
bool WindowHasFocus() {
  return Runner().WindowHasFocus();
}
bool WindowVisible() {
  return Runner().WindowVisible();
}
void WindowToGui(float p_x, float p_y, float* out_x, float* out_y) {
  Runner().WindowToGui(p_x, p_y, out_x, out_y);
}
void WindowToRoom(int32_t p_view, float p_x, float p_y, float* out_x, float* out_y) {
  Runner().WindowToRoom(p_view, p_x, p_y, out_x, out_y);
}
int32_t ViewAtWindowPoint(float p_x, float p_y) {
  return Runner().ViewAtWindowPoint(p_x, p_y);
}
void ScreenDpi(float* out_x, float* out_y) {
  constexpr float kDefaultDpi = float(platform::kDefaultDpi);
  Runner().ScreenDpi(out_x, out_y);
  // A screen that answers nonsense is measured at the usual dots per inch.
  if (!(*out_x > 0.0f)) *out_x = kDefaultDpi;
  // The negated test also catches NaN, which a plain `<= 0` would let through. Each axis is
  // checked alone, so one good value is kept when the other is bad.
  if (!(*out_y > 0.0f)) *out_y = kDefaultDpi;
}
int64_t NowMicroseconds() {
  return Runner().NowMicroseconds();
}
void ProcessMessages() {
  Runner().ProcessMessages();
}

}  // namespace detail

using detail::Module;
using detail::ValidButton;
using detail::ValidKey;

namespace {

// The first ten slots of the touch table pair by index with the pointer devices. Slots from 10 up
// are tracked but drive no device.
constexpr int32_t kTouchDevicesInTable = kPointerDevices;

// A mouse-move or button message carries 16-bit client coordinates.
int32_t Coordinate(int32_t p_value) {
  // The cast restores the sign of the low 16 bits: 65531 (0xFFFB) becomes -5, a point left of or
  // above the client area.
  return int16_t(p_value);
}

// Writes the unit and a new terminator behind it, so two places must be free from r_length on.
// AppendCharacter ensures that before calling.
void AppendUnit(uint32_t* r_units, int32_t& r_length, uint32_t p_unit) {
  r_units[r_length++] = p_unit;
  r_units[r_length] = 0;
}

// Appends one typed character (a pair of units above the 16-bit plane). At the typing limit the
// text starts again with just this character, so it always stays inside its 1,025 units.
void AppendCharacter(uint32_t* r_units, int32_t& r_length, uint32_t p_character) {
  const int32_t units = p_character > 0xFFFF ? 2 : 1;
  // The whole character is counted before anything is written, so a pair is never split by the
  // limit. At length 1,022 a single unit still fits (1,023), while a pair would make 1,024 and
  // restarts the text. Resetting the length is enough, because AppendUnit terminates after each
  // unit.
  if (r_length + units > kKeyboardStringMaxTyped) r_length = 0;
  if (units == 2) {
    // U+1F600 leaves 0xF600 here; its upper bits (0x3D) give 0xD83D and its lower ten bits (0x200)
    // give 0xDE00.
    uint32_t value = p_character - 0x10000;
    AppendUnit(r_units, r_length, 0xD800 + (value >> 10));
    AppendUnit(r_units, r_length, 0xDC00 + (value & 0x3FF));
  } else {
    AppendUnit(r_units, r_length, p_character);
  }
}

// Backspace removes the last character, both units of a surrogate pair.
void RemoveCharacter(uint32_t* r_units, int32_t& r_length) {
  if (r_length <= 0) return;
  --r_length;
  // The length is already reduced, so this index is the last unit. A second unit goes only when a
  // high surrogate stands before a low one; a lone surrogate is removed by itself.
  const bool low = r_units[r_length] >= 0xDC00 && r_units[r_length] <= 0xDFFF;
  if (low && r_length > 0 && r_units[r_length - 1] >= 0xD800 && r_units[r_length - 1] <= 0xDBFF) --r_length;
  r_units[r_length] = 0;
}

// Pending left and right Shift follow the system's state while the pending state holds Shift.
void TransferSidedShift() {
  detail::InputModule& module = Module();
  PendingInputState& pending = module.pending;
  for (int32_t key : {kKeyLeftShift, kKeyRightShift}) {
    const bool system_down = module.system_keys[key] != 0;
    // This is still the previous update's value, which makes it the edge detector. On the first
    // update with left Shift down, held[160] is 0 and a press is raised; on the next it is 1 and
    // the key is merely held.
    const bool was_held = module.state.held[key] != 0;
    if (system_down && pending.held[kKeyShift]) {
      pending.held[key] = 1;
      pending.released[key] = 0;
      if (!was_held) pending.pressed[key] = 1;
    } else {
      pending.held[key] = 0;
      pending.pressed[key] = 0;
      // Only a key that was held is released.
      if (was_held) pending.released[key] = 1;
    }
  }
}

// The device the mouse reports on this step: the touch slot the mouse holds, else device 0
// unless a touch pointer holds slot 0 (-1: none).
int32_t ChooseMouseDevice() {
  detail::InputModule& module = Module();
  for (int32_t slot = 0; slot < kTouchDevicesInTable; ++slot) {
    TouchSlot& touch = module.touches[slot];
    // Pointer id 0 marks the slot that MouseButtonDownMessage took for the left button. Mouse
    // moves do not touch the table themselves, so the slot follows the cursor here, once per
    // update.
    if (touch.pointer_id == 0 && TouchActive(touch.state)) {
      touch.x = module.state.mouse_x;
      touch.y = module.state.mouse_y;
      touch.state = kTouchMoved;
      return slot;
    }
  }
  const TouchSlot& first = module.touches[0];
  // With a finger in slot 0 and no left button down the mouse has no device, and the result is -1.
  // If the left button then takes slot 1, the loop above returns 1 instead.
  return TouchActive(first.state) && first.pointer_id != 0 ? -1 : 0;
}

// Moves keyboard, mouse and touches from the pending to the step's state, then clears the pending
// one-step flags. InputUpdate must have cleared the step's own pressed and released flags first,
// since they are only set here, never reset.
void InputTransferPending() {
  detail::InputModule& module = Module();
  PendingInputState& pending = module.pending;
  InputState& state = module.state;
  // Must come before the held array is copied below, because it compares against the step's old
  // held values.
  TransferSidedShift();

  state.keyboard_lastchar = pending.keyboard_lastchar;
  std::memcpy(state.keyboard_string, pending.keyboard_string, sizeof(state.keyboard_string));
  state.keyboard_lastkey = pending.keyboard_lastkey;
  state.keyboard_key = pending.keyboard_key;
  std::memcpy(state.held, pending.held, sizeof(state.held));
  for (int32_t key = 0; key < kKeyCount; ++key) {
    if (pending.pressed[key]) state.pressed[key] = 1;
    if (pending.released[key]) state.released[key] = 1;
  }

  // Held buttons, last button and wheel go to device 0 whatever device is chosen below; only the
  // position and the press and release flags follow the chosen one.
  MouseDeviceState& mouse = state.devices[0];
  mouse.mouse_lastbutton = pending.mouse_lastbutton;
  mouse.mouse_button = pending.mouse_button;
  std::memcpy(mouse.held, pending.button_held, sizeof(mouse.held));
  mouse.wheel_up = pending.wheel_up;
  mouse.wheel_down = pending.wheel_down;
  mouse.wheel_x = pending.wheel_x;
  mouse.wheel_y = pending.wheel_y;
  state.mouse_x = pending.x;
  state.mouse_y = pending.y;
  // No screen position is asked of the system: the client position stands in for it.
  module.cursor_screen_x = pending.x;
  module.cursor_screen_y = pending.y;

  const int32_t mouse_device = ChooseMouseDevice();
  if (mouse_device >= 0) {
    MouseDeviceState& device = state.devices[mouse_device];
    device.x = state.mouse_x;
    device.y = state.mouse_y;
    for (int32_t b = 0; b < kMouseButtons; ++b) {
      if (pending.button_pressed[b]) device.pressed[b] = 1;
      if (pending.button_released[b]) device.released[b] = 1;
    }
  }
  // A touch lifted from device 0 while the mouse reports there again still releases it.
  if (mouse_device == 0 && (pending.touch_held_previous[0] & 1) && !(pending.touch_held[0] & 1))
    state.devices[0].released[0] = 1;
  // Device 0 is left out when the mouse has a device, as its left button was already copied from
  // the mouse's held buttons. At -1 the loop starts at 0 and the touch decides that button
  // instead.
  for (int32_t d = mouse_device < 0 ? 0 : 1; d < kPointerDevices; ++d) {
    MouseDeviceState& device = state.devices[d];
    const bool held = (pending.touch_held[d] & 1) != 0;
    // Comparing with the last update's word finds the edges: 0 then 1 raises a press, 1 then 1
    // only holds, 1 then 0 raises a release.
    const bool changed = held != ((pending.touch_held_previous[d] & 1) != 0);
    device.held[0] = held ? 1 : 0;
    if (held && changed) device.pressed[0] = 1;
    if (!held && changed) device.released[0] = 1;
  }
  // Has to follow the loop and the device 0 test above, which both need the old words.
  std::copy(std::begin(pending.touch_held), std::end(pending.touch_held),
            std::begin(pending.touch_held_previous));

  // Held keys and buttons stay pending until their up message or a clear; only what may last a
  // single step is reset. The zeroed wheel values reach the step with the next transfer, so a
  // notch counts once.
  std::fill(std::begin(pending.pressed), std::end(pending.pressed), 0);
  std::fill(std::begin(pending.released), std::end(pending.released), 0);
  std::fill(std::begin(pending.button_pressed), std::end(pending.button_pressed), 0);
  std::fill(std::begin(pending.button_released), std::end(pending.button_released), 0);
  pending.wheel_up = pending.wheel_down = 0;
  pending.wheel_x = pending.wheel_y = 0;
}

// Needs the mouse position that InputTransferPending has just stored. While locked, movement is
// the distance from the client area's centre, to which the cursor is returned each time: in an 800
// x 600 window a cursor at (410, 295) gives (10, -5).
void UpdateMouseMovement() {
  detail::InputModule& module = Module();
  InputState& state = module.state;
  MouseLock& lock = state.lock;
  if (lock.locked) {
    int32_t width = 0, height = 0;
    detail::ClientSize(&width, &height);
    const int32_t half_x = width / 2, half_y = height / 2;
    // During the skipped updates the cursor is still centred below but reports no movement, so the
    // jump from where it stood when the lock began is not taken for a real one.
    if (lock.skip > 0) {
      --lock.skip;
      lock.delta_x = lock.delta_y = 0;
    } else {
      lock.delta_x = state.mouse_x - half_x;
      lock.delta_y = state.mouse_y - half_y;
    }
    // Without the focus the cursor is left alone, so a locked mouse is not pulled away from
    // another window.
    if (detail::WindowHasFocus()) detail::Runner().SetCursorPosition(half_x, half_y);
  } else {
    lock.delta_x = state.mouse_x - lock.previous_x;
    lock.delta_y = state.mouse_y - lock.previous_y;
  }
  // Kept up to date while locked too, so the first unlocked delta starts from the last position
  // seen and not from one before the lock.
  lock.previous_x = state.mouse_x;
  lock.previous_y = state.mouse_y;
}

// Runs after InputTransferPending, which overwrites the held array, so a touched virtual key has
// to set its held flag again in every update. Several touches on one key, or one touch on
// overlapping keys, simply merge in the mask.
void VirtualKeysUpdate() {
  detail::InputModule& module = Module();
  InputState& state = module.state;
  uint32_t mask = 0;
  for (const TouchSlot& touch : module.snapshot) {
    if (!TouchActive(touch.state)) continue;
    float gui_x = 0, gui_y = 0;
    detail::WindowToGui(float(touch.x), float(touch.y), &gui_x, &gui_y);
    const int32_t x = int32_t(gui_x), y = int32_t(gui_y);
    for (int32_t i = 0; i < kVirtualKeyHittable; ++i) {
      const VirtualKey& key = module.virtual_keys[i];
      // The right and bottom edges are exclusive: a key with x 100 and right 150 covers 100 to
      // 149, so neighbours sharing an edge are never both hit.
      if ((key.flags & kVirtualKeyInUse) && key.x <= x && x < key.right && key.y <= y && y < key.bottom)
        mask |= 1u << i;
    }
  }
  for (int32_t i = 0; i < kVirtualKeyHittable; ++i) {
    const VirtualKey& key = module.virtual_keys[i];
    // A key code of 0 names a mouse button nothing sets; other codes outside the key arrays
    // drive nothing.
    if (!(key.flags & kVirtualKeyInUse) || key.key <= 0 || key.key >= kKeyCount) continue;
    const bool hit = (mask >> i) & 1u;
    // Bit i of the old mask tells whether record i was hit last time. A record hit neither then
    // nor now writes nothing, which leaves a real key of the same code undisturbed.
    const bool changed = hit != (((module.previous_hit_mask >> i) & 1u) != 0);
    if (hit) {
      state.held[key.key] = 1;
      if (changed) state.pressed[key.key] = 1;
    } else if (changed) {
      state.held[key.key] = 0;
      state.released[key.key] = 1;
    }
  }
  module.previous_hit_mask = mask;
}

// Sets a touch slot's device state for slots 0..9.
void TouchDevice(int32_t p_slot, int32_t p_x, int32_t p_y, bool p_held) {
  // There is no lower bound check: callers must pass a slot they found, never -1.
  if (p_slot >= kTouchDevicesInTable) return;
  detail::InputModule& module = Module();
  // The position goes straight into the step's state, while the held word waits in the pending
  // state for the next update to find the edge.
  module.state.devices[p_slot].x = p_x;
  module.state.devices[p_slot].y = p_y;
  module.pending.touch_held[p_slot] = p_held ? 1 : 0;
}

int32_t FindTouchSlot(int64_t p_pointer) {
  const TouchSlot* touches = Module().touches;
  // The active test matters as well as the id, since a slot freed by MouseButtonUpMessage keeps
  // pointer id 0.
  for (int32_t i = 0; i < kTouchSlotCount; ++i)
    if (TouchActive(touches[i].state) && touches[i].pointer_id == p_pointer) return i;
  return -1;
}

}  // namespace

void NoInputRunner::ClientSize(int32_t* out_width, int32_t* out_height) {
  *out_width = 0;
  *out_height = 0;
}
void NoInputRunner::WindowToGui(float p_x, float p_y, float* out_x, float* out_y) {
  *out_x = p_x;
  *out_y = p_y;
}
void NoInputRunner::WindowToRoom(int32_t, float p_x, float p_y, float* out_x, float* out_y) {
  *out_x = p_x;
  *out_y = p_y;
}
void NoInputRunner::ScreenDpi(float* out_x, float* out_y) {
  *out_x = *out_y = float(platform::kDefaultDpi);
}
int64_t NoInputRunner::NowMicroseconds() {
  return platform::NowMicroseconds();
}
void NoInputRunner::RandomState(uint32_t* out_seed, uint32_t* out_index, uint32_t* out_words) {
  *out_seed = *out_index = 0;
  // The caller's buffer must have room for kRandomStateWords words.
  std::fill(out_words, out_words + kRandomStateWords, 0u);
}

InputRunnerSlot& InputRunnerService() {
  return InputSystem::State().runner;
}

EventWorldSlot& EventWorldService() {
  return InputSystem::State().events;
}

// --- Window messages ---------------------------------------------------------------------------

void KeyDownMessage(int32_t p_key, uint32_t, bool p_repeat) {
  const int32_t key = KeyboardMapGet(p_key);
  if (!ValidKey(key)) return;
  PendingInputState& pending = Module().pending;
  // Only one earlier key is remembered. An auto-repeat passes here too and makes previous_key
  // equal to the key itself, which KeyUpMessage allows for.
  pending.previous_key = pending.keyboard_key;
  pending.keyboard_key = uint32_t(key);
  pending.keyboard_lastkey = uint32_t(key);
  // Auto-repeat never counts as a new press. A repeat that finds the key not held, as after a
  // clear, marks it held again without a press.
  if (!pending.held[key] && !p_repeat) pending.pressed[key] = 1;
  pending.held[key] = 1;
}

void KeyUpMessage(int32_t p_key, uint32_t) {
  const int32_t key = KeyboardMapGet(p_key);
  if (!ValidKey(key)) return;
  PendingInputState& pending = Module().pending;
  if (pending.keyboard_key == uint32_t(key)) {
    const uint32_t previous = pending.previous_key;
    // previous_key is a plain 32-bit value, so it is range-checked before it indexes the array.
    const bool previous_held = previous < uint32_t(kKeyCount) && pending.held[previous];
    // With 65 held, pressing 66 and letting it go brings 65 back. If 66 had repeated, previous_key
    // is 66, whose held flag is cleared only below, so the inequality is what makes the result 0.
    pending.keyboard_key = previous_held && previous != uint32_t(key) ? previous : 0;
  }
  // A key-up without a matching key-down raises no release. The pressed flag is left standing, so
  // a quick tap shows both press and release in the next step.
  if (pending.held[key]) {
    pending.held[key] = 0;
    pending.released[key] = 1;
  }
}

void CharMessage(uint32_t p_character) {
  InputRunnerService().Get().OverlayCharacter(p_character);
  detail::InputModule& module = Module();
  PendingInputState& pending = module.pending;
  // Takes every character, control codes included. Codes below 32, such as Enter or Tab, get no
  // further than this, except Backspace, which edits the text.
  pending.keyboard_lastchar = p_character;
  if (p_character == uint32_t(kKeyBackspace)) {
    RemoveCharacter(pending.keyboard_string, module.keyboard_string_length);
  } else if (p_character >= 32 && p_character <= 0x10FFFF) {
    AppendCharacter(pending.keyboard_string, module.keyboard_string_length, p_character);
  }
}

void MouseButtonDownMessage(int32_t p_button, int32_t p_x, int32_t p_y) {
  if (!ValidButton(p_button)) return;
  detail::InputModule& module = Module();
  PendingInputState& pending = module.pending;
  const int32_t b = p_button - 1;
  pending.mouse_lastbutton = pending.mouse_button = uint32_t(p_button);
  // A repeated down message for a button already held raises no second press.
  if (!pending.button_held[b]) pending.button_pressed[b] = 1;
  pending.button_held[b] = 1;
  if (p_button != 1) return;
  // The left button also enters the touch table as pointer 0, so virtual keys react to the mouse
  // as to a finger. If the first ten slots are all taken, the press still counts as a mouse button
  // but gets no slot.
  for (int32_t slot = 0; slot < kTouchDevicesInTable; ++slot) {
    TouchSlot& touch = module.touches[slot];
    if (TouchActive(touch.state)) continue;
    touch = TouchSlot{kTouchPressed, Coordinate(p_x), Coordinate(p_y), 0};
    pending.touch_held[slot] = 1;
    return;
  }
}

void MouseButtonUpMessage(int32_t p_button, int32_t p_x, int32_t p_y) {
  if (!ValidButton(p_button)) return;
  detail::InputModule& module = Module();
  PendingInputState& pending = module.pending;
  const int32_t b = p_button - 1;
  pending.mouse_button = 0;
  pending.button_held[b] = 0;
  pending.button_pressed[b] = 0;
  pending.button_released[b] = 1;
  if (p_button != 1) return;
  for (int32_t slot = 0; slot < kTouchDevicesInTable; ++slot) {
    TouchSlot& touch = module.touches[slot];
    // Skips fingers, and also free slots that still carry id 0 from an earlier click.
    if (touch.pointer_id != 0 || !TouchActive(touch.state)) continue;
    touch = TouchSlot{kTouchFree, Coordinate(p_x), Coordinate(p_y), 0};
    pending.touch_held[slot] = 0;
    return;
  }
}

void MouseMoveMessage(int32_t p_x, int32_t p_y) {
  // Each move replaces the one before, so the step sees only the last position reported before its
  // update.
  Module().pending.x = Coordinate(p_x);
  Module().pending.y = Coordinate(p_y);
}

void MouseWheelUpMessage() {
  Module().pending.wheel_up = 1;
}
void MouseWheelDownMessage() {
  Module().pending.wheel_down = 1;
}

void MouseWheelMessage(int32_t p_delta) {
  PendingInputState& pending = Module().pending;
  pending.wheel_x = 0;
  // The delta is the signed low 16 bits: 120 gives 1.0 notch and -60 gives -0.5. A delta of 0
  // raises neither flag below.
  pending.wheel_y = float(int16_t(p_delta)) / 120.0f;
  if (int16_t(p_delta) > 0) MouseWheelUpMessage();
  if (int16_t(p_delta) < 0) MouseWheelDownMessage();
}

void SystemKeyChange(int32_t p_key, bool p_down) {
  if (ValidKey(p_key)) Module().system_keys[p_key] = p_down ? 1 : 0;
}
bool SystemKeyDown(int32_t p_key) {
  return ValidKey(p_key) && Module().system_keys[p_key] != 0;
}

bool TouchPointerDown(int64_t p_pointer, int32_t p_x, int32_t p_y) {
  TouchSlot* touches = Module().touches;
  // The lowest free slot wins, so the first finger takes slot 0 and with it device 0, unless the
  // mouse's left button is already there.
  for (int32_t i = 0; i < kTouchSlotCount; ++i) {
    if (TouchActive(touches[i].state)) continue;
    touches[i] = TouchSlot{kTouchPressed, p_x, p_y, p_pointer};
    TouchDevice(i, p_x, p_y, true);
    return true;
  }
  return false;
}

bool TouchPointerMove(int64_t p_pointer, int32_t p_x, int32_t p_y) {
  const int32_t slot = FindTouchSlot(p_pointer);
  if (slot < 0) return false;
  // The touch keeps its slot until it is lifted, so a finger stays on the same device number even
  // when others come and go.
  Module().touches[slot] = TouchSlot{kTouchMoved, p_x, p_y, p_pointer};
  TouchDevice(slot, p_x, p_y, true);
  return true;
}

bool TouchPointerUp(int64_t p_pointer, int32_t p_x, int32_t p_y) {
  const int32_t slot = FindTouchSlot(p_pointer);
  if (slot < 0) return false;
  // Id -1 detaches the pointer from the slot, while the lift position stays readable in it.
  Module().touches[slot] = TouchSlot{kTouchFree, p_x, p_y, -1};
  TouchDevice(slot, p_x, p_y, false);
  return true;
}

void ActivationChange(bool p_active) {
  detail::InputModule& module = Module();
  if (!p_active) {
    for (TouchSlot& touch : module.touches)
      if (TouchActive(touch.state)) touch = TouchSlot{};
    // Keys let go while another window has the focus never reach us.
    std::fill(std::begin(module.system_keys), std::end(module.system_keys), 0);
  }
  ClearKeyboardState();
  ClearMouseDevice(0);
}

// --- Life --------------------------------------------------------------------------------------------

void IOInit() {
  detail::InputModule& module = Module();
  // Replaces the whole module with default values. It must come first, or it would wipe what the
  // two calls below set up in it.
  module = detail::InputModule{};
  ClearIOState();
  OpenInputFiles();
}

void IOShutdown() {
  VirtualKeysClear();
  ReleaseSynthesizedKeys();
  FreeGamepads();
  CloseInputFiles();
}

void InputUpdate() {
  InputState& state = Module().state;
  // Pressed, released and wheel flags last exactly one update; held flags are not touched here.
  std::fill(std::begin(state.pressed), std::end(state.pressed), 0);
  std::fill(std::begin(state.released), std::end(state.released), 0);
  for (MouseDeviceState& device : state.devices) {
    std::fill(std::begin(device.pressed), std::end(device.pressed), 0);
    std::fill(std::begin(device.released), std::end(device.released), 0);
    device.wheel_up = device.wheel_down = 0;
  }
  // A played-back frame replaces everything the window and the devices reported.
  if (InputFilePlaying()) {
    InputFileReadFrame();
  } else {
    // The order matters: the transfer replaces the held keys and the mouse position, the movement
    // is worked out from that position, and the virtual keys add to the copied keys. The recorder
    // comes last, so it records the merged result.
    InputTransferPending();
    UpdateMouseMovement();
    UpdateGamepads();
    VirtualKeysUpdate();
    if (InputRecorderRecording()) InputRecorderRecordFrame();
    if (InputRecorderPlaying()) InputRecorderPlayFrame();
  }
  // Stands outside the branch and after everything else, so the written frame is the one the step
  // will read, played back or live.
  if (InputFileRecording()) InputFileWriteFrame();
}

void CopyTouchTableToSnapshot() {
  detail::InputModule& module = Module();
  // The virtual keys read this copy and not the live table, so touch messages that arrive after
  // the call affect them only once the next copy is made.
  std::copy(std::begin(module.touches), std::end(module.touches), std::begin(module.snapshot));
}

}  // namespace input
