#pragma once
// Played-back input files for the demo's runs, written from a short script of what the player
// does on which frame: a key tapped (down on its frame, up on the next) or held for some frames,
// the mouse moved to a window position, a mouse button clicked (or held) there, the wheel
// turned a notch, a button of a standard gamepad pressed or one of its sticks tilted. A script
// with a pad action is written with the pads, the pad in slot 0 connected throughout.

#include <algorithm>
#include <fstream>
#include <ios>
#include <string>
#include <vector>

#include "runner/input/Input.h"
#include "runner/platform/Platform.h"

namespace app::testing_support {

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

inline PlayerAction Tap(int p_frame, int p_key) { return {p_frame, PlayerAction::Kind::Key, p_key}; }
inline PlayerAction Hold(int p_frame, int p_key, int p_frames) {
  return {p_frame, PlayerAction::Kind::Key, p_key, 0, 0, p_frames};
}
inline PlayerAction MoveMouse(int p_frame, int p_x, int p_y) { return {p_frame, PlayerAction::Kind::MouseMove, 0, p_x, p_y}; }
inline PlayerAction Click(int p_frame, int p_x, int p_y, int p_frames = 1, int p_button = platform::kMouseLeft) {
  return {p_frame, PlayerAction::Kind::Click, 0, p_x, p_y, p_frames, p_button};
}
inline PlayerAction Wheel(int p_frame, int p_notch) { return {p_frame, PlayerAction::Kind::Wheel, p_notch}; }
inline PlayerAction PadPress(int p_frame, int p_code, int p_frames = 1) {
  return {p_frame, PlayerAction::Kind::PadButton, p_code, 0, 0, p_frames};
}
inline PlayerAction PadTilt(int p_frame, int p_axis, float p_tilt, int p_frames) {
  return {.frame = p_frame, .kind = PlayerAction::Kind::PadTilt, .key = p_axis, .frames = p_frames, .tilt = p_tilt};
}

// The pad of slot 0 in frame p_frame: connected, a standard gamepad, its buttons down and its
// sticks tilted while an action holds them.
inline void PadOfFrame(input::RecordedPad& r_pad, int p_frame, const std::vector<PlayerAction>& p_actions) {
  r_pad.connected = uint8_t(1 + uint8_t(platform::PadKind::Gamepad));
  r_pad.previous_buttons = r_pad.buttons;
  r_pad.previous_axes = r_pad.axes;
  r_pad.buttons.fill(0.0f);
  r_pad.axes.fill(0.0f);
  for (const PlayerAction& action : p_actions) {
    if (p_frame < action.frame || p_frame >= action.frame + action.frames) continue;
    if (action.kind == PlayerAction::Kind::PadButton)
      r_pad.buttons[size_t(input::TranslateGamepadButtonCode(0, action.key))] = 1.0f;
    if (action.kind == PlayerAction::Kind::PadTilt && size_t(action.key) < r_pad.axes.size())
      r_pad.axes[size_t(action.key)] = action.tilt;
  }
}

// An input file of p_frames frames doing p_actions.
inline void WritePlayerActions(const std::string& p_path, int p_frames, const std::vector<PlayerAction>& p_actions) {
  std::ofstream file(p_path, std::ios::binary);
  input::IOInit();
  const bool with_pads = std::any_of(p_actions.begin(), p_actions.end(),
                                     [](const PlayerAction& p_action) {
                                       return p_action.kind == PlayerAction::Kind::PadButton ||
                                              p_action.kind == PlayerAction::Kind::PadTilt;
                                     });
  input::RecordedPads pads;
  if (with_pads) {
    const auto header = input::PadRecordingHeader();
    file.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
  }
  for (int frame = 0; frame < p_frames; ++frame) {
    for (const PlayerAction& action : p_actions) {
      const bool now = action.frame == frame;
      switch (action.kind) {
        case PlayerAction::Kind::Key:
          if (now) input::KeyDownMessage(action.key, 0, false);
          if (action.frame + action.frames == frame) input::KeyUpMessage(action.key, 0);
          break;
        case PlayerAction::Kind::MouseMove:
          if (now) input::MouseMoveMessage(action.x, action.y);
          break;
        case PlayerAction::Kind::Click:
          if (now) input::MouseButtonDownMessage(action.button, action.x, action.y);
          if (action.frame + action.frames == frame) input::MouseButtonUpMessage(action.button, action.x, action.y);
          break;
        case PlayerAction::Kind::Wheel:
          if (now && action.key > 0) input::MouseWheelUpMessage();
          if (now && action.key < 0) input::MouseWheelDownMessage();
          break;
        case PlayerAction::Kind::PadButton:
        case PlayerAction::Kind::PadTilt:
          break;
      }
    }
    input::InputUpdate();
    const auto bytes = input::EncodeInputFrame();
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!with_pads) continue;
    PadOfFrame(pads[0], frame, p_actions);
    const auto block = input::EncodePadBlock(pads);
    file.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
  }
}

}  // namespace app::testing_support
