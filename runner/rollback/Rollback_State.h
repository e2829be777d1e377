#pragma once
// The bytes of a rollback state: the encoding of script values (with nested arrays, structs and
// method values, numbered so that shared objects stay shared and cycles end), the record of one
// instance, the player-preferences blob, and the compare of a state's bytes with expected ones
// while they are written.
//
// Writing: little-endian, no padding. An object met again within one serializer is written as a
// Seen reference to its number; the instance whose record is being written is Self. With instance
// mapping on (a state's serializer, made from the saved instances) an instance reference is written
// as the instance's position in the saved list, and one to an instance outside the list as
// undefined.
//
// Reading goes through the bounds-checked view and changes no instance: a record is read into a
// staged record, and instance references inside values wait in the deserializer until the caller
// knows every instance of the state (ResolvePendingInstanceRefs). The first failure is kept as
// the error text and every read after it gives false; what was built by then is garbage for the
// collector. Objects made by reading are new script structs, arrays and method values.
//
// Threads: the game thread only.

#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"

namespace rollback {

// The object reference kinds that precede an array's or an object's contents.
enum class ReferenceKind : uint8_t { New = 0, Seen = 1, Self = 2, Anonymous = 3 };

// Object kind numbers of the object record.
inline constexpr int32_t kRecordStruct = 0;
inline constexpr int32_t kRecordInstance = 1;
inline constexpr int32_t kRecordMethod = 3;
inline constexpr int32_t kRecordArray = 5;
inline constexpr int32_t kRecordCurve = 11;
inline constexpr int32_t kRecordChannel = 12;
inline constexpr int32_t kRecordPoint = 13;
// The reference tag of instance references.
inline constexpr uint32_t kInstanceRefTag = 0x4000001;
// Function numbers of scripts begin here (built-ins below).
inline constexpr int32_t kScriptFunctionBase = 100000;
// Bytes of the record's fixed part before the path flag, and of the path block.
inline constexpr size_t kRecordPathFlagOffset = 180;
inline constexpr size_t kRecordPathBytes = 52;
// Bits of the flags word that a record never carries.
inline constexpr uint32_t kRecordClearedFlags = world::kInstanceInSpatialIndex | world::kInstanceOnLayer;

// Fields laid one after another into bytes claimed or checked beforehand (the fixed part of an
// instance record): one bounds check for the block instead of one a field. The state's numbers
// are the host's little-endian bytes.
static_assert(std::endian::native == std::endian::little, "rollback states are little-endian");
struct FieldCursor {
  uint8_t* at;
  template <typename T>
  void Put(T p_value) {
    std::memcpy(at, &p_value, sizeof p_value);
    at += sizeof p_value;
  }
};
struct FieldSource {
  const uint8_t* at;
  template <typename T>
  T Get() {
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
  }
};

// A growable little-endian byte writer. It may take a vector of an earlier state to write over:
// the vector's bytes and capacity are reused (a state of the same size needs no allocation and no
// clearing), and Bytes() gives exactly the bytes written.
class StateWriter {
 public:
  StateWriter() = default;
  explicit StateWriter(std::vector<uint8_t>&& r_reuse) : m_bytes(std::move(r_reuse)) {}
  void U8(uint8_t p_value) { *Room(1) = p_value; }
  void I16(int16_t p_value) { Raw(&p_value, sizeof p_value); }
  void U32(uint32_t p_value) { Raw(&p_value, sizeof p_value); }
  void I32(int32_t p_value) { Raw(&p_value, sizeof p_value); }
  void U64(uint64_t p_value) { Raw(&p_value, sizeof p_value); }
  void F32(float p_value) { Raw(&p_value, sizeof p_value); }
  void F64(double p_value) { Raw(&p_value, sizeof p_value); }
  void Text(const char* p_text);  // the bytes and one 0 byte; null writes the empty text
  void Text(const char* p_text, size_t p_length) { Raw(p_text, p_length + 1); }  // p_text[p_length] is 0
  void Raw(const void* p_bytes, size_t p_size) { std::memcpy(Room(p_size), p_bytes, p_size); }
  void PatchI32(size_t p_at, int32_t p_value);
  // Makes room for p_size more bytes at once (in capacity: nothing is cleared).
  void Reserve(size_t p_size);
  // The next p_size bytes, counted as written: the caller fills them before the next write.
  [[nodiscard]] uint8_t* Claim(size_t p_size) { return Room(p_size); }
  // Room for p_size bytes or more past those written, counted by Commit(the end written to).
  [[nodiscard]] uint8_t* Open(size_t p_size) {
    if (m_bytes.size() - m_size < p_size) Grow(p_size);
    return m_bytes.data() + m_size;
  }
  void Commit(const uint8_t* p_end) { m_size = size_t(p_end - m_bytes.data()); }
  void Rewind(size_t p_size) {  // drops what is past p_size
    m_size = p_size < m_size ? p_size : m_size;
    m_lowest_rewrite = p_size < m_lowest_rewrite ? p_size : m_lowest_rewrite;
  }
  // The lowest place written again (by a rewind or a patch) since the last call; SIZE_MAX: none.
  [[nodiscard]] size_t TakeLowestRewrite() { return std::exchange(m_lowest_rewrite, SIZE_MAX); }
  [[nodiscard]] size_t Size() const { return m_size; }
  // The bytes written so far, valid until the next write.
  [[nodiscard]] std::span<const uint8_t> Written() const { return {m_bytes.data(), m_size}; }
  [[nodiscard]] std::vector<uint8_t>& Bytes() {
    m_bytes.resize(m_size);
    return m_bytes;
  }

