/*
 * Translates key identities between SDL and the runner in both directions, and SDL's modifier mask
 * into the runner's bits. Letters are worked out by their offset from A, while the other keys go
 * through one table, searched by scancode on the way in and by code and hand on the way out. Both
 * directions share that table, so a row added to it serves both. Nothing is stored between calls,
 * but the way out asks SDL for the current keyboard layout.
 */
#include "runner/platform/sdl/Sdl_Keys.h"

#include <SDL.h>

#include "runner/platform/Window_System.h"

namespace platform::sdl {

namespace {

// The letter arithmetic below relies on the runner's letter codes and SDL's letter scancodes both
// running from A to Z without a gap.
constexpr int32_t kLetters = 26;

// right_hand tells apart rows that share a code, such as Enter and keypad Enter. The two system
// keys have codes of their own, so both of their rows say false.
struct KeyRow {
  SDL_Scancode scancode;
  int32_t key;
  bool right_hand;
};

// Every key but the letters, by position. Unlisted scancodes have no runner code.
constexpr KeyRow kKeys[] = {
    {SDL_SCANCODE_BACKSPACE, kKeyBackspace, false},
    {SDL_SCANCODE_TAB, kKeyTab, false},
    {SDL_SCANCODE_RETURN, kKeyEnter, false},
    {SDL_SCANCODE_KP_ENTER, kKeyEnter, true},
    {SDL_SCANCODE_LSHIFT, kKeyShift, false},
    {SDL_SCANCODE_RSHIFT, kKeyShift, true},
    {SDL_SCANCODE_LCTRL, kKeyControl, false},
    {SDL_SCANCODE_RCTRL, kKeyControl, true},
    {SDL_SCANCODE_LALT, kKeyAlt, false},
    {SDL_SCANCODE_RALT, kKeyAlt, true},
    {SDL_SCANCODE_PAUSE, kKeyPause, false},
    {SDL_SCANCODE_CAPSLOCK, kKeyCapsLock, false},
    {SDL_SCANCODE_ESCAPE, kKeyEscape, false},
    {SDL_SCANCODE_SPACE, kKeySpace, false},
    {SDL_SCANCODE_PAGEUP, kKeyPageUp, false},
    {SDL_SCANCODE_PAGEDOWN, kKeyPageDown, false},
    {SDL_SCANCODE_END, kKeyEnd, false},
    {SDL_SCANCODE_HOME, kKeyHome, false},
    {SDL_SCANCODE_LEFT, kKeyLeft, false},
    {SDL_SCANCODE_UP, kKeyUp, false},
    {SDL_SCANCODE_RIGHT, kKeyRight, false},
    {SDL_SCANCODE_DOWN, kKeyDown, false},
    {SDL_SCANCODE_PRINTSCREEN, kKeyPrintScreen, false},
    {SDL_SCANCODE_INSERT, kKeyInsert, false},
    {SDL_SCANCODE_DELETE, kKeyDelete, false},
    {SDL_SCANCODE_0, kKeyDigit0, false},
    {SDL_SCANCODE_1, kKeyDigit0 + 1, false},
    {SDL_SCANCODE_2, kKeyDigit0 + 2, false},
    {SDL_SCANCODE_3, kKeyDigit0 + 3, false},
    {SDL_SCANCODE_4, kKeyDigit0 + 4, false},
    {SDL_SCANCODE_5, kKeyDigit0 + 5, false},
    {SDL_SCANCODE_6, kKeyDigit0 + 6, false},
    {SDL_SCANCODE_7, kKeyDigit0 + 7, false},
    {SDL_SCANCODE_8, kKeyDigit0 + 8, false},
    {SDL_SCANCODE_9, kKeyDigit0 + 9, false},
    {SDL_SCANCODE_LGUI, kKeyLeftSystem, false},
    {SDL_SCANCODE_RGUI, kKeyRightSystem, false},
    {SDL_SCANCODE_APPLICATION, kKeyApplication, false},
    {SDL_SCANCODE_KP_0, kKeyNumpad0, false},
    {SDL_SCANCODE_KP_1, kKeyNumpad0 + 1, false},
    {SDL_SCANCODE_KP_2, kKeyNumpad0 + 2, false},
    {SDL_SCANCODE_KP_3, kKeyNumpad0 + 3, false},
    {SDL_SCANCODE_KP_4, kKeyNumpad0 + 4, false},
    {SDL_SCANCODE_KP_5, kKeyNumpad0 + 5, false},
    {SDL_SCANCODE_KP_6, kKeyNumpad0 + 6, false},
    {SDL_SCANCODE_KP_7, kKeyNumpad0 + 7, false},
    {SDL_SCANCODE_KP_8, kKeyNumpad0 + 8, false},
    {SDL_SCANCODE_KP_9, kKeyNumpad0 + 9, false},
    {SDL_SCANCODE_KP_MULTIPLY, kKeyMultiply, false},
    {SDL_SCANCODE_KP_PLUS, kKeyAdd, false},
    {SDL_SCANCODE_KP_MINUS, kKeySubtract, false},
    {SDL_SCANCODE_KP_PERIOD, kKeyDecimal, false},
    {SDL_SCANCODE_KP_DIVIDE, kKeyDivide, false},
    {SDL_SCANCODE_F1, kKeyF1, false},
    {SDL_SCANCODE_F2, kKeyF1 + 1, false},
    {SDL_SCANCODE_F3, kKeyF1 + 2, false},
    {SDL_SCANCODE_F4, kKeyF1 + 3, false},
    {SDL_SCANCODE_F5, kKeyF1 + 4, false},
    {SDL_SCANCODE_F6, kKeyF1 + 5, false},
    {SDL_SCANCODE_F7, kKeyF1 + 6, false},
    {SDL_SCANCODE_F8, kKeyF1 + 7, false},
    {SDL_SCANCODE_F9, kKeyF1 + 8, false},
    {SDL_SCANCODE_F10, kKeyF1 + 9, false},
    {SDL_SCANCODE_F11, kKeyF1 + 10, false},
    {SDL_SCANCODE_F12, kKeyF1 + 11, false},
    {SDL_SCANCODE_F13, kKeyF1 + 12, false},
    {SDL_SCANCODE_F14, kKeyF1 + 13, false},
    {SDL_SCANCODE_F15, kKeyF1 + 14, false},
    {SDL_SCANCODE_F16, kKeyF1 + 15, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, kKeyNumLock, false},
    {SDL_SCANCODE_SCROLLLOCK, kKeyScrollLock, false},
    {SDL_SCANCODE_SEMICOLON, kKeySemicolon, false},
    {SDL_SCANCODE_EQUALS, kKeyEquals, false},
    {SDL_SCANCODE_COMMA, kKeyComma, false},
    {SDL_SCANCODE_MINUS, kKeyMinus, false},
    {SDL_SCANCODE_PERIOD, kKeyPeriod, false},
    {SDL_SCANCODE_SLASH, kKeySlash, false},
    {SDL_SCANCODE_GRAVE, kKeyGrave, false},
    {SDL_SCANCODE_LEFTBRACKET, kKeyLeftBracket, false},
    {SDL_SCANCODE_BACKSLASH, kKeyBackslash, false},
    {SDL_SCANCODE_RIGHTBRACKET, kKeyRightBracket, false},
    {SDL_SCANCODE_APOSTROPHE, kKeyApostrophe, false},
    {SDL_SCANCODE_NONUSBACKSLASH, kKeyNonUsBackslash, false},
};

}  // namespace

// The order of the tests matters: the typed letter wins over the position. On a French layout the
// key at the Q position has the keycode 'a', so it gives kKeyA and not the code of Q.
TranslatedKey TranslateKey(int32_t p_scancode, int32_t p_keycode) {
  // SDL's keycode for a letter key is the lower-case letter whether or not Shift is held, so this
  // range is enough: 'c' gives kKeyA + 2.
  if (p_keycode >= 'a' && p_keycode <= 'z') return {kKeyA + (p_keycode - 'a'), false};
  // A layout whose letter keys type other scripts: the key is taken by its position.
  if (p_scancode >= SDL_SCANCODE_A && p_scancode <= SDL_SCANCODE_Z)
    return {kKeyA + (p_scancode - SDL_SCANCODE_A), false};
  // Position decides here, so the top-row digit keys keep their digit codes on layouts where they
  // type symbols without Shift.
  for (const KeyRow& row : kKeys)
    if (row.scancode == p_scancode) return {row.key, row.right_hand};
  // Key 0 tells the caller to drop the event.
  return {};
}

// For a letter the scancode is the one of the US position, which may type something else on the
// current layout. The keycode carries the letter itself, and TranslateKey looks at that first, so
// the result still translates back to p_key.
SdlKey KeyToSdl(int32_t p_key, bool p_right_hand) {
  // kKeyA + 25 is the last code taken here and gives SDL_SCANCODE_Z with 'z'. Letters have no
  // hand, so p_right_hand is ignored.
  if (p_key >= kKeyA && p_key < kKeyA + kLetters)
    return {int32_t(SDL_SCANCODE_A + (p_key - kKeyA)), int32_t('a' + (p_key - kKeyA))};
  for (const KeyRow& row : kKeys) {
    // Both must match: kKeyEnter with the right hand finds keypad Enter, while kKeyTab with the
    // right hand finds no row and ends in the empty result.
    if (row.key == p_key && row.right_hand == p_right_hand) {
      SDL_Scancode scancode = row.scancode;
      return {int32_t(scancode), int32_t(SDL_GetKeyFromScancode(scancode))};
    }
  }
  // Scancode 0 is SDL_SCANCODE_UNKNOWN, so it cannot be mistaken for a real key.
  return {};
}

// SDL's Shift, Alt and Ctrl masks each cover the left and the right key, so either one sets the
// bit. Other modifiers are dropped: right Shift with Num Lock on gives kModifierShift alone.
uint32_t TranslateModifiers(uint32_t p_keymod) {
  uint32_t modifiers = 0;
  if (p_keymod & KMOD_SHIFT) modifiers |= kModifierShift;
  if (p_keymod & KMOD_ALT) modifiers |= kModifierAlt;
  if (p_keymod & KMOD_CTRL) modifiers |= kModifierCtrl;
  return modifiers;
}

}  // namespace platform::sdl
