#pragma once
// Angles in single precision, as instances, sprites and motion use them: degrees turn to radians
// by multiplying by pi and then dividing by 180 (in that order, so results match bit for bit
// wherever the conversion is made).
//
// Threads: any (constants and pure functions).

namespace platform {

inline constexpr float kPi = 3.1415927f;

[[nodiscard]] constexpr float DegreesToRadians(float p_degrees) {
  return p_degrees * kPi / 180.0f;
}
[[nodiscard]] constexpr float RadiansToDegrees(float p_radians) {
  return p_radians * 180.0f / kPi;
}

}  // namespace platform
