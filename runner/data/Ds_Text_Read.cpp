// Reading the data-structure text form. Values are parsed into a staging list first and stored
// into the container only when the whole text has been read, so a refused text changes nothing.
#include <cstring>
#include <vector>

#include "runner/data/Ds_Containers.h"
#include "runner/data/Ds_Grid.h"
#include "runner/data/Ds_Sequence.h"
#include "runner/data/Ds_Table.h"
#include "runner/data/Ds_Text.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

using script::RValueFree;
using script::ValueKind;

namespace {

// How values (and arrays within them) are laid out: by the legacy flag, or by the version.
enum class ReadMode {
  Legacy,  // kind, a real and a string: the value becomes that string
  First,   // versions x01: arrays of two levels
  Second,  // versions x02: one-level arrays marked by a row count of 1
  Third,   // versions x03: arrays nested to any depth
};

// Every value record holds at least its 4-byte kind: a count above Remaining() / 4 is forged.
constexpr int64_t kSmallestRecord = 4;

// Values parsed and not yet stored; released unless committed.
class Staging {
 public:
  Staging() = default;
  ~Staging() {
    for (RValue& value : m_values) RValueFree(&value);
  }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  RValue& Next() {
    RValue value;
    script::RValueInitUndefined(&value);
    m_values.push_back(value);
    return m_values.back();
  }
  [[nodiscard]] const std::vector<RValue>& Values() const { return m_values; }

 private:
  std::vector<RValue> m_values;
};

class ValueReader {
 public:
  ValueReader(CMemoryStream& p_stream, ReadMode p_mode) : m_stream(p_stream), m_mode(p_mode) {}

  // Reads one value record into r_value (undefined on entry); false refuses the text.
  bool Read(RValue* r_value, int32_t p_depth = 0) {
    if (p_depth > kMaxReadDepth) return false;
    int32_t kind = m_stream.ReadInt32();
    if (m_stream.Overrun()) return false;
    switch (m_mode) {
      case ReadMode::Legacy:
        return ReadLegacy(r_value);
      case ReadMode::First:
        return ReadFirst(r_value, kind, p_depth);
      case ReadMode::Second:
      case ReadMode::Third:
        return ReadLater(r_value, kind, p_depth);
    }
    return false;
  }

  // A count read from the text that must be covered by the bytes left.
  bool Count(int32_t* out_count) {
    int32_t count = m_stream.ReadInt32();
    if (m_stream.Overrun() || count < 0 || count > m_stream.Remaining() / kSmallestRecord) return false;
    *out_count = count;
    return true;
  }

 private:
  bool ReadString(RValue* r_value) {
    int32_t length = m_stream.ReadInt32();
    if (m_stream.Overrun() || length < 0 || length > m_stream.Remaining()) return false;
    script::RValueInitStringCopy(
        r_value, reinterpret_cast<const char*>(m_stream.Data() + m_stream.Position()), size_t(length));
    m_stream.Seek(length, 1);
    return true;
  }

  bool ReadLegacy(RValue* r_value) {
    (void)m_stream.ReadReal();
    return ReadString(r_value) && !m_stream.Overrun();
  }

  // An array of p_count elements, each read by p_element.
  template <typename Element>
  bool ReadArray(RValue* r_value, int32_t p_count, Element&& p_element) {
    script::RValueInitNewArray(r_value, p_count);
    for (int32_t i = 0; i < p_count; ++i) {
      RValue element;
      script::RValueInitUndefined(&element);
      bool read = p_element(&element);
      script::ArraySetElementNoCopy(r_value, &element, nullptr, i);
      RValueFree(&element);
      if (!read) return false;
    }
    return true;
  }

