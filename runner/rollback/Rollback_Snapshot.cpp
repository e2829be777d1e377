// The sync test's snapshots in their in-memory form: capture, restore, and the blob of a snapshot.
#include "runner/rollback/Rollback_Snapshot.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "runner/rollback/Rollback_Bytes.h"
#include "runner/rollback/Rollback_Instances.h"
#include "runner/rollback/Rollback_Runs.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/World.h"

namespace rollback {

using script::RValue;
using script::ValueKind;
using world::CInstance;

namespace {

constexpr size_t kStateHeadBytes = 12;                    // the frame (u64) and the room (s32)
constexpr size_t kNumberValueBytes = 4 + sizeof(double);  // a number's kind word and payload
constexpr const char kBroken[] = "Rollback snapshot is malformed.";

// A string at the top of a record: its kind word, its length and its bytes (all of them: the
// blob, written up to the first 0, gets them cut there).
std::string_view ReadTopText(platform::ByteReader& r_in) {
  const uint32_t length = r_in.U32();
  const uint8_t* bytes = r_in.Failed() ? nullptr : r_in.BytesAt(r_in.Position(), length);
  if (bytes == nullptr || !r_in.Skip(length)) return {};
  return {reinterpret_cast<const char*>(bytes), length};
}

bool IsNumber(uint32_t p_kind_word) {
  const auto kind = ValueKind(p_kind_word & script::kKindMask);
  return kind == ValueKind::Real || kind == ValueKind::Bool;
}

// The cells of p_slots in an object whose map holds those variables and no other (with
// p_set_only, each of them set); false, r_cells unspecified, otherwise.
bool CellsOf(script::VVObjectBase& r_object, const std::vector<int32_t>& p_slots, bool p_set_only,
             std::vector<RValue*>& r_cells) {
  r_cells.clear();
  script::VariableMap* map = r_object.m_variables;
  if (map == nullptr || map->Used() != p_slots.size()) return map == nullptr && p_slots.empty();
  for (const int32_t slot : p_slots) {
    RValue** found = map->Find(slot);
    if (found == nullptr || *found == nullptr || (p_set_only && script::IsUnset(**found))) return false;
    r_cells.push_back(*found);
  }
  return true;
}

constexpr size_t kTextHeadBytes = 8;  // a text's kind word and length
// The room a capture opens past a record's values as numbers, so that a few short texts (each
// longer than a number) need no more.
constexpr size_t kTextRoomBytes = 64;

// Writes the values of p_cells from p_from on while they are numbers, or texts that fit: room is
// made for the rest as numbers and r_slack bytes more, which a text takes beyond a number's bytes.
// The index of the first value that is neither (or a text that does not fit), or p_count.
[[gnu::always_inline]] inline size_t PutScalars(uint8_t*& r_at, RValue* const* p_cells, size_t p_from,
                                                size_t p_count, ptrdiff_t& r_slack) {
  uint8_t* at = r_at;
  size_t n = p_from;
  for (; n < p_count; ++n) {
    const RValue& value = *p_cells[n];
    if (IsNumber(value.kind)) {
      std::memcpy(at, &value.kind, sizeof value.kind);
      std::memcpy(at + sizeof value.kind, &value.val, sizeof value.val);
      at += kNumberValueBytes;
      continue;
    }
    if (!script::IsKind(value, ValueKind::String)) break;
    const script::StringRecord* text = value.pString;
    const uint32_t length = text != nullptr ? text->Length() : 0;
    const ptrdiff_t beyond = ptrdiff_t(kTextHeadBytes + length) - ptrdiff_t(kNumberValueBytes);
    if (beyond > r_slack) break;
    r_slack -= beyond;
    std::memcpy(at, &value.kind, sizeof value.kind);
    std::memcpy(at + sizeof value.kind, &length, sizeof length);
    if (length != 0) CopyBytes(at + kTextHeadBytes, text->Text(), length);
    at += kTextHeadBytes + length;
  }
  r_at = at;
  return n;
}
}  // namespace

size_t SnapshotLayouts::LayoutOf(CInstance& r_instance) {
  int32_t& last = m_object_layouts[size_t(std::max(r_instance.object_index, 0))];
  if (size_t(last) < m_layouts.size() && CellsOf(r_instance, m_layouts[size_t(last)].slots, true, m_cells))
    return size_t(last);
  // Another layout: the set variables by slot ascending, then that layout found or made.
  m_walked.clear();
  if (r_instance.m_variables != nullptr)
    r_instance.m_variables->ForEach([&](int32_t p_slot, RValue*& r_cell) {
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

// --- Capture -------------------------------------------------------------------------------------

const SnapshotLayouts::FoundCells* SnapshotLayouts::Found(uint64_t p_capture) const {
  const FoundCells& found = m_found[p_capture % kFoundCaptures];
  const bool valid =
      p_capture != 0 && found.capture == p_capture && found.given_back == script::VariableCellsGivenBack();
  return valid ? &found : nullptr;
}

inline RValue* const* SnapshotLayouts::FoundFor(const FoundCells* p_found, size_t p_record,
                                                const CInstance& r_instance) const {
  if (p_found == nullptr || p_record >= p_found->records.size()) return nullptr;
  const FoundRecord& record = p_found->records[p_record];
  if (record.instance != &r_instance || record.id != r_instance.id || record.map != r_instance.m_variables)
    return nullptr;
  const size_t used = r_instance.m_variables != nullptr ? r_instance.m_variables->Used() : 0;
  if (used != record.cell_count) return nullptr;
  return p_found->cells->data() + record.first_cell;
}

void SnapshotLayouts::ForgetFound() {
  for (FoundCells& found : m_found) found.capture = 0;
}

// --- Capture -------------------------------------------------------------------------------------

bool CaptureSnapshotInstances(SnapshotLayouts& r_layouts, world::CRoom& r_room, StateWriter& r_writer,
                              std::vector<uint8_t>& r_list, std::string* out_error, WrittenCheck* p_check) {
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
  r_list.resize(4 * (managed.size() + 1) + sizeof capture);
  std::memcpy(r_list.data(), &count, 4);  // the ids follow, one a record
  std::memcpy(r_list.data() + 4 * (managed.size() + 1), &capture, sizeof capture);
  RollbackSerializer serializer(managed);
  l.m_next_number = 0;
  constexpr size_t kRecordBytesGuess = 512;  // a record with a few variables
  r_writer.Reserve(managed.size() * kRecordBytesGuess);
  r_writer.I32(count);
  uint8_t* const list_ids = r_list.data() + 4;
  for (size_t i = 0; i < managed.size(); ++i) {
    CInstance* instance = managed[i];
    std::memcpy(list_ids + 4 * i, &instance->id, 4);
    const size_t offset = r_writer.Size();
    PutRecordFixedPart(r_writer, *instance);
    const size_t layout_at = r_writer.Size();
    // The cells: those the last capture found while they still are, each still set (checked
    // before the first value neither a number nor a text); else found.
    RValue* const* cells = l.FoundFor(previous, i, *instance);
    size_t layout_index = cells != nullptr ? previous->records[i].layout : 0;
    bool check_unset = cells != nullptr;
    size_t values_at = 0;
    for (bool again = true; again;) {
      again = false;
      if (cells == nullptr) {
        const size_t object = size_t(std::max(instance->object_index, 0));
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
      for (size_t n = PutScalars(out.at, cells, 0, cell_count, slack); n < cell_count;
           n = PutScalars(out.at, cells, n + 1, cell_count, slack)) {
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
    const size_t first_cell = deferred_cells < 0 ? own->size() : size_t(deferred_cells);
    if (deferred_cells >= 0 && cells != previous->cells->data() + first_cell) {
      own->assign(previous->cells->begin(), previous->cells->begin() + deferred_cells);
      deferred_cells = -1;
    }
    if (deferred_cells >= 0)
      deferred_cells += int64_t(cell_count);
    else
      own->insert(own->end(), cells, cells + cell_count);
    found.records.push_back({instance, instance->id, instance->m_variables, uint32_t(layout_index),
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
  return true;
}

// --- Restore -------------------------------------------------------------------------------------

namespace {

// Reads one value into a cell (null: read and dropped).
bool ReadIntoCell(RollbackDeserializer& r_deserializer, platform::ByteReader& r_in, CInstance& r_instance,
                  RValue* p_cell) {
  const uint32_t word = r_in.Remaining() >= 4 ? r_in.U32At(r_in.Position()) : 0;
  if (p_cell != nullptr && IsNumber(word) && r_in.Remaining() >= kNumberValueBytes) {
    (void)r_in.Skip(4);
    script::RValueFree(p_cell);
    RValueInitUndefined(p_cell);
    p_cell->val = r_in.F64();
    p_cell->kind = word;
    return true;
  }
  if (ValueKind(word & script::kKindMask) == ValueKind::String && r_in.Skip(4)) {
    const std::string_view text = ReadTopText(r_in);
    if (text.data() == nullptr) return r_deserializer.Fail(kBroken);
    if (p_cell != nullptr) ApplyRecordText(text, word, *p_cell);
    return true;
  }
  RValue dropped;
  RValue& target = p_cell != nullptr ? *p_cell : dropped;
  if (p_cell != nullptr) script::RValueFree(p_cell);
  if (!ReadRollbackValue(r_deserializer, r_in, p_cell != nullptr ? &r_instance : nullptr, target))
    return false;
  if (p_cell == nullptr) {
    script::RValueFree(&dropped);
  } else {
    script::RValueWriteBarrier(&r_instance, target);
  }
  return true;
}

// A new layout after its kNewLayout word, kept under the next number.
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

// Reads the values at r_at of the p_size bytes from p_from on into p_cells while each is a number
// over a number (written in place: a number holds nothing to give back) or a text over the same
// text (only its kind word taken); the index of the first that is neither, or p_count.
size_t TakeScalars(const uint8_t* p_bytes, size_t p_size, size_t& r_at, RValue* const* p_cells, size_t p_from,
                   size_t p_count) {
  const uint8_t* at = p_bytes + r_at;
  const uint8_t* const end = p_bytes + p_size;
  size_t n = p_from;
  for (;;) {
    const size_t last = std::min(p_count, n + size_t(end - at) / kNumberValueBytes);  // as many as fit
    for (; n < last; ++n) {
      uint32_t word;
      std::memcpy(&word, at, sizeof word);
      RValue* cell = p_cells[n];
      if (!IsNumber(word) || !IsNumber(cell->kind)) break;
      std::memcpy(&cell->val, at + sizeof word, sizeof cell->val);
      cell->flags = 0;
      cell->kind = word;
      at += kNumberValueBytes;
    }
    if (n == last) break;
    // Value n is not a number over a number (and at least a number's bytes remain).
    uint32_t word, length;
    std::memcpy(&word, at, sizeof word);
    std::memcpy(&length, at + sizeof word, sizeof length);
    RValue* cell = p_cells[n];
    if (ValueKind(word & script::kKindMask) != ValueKind::String ||
        !script::IsKind(*cell, ValueKind::String) || length > size_t(end - at) - kTextHeadBytes ||
        script::StringLength(*cell) != length ||
        !SameBytes(at + kTextHeadBytes, script::StringText(*cell), length))
      break;
    cell->kind = word;
    at += kTextHeadBytes + length;
    ++n;
  }
  r_at = size_t(at - p_bytes);
  return n;
}

// A record's values into their cells (null: made as needed), a number over a number written in
// place (it holds nothing to give back), a text over the same text by its kind word, any other
// through ReadIntoCell.
bool ReadValues(RollbackDeserializer& r_deserializer, platform::ByteReader& r_in, CInstance& r_instance,
                RValue* const* p_cells, const std::vector<int32_t>& p_slots) {
  const uint8_t* const bytes = r_in.Data();
  size_t at = r_in.Position();
  const size_t count = p_slots.size();
  for (size_t n = 0; n < count; ++n) {
    if (p_cells != nullptr) {
      n = TakeScalars(bytes, r_in.Size(), at, p_cells, n, count);
      if (n == count) break;
    }
    RValue* cell = p_cells != nullptr ? p_cells[n] : r_instance.GetOrCreateVariable(p_slots[n]);
    const size_t room = r_in.Size() - at;
    if (cell != nullptr && room >= kNumberValueBytes) {
      uint32_t word;
      std::memcpy(&word, bytes + at, sizeof word);
      if (IsNumber(word) && IsNumber(cell->kind)) {
        std::memcpy(&cell->val, bytes + at + sizeof word, sizeof cell->val);
        cell->flags = 0;
        cell->kind = word;
        at += kNumberValueBytes;
        continue;
      }
      // A text over the same text: only its kind word is taken.
      uint32_t length;
      std::memcpy(&length, bytes + at + sizeof word, sizeof length);
      if (ValueKind(word & script::kKindMask) == ValueKind::String &&
          script::IsKind(*cell, ValueKind::String) && length <= room - kTextHeadBytes &&
          script::StringLength(*cell) == length &&
          SameBytes(bytes + at + kTextHeadBytes, script::StringText(*cell), length)) {
        cell->kind = word;
        at += kTextHeadBytes + length;
        continue;
      }
    }
    (void)r_in.Seek(at);
    if (!ReadIntoCell(r_deserializer, r_in, r_instance, cell)) return false;
    at = r_in.Position();
  }
  return r_in.Seek(at);
}

// The current state's record of an instance: its fixed part, and its values (after its layout).
struct CurrentRecord {
  const uint8_t* fixed = nullptr;  // null: the record does not read
  size_t fixed_bytes = 0;
  const uint8_t* values = nullptr;
  size_t values_bytes = 0;
};

CurrentRecord ReadCurrentRecord(const SnapshotLayouts::FoundCells& p_current,
                                std::span<const uint8_t> p_state, size_t p_record) {
  const SnapshotLayouts::FoundRecord& record = p_current.records[p_record];
  const size_t from = record.offset;
  const size_t to =
      p_record + 1 < p_current.records.size() ? p_current.records[p_record + 1].offset : p_current.block_end;
  if (from > to || to > p_state.size() || record.values_at > to - from ||
      record.fixed_bytes > record.values_at)
    return {};
  const uint8_t* at = p_state.data() + from;
  return {at, record.fixed_bytes, at + record.values_at, to - from - record.values_at};
}

// Whether two fixed parts of p_bytes bytes hold the same position (false: they differ).
bool SamePosition(const uint8_t* p_one, const uint8_t* p_other, size_t p_bytes) {
  constexpr size_t kPositionAt = kRecordMotionOffset;  // x and y, the motion run's first two fields
  constexpr size_t kPositionBytes = 2 * sizeof(float);
  if (p_bytes < kPositionAt + kPositionBytes) return true;  // left to the whole compare
  uint64_t one, other;
  std::memcpy(&one, p_one + kPositionAt, sizeof one);
  std::memcpy(&other, p_other + kPositionAt, sizeof other);
  return one == other;
}

constexpr size_t kNotScalar = SIZE_MAX;

// The bytes of p_count values at p_at (p_room readable) when each is a number or a text; else
// kNotScalar.
size_t ScalarValuesBytes(const uint8_t* p_at, size_t p_room, size_t p_count) {
  size_t at = 0;
  for (size_t n = 0; n < p_count; ++n) {
    uint32_t word = 0;
    if (p_room - at < sizeof word) return kNotScalar;
    std::memcpy(&word, p_at + at, sizeof word);
    if (IsNumber(word)) {
      if (p_room - at < kNumberValueBytes) return kNotScalar;
      at += kNumberValueBytes;
      continue;
    }
    uint32_t length = 0;
    if (ValueKind(word & script::kKindMask) != ValueKind::String || p_room - at < kTextHeadBytes)
      return kNotScalar;
    std::memcpy(&length, p_at + at + sizeof word, sizeof length);
    if (length > p_room - at - kTextHeadBytes) return kNotScalar;
    at += kTextHeadBytes + length;
  }
  return at;
}

// The serial of the current state's capture when both lists name the same instances in the same
// order; else 0.
uint64_t CurrentCaptureSerial(const CurrentSnapshot* p_current, std::span<const uint8_t> p_list,
                              size_t p_count) {
  if (p_current == nullptr) return 0;
  const size_t ids_bytes = 4 * (p_count + 1);
  uint64_t capture = 0;
  const std::span<const uint8_t> list = p_current->list;
  if (list.size() < ids_bytes + sizeof capture || p_list.size() < ids_bytes ||
      std::memcmp(list.data(), p_list.data(), ids_bytes) != 0)
    return 0;
  std::memcpy(&capture, list.data() + ids_bytes, sizeof capture);
  return capture;
}

}  // namespace

bool RestoreSnapshotInstances(SnapshotLayouts& r_layouts, world::CRoom& r_room,
                              platform::ByteReader& r_reader, std::span<const uint8_t> p_list,
                              int64_t p_frame, size_t p_tail_bytes, std::string* out_error,
                              const CurrentSnapshot* p_current) {
  SnapshotLayouts& l = r_layouts;
  platform::ByteReader& in = r_reader;
  ListIds(p_list, l.m_ids);
  const std::vector<int32_t>& ids = l.m_ids;
  const bool with_list = !p_list.empty();
  const int32_t count = in.I32();
  if (in.Failed() || count < 0 || (with_list && size_t(count) != ids.size()) ||
      !in.Fits(uint64_t(count), kRecordPathFlagOffset)) {
    if (out_error) *out_error = kBroken;
    return false;  // nothing of the room has changed
  }
  std::vector<CInstance*>& targets = l.m_targets;
  std::vector<bool>& made = l.m_made;
  // The room's current state's capture, whose records say where each instance's record is.
  const auto current_capture = [&]() -> const SnapshotLayouts::FoundCells* {
    const SnapshotLayouts::FoundCells* told = l.Found(CurrentCaptureSerial(p_current, p_list, size_t(count)));
    const bool fits = told != nullptr && told->records.size() == size_t(count) &&
                      told->block_end <= p_current->state.size();
    return fits ? told : nullptr;
  };
  const SnapshotLayouts::FoundCells* current = current_capture();
  bool making = false;
  if (current != nullptr && current->all_managed) {
    // The room's managed instances are the listed ones, in their order, as that capture found
    // them: the instance of each record is its record's there.
    targets.resize(size_t(count));
    for (size_t i = 0; i < targets.size(); ++i) targets[i] = current->records[i].instance;
    made.assign(size_t(count), false);
  } else {
    making = MatchRecordInstances(r_room, ids, with_list, size_t(count), p_frame, targets, made) > 0;
    current = making ? nullptr : current_capture();
  }
  // The cells its capture found, unless instances were made (one may stand where a found one was).
  uint64_t capture = 0;
  if (with_list && p_list.size() >= 4 * (ids.size() + 1) + sizeof capture)
    std::memcpy(&capture, p_list.data() + 4 * (ids.size() + 1), sizeof capture);
  if (making) l.ForgetFound();
  const SnapshotLayouts::FoundCells* found = making ? nullptr : l.Found(capture);
  RollbackDeserializer deserializer(ids);
  l.m_state_layouts.clear();
  // The last pair of layouts compared (the one a record's cells were found for, the one it reads),
  // and whether they were the same.
  uint64_t compared_layouts = ~uint64_t(0);
  bool same_layouts = false;
  bool read = true;
  size_t added = 0;      // the records whose instance is in the room
  RecordFixedPart part;  // a record's path is read only when it has one
  for (; read && added < size_t(count); ++added) {
    CInstance& instance = *targets[added];
    deserializer.current_record = int32_t(added);
    const std::vector<int32_t>* layout = nullptr;
    uint32_t number = 0;
    const size_t start = in.Position();
    read = ReadRecordFixedPart(in, part);
    const size_t fixed_bytes = in.Position() - start;
    read = read && ReadLayout(l.m_state_layouts, in, layout, number);
    if (!read) break;
    const std::vector<int32_t>& slots = *layout;
    // What the room's current state holds alike is the instance's already: its fixed part, and
    // its values when both hold the same numbers and texts of the same variables (other values
    // number shared objects across the state, so they are always read).
    const SnapshotLayouts::FoundRecord* now_record = current != nullptr ? &current->records[added] : nullptr;
    // An instance that moved (most of a running game's) differs in its position, compared first.
    const bool fixed_same =
        now_record != nullptr && now_record->fixed_bytes == fixed_bytes &&
        now_record->offset <= p_current->state.size() &&
        fixed_bytes <= p_current->state.size() - now_record->offset &&
        SamePosition(p_current->state.data() + now_record->offset, in.Data() + start, fixed_bytes) &&
        std::memcmp(p_current->state.data() + now_record->offset, in.Data() + start, fixed_bytes) == 0;
    const bool made_here = making && made[added];
    if (!fixed_same) ApplyRecordFixedPart(part, instance, made_here);
    if (fixed_same && l.m_layouts[now_record->layout].slots == slots) {
      const CurrentRecord now = ReadCurrentRecord(*current, p_current->state, added);
      const size_t values = ScalarValuesBytes(in.Data() + in.Position(), in.Remaining(), slots.size());
      if (now.fixed != nullptr && values == now.values_bytes &&
          std::memcmp(now.values, in.Data() + in.Position(), values) == 0) {
        read = in.Skip(values);
        continue;
      }
    }
    // The cells: those its capture found while they still are, else found slot by slot when the
    // map holds the layout's variables, else made as needed.
    RValue* const* cells = l.FoundFor(found, added, instance);
    if (cells != nullptr) {  // found for the layout its capture met: is it this record's?
      const uint64_t pair = (uint64_t(found->records[added].layout) << 32) | number;
      if (pair != compared_layouts) same_layouts = l.m_layouts[found->records[added].layout].slots == slots;
      compared_layouts = pair;
      if (!same_layouts) cells = nullptr;
    }
    if (cells == nullptr && CellsOf(instance, slots, false, l.m_cells)) cells = l.m_cells.data();
    read = ReadValues(deserializer, in, instance, cells, slots);
    if (made_here) AddMadeInstance(r_room, instance);
  }
  if (read && in.Remaining() < p_tail_bytes) read = false;
  if (!read) {
    // The instances made for records not reached go; the room keeps what was restored.
    for (size_t i = added; i < targets.size(); ++i) {
      if (!made[i]) continue;
      r_room.AddInstance(targets[i]);
      world::DestroyCleanUpOnly(targets[i]);
    }
    if (out_error) *out_error = deserializer.Failed() ? deserializer.Error() : kBroken;
    for (PendingInstanceRef& ref : deserializer.pending) RValueInitUndefined(ref.destination);
    deserializer.pending.clear();
    return false;
  }
  if (!ResolvePendingInstanceRefs(deserializer, targets) && out_error) *out_error = deserializer.Error();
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
