/*
 * Renders script values as text into growing heap blocks. A rendering starts at a triple (write
 * position, block start, capacity), and AppendValueText picks the form by kind: arrays come back
 * to it for each element, structs run their script's toString and take its string. The visited
 * set, quoting depth and nesting count live in the shared script state, so a rendering started
 * from inside a toString continues with the same cycle and depth limits. TextBuffer is a separate
 * accumulator that renders a value into a temporary triple and then copies the finished text.
 */
#include "runner/script/Value_Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runner/platform/Platform.h"
#include "runner/script/Array_Record.h"
#include "runner/script/Error_Report.h"
#include "runner/script/Object_Base.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/String_Record.h"
#include "runner/script/Value_Convert.h"
#include "runner/script/Value_Hooks.h"
#include "runner/script/Value_Temp.h"
#include "runner/script/Variable_Names.h"

namespace script {

namespace {

TextFormState& Forms() {
  return ScriptSystem::State().values.text;
}

constexpr int32_t kVisitedInitialCapacity = 10;
constexpr uint64_t kMaxTextBufferSize = 0x7FFFFFFF;
constexpr size_t kDebugMessageSize = 1024;
constexpr double kTextTwoTo63 = 9223372036854775808.0;
// "%.2f" of the largest double: 309 integer digits, the point, two decimals, a sign.
constexpr size_t kValueTextSize = 352;

// Makes room for p_length more bytes and the terminator; p_extra more when the block grows.
bool MakeRoom(char*& r_position, char*& r_start, size_t& r_capacity, size_t p_length, size_t p_extra) {
  // The used length is taken before reallocating, because the block may move and the position must
  // be rebuilt from it. With 250 of 256 bytes used, 10 more need 261, so the capacity doubles to
  // 512. On failure the three variables stay as they were.
  size_t used = r_start ? size_t(r_position - r_start) : 0;
  size_t needed = used + p_length + 1;
  if (r_start && needed <= r_capacity) return true;
  size_t capacity = std::max(r_capacity * 2, needed + p_extra);
  auto* block = static_cast<char*>(RuntimeRealloc(r_start, capacity));
  if (!block) return false;
  r_start = block;
  r_position = block + used;
  r_capacity = capacity;
  return true;
}

void AppendBytes(char*& r_position, char*& r_start, size_t& r_capacity, const char* p_bytes, size_t p_length,
                 size_t p_extra = 0) {
  // p_bytes must not point into the block itself, which may move here. Without memory the piece is
  // dropped and the triple is unchanged.
  if (!MakeRoom(r_position, r_start, r_capacity, p_length, p_extra)) return;
  std::memcpy(r_position, p_bytes, p_length);
  r_position += p_length;
  *r_position = '\0';
}

// The triple of one rendering, passed down the container levels.
struct Triple {
  // References to the caller's own variables: when a nested container makes the block move, every
  // outer level sees the new addresses at once.
  char*& position;
  char*& start;
  size_t& capacity;

  void Append(const char* p_bytes, size_t p_length) {
    AppendBytes(position, start, capacity, p_bytes, p_length);
  }
  void Append(const char* p_text) { Append(p_text, std::strlen(p_text)); }
};

// Counts container levels for a scope.
class NestingScope {
 public:
  NestingScope() { ++Forms().nesting; }
  // Also runs when a toString throws, so the shared count returns to its earlier value.
  ~NestingScope() { --Forms().nesting; }
  NestingScope(const NestingScope&) = delete;
  NestingScope& operator=(const NestingScope&) = delete;
};

void AppendValueText(Triple& r_out, const RValue& p_value);

// 3.0 gives "3", 2.5 gives "2.50" and 1e20, too large for int64, gives "100000000000000000000.00".
// The range is tested before the cast, which is undefined outside it; 2^63 itself is excluded
// because the largest int64 is one less.
void AppendNumber(Triple& r_out, double p_value) {
  if (std::isnan(p_value)) return r_out.Append("NaN");
  if (std::isinf(p_value)) return r_out.Append(p_value > 0 ? "inf" : "-inf");
  char text[kValueTextSize];
  std::to_chars_result written;
  // Integral values that fit 64 bits print as integers; everything else with two decimals.
  if (p_value >= -kTextTwoTo63 && p_value < kTextTwoTo63 && std::trunc(p_value) == p_value)
    written = std::to_chars(text, text + sizeof text, static_cast<int64_t>(p_value));
  else
    written = std::to_chars(text, text + sizeof text, p_value, std::chars_format::fixed, 2);
  r_out.Append(text, size_t(written.ptr - text));
}

void AppendInteger(Triple& r_out, int64_t p_value) {
  char text[24];
  auto written = std::to_chars(text, text + sizeof text, p_value);
  r_out.Append(text, size_t(written.ptr - text));
}

// The pointer as 16 upper-case hexadecimal digits.
void AppendPointer(Triple& r_out, const void* p_pointer) {
  if (!p_pointer) return r_out.Append("null");
  auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p_pointer));
  char text[16];
  for (int i = 15; i >= 0; --i, bits >>= 4) text[i] = "0123456789ABCDEF"[bits & 0xF];
  r_out.Append(text, sizeof text);
}

