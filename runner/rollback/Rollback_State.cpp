// Writing and reading rollback values, instance records and preferences blobs.
#include "runner/rollback/Rollback_State.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runner/rollback/Rollback_Bytes.h"
#include "runner/rollback/Rollback_Runs.h"
#include "runner/script/Script_Host.h"
#include "runner/sequence/Anim_Curve.h"
#include "runner/sequence/Sequence_Object.h"
#include "runner/world/World_Host.h"

namespace rollback {

using script::RValue;
using script::ValueKind;
using script::VVObjectBase;

namespace {

// The reader counts one level for each nested Value call and refuses level 257, so malformed input
// that nests without end fails with an error before it can exhaust the call stack.
constexpr int32_t kMaxDepth = 256;  // nesting of arrays and structs a blob may hold

// Both numbers are passed to snprintf whether or not p_format uses the second, since surplus
// arguments are ignored. Text past 159 characters is cut off.
std::string Format(const char* p_format, int32_t p_a, int32_t p_b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, p_format, p_a, p_b);
  return text;
}

// Writes a count, then each variable as its name, a 0 byte and its value. Unset variables are left
// out and the rest are sorted by slot, so the output does not depend on the map's iteration order.
bool WriteVariables(RollbackSerializer& r_serializer, StateWriter& r_writer, VVObjectBase* p_self,
                    VVObjectBase* p_object) {
  const size_t count_at = r_writer.Size();
  // The count is not known yet, so a 0 holds its place and PatchI32 overwrites it at the end. An
  // object without a variable map keeps this 0 as its real count.
  r_writer.I32(0);
  if (p_object->Variables() == nullptr) return true;
  // The variables that hold a value, by slot id ascending, pushed on the serializer's stack.
  std::vector<RollbackSerializer::Entry>& entries = r_serializer.entries;
  // The entries vector is shared by all nesting levels: this call owns the range from `from` to
  // `to`, deeper calls push above it, and the resize at the end pops it. This avoids a new vector
  // for each object.
  const size_t from = entries.size();
  p_object->Variables()->ForEach([&](int32_t p_slot, RValue*& r_cell) {
    if (r_cell != nullptr && !script::IsUnset(*r_cell)) entries.push_back({p_slot, r_cell});
  });
  const size_t to = entries.size();
  r_serializer.SortEntries(from);
  int32_t count = 0;
  bool written = true;
  for (size_t n = from; n < to; ++n) {
    // This has to be a copy: writing a nested object can push onto the same vector and reallocate
    // it, which would leave a reference dangling.
    const RollbackSerializer::Entry entry = entries[n];  // nested objects push past `to`
    const std::string_view name = r_serializer.NameOf(entry.slot);
    ++count;
    const RValue& value = *entry.cell;
    const ValueKind kind = script::KindOf(value);
    // This branch must give the same bytes as the general path, name then kind then an eight-byte
    // number, because the reader does not tell them apart. A real called "hp" takes 2 + 1 + 4 + 8
    // = 15 bytes.
    if (kind == ValueKind::Real || kind == ValueKind::Bool) {
      // The common case in one claim: the name, its 0, the kind word and the number.
      FieldCursor out{r_writer.Claim(name.size() + 1 + sizeof value.kind + sizeof value.val)};
      std::memcpy(out.at, name.data(), name.size());
      out.at += name.size();
      out.Put(uint8_t{0});
      out.Put(value.kind);
      out.Put(value.val);
      continue;
    }
    r_writer.Text(name.data(), name.size());
    if (!WriteRollbackValue(r_serializer, r_writer, p_self, value)) {
      written = false;
      break;
    }
  }
  entries.resize(from);
  r_writer.PatchI32(count_at, count);
  return written;
}

}  // namespace

