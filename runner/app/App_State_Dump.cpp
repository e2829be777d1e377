// The state dump, a testing aid (`-statedump FILE`): when the run ends the runner writes one
// JSON object of the game's state for tests and outside checks to read:
//
//   frame          frames run since start-up
//   room           the current room's name (null without one)
//   rooms_visited  the names of the rooms started in the run, in order
//   instances      object name -> live instances of that object itself (objects with none left out)
//   globals        global variable name -> value
//   objects        object name -> its live instances in the room's order, each with its `id`,
//                  `x`, `y`, `sprite_index`, `image_index`, `image_number` and its variables
//
// Values: numbers (NaN and infinities as the texts "NaN", "infinity", "-infinity"), texts,
// booleans, null for undefined; arrays and structs as JSON down to four levels, deeper ones as
// their kind ("array", "struct"); references as "ref <kind> <index>" (instances held as values
// too); anything else as its kind ("method", "ptr", ...).
//
// The file is written whole through a temporary file and a rename, so a run killed meanwhile
// never leaves half a dump.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "runner/app/App_Frame.h"
#include "runner/app/App_Startup.h"
#include "runner/data/Data.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/world/World_Host.h"

namespace app {

namespace {

using script::RValue;
using script::ValueKind;

// A global's or a variable's value is level 1; arrays and structs below level 4 are written as
// their kind.
constexpr int32_t kDeepestLevel = 4;

// Whether a text byte is written as an escape rather than as itself.
bool NeedsEscape(unsigned char p_byte) {
  return p_byte < 0x20 || p_byte == '"' || p_byte == '\\';
}

void AppendText(std::string& r_out, const char* p_text) {
  r_out += '"';
  const char* run = p_text ? p_text : "";
  for (;;) {
    // The bytes up to the next one that needs an escape go in one append.
    const char* end = run;
    while (*end && !NeedsEscape(static_cast<unsigned char>(*end))) ++end;
    r_out.append(run, end);
    if (!*end) break;
    const auto byte = static_cast<unsigned char>(*end);
    switch (byte) {
      case '"':
        r_out += "\\\"";
        break;
      case '\\':
        r_out += "\\\\";
        break;
      case '\n':
        r_out += "\\n";
        break;
      case '\r':
        r_out += "\\r";
        break;
      case '\t':
        r_out += "\\t";
        break;
      default: {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(byte));
        r_out += escaped;
      }
    }
    run = end + 1;
  }
  r_out += '"';
}

void AppendNumber(std::string& r_out, double p_value) {
  if (std::isnan(p_value)) return AppendText(r_out, "NaN");
  if (std::isinf(p_value)) return AppendText(r_out, p_value > 0 ? "infinity" : "-infinity");
  char digits[32];
  const auto written = std::to_chars(digits, digits + sizeof digits, p_value);
  r_out.append(digits, written.ptr);
}

void AppendInteger(std::string& r_out, int64_t p_value) {
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, p_value);
  r_out.append(digits, written.ptr);
}

// "ref <kind> <index>"; the kinds' names need no escapes.
void AppendReference(std::string& r_out, const char* p_kind, int64_t p_index) {
  r_out += "\"ref ";
  r_out += p_kind;
  r_out += ' ';
  AppendInteger(r_out, p_index);
  r_out += '"';
}

void AppendValue(std::string& r_out, const RValue& p_value, int32_t p_level);

// The object's own variables, by name, as a JSON object; p_first_members come first.
void AppendMembers(std::string& r_out, script::VVObjectBase* p_object, int32_t p_level,
                   const std::string& p_first_members = {}) {
  r_out += '{';
  r_out += p_first_members;
  bool first = p_first_members.empty();
  if (script::VariableMap* map = p_object ? p_object->Variables() : nullptr) {
    map->ForEach([&](int32_t p_slot, RValue*& p_cell) {
      const char* name = script::VariableNameFromSlot(p_slot);
      if (!p_cell || script::IsUnset(*p_cell) || std::string_view(name).starts_with("<u")) return;
      if (!first) r_out += ',';
      first = false;
      AppendText(r_out, name);
      r_out += ':';
      AppendValue(r_out, *p_cell, p_level + 1);
    });
  }
  r_out += '}';
}

void AppendArray(std::string& r_out, const RValue& p_value, int32_t p_level) {
  r_out += '[';
  const int32_t length = script::ArrayLength(p_value);
  for (int32_t i = 0; i < length; ++i) {
    if (i > 0) r_out += ',';
    const RValue* element = script::ArrayElementAt(const_cast<RValue*>(&p_value), i);
    if (element)
      AppendValue(r_out, *element, p_level + 1);
    else
      r_out += "null";
  }
  r_out += ']';
}

void AppendObject(std::string& r_out, const RValue& p_value, int32_t p_level) {
  script::VVObjectBase* object = p_value.pObj;
  if (const world::CInstance* instance = world::AsInstance(object))
    return AppendReference(r_out, "instance", instance->id);
  if (!object || object->m_kind != script::ObjectKind::Struct || p_level > kDeepestLevel)
    return AppendText(r_out, script::RValueKindName(p_value));
  AppendMembers(r_out, object, p_level);
}