void AppendRef(Triple& r_out, const RValue& p_value) {
  uint32_t tag = RefTag(p_value);
  int32_t index = RefIndex(p_value);
  r_out.Append("ref ");
  r_out.Append(RefTypeName(tag));
  r_out.Append(" ");
  // An asset is shown by its name; a negative index, a tag of another sort or an asset without a
  // name falls through to the number.
  if (IsAssetTag(tag) && index >= 0)
    if (const char* name = AssetGetName(index, int32_t(tag & 0xFFFFFF))) return r_out.Append(name);
  AppendInteger(r_out, index);
}

void AppendString(Triple& r_out, const RValue& p_value) {
  if (!p_value.pString || !p_value.pString->m_text) return;
  // A string rendered on its own is plain; inside an array it is quoted, so the values 1 and "a"
  // give [ 1,"a" ].
  bool quoted = Forms().quoting_depth > 0;
  if (quoted) r_out.Append("\"");
  r_out.Append(p_value.pString->m_text, p_value.pString->Length());
  if (quoted) r_out.Append("\"");
}

void AppendArray(Triple& r_out, const RValue& p_value) {
  ArrayRecord* record = p_value.pArray;
  // An array value without a record is an empty array.
  if (!record) return r_out.Append("[  ]");
  // The test must come before the scope below, or the array would find itself. A hit means the
  // array is being rendered further out, and descending again would not end.
  if (IsInVisitedSet(record)) return r_out.Append("\"Warning: recursive array found\"");
  VisitedScope visit(record);
  QuotingDepthScope quoting(Forms().quoting_depth + 1);
  r_out.Append("[ ");
  // The length is read again each time: a struct's toString may change the array.
  for (int32_t i = 0; i < record->m_length; ++i) {
    if (i > 0) r_out.Append(",");
    // One temporary per round, released even if rendering the element throws.
    ScopedRValue element;
    // Read mode leaves the value itself unchanged.
    if (ArrayIndexAccess(element.Get(), const_cast<RValue*>(&p_value), nullptr, i, false, false))
      AppendValueText(r_out, element.Value());
  }
  r_out.Append(" ]");
}

// The member "toString" of p_object or of its prototype chain; null when none is set.
const RValue* FindToStringMember(VVObjectBase* p_object) {
  // A negative slot ends the search before any object is visited. Otherwise the nearest object
  // with a set member wins; an unset one counts as absent and the walk goes on to the prototype.
  // The result points at the object's own member, so it must not be kept across a script call.
  int32_t slot = VariableSlotLookup("toString");
  if (slot < 0) return nullptr;
  for (VVObjectBase* object = p_object; object; object = object->m_prototype) {
    const RValue* member = nullptr;
    if (object->m_slots)
      member = uint32_t(slot) < object->SlotCount() ? &object->m_slots[slot] : nullptr;
    else
      member = object->FindVariable(slot);
    if (member && !IsUnset(*member)) return member;
  }
  return nullptr;
}

bool IsScriptRefMember(const RValue& p_value) {
  return IsKind(p_value, ValueKind::Object) && p_value.pObj && p_value.pObj->m_kind == ObjectKind::ScriptRef;
}

void AppendStruct(Triple& r_out, const RValue& p_value) {
  VVObjectBase* object = p_value.pObj;
  if (!object) return r_out.Append("null");
  if (IsInVisitedSet(object)) return r_out.Append("\"Warning: recursive struct found\"");
  VisitedScope visit(object);
  const RValue* member = FindToStringMember(object);
  // A struct without a script toString adds no text at all.
  if (!member || !IsScriptRefMember(*member)) return;
  ScopedRValue method;
  RValueAssign(method.Get(), member);  // the call may overwrite the member
  ScopedRValue result;
  {
    // Strings that the script renders during the call are texts of their own, so an enclosing
    // array's quoting is switched off until it returns. The result is likewise appended without
    // quotes, and a result that is not a string is ignored.
    QuotingDepthScope quoting(0);
    InvokeMethodValue(object, object, result.Get(), method.Value(), 0, nullptr);
  }
  if (IsKind(result.Value(), ValueKind::String) && result.Value().pString && result.Value().pString->m_text)
    r_out.Append(result.Value().pString->m_text, result.Value().pString->Length());
}

