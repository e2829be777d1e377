#pragma once
// The keyboard, mouse and pointer-device state of the runner.
//
// The window procedure reports keys, characters, buttons, the wheel and the cursor into a
// pending state at any time between steps; once a frame `InputUpdate` clears the step's pressed
// and released flags, moves the pending state into the state the step reads (`InputState`),
// works out the mouse-lock movement and hit-tests the virtual keys. So every script of one step
// sees one snapshot, and a press and release between two steps shows in the next step.
//
// Key codes are virtual-key codes 0..255 (0 "no key", 1 "any key" in the checks); every code a
// key message brings is first replaced through the keyboard map. Buttons: 1 left, 2 right,
// 3 middle, 4 and 5 extra. Pointer devices 0..9: device 0 is the mouse unless a touch pointer
// holds touch slot 0. The touch table (128 slots) and the virtual keys (128 records) live here.
//
// What input asks of the window, the views and the game's generator above it comes through the
// service `InputRunner`, which the runner provides; the instances the event phases raise events
// on come through `EventWorldService()` (Input_Events.h), where the world installs itself.
//
// Threads: main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "runner/platform/Service_Slot.h"

namespace input {

inline constexpr int32_t kKeyCount = 256;
inline constexpr int32_t kKeyNone = 0;
inline constexpr int32_t kKeyAny = 1;
inline constexpr int32_t kKeyBackspace = 8;
inline constexpr int32_t kKeyShift = 16;
inline constexpr int32_t kKeyLeftShift = 160;
inline constexpr int32_t kKeyRightShift = 161;
inline constexpr int32_t kPointerDevices = 10;
inline constexpr int32_t kMouseButtons = 5;
// The button checks' "no button" and "any button".
inline constexpr int32_t kMouseButtonNone = 0;
inline constexpr int32_t kMouseButtonAny = -1;
inline constexpr int32_t kTouchSlotCount = 128;
inline constexpr int32_t kVirtualKeyCount = 128;
inline constexpr int32_t kVirtualKeyHittable = 32;  // the hit mask has 32 bits
inline constexpr int32_t kKeyboardStringUnits = 1025;
inline constexpr int32_t kKeyboardStringMaxTyped = 1023;  // typing stops here
inline constexpr int32_t kRandomStateWords = 16;          // the random generator's state words
inline constexpr int32_t kKeyboardStringMaxSet = 1024;    // the setter keeps this many
inline constexpr int32_t kMouseLockSkipSteps = 10;

// Touch slot states; bit 31 set means active.
inline constexpr int32_t kTouchFree = 0;
inline constexpr int32_t kTouchPressed = int32_t(0x80000003);
inline constexpr int32_t kTouchMoved = int32_t(0x80000002);
[[nodiscard]] inline bool TouchActive(int32_t p_state) {
  return p_state < 0;
}

struct TouchSlot {
  int32_t state = kTouchFree;
  int32_t x = 0;  // client pixels
  int32_t y = 0;
  int64_t pointer_id = -1;  // 0 the mouse, a platform pointer id, -1 none
};

// Virtual-key record flags.
inline constexpr int16_t kVirtualKeyInUse = 0x1;
inline constexpr int16_t kVirtualKeyShown = 0x2;

struct VirtualKey {
  int16_t flags = 0;
  int16_t index = 0;  // own position; the script handle is index + 1
  int32_t x = 0, y = 0, right = 0, bottom = 0, width = 0, height = 0;  // GUI coordinates
  int32_t key = 0;
  int32_t button = 0;  // nothing sets it; a key of code 0 drives nothing
};

struct MouseDeviceState {
  uint8_t held[kMouseButtons] = {};  // index = button - 1
  uint8_t pressed[kMouseButtons] = {};
  uint8_t released[kMouseButtons] = {};
  uint32_t mouse_button = 0;
  uint32_t mouse_lastbutton = 0;
  int32_t x = 0;  // window position
  int32_t y = 0;
  uint8_t wheel_up = 0;
  uint8_t wheel_down = 0;
  float wheel_x = 0;
  float wheel_y = 0;  // notches
};

struct MouseLock {
  bool locked = false;
  int32_t skip = 0;
  int32_t previous_x = 0;
  int32_t previous_y = 0;
  int32_t delta_x = 0;
  int32_t delta_y = 0;
};

// The state the step reads.
struct InputState {
  uint8_t held[kKeyCount] = {};
  uint8_t pressed[kKeyCount] = {};
  uint8_t released[kKeyCount] = {};
  uint32_t keyboard_key = 0;
  uint32_t keyboard_lastkey = 0;
  uint32_t keyboard_lastchar = 0;
  uint32_t keyboard_string[kKeyboardStringUnits] = {};
  // Any-key overrides: held is A or C, pressed A, released B. Only the debug recorder sets them.
  uint8_t any_key_a = 0;
  uint8_t any_key_b = 0;
  uint8_t any_key_c = 0;
  MouseDeviceState devices[kPointerDevices];
  int32_t mouse_x = 0;  // client pixels of the last mouse move
  int32_t mouse_y = 0;
  MouseLock lock;
};

// What the window procedure writes between steps.
struct PendingInputState {
  uint8_t held[kKeyCount] = {};
  uint8_t pressed[kKeyCount] = {};
  uint8_t released[kKeyCount] = {};
  uint32_t keyboard_key = 0;
  uint32_t keyboard_lastkey = 0;
  uint32_t previous_key = 0;  // keyboard_key when the current one went down
  uint32_t keyboard_lastchar = 0;
  uint32_t keyboard_string[kKeyboardStringUnits] = {};
  uint8_t button_held[kMouseButtons] = {};  // device 0
  uint8_t button_pressed[kMouseButtons] = {};
  uint8_t button_released[kMouseButtons] = {};
  uint32_t mouse_button = 0;
  uint32_t mouse_lastbutton = 0;
  uint8_t wheel_up = 0;
  uint8_t wheel_down = 0;
  float wheel_x = 0;
  float wheel_y = 0;
  int32_t x = 0;  // cursor of the last mouse move
  int32_t y = 0;
  int32_t touch_held[kPointerDevices] = {};  // bit 0: button 1 down on that device
  int32_t touch_held_previous[kPointerDevices] = {};
};

// What input asks of the runner above it: the main window, its views, the runner's clock and the
// game's generator (the form: runner/platform/Service_Slot.h). Neutral answers beside each.
class InputRunner {
 public:
  virtual ~InputRunner() = default;
  virtual void ClientSize(int32_t* out_width, int32_t* out_height) = 0;  // 0 x 0
  virtual bool WindowHasFocus() = 0;                                     // true
  virtual bool WindowVisible() = 0;                                      // true
  virtual void SetCursorPosition(int32_t p_x, int32_t p_y) = 0;          // nothing
  virtual void ProcessMessages() = 0;                                    // nothing
  // Window point to the GUI layer's coordinates (the window-to-game transform). Identity.
  virtual void WindowToGui(float p_x, float p_y, float* out_x, float* out_y) = 0;
  // Window point to room coordinates through the views, or through view p_view (-1: any).
  // Identity.
  virtual void WindowToRoom(int32_t p_view, float p_x, float p_y, float* out_x, float* out_y) = 0;
  virtual int32_t ViewAtWindowPoint(float p_x, float p_y) = 0;  // -1
  virtual void ScreenDpi(float* out_x, float* out_y) = 0;       // platform::kDefaultDpi
  virtual int64_t NowMicroseconds() = 0;                        // the monotonic clock
  // The random generator's seed, state index and state words, which a debug input recording
  // carries so that its replay draws the same numbers. Zeros, and nothing.
  virtual void RandomState(uint32_t* out_seed, uint32_t* out_index, uint32_t* out_words) = 0;
  virtual void SetRandomState(uint32_t p_seed, uint32_t p_index, const uint32_t* p_words) = 0;
  // Whether the debug overlay takes the keyboard or holds the mouse: the step's keyboard or
  // mouse events are skipped then. False.
  virtual bool OverlayTakesKeyboard() = 0;
  virtual bool OverlayHoldsMouse() = 0;
  // A character typed into the window, for the overlay's text fields. Nothing.
  virtual void OverlayCharacter(uint32_t p_character) = 0;
  // A modal dialog opens, blocking the main thread until it closes: the debugger link is served
  // from a thread of its own meanwhile. Nothing.
  virtual void ModalDialogOpens() = 0;
  virtual void ModalDialogCloses() = 0;
  // Whether a debugger is connected to the runner. False.
  virtual bool DebuggerConnected() = 0;
};

class NoInputRunner : public InputRunner {
 public:
  void ClientSize(int32_t* out_width, int32_t* out_height) override;
  bool WindowHasFocus() override { return true; }
  bool WindowVisible() override { return true; }
  void SetCursorPosition(int32_t, int32_t) override {}
  void ProcessMessages() override {}
  void WindowToGui(float p_x, float p_y, float* out_x, float* out_y) override;
  void WindowToRoom(int32_t p_view, float p_x, float p_y, float* out_x, float* out_y) override;
  int32_t ViewAtWindowPoint(float, float) override { return -1; }
  void ScreenDpi(float* out_x, float* out_y) override;
  int64_t NowMicroseconds() override;
  void RandomState(uint32_t* out_seed, uint32_t* out_index, uint32_t* out_words) override;
  void SetRandomState(uint32_t, uint32_t, const uint32_t*) override {}
  bool OverlayTakesKeyboard() override { return false; }
  bool OverlayHoldsMouse() override { return false; }
  void OverlayCharacter(uint32_t) override {}
  void ModalDialogOpens() override {}
  void ModalDialogCloses() override {}
  bool DebuggerConnected() override { return false; }
};

using InputRunnerSlot = platform::ServiceSlot<InputRunner, NoInputRunner>;
// The input owner's slot (there must be an owner).
[[nodiscard]] InputRunnerSlot& InputRunnerService();

// --- Window messages ---------------------------------------------------------------------------
void KeyDownMessage(int32_t p_key, uint32_t p_modifiers, bool p_repeat);
void KeyUpMessage(int32_t p_key, uint32_t p_modifiers);
void CharMessage(uint32_t p_character);
void MouseButtonDownMessage(int32_t p_button, int32_t p_x, int32_t p_y);
void MouseButtonUpMessage(int32_t p_button, int32_t p_x, int32_t p_y);
void MouseMoveMessage(int32_t p_x, int32_t p_y);
void MouseWheelUpMessage();
void MouseWheelDownMessage();
// p_delta: 120 per notch, positive away from the user.
void MouseWheelMessage(int32_t p_delta);
// The system's own key state, which the window reports beside the messages (generic and sided
// codes, before the keyboard map): read by keyboard_check_direct and for the sided Shift keys.
void SystemKeyChange(int32_t p_key, bool p_down);
[[nodiscard]] bool SystemKeyDown(int32_t p_key);
// Touch pointers: a touch takes the first free slot; moves and lifts find theirs by pointer id.
// Slots 0..9 also set their device's position and touch-held word. False when no slot was
// found (the message goes on to the system).
bool TouchPointerDown(int64_t p_pointer, int32_t p_x, int32_t p_y);
bool TouchPointerMove(int64_t p_pointer, int32_t p_x, int32_t p_y);
bool TouchPointerUp(int64_t p_pointer, int32_t p_x, int32_t p_y);
// Application activation change: the keyboard and device 0 are cleared; on deactivation every
// active touch slot is freed.
void ActivationChange(bool p_active);

// --- Life ------------------------------------------------------------------------------------------
// Start-up ("IO Init"): everything cleared, current and pending alike (so the two agree before
// the first update and no message that arrives before it is lost), the identity keyboard map,
// the virtual keys freed.
void IOInit();
void IOShutdown();
// Once a frame before the step.
void InputUpdate();
// Top of every main-loop turn: the touch table's snapshot that the virtual keys read.
void CopyTouchTableToSnapshot();

// --- Clearing --------------------------------------------------------------------------------------
void ClearIOState();
void ClearKeyboardState();
void ClearMouseDevice(int32_t p_device);
void ClearMouseButton(int32_t p_button, int32_t p_device);
void ClearKey(int32_t p_key);

// --- Reading and writing -----------------------------------------------------------------------------
[[nodiscard]] const InputState& GetInputState();
[[nodiscard]] const PendingInputState& GetPendingInputState();
[[nodiscard]] bool KeyIsDown(int32_t p_key);
[[nodiscard]] bool KeyWasPressed(int32_t p_key);
[[nodiscard]] bool KeyWasReleased(int32_t p_key);
[[nodiscard]] bool MouseButtonIsDown(int32_t p_button, int32_t p_device);
[[nodiscard]] bool MouseButtonWasPressed(int32_t p_button, int32_t p_device);
[[nodiscard]] bool MouseButtonWasReleased(int32_t p_button, int32_t p_device);
[[nodiscard]] bool MouseWheelWentUp(int32_t p_device);
[[nodiscard]] bool MouseWheelWentDown(int32_t p_device);
[[nodiscard]] float GetDeviceWheelDeltaX(int32_t p_device);
[[nodiscard]] float GetDeviceWheelDeltaY(int32_t p_device);
// Window position of a device (0 outside 0..9).
[[nodiscard]] int32_t GetDeviceMouseRawX(int32_t p_device);
[[nodiscard]] int32_t GetDeviceMouseRawY(int32_t p_device);
// A device's window position through the window-to-GUI transform; false outside 0..9.
[[nodiscard]] bool DeviceMouseToGui(int32_t p_device, float* out_x, float* out_y);
// A window point in room coordinates, through the view under it as the mouse events see it.
void WindowPointToRoom(float p_x, float p_y, float* out_x, float* out_y);
[[nodiscard]] int32_t KeyboardMapGet(int32_t p_key);
void KeyboardMapSet(int32_t p_key, int32_t p_code);
void KeyboardMapReset();
[[nodiscard]] uint32_t GetKeyboardKey();
void SetKeyboardKey(uint32_t p_code);
[[nodiscard]] uint32_t GetKeyboardLastKey();
void SetKeyboardLastKey(uint32_t p_code);
[[nodiscard]] uint32_t GetKeyboardLastChar();
// Takes a signed 8-bit character and widens it with its sign.
void SetKeyboardLastChar(int32_t p_code);
// The current text as UTF-8 (surrogate pairs joined; a lone surrogate becomes U+FFFD).
[[nodiscard]] std::string GetKeyboardString();
// Keeps at most 1,024 characters of p_text, for the step and the pending text alike.
void SetKeyboardString(std::string_view p_text);
[[nodiscard]] uint32_t GetMouseButton(int32_t p_device);
[[nodiscard]] uint32_t GetMouseLastButton(int32_t p_device);
void SetMouseButton(uint32_t p_value, int32_t p_device);
void SetMouseLastButton(uint32_t p_value, int32_t p_device);
// The mouse lock: locking restarts the skip counter.
void SetMouseLocked(bool p_locked);
[[nodiscard]] bool MouseLocked();
[[nodiscard]] int32_t MouseDeltaX();
[[nodiscard]] int32_t MouseDeltaY();
[[nodiscard]] const TouchSlot& GetTouchSlot(int32_t p_slot);  // slot 0..127
[[nodiscard]] const TouchSlot& GetTouchSnapshot(int32_t p_slot);

// --- Virtual keys -------------------------------------------------------------------------------------
// The first free record (in use from now on the caller's fill), or null when all are in use.
[[nodiscard]] VirtualKey* VirtualKeyAlloc();
void VirtualKeyFree(int32_t p_index);
void VirtualKeysClear();
[[nodiscard]] VirtualKey* GetVirtualKey(int32_t p_index);  // null outside 0..127

// --- Synthesized keys -----------------------------------------------------------------------------
// keyboard_key_press and keyboard_key_release: keys 1..254 only.
void SynthesizeKeyDown(int32_t p_key);
void SynthesizeKeyUp(int32_t p_key);
void ReleaseSynthesizedKeys();

}  // namespace input