 private:
  uint8_t* Room(size_t p_size) {
    uint8_t* at = Open(p_size);
    m_size += p_size;
    return at;
  }
  void Grow(size_t p_size);

  std::vector<uint8_t> m_bytes;  // m_size bytes written, then room (old bytes or zeros)
  size_t m_size = 0;
  size_t m_lowest_rewrite = SIZE_MAX;
};

// Compares the bytes a writer writes with expected ones a stretch at a time, soon after they were
// written (while they are still in the cache), so that a state need not be read again whole to
// be compared. The writer is compared with one check only. Same() holds only when every byte was
// compared and found alike and both have one length; a rewind or patch below the bytes compared
// makes it false (Commit is given an end at or past the bytes written, so nothing else rewrites).
class WrittenCheck {
 public:
  explicit WrittenCheck(std::span<const uint8_t> p_expected) : m_expected(p_expected) {}
  // Compares what was written since the last compare.
  void Check(StateWriter& r_writer);
  [[nodiscard]] bool Same(const StateWriter& p_writer) const {
    return !m_differs && m_checked == p_writer.Size() && m_checked == m_expected.size();
  }

 private:
  std::span<const uint8_t> m_expected;
  size_t m_checked = 0;  // the bytes compared and found alike
  bool m_differs = false;
};

class RollbackSerializer {
 public:
  // Each instance's id maps to its position in the list (a repeated id keeps the last one). The
  // list must outlive the serializer.
  explicit RollbackSerializer(std::span<world::CInstance* const> p_instances) : m_instances(p_instances) {}
  [[nodiscard]] bool Mapping() const { return !m_instances.empty(); }
  // The first failure ("Can't serialize ..."); empty while every write succeeded.
  [[nodiscard]] const std::string& Error() const { return m_error; }
  // The position of an instance id in the list, or -1.
  [[nodiscard]] int32_t PositionOf(int32_t p_id);
  // A variable's name and its length, kept for the slots this serializer has written.
  [[nodiscard]] std::string_view NameOf(int32_t p_slot);
  // The set variables of an object, by slot ascending, written one after another: a stack shared
  // by nested objects (Entries(from) is valid until the next push).
  struct Entry {
    int32_t slot;
    script::RValue* cell;
  };
  std::vector<Entry> entries;
  // Sorts entries[p_from..] by slot.
  void SortEntries(size_t p_from);

