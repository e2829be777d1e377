#pragma once
// What the capture, the restore and the blob of the in-memory snapshots (Rollback_Snapshot.h)
// share: the form's sizes, the tests of a value's kind word, a text's and a layout's reading, the
// compare of two fixed parts, an instance list's capture serial, and the found cells of a record.
//
// Threads: the game thread only.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/rollback/Rollback_Instances.h"
#include "runner/rollback/Rollback_Runs.h"
#include "runner/rollback/Rollback_Snapshot.h"
#include "runner/script/Script_Host.h"

namespace rollback {
namespace snapshot_form {

using script::RValue;
using script::ValueKind;

constexpr size_t kStateHeadBytes = 12;                    // the frame (u64) and the room (s32)
constexpr size_t kNumberValueBytes = 4 + sizeof(double);  // a number's kind word and payload
constexpr const char kBroken[] = "Rollback snapshot is malformed.";

constexpr size_t kTextHeadBytes = 8;  // a text's kind word and length
// The room a capture opens past a record's values as numbers, so that a few short texts (each
// longer than a number) need no more.
constexpr size_t kTextRoomBytes = 64;

// A string at the top of a record: its kind word, its length and its bytes (all of them: the
// blob, written up to the first 0, gets them cut there).
inline std::string_view ReadTopText(platform::ByteReader& r_in) {
  const uint32_t length = r_in.U32();
  const uint8_t* bytes = r_in.Failed() ? nullptr : r_in.BytesAt(r_in.Position(), length);
  if (bytes == nullptr || !r_in.Skip(length)) return {};
  return {reinterpret_cast<const char*>(bytes), length};
}

inline bool IsNumber(uint32_t p_kind_word) {
  const auto kind = ValueKind(p_kind_word & script::kKindMask);
  return kind == ValueKind::Real || kind == ValueKind::Bool;
}

// Whether two fixed parts are alike, the position compared first: an instance that moved (most of
// a running game's) differs there.
inline bool SameFixedPart(std::span<const uint8_t> p_one, std::span<const uint8_t> p_other) {
  constexpr size_t kPositionAt = kRecordMotionOffset;  // x and y, before the motion run
  constexpr size_t kPositionBytes = 2 * sizeof(float);
  if (p_one.size() != p_other.size()) return false;
  if (p_one.size() >= kPositionAt + kPositionBytes) {
    uint64_t one, other;
    std::memcpy(&one, p_one.data() + kPositionAt, sizeof one);
    std::memcpy(&other, p_other.data() + kPositionAt, sizeof other);
    if (one != other) return false;
  }
  return std::memcmp(p_one.data(), p_other.data(), p_one.size()) == 0;
}

// The serial of the capture that wrote an instance list; 0 when the list is too short for its
// count, its ids and the serial.
inline uint64_t ListSerial(std::span<const uint8_t> p_list) {
  const int32_t count = ListCount(p_list);
  uint64_t serial = 0;
  if (count < 0 || p_list.size() < ListIdsBytes(size_t(count)) + sizeof serial) return 0;
  std::memcpy(&serial, p_list.data() + ListIdsBytes(size_t(count)), sizeof serial);
  return serial;
}

// The cells of p_slots in an object whose map holds those variables and no other (with
// p_set_only, each of them set); false, r_cells unspecified, otherwise.
bool CellsOf(script::VVObjectBase& r_object, const std::vector<int32_t>& p_slots, bool p_set_only,
             std::vector<RValue*>& r_cells);

// A new layout after its kNewLayout word, kept under the next number.
bool ReadNewLayout(std::vector<std::vector<int32_t>>& r_state_layouts, platform::ByteReader& r_in,
                   const std::vector<int32_t>*& r_slots, uint32_t& r_number);

// The layout of the record at the reader: a new one or one read before; r_slots stays valid
// until the next new layout.
inline bool ReadLayout(std::vector<std::vector<int32_t>>& r_state_layouts, platform::ByteReader& r_in,
                       const std::vector<int32_t>*& r_slots, uint32_t& r_number) {
  const uint32_t word = r_in.U32();
  if (r_in.Failed()) return false;
  if (word == kNewLayout) return ReadNewLayout(r_state_layouts, r_in, r_slots, r_number);
  if (word >= r_state_layouts.size()) return false;
  r_slots = &r_state_layouts[word];
  r_number = word;
  return true;
}

// Where record p_record of a capture lies in its state's p_state_size bytes, [r_from, r_to), when
// the record and its parts fit them.
inline bool RecordBytes(const SnapshotLayouts::FoundCells& p_found, size_t p_state_size, size_t p_record,
                        size_t& r_from, size_t& r_to) {
  const SnapshotLayouts::FoundRecord& record = p_found.records[p_record];
  r_from = record.offset;
  r_to = p_record + 1 < p_found.records.size() ? p_found.records[p_record + 1].offset : p_found.block_end;
  return r_from <= r_to && r_to <= p_state_size && record.values_at <= r_to - r_from &&
         record.fixed_bytes <= record.values_at;
}

}  // namespace snapshot_form

inline script::RValue* const* SnapshotLayouts::FoundFor(const FoundCells* p_found, size_t p_record,
                                                        const world::CInstance& r_instance) const {
  if (p_found == nullptr || p_record >= p_found->records.size()) return nullptr;
  const FoundRecord& record = p_found->records[p_record];
  if (record.instance != &r_instance || record.id != r_instance.id || record.map != r_instance.Variables())
    return nullptr;
  const size_t used = r_instance.Variables() != nullptr ? r_instance.Variables()->Used() : 0;
  if (used != record.cell_count) return nullptr;
  return p_found->cells->data() + record.first_cell;
}

}  // namespace rollback
