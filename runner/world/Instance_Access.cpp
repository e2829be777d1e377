// The instance accessors of the world's interface (World.h), over the instance's fields.
#include "runner/world/Instance_Class.h"
#include "runner/world/Object_Class.h"
#include "runner/world/World.h"

namespace world {

CInstance* InstanceFromObject(script::VVObjectBase* p_object) {
  return AsInstance(p_object);
}

// The upcast to the script base class is implicit, and a null pointer stays null through it.
script::VVObjectBase* InstanceObject(CInstance* p_instance) {
  return p_instance;
}

int32_t InstanceObjectIndex(const CInstance& p_instance) {
  return p_instance.object_index;
}

// The instance's own index is compared first, so a match needs no object; the ancestry test runs
// only when the object pointer is set.
bool InstanceIsOf(const CInstance& p_instance, int32_t p_object_index) {
  return p_instance.object_index == p_object_index ||
         (p_instance.object != nullptr && p_instance.object->IsDescendantOf(p_object_index));
}

uint32_t InstanceFlags(const CInstance& p_instance) {
  return p_instance.flags;
}

// The layer field counts only while the on-layer flag is set; an id left in it otherwise does not
// match.
bool InstanceIsOnLayer(const CInstance& p_instance, int32_t p_layer_id) {
  return (p_instance.flags & kInstanceOnLayer) && p_instance.layer == p_layer_id;
}

float InstanceDepth(const CInstance& p_instance) {
  return p_instance.depth;
}

void SetInstanceDepth(CInstance& r_instance, float p_depth) {
  r_instance.depth = p_depth;
}

void SetInstanceActive(CInstance& r_instance, bool p_active) {
  if (p_active)
    r_instance.Activate();
  else
    r_instance.Deactivate();
}

// The flag changes at once, while the list move waits. Queuing an instance twice leaves one entry,
// and the flag holds the last request: off and then on again ends as active.
void QueueInstanceActivation(CInstance& r_instance, bool p_active) {
  r_instance.SetDeactivated(!p_active);
  InstanceListAddUnique(ActivationChanges(), &r_instance);
}

bool InstanceIsLive(const CInstance& p_instance) {
  return p_instance.IsLive();
}

int32_t InstanceAlarm(const CInstance& p_instance, int32_t p_index) {
  return p_instance.GetAlarm(p_index);
}

void SetInstanceAlarm(CInstance& p_instance, int32_t p_index, int32_t p_value) {
  p_instance.SetAlarm(p_index, p_value);
}

bool InstanceMeetsPoint(CInstance& r_instance, float p_x, float p_y, bool p_precise) {
  return r_instance.CollisionPoint(p_x, p_y, p_precise);
}

// Following this from an instance while deactivating others needs no copy of the list, as long as
// the links change only at the activation phase.
CInstance* NextInRoomList(const CInstance& p_instance) {
  return p_instance.room_list_next;
}

}  // namespace world