  bool ReadFirst(RValue* r_value, int32_t p_kind, int32_t p_depth) {
    switch (ValueKind(p_kind)) {
      case ValueKind::Real:
        script::RValueInitReal(r_value, m_stream.ReadReal());
        return !m_stream.Overrun();
      case ValueKind::String:
        return ReadString(r_value);
      case ValueKind::Array: {
        int32_t rows;
        return Count(&rows) && ReadRows(r_value, rows, p_depth);
      }
      case ValueKind::Ptr:
      case ValueKind::Undefined:
      case ValueKind::Int32:
      case ValueKind::Int64:
      case ValueKind::Null:
      case ValueKind::Bool:
      case ValueKind::Ref:
        // The kind stays with a zero payload.
        r_value->v64 = 0;
        r_value->kind = uint32_t(p_kind);
        return true;
      default:
        // Kinds whose zero payload is no valid value (a struct or method) become undefined.
        return true;
    }
  }

  bool ReadLater(RValue* r_value, int32_t p_kind, int32_t p_depth) {
    switch (ValueKind(p_kind)) {
      case ValueKind::Real:
        script::RValueInitReal(r_value, m_stream.ReadReal());
        return !m_stream.Overrun();
      case ValueKind::Bool:
        script::RValueInitReal(r_value, m_stream.ReadReal());
        r_value->kind = uint32_t(ValueKind::Bool);
        return !m_stream.Overrun();
      case ValueKind::String:
        return ReadString(r_value);
      case ValueKind::Ptr:
      case ValueKind::Int64:
      case ValueKind::Ref: {
        int64_t payload = m_stream.ReadInt64();
        r_value->v64 = payload;
        r_value->kind = uint32_t(p_kind);
        return !m_stream.Overrun();
      }
      case ValueKind::Int32:
        script::RValueInitInt32(r_value, m_stream.ReadInt32());
        return !m_stream.Overrun();
      case ValueKind::Undefined:
        return true;
      case ValueKind::Array:
        return ReadLaterArray(r_value, p_depth);
      default:
        platform::DebugConsole().Output("Attempting to ReadValue for unsupported type %d\n", p_kind);
        return true;
    }
  }

  bool ReadLaterArray(RValue* r_value, int32_t p_depth) {
    int32_t count;
    if (!Count(&count)) return false;
    auto element = [&](RValue* p_element) { return Read(p_element, p_depth + 1); };
    if (m_mode == ReadMode::Third) return ReadArray(r_value, count, element);
    if (count == 1) {
      int32_t length;
      if (!Count(&length)) return false;
      return ReadArray(r_value, length, element);
    }
    return ReadRows(r_value, count, p_depth);
  }

  // An array of p_rows arrays, each its length followed by its elements (two levels).
  bool ReadRows(RValue* r_value, int32_t p_rows, int32_t p_depth) {
    return ReadArray(r_value, p_rows, [&](RValue* p_row) {
      int32_t length;
      if (!Count(&length)) return false;
      return ReadArray(p_row, length, [&](RValue* p_element) { return Read(p_element, p_depth + 2); });
    });
  }

  CMemoryStream& m_stream;
  ReadMode m_mode;
};

// The version's mode, or false when the version is not one of the container's three.
bool ModeOf(int32_t p_version, int32_t p_base, bool p_legacy, ReadMode* out_mode) {
  if (p_version < p_base + 1 || p_version > p_base + 3) return false;
  if (p_legacy)
    *out_mode = ReadMode::Legacy;
  else
    *out_mode = p_version == p_base + 1   ? ReadMode::First
                : p_version == p_base + 2 ? ReadMode::Second
                                          : ReadMode::Third;
  return true;
}

bool Refuse(const char* p_what) {
  platform::DebugConsole().OutputError(
      "%s read refused: the text is cut short or holds a count past its end\n", p_what);
  return false;
}

// Reads p_count values into p_staging.
bool ReadValues(ValueReader& p_reader, Staging& p_staging, int32_t p_count) {
  for (int32_t i = 0; i < p_count; ++i)
    if (!p_reader.Read(&p_staging.Next())) return false;
  return true;
}

// Stores copies of the staged values from p_first into the slots, under the container's proxy.
template <typename Container>
void Commit(Container* p_container, RValue* p_slots, const Staging& p_staging, size_t p_first,
            size_t p_count) {
  for (size_t i = 0; i < p_count; ++i) p_container->NoteValue(p_staging.Values()[p_first + i]);
  StoreScope scope(p_container->Proxy());
  for (size_t i = 0; i < p_count; ++i) {
    RValueFree(&p_slots[i]);
    script::RValueCopyConstruct(&p_slots[i], &p_staging.Values()[p_first + i]);
  }
}

// Opens the text: the stream, the version check and the mode.
struct Opened {
  CMemoryStream stream;
  ReadMode mode = ReadMode::Third;
  bool ok = false;
};

void Open(Opened* p_opened, const char* p_text, int32_t p_base, bool p_legacy) {
  p_opened->stream.FromHex(p_text);
  int32_t version = p_opened->stream.ReadInt32();
  p_opened->ok = !p_opened->stream.Overrun() && ModeOf(version, p_base, p_legacy, &p_opened->mode);
}

}  // namespace

