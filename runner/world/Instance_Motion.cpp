// Instance motion: friction and gravity, added motions, and the step's motion phase.
#include <cmath>

#include "runner/platform/Platform.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Room_Main.h"
#include "runner/world/Step_Phases.h"

namespace world {

void CInstance::ApplyFrictionAndGravity() {
  if (friction != 0) {
    const float s = speed;
    const float n = s > 0 ? s - friction : s + friction;
    if ((s > 0 && n < 0) || (s < 0 && n > 0)) {
      // Friction never reverses the motion.
      speed = 0;
      SetComponentsFromSpeed();
    } else if (s != 0 && n != s) {
      speed = n;
      SetComponentsFromSpeed();
    }
  }
  if (gravity != 0) {
    const float radians = platform::DegreesToRadians(gravity_direction);
    hspeed += std::cos(radians) * gravity;
    vspeed -= std::sin(radians) * gravity;
    SetSpeedFromComponents();
  }
}

void CInstance::AddMotion(float p_direction, float p_speed) {
  const float radians = platform::DegreesToRadians(p_direction);
  hspeed += std::cos(radians) * p_speed;
  vspeed -= std::sin(radians) * p_speed;
  SetSpeedFromComponents();
}

void MoveInstances() {
  CRoom* room = CurrentRoom();
  if (!room) return;
  for (CInstance* instance = room->active.first; instance;) {
    CInstance* next = instance->room_list_next;
    if (instance->IsLive()) {
      instance->ApplyFrictionAndGravity();
      instance->SetPosition(instance->x + instance->hspeed, instance->y + instance->vspeed);
    }
    instance = next;
  }
}

}  // namespace world
