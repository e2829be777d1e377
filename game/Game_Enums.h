#pragma once
// The game's enumerations, by the names its scripts give them: `INPUT_CHECK::PRESSED` is the
// script's INPUT_CHECK.PRESSED. Each is a namespace of constants, so that a member passes as the
// number it stands for. The game's names header includes this one.
//
// Threads: constants only.

#include <cstdint>

// The test an input check makes.
namespace INPUT_CHECK {
inline constexpr int32_t RELEASED = 0;  // the input went up during this step
inline constexpr int32_t HELD = 1;      // the input is down
inline constexpr int32_t PRESSED = 2;   // the input went down during this step
}  // namespace INPUT_CHECK
