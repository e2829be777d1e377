#pragma once
// The colours the game's tests draw with and read back: pixels as the test renderer returns them
// (0xAABBGGRR, alpha in the high byte) and colours as the game's scripts write them (0xBBGGRR).
//
// Threads: any (constants only).

#include <cstdint>

namespace game::testing_support {

inline constexpr uint32_t kPixelBlack = 0xFF000000;
inline constexpr uint32_t kPixelWhite = 0xFFFFFFFF;
inline constexpr uint32_t kPixelRed = 0xFF0000FF;

inline constexpr int32_t kScriptBlack = 0x000000;
inline constexpr int32_t kScriptWhite = 0xFFFFFF;
inline constexpr int32_t kScriptRed = 0x0000FF;

}  // namespace game::testing_support