namespace {

// The object record's kind of an object that is not an instance: methods, curves, channels and
// points by their own kinds, every other object as a struct of its variables.
int32_t RecordKindOf(const VVObjectBase* p_object) {
  // The specific kinds are tested first and struct is the fallback, so an object of an unlisted
  // kind is stored by its variables alone.
  if (p_object->m_kind == script::ObjectKind::ScriptRef) return kRecordMethod;
  if (p_object->m_kind == sequence::kCurveKind) return kRecordCurve;
  if (p_object->m_kind == sequence::kChannelKind) return kRecordChannel;
  if (p_object->m_kind == sequence::kPointKind) return kRecordPoint;
  return kRecordStruct;
}

// The order of these six floats is the format: ValueReader::Point reads them back in the same
// order, so both lists must change together.
void WritePoint(StateWriter& r_writer, const sequence::CCurvePoint& p_point) {
  for (float value :
       {p_point.posx, p_point.value, p_point.in_dx, p_point.in_dy, p_point.out_dx, p_point.out_dy})
    r_writer.F32(value);
}

// Points are written inline, with no reference ids and no variables of their own.
// ValueReader::Channel mirrors this layout field by field.
void WriteChannel(StateWriter& r_writer, const sequence::CAnimCurveChannel& p_channel) {
  r_writer.Text(p_channel.name.c_str());
  r_writer.I32(p_channel.type);
  r_writer.I32(p_channel.iterations);
  r_writer.I32(int32_t(p_channel.points.size()));
  for (const sequence::CCurvePoint* point : p_channel.points) WritePoint(r_writer, *point);
}

}  // namespace

// --- The writer ------------------------------------------------------------------------------------

void StateWriter::Text(const char* p_text) {
  // A null pointer is written like an empty string, as a single 0 byte, so the two cannot be told
  // apart when read.
  const char* text = p_text != nullptr ? p_text : "";
  Raw(text, std::strlen(text) + 1);
}

// Called to make room for p_size more bytes after m_size. The vector's own size runs ahead of
// m_size, which is what counts as written.
void StateWriter::Grow(size_t p_size) {
  // Growing the vector's size clears what it adds, so it grows a short step at a time within its
  // capacity, and the capacity doubles: a state written over an earlier one of about its size
  // clears little.
  constexpr size_t kLeastBytes = 256;
  constexpr size_t kStepBytes = 512;
  const size_t needed = m_size + p_size;
  // From an empty writer, a claim of 4 bytes reserves 256. Once those are used up, a claim of 8
  // needs 264 and doubles the capacity to 512.
  if (needed > m_bytes.capacity()) m_bytes.reserve(std::max({needed, m_bytes.capacity() * 2, kLeastBytes}));
  // The step is capped by the capacity, so this resize never reallocates; only the reserve above
  // can move the bytes.
  m_bytes.resize(std::min(m_bytes.capacity(), std::max(needed, m_bytes.size() + kStepBytes)));
}

// Only the capacity changes here. The vector's size and the written length stay as they are, so
// Grow still has to extend the size before bytes go in.
void StateWriter::Reserve(size_t p_size) {
  if (m_bytes.capacity() < m_size + p_size) m_bytes.reserve(m_size + p_size);
}

// p_at must be the start of four bytes that were already written. The lowest patched offset is
// remembered so that WrittenCheck can notice a change to bytes it has compared before.
void StateWriter::PatchI32(size_t p_at, int32_t p_value) {
  std::memcpy(m_bytes.data() + p_at, &p_value, sizeof p_value);
  m_lowest_rewrite = std::min(m_lowest_rewrite, p_at);
}

// Compares only the bytes added since the last call with the same range of m_expected, so repeated
// checks during a long write cost one pass in total. Once a difference is found it stays found.
void WrittenCheck::Check(StateWriter& r_writer) {
  const size_t size = r_writer.Size();
  const size_t rewritten = r_writer.TakeLowestRewrite();
  if (m_differs) return;
  // A patch below m_checked counts as a difference without looking at the value, because those
  // bytes are not compared again. A size beyond m_expected must be rejected before the memcmp,
  // which would otherwise read past its end. Output that is merely shorter than m_expected so far
  // is no difference.
  if (rewritten < m_checked || size < m_checked || size > m_expected.size() ||
      (size != m_checked && std::memcmp(r_writer.Written().data() + m_checked, m_expected.data() + m_checked,
                                        size - m_checked) != 0)) {
    m_differs = true;
    return;
  }
  m_checked = size;
}

// Turns an instance id into its index in m_instances, or -1 when it is not there. The map is built
// on the first lookup, and while it holds entries later changes to m_instances are not seen here.
int32_t RollbackSerializer::PositionOf(int32_t p_id) {
  if (m_positions.empty())
    for (size_t i = 0; i < m_instances.size(); ++i)
      if (m_instances[i] != nullptr) m_positions[m_instances[i]->id] = static_cast<int32_t>(i);
  const auto found = m_positions.find(p_id);
  return found == m_positions.end() ? -1 : found->second;
}

