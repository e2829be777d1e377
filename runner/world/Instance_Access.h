#pragma once
// What the subsystems above the world read and write of an instance without its fields
// (Instance_Class.h, reached through World_Host.h): the instance an object is, its object, whether
// it is live, its alarms, the next instance of the room's active list, and whether a point meets
// its collision shape. Each call is out of line, for code off the per-instance paths of a frame
// (built-ins, debugging aids).
//
// Threads: main thread only.

#include <cstdint>

namespace script {
class VVObjectBase;
}

namespace world {

class CInstance;

// The instance p_object is; null when it is null or another kind of object.
[[nodiscard]] CInstance* InstanceFromObject(script::VVObjectBase* p_object);
[[nodiscard]] int32_t InstanceObjectIndex(const CInstance& p_instance);
// None of deleted, deactivated and managed-destroy-pending is set.
[[nodiscard]] bool InstanceIsLive(const CInstance& p_instance);
[[nodiscard]] int32_t InstanceAlarm(const CInstance& p_instance, int32_t p_index);
void SetInstanceAlarm(CInstance& p_instance, int32_t p_index, int32_t p_value);
// The instance after p_instance in its room's list (active or deactivated), or null.
[[nodiscard]] CInstance* NextInRoomList(const CInstance& p_instance);
// Whether the room point (p_x, p_y) meets the instance's collision shape (its mask's pixels when
// p_precise and the mask is precise, else its bounding box).
[[nodiscard]] bool InstanceMeetsPoint(CInstance& r_instance, float p_x, float p_y, bool p_precise);

}  // namespace world
