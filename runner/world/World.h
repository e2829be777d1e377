#pragma once
// The world's interface, the calls other subsystems make of it and the types they need: object
// definitions and their per-event lists, the event kinds, events and their dispatch, random
// numbers, rooms with their table, layers, flow and backgrounds, the world's services, and
// instances by reference. `CInstance` is only declared here; with its flag bits and path state
// (Instance_State.h) come the instance calls below, which read and write an instance without its
// fields. Declared here too: the world's start-up calls (its services, the tag and language
// chunks) and the display names of events and keys.
//
// Public beside this header (runner/Subsystem_Order.txt), each for the few subsystems that call it:
//   - World_Host.h: the instance's fields, the step's phases and the owner, for the frame, the
//     start-up and the sources that reach into instances; World_Owner.h: the owner alone;
//   - the runner's start-up and frame, and the debugger's restart: Highscore_Table.h, Game_Save.h,
//     Game_State.h, Path_Class.h, Timeline.h, Time_Source.h, Spatial_Index.h (the collision events and
//     rollback's switches), World_Builtins.h (the built-ins' registration and variable rows);
//   - instance commands and walks: Instance_Commands.h (destroy, rollback's queues),
//     Instance_Iterator.h (instances by id, object or `all`), With_Iterator.h (`with`);
//   - Event_Class.h: the event records the debugger reads;
//   - Event_Walk.h: the walks a compiled game compiles with its handlers.
// Everything else is the world's own, included only by its sources and tests (a few reached through
// the parts above): collision queries, motion planning and its grids, the spatial tree, tile
// collision, the instance's bounding box and skeleton, the room's records and instance lists, the
// layer pool and proxies, the asset tags, the language table, the world's state tables.
//
// Invariants: the game is always in one live room; instances are reached by id through the id
// map and the room owns them; an event runs only on an instance that is live and existed before
// the step began; a malformed object or room record changes nothing.
//
// Threads: main thread only (the collector thread may free an instance nothing reaches).

#include <cstdint>

#include "runner/world/Background_Table.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Event_Types.h"
#include "runner/world/Instance_State.h"
#include "runner/world/Layer_Types.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Object_Lists.h"
#include "runner/world/Random_Numbers.h"
#include "runner/world/Room_Flow.h"
#include "runner/world/Room_Layers.h"
#include "runner/world/Room_Main.h"
#include "runner/world/Room_Table.h"
#include "runner/world/World_Services.h"

namespace platform {
class ByteReader;
}  // namespace platform

namespace script {
class VVObjectBase;
}  // namespace script

namespace world {

class CInstance;

// The instance calls of the subsystems above the world, each out of line, for code off the
// per-instance paths of a frame (built-ins, debugging aids).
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

// --- Start-up, as the runner's start-up calls it --------------------------------------------
// Installs the world as the script runtime's instance directory, gives runtime errors the names
// of objects, events, rooms and timelines, hands input's event phases the world's instances, and
// makes the room's instances the sprites' users, and gives the data structures the game's
// generator and motion-planning grids.
void InstallWorldServices();
// Reads the tag chunk into the asset tags (Asset_Tags.h): version 1; another version prints a
// line and leaves the store empty, answering true. False, with the store unchanged, when the
// chunk is malformed.
[[nodiscard]] bool TagsLoad(platform::ByteReader& p_payload, platform::ByteReader& p_file);
// Registers the tag built-ins (tag_get_asset_ids ... asset_clear_tags).
void RegisterTagBuiltins();
// Reads the language table (Language_Table.h); false, with the table unchanged, when the chunk
// is malformed.
[[nodiscard]] bool LanguageLoad(platform::ByteReader& p_payload, platform::ByteReader& p_file);

// --- Resource counts, as debugging reads them ------------------------------------------------
// The motion grids: the live ones, the highest id in use (-1 for none) and the table's slot count.
void MotionGridCounts(int32_t* out_live, int32_t* out_highest, int32_t* out_slots);

// --- Display names of events and keys ---------------------------------------------------------
// As runtime error headers and logs show them ("Alarm Event for alarm 3", "Keyboard Event for
// <Space> Key"); the texts, their spacing included, are what users see and stay as they are. A
// formatted name lives in the world's buffer for its kind (512 bytes for events, 64 for keys)
// until the next call of the same function; fixed names are constants. The world must exist.

// The display name of event (p_type, p_subtype); "<Unknown Event>" for a type without one.
[[nodiscard]] const char* EventGetName(int32_t p_type, int32_t p_subtype);
// The display name of a key code; "<unknown>" for a code without one.
[[nodiscard]] const char* KeyGetName(int32_t p_code);

}  // namespace world