// Sorts only the entries from p_from to the end, so the ranges of outer objects lower on the stack
// stay untouched.
void RollbackSerializer::SortEntries(size_t p_from) {
  const auto begin = entries.begin() + std::ptrdiff_t(p_from);
  const size_t count = entries.size() - p_from;
  // Objects made alike (the instances of one object) hold their variables in the same map order:
  // the order found for the last such set is applied again without sorting.
  bool same = count == m_last_slots.size();
  // The comparison is against the slots in their unsorted order, as the variable map gave them.
  // For slots 7, 3, 5 the remembered order is 1, 2, 0, and the next object with 7, 3, 5 is
  // rearranged to 3, 5, 7 by copying alone.
  for (size_t n = 0; same && n < count; ++n) same = begin[std::ptrdiff_t(n)].slot == m_last_slots[n];
  if (same) {
    m_sorted.clear();
    // The entries go through m_sorted because writing them straight back would overwrite ones that
    // are still to be read.
    for (uint32_t at : m_last_order) m_sorted.push_back(begin[at]);
    std::copy(m_sorted.begin(), m_sorted.end(), begin);
    return;
  }
  m_last_slots.clear();
  m_last_order.clear();
  for (size_t n = 0; n < count; ++n) {
    m_last_slots.push_back(begin[std::ptrdiff_t(n)].slot);
    m_last_order.push_back(uint32_t(n));
  }
  // The order is sorted by index as well as the entries themselves, so that it can be replayed on
  // the next set with equal slots.
  std::sort(m_last_order.begin(), m_last_order.end(),
            [&](uint32_t a, uint32_t b) { return m_last_slots[a] < m_last_slots[b]; });
  std::sort(begin, entries.end(), [](const Entry& a, const Entry& b) { return a.slot < b.slot; });
}

std::string_view RollbackSerializer::NameOf(int32_t p_slot) {
  constexpr int64_t kMostCachedSlots = 1 << 20;  // past that, names are measured each time
  const int64_t at = int64_t(p_slot) - script::kFirstScriptVariableSlot;
  // Slots below the first script variable would give a negative index, and very large ones would
  // make the table huge, so both go straight to the lookup.
  if (at < 0 || at >= kMostCachedSlots) return script::VariableNameFromSlot(p_slot);
  if (size_t(at) >= m_names.size()) m_names.resize(size_t(at) + 1);
  std::string_view& name = m_names[size_t(at)];
  // A null data pointer marks a table entry that has not been filled yet.
  if (name.data() == nullptr) name = script::VariableNameFromSlot(p_slot);  // names never change
  return name;
}

// The reference before an array's or an object's contents: true when the contents follow.
bool WriteObjectReference(RollbackSerializer& r_serializer, StateWriter& r_writer, VVObjectBase* p_self,
                          const void* p_identity) {
  // The owner of the record is written as Self with no id, and it never enters m_refs. The reader
  // turns Self into a pending reference to the current record's instance.
  if (p_self != nullptr && p_identity == p_self) {
    r_writer.U8(uint8_t(ReferenceKind::Self));
    return false;
  }
  const auto found = r_serializer.m_refs.find(p_identity);
  if (found != r_serializer.m_refs.end()) {
    r_writer.U8(uint8_t(ReferenceKind::Seen));
    r_writer.I32(found->second);
    return false;
  }
  const int32_t id = r_serializer.m_next_ref++;
  // The id is registered before the caller writes the contents, so an array or struct that
  // contains itself finds its own entry and ends as Seen instead of recursing forever.
  r_serializer.m_refs.emplace(p_identity, id);
  r_writer.U8(uint8_t(ReferenceKind::New));
  r_writer.I32(id);
  return true;
}

