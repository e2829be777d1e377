// The sync test's snapshots in their in-memory form: the layouts, the capture (and the restore it
// may begin), and the blob of a snapshot.
#include "runner/rollback/Rollback_Snapshot.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "runner/rollback/Rollback_Bytes.h"
#include "runner/rollback/Rollback_Instances.h"
#include "runner/rollback/Rollback_Runs.h"
#include "runner/rollback/Rollback_Snapshot_Form.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/World.h"

namespace rollback {

using script::RValue;
using script::ValueKind;
using world::CInstance;
using namespace snapshot_form;

namespace snapshot_form {

bool CellsOf(script::VVObjectBase& r_object, const std::vector<int32_t>& p_slots, bool p_set_only,
             std::vector<RValue*>& r_cells) {
  r_cells.clear();
  script::VariableMap* map = r_object.Variables();
  if (map == nullptr || map->Used() != p_slots.size()) return map == nullptr && p_slots.empty();
  for (const int32_t slot : p_slots) {
    RValue* found = map->Find(slot);
    if (found == nullptr || (p_set_only && script::IsUnset(*found))) return false;
    r_cells.push_back(found);
  }
  return true;
}

bool ReadNewLayout(std::vector<std::vector<int32_t>>& r_state_layouts, platform::ByteReader& r_in,
                   const std::vector<int32_t>*& r_slots, uint32_t& r_number) {
  const int32_t count = r_in.I32();
  if (r_in.Failed() || count < 0 || !r_in.Fits(uint64_t(count), sizeof(int32_t))) return false;
  std::vector<int32_t>& slots = r_state_layouts.emplace_back(size_t(count));
  if (!slots.empty())
    std::memcpy(slots.data(), r_in.BytesAt(r_in.Position(), slots.size() * sizeof(int32_t)),
                slots.size() * sizeof(int32_t));
  (void)r_in.Skip(slots.size() * sizeof(int32_t));
  r_slots = &slots;
  r_number = uint32_t(r_state_layouts.size() - 1);
  return true;
}

}  // namespace snapshot_form

namespace {

// The values of the record being restored while its instance is captured (a told restore): where
// the next is and where they end; `on` until a value cannot be restored, then `stop` is the
// number of values restored. The bytes from `at` on hold as many as the capture writes at most
// for the record (its values as numbers, and kTextRoomBytes).
struct ToldValues {
  const uint8_t* at;
  const uint8_t* end;
  bool on = true;
  size_t stop = 0;
};

// Writes the values of p_cells from p_from on while they are numbers, or texts that fit: room is
// made for the rest as numbers and r_slack bytes more, which a text takes beyond a number's bytes.
// The index of the first value that is neither (or a text that does not fit), or p_count. With
// kTold, each value is also restored from p_told's bytes (a number over a number of its kind, a
// text over the same text of its kind, which it is already) once written; at the first that cannot be, p_told
// goes off and that value's index is returned, unwritten. A value the told bytes hold lies where the capture
// writes it, as the two records are of one layout; whether the told record ends there is left to the caller
// (a longer capture reads no further than its own room past the told values' start).
template <bool kTold>
[[gnu::always_inline]] inline size_t PutScalars(uint8_t*& r_at, RValue* const* p_cells, size_t p_from,
                                                size_t p_count, ptrdiff_t& r_slack, ToldValues* p_told) {
  uint8_t* at = r_at;
  const uint8_t* told = kTold ? p_told->at : nullptr;  // value n's bytes there
  bool unrestorable = false;                           // value n is one the told restore cannot take
  size_t n = p_from;
  for (; n < p_count; ++n) {
    RValue& value = *p_cells[n];
    if (IsNumber(value.kind)) {
      if constexpr (kTold) {
        uint32_t word;
        std::memcpy(&word, told, sizeof word);
        unrestorable = word != value.kind;
        if (unrestorable) break;
      }
      std::memcpy(at, &value.kind, sizeof value.kind);
      std::memcpy(at + sizeof value.kind, &value.val, sizeof value.val);
      at += kNumberValueBytes;
      if constexpr (kTold) {
        std::memcpy(&value.val, told + sizeof(uint32_t), sizeof value.val);
        told += kNumberValueBytes;
      }
      continue;
    }
    if (!script::IsKind(value, ValueKind::String)) break;
    const script::StringRecord* text = value.pString;
    const uint32_t length = text != nullptr ? text->Length() : 0;
    const ptrdiff_t beyond = ptrdiff_t(kTextHeadBytes + length) - ptrdiff_t(kNumberValueBytes);
    if (beyond > r_slack) break;
    if constexpr (kTold) {
      const uint8_t* from = told;
      const uint64_t head = uint64_t(value.kind) | uint64_t(length) << 32;  // as written below
      uint64_t told_head;
      std::memcpy(&told_head, from, sizeof told_head);
      unrestorable =
          told_head != head || (length != 0 && !SameBytes(from + kTextHeadBytes, text->Text(), length));
      if (unrestorable) break;
    }
    r_slack -= beyond;
    std::memcpy(at, &value.kind, sizeof value.kind);
    std::memcpy(at + sizeof value.kind, &length, sizeof length);
    if (length != 0) CopyBytes(at + kTextHeadBytes, text->Text(), length);
    at += kTextHeadBytes + length;
    if constexpr (kTold) told += kTextHeadBytes + length;
  }
  r_at = at;
  if constexpr (kTold) {
    if (unrestorable) {
      p_told->on = false;
      p_told->stop = n;
    }
    p_told->at = told;
  }
  return n;
}

// PutScalars, restoring while p_told (null: none) is on.
inline size_t PutValues(uint8_t*& r_at, RValue* const* p_cells, size_t p_from, size_t p_count,
                        ptrdiff_t& r_slack, ToldValues* p_told) {
  if (p_told == nullptr || !p_told->on)
    return PutScalars<false>(r_at, p_cells, p_from, p_count, r_slack, nullptr);
  const size_t n = PutScalars<true>(r_at, p_cells, p_from, p_count, r_slack, p_told);
  return p_told->on ? n : PutScalars<false>(r_at, p_cells, n, p_count, r_slack, nullptr);
}

// Puts back into the first p_count cells what a told restore replaced, from the bytes the capture
// wrote of them (numbers and texts only).
void UndoTold(const uint8_t* p_written, RValue* const* p_cells, size_t p_count) {
  for (size_t n = 0; n < p_count; ++n) {
    uint32_t word;
    std::memcpy(&word, p_written, sizeof word);
    if (IsNumber(word)) {
      std::memcpy(&p_cells[n]->val, p_written + sizeof word, sizeof(double));
      p_written += kNumberValueBytes;
      continue;
    }
    uint32_t length;
    std::memcpy(&length, p_written + sizeof word, sizeof length);
    p_cells[n]->kind = word;
    p_written += kTextHeadBytes + length;
  }
}

// The serial of the capture of a state whose list names p_instances' ids in their order; else 0.
uint64_t ListedCapture(std::span<const uint8_t> p_list, const std::vector<CInstance*>& p_instances) {
  const uint64_t capture = ListSerial(p_list);
  int32_t count = 0;
  if (capture == 0) return 0;
  std::memcpy(&count, p_list.data(), sizeof count);
  if (size_t(count) != p_instances.size()) return 0;
  for (size_t i = 0; i < p_instances.size(); ++i) {
    int32_t id;
    std::memcpy(&id, p_list.data() + ListIdsBytes(i), sizeof id);
    if (id != p_instances[i]->id) return 0;
  }
  return capture;
}

// The record p_record of a told state whose instance has just written p_fixed: its values, and
// its fixed part read when it differs. False when the record does not read.
struct ToldRecord {
  ToldValues values{nullptr, nullptr};
  bool fixed_same = false;
  RecordFixedPart part;
};
bool BeginToldRecord(const SnapshotLayouts::FoundCells& p_told, std::span<const uint8_t> p_state,
                     size_t p_record, std::span<const uint8_t> p_fixed, ToldRecord& r_told) {
  const SnapshotLayouts::FoundRecord& record = p_told.records[p_record];
  size_t from = 0, to = 0;
  if (!RecordBytes(p_told, p_state.size(), p_record, from, to)) return false;
  r_told.values = {p_state.data() + from + record.values_at, p_state.data() + to};
  r_told.fixed_same = SameFixedPart(p_fixed, p_state.subspan(from, record.fixed_bytes));
  if (r_told.fixed_same) return true;
  if (record.fixed_bytes == kPathlessFixedBytes && ReadPathlessFixedPart(p_state.data() + from, r_told.part))
    return true;
  platform::ByteReader in(p_state.data(), from + record.fixed_bytes);
  return in.Seek(from) && ReadRecordFixedPart(in, r_told.part) && in.Remaining() == 0;
}
}  // namespace

size_t SnapshotLayouts::LayoutOf(CInstance& r_instance) {
  int32_t& last = m_object_layouts[size_t(std::max(int32_t(r_instance.object_index), 0))];
  if (size_t(last) < m_layouts.size() && CellsOf(r_instance, m_layouts[size_t(last)].slots, true, m_cells))
    return size_t(last);
  // Another layout: the set variables by slot ascending, then that layout found or made.
  m_walked.clear();
  if (r_instance.Variables() != nullptr)
    r_instance.Variables()->ForEach([&](int32_t p_slot, RValue*& r_cell) {
      if (r_cell != nullptr && !script::IsUnset(*r_cell)) m_walked.emplace_back(p_slot, r_cell);
    });
  std::sort(m_walked.begin(), m_walked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  m_cells.clear();
  for (const auto& [slot, cell] : m_walked) m_cells.push_back(cell);
  const auto same = [&](const Layout& p_layout) {
    return std::equal(p_layout.slots.begin(), p_layout.slots.end(), m_walked.begin(), m_walked.end(),
                      [](int32_t p_slot, const auto& p_walked) { return p_slot == p_walked.first; });
  };
  const auto found = std::find_if(m_layouts.begin(), m_layouts.end(), same);
  if (found != m_layouts.end()) {
    last = int32_t(found - m_layouts.begin());
    return size_t(last);
  }
  Layout& made = m_layouts.emplace_back();
  for (const auto& [slot, cell] : m_walked) made.slots.push_back(slot);
  last = int32_t(m_layouts.size() - 1);
  return size_t(last);
}

// --- The cells a capture found -------------------------------------------------------------------

const SnapshotLayouts::FoundCells* SnapshotLayouts::Found(uint64_t p_capture) const {
  const FoundCells& found = m_found[p_capture % kFoundCaptures];
  const bool valid =
      p_capture != 0 && found.capture == p_capture && found.given_back == script::VariableCellsGivenBack();
  return valid ? &found : nullptr;
}

void SnapshotLayouts::ForgetFound() {
  for (FoundCells& found : m_found) found.capture = 0;
}

// --- Capture -------------------------------------------------------------------------------------

bool CaptureSnapshotInstances(SnapshotLayouts& r_layouts, world::CRoom& r_room, StateWriter& r_writer,
                              std::vector<uint8_t>& r_list, std::string* out_error, WrittenCheck* p_check,
                              const CurrentSnapshot* p_restore) {
  SnapshotLayouts& l = r_layouts;
  const bool all_managed = ManagedInstances(r_room, l.m_managed);
  const std::vector<CInstance*>& managed = l.m_managed;
  const int32_t count = int32_t(managed.size());
  constexpr size_t kMostLayouts = 1024;  // past that, the layouts of games that keep changing go
  if (l.m_layouts.size() > kMostLayouts) {
    l.m_layouts.clear();
    l.m_object_layouts.clear();
    l.ForgetFound();
  }
  const SnapshotLayouts::FoundCells* previous = l.Found(l.m_captures);
  const uint64_t capture = ++l.m_captures;
  SnapshotLayouts::FoundCells& found = l.m_found[capture % SnapshotLayouts::kFoundCaptures];
  // The state restored next, when its capture's records are known and it lists the instances
  // written here, in their order: its records are restored as their instances are captured.
  l.m_begun = {};
  const SnapshotLayouts::FoundCells* told = nullptr;
  if (p_restore != nullptr) {
    l.m_begun = {p_restore->state.data(), p_restore->state.size(), capture, 0, false};
    told = all_managed ? l.Found(ListedCapture(p_restore->list, managed)) : nullptr;
    if (told == &found || (told != nullptr && (told->records.size() != managed.size() ||
                                               told->block_end > p_restore->state.size())))
      told = nullptr;
  }
  found.capture = 0;
  found.records.clear();
  found.records.reserve(managed.size());
  // The cells go to a list of this capture's own (the slot's, when no other capture shares it),
  // unless every record finds its cells where the last capture's list has them: then that list
  // is shared. deferred_cells counts the last capture's cells taken so far and not copied.
  std::shared_ptr<std::vector<RValue*>> own = std::const_pointer_cast<std::vector<RValue*>>(found.cells);
  found.cells.reset();
  if (own == nullptr || own.use_count() > 1) own = std::make_shared<std::vector<RValue*>>();
  own->clear();
  int64_t deferred_cells = previous != nullptr ? 0 : -1;
  // The instance list: the count, the ids, and this capture's serial (for its restores).
  r_list.resize(ListIdsBytes(managed.size()) + sizeof capture);
  std::memcpy(r_list.data(), &count, 4);  // the ids follow, one a record
  std::memcpy(r_list.data() + ListIdsBytes(managed.size()), &capture, sizeof capture);
  RollbackSerializer serializer(managed);
  l.m_next_number = 0;
  constexpr size_t kRecordBytesGuess = 512;  // a record with a few variables
  r_writer.Reserve(managed.size() * kRecordBytesGuess);
  r_writer.I32(count);
  uint8_t* const list_ids = r_list.data() + 4;
  ToldRecord told_record;  // of record i, while told
  const uint8_t* const told_state_end =
      p_restore != nullptr ? p_restore->state.data() + p_restore->state.size() : nullptr;
  for (size_t i = 0; i < managed.size(); ++i) {
    CInstance* instance = managed[i];
    std::memcpy(list_ids + 4 * i, &instance->id, 4);
    const size_t offset = r_writer.Size();
    PutRecordFixedPart(r_writer, *instance);
    const size_t layout_at = r_writer.Size();
    if (told != nullptr &&
        !BeginToldRecord(*told, p_restore->state, i, r_writer.Written().subspan(offset), told_record))
      told = nullptr;
    // The cells: those the last capture found while they still are, each still set (checked
    // before the first value neither a number nor a text); else found.
    RValue* const* cells = l.FoundFor(previous, i, *instance);
    size_t layout_index = cells != nullptr ? previous->records[i].layout : 0;
    bool check_unset = cells != nullptr;
    size_t values_at = 0;
    for (bool again = true; again;) {
      again = false;
      if (cells == nullptr) {
        const size_t object = size_t(std::max(int32_t(instance->object_index), 0));
        if (object >= l.m_object_layouts.size()) l.m_object_layouts.resize(object + 1, -1);
        layout_index = l.LayoutOf(*instance);
        cells = l.m_cells.data();
      }
      SnapshotLayouts::Layout& layout = l.m_layouts[layout_index];
      const bool numbers_layout = layout.capture != capture;
      const size_t cell_count = layout.slots.size();
      if (numbers_layout) {
        layout.capture = capture;
        layout.number = l.m_next_number++;
        r_writer.U32(kNewLayout);
        r_writer.I32(int32_t(layout.slots.size()));
        if (!layout.slots.empty()) r_writer.Raw(layout.slots.data(), layout.slots.size() * sizeof(int32_t));
      }
      // Numbers and texts go straight into room opened for the layout's number (of one written
      // before) and the rest of the record's values as numbers and a few short texts (a text that
      // does not fit opens more); other values through the writer.
      FieldCursor out{r_writer.Open(sizeof layout.number + cell_count * kNumberValueBytes + kTextRoomBytes)};
      if (!numbers_layout) out.Put(layout.number);
      values_at = size_t(out.at - r_writer.Written().data());
      ptrdiff_t slack = kTextRoomBytes;
      // The told record is restored while its values and the instance's are of one layout, and
      // its bytes hold what the capture may read of them.
      if (told != nullptr &&
          (told->records[i].layout != layout_index ||
           size_t(told_state_end - told_record.values.at) < cell_count * kNumberValueBytes + kTextRoomBytes))
        told = nullptr;
      ToldValues* restoring = told != nullptr ? &told_record.values : nullptr;
      for (size_t n = PutValues(out.at, cells, 0, cell_count, slack, restoring); n < cell_count;
           n = PutValues(out.at, cells, n + 1, cell_count, slack, restoring)) {
        if (restoring != nullptr) {  // a value neither a number nor a text that fits: put back
          UndoTold(r_writer.Written().data() + values_at, cells, restoring->on ? n : restoring->stop);
          restoring = nullptr;
          told = nullptr;
        }
        const RValue& value = *cells[n];
        const size_t after = (cell_count - n - 1) * kNumberValueBytes;
        if (script::IsKind(value, ValueKind::String)) {  // longer than the room left
          const uint32_t length = script::StringLength(value);
          const size_t needed = kTextHeadBytes + length + after;
          r_writer.Commit(out.at);
          out.at = r_writer.Open(needed + kTextRoomBytes);
          slack = kTextRoomBytes;
          out.Put(value.kind);
          out.Put(length);
          CopyBytes(out.at, script::StringText(value), length);
          out.at += length;
          continue;
        }
        // A found cell unset since sends the record to the layout of the set variables; it is
        // checked before any other value is written (which may number objects in the
        // serializer, so cannot be taken back).
        if (check_unset) {
          check_unset = false;
          if (std::any_of(cells + n, cells + cell_count,
                          [](const RValue* p) { return script::IsUnset(*p); })) {
            r_writer.Rewind(layout_at);
            if (numbers_layout) {
              layout.capture = 0;
              --l.m_next_number;
            }
            cells = nullptr;
            again = true;
            break;
          }
        }
        r_writer.Commit(out.at);
        if (!WriteRollbackValue(serializer, r_writer, instance, value)) {
          if (out_error) *out_error = serializer.Error();
          return false;
        }
        out.at = r_writer.Open(after);
        slack = 0;
      }
      if (!again) r_writer.Commit(out.at);
    }
    const size_t cell_count = l.m_layouts[layout_index].slots.size();
    if (told != nullptr) {
      ToldValues& values = told_record.values;
      if (!values.on || values.at != values.end) {  // a value it could not take, or bytes left over
        UndoTold(r_writer.Written().data() + values_at, cells, values.on ? cell_count : values.stop);
        told = nullptr;
      } else if (!told_record.fixed_same) {
        ApplyRecordFixedPart(told_record.part, *instance, false);
      }
    }
    const size_t first_cell = deferred_cells < 0 ? own->size() : size_t(deferred_cells);
    if (deferred_cells >= 0 && cells != previous->cells->data() + first_cell) {
      own->assign(previous->cells->begin(), previous->cells->begin() + deferred_cells);
      deferred_cells = -1;
    }
    if (deferred_cells >= 0)
      deferred_cells += int64_t(cell_count);
    else
      own->insert(own->end(), cells, cells + cell_count);
    found.records.push_back({instance, instance->id, instance->Variables(), uint32_t(layout_index),
                             uint32_t(first_cell), uint32_t(cell_count), offset, uint32_t(layout_at - offset),
                             uint32_t(values_at - offset)});
    // Every sixteenth record (a few kilobytes, written whole) is a point to compare the bytes at.
    constexpr size_t kCheckRecords = 16;
    if (p_check != nullptr && i % kCheckRecords == kCheckRecords - 1) p_check->Check(r_writer);
  }
  if (deferred_cells >= 0)
    found.cells = previous->cells;
  else
    found.cells = std::move(own);
  found.given_back = script::VariableCellsGivenBack();
  found.block_end = r_writer.Size();
  found.all_managed = all_managed;
  found.capture = capture;
  if (told != nullptr) {
    l.m_begun.block_end = told->block_end;
    l.m_begun.whole = true;
  }
  return true;
}

// --- The blob of a snapshot ----------------------------------------------------------------------

bool SnapshotToBlob(std::span<const uint8_t> p_snapshot, std::vector<uint8_t>& r_blob) {
  platform::ByteReader in(p_snapshot.data(), p_snapshot.size());
  StateWriter out;
  const uint8_t* head = in.BytesAt(0, kStateHeadBytes);
  if (head == nullptr) return false;
  out.Raw(head, kStateHeadBytes);
  (void)in.Skip(kStateHeadBytes);
  const int32_t count = in.I32();
  bool read = !in.Failed() && count >= 0 && in.Fits(uint64_t(count), kRecordPathFlagOffset);
  if (read) out.I32(count);
  // Positions of instance references are below the count; what they name does not matter here.
  RollbackDeserializer deserializer(std::vector<int32_t>(size_t(std::max(count, 0)), 0));
  std::vector<std::vector<int32_t>> layouts;
  for (int32_t i = 0; read && i < count; ++i) {
    const size_t start = in.Position();
    RecordFixedPart part;
    const std::vector<int32_t>* slots = nullptr;
    uint32_t number = 0;
    read = ReadRecordFixedPart(in, part);
    if (read) out.Raw(p_snapshot.data() + start, in.Position() - start);
    read = read && ReadLayout(layouts, in, slots, number);
    if (!read) break;
    out.I32(int32_t(slots->size()));
    for (const int32_t slot : *slots) {
      out.Text(script::VariableNameFromSlot(slot));
      const size_t from = in.Position();
      const uint32_t word = in.Remaining() >= 4 ? in.U32At(from) : 0;
      if (ValueKind(word & script::kKindMask) == ValueKind::String && in.Skip(4)) {
        const std::string_view text = ReadTopText(in);
        read = text.data() != nullptr;
        if (!read) break;
        out.U32(word);
        const std::string_view written = text.substr(0, text.find('\0'));
        if (!written.empty()) out.Raw(written.data(), written.size());
        out.U8(0);
        continue;
      }
      // Any other value's bytes as they are: a read finds where they end.
      RValue value;
      read = ReadRollbackValue(deserializer, in, nullptr, value);
      for (PendingInstanceRef& ref : deserializer.pending) RValueInitUndefined(ref.destination);
      deserializer.pending.clear();
      script::RValueFree(&value);
      if (!read) break;
      out.Raw(p_snapshot.data() + from, in.Position() - from);
    }
  }
  if (read) out.Raw(p_snapshot.data() + in.Position(), in.Remaining());
  r_blob = std::move(out.Bytes());
  return read;
}

}  // namespace rollback