 private:
  friend bool WriteObjectReference(RollbackSerializer&, StateWriter&, script::VVObjectBase*, const void*);
  std::span<world::CInstance* const> m_instances;
  int32_t m_next_ref = 0;
  std::unordered_map<const void*, int32_t> m_refs;
  std::unordered_map<int32_t, int32_t> m_positions;  // made at the first instance reference
  std::vector<std::string_view> m_names;             // by slot - kFirstScriptVariableSlot
  std::vector<int32_t> m_last_slots;                 // the last sorted set's slots in map order
  std::vector<uint32_t> m_last_order;                // its positions in slot order
  std::vector<Entry> m_sorted;
  std::string m_error;

  friend bool WriteRollbackValue(RollbackSerializer&, StateWriter&, script::VVObjectBase*,
                                 const script::RValue&);
};

// An instance reference that waits for its instance: a value or a struct's member to fill.
struct PendingInstanceRef {
  script::RValue* destination = nullptr;
  script::VVObjectBase* container = nullptr;  // the object holding the destination (for the barrier)
  int32_t id = 0;                             // kSelfRecord: the instance of record `record`
  int32_t record = -1;
  int32_t object_index = -1;
  bool as_reference = false;  // a reference value (kind 15) rather than an object value
};
inline constexpr int32_t kSelfRecord = -1;

class RollbackDeserializer {
 public:
  // p_ids: list position -> instance id (mapping on when not empty).
  explicit RollbackDeserializer(std::span<const int32_t> p_ids = {}) : m_ids(p_ids.begin(), p_ids.end()) {}
  [[nodiscard]] const std::string& Error() const { return m_error; }
  [[nodiscard]] bool Failed() const { return !m_error.empty(); }
  bool Fail(std::string p_error);  // keeps the first error; false
  // The slot of the variable name at p_position of an instance record. Records of one object
  // name the same variables in the same order, so the name met at that position before (a view
  // into the same bytes) is compared first, and the name table asked only when it differs.
  [[nodiscard]] int32_t RecordVariableSlot(size_t p_position, std::string_view p_name);
  // When the reader is at the name last met at p_position (and its 0), reads past it and gives
  // its slot; else -1, the reader unmoved.
  [[nodiscard]] int32_t MatchRecordName(size_t p_position, platform::ByteReader& r_reader);
  // The record being read, whose Self and id -1 references name its instance.
  int32_t current_record = -1;
  std::vector<PendingInstanceRef> pending;
  std::vector<int32_t> m_ids;
  std::unordered_map<int32_t, script::VVObjectBase*> m_objects;
  std::unordered_map<int32_t, script::ArrayRecord*> m_arrays;

 private:
  std::string m_error;
  std::vector<std::pair<std::string_view, int32_t>> m_record_names;  // by position in a record
};

// The part of an instance record before its variables, as read: its fixed fields are read from
// the state's bytes (which outlive the record) when applied, but for the two that a restore needs
// before.
struct RecordFixedPart {
  const uint8_t* fixed = nullptr;  // kRecordPathFlagOffset bytes, their length checked
  uint32_t flags = 0;
  int32_t object_index = 0;
  bool has_path = false;
  world::PathState path;
  uint16_t mouse_over = 0;
  float last_image_number = 0;
};

// One instance record as read, before it is applied to an instance.
struct StagedInstance : RecordFixedPart {
  StagedInstance() = default;
  StagedInstance(const StagedInstance&) = delete;
  StagedInstance& operator=(const StagedInstance&) = delete;
  ~StagedInstance() { Reset(); }
  // Empty again, the vectors' memory kept: the values are released.
  void Reset() {
    for (script::RValue& value : values) script::RValueFree(&value);
    slots.clear();
    values.clear();
    texts.clear();
  }

  std::vector<int32_t> slots;          // the variables, in the record's order, beside their values
  std::vector<script::RValue> values;  // reserved whole before the first is read: they never move
  // The variables that hold a text: the value at `index` stays undefined and the text is a view
  // into the state's bytes (which outlive the record), made a string only where the instance does
  // not hold that text already.
  struct Text {
    size_t index;
    uint32_t kind;  // the value's kind word as written
    std::string_view text;
  };
  std::vector<Text> texts;
};

// The staged records of a restore, kept by their owner between restores: a restore of a state
// like the last one reuses their memory. Between restores they hold no value.
class RestoreStaging {
 public:
  // The next record, empty (its memory kept); records given before do not move.
  StagedInstance& Next();
  // Every record given goes back, its values released.
  void Clear();
  [[nodiscard]] size_t Size() const { return m_used; }
  [[nodiscard]] bool Empty() const { return m_used == 0; }
  [[nodiscard]] StagedInstance& operator[](size_t p_index) { return m_records[p_index]; }
  [[nodiscard]] StagedInstance& Back() { return m_records[m_used - 1]; }
  void PopBack();

