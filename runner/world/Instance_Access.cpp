// The instance accessors of the world's interface (Instance_Access.h), over the instance's fields.
#include "runner/world/Instance_Access.h"

#include "runner/world/Instance_Class.h"

namespace world {

CInstance* InstanceFromObject(script::VVObjectBase* p_object) {
  return AsInstance(p_object);
}

int32_t InstanceObjectIndex(const CInstance& p_instance) {
  return p_instance.object_index;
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

CInstance* NextInRoomList(const CInstance& p_instance) {
  return p_instance.room_list_next;
}

}  // namespace world
