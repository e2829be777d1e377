// Capturing and restoring the managed instances of a room, detached instances, and the reference
// check of persistent instances.
#include "runner/rollback/Rollback_Instances.h"

#include <algorithm>
#include <cstring>

#include "runner/script/Script_Host.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/World.h"

namespace rollback {

using world::CInstance;

// Builds a fresh vector for each call; the overload below fills one the caller can reuse.
std::vector<int32_t> ListIds(std::span<const uint8_t> p_list) {
  std::vector<int32_t> ids;
  ListIds(p_list, ids);
  return ids;
}

void ListIds(std::span<const uint8_t> p_list, std::vector<int32_t>& r_ids) {
  r_ids.clear();
  const int32_t count = ListCount(p_list);
  // A negative count leaves the result empty, so a caller sees the same as for a list of no ids.
  if (count < 0) return;
  r_ids.resize(size_t(count));
  if (count > 0)
    std::memcpy(r_ids.data(), p_list.data() + ListIdsBytes(0), ListIdsBytes(size_t(count)) - ListIdsBytes(0));
}

namespace {

// Reads the count and that many records into staging.
bool ReadBlock(platform::ByteReader& r_reader, RollbackDeserializer& r_deserializer,
               RestoreStaging& r_staged) {
  const int32_t count = r_reader.I32();
  // Checked before the count is used, since a failed read gives no meaningful number.
  if (r_reader.Failed())
    return r_deserializer.Fail("Rollback state ends before its instances (malformed input?).");
  // The count is held against the bytes left before any record is staged, so a corrupt count ends
  // here and not after a long run of staged records.
  if (count < 0 || !r_reader.Fits(uint64_t(count), kRecordPathFlagOffset))
    return r_deserializer.Fail("Invalid instance count in rollback state (malformed input?).");
  for (int32_t i = 0; i < count; ++i) {
    // The record is taken from the staging before it is read, so after a failure the last staged
    // record is the incomplete one. DetachedInstances::Read relies on this when it drops that
    // record.
    StagedInstance& record = r_staged.Next();
    r_deserializer.current_record = i;
    if (!ReadInstanceRecord(r_deserializer, r_reader, record)) return false;
  }
  return true;
}

// The staging's records go back however the restore ends.
struct StagingScope {
  RestoreStaging& staging;
  ~StagingScope() { staging.Clear(); }
};

}  // namespace

// Drops the result of the overload below, so instances whose destroy is queued are left out
// without notice.
std::vector<CInstance*> ManagedInstances(world::CRoom& r_room) {
  std::vector<CInstance*> managed;
  ManagedInstances(r_room, managed);
  return managed;
}

// Fills r_out in the room's active order and returns false when at least one managed instance was
// left out because its destroy is queued. Deleted instances are skipped too but do not change the
// result.
bool ManagedInstances(world::CRoom& r_room, std::vector<CInstance*>& r_out) {
  r_out.clear();
  bool all = true;
  constexpr uint32_t kBits =
      world::kInstanceManaged | world::kInstanceDeleted | world::kInstanceManagedDestroyPending;
  for (CInstance* instance : r_room.active.Order()) {
    // Comparing all three bits at once lets an instance through only when it is managed and
    // neither deleted nor waiting for its destroy.
    const uint32_t bits = instance->flags & kBits;
    if (bits == world::kInstanceManaged)  // IsManagedInstance
      r_out.push_back(instance);
    else if (bits == (world::kInstanceManaged | world::kInstanceManagedDestroyPending))
      all = false;  // its managed destroy is queued
  }
  return all;
}

// The id list and the records come from the same vector, so id i of the list belongs to record i
// of the state. MatchRecordInstances depends on that pairing.
bool CaptureManagedInstances(world::CRoom& r_room, StateWriter& r_writer, std::vector<uint8_t>& r_list,
                             int32_t& r_count, std::string* out_error) {
  const std::vector<CInstance*> managed = ManagedInstances(r_room);
  r_count = int32_t(managed.size());
  // The list is a 4-byte count followed by 4-byte ids. ListIdsBytes(n) serves both as the size of
  // a list of n ids and as the offset of id n.
  r_list.resize(ListIdsBytes(managed.size()));
  std::memcpy(r_list.data(), &r_count, 4);
  for (size_t i = 0; i < managed.size(); ++i)
    std::memcpy(r_list.data() + ListIdsBytes(i), &managed[i]->id, 4);
  RollbackSerializer serializer(managed);
  constexpr size_t kRecordBytesGuess = 512;  // a record with a few variables
  // Only spares repeated growth: 10 instances reserve 5120 bytes, and larger records still fit
  // because the writer is not limited by it.
  r_writer.Reserve(managed.size() * kRecordBytesGuess);
  r_writer.I32(r_count);
  for (CInstance* instance : managed) {
    // On failure the list and count are already filled and the writer holds the records before
    // this one, so after a false return the outputs do not form a complete state.
    if (!WriteInstanceRecord(serializer, r_writer, *instance)) {
      if (out_error) *out_error = serializer.Error();
      return false;
    }
  }
  return true;
}

// Gives each record an instance of the room and returns how many had to be created. With a list,
// p_ids must hold at least p_records ids, as they are read by record index;
// RestoreManagedInstances checks this before calling.
size_t MatchRecordInstances(world::CRoom& r_room, std::span<const int32_t> p_ids, bool p_with_list,
                            size_t p_records, int64_t p_frame, std::vector<CInstance*>& r_targets,
                            std::vector<bool>& r_made) {
  // The common case first: the room's managed instances are the listed ones, in the list's order.
  r_targets.clear();
  r_made.assign(p_records, false);
  if (p_with_list && p_records == p_ids.size()) {
    bool same = true;
    for (CInstance* instance : r_room.active.Order()) {
      if (!(instance->flags & world::kInstanceManaged) || (instance->flags & world::kInstanceDeleted))
        continue;
      // The size test comes first so that a room with more managed instances than the list does
      // not index past its end.
      same = r_targets.size() < p_ids.size() && instance->id == p_ids[r_targets.size()];
      if (!same) break;
      r_targets.push_back(instance);
    }
    // The size is compared again because a room with too few instances also ends with same still
    // true: list 101, 102 against a room holding only 101 matches one id and then runs out.
    if (same && r_targets.size() == p_ids.size()) return 0;
    r_targets.clear();
  }
  // The room's managed instances: kept when listed, else removed (unless their destroy is queued).
  // Both sides are sorted by id and searched, which makes no node a look-up.
  std::vector<int32_t> listed(p_ids.begin(), p_ids.end());
  std::sort(listed.begin(), listed.end());
  std::vector<std::pair<int32_t, CInstance*>> live;  // by id; the last of a repeated id wins
  for (CInstance* instance : r_room.active.Order()) {
    if (!(instance->flags & world::kInstanceManaged) || (instance->flags & world::kInstanceDeleted)) continue;
    // Unlisted instances did not exist in the saved frame. One with a queued destroy is left alone
    // when that destroy belongs to p_frame or earlier: restoring frame 100 keeps one marked 98 and
    // removes one marked 103.
    if (std::binary_search(listed.begin(), listed.end(), instance->id)) {
      live.emplace_back(instance->id, instance);
    } else if (!(instance->flags & world::kInstanceManagedDestroyPending) ||
               instance->managed_destroy_frame > p_frame) {
      world::DestroyCleanUpOnly(instance);  // its Clean Up, not its Destroy
    }
  }
  // Stability keeps instances with the same id in room order, which the look-up below needs to
  // return the last of them.
  std::stable_sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto live_with_id = [&](int32_t p_id) -> CInstance* {
    // Finds the first entry beyond the id and steps back one: among ids 5, 7, 7 a search for 7
    // ends past the last entry and returns the second 7. A search for 6 steps back to 5 and gives
    // null.
    auto after = std::upper_bound(live.begin(), live.end(), p_id,
                                  [](int32_t p_key, const auto& p_entry) { return p_key < p_entry.first; });
    return after != live.begin() && (after - 1)->first == p_id ? (after - 1)->second : nullptr;
  };

  // The instance of each record: the live one of its id, or a new one with the saved id.
  r_targets.assign(p_records, nullptr);
  size_t made = 0;
  for (size_t i = 0; i < p_records; ++i) {
    if (CInstance* found = p_with_list ? live_with_id(p_ids[i]) : nullptr) {
      r_targets[i] = found;
      continue;
    }
    // Without a list there is no saved id to take, so the record gets a fresh one.
    const int32_t id = p_with_list ? p_ids[i] : world::NextInstanceId();
    // Only a shell at 0, 0: RestoreManagedInstances fills it from the record and adds it to the
    // room afterwards, guided by r_made.
    r_targets[i] = new CInstance(0, 0, id, world::InternalObjectIndex(), false);
    world::RegisterInstanceId(r_targets[i]);
    r_made[i] = true;
    ++made;
  }
  return made;
}

// Called after ApplyInstanceRecord, so that the room and the physics body receive the instance
// with its restored values and not the empty shell.
void AddMadeInstance(world::CRoom& r_room, world::CInstance& r_instance) {
  r_room.AddInstance(&r_instance);
  if (r_room.physics) world::Physics().RebuildBody(r_room, r_instance);
}

// Uses a staging of its own for a single restore; the overload below works with one the caller
// keeps.
bool RestoreManagedInstances(world::CRoom& r_room, platform::ByteReader& r_reader,
                             std::span<const uint8_t> p_list, int64_t p_frame, size_t p_tail_bytes,
                             bool p_discard, std::string* out_error) {
  RestoreStaging staging;
  return RestoreManagedInstances(staging, r_room, r_reader, p_list, p_frame, p_tail_bytes, p_discard,
                                 out_error);
}

// Works in two phases: everything is read and checked in staging first, and only then is the room
// changed. New checks that can return false belong before the discard step, or a bad state would
// leave the room half restored.
bool RestoreManagedInstances(RestoreStaging& r_staging, world::CRoom& r_room, platform::ByteReader& r_reader,
                             std::span<const uint8_t> p_list, int64_t p_frame, size_t p_tail_bytes,
                             bool p_discard, std::string* out_error) {
  const std::vector<int32_t> ids = ListIds(p_list);
  RollbackDeserializer deserializer(ids);
  r_staging.Clear();
  const StagingScope scope{r_staging};
  RestoreStaging& staged = r_staging;
  const bool with_list = !p_list.empty();
  // A state without records is accepted with any list; otherwise both must have the same length,
  // since ids and records are paired by index.
  if (!ReadBlock(r_reader, deserializer, staged) ||
      (with_list && !staged.Empty() && ids.size() != staged.Size())) {
    if (out_error)
      *out_error =
          deserializer.Failed() ? deserializer.Error() : "Rollback instance list does not match its state.";
    return false;  // nothing of the room has changed
  }
  // The bytes that follow the instances are the caller's to read. Their presence is tested now,
  // while the room can still be left untouched.
  if (r_reader.Remaining() < p_tail_bytes) {
    if (out_error) *out_error = "Rollback state ends before its inputs (malformed input?).";
    return false;
  }
  // Has to come before the matching, or the targets could point at instances that are deleted
  // afterwards.
  if (p_discard) r_room.DeleteManagedInstances();
  std::vector<CInstance*> targets;
  std::vector<bool> made;
  (void)MatchRecordInstances(r_room, ids, with_list, staged.Size(), p_frame, targets, made);
  // Runs once every target exists, so record 0 can refer to the instance of record 2. A failure
  // here sets the error text but does not stop the restore, which still returns true.
  if (!ResolvePendingInstanceRefs(deserializer, targets) && out_error) *out_error = deserializer.Error();
  for (size_t i = 0; i < staged.Size(); ++i) {
    ApplyInstanceRecord(staged[i], *targets[i], made[i]);
    if (made[i]) AddMadeInstance(r_room, *targets[i]);
  }
  return true;
}

// --- Detached instances ---------------------------------------------------------------------------

DetachedInstances::~DetachedInstances() {
  // Read adds its instances to no room, so this object owns them and has to free them.
  for (CInstance* instance : m_instances) script::VVObjectBase::FreeAndRecycle(instance, false);
}

// Keeps what could be read: when a state breaks off in its fourth record, the first three become
// instances and the result is false. Instances are appended to those of an earlier call.
bool DetachedInstances::Read(platform::ByteReader& r_reader, std::string* out_error) {
  RollbackDeserializer deserializer;
  RestoreStaging staged;
  const bool read = ReadBlock(r_reader, deserializer, staged);
  if (!read && out_error) *out_error = deserializer.Error();
  if (!read && !staged.Empty()) staged.PopBack();  // the record that broke off
  // References are left as read: a detached instance names instances by the ids of its state.
  for (PendingInstanceRef& ref : deserializer.pending) RValueInitUndefined(ref.destination);
  deserializer.pending.clear();
  for (size_t n = 0; n < staged.Size(); ++n) {
    StagedInstance& record = staged[n];
    // Created with id 0 and neither registered nor added to a room, so it cannot clash with a live
    // instance of the same saved id.
    auto* instance = new CInstance(0, 0, 0, world::InternalObjectIndex(), false);
    ApplyInstanceRecord(record, *instance, false);
    // Set after the record is applied, so the saved object index is what remains in place of the
    // internal one used for construction.
    instance->object_index = record.object_index;
    m_instances.push_back(instance);
  }
  return read;
}

// --- The reference check ----------------------------------------------------------------------------

ReferenceChecker::ReferenceChecker(std::span<CInstance* const> p_instances) {
  // The ids of the instances given here are the only ones CheckValue accepts as existing.
  for (CInstance* instance : p_instances) m_ids.insert(instance->id);
}

// Returns the number of warnings. The visited set lasts as long as the checker, so an array shared
// by two instances is searched, and its missing references reported, only for the first.
int32_t ReferenceChecker::CheckInstanceReferences(CInstance& r_instance) {
  int32_t warnings = 0;
  if (r_instance.Variables() == nullptr) return 0;
  r_instance.Variables()->ForEach([&](int32_t p_slot, script::RValue*& r_cell) {
    if (r_cell != nullptr && !script::IsUnset(*r_cell)) warnings += CheckValue(*r_cell, r_instance, p_slot);
  });
  return warnings;
}

int32_t ReferenceChecker::CheckValue(const script::RValue& p_value, CInstance& r_instance, int32_t p_slot) {
  switch (script::KindOf(p_value)) {
    case script::ValueKind::Array: {
      const script::ArrayRecord* array = p_value.pArray;
      // Marked as visited before its elements are checked, which ends the recursion for an array
      // that contains itself.
      if (array == nullptr || !m_visited.insert(array).second) return 0;
      int32_t warnings = 0;
      // Elements keep the slot of the variable that holds the array, so a warning names that
      // variable however deep the nesting goes.
      for (int32_t i = 0; i < array->m_length; ++i)
        warnings += CheckValue(array->m_elements[i], r_instance, p_slot);
      return warnings;
    }
    case script::ValueKind::Object: {
      script::VVObjectBase* object = p_value.pObj;
      // Instances reached through a variable are not searched; their variables are checked when
      // they are passed to CheckInstanceReferences themselves.
      if (object == nullptr || world::AsInstance(object) || object == &r_instance) return 0;
      return m_visited.insert(object).second ? CheckObject(object, r_instance) : 0;
    }
    case script::ValueKind::Ref:
      if (m_ids.count(p_value.v32)) return 0;
      platform::DebugConsole().Output(
          "Warning! Object referenced in variable '%s' does not exist in the current room. Likely caused by "
          "creating the object in a different room. This reference will be replaced with 'undefined' in "
          "Rollback "
          "state.\n",
          script::VariableNameFromSlot(p_slot));
      return 1;
    default:
      return 0;
  }
}

// Expects the caller to have marked p_object as visited. Unlike array elements, members pass on
// their own slot, so a warning names the struct's member and not the instance variable that led to
// it.
int32_t ReferenceChecker::CheckObject(script::VVObjectBase* p_object, CInstance& r_instance) {
  int32_t warnings = 0;
  if (p_object->Variables() == nullptr) return 0;
  p_object->Variables()->ForEach([&](int32_t p_slot, script::RValue*& r_cell) {
    if (r_cell != nullptr && !script::IsUnset(*r_cell)) warnings += CheckValue(*r_cell, r_instance, p_slot);
  });
  return warnings;
}

}  // namespace rollback