namespace {

// Lists and stacks: a count, then that many values into storage of exactly that size.
template <typename Container>
bool ReadCounted(Container* p_container, const char* p_text, int32_t p_base, bool p_legacy,
                 const char* p_what) {
  Opened opened;
  Open(&opened, p_text, p_base, p_legacy);
  if (!opened.ok) return false;
  ValueReader reader(opened.stream, opened.mode);
  Staging staging;
  int32_t count;
  if (!reader.Count(&count) || !ReadValues(reader, staging, count)) return Refuse(p_what);
  RValue* slots = p_container->ResetForRead(count);
  if (!slots && count > 0) return false;  // storage refused (reported)
  Commit(p_container, slots, staging, 0, size_t(count));
  return true;
}

}  // namespace

bool ReadList(CDS_List* p_list, const char* p_text, bool p_legacy) {
  return ReadCounted(p_list, p_text, 300, p_legacy, "ds_list");
}

bool ReadStack(CDS_Stack* p_stack, const char* p_text, bool p_legacy) {
  return ReadCounted(p_stack, p_text, 100, p_legacy, "ds_stack");
}

bool ReadQueue(CDS_Queue* p_queue, const char* p_text, bool p_legacy) {
  Opened opened;
  Open(&opened, p_text, 200, p_legacy);
  if (!opened.ok) return false;
  ValueReader reader(opened.stream, opened.mode);
  Staging staging;
  int32_t tail = opened.stream.ReadInt32();
  int32_t head = opened.stream.ReadInt32();
  int32_t count;
  // Head and tail must lie inside the slots, head not after tail.
  if (!reader.Count(&count) || head < 0 || head > tail || tail > count || !ReadValues(reader, staging, count))
    return Refuse("ds_queue");
  RValue* slots = p_queue->ResetForRead(tail, head, count);
  if (!slots && count > 0) return false;  // storage refused (reported)
  Commit(p_queue, slots, staging, 0, size_t(count));
  return true;
}

bool ReadPriority(CDS_Priority* p_priority, const char* p_text, bool p_legacy) {
  Opened opened;
  Open(&opened, p_text, 500, p_legacy);
  if (!opened.ok) return false;
  ValueReader reader(opened.stream, opened.mode);
  Staging staging;
  int32_t count;
  if (!reader.Count(&count) || count > opened.stream.Remaining() / (2 * kSmallestRecord) ||
      !ReadValues(reader, staging, 2 * count))
    return Refuse("ds_priority");
  RValue* priorities = nullptr;
  RValue* values = p_priority->ResetForRead(count, &priorities);
  if (!values && count > 0) return false;  // storage refused (reported)
  Commit(p_priority, priorities, staging, 0, size_t(count));
  Commit(p_priority, values, staging, size_t(count), size_t(count));
  return true;
}

