#pragma once
// Instance commands: the back ends of the instance and movement built-ins. Creating an instance
// at a depth or on a layer, changing an instance into another object, destroying instances
// with their events, counting instances, the nearest and furthest instance, and the classic
// movement commands. All act on the current room and do nothing (or give no instance) without
// one.
//
// Targets: -3 all instances of the room; above 99999 one instance by id; any other value an
// object index, meaning the instances of that object and of its descendants. An instance is
// live when none of deleted, deactivated and managed-destroy-pending is set.
//
// Destroy and Clean Up run at most once per instance (flag 0x80); a destroyed instance is marked
// deleted and counted, and the room drops it at the next purge.
//
// Errors are raised through ReportRuntimeError; when the report returns, the command gives no
// instance or does nothing.
//
// The movement commands test places through the collision queries' PlaceFree and PlaceEmpty
// (Collision_Query.h).
//
// Threads: main thread only.

#include <cstdint>

namespace script {
class VVObjectBase;
}

namespace world {

class CInstance;
class CRoom;

inline constexpr int32_t kTargetAllInstances = -3;
inline constexpr int32_t kFirstInstanceId = 100000;

// --- Creation ----------------------------------------------------------------------------------
// A new instance of p_object at (p_x, p_y) and p_depth: Pre-Create, then the members of
// p_variables (a struct, or null) copied onto it, then Create. With p_sequence_owner the
// instance is marked as made by that sequence instance. None without a room or for an unknown
// object ("Creating instance for non-existing object: <index>").
CInstance* InstanceCreateDepth(int32_t p_object, float p_x, float p_y, int32_t p_depth,
                               script::VVObjectBase* p_sequence_owner, script::VVObjectBase* p_variables);
// As InstanceCreateDepth on the layer with that id or name (at the layer's depth); a missing
// layer raises "instance_create_layer :: specified layer ... does not exist" and gives none.
CInstance* InstanceCreateLayer(int32_t p_object, float p_x, float p_y, int32_t p_layer_id,
                               script::VVObjectBase* p_sequence_owner, script::VVObjectBase* p_variables);
CInstance* InstanceCreateLayer(int32_t p_object, float p_x, float p_y, const char* p_layer_name,
                               script::VVObjectBase* p_sequence_owner, script::VVObjectBase* p_variables);
// Every member of p_struct's own variable map, in map order, assigned to the instance; a method
// bound to the struct ends up bound to the instance, in the instance's copy and in the struct.
void CopyStructVariablesToInstance(CInstance* p_instance, script::VVObjectBase* p_struct);

// --- Change and destruction --------------------------------------------------------------------
// Changes p_instance into p_object (taking effect in the lists at the next deferred changes).
// With p_perform_events: Destroy and Clean Up first (unless they already ran), Pre-Create and
// Create after. A managed object's instance is not changed while the managed-object lock is held
// (the runtime error names the lock's reason).
void InstanceChange(script::VVObjectBase* p_instance, int32_t p_object, bool p_perform_events);
// InstanceChange for every instance of the room whose mask covers the point.
void PositionChange(float p_x, float p_y, int32_t p_object, bool p_perform_events);
// Destroy and Clean Up (once), then marked deleted until the purge.
void DestroyWithEvents(script::VVObjectBase* p_instance);
// Clean Up (once) and no Destroy, then marked deleted until the purge.
void DestroyCleanUpOnly(CInstance* p_instance);

// --- Managed instances of a rollback game -------------------------------------------------------
// While a rollback session is active a managed instance's destroy is queued at the current rollback
// frame (flag 0x100000, 0x400000 when its events are to run) and carried out once the confirmed
// frame has passed it; until then the instance takes no part in the game, and a rollback to a frame
// before the queue brings it back.
[[nodiscard]] bool ManagedDestroyQueues(const CInstance& p_instance);
void QueueManagedDestroy(CInstance* p_instance, bool p_with_events);
// The queued destroys of the room's instances whose frame is below p_threshold.
void FinishQueuedManagedDestroys(CRoom& r_room, int64_t p_threshold);
// The managed-object lock's refusal of a new managed instance of p_object; true when refused.
[[nodiscard]] bool RefuseManagedCreation(int32_t p_object);
// The lock's refusal of a change to an instance of a managed object; true when refused.
[[nodiscard]] bool RefuseManagedChange(const CInstance* p_instance);
// The lock's refusal of destroying an instance of a managed object; true when refused.
[[nodiscard]] bool RefuseManagedDestroy(const CInstance* p_instance);
// DestroyWithEvents for every instance of the room whose mask covers the point.
void PositionDestroy(float p_x, float p_y);

// --- Queries -----------------------------------------------------------------------------------
// The live instances the target names, counting instances whose object change or reactivation
// is pending this step under their new state.
[[nodiscard]] int32_t InstanceNumber(int32_t p_target);
// The live instance nearest to (furthest from) the point among the target's; the earliest in
// list order wins a tie. None for an instance id.
[[nodiscard]] CInstance* InstanceNearest(float p_x, float p_y, int32_t p_target);
[[nodiscard]] CInstance* InstanceFurthest(float p_x, float p_y, int32_t p_target);

// --- Movement ----------------------------------------------------------------------------------
// "Free" below is PlaceEmpty against every instance with p_all, else PlaceFree.
void MoveBounce(script::VVObjectBase* p_self, bool p_advanced, bool p_all);
// Moves in one-pixel steps along p_direction (degrees) until the next place is not free; at
// most p_max_distance steps (rounded; 1000 when 0 or less). Nothing when the place is not free.
void MoveContact(script::VVObjectBase* p_self, float p_direction, float p_max_distance, bool p_all);
// Moves in one-pixel steps until the place is free; nothing when it already is.
void MoveOutside(script::VVObjectBase* p_self, float p_direction, float p_max_distance, bool p_all);
void MoveTowardsPoint(CInstance* p_instance, float p_x, float p_y, float p_speed);
// Rounds the position to multiples of the snaps (an axis with a snap of 0 or less stays).
void MoveSnap(script::VVObjectBase* p_self, float p_hsnap, float p_vsnap);

}  // namespace world