// Writes the kind word and then a payload that depends on the kind. It returns false only for a
// kind that cannot be stored, and that failure passes up through every enclosing array and object.
bool WriteRollbackValue(RollbackSerializer& r_serializer, StateWriter& r_writer, VVObjectBase* p_self,
                        const RValue& p_value) {
  const ValueKind kind = script::KindOf(p_value);
  if (kind == ValueKind::Ref && r_serializer.Mapping()) {
    // With mapping on, a reference is stored as a position instead of an id, so it can be read
    // into instances with other ids. With instances 100 and 105 in the list, a reference to 105 is
    // written as 1.
    const int32_t position = r_serializer.PositionOf(p_value.v32);
    if (position < 0) {
      // A reference to an instance outside the list has no position, so it is stored as undefined
      // and the write carries on.
      r_writer.U32(uint32_t(ValueKind::Undefined));
      return true;
    }
    r_writer.U32(p_value.kind);
    r_writer.I32(position);
    return true;
  }
  r_writer.U32(p_value.kind);
  switch (kind) {
    case ValueKind::Real:
    case ValueKind::Bool:
      r_writer.F64(p_value.val);
      return true;
    case ValueKind::String:
      r_writer.Text(script::StringText(p_value));
      return true;
    case ValueKind::Array: {
      if (p_value.pArray == nullptr) {
        // A missing array is written as an anonymous one of length 0. Anonymous carries no id, so
        // the word after it is the length, and it reads back as an empty array.
        r_writer.U8(uint8_t(ReferenceKind::Anonymous));
        r_writer.I32(0);
        return true;
      }
      // An array is identified by its holder, so two values that share a holder are written once
      // and then referred to by id.
      if (!WriteObjectReference(r_serializer, r_writer, p_self, p_value.pArray->m_holder)) return true;
      const int32_t length = p_value.pArray->m_length;
      r_writer.I32(length);
      for (int32_t i = 0; i < length; ++i)
        if (!WriteRollbackValue(r_serializer, r_writer, p_self, p_value.pArray->m_elements[i])) return false;
      return true;
    }
    case ValueKind::Ptr:
    case ValueKind::Int64:
      r_writer.U64(uint64_t(p_value.v64));
      return true;
    case ValueKind::Undefined:
    case ValueKind::Null:
      return true;
    case ValueKind::Int32:
    case ValueKind::Ref:
      r_writer.I32(p_value.v32);
      return true;
    case ValueKind::Object:
      break;
    default: {
      char text[160];
      // The whole kind word, flags included, as a signed number.
      std::snprintf(text, sizeof text, "Can't serialize RValue with kind=%d (%s).", int32_t(p_value.kind),
                    script::KindName(p_value.kind));
      // The first failure is kept, since it names the value that stopped the write.
      if (r_serializer.m_error.empty()) r_serializer.m_error = text;
      return false;
    }
  }
  VVObjectBase* object = p_value.pObj;
  // The flag says that the object is missing: 1 means null and nothing follows, 0 means that a
  // record kind comes next.
  r_writer.I32(object == nullptr ? 1 : 0);
  if (object == nullptr) return true;
  // Instances are stored as id and object index only, never by their contents, and take no
  // reference id. The record's own instance is written as -1, so the blob does not fix its id
  // here.
  if (world::CInstance* instance = world::AsInstance(object)) {
    r_writer.I32(kRecordInstance);
    r_writer.I32(instance == p_self ? -1 : instance->id);
    r_writer.I32(instance->object_index);
    return true;
  }
  const int32_t record_kind = RecordKindOf(object);
  const bool method = record_kind == kRecordMethod;
  r_writer.I32(record_kind);
  // For Self and Seen the record ends here, without a variable count.
  if (!WriteObjectReference(r_serializer, r_writer, p_self, object)) return true;
  if (record_kind == kRecordCurve) {
    const auto& curve = static_cast<const sequence::CAnimCurve&>(*object);
    r_writer.Text(curve.name.c_str());
    r_writer.I32(int32_t(curve.channels.size()));
    r_writer.I32(curve.fromDataFile ? 1 : 0);
    for (const sequence::CAnimCurveChannel* channel : curve.channels) WriteChannel(r_writer, *channel);
  } else if (record_kind == kRecordChannel) {
    WriteChannel(r_writer, static_cast<const sequence::CAnimCurveChannel&>(*object));
  } else if (record_kind == kRecordPoint) {
    WritePoint(r_writer, static_cast<const sequence::CCurvePoint&>(*object));
  }
  // The bound self goes before the method's variables and may itself be any value, including an
  // object already seen.
  if (method) {
    const auto* ref = static_cast<const script::CScriptRef*>(object);
    r_writer.I32(script::MethodFunctionIndex(p_value));
    const bool bound = !script::IsUnset(ref->m_bound_self);
    r_writer.I32(bound ? 1 : 0);
    if (bound && !WriteRollbackValue(r_serializer, r_writer, p_self, ref->m_bound_self)) return false;
  }
  return WriteVariables(r_serializer, r_writer, p_self, object);
}

// The record's fixed part: six words, six image floats, blend and mask, 18 floats, the persistent
// word and the alarms.
static_assert(sizeof(world::CInstance::alarm) == 12 * sizeof(int32_t));
// The sum is 45 words of four bytes, or 180 bytes. A field added to the fixed part moves
// everything behind it, so this sum and kRecordPathFlagOffset must change together. The assert
// checks the total, not the order of the fields.
static_assert((6 + 6 + 2 + 18 + 1 + 12) * 4 == kRecordPathFlagOffset);

