#pragma once
// What the subsystems above the world read and write of an instance without its fields
// (Instance_Class.h, reached through World_Host.h): the instance an id or an object is, its
// object, flags, depth and layer, whether it is live, its activation, its alarms, the next instance
// of the room's active list, and whether a point meets its collision shape. Each call is out of
// line, for code off the per-instance paths of a frame (built-ins, debugging aids).
//
// Threads: main thread only.

#include <cstdint>

namespace script {
class VVObjectBase;
}

namespace world {

class CInstance;

// The instance with that id, or null (a negative id gives null).
CInstance* FindInstanceById(int32_t p_id);
// The instance p_object is; null when it is null or another kind of object.
[[nodiscard]] CInstance* InstanceFromObject(script::VVObjectBase* p_object);
// The script object the instance is (null for null).
[[nodiscard]] script::VVObjectBase* InstanceObject(CInstance* p_instance);
[[nodiscard]] int32_t InstanceObjectIndex(const CInstance& p_instance);
// Whether the instance is of the object p_object_index or of one of its descendants.
[[nodiscard]] bool InstanceIsOf(const CInstance& p_instance, int32_t p_object_index);
// The flag bits of Instance_State.h.
[[nodiscard]] uint32_t InstanceFlags(const CInstance& p_instance);
// Whether the instance stands on the layer with that id.
[[nodiscard]] bool InstanceIsOnLayer(const CInstance& p_instance, int32_t p_layer_id);
[[nodiscard]] float InstanceDepth(const CInstance& p_instance);
// The depth field alone: the caller queues the move between layers that a new depth may need.
void SetInstanceDepth(CInstance& r_instance, float p_depth);
// Activates or deactivates the instance as instance_activate_object does (its list moves at the
// frame's activation phase).
void SetInstanceActive(CInstance& r_instance, bool p_active);
// Sets or clears the deactivated flag alone and enters the instance in the frame's activation
// changes, which move it between the room's lists (the layer-wide activation built-ins).
void QueueInstanceActivation(CInstance& r_instance, bool p_active);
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
