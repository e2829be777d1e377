#include "runner/input/Input_Main.h"

#include <bitset>

namespace input {

namespace {

constexpr uint32_t kBackspace = 8;

// Edges seen since the last update, or in the current frame.
struct Edges {
  std::bitset<kKeyCount> keys_pressed;
  std::bitset<kKeyCount> keys_released;
  bool buttons_pressed[kMouseDevices][kMouseButtons + 1] = {};
  bool buttons_released[kMouseDevices][kMouseButtons + 1] = {};
  bool wheel_up = false;
  bool wheel_down = false;
};

struct MouseDevice {
  int32_t x = 0;
  int32_t y = 0;
  bool held[kMouseButtons + 1] = {};
  int32_t button = 0;
  int32_t last_button = 0;
};

struct InputState {
  std::bitset<kKeyCount> keys_held;
  int32_t key = 0;
  int32_t last_key = 0;
  uint32_t last_char = 0;
  uint32_t modifiers = 0;
  std::string typed;       // UTF-8
  size_t typed_count = 0;  // characters in `typed`
  MouseDevice mice[kMouseDevices];
  Edges pending;
  Edges frame;
};

InputState& State() {
  static InputState* state = new InputState();
  return *state;
}

bool ValidKey(int32_t p_key) {
  return p_key >= 0 && p_key < kKeyCount;
}
bool ValidButton(int32_t p_device, int32_t p_button) {
  return p_device >= 0 && p_device < kMouseDevices && p_button >= 1 && p_button <= kMouseButtons;
}

void AppendUtf8(std::string& r_text, uint32_t p_code) {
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

void RemoveLastCharacter(InputState& r_state) {
  if (r_state.typed.empty()) return;
  size_t at = r_state.typed.size() - 1;
  while (at > 0 && (static_cast<unsigned char>(r_state.typed[at]) & 0xC0) == 0x80) --at;
  r_state.typed.erase(at);
  --r_state.typed_count;
}

void ButtonDown(int32_t p_device, int32_t p_button) {
  MouseDevice& mouse = State().mice[p_device];
  mouse.held[p_button] = true;
  mouse.button = p_button;
  mouse.last_button = p_button;
  State().pending.buttons_pressed[p_device][p_button] = true;
}

void ButtonUp(int32_t p_device, int32_t p_button) {
  MouseDevice& mouse = State().mice[p_device];
  mouse.held[p_button] = false;
  if (mouse.button == p_button) {
    mouse.button = 0;
    for (int32_t other = 1; other <= kMouseButtons; ++other)
      if (mouse.held[other]) mouse.button = other;
  }
  State().pending.buttons_released[p_device][p_button] = true;
}

void MoveTo(int32_t p_device, int32_t p_x, int32_t p_y) {
  State().mice[p_device].x = p_x;
  State().mice[p_device].y = p_y;
}

void ReleaseHeld() {
  InputState& state = State();
  state.keys_held.reset();
  state.key = 0;
  for (MouseDevice& mouse : state.mice) {
    for (bool& held : mouse.held) held = false;
    mouse.button = 0;
  }
}

}  // namespace

void Input_KeyDown(int32_t p_key, uint32_t p_modifiers, bool p_repeat) {
  if (!ValidKey(p_key)) return;
  InputState& state = State();
  state.modifiers = p_modifiers;
  state.key = p_key;
  state.last_key = p_key;
  if (!p_repeat && !state.keys_held[size_t(p_key)]) state.pending.keys_pressed.set(size_t(p_key));
  state.keys_held.set(size_t(p_key));
}

void Input_KeyUp(int32_t p_key, uint32_t p_modifiers) {
  if (!ValidKey(p_key)) return;
  InputState& state = State();
  state.modifiers = p_modifiers;
  state.keys_held.reset(size_t(p_key));
  state.pending.keys_released.set(size_t(p_key));
  if (state.key == p_key) state.key = 0;
}

void Input_Char(uint32_t p_character) {
  InputState& state = State();
  state.last_char = p_character;
  if (p_character == kBackspace) {
    RemoveLastCharacter(state);
  } else if (p_character >= 0x20 && p_character <= 0x10FFFF && state.typed_count < kKeyboardStringLimit) {
    AppendUtf8(state.typed, p_character);
    ++state.typed_count;
  }
}

void Input_MouseDown(int32_t p_button, int32_t p_x, int32_t p_y) {
  if (!ValidButton(0, p_button)) return;
  MoveTo(0, p_x, p_y);
  ButtonDown(0, p_button);
}

void Input_MouseUp(int32_t p_button, int32_t p_x, int32_t p_y) {
  if (!ValidButton(0, p_button)) return;
  MoveTo(0, p_x, p_y);
  ButtonUp(0, p_button);
}

void Input_MouseMove(int32_t p_x, int32_t p_y) {
  MoveTo(0, p_x, p_y);
}

void Input_WheelUp(int32_t p_x, int32_t p_y) {
  MoveTo(0, p_x, p_y);
  State().pending.wheel_up = true;
}

void Input_WheelDown(int32_t p_x, int32_t p_y) {
  MoveTo(0, p_x, p_y);
  State().pending.wheel_down = true;
}

void Input_TouchDown(int32_t p_device, int32_t p_x, int32_t p_y) {
  if (!ValidButton(p_device, 1)) return;
  MoveTo(p_device, p_x, p_y);
  ButtonDown(p_device, 1);
}

void Input_TouchMove(int32_t p_device, int32_t p_x, int32_t p_y) {
  if (ValidButton(p_device, 1)) MoveTo(p_device, p_x, p_y);
}

void Input_TouchUp(int32_t p_device, int32_t p_x, int32_t p_y) {
  if (!ValidButton(p_device, 1)) return;
  MoveTo(p_device, p_x, p_y);
  ButtonUp(p_device, 1);
}

void InputUpdate() {
  InputState& state = State();
  state.frame = state.pending;
  state.pending = Edges{};
}

void IO_FocusChange(int32_t) {
  ReleaseHeld();
}

void IO_ResetKeys() {
  ReleaseHeld();
}

void ClearIOState() {
  InputState& state = State();
  ReleaseHeld();
  state.last_key = 0;
  state.last_char = 0;
  state.modifiers = 0;
  state.typed.clear();
  state.typed_count = 0;
  for (MouseDevice& mouse : state.mice) mouse.last_button = 0;
  state.pending = Edges{};
  state.frame = Edges{};
}

bool KeyHeld(int32_t p_key) {
  return ValidKey(p_key) && State().keys_held[size_t(p_key)];
}
bool KeyPressed(int32_t p_key) {
  return ValidKey(p_key) && State().frame.keys_pressed[size_t(p_key)];
}
bool KeyReleased(int32_t p_key) {
  return ValidKey(p_key) && State().frame.keys_released[size_t(p_key)];
}
int32_t GetKeyboardKey() {
  return State().key;
}
int32_t GetKeyboardLastKey() {
  return State().last_key;
}
uint32_t GetKeyboardLastChar() {
  return State().last_char;
}
uint32_t GetKeyboardModifiers() {
  return State().modifiers;
}
const std::string& GetKeyboardString() {
  return State().typed;
}

void SetKeyboardString(const std::string& p_text) {
  InputState& state = State();
  state.typed.clear();
  state.typed_count = 0;
  size_t at = 0;
  while (at < p_text.size() && state.typed_count < kKeyboardStringLimit) {
    size_t start = at++;
    while (at < p_text.size() && (static_cast<unsigned char>(p_text[at]) & 0xC0) == 0x80) ++at;
    state.typed.append(p_text, start, at - start);
    ++state.typed_count;
  }
}

int32_t MouseX(int32_t p_device) {
  return p_device >= 0 && p_device < kMouseDevices ? State().mice[p_device].x : 0;
}
int32_t MouseY(int32_t p_device) {
  return p_device >= 0 && p_device < kMouseDevices ? State().mice[p_device].y : 0;
}
bool MouseButtonHeld(int32_t p_device, int32_t p_button) {
  return ValidButton(p_device, p_button) && State().mice[p_device].held[p_button];
}
bool MouseButtonPressed(int32_t p_device, int32_t p_button) {
  return ValidButton(p_device, p_button) && State().frame.buttons_pressed[p_device][p_button];
}
bool MouseButtonReleased(int32_t p_device, int32_t p_button) {
  return ValidButton(p_device, p_button) && State().frame.buttons_released[p_device][p_button];
}
int32_t GetMouseButton(int32_t p_device) {
  return p_device >= 0 && p_device < kMouseDevices ? State().mice[p_device].button : 0;
}
int32_t GetMouseLastButton(int32_t p_device) {
  return p_device >= 0 && p_device < kMouseDevices ? State().mice[p_device].last_button : 0;
}
bool MouseWheelUp() {
  return State().frame.wheel_up;
}
bool MouseWheelDown() {
  return State().frame.wheel_down;
}

}  // namespace input
