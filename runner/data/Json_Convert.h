#pragma once
// Script values and data-structure trees to and from JSON (through json-c; json_parse reads
// plain JSON text and json_stringify writes without a filter straight from the values), and the
// JSON built-ins json_stringify, json_parse, json_encode and json_decode.
//
// Values JSON cannot hold are written as marker strings ("@@nan$$", "@@infinity$$",
// "@@-infinity$$", "@i64@<hex>$i64$", "@ref <type>(<argument>)") and read back again. Containers
// being written sit in the runtime's visited set, so a container met again inside itself is
// written as null. Parsing stops at 128 levels of nesting.
//
// The filters of json_stringify and json_parse and the keep-strings switch are per call: saved
// and restored around each call, so a filter may itself call the JSON built-ins.
//
// Threads: main thread; maps and lists are read and made under "DsMutex".

#include <cstddef>
#include <cstdint>
#include <string>

#include "runner/script/Script.h"

struct json_object;

namespace data {

// The JSON value of a script value (the stringify filter applies when one is installed); the
// key names the value for the filter ("" for none). The caller releases it (json_object_put).
[[nodiscard]] json_object* RValueToJson(const char* p_key, const script::RValue& p_value);
// r_value (initialised) becomes the script value of a JSON value (the parse filter applies).
void RValueFromJson(script::RValue* r_value, const char* p_key, json_object* p_json);
// Parses p_text into r_value (initialised); false on a JSON error, whose text LastJsonError()
// gives. A null text leaves undefined and succeeds.
[[nodiscard]] bool JsonParseToRValue(script::RValue* r_value, const char* p_text);
// The text of the last JSON error; kept until the next one.
[[nodiscard]] const std::string& LastJsonError();

// The spaced JSON text of the map tree at p_map into r_text; nothing for a map that is not live.
void DsMapToJsonText(int32_t p_map, std::string& r_text);
// Parses p_text; -1 unless it is a JSON object. With p_map < 0 a new map tree is made and its
// index returned; otherwise the object's members are added to map p_map and -1 is returned.
[[nodiscard]] int32_t JsonTextToDsMap(const char* p_text, int32_t p_map);
// A new map tree (nested maps and lists marked) from a JSON object; its index.
[[nodiscard]] int32_t JsonObjectToDsMap(json_object* p_object);

// Writes p_value as JSON text into r_result (initialised) straight from the values, in json-c's
// plain or pretty form, with no stringify filter; false, r_result untouched, when the value holds
// a marked data-structure value (only the json-c tree writes those). Json_Write.cpp.
[[nodiscard]] bool WriteJsonText(const script::RValue& p_value, bool p_pretty, script::RValue* r_result);

// Markers of the numbers JSON cannot hold.
inline constexpr char kJsonNanMarker[] = "@@nan$$";
inline constexpr char kJsonInfinityMarker[] = "@@infinity$$";
inline constexpr char kJsonNegativeInfinityMarker[] = "@@-infinity$$";
// Deeper script data is written as null: the writers recurse once per level, and a parser reads
// no more than 128 levels back anyway.
inline constexpr int kJsonWriteDepthLimit = 2000;

// Shared by the tree and the text writer: whether a value is a method (members holding one are
// left out), how an int64 is written, and the marker texts of int64s and references.
enum class JsonInt64Form {
  Integer,  // as an integer
  Double,   // as a number, exactly
  Marker,   // as its marker string
};
[[nodiscard]] bool JsonIsMethodObject(const script::RValue& p_value);
[[nodiscard]] JsonInt64Form JsonInt64FormOf(int64_t p_value);
[[nodiscard]] std::string JsonInt64Marker(int64_t p_value);
[[nodiscard]] std::string JsonRefMarker(const script::RValue& p_value);

// Shared by the tree's conversion and the direct reader: r_value (initialised) becomes the string
// p_text (NUL-terminated, p_length bytes) or what its marker stands for (unless p_keep_strings);
// an integer becomes a number, or an int64 past the int32 range; the slot id of member p_name,
// the p_place-th of its object, cached by place for one parse.
void JsonStringValue(script::RValue* r_value, const char* p_text, size_t p_length, bool p_keep_strings);
void JsonIntegerValue(script::RValue* r_value, int64_t p_number);
[[nodiscard]] int32_t JsonMemberSlot(size_t p_place, const char* p_name);

// Reads plain JSON text straight into r_value (initialised), without json-c's tree and without
// the parse filter; false, r_value undefined, for any text outside that plain form (json-c then
// reads it, and decides what it means or which error it is). Json_Read.cpp.
[[nodiscard]] bool ReadJsonText(const char* p_text, size_t p_length, bool p_keep_strings,
                                script::RValue* r_value);

// Registers the four JSON built-ins.
void RegisterJsonFunctions();

}  // namespace data
