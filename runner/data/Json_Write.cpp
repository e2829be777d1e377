// json_stringify's text, written straight from the script values: the same text the json-c tree
// gives (json-c's plain and pretty forms, its number and string forms, the marker strings of
// Json_Convert.h), without a json-c object per value, a lock per value or a visited-set entry per
// container. A container is looked for only on the path being written (where a cycle would
// show), and in the runtime's visited set for conversions under way outside this call.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "runner/data/Ds_Containers.h"
#include "runner/data/Ds_Table.h"
#include "runner/data/Json_Convert.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script_Host.h"

namespace data {

using script::RValue;
using script::ValueKind;
using script::VVObjectBase;

namespace {

constexpr size_t kFirstCapacity = 256;
constexpr int kDoubleDigits = 17;
constexpr int kIndentWidth = 2;
const char kHexDigits[] = "0123456789abcdef";

// A text grown by doubling in a block the string value then owns.
class TextBuffer {
 public:
  TextBuffer() = default;
  ~TextBuffer() { script::RuntimeFree(m_text); }
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  void Append(const char* p_bytes, size_t p_count) {
    Reserve(p_count);
    std::memcpy(m_text + m_length, p_bytes, p_count);
    m_length += p_count;
  }
  void Append(char p_byte) {
    Reserve(1);
    m_text[m_length++] = p_byte;
  }
  void Append(const char* p_text) { Append(p_text, std::strlen(p_text)); }
  void Indent(int p_level) {
    Reserve(size_t(p_level) * kIndentWidth);
    std::memset(m_text + m_length, ' ', size_t(p_level) * kIndentWidth);
    m_length += size_t(p_level) * kIndentWidth;
  }
  // Hands the text to r_value (initialised) as a string value.
  void MoveInto(RValue* r_value) {
    Reserve(0);
    m_text[m_length] = '\0';
    script::RValueFree(r_value);
    script::RValueInitStringOwned(r_value, m_text, uint32_t(m_length));
    m_text = nullptr;
    m_length = m_capacity = 0;
  }

 private:
  // Room for p_more bytes and the terminating NUL.
  void Reserve(size_t p_more) {
    if (m_length + p_more < m_capacity) return;
    size_t capacity = m_capacity ? m_capacity : kFirstCapacity;
    while (m_length + p_more >= capacity) capacity *= 2;
    auto* grown = static_cast<char*>(script::RuntimeRealloc(m_text, capacity));
    RUNNER_ASSERT(grown, "JSON text could not grow");
    m_text = grown;
    m_capacity = capacity;
  }

  char* m_text = nullptr;
  size_t m_length = 0;
  size_t m_capacity = 0;
};

class JsonWriter {
 public:
  explicit JsonWriter(bool p_pretty) : m_pretty(p_pretty) {}

  // False when a value needs the json-c tree (a marked data-structure value).
  bool Write(const RValue& p_value) { return WriteValue(p_value, 0); }
  TextBuffer& Text() { return m_text; }

 private:
  bool WriteValue(const RValue& p_value, int p_level);
  bool WriteArray(const script::ArrayRecord* p_record, int p_level);
  bool WriteStruct(VVObjectBase* p_object, int p_level);
  bool WriteMembers(VVObjectBase* p_holder, VVObjectBase* p_object, size_t p_struct_mark, int p_level,
                    bool& r_first);
  void WriteString(const char* p_text);
  void WriteDouble(double p_value);
  void WriteInteger(int64_t p_value);

  // Before the next element or member of a container at p_level.
  void Separate(int p_level, bool& r_first) {
    if (!r_first) m_text.Append(',');
    r_first = false;
    if (!m_pretty) return;
    m_text.Append('\n');
    m_text.Indent(p_level + 1);
  }
  // After the last element or member (an empty container too: json-c's pretty form breaks the
  // line inside "[]" and "{}" as well).
  void Close(int p_level, char p_bracket) {
    if (m_pretty) {
      m_text.Append('\n');
      m_text.Indent(p_level);
    }
    m_text.Append(p_bracket);
  }
  // Whether p_container is being written already (inside itself, or by a conversion outside).
  bool IsOpen(const void* p_container) const {
    for (const void* open : m_path)
      if (open == p_container) return true;
    return script::IsInVisitedSet(p_container);
  }

  bool m_pretty;
  int m_depth = 0;
  std::vector<const void*> m_path;  // containers being written, outermost first
  std::vector<int32_t> m_written;  // slots written of each struct under way (with prototypes), innermost last
  TextBuffer m_text;
};

bool JsonWriter::WriteValue(const RValue& p_value, int p_level) {
  if (p_value.kind & kMarkBits) return false;
  // Depth counts values as the tree's writer does: the first value is 1.
  struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& r_depth) : depth(++r_depth) {}
    ~DepthGuard() { --depth; }
  } guard(m_depth);
  if (m_depth > kJsonWriteDepthLimit) {
    m_text.Append("null");
    return true;
  }
  switch (script::KindOf(p_value)) {
    case ValueKind::Real:
      if (std::isnan(p_value.val)) {
        WriteString(kJsonNanMarker);
      } else if (std::isinf(p_value.val)) {
        WriteString(p_value.val > 0 ? kJsonInfinityMarker : kJsonNegativeInfinityMarker);
      } else {
        WriteDouble(p_value.val);
      }
      return true;
    case ValueKind::String:
      WriteString(p_value.pString && p_value.pString->m_text ? p_value.pString->m_text : "");
      return true;
    case ValueKind::Array:
      return WriteArray(p_value.pArray, p_level);
    case ValueKind::Ptr: {
      if (!p_value.ptr) break;
      char text[32];
      std::snprintf(text, sizeof text, "%p", p_value.ptr);
      WriteString(text);
      return true;
    }
    case ValueKind::Object:
      if (!p_value.pObj) break;
      return WriteStruct(p_value.pObj, p_level);
    case ValueKind::Int32:
      WriteInteger(p_value.v32);
      return true;
    case ValueKind::Int64:
      switch (JsonInt64FormOf(p_value.v64)) {
        case JsonInt64Form::Integer:
          WriteInteger(p_value.v64);
          return true;
        case JsonInt64Form::Double:
          WriteDouble(double(p_value.v64));
          return true;
        case JsonInt64Form::Marker:
          WriteString(JsonInt64Marker(p_value.v64).c_str());
          return true;
      }
      return true;
    case ValueKind::Bool:
      m_text.Append(p_value.val != 0.0 ? "true" : "false");
      return true;
    case ValueKind::Ref:
      WriteString(JsonRefMarker(p_value).c_str());
      return true;
    default:
      break;  // undefined, vectors, accessors, null, iterators
  }
  m_text.Append("null");
  return true;
}

