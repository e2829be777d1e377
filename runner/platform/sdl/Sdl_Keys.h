#pragma once
// Inside the SDL backend: SDL's key identities to the runner's virtual-key codes. Plain integers
// here so that no SDL header leaves the backend's .cpp files.

#include <cstdint>

namespace platform::sdl {

struct TranslatedKey {
  int32_t key = 0;          // 0: a key the runner has no code for
  bool right_hand = false;  // right Ctrl, Alt or Shift; keypad Enter
};

// p_scancode is an SDL_Scancode, p_keycode an SDL_Keycode. Letters follow the keyboard layout
// (the key that types 'a' is 65); every other key is taken by its position.
[[nodiscard]] TranslatedKey TranslateKey(int32_t p_scancode, int32_t p_keycode);

// The reverse: an SDL_Scancode and SDL_Keycode that translate to p_key (the right-hand one of a
// pair when asked); scancode 0 when the runner code has no key.
struct SdlKey {
  int32_t scancode = 0;
  int32_t keycode = 0;
};
[[nodiscard]] SdlKey KeyToSdl(int32_t p_key, bool p_right_hand);

// The runner's modifier bits (kModifier*) of an SDL_Keymod.
[[nodiscard]] uint32_t TranslateModifiers(uint32_t p_keymod);

}  // namespace platform::sdl