void AppendValueText(Triple& r_out, const RValue& p_value) {
  switch (KindOf(p_value)) {
    case ValueKind::Real:
      return AppendNumber(r_out, p_value.val);
    case ValueKind::String:
      return AppendString(r_out, p_value);
    case ValueKind::Array:
    case ValueKind::Object: {
      // Checked before the level is counted, so exactly kMaxTextNesting levels are rendered and a
      // deeper container becomes "...".
      if (Forms().nesting >= kMaxTextNesting) return r_out.Append("...");
      NestingScope nesting;
      return IsKind(p_value, ValueKind::Array) ? AppendArray(r_out, p_value) : AppendStruct(r_out, p_value);
    }
    case ValueKind::Ptr:
      return AppendPointer(r_out, p_value.ptr);
    case ValueKind::Undefined:
      return r_out.Append("undefined");
    case ValueKind::Int32:
      return AppendInteger(r_out, p_value.v32);
    case ValueKind::Int64:
      return AppendInteger(r_out, p_value.v64);
    case ValueKind::Bool:
      return r_out.Append(p_value.val != 0.0 ? "1" : "0");  // NaN counts as true
    case ValueKind::Ref:
      return AppendRef(r_out, p_value);
    case ValueKind::Unset:
      // If the report returns instead of throwing, nothing is appended.
      ReportRuntimeError("STRING argument is unset");
      return;
    case ValueKind::Vec3:
    case ValueKind::Vec4:
    case ValueKind::Vec44:
    case ValueKind::Accessor:
    case ValueKind::Null:
    case ValueKind::Iterator:
      return;
  }
}