// The instance is passed both as the object and as p_self, so variables that point back to it
// become self references. The path part is not written here; WriteRecordPathPart does that
// separately.
bool WriteInstanceRecord(RollbackSerializer& r_serializer, StateWriter& r_writer,
                         world::CInstance& r_instance) {
  WriteRecordFixedPart(r_writer, r_instance);
  return WriteVariables(r_serializer, r_writer, &r_instance, &r_instance);
}

void WriteRecordFixedPart(StateWriter& r_writer, world::CInstance& r_instance) {
  PutRecordFixedPart(r_writer, r_instance);
}

void WriteRecordPathPart(StateWriter& r_writer, const world::CInstance& r_instance) {
  const world::CInstance& i = r_instance;
  r_writer.I32(1);
  if (const world::PathState* path = i.path_state) {
    r_writer.I32(path->path_index);
    for (float value : {path->path_position, path->path_positionprevious, path->path_speed, path->path_scale,
                        path->path_orientation})
      r_writer.F32(value);
    r_writer.I32(path->path_endaction);
    r_writer.F32(path->path_origin_x);
    r_writer.F32(path->path_origin_y);
    r_writer.I32(path->timeline_index);
    for (float value : {path->timeline_previous, path->timeline_position, path->timeline_speed})
      r_writer.F32(value);
  }
  // This field takes two bytes while the ones around it take four, so a reader has to step by
  // field and not by word.
  r_writer.I16(static_cast<int16_t>(i.mouse_over));
  r_writer.F32(i.last_frame_count);
}

// --- The reader ------------------------------------------------------------------------------------

int32_t RollbackDeserializer::MatchRecordName(size_t p_position, platform::ByteReader& r_reader) {
  if (p_position >= m_record_names.size()) return -1;
  const auto& [name, slot] = m_record_names[p_position];
  // At least one byte more than the name must remain, for the closing 0. Without testing that 0, a
  // remembered "hp" would also match the start of "hpmax".
  if (slot < 0 || r_reader.Remaining() <= name.size()) return -1;
  const uint8_t* at = r_reader.BytesAt(r_reader.Position(), name.size() + 1);
  if (at == nullptr || at[name.size()] != 0 || !SameBytes(at, name.data(), name.size())) return -1;
  (void)r_reader.Skip(name.size() + 1);
  return slot;
}

// Remembers the name and slot at this position for MatchRecordName to try on a later record.
// Positions that were skipped get slot -1, which matches nothing.
int32_t RollbackDeserializer::RecordVariableSlot(size_t p_position, std::string_view p_name) {
  if (p_position >= m_record_names.size()) m_record_names.resize(p_position + 1, {{}, -1});
  auto& [name, slot] = m_record_names[p_position];
  if (slot < 0 || name != p_name) {
    name = p_name;
    slot = script::VariableSlotFromName(p_name.data());  // NUL-terminated inside the view
  }
  return slot;
}

// Keeps the first error, which is nearest the cause, and always returns false so that callers can
// fail and return in one statement.
bool RollbackDeserializer::Fail(std::string p_error) {
  if (m_error.empty()) m_error = std::move(p_error);
  return false;
}

namespace {

struct ValueReader {
  RollbackDeserializer& des;
  platform::ByteReader& in;
  int32_t depth = 0;

  // Several fields can be read in a row and checked once here, as long as none of them is used
  // before the check.
  bool Short() {
    return in.Failed() ? des.Fail("Rollback state ends inside a value (malformed input?).") : true;
  }

  // A pending reference to the current record's instance, or to instance p_id.
  void Pending(RValue& r_value, VVObjectBase* p_container, int32_t p_id, int32_t p_object, bool p_reference) {
    RValueInitUndefined(&r_value);
    PendingInstanceRef ref;
    ref.destination = &r_value;
    ref.container = p_container;
    ref.id = p_id;
    ref.record = des.current_record;
    ref.object_index = p_object;
    ref.as_reference = p_reference;
    des.pending.push_back(ref);
  }

