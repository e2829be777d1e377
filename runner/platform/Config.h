#pragma once
// The runner's tunables: numbers that more than one part of the runner relies on, each named
// once here with the reason for its value. Code uses these names, never the numbers.
//
// Invariants: the draw depth range lies inside the 2D eye distance, so everything drawn is in
// front of the eye and before the far plane.
//
// Threads: constants only.

#include <cstdint>

namespace platform {

// --- 2D views ------------------------------------------------------------------------------------
// The 2D views look from this far in front of the drawing plane (z = 0) towards it.
inline constexpr float kOrthoEyeDistance = 16000.0f;
// The far plane of the views (2D and perspective): twice the eye distance, so depths behind
// the drawing plane down to the eye's distance are kept.
inline constexpr float kViewFarPlane = 2.0f * kOrthoEyeDistance;
// Draw depths are kept within plus or minus this.
inline constexpr float kDrawDepthLimit = kOrthoEyeDistance;

// --- Frames and the display ------------------------------------------------------------------------
// Frames between a change of the window's size or mode and the reset of the device's targets,
// so that a window being dragged larger is not reset on every step of the drag.
inline constexpr int32_t kDeviceResetFrames = 10;
// The frame rate when the game sets none, and the display's refresh rate when it cannot be read.
inline constexpr double kFallbackRateHz = 60.0;
// The margin of the precise sleep: the last milliseconds before a frame is due are spun, not
// slept, so a late wake-up does not make the frame late.
inline constexpr int32_t kDefaultSleepMarginMs = 10;
// The dots per inch of a display that cannot say.
inline constexpr double kDefaultDpi = 96.0;
// The client size of a window the game asks nothing of.
inline constexpr int32_t kDefaultClientWidth = 640;
inline constexpr int32_t kDefaultClientHeight = 480;
// The display assumed when none can be read, and the headless window's display.
inline constexpr int32_t kFallbackDisplayWidth = 1024;
inline constexpr int32_t kFallbackDisplayHeight = 768;

// --- Rooms -----------------------------------------------------------------------------------------
// A room whose data gives no size or speed, and its views and ports before they are read.
inline constexpr int32_t kDefaultRoomWidth = 640;
inline constexpr int32_t kDefaultRoomHeight = 480;
inline constexpr int32_t kDefaultRoomSpeed = 30;

}  // namespace platform