// Binary search over the set, which is kept sorted by address. It gives the first entry not below
// the key, or the count when all are below: among 0x10, 0x20 and 0x40, the key 0x30 gives 2 and
// 0x50 gives 3. Callers must still compare the entry found.
int32_t VisitedLowerBound(const TextFormState& p_forms, const void* p_container) {
  auto key = reinterpret_cast<uintptr_t>(p_container);
  int32_t low = 0;
  int32_t high = p_forms.visited_count;
  while (low < high) {
    int32_t middle = low + (high - low) / 2;
    if (reinterpret_cast<uintptr_t>(p_forms.visited[middle]) < key)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

}  // namespace

TextFormState& GetTextFormState() {
  return Forms();
}

// ---------------------------------------------------------------------------------------------
// Visited set
// ---------------------------------------------------------------------------------------------

bool IsInVisitedSet(const void* p_container) {
  const TextFormState& forms = Forms();
  int32_t at = VisitedLowerBound(forms, p_container);
  return at < forms.visited_count && forms.visited[at] == p_container;
}

// Returns the entry's index, or -1 with the set unchanged when memory runs out. Duplicates are not
// checked, so callers ask IsInVisitedSet first. Capacity grows 10, 15, 22, 33. A later insert or
// removal can shift the index.
int32_t VisitedSetInsert(const void* p_container) {
  TextFormState& forms = Forms();
  if (forms.visited_count == forms.visited_capacity) {
    int32_t capacity = forms.visited_capacity ? forms.visited_capacity * 3 / 2 : kVisitedInitialCapacity;
    auto* grown = static_cast<const void**>(RuntimeRealloc(forms.visited, sizeof(void*) * size_t(capacity)));
    if (!grown) return -1;
    forms.visited = grown;
    forms.visited_capacity = capacity;
  }
  int32_t at = VisitedLowerBound(forms, p_container);
  std::memmove(&forms.visited[at + 1], &forms.visited[at], sizeof(void*) * size_t(forms.visited_count - at));
  forms.visited[at] = p_container;
  ++forms.visited_count;
  return at;
}

void VisitedSetRemove(const void* p_container) {
  TextFormState& forms = Forms();
  int32_t at = VisitedLowerBound(forms, p_container);
  if (at >= forms.visited_count || forms.visited[at] != p_container) {
    platform::DebugConsole().Output("This should not happen\n");
    return;
  }
  // Lowered first, so that visited_count - at is the number of entries behind the removed one: of
  // three entries, removing index 1 moves one.
  --forms.visited_count;
  std::memmove(&forms.visited[at], &forms.visited[at + 1], sizeof(void*) * size_t(forms.visited_count - at));
}

void VisitedSetClear() {
  TextFormState& forms = Forms();
  RuntimeFree(forms.visited);
  forms.visited = nullptr;
  forms.visited_count = 0;
  forms.visited_capacity = 0;
}

// ---------------------------------------------------------------------------------------------
// Triples
// ---------------------------------------------------------------------------------------------

void RValueAppendText(char*& r_position, char*& r_start, size_t& r_capacity, const RValue& p_value) {
  // Gives a null triple an empty terminated text, so that a value without text still leaves a
  // readable string.
  if (!r_start) AppendBytes(r_position, r_start, r_capacity, "", 0);
  Triple out{r_position, r_start, r_capacity};
  AppendValueText(out, p_value);
}

void TextAppend(char*& r_position, char*& r_start, size_t& r_capacity, const char* p_text) {
  if (!p_text) p_text = "";
  AppendBytes(r_position, r_start, r_capacity, p_text, std::strlen(p_text), 1);
}

TextTriple::TextTriple(size_t p_initial_capacity) {
  // With no block yet, the first append allocates one.
  if (p_initial_capacity == 0) return;
  m_start = static_cast<char*>(RuntimeAlloc(p_initial_capacity));
  if (!m_start) return;
  m_start[0] = '\0';
  m_position = m_start;
  m_capacity = p_initial_capacity;
}

TextTriple::~TextTriple() {
  RuntimeFree(m_start);
}

// ---------------------------------------------------------------------------------------------
// TextBuffer
// ---------------------------------------------------------------------------------------------

TextBuffer::~TextBuffer() {
  RuntimeFree(m_data);
}

// Returns where p_count bytes may be written, with a byte left for the terminator, but does not
// advance m_length; the caller does that after writing. Growing replaces the block, so pointers
// into the old one become invalid.
char* TextBuffer::Reserve(uint32_t p_count) {
  // Signed 64-bit arithmetic matters here: an empty buffer gives 0 - 0 - 1 = -1, which unsigned
  // arithmetic would turn into a huge free space.
  if (int64_t{m_capacity} - int64_t{m_length} - 1 >= int64_t{p_count}) return m_data + m_length;
  // Growth is by half, or half above the need: from capacity 15 and length 10, 10 more bytes give
  // 22, while 50 more need 60 and give 90.
  uint64_t capacity = uint64_t{m_capacity ? m_capacity : p_count} * 3 / 2;
  uint64_t wanted = uint64_t{m_length} + p_count;
  if (capacity < wanted) capacity = wanted * 3 / 2;
  // Room for the terminator as well, also for the smallest requests.
  capacity = std::max(capacity, wanted + 1);
  if (capacity > kMaxTextBufferSize) {
    // Nothing has been changed yet, so the old text survives whether the report throws or returns.
    ReportRuntimeError("String too long: %llu bytes", static_cast<unsigned long long>(wanted));
    return nullptr;
  }
  auto* data = static_cast<char*>(RuntimeAlloc(capacity));
  if (!data) return nullptr;
  if (m_data) std::memcpy(data, m_data, m_length);
  data[m_length] = '\0';
  RuntimeFree(m_data);
  m_data = data;
  m_capacity = static_cast<uint32_t>(capacity);
  return m_data + m_length;
}

void TextBuffer::AppendText(const char* p_text) {
  if (!p_text) return;
  size_t length = std::strlen(p_text);
  if (length >= kMaxTextBufferSize) return;
  // The terminator is requested and copied but not counted in m_length, so the next append
  // overwrites it. p_text must not lie in this buffer, since Reserve may free the block.
  char* at = Reserve(static_cast<uint32_t>(length + 1));
  if (!at) return;
  std::memcpy(at, p_text, length + 1);
  m_length += static_cast<uint32_t>(length);
}

void TextBuffer::AppendValue(const RValue& p_value) {
  // Rendering may run scripts that throw; this buffer is touched only once the text is complete.
  TextTriple rendered(256);
  rendered.AppendValue(p_value);
  if (rendered.Length() >= kMaxTextBufferSize) return;
  char* at = Reserve(static_cast<uint32_t>(rendered.Length() + 1));
  if (!at) return;
  std::memcpy(at, rendered.Text(), rendered.Length() + 1);
  m_length += static_cast<uint32_t>(rendered.Length());
}

// ---------------------------------------------------------------------------------------------
// Consoles and reports
// ---------------------------------------------------------------------------------------------

void DebugConsolePrintf(const char* p_format, ...) {
  char message[kDebugMessageSize];
  va_list args;
  va_start(args, p_format);
  // Longer messages are cut to 1023 characters and stay terminated.
  std::vsnprintf(message, sizeof message, p_format, args);
  va_end(args);
  // Passed as an argument, not as the format, so a '%' in the finished message is printed as it
  // is.
  platform::DebugConsole().Output("%s", message);
}

void ReportErrorText(const char* p_text) {
  ReportRuntimeError("%s", p_text ? p_text : "");
}

}  // namespace script
