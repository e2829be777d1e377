// The sync test's snapshots in their in-memory form: the restore.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "runner/rollback/Rollback_Bytes.h"
#include "runner/rollback/Rollback_Instances.h"
#include "runner/rollback/Rollback_Snapshot.h"
#include "runner/rollback/Rollback_Snapshot_Form.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/World.h"

namespace rollback {

using script::RValue;
using script::ValueKind;
using world::CInstance;
using namespace snapshot_form;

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

// Reads the values at r_at of the p_size bytes from p_from on into p_cells while each is a number
// over a number (written in place: a number holds nothing to give back, and the cell keeps its
// flags word, as with a text over the same text and in the capture's told restore) or a text over
// the same text (only its kind word taken); the index of the first that is neither, or p_count.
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

// A record's values into their cells (null: made as needed), numbers over numbers and texts over
// the same texts through TakeScalars, any other through ReadIntoCell.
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
    // Value n of found cells is one TakeScalars stopped at; a made cell is tried on its own.
    RValue* cell = p_cells != nullptr ? p_cells[n] : r_instance.GetOrCreateVariable(p_slots[n]);
    if (p_cells == nullptr && cell != nullptr && TakeScalars(bytes, r_in.Size(), at, &cell, 0, 1) == 1)
      continue;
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
  size_t from = 0, to = 0;
  if (!RecordBytes(p_current, p_state.size(), p_record, from, to)) return {};
  const uint8_t* at = p_state.data() + from;
  return {at, record.fixed_bytes, at + record.values_at, to - from - record.values_at};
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
  const size_t ids_bytes = ListIdsBytes(p_count);
  const std::span<const uint8_t> list = p_current->list;
  const uint64_t capture = ListSerial(list);
  if (capture == 0 || list.size() < ids_bytes || p_list.size() < ids_bytes ||
      std::memcmp(list.data(), p_list.data(), ids_bytes) != 0)
    return 0;
  return capture;
}

}  // namespace

bool RestoreSnapshotInstances(SnapshotLayouts& r_layouts, world::CRoom& r_room,
                              platform::ByteReader& r_reader, std::span<const uint8_t> p_list,
                              int64_t p_frame, size_t p_tail_bytes, std::string* out_error,
                              const CurrentSnapshot* p_current) {
  SnapshotLayouts& l = r_layouts;
  platform::ByteReader& in = r_reader;
  // A restore the last capture began: of this state, whole, with the room's state its capture's,
  // only the tail is left; of another state, the room is partly that one's, not the current one.
  const SnapshotLayouts::BegunRestore begun = std::exchange(l.m_begun, {});
  if (begun.state != nullptr) {
    const bool this_state = begun.state == in.Data() && begun.size == in.Size();
    const uint64_t current_capture = p_current != nullptr ? ListSerial(p_current->list) : 0;
    if (this_state && begun.whole && current_capture == begun.capture && begun.block_end >= in.Position()) {
      if (!in.Seek(begun.block_end) || in.Remaining() < p_tail_bytes) {
        if (out_error) *out_error = kBroken;
        return false;
      }
      return true;
    }
    if (!this_state || current_capture != begun.capture) p_current = nullptr;
  }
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
  if (making) l.ForgetFound();
  const SnapshotLayouts::FoundCells* found = making ? nullptr : l.Found(ListSerial(p_list));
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
    const bool fixed_same =
        now_record != nullptr && now_record->offset <= p_current->state.size() &&
        now_record->fixed_bytes <= p_current->state.size() - now_record->offset &&
        SameFixedPart(p_current->state.subspan(now_record->offset, now_record->fixed_bytes),
                      {in.Data() + start, fixed_bytes});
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

}  // namespace rollback
