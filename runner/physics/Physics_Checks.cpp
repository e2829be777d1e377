// The argument checks before Box2D and their reports (Physics_Checks.h).
#include "runner/physics/Physics_Checks.h"

#include <cstdarg>
#include <cstdio>

#include "runner/physics/Physics_State.h"
#include "runner/physics/Physics_World.h"
#include "runner/world/World.h"

namespace physics {

void ReportCheck(const char* p_format, ...) {
  // Exists is asked first, so a check made before there is a physics system stays quiet and never
  // reaches State.
  if (!PhysicsSystem::Exists() || !PhysicsSystem::State().debug_checks) return;
  char text[512];
  va_list arguments;
  va_start(arguments, p_format);
  std::vsnprintf(text, sizeof text, p_format, arguments);
  va_end(arguments);
  // The finished text goes through "%s" so that a percent sign in it is not read as a format. Text
  // beyond 511 characters was cut by vsnprintf.
  script::ReportRuntimeError("%s", text);
}

bool CheckValues(const char* p_what, std::initializer_list<float> p_values) {
  for (const float value : p_values) {
    // The first bad value ends the check, so a call raises one report at most.
    if (Sane(value)) continue;
    ReportCheck("%s: %g is not a number within %g", p_what, double(value), double(kMaxMagnitude));
    return false;
  }
  return true;
}

bool CheckUnlocked(PhysicsWorld& r_world) {
  if (!r_world.World().IsLocked()) return true;
  ReportCheck("The physics world cannot change while it steps");
  return false;
}

}  // namespace physics
