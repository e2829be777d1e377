#pragma once
// Played-back input files for the demo's runs, written from a short script of what the player
// does on which frame: a key tapped (down on its frame, up on the next) or held for some frames,
// the mouse moved to a window position, a mouse button clicked (or held) there, or the wheel
// turned a notch.

#include <fstream>
#include <ios>
#include <string>
#include <vector>

#include "runner/input/Input.h"
#include "runner/platform/Platform.h"

namespace app::testing_support {

struct PlayerAction {
  enum class Kind { Key, MouseMove, Click, Wheel };
  int frame;
  Kind kind;
  int key = 0;  // Key: the key tapped; Wheel: 1 a notch up (away from the user), -1 down
  int x = 0;    // MouseMove and Click: the window position
  int y = 0;
  int frames = 1;                       // Key and Click: how many frames it is held down
  int button = platform::kMouseLeft;  // Click: the button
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

// An input file of p_frames frames doing p_actions.
inline void WritePlayerActions(const std::string& p_path, int p_frames, const std::vector<PlayerAction>& p_actions) {
  std::ofstream file(p_path, std::ios::binary);
  input::IOInit();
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
      }
    }
    input::InputUpdate();
    const auto bytes = input::EncodeInputFrame();
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
}

}  // namespace app::testing_support
