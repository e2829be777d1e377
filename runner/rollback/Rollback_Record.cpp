// Reading instance records into staging, applying them to instances, resolving the instance
// references they hold, and the preferences blobs.
#include <cstdio>
#include <cstring>

#include "runner/rollback/Rollback_Runs.h"
#include "runner/rollback/Rollback_Snapshot_Form.h"
#include "runner/rollback/Rollback_State.h"
#include "runner/script/Script_Host.h"
#include "runner/world/World_Host.h"

namespace rollback {

using script::RValue;

namespace {

// Turns the bytes of an instance record into live instance state in two steps, so that a malformed
// record is refused while it is still only staged. ReadInstanceRecord decodes variables into a
// StagedInstance, and ApplyInstanceRecord later moves them into the instance. Between the two,
// ResolvePendingInstanceRefs fills in references noted during reading, because applying empties
// the staged values they point into. Staged texts and the fixed part stay views of the record's
// bytes, which must therefore outlive the apply. Preferences use the same value format without any
// instance.
constexpr const char kShortRecord[] = "Rollback state ends inside an instance record (malformed input?).";

}  // namespace

// An equal text keeps its existing string, which saves a free and an allocation. The kind word is
// still replaced, as its bits outside the kind mask may differ even when the characters do not.
void ApplyRecordText(std::string_view p_text, uint32_t p_kind, RValue& r_cell) {
  const bool same = script::IsKind(r_cell, script::ValueKind::String) &&
                    std::string_view(script::StringText(r_cell), script::StringLength(r_cell)) == p_text;
  if (!same) {
    script::RValueFree(&r_cell);
    script::RValueInitStringCopy(&r_cell, p_text.data(), p_text.size());
  }
  r_cell.kind = p_kind;
}

StagedInstance& RestoreStaging::Next() {
  if (m_used == m_records.size()) m_records.emplace_back();  // a deque: the records before do not move
  StagedInstance& record = m_records[m_used++];
  record.Reset();
  return record;
}

// Only the first m_used records can hold anything, so only they are reset. The deque keeps its
// size, and Next hands the same records out again.
void RestoreStaging::Clear() {
  for (size_t i = 0; i < m_used; ++i) m_records[i].Reset();
  m_used = 0;
}

// Needs at least one record in use: at 0 the index would wrap around.
void RestoreStaging::PopBack() {
  m_records[m_used - 1].Reset();
  --m_used;
}

bool ReadRecordFixedPart(platform::ByteReader& r_reader, RecordFixedPart& r_part) {
  platform::ByteReader& in = r_reader;
  RecordFixedPart& s = r_part;
  // A record without a path (most are) is checked once and read in place.
  if (in.Remaining() >= kPathlessFixedBytes &&
      ReadPathlessFixedPart(in.BytesAt(in.Position(), kPathlessFixedBytes), s))
    return in.Skip(kPathlessFixedBytes);
  // The path flag's offset is also the length of the block before it, so this one check covers
  // everything from the flags word to the alarms.
  const uint8_t* fixed = in.BytesAt(in.Position(), kRecordPathFlagOffset);  // checked once, read in place
  if (fixed == nullptr || !in.Skip(kRecordPathFlagOffset)) return false;
  FieldSource field{fixed};
  // Kept as a pointer: ApplyRecordFixedPart decodes the sprite, position, motion and alarms from
  // here directly into the instance.
  s.fixed = fixed;
  s.flags = field.Get<uint32_t>();
  s.object_index = field.Get<int32_t>();
  s.has_path = in.I32() == 1;
  if (s.has_path) {
    world::PathState& path = s.path;
    path.path_index = in.I32();
    for (float* field : {&path.path_position, &path.path_positionprevious, &path.path_speed, &path.path_scale,
                         &path.path_orientation})
      *field = in.F32();
    path.path_endaction = in.I32();
    path.path_origin_x = in.F32();
    path.path_origin_y = in.F32();
    path.timeline_index = in.I32();
    for (float* field : {&path.timeline_previous, &path.timeline_position, &path.timeline_speed})
      *field = in.F32();
  }
  s.mouse_over = static_cast<uint16_t>(in.I16());
  s.last_image_number = in.F32();
  // The reads above are not checked one by one; a short record shows up here.
  return !in.Failed();
}

bool ReadInstanceRecord(RollbackDeserializer& r_deserializer, platform::ByteReader& r_reader,
                        StagedInstance& r_record) {
  platform::ByteReader& in = r_reader;
  StagedInstance& s = r_record;
  if (!ReadRecordFixedPart(in, s)) return r_deserializer.Fail(kShortRecord);
  const int32_t count = in.I32();
  if (in.Failed()) return r_deserializer.Fail(kShortRecord);
  // A variable takes at least 5 bytes: one for the end of an empty name and four for the kind
  // word. A count of 3 thus needs 15 bytes left, which also bounds the reservations below.
  if (count < 0 || !in.Fits(uint64_t(count), 5))
    return r_deserializer.Fail("Invalid variable count in rollback state.");
  // Reserved whole: pending references point into the values, which must not move.
  s.values.reserve(size_t(count));
  s.slots.reserve(size_t(count));
  s.texts.reserve(size_t(count));
  for (int32_t n = 0; n < count; ++n) {
    // A negative slot means the name was not matched, and it is then read and looked up. Either
    // way the reader must stand at the value afterwards.
    int32_t slot = r_deserializer.MatchRecordName(size_t(n), in);
    if (slot < 0) {
      const std::string_view name = in.TextAt(in.Position());
      if (name.data() == nullptr) return r_deserializer.Fail(kShortRecord);
      (void)in.Skip(name.size() + 1);
      slot = r_deserializer.RecordVariableSlot(size_t(n), name);
    }
    s.slots.push_back(slot);
    s.values.emplace_back();
    // Peeked, not consumed, since ReadRollbackValue has to start at this word itself. With fewer
    // than four bytes left the 0 is a filler, and the size check below keeps it out of the number
    // branch.
    const uint32_t word = in.Remaining() >= sizeof word ? in.U32At(in.Position()) : 0;
    if (snapshot_form::IsNumber(word) && in.Remaining() >= snapshot_form::kNumberValueBytes) {
      RValue& value = s.values.back();
      RValueInitUndefined(&value);
      (void)in.Skip(sizeof word);
      value.val = in.F64();
      value.kind = word;
      continue;
    }
    if (script::ValueKind(word & script::kKindMask) == script::ValueKind::String) {
      // An undefined placeholder keeps values parallel to slots; the text itself waits in texts
      // under index n.
      RValueInitUndefined(&s.values.back());
      (void)in.Skip(sizeof word);
      const std::string_view text = in.TextAt(in.Position());
      if (text.data() == nullptr)
        return r_deserializer.Fail("Rollback state ends inside a value (malformed input?).");
      (void)in.Skip(text.size() + 1);
      s.texts.push_back({size_t(n), word, text});
      continue;
    }
    if (!ReadRollbackValue(r_deserializer, in, nullptr, s.values.back())) return false;
  }
  return true;
}

// Fields are taken in the order PutRecordFixedPart writes them, so a change to one needs the same
// change in the other.
void ApplyRecordFixedPart(const RecordFixedPart& p_part, world::CInstance& r_instance, bool p_new_instance) {
  const RecordFixedPart& s = p_part;
  world::CInstance& i = r_instance;
  // The object first: entering its lists sets flags of its own, which the record's then replace.
  if (p_new_instance) i.SetObjectIndex(s.object_index, !(s.flags & world::kInstanceDeactivated));
  // Whether the instance is on a layer stays as it is now; every other flag comes from the record.
  i.flags = (s.flags & ~world::kInstanceOnLayer) | (i.flags & world::kInstanceOnLayer);
  FieldSource field{s.fixed + sizeof s.flags + sizeof s.object_index};
  i.sprite_index = field.Get<int32_t>();
  // Saved before the runs and the position overwrite them, for the move check below.
  const float old_x = i.x, old_y = i.y, old_angle = i.image_angle;
  GetRun<kSequenceRun>(field, i);
  GetRun<kImageRun>(field, i);
  i.mask_index = field.Get<int32_t>();
  i.depth = field.Get<float>();
  i.x = field.Get<float>();
  i.y = field.Get<float>();
  GetRun<kMotionRun>(field, i);
  // PutRecordFixedPart recomputes a dirty box before writing it, so the stored box can be taken as
  // it stands.
  i.bbox_left = field.Get<float>();
  i.bbox_right = field.Get<float>();
  i.bbox_top = field.Get<float>();
  i.bbox_bottom = field.Get<float>();
  // Written past the setters, so reported as they report a move: a sleeping body's instance goes
  // back onto its body at the next physics update, as an awake one's does.
  if (i.x != old_x || i.y != old_y || i.image_angle != old_angle) i.ReportMoveToPhysics();
  const bool persistent = field.Get<int32_t>() != 0;
  world::SetInstanceFlag(i.flags, world::kInstancePersistent, persistent);
  // The last read through field; the path block and the tail after it were already decoded into s.
  std::memcpy(i.alarm, field.at, sizeof i.alarm);
  if (s.has_path) {
    world::PathState& path = i.EnsurePathState();
    const world::PathState& read = s.path;
    path.path_index = read.path_index;
    i.SetPathPosition(read.path_position);
    i.SetPathPositionPrevious(read.path_positionprevious);
    path.path_speed = read.path_speed;
    path.path_scale = read.path_scale;
    path.path_orientation = read.path_orientation;
    path.path_endaction = read.path_endaction;
    path.path_origin_x = read.path_origin_x;
    path.path_origin_y = read.path_origin_y;
    path.timeline_index = read.timeline_index;
    path.timeline_previous = read.timeline_previous;
    path.timeline_position = read.timeline_position;
    path.timeline_speed = read.timeline_speed;
  }
  i.mouse_over = s.mouse_over;
  // The names differ, but PutRecordFixedPart fills this place in the record from last_frame_count.
  i.last_frame_count = s.last_image_number;
}

void ApplyInstanceRecord(StagedInstance& r_record, world::CInstance& r_instance, bool p_new_instance) {
  StagedInstance& s = r_record;
  world::CInstance& i = r_instance;
  ApplyRecordFixedPart(s, i, p_new_instance);
  size_t next_text = 0;  // the texts, in the order of their variables
  for (size_t n = 0; n < s.slots.size(); ++n) {
    RValue* cell = i.GetOrCreateVariable(s.slots[n]);
    // Texts were staged in ascending index, so one forward pass pairs them. With texts at
    // variables 1 and 3, next_text becomes 1 at n = 1, stays there at n = 2 and becomes 2 at n =
    // 3.
    const bool text = next_text < s.texts.size() && s.texts[next_text].index == n;
    // Advanced before the null check: a text whose variable cannot be made must still be passed,
    // or no later text would match.
    if (text) ++next_text;
    if (cell == nullptr) {
      // No variable takes this value, so its reference is released here.
      script::RValueFree(&s.values[n]);
      continue;
    }
    if (text) {
      ApplyRecordText(s.texts[next_text - 1].text, s.texts[next_text - 1].kind, *cell);
      continue;
    }
    // A number over a number keeps the cell's flags word (its attribute bits), as the snapshot
    // restore does; any other value arrives whole.
    if (snapshot_form::IsNumber(s.values[n].kind) && snapshot_form::IsNumber(cell->kind)) {
      cell->val = s.values[n].val;
      cell->kind = s.values[n].kind;
      continue;
    }
    script::RValueFree(cell);
    *cell = s.values[n];  // the variable takes the staged value's reference
    // Tells the collector that the instance now holds this value, as the plain copy above does
    // not.
    script::RValueWriteBarrier(&i, *cell);
  }
  s.values.clear();  // each was taken or released (a text's was never set)
}

// Stops at the first reference without an instance, leaving earlier destinations filled and the
// pending list uncleared. The instances referred to must exist by now.
bool ResolvePendingInstanceRefs(RollbackDeserializer& r_deserializer,
                                std::span<world::CInstance* const> p_records) {
  for (const PendingInstanceRef& ref : r_deserializer.pending) {
    world::CInstance* instance = nullptr;
    if (ref.id == kSelfRecord) {
      // A self reference names a position in p_records instead of an id; a position out of range
      // leaves null and fails below.
      if (ref.record >= 0 && size_t(ref.record) < p_records.size()) instance = p_records[size_t(ref.record)];
    } else {
      instance = world::FindInstanceById(ref.id);
    }
    if (instance == nullptr) {
      const char* name = script::InstanceDirectory().ObjectName(ref.object_index);
      char text[200];
      std::snprintf(text, sizeof text,
                    "Couldn't find instance %d of object %d (%s) referenced in rollback data.", ref.id,
                    ref.object_index, name != nullptr ? name : "<undefined>");
      return r_deserializer.Fail(text);
    }
    RValueInitObject(ref.destination, instance);
    if (ref.container != nullptr) script::GCWriteBarrier(ref.container, instance);
  }
  r_deserializer.pending.clear();
  return true;
}

// On failure the blob may hold the bytes written so far, so valid has to be checked before data is
// used.
PlayerPrefsBlob SerializePlayerPrefs(const RValue& p_value, std::string* out_error) {
  RollbackSerializer serializer({});
  StateWriter writer;
  PlayerPrefsBlob blob;
  blob.valid = WriteRollbackValue(serializer, writer, nullptr, p_value);
  if (!blob.valid && out_error != nullptr) *out_error = serializer.Error();
  blob.data = std::move(writer.Bytes());
  return blob;
}

// r_value must arrive initialised, because an invalid blob skips the read and RValueFree then acts
// on what the caller passed. After any failure it is undefined.
void DeserializePlayerPrefs(const PlayerPrefsBlob& p_blob, RValue& r_value, std::string* out_error) {
  RollbackDeserializer deserializer;
  platform::ByteReader reader(p_blob.data.data(), p_blob.data.size());
  if (!p_blob.valid || !ReadRollbackValue(deserializer, reader, nullptr, r_value)) {
    if (out_error != nullptr) *out_error = deserializer.Error();
    script::RValueFree(&r_value);  // what the collector holds of it is the collector's
    RValueInitUndefined(&r_value);
  }
  // Instance references are not resolved: preferences name no instance of this machine.
  for (const PendingInstanceRef& ref : deserializer.pending) RValueInitUndefined(ref.destination);
}

}  // namespace rollback
