#pragma once
// A played-back input file for the demo's runs: the player presses Escape once.

#include <fstream>
#include <ios>
#include <string>

#include "runner/input/Input.h"
#include "runner/platform/Platform.h"

namespace app::testing_support {

// An input file of p_frames frames in which Escape goes down at frame p_press and up after it.
inline void WriteEscapePress(const std::string& p_path, int p_frames, int p_press) {
  std::ofstream file(p_path, std::ios::binary);
  input::IOInit();
  for (int frame = 0; frame < p_frames; ++frame) {
    if (frame == p_press) input::KeyDownMessage(platform::kKeyEscape, 0, false);
    if (frame == p_press + 1) input::KeyUpMessage(platform::kKeyEscape, 0);
    input::InputUpdate();
    const auto bytes = input::EncodeInputFrame();
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
}

}  // namespace app::testing_support