  // The reference before contents: kind, and the id for New and Seen.
  bool Reference(ReferenceKind& r_kind, int32_t& r_id) {
    const uint8_t kind = in.U8();
    if (!Short()) return false;
    if (kind > uint8_t(ReferenceKind::Anonymous))
      return des.Fail(Format("Invalid ReferenceKind %d (malformed input?).", kind));
    r_kind = ReferenceKind(kind);
    r_id = -1;
    // Only New and Seen carry an id. Self and Anonymous leave r_id at -1, and the contents or the
    // next value follow at once.
    if (r_kind == ReferenceKind::New || r_kind == ReferenceKind::Seen) r_id = in.I32();
    return Short();
  }

  bool Variables(VVObjectBase* p_object) {
    const int32_t count = in.I32();
    if (!Short()) return false;
    // The count is tested against the bytes that remain before the loop, so a corrupt count fails
    // here instead of driving a long run of reads.
    if (count < 0 || !in.Fits(uint64_t(count), 2))
      return des.Fail("Invalid variable count in rollback state.");
    for (int32_t n = 0; n < count; ++n) {
      const std::string_view name = in.TextAt(in.Position());
      if (name.data() == nullptr)
        return Short() && des.Fail("Rollback state ends inside a value (malformed input?).");
      (void)in.Skip(name.size() + 1);
      const int32_t slot = script::VariableSlotFromName(name.data());  // NUL-terminated inside the view
      RValue* cell = p_object->GetOrCreateVariable(slot);
      if (cell == nullptr) return des.Fail("Invalid variable in rollback state.");
      // The value is read into a local first, so the cell keeps its old content if the read fails
      // partway.
      RValue value;
      if (!Value(p_object, value)) return false;
      script::RValueFree(cell);
      *cell = value;  // the cell takes the value's reference
      // A pending reference made for this value still points at the local, which is about to go
      // out of scope, so it is moved to the cell. References inside nested arrays or objects have
      // destinations of their own and are left alone.
      for (PendingInstanceRef& ref : des.pending)
        if (ref.destination == &value) {
          ref.destination = cell;
          ref.container = p_object;
        }
      script::RValueWriteBarrier(p_object, value);
    }
    return true;
  }

  bool Array(VVObjectBase* p_container, RValue& r_value) {
    ReferenceKind kind;
    int32_t id;
    if (!Reference(kind, id)) return false;
    if (kind == ReferenceKind::Seen) {
      const auto found = des.m_arrays.find(id);
      if (found == des.m_arrays.end())
        return des.Fail(Format("RefID %d has no object (malformed input?).", id));
      script::RValueInitArray(&r_value, found->second);
      return true;
    }
    if (kind == ReferenceKind::Self)
      return des.Fail(Format("Invalid ReferenceKind %d (malformed input?).", 2));
    const int32_t length = in.I32();
    if (!Short()) return false;
    // Each element takes at least its four-byte kind word, so a length of 1000 needs 4000 bytes
    // left. Checking first keeps a corrupt length from allocating a huge array.
    if (length < 0 || !in.Fits(uint64_t(length), 4))
      return des.Fail("Invalid array length in rollback state.");
    script::RValueInitNewArray(&r_value, length);
    script::ArrayRecord* record = r_value.pArray;
    // Registered before the elements are read, so that an element can refer back to the array that
    // contains it.
    if (kind == ReferenceKind::New) des.m_arrays[id] = record;
    for (int32_t i = 0; i < length; ++i) {
      RValue& element = record->m_elements[i];
      // The new array's elements already hold a value, which is released before Value initialises
      // the element again.
      script::RValueFree(&element);
      if (!Value(record->m_holder, element)) return false;
      script::RValueWriteBarrier(record->m_holder, element);
    }
    return true;
  }

