#include "runner/platform/sdl/Sdl_Keys.h"

#include <SDL.h>

#include "runner/platform/Window_System.h"

namespace platform::sdl {

namespace {

struct KeyRow {
  SDL_Scancode scancode;
  int32_t key;
  bool right_hand;
};

// Every key but the letters, by position. Unlisted scancodes have no runner code.
constexpr KeyRow kKeys[] = {
    {SDL_SCANCODE_BACKSPACE, 8, false},
    {SDL_SCANCODE_TAB, 9, false},
    {SDL_SCANCODE_RETURN, 13, false},
    {SDL_SCANCODE_KP_ENTER, 13, true},
    {SDL_SCANCODE_LSHIFT, kKeyShift, false},
    {SDL_SCANCODE_RSHIFT, kKeyShift, true},
    {SDL_SCANCODE_LCTRL, kKeyControl, false},
    {SDL_SCANCODE_RCTRL, kKeyControl, true},
    {SDL_SCANCODE_LALT, kKeyAlt, false},
    {SDL_SCANCODE_RALT, kKeyAlt, true},
    {SDL_SCANCODE_PAUSE, 19, false},
    {SDL_SCANCODE_CAPSLOCK, 20, false},
    {SDL_SCANCODE_ESCAPE, 27, false},
    {SDL_SCANCODE_SPACE, 32, false},
    {SDL_SCANCODE_PAGEUP, 33, false},
    {SDL_SCANCODE_PAGEDOWN, 34, false},
    {SDL_SCANCODE_END, 35, false},
    {SDL_SCANCODE_HOME, 36, false},
    {SDL_SCANCODE_LEFT, 37, false},
    {SDL_SCANCODE_UP, 38, false},
    {SDL_SCANCODE_RIGHT, 39, false},
    {SDL_SCANCODE_DOWN, 40, false},
    {SDL_SCANCODE_PRINTSCREEN, 44, false},
    {SDL_SCANCODE_INSERT, 45, false},
    {SDL_SCANCODE_DELETE, 46, false},
    {SDL_SCANCODE_0, 48, false},
    {SDL_SCANCODE_1, 49, false},
    {SDL_SCANCODE_2, 50, false},
    {SDL_SCANCODE_3, 51, false},
    {SDL_SCANCODE_4, 52, false},
    {SDL_SCANCODE_5, 53, false},
    {SDL_SCANCODE_6, 54, false},
    {SDL_SCANCODE_7, 55, false},
    {SDL_SCANCODE_8, 56, false},
    {SDL_SCANCODE_9, 57, false},
    {SDL_SCANCODE_LGUI, 91, false},
    {SDL_SCANCODE_RGUI, 92, false},
    {SDL_SCANCODE_APPLICATION, 93, false},
    {SDL_SCANCODE_KP_0, 96, false},
    {SDL_SCANCODE_KP_1, 97, false},
    {SDL_SCANCODE_KP_2, 98, false},
    {SDL_SCANCODE_KP_3, 99, false},
    {SDL_SCANCODE_KP_4, 100, false},
    {SDL_SCANCODE_KP_5, 101, false},
    {SDL_SCANCODE_KP_6, 102, false},
    {SDL_SCANCODE_KP_7, 103, false},
    {SDL_SCANCODE_KP_8, 104, false},
    {SDL_SCANCODE_KP_9, 105, false},
    {SDL_SCANCODE_KP_MULTIPLY, 106, false},
    {SDL_SCANCODE_KP_PLUS, 107, false},
    {SDL_SCANCODE_KP_MINUS, 109, false},
    {SDL_SCANCODE_KP_PERIOD, 110, false},
    {SDL_SCANCODE_KP_DIVIDE, 111, false},
    {SDL_SCANCODE_F1, 112, false},
    {SDL_SCANCODE_F2, 113, false},
    {SDL_SCANCODE_F3, 114, false},
    {SDL_SCANCODE_F4, 115, false},
    {SDL_SCANCODE_F5, 116, false},
    {SDL_SCANCODE_F6, 117, false},
    {SDL_SCANCODE_F7, 118, false},
    {SDL_SCANCODE_F8, 119, false},
    {SDL_SCANCODE_F9, 120, false},
    {SDL_SCANCODE_F10, 121, false},
    {SDL_SCANCODE_F11, 122, false},
    {SDL_SCANCODE_F12, 123, false},
    {SDL_SCANCODE_F13, 124, false},
    {SDL_SCANCODE_F14, 125, false},
    {SDL_SCANCODE_F15, 126, false},
    {SDL_SCANCODE_F16, 127, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, 144, false},
    {SDL_SCANCODE_SCROLLLOCK, 145, false},
    {SDL_SCANCODE_SEMICOLON, 186, false},
    {SDL_SCANCODE_EQUALS, 187, false},
    {SDL_SCANCODE_COMMA, 188, false},
    {SDL_SCANCODE_MINUS, 189, false},
    {SDL_SCANCODE_PERIOD, 190, false},
    {SDL_SCANCODE_SLASH, 191, false},
    {SDL_SCANCODE_GRAVE, 192, false},
    {SDL_SCANCODE_LEFTBRACKET, 219, false},
    {SDL_SCANCODE_BACKSLASH, 220, false},
    {SDL_SCANCODE_RIGHTBRACKET, 221, false},
    {SDL_SCANCODE_APOSTROPHE, 222, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 226, false},
};

}  // namespace

TranslatedKey TranslateKey(int32_t p_scancode, int32_t p_keycode) {
  if (p_keycode >= 'a' && p_keycode <= 'z') return {int32_t('A' + (p_keycode - 'a')), false};
  // A layout whose letter keys type other scripts: the key is taken by its position.
  if (p_scancode >= SDL_SCANCODE_A && p_scancode <= SDL_SCANCODE_Z)
    return {int32_t('A' + (p_scancode - SDL_SCANCODE_A)), false};
  for (const KeyRow& row : kKeys)
    if (row.scancode == p_scancode) return {row.key, row.right_hand};
  return {};
}

SdlKey KeyToSdl(int32_t p_key, bool p_right_hand) {
  if (p_key >= 'A' && p_key <= 'Z')
    return {int32_t(SDL_SCANCODE_A + (p_key - 'A')), int32_t('a' + (p_key - 'A'))};
  for (const KeyRow& row : kKeys) {
    if (row.key == p_key && row.right_hand == p_right_hand) {
      SDL_Scancode scancode = row.scancode;
      return {int32_t(scancode), int32_t(SDL_GetKeyFromScancode(scancode))};
    }
  }
  return {};
}

uint32_t TranslateModifiers(uint32_t p_keymod) {
  uint32_t modifiers = 0;
  if (p_keymod & KMOD_SHIFT) modifiers |= kModifierShift;
  if (p_keymod & KMOD_ALT) modifiers |= kModifierAlt;
  if (p_keymod & KMOD_CTRL) modifiers |= kModifierCtrl;
  return modifiers;
}

}  // namespace platform::sdl