bool ReadGrid(CDS_Grid* p_grid, const char* p_text, bool p_legacy) {
  Opened opened;
  Open(&opened, p_text, 600, p_legacy);
  if (!opened.ok) return false;
  ValueReader reader(opened.stream, opened.mode);
  Staging staging;
  int32_t width = opened.stream.ReadInt32();
  int32_t height = opened.stream.ReadInt32();
  int64_t cells = width > 0 && height > 0 ? int64_t(width) * height : 0;
  if (opened.stream.Overrun() || cells > opened.stream.Remaining() / kSmallestRecord ||
      !ReadValues(reader, staging, int32_t(cells)))
    return Refuse("ds_grid");
  p_grid->SetSize(width, height);
  size_t next = 0;
  for (int32_t x = 0; x < width && cells; ++x)
    for (int32_t y = 0; y < height; ++y) p_grid->StoreCell(x, y, staging.Values()[next++]);
  return true;
}

namespace {

// The older map form: entries "f:key<sep>value" separated by ',' or ':', keys and values as hex.
class EntryListReader {
 public:
  explicit EntryListReader(const char* p_text) : m_text(p_text) {}

  bool ReadInto(CDS_Map* p_map) {
    Staging staging;
    while (*m_text) {
      int flag = *m_text - '0';
      if (flag < 0 || flag > 3 || m_text[1] != ':') return false;
      m_text += 2;
      RValue& key = staging.Next();
      if (!ReadField(&key, (flag & 1) != 0)) return false;
      if (*m_text != ',' && *m_text != ':') return false;
      ++m_text;
      RValue& value = staging.Next();
      if (!ReadField(&value, (flag & 2) != 0)) return false;
      if (*m_text == ',' || *m_text == ':') ++m_text;
    }
    const std::vector<RValue>& values = staging.Values();
    for (size_t i = 0; i + 1 < values.size(); i += 2) p_map->AppendUnchecked(values[i], values[i + 1]);
    return true;
  }

 private:
  // A field runs to the next ',' or ':' or the end: a string's bytes, or a real's bytes most
  // significant first.
  bool ReadField(RValue* r_value, bool p_string) {
    size_t length = std::strcspn(m_text, ",:");
    if (length % 2 != 0) return false;
    std::vector<unsigned char> bytes(length / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
      int high = HexUpper(m_text[2 * i]);
      int low = HexUpper(m_text[2 * i + 1]);
      if (high < 0 || low < 0) return false;
      bytes[i] = static_cast<unsigned char>(high << 4 | low);
    }
    m_text += length;
    if (p_string) {
      script::RValueInitStringCopy(r_value, reinterpret_cast<const char*>(bytes.data()), bytes.size());
      return true;
    }
    if (bytes.size() > 8) return false;
    uint64_t bits = 0;
    for (size_t i = 0; i < 8; ++i) bits = bits << 8 | (i < bytes.size() ? bytes[i] : 0);
    double real;
    std::memcpy(&real, &bits, sizeof(real));
    script::RValueInitReal(r_value, real);
    return true;
  }

  static int HexUpper(char p_char) {
    if (p_char >= '0' && p_char <= '9') return p_char - '0';
    if (p_char >= 'A' && p_char <= 'F') return p_char - 'A' + 10;
    return -1;
  }

  const char* m_text;
};

}  // namespace

bool ReadMap(CDS_Map* p_map, const char* p_text) {
  p_map->Clear();
  if (!p_text || std::strlen(p_text) < 2) return false;
  if (p_text[1] == ':') return EntryListReader(p_text).ReadInto(p_map) || Refuse("ds_map");
  Opened opened;
  Open(&opened, p_text, 400, false);
  if (!opened.ok) return false;
  ValueReader reader(opened.stream, opened.mode);
  Staging staging;
  int32_t count;
  if (!reader.Count(&count) || count > opened.stream.Remaining() / (2 * kSmallestRecord) ||
      !ReadValues(reader, staging, 2 * count))
    return Refuse("ds_map");
  const std::vector<RValue>& values = staging.Values();
  for (size_t i = 0; i + 1 < values.size(); i += 2) p_map->Add(values[i], values[i + 1]);
  return true;
}

}  // namespace data