  bool Object(VVObjectBase* p_container, RValue& r_value) {
    const int32_t empty = in.I32();
    if (!Short()) return false;
    if (empty == 1) {  // a value without an object: no kind follows
      RValueInitObject(&r_value, nullptr);
      return true;
    }
    const int32_t object_kind = in.I32();
    if (!Short()) return false;
    if (object_kind == kRecordInstance) {
      const int32_t id = in.I32();
      const int32_t object = in.I32();
      if (!Short()) return false;
      // The instance may not be available yet, so only its id is noted. The written -1 becomes
      // kSelfRecord, meaning the instance of the record being read.
      Pending(r_value, p_container, id == -1 ? kSelfRecord : id, object, false);
      return true;
    }
    if (object_kind != kRecordStruct && object_kind != kRecordMethod && object_kind != kRecordCurve &&
        object_kind != kRecordChannel && object_kind != kRecordPoint)
      return des.Fail(Format("No idea how to create OBJECT_KIND=%d.", object_kind));
    ReferenceKind kind;
    int32_t id;
    if (!Reference(kind, id)) return false;
    if (kind == ReferenceKind::Self) {
      Pending(r_value, p_container, kSelfRecord, -1, false);
      return true;
    }
    if (kind == ReferenceKind::Seen) {
      const auto found = des.m_objects.find(id);
      if (found == des.m_objects.end())
        return des.Fail(Format("RefID %d has no object (malformed input?).", id));
      RValueInitObject(&r_value, found->second);
      return true;
    }
    if (object_kind == kRecordMethod) {
      const int32_t function = in.I32();
      const int32_t bound = in.I32();
      if (!Short()) return false;
      script::RValueInitFunctionMethod(&r_value, function, nullptr);
      // Registered before the bound self and the variables, since either may refer back to this
      // method.
      if (kind == ReferenceKind::New) des.m_objects[id] = r_value.pObj;
      auto* method = static_cast<script::CScriptRef*>(r_value.pObj);
      if (bound == 1) {
        if (!Value(method, method->m_bound_self)) return false;
        script::RValueWriteBarrier(method, method->m_bound_self);
      } else {
        RValueInitUnset(&method->m_bound_self);
      }
      return Variables(method);
    }
    if (object_kind == kRecordCurve || object_kind == kRecordChannel || object_kind == kRecordPoint) {
      VVObjectBase* made = CurveObject(object_kind);
      if (made == nullptr) return false;
      RValueInitObject(&r_value, made);
      if (p_container != nullptr) script::GCWriteBarrier(p_container, made);
      // The curve data is already read at this point, which is fine because it holds no
      // references. The variables that follow can hold them, so the id is registered before they
      // are read.
      if (kind == ReferenceKind::New) des.m_objects[id] = made;
      return Variables(made);
    }
    script::CreateStructValue(&r_value);
    if (kind == ReferenceKind::New) des.m_objects[id] = r_value.pObj;
    return Variables(r_value.pObj);
  }

  sequence::CCurvePoint* Point() {
    auto* point = new sequence::CCurvePoint();
    for (float* field :
         {&point->posx, &point->value, &point->in_dx, &point->in_dy, &point->out_dx, &point->out_dy})
      *field = in.F32();
    return point;
  }

  // A name inside the view, or null (and the failure) when it breaks off.
  const char* Name() {
    const std::string_view name = in.TextAt(in.Position());
    if (name.data() == nullptr) {
      (void)des.Fail("Rollback state ends inside a value (malformed input?).");
      return nullptr;
    }
    (void)in.Skip(name.size() + 1);
    return name.data();
  }

  sequence::CAnimCurveChannel* Channel() {
    const char* name = Name();
    if (name == nullptr) return nullptr;
    auto* channel = new sequence::CAnimCurveChannel();
    channel->name = name;
    // Whether there is a name is not stored, so it is derived from the text: an empty name counts
    // as none.
    channel->has_name = *name != 0;
    channel->type = in.I32();
    channel->iterations = in.I32();
    const int32_t count = in.I32();
    if (!Short()) return nullptr;
    // Six floats of four bytes, as WritePoint writes them.
    constexpr size_t kPointBytes = 24;
    if (count < 0 || !in.Fits(uint64_t(count), kPointBytes)) {
      (void)des.Fail("Invalid point count in rollback state (malformed input?).");
      return nullptr;
    }
    std::vector<sequence::CCurvePoint*> points;
    for (int32_t i = 0; i < count; ++i) points.push_back(Point());
    channel->SetPoints(std::move(points));
    return Short() ? channel : nullptr;
  }

