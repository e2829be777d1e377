#pragma once
// The standard-layout button indices of a pad's frame that the game's tests press.
//
// Threads: any (constants only).

#include <cstddef>

namespace game::testing_support {

inline constexpr size_t kPadDpadDown = 1;
inline constexpr size_t kPadDpadRight = 3;
inline constexpr size_t kPadStart = 4;
inline constexpr size_t kPadFaceA = 12;
inline constexpr size_t kPadFaceB = 13;

}  // namespace game::testing_support
