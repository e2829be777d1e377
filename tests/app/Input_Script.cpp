// The played-back input files of the demo's runs, written frame by frame through the input
// subsystem's own recording encoders.
#include "tests/app/Input_Script.h"

#include <algorithm>
#include <fstream>
#include <ios>

#include "runner/input/Gamepad_Drivers.h"
#include "runner/input/Input.h"
#include "runner/input/Input_Record.h"
#include "runner/platform/Gamepad_Host.h"
#include "runner/platform/Platform.h"

namespace app::testing_support {
namespace {

// The pad of slot 0 in frame p_frame: connected, a standard gamepad, its buttons down and its
// sticks tilted while an action holds them.
void PadOfFrame(input::RecordedPad& r_pad, int p_frame, const std::vector<PlayerAction>& p_actions) {
  // One more than the pad kind, so the byte is non-zero even for a kind whose value is 0.
  r_pad.connected = uint8_t(1 + uint8_t(platform::PadKind::Gamepad));
  // Last frame's values must be copied before the fills below clear them; r_pad therefore has to
  // be the same object from frame to frame.
  r_pad.previous_buttons = r_pad.buttons;
  r_pad.previous_axes = r_pad.axes;
  r_pad.buttons.fill(0.0f);
  r_pad.axes.fill(0.0f);
  for (const PlayerAction& action : p_actions) {
    // The hold is half-open: frame 5 with frames 3 covers 5, 6 and 7, and frame 8 reads as
    // released.
    if (p_frame < action.frame || p_frame >= action.frame + action.frames) continue;
    if (action.kind == PlayerAction::Kind::PadButton)
      r_pad.buttons[size_t(input::TranslateGamepadButtonCode(0, action.key))] = 1.0f;
    // The cast turns a negative axis into a huge index, so this one test drops it too. When tilts
    // of one axis overlap, the later in the list wins.
    if (action.kind == PlayerAction::Kind::PadTilt && size_t(action.key) < r_pad.axes.size())
      r_pad.axes[size_t(action.key)] = action.tilt;
  }
}

}  // namespace

void WritePlayerActions(const std::string& p_path, int p_frames, const std::vector<PlayerAction>& p_actions) {
  std::ofstream file(p_path, std::ios::binary);
  input::IOInit();
  // One pad action anywhere gives the whole file the pad layout: a header first, then a pad block
  // after every frame's input.
  const bool with_pads = std::any_of(p_actions.begin(), p_actions.end(), [](const PlayerAction& p_action) {
    return p_action.kind == PlayerAction::Kind::PadButton || p_action.kind == PlayerAction::Kind::PadTilt;
  });
  // Declared outside the loop so that slot 0 carries its previous values over; the other slots are
  // never changed.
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
          // A tap on frame 2 goes down in 2 and up in 3. A release due at p_frames or later is
          // never sent.
          if (action.frame + action.frames == frame) input::KeyUpMessage(action.key, 0);
          break;
        case PlayerAction::Kind::MouseMove:
          if (now) input::MouseMoveMessage(action.x, action.y);
          break;
        case PlayerAction::Kind::Click:
          if (now) input::MouseButtonDownMessage(action.button, action.x, action.y);
          if (action.frame + action.frames == frame)
            input::MouseButtonUpMessage(action.button, action.x, action.y);
          break;
        case PlayerAction::Kind::Wheel:
          // Only the sign counts: a key of 3 still turns one notch, and 0 none.
          if (now && action.key > 0) input::MouseWheelUpMessage();
          if (now && action.key < 0) input::MouseWheelDownMessage();
          break;
        case PlayerAction::Kind::PadButton:
        case PlayerAction::Kind::PadTilt:
          break;
      }
    }
    // All of the frame's messages go in before the update, and the frame is encoded after it.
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
