#pragma once
// The tilts of a stick that the input manager (o_input.cpp) and the touch controls' stick
// (o_mobile.cpp) read alike.
//
// Threads: main thread only, like all game code.

namespace game::input {

// The horizontal tilt past which a stick's movement counts as horizontal.
inline constexpr double kHorizontalThreshold = 0.2;

}  // namespace game::input
