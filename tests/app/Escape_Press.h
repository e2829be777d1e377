#pragma once
// A played-back input file for the demo's runs: the player presses Escape once.

#include <string>

#include "tests/app/Input_Script.h"

namespace app::testing_support {

// An input file of p_frames frames in which Escape goes down at frame p_press and up after it.
inline void WriteEscapePress(const std::string& p_path, int p_frames, int p_press) {
  WritePlayerActions(p_path, p_frames, {Tap(p_press, platform::kKeyEscape)});
}

}  // namespace app::testing_support
