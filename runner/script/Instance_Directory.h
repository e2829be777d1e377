#pragma once
// What the script runtime needs to know about instances, objects, rooms and the names of where an
// error happened.
//
// The world (objects, instances, rooms) implements this interface and installs it in
// `InstanceDirectoryService()` with its services, and removes it when it goes; until then, and in
// tests that install nothing, the neutral directory answers: no room, no instance, no names. Lists are
// walked with First/Next in their own order; Next never skips an instance that First/Next
// would have returned, and the caller applies the live and present tests itself.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/platform/Service_Slot.h"

namespace script {

class VVObjectBase;

enum class InstanceList {
  Room,                 // the current room's active instances
  Object,               // the instances of one object (index given)
  PendingObjectChange,  // instances whose object changed during this step
  ActivationChange,     // instances whose activation changed during this step
};

class IInstanceDirectory {
 public:
  virtual ~IInstanceDirectory() = default;

  virtual bool HasCurrentRoom() = 0;
  virtual VVObjectBase* First(InstanceList p_list, int32_t p_object_index) = 0;
  virtual VVObjectBase* Next(InstanceList p_list, int32_t p_object_index, VVObjectBase* p_instance) = 0;
  // The instance with that id from the id hash, whatever its state; null when none.
  virtual VVObjectBase* FindInstanceById(int32_t p_id) = 0;
  // Live: not deleted, deactivated or pending managed destroy. Present: not deleted nor pending.
  virtual bool IsLive(VVObjectBase* p_instance) = 0;
  virtual bool IsPresent(VVObjectBase* p_instance) = 0;
  // True when the instance's object is p_object_index or has it as an ancestor.
  virtual bool BelongsTo(VVObjectBase* p_instance, int32_t p_object_index) = 0;
  virtual int32_t InstanceId(VVObjectBase* p_instance) = 0;
  virtual int32_t InstanceObjectIndex(VVObjectBase* p_instance) = 0;
  virtual bool ObjectExists(int32_t p_object_index) = 0;
  // The object's name, or null when no object has that index.
  virtual const char* ObjectName(int32_t p_object_index) = 0;
  virtual bool IsManaged(VVObjectBase* p_instance) = 0;
  // The names runtime errors give where they happened; null when there is no such one.
  virtual const char* RoomName(int32_t p_room) = 0;
  virtual const char* TimelineName(int32_t p_timeline) = 0;
  virtual const char* EventName(int32_t p_type, int32_t p_subtype) = 0;
};

// No room, no instance, no object and no names: what the runtime sees while no world is installed
// (tests derive from it to give the few answers they check).
class NoInstanceDirectory : public IInstanceDirectory {
 public:
  bool HasCurrentRoom() override { return false; }
  VVObjectBase* First(InstanceList, int32_t) override { return nullptr; }
  VVObjectBase* Next(InstanceList, int32_t, VVObjectBase*) override { return nullptr; }
  VVObjectBase* FindInstanceById(int32_t) override { return nullptr; }
  bool IsLive(VVObjectBase*) override { return false; }
  bool IsPresent(VVObjectBase*) override { return false; }
  bool BelongsTo(VVObjectBase*, int32_t) override { return false; }
  int32_t InstanceId(VVObjectBase*) override { return -1; }
  int32_t InstanceObjectIndex(VVObjectBase*) override { return -1; }
  bool ObjectExists(int32_t) override { return false; }
  const char* ObjectName(int32_t) override { return nullptr; }
  bool IsManaged(VVObjectBase*) override { return false; }
  const char* RoomName(int32_t) override { return nullptr; }
  const char* TimelineName(int32_t) override { return nullptr; }
  const char* EventName(int32_t, int32_t) override { return nullptr; }
};

using InstanceDirectorySlot = platform::ServiceSlot<IInstanceDirectory, NoInstanceDirectory>;
// The script owner's slot for the world's directory (there must be an owner).
[[nodiscard]] InstanceDirectorySlot& InstanceDirectoryService();
// The installed directory, or the neutral answers while none is installed.
[[nodiscard]] IInstanceDirectory& InstanceDirectory();

// Rollback checks on stores into managed instances, and the managed-object lock: while
// read_only_depth is above 0 managed instances may not be made or written, and the refusal names
// the reason.
struct RollbackChecks {
  bool enabled = false;
  int32_t read_only_depth = 0;
  const char* reason = "No error";
};
RollbackChecks& GetRollbackChecks();

}  // namespace script