 private:
  std::deque<StagedInstance> m_records;
  size_t m_used = 0;
};

[[nodiscard]] bool WriteRollbackValue(RollbackSerializer& r_serializer, StateWriter& r_writer,
                                      script::VVObjectBase* p_self, const script::RValue& p_value);
[[nodiscard]] bool WriteInstanceRecord(RollbackSerializer& r_serializer, StateWriter& r_writer,
                                       world::CInstance& r_instance);
// The record's part before its variables (its bounding box brought up to date first), and its
// reading and applying: the object index is applied only to a new instance.
void WriteRecordFixedPart(StateWriter& r_writer, world::CInstance& r_instance);
[[nodiscard]] bool ReadRecordFixedPart(platform::ByteReader& r_reader, RecordFixedPart& r_part);
// The bytes of a fixed part without a path, and its reading from those bytes at p_record: false,
// r_part unspecified, when the record has a path.
inline constexpr size_t kPathlessFixedBytes =
    kRecordPathFlagOffset + sizeof(int32_t) + sizeof(int16_t) + sizeof(float);
[[nodiscard]] inline bool ReadPathlessFixedPart(const uint8_t* p_record, RecordFixedPart& r_part) {
  FieldSource flag{p_record + kRecordPathFlagOffset};
  if (flag.Get<int32_t>() == 1) return false;
  FieldSource field{p_record};
  r_part.fixed = p_record;
  r_part.flags = field.Get<uint32_t>();
  r_part.object_index = field.Get<int32_t>();
  r_part.has_path = false;
  r_part.mouse_over = static_cast<uint16_t>(flag.Get<int16_t>());
  r_part.last_image_number = flag.Get<float>();
  return true;
}
void ApplyRecordFixedPart(const RecordFixedPart& p_part, world::CInstance& r_instance, bool p_new_instance);
// Reads one value into r_value (which the caller owns; it is overwritten, not released). p_container
// is the collected object that holds r_value, or null.
[[nodiscard]] bool ReadRollbackValue(RollbackDeserializer& r_deserializer, platform::ByteReader& r_reader,
                                     script::VVObjectBase* p_container, script::RValue& r_value);
[[nodiscard]] bool ReadInstanceRecord(RollbackDeserializer& r_deserializer, platform::ByteReader& r_reader,
                                      StagedInstance& r_record);
// Applies a staged record to an instance: the object index only for a new instance; a number over
// a number, and a text over the same text, keep the variable's flags word. The bytes the record was
// read from must still be there (its texts point into them).
void ApplyInstanceRecord(StagedInstance& r_record, world::CInstance& r_instance, bool p_new_instance);
// A saved text into a variable: the string it holds when that is the text already (strings never
// change, so it serves as well as a copy), else a copy; the kind word as saved.
void ApplyRecordText(std::string_view p_text, uint32_t p_kind, script::RValue& r_cell);
// Fills every pending reference in the staged records, before they are applied: every instance of
// the state must exist by then. p_records: the instance of each record (for Self and id -1).
[[nodiscard]] bool ResolvePendingInstanceRefs(RollbackDeserializer& r_deserializer,
                                              std::span<world::CInstance* const> p_records);

// One value as a preferences blob (at most 800 bytes are kept by the callers that store it).
struct PlayerPrefsBlob {
  std::vector<uint8_t> data;
  bool valid = false;
};
[[nodiscard]] PlayerPrefsBlob SerializePlayerPrefs(const script::RValue& p_value, std::string* out_error);
// The value of a blob; undefined (and the error) when the blob does not decode.
void DeserializePlayerPrefs(const PlayerPrefsBlob& p_blob, script::RValue& r_value, std::string* out_error);

}  // namespace rollback