void AppendValue(std::string& r_out, const RValue& p_value, int32_t p_level) {
  switch (static_cast<ValueKind>(p_value.kind & script::kKindMask)) {
    case ValueKind::Real:
      return AppendNumber(r_out, p_value.val);
    case ValueKind::Int32:
      return AppendInteger(r_out, p_value.v32);
    case ValueKind::Int64:
      return AppendInteger(r_out, p_value.v64);
    case ValueKind::Bool:
      r_out += p_value.val != 0 ? "true" : "false";
      return;
    case ValueKind::String:
      return AppendText(r_out, script::StringText(p_value));
    case ValueKind::Undefined:
    case ValueKind::Null:
    case ValueKind::Unset:
      r_out += "null";
      return;
    case ValueKind::Array:
      if (p_level > kDeepestLevel) return AppendText(r_out, "array");
      return AppendArray(r_out, p_value, p_level);
    case ValueKind::Object:
      return AppendObject(r_out, p_value, p_level);
    case ValueKind::Ref:
      return AppendReference(r_out, script::RefTypeName(script::RefTag(p_value)), script::RefIndex(p_value));
    default:
      return AppendText(r_out, script::RValueKindName(p_value));
  }
}

// --- The parts of the dump ----------------------------------------------------------------------------

void AppendRooms(std::string& r_out) {
  r_out += "\"room\":";
  const int32_t current = world::CurrentRoom() ? world::CurrentRoomIndex() : -1;
  if (current >= 0)
    AppendText(r_out, world::RoomGetName(current));
  else
    r_out += "null";
  r_out += ",\"rooms_visited\":[";
  bool first = true;
  for (int32_t room : world::RoomsEntered()) {
    if (!first) r_out += ',';
    first = false;
    AppendText(r_out, world::RoomGetName(room));
  }
  r_out += ']';
}

// The live instances of the room by their object, each object's in the room's order.
using LiveInstances = std::map<int32_t, std::vector<world::CInstance*>>;

LiveInstances CollectLiveInstances() {
  LiveInstances live;
  const world::CRoom* room = world::CurrentRoom();
  if (!room) return live;
  for (world::CInstance* instance = room->active.first; instance; instance = instance->room_list_next)
    if (instance->IsLive()) live[instance->object_index].push_back(instance);
  return live;
}

const char* ObjectName(int32_t p_index) {
  const world::CObjectDef* object = world::FindObjectByIndex(p_index);
  return object && object->name ? object->name : "<undefined>";
}

// One instance: its built-ins, then its variables.
void AppendInstance(std::string& r_out, world::CInstance& p_instance) {
  std::string built_ins = "\"id\":" + std::to_string(p_instance.id) + ",\"x\":";
  AppendNumber(built_ins, p_instance.x);
  built_ins += ",\"y\":";
  AppendNumber(built_ins, p_instance.y);
  built_ins += ",\"sprite_index\":";
  AppendInteger(built_ins, p_instance.sprite_index);
  built_ins += ",\"image_index\":";
  AppendNumber(built_ins, p_instance.image_index);
  built_ins += ",\"image_number\":";
  AppendNumber(built_ins, p_instance.GetImageNumber());
  AppendMembers(r_out, &p_instance, 0, built_ins);
}

void AppendInstances(std::string& r_out, const LiveInstances& p_live) {
  r_out += "\"instances\":{";
  bool first = true;
  for (const auto& [object, instances] : p_live) {
    if (!first) r_out += ',';
    first = false;
    AppendText(r_out, ObjectName(object));
    r_out += ':';
    AppendInteger(r_out, int64_t(instances.size()));
  }
  r_out += "},\"objects\":{";
  first = true;
  for (const auto& [object, instances] : p_live) {
    if (!first) r_out += ',';
    first = false;
    AppendText(r_out, ObjectName(object));
    r_out += ":[";
    for (size_t i = 0; i < instances.size(); ++i) {
      if (i > 0) r_out += ',';
      AppendInstance(r_out, *instances[i]);
    }
    r_out += ']';
  }
  r_out += '}';
}

}  // namespace

std::string StateDumpText() {
  std::string out = "{\"frame\":";
  AppendInteger(out, host::GetFrameCounts().frames_run);
  out += ',';
  AppendRooms(out);
  out += ",\"globals\":";
  AppendMembers(out, script::GCGlobalStruct(), 0);
  out += ',';
  AppendInstances(out, CollectLiveInstances());
  out += "}\n";
  return out;
}

bool WriteStateDump(const std::string& p_path) {
  const std::string text = StateDumpText();
  if (data::WriteWholeFileUtf8(p_path.c_str(), text.data(), int32_t(text.size()))) return true;
  std::fprintf(stderr, "The state dump %s was not written\n", p_path.c_str());
  return false;
}

std::string StateDumpPathAt(const std::string& p_path, int64_t p_frame) {
  const size_t slash = p_path.find_last_of('/');
  const size_t dot = p_path.find_last_of('.');
  const size_t cut =
      dot == std::string::npos || (slash != std::string::npos && dot < slash) ? p_path.size() : dot;
  return p_path.substr(0, cut) + "-" + std::to_string(p_frame) + p_path.substr(cut);
}

}  // namespace app
