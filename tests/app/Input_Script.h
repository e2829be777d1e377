#pragma once
// Played-back input files for the demo's runs, written from a short script of what the player
// does on which frame: a key tapped (down on its frame, up on the next) or held for some frames,
// the mouse moved to a window position, a mouse button clicked (or held) there, the wheel
// turned a notch, a button of a standard gamepad pressed or one of its sticks tilted. A script
// with a pad action is written with the pads, the pad in slot 0 connected throughout.
//
// Threads: the test's own (the writer drives the input subsystem's recording state).

#include <string>
#include <vector>

#include "runner/platform/Input_Codes.h"

namespace app::testing_support {

// The key code of an upper-case letter, and the letter keys the demo's tests press.
constexpr int Key(char p_letter) {
  return platform::kKeyA + (p_letter - 'A');
}
inline constexpr int kKeyD = Key('D');
inline constexpr int kKeyE = Key('E');
inline constexpr int kKeyS = Key('S');

struct PlayerAction {
  enum class Kind { Key, MouseMove, Click, Wheel, PadButton, PadTilt };
  int frame;
  Kind kind;
  int key = 0;  // Key: the key tapped; Wheel: 1 a notch up (away from the user), -1 down;
                // PadButton: the button's standard code (input::kPadFaceA ...); PadTilt: the
                // standard pad's axis (0 left x, 1 left y, 2 right x, 3 right y) as the pad
                // reads it: the vertical axes grow upwards, a stick held up reads 1
  int x = 0;    // MouseMove and Click: the window position
  int y = 0;
  int frames = 1;                     // Key, Click, PadButton and PadTilt: how many frames it is held
  int button = platform::kMouseLeft;  // Click: the button
  float tilt = 0;                     // PadTilt: the axis's value, -1 to 1
};

inline PlayerAction Tap(int p_frame, int p_key) {
  return {p_frame, PlayerAction::Kind::Key, p_key};
}
inline PlayerAction Hold(int p_frame, int p_key, int p_frames) {
  return {p_frame, PlayerAction::Kind::Key, p_key, 0, 0, p_frames};
}
inline PlayerAction MoveMouse(int p_frame, int p_x, int p_y) {
  return {p_frame, PlayerAction::Kind::MouseMove, 0, p_x, p_y};
}
inline PlayerAction Click(int p_frame, int p_x, int p_y, int p_frames = 1,
                          int p_button = platform::kMouseLeft) {
  return {p_frame, PlayerAction::Kind::Click, 0, p_x, p_y, p_frames, p_button};
}
inline PlayerAction Wheel(int p_frame, int p_notch) {
  return {p_frame, PlayerAction::Kind::Wheel, p_notch};
}
inline PlayerAction PadPress(int p_frame, int p_code, int p_frames = 1) {
  return {p_frame, PlayerAction::Kind::PadButton, p_code, 0, 0, p_frames};
}
inline PlayerAction PadTilt(int p_frame, int p_axis, float p_tilt, int p_frames) {
  return {.frame = p_frame,
          .kind = PlayerAction::Kind::PadTilt,
          .key = p_axis,
          .frames = p_frames,
          .tilt = p_tilt};
}

// An input file of p_frames frames doing p_actions.
void WritePlayerActions(const std::string& p_path, int p_frames, const std::vector<PlayerAction>& p_actions);

}  // namespace app::testing_support
