#pragma once
// The checks every argument passes before it reaches Box2D, whose asserts are live in Debian's
// library (a failed one would end the process): numbers finite and within a sane magnitude, shapes
// not degenerate, worlds not locked. A refused argument leaves everything as it was; while
// physics_debug is on the refusal is raised as a runtime error naming it, otherwise it is silent.
//
// Threads: main thread only.

#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace physics {

class PhysicsWorld;

// Positions, lengths, velocities and the rest stay within this magnitude (metres, seconds, kg):
// far beyond any game's world, and small enough that Box2D's squares never overflow a float.
inline constexpr float kMaxMagnitude = 1.0e9f;

// Angles cross the boundary with the single-precision pi scripts use.
inline constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
inline constexpr float kRadiansToDegrees = 180.0f / 3.1415927f;

[[nodiscard]] inline bool Sane(float p_value) {
  return std::isfinite(p_value) && std::fabs(p_value) <= kMaxMagnitude;
}

// Raised as a runtime error while physics_debug is on.
void ReportCheck(const char* p_format, ...) __attribute__((format(printf, 1, 2)));
// Each value sane, else reported (naming p_what) and false.
[[nodiscard]] bool CheckValues(const char* p_what, std::initializer_list<float> p_values);
// False (reported) while the world steps.
[[nodiscard]] bool CheckUnlocked(PhysicsWorld& r_world);

}  // namespace physics
