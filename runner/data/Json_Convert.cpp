/*
 * Converts script values to JSON text and back, and builds data-structure maps and lists from
 * JSON. Writing recurses from RValueToJson through ConvertValue into the array, struct, map and
 * list converters, which call RValueToJson for each child. Reading goes through ParseText and then
 * RValueFromJson for script values or DsValueFromJson for maps and lists. Unfiltered
 * json_stringify and json_parse calls first try a direct writer or reader and use the json-c tree
 * only when that declines. The running call's filter, string flag, write depth and last error live
 * in one shared JsonCallState, so scope objects set them and put them back around nested calls.
 */
#include "runner/data/Json_Convert.h"

#include <json-c/json.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runner/data/Data.h"
#include "runner/data/Data_State.h"
#include "runner/data/Ds_Containers.h"
#include "runner/data/Ds_Table.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script_Host.h"

namespace data {

using script::RValue;
using script::ValueKind;
using script::VVObjectBase;

namespace {

// Handed to json-c's tokener, which refuses text nested deeper than this with its own depth error.
constexpr int kParseDepthLimit = 128;
constexpr int kWriteDepthLimit = kJsonWriteDepthLimit;
// Categories are the top byte of a reference tag; the low 24 bits are the kind inside the
// category. A tag of 0x01000005 is an asset of kind 5.
constexpr uint32_t kCategoryAsset = 0x01;
constexpr uint32_t kCategoryDataStructure = 0x02;
constexpr uint32_t kCategoryInstanceLike = 0x04;
constexpr uint32_t kCategoryRuntimeResource = 0x08;

constexpr const char* kNanMarker = kJsonNanMarker;
constexpr const char* kInfinityMarker = kJsonInfinityMarker;
constexpr const char* kNegativeInfinityMarker = kJsonNegativeInfinityMarker;
// Prefix and suffix are five characters each; the length test in JsonStringValue relies on their
// sum of 10.
const char kInt64Prefix[] = "@i64@";
const char kInt64Suffix[] = "$i64$";
const char kRefPrefix[] = "@ref ";

// Slot ids of member names by their place in a parsed object: the records of one document
// repeat their names in the same order, so a name is compared instead of looked up.
constexpr size_t kCachedMemberPlaces = 16;
// An entry counts only while its known flag is set, and a hit also needs the same name at the same
// place. In an array of records {x, y}, x and y are looked up for the first record and only
// compared for the following ones.
struct MemberSlotCache {
  std::string names[kCachedMemberPlaces];
  int32_t slots[kCachedMemberPlaces] = {};
  bool known[kCachedMemberPlaces] = {};
};

}  // namespace

namespace detail {

// The per-call state of the JSON built-ins, held by the data owner from the first call on. The
// filters are plain copies of the running call's arguments, so nothing here holds a reference.
struct JsonCallState {
  JsonCallState() {
    script::RValueInitUndefined(&stringify_filter);
    script::RValueInitUndefined(&parse_filter);
  }
  RValue stringify_filter{};
  RValue parse_filter{};
  bool keep_strings = false;
  // Counts the RValueToJson calls now on the stack. It is not reset for a nested json_stringify
  // made by a filter, so recursion through filters is bounded as well.
  int write_depth = 0;
  // Written on failure only: a later successful parse leaves the old text in place, so read it
  // only after a failed call.
  std::string last_error;
  MemberSlotCache member_slots;
};

// JsonCallState is complete only in this source file, so the delete has to stand here and the
// owner can hold the pointer without knowing the type.
void JsonCallStateDeleter::operator()(JsonCallState* p_state) const {
  delete p_state;
}

}  // namespace detail

namespace {

using detail::JsonCallState;

// Created on first use; the reference stays good for as long as the data owner keeps the state.
JsonCallState& CallState() {
  std::unique_ptr<JsonCallState, detail::JsonCallStateDeleter>& state = DataSystem::State().json;
  if (!state) state.reset(new JsonCallState());
  return *state;
}

// Installs a call's filter (a plain copy: the caller's argument outlives the call) and puts the
// previous one back on every exit.
class FilterScope {
 public:
  // m_saved copies the slot before the body overwrites it. This lets a filter function call
  // json_stringify or json_parse itself: the inner call's filter is dropped at its end and the
  // outer one goes on.
  FilterScope(RValue& r_slot, const RValue* p_filter) : m_slot(r_slot), m_saved(r_slot) {
    // A missing filter clears the slot instead of leaving it, so an inner call without a filter
    // does not run its values through the outer call's.
    if (p_filter && !script::IsUndefined(*p_filter))
      m_slot = *p_filter;
    else
      script::RValueInitUndefined(&m_slot);
  }
  ~FilterScope() { m_slot = m_saved; }
  FilterScope(const FilterScope&) = delete;
  FilterScope& operator=(const FilterScope&) = delete;