  // A new curve (registered, as the curve built-ins make them), channel or point read whole.
  VVObjectBase* CurveObject(int32_t p_kind) {
    if (p_kind == kRecordPoint) {
      sequence::CCurvePoint* point = Point();
      return Short() ? point : nullptr;
    }
    if (p_kind == kRecordChannel) return Channel();
    const char* name = Name();
    if (name == nullptr) return nullptr;
    const std::string curve_name = name;
    const int32_t count = in.I32();
    const int32_t flag = in.I32();
    if (!Short()) return nullptr;
    // The closing 0 of an empty name plus three four-byte numbers: 1 + 12 = 13, the least a
    // channel can take.
    constexpr size_t kChannelBytes = 13;  // an empty name and three numbers
    if (count < 0 || !in.Fits(uint64_t(count), kChannelBytes)) {
      (void)des.Fail("Invalid channel count in rollback state (malformed input?).");
      return nullptr;
    }
    std::vector<sequence::CAnimCurveChannel*> channels;
    for (int32_t i = 0; i < count; ++i) {
      sequence::CAnimCurveChannel* channel = Channel();
      if (channel == nullptr) return nullptr;
      channels.push_back(channel);
    }
    // The curve is created only after all its channels have been read, so input that breaks off
    // earlier leaves no half-built curve registered.
    sequence::CAnimCurve* curve = sequence::Curves().CreateCurve();
    if (curve == nullptr) {
      (void)des.Fail("Rollback state's curve could not be made.");
      return nullptr;
    }
    curve->name = curve_name;
    curve->has_name = !curve_name.empty();
    curve->fromDataFile = flag != 0;
    curve->SetChannels(std::move(channels));
    return curve;
  }

  // Entry point for every nested value. It sets r_value to undefined first, so it is initialised
  // even when the read fails, and stops at once if an earlier read has failed.
  bool Value(VVObjectBase* p_container, RValue& r_value) {
    RValueInitUndefined(&r_value);
    if (des.Failed()) return false;
    if (++depth > kMaxDepth) return des.Fail("Rollback state nests too deeply (malformed input?).");
    const bool read = ValueBody(p_container, r_value);
    --depth;
    return read;
  }

  bool ValueBody(VVObjectBase* p_container, RValue& r_value) {
    const uint32_t word = in.U32();
    if (!Short()) return false;
    // The switch looks at the kind without its flag bits, while the whole word is kept for
    // r_value.kind.
    switch (ValueKind(word & script::kKindMask)) {
      case ValueKind::Real:
      case ValueKind::Bool:
        r_value.val = in.F64();
        break;
      case ValueKind::String: {
        const std::string_view text = in.TextAt(in.Position());
        if (text.data() == nullptr)
          return Short() && des.Fail("Rollback state ends inside a value (malformed input?).");
        (void)in.Skip(text.size() + 1);
        script::RValueInitStringCopy(&r_value, text.data(), text.size());
        // The initialiser sets a kind of its own, so the stored word, flags included, is put back
        // afterwards.
        r_value.kind = word;
        return true;
      }
      case ValueKind::Array:
        if (!Array(p_container, r_value)) return false;
        r_value.kind = word;
        return true;
      case ValueKind::Ptr:
      case ValueKind::Int64:
        r_value.v64 = in.I64();
        break;
      case ValueKind::Undefined:
      case ValueKind::Null:
        break;
      case ValueKind::Object:
        // Unlike the other kinds, the stored word is not put back: a pending instance must stay
        // undefined until it is resolved, and the other paths have set the kind themselves.
        if (!Object(p_container, r_value)) return false;
        return true;
      case ValueKind::Int32:
        // v32 covers only part of the eight-byte payload, so the whole is cleared first and no
        // stale bits remain beside the number.
        r_value.v64 = 0;
        r_value.v32 = in.I32();
        break;
      case ValueKind::Ref: {
        const int32_t at = in.I32();
        if (!Short()) return false;
        // An empty m_ids means that the stored number is the id itself. Otherwise it is a
        // position: with ids 200 and 205, a stored 1 becomes a reference to 205. The blob must
        // have been written with mapping in the same state.
        if (!des.m_ids.empty()) {
          if (at < 0 || size_t(at) >= des.m_ids.size())
            return des.Fail(
                Format("Instance mapping is enabled but we tried to deserialise an out of range index. %d is "
                       "not in [0, %d].",
                       at, int32_t(des.m_ids.size())));
          script::RValueInitRef(&r_value, kInstanceRefTag, des.m_ids[size_t(at)]);
        } else {
          script::RValueInitRef(&r_value, kInstanceRefTag, at);
        }
        return true;
      }
      default:
        return des.Fail("Invalid RValue in deserialisation.");
    }
    r_value.kind = word;
    return Short();
  }
};

}  // namespace

// Each call starts a new depth count, while reference ids, pending references and the error live
// in r_deserializer and carry over between calls. r_value must stay in place while a pending
// reference points at it.
bool ReadRollbackValue(RollbackDeserializer& r_deserializer, platform::ByteReader& r_reader,
                       VVObjectBase* p_container, RValue& r_value) {
  ValueReader reader{r_deserializer, r_reader};
  return reader.Value(p_container, r_value);
}

}  // namespace rollback
