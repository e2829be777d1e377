#pragma once
// Number forms of the precise tests: conversions of floats to whole numbers that never leave
// their range, and the sample ranges the tests walk. Internal to the sprite subsystem.

#include <cmath>
#include <cstdint>

#include "runner/platform/Platform.h"

namespace sprite::detail {

// Coordinates beyond this are clipped: single precision no longer separates pixels there.
inline constexpr float kMaxSampleCoordinate = 16777216.0f;

// Toward zero, clipped to +-2^24; NaN gives 0.
[[nodiscard]] inline int64_t Trunc(float p_value) {
  if (!(p_value == p_value)) return 0;
  if (p_value > kMaxSampleCoordinate) return int64_t(kMaxSampleCoordinate);
  if (p_value < -kMaxSampleCoordinate) return -int64_t(kMaxSampleCoordinate);
  return int64_t(p_value);
}

// To nearest, ties to even, clipped like Trunc.
[[nodiscard]] inline int64_t Round(float p_value) {
  return Trunc(std::nearbyint(p_value));
}

// Floor and ceiling through an offset of 32768, as the exclusive tests compute them (exact
// above -32768); the sums are single precision.
[[nodiscard]] inline float FloorOffset(float p_value) {
  return float(Trunc(p_value + 32768.0f) - 32768);
}
[[nodiscard]] inline float CeilOffset(float p_value) {
  return float(32768 - Trunc(32768.0f - p_value));
}

[[nodiscard]] inline bool IsFinite(float p_value) {
  return std::isfinite(p_value);
}

// Rotation terms of an angle in degrees: a = -angle * pi / 180 in single precision.
struct Rotation {
  float s;
  float c;
};
[[nodiscard]] inline Rotation RotationOf(float p_angle_degrees) {
  float a = platform::DegreesToRadians(-p_angle_degrees);
  return {std::sin(a), std::cos(a)};
}

// A sample bound clipped to +-2^24; NaN stays NaN (and so gives an empty walk).
[[nodiscard]] inline float ClipSample(float p_value) {
  if (p_value > kMaxSampleCoordinate) return kMaxSampleCoordinate;
  if (p_value < -kMaxSampleCoordinate) return -kMaxSampleCoordinate;
  return p_value;
}

// The walk from p_first by steps of 1 (each a float add, so the samples are those the add gives)
// while at most p_last (both clipped): p_visit(sample) for each until it answers true (then
// true). It ends where adding 1 no longer moves the float (at 2^24), and NaN gives no sample.
template <typename Visit>
[[nodiscard]] bool WalkSamples(float p_first, float p_last, Visit&& p_visit) {
  for (float sample = p_first; sample <= p_last;) {
    if (p_visit(sample)) return true;
    const float next = sample + 1;
    if (next == sample) break;
    sample = next;
  }
  return false;
}

}  // namespace sprite::detail