 private:
  RValue& m_slot;
  RValue m_saved;
};

// Does for the keep-strings flag what FilterScope does for filters, so a json_parse nested in a
// filter cannot change how the outer parse treats marker strings.
class KeepStringsScope {
 public:
  explicit KeepStringsScope(bool p_keep) : m_saved(CallState().keep_strings) {
    CallState().keep_strings = p_keep;
  }
  ~KeepStringsScope() { CallState().keep_strings = m_saved; }
  KeepStringsScope(const KeepStringsScope&) = delete;
  KeepStringsScope& operator=(const KeepStringsScope&) = delete;

 private:
  bool m_saved;
};

class DepthScope {
 public:
  // The count goes up before TooDeep is asked, so the outermost value is level 1 and exactly
  // kWriteDepthLimit nested levels are written.
  DepthScope() { ++CallState().write_depth; }
  ~DepthScope() { --CallState().write_depth; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;
  [[nodiscard]] static bool TooDeep() { return CallState().write_depth > kWriteDepthLimit; }
};

// Calls a filter with (key, value); r_result (initialised) receives its answer.
void CallFilter(const RValue& p_filter, const char* p_key, const RValue& p_value, RValue* r_result) {
  // Key and value are the call's own copies, released on return, so the filter's arguments do not
  // depend on the container being walked.
  script::ScopedRValue key, value;
  script::RValueInitStringCopy(key.Get(), p_key ? p_key : "");
  script::RValueCopyConstruct(value.Get(), &p_value);
  RValue* arguments[2] = {key.Get(), value.Get()};
  // The global struct stands in as both self and other for the filter.
  VVObjectBase* global = script::GCGlobalStruct();
  script::CallMethodOrFunction(global, global, *r_result, 2, p_filter, arguments);
}

// True while json_parse runs with a filter function.
bool ParseFiltered() {
  const RValue& filter = CallState().parse_filter;
  // A filter argument that is not callable is ignored rather than reported.
  return !script::IsUndefined(filter) && script::RValueIsMethodOrFunction(filter);
}

json_object* MarkerString(const char* p_text) {
  // json-c copies the text, so callers may pass the buffer of a temporary string.
  return json_object_new_string(p_text);
}

std::string DecimalKey(int32_t p_index) {
  return std::to_string(p_index);
}

// The number a marked map or list value holds.
int32_t MarkedIndex(const RValue& p_value) {
  // The mark bits sit in the kind field beside the real kind, so they are cleared on a copy before
  // the number is read. A real 3 marked as a map gives index 3.
  RValue plain = p_value;
  plain.kind &= ~kMarkBits;
  return script::RValueToInt32(plain);
}

json_object* MapToJson(int32_t p_index);
json_object* ListToJson(int32_t p_index);

json_object* ArrayToJson(const RValue& p_value) {
  const script::ArrayRecord* record = p_value.pArray;
  // An array already on the path is written as null, since json-c prints a null child that way;
  // without this an array holding itself would recurse without end.
  if (record && script::IsInVisitedSet(record)) return nullptr;
  json_object* array = json_object_new_array();
  if (!record) return array;
  script::VisitedScope visiting(record);
  // Both lengths are read again on every pass, because RValueToJson may run a filter that shrinks
  // the array in the meantime.
  for (int32_t i = 0; i < record->m_length && i < p_value.pArray->m_length; ++i)
    json_object_array_add(array, RValueToJson(DecimalKey(i).c_str(), p_value.pArray->m_elements[i]));
  return array;
}

void AddMembers(json_object* r_object, VVObjectBase* p_holder) {
  script::VariableMap* map = p_holder->Variables();
  if (!map) return;
  std::vector<int32_t> slots;
  // Slots are collected first and each member is looked up again below: converting a member can
  // run a filter that adds or removes variables, which must not happen in the middle of ForEach.
  map->ForEach([&](int32_t p_slot, RValue*&) { slots.push_back(p_slot); });
  for (int32_t slot : slots) {
    if (slot == script::kStaticsMarkerSlot) continue;
    RValue* member = p_holder->FindVariable(slot);
    // Members removed since the slots were collected, unset members and methods leave no trace in
    // the output, not even a null.
    if (!member || script::IsUnset(*member) || JsonIsMethodObject(*member)) continue;
    const char* name = script::VariableNameFromSlot(slot);
    // json_object_object_add replaces the value of a name already present, so without this test a
    // prototype's member would overwrite the struct's own.
    if (!name || json_object_object_get_ex(r_object, name, nullptr)) continue;  // the first occurrence wins
    json_object_object_add(r_object, name, RValueToJson(name, *member));
  }
}

// The struct's own members, then its prototypes'.
json_object* StructToJsonObject(VVObjectBase* p_object) {
  if (script::IsInVisitedSet(p_object)) return nullptr;
  script::VisitedScope visiting(p_object);
  json_object* object = json_object_new_object();
  // The order matters: own members go in first, then each prototype outwards, so the nearest
  // definition of a name is the one written.
  for (VVObjectBase* holder = p_object; holder; holder = holder->m_prototype) AddMembers(object, holder);
  return object;
}

json_object* Int64ToJson(int64_t p_value) {
  // A number written as an integer or double must read back as the same value; one that a double
  // cannot hold exactly goes out as a marker string.
  switch (JsonInt64FormOf(p_value)) {
    case JsonInt64Form::Integer:
      return json_object_new_int64(p_value);
    case JsonInt64Form::Double:
      return json_object_new_double(double(p_value));
    case JsonInt64Form::Marker:
      break;
  }
  return MarkerString(JsonInt64Marker(p_value).c_str());
}

json_object* RefToJson(const RValue& p_value) {
  return MarkerString(JsonRefMarker(p_value).c_str());
}

json_object* ConvertValue(const RValue& p_value) {
  // Marks are tested before the kind, because a marked map or list is otherwise an ordinary number
  // and would be written as its index.
  if (p_value.kind & kMarkMap) return MapToJson(MarkedIndex(p_value));
  if (p_value.kind & kMarkList) return ListToJson(MarkedIndex(p_value));
  switch (script::KindOf(p_value)) {
    case ValueKind::Real:
      // JSON has no NaN or infinity, so these become marker strings, which JsonStringValue turns
      // back into numbers.
      if (std::isnan(p_value.val)) return MarkerString(kNanMarker);
      if (std::isinf(p_value.val))
        return MarkerString(p_value.val > 0 ? kInfinityMarker : kNegativeInfinityMarker);
      return json_object_new_double(p_value.val);
    case ValueKind::String:
      return json_object_new_string(p_value.pString && p_value.pString->m_text ? p_value.pString->m_text
                                                                               : "");
    case ValueKind::Array:
      return ArrayToJson(p_value);
    // A pointer is written as its printed address in a string, and a parse gives back that string,
    // not a pointer.
    case ValueKind::Ptr: {
      if (!p_value.ptr) return nullptr;
      char text[32];
      std::snprintf(text, sizeof text, "%p", p_value.ptr);
      return json_object_new_string(text);
    }
    case ValueKind::Object:
      return p_value.pObj ? StructToJsonObject(p_value.pObj) : nullptr;
    case ValueKind::Int32:
      return json_object_new_int(p_value.v32);
    case ValueKind::Int64:
      return Int64ToJson(p_value.v64);
    case ValueKind::Bool:
      return json_object_new_boolean(p_value.val != 0.0);
    case ValueKind::Ref:
      return RefToJson(p_value);
    default:
      return nullptr;  // undefined, vectors, accessors, null, iterators
  }
}

json_object* MapToJson(int32_t p_index) {
  CDS_Map* map = Ds().maps.At(p_index);
  // Null for an index with no live map and for a map already being written, which ends cycles
  // between maps and lists.
  if (!map || script::IsInVisitedSet(map)) return nullptr;
  script::VisitedScope visiting(map);
  json_object* object = json_object_new_object();
  map->ForEach([&](const DsMapEntry& p_entry) {
    std::string key;
    // JSON names must be text, so other keys use their text form. Keys with equal text end up as
    // one member, holding the value added last.
    if (script::IsKind(p_entry.key, ValueKind::String)) {
      key = p_entry.key.pString && p_entry.key.pString->m_text ? p_entry.key.pString->m_text : "";
    } else {
      script::TextTriple text(32);
      text.AppendValue(p_entry.key);
      key = text.Text();
    }
    json_object_object_add(object, key.c_str(), RValueToJson(key.c_str(), p_entry.value));
  });
  return object;
}

json_object* ListToJson(int32_t p_index) {
  CDS_List* list = Ds().lists.At(p_index);
  if (!list || script::IsInVisitedSet(list)) return nullptr;
  script::VisitedScope visiting(list);
  json_object* array = json_object_new_array();
  // Size and elements are fetched on every pass, since a filter run for one element may change the
  // list.
  for (int32_t i = 0; i < list->GetSize(); ++i)
    json_object_array_add(array, RValueToJson(DecimalKey(i).c_str(), list->Elements()[i]));
  return array;
}

// --- Reading -----------------------------------------------------------------------------------

bool StartsWith(const char* p_text, const char* p_prefix) {
  return std::strncmp(p_text, p_prefix, std::strlen(p_prefix)) == 0;
}
bool EndsWith(const char* p_text, size_t p_length, const char* p_suffix) {
  size_t suffix = std::strlen(p_suffix);
  return p_length >= suffix && std::memcmp(p_text + p_length - suffix, p_suffix, suffix) == 0;
}

void InitRef(RValue* r_value, uint32_t p_tag, int32_t p_index) {
  // The old content is released first, so callers may pass a value that already holds something.
  script::RValueFree(r_value);
  script::RValueInitRef(r_value, p_tag, p_index);
}

// "@ref <type>(<argument>)": undefined unless the type and its argument make sense.
void RefFromText(RValue* r_value, const char* p_text) {
  const char* name = p_text + std::strlen(kRefPrefix);
  const char* open = std::strchr(name, '(');
  // Each plain return here leaves r_value as the caller set it; RValueFromJson has made it
  // undefined by then.
  if (!open) return;
  const char* close = std::strchr(open + 1, ')');
  std::string type(name, size_t(open - name));
  // A missing ')' is tolerated: the argument is then the rest of the text.
  std::string argument = close ? std::string(open + 1, size_t(close - open - 1)) : std::string(open + 1);
  // Kept in 64 bits so that a negative "not found" stays distinct from every 32-bit tag.
  int64_t found_tag = script::RefTypeFromName(type.c_str());
  if (found_tag < 0) return;
  uint32_t tag = uint32_t(found_tag);
  switch (tag >> 24) {
    case kCategoryAsset: {
      int32_t kind = -1;
      int32_t index = script::AssetFindByName(argument.c_str(), &kind);
      // The lookup goes by name alone, so the kind it found must also match the tag: a name that
      // belongs to another kind of asset gives a reference of the asked type with index -1.
      bool live = index >= 0 && kind == int32_t(tag & 0xFFFFFF) && script::IsHandleValid(tag, index);
      InitRef(r_value, tag, live ? index : -1);
      return;
    }
    case kCategoryDataStructure:
    case kCategoryInstanceLike:
    case kCategoryRuntimeResource: {
      int32_t index = int32_t(std::strtol(argument.c_str(), nullptr, 10));
      if (script::IsHandleValid(tag, index))
        InitRef(r_value, tag, index);
      else
        InitRef(r_value, tag, tag == script::kRefTagInstance ? script::kTargetNone : -1);
      return;
    }
    default:
      return;
  }
}

// --- Data-structure trees ----------------------------------------------------------------------

int32_t NewMap() {
  // Allocates the slot and then fills it; both callers hold DsMutex across this and the filling of
  // the map.
  int32_t index = Ds().maps.AllocateSlot();
  Ds().maps.slots[index] = new CDS_Map();
  return index;
}

int32_t JsonArrayToDsList(json_object* p_array);

// A member or element value of a data-structure tree.
void DsValueFromJson(RValue* r_value, json_object* p_json) {
  switch (json_object_get_type(p_json)) {
    case json_type_object:
      script::RValueSetReal(r_value, JsonObjectToDsMap(p_json));
      // The mark is added after RValueSetReal, which sets the kind. It is what later tells
      // ConvertValue to write a nested map instead of its index number.
      r_value->kind |= kMarkMap;
      return;
    case json_type_array:
      script::RValueSetReal(r_value, JsonArrayToDsList(p_json));
      r_value->kind |= kMarkList;
      return;
    case json_type_boolean:
      return script::RValueSetReal(r_value, json_object_get_boolean(p_json) ? 1.0 : 0.0);
    case json_type_double:
      return script::RValueSetReal(r_value, json_object_get_double(p_json));
    case json_type_int:
      return JsonIntegerValue(r_value, json_object_get_int64(p_json));
    case json_type_string:
      // Data-structure trees always decode marker strings; the keep-strings flag of json_parse has
      // no say here.
      return JsonStringValue(r_value, json_object_get_string(p_json),
                             size_t(json_object_get_string_len(p_json)), false);
    default:
      return;  // null
  }
}

void AddObjectMembers(CDS_Map* p_map, json_object* p_object) {
  json_object_object_foreach(p_object, name, member) {
    script::ScopedRValue key, value;
    script::RValueInitStringCopy(key.Get(), name);
    DsValueFromJson(value.Get(), member);
    p_map->Add(key.Value(), value.Value());
  }
}

int32_t JsonArrayToDsList(json_object* p_array) {
  int32_t index = DsListCreate();
  size_t count = json_object_array_length(p_array);
  for (size_t i = 0; i < count; ++i) {
    script::ScopedRValue value;
    DsValueFromJson(value.Get(), json_object_array_get_idx(p_array, i));
    // The list is reached through its index each time, because converting a nested array creates
    // further lists in the same table.
    Ds().lists.slots[index]->Add(value.Value());
  }
  return index;
}

// The parsed tree of p_text, or null with the error text set.
json_object* ParseText(const char* p_text, bool* r_failed) {
  *r_failed = false;
  json_tokener* tokener = json_tokener_new_ex(kParseDepthLimit);
  if (!tokener) {
    *r_failed = true;
    CallState().last_error = "out of memory";
    // r_failed is needed beside the pointer: the text "null" parses to a null tree without any
    // error, so null alone does not mean failure.
    return nullptr;
  }
  // Texts are UTF-8: a string holding invalid sequences is refused, not copied into a value.
  json_tokener_set_flags(tokener, JSON_TOKENER_VALIDATE_UTF8);
  size_t length = std::strlen(p_text);
  // One below the limit is the longest text accepted, since length + 1 still has to fit in an int.
  if (length >= size_t(INT32_MAX)) {  // the tokener counts in int
    json_tokener_free(tokener);
    *r_failed = true;
    CallState().last_error = "text too long";
    return nullptr;
  }
  // The terminating NUL is handed over too: it ends a bare literal and turns a text that stops
  // short into "unexpected end of data" instead of a wait for more.
  json_object* parsed = json_tokener_parse_ex(tokener, p_text, int(length + 1));
  // Error and end position belong to the tokener, so both are read before it is freed.
  json_tokener_error error = json_tokener_get_error(tokener);
  if (!parsed) {
    if (error != json_tokener_success) {
      *r_failed = true;
      CallState().last_error = json_tokener_error_desc(error);
    }
  } else {
    // Blanks after the value are fine. For {"a":1} x the scan stops at offset 8 of 9, on the x,
    // and the text is refused unless the trailing-text setting is on.
    size_t end = json_tokener_get_parse_end(tokener);
    while (end < length && std::isspace(static_cast<unsigned char>(p_text[end]))) ++end;
    if (end < length && !script::GetConversionSettings().json_trailing_text) {
      json_object_put(parsed);
      parsed = nullptr;
      *r_failed = true;
      CallState().last_error = "extra characters at the end of JSON";
    }
  }
  json_tokener_free(tokener);
  return parsed;
}

// The text of a tree in one of json-c's forms; the tree is released.
void WriteAndRelease(json_object* p_json, int p_flags, RValue* r_result) {
  // The text is owned by the tree, so it is copied into the result before the tree is released. A
  // null tree is valid here and gives "null".
  const char* text = json_object_to_json_string_ext(p_json, p_flags);
  script::RValueFree(r_result);
  script::RValueInitStringCopy(r_result, text ? text : "null");
  json_object_put(p_json);
}

}  // namespace

// --- Services ----------------------------------------------------------------------------------

void JsonStringValue(RValue* r_value, const char* p_text, size_t p_length, bool p_keep_strings) {
  if (!p_keep_strings && p_text[0] == '@') {
    if (StartsWith(p_text, kRefPrefix)) return RefFromText(r_value, p_text);
    if (std::strcmp(p_text, kNanMarker) == 0) return script::RValueSetReal(r_value, std::nan(""));
    if (std::strcmp(p_text, kInfinityMarker) == 0) return script::RValueSetReal(r_value, INFINITY);
    if (std::strcmp(p_text, kNegativeInfinityMarker) == 0) return script::RValueSetReal(r_value, -INFINITY);
    // More than 10 characters means at least one digit between prefix and suffix; anything shorter
    // stays an ordinary string.
    if (StartsWith(p_text, kInt64Prefix) && p_length > 10 && EndsWith(p_text, p_length, kInt64Suffix)) {
      std::string digits(p_text + std::strlen(kInt64Prefix),
                         p_length - std::strlen(kInt64Prefix) - std::strlen(kInt64Suffix));
      script::RValueFree(r_value);
      // The digits are the unsigned bit pattern, so they are read unsigned and then cast:
      // 8000000000000001 becomes -9223372036854775807, where a signed read would clamp.
      script::RValueInitInt64(r_value, int64_t(std::strtoull(digits.c_str(), nullptr, 16)));
      return;
    }
  }
  script::RValueFree(r_value);
  script::RValueInitStringCopy(r_value, p_text, p_length);
}

void JsonIntegerValue(RValue* r_value, int64_t p_number) {
  script::RValueFree(r_value);
  // Numbers from -2147483647 to 2147483647 become reals and larger ones int64, so 2147483648 is an
  // int64 and keeps every digit.
  if (p_number > 2147483647 || p_number < -2147483647)
    script::RValueInitInt64(r_value, p_number);
  else
    script::RValueInitReal(r_value, double(p_number));
}

int32_t JsonMemberSlot(size_t p_place, const char* p_name) {
  // Members from the seventeenth on are looked up by name every time.
  if (p_place >= kCachedMemberPlaces) return script::VariableSlotFromName(p_name);
  MemberSlotCache& cache = CallState().member_slots;
  // Another name at the same place simply takes over the entry, so objects of different shape cost
  // lookups but never get a wrong slot.
  if (!cache.known[p_place] || cache.names[p_place] != p_name) {
    cache.names[p_place] = p_name;
    cache.slots[p_place] = script::VariableSlotFromName(p_name);
    cache.known[p_place] = true;
  }
  return cache.slots[p_place];
}

bool JsonIsMethodObject(const RValue& p_value) {
  return script::IsKind(p_value, ValueKind::Object) && p_value.pObj &&
         p_value.pObj->m_kind == script::ObjectKind::ScriptRef;
}

JsonInt64Form JsonInt64FormOf(int64_t p_value) {
  // The range stops at 2147483646, so an int64 of 2147483647 already takes the double form.
  if (p_value >= -2147483647 && p_value <= 2147483646) return JsonInt64Form::Integer;
  double as_double = double(p_value);
  // The range test must come before the cast back, which is undefined for a double outside int64.
  // The largest int64 rounds up to 2^63, fails the test and becomes a marker; 9007199254740993
  // passes it but comes back as ...992, so it is a marker too.
  if (as_double >= -9223372036854775808.0 && as_double < 9223372036854775808.0 &&
      int64_t(as_double) == p_value)
    return JsonInt64Form::Double;
  return JsonInt64Form::Marker;
}

std::string JsonInt64Marker(int64_t p_value) {
  char text[48];
  // 9007199254740993 gives @i64@20000000000001$i64$. The longest result is 26 characters, well
  // within the buffer.
  std::snprintf(text, sizeof text, "%s%" PRIx64 "%s", kInt64Prefix, uint64_t(p_value), kInt64Suffix);
  return text;
}

std::string JsonRefMarker(const RValue& p_value) {
  uint32_t tag = script::RefTag(p_value);
  int32_t index = script::RefIndex(p_value);
  std::string text = std::string(kRefPrefix) + script::RefTypeName(tag);
  switch (tag >> 24) {
    case kCategoryAsset: {
      // Assets are written by name, which is what RefFromText looks up on reading; the other
      // categories are written by index. An asset without a name is written as (-1).
      const char* name = script::AssetGetName(index, int32_t(tag & 0xFFFFFF));
      text += "(" + std::string(name ? name : "-1") + ")";
      break;
    }
    case kCategoryDataStructure:
    case kCategoryInstanceLike:
    case kCategoryRuntimeResource:
      text += "(" + std::to_string(index) + ")";
      break;
    default:
      break;
  }
  return text;
}

json_object* RValueToJson(const char* p_key, const RValue& p_value) {
  DepthScope depth;
  // Beyond the limit the value is written as null and the rest of the document goes on.
  if (DepthScope::TooDeep()) return nullptr;
  const RValue& filter = CallState().stringify_filter;
  if (!script::IsUndefined(filter) && script::RValueIsMethodOrFunction(filter)) {
    script::ScopedRValue replaced;
    // The filter sees a container before its children. Its answer is what gets converted, so the
    // children it is later called for are those of the answer, not of the original.
    CallFilter(filter, p_key, p_value, replaced.Get());
    platform::MutexLock lock(DsMutex());
    return ConvertValue(replaced.Value());
  }
  // DsMutex is taken again at every nested level, and callers such as JsonEncode already hold it,
  // so it has to be a mutex that its owner can lock more than once.
  platform::MutexLock lock(DsMutex());
  return ConvertValue(p_value);
}

void RValueFromJson(RValue* r_value, const char* p_key, json_object* p_json) {
  script::RValueFree(r_value);
  // JSON null and references that make no sense end up as this undefined.
  script::RValueInitUndefined(r_value);
  switch (json_object_get_type(p_json)) {
    case json_type_null:
      break;
    case json_type_boolean:
      script::RValueSetBool(r_value, json_object_get_boolean(p_json));
      break;
    case json_type_double:
      script::RValueSetReal(r_value, json_object_get_double(p_json));
      break;
    case json_type_int:
      JsonIntegerValue(r_value, json_object_get_int64(p_json));
      break;
    case json_type_string:
      JsonStringValue(r_value, json_object_get_string(p_json), size_t(json_object_get_string_len(p_json)),
                      CallState().keep_strings);
      break;
    case json_type_object: {
      script::CreateStructValue(r_value);
      // Entered before any member is made: converting members creates more structs and arrays and
      // may run a filter, while the new struct is so far held by r_value alone.
      script::GcContextScope keep(r_value->pObj);
      // The tree's nodes are read once each: the next member's is asked for while this one converts.
      size_t place = 0;
      for (lh_entry* entry = lh_table_head(json_object_get_object(p_json)); entry;
           entry = lh_entry_next(entry)) {
        if (const lh_entry* next = lh_entry_next(entry)) __builtin_prefetch(lh_entry_v(next));
        const auto* name = static_cast<const char*>(lh_entry_k(entry));
        script::ScopedRValue value;
        RValueFromJson(value.Get(), name, static_cast<json_object*>(lh_entry_v(entry)));
        // The place advances with every member, so the same member of the next record meets the
        // same cache entry.
        r_value->pObj->SetSlotRValue(JsonMemberSlot(place++, name), value.Get());
      }
      break;
    }
    case json_type_array: {
      script::RValueInitNewArray(r_value, 0);
      script::GcContextScope keep(r_value->pArray->m_holder);
      const bool filtered = ParseFiltered();  // the element's key is only the filter's
      // Runs from the last index to 0, so the first store already brings the empty array to its
      // full length. A filter therefore sees the elements of an array last to first.
      for (size_t i = json_object_array_length(p_json); i-- > 0;) {
        if (i > 0) __builtin_prefetch(json_object_array_get_idx(p_json, i - 1));
        script::ScopedRValue element;
        // The temporary key string lives until the end of this whole call expression, so its
        // pointer is good throughout the nested conversion.
        RValueFromJson(element.Get(), filtered ? DecimalKey(int32_t(i)).c_str() : "",
                       json_object_array_get_idx(p_json, i));
        script::ArraySetElement(r_value, element.Get(), nullptr, int32_t(i));
      }
      break;
    }
  }
  // Reached after all children are done, so a parse filter works from the inside out and receives
  // the root last, with an empty key.
  if (!ParseFiltered()) return;
  const RValue& filter = CallState().parse_filter;
  script::ScopedRValue converted;
  *converted.Get() = *r_value;  // the converted value moves into the scope
  // Reset without a free: the content now belongs to the scoped copy, and releasing it here as
  // well would free it twice.
  script::RValueInitUndefined(r_value);
  CallFilter(filter, p_key, converted.Value(), r_value);
}

bool JsonParseToRValue(RValue* r_value, const char* p_text) {
  if (!p_text) return true;
  // Slot ids are cached for one parse: the name tables are made anew when a game loads.
  std::fill(std::begin(CallState().member_slots.known), std::end(CallState().member_slots.known), false);
  // Plain text without a filter is read straight into values; json-c reads everything else.
  const size_t length = std::strlen(p_text);
  // When the direct reader declines, json-c starts again from the beginning and supplies the error
  // text if the JSON is bad.
  if (!ParseFiltered() && length < size_t(INT32_MAX) &&
      ReadJsonText(p_text, length, CallState().keep_strings, r_value))
    return true;
  bool failed = false;
  json_object* parsed = ParseText(p_text, &failed);
  if (failed) return false;
  if (parsed) {
    RValueFromJson(r_value, "", parsed);
    json_object_put(parsed);
  }
  return true;
}

const std::string& LastJsonError() {
  return CallState().last_error;
}

void DsMapToJsonText(int32_t p_map, std::string& r_text) {
  platform::MutexLock lock(DsMutex());
  // Without such a map r_text keeps what the caller had in it.
  if (!Ds().maps.At(p_map)) return;
  // A filter of a running json_stringify may still be installed, so it is switched off for this
  // unrelated conversion.
  FilterScope no_filter(CallState().stringify_filter, nullptr);
  json_object* json = MapToJson(p_map);
  const char* text = json_object_to_json_string_ext(json, JSON_C_TO_STRING_SPACED);
  r_text = text ? text : "";
  json_object_put(json);
}

int32_t JsonTextToDsMap(const char* p_text, int32_t p_map) {
  bool failed = false;
  json_object* parsed = p_text ? ParseText(p_text, &failed) : nullptr;
  if (!parsed) return -1;
  int32_t result = -1;
  if (json_object_get_type(parsed) == json_type_object) {
    platform::MutexLock lock(DsMutex());
    // A negative p_map asks for a new map and returns its index. With an existing map the members
    // are added to it and the result stays -1.
    if (p_map < 0) {
      result = JsonObjectToDsMap(parsed);
    } else if (CDS_Map* map = Ds().maps.At(p_map)) {
      AddObjectMembers(map, parsed);
    }
  }
  json_object_put(parsed);
  return result;
}

int32_t JsonObjectToDsMap(json_object* p_object) {
  platform::MutexLock lock(DsMutex());
  int32_t index = NewMap();
  // The map is passed as a pointer to the object itself, so nested maps that take further slots
  // meanwhile do not disturb it.
  AddObjectMembers(Ds().maps.slots[index], p_object);
  return index;
}

// --- Built-ins ---------------------------------------------------------------------------------

namespace {

#define JSON_BUILTIN(name) \
  void name(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args)

JSON_BUILTIN(JsonStringify) {
  static_cast<void>(p_self);
  static_cast<void>(p_other);
  if (p_argc < 1) {
    script::ReportRuntimeError("json_stringify expects a parameter");
    return;
  }
  bool pretty = p_argc > 1 && script::ArgumentToBool(p_args, 1);
  // Any third argument other than undefined takes the tree's path, even one that is not callable
  // and so filters nothing.
  const bool filtered = p_argc > 2 && !script::IsUndefined(p_args[2]);
  // Without a filter the text is written straight from the values; a value only the json-c tree
  // can write (a data-structure mark) sends the call down the tree's path.
  if (!filtered && WriteJsonText(p_args[0], pretty, &r_result)) return;
  json_object* json = nullptr;
  {
    // The inner block puts the previous filter back before the text is produced.
    FilterScope filter(CallState().stringify_filter, p_argc > 2 ? &p_args[2] : nullptr);
    json = RValueToJson("", p_args[0]);
  }
  WriteAndRelease(json, pretty ? JSON_C_TO_STRING_PRETTY : JSON_C_TO_STRING_PLAIN, &r_result);
}

JSON_BUILTIN(JsonParse) {
  static_cast<void>(p_self);
  static_cast<void>(p_other);
  if (!script::IsKind(p_args[0], ValueKind::String)) {
    script::ReportRuntimeError("json_parse : expects a string argument");
    return;
  }
  bool ok = true;
  {
    FilterScope filter(CallState().parse_filter, p_argc > 1 ? &p_args[1] : nullptr);
    // With a true third argument, strings that look like markers stay plain strings.
    KeepStringsScope keep(p_argc > 2 && script::ArgumentToBool(p_args, 2));
    // Set before parsing, so the text "null" and a string without text both give undefined.
    script::RValueSetUndefined(&r_result);
    const script::StringRecord* text = p_args[0].pString;
    // An empty text is parsed too: json-c refuses it with its own error.
    if (text && text->m_text) ok = JsonParseToRValue(&r_result, text->m_text);
  }
  // Raised after the inner block, when the previous filter and flag are already back in place.
  if (!ok) script::ReportRuntimeError("JSON parse error : %s", CallState().last_error.c_str());
}

JSON_BUILTIN(JsonEncode) {
  static_cast<void>(p_self);
  static_cast<void>(p_other);
  // An index with no map behind it returns this empty text and raises no error.
  script::RValueSetStringCopy(&r_result, "");
  int32_t index = script::ArgumentToInt32(p_args, 0);
  bool pretty = p_argc > 1 && script::ArgumentToBool(p_args, 1);
  // Held from the check to the end of the writing, so another thread that takes the same lock
  // cannot free the map in between.
  platform::MutexLock lock(DsMutex());
  if (!Ds().maps.At(index)) return;
  FilterScope no_filter(CallState().stringify_filter, nullptr);
  WriteAndRelease(MapToJson(index), pretty ? JSON_C_TO_STRING_PRETTY : JSON_C_TO_STRING_PLAIN, &r_result);
}

// A new map holding p_value under "default".
int32_t WrapInDefault(const RValue& p_value) {
  platform::MutexLock lock(DsMutex());
  int32_t index = NewMap();
  script::ScopedRValue key;
  script::RValueInitStringCopy(key.Get(), "default");
  Ds().maps.slots[index]->Add(key.Value(), p_value);
  return index;
}

JSON_BUILTIN(JsonDecode) {
  static_cast<void>(p_self);
  static_cast<void>(p_other);
  static_cast<void>(p_argc);
  int32_t index = -1;
  if (script::IsKind(p_args[0], ValueKind::String)) {
    const char* text = p_args[0].pString && p_args[0].pString->m_text ? p_args[0].pString->m_text : "";
    bool failed = false;
    json_object* parsed = ParseText(text, &failed);
    // Text that cannot be parsed raises no error: the text itself is stored under "default". The
    // text "null" also lands here, since its tree is null.
    if (!parsed) {
      index = WrapInDefault(p_args[0]);
    } else if (json_object_get_type(parsed) == json_type_object) {
      index = JsonObjectToDsMap(parsed);
    } else {
      // Building a list touches the shared tables, so the lock covers both the conversion and the
      // wrapping. "[1,2]" gives a map whose "default" is a list of two numbers.
      platform::MutexLock lock(DsMutex());
      script::ScopedRValue value;
      DsValueFromJson(value.Get(), parsed);
      index = WrapInDefault(value.Value());
    }
    if (parsed) json_object_put(parsed);
  } else {
    script::ScopedRValue number;
    // An argument that is not a string is read as a number, so 5 gives a map with 5 under
    // "default".
    script::RValueInitReal(number.Get(), script::ArgumentToReal(p_args, 0));
    index = WrapInDefault(number.Value());
  }
  // Every path above has produced a map, so the result is a map handle whatever the input was.
  script::RValueFree(&r_result);
  InitDsHandle(&r_result, kTagDsMap, index);
}

}  // namespace

void RegisterJsonFunctions() {
  script::RegisterBuiltinFunction("json_stringify", JsonStringify, -1);
  script::RegisterBuiltinFunction("json_parse", JsonParse, 1);
  script::RegisterBuiltinFunction("json_encode", JsonEncode, -1);
  script::RegisterBuiltinFunction("json_decode", JsonDecode, 1);
}

}  // namespace data
