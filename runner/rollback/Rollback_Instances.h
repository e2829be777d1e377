#pragma once
// The managed instances of a rollback state: which instances a snapshot holds, how a restore brings
// the room back to exactly that set, the instances read apart from any room for a comparison or a
// dump, the check for references from persistent instances into other rooms, and the comparison
// of two states field by field.
//
// An instance is managed when its managed bit (0x200000) is set and neither its deleted bit nor its
// destroy-queued bit is. The instance list of a snapshot is a count followed by the ids, in the
// order of the records; the block of the state is the count and the records.
//
// Invariant: a restore reads every record into staging first; a state that does not read whole
// leaves the room as it was. Only then are instances removed, recreated (with their saved ids, so
// that references to them hold) and overwritten.
//
// Threads: the game thread only.

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/rollback/Rollback_State.h"
#include "runner/world/World_Host.h"

namespace rollback {

[[nodiscard]] inline bool IsManagedInstance(const world::CInstance& p_instance) {
  return (p_instance.flags & world::kInstanceManaged) &&
         !(p_instance.flags & (world::kInstanceDeleted | world::kInstanceManagedDestroyPending));
}

// The managed instances of the room, in its instance order (r_out's memory kept); true when they
// are all the room's instances with the managed bit that are not deleted (none waits for its
// managed destroy).
[[nodiscard]] std::vector<world::CInstance*> ManagedInstances(world::CRoom& r_room);
bool ManagedInstances(world::CRoom& r_room, std::vector<world::CInstance*>& r_out);

// Writes the count and every managed instance's record; r_list gets the instance list. False
// when a record could not be written (the serializer's error says why).
[[nodiscard]] bool CaptureManagedInstances(world::CRoom& r_room, StateWriter& r_writer,
                                           std::vector<uint8_t>& r_list, int32_t& r_count,
                                           std::string* out_error);

// Restores the managed instances from the block at the reader's position. p_list may be empty (no
// instance list: every managed instance goes, one instance is made per record). p_frame is the
// current rollback frame: an instance whose destroy was queued at a frame not after it stays.
// p_tail_bytes must remain behind the block, or nothing changes. With p_discard, the room's
// managed instances are first dropped without events (a state loaded whole). A reference to an
// instance that no longer exists is left empty: the restore succeeds with the error in out_error.
[[nodiscard]] bool RestoreManagedInstances(world::CRoom& r_room, platform::ByteReader& r_reader,
                                           std::span<const uint8_t> p_list, int64_t p_frame,
                                           size_t p_tail_bytes, bool p_discard, std::string* out_error);
// The same with the staging of the caller.
[[nodiscard]] bool RestoreManagedInstances(RestoreStaging& r_staging, world::CRoom& r_room,
                                           platform::ByteReader& r_reader, std::span<const uint8_t> p_list,
                                           int64_t p_frame, size_t p_tail_bytes, bool p_discard,
                                           std::string* out_error);

// The bytes of an instance list's count and p_count ids (so where its id p_count lies); a
// capture's serial follows them.
constexpr size_t ListIdsBytes(size_t p_count) {
  return 4 * (p_count + 1);
}
// An instance list's count; -1 when the list is too short for its count and that many ids.
inline int32_t ListCount(std::span<const uint8_t> p_list) {
  int32_t count = -1;
  if (p_list.size() >= ListIdsBytes(0)) std::memcpy(&count, p_list.data(), sizeof count);
  return count < 0 || p_list.size() < ListIdsBytes(size_t(count)) ? -1 : count;
}
// The ids of an instance list (count, then ids); empty when the list is empty or malformed
// (r_ids's memory kept).
[[nodiscard]] std::vector<int32_t> ListIds(std::span<const uint8_t> p_list);
void ListIds(std::span<const uint8_t> p_list, std::vector<int32_t>& r_ids);
// The instance of each of p_records records of a restore: the room's managed instance of the
// listed id, or a new placeholder instance registered under it (r_made), not yet in the room
// (with no list every record gets a new instance). Before, the room's managed instances that the
// list does not name are removed with their Clean Up event, but those whose destroy was queued at
// a frame not after p_frame. The number of instances made.
size_t MatchRecordInstances(world::CRoom& r_room, std::span<const int32_t> p_ids, bool p_with_list,
                            size_t p_records, int64_t p_frame, std::vector<world::CInstance*>& r_targets,
                            std::vector<bool>& r_made);
// Puts an instance a restore made into the room, on the layer its depth names, and in a physics
// room gives it the body its object's physics settings make, where the record put it.
void AddMadeInstance(world::CRoom& r_room, world::CInstance& r_instance);

// Instances that belong to no room, read from a block for a comparison or a dump; the owner
// destroys them.
class DetachedInstances {
 public:
  DetachedInstances() = default;
  ~DetachedInstances();
  DetachedInstances(const DetachedInstances&) = delete;
  DetachedInstances& operator=(const DetachedInstances&) = delete;

  // Reads the count and the records; false (with what was read kept) when the block breaks off.
  bool Read(platform::ByteReader& r_reader, std::string* out_error);
  [[nodiscard]] const std::vector<world::CInstance*>& Instances() const { return m_instances; }

 private:
  std::vector<world::CInstance*> m_instances;
};

// Finds references from instances to instances outside a given set (a reference into the room
// the instance came from). Changes nothing.
class ReferenceChecker {
 public:
  explicit ReferenceChecker(std::span<world::CInstance* const> p_instances);
  // Writes the warning for every variable of p_instance, nested arrays and structs included, that
  // holds a reference to an instance outside the set; the number of warnings.
  int32_t CheckInstanceReferences(world::CInstance& r_instance);

 private:
  int32_t CheckValue(const script::RValue& p_value, world::CInstance& r_instance, int32_t p_slot);
  int32_t CheckObject(script::VVObjectBase* p_object, world::CInstance& r_instance);

  std::unordered_set<int32_t> m_ids;
  std::unordered_set<const void*> m_visited;
};

// The report of how two states differ (the first run's first), written to the debug console.
void CompareSnapshots(std::span<const uint8_t> p_first, std::span<const uint8_t> p_second);
// The same, into a text (for tests and the listener's log).
[[nodiscard]] std::string CompareSnapshotsText(std::span<const uint8_t> p_first,
                                               std::span<const uint8_t> p_second);
// The lines of how two instances differ, the report's p_index-th pair. A value of a kind no
// state holds raises the runtime error "Type unknown".
[[nodiscard]] std::string CompareInstancesText(const world::CInstance& p_first,
                                               const world::CInstance& p_second, int32_t p_index);

}  // namespace rollback