bool JsonWriter::WriteArray(const script::ArrayRecord* p_record, int p_level) {
  if (p_record && IsOpen(p_record)) {
    m_text.Append("null");
    return true;
  }
  m_text.Append('[');
  bool first = true;
  if (p_record) {
    m_path.push_back(p_record);
    for (int32_t i = 0; i < p_record->m_length; ++i) {
      Separate(p_level, first);
      if (!WriteValue(p_record->m_elements[i], p_level + 1)) return false;
    }
    m_path.pop_back();
  }
  Close(p_level, ']');
  return true;
}

bool JsonWriter::WriteStruct(VVObjectBase* p_object, int p_level) {
  if (IsOpen(p_object)) {
    m_text.Append("null");
    return true;
  }
  m_path.push_back(p_object);
  m_text.Append('{');
  bool first = true;
  // Members of the struct, then of its prototypes; a name met again keeps its first value.
  const size_t written_mark = m_written.size();
  for (VVObjectBase* holder = p_object; holder; holder = holder->m_prototype)
    if (!WriteMembers(holder, p_object, written_mark, p_level, first)) return false;
  m_written.resize(written_mark);
  m_path.pop_back();
  Close(p_level, '}');
  return true;
}

bool JsonWriter::WriteMembers(VVObjectBase* p_holder, VVObjectBase* p_object, size_t p_struct_mark,
                              int p_level, bool& r_first) {
  if (!p_holder->Variables()) return true;
  // The slots written are kept (from p_struct_mark on) to find names met again in prototypes.
  const bool own = p_holder == p_object;
  const bool keep_slots = p_object->m_prototype != nullptr;
  const size_t written_start = m_written.size();
  bool ok = true;
  p_holder->Variables()->ForEach([&](int32_t p_slot, RValue*& p_member) {
    if (!ok || p_slot == script::kStaticsMarkerSlot) return;
    if (!p_member || script::IsUnset(*p_member) || JsonIsMethodObject(*p_member)) return;
    const char* name = script::VariableNameFromSlot(p_slot);
    if (!name) return;
    if (!own) {
      for (size_t i = p_struct_mark; i < written_start; ++i)
        if (m_written[i] == p_slot) return;
    }
    if (keep_slots) m_written.push_back(p_slot);
    Separate(p_level, r_first);
    WriteString(name);
    m_text.Append(':');
    ok = WriteValue(*p_member, p_level + 1);
  });
  return ok;
}

// json-c's escapes: the two-character ones, "\/", and \u00xx below a space; other bytes as they are.
void JsonWriter::WriteString(const char* p_text) {
  m_text.Append('"');
  const char* run = p_text;
  for (const char* at = p_text; *at; ++at) {
    const auto byte = static_cast<unsigned char>(*at);
    const char* escape = nullptr;
    switch (byte) {
      case '\b':
        escape = "\\b";
        break;
      case '\n':
        escape = "\\n";
        break;
      case '\r':
        escape = "\\r";
        break;
      case '\t':
        escape = "\\t";
        break;
      case '\f':
        escape = "\\f";
        break;
      case '"':
        escape = "\\\"";
        break;
      case '\\':
        escape = "\\\\";
        break;
      case '/':
        escape = "\\/";
        break;
      default:
        if (byte >= ' ') continue;
        break;
    }
    m_text.Append(run, size_t(at - run));
    run = at + 1;
    if (escape) {
      m_text.Append(escape, 2);
    } else {
      const char code[6] = {'\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
      m_text.Append(code, sizeof code);
    }
  }
  m_text.Append(run, std::strlen(run));
  m_text.Append('"');
}

// json-c's form: printf's "%.17g" (which to_chars gives exactly, in the C locale, without
// printf's cost), and ".0" after a number that would read as an integer. Finite numbers only.
void JsonWriter::WriteDouble(double p_value) {
  char text[40];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text, p_value, std::chars_format::general, kDoubleDigits);
  const auto length = size_t(written.ptr - text);
  m_text.Append(text, length);
  const std::string_view digits(text, length);
  if (digits.find_first_of(".e") == std::string_view::npos) m_text.Append(".0", 2);
}

void JsonWriter::WriteInteger(int64_t p_value) {
  char text[24];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, p_value);
  m_text.Append(text, size_t(written.ptr - text));
}

}  // namespace

bool WriteJsonText(const RValue& p_value, bool p_pretty, RValue* r_result) {
  // One hold of the data-structure lock for the whole text (references name structures).
  platform::MutexLock lock(DsMutex());
  JsonWriter writer(p_pretty);
  if (!writer.Write(p_value)) return false;
  writer.Text().MoveInto(r_result);
  return true;
}

}  // namespace data
