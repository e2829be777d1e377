// The input source over SDL: events pushed into SDL's queue, which the SDL window reads back like
// any other. Pushed events name no window, which the SDL window takes as its own.
#include <SDL.h>

#include <cstring>

#include "runner/platform/Input_Source.h"
#include "runner/platform/sdl/Sdl_Keys.h"

namespace platform {

namespace {

bool Push(SDL_Event& p_event) {
  p_event.common.timestamp = SDL_GetTicks();
  return SDL_PushEvent(&p_event) == 1;
}

// The runner's button numbers (1 left, 2 right, 3 middle, 4 and 5 extra) to SDL's.
uint8_t SdlButton(int32_t p_button) {
  switch (p_button) {
    case 1:
      return SDL_BUTTON_LEFT;
    case 2:
      return SDL_BUTTON_RIGHT;
    case 3:
      return SDL_BUTTON_MIDDLE;
    case 4:
      return SDL_BUTTON_X1;
    case 5:
      return SDL_BUTTON_X2;
    default:
      return 0;
  }
}

// The length of the longest whole-character prefix of p_text that fits p_room bytes.
size_t FittingPrefix(std::string_view p_text, size_t p_room) {
  if (p_text.size() <= p_room) return p_text.size();
  size_t cut = p_room;
  while (cut > 0 && (static_cast<unsigned char>(p_text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

bool InjectKey(int32_t p_key, bool p_down, bool p_right_hand, bool p_repeat) {
  sdl::SdlKey key = sdl::KeyToSdl(p_key, p_right_hand);
  if (key.scancode == 0) return false;
  SDL_Event event{};
  event.type = p_down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = p_down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = p_repeat ? 1 : 0;
  event.key.keysym.scancode = SDL_Scancode(key.scancode);
  event.key.keysym.sym = SDL_Keycode(key.keycode);
  event.key.keysym.mod = KMOD_NONE;
  return Push(event);
}

bool InjectText(std::string_view p_utf8) {
  // SDL's text event holds a short text: a longer one goes as several events.
  while (!p_utf8.empty()) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    size_t length = FittingPrefix(p_utf8, sizeof(event.text.text) - 1);
    if (length == 0) return false;
    std::memcpy(event.text.text, p_utf8.data(), length);
    if (!Push(event)) return false;
    p_utf8.remove_prefix(length);
  }
  return true;
}

bool InjectMouseButton(int32_t p_button, bool p_down, int32_t p_x, int32_t p_y) {
  const uint8_t button = SdlButton(p_button);
  if (button == 0) return false;
  SDL_Event event{};
  event.type = p_down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = button;
  event.button.state = p_down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  event.button.x = p_x;
  event.button.y = p_y;
  return Push(event);
}

bool InjectMouseMove(int32_t p_x, int32_t p_y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = p_x;
  event.motion.y = p_y;
  return Push(event);
}

bool InjectWheel(int32_t p_notches) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.y = p_notches;
  event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  return Push(event);
}

bool InjectTouch(TouchPhase p_phase, int64_t p_finger, float p_x, float p_y) {
  SDL_Event event{};
  event.type = p_phase == TouchPhase::Down ? SDL_FINGERDOWN
               : p_phase == TouchPhase::Up ? SDL_FINGERUP
                                           : SDL_FINGERMOTION;
  event.tfinger.touchId = 1;
  event.tfinger.fingerId = p_finger;
  event.tfinger.x = p_x;
  event.tfinger.y = p_y;
  event.tfinger.pressure = p_phase == TouchPhase::Up ? 0.0f : 1.0f;
  return Push(event);
}

bool SystemNumLockOn() {
  return (SDL_GetModState() & KMOD_NUM) != 0;
}

}  // namespace platform
